#!/usr/bin/python3
"""Writes the MRC test files of tests/data/image/mrc/ and the values mrcfile reads from them.

Needs python3-mrcfile (Debian); run from the repository root:
    /usr/bin/python3 tools/make_mrc_fixtures.py
Every file made by mrcfile passes mrcfile.validate. Files mrcfile cannot make (mode 3, a big-endian
stamp over little-endian data without a map identifier, a blank stamp, STEM detector labels) are
packed with struct. expected.txt holds, per file, a line
    name nx ny nz mode complex xscale yscale zscale gamma swapped
and a line of the values in file order (complex: real, imaginary), as mrcfile reads them.
references.txt holds the headers mrcfile writes for data the C++ tests build themselves.
"""
import io
import os
import struct
import sys
import warnings

import mrcfile
import numpy as np

warnings.simplefilter("ignore", np.ComplexWarning)

OUT = os.path.join("tests", "data", "image", "mrc")
NX, NY, NZ = 4, 3, 2


def ramp(dtype, signed=True):
    n = NX * NY * NZ
    v = np.arange(n, dtype=np.float64) * 7.0 - (40.0 if signed else 0.0)
    return v.reshape(NZ, NY, NX).astype(dtype)


def complex_ramp(dtype=np.complex64):
    r = ramp(np.float32)
    return (r + 1j * (0.5 * r[::-1] + 3.0)).astype(dtype)


def check(path):
    ok = mrcfile.validate(path, print_file=io.StringIO())
    if not ok:
        sys.exit("mrcfile.validate rejects " + path)


def write_mrcfile(name, data, voxel=(1.5, 2.0, 2.5), extended=None, kind="volume"):
    path = os.path.join(OUT, name)
    with mrcfile.new(path, overwrite=True) as mrc:
        mrc.set_data(data)
        if extended is not None:
            mrc.set_extended_header(extended)
            mrc.header.exttyp = b"SERI"
        if kind == "volume":
            mrc.set_volume()
        elif kind == "stack":
            mrc.set_image_stack()
        mrc.voxel_size = voxel
        mrc.update_header_stats()
    check(path)
    return path


def pack_header(nx, ny, nz, mode, cell, endian="<", stamp=b"\x44\x44\x00\x00", map_id=b"MAP ",
                labels=(), stats=(0.0, 0.0, 0.0, 0.0), gamma=90.0, nsymbt=0, version=20140):
    h = bytearray(1024)
    struct.pack_into(endian + "10i", h, 0, nx, ny, nz, mode, 0, 0, 0, nx, ny, nz)
    struct.pack_into(endian + "6f", h, 40, cell[0], cell[1], cell[2], 90.0, 90.0, gamma)
    struct.pack_into(endian + "3i", h, 64, 1, 2, 3)
    struct.pack_into(endian + "3f", h, 76, stats[0], stats[1], stats[2])
    struct.pack_into(endian + "2i", h, 88, 1, nsymbt)
    struct.pack_into(endian + "i", h, 108, version)
    h[208:212] = map_id
    h[212:216] = stamp
    struct.pack_into(endian + "f", h, 216, stats[3])
    struct.pack_into(endian + "i", h, 220, len(labels))
    for i, text in enumerate(labels):
        raw = text.encode("ascii")
        h[224 + 80 * i:224 + 80 * i + len(raw)] = raw
    return bytes(h)


