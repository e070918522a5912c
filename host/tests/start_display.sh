#!/usr/bin/env bash
# Starts a private X server (Xvfb on a display number it picks itself, so
# parallel runs never collide) and the openbox window manager on it, then
# writes their process ids and the display into the state file.
set -euo pipefail
state=$1
mkdir -p "$(dirname "$state")"
log="$state.log"
numfile="$state.display"
rm -f "$numfile" "$state"

# -displayfd: the server chooses a free display and writes its number to fd 9.
setsid Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp -noreset \
    9>"$numfile" >"$log" 2>&1 </dev/null &
xvfb_pid=$!
for _ in $(seq 1 200); do
  [ -s "$numfile" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb died:"; cat "$log"; exit 1; }
  sleep 0.05
done
display=":$(tr -d '\n' <"$numfile")"
[ "$display" != ":" ] || { echo "Xvfb gave no display"; exit 1; }

DISPLAY=$display setsid openbox --sm-disable >>"$log" 2>&1 </dev/null &
openbox_pid=$!
# The window manager is ready once it announces itself on the root window.
for _ in $(seq 1 200); do
  DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  kill -0 "$openbox_pid" 2>/dev/null || { echo "openbox died:"; cat "$log"; exit 1; }
  sleep 0.05
done

cat >"$state" <<STATE
DISPLAY=$display
XVFB_PID=$xvfb_pid
OPENBOX_PID=$openbox_pid
STATE
echo "X display $display (Xvfb $xvfb_pid, openbox $openbox_pid)"
