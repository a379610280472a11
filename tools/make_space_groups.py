#!/usr/bin/python3
"""Space-group generator table 'TEXT' 1000 and the short Hermann-Mauguin symbols.

Source: the space-group operators of International Tables for Crystallography Vol. A
(standard settings, origin choice 1 where a group has two, hexagonal axes for the
rhombohedral groups; the alternative settings are origin choice 2 and rhombohedral axes),
taken from gemmi's space-group table (Debian package python3-gemmi), which lists them
as Hall symbols (Hall, Acta Cryst. A37 (1981) 517; Grosse-Kunstleve, Acta Cryst. A55
(1999) 383).

Inputs: python3-gemmi, python3-numpy. Run by hand from the repository root:
    /usr/bin/python3 tools/make_space_groups.py
Outputs (committed):
    resources/tables/TEXT-1000.dat      230 records of 90 bytes, NUL-terminated and NUL-padded
    resources/tables/SpaceGroupSymbols.inc  the 230 symbols as a C++ initializer list
    tests/resources/SpaceGroupOperators.txt  the reference operator sets, straight from gemmi's
                                        table (not from the records), for the tests

Record grammar (blank-separated tokens): number, centrosymmetric flag, n, n pairs of
(generator number 1..64 in decimal, translation code in hexadecimal), setting flag and, when
it is 1, the rotation code (octal) and translation code (hexadecimal) of the setting
transformation P. A generator W is moved into the alternative setting as P.W.P^-1.

The generator checks itself: every record is expanded, in single precision, by the same
closure the crystal code runs (each power of each generator times the operators present
before that generator, translations reduced into [0, 1), duplicates within 0.001 dropped,
then the doubling by the inversion), in both settings, and the resulting operator set is
compared with the reference set of all operators for all 230 groups and every alternative
setting. The script stops with an error on any difference.
"""

import itertools
import os
import sys

import numpy as np
import gemmi

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RECORD_SIZE = 90

# The fixed table of the 64 generator rotations (octal rotation codes, generator numbers 1..64).
ROTATION_CODES = [
    0o040201, 0o442201, 0o440211, 0o042211, 0o010402, 0o114402, 0o014422, 0o110422,
    0o020104, 0o220144, 0o221104, 0o021144, 0o020411, 0o012204, 0o440102, 0o224411,
    0o112244, 0o441122, 0o220401, 0o010244, 0o041102, 0o024401, 0o110204, 0o040122,
    0o442211, 0o040211, 0o042201, 0o440201, 0o114422, 0o010422, 0o110402, 0o014402,
    0o221144, 0o021104, 0o020144, 0o220104, 0o224401, 0o110244, 0o041122, 0o020401,
    0o010204, 0o040102, 0o024411, 0o112204, 0o440122, 0o220411, 0o012244, 0o441102,
    0o222601, 0o464401, 0o260401, 0o024601, 0o262211, 0o444611, 0o460211, 0o042611,
    0o024611, 0o260411, 0o464411, 0o222611, 0o460201, 0o042601, 0o262201, 0o444601,
]

# Groups with two origin choices in International Tables Vol. A.
ORIGIN_CHOICE_GROUPS = [48, 50, 59, 68, 70, 85, 86, 88, 125, 126, 129, 130, 133, 134, 137, 138,
                        141, 142, 201, 203, 222, 224, 227, 228]
RHOMBOHEDRAL_GROUPS = [146, 148, 155, 160, 161, 166, 167]

# Hexagonal (obverse) to rhombohedral coordinates: x_r = P x_h, from a_h = a_r - b_r,
# b_h = b_r - c_r, c_h = a_r + b_r + c_r (International Tables Vol. A, Table 5.1.3.1).
HEX_TO_RHOMBOHEDRAL = ((1, 0, 1), (-1, 1, 1), (0, -1, 1))


def rotation_from_code(code):
    """The 3x3 integer rotation of an 18-bit rotation code (rows z, y, x from the low bits)."""
    rows = [None, None, None]
    for row in (2, 1, 0):
        members = code & 7
        signs = (code >> 3) & 7
        code >>= 6
        r = [0, 0, 0]
        for col, bit in ((2, 1), (1, 2), (0, 4)):
            if members & bit:
                r[col] = -1 if signs & bit else 1
        rows[row] = tuple(r)
    return tuple(rows)


def code_from_rotation(rot):
    code = 0
    for row in range(3):
        members = signs = 0
        for col, bit in ((0, 4), (1, 2), (2, 1)):
            v = rot[row][col]
            assert v in (-1, 0, 1), rot
            if v:
                members |= bit
            if v < 0:
                signs |= bit
        code = (code << 6) | (signs << 3) | members
    return code


