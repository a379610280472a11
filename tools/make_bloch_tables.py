#!/usr/bin/python3
"""Tables of the Bloch-wave scattering factors: resources/tables/BlochScatteringTables.inc.

Sources:
  - Elastic electron scattering factors (the `dt` rows, units of 0.001 A, Z = 1..98):
      s <= 2 A^-1: International Tables for Crystallography Vol. C, Table 4.3.2.2 (five-Gaussian
      fits of Peng et al., Acta Cryst. A52 (1996) 257), as shipped by gemmi (python3-gemmi);
      s > 2 A^-1: the Mott-Bethe formula f = 0.023934 (Z - fx(s)) / s^2 on the X-ray fits of
      Waasmaier & Kirfel, Acta Cryst. A51 (1995) 416, as shipped by cctbx (python3-cctbx, wk1995).
  - The absorption ratio R = fi * beta / fr on the grid of B (A^2) and M = B s^2, from the
    Einstein model of thermal diffuse scattering (Hall & Hirsch, Proc. R. Soc. A286 (1965) 158):
      R(g) f(s) = (lambda_c / 2) Int d^2q f(|q|/2) f(|g - q|/2) [1 - exp(M(g) - M(q) - M(g - q))]
    with g = 2s, M(x) = B x^2 / 4 and lambda_c = 0.0242631 A (the Compton wavelength); f is the
    elastic factor above without its Debye-Waller factor.
  - Coding of the ratio: code = (R exp(-M) + addfct 1e-6) * mltfct / 10, a whole number in 0..999;
    addfct and mltfct chosen per element so that its codes span that range.

Inputs: python3-gemmi, python3-cctbx, python3-numpy. Run by hand from the repository root
(about a minute):  /usr/bin/python3 tools/make_bloch_tables.py
Output (committed): resources/tables/BlochScatteringTables.inc and the reference values of the
test, tests/specimen/BlochTableReference.inc.
"""

import math
import os

import numpy as np
import gemmi
from cctbx.eltbx import xray_scattering

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DTS = [0, 0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4, 0.45, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.2,
       1.4, 1.6, 1.8, 2.0, 2.5, 3.0, 3.5, 4.0, 5.0, 6.0]
GM = [0.05, 0.15, 0.3, 0.7, 1.3, 2.0]
GMS2 = [0, 0.005, 0.025, 0.07, 0.2, 0.5, 1.2, 2.0, 3.5, 6.0]
LAMBDA_C = 0.0242631
NZ = 98


def symbol(z):
    return gemmi.Element(z).name


def peng(z, s):
    c = gemmi.Element(z).c4322.get_coefs()
    a, b = c[:5], c[5:]
    s = np.asarray(s, dtype=float)
    return sum(ai * np.exp(-bi * s * s) for ai, bi in zip(a, b))


def wk_xray(z, s):
    g = xray_scattering.wk1995(symbol(z), True).fetch()
    s = np.asarray(s, dtype=float)
    return sum(ai * np.exp(-bi * s * s) for ai, bi in zip(g.array_of_a(), g.array_of_b())) + g.c()


def elastic(z, s):
    """Elastic electron factor [A] without Debye-Waller factor."""
    s = np.asarray(s, dtype=float)
    out = peng(z, s)
    hi = s > 2.0
    if np.any(hi):
        sh = s[hi]
        # The fits hold to s = 6; beyond, the X-ray factor is taken as at s = 6 (some fits have a
        # small negative exponent that would grow without bound).
        out[hi] = 0.023934 * (z - wk_xray(z, np.minimum(sh, 6.0))) / (sh * sh)
    return out


# Quadrature of the absorption integral: polar coordinates about q = 0, the upper half plane
# (mirror symmetry about g) and the half of it nearer to 0 than to g (the integrand is symmetric
# under q -> g - q), so the total is four times that part.
PHI_X, PHI_W = np.polynomial.legendre.leggauss(160)
RAD_X, RAD_W = np.polynomial.legendre.leggauss(240)


def absorption_ratio(z, ftab_s, ftab_f, B, M):
    s = math.sqrt(M / B) if M > 0 else 0.0
    g = 2 * s
    phi = 0.5 * math.pi * (PHI_X + 1)  # 0..pi
    wphi = 0.5 * math.pi * PHI_W
    total = 0.0
    for p, wp in zip(phi, wphi):
        cp = math.cos(p)
        rmax = g / (2 * cp) if cp > 1e-12 else math.inf
        # r = a t / (1 - t): t in [0, tmax) covers [0, rmax).
        a = 1.0
        tmax = rmax / (a + rmax) if math.isfinite(rmax) else 1.0
        if tmax <= 0:
            continue
        t = 0.5 * tmax * (RAD_X + 1)
        wt = 0.5 * tmax * RAD_W
        r = a * t / (1 - t)
        dr = a / (1 - t) ** 2
        qx, qy = r * cp, r * math.sin(p)
        q = r
        d = np.hypot(g - qx, qy)
        f1 = np.interp(q / 2, ftab_s, ftab_f, right=0.0)
        f2 = np.interp(d / 2, ftab_s, ftab_f, right=0.0)
        e = 1 - np.exp(B * g * g / 4 - B * q * q / 4 - B * d * d / 4)
        total += wp * np.sum(wt * dr * r * f1 * f2 * e)
    val = 0.5 * LAMBDA_C * 4 * total
    f_s = np.interp(s, ftab_s, ftab_f)
    return val / f_s


