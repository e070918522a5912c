#!/bin/sh
# luplot's contours and isosurfaces against contourpy and scikit-image's
# marching_cubes on the same fields, in one run: contours of a 500^2 and a
# 2000^2 grid at 10 levels, isosurfaces of 64^3, 128^3 and 256^3 grids.
# Usage: bench/plot/fields.sh [BUILD_DIR]   (default: build)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
work=$(mktemp -d /tmp/luplot-fields-XXXXXX)
trap 'rm -rf "$work"' EXIT
g++ -O2 -std=c++17 -I"$here/../../plot" "$here/fields.cpp" "$build/lib/libluplot_core.a" \
  $(pkg-config --cflags --libs gdlib libtiff-4 freetype2 egl opengl glu) -o "$work/fields"
"$work/fields"
/usr/bin/python3 "$here/fields.py"
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(date -u +%F)"
