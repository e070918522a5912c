#!/bin/sh
# Site model benchmark: bench/ecfx/run.sh [BUILD_DIR] (a tree built with
# models/ecfx). One generated year of hourly forcing at _dt 10 with the
# shrub layer on and every carbon pool dynamic: microseconds per sub-step
# and the share of the run spent writing the 12 output files. Three runs.
set -e
build=$(cd "${1:-$(dirname "$0")/../../build}" && pwd)
work=$(mktemp -d)
for run in 1 2 3; do
    "$build/bin/ecfx_year" "$work/year" 10 1 365 | grep '^records'
done
rm -rf "$work"
