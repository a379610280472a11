#!/usr/bin/python3
"""Scattering-factor tables: 'TEXT' 1001, 'ScFL' 128, 'elSF' 128 and the five-Gaussian X-ray table.

Sources:
  - X-ray four-Gaussian + c fits (IT92): International Tables for Crystallography Vol. C (1992),
    Table 6.1.1.4, as shipped by gemmi (python3-gemmi), cross-checked against cctbx's it1992
    table (python3-cctbx).
  - X-ray five-Gaussian fits: D. Waasmaier & A. Kirfel, Acta Cryst. A51 (1995) 416-431, as
    shipped by cctbx (python3-cctbx, table wk1995), printed with six decimals; c is not taken from
    the paper but set so that f(0) is exactly the electron count of the species. The six
    bonded-atom species CVAL, SIVA, SIVF, SIVO, MGIN and OOIN are carried as the program has always
    had them (listed below).
  - Electron scattering factors: International Tables Vol. C, Table 4.3.2.2 (five-Gaussian fits of
    Peng et al., Acta Cryst. A52 (1996) 257, valid for 0 <= s <= 2 A^-1), as shipped by gemmi.
    Our four-Gaussian electron fits are least-squares fits to them (relative error weighting) over
    0 <= s <= FIT_S_MAX; the worst relative error is written to tools/elSF-128-fit.txt.

Inputs: python3-gemmi, python3-cctbx, python3-numpy, python3-scipy. Run by hand from the
repository root:  /usr/bin/python3 tools/make_scattering_tables.py
Outputs (committed):
    resources/tables/TEXT-1001.dat   98 records of 90 bytes: "%s a1 b1 a2 b2 a3 b3 a4 b4 c", Z = 1..98
    resources/tables/ScFL-128.dat    92 rows of 44 bytes (big-endian), the same IT92 fits
    resources/tables/elSF-128.dat    92 rows of 40 bytes (big-endian), the electron fits
    resources/tables/FiveGaussianXRay.inc   the 216-row five-Gaussian table as C++ initializers
    tools/elSF-128-fit.txt           fit range and worst relative error, per element and overall
s is sin(theta)/lambda in A^-1 throughout; b in A^2; electron factors in A.
"""

import math
import os
import struct
import sys

import numpy as np
from scipy.optimize import least_squares
import gemmi
from cctbx.eltbx import xray_scattering

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIT_S_MAX = 2.0
FIT_POINTS = 401

SPECIAL = {
    # key: (a1..a5, b1..b5, electron count)
    "CVAL": ((1.258489, 0.728215, 1.119856, 2.168133, 0.705239),
             (10.683769, 0.208177, 0.836097, 24.603704, 58.954273), 6),
    "SIVA": ((2.879033, 3.072960, 1.515981, 1.390030, 4.995051),
             (1.239713, 38.706276, 0.081481, 93.616333, 2.770293), 14),
    "SIVF": ((2.824965, 5.774513, 0.763378, 0.215494, 4.721658),
             (0.330405, 2.313040, 2.843446, 32.845009, 40.716621), 14),
    "SIVO": ((2.853370, 4.619297, 1.330274, 0.074970, 5.122089),
             (1.141714, 37.616024, 0.010000, 345.608185, 2.508318), 14),
    "MGIN": ((0.257260, 1.438479, 1.968000, 2.400207, 3.607183),
             (13.498580, 0.152078, 7.014306, 1.845831, 3.676989), 10),
    "OOIN": ((-1.981000, 1.080188, 1.535386, 4.358089, 4.746281),
             (13.415700, 4.294517, 0.336337, 10.009640, 26.618240), 10),
}

# Rows as published (Waasmaier & Kirfel 1995) with c by the electron-count rule: spot checks.
PUBLISHED_ROWS = {
    "H   ": ((0.413048, 0.294953, 0.187491, 0.080701, 0.023736),
             (15.569946, 32.398468, 5.711404, 61.889874, 1.334118), 0.000071),
    "C   ": ((2.657506, 1.078079, 1.490909, -4.241070, 0.713791),
             (14.780758, 0.776775, 42.086842, -0.000294, 0.239535), 4.300780),
    "O   ": ((2.960427, 2.508818, 0.637853, 0.722838, 1.142756),
             (14.182259, 5.936858, 0.112726, 34.958481, 0.390240), 0.027308),
    "FE  ": ((12.311098, 1.876623, 3.066177, 2.070451, 6.975185),
             (5.009415, 0.014461, 18.743040, 82.767876, 0.346506), -0.299534),
    "O2- ": ((3.990247, 2.300563, 0.607200, 1.907882, 1.167080),
             (16.639956, 5.636819, 0.108493, 47.299709, 0.379984), 0.027028),
}


