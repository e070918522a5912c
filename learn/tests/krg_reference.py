"""The kernel regression module against independent references: a direct
numpy solve of the bordered system and sklearn's KernelRidge fitted on y - b.
Usage: krg_reference.py KVRUN CHECK"""
import sys

import numpy as np
from sklearn.kernel_ridge import KernelRidge
from sklearn.metrics.pairwise import rbf_kernel

from kvs_runner import THREADS_FUNCTION, bordered_solve, doubles, processors, run, tagged

KVRUN, CHECK = sys.argv[1], sys.argv[2]
rng = np.random.default_rng(11)


def make_data(rows, features, noise=0.01):
    x = rng.uniform(-2, 3, (rows, features))
    y = np.sin(x[:, 0]) + 0.5 * np.cos(2 * x[:, -1]) + noise * rng.normal(size=rows)
    return np.column_stack([x, y])


def reference(data, new, sigma, gamma):
    """Predictions and distances of the same model by numpy and sklearn."""
    lo, hi = data.min(axis=0), data.max(axis=0)
    span = np.where(hi > lo, hi - lo, 1.0)
    z = (data - lo) / span
    f = data.shape[1] - 1
    c = 0.5 / sigma**2
    kernel = rbf_kernel(z[:, :f], gamma=c)
    b, alpha = bordered_solve(kernel, z[:, f], gamma)
    zn = (new[:, :f] - lo[:f]) / span[:f]
    m = rbf_kernel(zn, z[:, :f], gamma=c) @ alpha + b
    ridge = KernelRidge(alpha=1.0 / gamma, kernel="rbf", gamma=c).fit(z[:, :f], z[:, f] - b)
    assert np.allclose(ridge.dual_coef_, alpha, rtol=1e-8, atol=1e-10)
    m_ridge = ridge.predict(zn) + b
    mean = data.mean(axis=0)
    sd = data.std(axis=0)
    sd = np.where(hi > lo, sd, 1.0)
    distances = np.sum(np.abs(new[:, :f] - mean[:f]) / sd[:f], axis=1)
    return span[f] * m + lo[f], span[f] * m_ridge + lo[f], distances, b, alpha


def script(data, new, stride, sigma=0.06, gamma=10.0, inline=0, tol=None, verbose=0, extra=""):
    rows, cols = data.shape
    newrows = len(new)
    padded = np.zeros((newrows, stride))
    padded[:, : cols - 1] = new[:, : cols - 1]
    padded[:, cols - 1:] = 1e6  # values past the features must not be read
    text = "import krg;\n" + doubles("data", data) + doubles("fresh", padded)
    text += "var m = krg();\nm.sigma(%.17g);\nm.gamma(%.17g);\nm.inline(%d);\nm.verbose(%d);\n" % (
        sigma, gamma, inline, verbose)
    if tol is not None:
        text += "m.tol(%.17g);\n" % tol
    text += """
var t = m.run(data, %d, %d);
var w = view(t[0], "double", %d);
for (var i = 0; i < %d; i++) printf("W %%.17g\\n", w[i]);
printf("B %%.17g\\n", t[1]);
var p = m.run(data, %d, %d, t[0], t[1], fresh, %d, %d);
var yp = view(p[0], "double", %d);
var dp = view(p[1], "double", %d);
for (var i = 0; i < %d; i++) printf("P %%.17g %%.17g\\n", yp[i], dp[i]);
""" % (rows, cols, rows, rows, rows, cols, newrows, stride, newrows, newrows, newrows)
    return text + extra


def check_predictions(out, data, new, sigma, gamma, tolerance):
    want, want_ridge, want_distances, b, alpha = reference(data, new, sigma, gamma)
    p = tagged(out, "P").reshape(-1, 2)
    span = np.ptp(data[:, -1]) or 1.0
    assert np.max(np.abs(p[:, 0] - want)) <= tolerance * span, ("numpy", np.max(np.abs(p[:, 0] - want)))
    assert np.max(np.abs(p[:, 0] - want_ridge)) <= tolerance * span, "KernelRidge"
    assert np.allclose(p[:, 1], want_distances, rtol=1e-12, atol=1e-12), "distances"
    got_b = tagged(out, "B")[0]
    assert abs(got_b - b) <= tolerance * max(1.0, abs(b)), ("bias", got_b, b)


def stored_and_inline():
    data = make_data(300, 3)
    new = make_data(40, 3)
    for inline in (0, 1):
        for sigma, gamma in [(0.06, 10.0), (0.3, 100.0)]:
            out = run(KVRUN, script(data, new, 5, sigma, gamma, inline)).stdout
            check_predictions(out, data, new, sigma, gamma, 1e-3)


def negative_and_constant_columns():
    # Target entirely below zero: its maximum is its own largest value.
    data = make_data(120, 2)
    data[:, -1] = -5.0 - data[:, -1] ** 2
    new = make_data(20, 2)
    out = run(KVRUN, script(data, new, 2, 0.2, 10.0)).stdout
    check_predictions(out, data, new, 0.2, 10.0, 1e-3)
    # A constant feature column scales by 1 instead of dividing by zero.
    data = make_data(80, 3)
    data[:, 1] = 4.25
    new = make_data(10, 3)
    new[:, 1] = 4.25
    out = run(KVRUN, script(data, new, 3, 0.2, 10.0)).stdout
    assert np.all(np.isfinite(tagged(out, "P"))), "finite with a constant feature"
    check_predictions(out, data, new, 0.2, 10.0, 1e-3)
    # A constant target is predicted as that constant.
    data[:, -1] = 7.5
    out = run(KVRUN, script(data, new, 3, 0.2, 10.0)).stdout
    p = tagged(out, "P").reshape(-1, 2)
    assert np.allclose(p[:, 0], 7.5, rtol=0, atol=1e-12), p[:, 0]


