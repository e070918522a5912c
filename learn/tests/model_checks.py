"""Settings and data that the learning models refuse before they work, each
with the message that names the cause; a misspelled callback name fails when
the object is made. Usage: model_checks.py KVRUN"""
import sys

from kvs_runner import run

KVRUN = sys.argv[1]

KRG = """import krg;
var data = buffer("double", [0, 0, 1, 0.2, 1, 2, 0.4, 0.1, 5, 0.6, 0.7, 4, 0.8, 0.3, 2, 1, 1, 3]);
var fresh = buffer("double", [0.1, 0.2, 0.5, 0.5, 0.9, 0.9]);
var m = krg();
m.verbose(0);
%s
var t = m.run(data, 6, 3);
%s
"""
KRG_PREDICT = "m.run(data, 6, 3, t[0], t[1], fresh, 3, 2);"

LSSVM = """import nnet;
function report(kind, a, b, c, d) { if (kind == "output") { BIAS = c; ALPHA = copy(d, "double", 4); } }
var x = buffer("double", [0, 0, 0.5, 0.2, 1, 1, 0.3, 0.8]);
var y = buffer("double", [1, 2, 4, 3]);
var out = buffer("double", 2);
var m = lssvm("report");
%s
m.train(x, y, 4, 2);
%s
"""
LSSVM_PREDICT = "m.predict(fresh, out, 2, 2, ALPHA, x, 4, BIAS);"

NET = """import nnet;
var x = buffer("double", [0.1, 0.9, 0.4, 0.3, 0.8, 0.2, 0.5, 0.5, 0.7, 0.1]);
var y = buffer("double", [0.2, 0.7, 0.4, 0.6, 0.3]);
var net = nnetff();
%s
net.data(x, y, 5, 2);
net.train(2, 2, %s, 1);
%s
net.predict();
"""

