#!/usr/bin/python3
"""Writes the fixtures of the geometric phase tests into tests/data/gpa/.

Lattice images (numpy): I(r) = sum over g of cos(2 pi g.(r - u(r))), r = (x, y) in pixels with
rows growing downwards, measured from the centre pixel (nx/2, ny/2), u = E r a homogeneous
displacement field. Reflections in cycles per pixel. The pixels are stored as little-endian
int16, value = round(I * 8000), in <case>.i16; lattice.txt lists for each case
  name nx ny g1x g1y g2x g2y Exx Exy Eyx Eyy
where Exy = d ux / d y (image coordinates, rows down). The expected phases, displacements and
strains follow from g and E in closed form; the tests compute them.

Unwrapping: a smooth phase on 80 x 80 pixels (neighbour steps at most 0.3 rad, about six
turns), wrapped into [-pi, pi) (unwrap_wrapped.f32, float32, rows of 80) and unwrapped by
skimage.restoration.unwrap_phase (unwrap_skimage.f32), which the path-following unwrapper must
match up to a constant multiple of 2 pi. unwrap_1d.txt: a wrapped random walk and its
numpy.unwrap with discont = 2 pi - t for t = pi in float32 (the threshold pi, where both rules
give each step wrapped into [-pi, pi]), one row per line: the wrapped values, then the reference.

Run from the repository root: /usr/bin/python3 tools/make_gpa_fixtures.py
Needs python3-numpy and python3-skimage.
"""
import os

import numpy as np
from skimage.restoration import unwrap_phase

out = "tests/data/gpa"
os.makedirs(out, exist_ok=True)

strain = (0.010, 0.004 + 0.003, 0.004 - 0.003, -0.006)  # exx, exy + w, exy - w, eyy
w = 0.003
rotation = (np.cos(w) - 1, np.sin(w), -np.sin(w), np.cos(w) - 1)  # rigid turn by w
axes = ((1 / 8, 0.0), (0.0, 1 / 8))
oblique = ((1 / 8, 1 / 16), (-1 / 16, 1 / 8))

cases = []
for nx, ny in ((128, 128), (128, 64)):
    for pair_name, pair in (("axes", axes), ("oblique", oblique)):
        for e_name, e in (("strain", strain), ("rotation", rotation)):
            if pair_name == "oblique" and e_name == "rotation":
                continue
            cases.append((f"{pair_name}_{e_name}_{nx}x{ny}", nx, ny, pair, e))

lines = ["# name nx ny g1x g1y g2x g2y Exx Exy Eyx Eyy (tools/make_gpa_fixtures.py)"]
for name, nx, ny, pair, e in cases:
    y, x = np.mgrid[0:ny, 0:nx].astype(np.float64)
    x -= nx // 2
    y -= ny // 2
    ux = e[0] * x + e[1] * y
    uy = e[2] * x + e[3] * y
    image = np.zeros((ny, nx))
    for gx, gy in pair:
        image += np.cos(2 * np.pi * (gx * (x - ux) + gy * (y - uy)))
    np.round(image * 8000).astype("<i2").tofile(f"{out}/{name}.i16")
    lines.append(f"{name} {nx} {ny} {pair[0][0]!r} {pair[0][1]!r} {pair[1][0]!r} {pair[1][1]!r} "
                 + " ".join(repr(float(v)) for v in e))
with open(f"{out}/lattice.txt", "w") as f:
    f.write("\n".join(lines) + "\n")

n = 80
y, x = np.mgrid[0:n, 0:n].astype(np.float64)
smooth = 0.24 * (x + y) + 0.6 * np.sin(2 * np.pi * x / n) * np.cos(2 * np.pi * y / n)
assert np.abs(np.diff(smooth, axis=0)).max() <= 0.3 and np.abs(np.diff(smooth, axis=1)).max() <= 0.3
wrapped = (np.angle(np.exp(1j * smooth))).astype(np.float32)
unwrapped = unwrap_phase(wrapped.astype(np.float64)).astype(np.float32)
wrapped.astype("<f4").tofile(f"{out}/unwrap_wrapped.f32")
unwrapped.astype("<f4").tofile(f"{out}/unwrap_skimage.f32")

rng = np.random.default_rng(7)
walk = np.cumsum(rng.uniform(-2.5, 2.5, 200)).astype(np.float32)
wrapped1 = np.angle(np.exp(1j * walk.astype(np.float64))).astype(np.float32)
with open(f"{out}/unwrap_1d.txt", "w") as f:
    f.write(" ".join(repr(float(v)) for v in wrapped1) + "\n")
    discont = float(np.float32(2 * np.pi) - np.float32(np.pi))
    ref = np.unwrap(wrapped1.astype(np.float64), discont=discont)
    f.write(" ".join(repr(float(v)) for v in ref) + "\n")
print("wrote", len(cases), "lattice images and the unwrapping references to", out)
