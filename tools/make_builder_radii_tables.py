#!/usr/bin/python3
"""The builder's two sets of drawing radii, 'ElDt' 1001 and 1002, 92 big-endian floats [A] each
(Z = 1..92). Run by hand with /usr/bin/python3 (python3-ase).

Sources:
  - 1001, covalent radii: B. Cordero et al., "Covalent radii revisited", Dalton Trans. (2008)
    2832-2838, as held in resources/tables/tRad-1001.dat (tools/make_element_tables.py).
  - 1002, van der Waals radii: S. Alvarez, "A cartography of the van der Waals territories",
    Dalton Trans. 42 (2013) 8617-8636 (ase.data.vdw_alvarez); the six elements it leaves out take
    the values of ase.data.vdw_radii, else 2.0 A.
Outputs: resources/builder/tables/ElDt-1001.dat, ElDt-1002.dat.
"""
import math
import os
import struct

from ase.data import vdw_alvarez, vdw_radii

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "resources", "builder", "tables")

with open(os.path.join(ROOT, "resources", "tables", "tRad-1001.dat"), "rb") as f:
    covalent = struct.unpack(">92f", f.read())
with open(os.path.join(OUT, "ElDt-1001.dat"), "wb") as f:
    f.write(struct.pack(">92f", *covalent))

vdw = []
for z in range(1, 93):
    r = vdw_alvarez.vdw_radii[z]
    if math.isnan(r):
        r = vdw_radii[z]
    if math.isnan(r):
        r = 2.0
    vdw.append(float(r))
with open(os.path.join(OUT, "ElDt-1002.dat"), "wb") as f:
    f.write(struct.pack(">92f", *vdw))
