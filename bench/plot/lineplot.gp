# The same 2-D line plot with gnuplot's png terminal, `pictures` times
# (`-e cairo=1`: the pngcairo terminal).
if (!exists("pictures")) pictures = 1
if (!exists("cairo")) cairo = 0
if (cairo) { set terminal pngcairo size 800,600 } else { set terminal png size 800,600 }
set samples 401
set xrange [0:10]
set yrange [-1.2:1.2]
set title "Waves, plain and damped"
set xlabel "time t (s)"
set ylabel "amplitude"
do for [k=0:pictures-1] {
    set output sprintf("lineplot_gnuplot_%d.png", k)
    plot sin(1.5*x) title "sin(1.5 t)", exp(-x/4)*cos(3*x) title "damped"
}
