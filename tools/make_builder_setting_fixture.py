#!/usr/bin/python3
"""The operators of F d -3 m (origin choice 1) in its primitive cell: tests/data/builder/
fd3m_primitive_operators.txt, the reference of the builder's symmetry transformation.

The new axes a' = (0 1/2 1/2), b' = (1/2 0 1/2), c' = (1/2 1/2 0) in old components (the rows of
P) give new coordinates x' = Q x with Q = (P^-1)^T, the operator -x+y+z,x-y+z,x+y-z. gemmi's
GroupOps.change_basis_forward carries the 192 operators of the group into that basis, where the
face centrings become whole translations; each operator is written once, wrapped into [0, 1), as
one "x,y,z"-style triplet a line.

Input: python3-gemmi. Run by hand from the repository root:
    /usr/bin/python3 tools/make_builder_setting_fixture.py
"""

import os

import gemmi

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def main():
    ops = gemmi.find_spacegroup_by_name('F d -3 m:1').operations()
    ops.change_basis_forward(gemmi.Op('-x+y+z,x-y+z,x+y-z'))
    triplets = sorted({op.wrap().triplet() for op in ops})
    path = os.path.join(ROOT, 'tests', 'data', 'builder', 'fd3m_primitive_operators.txt')
    with open(path, 'w') as out:
        out.write('# tools/make_builder_setting_fixture.py: F d -3 m:1 in its primitive cell, '
                  "gemmi's change_basis_forward\n")
        for t in triplets:
            out.write(t + '\n')
    print(len(triplets), 'operators')


if __name__ == '__main__':
    main()
