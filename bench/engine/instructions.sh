#!/bin/sh
# The same pairs as run.sh, counted in instructions executed (callgrind)
# instead of seconds: slower to take, but the count does not move with the
# machine's load, so small engine changes show up reliably. It is not time
# (cache misses and mispredicted branches cost no instructions).
# Usage: bench/engine/instructions.sh   (run run.sh first, which builds everything)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build="$(cd "$here/../.." && pwd)/build-bench"
work="$build/engine-bench"
export LUA_CPATH="$work/?.so;;"
count() {   # prints the instructions one command executes
    valgrind --tool=callgrind --callgrind-out-file="$work/count.cg" "$@" >/dev/null 2>&1
    sed -n 's/^summary: //p' "$work/count.cg"
}
cd "$here"
k0=$(count "$build/bin/kvrun" empty.kvs)
l0=$(count /usr/bin/lua5.4 empty.lua)
echo "| program | Kavla Minstr | Lua Minstr | ratio | ratio, start-up taken off |"
echo "|---|---:|---:|---:|---:|"
while read -r name kvs luas; do
    k=$(count "$build/bin/kvrun" "$kvs")
    l=$(count /usr/bin/lua5.4 "$luas")
    echo "$name $k $l $k0 $l0" | awk '{ printf "| %s | %.1f | %.1f | %.2f | %.2f |\n",
        $1, $2 / 1e6, $3 / 1e6, $2 / $3, ($2 - $4) / ($3 - $5) }'
done <<'LIST'
fib fib.kvs fib.lua
loop loop.kvs loop.lua
string(+=) strcat.kvs strjoin.lua
string(join) strjoin.kvs strjoin.lua
array(index) array.kvs array.lua
array(push,for-in) arraypush.kvs array.lua
native-call native.kvs native.lua
LIST
echo "| start-up | $(echo "$k0 $l0" | awk '{ printf "%.1f | %.1f | %.2f |", $1 / 1e6, $2 / 1e6, $1 / $2 }') |"
