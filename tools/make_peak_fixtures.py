#!/usr/bin/env python3
"""Writes the peak-search and peak-fit fixtures of tests/peaks (run by hand, output committed).

Inputs: fixed random seeds. Independent sources: scipy.ndimage.maximum_filter (the 3 x 3
neighbourhood maximum), skimage.feature.peak_local_max (local maxima of separated peaks),
scipy.optimize.curve_fit (least-squares Gaussian fits), numpy.linalg.lstsq (background planes),
and a numpy transcription of the plateau search (flat tops reduced to their rounded centre, the
minimum distance over the half-disc, the border).

Needs python3-numpy, python3-scipy, python3-skimage. Writes tests/data/peaks/*.raw (little-endian
float32, row major) and *.txt (the expected values, one record per line).
"""
import math
import os

import numpy as np
from scipy import ndimage, optimize
from skimage.feature import peak_local_max

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "peaks")


def near(t):
    return int(math.floor(t + 0.5)) if t >= 0 else -int(math.floor(-t + 0.5))


def save_raw(name, a):
    np.asarray(a, dtype="<f4").tofile(os.path.join(OUT, name))


def spiral(size, count):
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


def plateau_search(s, lo, hi, r2, border):
    """The plateau search without centre of mass, transcribed step by step."""
    H, W = s.shape
    m = ndimage.maximum_filter(s, size=3, mode="nearest")
    cand = ((m == s) & (m >= np.float32(lo - 1e-4)) & (m <= np.float32(hi + 1e-4))).astype(np.float32)
    neighbours = ndimage.convolve(cand, np.ones((3, 3), np.float32), mode="constant")
    plateau = (cand > 0) & (neighbours > 1)
    labels, n = ndimage.label(plateau, structure=np.ones((3, 3)))
    for l in range(1, n + 1):
        ys, xs = np.nonzero(labels == l)
        cand[ys, xs] = 0
    for l in range(1, n + 1):
        ys, xs = np.nonzero(labels == l)
        cand[near(float(np.float32(ys.sum()) / len(ys))), near(float(np.float32(xs.sum()) / len(xs)))] = 1
    peaks = []
    E = border
    for y in range(H):
        if 0 < E < H // 2 and (y < E or y > H - E - 1):
            cand[y, :] = 0
            continue
        for x in range(W):
            if cand[y, x] == 0:
                continue
            if 0 < E < W // 2 and (x < E or x > W - E - 1):
                cand[y, x] = 0
                continue
            disc = [(dx, dy) for dy in range(0, r2 + 1) for dx in range(-r2, r2 + 1)
                    if dx * dx + dy * dy <= r2 * r2 and y + dy < H and 0 <= x + dx < W]
            if r2 > 0 and sum(cand[y + dy, x + dx] for dx, dy in disc) > 1:
                best, bx, by = s[y, x], 0, 0
                for dx, dy in disc:
                    if cand[y + dy, x + dx] == 1 and s[y + dy, x + dx] > best:
                        best, bx, by = s[y + dy, x + dx], dx, dy
                if (bx, by) != (0, 0):
                    cand[y, x] = 0
                    continue
                for dx, dy in disc:
                    if (dx, dy) != (0, 0) and cand[y + dy, x + dx] == 1:
                        cand[y + dy, x + dx] = 0
            peaks.append((x, y, float(s[y, x])))
    return peaks


def gauss2(xy, x0, y0, w, b, a):
    x, y = xy
    return a * np.exp(-((x - x0) ** 2 + (y - y0) ** 2) / w ** 2) + b


