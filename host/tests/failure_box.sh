#!/usr/bin/env bash
# A script that does not parse or whose run fails: kvw shows the engine's
# message in a message box captioned "Kavla", never maps its frame, and ends
# with a failure status once the box is answered. A screenshot of each box is
# kept in the work folder.
set -uo pipefail
state=$1 kvw=$2 work=$4
source "$(dirname "$0")/display_env.sh" "$state"
source "$(dirname "$0")/toolkit_complaints.sh"
rm -rf "$work"; mkdir -p "$work"; cd "$work" || exit 1

printf 'var frame = wxframe();\nframe.title("kvw parse failure");\nvar x = ;\n' >parse_error.kvs
# The run fails after setting a frame handler: the frame still ends with its
# "exit" call, into the module that failed.
printf 'var frame = wxframe();\nframe.title("kvw run failure");\nfunction on_event(name) { print("handler", name); }\nframe.evth("on_event");\nprint("before the error");\nerror("boom");\n' >run_error.kvs

# script | expected standard output (\n between lines)
cases=("parse_error.kvs|" "run_error.kvs|before the error\\nhandler exit" "missing.kvs|")
fail=0
for row in "${cases[@]}"; do
  IFS='|' read -r script expected <<<"$row"
  expected=$(printf '%b' "$expected")
  "$kvw" "$script" >stdout.txt 2>stderr.txt &
  pid=$!
  # Polled rather than waited for: a search aborts when another test's
  # window vanishes under it.
  box=""
  for _ in $(seq 1 300); do
    for window in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
      [ "$(xdotool getwindowname "$window" 2>/dev/null)" = Kavla ] && box=$window
    done
    [ -n "$box" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$box" ]; then
    echo "FAIL $script: no message box captioned Kavla appeared"; kill "$pid"; wait "$pid"; fail=1; continue
  fi
  visible=""
  for _ in $(seq 1 10); do
    visible=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | sort -u) && break
    sleep 0.1
  done
  for window in $visible; do
    name=$(xdotool getwindowname "$window")
    if [ "$name" != "Kavla" ]; then
      echo "FAIL $script: window '$name' is mapped beside the message box"; fail=1
    fi
  done
  xwd -silent -id "$box" | convert xwd:- "${script%.kvs}-box.png"
  # The error art (a red disc) is drawn: an icon-sized patch of red pixels.
  red=$(convert "${script%.kvs}-box.png" -fx '(r>0.7 && g<0.35 && b<0.35) ? 1 : 0' \
        -format '%[fx:round(mean*w*h)]' info:)
  if [ "${red:-0}" -lt 200 ]; then
    echo "FAIL $script: the box shows no error icon ($red red pixels)"; fail=1
  fi
  # Answer the box with Return; other tests' windows may take the focus
  # in between, so activate the box and try again until the program ends.
  for _ in $(seq 1 10); do
    kill -0 "$pid" 2>/dev/null || break
    xdotool windowactivate --sync "$box" 2>/dev/null
    xdotool key Return 2>/dev/null
    for _ in $(seq 1 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "FAIL $script: kvw still runs after the box was answered"; kill "$pid"; fail=1
  fi
  wait "$pid"; rc=$?
  got=$(cat stdout.txt)
  if [ "$rc" -eq 0 ]; then echo "FAIL $script: ended with status 0"; fail=1; fi
  if [ "$got" != "$expected" ]; then echo "FAIL $script: output '$got', expected '$expected'"; fail=1; fi
  toolkit_complaints stderr.txt || fail=1
  [ $fail -eq 0 ] && echo "ok   $script (status $rc)"
done
exit $fail
