"""Reference isosurface for the luplot tests: scikit-image's marching cubes.

isosurface.py N SPACING LEVEL FILE   FILE holds an N^3 grid of doubles, x fastest
Prints "area A" and "volume V" of the surface.
"""
import sys

import numpy as np
from skimage import measure

n, spacing, level, path = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
values = np.fromfile(path, dtype=np.float64).reshape(n, n, n)  # [z][y][x]
verts, faces, _, _ = measure.marching_cubes(values, level, spacing=(spacing,) * 3)
print("area", measure.mesh_surface_area(verts, faces))
a, b, c = verts[faces[:, 0]], verts[faces[:, 1]], verts[faces[:, 2]]
print("volume", abs(np.einsum("ij,ij->i", a, np.cross(b, c)).sum()) / 6)
