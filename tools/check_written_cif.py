#!/usr/bin/python3
"""Checks the CIF writer's committed output in tests/data/cif/written/ against gemmi.

Run by hand from the repository root after the writer's output has been regenerated (the test
CifWriter.FixturesRewriteByteForByte names the command), with python3-gemmi installed:
    /usr/bin/python3 tools/check_written_cif.py
For every written file, gemmi's parse of it must equal gemmi's parse of the fixture it was
written from: the same blocks, categories, items, row counts, and value texts and statuses (a
bare ? or . against a quoted one). Prints one line per file and exits non-zero on a difference.
"""

import os
import sys

from gemmi import cif

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_cif_fixtures import listing  # noqa: E402

DATA = os.path.join("tests", "data", "cif")


def main():
    status = 0
    written = os.path.join(DATA, "written")
    for name in sorted(os.listdir(written)):
        original = listing(cif.read_file(os.path.join(DATA, name)))
        again = listing(cif.read_file(os.path.join(written, name)))
        same = original == again
        print("%s %s" % (name, "equal" if same else "DIFFERENT"))
        if not same:
            status = 1
            for a, b in zip(original.splitlines(), again.splitlines()):
                if a != b:
                    print("  original: " + a)
                    print("  written:  " + b)
                    break
    sys.exit(status)


if __name__ == "__main__":
    main()
