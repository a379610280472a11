#!/usr/bin/env python3
"""Reference arrays of the five Fourier masks for tests/image/FourierMaskArraysTest.cpp.

Writes tests/data/image/fourier_mask_fixtures.txt. Each array is built by scanning display
pixels and writing them (and their point mirrors) as the masks are defined, independently of
the program's per-element evaluation:
  - display pixel (x, y) has the offset (h, k) = (x - cx, y - cy), cx = W // 2, cy = H // 2;
  - centred storage: element (x, y); the mirror of a pixel is (2cx - x, 2cy - y), written only
    where it lies in the array; FFT order: element (h mod W, k mod H) for every offset with
    |h| <= W // 2 and |k| <= H // 2 (the Nyquist offsets +-W/2 share an element);
  - overlapping writes keep the larger pass value; values outside the array are never folded in;
  - soft edges: cos(pi t / 2w) beyond a disc's rim (spot, lattice), cos^2 beyond the band's
    circles, for 0 < t <= w (the band's edges strictly inside), 0 beyond;
  - near(x) = sign(x) floor(|x| + 0.5).
Only pass masks are stored: a stop mask is 1 minus the pass mask. Runs of equal values are
written "v*n".

Run with numpy: python3 tools/make_fourier_mask_fixtures.py
"""
import math
import os

import numpy as np


def near(x):
    return int(math.copysign(math.floor(abs(x) + 0.5), x))


