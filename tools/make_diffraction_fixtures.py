#!/usr/bin/python3
"""Reference reflections of the kinematical reciprocal lattice: tests/data/simulation/*.txt.

For silicon, copper, rutile and a triclinic cell: the cell, every atom of the unit cell (gemmi's
get_all_unit_cell_sites) and, for each reflection with g <= 2 1/A, g = 1/d (gemmi's
UnitCell.calculate_d) and the amplitude 47.874 / V * |F|, F the electron structure factor by the
Mott-Bethe formula from gemmi's StructureFactorCalculatorX with the IT92 X-ray fits
(addends.subtract_z and mott_bethe_factor); F(000) is 0.023934 * sum(a_i b_i) per atom.

Input: python3-gemmi, python3-numpy. Run by hand from the repository root:
    /usr/bin/python3 tools/make_diffraction_fixtures.py
File layout: "cell a b c alpha beta gamma", "atom Z x y z B occ" lines, then
"refl h k l g amplitude" lines (amplitude in volts), one of each Friedel pair.
Also tests/data/simulation/silicon110_bloch.txt: the zero-layer structure matrix of silicon
[110] at 200 kV and its beam intensities at 50 and 100 A by scipy's matrix exponential
(python3-scipy), the reference of the Bloch-wave kernels' chain.
"""

import math
import os

import numpy as np
import gemmi

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GMAX = 2.0

STRUCTURES = {
    'silicon': ('F d -3 m :1', (5.4307, 5.4307, 5.4307, 90, 90, 90), [('Si', 0, 0, 0, 0.46)]),
    'copper': ('F m -3 m', (3.6149, 3.6149, 3.6149, 90, 90, 90), [('Cu', 0, 0, 0, 0.55)]),
    'rutile': ('P 42/m n m', (4.5937, 4.5937, 2.9587, 90, 90, 90),
               [('Ti', 0, 0, 0, 0.42), ('O', 0.3048, 0.3048, 0, 0.62)]),
    'triclinic': ('P 1', (4.1, 5.3, 6.2, 78.0, 95.5, 104.2),
                  [('Fe', 0.1, 0.2, 0.3, 0.4), ('O', 0.55, 0.15, 0.7, 0.8), ('C', 0.3, 0.8, 0.45, 1.1)]),
}


def build(name):
    sg, cell, sites = STRUCTURES[name]
    st = gemmi.SmallStructure()
    st.cell = gemmi.UnitCell(*cell)
    st.spacegroup_hm = sg
    for i, (el, x, y, z, b) in enumerate(sites):
        s = gemmi.SmallStructure.Site()
        s.label = f'{el}{i}'
        s.type_symbol = el
        s.element = gemmi.Element(el)
        s.fract = gemmi.Fractional(x, y, z)
        s.u_iso = b / (8 * math.pi ** 2)
        s.occ = 1.0
        st.add_site(s)
    st.setup_cell_images()
    return st


def main():
    for name in STRUCTURES:
        st = build(name)
        cell = st.cell
        atoms = st.get_all_unit_cell_sites()
        calc = gemmi.StructureFactorCalculatorX(cell)
        calc.addends.subtract_z()  # f_x - Z per atom, as the Mott-Bethe formula takes it
        sfst = build(name)
        sfst.change_occupancies_to_crystallographic()
        v = cell.volume
        lines = [f'cell {cell.a} {cell.b} {cell.c} {cell.alpha} {cell.beta} {cell.gamma}']
        f000 = 0.0
        for a in atoms:
            B = 8 * math.pi ** 2 * a.u_iso
            lines.append(f'atom {a.element.atomic_number} {a.fract.x:.6f} {a.fract.y:.6f} '
                         f'{a.fract.z:.6f} {B:.4f} {a.occ:.4f}')
            c = a.element.it92.get_coefs()
            f000 += a.occ * 0.023934 * sum(c[i] * c[4 + i] for i in range(4))
        hm = [int(GMAX / r) + 1 for r in cell.reciprocal().parameters[:3]]
        for h in range(-hm[0], hm[0] + 1):
            for k in range(-hm[1], hm[1] + 1):
                for l in range(-hm[2], hm[2] + 1):
                    if (h, k, l) == (0, 0, 0):
                        lines.append(f'refl 0 0 0 0 {47.874 / v * f000:.6g}')
                        continue
                    if (h, k, l) < (0, 0, 0):
                        continue  # Friedel's law: |F(-g)| = |F(g)|; the test checks both
                    d = cell.calculate_d([h, k, l])
                    g = 1 / d
                    if g > GMAX:
                        continue
                    fx_z = calc.calculate_sf_from_small_structure(sfst, [h, k, l])
                    fe = calc.mott_bethe_factor() * fx_z
                    lines.append(f'refl {h} {k} {l} {g:.7f} {47.874 / v * abs(fe):.6g}')
        path = os.path.join(ROOT, 'tests', 'data', 'simulation', f'{name}_reflections.txt')
        with open(path, 'w') as out:
            out.write('\n'.join(lines) + '\n')
        print(name, len(atoms), 'atoms', len(lines), 'lines')




