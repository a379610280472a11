#!/usr/bin/python3
"""Writes the CIF reader's fixtures in tests/data/cif/ and gemmi's parse of each as a listing.

Run by hand from the repository root (needs python3-gemmi, Debian's package of the gemmi
library, used here as the independent reader the tests compare with):
    /usr/bin/python3 tools/gen_cif_fixtures.py

Inputs: the cells and sites of five textbook structures, as tests/crystal/AtomGenerationTest.cpp
gives them (NaCl, Si, rutile, alpha-quartz, corundum), written in mmCIF naming with the symmetry
operators of their space groups from gemmi's tables; a hand-written mmCIF fragment with loops,
text fields, quotes, ? and .; and resources/cif_mm.dic.

Outputs:
- <name>.cif and <name>.listing for each structure and the fragment. A listing holds, in gemmi's
  order, "block <name>", "category <name> <rows>", "item <tag>" and one
  "value <status> <text>" per row (status 1 for a bare ?, 2 for a bare ., else 0; the text with
  backslash, newline and tab escaped as \\\\, \\n and \\t). gemmi keeps the line end that follows
  the opening semicolon of a text field; CIF readers drop it, and so does the listing.
- cif_mm_item_names.txt: the number of _item.name values gemmi finds across the save frames of
  cif_mm.dic, their FNV-1a 64-bit hash (the names in file order, each followed by a newline),
  and the first and last ten names.
"""

import os

import gemmi
from gemmi import cif

OUT = os.path.join("tests", "data", "cif")

# name, space group, a, b, c, alpha, beta, gamma, sites (label, element, x, y, z)
STRUCTURES = [
    ("NaCl", 225, 5.64, 5.64, 5.64, 90, 90, 90,
     [("Na1", "Na", 0, 0, 0), ("Cl1", "Cl", 0.5, 0.5, 0.5)]),
    ("Si", 227, 5.431, 5.431, 5.431, 90, 90, 90, [("Si1", "Si", 0, 0, 0)]),
    ("rutile", 136, 4.594, 4.594, 2.959, 90, 90, 90,
     [("Ti1", "Ti", 0, 0, 0), ("O1", "O", 0.3053, 0.3053, 0)]),
    ("alpha-quartz", 152, 4.9134, 4.9134, 5.4052, 90, 90, 120,
     [("Si1", "Si", 0.4697, 0, 0.3333), ("O1", "O", 0.4135, 0.2669, 0.1191)]),
    ("corundum", 167, 4.7589, 4.7589, 12.991, 90, 90, 120,
     [("Al1", "Al", 0, 0, 0.35216), ("O1", "O", 0.30624, 0, 0.25)]),
]

FRAGMENT = """\
# A fragment in mmCIF naming: pairs, loops, quotes, text fields, ? and .
data_fragment
_entry.id   FRAG1
_struct.title 'A title with "double" quotes inside'
_struct.pdbx_descriptor "don't stop"
_exptl.method ?
_exptl.crystals_number .
_exptl.details
;
First line of a text field
  second line, indented; with a semicolon
;
loop_
_citation_author.citation_id
_citation_author.name
_citation_author.ordinal
primary 'Smith, J.'  1
primary "O'Brien, K." 2
primary ?             3
primary .             4
loop_
_atom_type.symbol
_atom_type.scat_dispersion_real
_atom_type.description
O  0.0106 'oxygen'
SI 0.0817
;multi-line
text value
;
_symmetry.entry_id FRAG1
_symmetry.space_group_name_H-M 'P 1'

data_second
_cell.length_a 10.0(2)
_cell.length_b 1.0E+01
_cell.angle_alpha '90.0'
"""


def number(x):
    return "%.5g" % x if isinstance(x, float) else str(x)


def structure_document(name, group, a, b, c, alpha, beta, gamma, sites):
    sg = gemmi.find_spacegroup_by_number(group)
    doc = cif.Document()
    block = doc.add_new_block(name.replace("-", "_"))
    block.set_pair("_cell.entry_id", name)
    for tag, value in zip(["length_a", "length_b", "length_c",
                           "angle_alpha", "angle_beta", "angle_gamma"],
                          [a, b, c, alpha, beta, gamma]):
        block.set_pair("_cell." + tag, number(value))
    block.set_pair("_symmetry.entry_id", name)
    block.set_pair("_symmetry.space_group_name_H-M", cif.quote(sg.hm))
    block.set_pair("_symmetry.Int_Tables_number", str(group))
    ops = block.init_loop("_space_group_symop.", ["id", "operation_xyz"])
    for k, op in enumerate(sg.operations()):
        ops.add_row([str(k + 1), cif.quote(op.triplet())])
    atoms = block.init_loop("_atom_site.", ["id", "type_symbol", "label_atom_id",
                                            "fract_x", "fract_y", "fract_z",
                                            "occupancy", "U_iso_or_equiv"])
    for k, (label, element, x, y, z) in enumerate(sites):
        atoms.add_row([str(k + 1), element, label, number(x), number(y), number(z),
                       "1.0", "?"])
    return doc


