"""The module nnet against independent references: the LS-SVM against a
direct numpy solve of the bordered system and sklearn's KernelRidge on
y - b; one network epoch against a numpy Jacobian and numpy.linalg.solve.
Usage: nnet_reference.py KVRUN CHECK"""
import sys

import numpy as np
from sklearn.kernel_ridge import KernelRidge
from sklearn.metrics.pairwise import rbf_kernel

from kvs_runner import THREADS_FUNCTION, bordered_solve, doubles, processors, run, tagged

KVRUN, CHECK = sys.argv[1], sys.argv[2]
rng = np.random.default_rng(5)

LSSVM_CALLBACK = """
function report(kind, a, b, c, d) {
    if (kind == "training") printf("T %d %.17g\\n", a, b);
    if (kind == "error") printf("E %s\\n", a);
    if (kind == "output") {
        printf("S %.17g %.17g %.17g\\n", a, b, c);
        BIAS = c;
        ALPHA = copy(d, "double", ROWS);
    }
}
"""


def lssvm_script(x, y, new, params):
    """Trains on x, y after the given param calls, then predicts new."""
    rows, cols = x.shape
    text = "import nnet;\n" + doubles("x", x) + doubles("y", y) + doubles("fresh", new)
    text += "var ROWS = %d;\nvar ALPHA = null;\nvar BIAS = 0;\n" % rows + LSSVM_CALLBACK
    text += 'var m = lssvm("report");\n'
    for values in params:
        text += "m.param(%s);\n" % ", ".join("%.17g" % v for v in values)
    text += """m.train(x, y, %d, %d);
for (var i = 0; i < %d; i++) printf("A %%.17g\\n", ALPHA[i]);
var out = buffer("double", %d);
m.predict(fresh, out, %d, %d, ALPHA, x, %d, BIAS);
for (var i = 0; i < %d; i++) printf("P %%.17g\\n", out[i]);
""" % (rows, cols, rows, len(new), len(new), cols, rows, len(new))
    return text


def run_lssvm(x, y, new, sigma, gamma, tol=None, cpus=None, params=None):
    if params is None:
        params = [(sigma, gamma) if tol is None else (sigma, gamma, tol)]
    return run(KVRUN, lssvm_script(x, y, new, params), cpus=cpus)


def lssvm_against_direct_solve():
    for rows, cols, sigma, gamma in [(200, 2, 0.1, 100.0), (150, 4, 0.8, 10.0), (300, 1, 0.3, 1e3)]:
        x = rng.uniform(-1, 1, (rows, cols))
        y = np.sin(3 * x[:, 0]) + 0.1 * rng.normal(size=rows)
        new = rng.uniform(-1, 1, (30, cols))
        out = run_lssvm(x, y, new, sigma, gamma).stdout
        c = 0.5 / sigma**2
        b, alpha = bordered_solve(rbf_kernel(x, gamma=c), y, gamma)
        ridge = KernelRidge(alpha=1.0 / gamma, kernel="rbf", gamma=c).fit(x, y - b)
        want = ridge.predict(new) + b
        reported = tagged(out, "S")
        assert np.allclose(reported[:2], [sigma, gamma], rtol=0, atol=0), reported
        got_alpha = tagged(out, "A")
        got = tagged(out, "P")
        assert abs(reported[2] - b) <= 1e-5 * max(1, abs(b)), ("bias", reported[2], b)
        assert np.max(np.abs(got_alpha - alpha)) <= 1e-5 * max(1, np.max(np.abs(alpha))), "alpha"
        assert np.max(np.abs(got - want)) <= 1e-5, ("predictions", np.max(np.abs(got - want)))
        # Each of the two solves reports iteration 0 before the output.
        training = [line for line in out.splitlines() if line.startswith("T 0 ")]
        assert len(training) == 2, out[:500]
        assert out.index("S ") > out.rindex("T ")


def lssvm_tolerance_parameter():
    x = rng.uniform(-1, 1, (100, 2))
    y = np.cos(2 * x[:, 1])
    new = x[:5]
    loose = tagged(run_lssvm(x, y, new, 0.3, 100.0, tol=1e-2).stdout, "A")
    tight = tagged(run_lssvm(x, y, new, 0.3, 100.0).stdout, "A")
    assert not np.allclose(loose, tight, rtol=1e-6), "tolerance given to param is used"
    # Three arguments set the tolerance; a later call with two keeps it.
    text = run_lssvm(x, y, new, 0, 0, params=[(0.3, 100.0, 1e-2), (0.3, 100.0)]).stdout
    assert np.array_equal(tagged(text, "A"), loose)


