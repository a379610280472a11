#!/usr/bin/env python3
"""Writes the golden arrays of the propagation tests (tests/data/propagation/), by hand:
    /usr/bin/python3 tools/make_propagation_fixtures.py
All files are little-endian float32, row-major; complex arrays interleave (real, imaginary)."""
import math
import os

import numpy as np

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "propagation")


def wavelength(kv):
    # The relativistic wavelength h c / sqrt(eU (2 m0 c^2 + eU)) [Å], CODATA 2018.
    return 12398.419843320026 / math.sqrt(kv * 1e3 * (2 * 510998.95 + kv * 1e3))


def save(name, a):
    a = np.asarray(a)
    if np.iscomplexobj(a):
        b = np.empty(a.shape + (2,), np.float32)
        b[..., 0] = a.real
        b[..., 1] = a.imag
        a = b
    a.astype("<f4").tofile(os.path.join(OUT, name))


def transfer(w, h, s, kv, df, spread, cs_mm, c5_mm, div_mrad, r_in, r_out):
    """A(q) E_t(q) E_s(q) exp(-i chi(q)) on the fftfreq grid (transform order)."""
    lam = wavelength(kv)
    qx = np.fft.fftfreq(w, d=s)[None, :]
    qy = np.fft.fftfreq(h, d=s)[:, None]
    q2 = qx * qx + qy * qy
    cs, c5, a = cs_mm * 1e7, c5_mm * 1e7, div_mrad * 1e-3
    chi = math.pi * lam * df * q2 + 0.5 * math.pi * cs * lam**3 * q2**2 + math.pi * c5 * lam**5 * q2**3 / 3
    et = np.exp(-0.5 * math.pi**2 * lam**2 * spread**2 * q2**2)
    es = np.exp(-math.pi**2 * a**2 * (df**2 * q2 + 2 * df * cs * lam**2 * q2**2 + cs**2 * lam**4 * q2**3))
    ap = ((q2 >= r_in * r_in) & (q2 <= r_out * r_out)).astype(float)
    return ap * et * es * np.exp(-1j * chi)


# Transfer functions: 64 x 48 with aperture edges on grid frequencies (1/16 and 1/12 1/Å steps),
# and an odd 63 x 63.
save("tf_64x48.f32", transfer(64, 48, 0.25, 300, -350.0, 30.0, 1.2, 2.0, 0.5, 0.125, 1.5))
save("tf_63x63.f32", transfer(63, 63, 0.2, 200, 120.0, 45.0, 0.6, 0.0, 0.3, 0.0, 1.3))


# Two iterations of the maximum-entropy kernel on 8 x 8, general variant, complex transfer.
def blur(x, t):
    return np.real(np.fft.ifft2(np.fft.fft2(x) * t))


rng = np.random.default_rng(7)
n = 8
yy, xx = np.mgrid[0:n, 0:n]
dx = np.minimum(xx, n - xx)
dy = np.minimum(yy, n - yy)
kernel = np.exp(-(dx * dx + dy * dy) / (2 * 1.2**2))
kernel /= kernel.sum()
kernel = np.roll(kernel, 1, axis=1)  # off-centre: a complex transfer
t = np.fft.fft2(kernel)
truth = 0.2 + rng.random((n, n)) * 2
data = blur(truth, t) + 0.01 * rng.standard_normal((n, n))
data /= data.mean()
model = np.full((n, n), 1.0)
model[2, 3] = 0.0
flux = model.sum()
N = n * n
s_max = 0.01
n_cg = 10


def estimate(hid):
    b = blur(hid, t)
    f = model * np.exp(np.minimum(-b, 20.0))
    return f * flux / f.sum()


