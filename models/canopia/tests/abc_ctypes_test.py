"""`abc` called as outside callers call it: ctypes, no script host.
Usage: abc_ctypes_test.py path/to/canopia.so"""
import ctypes
import math
import os
import sys
import tempfile

import numpy as np
from scipy.optimize import minimize

from canopy_reference import net_exchange, net_exchange_iterated

DOUBLES = ctypes.POINTER(ctypes.c_double)
HELP_LINES = 21
FAIL = 1e32

lib = ctypes.CDLL(os.path.abspath(sys.argv[1]))
abc = lib.abc
abc.restype = ctypes.c_double
abc.argtypes = [DOUBLES, ctypes.c_int, ctypes.c_int, ctypes.POINTER(ctypes.c_char_p), DOUBLES,
                ctypes.c_int, DOUBLES]

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def call(data, nvars, params, out=None, rows=None):
    """abc over a (rows x nvars) array; returns (cost, text printed on stdout)."""
    data = np.ascontiguousarray(data, dtype=np.float64)
    names = (ctypes.c_char_p * max(1, len(params)))(*[k if k is None else k.encode() for k in params])
    values = (ctypes.c_double * max(1, len(params)))(*params.values())
    out_ptr = out.ctypes.data_as(DOUBLES) if out is not None else None
    nrows = len(data) if rows is None else rows
    sys.stdout.flush()
    saved = os.dup(1)
    with tempfile.TemporaryFile() as captured:
        os.dup2(captured.fileno(), 1)
        try:
            cost = abc(data.ctypes.data_as(DOUBLES), nrows, nvars, names, values, len(params), out_ptr)
        finally:
            os.dup2(saved, 1)
            os.close(saved)
        captured.seek(0)
        return cost, captured.read().decode()


# Environments: T (C), PAR, VPD (kPa), wind (m/s); clear and cloudy, cool and warm.
ENV = np.array([[t, par, vpd, wind]
                for t in (8.0, 16.0, 24.0, 31.0)
                for par, vpd, wind in ((60.0, 0.3, 1.0), (400.0, 0.9, 2.5), (900.0, 1.6, 0.7), (1400.0, 2.2, 3.0))])


def rows_with(observed):
    return np.column_stack([observed, ENV])


# --- the exported symbol itself, and only it
check(hasattr(lib, "abc"), "abc is exported")
check(not hasattr(lib, "canopia_nee"), "script handlers stay hidden")

# --- failure values
good = rows_with(np.full(len(ENV), 5.0))
cost, text = call(good, 5, {"vmax": 60.0, "Vcmax": 60.0})
check(cost == FAIL and text.startswith("Valid names for parameters:\nvmax: ")
      and len(text) == 896 and text.count("\n") == HELP_LINES,
      "unknown name on good rows: 1e32 after the help text")
cost, text = call(good, 5, {"co2": 400.0})
check(cost == FAIL and len(text) == 896, "names are case-sensitive")
cost, text = call(good, 5, {None: 1.0})
check(cost == FAIL and len(text) == 896, "a null name is an unknown name")
cost, text = call(good, 5, {}, rows=0)
check(cost == FAIL and text == "", "no rows: 1e32, silent")
cost, text = call(good, 5, {}, rows=-4)
check(cost == FAIL and text == "", "negative row count: 1e32")
cost, text = call(good[:, :4], 4, {})
check(cost == FAIL and text == "Model requires 5 variable data but got 4\n", "four variables: 1e32 and message")
cost, text = call(np.zeros((3, 7)), 7, {})
check(cost == FAIL and text == "Model requires 5 variable data but got 7\n", "seven variables: 1e32 and message")
# parameters and drivers that no canopy has: 1e32 and the reason, one row each
nan_temperature = good.copy()
nan_temperature[3, 1] = math.nan
gap_with_nan = good.copy()
gap_with_nan[3, 0] = 9999.0
gap_with_nan[3, 1:] = math.nan
def with_row(rows, T, PAR, observed=5.0):
    """A copy of rows whose row 3 holds this observation, T (C) and PAR."""
    rows = rows.copy()
    rows[3, :3] = [observed, T, PAR]
    return rows


at_25_C = good.copy()
at_25_C[:, 1] = 25.0  # where any energy gives a temperature factor of 1
IMPOSSIBLE = [
    (good, {"vmax": math.nan}, "vmax must be a finite number, got nan\n"),
    (good, {"CO2": 0.0}, "CO2 must be above 0 umol mol-1, got 0\n"),
    # terms the arithmetic cannot carry: a pole of the peaked temperature
    # response (ep below ea), air near absolute zero, an energy in J mol-1
    (with_row(good, 0.0, 1500.0), {"ep": 50.0},
     "the temperature response of vmax must be finite and positive, got -2.034023374 from ep 50 kJ mol-1, "
     "ea 55 kJ mol-1, opt 38 C and temperature 0 C at row 3\n"),
    (with_row(good, -272.9, 1500.0), {},
     "the temperature factor of leaf respiration must be finite and positive, got 0 from ed 50 kJ mol-1 and "
     "temperature -272.9 C at row 3\n"),
    (with_row(at_25_C, 40.0, 1500.0), {"ed": 50000.0},
     "the temperature factor of leaf respiration must be finite and positive, got inf from ed 50000 kJ mol-1 and "
     "temperature 40 C at row 3\n"),
    (with_row(good, -272.9, 1500.0, observed=9999.0), {}, None),  # a gap row's terms add nothing either
    (good, {"LAI": 1e308}, "LAI must lie between 0 and 50 m2 m-2, got 1e+308\n"),
    (good, {"LAI": -1.0}, "LAI must lie between 0 and 50 m2 m-2, got -1\n"),
    (nan_temperature, {}, "temperature must be a finite number above -273 C, got nan at row 3\n"),
    (gap_with_nan, {}, None),  # a gap row's drivers add nothing to the cost
]
for rows, params, message in IMPOSSIBLE:
    cost, text = call(rows, 5, params)
    if message is None:
        check(math.isfinite(cost) and cost < FAIL and text == "", "gap row with impossible drivers: finite cost")
    else:
        check(cost == FAIL and text == message, "%r: 1e32 and %r (got %r, %r)" % (params, message, cost, text))
