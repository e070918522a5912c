"""Reference contours for the luplot tests, from contourpy (grids) and
matplotlib's triangle contour generator over a Delaunay triangulation.

grid   NX NY FILE LEVEL...  FILE holds x[NX], y[NY], z[NY][NX] as doubles
holes  NX NY FILE LEVEL...  the same with NaN in z: a quad with a NaN corner is
                            left out whole (no corner masking)
triangles N FILE LEVEL...   FILE holds x[N], y[N], z[N]; prints the triangles first
Prints "T i j k" per triangle and "P level x y" per contour vertex.
"""
import sys

import numpy as np


def grid(nx, ny, path, levels, corner_mask=True):
    import contourpy
    data = np.fromfile(path, dtype=np.float64)
    x, y = data[:nx], data[nx:nx + ny]
    z = data[nx + ny:].reshape(ny, nx)
    gen = contourpy.contour_generator(x, y, z, line_type=contourpy.LineType.Separate,
                                      corner_mask=corner_mask)
    for level in levels:
        for line in gen.lines(level):
            for px, py in line:
                print("P", level, repr(px), repr(py))


def triangles(n, path, levels):
    import matplotlib.tri as mtri
    from matplotlib import _tri
    data = np.fromfile(path, dtype=np.float64)
    x, y, z = data[:n], data[n:2 * n], data[2 * n:3 * n]
    tri = mtri.Triangulation(x, y)  # Delaunay, by qhull
    for t in tri.triangles:
        print("T", *t)
    gen = _tri.TriContourGenerator(tri.get_cpp_triangulation(), z)
    for level in levels:
        lines, _ = gen.create_contour(level)
        for line in lines:
            for px, py in line:
                print("P", level, repr(px), repr(py))


if __name__ == "__main__":
    kind = sys.argv[1]
    if kind in ("grid", "holes"):
        grid(int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], [float(v) for v in sys.argv[5:]],
             corner_mask=kind == "grid")
    else:
        triangles(int(sys.argv[2]), sys.argv[3], [float(v) for v in sys.argv[4:]])
