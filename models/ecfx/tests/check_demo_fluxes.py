#!/usr/bin/python3
"""Checks the fluxes the ecfx demo left in its folder (the argument): the
week's energy closes from the output files alone, the night before the
drawn day evaporates next to nothing under saturated air, and the drawn
day's midday H and LE are upward and within the net radiation."""
import sys


def data(path):
    """The data lines of an output or forcing file, as lists of numbers."""
    with open(path) as f:
        return [[float(v) for v in line.replace(",", " ").split()]
                for line in f if line.strip() and not line.startswith("#")]


folder = sys.argv[1]
forcing = data(folder + "/ecfx_demo_forcing.txt")
site = data(folder + "/site.csv")      # day, hour, minute, GPP, R, H, LE
tree = data(folder + "/tree.csv")      # ..., visible up (7), long-wave up (9)
soil = data(folder + "/soil.csv")      # ..., G (3)
failures = []

# The week: a record's forcing is the mean of its two ends (interpolated).
n = len(site)
incoming = sum(0.5 * (forcing[k][6] + forcing[k][7] + forcing[k + 1][6] + forcing[k + 1][7]) for k in range(n)) / n
Rn = incoming - sum(r[7] + r[9] for r in tree) / n
H, LE, G = (sum(r[c] for r in rows) / n for rows, c in ((site, 5), (site, 6), (soil, 3)))
residual = Rn - H - LE - G
print(f"week: Rn {Rn:.2f} H {H:.2f} LE {LE:.2f} G {G:.2f} residual {residual:.3f} W m-2")
if abs(residual) > 0.02 * Rn:
    failures.append(f"the week's energy residual {residual:.2f} W m-2 is over 2 % of Rn {Rn:.2f}")

for day, hour, minute, gpp, reco, h, le in site:
    if day == 183 and hour < 5 and not -40 < le < 15:
        failures.append(f"night LE {le:.1f} W m-2 at {hour:.0f}:{minute:02.0f}")
    # the global radiation (780 W m-2 at noon) bounds the net radiation
    if day == 183 and 11 <= hour < 13:
        if not (h > 50 and le > 100 and h + le < 780):
            failures.append(f"midday H {h:.0f} and LE {le:.0f} W m-2 at {hour:.0f}:{minute:02.0f}")

for f in failures:
    print("FAIL:", f)
print("demo fluxes", "wrong" if failures else "checked")
sys.exit(1 if failures else 0)
