#!/usr/bin/env python3
"""PrismolithX's colour palette: resources/nib/DLOG/135.ui.

Items 1 to 256 are the swatches of the canvas's colour-table entries 0 to 255, 16 to a row, each
14 x 14 pixels; the program paints them and takes a click on one as the choice.

Output (committed): resources/nib/DLOG/135.ui
"""

SIZE = 14


def main():
    rows = []
    for n in range(1, 257):
        r, c = divmod(n - 1, 16)
        rows.append(
            f'    <item row="{r}" column="{c}"><widget class="QWidget" name="item_{n}">'
            f'<property name="minimumSize"><size><width>{SIZE}</width><height>{SIZE}</height></size></property>'
            f'<property name="maximumSize"><size><width>{SIZE}</width><height>{SIZE}</height></size></property>'
            f'</widget></item>')
    text = (
        '<?xml version="1.0" encoding="UTF-8"?>\n<ui version="4.0">\n <class>D135</class>\n'
        ' <widget class="QWidget" name="D135">\n'
        '  <property name="windowTitle"><string>Colours</string></property>\n'
        '  <layout class="QGridLayout" name="mainLayout">\n'
        '   <property name="horizontalSpacing"><number>2</number></property>\n'
        '   <property name="verticalSpacing"><number>2</number></property>\n'
        + "\n".join(rows) +
        '\n  </layout>\n </widget>\n <resources/>\n <connections/>\n</ui>\n')
    with open("resources/nib/DLOG/135.ui", "w", encoding="utf-8") as out:
        out.write(text)


if __name__ == "__main__":
    main()
