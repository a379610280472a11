#!/usr/bin/python3
"""Writes tests/data/refinement/matching.txt, the reference figures of the image-matching tests.

Lines are either "array NAME W H v..." (W x H float32 pixels, row after row; complex arrays hold
2 W H values, real and imaginary part interleaved) or "value NAME x". The figures are computed
here in float64 from their definitions:
  xcf       Pearson coefficient of the whole images; xcf_area over rows 3..8, columns 2..12
  template  skimage.feature.match_template maximum (the best coefficient over all placements)
  fmad, rmsd with the simulated image scaled onto the experiment's mean and standard deviation
  chi2      (e - (u s + v)) / w squared, summed and divided by n - nParams
  residual  per-pixel (e - s') / w over the whole image
  ftxcf     complex and amplitude coefficient of the numpy.fft.fft2 transforms over the half plane
  shift     skimage.registration.phase_cross_correlation of a numpy.roll copy (negated: the
            shift of the copy against the original)
  resampled scipy.ndimage.map_coordinates(order=1, mode='grid-wrap') of a 4 x 4 image at 8 x 8
Run from the repository root: /usr/bin/python3 tools/make_matching_fixtures.py
Needs python3-numpy, python3-scipy and python3-skimage.
"""
import os

import numpy as np
from scipy.ndimage import map_coordinates
from skimage.feature import match_template
from skimage.registration import phase_cross_correlation

out = "tests/data/refinement"
os.makedirs(out, exist_ok=True)
rng = np.random.default_rng(61)
lines = []


def array(name, a):
    a = np.asarray(a)
    h, w = a.shape
    if np.iscomplexobj(a):
        flat = np.empty(2 * a.size, dtype=np.float32)
        flat[0::2] = a.real.ravel()
        flat[1::2] = a.imag.ravel()
    else:
        flat = a.astype(np.float32).ravel()
    lines.append(f"array {name} {w} {h} " + " ".join(repr(float(v)) for v in flat))


def value(name, x):
    lines.append(f"value {name} {float(x)!r}")


def xcf(a, b):
    a = a - a.mean()
    b = b - b.mean()
    return (a * b).sum() / np.sqrt((a * a).sum() * (b * b).sum())


def scaled(e, s):
    c = e.std() / s.std()
    return c * s + (e.mean() - s.mean() * c)


def chi2(e, s, sigma, area, nparams):
    u = e.std() / s.std()
    v = e.mean() - s.mean() * u
    w = np.full(e.shape, 0.1 * e.std()) if sigma is None else np.where(sigma > 0.01, sigma, 1.0)
    r = ((e - (u * s + v)) / w)[area]
    return (r * r).sum() / (r.size - nparams)


# A real pair 16 x 12 and a standard-deviation image with pixels at, below and above 0.01.
h, w = 12, 16
exp = rng.normal(5.0, 2.0, (h, w)).astype(np.float32)
sim = (0.7 * exp + rng.normal(0, 0.8, (h, w)) + 3).astype(np.float32)
sigma = rng.uniform(0.2, 1.5, (h, w)).astype(np.float32)
sigma[0, :4] = [0.01, 0.005, 0.0, 0.02]
e, s = exp.astype(np.float64), sim.astype(np.float64)
sg = sigma.astype(np.float64)
array("exp", exp)
array("sim", sim)
array("sigma", sigma)
area = (slice(3, 9), slice(2, 13))  # fractions (0.25, 0.125, 0.75, 0.8125) of 12 rows, 16 columns
value("xcf", xcf(e, s))
value("xcf_area", xcf(e[area], s[area]))
value("fmad", np.abs(e - scaled(e, s)).sum() / np.abs(e).sum())
value("fmad_area", np.abs(e - scaled(e, s))[area].sum() / np.abs(e)[area].sum())
value("rmsd", np.sqrt(((e - scaled(e, s)) ** 2).mean()))
value("rmsd_area", np.sqrt(((e - scaled(e, s))[area] ** 2).mean()))
whole = (slice(None), slice(None))
value("chi2", chi2(e, s, None, whole, 0))
value("chi2_sigma", chi2(e, s, sg, whole, 0))
value("chi2_sigma_area_p3", chi2(e, s, sg, area, 3))
array("residual", (e - scaled(e, s)) / np.where(sg > 0.01, sg, 1.0))

# Template search: a 6 x 5 template against a 20 x 16 image.
big = rng.normal(0, 1, (16, 20)).astype(np.float32)
tmpl = (big[7:12, 9:15] * 1.5 + rng.normal(0, 0.3, (5, 6))).astype(np.float32)
array("search", big)
array("template", tmpl)
value("template_best", match_template(big.astype(np.float64), tmpl.astype(np.float64)).max())

# A complex pair 8 x 8: chi-square and coefficient of the parts.
ce = (rng.normal(0, 1, (8, 8)) + 1j * rng.normal(2, 1, (8, 8))).astype(np.complex64)
cs = (0.5 * ce + (rng.normal(0, 0.4, (8, 8)) + 1j * rng.normal(0, 0.4, (8, 8)))).astype(np.complex64)
array("cexp", ce)
array("csim", cs)
cer, csr = ce.astype(np.complex128), cs.astype(np.complex128)
value("cxcf", 0.5 * (xcf(cer.real, csr.real) + xcf(cer.imag, csr.imag)))
value("cchi2", chi2(cer.real, csr.real, None, whole, 0) + chi2(cer.imag, csr.imag, None, whole, 0))

# Fourier-space coefficients of a smooth 32 x 32 image and of a rolled copy.
n = 32
yy, xx = np.mgrid[0:n, 0:n]
smooth = (3 * np.cos(2 * np.pi * (2 * xx + yy) / n) + 2 * np.sin(2 * np.pi * (xx - 3 * yy) / n + 0.4)
          + 4 * np.cos(2 * np.pi * xx / n + 1.0) + 3.5 * np.cos(2 * np.pi * yy / n - 0.7)
          + rng.normal(0, 0.2, (n, n))).astype(np.float32)
rolled = np.roll(smooth, (-3, 5), axis=(0, 1))  # 5 columns right, 3 rows up
array("smooth", smooth)
array("rolled", rolled)
A = np.fft.fft2(smooth.astype(np.float64)).ravel()
B = np.fft.fft2(rolled.astype(np.float64)).ravel()
half = [k for k in range(1, A.size // 2) if not (n // 2 <= k <= n - 1)]
Ah, Bh = A[half], B[half]
norm = np.sqrt((abs(Ah) ** 2).sum() * (abs(Bh) ** 2).sum())
value("ftxcf_exact", (Ah.real * Bh.real + Ah.imag * Bh.imag).sum() / norm)
value("ftxcf_amplitude", (abs(Ah) * abs(Bh)).sum() / norm)
shift, _, _ = phase_cross_correlation(smooth, rolled)
value("shift_x", -shift[1])
value("shift_y", -shift[0])

# Bilinear resampling 4 x 4 to 8 x 8 with periodic edges.
small = rng.normal(0, 1, (4, 4)).astype(np.float32)
rows, cols = np.mgrid[0:8, 0:8] * 0.5
array("small", small)
array("resampled", map_coordinates(small.astype(np.float64), [rows, cols], order=1, mode="grid-wrap"))

with open(os.path.join(out, "matching.txt"), "w") as f:
    f.write("\n".join(lines) + "\n")
