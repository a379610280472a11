#!/usr/bin/env python3
"""Writes the focal-series fixtures of the reconstruction tests (numpy, tifffile).

A 32 x 32 object exp(-0.1 a + 0.5 i p) of band-limited random fields a and p, imaged at seven
foci -400 ... 400 A (300 kV, Cs 0.6 mm, objective aperture 1.5/A, no partial coherence,
0.2 A per pixel) with 1 % noise. Written to tests/data/reconstruction/focal_series/:
  img_001.tif ... img_007.tif   float32 intensities (tifffile)
  truth.c64                     the true wave limited to the aperture, complex64, row by row
"""
import os
import numpy as np
import tifffile

N, S = 32, 0.2
KV, CS_MM, APERTURE = 300.0, 0.6, 1.5
FOCI = np.linspace(-400.0, 400.0, 7)

def wavelength(kv):
    v = 1000.0 * kv
    return 12.263652 / np.sqrt(v * (1.0 + 0.0009785025 * kv))

def main():
    rng = np.random.default_rng(20261214)
    lam = wavelength(KV)
    cs = CS_MM * 1.0e7
    g = np.fft.fftfreq(N, d=S)
    gx, gy = np.meshgrid(g, g)
    q2 = gx ** 2 + gy ** 2

    def field():
        f = np.fft.fft2(rng.standard_normal((N, N))) * np.exp(-q2 / (2 * 0.35 ** 2))
        r = np.real(np.fft.ifft2(f))
        return (r - r.min()) / (r.max() - r.min())

    a, p = field(), field()
    wave = np.exp(-0.1 * a + 0.5j * p)
    spectrum = np.fft.fft2(wave)
    aperture = (q2 <= APERTURE ** 2).astype(float)
    out = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "reconstruction", "focal_series")
    os.makedirs(out, exist_ok=True)
    truth = np.fft.ifft2(spectrum * aperture).astype(np.complex64)
    truth.tofile(os.path.join(out, "truth.c64"))
    for k, z in enumerate(FOCI):
        chi = np.pi * lam * z * q2 + 0.5 * np.pi * cs * lam ** 3 * q2 ** 2
        psi = np.fft.ifft2(spectrum * aperture * np.exp(-1j * chi))
        image = np.abs(psi) ** 2
        image = image * (1.0 + 0.01 * rng.standard_normal(image.shape))
        tifffile.imwrite(os.path.join(out, "img_%03d.tif" % (k + 1)), image.astype(np.float32))

if __name__ == "__main__":
    main()
