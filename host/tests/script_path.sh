#!/usr/bin/env bash
# Which script kvw runs, from a table of command lines: an argument is used
# as given unless it ends in ".exe" (any case), which becomes ".kvs"; without
# an argument the program's own path (a renamed link) names the script.
set -uo pipefail
state=$1 kvw=$2 work=$4
source "$(dirname "$0")/display_env.sh" "$state"
source "$(dirname "$0")/toolkit_complaints.sh"
rm -rf "$work"; mkdir -p "$work/bin"; cd "$work" || exit 1

write_script() {  # file label
  cat >"$1" <<SCRIPT
var frame = wxframe();
frame.title("kvw path $2");
print("ran $2");
function on_event(name) { if (name == "timer") wxexit(); }
frame.evth("on_event");
frame.timer(10);
SCRIPT
}
write_script demo.kvs demo.kvs
write_script a.k a.k
write_script bin/Tool.kvs bin/Tool.kvs
write_script bin/Show.kvs bin/Show.kvs
ln -s "$kvw" bin/Tool.EXE
ln -s "$kvw" bin/Show
# Names are bytes: UTF-8 whatever the locale, and a Latin-1 byte that is
# no valid UTF-8 at all.
write_script "Grün.kvs" "Grün.kvs"
latin1=$(printf 'caf\xe9')
write_script "$latin1.kvs" "latin1 name"
write_script bin/Gräs.kvs bin/Gräs.kvs
ln -s "$kvw" bin/Gräs

# description | command | expected output
cases=(
  "argument demo.Exe|$kvw demo.Exe|ran demo.kvs"
  "argument demo.kvs|$kvw demo.kvs|ran demo.kvs"
  "argument of three characters|$kvw a.k|ran a.k"
  "link named Tool.EXE|./bin/Tool.EXE|ran bin/Tool.kvs"
  "link without .exe found along PATH|env PATH=$work/bin:$PATH Show|ran bin/Show.kvs"
  "UTF-8 argument under the C locale|env LC_ALL=C $kvw Grün.kvs|ran Grün.kvs"
  "UTF-8 argument under a UTF-8 locale|env LC_ALL=C.UTF-8 $kvw Grün.kvs|ran Grün.kvs"
  "Latin-1 argument under a UTF-8 locale|env LC_ALL=C.UTF-8 $kvw $latin1.kvs|ran latin1 name"
  "UTF-8 link name under the C locale|env LC_ALL=C ./bin/Gräs|ran bin/Gräs.kvs"
)
fail=0
for row in "${cases[@]}"; do
  IFS='|' read -r what command expected <<<"$row"
  got=$(timeout 60 $command 2>stderr.txt)
  rc=$?
  if [ "$rc" -ne 0 ] || [ "$got" != "$expected" ]; then
    echo "FAIL $what: status $rc, output '$got', expected '$expected'"; cat stderr.txt; fail=1
  elif ! toolkit_complaints stderr.txt; then
    echo "FAIL $what"; fail=1
  else
    echo "ok   $what"
  fi
done
exit $fail
