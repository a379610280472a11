#!/usr/bin/python3
"""Writes tests/data/script/xray_form_factors.txt with python3-gemmi: the X-ray form factor f_x
of some elements at s = sin(theta)/lambda from 0.3 to 2.0 1/A in steps of 0.05 (gemmi's
International Tables 4-Gaussian fit, it92). The script tests turn them into electron scattering
factors by the Mott-Bethe formula 0.023934 (Z - f_x) / s^2 A.
Run from the repository's top: /usr/bin/python3 tools/make_scattering_listing_cases.py
"""
import gemmi

OUT = "tests/data/script/xray_form_factors.txt"
with open(OUT, "w") as f:
    f.write("# Z s f_x (gemmi it92)\n")
    for symbol in ("C", "Si", "Cu", "Au"):
        element = gemmi.Element(symbol)
        for k in range(6, 41):
            s = 0.05 * k
            f.write(f"{element.atomic_number} {s:.2f} {element.it92.calculate_sf(s * s):.6f}\n")
