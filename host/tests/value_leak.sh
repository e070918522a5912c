#!/usr/bin/env bash
# Script values made for frame events do not pile up: kvw runs 20 and then
# 1020 timer events under valgrind, and the memory still in use at exit may
# not grow with the events; no lost block and no invalid access may come from
# kvw's own code or the engine. (The toolkit's own start-up leaks are the
# same in both runs and are not counted.)
set -uo pipefail
state=$1 kvw=$2 tests=$3 work=$4
source "$(dirname "$0")/display_env.sh" "$state"
source "$(dirname "$0")/toolkit_complaints.sh"
rm -rf "$work"; mkdir -p "$work"; cd "$work" || exit 1
for n in 20 1020; do
  echo "$n" >ticks.txt
  timeout 240 valgrind --leak-check=full --num-callers=40 --child-silent-after-fork=yes \
      --log-file="valgrind-$n.txt" "$kvw" "$tests/leak/timer_events.kvs" >"out-$n.txt" 2>"err-$n.txt"
  rc=$?
  if [ $rc -ne 0 ] || [ "$(cat "out-$n.txt")" != "ticks $n" ]; then
    echo "run of $n events failed (status $rc):"; cat "out-$n.txt" "err-$n.txt"; exit 1
  fi
  toolkit_complaints "err-$n.txt" || exit 1
done
exec /usr/bin/python3 - valgrind-20.txt valgrind-1020.txt <<'PY'
import re, sys

OURS = re.compile(r"libkvlib\.so|kvw/|my_frame\.cpp|my_evt_handler\.cpp|frame_methods\.cpp|"
                  r"global_functions\.cpp|script_values\.cpp|engine/src/")

def read(path):
    text = open(path).read()
    body = re.sub(r"^==\d+== ?", "", text, flags=re.M)
    def number(label):
        m = re.search(label + r":\s+([\d,]+) bytes", body)
        return int(m.group(1).replace(",", "")) if m else None
    records = body.split("\n\n")
    def first_own_frame(record):
        # The first frame below the allocator and the C and C++ runtimes.
        for line in record.splitlines():
            line = line.strip()
            if not (line.startswith("at 0x") or line.startswith("by 0x")):
                continue
            if re.search(r"vgpreload|libc\.so|libstdc\+\+|memcmp|memcpy|strlen", line):
                continue
            return line
        return ""
    ours = [r for r in records
            if ("are definitely lost" in r or "are indirectly lost" in r or "Invalid" in r)
            and OURS.search(first_own_frame(r))]
    return number("in use at exit"), number("definitely lost") or 0, ours

fail = False
(small_use, small_lost, small_ours), (big_use, big_lost, big_ours) = read(sys.argv[1]), read(sys.argv[2])
print(f"in use at exit: {small_use} bytes after 20 events, {big_use} after 1020")
print(f"definitely lost: {small_lost} bytes after 20 events, {big_lost} after 1020")
# A leaked value per event would cost at least 16 bytes per event.
if big_use - small_use >= 4 * 1000:
    print("FAIL: memory in use grows with the number of events"); fail = True
if big_lost - small_lost >= 1000:
    print("FAIL: lost memory grows with the number of events"); fail = True
for record in small_ours + big_ours:
    print("FAIL: from kvw or the engine:\n" + record); fail = True
sys.exit(1 if fail else 0)
PY
