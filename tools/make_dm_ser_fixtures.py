#!/usr/bin/env python3
"""Writes the small DigitalMicrograph (versions 2, 3 and 4), SER and peak-list fixtures of the
file-format tests, from the layouts the readers document, with Python's struct module only.

Run from the repository root: python3 tools/make_dm_ser_fixtures.py
Output: tests/data/fileformats/{dm,ser,olddm,peaks}/ and the seed corpora fuzz/corpus/<reader>/.
"""
import os
import struct

OUT = "tests/data/fileformats"
CORPUS = "fuzz/corpus"

# ---- DM3 / DM4 tag trees ----------------------------------------------------------------------
# An entry is ("group", label, [entries]) or ("data", label, value). Values:
#   ("u32", v) ("i32", v) ("u16", v) ("i16", v) ("f32", v) ("f64", v) ("i64", v) ("u8", v)
#   ("units", "nm")                 text as an array of 16-bit (UTF-16) characters
#   ("array", type, count, bytes)   an array of simple elements holding the bytes
#   ("structarray", [types], count, bytes)
#   ("struct", [(type, value), ...])
#   ("text18", bytes)               a type-18 text
SIMPLE = {"i16": (2, "h"), "i32": (3, "i"), "u16": (4, "H"), "u32": (5, "I"), "f32": (6, "f"),
          "f64": (7, "d"), "u8": (8, "B"), "i64": (11, "q")}


