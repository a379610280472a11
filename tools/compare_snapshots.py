#!/usr/bin/env python3
"""Compares two folders of raw 32-bit float files (native byte order), such as two runs of
tests/support/result_snapshot, tests/support/crystal_snapshot or any other writer of raw float
arrays.

    compare_snapshots.py BEFORE AFTER [--relative LIMIT]

For every file of either folder it prints one row: the file, its count of values, the largest
magnitude in BEFORE, the largest absolute difference, and that difference over the largest
magnitude. Files that are not a whole number of floats (text files such as the message log)
are compared byte for byte. The exit status is 1 when a file is missing, sizes differ, a text
file differs, NaNs differ in place, or (with --relative) a relative difference is above LIMIT.
Uses only the standard library.
"""

import argparse
import math
import os
import struct
import sys


def floats(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) % 4:
        return None, data
    return struct.unpack("=%df" % (len(data) // 4), data), data


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--relative", type=float, default=None,
                        help="fail when a file's largest difference over its largest magnitude exceeds this")
    args = parser.parse_args()
    names = sorted(set(os.listdir(args.before)) | set(os.listdir(args.after)))
    failed = False
    print("%-48s %9s %12s %12s %10s" % ("file", "values", "max |before|", "max |diff|", "relative"))
    for name in names:
        a_path, b_path = os.path.join(args.before, name), os.path.join(args.after, name)
        if not os.path.isfile(a_path) or not os.path.isfile(b_path):
            print("%-48s missing in %s" % (name, "AFTER" if os.path.isfile(a_path) else "BEFORE"))
            failed = True
            continue
        a, a_bytes = floats(a_path)
        b, b_bytes = floats(b_path)
        if name.endswith(".txt") or a is None or b is None:
            same = a_bytes == b_bytes
            print("%-48s %9s %s" % (name, "bytes", "identical" if same else "DIFFERENT"))
            failed |= not same
            continue
        if len(a) != len(b):
            print("%-48s sizes differ: %d and %d values" % (name, len(a), len(b)))
            failed = True
            continue
        largest = 0.0
        worst = 0.0
        nan_mismatch = False
        for x, y in zip(a, b):
            if math.isnan(x) or math.isnan(y):
                nan_mismatch |= math.isnan(x) != math.isnan(y)
                continue
            if math.isfinite(x):
                largest = max(largest, abs(x))
            if x != y:
                worst = max(worst, abs(x - y) if math.isfinite(x - y) else math.inf)
        relative = worst / largest if largest > 0 else (0.0 if worst == 0 else math.inf)
        note = ""
        if a_bytes == b_bytes:
            note = "  bit for bit"
        if nan_mismatch:
            note += "  NaN moved"
            failed = True
        if args.relative is not None and relative > args.relative:
            note += "  ABOVE LIMIT"
            failed = True
        print("%-48s %9d %12.6g %12.6g %10.3g%s" % (name, len(a), largest, worst, relative, note))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
