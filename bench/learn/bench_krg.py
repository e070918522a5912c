"""Training time, accuracy and peak memory of krg against the OpenBLAS
anchor (anchor_cholesky.py: LAPACK dpotrf on K + I/gamma and dpotrs for
both right-hand sides, called directly), on the same data, sigma and gamma,
on 1, 2, 4 and 8 cores. Run setup.sh once first (it installs OpenBLAS for the anchor only).

Usage: /usr/bin/python3 bench_krg.py BUILD_DIR [--tol T] [--repeat R] [--cores 1,2,4,8] [n ...]

The default tolerance, 1e-13, is the loosest power of ten whose stopping
rule reaches 1e-6 of the target range at every n here (1e-12 leaves about
2e-6). Each row runs Kavla and the anchor R times (default 3), alternately
and in alternating order, and gives the median time of each, so that the
load of other work on a shared machine falls on both alike.

anchor_lapack_s is the median time of the anchor's dpotrf and dpotrs alone
(its share of anchor_s; the rest is normalisation and the kernel).

Accuracy is the largest difference of 200 held-out predictions from the
anchor's (an exact solve to ~1e-13), divided by the target range. Times
cover training only: the script's clock() around run(), and the anchor's
normalisation, kernel and solve. Kavla runs with OMP_WAIT_POLICY=passive
(sleeping waits: on a machine shared with other work, spinning threads wait
for descheduled siblings; results are the same bits either way)."""
import os
import subprocess
import sys
import tempfile

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
OPENBLAS = "/usr/lib/x86_64-linux-gnu/openblas-pthread"
SIGMA, GAMMA, FEATURES, TEST_ROWS = 0.06, 10.0, 2, 200


def arguments(argv):
    build, tol, repeat, cores, sizes = argv[0], 1e-13, 3, [1, 2, 4, 8], []
    rest = iter(argv[1:])
    for a in rest:
        if a == "--tol":
            tol = float(next(rest))
        elif a == "--repeat":
            repeat = int(next(rest))
        elif a == "--cores":
            cores = [int(c) for c in next(rest).split(",")]
        else:
            sizes.append(int(a))
    return build, tol, repeat, cores, sizes or [2000, 4000, 8000]


BUILD, TOL, REPEAT, CORES, SIZES = arguments(sys.argv[1:])
KVRUN = os.path.abspath(os.path.join(BUILD, "bin", "kvrun"))
rng = np.random.default_rng(2026)


def make(rows):
    x = rng.uniform(0, 1, (rows, FEATURES))
    y = np.sin(6 * x[:, 0]) * np.cos(4 * x[:, 1]) + 0.05 * rng.normal(size=rows)
    return np.column_stack([x, y])


def literal(values):
    return ", ".join("%.17g" % v for v in np.ravel(values))


