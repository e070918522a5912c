#!/bin/sh
# Kavla (kvrun + luplot) against gnuplot drawing a comparable 800 x 600 PNG,
# whole-process wall time with hyperfine, then the split of the renderer's
# own time. Usage: bench/plot/run.sh [BUILD_DIR]   (default: build)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
work=$(mktemp -d /tmp/luplot-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$here/surface.kvs" "$here/surface.gp" .
hyperfine --warmup 2 --runs 15 --export-markdown times.md \
  "$build/bin/kvrun surface.kvs" "gnuplot surface.gp"
cat times.md
g++ -O2 -std=c++17 -I"$here/../../plot" "$here/split.cpp" "$build/lib/libluplot_core.a" \
  $(pkg-config --cflags --libs gdlib libtiff-4 freetype2 egl opengl glu) -o split
./split
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
