#!/usr/bin/env python3
"""Focal series of known objects for the transport-of-intensity and Schiske-filter tests.

Writes raw little-endian float32 images to tests/data/reconstruction/:

- tie_1.f32, tie_2.f32, tie_3.f32: the intensities |psi_z|^2 of a 64 x 64 wave a e^{i phi}
  (0.5 A pixels, 300 kV) propagated exactly by exp(-i pi lambda z q^2) to z = -100, 0, +100 A.
  phi is a 0.3 rad Gaussian bump, a has a 30 % Gaussian absorption dip elsewhere.
  tie_phase.f32 holds phi, tie_flat_1..3.f32 the same series with a uniform amplitude.
- shk_1.f32 .. shk_7.f32: linear images 1 + IFFT(2 sigma E sin(chi) V^) of a weak object
  (projected potential V, 64 x 64, 0.5 A, 300 kV, Cs 1 mm, focus spread 30 A, aperture 1.2/A)
  at the foci -300 .. +300 A in 100 A steps; shk_potential.f32 holds the potential the filter
  gives back, IFFT[V^ sum T^2 / (sum T^2 + eps)] with eps = 0.01 and the aperture.
- shm_1.f32 .. shm_3.f32: a weak object of 120 random atoms (128 x 128) at -200, 0, +200 A, image 2 taken of the
  object moved by (1.5, -2) pixels (content at x + 1.5, y - 2).

Run with /usr/bin/python3 tools/make_tie_fixtures.py from the repository root."""
import os
import numpy as np

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "reconstruction")
KV = 300.0
LAMBDA = 12.263652 / np.sqrt(1000 * KV * (1 + 0.0009785025 * KV))


def freqs(n, d):
    q = np.fft.fftfreq(n, d)
    qx, qy = np.meshgrid(q, q)
    return qx, qy


def gauss(n, d, cx, cy, s):
    x = (np.arange(n) - cx) * d
    y = (np.arange(n) - cy) * d
    X, Y = np.meshgrid(x, y)
    return np.exp(-(X * X + Y * Y) / (2 * s * s))


def save(name, a):
    np.asarray(a, dtype="<f4").tofile(os.path.join(OUT, name))


def tie_series():
    n, d = 64, 0.5
    phi = 0.3 * gauss(n, d, 28, 34, 3.0)
    amp = 1 - 0.3 * gauss(n, d, 40, 24, 3.0)
    qx, qy = freqs(n, d)
    q2 = qx * qx + qy * qy
    for name, a in (("tie", amp), ("tie_flat", np.ones_like(amp))):
        wave = np.fft.fft2(a * np.exp(1j * phi))
        for k, z in enumerate((-100.0, 0.0, 100.0)):
            psi = np.fft.ifft2(wave * np.exp(-1j * np.pi * LAMBDA * z * q2))
            save("%s_%d.f32" % (name, k + 1), np.abs(psi) ** 2)
    save("tie_phase.f32", phi)


def sigma():
    return 0.0208886 * LAMBDA * np.sqrt(1 + 0.00058886579 / LAMBDA**2)


def weak_object(n, d):
    v = 0
    for cx, cy, s, h in ((0.3, 0.4, 1.0, 8.0), (0.6, 0.55, 0.8, 6.0), (0.45, 0.75, 1.2, 5.0),
                         (0.75, 0.25, 0.9, 7.0), (0.2, 0.8, 0.7, 4.0)):
        v = v + h * gauss(n, d, cx * n, cy * n, s)
    return v


def transfer(n, d, z, cs=1.0e7, delta=30.0, aperture=1.2):
    qx, qy = freqs(n, d)
    q2 = qx * qx + qy * qy
    chi = np.pi * LAMBDA * z * q2 + np.pi / 2 * cs * LAMBDA**3 * q2 * q2
    e = np.exp(-0.5 * np.pi**2 * LAMBDA**2 * delta**2 * q2 * q2)
    return np.where(q2 <= aperture * aperture, e * np.sin(chi), 0.0)


def linear_image(v, d, z):
    n = v.shape[0]
    return 1 + np.real(np.fft.ifft2(2 * sigma() * transfer(n, d, z) * np.fft.fft2(v)))


def schiske_series():
    n, d = 64, 0.5
    v = weak_object(n, d)
    foci = [-300.0 + 100.0 * k for k in range(7)]
    s = 0
    for k, z in enumerate(foci):
        save("shk_%d.f32" % (k + 1), linear_image(v, d, z))
        s = s + transfer(n, d, z) ** 2
    qx, qy = freqs(n, d)
    inside = qx * qx + qy * qy <= 1.2 * 1.2
    save("shk_potential.f32", np.real(np.fft.ifft2(np.fft.fft2(v) * np.where(inside, s / (s + 0.01), 0))))


def textured_object(n, d):
    rng = np.random.default_rng(54)
    v = 0
    for _ in range(120):
        cx, cy = rng.uniform(0, n, 2)
        v = v + rng.uniform(3, 8) * gauss(n, d, cx, cy, rng.uniform(0.6, 1.2))
    return v


def schiske_moved_series():
    n, d = 128, 0.5
    v = textured_object(n, d)
    qx, qy = freqs(n, 1.0)
    # content at x + 1.5, y - 2: v_moved(x) = v(x - (1.5, -2))
    moved = np.real(np.fft.ifft2(np.fft.fft2(v) * np.exp(-2j * np.pi * (qx * 1.5 + qy * -2.0))))
    for k, (z, obj) in enumerate(((-200.0, v), (0.0, moved), (200.0, v))):
        save("shm_%d.f32" % (k + 1), linear_image(obj, d, z))


if __name__ == "__main__":
    tie_series()
    schiske_series()
    schiske_moved_series()
