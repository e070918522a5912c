# The same contour map with gnuplot: the field of contourplot.kvs on the
# same 121 x 91 grid, contour lines at the same nine levels (-0.6 ... 1.2
# by 0.2, not 0), titled axes and a heading, 800 x 600, `pictures` times.
# The terminal is pngcairo (`-e cairo=0` for the libgd-based png one).
if (!exists("pictures")) pictures = 1
if (!exists("cairo")) cairo = 1
if (cairo) { set terminal pngcairo size 800,600 } else { set terminal png size 800,600 }
f(x, y) = 1.2 * exp(-((x + 1.2)**2 + (y - 0.4)**2) / 0.8) \
        + 0.8 * exp(-((x - 1.4)**2 + (y + 0.6)**2) / 0.5) \
        - 0.7 * exp(-((x - 0.6)**2 + (y - 1.2)**2) / 0.4)
set xrange [-3:3]
set yrange [-2:2]
set isosamples 121, 91
set view map
unset surface
set contour base
set cntrparam levels discrete -0.6, -0.4, -0.2, 0.2, 0.4, 0.6, 0.8, 1.0, 1.2
set cntrlabel onecolor start 5 interval 40
set title "Height h(x, y) (m): two hills and a hollow"
set xlabel "x (km)"
set ylabel "y (km)"
do for [k=0:pictures-1] {
    set output sprintf("contourplot_gnuplot_%d.png", k)
    splot f(x, y) with lines linewidth 2 notitle, f(x, y) with labels notitle
}
