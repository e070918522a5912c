"""Every buffer the learning modules lend to scripts, used after its memory
was freed or moved, under valgrind: the late use must fail with the
engine's index or length error, and valgrind must see no invalid read or
write. Cases where the memory is still the model's check that the values
stay usable. Usage: lent_memory.py KVRUN"""
import os
import shutil
import subprocess
import sys
import tempfile

KVRUN = os.path.abspath(sys.argv[1])

KRG_DATA = """import krg;
var data = buffer("double", 150);
for (var i = 0; i < 50; i++) {
    data[3 * i] = i / 50; data[3 * i + 1] = (i * 7 % 50) / 50; data[3 * i + 2] = sin(i);
}
var m = krg();
m.verbose(0);
var t = m.run(data, 50, 3);
var w = view(t[0], "double", 50);
"""
# Allocations after the model died, so freed memory would be handed out again.
REUSE = 'var others = [];\nfor (var k = 0; k < 8; k++) push(others, buffer("double", 50));\n'

NET = """import nnet;
var x = buffer("double", 40);
var y = buffer("double", 20);
for (var i = 0; i < 20; i++) { x[2 * i] = i / 20; x[2 * i + 1] = 1 - i / 40; y[i] = 0.2 + 0.03 * i; }
var H = null; var O = null;
function report(kind, a, b, c, d) {
    if (kind == "hidden" && a == 1) H = view(c, "double", d);
    if (kind == "output") O = view(c, "double", d);
}
var net = nnetff("report");
net.data(x, y, 20, 2);
net.train(2, 3, 0.1, 1);
"""

LSSVM = """import nnet;
var KEPT = null;
function report(kind, a, b, c, d) { if (kind == "output") KEPT = view(d, "double", 3); }
var m = lssvm("report");
m.param(0.5, 10);
m.train(buffer("double", [0, 0.5, 1]), buffer("double", [1, 2, 4]), 3, 1);
"""

# name, script, the error the late use must end with (None: the script runs through).
CASES = [
    ("krg weights after the model died", KRG_DATA + "m = null;\n" + REUSE
     + "for (var i = 0; i < 50; i++) w[i] = 123456789.0;\n", "index 0 out of range (buffer of 0)"),
    ("krg weights read after the model died", KRG_DATA + "m = null;\n" + REUSE + "print(w[3]);\n",
     "index 3 out of range (buffer of 0)"),
    ("krg weights after a prediction with more rows moved them", KRG_DATA
     + "var fresh = buffer(\"double\", 400);\nvar p = m.run(data, 50, 3, t[0], t[1], fresh, 200, 2);\n"
     + REUSE + "print(w[0]);\n", "index 0 out of range (buffer of 0)"),
    ("krg withdrawn weights given back to a prediction", KRG_DATA
     + "var fresh = buffer(\"double\", 400);\nvar weights = t[0];\n"
     + "m.run(data, 50, 3, copy(t[0], \"double\"), t[1], fresh, 200, 2);\n"
     + "m.run(data, 50, 3, weights, t[1], fresh, 2, 2);\n", "run: missing or bad arguments"),
    ("krg predictions and distances after the model died", KRG_DATA
     + "var fresh = buffer(\"double\", 20);\nvar p = m.run(data, 50, 3, t[0], t[1], fresh, 10, 2);\n"
     + "var yp = view(p[0], \"double\", 10);\nvar dp = view(p[1], \"double\", 10);\nm = null;\n" + REUSE
     + "print(length(yp), length(dp));\nyp[0] = 1;\n", "index 0 out of range (buffer of 0)"),
    ("krg predictions shrink with a prediction of fewer rows", KRG_DATA
     + "var fresh = buffer(\"double\", 20);\nvar kept = copy(t[0], \"double\");\n"
     + "var p = m.run(data, 50, 3, kept, t[1], fresh, 10, 2);\n"
     + "var yp = view(p[0], \"double\", 10);\nvar q = m.run(data, 50, 3, kept, t[1], fresh, 4, 2);\n"
     + "print(length(yp), yp[3]);\nprint(yp[4]);\n", "index 4 out of range (buffer of 4)"),
    ("network hidden weights after the network died", NET + "net = null;\n" + REUSE
     + "H[0] = 5;\n", "index 0 out of range (buffer of 0)"),
    ("network output weights after the network died", NET + "net = null;\n" + REUSE
     + "print(O[1]);\n", "index 1 out of range (buffer of 0)"),
    ("network weights stay the network's while it lives", NET
     + "var before = H[0];\nvar Hfirst = H;\nnet.train(1, 3, 0.1, 1);\n"
     + "if (Hfirst[0] == H[0] && Hfirst[0] != before) print(\"in place\"); else exit(3);\n", None),
    ("LS-SVM weights kept past the report", LSSVM + REUSE + "KEPT[0] = 1;\n",
     "index 0 out of range (buffer of 0)"),
]


def run_case(name, text, expected, folder):
    path = os.path.join(folder, "case.kvs")
    with open(path, "w") as f:
        f.write(text)
    command = [KVRUN, "case.kvs"]
    valgrind = shutil.which("valgrind")
    log = os.path.join(folder, "valgrind.txt")
    if valgrind:
        command = [valgrind, "--error-exitcode=9", "--log-file=" + log] + command
    env = dict(os.environ, OMP_NUM_THREADS="2", OMP_WAIT_POLICY="passive")
    done = subprocess.run(command, cwd=folder, capture_output=True, text=True, env=env, timeout=600)
    report = open(log).read() if valgrind else ""
    assert done.returncode != 9, "%s: valgrind found errors\n%s" % (name, report[-4000:])
    if expected is None:
        assert done.returncode == 0, (name, done.returncode, done.stderr)
    else:
        assert done.returncode == 1, (name, done.returncode, done.stdout, done.stderr)
        last = done.stderr.strip().splitlines()[-1]
        assert last.endswith(expected), (name, last, expected)
    if valgrind:
        assert "ERROR SUMMARY: 0 errors" in report, (name, report[-4000:])


with tempfile.TemporaryDirectory() as work:
    for name, text, expected in CASES:
        run_case(name, text, expected, work)
        print("passed:", name)
