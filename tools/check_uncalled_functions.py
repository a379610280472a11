#!/usr/bin/env python3
"""Fails when a public function declared in a header of the source tree is not reached from main.

The check follows calls, not names. tools/reached_symbols.cpp reads the object files the two
programs link, as the Debug build leaves them (nothing inlined), and walks from each program's
`main` and from the static initialisers over every reference their machine code and data make; it
prints the symbols it reaches. A virtual function counts as reached once its class's table is,
that is once a constructor of the class is; a slot once its class's meta-object is. A public
function (free, or a public member) that a header declares counts as called when one of its
compiled bodies is reached. What only tests, benchmarks and fuzz targets call is therefore
reported, and so is what only other unreached or listed functions call, whatever its name and
wherever it is defined.

A function the compiler evaluates while compiling (constexpr, consteval) may leave no reference;
it counts as called when the program's sources outside its own header and .cpp name it.

Allow-list (tests/uncalled-allow.txt), one function a line, '#' starts a comment:
    <header path> <function name> <reason>
A listed function that the program reaches is warned of: its line should go. With --list the check
prints every listed function and whether tests, benchmarks or fuzz targets name it.

Usage: check_uncalled_functions.py [--list] SOURCE_DIR [--allow ALLOW_LIST] --reach REACHED_SYMBOLS
           --program OBJECT_OR_ARCHIVE... [--program OBJECT_OR_ARCHIVE...]
Each --program gives one program's own object files and then the static libraries it links.
Needs universal-ctags (ctags) on PATH or in $CTAGS, and c++filt.
"""

import json
import os
import re
import subprocess
import sys
from collections import defaultdict

# Folders that hold no program code, or only code that calls (tests, benchmarks, fuzz targets).
NOT_DECLARING = {"build", "tests", "bench", "fuzz", "tools", "resources", "cmake", "scripts", "examples", "docs"}
NOT_READ = {"build", "tools", "resources", "docs", "examples"}
CALLING_ONLY = {"tests", "bench", "fuzz"}
WORD = re.compile(r"[A-Za-z_][A-Za-z_0-9]*")



def reached_symbols(tool, programs):
    """The mangled names the programs reach from main (tools/reached_symbols.cpp)."""
    command = [tool]
    for files in programs:
        missing = [f for f in files if not os.path.exists(f)]
        if missing:
            sys.exit(f"UncalledFunctions: build the programs first; missing {', '.join(missing[:3])}")
        command += ["--program"] + files
    out = subprocess.run(command, capture_output=True, text=True)
    if out.returncode != 0:
        sys.exit(f"UncalledFunctions: {out.stderr.strip()}")
    return out.stdout.split()


def qualified_name(demangled):
    """'void ns::TClass<float>::Name[abi:cxx11](int) const' -> 'ns::TClass::Name'."""
    text = demangled.replace("(anonymous namespace)", "{anonymous}").replace("[abi:cxx11]", "")
    out, depth = [], 0
    for c in text:
        if c in "<{":
            depth += 1
        elif c in ">}":
            depth -= 1
        elif depth == 0:
            if c == "(":
                break
            out.append(c)
    return "".join(out).split(" ")[-1]


class Reached(set):
    """Qualified names of reached functions; .members holds them as 'Class::function' too."""

    def __init__(self, names):
        names = list(names)  # read twice: a generator would leave the members empty
        super().__init__(names)
        self.members = {"::".join(n.split("::")[-2:]) for n in names}


