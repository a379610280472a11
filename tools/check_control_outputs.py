#!/usr/bin/python3
"""Has the Display palette's file output write its files (the test
ResultFiles.TiffsAndTheComplexStackMatchTheCheckedFiles with QRVS_CONTROL_OUTPUT_OUT), reads
them with tifffile and mrcfile, and, when they hold what they must, keeps the files in
tests/data/simulation/control/, which the test compares byte for byte:
  - 8- and 16-bit TIFF of a 16 x 16 ramp v = x + 16 y: grey levels v and 257 v (the values
    0 ... 255 spread over the whole range);
  - one MRC stack of three complex 8 x 8 exit waves psi_k = (100 k + x + 8 y) + i (k - y):
    a valid MRC 2014 file, nz = mz = 3, mode 4, the waves in order.

Run from the repository root after building the tests (build/test):
    /usr/bin/python3 tools/check_control_outputs.py [build/test]
Needs python3-numpy and python3-tifffile.
"""
import os
import shutil
import subprocess
import sys
import tempfile

import mrcfile
import numpy as np
import tifffile

build = sys.argv[1] if len(sys.argv) > 1 else "build/test"
out = "tests/data/simulation/control"
y, x = np.mgrid[0:16, 0:16]
ramp = x + 16 * y

with tempfile.TemporaryDirectory() as tmp:
    env = dict(os.environ, QRVS_CONTROL_OUTPUT_OUT=tmp, QT_QPA_PLATFORM="offscreen")
    # The comparison with the kept files may fail on the first run; the files are written anyway.
    subprocess.run([os.path.join(build, "tests/simulation/simulation_tests"),
                    "--gtest_filter=ResultFiles.TiffsAndTheComplexStackMatchTheCheckedFiles"],
                   env=env, stdout=subprocess.DEVNULL)
    expected = {"ramp8_001.tif": (np.uint8, ramp), "ramp16_001.tif": (np.uint16, 257 * ramp)}
    for name, (dtype, values) in expected.items():
        data = tifffile.imread(os.path.join(tmp, name))
        assert data.dtype == dtype, (name, data.dtype)
        assert data.shape == (16, 16), (name, data.shape)
        assert np.array_equal(data, values.astype(dtype)), name
    stack = os.path.join(tmp, "stack.mrc")
    assert mrcfile.validate(stack, print_file=open(os.devnull, "w")), "stack.mrc"
    with mrcfile.open(stack) as m:
        assert m.header.nz == 3 and m.header.mz == 3 and m.header.mode == 4, m.header
        waves = np.stack([(100 * k + x[:8, :8] + 8 * y[:8, :8]) + 1j * (k - y[:8, :8]) for k in range(3)])
        assert m.data.dtype == np.complex64 and np.array_equal(m.data, waves.astype(np.complex64))
    names = sorted(expected) + ["stack.mrc"]
    os.makedirs(out, exist_ok=True)
    for name in names:
        shutil.copyfile(os.path.join(tmp, name), os.path.join(out, name))
print("checked and kept:", ", ".join(names))
