#!/usr/bin/python3
# Writes tests/data/simulation/ase_water_cu.xyz with python3-ase: a water molecule and a copper
# atom in extended XYZ, the form other programs hand to the XYZ reader. Run by hand.
import os
from ase import Atoms
from ase.io import write

here = os.path.dirname(os.path.abspath(__file__))
atoms = Atoms("H2OCu", positions=[(0.757, 0.586, 0.0), (-0.757, 0.586, 0.0), (0.0, 0.0, 0.0), (3.0, 3.0, 3.0)])
write(os.path.join(here, "..", "tests", "data", "simulation", "ase_water_cu.xyz"), atoms, format="extxyz")
