#!/usr/bin/python3
"""Writes hostile inputs: numbers that are not finite or far out of range, and an MRC axis field
at the bottom of the 32-bit range. Each is a test fixture and a regression case of a fuzz target.

Needs python3-numpy, python3-tifffile and python3-mrcfile (Debian); run from the repository root:
    /usr/bin/python3 tools/make_hostile_input_fixtures.py

- tests/data/gpa/hostile_displacements.tif (tifffile): 16 x 16 float32 displacements, 0.5 pixel
  everywhere but at four samples of a 4-pixel grid: NaN at (x 4, y 4), 1e30 at (8, 4), -inf at
  (4, 8) and 3 at (12, 8), which a magnification of 10 throws 30 pixels past a 16-pixel map.
  Copied to fuzz/corpus/tiff_read/.
- tests/data/image/mrc/axis_min_int.mrc (mrcfile): a 4 x 3 x 2 float32 ramp 0, 1, 2 ... whose MAPC
  is -2^31 (MAPR 2, MAPS 3). Copied to fuzz/corpus/mrc_header/ and fuzz/corpus/mrc/.
- Text inputs of the reconstruction parameter file, MAL file, focus-values and script fuzz
  targets, made from the seeds in fuzz/corpus by changing one value each.
"""
import os
import shutil

import mrcfile
import numpy as np
import tifffile


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb" if isinstance(data, bytes) else "w") as f:
        f.write(data)


def displacements():
    u = np.full((16, 16), 0.5, dtype=np.float32)
    u[4, 4] = np.nan
    u[4, 8] = 1e30
    u[8, 4] = -np.inf
    u[8, 12] = 3.0
    path = os.path.join("tests", "data", "gpa", "hostile_displacements.tif")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tifffile.imwrite(path, u)
    back = tifffile.imread(path)
    assert back.dtype == np.float32 and np.isnan(back[4, 4]) and back[4, 8] == np.float32(1e30)
    shutil.copy(path, os.path.join("fuzz", "corpus", "tiff_read", "hostile_displacements.tif"))


def mrc_axis():
    path = os.path.join("tests", "data", "image", "mrc", "axis_min_int.mrc")
    data = np.arange(24, dtype=np.float32).reshape(2, 3, 4)
    with mrcfile.new(path, overwrite=True) as m:
        m.set_data(data)
        m.header.mapc = -2**31
        m.header.mapr = 2
        m.header.maps = 3
    with mrcfile.open(path, permissive=True) as m:
        assert int(m.header.mapc) == -2**31
    for target in ("mrc_header", "mrc"):
        shutil.copy(path, os.path.join("fuzz", "corpus", target, "axis_min_int.mrc"))


def replaced(seed, old, new):
    with open(seed) as f:
        text = f.read()
    assert old in text, (seed, old)
    return text.replace(old, new, 1)


def texts():
    seed = os.path.join("fuzz", "corpus", "reconstruction_parameter_file", "numbered.txt")
    out = os.path.join("fuzz", "corpus", "reconstruction_parameter_file")
    write(os.path.join(out, "nan_format.txt"),
          replaced(seed, "Image File Format and Data Type:\t\t1\t7", "Image File Format and Data Type:\t\tnan\t7"))
    write(os.path.join(out, "huge_files.txt"),
          replaced(seed, "Number of Files to use:\t\t3", "Number of Files to use:\t\t1e30"))
    write(os.path.join(out, "inf_focus.txt"),
          replaced(seed, "Focus Interval:\t\t-2400.0\t20.0", "Focus Interval:\t\t-inf\t20.0"))
    write(os.path.join(out, "huge_cs.txt"),
          replaced(seed, "Microscope Cs [mm]:\t\t0.6000", "Microscope Cs [mm]:\t\t1e35"))
    write(os.path.join(out, "huge_spare.txt"),
          replaced(seed, "Normalization Rectangle (left,top,right,bottom):\t\t0.0000\t0.0000\t1.0000\t1.0000",
                   "Normalization Rectangle (left,top,right,bottom):\t\t0.0000\t0.0000\t1.0000\t1.0000\n"
                   "Spare flag and count:\t\tYES\t-3e9"))
    seed = os.path.join("fuzz", "corpus", "mal_file", "focus_lf.mal")
    out = os.path.join("fuzz", "corpus", "mal_file")
    write(os.path.join(out, "nan_sampling.mal"), replaced(seed, "0.02000     | Sampling", "nan         | Sampling"))
    write(os.path.join(out, "inf_cs.mal"), replaced(seed, "1.20        | Spherical", "inf         | Spherical"))
    write(os.path.join(out, "huge_focus.mal"), replaced(seed, "-50         | Defocus", "-1e38       | Defocus"))
    write(os.path.join("fuzz", "corpus", "focus_values", "not_finite.txt"), "-2400 nan -2360\ninf 1e39\n")
    out = os.path.join("fuzz", "corpus", "script_run")
    write(os.path.join(out, "vector_map_not_finite.scp"),
          "number big = 1e30\nnumber nan = big*big - big*big\n"
          "image ux = exprsize(64, 64, 1e30*(icol < 24))\nimage uy = exprsize(64, 64, 0)\n"
          "setpixel(uy, 40, 40, nan)\ncreatevectormap(ux, uy, 8, 8, 10)\ncreatevectormap(ux, uy, 8, 8, nan)\n")
    write(os.path.join(out, "memory_recursion.scp"),
          "number deeper(number n) { image a = exprsize(64, 64, n)\n if (n > 0) return deeper(n - 1) + sum(a)\n"
          " return sum(a) }\nmain() { print(deeper(400)) }\n")
    write(os.path.join(out, "memory_stack.scp"),
          "imagestack s\nnumber i\nfor (i = 0; i < 300; i++)\n{\n  image a = exprsize(64, 64, i)\n  s.addimage(a)\n}\n"
          "print(s.getnumberofimages())\n")


if __name__ == "__main__":
    displacements()
    mrc_axis()
    texts()
