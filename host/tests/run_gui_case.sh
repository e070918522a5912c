#!/usr/bin/env bash
# Runs one GUI case: `kvw case.kvs` on the fixture's display, from a work
# folder of its own, with a time limit. The case is linked into that folder
# beside the test plug-in, which the engine finds in the script's folder. The run must end with status 0, its
# standard output must equal case.out, every line of case.stderr (when
# present) must appear in its standard error, and no toolkit assertion or
# GTK critical may appear there.
set -uo pipefail
state=$1 kvw=$2 casedir=$3 case=$4 workroot=$5 plugin=$6
source "$(dirname "$0")/display_env.sh" "$state"
source "$(dirname "$0")/toolkit_complaints.sh"
work="$workroot/$case"
rm -rf "$work"; mkdir -p "$work"; cd "$work" || exit 1
ln -s "$casedir/$case.kvs" "$case.kvs"
ln -s "$plugin" "$(basename "$plugin")"
# In a session of its own, so that what the case started (scripts answering
# its boxes) can be ended with it: a loop still pressing Return would reach
# the next case's windows, which the server may give the same ids.
setsid timeout 120 "$kvw" "$work/$case.kvs" >stdout.txt 2>stderr.txt &
pid=$!
wait "$pid"
rc=$?
kill -- -"$pid" 2>/dev/null || true
fail=0
if [ $rc -ne 0 ]; then echo "kvw ended with status $rc"; fail=1; fi
if [ -f "$casedir/$case.out" ] && ! diff -u "$casedir/$case.out" stdout.txt; then
  echo "standard output differs (above: - expected, + got)"; fail=1
fi
toolkit_complaints stderr.txt || fail=1
if [ -f "$casedir/$case.stderr" ]; then
  while IFS= read -r want; do
    [ -z "$want" ] && continue
    grep -qF -- "$want" stderr.txt || { echo "standard error lacks: $want"; fail=1; }
  done <"$casedir/$case.stderr"
fi
if [ $fail -ne 0 ]; then
  echo "--- standard output"; cat stdout.txt
  echo "--- standard error"; cat stderr.txt
fi
exit $fail
