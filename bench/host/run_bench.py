#!/usr/bin/python3
"""kvw against Tcl/Tk's wish, side by side on one private Xvfb + openbox:
the time from start to the window being mapped, and the cost of 10,000
timer callbacks (wall time and CPU time).

usage: run_bench.py BUILD_DIR [repeats]
"""
import os, resource, shutil, statistics, subprocess, sys, threading, time
from private_display import start_display, stop_display

here = os.path.dirname(os.path.abspath(__file__))
build = os.path.abspath(sys.argv[1])
repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 10
kvw = os.path.join(build, "bin", "kvw")
state = os.path.join("/tmp", f"kvw-bench-{os.getpid()}", "state")

env = start_display(state)

# Every map of a top-level window, with the moment it was seen.
maps = []
maps_lock = threading.Condition()
xev = subprocess.Popen(["xev", "-root", "-event", "substructure"], env=env,
                       stdout=subprocess.PIPE, text=True, bufsize=1)
def watch():
    for line in xev.stdout:
        if line.startswith("MapNotify"):
            with maps_lock:
                maps.append(time.monotonic())
                maps_lock.notify_all()
threading.Thread(target=watch, daemon=True).start()
time.sleep(0.5)

def cpu_of_children():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime

def startup(command):
    with maps_lock:
        seen = len(maps)
    start = time.monotonic()
    process = subprocess.Popen(command, env=env, cwd=here,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with maps_lock:
        maps_lock.wait_for(lambda: len(maps) > seen, timeout=30)
        mapped = maps[seen] if len(maps) > seen else float("nan")
    process.wait()
    return mapped - start

def timers(command):
    cpu_before = cpu_of_children()
    start = time.monotonic()
    out = subprocess.run(command, env=env, cwd=here, capture_output=True, text=True).stdout
    total = time.monotonic() - start
    return float(out.strip()), cpu_of_children() - cpu_before, total

bare = os.path.join(os.path.dirname(state), "bare_frame")
wx_flags = subprocess.run(["wx-config", "--cxxflags", "--libs"], capture_output=True,
                          text=True, check=True).stdout.split()
subprocess.run(["g++", "-O2", os.path.join(here, "bare_frame.cpp"), "-o", bare] + wx_flags, check=True)

programs = {
    "kvw": ([kvw, "startup.kvs"], [kvw, "timer10k.kvs"]),
    "wish": (["wish", "startup.tcl"], ["wish", "timer10k.tcl"]),
}
results = {}
try:
    for name, (start_cmd, timer_cmd) in programs.items():
        startup(start_cmd)  # warm the file cache
    # Interleaved, so that a busy spell of the machine hits all three alike.
    starts = dict(programs, **{"bare wx": ([bare], None)})
    for name in starts:
        results[name] = {"startup": []}
    for _ in range(repeats):
        for name, (start_cmd, _timer_cmd) in starts.items():
            results[name]["startup"].append(startup(start_cmd))
    for name, (start_cmd, timer_cmd) in programs.items():
        results[name]["timer"] = [timers(timer_cmd) for _ in range(max(2, repeats // 5))]
finally:
    xev.terminate()
    stop_display(state)
    shutil.rmtree(os.path.dirname(state), ignore_errors=True)

print(f"{'':7} {'start to mapped, ms (median)':>30} {'10k timer callbacks: wall s':>28} {'process CPU s':>14}")
for name, r in results.items():
    s = statistics.median(r["startup"]) * 1000
    if "timer" not in r:
        print(f"{name:7} {s:30.1f} {'-':>28} {'-':>14}")
        continue
    wall = statistics.median(t[0] for t in r["timer"])
    cpu = statistics.median(t[1] for t in r["timer"])
    print(f"{name:7} {s:30.1f} {wall:28.3f} {cpu:14.3f}")
k, w = results["kvw"], results["wish"]
print("ratios kvw/wish: start-up %.2f, timer wall %.2f, timer process CPU %.2f" % (
    statistics.median(k["startup"]) / statistics.median(w["startup"]),
    statistics.median(t[0] for t in k["timer"]) / statistics.median(t[0] for t in w["timer"]),
    statistics.median(t[1] for t in k["timer"]) / statistics.median(t[1] for t in w["timer"])))
