#!/usr/bin/python3
"""CIF files of trigonal and hexagonal crystals, which the structure reader must put on hexagonal
axes (the structure file's "-h"), and one rhombohedral cell, which it must not.

Inputs: the cells and sites below (textbook structures: hcp Mg in P 63/m m c, MgB2 in P 6/m m m,
corundum in R -3 c on hexagonal axes, alpha-quartz in P 31 2 1, CdI2 in P -3 m 1, and Bi on
rhombohedral axes in R -3 m), written by gemmi (Debian package python3-gemmi) with the operators
of gemmi's space-group table for the setting named; two files give only a symbol, one of them
without the ":H" its cell implies. Run by hand from the repository root:
    /usr/bin/python3 tools/make_hexagonal_cif_fixtures.py
Outputs (committed) in tests/data/crystal/cif_hexagonal/:
    <name>.cif     the files
    expected.txt   one line per file: name, space-group number, 1 when the cell is on hexagonal
                   axes (else 0), and the number of atoms in the unit cell, counted by gemmi
                   (SmallStructure.get_all_unit_cell_sites) from the file as written.
"""

import os

import gemmi

from make_cif_setting_fixtures import write

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "data", "crystal", "cif_hexagonal")

# name, symbol written, setting whose operators are written (None: none), hexagonal axes, cell,
# sites (label, element, x, y, z)
FILES = [
    ("mg_p63mmc", "P 63/m m c", "P 63/m m c", 1, (3.2094, 3.2094, 5.2108, 90, 90, 120),
     [("Mg1", "Mg", 0.33333, 0.66667, 0.25)]),
    ("mgb2_symbol_only", "P 6/m m m", None, 1, (3.086, 3.086, 3.524, 90, 90, 120),
     [("Mg1", "Mg", 0, 0, 0), ("B1", "B", 0.33333, 0.66667, 0.5)]),
    ("corundum_r-3c_h", "R -3 c:H", "R -3 c:H", 1, (4.7589, 4.7589, 12.991, 90, 90, 120),
     [("Al1", "Al", 0, 0, 0.35216), ("O1", "O", 0.30624, 0, 0.25)]),
    ("corundum_symbol_without_axes", "R -3 c", None, 1, (4.7589, 4.7589, 12.991, 90, 90, 120),
     [("Al1", "Al", 0, 0, 0.35216), ("O1", "O", 0.30624, 0, 0.25)]),
    ("quartz_p3121", "P 31 2 1", "P 31 2 1", 1, (4.9134, 4.9134, 5.4052, 90, 90, 120),
     [("Si1", "Si", 0.4697, 0, 0.33333), ("O1", "O", 0.4135, 0.2669, 0.4524)]),
    ("cdi2_p-3m1", "P -3 m 1", "P -3 m 1", 1, (4.24, 4.24, 6.84, 90, 90, 120),
     [("Cd1", "Cd", 0, 0, 0), ("I1", "I", 0.33333, 0.66667, 0.25)]),
    ("bi_r-3m_rhombohedral", "R -3 m:R", "R -3 m:R", 0, (4.746, 4.746, 4.746, 57.23, 57.23, 57.23),
     [("Bi1", "Bi", 0.2339, 0.2339, 0.2339)]),
]


def main():
    os.makedirs(OUT, exist_ok=True)
    lines = ["# Written by tools/make_hexagonal_cif_fixtures.py: name number hexagonal-axes atoms "
             "(atoms in the cell counted by gemmi %s)" % gemmi.__version__]
    for name, symbol, setting, hexagonal, cell, sites in FILES:
        path = write(name, symbol, setting, cell, sites, OUT, "tools/make_hexagonal_cif_fixtures.py")
        structure = gemmi.read_small_structure(path)
        group = gemmi.SpaceGroup(setting if setting is not None else symbol)
        structure.spacegroup_hm = group.xhm()
        structure.setup_cell_images()
        count = len(structure.get_all_unit_cell_sites())
        lines.append("%s %d %d %d" % (name, group.number, hexagonal, count))
    with open(os.path.join(OUT, "expected.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    print("\n".join(lines))


if __name__ == "__main__":
    main()
