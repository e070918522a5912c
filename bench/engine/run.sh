#!/bin/sh
# Kavla's script engine against Debian's lua5.4 on the same small programs,
# side by side: builds a Release engine, the two native-call modules and the
# parse driver, checks both sides print the same results, times every program
# (best of several runs), and prints the table of ratios (Lua's time = 1),
# then the time to parse a 1,000-line script.
# Usage: bench/engine/run.sh [RUNS [CPU]]   (default 10 timed runs per program,
# all on CPU 0: both sides always share one CPU, since the CPUs of a virtual
# machine can differ in speed)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build="$root/build-bench"
runs=${1:-10}
cpu=${2:-0}
lua=/usr/bin/lua5.4

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DKV_SUBDIRS=engine -DKV_TESTS=OFF >/dev/null
cmake --build "$build" >/dev/null
kvrun="$build/bin/kvrun"

work="$build/engine-bench"
mkdir -p "$work"
# The plug-in goes beside libkvlib.so, where `import bench_plug;` finds it.
g++ -O2 -std=c++17 -shared -fPIC -I"$root/engine" "$here/bench_plug.cpp" \
    -L"$build/lib" -lkvlib -o "$build/lib/bench_plug.so"
# The Lua module takes the Lua API from the lua5.4 program itself, which
# exports it; linking liblua here would give the module a second Lua.
gcc -O2 -shared -fPIC $(pkg-config --cflags lua5.4) "$here/bench_lua.c" -o "$work/bench_lua.so"
g++ -O2 -std=c++17 -I"$root/engine" "$here/parse_bench.cpp" \
    -L"$build/lib" -lkvlib -Wl,-rpath,"$build/lib" -o "$work/parse_bench"
g++ -O2 -std=c++17 -I"$root/engine" "$here/flood_bench.cpp" \
    -L"$build/lib" -lkvlib -Wl,-rpath,"$build/lib" -o "$work/flood_bench"
/usr/bin/python3 "$here/gen_script.py" > "$work/script1000.kvs"
"$kvrun" "$work/script1000.kvs" >/dev/null   # the generated script must also run
export LUA_CPATH="$work/?.so;;"

cd "$here"
/usr/bin/python3 "$here/compare.py" "$kvrun" "$lua" "$runs" "$cpu" <<'LIST'
fib fib.kvs fib.lua
loop loop.kvs loop.lua
string(+=) strcat.kvs strjoin.lua
string(join) strjoin.kvs strjoin.lua
array(index) array.kvs array.lua
array(push,for-in) arraypush.kvs array.lua
native-call native.kvs native.lua
top-level toplevel.kvs toplevel.lua
array(reverse,sparse) arrayrev.kvs arrayrev.lua
string(s=s+x) strassign.kvs strjoin.lua
start-up empty.kvs empty.lua
LIST
echo
taskset -c "$cpu" "$work/parse_bench" "$work/script1000.kvs" 2000
echo
taskset -c "$cpu" "$work/flood_bench" "$work"
taskset -c "$cpu" "$lua" "$here/flood.lua" "$work"
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), load average $(cut -d' ' -f1-3 /proc/loadavg), $(date -u '+%Y-%m-%d %H:%M UTC')"