def write_struct(name, header, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(header)
        f.write(data)


expected = []


def record(name, values, mode, scale, gamma=90.0, swapped=0):
    values = np.asarray(values)
    nz, ny, nx = values.shape
    cplx = np.iscomplexobj(values)
    flat = values.reshape(-1)
    if cplx:
        flat = np.stack([flat.real, flat.imag], axis=1).reshape(-1)
    expected.append("%s %d %d %d %d %d %.9g %.9g %.9g %.9g %d" %
                    (name, nx, ny, nz, mode, 1 if cplx else 0, scale[0], scale[1], scale[2], gamma, swapped))
    expected.append(" ".join("%.9g" % float(v) for v in flat))


def record_read(name):
    """What mrcfile reads back from one of our fixture files."""
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        with mrcfile.open(os.path.join(OUT, name), permissive=True) as mrc:
            data = np.array(mrc.data)
            if data.ndim == 2:
                data = data[np.newaxis]
            vs = mrc.voxel_size
            swapped = 1 if mrc.header.mode.dtype.byteorder not in ("=", "|", sys.byteorder[0] == "l" and "<" or ">") else 0
            record(name, data, int(mrc.header.mode), (float(vs.x), float(vs.y), float(vs.z)),
                   float(mrc.header.cellb.gamma), swapped)


def main():
    os.makedirs(OUT, exist_ok=True)
    modes = {0: ramp(np.int8), 1: ramp(np.int16), 2: ramp(np.float32) / 4, 4: complex_ramp(),
             6: ramp(np.uint16, signed=False), 12: (ramp(np.float32) / 8).astype(np.float16)}
    for mode, data in modes.items():
        for order, tag in (("<", "le"), (">", "be")):
            name = "mode%d_%s.mrc" % (mode, tag)
            write_mrcfile(name, data.astype(data.dtype.newbyteorder(order)))
            record_read(name)
    # Extended header (160 bytes), an image, a stack.
    write_mrcfile("extended.mrc", ramp(np.float32), extended=np.arange(40, dtype=np.int32))
    record_read("extended.mrc")
    write_mrcfile("image.mrc", ramp(np.float32)[0], voxel=(0.5, 0.5, 1.0), kind="image")
    record_read("image.mrc")
    write_mrcfile("stack.mrc", ramp(np.int16), voxel=(3.0, 3.0, 1.0), kind="stack")
    record_read("stack.mrc")

    # Axes stored in another order: columns along Z, rows along X, sections along Y (mapc 3,
    # mapr 1, maps 2), as crystallographic maps often are. mrcfile hands the data back in file
    # order; the expected values are the volume in X, Y, Z order.
    v = ramp(np.float32) / 4                       # indexed [z, y, x]
    stored = np.ascontiguousarray(v.transpose(1, 2, 0))  # indexed [y, x, z]: section, row, column
    path = os.path.join(OUT, "axes_312.mrc")
    with mrcfile.new(path, overwrite=True) as mrc:
        mrc.set_data(stored)
        mrc.set_volume()
        mrc.header.mapc, mrc.header.mapr, mrc.header.maps = 3, 1, 2
        mrc.header.mx, mrc.header.my, mrc.header.mz = NX, NY, NZ  # samples along X, Y, Z
        mrc.voxel_size = (1.5, 2.0, 2.5)
        mrc.update_header_stats()
    check(path)
    with mrcfile.open(path) as mrc:
        if not np.array_equal(np.asarray(mrc.data).transpose(2, 0, 1), v):
            sys.exit("axes_312.mrc does not hold the volume in its axis order")
    record("axes_312.mrc", v, 2, (1.5, 2.0, 2.5))

    # Mode 3 (complex 16-bit integers), little-endian, packed by hand.
    c = (ramp(np.int16) + 1j * (ramp(np.int16)[::-1] // 2)).astype(np.complex64)
    pairs = np.stack([c.real, c.imag], axis=-1).astype("<i2")
    write_struct("mode3_le.mrc", pack_header(NX, NY, NZ, 3, (6.0, 6.0, 5.0)), pairs.tobytes())
    record("mode3_le.mrc", c, 3, (1.5, 2.0, 2.5))
    # The same, big-endian.
    write_struct("mode3_be.mrc", pack_header(NX, NY, NZ, 3, (6.0, 6.0, 5.0), endian=">", stamp=b"\x11\x11\x00\x00"),
                 pairs.astype(">i2").tobytes())
    record("mode3_be.mrc", c, 3, (1.5, 2.0, 2.5), swapped=1)
    # An older writer's layout: stamp 0x11 0x11 over little-endian data, no map identifier,
    # no version, statistics of nothing.
    f = ramp(np.float32) / 4
    write_struct("legacy.mrc", pack_header(NX, NY, NZ, 2, (8.0, 9.0, 10.0), stamp=b"\x11\x11\x00\x00",
                                           map_id=b"\0\0\0\0", version=0, gamma=60.0), f.astype("<f4").tobytes())
    record("legacy.mrc", f, 2, (2.0, 3.0, 5.0), gamma=60.0)
    # A blank stamp over big-endian data, and over little-endian data.
    write_struct("blank_be.mrc", pack_header(NX, NY, NZ, 2, (4.0, 3.0, 2.0), endian=">", stamp=b"\0\0\0\0"),
                 f.astype(">f4").tobytes())
    record("blank_be.mrc", f, 2, (1.0, 1.0, 1.0), swapped=1)
    write_struct("blank_le.mrc", pack_header(NX, NY, NZ, 2, (4.0, 3.0, 2.0), stamp=b"\0\0\0\0"),
                 f.astype("<f4").tobytes())
    record("blank_le.mrc", f, 2, (1.0, 1.0, 1.0))
    # STEM detector data: 3 images for scattering angles, wavelength in label 3; zlen 30 (3 × 10 mrad).
    labels = ("Zembrith Optics LLC", "STEM Images as a function of scattering angle", "Wavelength: %f" % 0.025079)
    s = ramp(np.float32)[:, :, :].copy()
    s3 = np.concatenate([s, s[:1] * 2], axis=0)
    write_struct("stem.mrc", pack_header(NX, NY, 3, 2, (4.0, 3.0, 30.0), labels=labels),
                 s3.astype("<f4").tobytes())
    record("stem.mrc", s3, 2, (1.0, 1.0, 10.0))

    with open(os.path.join(OUT, "expected.txt"), "w") as out:
        out.write("# name nx ny nz mode complex xscale yscale zscale gamma swapped / values (mrcfile)\n")
        out.write("\n".join(expected) + "\n")

    # Reference headers mrcfile writes for data the tests rebuild: a volume, a complex volume,
    # an image calibrated in nm (0.05 nm pixels: 0.5 Å), a stack.
    refs = []
    def ref(name, data, voxel, kind):
        path = write_mrcfile(name, data, voxel=voxel, kind=kind)
        with mrcfile.open(path) as mrc:
            h = mrc.header
            fields = [int(h.nx), int(h.ny), int(h.nz), int(h.mode), int(h.mx), int(h.my), int(h.mz),
                      float(h.cella.x), float(h.cella.y), float(h.cella.z), float(h.cellb.alpha),
                      float(h.cellb.beta), float(h.cellb.gamma), int(h.mapc), int(h.mapr), int(h.maps),
                      float(h.dmin), float(h.dmax), float(h.dmean), int(h.ispg), int(h.nsymbt),
                      int(h.nversion), h.map.tobytes().decode(), bytes(h.machst).hex(), float(h.rms), int(h.nlabl)]
        refs.append(name + " " + " ".join(("%.9g" % v) if isinstance(v, float) else str(v).replace(" ", "_")
                                          for v in fields))
    ref("ref_volume.mrc", ramp(np.float32) / 4, (1.5, 2.0, 2.5), "volume")
    ref("ref_complex.mrc", complex_ramp(), (1.5, 2.0, 2.5), "volume")
    ref("ref_image.mrc", ramp(np.float32)[0], (0.5, 0.5, 1.0), "image")
    ref("ref_stack.mrc", ramp(np.float32), (1.5, 2.0, 1.0), "stack")
    with open(os.path.join(OUT, "references.txt"), "w") as out:
        out.write("# name nx ny nz mode mx my mz xlen ylen zlen alpha beta gamma mapc mapr maps dmin dmax dmean"
                  " ispg nsymbt nversion map machst rms nlabl\n")
        out.write("\n".join(refs) + "\n")


if __name__ == "__main__":
    main()
