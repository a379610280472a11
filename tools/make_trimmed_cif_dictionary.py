#!/usr/bin/env python3
"""Writes tests/data/cif/cif_mm_trimmed.dic: the bundled mmCIF dictionary (resources/cif_mm.dic)
cut down to what the test structures use, for the tests that read structure files but are not
about the dictionary (they load it in a fraction of the time).

    /usr/bin/python3 tools/make_trimmed_cif_dictionary.py

Kept: everything outside the save frames (the dictionary's own block: types, units, groups, ...)
but the link groups of the categories left out, and every save frame of a kept category (the category's frame and its items' frames). A category
is kept when a data name of a test structure (tests/data and examples, *.cif, and the names the
tests' sources write) belongs to it, by its own name or through an item's alias (the core names
such as _cell_length_a), or when an item
of a kept category has a parent in it (so that the reader checks the same links). The frames stay byte for byte as they are. Uses only the standard library.
"""

import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE = os.path.join(ROOT, "resources", "cif_mm.dic")
TARGET = os.path.join(ROOT, "tests", "data", "cif", "cif_mm_trimmed.dic")
STRUCTURES = [os.path.join(ROOT, "tests", "data"), os.path.join(ROOT, "examples")]

NAME = re.compile(r"_[A-Za-z0-9_.\[\]/%-]+")


def split_frames(lines):
    """The lines outside frames, and the frames as (name, [lines]) in file order; a frame
    runs from its save_NAME line to the closing save_ line. Text fields (';' in column 0) are
    skipped whole."""
    outside, frames = [], []
    current = None
    in_text = False
    for line in lines:
        if line.startswith(";"):
            in_text = not in_text
        elif not in_text and line.startswith("save_"):
            name = line[5:].strip()
            if current is None and name:
                current = (name, [line])
                continue
            if current is not None and not name:
                current[1].append(line)
                frames.append(current)
                current = None
                continue
        if current is None:
            outside.append((len(frames), line))
        else:
            current[1].append(line)
    if current is not None:
        sys.exit("unclosed save frame " + current[0])
    return outside, frames


def category_of_frame(name):
    # save__cat.item is an item frame of cat; save_cat the category frame.
    if name.startswith("_"):
        return name[1:].split(".", 1)[0].lower()
    return name.lower()


def source_names():
    """Data names written in the tests' own sources (structures made in the test), as tokens."""
    names = set()
    for folder, _, files in os.walk(os.path.join(ROOT, "tests")):
        for f in files:
            if f.endswith((".cpp", ".h")):
                with open(os.path.join(folder, f), encoding="utf-8", errors="replace") as text:
                    names |= {n.lower() for n in NAME.findall(text.read()) if len(n) > 3}
    return names


def structure_names():
    names = set()
    for top in STRUCTURES:
        for folder, _, files in os.walk(top):
            for f in files:
                if not f.lower().endswith(".cif"):
                    continue
                with open(os.path.join(folder, f), encoding="utf-8", errors="replace") as text:
                    in_text = False
                    for line in text:
                        if line.startswith(";"):
                            in_text = not in_text
                            continue
                        if in_text:
                            continue
                        stripped = line.strip()
                        if stripped.startswith("_"):
                            names.add(NAME.match(stripped).group(0).lower())
    return names


def main():
    with open(SOURCE, encoding="utf-8") as f:
        lines = f.readlines()
    outside, frames = split_frames(lines)
    categories = {category_of_frame(n) for n, _ in frames if not n.startswith("_")}

    # The category of a data name: its own (mmCIF _cat.item) or an item's whose alias it is; and
    # the links between items (child, parent), wherever they are written.
    alias_category = {}
    pairs = []
    for name, body in frames:
        if not name.startswith("_"):
            continue
        own = category_of_frame(name)
        columns, in_loop, single = [], False, {}
        for line in body:
            s = line.strip()
            if s == "loop_":
                columns, in_loop = [], True
                continue
            if s.startswith("_"):
                parts = s.split(None, 1)
                if len(parts) == 1 and in_loop:
                    columns.append(parts[0])
                    continue
                in_loop = False
                columns = []
                if len(parts) == 2:
                    single[parts[0]] = parts[1].strip().strip("'\"")
                continue
            if not s or s.startswith("#") or not columns:
                continue
            values = [v.strip("'\"") for v in re.findall(r'"[^"]*"|\'[^\']*\'|\S+', s)]
            row = dict(zip(columns, values))
            if "_item_aliases.alias_name" in row:
                alias_category[row["_item_aliases.alias_name"].lower()] = own
            if "_item_linked.child_name" in row and "_item_linked.parent_name" in row:
                pairs.append((row["_item_linked.child_name"], row["_item_linked.parent_name"]))
        if "_item_aliases.alias_name" in single:
            alias_category[single["_item_aliases.alias_name"].lower()] = own
        if "_item_linked.child_name" in single and "_item_linked.parent_name" in single:
            pairs.append((single["_item_linked.child_name"], single["_item_linked.parent_name"]))

    kept = set()
    unknown = []
    # A token of a test's source counts only when it is exactly a name the dictionary knows.
    for n in source_names():
        if "." in n and n[1:].split(".", 1)[0] in categories:
            kept.add(n[1:].split(".", 1)[0])
        elif n in alias_category:
            kept.add(alias_category[n])
    for n in structure_names():
        if "." in n and n[1:].split(".", 1)[0] in categories:
            kept.add(n[1:].split(".", 1)[0])
        elif n in alias_category:
            kept.add(alias_category[n])
        else:
            # The longest category name the core name starts with (_atom_site_aniso_u_11).
            best = max((c for c in categories if n[1:].startswith(c + "_")), key=len, default=None)
            if best:
                kept.add(best)
            else:
                unknown.append(n)
    # The parents of the kept categories' items, so that the same links are checked.
    parents = set()
    for child, parent in pairs:
        c, q = child[1:].split(".", 1)[0].lower(), parent[1:].split(".", 1)[0].lower()
        if c in kept and q in categories:
            parents.add(q)
    kept |= parents

    out = []
    by_position = {}
    filtering = False
    for position, line in outside:
        s = line.strip()
        if s.startswith("_pdbx_item_linked_group"):
            filtering = True
        elif s.startswith("_") or s.startswith("#") or s == "loop_":
            filtering = False
        elif filtering and s and s.split()[0].lower() not in kept:
            continue  # a link group of categories left out
        by_position.setdefault(position, []).append(line)
    for index in range(len(frames) + 1):
        out.extend(by_position.get(index, []))
        if index < len(frames):
            name, body = frames[index]
            if category_of_frame(name) in kept:
                out.extend(body)
    header = "# Cut from resources/cif_mm.dic by tools/make_trimmed_cif_dictionary.py for tests; do not edit.\n"
    with open(TARGET, "w", encoding="utf-8") as f:
        f.write(header)
        f.writelines(out[1:] if out and out[0].startswith("# Copied by") else out)
    print("%d of %d categories kept, %d lines of %d; names without a category: %s"
          % (len(kept), len(categories), len(out), len(lines), " ".join(sorted(unknown)) or "none"))


if __name__ == "__main__":
    main()
