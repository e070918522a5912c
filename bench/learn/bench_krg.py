"""Training time of krg against scikit-learn's KernelRidge and a direct
numpy solve, on the same data, sigma and gamma.

Usage: /usr/bin/python3 bench_krg.py BUILD_DIR [n ...]
Kavla runs on all processors (with libgomp's default spinning waits and with
OMP_WAIT_POLICY=passive, which matters on a loaded machine) and on one; numpy and
scikit-learn use Debian's reference BLAS, which is single-threaded."""
import os
import subprocess
import sys
import tempfile
import time

import numpy as np
from sklearn.kernel_ridge import KernelRidge
from sklearn.metrics.pairwise import rbf_kernel

BUILD = sys.argv[1]
SIZES = [int(a) for a in sys.argv[2:]] or [1000, 2000, 4000, 8000]
KVRUN = os.path.abspath(os.path.join(BUILD, "bin", "kvrun"))
SIGMA, GAMMA, FEATURES, TEST_ROWS = 0.06, 10.0, 2, 200
rng = np.random.default_rng(2026)


def make(rows):
    x = rng.uniform(0, 1, (rows, FEATURES))
    y = np.sin(6 * x[:, 0]) * np.cos(4 * x[:, 1]) + 0.05 * rng.normal(size=rows)
    return np.column_stack([x, y])


def literal(values):
    return ", ".join("%.17g" % v for v in np.ravel(values))


def run_kavla(data, test, cpus, passive=False):
    rows, cols = data.shape
    text = """import krg;
var data = buffer("double", [%s]);
var fresh = buffer("double", [%s]);
var m = krg();
m.sigma(%.17g);
m.gamma(%.17g);
m.verbose(0);
var start = clock();
var t = m.run(data, %d, %d);
var seconds = clock() - start;
var weights = copy(t[0], "double", %d);
var p = m.run(data, %d, %d, weights, t[1], fresh, %d, %d);
var yp = view(p[0], "double", %d);
printf("SECONDS %%.6f\\n", seconds);
for (var i = 0; i < %d; i++) printf("P %%.17g\\n", yp[i]);
""" % (literal(data), literal(test), SIGMA, GAMMA, rows, cols, rows, rows, cols, len(test), cols - 1,
       len(test), len(test))
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "bench.kvs"), "w") as f:
            f.write(text)
        command = ["taskset", "-c", "0-%d" % (cpus - 1), KVRUN, "bench.kvs"]
        env = dict(os.environ)
        env.pop("OMP_WAIT_POLICY", None)
        if passive:
            env["OMP_WAIT_POLICY"] = "passive"
        done = subprocess.run(command, cwd=folder, capture_output=True, text=True, check=True, env=env)
    lines = done.stdout.splitlines()
    seconds = float(next(l for l in lines if l.startswith("SECONDS")).split()[1])
    predictions = np.array([float(l.split()[1]) for l in lines if l.startswith("P ")])
    iterations = [int(l.split()[0]) for l in lines if l[:1].isdigit() and " " in l]
    return seconds, predictions, iterations


def normalise(data, test):
    lo, hi = data.min(axis=0), data.max(axis=0)
    span = np.where(hi > lo, hi - lo, 1.0)
    return (data - lo) / span, (test - lo[:-1]) / span[:-1], lo[-1], span[-1]


def run_kernel_ridge(data, test):
    """The same model with KernelRidge: one fit on ones and one on y, as the
    module solves two systems, then b from the two solutions."""
    z, zt, y0, yspan = normalise(data, test)
    c = 0.5 / SIGMA**2
    start = time.perf_counter()
    eta = KernelRidge(alpha=1 / GAMMA, kernel="rbf", gamma=c).fit(z[:, :-1], np.ones(len(z))).dual_coef_
    ridge = KernelRidge(alpha=1 / GAMMA, kernel="rbf", gamma=c).fit(z[:, :-1], z[:, -1])
    nu = ridge.dual_coef_
    b = nu.sum() / eta.sum()
    ridge.dual_coef_ = nu - b * eta
    seconds = time.perf_counter() - start
    return seconds, (ridge.predict(zt) + b) * yspan + y0


def run_direct(data, test):
    """The bordered system solved once with numpy."""
    z, zt, y0, yspan = normalise(data, test)
    c = 0.5 / SIGMA**2
    n = len(z)
    start = time.perf_counter()
    a = np.zeros((n + 1, n + 1))
    a[0, 1:] = a[1:, 0] = 1.0
    a[1:, 1:] = rbf_kernel(z[:, :-1], gamma=c) + np.eye(n) / GAMMA
    solution = np.linalg.solve(a, np.concatenate([[0.0], z[:, -1]]))
    seconds = time.perf_counter() - start
    m = rbf_kernel(zt, z[:, :-1], gamma=c) @ solution[1:] + solution[0]
    return seconds, m * yspan + y0


def truth(test):
    return np.sin(6 * test[:, 0]) * np.cos(4 * test[:, 1])


print("n, kavla_all_s, kavla_all_passive_s, kavla_1cpu_s, kernelridge_s, numpy_solve_s, ratio_kr, ratio_np, "
      "maxdiff_kavla_vs_direct, maxdiff_kr_vs_direct, rmse_kavla, rmse_direct, cg_iterations")
cpus = len(os.sched_getaffinity(0))
for n in SIZES:
    data = make(n)
    test = make(TEST_ROWS)[:, :FEATURES]
    t_all, p_kavla, iterations = run_kavla(data, test, cpus)
    t_passive, _, _ = run_kavla(data, test, cpus, passive=True)
    t_one, _, _ = run_kavla(data, test, 1)
    t_kr, p_kr = run_kernel_ridge(data, test)
    t_np, p_np = run_direct(data, test)
    rmse = lambda p: np.sqrt(np.mean((p - truth(test)) ** 2))
    print("%d, %.3f, %.3f, %.3f, %.3f, %.3f, %.1f, %.1f, %.2e, %.2e, %.4f, %.4f, %s" % (
        n, t_all, t_passive, t_one, t_kr, t_np, t_kr / t_all, t_np / t_all, np.max(np.abs(p_kavla - p_np)),
        np.max(np.abs(p_kr - p_np)), rmse(p_kavla), rmse(p_np), iterations), flush=True)
