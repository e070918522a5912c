#!/usr/bin/python3
"""Per-picture cost with many pictures in one process.

Runs `kvrun frames.kvs F` (F frames encoded as PNG in memory) and
`gnuplot -e frames=F frames.gp` (F PNG files) for F = 1 and F = N, several
times each, in a scratch folder. The difference between the two frame
counts over N - 1 is what one more picture costs once the process is up
(wall time and minor page faults); the 1-frame run is the whole-process
cost. Kavla also runs with JPEG frames, to show the renderer's share apart
from PNG encoding. With --compare BUILD a second kvrun (an older build)
runs beside.

Usage: bench/plot/frames.py [--build BUILD] [--frames N] [--runs R] [--compare BUILD]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def measure(command, cwd):
    """Wall seconds and minor page faults of one run."""
    start = time.perf_counter()
    child = subprocess.Popen(command, cwd=cwd, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    if status != 0:
        raise SystemExit(f"{command} failed ({status})")
    return seconds, usage.ru_minflt


def per_picture(name, command_for, frames, runs, cwd):
    one = [measure(command_for(1), cwd) for _ in range(runs)]
    many = [measure(command_for(frames), cwd) for _ in range(runs)]
    t1 = statistics.median(s for s, _ in one)
    tn = statistics.median(s for s, _ in many)
    f1 = statistics.median(f for _, f in one)
    fn = statistics.median(f for _, f in many)
    row = {
        "name": name,
        "process": t1,
        "per_picture": (tn - t1) / (frames - 1),
        "per_picture_min": (min(s for s, _ in many) - min(s for s, _ in one)) / (frames - 1),
        "faults_per_picture": (fn - f1) / (frames - 1),
        "process_faults": f1,
    }
    print(f"| {name} | {row['process'] * 1000:.0f} ms, {row['process_faults']:.0f} faults | "
          f"{row['per_picture'] * 1000:.1f} ms ({row['per_picture_min'] * 1000:.1f} min to min) | "
          f"{row['faults_per_picture']:.0f} |", flush=True)
    return row


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(HERE, "..", "..", "build"))
    parser.add_argument("--frames", type=int, default=100)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--compare", help="an older build whose kvrun runs beside")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="luplot-frames-")
    try:
        for name in ("frames.kvs", "frames.gp"):
            shutil.copy(os.path.join(HERE, name), work)
        kvrun = os.path.abspath(os.path.join(args.build, "bin", "kvrun"))
        print(f"{args.frames} frames against 1, medians of {args.runs} runs, 800 x 600 PNG\n")
        print("| command | whole process, 1 frame (time, minor faults) | per picture | minor faults per picture |")
        print("|---|---|---|---|")
        rows = [per_picture("kvrun frames.kvs (STREAM.png)", lambda f: [kvrun, "frames.kvs", str(f)],
                            args.frames, args.runs, work)]
        # The same frames as JPEG: the renderer's own share without PNG's
        # deflate, which takes most of a PNG picture.
        per_picture("kvrun frames.kvs (STREAM.jpg)", lambda f: [kvrun, "frames.kvs", str(f), "jpg"],
                    args.frames, args.runs, work)
        if args.compare:
            older = os.path.abspath(os.path.join(args.compare, "bin", "kvrun"))
            rows.append(per_picture("kvrun frames.kvs, compared build", lambda f: [older, "frames.kvs", str(f)],
                                    args.frames, args.runs, work))
        gnuplot = per_picture("gnuplot frames.gp (png files)", lambda f: ["gnuplot", "-e", f"frames={f}", "frames.gp"],
                              args.frames, args.runs, work)
        print(f"\nper picture, Kavla / gnuplot: {rows[0]['per_picture'] / gnuplot['per_picture']:.2f} "
              f"(min to min {rows[0]['per_picture_min'] / gnuplot['per_picture_min']:.2f})")
        print(f"whole process, Kavla / gnuplot: {rows[0]['process'] / gnuplot['process']:.2f}")
        model = subprocess.run(["lscpu"], capture_output=True, text=True).stdout
        model = next((line.split(":", 1)[1].strip() for line in model.splitlines() if line.startswith("Model name")), "?")
        print(f"machine: {model}, {os.cpu_count()} cores, load average {os.getloadavg()[0]:.1f}")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
