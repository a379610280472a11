#!/usr/bin/env python3
"""Fixtures of the back-propagation tomography tests (run by hand; the outputs are committed).

tests/data/tomography/
  wave64.mrc           64 x 64 complex exit wave (mode 4, voxel 0.2 A): three Gaussian phase
                       columns of a weak phase object, psi = exp(i phi).
  wave64_modulus.f32   |psi(F0 + (j + 1) df) - 1| for j = 0 .. 7, F0 = 5, F1 = -15 A, 300 kV,
                       little-endian float32, section after section.
  wave64_phase.f32     arg(psi(F0 + (j + 1) df) - 1), the same layout.
  blobs32.f32          32^3 volume of separated Gaussian blobs (x fastest, then y, then z).
  blobs32_maxima.txt   "x y z" of every voxel equal to the 3 x 3 x 3 maximum filter of the volume
                       (scipy.ndimage.maximum_filter) and above 0.1, in z, y, x order.
"""
import os

import mrcfile
import numpy as np
from scipy import ndimage

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "tomography")


def wavelength(kv):
    # h c / sqrt(eU (2 m0 c^2 + eU)) [Å], CODATA 2018
    return 12398.419843320026 / np.sqrt(kv * 1e3 * (2 * 510998.95 + kv * 1e3))


def wave():
    n, s = 64, 0.2
    y, x = np.mgrid[0:n, 0:n].astype(np.float64)
    phi = np.zeros((n, n))
    for (cx, cy, a) in [(20.0, 22.0, 0.9), (41.0, 30.0, 0.6), (30.0, 45.0, 0.75)]:
        phi += a * np.exp(-((x - cx) ** 2 + (y - cy) ** 2) / (2 * 1.5 ** 2))
    psi = np.exp(1j * phi).astype(np.complex64)
    with mrcfile.new(os.path.join(OUT, "wave64.mrc"), overwrite=True) as m:
        m.set_data(psi.reshape(1, n, n))
        m.voxel_size = (s, s, s)
    f0, f1, sections, kv = 5.0, -15.0, 8, 300.0
    lam = wavelength(kv)
    df = (f1 - f0) / sections
    q = np.fft.fftfreq(n, d=s)
    q2 = q[None, :] ** 2 + q[:, None] ** 2
    start = np.fft.fft2(psi.astype(np.complex128)) * np.exp(1j * np.pi * lam * f0 * q2)
    mods, phases = [], []
    for j in range(sections):
        p = np.fft.ifft2(start * np.exp(1j * np.pi * lam * (j + 1) * df * q2)) - 1.0
        mods.append(np.abs(p))
        phases.append(np.angle(p))
    np.asarray(mods, dtype="<f4").tofile(os.path.join(OUT, "wave64_modulus.f32"))
    np.asarray(phases, dtype="<f4").tofile(os.path.join(OUT, "wave64_phase.f32"))
    with mrcfile.open(os.path.join(OUT, "wave64.mrc")) as m:
        assert m.data.shape == (1, n, n)


def blobs():
    n = 32
    z, y, x = np.mgrid[0:n, 0:n, 0:n].astype(np.float64)
    vol = np.zeros((n, n, n))
    centres = [(6, 7, 8, 1.0), (20, 9, 6, 0.8), (12, 22, 15, 0.9), (25, 24, 25, 0.7), (7, 16, 24, 0.6),
               (24, 6, 20, 0.85), (16, 14, 5, 0.75)]
    for (cx, cy, cz, a) in centres:
        vol += a * np.exp(-((x - cx) ** 2 + (y - cy) ** 2) / (2 * 1.3 ** 2) - (z - cz) ** 2 / (2 * 2.0 ** 2))
    vol = vol.astype(np.float32)
    vol.astype("<f4").tofile(os.path.join(OUT, "blobs32.f32"))
    peaks = (vol == ndimage.maximum_filter(vol, size=3, mode="nearest")) & (vol > 0.1)
    with open(os.path.join(OUT, "blobs32_maxima.txt"), "w") as f:
        for (k, j, i) in np.argwhere(peaks):
            f.write(f"{i} {j} {k}\n")


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    wave()
    blobs()
