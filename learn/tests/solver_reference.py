"""The solver against independent references: the kernel against
sklearn's rbf_kernel, the CG solve against scipy.sparse.linalg.cg and a
direct numpy solve. Usage: solver_reference.py PROBE"""
import subprocess
import sys

import numpy as np
import scipy
from scipy.sparse.linalg import cg
from sklearn.metrics.pairwise import rbf_kernel

PROBE = sys.argv[1]
rng = np.random.default_rng(7)


def probe(text):
    return subprocess.run([PROBE], input=text, capture_output=True, text=True, check=True).stdout


def numbers(values):
    return " ".join("%.17g" % v for v in np.ravel(values))


def check_kernel():
    for n, d, sigma in [(5, 1, 0.3), (40, 3, 0.06), (25, 7, 2.0)]:
        x = rng.uniform(-1, 1, (n, d))
        c = 0.5 / sigma**2
        got = np.array([[float(v) for v in line.split()]
                        for line in probe("kernel %d %d %.17g\n%s\n" % (n, d, c, numbers(x))).splitlines()])
        want = rbf_kernel(x, gamma=c)
        err = np.max(np.abs(got - want))
        assert err < 1e-14, ("kernel", n, d, sigma, err)


def scipy_cg(a, b, tol, maxiter):
    """scipy's CG stopped after maxiter iterations; info 0 when converged."""
    # Our rule r.r <= tol * b.b is scipy's |r| <= sqrt(tol) |b|.
    kwargs = dict(atol=0.0, maxiter=maxiter)
    if tuple(int(p) for p in scipy.__version__.split(".")[:2]) >= (1, 12):
        kwargs["rtol"] = np.sqrt(tol)
    else:
        kwargs["tol"] = np.sqrt(tol)
    return cg(a, b, **kwargs)


def check_cg():
    for n, d, sigma, gamma, tol in [(60, 2, 0.3, 10.0, 1e-9), (200, 3, 0.5, 100.0, 1e-12),
                                    (150, 4, 0.2, 1e3, 1e-9), (300, 2, 0.06, 10.0, 1e-9)]:
        x = rng.uniform(0, 1, (n, d))
        a = rbf_kernel(x, gamma=0.5 / sigma**2) + np.eye(n) / gamma
        b = rng.normal(size=n)
        out = probe("cg %d %.17g\n%s\n%s\n" % (n, tol, numbers(a), numbers(b))).splitlines()
        iterations = int(out[0].split()[1])
        status = int(out[1].split()[1])
        got = np.array([float(v) for v in out[2:]])
        assert status == 0, ("cg status", status)
        direct = np.linalg.solve(a, b)
        # The same rule stops both. On an ill-conditioned kernel system the
        # last steps hover near the threshold, and the summation order alone
        # (even exact sums) moves the stop by a few steps.
        slack = 2 + iterations // 20
        scipy_steps = next((k for k in range(max(1, iterations - slack), iterations + slack + 1)
                            if scipy_cg(a, b, tol, k)[1] == 0), None)
        assert scipy_steps is not None, ("iterations", iterations)
        # The k-th iterates agree closer than either is to the solution.
        ref, _ = scipy_cg(a, b, tol, iterations)
        assert np.linalg.norm(got - ref) <= 0.5 * np.linalg.norm(ref - direct) + 1e-14, \
            ("iterate", np.linalg.norm(got - ref), np.linalg.norm(ref - direct))
        # The residual rule bounds the error by |A^-1| |r| <= gamma sqrt(tol) |b|.
        bound = gamma * np.sqrt(tol) * np.linalg.norm(b)
        assert np.linalg.norm(got - direct) <= bound, ("direct", np.linalg.norm(got - direct), bound)
        assert np.linalg.norm(got - ref) <= bound, ("scipy", np.linalg.norm(got - ref), bound)
        true_rr = np.sum((b - a @ got) ** 2)
        assert true_rr <= tol * np.sum(b * b) * 1.1, ("residual", true_rr)


check_kernel()
check_cg()
print("solver reference checks passed")
