#!/bin/sh
# Where a Kavla benchmark program spends its time: runs it (or the parse
# driver) under callgrind against the Release engine that run.sh built, and
# prints the functions with the most instructions of their own.
# Usage: bench/engine/profile.sh PROGRAM.kvs... | parse   (run run.sh first)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build="$(cd "$here/../.." && pwd)/build-bench"
prof="$build/engine-bench/prof"
mkdir -p "$prof"
cd "$here"
for what in "$@"; do
    name=$(basename "$what" .kvs)
    if [ "$what" = parse ]; then
        cmd="$build/engine-bench/parse_bench $build/engine-bench/script1000.kvs 100"
    else
        cmd="$build/bin/kvrun $what"
    fi
    valgrind --tool=callgrind --callgrind-out-file="$prof/$name.cg" $cmd >/dev/null 2>&1
    echo "== $name: $cmd"
    # Shorten the C++ signatures: drop argument lists, library paths, std:: noise.
    callgrind_annotate "$prof/$name.cg" 2>/dev/null |
        sed -n '/^Ir  *file:function/,$p' | sed -n '3,17p' |
        sed -e 's/???://' -e 's/ \[[^]]*\]$//' -e 's/std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >/std::string/g' \
            -e 's/(kv::Context&[^)]*)//' -e 's/\.\/[^:]*://'
done
