"""Runs the slvx plug-in over two days of generated hourly forcing, and a
model twice (a year with spin-up, then two more days), and compares every
output value with the reference model at 6 significant digits (the
precision of the output file).

usage: golden_check.py KVRUN SCRIPT WORKDIR"""
import math
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_model import Forest  # noqa: E402


def forcing(hours, start_day, rain):
    """Hourly records: a warm clear day and a cooler day with showers."""
    recs = []
    for i in range(hours):
        day = start_day + i // 24
        hour = i % 24
        t_air = 291.0 + 6.0 * math.sin(2 * math.pi * (hour - 9) / 24) - 2.0 * (i // 24)
        tc = t_air - 273.16
        e = 610.78 * 10 ** (7.5 * tc / (tc + 237.3))
        pres = 97000.0 + 25.0 * i
        q = 0.6 * 0.622 * e / (pres - 0.378 * e)
        sun = math.sin(math.pi * (hour - 6) / 12)
        sw = 800.0 * sun if sun > 0 else 0.0
        lw = 5.67e-8 * t_air ** 4 * 0.82
        wind = 0.3 + 0.25 * (i % 9)          # includes calm hours
        prec = rain.get(i, 0.0)
        co2 = 385.0 + 0.5 * hour
        recs.append([2003.0, float(day), float(hour), t_air, q, wind, sw, lw, prec, pres, co2])
    return recs


def write_input(path, recs):
    with open(path, "w") as f:
        f.write("year, doy, hour, tair, q, wind, sw, lw, prec, pres, co2\n")
        for r in recs:
            f.write(", ".join(repr(v) for v in r) + "\n")


def close6(a, b):
    # the file holds 6 significant digits: allow one unit in the 6th digit
    scale = max(abs(a), abs(b))
    return abs(a - b) <= 1e-5 * scale + 1e-12


SCENARIOS = [
    # name, parameter overrides, rain by hour index
    ("defaults", {}, {13: 2.0, 14: 12.0, 15: 30.0, 16: 0.4, 38: 1.5}),
    ("dry_soil", {"theta_g": 0.229, "theta_d": 0.2299, "sai": 2.0, "c_u": 0.25,
                  "shf_total": -60.0}, {40: 0.2}),
    # a leafless stand with few stems, and a thin one whose leaves go
    ("leafless", {"c_u": 0.0, "sai": 0.05}, {14: 30.0}),
    ("thin", {"c_u": 0.002, "sai": 0.3, "theta_d": 0.24}, {14: 5.0}),
]


def year_forcing():
    """A year of the same kind of days, with showers every fifth day."""
    recs = []
    for d in range(365):
        rain = {13: 1.5, 14: 6.0, 15: 0.5} if d % 5 == 2 else {}
        recs += forcing(24, 1 + d, rain)
    return recs


def compare_rows(name, path, want):
    """Number of values in the output file at path that differ from want."""
    with open(path) as f:
        lines = f.read().splitlines()
    failures = 0
    if lines[0] != "Year, DayOfYear, Hour, Rn, PARin, G, H, LE, NEE, NPP, GPP, APAR, LAI":
        print(name, "bad header", lines[0])
        failures += 1
    got = [[float(t) for t in line.split(", ")] for line in lines[2:]]
    if len(got) != len(want):
        print(name, "rows:", len(got), "expected", len(want))
        return failures + 1
    for i, (g, w) in enumerate(zip(got, want)):
        for j, (a, b) in enumerate(zip(g, w)):
            if not close6(a, b):
                failures += 1
                if failures < 20:
                    print("%s row %d column %d: plug-in %r reference %r" % (name, i, j, a, b))
    print(name, "compared", len(got), "rows")
    return failures


def check_two_runs(kvrun, script, workdir):
    """A run with one spin-up year over a year of records, then a further
    run of two days on the same object: the set-up of the second run starts
    from the state that the first left."""
    first, second = year_forcing(), forcing(48, 200, {14: 12.0, 38: 1.5})
    paths = [os.path.join(workdir, "two_runs_" + n) for n in
             ("input1.csv", "output1.csv", "input2.csv", "output2.csv")]
    write_input(paths[0], first)
    write_input(paths[2], second)
    run = subprocess.run([kvrun, script] + paths, cwd=workdir, capture_output=True, text=True)
    if run.returncode != 0:
        print("two_runs kvrun failed:", run.stderr)
        return 1
    model = Forest(spinup=1)
    failures = compare_rows("two_runs first", paths[1], model.run(first))
    failures += compare_rows("two_runs second", paths[3], model.run(second))
    for line in run.stdout.splitlines():
        name, value = line.split()
        want = model.p["lambda_" if name == "lambda" else name]
        if not close6(float(value), want):
            failures += 1
            print("two_runs state %s: plug-in %s reference %r" % (name, value, want))
    return failures


def main():
    kvrun, script, workdir = sys.argv[1:4]
    os.makedirs(workdir, exist_ok=True)
    failures = check_two_runs(kvrun, os.path.join(os.path.dirname(script), "golden_two_runs.kvs"),
                              workdir)
    for name, overrides, rain in SCENARIOS:
        recs = forcing(48, 200, rain)
        inp = os.path.join(workdir, name + "_input.csv")
        out = os.path.join(workdir, name + "_output.csv")
        write_input(inp, recs)
        args = [kvrun, script, inp, out]
        for k, v in overrides.items():
            args += [k, repr(v)]
        run = subprocess.run(args, cwd=workdir, capture_output=True, text=True)
        if run.returncode != 0:
            print(name, "kvrun failed:", run.stderr)
            return 1
        model = Forest(**{("lambda_" if k == "lambda" else k): v for k, v in overrides.items()})
        failures += compare_rows(name, out, model.run_output_pass(recs))
    print("failures:", failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