def weights_buffer_reused():
    # Predicting with the very buffer training returned (the model rewrites
    # it with predictions) must give what a copy of the weights gives.
    data = make_data(60, 2)
    new = make_data(60, 2)  # as many rows as weights: the storage is reused
    extra = """
var again = m.run(data, %d, %d);
var copied = copy(again[0], "double", %d);
var q1 = m.run(data, %d, %d, copied, again[1], fresh, %d, %d);
var v1 = copy(q1[0], "double", %d);
var again2 = m.run(data, %d, %d);
var q2 = m.run(data, %d, %d, again2[0], again2[1], fresh, %d, %d);
var v2 = view(q2[0], "double", %d);
for (var i = 0; i < %d; i++) printf("C %%.17g %%.17g\\n", v1[i], v2[i]);
""" % ((60, 3, 60) + (60, 3, 60, 2) + (60,) + (60, 3) + (60, 3, 60, 2) + (60, 60))
    out = run(KVRUN, script(data, new, 2, 0.2, 10.0, extra=extra)).stdout
    pairs = tagged(out, "C").reshape(-1, 2)
    assert len(pairs) == 60
    assert np.array_equal(pairs[:, 0], pairs[:, 1]), "aliased weights changed the predictions"
    check_predictions(out, data, new, 0.2, 10.0, 1e-3)


def same_bits_on_one_and_all_cpus():
    data = make_data(400, 3)
    new = make_data(50, 3)
    for inline in (0, 1):
        text = script(data, new, 3, 0.2, 10.0, inline)
        one = run(KVRUN, text, cpus=1).stdout
        many = run(KVRUN, text, cpus=min(8, processors())).stdout
        assert one == many, "1 CPU and %d CPUs differ" % min(8, processors())
        assert len(tagged(one, "W")) == 400


def non_convergence():
    # A smooth kernel with almost no regularisation: the residual stalls.
    data = make_data(50, 2)
    new = make_data(3, 2)
    for inline in (0, 1):
        done = run(KVRUN, script(data, new, 2, 1.0, 1e14, inline, tol=1e-24))
        assert done.stderr.count("Failed to converge in 100000 loops.\n") == 2, done.stderr
        assert np.all(np.isfinite(tagged(done.stdout, "W"))), "training goes on with the last iterate"
        assert len(tagged(done.stdout, "P")) == 6


def console_messages():
    data = make_data(30, 2)
    new = make_data(4, 2)
    lines = run(KVRUN, script(data, new, 2, 0.2, 10.0, 0, verbose=0)).stdout.splitlines()
    head = ["sample rows: 30", "sample cols: 3", "sigma: 0.2", "gamma: 10", "tolerance: 1e-09",
            "training preparation...", "solving..."]
    assert lines[:7] == head, lines[:7]
    rest = lines[7:lines.index("Train completed.")]
    # Two solves, each "0 rr threshold" ... final line, then an empty line.
    assert rest[-1] == "" and rest[0].split()[0] == "0", rest
    assert all(line.startswith(("W ", "B ", "P ")) for line in lines[lines.index("Train completed.") + 1:])
    lines = run(KVRUN, script(data, new, 2, 0.2, 10.0, 1, verbose=1)).stdout.splitlines()
    assert lines[6] == "solving inline..."
    progress = lines[7:lines.index("Train completed.") - 1]
    counters = [int(line.split()[0]) for line in progress]
    # Every iteration, then the final line repeating the count, for each solve.
    first_end = counters.index(0, 1) - 1
    assert counters[:first_end] == list(range(first_end)) and counters[first_end] == first_end
    assert lines.index("predicting...") < lines.index("Prediction completed.")


def thread_counts():
    # Training and predictions of several rows run on every processor unless
    # OMP_NUM_THREADS chose a count, which then holds for every loop.
    data = make_data(30, 2)
    cpus = min(4, processors())
    text = "import krg;\n" + THREADS_FUNCTION + doubles("data", data) + doubles("fresh", data[:2, :2])
    text += """var m = krg();
m.verbose(0);
var w = buffer("double", 30);
printf("N %d\\n", threads());
m.run(data, 30, 3, w, 0.0, fresh, 1, 2);
printf("N %d\\n", threads());
m.run(data, 30, 3, w, 0.0, fresh, 2, 2);
printf("N %d\\n", threads());
m.run(data, 30, 3);
printf("N %d\\n", threads());
"""
    for chosen, workers in [(None, cpus), ("1", 1), ("2", min(2, cpus))]:
        extra = {"OMP_NUM_THREADS": chosen} if chosen else {}
        counts = tagged(run(KVRUN, text, cpus=cpus, env_extra=extra).stdout, "N")
        start = counts[0]
        assert counts[2] == counts[3] == start + workers - 1, (chosen, counts, cpus)
        # A prediction of one row sets no count: it runs on what the process had.
        assert counts[1] == (start if chosen == "1" else start + workers - 1), (chosen, counts, cpus)


CHECKS = {f.__name__: f for f in [stored_and_inline, negative_and_constant_columns, weights_buffer_reused,
                                  same_bits_on_one_and_all_cpus, non_convergence, console_messages,
                                  thread_counts]}
CHECKS[CHECK]()
print(CHECK, "passed")
