#!/usr/bin/python3
"""Converged reference discs of a Bloch-wave CBED pattern: tests/data/simulation/tetragonal_si_cbed.txt.

One silicon atom at the origin of a tetragonal cell of 4 x 4 x 2 A (B = 0, so nothing absorbs),
zone [001], foil normal [001], 300 kV, 100 A thick; the disc of radius 0.12 1/A sampled by 4
steps per radius (0.03 1/A), its centre at the Laue-circle centre (0.5, 0, 0) in a* (the incident
tilt k0 = -(0.125, 0) 1/A). The electron scattering factor is the Mott formula of the five-
Gaussian X-ray fit of Si (Waasmaier & Kirfel, as the program's built-in table holds it):
f(s) = 0.023934 sum a_i (1 - exp(-b_i s^2)) / s^2, s = g/2.

The high-energy Bloch-wave equations of the zero-order zone, every reflection with g <= GMAX:
A_gg = 2K s_g = -2 k.g - g^2, A_gh = U_(g-h) = sigma f(|g-h|) (a real symmetric matrix: the atom
sits on the origin and nothing absorbs), sigma = (1 + 0.001956934 V)/(pi Omega),
K = sqrt(K'^2 - k^2), K' = sqrt(1/lambda^2 + U_0); psi(t) = exp(i pi t A / K) e0 in float64, by
the symmetric eigen-decomposition. The first-order Laue zone (2K g_z = 50 1/A^2 off) is left out.
The unscreened nucleus makes the discs converge slowly with GMAX: against GMAX = 8 1/A (3217
beams), GMAX = 4, 5, 6 and 7 1/A miss the weakest second-order discs by 19, 7, 2.7 and 0.9 % of
their peaks (at a few tilts), the first-order discs by much less. The file is made with GMAX = 7
(2463 beams).

Input: python3-numpy. Run by hand from the repository root:
    /usr/bin/python3 tools/make_cbed_agreement_fixture.py
File layout: "disc h k ix iy I" lines, every disc with |h|, |k| <= 2 but (0, 0), at the tilts
(ix, iy) of even steps inside the disc (ix, iy in -2, 0, 2: nine tilts of the drawn ones).
"""

import math
import os

import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
A_FIT = (5.275329, 3.191038, 1.511514, 1.356849, 2.519114)
B_FIT = (2.631338, 33.730728, 0.081119, 86.288643, 1.170087)
KV = 300.0
CELL = (4.0, 4.0, 2.0)
THICKNESS = 100.0
SAMPLES = 4
GMAX = 7.0
STEP = 0.12 / SAMPLES
LAUE = (0.5, 0.0)


def factor(g):
    s2 = (g / 2) ** 2
    a = np.asarray(A_FIT, dtype=np.float32).astype(float)
    b = np.asarray(B_FIT, dtype=np.float32).astype(float)
    if s2 == 0:
        return 0.023934 * float(np.sum(a * b))
    return 0.023934 * float(np.sum(-a * np.expm1(-b * s2))) / s2


def factors(g):
    s2 = (np.asarray(g, dtype=float) / 2) ** 2
    a = np.asarray(A_FIT, dtype=np.float32).astype(float)
    b = np.asarray(B_FIT, dtype=np.float32).astype(float)
    safe = np.where(s2 > 0, s2, 1.0)
    terms = -a[None, :] * np.expm1(-b[None, :] * safe.reshape(-1, 1))
    f = 0.023934 * terms.sum(axis=1) / safe.reshape(-1)
    return np.where(s2.reshape(-1) > 0, f, 0.023934 * float(np.sum(a * b))).reshape(s2.shape)


def solve(gmax, tilts):
    lam = 12.263652 / math.sqrt(1000 * KV * (1 + 0.0009785025 * KV))
    sigma = (1 + 0.001956934 * KV) / (math.pi * CELL[0] * CELL[1] * CELL[2])
    u0 = sigma * factor(0)
    kprime = math.sqrt(1 / lam ** 2 + u0)
    reach = int(gmax * CELL[0]) + 1
    beams = [(h, k) for h in range(-reach, reach + 1) for k in range(-reach, reach + 1)
             if math.hypot(h / CELL[0], k / CELL[1]) <= gmax]
    beams.sort(key=lambda b: (b != (0, 0), math.hypot(*b)))
    hk = np.array(beams, dtype=float)
    g = hk / np.array(CELL[:2])
    d = g[:, None, :] - g[None, :, :]
    dist = np.sqrt(np.sum(d * d, axis=2))
    distinct, where = np.unique(np.round(dist, 9), return_inverse=True)
    u = sigma * factors(distinct)[where].reshape(dist.shape)
    np.fill_diagonal(u, 0)
    out = {}
    for ix, iy in tilts:
        k = np.array([-LAUE[0] / CELL[0] + ix * STEP, -LAUE[1] / CELL[1] + iy * STEP])
        kz = math.sqrt(kprime ** 2 - float(k @ k))
        a = u + np.diag(-2 * g @ k - np.sum(g * g, axis=1))
        w, v = np.linalg.eigh(a)
        psi = v @ (np.exp(1j * math.pi * THICKNESS * w / kz) * v[0, :])
        print(ix, iy, flush=True)
        out[(ix, iy)] = {b: abs(psi[n]) ** 2 for n, b in enumerate(beams)}
    return out


def main():
    discs = [(h, k) for k in range(-2, 3) for h in range(-2, 3) if (h, k) != (0, 0)]
    # The cell and the Laue-circle centre are symmetric under y -> -y: tilt (ix, -iy) of disc
    # (h, -k) is tilt (ix, iy) of disc (h, k).
    tilts = [(ix, iy) for iy in range(0, SAMPLES + 1, 2) for ix in range(-SAMPLES, SAMPLES + 1, 2)
             if ix * ix + iy * iy < SAMPLES * SAMPLES]
    solved = solve(GMAX, tilts)
    lines = []
    for (h, k) in discs:
        for iy in range(-SAMPLES, SAMPLES + 1, 2):
            for ix in range(-SAMPLES, SAMPLES + 1, 2):
                if ix * ix + iy * iy < SAMPLES * SAMPLES:
                    value = solved[(ix, iy)][(h, k)] if iy >= 0 else solved[(ix, -iy)][(h, -k)]
                    lines.append(f'disc {h} {k} {ix} {iy} {value:.8g}')
    path = os.path.join(ROOT, 'tests', 'data', 'simulation', 'tetragonal_si_cbed.txt')
    with open(path, 'w') as out:
        out.write('\n'.join(lines) + '\n')
    print(len(lines), 'disc samples')


if __name__ == '__main__':
    main()
