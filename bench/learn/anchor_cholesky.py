"""The anchor: the same model as krg fitted with OpenBLAS. Forms K + I/gamma
on the normalised data, factors it once in place with LAPACK's dpotrf
(Cholesky) and solves for both right-hand sides (the ones and the targets)
together with dpotrs, both called directly (scipy.linalg.lapack), then
b = sum(nu) / sum(eta) and alpha = nu - b eta, as krg does. The direct calls
skip what scipy.linalg.solve adds around the same factorisation (a copy,
the norm and the condition estimate), which took longer than the
factorisation itself at n = 8,000.
Run by bench_krg.py in its own process with OpenBLAS loaded.
Usage: anchor_cholesky.py DATA.npz SIGMA GAMMA"""
import resource
import sys
import time

import numpy as np
from scipy.linalg import lapack
from sklearn.metrics.pairwise import rbf_kernel

files = np.load(sys.argv[1])
data, test = files["data"], files["test"]
sigma, gamma = float(sys.argv[2]), float(sys.argv[3])
c = 0.5 / sigma**2

start = time.perf_counter()
lo, hi = data.min(axis=0), data.max(axis=0)
span = np.where(hi > lo, hi - lo, 1.0)
z = (data - lo) / span
n = len(z)
a = rbf_kernel(z[:, :-1], gamma=c)
a[np.diag_indices(n)] += 1.0 / gamma
# K + I/gamma is symmetric, so the transposed view (Fortran order, no copy)
# is the same matrix; dpotrf factors it where it lies.
lapack_start = time.perf_counter()
factor, info = lapack.dpotrf(a.T, lower=1, clean=0, overwrite_a=1)
if info != 0:
    raise SystemExit("dpotrf failed: info %d" % info)
both, info = lapack.dpotrs(factor, np.asfortranarray(np.column_stack([np.ones(n), z[:, -1]])), lower=1,
                           overwrite_b=1)
if info != 0:
    raise SystemExit("dpotrs failed: info %d" % info)
lapack_seconds = time.perf_counter() - lapack_start
eta, nu = both[:, 0], both[:, 1]
b = nu.sum() / eta.sum()
alpha = nu - b * eta
seconds = time.perf_counter() - start

zt = (test - lo[:-1]) / span[:-1]
predictions = (rbf_kernel(zt, z[:, :-1], gamma=c) @ alpha + b) * span[-1] + lo[-1]
libraries = sorted({line.split()[-1] for line in open("/proc/self/maps") if "openblas" in line})
print("SECONDS %.6f" % seconds)
print("LAPACK_SECONDS %.6f" % lapack_seconds)
print("PEAK_KB %d" % resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)
print("BLAS %s" % (libraries[0] if libraries else "reference"))
for p in predictions:
    print("P %.17g" % p)