def measured(command, env, cwd):
    """Runs a command; its standard output and its peak resident memory in MB."""
    child = subprocess.Popen(command, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    out, err = child.communicate()
    if child.returncode != 0:
        raise RuntimeError("%s failed: %s" % (command[-1], err[-2000:]))
    peak_kb = int(next(l for l in out.splitlines() if l.startswith("PEAK_KB")).split()[1]) \
        if "PEAK_KB" in out else None
    return out, peak_kb


def pinned(cores):
    return ["taskset", "-c", "0-%d" % (cores - 1)]


def run_kavla(data, test, cores, folder):
    rows, cols = data.shape
    text = """import krg;
var data = buffer("double", [%s]);
var fresh = buffer("double", [%s]);
var m = krg();
m.sigma(%.17g);
m.gamma(%.17g);
m.tol(%.17g);
m.verbose(0);
var start = clock();
var t = m.run(data, %d, %d);
var seconds = clock() - start;
var weights = copy(t[0], "double", %d);
var p = m.run(data, %d, %d, weights, t[1], fresh, %d, %d);
var yp = view(p[0], "double", %d);
printf("SECONDS %%.6f\\n", seconds);
var status = readfile("/proc/self/status");
printf("PEAK_KB %%s\\n", trim(substr(status, find(status, "VmHWM:") + 6, 14)));
for (var i = 0; i < %d; i++) printf("P %%.17g\\n", yp[i]);
""" % (literal(data), literal(test), SIGMA, GAMMA, TOL, rows, cols, rows, rows, cols, len(test), cols - 1,
       len(test), len(test))
    with open(os.path.join(folder, "bench.kvs"), "w") as f:
        f.write(text)
    env = dict(os.environ, OMP_WAIT_POLICY="passive")
    env.pop("OMP_NUM_THREADS", None)
    out, peak_kb = measured(pinned(cores) + [KVRUN, "bench.kvs"], env, folder)
    lines = out.splitlines()
    seconds = float(next(l for l in lines if l.startswith("SECONDS")).split()[1])
    predictions = np.array([float(l.split()[1]) for l in lines if l.startswith("P ")])
    # Each solve's last progress line: "iterations rr threshold".
    progress = [l.split() for l in lines if l[:1].isdigit() and len(l.split()) == 3]
    finals = [int(progress[i][0]) for i in range(len(progress))
              if i + 1 == len(progress) or int(progress[i + 1][0]) == 0]
    return seconds, predictions, peak_kb / 1024.0, finals


def run_anchor(data, test, cores, folder):
    path = os.path.join(folder, "data.npz")
    np.savez(path, data=data, test=test)
    env = dict(os.environ, LD_LIBRARY_PATH=OPENBLAS, OPENBLAS_NUM_THREADS=str(cores))
    out, peak_kb = measured(pinned(cores) + ["/usr/bin/python3", os.path.join(HERE, "anchor_cholesky.py"),
                                             path, repr(SIGMA), repr(GAMMA)], env, folder)
    lines = out.splitlines()
    blas = next(l for l in lines if l.startswith("BLAS")).split()[1]
    if "openblas" not in blas:
        raise RuntimeError("the anchor did not load OpenBLAS: run setup.sh")
    seconds = float(next(l for l in lines if l.startswith("SECONDS")).split()[1])
    lapack_seconds = float(next(l for l in lines if l.startswith("LAPACK_SECONDS")).split()[1])
    predictions = np.array([float(l.split()[1]) for l in lines if l.startswith("P ")])
    return seconds, predictions, peak_kb / 1024.0, lapack_seconds


print("tolerance %g; cores %s; median of %d alternating runs" % (TOL, CORES, REPEAT))
print("n, cores, kavla_s, anchor_s, anchor/kavla, anchor_lapack_s, accuracy (max|dP|/range), kavla_peak_MB, "
      "anchor_peak_MB, cg_iterations, kavla_runs_s, anchor_runs_s")
available = len(os.sched_getaffinity(0))
for n in SIZES:
    data = make(n)
    test = make(TEST_ROWS)[:, :FEATURES]
    target_range = np.ptp(data[:, -1])
    for cores in CORES:
        if cores > available:
            continue
        kavla_runs, anchor_runs, lapack_runs = [], [], []
        with tempfile.TemporaryDirectory() as folder:
            for run in range(REPEAT):
                # Odd runs start with the anchor, even ones with Kavla.
                for side in ((0, 1) if run % 2 == 0 else (1, 0)):
                    if side == 0:
                        t_kavla, p_kavla, mb_kavla, iterations = run_kavla(data, test, cores, folder)
                        kavla_runs.append(t_kavla)
                    else:
                        t_anchor, p_anchor, mb_anchor, t_lapack = run_anchor(data, test, cores, folder)
                        anchor_runs.append(t_anchor)
                        lapack_runs.append(t_lapack)
        t_kavla, t_anchor = np.median(kavla_runs), np.median(anchor_runs)
        accuracy = np.max(np.abs(p_kavla - p_anchor)) / target_range
        print("%d, %d, %.3f, %.3f, %.2f, %.3f, %.1e, %.0f, %.0f, %s, %s, %s" % (
            n, cores, t_kavla, t_anchor, t_anchor / t_kavla, np.median(lapack_runs), accuracy, mb_kavla,
            mb_anchor, iterations,
            " ".join("%.2f" % t for t in kavla_runs), " ".join("%.2f" % t for t in anchor_runs)), flush=True)
