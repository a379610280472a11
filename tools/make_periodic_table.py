#!/usr/bin/python3
"""PrismolithX's periodic-table dialog: resources/nib/DLOG/256.ui.

Source: the standard long form of the periodic table (IUPAC, 18 groups): element Z in period p and
group g, the lanthanides La..Lu and actinides Ac..U in the two rows below. The builder knows the
elements 1 (H) to 92 (U). Each element is a check button "item_<Z + 1>" labelled with its symbol
at its place; item 1 is OK, item 95 Cancel (the dialog's numbering). Inputs: none (Python 3
standard library). Run by hand from the repository root:
    /usr/bin/python3 tools/make_periodic_table.py
Output (committed): resources/nib/DLOG/256.ui
"""

SYMBOLS = (
    "H He Li Be B C N O F Ne Na Mg Al Si P S Cl Ar K Ca Sc Ti V Cr Mn Fe Co Ni Cu Zn Ga Ge As Se "
    "Br Kr Rb Sr Y Zr Nb Mo Tc Ru Rh Pd Ag Cd In Sn Sb Te I Xe Cs Ba La Ce Pr Nd Pm Sm Eu Gd Tb "
    "Dy Ho Er Tm Yb Lu Hf Ta W Re Os Ir Pt Au Hg Tl Pb Bi Po At Rn Fr Ra Ac Th Pa U"
).split()
assert len(SYMBOLS) == 92


def place(z):
    """(row, column) of element z, rows 0..6 the periods, 8 and 9 the f-block rows."""
    if z <= 2:
        return 0, 0 if z == 1 else 17
    starts = [(3, 1), (11, 2), (19, 3), (37, 4), (55, 5), (87, 6)]
    for first, row in reversed(starts):
        if z >= first:
            k = z - first
            break
    if row in (1, 2):  # s block, then p block
        return row, k if k < 2 else k + 10
    if row in (3, 4):
        return row, k
    # Periods 6 and 7: two s elements, La/Ac (column 2) with the f row below, then Hf..
    if k < 2:
        return row, k
    if 2 <= k <= 16:  # La..Lu, Ac..Lr
        return row + 3, k + 1
    return row, k - 14


def main():
    cells = []
    for z in range(1, 93):
        row, col = place(z)
        cells.append(
            f'<item row="{row}" column="{col}"><widget class="QPushButton" name="item_{z + 1}">'
            f'<property name="text"><string>{SYMBOLS[z - 1]}</string></property>'
            f'<property name="checkable"><bool>true</bool></property>'
            f'<property name="minimumSize"><size><width>34</width><height>26</height></size></property>'
            # The toolkit's push buttons are at least 80 wide: 18 of them would not fit a screen.
            f'<property name="maximumSize"><size><width>40</width><height>30</height></size></property>'
            f'</widget></item>')
    cells.append('<item row="7" column="0"><spacer name="gap"><property name="orientation">'
                 '<enum>Qt::Vertical</enum></property></spacer></item>')
    text = f'''<?xml version="1.0" encoding="UTF-8"?>
<!-- Written by tools/make_periodic_table.py: element Z is item Z + 1 at its place, OK item 1, Cancel item 95. -->
<ui version="4.0">
 <class>D256</class>
 <widget class="QWidget" name="D256">
  <property name="windowTitle"><string>Periodic Table</string></property>
  <layout class="QVBoxLayout" name="mainLayout">
   <item><layout class="QGridLayout" name="elementGrid"><property name="spacing"><number>2</number></property>
{chr(10).join(cells)}
   </layout></item>
   <item><layout class="QHBoxLayout" name="buttonLayout">
    <item><spacer name="buttonSpacer"><property name="orientation"><enum>Qt::Horizontal</enum></property></spacer></item>
    <item><widget class="QPushButton" name="item_95"><property name="text"><string>Cancel</string></property></widget></item>
    <item><widget class="QPushButton" name="item_1"><property name="text"><string>OK</string></property><property name="default"><bool>true</bool></property></widget></item>
   </layout></item>
  </layout>
 </widget>
 <resources/>
 <connections/>
</ui>
'''
    with open("resources/nib/DLOG/256.ui", "w", encoding="utf-8") as out:
        out.write(text)


if __name__ == "__main__":
    main()
