#!/usr/bin/python3
"""Per-picture cost of the 2-D line plot and the contour map, Kavla against
gnuplot's pngcairo terminal, side by side in one run.

Runs `kvrun lineplot.kvs F` (a new renderer for each picture), `kvrun
lineseries.kvs F` (one renderer, the plot emptied and filled again for each
picture), `gnuplot -e pictures=F -e cairo=1 lineplot.gp`,
`kvrun contourplot.kvs F` and `gnuplot -e pictures=F contourplot.gp` for
F = 1 and F = N, R times each, interleaved, in a scratch folder. What one
more picture costs once the process is up is the difference of the medians
over N - 1. Also prints each program's PNG size for one picture.

With --plugin DIR the Kavla cases run a second time with the luplot.so in
DIR (an older build), from a folder of their own where kvrun finds it
beside the scripts.

Usage: bench/plot/perpicture.py [--build BUILD] [--pictures N] [--runs R] [--plugin DIR]
"""
import argparse
import os
import platform
import shutil
import statistics
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def seconds(command, cwd):
    start = time.perf_counter()
    subprocess.run(command, cwd=cwd, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(HERE, "..", "..", "build"))
    parser.add_argument("--pictures", type=int, default=61)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--plugin", help="a folder holding an older luplot.so to run beside")
    args = parser.parse_args()
    kvrun = os.path.abspath(os.path.join(args.build, "bin", "kvrun"))
    work = tempfile.mkdtemp(prefix="luplot-perpicture-")
    try:
        for name in ("lineplot.kvs", "lineplot.gp", "lineseries.kvs", "contourplot.kvs", "contourplot.gp"):
            shutil.copy(os.path.join(HERE, name), work)
        cases = [
            ("line plot", "Kavla", lambda f: [kvrun, "lineplot.kvs", str(f)], "lineplot_kavla_0.png", work),
            ("line plot", "gnuplot pngcairo",
             lambda f: ["gnuplot", "-e", f"pictures={f}", "-e", "cairo=1", "lineplot.gp"], "lineplot_gnuplot_0.png",
             work),
            ("line plot", "Kavla, one renderer", lambda f: [kvrun, "lineseries.kvs", str(f)],
             "lineseries_kavla_0.png", work),
            ("contour map", "Kavla", lambda f: [kvrun, "contourplot.kvs", str(f)], "contourplot_kavla_0.png", work),
            ("contour map", "gnuplot pngcairo",
             lambda f: ["gnuplot", "-e", f"pictures={f}", "contourplot.gp"], "contourplot_gnuplot_0.png", work),
        ]
        if args.plugin:
            older = os.path.join(work, "older")
            os.mkdir(older)
            for name in ("lineplot.kvs", "lineseries.kvs", "contourplot.kvs"):
                shutil.copy(os.path.join(HERE, name), older)
            shutil.copy(os.path.join(args.plugin, "luplot.so"), older)
            for plot, program, command, png, _ in list(cases):
                if program.startswith("Kavla"):
                    cases.append((plot, program + " (older plugin)", command, png, older))
        times = {(c[0], c[1], f): [] for c in cases for f in (1, args.pictures)}
        for _ in range(args.runs):
            for plot, program, command, _, cwd in cases:
                for f in (1, args.pictures):
                    times[(plot, program, f)].append(seconds(command(f), cwd))
        per = {}
        print("| picture | program | whole process, 1 picture | per further picture (min to min) | PNG bytes |")
        print("|---|---|---|---|---|")
        for plot, program, _, png, cwd in cases:
            one = statistics.median(times[(plot, program, 1)])
            many = statistics.median(times[(plot, program, args.pictures)])
            per[(plot, program)] = (many - one) / (args.pictures - 1)
            fastest = (min(times[(plot, program, args.pictures)]) - min(times[(plot, program, 1)])) / (args.pictures - 1)
            print(f"| {plot} | {program} | {one * 1000:.0f} ms | {per[(plot, program)] * 1000:.1f} ms "
                  f"({fastest * 1000:.1f} ms) | "
                  f"{os.path.getsize(os.path.join(cwd, png))} |")
        for plot, program, _, _, _ in cases:
            if not program.startswith("Kavla"):
                continue
            ratio = per[(plot, program)] / per[(plot, "gnuplot pngcairo")]
            print(f"{plot}, {program}: per picture {ratio:.2f} x gnuplot's")
        cpu = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), "?")
        print(f"machine: {os.cpu_count()} cores, {cpu}, {platform.release()}, load {os.getloadavg()[0]:.1f}, "
              f"{args.runs} runs of 1 and {args.pictures} pictures, {time.strftime('%Y-%m-%d', time.gmtime())}")
    finally:
        shutil.rmtree(work)


main()