def fmt(v):
    return "%.6g" % v


# ---------------------------------------------------------------------------------------------
# IT92 X-ray fits

def it92(z):
    e = gemmi.Element(z)
    a, b, c = list(e.it92.a), list(e.it92.b), e.it92.c
    ref = xray_scattering.it1992(e.name, True).fetch()
    for x, y in zip(a + b + [c], list(ref.array_of_a()) + list(ref.array_of_b()) + [ref.c()]):
        assert abs(x - y) < 1e-4 * max(1.0, abs(x)), (e.name, x, y)
    return e.name, a, b, c


def interleaved(a, b, c=None):
    """a1, b1, a2, b2, ... then c: the order of the stored rows."""
    values = [v for pair in zip(a, b) for v in pair]
    return values + ([c] if c is not None else [])


def text_1001():
    out = b""
    for z in range(1, 99):
        name, a, b, c = it92(z)
        values = interleaved(a, b, c)
        line = " ".join([name] + [fmt(v) for v in values])
        assert len(line) <= 89, line
        # The reader parses exactly these numbers back.
        assert all(abs(float(t) - v) < 1e-6 * max(1, abs(v)) for t, v in zip(line.split()[1:], values))
        out += line.encode("ascii").ljust(90, b"\0")
    return out


def scfl_128():
    out = b""
    for z in range(1, 93):
        name, a, b, c = it92(z)
        values = interleaved(a, b, c)
        out += name.encode("ascii").ljust(4, b"\0") + struct.pack(">i9f", z, *values)
    assert len(out) == 92 * 44
    return out


# ---------------------------------------------------------------------------------------------
# Four-Gaussian electron fits to International Tables C 4.3.2.2

def c4322(z):
    e = gemmi.Element(z)
    return np.array(e.c4322.a), np.array(e.c4322.b)


def gauss(a, b, s):
    s2 = s * s
    return sum(ai * np.exp(-bi * s2) for ai, bi in zip(a, b))


def fit_electron(z, s):
    a5, b5 = c4322(z)
    target = gauss(a5, b5, s)

    def residual(p):
        return (gauss(p[:4], p[4:], s) - target) / target

    starts = []
    for i in range(4):  # merge neighbouring Gaussians i and i + 1 of the five
        a = list(a5)
        b = list(b5)
        am = a[i] + a[i + 1]
        bm = (a[i] * b[i] + a[i + 1] * b[i + 1]) / am
        a[i:i + 2] = [am]
        b[i:i + 2] = [bm]
        starts.append(np.array(a + b))
    for drop in range(5):
        a = [v for k, v in enumerate(a5) if k != drop]
        b = [v for k, v in enumerate(b5) if k != drop]
        starts.append(np.array(a + b))
    best = None
    for p0 in starts:
        r = least_squares(residual, p0, bounds=([-np.inf] * 4 + [1e-4] * 4, np.inf),
                          xtol=1e-14, ftol=1e-14, gtol=1e-14, max_nfev=20000)
        p = np.array(r.x, dtype=np.float32).astype(np.float64)  # stored in single precision
        err = np.max(np.abs(residual(p)))
        if best is None or err < best[1]:
            best = (p, err)
    p, err = best
    order = np.argsort(p[4:])  # by increasing width b
    return p[:4][order], p[4:][order], err


def els_128():
    s = np.linspace(0.0, FIT_S_MAX, FIT_POINTS)
    out = b""
    report = []
    worst = 0.0
    for z in range(1, 93):
        a, b, err = fit_electron(z, s)
        name = gemmi.Element(z).name
        values = interleaved(a, b)
        out += name.encode("ascii").ljust(4, b"\0") + struct.pack(">i8f", z, *values)
        report.append("%-2s %2d  %.4f" % (name, z, err))
        worst = max(worst, err)
    assert len(out) == 92 * 40
    with open(os.path.join(ROOT, "tools/elSF-128-fit.txt"), "w") as f:
        f.write("# Written by tools/make_scattering_tables.py (python3-gemmi %s).\n" % gemmi.__version__)
        f.write("# Four-Gaussian electron scattering-factor fits of resources/tables/elSF-128.dat\n"
                "# against International Tables Vol. C Table 4.3.2.2 (five Gaussians),\n"
                "# least squares in relative error on %d equally spaced points of\n"
                "# 0 <= s <= %.1f A^-1 (s = sin(theta)/lambda), coefficients in single precision.\n"
                % (FIT_POINTS, FIT_S_MAX))
        f.write("# worst relative error over all elements: %.4f\n" % worst)
        f.write("# symbol Z  worst relative error\n")
        f.write("\n".join(report) + "\n")
    return out, worst


