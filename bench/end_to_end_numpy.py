#!/usr/bin/env python3
"""The end-to-end benchmark's yardstick: the steps of end_to_end_bench written as a user would
write them with numpy and scipy.fft (single precision, scipy.fft on the cores this process may
use), each timed in this one process. Prints one "name seconds" line per step.

GPA: a 4096² lattice of period 8 under a small homogeneous strain; its transform, the masked
inverse transform and wrapped phase of two reflections, and the strain maps exx, exy, eyy, e1, e2
from the sine of the phases' forward differences. Run twice: the first call and a warm one.
Gerchberg-Saxton: 20 measured amplitudes of 1024²; the set-up (q², aperture, the transfer
function of each focus, their power sum, the starting waves) on one core, then one iteration
(back-propagation to the exit plane, forward propagation, modulus replacement).
"""

import os
import sys
import time

import numpy as np
import scipy.fft

WORKERS = len(os.sched_getaffinity(0))
SIZE = 4096
G = 512  # both reflections 512 spectrum pixels from the centre
SIDE = 1024
IMAGES = 20


def lattice():
    x = np.arange(SIZE, dtype=np.float64)
    two_pi = 2 * np.pi
    row = np.cos(two_pi * x * (1 - 1e-3) / 8)
    column = np.cos(two_pi * x * (1 + 5e-4) / 8)
    return (row[np.newaxis, :] + column[:, np.newaxis]).astype(np.float32)


def phase_image(spectrum, gx, gy):
    n = SIZE
    # A circle of radius G/2 about the reflection, in the transform's own order.
    u = scipy.fft.fftfreq(n, 1.0 / n).astype(np.float32)
    du = (u - gx) ** 2
    dv = (u - gy) ** 2
    mask = (du[np.newaxis, :] + dv[:, np.newaxis]) <= np.float32((G / 2) ** 2)
    h = scipy.fft.ifft2(np.where(mask, spectrum, np.complex64(0)), workers=WORKERS)
    x = np.arange(n, dtype=np.float32)
    ramp = (np.float32(2 * np.pi * gx / n) * x)[np.newaxis, :] + (np.float32(2 * np.pi * gy / n) * x)[:, np.newaxis]
    p = np.angle(h) - ramp
    return np.mod(p + np.float32(np.pi), np.float32(2 * np.pi)) - np.float32(np.pi)


def gradients(p):
    dx = np.sin(np.diff(p, axis=1, append=p[:, -1:]))
    dx[:, -1] = dx[:, -2]
    dy = np.sin(np.diff(p, axis=0, append=p[-1:, :]))
    dy[-1, :] = dy[-2, :]
    return dx, dy


def strain(p1, p2, f1, f2):
    det = f1[0] * f2[1] - f2[0] * f1[1]
    kappa = -1.0 / det / (2 * np.pi)
    a, b = f1
    c, d = f2
    x1, y1 = gradients(p1)
    x2, y2 = gradients(p2)
    exx = kappa * (d * x1 - b * x2)
    exy = 0.5 * (kappa * (d * y1 - b * y2) + kappa * (a * x2 - c * x1))
    eyy = kappa * (a * y2 - c * y1)
    m = 0.5 * (exx + eyy)
    rho = 0.5 * np.sqrt((exx - eyy) ** 2 + 4 * exy * exy)
    return exx, exy, eyy, m + rho, m - rho


def gpa(image):
    spectrum = scipy.fft.fft2(image, workers=WORKERS)
    p1 = phase_image(spectrum, G, 0)
    p2 = phase_image(spectrum, 0, G)
    return strain(p1, p2, (G / SIZE, 0.0), (0.0, G / SIZE))


def noise(k):
    i = np.arange(SIDE * SIDE, dtype=np.uint64)
    h = ((i + np.uint64(7 * k)) * np.uint64(0x9E3779B1)) & np.uint64(0xFFFFFFFF)
    h ^= h >> np.uint64(15)
    return (1.0 + (h >> np.uint64(20)).astype(np.float32) / 8192.0).astype(np.float32).reshape(SIDE, SIDE)


def gs_setup(amplitudes, focus):
    wavelength, cs, sampling, outer, eps = 0.019686453, 6.0e6, 0.1, 4.0, 0.01
    u = scipy.fft.fftfreq(SIDE, sampling).astype(np.float32)
    q2 = u[np.newaxis, :] ** 2 + u[:, np.newaxis] ** 2
    aperture = q2 <= outer * outer
    transfers = []
    for z in focus:
        chi = np.float32(np.pi * wavelength * z) * q2 + np.float32(np.pi / 2 * cs * wavelength ** 3) * q2 * q2
        transfers.append(np.where(aperture, np.exp(-1j * chi), 0).astype(np.complex64))
    power = sum(np.abs(t) ** 2 for t in transfers) + np.float32(eps)
    waves = [a.astype(np.complex64) for a in amplitudes]
    return transfers, power, waves


def gs_iteration(transfers, power, waves, amplitudes):
    spectra = [scipy.fft.fft2(w, workers=WORKERS) for w in waves]
    exit_spectrum = sum(np.conj(t) * f for t, f in zip(transfers, spectra)) / power
    chi = 0.0
    for k, t in enumerate(transfers):
        psi = scipy.fft.ifft2(exit_spectrum * t, workers=WORKERS)
        modulus = np.abs(psi)
        chi += float(np.mean((modulus - amplitudes[k]) ** 2))
        waves[k] = np.where(modulus > 0, psi * (amplitudes[k] / np.where(modulus > 0, modulus, 1)),
                            amplitudes[k]).astype(np.complex64)
    return chi / len(transfers)


def timed(name, work):
    t0 = time.perf_counter()
    result = work()
    print(f"{name} {time.perf_counter() - t0:.4f}", flush=True)
    return result


def main():
    image = lattice()
    timed("gpa_first", lambda: gpa(image))
    timed("gpa_warm", lambda: gpa(image))
    amplitudes = [noise(k) for k in range(IMAGES)]
    focus = [-500.0 + 50.0 * k for k in range(IMAGES)]
    transfers, power, waves = timed("gs_setup", lambda: gs_setup(amplitudes, focus))
    timed("gs_iteration", lambda: gs_iteration(transfers, power, waves, amplitudes))
    return 0


if __name__ == "__main__":
    sys.exit(main())
