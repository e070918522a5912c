#!/usr/bin/env bash
# The preview window on a 16-bit display, whose pixels are narrower than
# GL's: the window shows the picture that tofile writes, to the display's
# colour resolution. Starts its own Xvfb at depth 16 (no window manager:
# Escape closes the window). Usage: depth16.sh KVRUN SOURCE_DIR WORK_DIR
set -uo pipefail
kvrun=$1 here=$2 work=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1

setsid Xvfb -displayfd 9 -screen 0 640x480x16 -nolisten tcp -noreset 9>display.txt >xvfb.log 2>&1 </dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null' EXIT
for _ in $(seq 1 200); do
    [ -s display.txt ] && break
    kill -0 "$xvfb" 2>/dev/null || { echo "FAIL Xvfb died: $(cat xvfb.log)"; exit 1; }
    sleep 0.05
done
export DISPLAY=":$(tr -d '\n' <display.txt)"

"$kvrun" "$here/preview.kvs" ref "0 0" || exit 1
"$kvrun" "$here/preview.kvs" show >out.txt 2>err.txt &
pid=$!
window=$(timeout 20 xdotool search --sync --name '^Lumora$' | head -1)
[ -n "$window" ] || { echo "FAIL no window titled Lumora"; kill "$pid"; exit 1; }

# Red, blue and white survive 5 and 6 bits a channel exactly; a little
# fuzz allows for the rounding of other colours at the triangle's edges.
fail=1 differing=""
for _ in $(seq 1 50); do
    xwd -id "$window" -silent | convert xwd:- window.png 2>/dev/null
    differing=$(compare -fuzz 3% -metric AE window.png ref_0_0.png null: 2>&1)
    [ "$differing" = "0" ] && { fail=0; break; }
    sleep 0.1
done
[ "$fail" = 0 ] && echo "ok   16-bit window shows the tofile picture" \
    || { echo "FAIL 16-bit window: $differing pixels differ from ref_0_0.png"; cp window.png fail_window.png; }

# Close both shows of the script (the second opens after the first).
for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    for w in $(xdotool search --name '^Lumora$' 2>/dev/null); do xdotool key --window "$w" Escape 2>/dev/null; done
    sleep 0.2
done
if kill -0 "$pid" 2>/dev/null; then echo "FAIL show did not return"; kill "$pid"; exit 1; fi
wait "$pid" || { echo "FAIL script: $(cat err.txt)"; exit 1; }
exit $fail
