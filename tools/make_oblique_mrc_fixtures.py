#!/usr/bin/python3
"""Writes the oblique fringe images of tests/data/image/mrc/ with mrcfile and the spacings of
their fringes, computed here from the geometry of the cell.

Needs python3-mrcfile (Debian); run from the repository root:
    /usr/bin/python3 tools/make_oblique_mrc_fixtures.py
Each image is W x H pixels of xs x ys Å whose pixel axes a (along x) and b (along y) meet at
gamma (the file's cellb.gamma): pixel (u, v) lies at u xs a^ + v ys b^. It holds three sets of
fringes, cos(2 pi g . r) with amplitudes 1, 0.7 and 0.5, g chosen so that the image is one period
of each. fringes.txt holds per file a line
    name gamma xs ys  d1 d2 d3
the fringe spacings [Å] in the order of the amplitudes, from the lattice of the fringes' normals.
"""
import io
import math
import os
import sys

import mrcfile
import numpy as np

OUT = os.path.join("tests", "data", "image", "mrc")
W, H, XS, YS = 40, 36, 0.1, 0.12
# Fringes parallel to b, 1 Å apart along a; parallel to a; and one across both axes.
CYCLES = ((4, 0), (0, 3), (2, -3))
AMPLITUDES = (1.0, 0.7, 0.5)


def fringe_image(gamma):
    g = math.radians(gamma)
    a = np.array([1.0, 0.0])
    b = np.array([math.cos(g), math.sin(g)])
    v, u = np.mgrid[0:H, 0:W].astype(np.float64)
    x = u * XS * a[0] + v * YS * b[0]
    y = u * XS * a[1] + v * YS * b[1]
    # The normals of the fringes: n . (W xs a) = h, n . (H ys b) = k, solved in Cartesian axes.
    cell = np.array([W * XS * a, H * YS * b])
    image = np.zeros((H, W))
    spacings = []
    for (h, k), amp in zip(CYCLES, AMPLITUDES):
        n = np.linalg.solve(cell, np.array([h, k], dtype=np.float64))
        image += amp * np.cos(2 * math.pi * (n[0] * x + n[1] * y))
        spacings.append(1.0 / np.linalg.norm(n))
    return image.astype(np.float32), spacings


def main():
    lines = []
    for gamma in (90.0, 100.0, 120.0):
        image, spacings = fringe_image(gamma)
        name = "fringes_g%03d.mrc" % gamma
        path = os.path.join(OUT, name)
        with mrcfile.new(path, overwrite=True) as mrc:
            mrc.set_data(image)
            mrc.voxel_size = (XS, YS, 1.0)
            mrc.header.cellb.gamma = gamma
            mrc.update_header_stats()
        if not mrcfile.validate(path, print_file=io.StringIO()):
            sys.exit("mrcfile.validate rejects " + path)
        lines.append("%s %g %g %g  %s" % (name, gamma, XS, YS, " ".join("%.9f" % d for d in spacings)))
    with open(os.path.join(OUT, "fringes.txt"), "w") as f:
        f.write("# name gamma xs ys  d1 d2 d3 (Å, fringes of amplitude 1, 0.7, 0.5)\n")
        f.write("\n".join(lines) + "\n")


main()
