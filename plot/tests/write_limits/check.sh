#!/usr/bin/env bash
# Pictures and animations that do not reach their file fail, with the
# system's reason: a full device (a link to /dev/full named as a picture, or
# the standard output there) and a file-size limit (SIGXFSZ ignored, so the
# write fails instead of the signal ending the process). bash counts
# ulimit -f in blocks of 1024 bytes.
# Usage: check.sh KVRUN SOURCE_DIR WORK_DIR
set -u
kvrun=$1 here=$2 work=$3
. "$(dirname "$0")/../../../tests/lib/expect_failure.sh"
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
failed=0

# A copy of picture.kvs naming its file: the script has no arguments.
picture() { sed "s|NAME|\"$1\"|" "$here/picture.kvs" > "$2"; }

# size_at_most case file bytes
size_at_most() {
  local size; size=$(stat -c %s "$2" 2>/dev/null || echo none)
  if [ "$size" != none ] && [ "$size" -le "$3" ]; then echo "ok   $1: $2 holds $size bytes"; else echo "FAIL $1: $2 holds $size bytes"; failed=1; fi
}

# The pictures are larger than the limits, as made without them.
"$kvrun" "$here/animation.kvs" > /dev/null && size=$(stat -c %s anim.gif) && [ "$size" -gt 2048 ] ||
  { echo "FAIL the animation without a limit: ${size:-no file}"; failed=1; }
picture big.jpg big.kvs
"$kvrun" big.kvs > /dev/null && size=$(stat -c %s big.jpg) && [ "$size" -gt 1024 ] ||
  { echo "FAIL the picture without a limit: ${size:-no file}"; failed=1; }
rm -f anim.gif big.jpg

ln -s /dev/full full.png
ln -s /dev/full anim.gif
picture full.png full.kvs
expect tofile_full_device "Failed to save image: No space left on device" "$kvrun" full.kvs
expect togifa_full_device "Failed to write anim.gif: No space left on device" "$kvrun" "$here/animation.kvs"
rm -f anim.gif

expect togifa_file_size_limit "Failed to write anim.gif: File too large" \
  bash -c 'trap "" XFSZ; ulimit -f 2; exec "$0" "$1"' "$kvrun" "$here/animation.kvs"
size_at_most togifa_file_size_limit anim.gif 2048
expect tofile_file_size_limit "Failed to save image: File too large" \
  bash -c 'trap "" XFSZ; ulimit -f 1; exec "$0" big.kvs' "$kvrun"
size_at_most tofile_file_size_limit big.jpg 1024

picture stdout.png stdout.kvs
expect tofile_stdout_full_device "Failed to save image: No space left on device" \
  bash -c 'exec "$0" stdout.kvs > /dev/full' "$kvrun"

# An animation left without "end" gets its trailer as the renderer dies;
# when that write fails, kvrun says so and exits 1. The limit (prlimit
# counts bytes) is one byte short of the whole animation.
"$kvrun" "$here/unended.kvs" > /dev/null && whole=$(stat -c %s anim.gif) && [ "$whole" -gt 100 ] &&
  [ "$(tail -c 1 anim.gif | od -An -tx1 | tr -d ' ')" = 3b ] ||
  { echo "FAIL the unended animation without a limit: ${whole:-no file}"; failed=1; whole=2; }
rm -f anim.gif
expect togifa_trailer_at_end_file_size_limit "Failed to write anim.gif: File too large" \
  bash -c 'trap "" XFSZ; exec prlimit --fsize="$2" "$0" "$1"' "$kvrun" "$here/unended.kvs" $((whole - 1))
size_at_most togifa_trailer_at_end_file_size_limit anim.gif $((whole - 1))

# The arrays' print: every write checked, into a file or the standard
# output, with the system's reason.
"$kvrun" "$here/arrays.kvs" arrays.txt > /dev/null && [ "$(grep -c '^<' arrays.txt)" = 6 ] &&
  [ "$(stat -c %s arrays.txt)" -gt 3072 ] || { echo "FAIL the arrays without a limit"; failed=1; }
rm -f arrays.txt
ln -s /dev/full arrays_full.txt
expect array_print_full_device "failed to write file: No space left on device" \
  "$kvrun" "$here/arrays.kvs" arrays_full.txt
expect array_print_file_size_limit "failed to write file: File too large" \
  bash -c 'trap "" XFSZ; ulimit -f 1; exec "$0" "$1" limited.txt' "$kvrun" "$here/arrays.kvs"
size_at_most array_print_file_size_limit limited.txt 1024
expect array_print_stdout_full_device "failed to write standard output: No space left on device" \
  bash -c 'exec "$0" "$1" > /dev/full' "$kvrun" "$here/arrays.kvs"
expect array_print_stdout_file_size_limit "failed to write standard output: File too large" \
  bash -c 'trap "" XFSZ; ulimit -f 1; exec "$0" "$1" > limited_out.txt' "$kvrun" "$here/arrays.kvs"
exit $failed
