"""Script-side canopia checked against an independent scipy reference.
Usage: canopia_reference_test.py path/to/kvrun path/to/canopia.so"""
import os
import subprocess
import sys
import tempfile

from canopy_reference import net_exchange, net_exchange_iterated, light_response

KVRUN = sys.argv[1]
PLUGIN_DIR = os.path.dirname(os.path.abspath(sys.argv[2]))
NO_CONVERGENCE = "Iterate() failed to converge.\n"
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def run(body):
    """Runs a script (with `import canopia;`) and returns (rc, stdout, stderr)."""
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "case.kvs")
        with open(path, "w") as f:
            f.write("import canopia;\n" + body)
        # The engine also finds plug-ins beside the script: link it there so the
        # test does not depend on where the build puts libkvlib.so.
        os.symlink(os.path.join(PLUGIN_DIR, "canopia.so"), os.path.join(tmp, "canopia.so"))
        done = subprocess.run([KVRUN, path], capture_output=True, text=True, cwd=tmp, timeout=120)
        return done.returncode, done.stdout, done.stderr


def make_object(overrides):
    return "var c = canopia();\n" + "".join("c.%s = %r;\n" % kv for kv in overrides.items())


# (parameter overrides, T C, PAR, VPD kPa, wind m/s): converging cases over the
# model's branches (co-limitation, vpd response, humidity response with vpd 0,
# light-only with vmax 0, minimum boundary conductance, low light, beyond the
# optimal temperature).
CASES = [
    ({}, 25.0, 1000.0, 1.0, 2.0),
    ({}, 10.0, 300.0, 0.5, 1.0),
    ({}, 2.0, 1800.0, 0.1, 6.0),
    ({"vpd": 0.0}, 20.0, 800.0, 1.5, 3.0),
    ({"vpd": 0.0}, 28.0, 600.0, 4.5, 1.0),
    ({"vmax": 0.0}, 25.0, 1000.0, 1.0, 2.0),
    ({"vmax": 0.0, "jmax": 150.0}, 15.0, 400.0, 0.8, 1.5),
    ({"g0": 0.05, "g1": 9.0}, 30.0, 1200.0, 2.0, 5.0),
    ({"dim": 2.0}, 5.0, 100.0, 0.2, 0.05),
    ({"LAI": 2.5, "CO2": 550.0, "O2": 180.0}, 22.0, 700.0, -0.5, 2.0),
    ({"opt": 30.0, "ep": 300.0, "ea": 70.0}, 35.0, 900.0, 1.2, 2.0),
    ({}, 25.0, 1.0, 1.0, 2.0),
    ({"rd25": 2.0, "re25": 1.5}, 18.0, 0.5, 1.0, 2.0),
]

body = ""
for overrides, T, PAR, VPD, wind in CASES:
    body += "{\n" + make_object(overrides) + 'printf("%%.17g\\n", c.nee(%r, %r, %r, %r));\n}\n' % (T, PAR, VPD, wind)
rc, out, err = run(body)
check(rc == 0, "scalar nee cases run (%s)" % err.strip())
values = [float(v) for v in out.split()] if rc == 0 else []
for (overrides, *env), value in zip(CASES, values):
    reference, tolerance = net_exchange(overrides, *env)
    iterated, converged = net_exchange_iterated(overrides, *env)
    check(converged and abs(value - reference) <= tolerance,
          "nee%s %s = %.6f, brentq root gives %.6f +- %.2g" % (tuple(env), overrides, value, reference, tolerance))
    check(abs(value - iterated) <= 1e-9 * max(1.0, abs(iterated)), "  ... and stops where the fixed point stops")
check(len(values) == len(CASES), "one value per case")

# A grid of temperature, light and VPD. Where the fixed-point iteration
# converges, nee stops where it stops; where it falls into a cycle (bright,
# dry light), nee is the fixed point itself, found by brentq here, and the
# call prints nothing.
GRID = [(T, PAR, VPD, wind) for T in (-10.0, -2.0, 5.0, 12.0, 18.0, 25.0, 31.0, 37.0, 44.0)
        for PAR in (1.0, 20.0, 100.0, 250.0, 500.0, 900.0, 1400.0, 2000.0, 2500.0)
        for VPD in (0.0, 0.3, 0.8, 1.5, 2.5, 3.5, 5.0, 7.0) for wind in (0.05, 1.0, 4.0)]
