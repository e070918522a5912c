#!/usr/bin/python3
"""Create/delete cycles of notebook pages while deleted pages wait for their
destruction: kvw with 4,000 pages waiting against the same cycles with none
waiting, and against wxPython (Debian's python3-wxgtk4.0, the same toolkit)
doing the same, side by side on one private Xvfb + openbox, interleaved.

usage: run_bench.py BUILD_DIR [repeats [OTHER_KVW]]
OTHER_KVW: another kvw program to measure beside (an earlier build).
"""
import os, shutil, statistics, subprocess, sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from private_display import start_display, stop_display

here = os.path.dirname(os.path.abspath(__file__))
build = os.path.abspath(sys.argv[1])
repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 5
programs = {"kvw": [os.path.join(build, "bin", "kvw"), "cycles.kvs"],
            "wxPython": ["/usr/bin/python3", "cycles.py"]}
if len(sys.argv) > 3:
    programs["other kvw"] = [os.path.abspath(sys.argv[3]), "cycles.kvs"]
work = os.path.join("/tmp", f"kvw-waiting-{os.getpid()}")
state = os.path.join(work, "state")
os.makedirs(work)
for name in ("cycles.kvs", "cycles.py"):
    shutil.copy(os.path.join(here, name), work)

env = start_display(state)

def run(command, waiting):
    with open(os.path.join(work, "waiting.txt"), "w") as f:
        f.write(str(waiting))
    out = subprocess.run(command, env=env, cwd=work, capture_output=True, text=True, timeout=900)
    return [float(x) for x in out.stdout.split()]

results = {(name, n): [] for name in programs for n in (0, 4000)}
try:
    for _ in range(repeats):
        for name, command in programs.items():
            for n in (0, 4000):
                results[(name, n)].append(run(command, n))
finally:
    stop_display(state)
    shutil.rmtree(work, ignore_errors=True)

def median(key, i):
    return statistics.median(r[i] for r in results[key])

print(f"{'':10} {'waiting':>8} {'1,000 cycles, s':>16} {'2,000 gets, s':>14}")
for (name, n) in results:
    print(f"{name:10} {n:8d} {median((name, n), 0):16.3f} {median((name, n), 1):14.5f}")
for name in programs:
    print(f"{name}: 4,000 waiting / none waiting: cycles %.2f, gets %.2f" % (
        median((name, 4000), 0) / median((name, 0), 0), median((name, 4000), 1) / median((name, 0), 1)))
print("kvw / wxPython with 4,000 waiting: cycles %.2f" % (
    median(("kvw", 4000), 0) / median(("wxPython", 4000), 0)))
