#!/usr/bin/env python3
"""Writes the fixtures of the contrast-transfer tests (run by hand; the output is committed).

tests/data/ctf/transfer_reference.txt   chi, envelopes (both conventions) and the 1-D curve
tests/data/ctf/map_reference.txt        sample pixels of 512 x 512 sin(chi) and envelope maps
tests/data/ctf/thon_profiles.txt        ring profiles for -600 and -2000 A
tests/data/ctf/amorphous_1200.tif       256 x 256 float image, 0.2 A/px, 300 kV, Cs 0.6 mm, -1200 A
tests/data/ctf/aberration_reference.txt the full aberration phase with A1, A2, B2 and C5 at several azimuths
"""
import os
import numpy as np
import tifffile

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "ctf")
os.makedirs(OUT, exist_ok=True)


def wavelength(kv):
    # h c / sqrt(eU (2 m0 c^2 + eU)) [A], CODATA 2018
    return 12398.419843320026 / np.sqrt(kv * 1e3 * (2 * 510998.95 + kv * 1e3))


def chi(g, lam, df, cs, cs5=0.0):
    g2 = g * g
    return np.pi * lam * df * g2 + 0.5 * np.pi * cs * lam ** 3 * g2 ** 2 + np.pi / 3 * cs5 * lam ** 5 * g2 ** 3


def et(g, lam, delta):
    return np.exp(-0.5 * np.pi ** 2 * lam ** 2 * delta ** 2 * g ** 4)


def es(g, lam, alpha, df, cs):
    return np.exp(-np.pi ** 2 * alpha ** 2 * (df * g + cs * lam ** 2 * g ** 3) ** 2)