class Grid:
    def __init__(self, w, h, fft):
        self.w, self.h, self.fft = w, h, fft
        self.cx, self.cy = w // 2, h // 2
        self.a = np.zeros((h, w))

    def offsets(self):
        """Every display offset that lies in the array."""
        if self.fft:
            hs = range(-(self.w // 2), self.w // 2 + 1)
            ks = range(-(self.h // 2), self.h // 2 + 1)
        else:
            hs = range(-self.cx, self.w - self.cx)
            ks = range(-self.cy, self.h - self.cy)
        for k in ks:
            for h in hs:
                yield h, k

    def inside(self, h, k):
        if self.fft:
            return abs(h) <= self.w // 2 and abs(k) <= self.h // 2
        return 0 <= h + self.cx < self.w and 0 <= k + self.cy < self.h

    def put(self, h, k, v, mate=False):
        if not self.inside(h, k):
            return
        self._put(h, k, v)
        if mate:
            if self.fft:
                self._put(-h, -k, v)
            elif self.inside(-h, -k):
                self._put(-h, -k, v)

    def _put(self, h, k, v):
        if self.fft:
            i, j = h % self.w, k % self.h
        else:
            i, j = h + self.cx, k + self.cy
        self.a[j, i] = max(self.a[j, i], v)


def disc(d, r, w):
    if d * d <= r * r:
        return 1.0
    if w > 0 and r < d <= r + w:
        return min(1.0, max(0.0, math.cos(math.pi / (2 * w) * (d - r))))
    return 0.0


def spot(g, u, r, w, one_sided=False):
    ph, pk = near(g.cx + u[0]) - g.cx, near(g.cy + u[1]) - g.cy
    n = math.ceil(r + w)
    for k in range(pk - n, pk + n + 1):
        for h in range(ph - n, ph + n + 1):
            g.put(h, k, disc(math.hypot(h - ph, k - pk), r, w), mate=not one_sided)


def circle(g, r1, r2, w):
    if r1 < 3:
        r1 = 0.0
    for h, k in g.offsets():
        d = math.hypot(h, k)
        v = 0.0
        if r1 <= d <= r2:
            v = 1.0
        elif w > 0 and max(r1 - w, 0) < d < r1:
            v = math.cos(math.pi / (2 * w) * (r1 - d)) ** 2
        elif w > 0 and r2 < d < r2 + w:
            v = math.cos(math.pi / (2 * w) * (d - r2)) ** 2
        g.put(h, k, v)


def lattice(g, a, b, r, w):
    la, lb = math.hypot(*a), math.hypot(*b)
    cos_g = (a[0] * b[0] + a[1] * b[1]) / (la * lb)
    sin_g = math.sqrt(1 - cos_g * cos_g)
    rho = math.hypot(g.cx, g.cy)
    ni, nj = near(rho / (la * sin_g)), near(rho / (lb * sin_g))
    n = math.ceil(r + w)
    for i in range(-ni, ni + 1):
        for j in range(-nj, nj + 1):
            px = g.cx + near(a[0] * i + b[0] * j)
            py = g.cy + near(a[1] * i + b[1] * j)
            if not (n < px < math.trunc(2 * g.cx - n) and n < py < math.trunc(2 * g.cy - n)):
                continue
            for y in range(py - n, py + n + 1):
                for x in range(px - n, px + n + 1):
                    g.put(x - g.cx, y - g.cy, disc(math.hypot(x - px, y - py), r, w))


def lines(g, d, s, count, width):
    """Every line j = -N ... N tried, distances across the lines as defined for the three cases."""
    spacing = math.hypot(*s) / count
    rho = math.hypot(g.cx, g.cy)
    big_n = near(rho / spacing + 1)
    for h, k in g.offsets():
        on = False
        for j in range(-big_n, big_n + 1):
            px, py = j * s[0] / count, j * s[1] / count
            if d[0] == 0:
                dist2 = (px - h) ** 2
            elif d[1] == 0:
                dist2 = (py - k) ** 2
            else:
                m = d[1] / d[0]
                bj = py - m * px
                xf = (h + m * k - m * bj) / (1 + m * m)
                yf = bj + m * xf
                dist2 = (xf - h) ** 2 + (yf - k) ** 2
            if dist2 <= width * width * 0.25:
                on = True
                break
        g.put(h, k, 1.0 if on else 0.0)


def cross(ax, ay, bx, by):
    return ax * by - ay * bx


def wedge(g, a1, a2):
    c = cross(*a1, *a2)
    for h, k in g.offsets():
        if (h, k) == (0, 0):
            continue
        if c == 0:
            inside = a1[0] * a2[0] + a1[1] * a2[1] < 0 or (cross(*a1, h, k) == 0 and a1[0] * h + a1[1] * k > 0)
        else:
            s = 1 if c > 0 else -1
            inside = s * cross(*a1, h, k) >= 0 and s * cross(h, k, *a2) >= 0
        if inside:
            g.put(h, k, 1.0, mate=True)


def runs(values):
    """Runs of equal values as "v*n" (a single value as "v")."""
    out, i = [], 0
    while i < len(values):
        j = i
        while j < len(values) and values[j] == values[i]:
            j += 1
        text = "%.7g" % values[i]
        out.append(text if j - i == 1 else f"{text}*{j - i}")
        i = j
    return out


def main():
    out = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "image", "fourier_mask_fixtures.txt")
    cases = []
    for (w, h) in ((64, 64), (63, 65)):
        for fft in (False, True):
            for edge in (0, 3):
                g = Grid(w, h, fft); spot(g, (5, -7), 4.6, edge); cases.append(("spot", edge, g))
                g = Grid(w, h, fft); circle(g, 6, 14, edge); cases.append(("circle", edge, g))
                g = Grid(w, h, fft); lattice(g, (13, 2), (-3, 11), 2.5, edge); cases.append(("lattice", edge, g))
            g = Grid(w, h, fft); lines(g, (16, -8), (-3.1, -6.3), 1, 2.5); cases.append(("line", 0, g))
            g = Grid(w, h, fft); wedge(g, (16, -8), (8, -16)); cases.append(("wedge", 0, g))
    with open(out, "w") as f:
        f.write("# Generated by tools/make_fourier_mask_fixtures.py (NumPy); do not edit.\n")
        f.write("# kind edge width height fft, then the pass mask row by row in element order, runs as v*n\n")
        for kind, edge, g in cases:
            f.write(f"{kind} {edge} {g.w} {g.h} {int(g.fft)}\n")
            f.write(" ".join(runs(g.a.ravel())) + "\n")


if __name__ == "__main__":
    main()
