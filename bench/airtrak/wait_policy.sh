#!/bin/sh
# OpenMP's waiting policy for airtrak's threads, on the machine as it is and
# with BURNERS more busy processes: each policy's benchmark invocations
# alternate, so that a drift of the machine's speed falls on all of them.
# "runtime" is libgomp's own default (spinning about 300,000 times before
# sleeping), had by giving OMP_WAIT_POLICY a value it ignores, with a warning.
#   bench/airtrak/wait_policy.sh BENCH_BINARY [INVOCATIONS] [BURNERS] [THREADS]
# Each burner stops by itself (timeout) after the invocations' time at most.
set -eu
bench=$1
invocations=${2:-3}
burners=${3:-8}
threads=${4:-4}
policies="runtime passive active"

run_all() {  # $1: label
  for n in $(seq "$invocations"); do
    for policy in $policies; do
      if [ "$policy" = runtime ]; then
        out=$(OMP_WAIT_POLICY= OMP_NUM_THREADS="$threads" "$bench" 2>/dev/null)
      else
        out=$(OMP_WAIT_POLICY=$policy OMP_NUM_THREADS="$threads" "$bench")
      fi
      load=$(cut -d' ' -f1 /proc/loadavg)
      echo "$1 $policy invocation $n load $load"
      echo "$out" | grep -E "^1,000 parcels: run / floor|^run seconds"
    done
  done
}

run_all quiet
limit=$((invocations * 3 * 60))  # seconds; the burners stop by themselves
pids=""
for b in $(seq "$burners"); do
  timeout "$limit" sh -c 'while :; do :; done' &
  pids="$pids $!"
done
sleep 5
run_all loaded
kill $pids 2>/dev/null || true