# null pointers the call would have to read: the failure value, no crash
def call_raw(data_ptr, rows, names, values, nnames):
    return abc(data_ptr, rows, 5, names, values, nnames, None)
one_name = (ctypes.c_char_p * 1)(b"vmax")
one_value = (ctypes.c_double * 1)(60.0)
check(call_raw(None, len(good), one_name, one_value, 1) == FAIL, "null data with rows: 1e32")
check(call_raw(good.ctypes.data_as(DOUBLES), len(good), None, one_value, 1) == FAIL, "null names: 1e32")
check(call_raw(good.ctypes.data_as(DOUBLES), len(good), one_name, None, 1) == FAIL, "null values: 1e32")
check(math.isfinite(call_raw(good.ctypes.data_as(DOUBLES), len(good), None, None, 0)),
      "no names needs no name arrays")
missing = rows_with(np.where(np.arange(len(ENV)) % 2 == 0, 999.9, -1234.0))
out = np.full(len(ENV), -77.0)
cost, text = call(missing, 5, {}, out)
check(math.isnan(cost) and np.all(out != -77.0), "every observation missing: NaN, model still written")

# --- the cost is the mean absolute error over usable rows, model = net exchange
observed = np.linspace(-4.0, 30.0, len(ENV))
observed[[2, 7]] = [999.9, -2000.0]
out = np.zeros(len(ENV))
cost, text = call(rows_with(observed), 5, {"vmax": 61.0, "LAI": 4.5}, out)
usable = np.abs(observed) < 999.9
check(abs(cost - np.mean(np.abs(observed[usable] - out[usable]))) < 1e-12, "cost = mean |obs - model| over usable rows")
worst = 0.0
for env, model in zip(ENV, out):
    reference, tolerance = net_exchange({"vmax": 61.0, "LAI": 4.5}, *env)
    worst = max(worst, abs(model - reference) / tolerance)
check(worst <= 1.0, "model column agrees with the brentq reference (worst %.3f of tolerance)" % worst)

# --- rows where the fixed-point iteration cycles (bright, dry light) enter
# the cost at the fixed point, without a message
CYCLING = np.array([[t, par, vpd, 1.0] for t in (18.0, 25.0, 31.0) for par in (1400.0, 2000.0)
                    for vpd in (3.5, 5.0)])
check(all(not net_exchange_iterated({}, *env)[1] for env in CYCLING), "the cycling environments cycle")
at_root = np.array([net_exchange({}, *env)[0] for env in CYCLING])
observed_bright = np.linspace(5.0, 15.0, len(CYCLING))
out = np.zeros(len(CYCLING))
cost, text = call(np.column_stack([observed_bright, CYCLING]), 5, {}, out)
check(text == "" and np.max(np.abs(out - at_root)) < 1e-6
      and abs(cost - np.mean(np.abs(observed_bright - at_root))) < 1e-6,
      "cycling rows: the fixed point enters the cost, silently (cost %.6f)" % cost)
# where no fixed point exists at all, each such row says so
out = np.zeros(2)
cost, text = call(np.array([[5.0, 25.0, 1000.0, 3.0, 1.0], [5.0, 25.0, 0.5, 3.0, 1.0]]), 5, {"g0": -0.01}, out)
check(text == "Iterate() failed to converge.\n" and math.isfinite(cost), "a row without a fixed point is named")

# --- every call starts from the defaults
out_default = np.zeros(len(ENV))
call(rows_with(observed), 5, {}, out_default)
out_again = np.zeros(len(ENV))
call(rows_with(observed), 5, {"vmax": 10.0}, out_again)
out_default2 = np.zeros(len(ENV))
call(rows_with(observed), 5, {}, out_default2)
check(np.array_equal(out_default, out_default2) and not np.array_equal(out_default, out_again),
      "no parameter survives a call")

# --- calibration: recover a known vmax from synthetic observations
true_vmax = 52.0
synthetic = np.zeros(len(ENV))
call(rows_with(np.zeros(len(ENV))), 5, {"vmax": true_vmax}, synthetic)
noise = 0.05 * np.sin(np.arange(len(ENV)) * 1.7)
data = rows_with(synthetic + noise)
result = minimize(lambda x: call(data, 5, {"vmax": float(x[0])})[0], x0=[80.0], method="Nelder-Mead",
                  options={"xatol": 1e-3, "fatol": 1e-6})
check(abs(result.x[0] - true_vmax) < 1.0, "minimize recovers vmax %.3f (true %.1f)" % (result.x[0], true_vmax))

sys.exit(1 if failures else 0)
