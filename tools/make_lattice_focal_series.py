#!/usr/bin/env python3
"""Writes a drift-free focal series of a crystal lattice (numpy, tifffile), for the tests of the
series alignment in the focal-series reconstruction.

A square cell of 3.905 A with two atom columns, a strong one at the corner and a weaker one at
the centre, as a weak phase-and-amplitude object exp((-0.05 + 0.6i) V) (V: Gaussian columns of
0.35 A, peak 1 and 0.5) sampled on 256 x 256 pixels of 0.2 A, imaged at 300 kV with Cs 0 at
eleven foci -200 ... +200 A in steps of 40 A through an objective aperture of 1.5/A, no partial
coherence, with 0.5 % noise (seeded). There is no drift: every image is in register with the
exit wave. Through Gaussian focus the lattice's contrast reverses, which is what misleads an
alignment of each image to its neighbour.

Usage: make_lattice_focal_series.py OUTPUT_FOLDER
Writes lattice_001.tif ... lattice_011.tif (float32 intensities) and truth.c64 (the exit wave
limited to the aperture, complex64, row by row).
"""
import os
import sys

import numpy as np
import tifffile

N, S = 256, 0.2           # pixels, A per pixel
CELL = 3.905              # A
KV = 300.0
APERTURE = 1.5            # 1/A
FOCI = np.arange(-200.0, 200.0 + 1, 40.0)


def wavelength(kv):
    v = 1000.0 * kv
    return 12.263652 / np.sqrt(v * (1.0 + 0.0009785025 * kv))


def main(out):
    rng = np.random.default_rng(20261217)
    lam = wavelength(KV)
    x = np.arange(N) * S
    gx, gy = np.meshgrid(x, x)
    potential = np.zeros((N, N))
    # Columns at the corners (peak 1) and the centres (peak 0.5) of the cells, taking the nearest
    # image of each column so the sum is smooth inside the field of view.
    for (fx, fy), peak in (((0.0, 0.0), 1.0), ((0.5, 0.5), 0.5)):
        dx = (gx / CELL - fx + 0.5) % 1.0 - 0.5
        dy = (gy / CELL - fy + 0.5) % 1.0 - 0.5
        r2 = (dx * dx + dy * dy) * CELL * CELL
        potential += peak * np.exp(-r2 / (2 * 0.35 ** 2))
    wave = np.exp((-0.05 + 0.6j) * potential)
    g = np.fft.fftfreq(N, d=S)
    qx, qy = np.meshgrid(g, g)
    q2 = qx ** 2 + qy ** 2
    aperture = (q2 <= APERTURE ** 2).astype(float)
    spectrum = np.fft.fft2(wave) * aperture
    os.makedirs(out, exist_ok=True)
    np.fft.ifft2(spectrum).astype(np.complex64).tofile(os.path.join(out, "truth.c64"))
    for k, z in enumerate(FOCI):
        chi = np.pi * lam * z * q2
        image = np.abs(np.fft.ifft2(spectrum * np.exp(-1j * chi))) ** 2
        image *= 1.0 + 0.005 * rng.standard_normal(image.shape)
        tifffile.imwrite(os.path.join(out, "lattice_%03d.tif" % (k + 1)), image.astype(np.float32))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