ROTATIONS = [rotation_from_code(c) for c in ROTATION_CODES]
assert code_from_rotation(ROTATIONS[0]) == 0o040201
assert ROTATIONS[50] == ((1, -1, 0), (1, 0, 0), (0, 0, 1))  # 51: x-y,x,z


def encode_fraction(num, den):
    """Numerator and denominator digits of one axis; numerators -1..-7 are stored as 9..15."""
    if num == 0:
        return 0, 0
    g = np.gcd(num, den)
    num //= g
    den //= g
    if num > 8:
        num -= den
    assert -7 <= num <= 8 and 1 <= den <= 15, (num, den)
    return (num if num >= 0 else 8 - num), den


def translation_code(t24):
    """Hex translation code of a translation given in 1/24ths."""
    code = 0
    for v in t24:
        n, d = encode_fraction(v % 24, 24)
        code = (code << 8) | (n << 4) | d
    return code


def translation_code_signed(t24):
    code = 0
    for v in t24:
        if v == 0:
            n, d = 0, 0
        else:
            g = np.gcd(abs(v), 24)
            num, den = v // g, 24 // g
            assert -7 <= num <= 8 and den <= 15
            n, d = (num if num >= 0 else 8 - num), den
        code = (code << 8) | (n << 4) | d
    return code


# ---------------------------------------------------------------------------------------------
# The crystal code's decoding and closure, in the precision it runs in.

class Closure:
    def __init__(self, dtype):
        self.t = dtype
        self.identity = np.eye(4, dtype=dtype)
        self.inversion = np.diag(np.array([-1, -1, -1, 1], dtype=dtype))

    def one(self, x):
        t = self.t
        f = t(x) - t(np.trunc(x)) + t(1)
        f = f - t(np.trunc(f))
        if abs(f) < t(1e-5) or abs(f - t(1)) < t(1e-5):
            f = t(0)
        return f

    def reduce(self, m):
        for r in range(3):
            v = self.one(m[r, 3])
            if v < self.t(0.001) or v > self.t(0.999):
                v = self.t(0)
            m[r, 3] = v
        return m

    def product(self, a, b):
        # Element (i, j) summed over k = 0..3 from the left, each step rounded, as the C loop does.
        out = a[:, 0:1] * b[0:1, :]
        for k in range(1, 4):
            out = out + a[:, k:k + 1] * b[k:k + 1, :]
        return out.astype(self.t)

    def apply(self, a, b):
        return self.reduce(self.product(a, b))

    def inverse(self, m):
        t = self.t
        a = m[:3, :3]
        c00 = a[1, 1] * a[2, 2] - a[1, 2] * a[2, 1]
        c01 = a[1, 0] * a[2, 2] - a[1, 2] * a[2, 0]
        c02 = a[1, 0] * a[2, 1] - a[1, 1] * a[2, 0]
        det = a[0, 0] * c00 - a[0, 1] * c01 + a[0, 2] * c02
        out = np.zeros((4, 4), dtype=t)
        for i in range(3):
            for j in range(3):
                rows = [r for r in range(3) if r != j]
                cols = [c for c in range(3) if c != i]
                minor = a[rows[0], cols[0]] * a[rows[1], cols[1]] - a[rows[0], cols[1]] * a[rows[1], cols[0]]
                sign = t(1) if (i + j) % 2 == 0 else t(-1)
                out[i, j] = sign * minor / det
        out[:3, 3] = -m[:3, 3]
        out[3, :] = m[3, :]
        return out

    def decode(self, rotation_code, trans_code):
        t = self.t
        m = np.zeros((4, 4), dtype=t)
        m[:3, :3] = np.array(rotation_from_code(rotation_code), dtype=t)
        for axis in range(3):
            byte = (trans_code >> (8 * (2 - axis))) & 0xFF
            num, den = byte >> 4, byte & 0xF
            if num > 8:
                num = 8 - num
            if den:
                m[axis, 3] = t(num) / t(den)
        m[3, 3] = t(1)
        return m

    def generate(self, record, alternate):
        tokens = record.split()
        centro = int(tokens[1])
        n = int(tokens[2])
        pairs = [(int(tokens[3 + 2 * i]), int(tokens[4 + 2 * i], 16)) for i in range(n)]
        flag = int(tokens[3 + 2 * n])
        use_setting = alternate and flag != 0
        if use_setting:
            p = self.decode(int(tokens[4 + 2 * n], 8), int(tokens[5 + 2 * n], 16))
            q = self.inverse(p)
        gens = []
        for number, tcode in pairs:
            w = self.decode(ROTATION_CODES[number - 1], tcode)
            if use_setting:
                w = self.apply(p, self.apply(w, q))
            gens.append(w)
        ops = [self.identity.copy()]
        for g in gens:
            m = len(ops)
            p_ = g
            for power in range(200):
                for l in range(m):
                    tm = self.apply(p_, ops[l])
                    if not any(np.all(np.abs(tm - o) <= self.t(0.001)) for o in ops):
                        ops.append(tm)
                        if len(ops) > 192:
                            raise RuntimeError("more than 192 operators")
                q_ = self.apply(g, p_)
                if np.array_equal(q_, ops[0]):
                    break
                p_ = q_
            else:
                raise RuntimeError("a generator never returns to the identity")
        if centro:
            for l in range(len(ops)):
                ops.append(self.apply(self.inversion, ops[l]))
        return ops