def demangle(names):
    out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True, check=True)
    return Reached(qualified_name(d) for d in out.stdout.splitlines() if "operator" not in d)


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
    """ctags records of functions, prototypes, classes and structs in the files."""
    ctags = os.environ.get("CTAGS", "ctags")
    command = [ctags, "--languages=C++", "--map-C++=+.h", "--kinds-C++=fpcs", "--fields=+naKSti",
               "--fields-C++=+{properties}",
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
    if re.search(r"=\s*(delete|default)\b", record.get("pattern", "")):
        return False
    return True


def derived_classes(records):
    """Each class's simple name -> the simple names of it and of every class derived from it."""
    bases = defaultdict(set)
    for r in records:
        if r["kind"] in ("class", "struct"):
            for base in r.get("inherits", "").split(","):
                if base:
                    bases[base.split("<")[0].split("::")[-1].strip()].add(r["name"])
    closure = {}

    def family(name):
        if name not in closure:
            closure[name] = {name}
            for child in bases.get(name, ()):
                closure[name] |= family(child)
        return closure[name]

    return family


def is_reached(record, reached, derived):
    """A function is reached when its body is; a virtual one also when an override's body is (a
    call through the class's table names no function)."""
    name, scope = record["name"], record.get("scope", "")
    if (f"{scope}::{name}" if scope else name) in reached:
        return True
    if "virtual" not in record.get("properties", "") or not scope:
        return False
    own = scope.split("::")[-1]
    return any(f"{cls}::{name}" in reached.members for cls in derived(own) if cls != own)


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


def parse_arguments(args):
    listing, root, allow_path, tool, programs = False, None, None, None, []
    i = 0
    while i < len(args):
        a = args[i]
        if a == "--list":
            listing = True
        elif a in ("--allow", "--reach") and i + 1 < len(args):
            i += 1
            if a == "--allow":
                allow_path = args[i]
            else:
                tool = args[i]
        elif a == "--program":
            programs.append([])
        elif programs:
            programs[-1].append(a)
        elif root is None:
            root = os.path.abspath(a)
        else:
            sys.exit(__doc__)
        i += 1
    if root is None or tool is None or not programs:
        sys.exit(__doc__)
    return listing, root, allow_path or os.path.join(root, "tests", "uncalled-allow.txt"), tool, programs


def main():
    listing, root, allow_path, tool, programs = parse_arguments(sys.argv[1:])
    reached = demangle(reached_symbols(tool, programs))
    files = read_files(root)
    program = sorted(p for p in files if p.endswith((".h", ".cpp")) and p.split(os.sep)[0] not in NOT_DECLARING)
    headers = [p for p in program if p.endswith(".h")]
    records = tags(root, program)
    derived = derived_classes(records)

    naming, test_naming = defaultdict(set), defaultdict(set)
    for path, text in files.items():
        calling_only = path.split(os.sep)[0] in CALLING_ONLY
        for word in set(WORD.findall(text)):
            (test_naming if calling_only else naming)[word].add(path)

    allowed, errors = read_allow_list(allow_path)
    uncalled, seen, called_allowed = [], set(), []
    declared = defaultdict(list)
    for record in records:
        header = os.path.normpath(record["path"])
        if header.endswith(".h") and record["kind"] in ("function", "prototype") and is_public_function(record):
            declared[(header, record["name"])].append(record)
    for (header, name), group in declared.items():
        seen.add((header, name))
        called = any(is_reached(r, reached, derived) for r in group)
        if not called and any(re.search(r"\bconst(expr|eval)\b", r.get("pattern", "")) for r in group):
            called = bool(naming[name] - {header, header[:-2] + ".cpp"})
        if called:
            if (header, name) in allowed:
                called_allowed.append((allowed[(header, name)], header, name))
            continue
        if (header, name) in allowed:
            continue
        named_by = sorted(test_naming[name])
        by = f" (only {', '.join(named_by[:2])}{' …' if len(named_by) > 2 else ''} name it)" if named_by else ""
        line = min(r.get("line", 0) for r in group)
        uncalled.append(f"{header}:{line}: {name} is public but the programs never call it{by}")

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

    for line in errors + sorted(uncalled):
        print(line)
    if errors or uncalled:
        print(f"{len(uncalled)} uncalled public function(s): call each, remove it, or give it in "
              f"{os.path.relpath(allow_path, root)} as '<header> <function> <reason>'")
        return 1
    print(f"Every public function of {len(headers)} headers is reached from the programs' main or allowed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
