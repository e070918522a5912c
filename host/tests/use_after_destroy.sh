#!/usr/bin/env bash
# A GUI case once more under valgrind (by default the destroyed-windows
# case): every refusal of a window or sizer that died, or that may not go
# where the script sends it, must come before any access to freed memory, so
# valgrind may report no invalid access that passes through kvw or the
# engine. Arguments after the plug-in: the case and how many refusals of a
# window or sizer it makes.
set -uo pipefail
state=$1 kvw=$2 tests=$3 work=$4 plugin=$5 case=${6:-destroyed_windows} expected=${7:-6}
source "$(dirname "$0")/display_env.sh" "$state"
source "$(dirname "$0")/toolkit_complaints.sh"
rm -rf "$work"; mkdir -p "$work"; cd "$work" || exit 1
ln -s "$tests/gui/$case.kvs" "$case.kvs"
ln -s "$plugin" "$(basename "$plugin")"
timeout 240 valgrind --num-callers=40 --child-silent-after-fork=yes --log-file=valgrind.txt \
    "$kvw" "$work/$case.kvs" >stdout.txt 2>stderr.txt
rc=$?
if [ $rc -ne 0 ] || ! grep -q "still running" stdout.txt; then
  echo "the case failed under valgrind (status $rc):"; cat stdout.txt stderr.txt; exit 1
fi
refusals=$(grep -cE "no longer exists|cannot hold other windows|page or pane of another window" stderr.txt)
if [ "$refusals" -ne "$expected" ]; then
  echo "expected $expected refusals, saw $refusals:"; cat stderr.txt; exit 1
fi
toolkit_complaints stderr.txt || exit 1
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
