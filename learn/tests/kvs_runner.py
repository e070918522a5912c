"""Runs generated Kavla scripts with kvrun for the reference checks."""
import os
import subprocess
import tempfile

import numpy as np


def doubles(name, values):
    """A script line making a double buffer `name` holding the values."""
    flat = np.ravel(np.asarray(values, dtype=float))
    return 'var %s = buffer("double", [%s]);\n' % (name, ", ".join("%.17g" % v for v in flat))


def run(kvrun, text, cpus=None, check=True, env_extra=None):
    """Runs the script text; cpus limits the process to the first cpus CPUs;
    env_extra adds environment variables."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "case.kvs")
        with open(path, "w") as f:
            f.write(text)
        command = [kvrun, "case.kvs"]
        if cpus is not None:
            command = ["taskset", "-c", "0-%d" % (cpus - 1)] + command
        env = dict(os.environ)
        env.pop("OMP_NUM_THREADS", None)
        env.update(env_extra or {})
        done = subprocess.run(command, cwd=folder, capture_output=True, text=True, env=env)
    if check and done.returncode != 0:
        raise AssertionError("script failed (%d): %s\n%s" % (done.returncode, done.stderr, text[-2000:]))
    return done


def tagged(out, tag):
    """The numbers of the output lines that start with `tag `."""
    values = []
    for line in out.splitlines():
        parts = line.split()
        if parts and parts[0] == tag:
            values.extend(float(v) for v in parts[1:])
    return np.array(values)


def bordered_solve(kernel, y, gamma):
    """b and alpha of the least-squares kernel machine, from the bordered
    system [[0, 1'], [1, K + I/gamma]] [b; alpha] = [0; y]."""
    n = len(y)
    a = np.zeros((n + 1, n + 1))
    a[0, 1:] = 1.0
    a[1:, 0] = 1.0
    a[1:, 1:] = kernel + np.eye(n) / gamma
    solution = np.linalg.solve(a, np.concatenate([[0.0], y]))
    return solution[0], solution[1:]


def processors():
    return len(os.sched_getaffinity(0))


# A script function giving the number of threads the process runs now.
THREADS_FUNCTION = """
function threads() {
    for (line in split(readfile("/proc/self/status"), "\\n"))
        if (find(line, "Threads:") == 0) return number(trim(substr(line, 8)));
}
"""
