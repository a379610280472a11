#!/usr/bin/python3
"""Saved interface documents in the Mac's own layout, written with Python's struct module. Run by
hand.

Outputs, in tests/data/builder/documents/:
  interface.at, ._interface.at  an interface document: its data fork a plain structure file, its
      companion an AppleDouble file (version 2; entry 9 Finder information 'TEXT'/'Prsm', entry 2
      the resource fork in the classic layout) holding 'xTal' 128 (crystal A: 3 basis atoms and 4
      operators, 72 + 3*28 + 4*24 = 252 bytes), 'xTal' 129 (crystal B), 'XtOr' 128 (parallel
      planes (1 -1 0) of A and B, directions [0 0 1]), 'XtSt' 128, and 2500 view atoms in 'vAts'
      128 (1000), 129 (1000), 130 (500);
  crystal.at, ._crystal.at  a single-crystal document: 'xTal' 128, 'XtVi' 128, 'vAts' 128 (7).
All numbers big-endian; every resource zero-filled before its fields are written.
"""
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "tests", "data", "builder", "documents")


def xtal(name, cell, group, types, atoms, ops):
    data = bytearray(72 + 28 * len(atoms) + 24 * len(ops))
    data[0:len(name)] = name.encode()
    struct.pack_into(">6f", data, 32, *cell)
    struct.pack_into(">4i", data, 56, group, len(ops), len(atoms), types)
    for i, (t, symbol, x, y, z, b, occ) in enumerate(atoms):
        at = 72 + 28 * i
        struct.pack_into(">i", data, at, t)
        data[at + 4:at + 4 + len(symbol)] = symbol.encode()
        struct.pack_into(">5f", data, at + 8, x, y, z, b, occ)
    for k, op in enumerate(ops):
        at = 72 + 28 * len(atoms) + 24 * k
        data[at:at + len(op)] = op.encode()
    return bytes(data)


def orientation():
    data = bytearray(56)
    struct.pack_into(">H", data, 0, 0)                 # parallel planes and directions
    struct.pack_into(">3h", data, 2, 1, -1, 0)          # plane of A
    struct.pack_into(">3h", data, 8, 1, -1, 0)          # plane of B
    struct.pack_into(">3h", data, 14, 0, 0, 1)          # direction of A
    struct.pack_into(">3h", data, 20, 0, 0, 1)          # direction of B
    struct.pack_into(">3h", data, 26, 0, 0, 1)          # rotation axis
    struct.pack_into(">f", data, 32, -15.0)             # rotation angle 15, negated
    struct.pack_into(">3h", data, 36, 1, -1, 0)         # interface plane
    struct.pack_into(">H", data, 42, 1)                 # entered for A
    struct.pack_into(">3h", data, 44, 0, 0, 1)          # zone
    struct.pack_into(">H", data, 50, 1)                 # entered for A
    struct.pack_into(">H", data, 52, 1)                 # a direction
    return bytes(data)


def settings():
    data = bytearray(60)
    struct.pack_into(">H", data, 0, 1)
    struct.pack_into(">14f", data, 2, 1.5, -1.5, 0.25, 0.5, 0.0, -0.25, 0.0, 0.75, 10.0, -20.0, 2.5,
                     40.0, 30.0, 0.0)
    return bytes(data)


def view():
    data = bytearray(20)
    struct.pack_into(">3h", data, 0, 1, 1, 0)
    struct.pack_into(">H", data, 6, 1)
    struct.pack_into(">3f", data, 8, 60.0, 45.0, 0.0)
    return bytes(data)


def view_atoms(atoms):
    chunks = []
    for first in range(0, max(len(atoms), 1), 1000):
        part = atoms[first:first + 1000]
        data = bytearray(8 + 32 * len(part))
        struct.pack_into(">i", data, 0, len(part))
        for j, (t, z, x, y, d, b, occ) in enumerate(part):
            at = 8 + 32 * j
            struct.pack_into(">h", data, at, t)
            struct.pack_into(">i", data, at + 4, z)
            struct.pack_into(">5f", data, at + 12, x, y, d, b, occ)
        chunks.append(bytes(data))
    return chunks


