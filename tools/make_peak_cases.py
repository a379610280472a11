#!/usr/bin/env python3
"""Writes the fixtures of the script peak-fit tests (run by hand, output committed).

A 128 x 128 image of nine peaks A*exp(-r^2/s^2) + B with Gaussian noise (fixed seed): seven
ordinary peaks, one too near the left border to be fitted with a 26-pixel window and one
minimum (negative amplitude). For every peak the tool gives scipy.optimize.curve_fit's
parameters fitted to exactly the pixels the peak fitter reads when it takes every pixel of its
26-pixel spiral (398 cells about the start pixel), the 3 x 3 maximum_filter maxima above a bound,
and circle points with their algebraic (Kasa) fits from numpy.linalg.lstsq.

Needs python3-numpy and python3-scipy. Writes tests/data/script/peaks/cases128.raw (little-endian
float32, row major, row 0 first) and cases.txt (one record per line, '#' lines are comments).
"""
import math
import os

import numpy as np
from scipy import ndimage, optimize

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "script", "peaks")
SIZE = 128
BASE = 10.0
NOISE = 0.5
WIDTH = 26

# x0, y0, amplitude, sigma, kind
PEAKS = [
    (24.3, 22.6, 80.0, 3.0, "peak"),
    (63.7, 20.2, 60.0, 2.5, "peak"),
    (101.4, 25.1, 90.0, 3.5, "peak"),
    (22.8, 64.4, 70.0, 3.2, "peak"),
    (64.2, 63.5, 100.0, 2.8, "peak"),
    (100.6, 61.7, 55.0, 4.0, "peak"),
    (62.5, 104.3, 75.0, 3.0, "peak"),
    (4.6, 100.2, 85.0, 3.0, "border"),
    (104.1, 102.8, -60.0, 3.0, "minimum"),
]


def spiral(size, count):
    """The fitter's pixel order: an Archimedean walk over the cells 1 .. size-1, each once."""
    c = size * 0.5
    taken = set()
    cells = []
    for k in range(10 * count):
        if len(cells) >= count:
            break
        col = int(math.sin(k / 10) * k / 100 + c)
        row = int(k * math.cos(k / 10) / 100 + c)
        if col < 1 or col > size - 1 or row < 1 or row > size - 1 or (col, row) in taken:
            continue
        taken.add((col, row))
        cells.append((col, row))
    return cells


def gauss(xy, x0, y0, s, b, a):
    x, y = xy
    return a * np.exp(-((x - x0) ** 2 + (y - y0) ** 2) / s ** 2) + b


def main():
    os.makedirs(OUT, exist_ok=True)
    rng = np.random.default_rng(59)
    yy, xx = np.mgrid[0:SIZE, 0:SIZE].astype(np.float64)
    image = np.full((SIZE, SIZE), BASE)
    for x0, y0, a, s, _ in PEAKS:
        image += a * np.exp(-((xx - x0) ** 2 + (yy - y0) ** 2) / s ** 2)
    image += rng.normal(0.0, NOISE, image.shape)
    image = image.astype("<f4")
    image.tofile(os.path.join(OUT, "cases128.raw"))

    count = int(math.floor(0.75 * math.pi * WIDTH * WIDTH / 4 + 0.5))
    cells = spiral(WIDTH, count)
    r0 = WIDTH // 2
    lines = [
        "# written by tools/make_peak_cases.py; image cases128.raw, 128 x 128 float32",
        "# peak kind startx starty | true x y amplitude sigma baseline | curve_fit x y amplitude sigma baseline",
    ]
    for x0, y0, a, s, kind in PEAKS:
        sx, sy = int(math.floor(x0 + 0.5)), int(math.floor(y0 + 0.5))
        fit = [0.0] * 5
        if kind == "peak":
            px = np.array([sx + c - r0 for c, _ in cells], dtype=np.float64)
            py = np.array([sy + r - r0 for _, r in cells], dtype=np.float64)
            values = image[py.astype(int), px.astype(int)].astype(np.float64)
            start = (sx, sy, 3.0, float(values.min()), float(values.max() - values.min()))
            p, _ = optimize.curve_fit(gauss, (px, py), values, p0=start)
            fit = [p[0], p[1], p[4], abs(p[2]), p[3]]
        lines.append(
            "peak %s %d %d | %.4f %.4f %.4f %.4f %.4f | %.6f %.6f %.6f %.6f %.6f"
            % ((kind, sx, sy, x0, y0, a, s, BASE) + tuple(fit))
        )

    bound = 40.0
    maxima = (ndimage.maximum_filter(image, size=3, mode="nearest") == image) & (image > bound)
    lines.append("# maxima bound | x y of each 3x3 maximum above it, row by row")
    for y, x in zip(*np.nonzero(maxima)):
        lines.append("maximum %.1f %d %d" % (bound, x, y))

    # Circles: x0 y0 r0 of the exact points, then the Kasa fit of the noisy ones.
    lines.append("# circle name | x0 y0 r0 | points x,y ...")

    def kasa(pts):
        x, y = pts[:, 0], pts[:, 1]
        m = np.column_stack([2 * x, 2 * y, np.ones_like(x)])
        (cx, cy, c), *_ = np.linalg.lstsq(m, x * x + y * y, rcond=None)
        return cx, cy, math.sqrt(c + cx * cx + cy * cy)

    t = np.linspace(0.0, 2 * math.pi, 12, endpoint=False)
    exact = np.column_stack([10 + 5 * np.cos(t), 20 + 5 * np.sin(t)])
    t = np.linspace(0.3, 2 * math.pi + 0.3, 20, endpoint=False)
    noisy = np.column_stack([40 + 15 * np.cos(t), 30 + 15 * np.sin(t)]) + rng.normal(0.0, 0.3, (20, 2))
    for name, pts in (("exact", exact), ("noisy", noisy)):
        cx, cy, r = kasa(pts)
        lines.append(
            "circle %s | %.6f %.6f %.6f | %s" % (name, cx, cy, r, " ".join("%.6f,%.6f" % (p[0], p[1]) for p in pts))
        )

    with open(os.path.join(OUT, "cases.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