rc, out, err = run(make_object({}) + "".join('printf("%%.17g\\n", c.nee(%r, %r, %r, %r));\n' % g for g in GRID))
check(rc == 0 and NO_CONVERGENCE not in out, "grid of %d environments runs without the message" % len(GRID))
values = [float(v) for v in out.split()] if rc == 0 else []
check(len(values) == len(GRID), "one value per grid environment")
cycling, wrong = 0, []
for env, value in zip(GRID, values):
    iterated, converged = net_exchange_iterated({}, *env)
    if converged:
        if abs(value - iterated) > 1e-9 * max(1.0, abs(iterated)):
            wrong.append((env, value, iterated))
        continue
    cycling += 1
    at_root, _ = net_exchange({}, *env)
    if abs(value - at_root) > 1e-6:
        wrong.append((env, value, at_root))
check(cycling >= 100, "the grid holds environments where the iteration cycles (%d)" % cycling)
check(not wrong, "every grid value is the iteration's or the brentq fixed point's %s" % wrong[:3])

# The cases that showed the cycle: the fixed point, not the cycle's last value.
for env in ((25.0, 2000.0, 3.0, 1.0), (40.0, 1500.0, 3.0, 0.1)):
    rc, out, err = run(make_object({}) + 'printf("%%.17g\\n", c.nee(%r, %r, %r, %r));\n' % env)
    at_root, _ = net_exchange({}, *env)
    iterated, converged = net_exchange_iterated({}, *env)
    check(rc == 0 and not converged and out != "" and NO_CONVERGENCE not in out
          and abs(float(out) - at_root) < 1e-6 and abs(float(out) - iterated) > 1,
          "nee%s = %s, the fixed point %.6f (the cycle stopped at %.6f)" % (env, out.strip(), at_root, iterated))

# A negative minimum conductance leaves the balance without a fixed point
# (only a jump across a pole of 1/gs): the message, once, then the value.
rc, out, err = run(make_object({"g0": -0.01}) + 'printf("%.17g\\n", c.nee(25, 1000, 3, 1));\n')
iterated, converged = net_exchange_iterated({"g0": -0.01}, 25.0, 1000.0, 3.0, 1.0)
lines = out.split("\n")
check(rc == 0 and not converged and out.startswith(NO_CONVERGENCE) and out.count(NO_CONVERGENCE) == 1
      and abs(float(lines[1]) - iterated) < 1e-9 * abs(iterated), "no fixed point at all: the message once")

# Light response against its closed form.
SEE = [({}, 20.0, 700.0), ({"LAI": 0.005}, 20.0, 1500.0), ({"ext": 0.4, "fre": 0.3}, 5.0, 250.0), ({}, 30.0, 0.0)]
body = "".join("{\n" + make_object(o) + 'printf("%%.17g\\n", c.see(%r, %r));\n}\n' % (T, PAR) for o, T, PAR in SEE)
rc, out, err = run(body)
values = [float(v) for v in out.split()]
for (o, T, PAR), value in zip(SEE, values):
    ref = light_response(o, T, PAR)
    check(abs(value - ref) <= 1e-12 * max(1.0, abs(ref)), "see(%r, %r) %s = %.6f" % (T, PAR, o, value))
check(rc == 0 and len(values) == len(SEE), "see cases run")

# Unknown names print the help text exactly, then fail.
HELP = ("Valid names for parameters:\n"
        "vmax: Carboxylation rate at optimal temperature (umol m-2 s-1)\n"
        "jmax: Electron transport rate at optimal temperature (umol m-2 s-1)\n"
        "opt: Optimal temperature the Boltzmann function (C)\n"
        "ep: Enthalpy term of the Boltzmann function (J mol-1)\n"
        "ea: Activation energy of the Boltzmann function (J mol-1)\n"
        "qn: quantum yield coefficient\n"
        "rd25: Dark respiration rate at T=25C (umol m-2 s-1)\n"
        "ed: Activation energy of dark tespiration (J mol-1)\n"
        "re25: Respiration rate of non-leaf material at T=25C (umol m-2 s-1)\n"
        "ee: Activation energy of re25 (J mol-1)\n"
        "g0: Minimum stomatal conductance of water vapor (mol m-2 s-1)\n"
        "g1: Sensitivity coefficient\n"
        "vpd: Sensitivity coefficient (VPD)\n"
        "dim: leaf size (m)\n"
        "abs: absorptivity\n"
        "ext: extinction coefficient\n"
        "fre: factor for LAI to RE (umol m-2 s-1)\n"
        "LAI: leaf area index (m2 m-2)\n"
        "O2: O2 concentration (mmol mol-1)\n"
        "CO2: CO2 concentration (umol mol-1)\n")
check(len(HELP) == 896, "reference help text is 896 characters")
for what, body in (("get", 'print("before"); var c = canopia(); print(c.co2);\n'),
                   ("set", 'print("before"); var c = canopia(); c.Vcmax = 60;\n')):
    rc, out, err = run(body)
    check(rc != 0 and out == "before\n" + HELP and "missing or bad arguments" in err,
          "unknown name in __%s: help text exactly, then an input error" % what)

sys.exit(1 if failures else 0)
