#!/usr/bin/env python3
"""Writes a focal series of a crystal lattice (numpy, tifffile), for the tests of the series
alignment in the focal-series reconstruction.

A square cell of 3.905 A (or --cell "a,b", a rectangle) with two atom columns, a strong one at
the corner and a weaker one at the centre, as a weak phase-and-amplitude object
exp((-0.05 + 0.6i) V) (V: Gaussian columns of 0.35 A, peak 1 and 0.5, or --columns "p1,p2")
sampled on 256 x 256 pixels of 0.2 A (or --size), imaged at 300 kV with Cs 0 at eleven foci
-200 ... +200 A (or from --first-focus) in steps of 40 A through an objective aperture of 1.5/A,
no partial coherence, with 0.5 % noise (or --noise, a fraction; seeded, --seed). With --vacancy
the corner column nearest the field's centre is taken out: the specimen is no longer periodic, and
the vacancy's place is written to vacancy.txt ("x y" in pixels of the first image). Through Gaussian
focus the lattice's contrast reverses, which is what misleads an alignment of each image to its
neighbour; two columns of nearly one weight make the half-cell diagonal a pseudo-translation.

Without --drift every image is in register with the exit wave. With --drift "dx,dy dx,dy ..."
(pixels, one pair per image, fractions allowed) the specimen under image k has moved by
(dx, dy): its content lies dx pixels to the right and dy rows down, cyclically, as numpy.roll
moves it for whole pixels (the shift is a phase ramp on the exit wave's transform).

Usage: make_lattice_focal_series.py OUTPUT_FOLDER [--size N] [--noise F] [--drift "dx,dy ..."]
       [--cell "a,b"] [--columns "p1,p2"] [--first-focus Z] [--seed N] [--vacancy]
Writes lattice_001.tif ... lattice_011.tif (float32 intensities) and truth.c64 (the exit wave
under the first image, limited to the aperture, complex64, row by row).
"""
import argparse
import os

import numpy as np
import tifffile

S = 0.2                   # A per pixel
KV = 300.0
APERTURE = 1.5            # 1/A
STEP = 40.0               # A
COUNT = 11


def wavelength(kv):
    v = 1000.0 * kv
    return 12.263652 / np.sqrt(v * (1.0 + 0.0009785025 * kv))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out")
    parser.add_argument("--size", type=int, default=256)
    parser.add_argument("--noise", type=float, default=0.005)
    parser.add_argument("--drift", default="")
    parser.add_argument("--cell", default="3.905,3.905")
    parser.add_argument("--columns", default="1,0.5")
    parser.add_argument("--first-focus", type=float, default=-200.0)
    parser.add_argument("--seed", type=int, default=20261217)
    parser.add_argument("--vacancy", action="store_true")
    args = parser.parse_args()
    n = args.size
    cell = [float(v) for v in args.cell.split(",")]
    columns = [float(v) for v in args.columns.split(",")]
    foci = args.first_focus + STEP * np.arange(COUNT)
    drift = [tuple(float(v) for v in pair.split(",")) for pair in args.drift.split()]
    if not drift:
        drift = [(0.0, 0.0)] * COUNT
    if len(drift) != COUNT:
        parser.error("--drift needs %d pairs" % COUNT)
    rng = np.random.default_rng(args.seed)
    lam = wavelength(KV)
    x = np.arange(n) * S
    gx, gy = np.meshgrid(x, x)
    potential = np.zeros((n, n))
    # Columns at the corners (peak 1) and the centres (peak 0.5) of the cells, taking the nearest
    # image of each column so the sum is smooth inside the field of view.
    for (fx, fy), peak in (((0.0, 0.0), columns[0]), ((0.5, 0.5), columns[1])):
        dx = ((gx / cell[0] - fx + 0.5) % 1.0 - 0.5) * cell[0]
        dy = ((gy / cell[1] - fy + 0.5) % 1.0 - 0.5) * cell[1]
        r2 = dx * dx + dy * dy
        potential += peak * np.exp(-r2 / (2 * 0.35 ** 2))
    vacancy = None
    if args.vacancy:
        # The corner column nearest the centre of the field, taken out where it lies.
        centre = 0.5 * n * S
        vx, vy = round(centre / cell[0]) * cell[0], round(centre / cell[1]) * cell[1]
        potential -= columns[0] * np.exp(-((gx - vx) ** 2 + (gy - vy) ** 2) / (2 * 0.35 ** 2))
        vacancy = (vx / S, vy / S)
    wave = np.exp((-0.05 + 0.6j) * potential)
    g = np.fft.fftfreq(n, d=S)
    qx, qy = np.meshgrid(g, g)
    q2 = qx ** 2 + qy ** 2
    aperture = (q2 <= APERTURE ** 2).astype(float)
    spectrum = np.fft.fft2(wave) * aperture
    u = np.fft.fftfreq(n)  # cycles per pixel

    def moved(d):
        ux, uy = np.meshgrid(u, u)
        return spectrum * np.exp(-2j * np.pi * (ux * d[0] + uy * d[1]))

    os.makedirs(args.out, exist_ok=True)
    if vacancy is not None:
        with open(os.path.join(args.out, "vacancy.txt"), "w") as f:
            f.write("%.4f %.4f\n" % (vacancy[0] + drift[0][0], vacancy[1] + drift[0][1]))
    np.fft.ifft2(moved(drift[0])).astype(np.complex64).tofile(os.path.join(args.out, "truth.c64"))
    for k, z in enumerate(foci):
        chi = np.pi * lam * z * q2
        image = np.abs(np.fft.ifft2(moved(drift[k]) * np.exp(-1j * chi))) ** 2
        image *= 1.0 + args.noise * rng.standard_normal(image.shape)
        tifffile.imwrite(os.path.join(args.out, "lattice_%03d.tif" % (k + 1)), image.astype(np.float32))


if __name__ == "__main__":
    main()
