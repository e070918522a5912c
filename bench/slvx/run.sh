#!/bin/sh
# Forest model benchmark: bench/slvx/run.sh [BUILD_DIR] (a tree built with
# models/slvx). Runs the time step alone, then the default 30-year spin-up
# run through kvrun with console progress (sent to /dev/null) and with a
# script callback; then the annual figures after 30 spin-up years.
set -e
build=$(cd "${1:-$(dirname "$0")/../../build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
src=$here/../../models/slvx
work=$(mktemp -d)
c++ -std=c++17 -O2 -I"$src" -I"$src/tests" -I"$here/../../engine" "$here/bench_slvx_core.cpp" \
    "$src/tests/SlvxForcing.cpp" "$build/lib/libslvx_core.a" -L"$build/lib" -lkvlib \
    -Wl,-rpath,"$build/lib" -o "$work/bench_slvx_core"
"$work/bench_slvx_core" > "$work/core.txt"
c++ -std=c++17 -O2 -I"$src" -I"$src/tests" -I"$here/../../engine" "$here/slvx_figures.cpp" \
    "$src/tests/SlvxForcing.cpp" "$build/lib/libslvx_core.a" -L"$build/lib" -lkvlib \
    -Wl,-rpath,"$build/lib" -o "$work/slvx_figures"
(cd "$work" && "$build/bin/kvrun" "$here/bench_slvx.kvs" "$work/result.txt" > /dev/null)
cat "$work/core.txt" "$work/result.txt"
# the share of the callback run that is neither the model nor the files
awk '/^model steps alone/ {m = $4} /^script callback/ {c = $3}
     END {printf "share of the callback run spent outside the model: %.0f %%\n", 100 * (c - m) / c}' \
    "$work/core.txt" "$work/result.txt"
"$work/slvx_figures"
rm -rf "$work"
