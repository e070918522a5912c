#!/usr/bin/env bash
# Records that do not reach their file fail the run, naming the file and the
# system's reason: a file-size limit (with SIGXFSZ ignored, so the write
# fails instead of the signal ending the process) and the standard output on
# a full device.
# Usage: write_limits.sh kvrun data-folder work-folder
set -u
kvrun=$1 data=$2 work=$3
. "$(dirname "$0")/../../../tests/lib/expect_failure.sh"
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
failed=0

cat > limited.kvs <<KVS
import airtrak;
var m = airtrak("$data/linear", 6);
m.julian(39084.5, 0);
m.add(2, 0, 1000, 0);
m.add(10, -4, 3000, 1);
m.output("limited.txt");
m.start(1, 6, 2, 3);
print("the run reported success");
KVS
cat > to_stdout.kvs <<KVS
import airtrak;
var m = airtrak("$data/linear", 6);
m.julian(39084.5, 0);
m.add(2, 0, 1000, 0);
m.start(1, 2, 1, 1);
KVS

# bash counts ulimit -f in blocks of 1024 bytes.
expect file_size_limit "Failed to write limited.txt: File too large!" \
  bash -c 'trap "" XFSZ; ulimit -f 1; exec "$0" limited.kvs' "$kvrun"
size=$(stat -c %s limited.txt 2>/dev/null || echo none)
[ "$size" = 1024 ] || { echo "FAIL file_size_limit: limited.txt holds $size bytes, not the 1024 allowed"; failed=1; }

expect stdout_full "Failed to write standard output: No space left on device!" \
  bash -c 'exec "$0" to_stdout.kvs > /dev/full' "$kvrun"
exit $failed