def main():
    os.makedirs(OUT, exist_ok=True)
    rng = np.random.default_rng(47)

    # The search image: Gaussian peaks, a plateau, equal maxima 3 px apart, peaks at the border
    # and two touching plateaus, on low noise.
    yy, xx = np.mgrid[0:128, 0:128].astype(np.float64)
    s = rng.uniform(0, 0.5, (128, 128))
    for (cx, cy, a) in [(20.3, 30.6, 40), (60.0, 20.0, 55), (100.7, 90.2, 35), (40, 100, 50), (90, 40, 45)]:
        s += a * np.exp(-((xx - cx) ** 2 + (yy - cy) ** 2) / 9.0)
    s[60:63, 60:64] = 80                 # a flat top
    s[75, 30] = s[75, 33] = 70           # equal maxima three pixels apart
    s[0, 50] = 65                        # on the border
    s[110, 70:73] = 60                   # two plateaus touching at a corner
    s[111, 73:76] = 60
    s = s.astype(np.float32)
    save_raw("search128.raw", s)
    with open(os.path.join(OUT, "search128.txt"), "w") as f:
        f.write("# x y value of the plateau search (lo 20, hi 100, r2, border) by tools/make_peak_fixtures.py\n")
        for r2, border in [(0, 0), (4, 0), (0, 3), (4, 3)]:
            peaks = plateau_search(s.copy(), 20, 100, r2, border)
            f.write("case %d %d %d\n" % (r2, border, len(peaks)))
            for x, y, v in peaks:
                f.write("%d %d %.6f\n" % (x, y, v))

    # The neighbourhood maximum against scipy.
    r = rng.normal(0, 1, (37, 53)).astype(np.float32)
    save_raw("random37x53.raw", r)
    save_raw("max37x53.raw", ndimage.maximum_filter(r, size=3, mode="nearest"))
    save_raw("min37x53.raw", ndimage.minimum_filter(r, size=3, mode="nearest"))

    # A lattice of separated peaks against peak_local_max.
    lat = rng.uniform(0, 1, (96, 96))
    for j in range(6):
        for i in range(6):
            cx, cy = 8 + 16 * i + rng.uniform(-2, 2), 8 + 16 * j + rng.uniform(-2, 2)
            lat += 30 * np.exp(-((xx[:96, :96] - cx) ** 2 + (yy[:96, :96] - cy) ** 2) / 6.0)
    lat = lat.astype(np.float32)
    save_raw("lattice96.raw", lat)
    found = peak_local_max(lat, min_distance=1, threshold_abs=10, exclude_border=False)
    with open(os.path.join(OUT, "lattice96.txt"), "w") as f:
        f.write("# column row of skimage.feature.peak_local_max(min_distance=1, threshold_abs=10)\n")
        for row, col in sorted(found.tolist()):
            f.write("%d %d\n" % (col, row))

    # Nine noisy Gaussians fitted on the same spiral pixels as FitPeaks (size 26, all 398).
    size = 26
    cells = spiral(size, near(0.75 * math.pi * size * size / 4))
    r0 = size // 2
    img = np.full((160, 160), 10.0)
    y2, x2 = np.mgrid[0:160, 0:160].astype(np.float64)
    truth = []
    for j in range(3):
        for i in range(3):
            cx, cy = 30 + 50 * i + rng.uniform(-0.5, 0.5), 30 + 50 * j + rng.uniform(-0.5, 0.5)
            w, a = rng.uniform(2.5, 4.0), rng.uniform(80, 120)
            img += a * np.exp(-((x2 - cx) ** 2 + (y2 - cy) ** 2) / w ** 2)
            truth.append((cx, cy))
    img += rng.normal(0, 1.0, img.shape)
    img = img.astype(np.float32)
    save_raw("gauss160.raw", img)
    with open(os.path.join(OUT, "gauss160.txt"), "w") as f:
        f.write("# start column, row; curve_fit x, y, amplitude, width, baseline on the 398 spiral pixels\n")
        for cx, cy in truth:
            c, rr = near(cx), near(cy)
            px = np.array([c + col - r0 for col, row in cells], float)
            py = np.array([rr + row - r0 for col, row in cells], float)
            vals = img[py.astype(int), px.astype(int)].astype(float)
            p0 = (c, rr, 5.0, vals.min(), img[rr, c] - vals.min())
            p, _ = optimize.curve_fit(gauss2, (px, py), vals, p0=p0, maxfev=20000)
            f.write("%d %d %.6f %.6f %.6f %.6f %.6f\n" % (c, rr, p[0], p[1], p[4], abs(p[2]), p[3]))

    # Two peaks 6 px apart, one width, against the eight-parameter curve_fit.
    dbl = np.full((64, 64), 5.0)
    y3, x3 = np.mgrid[0:64, 0:64].astype(np.float64)
    c1, c2 = (29.3, 31.8), (35.2, 32.4)
    dbl += 90 * np.exp(-((x3 - c1[0]) ** 2 + (y3 - c1[1]) ** 2) / 2.5 ** 2)
    dbl += 60 * np.exp(-((x3 - c2[0]) ** 2 + (y3 - c2[1]) ** 2) / 2.5 ** 2)
    dbl += rng.normal(0, 0.5, dbl.shape)
    dbl = dbl.astype(np.float32)
    save_raw("double64.raw", dbl)
    s1, s2 = (near(c1[0]), near(c1[1])), (near(c2[0]), near(c2[1]))
    px = np.array([s1[0] + col - r0 for col, row in cells] + [s2[0] + col - r0 for col, row in cells], float)
    py = np.array([s1[1] + row - r0 for col, row in cells] + [s2[1] + row - r0 for col, row in cells], float)
    vals = dbl[py.astype(int), px.astype(int)].astype(float)

    def two(xy, a1, a2, a3, a4, a5, a6, a7, a8):
        x, y = xy
        return (a5 * np.exp(-((x - a1) ** 2 + (y - a2) ** 2) / a3 ** 2) +
                a8 * np.exp(-((x - a6) ** 2 + (y - a7) ** 2) / a3 ** 2) + a4)
    vmin = vals.min()
    p0 = (s1[0], s1[1], 5.0, vmin, dbl[s1[1], s1[0]] - vmin, s2[0], s2[1], dbl[s2[1], s2[0]] - vmin)
    p, _ = optimize.curve_fit(two, (px, py), vals, p0=p0, maxfev=20000)
    with open(os.path.join(OUT, "double64.txt"), "w") as f:
        f.write("# starts x1 y1 x2 y2; curve_fit a1 a2 a5 a6 a7 a8 |a3| a4\n")
        f.write("%d %d %d %d\n" % (s1[0], s1[1], s2[0], s2[1]))
        f.write(" ".join("%.6f" % v for v in (p[0], p[1], p[4], p[5], p[6], p[7], abs(p[2]), p[3])) + "\n")

    # A background plane under a peak against numpy.linalg.lstsq (the ring pixels only).
    patch = np.zeros((21, 17))
    yb, xb = np.mgrid[0:21, 0:17].astype(np.float64)
    patch += 0.7 * xb - 0.4 * yb + 12 + rng.normal(0, 0.3, patch.shape)
    patch += 50 * np.exp(-((xb - 8) ** 2 + (yb - 10) ** 2) / 4)
    mask = (((xb - 8) ** 2 + (yb - 10) ** 2) > 36).astype(np.float32)
    save_raw("plane21x17.raw", patch.astype(np.float32))
    save_raw("planemask21x17.raw", mask)
    sel = mask > 0
    A = np.stack([xb[sel], yb[sel], np.ones(sel.sum())], axis=1)
    coef = np.linalg.lstsq(A, patch.astype(np.float32)[sel].astype(float), rcond=None)[0]
    with open(os.path.join(OUT, "plane21x17.txt"), "w") as f:
        f.write("# a b c of numpy.linalg.lstsq over the mask\n%.6f %.6f %.6f\n" % tuple(coef))

    # The fitted-peak image of a table, in numpy.
    table = np.array([[0, 0, 20.3, 15.6, 50, 3.0, 2.0, 0.5],
                      [0, 0, 24.0, 17.0, 30, 2.0, 4.0, 1.0],
                      [0, 0, 3.0, 30.0, 40, 2.5, 3.0, 0.2],
                      [0, 0, 40.0, 5.0, 99, 2.0, 1.0, 9.0]], np.float32)
    save_raw("fittable4x8.raw", table)
    W, H = 48, 36
    q = table[table[:, 7] < 2.0]
    base = float(np.float32(q[:, 6].mean()))
    model = np.full((H, W), base, np.float64)
    for x0, y0, A_, s_, b_ in q[:, 2:7].astype(float):
        for y in range(max(0, near(y0 - 2 * s_)), min(H - 1, near(y0 + 2 * s_)) + 1):
            for x in range(max(0, near(x0 - 2 * s_)), min(W - 1, near(x0 + 2 * s_)) + 1):
                r2 = (x - x0) ** 2 + (y - y0) ** 2
                if r2 <= 4 * s_ * s_:
                    model[y, x] += max(0.0, A_ * math.exp(-r2 / s_ ** 2) + b_ - base)
    save_raw("fittedpeaks48x36.raw", np.maximum(model, 0))


