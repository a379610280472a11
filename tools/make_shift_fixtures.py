#!/usr/bin/python3
"""Writes the image-shift fixtures of tests/data/reconstruction/shifts/.

A 128 x 128 smooth image (a fixed sum of Gaussian blobs over smoothed noise, seed 7) and copies
of it whose content is moved by whole and fractional amounts with scipy.ndimage.fourier_shift
(an exact periodic shift by the Fourier shift theorem). Each file is raw little-endian float32.
shifts.txt lists, per moved copy, the file, the shift applied (dx to the right, dy down the rows)
and what scikit-image's phase_cross_correlation(base, moved, upsample_factor=20) measures,
turned into the same convention: (dx, dy) = (-column, -row) of its answer.

Run by hand from the repository's top folder with Debian's python3-scipy and python3-skimage:
/usr/bin/python3 tools/make_shift_fixtures.py
"""

import pathlib

import numpy as np
from scipy import ndimage
from skimage.registration import phase_cross_correlation

SHIFTS = [(3, 2), (3.3, -2.6), (-7.5, 0.25), (0.4, 0.1), (12.2, -9.7)]


def base_image():
    rng = np.random.default_rng(7)
    n = 128
    y, x = np.mgrid[0:n, 0:n].astype(np.float64)
    image = ndimage.gaussian_filter(rng.standard_normal((n, n)), 3.0, mode="wrap") * 4.0
    for _ in range(12):
        cx, cy, s, a = rng.uniform(0, n), rng.uniform(0, n), rng.uniform(2, 6), rng.uniform(0.5, 2)
        dx = (x - cx + n / 2) % n - n / 2
        dy = (y - cy + n / 2) % n - n / 2
        image += a * np.exp(-(dx * dx + dy * dy) / (2 * s * s))
    return image + 10.0


def main():
    folder = pathlib.Path("tests/data/reconstruction/shifts")
    folder.mkdir(parents=True, exist_ok=True)
    base = base_image()
    base.astype("<f4").tofile(folder / "base.f32")
    lines = ["# file dx dy measured_dx measured_dy (pixels; dx right, dy down)"]
    for k, (dx, dy) in enumerate(SHIFTS):
        moved = np.real(np.fft.ifft2(ndimage.fourier_shift(np.fft.fft2(base), (dy, dx))))
        name = "moved_%d.f32" % k
        moved.astype("<f4").tofile(folder / name)
        found, _, _ = phase_cross_correlation(base, moved, upsample_factor=20)
        lines.append("%s %g %g %.3f %.3f" % (name, dx, dy, -found[1], -found[0]))
    (folder / "shifts.txt").write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