class DMWriter:
    def __init__(self, version, little=True):
        self.v = version
        self.e = "<" if little else ">"
        self.out = bytearray()

    def count(self, n):
        self.out += struct.pack(">Q" if self.v == 4 else ">I", n)

    def words(self, ws):
        self.count(len(ws))
        for w in ws:
            self.out += struct.pack(">q" if self.v == 4 else ">I", w)

    def group(self, entries):
        self.out += b"\x00\x00"
        self.count(len(entries))
        for entry in entries:
            self.entry(entry)

    def entry(self, entry):
        kind, label = entry[0], entry[1].encode("latin-1")
        self.out += struct.pack(">BH", 20 if kind == "group" else 21, len(label)) + label
        size_at = len(self.out)
        if self.v == 4:
            self.out += b"\x00" * 8
        start = len(self.out)
        if kind == "group":
            self.group(entry[2])
        else:
            self.value(entry[2])
        if self.v == 4:
            self.out[size_at:size_at + 8] = struct.pack(">q", len(self.out) - start)

    def value(self, value):
        self.out += b"%%%%"
        tag = value[0]
        if tag in SIMPLE:
            code, fmt = SIMPLE[tag]
            self.words([code])
            self.out += struct.pack(self.e + fmt, value[1])
        elif tag == "units":
            chars = value[1].encode("utf-16-le" if self.e == "<" else "utf-16-be")
            self.words([20, 4, len(chars) // 2])
            self.out += chars
        elif tag == "array":
            self.words([20, value[1], value[2]])
            self.out += value[3]
        elif tag == "structarray":
            types = value[1]
            ws = [20, 15, 0, len(types)]
            for t in types:
                ws += [0, t]
            self.words(ws + [value[2]])
            self.out += value[3]
        elif tag == "struct":
            members = value[1]
            ws = [15, 0, len(members)]
            for t, _ in members:
                ws += [0, t]
            self.words(ws)
            for t, v in members:
                fmt = {2: "h", 3: "i", 4: "H", 5: "I", 6: "f", 7: "d"}[t]
                self.out += struct.pack(self.e + fmt, v)
        elif tag == "text18":
            self.words([18, len(value[1])])
            self.out += value[1]
        else:
            raise ValueError(tag)

    def file(self, root):
        body = DMWriter(self.v, self.e == "<")
        body.group(root)
        order = 1 if self.e == "<" else 0
        if self.v == 4:
            head = struct.pack(">IQI", 4, len(body.out), order)
        else:
            head = struct.pack(">III", 3, len(body.out), order)
        return head + bytes(body.out)


def image_group(dm_type, dims, data, scale=1.0, units="", origin=0.0, data_value=None, dim_type="u32"):
    """The "ImageData" group of one image: calibrations, data, data type, dimensions (sorted)."""
    element = {1: (2, 2), 2: (6, 4), 3: (7, 8), 6: (10, 1), 7: (3, 4), 9: (10, 1), 10: (4, 2),
               11: (5, 4), 12: (7, 8), 13: (7, 8), 23: (5, 4), 5: (5, 4)}[dm_type]
    etype, esize = element
    if data_value is None:
        data_value = ("array", etype, len(data) // esize, data)
    calib = [("group", "Dimension", [("group", "", [("data", "Origin", ("f32", origin)),
                                                    ("data", "Scale", ("f32", scale)),
                                                    ("data", "Units", ("units", units))])])]
    return ("group", "ImageData", [
        ("group", "Calibrations", calib),
        ("data", "Data", data_value),
        ("data", "DataType", ("u32", dm_type)),
        ("group", "Dimensions", [("data", "", (dim_type, d)) for d in dims]),
    ])


def image_list(*groups):
    return [("group", "ImageList", [("group", "", [g, ("group", "ImageTags", [])]) for g in groups])]


def floats(values, e="<"):
    return struct.pack(e + "%df" % len(values), *values)


def write(path, data, corpus=None):
    full = os.path.join(OUT, path)
    with open(full, "wb") as f:
        f.write(data)
    if corpus:
        os.makedirs(os.path.join(CORPUS, corpus), exist_ok=True)
        with open(os.path.join(CORPUS, corpus, os.path.basename(path)), "wb") as f:
            f.write(data)


def ramp(n, start=0.0):
    return [start + i for i in range(n)]


def make_dm():
    dm3 = DMWriter(3)
    # 128 x 2 floats in nm, 0.05 nm a pixel.
    write("dm/float_nm.dm3", dm3.file(image_list(
        image_group(2, [128, 2], floats(ramp(256)), scale=0.05, units="nm"))), "dm3_read")
    # A colour thumbnail (type 23) before an 8 x 8 float image.
    write("dm/rgb_then_float.dm3", DMWriter(3).file(image_list(
        image_group(23, [4, 4], b"\x01" * 64, units="pixels"),
        image_group(2, [8, 8], floats(ramp(64, 1.0)), scale=2.0, units="\u00c5"))))
    # A colour thumbnail calibrated in nm, then an 8 x 8 unsigned 16-bit image (128 bytes of pixels,
    # short enough to pass for text) without units.
    write("dm/small_u16_after_rgb.dm3", DMWriter(3).file(image_list(
        image_group(23, [4, 4], b"\x01" * 64, units="nm"),
        image_group(10, [8, 8], struct.pack("<64H", *[1000 + i for i in range(64)])))), "dm3_read")
    # Nothing but a colour image.
    write("dm/rgb_only.dm3", DMWriter(3).file(image_list(image_group(23, [4, 4], b"\x01" * 64))))
    # A spectrum of 64 channels in eV from -200.7.
    write("dm/spectrum.dm3", DMWriter(3).file(image_list(
        image_group(2, [64], floats(ramp(64)), scale=0.5, units="eV", origin=-200.7))), "dm3_read")
    # A stack of ten 16 x 16 signed 16-bit images: value = 1000 k + i.
    stack = b"".join(struct.pack("<256h", *[1000 * k + i for i in range(256)]) for k in range(10))
    write("dm/stack.dm3", DMWriter(3).file(image_list(image_group(1, [16, 16, 10], stack))))
    # The same stack calibrated at 0.5 nm a pixel.
    write("dm/stack_nm.dm3", DMWriter(3).file(image_list(
        image_group(1, [16, 16, 10], stack, scale=0.5, units="nm"))))
    # An entry of a refused type (packed complex) before a float image.
    write("dm/unknown_then_float.dm3", DMWriter(3).file(image_list(
        image_group(5, [4, 4], b"\x00" * 64),
        image_group(2, [4, 4], floats(ramp(16, 7.0))))))
    # A colour thumbnail, then an entry of a refused type (packed complex) and nothing readable.
    write("dm/rgb_then_unknown.dm3", DMWriter(3).file(image_list(
        image_group(23, [4, 4], b"\x01" * 64),
        image_group(5, [4, 4], b"\x00" * 64))))
    # A thumbnail, a 64 x 64 unsigned 16-bit HAADF image at 0.1 nm a pixel (value = 100 + x + 64 y)
    # and a line profile of 2048 channels, wider than any screen.
    write("dm/haadf_and_profile.dm3", DMWriter(3).file(image_list(
        image_group(23, [4, 4], b"\x01" * 64),
        image_group(10, [64, 64], struct.pack("<4096H", *[100 + i for i in range(4096)]), scale=0.1, units="nm"),
        image_group(2, [2048], floats(ramp(2048)), scale=0.05, units="nm"))), "dm3_read")
    # Big-endian tag values and pixels (byte-order word 0): unsigned 16-bit, µm.
    be = DMWriter(3, little=False)
    write("dm/bigendian.dm3", be.file(image_list(
        image_group(10, [16, 16], struct.pack(">256H", *[300 + i for i in range(256)]), scale=0.002,
                    units="\u00b5m"))), "dm3_read")
    # A focal series record and a complex image.
    focal = ("group", "Focal Series Parameters", [
        ("data", "Focus step (nm)", ("f32", 2.5)),
        ("data", "Number of defoci", ("f32", 20.0)),
        ("data", "Starting defocus (nm)", ("f64", -100.0))])
    write("dm/focal_complex.dm3", DMWriter(3).file(
        [focal] + image_list(image_group(3, [2, 2], floats([1, -1, 2, -2, 3, -3, 4, -4])))))

    # DM4: a text tag (type 18) before the image; 1/nm.
    dm4 = DMWriter(4)
    write("dm/float_text.dm4", dm4.file([("data", "Note", ("text18", b"hello world"))] + image_list(
        image_group(2, [8, 4], floats(ramp(32, 0.5)), scale=0.25, units="1/nm"))), "dm4_read")
    # Complex pixels stored as an array of (real, imaginary) structures.
    pairs = floats([1, 2, 3, 4, 5, 6, 7, 8])
    write("dm/struct_array.dm4", DMWriter(4).file(image_list(
        image_group(3, [2, 2], pairs, data_value=("structarray", [6, 6], 4, pairs)))), "dm4_read")
    # Dimensions as signed 64-bit values; a structure whose members both set the scale.
    write("dm/type11.dm4", DMWriter(4).file(image_list(
        image_group(2, [3, 2], floats(ramp(6)), dim_type="i64"))), "dm4_read")


# ---- SER -----------------------------------------------------------------------------------------
def ser(version, elements, two_d, e="<", tag_type=0x4152, offsets_override=None, count=None):
    wide = version >= 0x220
    off = "Q" if wide else "i"
    count = len(elements) if count is None else count
    header = struct.pack(e + "HHHIIII", 0x4949 if e == "<" else 0x4D4D, 0x0197, version,
                         0x4122 if two_d else 0x4120, tag_type, count, count)
    # One dimension record.
    dim = struct.pack(e + "iddi", len(elements), 0.0, 1.0, 0) + struct.pack(e + "i", 4) + b"Time" + \
        struct.pack(e + "i", 1) + b"s"
    head_len = len(header) + (8 if wide else 4) + 4 + len(dim)
    data = bytearray()
    offsets = []
    base = head_len
    for el in elements:
        offsets.append(base + len(data))
        data += el
    tables_at = base + len(data)
    if offsets_override:
        offsets = offsets_override(offsets)
    tables = b"".join(struct.pack(e + off, o) for o in offsets) + b"".join(struct.pack(e + off, 0) for _ in offsets)
    return header + struct.pack(e + off, tables_at) + struct.pack(e + "i", 1) + dim + bytes(data) + tables


def ser_2d(code, w, h, values, dx, dy, e="<"):
    fmt = {1: "B", 2: "H", 5: "h", 7: "f", 9: "f"}[code]
    return struct.pack(e + "ddiddiHii", 0.0, dx, 0, 0.0, dy, 0, code, w, h) + \
        struct.pack(e + "%d%s" % (len(values), fmt), *values)


def ser_1d(code, values, o, d, el):
    return struct.pack("<ddiHi", o, d, el, code, len(values)) + struct.pack("<%df" % len(values), *values)


def make_ser():
    write("ser/v210_1d.ser", ser(0x210, [ser_1d(7, ramp(16), 100.0, 0.5, 4)], False), "ser_read")
    write("ser/v220_2d.ser", ser(0x220, [ser_2d(2, 8, 8, [3 * i for i in range(64)], 2e-10, 3e-10)], True),
          "ser_read")
    write("ser/v210_2d_be.ser", ser(0x210, [ser_2d(5, 4, 4, [i - 8 for i in range(16)], 1e-9, 1e-9, ">")],
                                    True, ">"), "ser_read")
    # 21 elements, the sixth with offset 0 (left out): 20 images of value k.
    elements = [ser_2d(7, 4, 4, [float(k)] * 16, 1e-10, 1e-10) for k in range(21)]
    write("ser/stack20.ser", ser(0x220, elements, True,
                                 offsets_override=lambda o: o[:5] + [0] + o[6:]))
    write("ser/complex.ser", ser(0x220, [ser_2d(9, 2, 2, [1, -1, 2, -2, 3, -3, 4, -4], 0.0, 0.0)], True),
          "ser_read")
    # A diffraction pattern: deltas in 1/m (2.5e7 1/m = 0.025 1/nm a pixel).
    write("ser/diffraction.ser", ser(0x220, [ser_2d(7, 4, 4, ramp(16), 2.5e7, 2.5e7)], True), "ser_read")
    # One 32 x 32 element that the offset table names 1000 times.
    write("ser/repeated_offset.ser", ser(0x210, [ser_2d(1, 32, 32, [7] * 1024, 1e-10, 1e-10)], True,
                                         offsets_override=lambda o: o * 1000, count=1000), "ser_read")


# ---- Old DigitalMicrograph ----------------------------------------------------------------------
def old_tag(name, count_words, value, e):
    return name + b"%%%%" + struct.pack(">I", len(count_words)) + \
        b"".join(struct.pack(">I", w) for w in count_words) + value


def make_old_dm():
    # Version 2: big-endian 4 x 3 unsigned 16-bit pixels, calibrated 0.002 µm.
    pixels = struct.pack(">12H", *range(100, 112))
    calib = b"UpdateFetch" + b"\x00" * 5 + b"\xaa\x55" + b"\x00" * 6
    q = b"\xaa\x55" + b"\x00" * 9 + b"5" + b"\x00" * 4 + b"\xb5m\x00" + b"\x00" * 19 + struct.pack(">f", 0.002) + b"\x00" * 8
    v2 = b"GSHN" + b"\xff\xff" + b"\x00" * 4 + struct.pack(">HHHH", 4, 3, 0, 10) + pixels + b"\x00" * 4 + calib + q
    write("olddm/v2_um.dm2", v2, "old_dm_read")
    # Version 3, little-endian: a first scale that does not count, then 5 in 1/µm; 3 x 2 floats.
    e = "<"
    units = "1/\xb5m".encode("latin-1")
    body = old_tag(b"DataType", [3], struct.pack(e + "I", 2), e)
    body += old_tag(b"Scale", [6], struct.pack(e + "f", 7.0), e)
    body += old_tag(b"Scale", [6], struct.pack(e + "f", 5.0), e)
    body += old_tag(b"Units", [20, 4, len(units)], b"".join(struct.pack(e + "H", c) for c in units), e)
    body += old_tag(b"Data", [20, 6, 6], floats([1, 2, 3, 4, 5, 6]), e)
    body += b"Dimensions" + old_tag(b"", [3], struct.pack(e + "I", 3), e) + old_tag(b"", [3], struct.pack(e + "I", 2), e)
    body += old_tag(b"PixelDepth", [3], struct.pack(e + "I", 4), e)
    write("olddm/v3_inverse_um.dm3", b"\x00\x00\x00\x03" + body, "old_dm_read")


def make_peaks():
    lines = ["X\tY\tIntensity"] + ["%f\t%f\t%f" % (10.5 * i, 20.25 * i + 1, 100.0 + i) for i in range(5)]
    write("peaks/five.txt", ("\n".join(lines) + "\n").encode(), "peak_list_read")
    write("peaks/long_header.txt", ("X" * 40 + " Y Intensity\n1 2 3\n4 5 6\n").encode(), "peak_list_read")
    write("peaks/two_numbers.txt", b"X Y I\n1 2 3\n4 5 6\n7 8\n", "peak_list_read")


if __name__ == "__main__":
    make_dm()
    make_ser()
    make_old_dm()
    make_peaks()