def peak_files():
    """The three peak files of three peaks, byte for byte, written with struct and % formats."""
    import struct
    peaks = [(64.0, 32.0, 5.5), (10.25, 100.5, 7.0), (200.0, 3.0, 1.0)]
    f32 = lambda v: struct.unpack("<f", struct.pack("<f", v))[0]
    text = "X\tY\tIntensity\n" + "".join("%f\t%f\t%f\n" % p for p in peaks)
    with open(os.path.join(OUT, "peaks_form1.txt"), "w", newline="") as f:
        f.write(text)
    # A 256 x 128 image of 0.2 nm per pixel, no selection: 2 Å per pixel.
    W, H, s = 256.0, 128.0, f32(f32(0.2) * 10)
    body = "peaks.at\n1\n%f %f 1.0 90.0 90.0 90.0\n2.0\n0 0 1\n1 1\n%d 1\n" % (s * W, s * H, len(peaks))
    for x, y, v in peaks:
        body += "1 Cu %f %f 0.0 0.5 1.0\n" % (f32(x / W), 1.0 - f32(f32(y) / H))
    body += "CM300 0.6 30.0 0.2\n800.0\n0.0 0.0\n10.0\nNO\n-400.0\n1.25\n 0.0 0.0 0.0 0.0\nx,y,z\n1\n0.0"
    with open(os.path.join(OUT, "peaks_form2.at"), "w", newline="") as f:
        f.write(body)
    # The selection (16, 8) to (144, 72): centred on it.
    left, top, w, h = 16.0, 8.0, 128.0, 64.0
    raw = b"".join(struct.pack("<f", x - left - w / 2) for x, y, v in peaks)
    raw += b"".join(struct.pack("<f", h / 2 - (y - top)) for x, y, v in peaks)
    raw += b"".join(struct.pack("<f", v) for x, y, v in peaks)
    with open(os.path.join(OUT, "peaks_form3.bin"), "wb") as f:
        f.write(raw)


if __name__ == "__main__":
    main()
    peak_files()