hid = np.zeros((n, n))
f = estimate(hid)
p = blur(f, t)
g = p - data
s1, s2 = (g * g).sum() / N, 0.0
q = np.zeros((n, n))
lam = 0.0
kcg = 0
states = []
for k in (1, 2):
    if k == 1 or kcg >= n_cg or s2 == 0:
        kcg, beta = 0, 0.0
    else:
        kcg += 1
        beta = s1 / s2
    q = g + beta * q
    L = math.sqrt((q * q).sum()) / N
    if k == 1:
        lam = s_max / L
        A = L
    else:
        A = lam * L
    G0 = -(q * (p - data)).sum() / N
    X = s_max / A
    t1 = min(1.0, X)
    tmax = 1.0 if X < 1 else min(10.0, X)
    start = hid.copy()
    hid = start + t1 * lam * q
    f = estimate(hid)
    p = blur(f, t)
    G1 = -(q * (p - data)).sum() / N
    ts = t1 * G0 / (G0 - G1)
    if ts < tmax:
        tt, status = (ts, 0) if ts > 0 else (1.0, 1)
    else:
        tt, status = tmax, 0
    hid = start + tt * lam * q
    f = estimate(hid)
    p = blur(f, t)
    s2 = s1
    g = p - data
    s1 = (g * g).sum() / N
    lam = lam * (tt + 3) * 0.25
    states.append((status, f.copy(), p.copy(), hid.copy()))

save("mem8_data.f32", data)
save("mem8_model.f32", model)
save("mem8_transfer.f32", t)
for k, (status, f, p, hid) in enumerate(states, start=1):
    save(f"mem8_it{k}.f32", np.stack([f, p, hid]))
    print("iteration", k, "status", status, "chi2", ((data - p) ** 2).sum())


# The weak-phase-object CTF image E (cos chi, sin chi), frequency steps 1/(W s) and 1/(H s).
def ctf(w, h, s, kv, cs_mm, df, spread, conv_mrad):
    lam = wavelength(kv)
    gx = np.fft.fftfreq(w, d=s)[None, :]
    gy = np.fft.fftfreq(h, d=s)[:, None]
    g2 = gx * gx + gy * gy
    c3 = cs_mm * 1e7 * lam * lam
    a = conv_mrad * 1e-3
    chi = math.pi * lam * g2 * (df + 0.5 * c3 * g2)
    e = np.exp(-0.5 * math.pi**2 * lam**2 * spread**2 * g2**2) * np.exp(-math.pi**2 * a**2 * g2 * (df + c3 * g2) ** 2)
    return e * np.exp(1j * chi)


save("ctf_64x48.f32", ctf(64, 48, 0.5, 300, 0.65, -400.0, 20.0, 0.2))
save("ctf_63x63.f32", ctf(63, 63, 0.4, 200, 1.2, 250.0, 35.0, 0.3))


# A band-limited random wave and its focus shift by exp(+i pi lambda df q^2).
def shifted_wave(w, h, sx, sy, kv, df, seed):
    r = np.random.default_rng(seed)
    psi = 1 + 0.1 * (r.standard_normal((h, w)) + 1j * r.standard_normal((h, w)))
    qx = np.fft.fftfreq(w, d=sx)[None, :]
    qy = np.fft.fftfreq(h, d=sy)[:, None]
    spectrum = np.fft.fft2(psi)
    spectrum[(np.abs(np.fft.fftfreq(w))[None, :] ** 2 + np.abs(np.fft.fftfreq(h))[:, None] ** 2) > 0.3**2] = 0
    psi = np.fft.ifft2(spectrum)
    out = np.fft.ifft2(np.fft.fft2(psi) * np.exp(1j * math.pi * wavelength(kv) * df * (qx * qx + qy * qy)))
    return psi, out


for (w, sx, sy, kv) in ((64, 0.2, 0.2, 300), (45, 0.2, 0.25, 100)):
    psi, out = shifted_wave(w, w, sx, sy, kv, 150.0, w)
    save(f"wave_{w}.f32", psi)
    save(f"wave_{w}_shifted.f32", out)


