# The same picture with gnuplot: an 800 x 600 PNG of a shaded 60 x 60
# surface of the same function.
set terminal png size 800,600
set output "bench_gnuplot.png"
set isosamples 60, 60
set samples 60, 60
set pm3d at s
unset colorbox
set view 55, 30
set xrange [-3.75:3.75]
set yrange [-3.75:3.75]
splot 90 * exp(-(x*x + y*y) / 4) * cos(x) with pm3d notitle
