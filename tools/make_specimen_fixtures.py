#!/usr/bin/python3
"""Fixtures of the specimen and scattering-factor tests, made with gemmi.

Run by hand from the repository root after `apt-get install python3-gemmi python3-numpy`:
    /usr/bin/python3 tools/make_specimen_fixtures.py
It writes (committed; the tests read them and need no Python):

  tests/data/crystal/scattering/c4322_electron.txt
      electron scattering factors f_e(s) [Å] of International Tables Vol. C Table 4.3.2.2
      (gemmi's Element.c4322, five Gaussians) for Z = 1..92 at s = sin(theta)/lambda =
      0, 0.05, ..., 2.0 Å^-1: one line "symbol Z f(0) f(0.05) ... f(2.0)"
  tests/data/crystal/specimen/si110_potential.txt
      Fourier coefficients |V_g| [V] = 47.874 / V_cell * |sum f_e(g/2) exp(2 pi i g.r)| of
      silicon (Fd-3m origin choice 2, a = 5.431 Å, B = 0) for reflections of the [110] zone,
      the sites from gemmi's unit-cell images and f_e from the same table: "h k l volts"
"""

import os

import gemmi
import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
S_VALUES = [round(0.05 * i, 2) for i in range(41)]


def write_factors():
    path = os.path.join(ROOT, "tests/data/crystal/scattering/c4322_electron.txt")
    with open(path, "w") as out:
        out.write("# International Tables Vol. C Table 4.3.2.2 through gemmi %s (Element.c4322)\n" % gemmi.__version__)
        out.write("# symbol Z f_e [A] at s = " + " ".join("%.2f" % s for s in S_VALUES) + " [1/A]\n")
        for z in range(1, 93):
            element = gemmi.Element(z)
            values = [element.c4322.calculate_sf(stol2=s * s) for s in S_VALUES]
            out.write("%s %d %s\n" % (element.name, z, " ".join("%.6f" % v for v in values)))


def write_silicon():
    small = gemmi.SmallStructure()
    small.cell = gemmi.UnitCell(5.431, 5.431, 5.431, 90, 90, 90)
    small.spacegroup_hm = "F d -3 m:2"
    site = gemmi.SmallStructure.Site()
    site.label = "Si1"
    site.type_symbol = "Si"
    site.element = gemmi.Element("Si")
    site.fract = gemmi.Fractional(0.125, 0.125, 0.125)
    site.occ = 1.0
    site.u_iso = 0.0
    small.add_site(site)
    small.setup_cell_images()
    sites = small.get_all_unit_cell_sites()
    assert len(sites) == 8, len(sites)
    volume = small.cell.volume
    coefficients = gemmi.Element("Si").c4322
    path = os.path.join(ROOT, "tests/data/crystal/specimen/si110_potential.txt")
    with open(path, "w") as out:
        out.write("# Si Fd-3m:2 a = 5.431 A, B = 0, electron factors of International Tables Vol. C\n")
        out.write("# Table 4.3.2.2 (gemmi %s); |V| = 47.874 / V_cell |F| [V]\n" % gemmi.__version__)
        for hkl in [(0, 0, 0), (1, -1, 1), (-1, 1, 1), (2, -2, 0), (0, 0, 4), (3, -3, 1), (1, -1, 3), (2, -2, 4),
                    (0, 0, 2), (2, -2, 2), (1, -1, 0), (0, 0, 6)]:
            g = small.cell.calculate_1_d2(hkl) ** 0.5
            f = coefficients.calculate_sf(stol2=g * g / 4)
            total = 0j
            for s in sites:
                phase = 2 * np.pi * (hkl[0] * s.fract.x + hkl[1] * s.fract.y + hkl[2] * s.fract.z)
                total += f * s.occ * np.exp(1j * phase)
            out.write("%d %d %d %.6f\n" % (hkl[0], hkl[1], hkl[2], 47.874 / volume * abs(total)))


if __name__ == "__main__":
    write_factors()
    write_silicon()
