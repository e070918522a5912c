#!/usr/bin/env bash
# The destroyed-windows case once more under valgrind: every refusal of a
# window or sizer that died must come before any access to its memory, so
# valgrind may report no invalid access that passes through kvw or the
# engine.
set -uo pipefail
state=$1 kvw=$2 tests=$3 work=$4 plugin=$5
source "$(dirname "$0")/display_env.sh" "$state"
rm -rf "$work"; mkdir -p "$work"; cd "$work" || exit 1
ln -s "$tests/gui/destroyed_windows.kvs" destroyed_windows.kvs
ln -s "$plugin" "$(basename "$plugin")"
timeout 240 valgrind --num-callers=40 --child-silent-after-fork=yes --log-file=valgrind.txt \
    "$kvw" "$work/destroyed_windows.kvs" >stdout.txt 2>stderr.txt
rc=$?
if [ $rc -ne 0 ] || ! grep -q "still running" stdout.txt; then
  echo "the case failed under valgrind (status $rc):"; cat stdout.txt stderr.txt; exit 1
fi
refusals=$(grep -c "no longer exists" stderr.txt)
if [ "$refusals" -ne 6 ]; then
  echo "expected 6 refusals, saw $refusals:"; cat stderr.txt; exit 1
fi
exec /usr/bin/python3 - valgrind.txt <<'PY'
import re, sys
body = re.sub(r"^==\d+== ?", "", open(sys.argv[1]).read(), flags=re.M)
ours = re.compile(r"libkvlib\.so|/kvw\b|host/src/|engine/src/")
bad = [r for r in body.split("\n\n")
       if re.search(r"Invalid (read|write|free)|uninitialised", r) and ours.search(r)]
for record in bad:
    print("FAIL: invalid access through kvw or the engine:\n" + record)
print(f"{len(bad)} invalid accesses through kvw or the engine")
sys.exit(1 if bad else 0)
PY
