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
exit $failed
