# 10,000 timer callbacks at a 1 ms interval; prints their wall time.
wm title . "wish timer bench"
set ticks 0
proc tick {} {
    global ticks started
    if {$ticks == 0} { set started [clock microseconds] }
    incr ticks
    if {$ticks == 10001} {
        puts [format "%.3f" [expr {([clock microseconds] - $started) / 1e6}]]
        exit
    }
    after 1 tick
}
after 1 tick