# script, the message the run must end with (None: it must succeed).
CASES = [
    (KRG % ("m.tol(1);", ""), "tolerance must be between 0 and 1"),
    (KRG % ("m.tol(0);", ""), "tolerance must be between 0 and 1"),
    (KRG % ("m.tol(-1e-9);", ""), "tolerance must be between 0 and 1"),
    (KRG % ("m.tol(NAN);", ""), "tolerance must be between 0 and 1"),
    (KRG % ("m.sigma(0);", ""), "sigma must be > 0"),
    (KRG % ("m.sigma(-0.5);", ""), "sigma must be > 0"),
    (KRG % ("m.sigma(INF);", ""), "sigma must be a finite number > 0"),
    (KRG % ("m.gamma(0);", ""), "gamma must be > 0"),
    (KRG % ("m.gamma(-10);", ""), "gamma must be > 0"),
    (KRG % ("data[13] = NAN;", ""), "data contains NaN or inf at row 4"),
    (KRG % ("data[8] = -INF;", ""), "data contains NaN or inf at row 2"),
    (KRG % ("", "fresh[3] = NAN;\n" + KRG_PREDICT), "new data contains NaN or inf at row 1"),
    (KRG % ("", "m.sigma(-1);\n" + KRG_PREDICT), "sigma must be > 0"),
    (KRG % ("", "var w = copy(t[0], \"double\");\nw[5] = INF;\n"
            + KRG_PREDICT.replace("t[0]", "w")), "weights contain NaN or inf at row 5"),
    (KRG % ("", KRG_PREDICT.replace("t[1]", "NAN")), "bias must be a finite number"),
    # Only the features of a new row are read: NaN past them is no one's business.
    (KRG % ("", KRG_PREDICT.replace("3, 2)", "2, 3)")), None),
    (KRG % ("m.tol(0.5);\nm.sigma(1e3);\nm.gamma(1e-6);", KRG_PREDICT), None),
    (LSSVM % ("m.param(0, 10);", ""), "sigma must be > 0"),
    (LSSVM % ("m.param(-1, 10);", ""), "sigma must be > 0"),
    (LSSVM % ("m.param(0.5, 0);", ""), "gamma must be > 0"),
    (LSSVM % ("m.param(0.5, -3);", ""), "gamma must be > 0"),
    (LSSVM % ("m.param(0.5, 10, 1);", ""), "tolerance must be between 0 and 1"),
    (LSSVM % ("m.param(0.5, 10, 0);", ""), "tolerance must be between 0 and 1"),
    (LSSVM % ("x[5] = NAN;", ""), "data contains NaN or inf at row 2"),
    (LSSVM % ("y[1] = INF;", ""), "targets contain NaN or inf at row 1"),
    (LSSVM % ("var fresh = buffer(\"double\", [0.1, 0.2, NAN, 0.5]);", LSSVM_PREDICT),
     "new data contains NaN or inf at row 1"),
    (LSSVM % ("var fresh = buffer(\"double\", [0.1, 0.2, 0.3, 0.5]);", "m.param(-2, 10);\n" + LSSVM_PREDICT),
     "sigma must be > 0"),
    (LSSVM % ("var fresh = buffer(\"double\", [0.1, 0.2, 0.3, 0.5]);", LSSVM_PREDICT), None),
    (NET % ("x[7] = NAN;", "0.1", ""), "data contains NaN or inf at row 3"),
    (NET % ("y[4] = -INF;", "0.1", ""), "targets contain NaN or inf at row 4"),
    (NET % ("", "-0.1", ""), "mu must be a finite number >= 0"),
    (NET % ("", "0.1", "x[0] = NAN;"), "data contains NaN or inf at row 0"),
    (NET % ("", "0.1", ""), None),
    ((NET % ("", "0.1", "")).replace("net.train(2,", "net.train(-3,"), "epochs must be >= 0, got -3"),
    (NET % ("y[2] = 5;", "0.1", ""),
     "targets must lie between 0 and 1 (the output neuron's range), got 5 at row 2"),
    (NET % ("y[0] = -0.25;", "0.1", ""),
     "targets must lie between 0 and 1 (the output neuron's range), got -0.25 at row 0"),
    (NET % ("y[0] = 0;\ny[1] = 1;", "0.1", ""), None),
    ((LSSVM % ("", "")).replace("m.train(x, y, 4, 2);", "m.train(x, y, 4, 0);"), "ncols must be > 0, got 0"),
    (LSSVM % ("var fresh = buffer(\"double\", [0.1, 0.2, 0.3, 0.5]);",
              LSSVM_PREDICT.replace("2, 2, ALPHA", "2, 0, ALPHA")), "ncols must be > 0, got 0"),
    # Values that are not numbers where numbers are read: a numeric text converts.
    (KRG % ('m.sigma("abc");', ""), 'sigma: missing or bad arguments (argument 1: expected a number, got the text "abc")'),
    (KRG % ("m.sigma(null);", ""), "sigma: missing or bad arguments (argument 1: expected a number, got null)"),
    (KRG % ('m.gamma([10]);', ""), "gamma: missing or bad arguments (argument 1: expected a number, got an array)"),
    (KRG % ('m.sigma("0.5");\nif (m.sigma() != 0.5) sigma_not_read();', ""), None),
    (LSSVM % ('m.param("wide", 10);', ""), 'param: missing or bad arguments (argument 1: expected a number, got the text "wide")'),
    (NET % ("", '"abc"', ""), 'train: missing or bad arguments (argument 3: expected a number, got the text "abc")'),
    ((NET % ("", "0.1", "")).replace("net.train(2,", 'net.train("two",'),
     'train: missing or bad arguments (argument 1: expected a number, got the text "two")'),
    (KRG % ('m.seed("x");', ""), 'seed: missing or bad arguments (argument 1: expected a number, got the text "x")'),
    # Callback names that are not script functions fail when the object is made.
    ('import nnet;\nfunction report(kind) {}\nvar m = lssvm("reprot");\nprint("made");\n',
     "no script function named reprot"),
    ('import nnet;\nfunction report(kind) {}\nvar n = nnetff("nosuch");\nprint("made");\n',
     "no script function named nosuch"),
    ('import nnet;\nvar m = lssvm(5);\nprint("made");\n', "lssvm: missing or bad arguments"),
    ('import nnet;\nfunction report(kind) {}\nvar m = lssvm("report");\nvar n = nnetff("report");\n'
     'var o = lssvm();\n', None),
]

failures = []
for text, expected in CASES:
    done = run(KVRUN, text, check=False, env_extra={"OMP_NUM_THREADS": "2"})
    lines = done.stderr.strip().splitlines()
    if expected is None:
        ok = done.returncode == 0
    else:
        ok = done.returncode == 1 and "made" not in done.stdout and bool(lines) and lines[-1].endswith(expected)
    if not ok:
        failures.append((expected, done.returncode, done.stderr[-300:], text))
for failure in failures:
    print("FAILED: expected %r, exit %d, stderr %r\n%s" % failure)
assert not failures, "%d of %d cases failed" % (len(failures), len(CASES))
print("model_checks passed:", len(CASES), "cases")
