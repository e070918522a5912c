"""Independent reference for the big-leaf canopy model, written from its
equations: the intercellular CO2 is found as the root of Ci - F(Ci) with
scipy's brentq instead of by fixed-point iteration."""
import math

from scipy.optimize import brentq

DEFAULTS = dict(jmax=90, qn=8.5, ext=0.7, vmax=75, opt=38, ep=220, ea=55, rd25=1, ed=50,
                re25=1, ee=50, g0=0.003, g1=5.6, vpd=1, dim=0.1, abs=0.8, fre=0.1, LAI=6,
                O2=210, CO2=380)


def arrhenius(E, Tk):
    """exp(E (Tk - 298) / (R 298 Tk)) with E in kJ mol-1 and R 298 = 2.477572."""
    return math.exp(E * (Tk - 298.0) / (Tk * 0.008314 * 298.0))


class Leaf:
    """The terms of the model at one environment, Ci left free."""

    def __init__(self, p, T, PAR, VPD, wind):
        self.p = p
        Tk = T + 273.0
        self.Rd = p["rd25"] * p["LAI"] * arrhenius(p["ed"], Tk)
        self.Re = p["re25"] * arrhenius(p["ee"], Tk)
        self.dark = PAR < 1
        I = p["abs"] * PAR
        self.D = max(0.0, VPD)
        es = 0.611 * math.exp(17.502 * T / (T + 240.97))
        self.h = max(0.0, es - self.D) / es
        self.gamma = 105000.0 / (2904.12 * arrhenius(-29.0, Tk))
        self.J = p["jmax"] * I / math.hypot(p["qn"] * p["jmax"], I)
        To = p["opt"] + 273.0
        y = (Tk - To) / (0.008314 * To * Tk)
        self.Vc = p["vmax"] * p["LAI"] * p["ep"] * math.exp(p["ea"] * y) / (
            p["ep"] - p["ea"] * (1.0 - math.exp(p["ep"] * y)))
        self.RdLight = self.Rd / (1.0 + 0.001 * I)
        self.gb = max(0.5, 0.147 * math.sqrt(max(0.1, wind) / (0.72 * p["dim"])))
        self.Kx = 274.6 * arrhenius(80.5, Tk) * (1.0 + p["O2"] / (419.8 * arrhenius(14.5, Tk)))

    def assimilation(self, Ci):
        g = self.gamma
        Aj = self.J * (Ci - g) / (Ci + 2.0 * g)
        if self.p["vmax"] <= 0:
            return Aj
        Ac = self.Vc * (Ci - g) / (self.Kx + Ci)
        # smaller root of 0.95 A^2 - (Ac + Aj) A + Ac Aj = 0 (co-limitation)
        s = (Ac + Aj) ** 2 - 3.8 * Ac * Aj
        return min(Ac, Aj) if s < 0 else (Ac + Aj - math.sqrt(s)) / 1.9

    def supply(self, Ci):
        """Ci implied by diffusion through stomata and boundary layer."""
        p = self.p
        A = self.assimilation(Ci)
        f = p["g1"] / (p["vpd"] * self.D + 1.0) if p["vpd"] > 0 else p["g1"] * self.h
        gs = p["g0"] + f * A / p["CO2"]
        return max(1.1 * self.gamma, p["CO2"] - (1.0 / gs + 1.0 / self.gb) * A)


def net_exchange(overrides, T, PAR, VPD, wind):
    """(reference value, tolerance implied by the model's stopping rule |dCi| <= 1)."""
    p = dict(DEFAULTS, **overrides)
    leaf = Leaf(p, T, PAR, VPD, wind)
    if leaf.dark:
        return -leaf.Rd - leaf.Re, 1e-9
    lo = 1.1 * leaf.gamma
    hi = p["CO2"] + 1.0
    ci = brentq(lambda c: c - leaf.supply(c), lo, hi, xtol=1e-12, rtol=1e-14)
    # The model returns A at the Ci before its last update: within 1/(1-k)
    # of the root for a contraction factor k of the map.
    step = 1e-4
    k = abs(leaf.supply(ci + step) - leaf.supply(max(lo, ci - step))) / (ci + step - max(lo, ci - step))
    slope = abs(leaf.assimilation(ci + step) - leaf.assimilation(ci - step)) / (2 * step)
    tolerance = 1.2 * slope / (1.0 - min(k, 0.9)) + 1e-9
    return leaf.assimilation(ci) - leaf.RdLight - leaf.Re, tolerance


def light_response(overrides, T, PAR):
    p = dict(DEFAULTS, **overrides)
    Re = arrhenius(p["ee"], T + 273.0) * (p["fre"] * p["LAI"] + p["re25"])
    if PAR < 1 or p["LAI"] < 0.01:
        return -Re
    I = (1.0 - math.exp(-p["ext"] * p["LAI"])) * PAR
    return p["jmax"] * I / math.hypot(p["qn"] * p["jmax"], I) - Re


def net_exchange_iterated(overrides, T, PAR, VPD, wind):
    """The model's own fixed-point iteration (Ci from 0.7 CO2, stop when the
    change is at most 1 or after 100 steps): (value, converged)."""
    p = dict(DEFAULTS, **overrides)
    leaf = Leaf(p, T, PAR, VPD, wind)
    if leaf.dark:
        return -leaf.Rd - leaf.Re, True
    ci, previous, A, n = 0.7 * p["CO2"], 1e9, leaf.gb, 0
    while abs(previous - ci) > 1 and n < 100:
        A = leaf.assimilation(ci)
        previous, ci = ci, leaf.supply(ci)
        n += 1
    return A - leaf.RdLight - leaf.Re, abs(previous - ci) <= 1
