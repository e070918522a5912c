#!/usr/bin/env bash
# Stops the X server and window manager that start_display.sh started.
state=$1
[ -f "$state" ] || exit 0
# shellcheck disable=SC1090
source "$state"
for pid in "$OPENBOX_PID" "$XVFB_PID"; do
  kill "$pid" 2>/dev/null || true
done
for pid in "$OPENBOX_PID" "$XVFB_PID"; do
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
done
rm -f "$state" "$state.display"
exit 0
