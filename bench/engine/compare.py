#!/usr/bin/env python3
"""Runs each Kavla program and its Lua twin in turns, checks they print the
same thing, and prints the table of ratios (Lua's time = 1).

Each side is timed as a whole process, best of RUNS: the CPU time it used
(user + system, from wait4) and its wall time. The ratio is taken on CPU
time, which other work on a busy machine disturbs far less than wall time.
The empty script's time (start-up and tear-down) is also taken off both
sides, giving the ratio of the programs' own work. Every run is pinned to the
same CPU: the virtual CPUs of a cloud machine can differ in speed by more
than half, which would otherwise decide the ratio.

usage: compare.py KVRUN LUA RUNS CPU < programs
programs: lines "name kavla-script lua-script"; the last is the empty script."""
import os
import subprocess
import sys
import time


def run_once(cmd, cpu):
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE,
                            preexec_fn=lambda: os.sched_setaffinity(0, {cpu}))
    out = proc.stdout.read()
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed: {' '.join(cmd)}")
    return out, usage.ru_utime + usage.ru_stime, wall


def best_of(cmds, runs, cpu):
    """Alternates the commands so both see the same machine; returns, per
    command, (output, best cpu seconds, best wall seconds)."""
    best = [[None, float("inf"), float("inf")] for _ in cmds]
    for _ in range(runs):
        for b, cmd in zip(best, cmds):
            out, cpu_seconds, wall = run_once(cmd, cpu)
            b[0] = out
            b[1] = min(b[1], cpu_seconds)
            b[2] = min(b[2], wall)
    return best


def main():
    kvrun, lua, runs, cpu = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    rows = [line.split() for line in sys.stdin if line.strip()]
    measured = []
    for name, kvs, luas in rows:
        (k_out, k_cpu, k_wall), (l_out, l_cpu, l_wall) = best_of([[kvrun, kvs], [lua, luas]], runs, cpu)
        if k_out != l_out:
            sys.exit(f"{name}: Kavla printed {k_out!r}, Lua printed {l_out!r}")
        measured.append((name, k_cpu * 1e3, l_cpu * 1e3, k_wall * 1e3, l_wall * 1e3))
    _, k0, l0, _, _ = measured[-1]
    print("| program | Kavla CPU ms | Lua CPU ms | ratio | ratio, start-up taken off | Kavla wall ms | Lua wall ms |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for name, k, l, kw, lw in measured:
        net = "" if name == "start-up" else f"{(k - k0) / max(l - l0, 1e-3):.2f}"
        print(f"| {name} | {k:.1f} | {l:.1f} | {k / max(l, 1e-3):.2f} | {net} | {kw:.1f} | {lw:.1f} |")
    print(f"\nbest of {runs} runs each, whole process, on CPU {cpu}; start-up = an empty script")


if __name__ == "__main__":
    main()
