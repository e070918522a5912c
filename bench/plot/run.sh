#!/bin/sh
# Kavla (kvrun + luplot) against gnuplot drawing comparable 800 x 600 PNGs
# (a lit surface; a 2-D line plot with axes, tick labels and a title),
# whole-process wall time with hyperfine, then the split of the renderer's
# own time. Usage: bench/plot/run.sh [BUILD_DIR]   (default: build)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
work=$(mktemp -d /tmp/luplot-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$here/surface.kvs" "$here/surface.gp" "$here/lineplot.kvs" "$here/lineplot.gp" .
hyperfine --warmup 2 --runs 15 --export-markdown times.md \
  "$build/bin/kvrun surface.kvs" "gnuplot surface.gp"
cat times.md
# The 2-D line plot with axes, tick labels and a title: one picture per
# process, then 20 pictures in one process each.
sed 's/^var pictures = 1;/var pictures = 20;/' lineplot.kvs > lineplot20.kvs
hyperfine --warmup 2 --runs 15 --export-markdown lines.md \
  "$build/bin/kvrun lineplot.kvs" "gnuplot lineplot.gp" \
  "$build/bin/kvrun lineplot20.kvs" "gnuplot -e pictures=20 lineplot.gp"
cat lines.md
g++ -O2 -std=c++17 -I"$here/../../plot" "$here/split.cpp" "$build/lib/libluplot_core.a" \
  $(pkg-config --cflags --libs gdlib libtiff-4 freetype2 egl opengl glu) -o split
./split
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
