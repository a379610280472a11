#!/usr/bin/python3
"""CIF files whose space group the structure reader must find from a symbol written in another
setting or style, or from the file's operators, and files with disordered sites.

Inputs: the cells and sites below (textbook structures: spinel MgAl2O4 in origin choice 2,
NaCl, a GdFeO3-type perovskite in the Pbnm setting, Bi2Te3 on hexagonal axes, a P21/c and a
P21/n cell, a rock-salt oxide with Fe and Co sharing the cation site, and a refined P21/c cell
whose two disorder components (occupancies 0.518 and 0.441) put atoms of one element within
0.05 Å of each other), written by gemmi
(Debian package python3-gemmi) with the operators of gemmi's space-group table for the setting
named. Run by hand from the repository root:
    /usr/bin/python3 tools/make_cif_setting_fixtures.py
Outputs (committed) in tests/data/crystal/cif_settings/:
    <name>.cif     the files
    expected.txt   one line per file: name, space-group number, setting (0 the standard and
                   1 the alternative setting of the space-group table, 2 another setting,
                   - none) and the number of atoms in the unit cell, counted by gemmi
                   (SmallStructure.get_all_unit_cell_sites) from the file as written.
"""

import os

import gemmi
from gemmi import cif

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "data", "crystal", "cif_settings")

# name, symbol written (None: none), setting whose operators are written (None: none),
# (number, setting) expected, cell, sites (label, element, x, y, z, occupancy)
FILES = [
    ("spinel_origin2", "F d -3 m", "F d -3 m:2", (227, 1), (8.08, 8.08, 8.08, 90, 90, 90),
     [("Mg1", "Mg", 0.125, 0.125, 0.125, 1), ("Al1", "Al", 0.5, 0.5, 0.5, 1),
      ("O1", "O", 0.2624, 0.2624, 0.2624, 1)]),
    ("nacl_old_symbol", "F m 3 m", "F m -3 m", (225, 0), (5.64, 5.64, 5.64, 90, 90, 90),
     [("Na1", "Na", 0, 0, 0, 1), ("Cl1", "Cl", 0.5, 0.5, 0.5, 1)]),
    ("perovskite_pbnm", "P b n m", "P b n m", (62, 2), (5.35, 5.61, 7.67, 90, 90, 90),
     [("Gd1", "Gd", 0.9843, 0.0605, 0.25, 1), ("Fe1", "Fe", 0.5, 0, 0, 1),
      ("O1", "O", 0.1, 0.47, 0.25, 1), ("O2", "O", 0.69, 0.3, 0.05, 1)]),
    ("bi2te3_hexagonal", "R -3 m:H", "R -3 m:H", (166, 0), (4.38, 4.38, 30.5, 90, 90, 120),
     [("Bi1", "Bi", 0, 0, 0.4, 1), ("Te1", "Te", 0, 0, 0, 1), ("Te2", "Te", 0, 0, 0.79, 1)]),
    ("p21c_operators_only", None, "P 1 21/c 1", (14, 0), (5.1, 6.2, 7.3, 90, 104, 90),
     [("Na1", "Na", 0.1, 0.2, 0.3, 1), ("Cl1", "Cl", 0.3, 0.1, 0.15, 1)]),
    ("p21n_unknown_symbol", "P 21/n (cell choice 2)", "P 1 21/n 1", (14, 2),
     (5.1, 6.2, 7.3, 90, 94, 90),
     [("Na1", "Na", 0.1, 0.2, 0.3, 1), ("Cl1", "Cl", 0.3, 0.1, 0.15, 1)]),
    ("disordered_cation_site", "F m -3 m", "F m -3 m", (225, 0), (4.25, 4.25, 4.25, 90, 90, 90),
     [("Fe1", "Fe", 0, 0, 0, 0.5), ("Co1", "Co", 0, 0, 0, 0.5), ("O1", "O", 0.5, 0.5, 0.5, 1)]),
    ("p21c_two_disorder_components", "P 1 21/c 1", "P 1 21/c 1", (14, 0),
     (7.521, 9.814, 11.432, 90, 103.21, 90),
     [("Cl1", "Cl", 0.1234, 0.2345, 0.3456, 1), ("O1", "O", 0.312, 0.105, 0.087, 1),
      ("C1", "C", 0.245, 0.412, 0.198, 1),
      ("C2A", "C", 0.381, 0.333, 0.271, 0.518), ("C2B", "C", 0.385, 0.336, 0.274, 0.441),
      ("O2A", "O", 0.061, 0.448, 0.402, 0.518), ("O2B", "O", 0.066, 0.444, 0.398, 0.441)]),
]


def write(name, symbol, setting, cell, sites, out=OUT, generator="tools/make_cif_setting_fixtures.py"):
    """Writes <out>/<name>.cif: the cell, the symbol and the operators of the setting named (each
    left out when None), and the sites (label, element, x, y, z[, occupancy])."""
    doc = cif.Document()
    block = doc.add_new_block(name)
    for tag, value in zip(("a", "b", "c"), cell[:3]):
        block.set_pair("_cell_length_" + tag, str(value))
    for tag, value in zip(("alpha", "beta", "gamma"), cell[3:]):
        block.set_pair("_cell_angle_" + tag, str(value))
    if symbol is not None:
        block.set_pair("_symmetry_space_group_name_H-M", cif.quote(symbol))
    if setting is not None:
        loop = block.init_loop("_symmetry_equiv_pos_", ["as_xyz"])
        for op in gemmi.SpaceGroup(setting).operations():
            loop.add_row([cif.quote(op.triplet())])
    columns = ["label", "type_symbol", "fract_x", "fract_y", "fract_z", "occupancy"]
    loop = block.init_loop("_atom_site_", columns[:len(sites[0])])
    for site in sites:
        loop.add_row([str(value) for value in site])
    path = os.path.join(out, name + ".cif")
    doc.write_file(path)
    with open(path) as f:
        text = f.read()
    with open(path, "w") as f:
        f.write("# Written by %s with gemmi %s\n" % (generator, gemmi.__version__) + text)
    return path


def main():
    os.makedirs(OUT, exist_ok=True)
    lines = ["# Written by tools/make_cif_setting_fixtures.py: name number setting atoms "
             "(atoms in the cell counted by gemmi %s)" % gemmi.__version__]
    for name, symbol, setting, (number, kind), cell, sites in FILES:
        path = write(name, symbol, setting, cell, sites)
        structure = gemmi.read_small_structure(path)
        # The images of the cell come from the setting whose operators were written.
        structure.spacegroup_hm = setting if setting is not None else "P 1"
        structure.setup_cell_images()
        count = len(structure.get_all_unit_cell_sites())
        lines.append("%s %d %d %d" % (name, number, kind, count))
    with open(os.path.join(OUT, "expected.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    print("\n".join(lines))


if __name__ == "__main__":
    main()