def fine_table(z):
    s = np.concatenate([np.linspace(0, 6, 3001), np.geomspace(6.01, 3000, 20000)])
    return s, elastic(z, s)


def main():
    dt = []
    f = []
    add = []
    mlt = []
    for z in range(1, NZ + 1):
        dt.append([int(round(1000 * float(elastic(z, np.array([s]))[0]))) for s in DTS])
        fs, ff = fine_table(z)
        q = np.zeros((10, 6))
        for j, M in enumerate(GMS2):
            for i, B in enumerate(GM):
                q[j, i] = absorption_ratio(z, fs, ff, B, M) * math.exp(-M)
        lo = min(0.0, q.min())
        addfct = int(math.ceil(-lo * 1e6))
        mltfct = int(math.floor(9990.0 / (q.max() + addfct * 1e-6)))
        codes = np.rint((q + addfct * 1e-6) * mltfct / 10).astype(int)
        assert codes.min() >= 0 and codes.max() <= 999, z
        f.append(codes)
        add.append(addfct)
        mlt.append(mltfct)
        print(z, symbol(z), dt[-1][:5], dt[-1][-1], addfct, mltfct, list(codes[0]), flush=True)

    path = os.path.join(ROOT, 'resources', 'tables', 'BlochScatteringTables.inc')
    with open(path, 'w') as out:
        out.write('// Generated by tools/make_bloch_tables.py; do not edit.\n')
        out.write('// Elastic electron scattering factors (0.001 A) on the s grid: International Tables\n')
        out.write('// Vol. C Table 4.3.2.2 (gemmi) to s = 2 A^-1, Mott-Bethe on Waasmaier-Kirfel (cctbx)\n')
        out.write('// beyond. Absorption ratios from the Einstein model (Hall & Hirsch 1965), coded as\n')
        out.write('// code = (R exp(-M) + addfct 1e-6) mltfct / 10.\n')
        out.write('static const std::int32_t kBlochElastic[98][27] = {\n')
        for z in range(NZ):
            out.write('    {' + ', '.join(str(v) for v in dt[z]) + '},  // ' + symbol(z + 1) + '\n')
        out.write('};\n')
        out.write('static const float kBlochAbsorptionCode[98][10][6] = {\n')
        for z in range(NZ):
            out.write('    {  // ' + symbol(z + 1) + '\n')
            for j in range(10):
                out.write('        {' + ', '.join(f'{v}' for v in f[z][j]) + '},\n')
            out.write('    },\n')
        out.write('};\n')
        out.write('static const std::int32_t kBlochAddFactor[98] = {\n    ' +
                  ', '.join(str(v) for v in add) + '};\n')
        out.write('static const std::int32_t kBlochMultFactor[98] = {\n    ' +
                  ', '.join(str(v) for v in mlt) + '};\n')

    # Reference values for the test: elastic fits at s off the grid, and the integral itself at
    # points off the grid of B and M.
    ref = os.path.join(ROOT, 'tests', 'specimen', 'BlochTableReference.inc')
    with open(ref, 'w') as out:
        out.write('// Generated by tools/make_bloch_tables.py; do not edit.\n')
        out.write('// {Z, s [1/A], elastic factor [A] of the fits without Debye-Waller factor}\n')
        out.write('static const double kElasticReference[][3] = {\n')
        for z in (1, 6, 8, 14, 29, 47, 79, 92):
            for s in (0.03, 0.27, 0.55, 1.1, 1.7):
                out.write(f'    {{{z}, {s}, {float(elastic(z, np.array([s]))[0]):.6g}}},\n')
        out.write('};\n')
        out.write('// {Z, B [A^2], M, R = fi beta / fr of the integral}\n')
        out.write('static const double kAbsorptionReference[][4] = {\n')
        for z in (6, 14, 29, 79):
            fs, ff = fine_table(z)
            for B, M in ((0.4, 0.1), (0.9, 0.35), (0.5, 0.5), (1.6, 0.9), (0.22, 1.5)):
                out.write(f'    {{{z}, {B}, {M}, {absorption_ratio(z, fs, ff, B, M):.6g}}},\n')
        out.write('};\n')


if __name__ == '__main__':
    main()