def resource_fork(resources):
    """resources: (type, id, name, data) in order; types grouped in order of first appearance."""
    types = []
    for r in resources:
        if r[0] not in types:
            types.append(r[0])
    ordered = [r for t in types for r in resources if r[0] == t]
    data = bytearray()
    offsets = []
    for r in ordered:
        offsets.append(len(data))
        data += struct.pack(">I", len(r[3])) + r[3]
    type_list = struct.pack(">H", len(types) - 1)
    refs = bytearray()
    ref_offset = 2 + 8 * len(types)
    for t in types:
        count = sum(1 for r in ordered if r[0] == t)
        type_list += t.encode() + struct.pack(">HH", count - 1, ref_offset)
        ref_offset += 12 * count
    names = bytearray()
    for r, off in zip(ordered, offsets):
        refs += struct.pack(">hH", r[1], len(names))
        names += bytes([len(r[2])]) + r[2].encode()
        refs += bytes([0]) + struct.pack(">I", off)[1:] + struct.pack(">I", 0)
    map_body = struct.pack(">IHHHH", 0, 0, 0, 28, 28 + len(type_list) + len(refs)) + type_list + refs + names
    map_length = 16 + len(map_body)
    header = struct.pack(">IIII", 256, 256 + len(data), len(data), map_length)
    return header + bytes(240) + bytes(data) + header + map_body


def apple_double(fork):
    header = struct.pack(">II", 0x00051607, 0x00020000) + bytes(16) + struct.pack(">H", 2)
    entries = struct.pack(">III", 9, 50, 32) + struct.pack(">III", 2, 82, len(fork))
    finder = b"TEXTPrsm" + bytes(24)
    return header + entries + finder + fork


def write(name, data_fork, resources):
    with open(os.path.join(OUT, name), "w") as f:
        f.write(data_fork)
    with open(os.path.join(OUT, "._" + name), "wb") as f:
        f.write(apple_double(resource_fork(resources)))


DATA_FORK = "Created Data\n1\n10.000000 10.000000 5.000000 90.000000 90.000000 90.000000\n2.00\n0 0 1\n1 1\n" \
            "1 1\n1 Cu 0.500000 0.500000 0.500000 0.500000 1.000000\nTEM 1.2 60 0.5\n200.000000\n" \
            "0.000000 0.000000\n100.000000\nNO\n600.000000\n1.000000\n 0.000000 0.000000 0.000000 0.000000\n" \
            "x,y,z\n1\n0.00"


def main():
    os.makedirs(OUT, exist_ok=True)
    p21c = ["x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"]
    a = xtal("monoclinic A", (5.0, 6.0, 7.0, 90.0, 100.0, 90.0), 14, 2,
             [(1, "Cu", 0.1, 0.2, 0.3, 0.5, 1.0), (2, "O", 0.25, 0.3, 0.1, 0.75, 1.0),
              (2, "O", 0.6, 0.1, 0.2, 0.75, 0.5)], p21c)
    assert len(a) == 252
    b = xtal("copper B", (3.615, 3.615, 3.615, 90.0, 90.0, 90.0), 1, 1,
             [(1, "Cu", 0.0, 0.0, 0.0, 0.5, 1.0), (1, "Cu", 0.5, 0.5, 0.0, 0.5, 1.0),
              (1, "Cu", 0.5, 0.0, 0.5, 0.5, 1.0), (1, "Cu", 0.0, 0.5, 0.5, 0.5, 1.0)], ["x,y,z"])
    atoms = [(1 + i % 2, 29 if i % 2 == 0 else 8, 0.01 * i, -0.02 * i, 0.5 + 0.001 * i, 0.5, 1.0)
             for i in range(2500)]
    resources = [("xTal", 128, "Xtal-Info", a), ("xTal", 129, "Xtal-Info", b),
                 ("XtOr", 128, "Orientation Relationship", orientation()),
                 ("XtSt", 128, "Xtal-Settings", settings())]
    resources += [("vAts", 128 + k, "View Atoms", chunk) for k, chunk in enumerate(view_atoms(atoms))]
    write("interface.at", DATA_FORK, resources)

    crystal_atoms = [(1, 29, float(i), 2.0 * i, -1.0, 0.5, 1.0) for i in range(7)]
    resources = [("xTal", 128, "Xtal-Info", b), ("XtVi", 128, "Xtal-View", view())]
    resources += [("vAts", 128 + k, "View Atoms", chunk) for k, chunk in enumerate(view_atoms(crystal_atoms))]
    write("crystal.at", DATA_FORK, resources)


if __name__ == "__main__":
    main()
