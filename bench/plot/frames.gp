# The per-picture benchmark with gnuplot: the surface of surface.gp turned a
# degree a frame, `frames` PNG files (default 100) written by one process.
if (!exists("frames")) frames = 100
set terminal png size 800,600
set isosamples 60, 60
set samples 60, 60
set pm3d at s
unset colorbox
set xrange [-3.75:3.75]
set yrange [-3.75:3.75]
do for [f = 0:frames - 1] {
    set output sprintf("gnuplot_frame%03d.png", f)
    set view 55, 30 + f
    splot 90 * exp(-(x*x + y*y) / 4) * cos(x) with pm3d notitle
}
set output
