#!/usr/bin/env bash
# The sanitizer stage of CI: builds every subsystem with AddressSanitizer and
# UBSan into build-asan/ and runs their tests there. Extra arguments go to
# ctest (e.g. -R ecfx). Each report also goes to a file of its own under
# build-asan/sanitizer-reports/, and any file there fails the stage: a fault
# in a test that expects its process to fail, or in a child process whose
# output a test keeps to itself, would otherwise go unseen.
set -euo pipefail
cd "$(dirname "$0")/../.."
here=$PWD/scripts/sanitizers
jobs=${JOBS:-$(nproc)}
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_SANITIZE=address,undefined >/dev/null
cmake --build build-asan -j "$jobs"

# OpenMP threads that spin while they wait for a descheduled sibling make a
# loaded machine crawl (the instrumented code runs slower still); sleeping
# waits change no result.
export OMP_WAIT_POLICY=${OMP_WAIT_POLICY:-passive}
reports=$PWD/build-asan/sanitizer-reports
rm -rf "$reports"; mkdir -p "$reports"
# Tests that run a program under stdbuf preload its library ahead of the
# sanitizer runtime, which interposes nothing the runtime needs to see first.
# intercept_tls_get_addr=0: the runtime's own book of dynamic TLS blocks
# misreads some of glibc's blocks as an older glibc's layout (by where the
# block sits in its page) and the leak checker's thread then scans a range
# that is not mapped and crashes, so the process goes unchecked, depending
# on addresses. glibc allocates those blocks with malloc, so the leak check
# still sees what they point to without that book.
export ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=1:verify_asan_link_order=0:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1"

# Not run here:
# - the valgrind checks (ecfx.valgrind_year, luplot.valgrind, host.value_leak,
#   host.use_after_destroy, learn.lent_memory): valgrind cannot run a program
#   built with AddressSanitizer, which does their job in this stage.
skip='valgrind|^host\.value_leak$|^host\.use_after_destroy$|^learn\.lent_memory$'
status=0
ctest --test-dir build-asan --output-on-failure -j "$jobs" -E "$skip" -LE display "$@" || status=$?
# A case on a display (label `display`) that fails runs once more: under load
# its simulated input can miss its window. A real fault fails both times, and
# its report stays below either way. No other case gets a second try.
ctest --test-dir build-asan --output-on-failure -j "$jobs" -E "$skip" -L display \
  --repeat until-pass:2 "$@" || status=$?
found=0
for report in "$reports"/*; do
  [ -e "$report" ] || continue
  echo "== $report"; cat "$report"
  found=1
done
if [ "$found" = 1 ]; then
  echo "sanitizers: reports were written (above)"
  status=1
fi
exit "$status"
