#!/usr/bin/env python3
"""Fails when a function of the program's sources runs to LIMIT lines or more (default 150).

A function that long does several jobs; split it into named steps. Tests, benchmarks, fuzz
targets and tools are not held to it.

Usage: check_function_length.py SOURCE_DIR [LIMIT]
Needs universal-ctags (ctags) on PATH or in $CTAGS.
"""

import json
import os
import subprocess
import sys

NOT_CHECKED = {"build", "tests", "bench", "fuzz", "tools", "resources", "cmake", "scripts", "examples", "docs"}


def sources(root):
    for folder, dirs, names in os.walk(root):
        rel = os.path.relpath(folder, root)
        top = rel.split(os.sep)[0]
        if rel != "." and (top in NOT_CHECKED or top.startswith(".")):
            dirs[:] = []
            continue
        for name in names:
            if name.endswith((".h", ".cpp")):
                yield os.path.normpath(os.path.join(rel, name))


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    root = os.path.abspath(sys.argv[1])
    limit = int(sys.argv[2]) if len(sys.argv) > 2 else 150
    ctags = os.environ.get("CTAGS", "ctags")
    command = [ctags, "--languages=C++", "--map-C++=+.h", "--kinds-C++=f", "--fields=+ne", "--extras=-q",
               "--output-format=json", "-f", "-", "-L", "-"]
    try:
        out = subprocess.run(command, cwd=root, input="\n".join(sorted(sources(root))), capture_output=True,
                             text=True, check=True)
    except FileNotFoundError:
        sys.exit(f"FunctionLength: '{ctags}' not found; install universal-ctags (scripts/install-deps)")
    long_ones = []
    for line in out.stdout.splitlines():
        try:
            record = json.loads(line)
        except json.JSONDecodeError:
            continue
        if record.get("_type") != "tag" or "end" not in record:
            continue
        length = record["end"] - record["line"] + 1
        if length >= limit:
            scope = record.get("scope")
            name = f"{scope}::{record['name']}" if scope else record["name"]
            long_ones.append(f"{record['path']}:{record['line']}: {name} runs {length} lines")
    for entry in sorted(long_ones):
        print(entry)
    if long_ones:
        print(f"{len(long_ones)} function(s) of {limit} lines or more: split each into named steps")
        return 1
    print(f"No function of the program runs {limit} lines or more")
    return 0


if __name__ == "__main__":
    sys.exit(main())
