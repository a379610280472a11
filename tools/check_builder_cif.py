#!/usr/bin/python3
"""Reads the builder's committed CIF files (tests/data/builder/golden/*.cif) with gemmi and checks
cell, space group, sites and U against the structures they were written from
(tests/data/builder/files/<name>.at, read here with plain Python). Run by hand with
/usr/bin/python3; exits non-zero on a mismatch.
"""
import glob
import math
import os
import sys

import gemmi

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
SOURCES = {"quartz_h": "quartz", "Si_2": "Si", "Si_P1": "Si", "rutile_occupancy0": "rutile"}


def structure_file(path):
    lines = [l.strip() for l in open(path) if l.strip()]
    cell = [float(v) for v in lines[2].split()]
    group = int(lines[1].split("-")[0])
    n = int(lines[6].split()[0])
    atoms = [l.split() for l in lines[7:7 + n]]
    return cell, group, atoms


failures = 0
for path in sorted(glob.glob(os.path.join(ROOT, "tests", "data", "builder", "golden", "*.cif"))):
    name = os.path.splitext(os.path.basename(path))[0]
    st = gemmi.read_small_structure(path)
    cell, group, atoms = structure_file(os.path.join(ROOT, "tests", "data", "builder", "files", SOURCES[name] + ".at"))
    got = [st.cell.a, st.cell.b, st.cell.c, st.cell.alpha, st.cell.beta, st.cell.gamma]
    ok = all(abs(g - c) < 1e-3 for g, c in zip(got, cell))
    want_group = 1 if name.endswith("P1") else group
    ok = ok and st.find_spacegroup().number == want_group
    kept = [a for a in atoms if float(a[6]) > 0 and not (name == "rutile_occupancy0" and a[1] == "O")]
    if not name.endswith("P1"):
        ok = ok and len(st.sites) == len(kept)
        for site, atom in zip(st.sites, kept):
            ok = ok and site.type_symbol == atom[1]
            ok = ok and all(abs(getattr(site.fract, k) - float(v)) < 1e-5 for k, v in zip("xyz", atom[2:5]))
            ok = ok and abs(site.u_iso - float(atom[5]) / (8 * math.pi ** 2)) < 1e-6
    else:
        ok = ok and len(st.sites) == 8
    print(("ok  " if ok else "FAIL"), name, got, st.find_spacegroup().number, len(st.sites))
    failures += not ok
sys.exit(1 if failures else 0)
