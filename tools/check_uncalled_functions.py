#!/usr/bin/env python3
"""Fails when a public function declared in a header of the source tree has no caller in the program.

A function (free, or a public member) declared in a header counts as called when its name stands
in another source, .ui or CMake file of the program, or in its own header or the .cpp of the same
name more often than they declare or define it. Tests, benchmarks and fuzz targets are no callers:
a function only they name is code no user runs. Such a function must be reached from the program,
removed with its tests, or listed in the allow-list with the true reason it stays.

Allow-list (tests/uncalled-allow.txt), one function a line, '#' starts a comment:
    <header path> <function name> <reason>
A listed function that the program itself names is warned of: its line should go. With --list the
check prints every listed function and whether tests, benchmarks or fuzz targets name it.

Usage: check_uncalled_functions.py [--list] SOURCE_DIR [ALLOW_LIST]
Needs universal-ctags (ctags) on PATH or in $CTAGS.
"""

import json
import os
import re
import subprocess
import sys
from collections import Counter, defaultdict

# Folders that hold no program code, or only code that calls (tests, benchmarks, fuzz targets).
NOT_DECLARING = {"build", "tests", "bench", "fuzz", "tools", "resources", "cmake", "scripts", "examples", "docs"}
NOT_READ = {"build", "tools", "resources", "docs", "examples"}
# Folders whose naming of a function is no use of it by the program.
CALLING_ONLY = {"tests", "bench", "fuzz"}
WORD = re.compile(r"[A-Za-z_][A-Za-z_0-9]*")


def read_files(root):
    """Every file that may name a function: sources, tests, .ui and CMake files."""
    files = {}
    for folder, dirs, names in os.walk(root):
        rel = os.path.relpath(folder, root)
        top = rel.split(os.sep)[0]
        if rel != "." and (top in NOT_READ or top.startswith(".")):
            dirs[:] = []
            continue
        for name in names:
            if name.endswith((".h", ".cpp", ".ui")) or name == "CMakeLists.txt" or name.endswith(".cmake"):
                path = os.path.normpath(os.path.join(rel, name))
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    files[path] = f.read()
    return files


def tags(root, paths):
    """ctags records of functions and prototypes in the files."""
    ctags = os.environ.get("CTAGS", "ctags")
    command = [ctags, "--languages=C++", "--map-C++=+.h", "--kinds-C++=fp", "--fields=+naKS",
               "--extras=-q", "--output-format=json", "-f", "-", "-L", "-"]
    try:
        out = subprocess.run(command, cwd=root, input="\n".join(paths), capture_output=True, text=True, check=True)
    except FileNotFoundError:
        sys.exit(f"UncalledFunctions: '{ctags}' not found; install universal-ctags (scripts/install-deps)")
    records = []
    for line in out.stdout.splitlines():
        try:
            record = json.loads(line)
        except json.JSONDecodeError:
            continue
        if record.get("_type") == "tag":
            records.append(record)
    return records


def is_public_function(record):
    name = record["name"]
    scope = record.get("scope", "")
    if record.get("access") in ("private", "protected"):
        return False
    if name.startswith(("operator", "~", "__anon")) or "__anon" in scope:
        return False
    # Constructors: the name of their class.
    if scope and name == scope.split("::")[-1]:
        return False
    return True


def read_allow_list(path):
    allowed, errors = {}, []
    if not os.path.exists(path):
        return allowed, errors
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            text = line.split("#", 1)[0].strip()
            if not text:
                continue
            parts = text.split(None, 2)
            if len(parts) < 3:
                errors.append(f"{os.path.basename(path)}:{number}: '{text}' needs a header, a function and a reason")
                continue
            allowed[(os.path.normpath(parts[0]), parts[1])] = number
    return allowed, errors


def main():
    args = sys.argv[1:]
    listing = "--list" in args
    args = [a for a in args if a != "--list"]
    if not args:
        sys.exit(__doc__)
    root = os.path.abspath(args[0])
    allow_path = args[1] if len(args) > 1 else os.path.join(root, "tests", "uncalled-allow.txt")
    files = read_files(root)
    headers = sorted(p for p in files if p.endswith(".h") and p.split(os.sep)[0] not in NOT_DECLARING)
    own_sources = [p[:-2] + ".cpp" for p in headers if p[:-2] + ".cpp" in files]
    records = tags(root, headers + own_sources)

    # How often each file names each word, and how often its tags declare or define it.
    words = {path: Counter(WORD.findall(text)) for path, text in files.items()}
    naming, test_naming = defaultdict(set), defaultdict(set)
    for path, counts in words.items():
        calling_only = path.split(os.sep)[0] in CALLING_ONLY
        for word in counts:
            (test_naming if calling_only else naming)[word].add(path)
    tagged = defaultdict(Counter)
    for record in records:
        tagged[os.path.normpath(record["path"])][record["name"]] += 1

    allowed, errors = read_allow_list(allow_path)
    uncalled, seen, called_allowed = [], set(), []
    for record in records:
        header = os.path.normpath(record["path"])
        name = record["name"]
        if not header.endswith(".h") or not is_public_function(record) or (header, name) in seen:
            continue
        seen.add((header, name))
        own = {header, header[:-2] + ".cpp"}
        if naming[name] - own or any(words.get(p, Counter())[name] > tagged[p][name] for p in own):
            if (header, name) in allowed:
                called_allowed.append((allowed[(header, name)], header, name))
            continue
        if (header, name) in allowed:
            continue
        named_by = sorted(test_naming[name])
        by = f" (only {', '.join(named_by[:2])}{' …' if len(named_by) > 2 else ''} name it)" if named_by else ""
        uncalled.append(f"{header}:{record.get('line', 0)}: {name} is public but nothing in the program calls it{by}")

    for (header, name), number in sorted(allowed.items(), key=lambda item: item[1]):
        if (header, name) not in seen:
            print(f"note: {os.path.basename(allow_path)}:{number}: {header} {name} is no longer declared there")

    # An excuse outlives its reason once the function has a caller: the line should go.
    for number, header, name in sorted(called_allowed):
        print(f"warning: {os.path.basename(allow_path)}:{number}: {header} {name} is called now; "
              f"remove its line")

    if listing:
        for (header, name), number in sorted(allowed.items(), key=lambda item: item[1]):
            kind = "tests only" if test_naming[name] else "named nowhere"
            print(f"kept: {header} {name} ({kind})")

    for line in errors + uncalled:
        print(line)
    if errors or uncalled:
        print(f"{len(uncalled)} uncalled public function(s): call each, remove it, or give it in "
              f"{os.path.relpath(allow_path, root)} as '<header> <function> <reason>'")
        return 1
    print(f"Every public function of {len(headers)} headers is called or allowed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