def lssvm_same_bits_on_one_and_all_cpus():
    x = rng.uniform(-1, 1, (400, 3))
    y = x[:, 0] * x[:, 1]
    new = rng.uniform(-1, 1, (50, 3))
    one = run_lssvm(x, y, new, 0.5, 100.0, cpus=1).stdout
    many = run_lssvm(x, y, new, 0.5, 100.0, cpus=min(8, processors())).stdout
    assert one == many
    assert len(tagged(one, "A")) == 400


def lssvm_non_convergence():
    x = rng.uniform(0, 1, (50, 2))
    y = np.ones(50)
    out = run_lssvm(x, y, x[:3], 1.0, 1e14, tol=1e-24).stdout
    errors = [line for line in out.splitlines() if line.startswith("E ")]
    assert errors == ["E Failed to converge in 100000 loops"] * 2, errors
    assert np.all(np.isfinite(tagged(out, "A")))


# ---- feed-forward network

def initial_weights(count, ninputs):
    """The network's initial-weight generator, written out again."""
    c, d = 101, 1001
    scale = 2.0 * np.sqrt(ninputs)
    weights = []
    while len(weights) < count:
        c = (36969 * ((c + 1) & 0xFFFF) + ((c + 1) >> 16)) & 0xFFFFFFFF
        d = (18000 * ((d + 1) & 0xFFFF) + ((d + 1) >> 16)) & 0xFFFFFFFF
        v = (((c << 16) & 0xFFFFFFFF) + d) & 0xFFFFFFFF
        w = ((v % 65535 + 0.5) / 65535 - 0.5) * scale
        if abs(w) >= 0.1:
            weights.append(w)
    return np.array(weights)


def sigmoid(s):
    return 1.0 / (np.exp(-s) + 1.0)


def network(params, x, nhidden):
    """Outputs of the network for parameters in the module's order."""
    ninputs = x.shape[1]
    v = params[:nhidden]
    bo = params[nhidden]
    hidden = params[nhidden + 1:].reshape(nhidden, ninputs + 1)
    h = sigmoid(x @ hidden[:, :ninputs].T + hidden[:, ninputs])
    return sigmoid(h @ v + bo)


def jacobian(params, x, nhidden):
    """d(y - m)/dp by the chain rule, one row per data row."""
    ninputs = x.shape[1]
    v = params[:nhidden]
    hidden = params[nhidden + 1:].reshape(nhidden, ninputs + 1)
    h = sigmoid(x @ hidden[:, :ninputs].T + hidden[:, ninputs])
    m = sigmoid(h @ v + params[nhidden])
    do = (1 - m) * m
    dh = (1 - h) * h * do[:, None] * v[None, :]
    columns = [-h * do[:, None], -do[:, None]]
    for k in range(nhidden):
        columns.append(-dh[:, k:k + 1] * x)
        columns.append(-dh[:, k:k + 1])
    return np.hstack(columns)


def initial_params(ninputs, nhidden):
    hidden = initial_weights(ninputs, ninputs)
    parts = [initial_weights(nhidden, ninputs), [0.0]]
    for _ in range(nhidden):
        parts += [hidden, [0.0]]
    return np.concatenate(parts)


NET_CALLBACK = """
function report(kind, a, b, c, d) {
    if (kind == "training") printf("T %d %.17g\\n", a, b);
    if (kind == "hidden") {
        var w = view(c, "double", d);
        write("H ", a, " ", format("%.17g", b));
        for (var i = 0; i < d; i++) write(" ", format("%.17g", w[i]));
        print();
    }
    if (kind == "output") {
        var w = view(c, "double", d);
        write("O ", format("%.17g", b));
        for (var i = 0; i < d; i++) write(" ", format("%.17g", w[i]));
        print();
    }
}
"""


def net_script(x, y, epochs, nhidden, mu, step, predict=False):
    rows, ninputs = x.shape
    text = "import nnet;\n" + doubles("x", x) + doubles("y", y) + NET_CALLBACK
    text += 'var net = nnetff("report");\nnet.data(x, y, %d, %d);\n' % (rows, ninputs)
    text += "net.train(%d, %d, %.17g, %.17g);\n" % (epochs, nhidden, mu, step)
    if predict:
        text += 'net.predict();\nfor (var i = 0; i < %d; i++) printf("Y %%.17g\\n", y[i]);\n' % rows
    return text


