"""Writes the coarse level-1 shorelines that Debian's python-cartopy-data
ships as a shapefile into a GSHHS binary file for luplot's gshhs methods.

    /usr/bin/python3 examples/gshhs_from_shapefile.py [OUT [SHAPEFILE]]

OUT defaults to gshhs_c.b in the current folder. Each ring of the shapefile
becomes one record: a 44-byte header (id, point count, flag with level 1
and version 8, box and area fields) and its points as big-endian longitude
(0 ... 360) and latitude pairs in micro-degrees, as the published files
have them.
"""
import struct
import sys

import shapefile  # python3-pyshp

SOURCE = "/usr/share/cartopy/data/shapefiles/gshhs/c/GSHHS_c_L1.shp"
LEVEL, VERSION = 1, 8


def micro(degrees):
    return int(round(degrees * 1e6))


def write(out_path, shp_path):
    reader = shapefile.Reader(shp_path)
    records = 0
    with open(out_path, "wb") as out:
        for shape in reader.iterShapes():
            starts = list(shape.parts) + [len(shape.points)]
            for a, b in zip(starts, starts[1:]):
                ring = shape.points[a:b]
                lons = [lon % 360 for lon, _ in ring]
                lats = [lat for _, lat in ring]
                header = struct.pack(">11i", records, len(ring), LEVEL | VERSION << 8,
                                     micro(min(lons)), micro(max(lons)), micro(min(lats)), micro(max(lats)),
                                     0, 0, -1, -1)
                out.write(header)
                out.write(b"".join(struct.pack(">2i", micro(lon), micro(lat)) for lon, lat in zip(lons, lats)))
                records += 1
    print(f"wrote {records} shorelines to {out_path}")


if __name__ == "__main__":
    write(sys.argv[1] if len(sys.argv) > 1 else "gshhs_c.b", sys.argv[2] if len(sys.argv) > 2 else SOURCE)
