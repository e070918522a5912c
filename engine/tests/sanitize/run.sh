#!/usr/bin/env bash
# Builds the engine with a sanitizer and runs one check against it.
#   run.sh fuzz OUTDIR   - the parser under libFuzzer + ASan/UBSan, briefly
#   run.sh threads OUTDIR - eight threads of runs under ThreadSanitizer
set -euo pipefail
mode=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
src="$here/../../src"
mkdir -p "$out"
case "$mode" in
  fuzz)
    clang++ -std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
      -I"$here/../.." "$src"/*.cpp "$here/fuzz_parse.cpp" -ldl -lpthread -o "$out/fuzz_parse"
    mkdir -p "$out/corpus"
    cp "$here"/../scripts/*.kvs "$out/corpus/"
    "$out/fuzz_parse" -max_total_time="${KV_FUZZ_SECONDS:-20}" -max_len=4096 -timeout=10 \
      -print_final_stats=1 "$out/corpus" 2>&1 | tail -n 12
    ;;
  threads)
    clang++ -std=c++17 -O1 -g -fsanitize=thread -fPIC -shared -I"$here/../.." "$src"/*.cpp -ldl -lpthread \
      -o "$out/libkvlib_tsan.so"
    clang++ -std=c++17 -O1 -g -fsanitize=thread -I"$here/../.." "$here/threads_main.cpp" \
      -L"$out" -lkvlib_tsan -Wl,-rpath,"$out" -lpthread -o "$out/threads"
    TSAN_OPTIONS="halt_on_error=1" "$out/threads"
    ;;
  *) echo "usage: run.sh fuzz|threads OUTDIR" >&2; exit 2 ;;
esac