def core_document(name, group, a, b, c, alpha, beta, gamma, sites):
    """The same structure in core-CIF naming, as structure files from the literature write it."""
    sg = gemmi.find_spacegroup_by_number(group)
    doc = cif.Document()
    block = doc.add_new_block(name.replace("-", "_") + "_core")
    for tag, value in zip(["length_a", "length_b", "length_c",
                           "angle_alpha", "angle_beta", "angle_gamma"],
                          [a, b, c, alpha, beta, gamma]):
        block.set_pair("_cell_" + tag, number(value))
    block.set_pair("_symmetry_space_group_name_H-M", cif.quote(sg.hm))
    block.set_pair("_symmetry_Int_Tables_number", str(group))
    ops = block.init_loop("_symmetry_equiv_pos_", ["site_id", "as_xyz"])
    for k, op in enumerate(sg.operations()):
        ops.add_row([str(k + 1), cif.quote(op.triplet())])
    atoms = block.init_loop("_atom_site_", ["label", "type_symbol", "fract_x", "fract_y",
                                            "fract_z", "occupancy", "U_iso_or_equiv"])
    for label, element, x, y, z in sites:
        atoms.add_row([label, element, number(x), number(y), number(z), "1.0", "?"])
    return doc


def small_listing(path):
    """gemmi's reading of a core-CIF file as a small structure: cell, operators, sites."""
    st = gemmi.read_small_structure(path)
    lines = ["cell %.6f %.6f %.6f %.6f %.6f %.6f" % (
        st.cell.a, st.cell.b, st.cell.c, st.cell.alpha, st.cell.beta, st.cell.gamma)]
    block = cif.read_file(path).sole_block()
    for op in block.find_values("_symmetry_equiv_pos_as_xyz"):
        lines.append("operator " + cif.as_string(op))
    for site in st.sites:
        lines.append("site %s %s %.6f %.6f %.6f %.6f" % (
            site.label, site.type_symbol, site.fract.x, site.fract.y, site.fract.z, site.occ))
    return "\n".join(lines) + "\n"


def escaped(text):
    return text.replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t")


def listing(doc):
    lines = []
    for block in doc:
        lines.append("block " + block.name)
        categories = []
        for item in block:
            if item.pair is not None:
                tag = item.pair[0]
                category = tag[1:tag.index(".")] if "." in tag else tag[1:]
                if not categories or categories[-1][0] != category:
                    categories.append((category, []))
                categories[-1][1].append((tag, [item.pair[1]]))
            elif item.loop is not None:
                loop = item.loop
                tags = list(loop.tags)
                category = tags[0][1:tags[0].index(".")]
                columns = [[loop.val(r, c) for r in range(loop.length())]
                           for c in range(loop.width())]
                categories.append((category, list(zip(tags, columns))))
        for category, items in categories:
            rows = max(len(values) for _, values in items)
            lines.append("category %s %d" % (category, rows))
            for tag, values in items:
                lines.append("item " + tag)
                for raw in values:
                    status = 1 if raw == "?" else 2 if raw == "." else 0
                    text = cif.as_string(raw)
                    if raw.startswith(";") and text.startswith("\n"):
                        text = text[1:]
                    lines.append("value %d %s" % (status, escaped(text)))
    return "\n".join(lines) + "\n"


def fnv1a64(data):
    h = 0xcbf29ce484222325
    for byte in data:
        h ^= byte
        h = (h * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h


def main():
    os.makedirs(OUT, exist_ok=True)
    header = "# Written by tools/gen_cif_fixtures.py; %s\n"
    for s in STRUCTURES:
        doc = structure_document(*s)
        text = header % ("cell and sites of " + s[0] + ", operators from gemmi") + doc.as_string()
        path = os.path.join(OUT, s[0] + ".cif")
        with open(path, "w") as f:
            f.write(text)
        with open(os.path.join(OUT, s[0] + ".listing"), "w") as f:
            f.write(listing(cif.read_file(path)))
        core = core_document(*s)
        path = os.path.join(OUT, s[0] + "-core.cif")
        with open(path, "w") as f:
            f.write(header % ("cell and sites of " + s[0] + " in core-CIF naming") +
                    core.as_string())
        with open(os.path.join(OUT, s[0] + "-core.small"), "w") as f:
            f.write(small_listing(path))
    path = os.path.join(OUT, "fragment.cif")
    with open(path, "w") as f:
        f.write(header % "a hand-written mmCIF fragment" + FRAGMENT)
    with open(os.path.join(OUT, "fragment.listing"), "w") as f:
        f.write(listing(cif.read_file(path)))

    names = []
    block = cif.read_file(os.path.join("resources", "cif_mm.dic")).sole_block()
    for item in block:
        if item.frame is not None:
            names.extend(cif.as_string(v) for v in item.frame.find_values("_item.name"))
    data = "".join(n + "\n" for n in names).encode()
    with open(os.path.join(OUT, "cif_mm_item_names.txt"), "w") as f:
        f.write("# Written by tools/gen_cif_fixtures.py from gemmi's parse of resources/cif_mm.dic\n")
        f.write("count %d\n" % len(names))
        f.write("fnv1a64 %016x\n" % fnv1a64(data))
        for n in names[:10] + names[-10:]:
            f.write("name %s\n" % n)


if __name__ == "__main__":
    main()
