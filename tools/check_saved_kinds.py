#!/usr/bin/python3
"""Has the image writer make every save kind (the test SavedKindsTest with QRVS_SAVED_KINDS_OUT),
checks each file with readers of other programs' making (tifffile, mrcfile, numpy), and, when all
agree, keeps the files in tests/data/fileformats/saved/, which the test compares byte for byte.

Run from the repository root after building the tests (build/test):
    /usr/bin/python3 tools/check_saved_kinds.py [build/test]
Needs python3-numpy, python3-tifffile and python3-mrcfile.
"""
import os
import subprocess
import sys
import tempfile

import mrcfile
import numpy as np
import tifffile

build = sys.argv[1] if len(sys.argv) > 1 else "build/test"
out = "tests/data/fileformats/saved"
y, x = np.mgrid[0:6, 0:8]
real = ((x + 1) * (y + 2)).astype(np.float32) * np.float32(0.75) - np.float32(3.0)
complex_ = real + 1j * (x - y).astype(np.float32)

with tempfile.TemporaryDirectory() as tmp:
    env = dict(os.environ, QRVS_SAVED_KINDS_OUT=tmp, QT_QPA_PLATFORM="offscreen")
    subprocess.run([os.path.join(build, "tests/fileformats/fileformats_tests"),
                    "--gtest_filter=SavedKindsTest.*"], check=True, env=env, stdout=subprocess.DEVNULL)
    p = lambda name: os.path.join(tmp, name)

    assert np.allclose(np.loadtxt(p("real.txt")), real, atol=1e-6)
    text = open(p("complex.txt")).read().replace("(", " ").replace(")", " ").split()
    pairs = np.array(text, dtype=np.float64).reshape(6, 8, 2)
    assert np.allclose(pairs[..., 0] + 1j * pairs[..., 1], complex_, atol=1e-6)
    assert np.array_equal(np.fromfile(p("real.bin"), "<f4").reshape(6, 8), real)
    assert np.array_equal(np.fromfile(p("complex.bin"), "<c8").reshape(6, 8), complex_)

    eight = tifffile.imread(p("real8.tif"))
    assert eight.dtype == np.uint8 and eight.shape == (6, 8) and eight.min() == 0 and eight.max() == 255
    assert np.all(np.diff(eight[5].astype(int)) >= 0), "grey levels follow the values"
    # Palette entries 2k and 2k + 1 both show the colour of lookup entry k (colour 2k here).
    with tifffile.TiffFile(p("palette8.tif")) as t:
        cmap = t.pages[0].colormap
        assert t.pages[0].photometric == tifffile.PHOTOMETRIC.PALETTE
    for k in range(128):
        for entry in (2 * k, 2 * k + 1):
            assert cmap[0][entry] == 2 * k * 257 and cmap[1][entry] == (255 - 2 * k) * 257, entry
    assert np.array_equal(tifffile.imread(p("palette8.tif")), eight)
    sixteen = tifffile.imread(p("real16.tif"))
    assert sixteen.dtype == np.uint16 and sixteen.min() == 0 and sixteen.max() == 65535
    assert np.array_equal(tifffile.imread(p("real32.tif")), real)
    pair_pages = tifffile.imread(p("complex64.tif"))
    assert pair_pages.dtype == np.float32 and pair_pages.shape == (6, 8, 2)
    assert np.array_equal(pair_pages[..., 0] + 1j * pair_pages[..., 1], complex_)

    mal = np.fromfile(p("real.dat"), "<i2").reshape(6, 8)
    assert np.array_equal(mal, np.trunc(real.astype(np.float64) * (6000.0 / real.max())).astype(np.int16))

    for name, want in (("real.mrc", real), ("complex.mrc", complex_)):
        assert mrcfile.validate(p(name), print_file=open(os.devnull, "w")), name
        with mrcfile.open(p(name)) as m:
            assert bytes(m.header.machst[:2]) == b"\x44\x44", name
            assert np.array_equal(m.data, want), name

    os.makedirs(out, exist_ok=True)
    for name in sorted(os.listdir(tmp)):
        with open(p(name), "rb") as src, open(os.path.join(out, name), "wb") as dst:
            dst.write(src.read())
    print("checked and kept:", " ".join(sorted(os.listdir(tmp))))
