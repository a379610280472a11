#!/usr/bin/env python3
"""Writes the golden MAL files of tests/data/reconstruction/ and checks them column by column.

Input: the row table of the MAL image-series file (29 rows of 67 characters: a 12-character
value column, a 40-character description, a 9-character type and the row number between "|"
separators; separator rows of dashes; the last row 67 dashes) and the values of the test case
below. The files are built here from that table alone, independently of the program's writer, and
then parsed back by columns to check every row's width, separators and number.

Run by hand from the repository's top folder: python3 tools/make_mal_golden.py
"""

import pathlib

ROWS = [
    ("str", "Focal series name without '_00x.dat'", "char."),
    ("00", "2-character suffix for output filename", "char."),
    None,
    ("0,512,0", "Header length, file size, swap attr.", "3 x int."),
    ("0.0061", "Sampling rate              [nm/pixel]", "real"),
    ("0,0", "x and y offset from center [pixel]", "2 x int."),
    ("1.0", "MTF value at Nyquist       [-]", "real"),
    ("0.0", "Vibration Amplitude        [nm]", "real"),
    None,
    ("300.", "Electron energy             [keV]", "real"),
    ("0.60", "Spherical aberr. constant   [mm]", "real"),
    ("0.2", "Semi-convergence angle      [mrad]", "real"),
    ("3.0", "Defocus spread              [nm]", "real"),
    ("12.5", "Objective aperture radius   [nm-1]", "real"),
    None,
    ("20", "Total number of images to be used", "integer"),
    ("-230", 'Defocus of image file "_001.dat" [nm]', "real"),
    ("-2.6", "Focal increment (underfoc. = - ) [nm]", "real"),
    ("1", "Number of first image file to be used", "integer"),
    None,
    ("1", "Max. number of linear PAM iterations", "integer"),
    ("3", "Number of non-linear PAM iterations", "integer"),
    ("15", "Number of SD-MAL iterations", "integer"),
    None,
    ("STRONG", 'PAM with "STRONG" or "WEAK" zero beam', "char."),
    ("OFF", 'Positional alignment "ON" or "OFF"', "char."),
    ("NOKEEP", '"KEEP" or "NOKEEP" intermediate EPWs', "char."),
    ("NO", 'Output difference images  ("YES"/"NO")', "char."),
]


def template_row(r):
    row = ROWS[r - 1]
    if row is None:
        return "-" * 12 + "|" + "-" * 40 + "|" + "-" * 9 + "|" + "%2d|" % r
    value, description, kind = row
    return value.ljust(12) + "|" + (" " + description).ljust(40) + "|" + (" " + kind).ljust(9) + "|" + "%2d|" % r


def mal_text(name, pc, size, sampling, vibration, energy, cs, convergence, spread, aperture, count, first, step):
    written = {
        1: name + " ",
        4: "0,%d,%d  " % (size, pc),
        5: "%.5f" % sampling,
        8: "%.4f" % vibration,
        10: "%.0f " % energy,
        11: "%.2f " % cs,
        12: "%.2f " % convergence,
        13: "%.1f " % spread,
        14: "%.1f " % aperture,
        16: "%d " % count,
        17: "%.0f  " % first,
        18: "%.1f  " % step,
    }
    end = "\r\n" if pc else "\n"
    out = []
    for r in range(1, 30):
        row = "-" * 67 if r == 29 else template_row(r)
        value = written.get(r, "")
        row = value + row[len(value):]
        out.append(row + end)
    return "".join(out)


def check_columns(text, pc):
    end = "\r\n" if pc else "\n"
    assert text.endswith(end)
    rows = text[: -len(end)].split(end)
    assert len(rows) == 29, len(rows)
    for r, row in enumerate(rows[:28], start=1):
        assert len(row) == 67, (r, len(row))
        value, description, kind, number, tail = row[:12], row[13:53], row[54:63], row[64:66], row[66:]
        assert row[12] == row[53] == row[63] == "|" and tail == "|", r
        assert int(number) == r
        assert "\r" not in row and "\n" not in row
    assert rows[28] == "-" * 67
    return [row[:12] for row in rows[:28]]


def main():
    folder = pathlib.Path("tests/data/reconstruction")
    folder.mkdir(parents=True, exist_ok=True)
    cases = {
        "focus_pc.mal": dict(name="focus", pc=1, size=256, sampling=0.02, vibration=0.0, energy=300, cs=1.2,
                             convergence=0.15, spread=3.5, aperture=12.5, count=5, first=-50, step=-2.6),
        "focus_lf.mal": dict(name="focus", pc=0, size=256, sampling=0.02, vibration=0.0, energy=300, cs=1.2,
                             convergence=0.15, spread=3.5, aperture=12.5, count=5, first=-50, step=-2.6),
    }
    for file_name, values in cases.items():
        text = mal_text(**values)
        columns = check_columns(text, values["pc"])
        assert columns[0] == "focus" + " " * 7, columns[0]
        assert columns[15] == "5" + " " * 11
        assert columns[16] == "-50" + " " * 9
        assert columns[3].startswith("0,256,%d  " % values["pc"])
        (folder / file_name).write_bytes(text.encode("ascii"))


if __name__ == "__main__":
    main()
