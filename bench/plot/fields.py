"""contourpy and scikit-image on the fields of fields.cpp: the best of three
runs each, in milliseconds. Run with Debian's /usr/bin/python3."""
import time

import contourpy
import numpy as np
from skimage import measure


def best_of_three(work):
    best = float("inf")
    for _ in range(3):
        start = time.perf_counter()
        result = work()
        best = min(best, (time.perf_counter() - start) * 1000)
    return best, result


for n in (500, 2000):
    x = np.linspace(-2, 2, n)
    xx, yy = np.meshgrid(x, x)
    z = np.sin(3 * xx) * np.cos(2 * yy) + 0.3 * (xx * xx + yy * yy)

    def contours():
        gen = contourpy.contour_generator(x, x, z, name="serial", line_type=contourpy.LineType.Separate)
        return sum(len(line) for k in range(10) for line in gen.lines(-0.5 + 0.3 * k))

    ms, points = best_of_three(contours)
    print(f"contourpy {n}^2, 10 levels: {ms:.1f} ms ({points} points)")

for n in (64, 128, 256):
    a = np.linspace(-1, 1, n)
    zz, yy, xx = np.meshgrid(a, a, a, indexing="ij")
    v = np.sqrt(xx * xx + yy * yy + zz * zz) + 0.1 * np.sin(5 * xx) * np.sin(5 * yy) * np.sin(5 * zz)
    ms, faces = best_of_three(lambda: len(measure.marching_cubes(v, 0.7)[1]))
    print(f"skimage marching_cubes {n}^3: {ms:.1f} ms ({faces} triangles)")