# ---------------------------------------------------------------------------------------------
# Five-Gaussian X-ray table

def species_count(label):
    """Electron count of a Waasmaier-Kirfel label such as 'Fe3+' or 'O2-'."""
    sym = label.rstrip("+-0123456789")
    z = gemmi.Element(sym).atomic_number
    rest = label[len(sym):]
    if not rest:
        return z
    charge = int(rest[:-1])
    return z - charge if rest[-1] == "+" else z + charge


def five_gaussian_rows():
    rows = []
    for entry in xray_scattering.wk1995_iterator():
        label = entry.label()
        if label == "H":
            continue  # the bonded-hydrogen fit; the table carries the free atom, listed as Hiso
        if label == "Cval":
            rows.append(("CVAL",) + SPECIAL["CVAL"])
            continue
        if label == "Sival":
            for key in ("SIVA", "SIVF", "SIVO"):
                rows.append((key,) + SPECIAL[key])
            continue
        g = entry.fetch()
        a = tuple(round(v, 6) for v in g.array_of_a())
        b = tuple(round(v, 6) for v in g.array_of_b())
        if label == "Hiso":
            label = "H"
        rows.append((label.upper(), a, b, species_count(label)))
    rows.append(("MGIN",) + SPECIAL["MGIN"])
    rows.append(("OOIN",) + SPECIAL["OOIN"])
    out = []
    for key, a, b, count in rows:
        c = round(count - sum(a), 6)
        assert abs(sum(a) + c - count) < 1e-4
        assert len(key) <= 4
        out.append((key.ljust(4), a, b, c))
    assert len(out) == 216, len(out)
    keys = [r[0] for r in out]
    assert len(set(keys)) == 216
    assert keys[97] == "CF  " and keys[98] == "H1- " and keys[101] == "CVAL" and keys[-1] == "OOIN"
    for key, (a, b, c) in PUBLISHED_ROWS.items():
        row = out[keys.index(key)]
        assert row[1] == a and row[2] == b and abs(row[3] - c) < 1e-4, (key, row)
    return out


def five_gaussian_inc(rows):
    lines = ["// Generated by tools/make_scattering_tables.py from python3-cctbx (wk1995); do not edit.",
             "// Five-Gaussian X-ray scattering-factor fits, f(s) = sum a_i exp(-b_i s^2) + c with",
             "// s = sin(theta)/lambda [A^-1] and b [A^2]: Waasmaier & Kirfel, Acta Cryst. A51 (1995) 416,",
             "// for the neutral atoms H..Cf and 112 ions, then the bonded species CVAL, SIVA, SIVF, SIVO,",
             "// MGIN and OOIN. c is the electron count less a1+..+a5, so f(0) is the electron count.",
             "// 216 initializers {key, {a1..a5}, {b1..b5}, c} for a struct of a char[5] key (four",
             "// upper-case characters padded with blanks) and float a[5], b[5], c."]
    for key, a, b, c in rows:
        lines.append('    {"%s", {%s}, {%s}, %.6ff},' % (
            key, ", ".join("%.6ff" % v for v in a), ", ".join("%.6ff" % v for v in b), c))
    return "\n".join(lines) + "\n"


def main():
    tables = os.path.join(ROOT, "resources/tables")
    with open(os.path.join(tables, "TEXT-1001.dat"), "wb") as f:
        f.write(text_1001())
    with open(os.path.join(tables, "ScFL-128.dat"), "wb") as f:
        f.write(scfl_128())
    data, worst = els_128()
    with open(os.path.join(tables, "elSF-128.dat"), "wb") as f:
        f.write(data)
    with open(os.path.join(tables, "FiveGaussianXRay.inc"), "w") as f:
        f.write(five_gaussian_inc(five_gaussian_rows()))
    print("electron fits: worst relative error %.4f over 0 <= s <= %.1f" % (worst, FIT_S_MAX))


if __name__ == "__main__":
    sys.exit(main())