def reported_params(out, nhidden, ninputs):
    hidden = [line.split()[2:] for line in out.splitlines() if line.startswith("H ")]
    output = [line.split()[1:] for line in out.splitlines() if line.startswith("O ")][0]
    assert len(hidden) == nhidden
    parts = [np.array(output[1:], float), [float(output[0])]]
    for h in hidden:
        parts += [np.array(h[1:], float), [float(h[0])]]
    return np.concatenate(parts)


def network_epochs_against_numpy():
    rows, ninputs, nhidden, mu, step = 40, 3, 4, 0.01, 0.5
    x = rng.uniform(-1, 1, (rows, ninputs))
    y = 0.2 + 0.6 * sigmoid(x @ np.array([1.0, -2.0, 0.5]))
    params = initial_params(ninputs, nhidden)
    # Zero epochs: the neurons as made, no "training" report.
    out = run(KVRUN, net_script(x, y, 0, nhidden, mu, step)).stdout
    assert "T " not in out
    assert np.array_equal(reported_params(out, nhidden, ninputs), params)
    # The chain-rule Jacobian agrees with central differences.
    numeric = np.empty((rows, len(params)))
    for a in range(len(params)):
        e = np.zeros(len(params))
        e[a] = 1e-6
        numeric[:, a] = -(network(params + e, x, nhidden) - network(params - e, x, nhidden)) / 2e-6
    assert np.allclose(jacobian(params, x, nhidden), numeric, atol=1e-8)
    # Three epochs of damped Gauss-Newton.
    expected_mse = []
    for _ in range(3):
        e = y - network(params, x, nhidden)
        mse = np.mean(e**2)
        expected_mse.append(mse)
        J = jacobian(params, x, nhidden)
        d = np.linalg.solve(J.T @ J + mu * mse * np.eye(len(params)), J.T @ e)
        params = params - step * d
    out = run(KVRUN, net_script(x, y, 3, nhidden, mu, step, predict=True)).stdout
    reported = tagged(out, "T").reshape(-1, 2)
    assert list(reported[:, 0]) == [0, 1, 2]
    assert np.allclose(reported[:, 1], expected_mse, rtol=1e-10, atol=0), (reported, expected_mse)
    got = reported_params(out, nhidden, ninputs)
    assert np.allclose(got, params, rtol=1e-8, atol=1e-10), np.max(np.abs(got - params))
    # predict overwrites y with the network's outputs.
    assert np.allclose(tagged(out, "Y"), network(params, x, nhidden), rtol=1e-12, atol=1e-14)


def thread_counts():
    # The network trains and predicts on the caller's thread; making an
    # LS-SVM sets the thread count to the processors, for its loops, unless
    # OMP_NUM_THREADS chose a count.
    cpus = min(4, processors())
    x = rng.uniform(-1, 1, (20, 2))
    y = 0.5 + 0.2 * x[:, 0]
    text = "import nnet;\n" + THREADS_FUNCTION + doubles("x", x) + doubles("y", y)
    text += """printf("N %d\\n", threads());
var net = nnetff();
net.data(x, y, 20, 2);
net.train(2, 3, 0.1, 1);
net.predict();
printf("N %d\\n", threads());
var m = lssvm();
var out = buffer("double", 2);
m.predict(x, out, 2, 2, y, x, 20, 0.0);
printf("N %d\\n", threads());
"""
    for chosen, workers in [(None, cpus), ("1", 1), ("2", min(2, cpus))]:
        extra = {"OMP_NUM_THREADS": chosen} if chosen else {}
        counts = tagged(run(KVRUN, text, cpus=cpus, env_extra=extra).stdout, "N")
        assert list(counts) == [counts[0], counts[0], counts[0] + workers - 1], (chosen, counts, cpus)


CHECKS = {f.__name__: f for f in [lssvm_against_direct_solve, lssvm_tolerance_parameter,
                                  lssvm_same_bits_on_one_and_all_cpus, lssvm_non_convergence,
                                  network_epochs_against_numpy, thread_counts]}
CHECKS[CHECK]()
print(CHECK, "passed")
