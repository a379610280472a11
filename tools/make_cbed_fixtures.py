#!/usr/bin/python3
"""Reference beam intensities of a Bloch-wave calculation: tests/data/simulation/silicon110_cbed.txt.

Diamond silicon (a = 5.431 A, eight atoms of the cubic cell, B = 0, no absorption) along [110] at
200 kV, the incident beam exactly on the zone axis. The electron scattering factor of silicon is
the four-Gaussian fit f(s) = sum a_i exp(-b_i s^2), s = g/2, with the coefficients below (the
test gives the engine the same ones). Every reflection of the zero-order Laue zone and of the
layers +-1 and +-2 with g <= 3.5 1/A takes part (the mixed-parity indices, absent for the face-
centred lattice and coupled to none of the others, left out), the forbidden ones such as (002)
included: their own U_g is 0, but they are reached through the others (double diffraction).

The structure matrix of the high-energy Bloch-wave equations: A_gg = 2 K (z.g) - g^2 (the
excitation term of the beam on the zone axis, z the unit zone axis, the beam travelling against
it), A_gh = U_(g-h) = sigma F(g-h), F(h) = sum_atoms f(|h|) exp(2 pi i h.r),
sigma = (1 + 0.001956934 V) / (pi Omega); K = sqrt(1/lambda^2 + U_0). With the normalisation
N_g = (1 + (g.z)/K)^(-1/2) of the beams off the zero layer, psi(t) = N expm(-i pi t N A N / K) N^-1 e0
(scipy's expm), and the file lists |psi_g|^2 of a few beams at 50 and 100 A.

Input: python3-numpy, python3-scipy. Run by hand from the repository root:
    /usr/bin/python3 tools/make_cbed_fixtures.py
File layout: "fit a1 a2 a3 a4 b1 b2 b3 b4", "beams n", then "intensity t h k l I" lines.
"""

import math
import os

import numpy as np
from scipy.linalg import expm

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
A_FIT = (2.1293, 2.5333, 0.8349, 0.3216)
B_FIT = (57.7748, 16.4756, 2.8796, 0.3860)
CELL = 5.431
KV = 200.0
GMAX = 3.5
SITES = [(0, 0, 0), (0, 0.5, 0.5), (0.5, 0, 0.5), (0.5, 0.5, 0)]
ATOMS = [tuple(c + d for c, d in zip(s, shift)) for shift in ((0, 0, 0), (0.25, 0.25, 0.25)) for s in SITES]
SHOWN = [(0, 0, 0), (0, 0, 2), (0, 0, -2), (1, -1, 1), (-1, 1, 1), (1, -1, -1), (2, -2, 0), (0, 0, 4), (1, -1, 3),
         (2, -2, 2)]


def factor(g):
    s2 = (g / 2) ** 2
    return sum(a * math.exp(-b * s2) for a, b in zip(A_FIT, B_FIT))


def main():
    lam = 12.263652 / math.sqrt(1000 * KV * (1 + 0.0009785025 * KV))
    volume = CELL ** 3
    sigma = (1 + 0.001956934 * KV) / (math.pi * volume)
    u0 = sigma * len(ATOMS) * factor(0)
    k = math.sqrt(1 / lam ** 2 + u0)
    zone = np.array([1.0, 1.0, 0.0]) / (CELL * math.sqrt(2))  # [110] / |[110]|, direct components
    limit = int(GMAX * CELL) + 1
    beams = []
    for h in range(-limit, limit + 1):
        for kk in range(-limit, limit + 1):
            for l in range(-limit, limit + 1):
                layer = h + kk  # g.[110]
                g = math.sqrt(h * h + kk * kk + l * l) / CELL
                unmixed = h % 2 == kk % 2 == l % 2  # the others are absent for the centred lattice
                if unmixed and abs(layer) <= 2 and g <= GMAX:
                    beams.append((0 if (h, kk, l) == (0, 0, 0) else 1, g, (h, kk, l)))
    beams.sort()
    beams = [b[2] for b in beams]
    n = len(beams)
    cache = {}

    def U(d):
        if d not in cache:
            g = math.sqrt(sum(c * c for c in d)) / CELL
            f = factor(g)
            cache[d] = sigma * sum(f * np.exp(2j * math.pi * (d[0] * x + d[1] * y + d[2] * z)) for x, y, z in ATOMS)
        return cache[d]

    A = np.zeros((n, n), dtype=complex)
    for i, gi in enumerate(beams):
        for j, gj in enumerate(beams):
            if i != j:
                A[i, j] = U(tuple(a - b for a, b in zip(gi, gj)))
        g2 = sum(c * c for c in gi) / CELL ** 2
        A[i, i] = 2 * k * float(np.dot(zone, gi)) - g2
    N = np.diag([1 / math.sqrt(1 + float(np.dot(zone, g)) / k) for g in beams])
    e0 = np.zeros(n, dtype=complex)
    e0[0] = 1
    lines = ['fit ' + ' '.join(str(v) for v in A_FIT + B_FIT), f'beams {n}']
    for t in (50.0, 100.0):
        psi = N @ expm(-1j * math.pi * t / k * (N @ A @ N)) @ np.linalg.inv(N) @ e0
        for g in SHOWN:
            lines.append(f'intensity {t:g} ' + ' '.join(str(v) for v in g) + f' {abs(psi[beams.index(g)]) ** 2:.8g}')
    path = os.path.join(ROOT, 'tests', 'data', 'simulation', 'silicon110_cbed.txt')
    with open(path, 'w') as out:
        out.write('\n'.join(lines) + '\n')
    print('silicon [110]', n, 'beams')


if __name__ == '__main__':
    main()
