#!/bin/sh
# Site model benchmark: bench/ecfx/run.sh [BUILD_DIR [BASELINE]] (a tree
# built with models/ecfx). One generated year of hourly forcing at _dt 10
# with the shrub layer on and every carbon pool dynamic: microseconds per
# sub-step and the share of the run spent writing the 12 output files.
# Three runs; with BASELINE (an ecfx_year built from an earlier commit) the
# two alternate, run by run, so both see the same load.
set -e
build=$(cd "${1:-$(dirname "$0")/../../build}" && pwd)
baseline=$2
work=$(mktemp -d)
for run in 1 2 3; do
    if [ -n "$baseline" ]; then
        printf 'baseline: '
        "$baseline" "$work/base" 10 1 365 | grep '^records'
        rm -rf "$work/base"
        printf 'this:     '
    fi
    "$build/bin/ecfx_year" "$work/year" 10 1 365 | grep '^records'
    rm -rf "$work/year"
done
rm -rf "$work"
