#!/usr/bin/python3
"""kvw against wxPython (Debian's python3-wxgtk4.0) on the same toolkit,
side by side on one private Xvfb + openbox: 10,000 tree items under one
node (and one item under each of them, found by text), and 10,000 queued
menu commands dispatched into a script callback.

usage: run_bench.py BUILD_DIR [repeats]
"""
import os, shutil, statistics, subprocess, sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from private_display import start_display, stop_display

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.abspath(os.path.join(here, "..", "..", ".."))
build = os.path.abspath(sys.argv[1])
repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 5
kvw = os.path.join(build, "bin", "kvw")
work = os.path.join("/tmp", f"kvw-wxbench-{os.getpid()}")
state = os.path.join(work, "state")
os.makedirs(work)

# The bench plug-in sits beside the scripts, where the engine finds it.
wx_flags = subprocess.run(["wx-config", "--cxxflags", "--libs"], capture_output=True,
                          text=True, check=True).stdout.split()
subprocess.run(["g++", "-O2", "-shared", "-fPIC", os.path.join(here, "kvwbench.cpp"),
                "-I", os.path.join(root, "engine"), "-I", os.path.join(root, "host", "src"), "-o", os.path.join(work, "kvwbench.so"),
                "-L", os.path.join(build, "lib"), "-lkvlib"] + wx_flags, check=True)
for name in ("events10k.kvs", "tree10k.kvs", "events10k.py", "tree10k.py"):
    shutil.copy(os.path.join(here, name), work)

env = start_display(state)

def run(command):
    out = subprocess.run(command, env=env, cwd=work, capture_output=True, text=True, timeout=600)
    return [float(x) for x in out.stdout.split()]

results = {"kvw": {"tree": [], "events": []}, "wxPython": {"tree": [], "events": []}}
try:
    for _ in range(repeats):  # interleaved, so a busy spell hits both alike
        results["kvw"]["tree"].append(run([kvw, "tree10k.kvs"]))
        results["wxPython"]["tree"].append(run(["/usr/bin/python3", "tree10k.py"]))
        results["kvw"]["events"].append(run([kvw, "events10k.kvs"]))
        results["wxPython"]["events"].append(run(["/usr/bin/python3", "events10k.py"]))
finally:
    stop_display(state)
    shutil.rmtree(work, ignore_errors=True)

def median(name, what, i):
    return statistics.median(r[i] for r in results[name][what])

print(f"{'':9} {'10k items under a node, s':>26} {'10k items found by text, s':>27} {'10k events, s':>14}")
for name in results:
    print(f"{name:9} {median(name, 'tree', 0):26.4f} {median(name, 'tree', 1):27.4f} "
          f"{median(name, 'events', 0):14.4f}")
print("ratios kvw/wxPython: append %.2f, append found by text %.2f, events %.2f" % (
    median("kvw", "tree", 0) / median("wxPython", "tree", 0),
    median("kvw", "tree", 1) / median("wxPython", "tree", 1),
    median("kvw", "events", 0) / median("wxPython", "events", 0)))
