#!/usr/bin/python3
"""Writes tests/data/cip/plane_group_orbits.txt from gemmi's space-group operations.

Each plane group is the projection along z of a three-dimensional group whose operations keep z
(P4bm gives p4g, Pba2 p2gg, ...); the other setting of a group exchanges x and y in every
operation. For every reflection (h, k, 0) with |h|, |k| <= 6 the file holds one line:

    symbol h k absent  h1 k1 s1  h2 k2 s2 ...

where symbol is the four-character symbol with blanks written as '_', absent is 1 for a
systematically absent reflection, and (hi, ki) runs over the distinct members of the orbit with
si the phase shift in whole degrees (0 to 359) such that phase(hi, ki) = phase(h, k) + si.
"""
import math
import sys

import gemmi

# The 22 symbols of the residual codes and the group (name, swap axes) they project from.
GROUPS = [
    ("p1  ", "P 1", False), ("p2  ", "P 1 1 2", False),
    ("pm  ", "P 1 m 1", True), ("p11m", "P 1 m 1", False),
    ("p1g1", "P 1 a 1", True), ("p11g", "P 1 a 1", False),
    ("c1m1", "C 1 m 1", True), ("c11m", "C 1 m 1", False),
    ("p2mm", "P m m 2", False), ("p2mg", "P m a 2", False), ("p2gm", "P m a 2", True),
    ("p2gg", "P b a 2", False), ("c2mm", "C m m 2", False),
    ("p4  ", "P 4", False), ("p4mm", "P 4 m m", False), ("p4mg", "P 4 b m", False), ("p4gm", "P 4 b m", False),
    ("p3  ", "P 3", False), ("p3m1", "P 3 m 1", False), ("p31m", "P 3 1 m", False),
    ("p6  ", "P 6", False), ("p6mm", "P 6 m m", False),
]
# The 17-group list names pg by its own symbol.
EXTRA = [("pg  ", "P 1 a 1", True)]


def swapped(op):
    """The operation with x and y exchanged (P·op·P)."""
    rot = [list(r) for r in op.rot]
    tran = list(op.tran)
    rot[0], rot[1] = rot[1], rot[0]
    for r in rot:
        r[0], r[1] = r[1], r[0]
    tran[0], tran[1] = tran[1], tran[0]
    return gemmi.Op.from_rot_tran(rot, tran) if hasattr(gemmi.Op, "from_rot_tran") else make_op(rot, tran)


def make_op(rot, tran):
    op = gemmi.Op()
    op.rot = rot
    op.tran = tran
    return op


def operations(name, swap):
    ops = gemmi.SpaceGroup(name).operations()
    if not swap:
        return ops
    return gemmi.GroupOps([swapped(op) for op in ops])


def main(path):
    lines = []
    for symbol, name, swap in GROUPS + EXTRA:
        ops = operations(name, swap)
        for h in range(-6, 7):
            for k in range(-6, 7):
                absent = 1 if ops.is_systematically_absent([h, k, 0]) else 0
                members = {}
                for op in ops:
                    m = op.apply_to_hkl([h, k, 0])
                    assert m[2] == 0, (symbol, op.triplet())
                    shift = round(math.degrees(op.phase_shift([h, k, 0]))) % 360
                    members.setdefault((m[0], m[1]), shift)
                words = [symbol.replace(" ", "_"), str(h), str(k), str(absent)]
                for (mh, mk), s in sorted(members.items()):
                    words += [str(mh), str(mk), str(s)]
                lines.append(" ".join(words))
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "tests/data/cip/plane_group_orbits.txt")
