#!/usr/bin/env python3
"""Golden arrays of the imaging model, computed with numpy from the textbook formulas.

Writes tests/data/reconstruction/ctf_<case>.c64 (64 x 48 transfer-function images, complex64,
centred layout with the vertical axis pointing up) and nonlinear_image.f32 with its wave
nonlinear_wave.c64 (16 x 16, brute-force double sum over the pairs of beams, in real space).
Run with /usr/bin/python3 tools/make_imaging_model_fixtures.py from the repository root."""
import os
import numpy as np

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "reconstruction")
LAMBDA = float(np.float32(0.019687489))  # the microscope's wavelength at 300 kV

BASE = dict(f=-400.0, cs=6.0e6, c5=0.0, a1=0.0, p1=0.0, a2=0.0, p2=0.0, b2=0.0, pb=0.0, D=0.0, a=0.0,
            r0=0.0, r1=1.5, ax=0.0, ay=0.0, tx=0.0, ty=0.0, sx=0.0, sy=0.0, t=0.0, p=8.0)

# Kept in step with the table of the C++ test.
CTF_CASES = {
    "c5": dict(c5=2.0e7),
    "a1": dict(a1=60.0, p1=30.0),
    "a2": dict(a2=800.0, p2=20.0),
    "b2": dict(b2=1500.0, pb=45.0),
    "envelopes": dict(D=40.0, a=6.0e-4, r0=0.3, ax=1.0, ay=-1.0, tx=2.0, ty=1.0),
}


def chi(m, gx, gy):
    g2 = gx * gx + gy * gy
    g = np.sqrt(g2)
    phi = np.arctan2(gy, gx)
    c = np.pi * LAMBDA * m["f"] * g2 + np.pi / 2 * m["cs"] * LAMBDA**3 * g2**2
    c += np.pi / 3 * m["c5"] * LAMBDA**5 * g2**3
    c += np.pi / 2 * LAMBDA * m["a1"] * g2 * np.cos(2 * (phi - np.radians(m["p1"])))
    c += 2 / 3 * np.pi * LAMBDA**2 * m["a2"] * g**3 * np.cos(3 * (phi - np.radians(m["p2"])))
    c += np.pi * LAMBDA**2 * m["b2"] * g**3 * np.cos(phi - np.radians(m["pb"]))
    return c


def envelopes(m, gx, gy):
    g2 = gx * gx + gy * gy
    d = m["D"] / np.sqrt(2 * np.log(2))
    b = m["a"] / np.sqrt(np.log(2))
    et = np.exp(-(np.pi**2 / 2) * LAMBDA**2 * d**2 * g2**2)
    es = np.exp(-np.pi**2 * b**2 * g2 * (m["f"] + m["cs"] * LAMBDA**2 * g2) ** 2)
    return et * es


def vibration(m, qx, qy):
    if m["sx"] == 0 and m["sy"] == 0:
        return np.ones_like(qx)
    t = np.radians(m["t"])
    u = qx * np.cos(t) - qy * np.sin(t)
    w = qx * np.sin(t) + qy * np.cos(t)
    v = np.pi**2 * (m["sx"] ** 2 * u * u + m["sy"] ** 2 * w * w)
    return np.where(v >= 9, 0.0, np.exp(-v))


def passes(m, x, y, dgx, dgy):
    r2 = ((x - m["ax"]) * dgx) ** 2 + ((y - m["ay"]) * dgy) ** 2
    return (r2 >= m["r0"] ** 2) & (r2 <= m["r1"] ** 2)


def ctf(m, w, h, s):
    dgx, dgy = 1 / (w * s), 1 / (h * s)
    r, c = np.mgrid[0:h, 0:w]
    x = c - w // 2
    y = h // 2 - r
    gx, gy = (x - m["tx"]) * dgx, (y - m["ty"]) * dgy
    t = np.exp(-1j * chi(m, gx, gy)) * envelopes(m, gx, gy)
    return np.where(passes(m, x, y, dgx, dgy), t, 0).astype(np.complex64)


def nonlinear(m, wave, s):
    h, w = wave.shape
    dgx, dgy = 1 / (w * s), 1 / (h * s)
    T = np.fft.fft2(wave.astype(np.complex128)) / (w * h)
    d = m["D"] / np.sqrt(2 * np.log(2))
    b = m["a"] / np.sqrt(np.log(2))
    thr = 10.0 ** (-m["p"])
    beams = []
    for x in range(-w // 2, w - w // 2):
        for y in range(-h // 2, h - h // 2):
            if not passes(m, x, y, dgx, dgy):
                continue
            v = T[y % h, x % w]
            if abs(v) ** 2 <= thr:
                continue
            gx, gy = (x - m["tx"]) * dgx, (y - m["ty"]) * dgy
            u = v * np.exp(-1j * chi(m, np.array(gx), np.array(gy)))
            ck = np.pi * b * (m["f"] + m["cs"] * LAMBDA**2 * (gx * gx + gy * gy))
            beams.append((x, y, v, u, gx, gy, ck))
    rr, cc = np.mgrid[0:h, 0:w]
    img = np.zeros((h, w), complex)
    for xi, yi, vi, ui, gxi, gyi, ci in beams:
        for xj, yj, vj, uj, gxj, gyj, cj in beams:
            dx, dy = xi - xj, yi - yj
            if not (-w / 2 < dx < w / 2 and -h / 2 < dy < h / 2):
                continue
            if abs(vi) ** 2 * abs(vj) ** 2 < thr:
                continue
            qi, qj = gxi**2 + gyi**2, gxj**2 + gyj**2
            e = np.exp(-(np.pi**2 / 2) * LAMBDA**2 * d**2 * (qi - qj) ** 2
                       - ((ci * gxi - cj * gxj) ** 2 + (ci * gyi - cj * gyj) ** 2))
            e *= vibration(m, np.array(dx * dgx), np.array(dy * dgy))
            img += ui * np.conj(uj) * e * np.exp(2j * np.pi * (dx * cc / w + dy * rr / h))
    return np.abs(img).astype(np.float32)


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, extra in CTF_CASES.items():
        m = dict(BASE, **extra)
        ctf(m, 64, 48, 0.25).tofile(os.path.join(OUT, f"ctf_{name}.c64"))
    rng = np.random.default_rng(7)
    wave = np.exp(-0.2 * rng.random((16, 16)) + 0.8j * rng.random((16, 16))).astype(np.complex64)
    wave.tofile(os.path.join(OUT, "nonlinear_wave.c64"))
    m = dict(BASE, f=-150.0, cs=1.0e7, D=40.0, a=1.0e-3, r1=0.9, tx=0.5, ty=-0.5,
             sx=0.4, sy=0.1, t=30.0, c5=5.0e7)
    nonlinear(m, wave, 0.5).tofile(os.path.join(OUT, "nonlinear_image.f32"))


if __name__ == "__main__":
    main()
