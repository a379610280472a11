#!/usr/bin/env python3
"""Fails when the program reads as input an edit field that its layout makes read-only.

A read-only field still takes the program's own text, so a test that fills it from code passes
while a person cannot type into it. For every shipped layout (resources/nib/<nib>/<window>.ui)
each read-only edit field is listed; every source file that names the layout (the window's name
in quotes, or a numbered dialog's number in a dialog constructor) must not read that field's text:
GetControlText(ItemId(n) or QrvsId(n)) or GetDialogItemText(n), with n a number or a constant of
the file, directly or through a function or lambda of the file that reads its int argument.

Usage: check_read_only_fields.py SOURCE_DIR
"""

import os
import re
import sys
import xml.etree.ElementTree as ElementTree

SOURCE_FOLDERS_SKIPPED = {"build", "tests", "bench", "fuzz", "tools", "resources", "cmake", "scripts", "docs"}
EDIT_CLASSES = {"QLineEdit", "QTextEdit", "QPlainTextEdit", "QSpinBox", "QDoubleSpinBox"}
CONTROL_NAME = re.compile(r"^(item|qrvs)_(\d+)$")
CONSTANT = re.compile(r"\b(k\w+)\s*=\s*(\d+)\s*[;,}]")
READ_CALL = re.compile(r"\b(GetControlText|GetDialogItemText)\s*\(")
ID_CALL = re.compile(r"\b(ItemId|QrvsId)\s*\(\s*([\w:]+)\s*\)")
# A function or lambda taking one integer: "float Number(int item) const {", "[this](int item) {".
WRAPPER = re.compile(r"(?:\b(\w+)\s*\(|\b(\w+)\s*=\s*\[[^\]]*\]\s*\()\s*(?:const\s+)?(?:int|short|long)\s+(\w+)\s*\)[^;{]*\{")


def read_only_fields(layout):
    """(signature, number) of the read-only edit fields of a layout."""
    fields = []
    for widget in ElementTree.parse(layout).iter("widget"):
        match = CONTROL_NAME.match(widget.get("name", ""))
        if widget.get("class") not in EDIT_CLASSES or not match:
            continue
        for prop in widget.findall("property"):
            if prop.get("name") == "readOnly" and prop.findtext("bool") == "true":
                fields.append((match.group(1), int(match.group(2))))
    return fields


def argument(text, open_paren):
    """The text between the parenthesis at open_paren and its partner."""
    depth = 0
    for i in range(open_paren, len(text)):
        if text[i] == "(":
            depth += 1
        elif text[i] == ")":
            depth -= 1
            if depth == 0:
                return text[open_paren + 1:i]
    return ""


def block(text, open_brace):
    depth = 0
    for i in range(open_brace, len(text)):
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth == 0:
                return text[open_brace:i + 1]
    return text[open_brace:]


def reads(text):
    """(signature, token) of every text read in the source: token a number, constant or name."""
    found = []
    for call in READ_CALL.finditer(text):
        arg = argument(text, call.end() - 1).strip()
        if call.group(1) == "GetDialogItemText":
            found.append(("qrvs", arg))
        for ident in ID_CALL.finditer(arg):
            found.append(("item" if ident.group(1) == "ItemId" else "qrvs", ident.group(2)))
    return found


def values(token, constants):
    token = token.split("::")[-1]
    if token.isdigit():
        return {int(token)}
    return {constants[token]} if token in constants else set()


def numbers_read(text):
    """{signature: numbers} the source reads as text, through one level of wrapper."""
    constants = {name: int(value) for name, value in CONSTANT.findall(text)}
    result = {"item": set(), "qrvs": set()}
    direct = reads(text)
    for signature, token in direct:
        result[signature] |= values(token, constants)
    for wrapper in WRAPPER.finditer(text):
        name, parameter = wrapper.group(1) or wrapper.group(2), wrapper.group(3)
        body = block(text, wrapper.end() - 1)
        signatures = {s for s, token in reads(body) if token == parameter}
        if not signatures or name in ("if", "for", "while", "switch"):
            continue
        for use in re.finditer(r"\b" + re.escape(name) + r"\s*\(", text):
            for number in values(argument(text, use.end() - 1).strip(), constants):
                for signature in signatures:
                    result[signature].add(number)
    return result


def names_layout(text, nib, window):
    if '"' + window + '"' in text:
        return True
    return nib == "DLOG" and re.search(r"Dialog\s*\(\s*(?:short\()?" + re.escape(window) + r"\b", text) is not None


def main():
    root = sys.argv[1]
    sources = {}
    for folder, dirs, names in os.walk(root):
        rel = os.path.relpath(folder, root)
        if rel != "." and (rel.split(os.sep)[0] in SOURCE_FOLDERS_SKIPPED or rel.startswith(".")):
            dirs[:] = []
            continue
        for name in names:
            if name.endswith((".cpp", ".h")):
                with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                    sources[os.path.normpath(os.path.join(rel, name))] = f.read()
    read_by = {path: numbers_read(text) for path, text in sources.items()}

    problems = []
    layouts = 0
    for folder, _, names in os.walk(os.path.join(root, "resources", "nib")):
        for name in sorted(names):
            if not name.endswith(".ui"):
                continue
            layouts += 1
            nib, window = os.path.basename(folder), name[:-3]
            fields = read_only_fields(os.path.join(folder, name))
            if not fields:
                continue
            for path, text in sources.items():
                if not names_layout(text, nib, window):
                    continue
                for signature, number in fields:
                    if number in read_by[path][signature]:
                        problems.append(f"{path} reads {signature}_{number} of {nib}/{window}.ui, which is read-only")
    if layouts == 0:
        sys.exit("ReadOnlyFields: no layouts found under resources/nib")
    for problem in problems:
        print(problem)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
