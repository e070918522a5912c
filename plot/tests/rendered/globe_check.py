"""Checks a globe picture's shorelines against an independent orthographic
projection of the same shorelines, read from Debian's shapefile (not from
the GSHHS file that luplot read).

globe_check.py IMAGE CX CY RADIUS LON LAT CONTRAST MISSING
  IMAGE      the PNG to check; the globe's centre is at column CX, row CY
  RADIUS     the shorelines' radius in pixels (the globe's radius x 1.001)
  LON LAT    the point that faces the viewer (the globe's focus)
  CONTRAST   a pixel is shoreline ink when it is darker by this than the
             median of the 5 x 5 pixels around it (thin dark lines on a
             shaded or coloured surface)
  MISSING    the share of near-side shoreline points, in per cent, that may
             lack ink (where markers, lines or dense coasts cover them)
Prints what it finds and exits 1 when ink lies where no near-side shoreline
does (the far side showing through), or near-side shorelines are missing.
"""
import sys

import numpy as np
import shapefile  # python3-pyshp
from PIL import Image
from scipy import ndimage

SOURCE = "/usr/share/cartopy/data/shapefiles/gshhs/c/GSHHS_c_L1.shp"


def rotation(lon, lat):
    """Turns (lon, lat) to face +z: about z by -(lon + 90), then about x by
    -(90 - lat), as the globe's focus does."""
    def about_z(a):
        c, s = np.cos(np.radians(a)), np.sin(np.radians(a))
        return np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]])

    def about_x(a):
        c, s = np.cos(np.radians(a)), np.sin(np.radians(a))
        return np.array([[1, 0, 0], [0, c, -s], [0, s, c]])
    return about_x(-(90 - lat)) @ about_z(-(lon + 90))


def samples(turn, radius):
    """Points along every shoreline segment (straight chords in 3-D, as
    drawn), every quarter pixel, turned to the view: an N x 3 array."""
    out = []
    for shape in shapefile.Reader(SOURCE).iterShapes():
        starts = list(shape.parts) + [len(shape.points)]
        for a, b in zip(starts, starts[1:]):
            ring = np.radians(np.array(shape.points[a:b]))
            lon, lat = ring[:, 0], ring[:, 1]
            p = radius * np.stack([np.cos(lat) * np.cos(lon), np.cos(lat) * np.sin(lon), np.sin(lat)], axis=1)
            p = p @ turn.T
            for q0, q1 in zip(p[:-1], p[1:]):
                n = int(np.linalg.norm(q1 - q0) * 4) + 2
                t = np.linspace(0, 1, n)[:, None]
                out.append(q0 + (q1 - q0) * t)
    return np.concatenate(out)


def main():
    path = sys.argv[1]
    cx, cy, radius, lon, lat, contrast, allowed = (float(v) for v in sys.argv[2:9])
    image = np.asarray(Image.open(path).convert("RGB")).astype(int)
    h, w, _ = image.shape
    points = samples(rotation(lon, lat), radius)
    near = points[points[:, 2] > 0]
    far = points[points[:, 2] < 0]
    # Pixel (column, row) of a view point: the frame's x runs right and y up
    # from the globe's centre, one unit a pixel.
    def pixels(p):
        return np.floor(cx + p[:, 0]).astype(int), np.floor(cy - p[:, 1]).astype(int)
    drawn = np.zeros((h, w), bool)
    c, r = pixels(near)
    drawn[r, c] = True
    grey = image.mean(axis=2)
    ink = grey < ndimage.median_filter(grey, size=5) - contrast
    rows, cols = np.mgrid[0:h, 0:w]
    inside = np.hypot(cols + 0.5 - cx, rows + 0.5 - cy) < radius - 3
    # Ink more than 2 pixels from every near-side shoreline.
    away = ndimage.distance_transform_edt(~drawn) > 2
    stray = ink & inside & away
    # Near-side shoreline points, away from the rim, with no ink within a
    # pixel.
    inked = ndimage.binary_dilation(ink, iterations=1)
    keep = near[:, 2] > 0.1 * radius
    missing = ~inked[r[keep], c[keep]]
    # Far-side shoreline pixels that no near-side shoreline comes within 2
    # pixels of: where the far side would show through.
    c, r = pixels(far)
    farOnly = away[r, c] & inside[r, c]
    shown = ink[r[farOnly], c[farOnly]].mean() if farOnly.any() else 0.0
    print(f"ink pixels inside the disc: {int((ink & inside).sum())}; away from the near side: {int(stray.sum())}")
    print(f"near-side shoreline points without ink: {missing.mean() * 100:.2f} %")
    print(f"far-side-only shoreline pixels inked: {shown * 100:.2f} %")
    ok = stray.sum() <= 0.002 * max(1, (ink & inside).sum()) and missing.mean() * 100 <= allowed and shown < 0.01
    sys.exit(0 if ok else 1)


main()