def as_exact(ops):
    """Operators as (integer rotation, translation in 1/24ths) pairs, checking they are exact."""
    out = []
    for m in ops:
        rot = tuple(tuple(int(round(float(v))) for v in row) for row in m[:3, :3])
        assert np.allclose(m[:3, :3], rot, atol=1e-6), m
        tr = []
        for v in m[:3, 3]:
            k = int(round(float(v) * 24)) % 24
            assert abs(float(v) * 24 - round(float(v) * 24)) < 1e-3, m
            tr.append(k)
        out.append((rot, tuple(tr)))
    return out


def reference(sg):
    out = set()
    for op in sg.operations():
        rot = tuple(tuple(v // op.DEN for v in row) for row in op.rot)
        tr = tuple((v * 24 // op.DEN) % 24 for v in op.tran)
        out.add((rot, tr))
    return out


# ---------------------------------------------------------------------------------------------

def build_generators(sg):
    """Generator pairs (number, translation in 1/24ths) and the centrosymmetric flag."""
    gens = gemmi.generators_from_hall(sg.hall)
    centring = [tuple(v * 24 // gemmi.Op.DEN for v in c) for c in gens.cen_ops[1:]]
    ops = []
    centro = 0
    for op in gens.sym_ops[1:]:
        rot = tuple(tuple(v // op.DEN for v in row) for row in op.rot)
        tr = tuple((v * 24 // op.DEN) % 24 for v in op.tran)
        if rot == ((-1, 0, 0), (0, -1, 0), (0, 0, -1)) and tr == (0, 0, 0):
            centro = 1
            continue
        ops.append((rot, tr))
    pairs = [(1, c) for c in centring]
    for rot, tr in ops:
        pairs.append((ROTATIONS.index(rot) + 1, tr))
    return pairs, centro


def record_text(number, centro, pairs, setting):
    parts = [str(number), str(centro), str(len(pairs))]
    for g, tr in pairs:
        parts += [str(g), "%06X" % translation_code(tr)]
    if setting is None:
        parts.append("0")
    else:
        rot, tcode = setting
        parts += ["1", "%06o" % code_from_rotation(rot), "%06X" % tcode]
    return " ".join(parts)


def check(record, expected, alternate):
    for dtype in (np.float32, np.float64):
        ops = Closure(dtype).generate(record, alternate)
        exact = as_exact(ops)
        if len(exact) != len(set(exact)) or set(exact) != expected:
            return False
    return True


def standard_record(n, sg, setting):
    pairs, centro = build_generators(sg)
    expected = reference(sg)
    for order in itertools.permutations(range(len(pairs))):
        text = record_text(n, centro, [pairs[i] for i in order], setting)
        if check(text, expected, False):
            return text
    raise RuntimeError("no generator order closes group %d" % n)


def origin_shift_setting(n, record_of, alt_sg):
    """The origin shift P (identity rotation) that carries origin choice 1 into choice 2."""
    expected = reference(alt_sg)
    identity = ((1, 0, 0), (0, 1, 0), (0, 0, 1))
    steps = [0, 3, -3, 6, -6, 9, -9, 12, 2, -2, 4, -4, 8, -8]
    for shift in itertools.product(steps, repeat=3):
        setting = (identity, translation_code_signed(shift))
        text = record_of(setting)
        if check(text, expected, True):
            return text
    raise RuntimeError("no origin shift found for group %d" % n)


def hm_symbol(sg):
    """Short Hermann-Mauguin symbol, blanks between the parts, monoclinic groups without '1'."""
    parts = sg.hm.split()
    if 3 <= sg.number <= 15:
        parts = [parts[0]] + [p for p in parts[1:] if p != "1"]
    return " ".join(parts)


def write_reference_operators(groups):
    """The reference operator sets: one header line per group and setting, then one line per
    operator, its rotation row by row and its translation in 1/24ths, sorted."""
    lines = ["# Generated by tools/make_space_groups.py from python3-gemmi %s; do not edit." % gemmi.__version__,
             "# Operators of the 230 space groups (International Tables Vol. A) in the settings of",
             "# resources/tables/TEXT-1000.dat: 'group N standard|alternative COUNT', then COUNT lines",
             "# of r00 r01 r02 r10 r11 r12 r20 r21 r22 t0 t1 t2 with translations in 1/24ths."]
    for n, setting, sg in groups:
        ops = sorted(reference(sg))
        lines.append("group %d %s %d" % (n, setting, len(ops)))
        for rot, tr in ops:
            lines.append(" ".join(str(v) for row in rot for v in row) + " " + " ".join(str(v) for v in tr))
    with open(os.path.join(ROOT, "tests/resources/SpaceGroupOperators.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


def main():
    records = []
    symbols = []
    groups = []
    for n in range(1, 231):
        sg = gemmi.find_spacegroup_by_number(n)
        if n in ORIGIN_CHOICE_GROUPS:
            assert sg.ext == "1", (n, sg.ext)
        if n in RHOMBOHEDRAL_GROUPS:
            assert sg.ext == "H", (n, sg.ext)
        if n in RHOMBOHEDRAL_GROUPS:
            setting = (HEX_TO_RHOMBOHEDRAL, 0)
            text = standard_record(n, sg, setting)
            alt = gemmi.SpaceGroup(sg.xhm().replace(":H", ":R"))
            groups.append((n, "alternative", alt))
            if not check(text, reference(alt), True):
                raise RuntimeError("rhombohedral setting of group %d" % n)
        elif n in ORIGIN_CHOICE_GROUPS:
            base = standard_record(n, sg, None)
            alt = gemmi.SpaceGroup(sg.xhm().replace(":1", ":2"))
            groups.append((n, "alternative", alt))
            head = base.rsplit(" ", 1)[0]

            def record_of(setting, head=head):
                rot, tcode = setting
                return "%s 1 %06o %06X" % (head, code_from_rotation(rot), tcode)

            text = origin_shift_setting(n, record_of, alt)
            if not check(text, reference(sg), False):
                raise RuntimeError("origin choice 1 of group %d" % n)
        else:
            text = standard_record(n, sg, None)
        if len(text) > RECORD_SIZE - 1:
            raise RuntimeError("record %d is %d characters" % (n, len(text)))
        records.append(text)
        symbols.append(hm_symbol(sg))
        groups.append((n, "standard", sg))

    # Spellings the structure readers rely on.
    for n, s in ((1, "P 1"), (2, "P -1"), (14, "P 21/c"), (39, "A b m 2"), (41, "A b a 2"),
                 (63, "C m c m"), (64, "C m c a"), (67, "C m m a"), (68, "C c c a"),
                 (141, "I 41/a m d"), (194, "P 63/m m c"), (225, "F m -3 m"), (230, "I a -3 d")):
        assert symbols[n - 1] == s, (n, symbols[n - 1])
    assert len(set(symbols)) == 230

    data = b"".join(r.encode("ascii").ljust(RECORD_SIZE, b"\0") for r in records)
    assert len(data) == 230 * RECORD_SIZE
    with open(os.path.join(ROOT, "resources/tables/TEXT-1000.dat"), "wb") as f:
        f.write(data)

    with open(os.path.join(ROOT, "resources/tables/SpaceGroupSymbols.inc"), "w") as f:
        f.write("// Generated by tools/make_space_groups.py from python3-gemmi %s; do not edit.\n"
                % gemmi.__version__)
        f.write("// Short Hermann-Mauguin symbols of the 230 space groups in their standard settings\n"
                "// (International Tables Vol. A), entry n - 1 for space group n: an initializer list\n"
                "// for an array of 230 C strings.\n")
        for n, s in enumerate(symbols, 1):
            f.write('    "%s",%s// %d\n' % (s, " " * (14 - len(s)), n))
    write_reference_operators(groups)
    print("230 records checked in both settings; longest record %d characters"
          % max(len(r) for r in records))


if __name__ == "__main__":
    sys.exit(main())
