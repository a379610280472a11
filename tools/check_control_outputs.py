#!/usr/bin/python3
"""Has the Display palette's file output write its 8- and 16-bit TIFF files of a 16 x 16 ramp
(the test ResultFiles.EightAndSixteenBitTiffsMatchTheCheckedFiles with QRVS_CONTROL_OUTPUT_OUT),
reads them with tifffile, and, when the grey levels are those the ramp v = x + 16 y must give
(v in 8 bits, 257 v in 16 bits: the values 0 ... 255 spread over the whole range), keeps the files
in tests/data/simulation/control/, which the test compares byte for byte.

Run from the repository root after building the tests (build/test):
    /usr/bin/python3 tools/check_control_outputs.py [build/test]
Needs python3-numpy and python3-tifffile.
"""
import os
import shutil
import subprocess
import sys
import tempfile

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
                    "--gtest_filter=ResultFiles.EightAndSixteenBitTiffsMatchTheCheckedFiles"],
                   env=env, stdout=subprocess.DEVNULL)
    expected = {"ramp8_001.tif": (np.uint8, ramp), "ramp16_001.tif": (np.uint16, 257 * ramp)}
    for name, (dtype, values) in expected.items():
        data = tifffile.imread(os.path.join(tmp, name))
        assert data.dtype == dtype, (name, data.dtype)
        assert data.shape == (16, 16), (name, data.shape)
        assert np.array_equal(data, values.astype(dtype)), name
    os.makedirs(out, exist_ok=True)
    for name in expected:
        shutil.copyfile(os.path.join(tmp, name), os.path.join(out, name))
print("checked and kept:", ", ".join(sorted(expected)))