def transfer_reference():
    lines = ["# kv df[A] cs[A] cs5[A] spread[A] conv[rad] g chi Et_given Es_given Et_half Es_half"]
    for kv, df, cs, cs5, spread, conv in [(300, -600, 6e6, 0, 20, 1.5e-4), (200, -1200, 1.2e7, 0, 40, 3e-4),
                                          (300, 450, 5e6, 2e9, 30, 2e-4)]:
        lam = wavelength(kv)
        for g in np.linspace(0.0, 1.2, 13):
            d_half = spread / np.sqrt(2 * np.log(2))
            a_half = conv / np.sqrt(np.log(2))
            lines.append("%g %g %g %g %g %g %.6f %.9e %.9e %.9e %.9e %.9e" % (
                kv, df, cs, cs5, spread, conv, g, chi(g, lam, df, cs, cs5), et(g, lam, spread),
                es(g, lam, conv, df, cs), et(g, lam, d_half), es(g, lam, a_half, df, cs)))
    with open(os.path.join(OUT, "transfer_reference.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


def map_reference():
    n, gmax = 512, 1.25
    lam = wavelength(300.0)
    df, cs, spread, conv = -600.0, 6e6, 20.0, 1.5e-4
    a2, a2ang = 50.0, 30.0
    d = spread / np.sqrt(2 * np.log(2))
    a = conv / np.sqrt(np.log(2))
    dg = 2 * gmax / n
    c = np.arange(n)
    gx = (c[None, :] - n // 2) * dg
    gy = (n // 2 - c[:, None]) * dg
    g = np.sqrt(gx ** 2 + gy ** 2)
    phi = np.arctan2(gy, gx)
    x = chi(g, lam, df, cs) + 0.5 * np.pi * lam * a2 * g ** 2 * np.cos(2 * (phi - np.radians(a2ang)))
    env = et(g, lam, d) * es(g, lam, a, df, cs)
    smap = np.sin(x) * env
    rng = np.random.default_rng(7)
    rows = rng.integers(0, n, 300)
    cols = rng.integers(0, n, 300)
    lines = ["# 512x512 gmax 1.25, 300 kV, df -600, Cs 0.6 mm, spread 20, conv 0.15 mrad, A2 50 A at 30 deg",
             "# row col sin_chi_map envelope_map"]
    for r, cc in zip(rows, cols):
        lines.append("%d %d %.9e %.9e" % (r, cc, smap[r, cc], env[r, cc]))
    with open(os.path.join(OUT, "map_reference.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


def thon_profiles():
    # Ring profiles sampled at 1/(0.2*1024) 1/A, as the ring search produces them (noise floor 1).
    lam = wavelength(300.0)
    k = 1.0 / (0.2 * 1024)
    lines = ["# step %.9f ; columns: index profile(-600) profile(-2000)" % k]
    rng = np.random.default_rng(3)
    prof = []
    for df in (-600.0, -2000.0):
        q = np.arange(512) * k
        p = 1e4 * (np.sin(chi(q, lam, df, 6e6)) ** 2 * et(q, lam, 20.0) * es(q, lam, 1e-4, df, 6e6)
                   + 0.05) * (1 + 0.001 * rng.standard_normal(512))
        p[(q < 0.04) | (q >= 0.6)] = 0
        prof.append(p)
    for i in range(512):
        lines.append("%d %.6e %.6e" % (i, prof[0][i], prof[1][i]))
    with open(os.path.join(OUT, "thon_profiles.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


def amorphous_image():
    n, s = 256, 0.2
    lam = wavelength(300.0)
    rng = np.random.default_rng(11)
    obj = rng.standard_normal((n, n))
    f = np.fft.fftfreq(n, d=s)
    g = np.sqrt(f[None, :] ** 2 + f[:, None] ** 2)
    df = -1200.0
    transfer = np.sin(chi(g, lam, df, 6e6)) * et(g, lam, 30.0) * es(g, lam, 2e-4, df, 6e6)
    img = 1.0 - 0.1 * np.real(np.fft.ifft2(np.fft.fft2(obj) * transfer))
    img += 0.01 * rng.standard_normal((n, n))
    tifffile.imwrite(os.path.join(OUT, "amorphous_1200.tif"), img.astype(np.float32),
                     resolution=(1e8 / s, 1e8 / s), resolutionunit=3)


transfer_reference()
map_reference()
thon_profiles()
amorphous_image()


def phase_correlation_reference():
    # Two 32 x 32 images, the second the first shifted by (3, -2) plus noise; PCF for two trial
    # focus differences. Written as the image values and the expected function along row 0.
    n = 32
    rng = np.random.default_rng(5)
    a = rng.standard_normal((n, n)).astype(np.float32)
    b = (np.roll(a, (-2, 3), axis=(0, 1)) + 0.1 * rng.standard_normal((n, n))).astype(np.float32)
    f1 = np.conj(np.fft.fft2(a.astype(np.float64)))
    f2 = np.fft.fft2(b.astype(np.float64))
    f1[0, 0] = 0
    f2[0, 0] = 0
    du2 = dv2 = (1.0 / (n * 0.5)) ** 2
    lam = wavelength(300.0)
    fx = np.fft.fftfreq(n) * n
    q2 = fx[None, :] ** 2 * du2 + fx[:, None] ** 2 * dv2
    lines = ["# 32x32 a, b (rows), du2=dv2=%.9e, lambda=%.9e" % (du2, lam)]
    for img in (a, b):
        for row in img:
            lines.append(" ".join("%.9e" % v for v in row))
    for df in (0.0, 800.0):
        p = f1 * f2 * np.cos(np.pi * lam * df * q2)
        pcf = np.real(np.fft.ifft2(p / (np.abs(p) + 0.25)))
        lines.append("# pcf row 0 and column 3 at df %g" % df)
        lines.append(" ".join("%.9e" % v for v in pcf[0, :]))
        lines.append(" ".join("%.9e" % v for v in pcf[:, 3]))
    with open(os.path.join(OUT, "phase_correlation_reference.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


phase_correlation_reference()


def aberration_reference():
    # The aberration phase with every term (defocus, Cs, C5, two- and three-fold astigmatism, axial
    # coma), each lens at frequencies of several lengths and azimuths, so that each azimuthal term
    # is probed along and across its own axis. The terms are written out here from their
    # definitions: chi = pi lam df g^2 + pi/2 Cs lam^3 g^4 + pi/3 C5 lam^5 g^6
    #   + pi/2 lam A1 g^2 cos 2(phi - phiA1) + 2 pi/3 lam^2 A2 g^3 cos 3(phi - phiA2)
    #   + pi lam^2 B2 g^3 cos(phi - phiB2).
    lines = ["# kv df[A] cs[A] c5[A] a1[A] a1_angle[deg] a2[A] a2_angle[deg] b2[A] b2_angle[deg] gx gy chi[rad]"]
    lenses = [(300, -450, 5e6, 0, 80, 30, 0, 0, 0, 0),
              (300, -450, 5e6, 0, 0, 0, 400, 50, 0, 0),
              (300, -450, 5e6, 0, 0, 0, 0, 0, 300, 70),
              (300, 200, -2e5, 2e7, 0, 0, 0, 0, 0, 0),
              (200, -800, 1.2e7, 5e7, 120, -20, 900, 110, 600, 200)]
    for kv, df, cs, c5, a1, p1, a2, p2, b2, pb in lenses:
        lam = wavelength(kv)
        for g in (0.0, 0.15, 0.4, 0.75):
            for phi_deg in (0.0, 30.0, 50.0, 70.0, 135.0, 250.0) if g > 0 else (0.0,):
                phi = np.radians(phi_deg)
                gx, gy = g * np.cos(phi), g * np.sin(phi)
                x = chi(g, lam, df, cs, c5)
                x += 0.5 * np.pi * lam * a1 * g ** 2 * np.cos(2 * (phi - np.radians(p1)))
                x += 2 * np.pi / 3 * lam ** 2 * a2 * g ** 3 * np.cos(3 * (phi - np.radians(p2)))
                x += np.pi * lam ** 2 * b2 * g ** 3 * np.cos(phi - np.radians(pb))
                lines.append("%g %g %g %g %g %g %g %g %g %g %.12f %.12f %.12e" % (
                    kv, df, cs, c5, a1, p1, a2, p2, b2, pb, gx, gy, x))
    with open(os.path.join(OUT, "aberration_reference.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


aberration_reference()
