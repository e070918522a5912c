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
export ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=1:verify_asan_link_order=0"
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1"

# Not run here:
# - the valgrind checks (ecfx.valgrind_year, luplot.valgrind, host.value_leak,
#   host.use_after_destroy, learn.lent_memory): valgrind cannot run a program
#   built with AddressSanitizer, which does their job in this stage.
skip='valgrind|^host\.value_leak$|^host\.use_after_destroy$|^learn\.lent_memory$'
status=0
# A case that fails is run once more: under load the GUI cases' simulated
# input can miss its window, and LeakSanitizer's own thread that stops the
# others at exit has crashed now and then ("Tracer caught signal 11") in a
# process with the renderer's threads. A real fault fails both times, and its
# report stays below either way.
ctest --test-dir build-asan --output-on-failure -j "$jobs" -E "$skip|^luplot\.rendered$" --repeat until-pass:2 "$@" ||
  status=$?
# luplot.rendered: in a clean clone LeakSanitizer's exit-time thread crashed
# in one of its kvrun processes on both tries ("Tracer caught signal 11"), so
# it runs without the leak check; memory errors are still checked, and
# luplot.valgrind checks for leaks in the ordinary build.
ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" \
  ctest --test-dir build-asan --output-on-failure -R '^luplot\.rendered$' --repeat until-pass:2 || status=$?
found=0
for report in "$reports"/*; do
  [ -e "$report" ] || continue
  echo "== $report"; cat "$report"
  # That crash of the leak checker itself is told, not counted: it says
  # nothing about our code, and the case ran again.
  if grep -q "LeakSanitizer has encountered a fatal error" "$report" &&
     ! grep -qE "ERROR: (AddressSanitizer|LeakSanitizer: detected)|runtime error" "$report"; then
    echo "(the leak checker failed, not the program)"
  else
    found=1
  fi
done
if [ "$found" = 1 ]; then
  echo "sanitizers: reports were written (above)"
  status=1
fi
exit "$status"