# The exit wave of five identical slices (dz 4 Å, 20 Å in all) of a projected potential of
# Gaussian columns [V] on 40 x 36 pixels of 0.25 Å at 300 kV: grating exp(i sigma dz V), Fresnel
# propagator exp(-i pi lambda dz g^2) cut at g^2 < (1/(2 s))^2.
def grating_wave(w, h, s, kv, dz, n):
    lam = wavelength(kv)
    # sigma = 2 pi m e lambda / h^2 = 2 pi / (lambda U) (m0 c^2 + eU) / (2 m0 c^2 + eU): 6.526e-4 rad/(V Å) at 300 kV
    u = kv * 1e3
    sigma = 2 * math.pi / (lam * u) * (510998.95 + u) / (2 * 510998.95 + u)
    y, x = np.mgrid[0:h, 0:w] * s
    v = np.zeros((h, w))
    for (cx, cy, amp) in ((2.5, 2.5, 120.0), (7.5, 3.0, 80.0), (5.0, 6.0, 100.0), (2.0, 7.0, 60.0)):
        v += amp * np.exp(-((x - cx) ** 2 + (y - cy) ** 2) / (2 * 0.45**2))
    gx = np.fft.fftfreq(w, d=s)[None, :]
    gy = np.fft.fftfreq(h, d=s)[:, None]
    g2 = gx * gx + gy * gy
    p = np.where(g2 < (1 / (2 * s)) ** 2, np.exp(-1j * math.pi * lam * dz * g2), 0)
    m = np.exp(1j * sigma * dz * v)
    psi = np.ones((h, w), complex)
    for _ in range(n):
        psi = np.fft.ifft2(np.fft.fft2(m * psi) * p)
    return v, psi


potential, exit_wave = grating_wave(40, 36, 0.25, 300, 4.0, 5)
save("grating_potential_40x36.f32", potential)
save("grating_wave_40x36.f32", exit_wave)


# One period (64 x 64 pixels of 0.2 Å, 12.8 Å) of a crystal of Gaussian columns [V] and its exit
# wave after five slices of 4 Å at 300 kV, the propagator cut at the band limit g < 2 1/Å. The
# columns wrap round the period, so larger areas of the same crystal are this tile repeated.
def crystal_wave(w, s, kv, dz, n, g_max):
    lam = wavelength(kv)
    u = kv * 1e3
    sigma = 2 * math.pi / (lam * u) * (510998.95 + u) / (2 * 510998.95 + u)
    period = w * s
    y, x = np.mgrid[0:w, 0:w] * s
    v = np.zeros((w, w))
    for (cx, cy, amp) in ((2.0, 3.0, 110.0), (8.5, 2.5, 70.0), (5.0, 8.0, 95.0), (10.5, 9.5, 55.0), (3.5, 11.0, 80.0)):
        dx = (x - cx + period / 2) % period - period / 2
        dy = (y - cy + period / 2) % period - period / 2
        v += amp * np.exp(-(dx * dx + dy * dy) / (2 * 0.5**2))
    gx = np.fft.fftfreq(w, d=s)[None, :]
    gy = np.fft.fftfreq(w, d=s)[:, None]
    g2 = gx * gx + gy * gy
    p = np.where(g2 < g_max * g_max, np.exp(-1j * math.pi * lam * dz * g2), 0)
    m = np.exp(1j * sigma * dz * v)
    psi = np.ones((w, w), complex)
    for _ in range(n):
        psi = np.fft.ifft2(np.fft.fft2(m * psi) * p)
    return v, psi


potential, exit_wave = crystal_wave(64, 0.2, 300, 4.0, 5, 2.0)
save("crystal_potential_64.f32", potential)
save("crystal_wave_64.f32", exit_wave)
# The same crystal at 200 kV: five slices give its strongest column (110 V) a phase near pi/2.
save("crystal_wave_64_200kV.f32", crystal_wave(64, 0.2, 200, 4.0, 5, 2.0)[1])