def write_bloch_reference():
    """Silicon [110] at 200 kV, zero-layer beams to 1.5 1/A: the Fourier coefficients U_d of the
    potential for every beam difference d (the structure matrix is U_(g-h) with a tenth of it as
    absorptive part, i.e. (1 + 0.1 i) U, and -g^2 - 0.1 i U_0 on the diagonal) and the beam intensities after 50 and 100 A,
    exp(-i pi t A / K) e0 by scipy's expm."""
    from scipy.linalg import expm
    st = build('silicon')
    sfst = build('silicon')
    sfst.change_occupancies_to_crystallographic()
    cell = st.cell
    calc = gemmi.StructureFactorCalculatorX(cell)
    calc.addends.subtract_z()
    kv = 200.0
    lam = 12.263652 / math.sqrt(1000 * kv * (1 + 0.0009785025 * kv))
    gamma = 1 + kv / 511.0
    K = 1 / lam
    beams = []
    for h in range(-6, 7):
        for l in range(-9, 10):
            hkl = (h, -h, l)
            g = 0 if hkl == (0, 0, 0) else 1 / cell.calculate_d(list(hkl))
            if g <= 1.5:
                beams.append((g, hkl))
    beams.sort()
    beams = [b[1] for b in beams]
    n = len(beams)

    def U(d):
        if d == (0, 0, 0):
            return 0.0
        fx_z = calc.calculate_sf_from_small_structure(sfst, list(d))
        fe = calc.mott_bethe_factor() * fx_z
        # U_g [1/A^2] = gamma * F_e / (pi V)
        return gamma * fe / (math.pi * cell.volume)

    # The mean potential U_0 from F(000) = 0.023934 * sum(a_i b_i) per atom: its tenth, with the
    # sign that damps exp(-i pi t A / K), is the mean absorption on the diagonal.
    f000 = sum(0.023934 * sum(c[i] * c[4 + i] for i in range(4))
               for c in (a.element.it92.get_coefs() for a in st.get_all_unit_cell_sites()))
    u0 = gamma * f000 / (math.pi * cell.volume)
    A = np.zeros((n, n), dtype=complex)
    coefficients = {}
    for i, gi in enumerate(beams):
        for j, gj in enumerate(beams):
            d = tuple(a - b for a, b in zip(gi, gj))
            if d not in coefficients:
                coefficients[d] = U(d)
            u = coefficients[d]
            A[i, j] = u + 0.1j * u
        g2 = (1 / cell.calculate_d(list(gi))) ** 2 if gi != (0, 0, 0) else 0.0
        A[i, i] = -g2 - 0.1j * u0
    e0 = np.zeros(n, dtype=complex)
    e0[0] = 1
    lines = [f'beams {n} K {K:.10g} u0 {u0:.12g}']
    for i, g in enumerate(beams):
        lines.append('beam ' + ' '.join(str(v) for v in g))
    for d, u in sorted(coefficients.items()):
        if abs(u) > 0:
            lines.append('u ' + ' '.join(str(v) for v in d) + f' {u.real:.12g} {u.imag:.12g}')
    for t in (50.0, 100.0):
        psi = expm(-1j * math.pi * t / K * A) @ e0
        lines.append(f'thickness {t} ' + ' '.join(f'{abs(p) ** 2:.8g}' for p in psi))
    path = os.path.join(ROOT, 'tests', 'data', 'simulation', 'silicon110_bloch.txt')
    with open(path, 'w') as out:
        out.write('\n'.join(lines) + '\n')
    print('silicon [110]', n, 'beams')


if __name__ == '__main__':
    main()
    write_bloch_reference()
