#!/usr/bin/env bash
# Drives the preview window under the test display with xdotool and checks
# the window's pixels against pictures that tofile writes at the expected
# angles. Usage: check.sh DISPLAY_STATE KVRUN SOURCE_DIR WORK_DIR
set -uo pipefail
state=$1 kvrun=$2 here=$3 work=$4
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
fail=0
ok() { echo "ok   $1"; }
bad() { echo "FAIL $1"; fail=1; }

# Without a display, show is a runtime error, not a crash or a hang.
for display in "" ":9999"; do
    if [ -z "$display" ]; then err=$(env -u DISPLAY timeout 20 "$kvrun" "$here/preview.kvs" show 2>&1 >/dev/null)
    else err=$(DISPLAY=$display timeout 20 "$kvrun" "$here/preview.kvs" show 2>&1 >/dev/null); fi
    rc=$?
    case "$rc:$err" in
    1:*"preview window is not available: no X display"*) ok "no display '${display}': runtime error" ;;
    *) bad "no display '${display}': rc $rc, '$err'" ;;
    esac
done

source "$here/../../../host/tests/display_env.sh" "$state" || exit 1
"$kvrun" "$here/preview.kvs" ref "0 0" "10 0" "10 10" "67 10" "67 13" "57 13" || exit 1

# Line-buffered, so "closed" shows in out.txt as soon as show returns.
stdbuf -oL "$kvrun" "$here/preview.kvs" show >out.txt 2>err.txt &
pid=$!
window=$(timeout 20 xdotool search --sync --name '^Lumora$' | head -1)
[ -n "$window" ] || { bad "no window titled Lumora"; kill "$pid"; exit 1; }

# The window shows the picture of ref_Z_X.png (polled: painting follows
# the event a moment later).
expect_window() {  # what ref
    local differing=""
    for _ in $(seq 1 50); do
        xwd -id "$window" -silent | convert xwd:- window.png 2>/dev/null
        differing=$(compare -metric AE window.png "$2.png" null: 2>&1)
        [ "$differing" = "0" ] && { ok "$1"; return; }
        sleep 0.1
    done
    bad "$1: $differing pixels differ from $2.png"
    cp window.png "fail_$2.png"
}

expect_window "opens with the scene as tofile draws it" ref_0_0
xdotool key --window "$window" Right
expect_window "right arrow: 10 degrees about z" ref_10_0
xdotool key --window "$window" Down
expect_window "down arrow: 10 degrees about x" ref_10_10
xdotool mousemove --window "$window" 100 100 mousedown 1
xdotool mousemove --window "$window" 109 109   # 9 pixels: inside the dead zone
xdotool mousemove --window "$window" 250 100   # 150 to the right of the press
expect_window "9-pixel move ignored, 150-pixel drag right: 57 degrees about z" ref_67_10
xdotool mousemove --window "$window" 250 110   # 10 pixels down
expect_window "10-pixel move: 3 degrees about x" ref_67_13
xdotool mouseup 1
xdotool click 3
expect_window "right button: back to the start angles" ref_0_0
xdotool keydown Left; sleep 1; xdotool keyup Left   # held: repeats while down
expect_window "next key goes on from the angles reached, once however long held" ref_57_13
xdotool key --window "$window" Escape 2>/dev/null

# A second show after the first closed, without an object: keys do
# nothing; the window manager's close (Alt+F4) ends it.
# The first show has returned once "closed" is printed; the second
# window may reuse the first one's id (a new connection can get the old
# one's id range), so look for it afresh.
second=""
for _ in $(seq 1 100); do
    if grep -q closed out.txt; then
        second=$(xdotool search --name '^Lumora$' 2>/dev/null | head -1)
        [ -n "$second" ] && break
    fi
    sleep 0.1
done
if [ -z "$second" ]; then bad "no second window"; kill "$pid"; exit 1; fi
window=$second
expect_window "second show keeps the angles set in the first" ref_57_13
xdotool key --window "$window" Right
sleep 0.3
expect_window "without an object the keys turn nothing" ref_57_13
xdotool windowactivate --sync "$window" 2>/dev/null
xdotool key alt+F4

for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then bad "show did not return after the close"; kill "$pid"; fi
wait "$pid"; rc=$?
[ "$rc" = 0 ] && ok "script ran to its end" || bad "script exit $rc: $(cat err.txt)"
[ "$(cat out.txt)" = "$(printf 'closed\nclosed again')" ] && ok "show returned twice" || bad "output: $(cat out.txt)"
[ "$(compare -metric AE after.png ref_57_13.png null: 2>&1)" = "0" ] && ok "angles kept after the window closed" \
    || bad "after.png differs from ref_57_13.png"

# The X connection killed while show is open (xkill closes the client's
# connection): show ends with a runtime error, not Xlib ending the process.
"$kvrun" "$here/preview.kvs" show >killed_out.txt 2>killed_err.txt &
pid=$!
window=""
for _ in $(seq 1 100); do
    window=$(xdotool search --name '^Lumora$' 2>/dev/null | head -1)
    [ -n "$window" ] && break
    sleep 0.1
done
if [ -z "$window" ]; then bad "no window to kill"; kill "$pid"; exit 1; fi
xkill -id "$window" >/dev/null
for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then bad "show did not end after its connection was killed"; kill "$pid"; fi
wait "$pid"; rc=$?
err=$(cat killed_err.txt)
case "$rc:$err" in
1:*"preview window is not available: the X connection was lost"*) ok "killed connection: runtime error of show" ;;
*) bad "killed connection: rc $rc, '$err'" ;;
esac
case "$err" in
*"X connection to"*) bad "killed connection: Xlib's own handler ran: '$err'" ;;
esac
[ ! -s killed_out.txt ] && ok "killed connection: the script stopped at show" || bad "output: $(cat killed_out.txt)"
exit $fail
