#!/usr/bin/env python3
"""Fails when a public function declared in a header of the source tree is not reached from main.

The check follows calls, not names. tools/reached_symbols.cpp reads the object files the two
programs link, as the Debug build leaves them (nothing inlined), and walks from each program's
`main` and from the static initialisers over every reference their machine code and data make; it
prints the symbols it reaches. A virtual function counts as reached once its class's table is,
that is once a constructor of the class is; a slot once its class's meta-object is. A public
function (free, or a public member) that a header declares counts as called when one of its
compiled bodies is reached. Overloads, which share a name, are told apart by their parameter types:
those of a reached body, as c++filt writes them, against those of the declarations, as ctags gives
their signatures (through aliases; a template parameter matches any type). A body that takes none
of its name's declarations counts for all of them. A member's const and non-const forms count as
one function. What only tests, benchmarks and fuzz targets call is therefore
reported, and so is what only other unreached or listed functions call, whatever its name and
wherever it is defined.

A function the compiler evaluates while compiling (constexpr, consteval), or one it must inline
even in a Debug build (always_inline), may leave no reference; it counts as called when the
program's sources outside its own header and .cpp name it.

Allow-list (tests/uncalled-allow.txt), one entry a line, '#' starts a comment:
    <header path> <function name>[(<parameter types>)] <reason>
    <header path> <Class>::* <reason>
    <header path> * <reason>
A line without parameters covers every overload of the name in the header; one with them (names
may be left out, as may defaults and a trailing const) covers the overloads that take those types.
'<Class>::*' covers every public member of that class the header declares, '*' every public
member of the header's classes. Such a whole line is for a class or a window that the programs
never make (none of its constructors is reached): a line that would cover a member of a class the
programs make fails the check, and so does one that would cover a function outside any class
(a utility header's functions are listed by name), so that no function added later slips in under
it. A line that covers nothing uncalled any more fails the check (the program reaches all it
covers, or the header no longer declares it): its line should go. With --list the check prints
every listed function and whether tests, benchmarks or fuzz targets name it, and for a whole line
whether they name each function it covers.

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
EVALUATED_OR_INLINED = re.compile(r"\bconst(expr|eval)\b|\balways_inline\b")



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


QUALIFIERS = re.compile(r"(\s*(const|volatile|&&|&|noexcept))*\s*")


def split_symbol(demangled):
    """A function's body -> its name and what follows the name:
    'void ns::TClass<float>::Name[abi:cxx11](int) const' -> ('ns::TClass::Name', '(int) const');
    'decltype ({parm#1}()) Run<F>(F&&)' -> ('Run', '(F&&)'). None for what is no function's own
    body: data ('vtable for T', 'guard variable for F()::x') and what is local to a function
    ('F()::{lambda()#1}::_FUN()'), which is not its function's body: the name is the one before
    the last parameter list, so that a return type naming another function's local entity
    ('F()::{lambda()#1} const& std::_Any_data::_M_access<…>() const') is not taken for it."""
    text = demangled.replace("(anonymous namespace)", "{anonymous}").replace("[abi:cxx11]", "")
    text = re.sub(r"( \[clone [^]]*\])+$", "", text)
    depth, last = 0, None
    for k, c in enumerate(text):
        if c in "(<[{":
            if c == "(" and depth == 0:
                last = k
            depth += 1
        elif c in ")>]}":
            depth -= 1
    if last is None:
        return None
    end = closing(text, last)
    if end >= len(text) or not QUALIFIERS.fullmatch(text[end + 1:]):
        return None
    out, depth = [], 0
    for c in text[:last]:
        if c in "(<{[":
            depth += 1
        elif c in ")>}]":
            depth -= 1
        elif depth == 0:
            out.append(c)
    head = text[:last]
    # The name runs back to the last blank outside brackets (the return type before it).
    name = "".join(out).split(" ")[-1]
    start = len(head)
    depth = 0
    for k in range(len(head) - 1, -1, -1):
        c = head[k]
        if c in ")>}]":
            depth += 1
        elif c in "(<{[":
            depth -= 1
        elif c == " " and depth == 0:
            break
        start = k
    own = head[start:]
    while re.search(r"<[^<>]*>", own):
        own = re.sub(r"<[^<>]*>", "", own)
    if "(" in own or not name:
        return None  # an entity local to a function
    return name, text[last:]


def parameters_and_qualifiers(tail):
    """'(int, double) const' -> ('int, double', ' const')."""
    end = closing(tail, 0)
    return tail[1:end], tail[end + 1:]


def closing(text, start):
    """The place of the bracket that closes the one at start (the end of text if none does)."""
    depth = 0
    for k in range(start, len(text)):
        depth += (text[k] in "(<[{") - (text[k] in ")>]}")
        if depth == 0:
            return k
    return len(text)


class Reached(set):
    """Qualified names of reached functions; .members holds them as 'Class::function' too, and
    .forms and .member_forms what follows the name of each of their reached bodies."""

    def __init__(self, symbols):
        super().__init__()
        self.forms, self.member_forms = defaultdict(list), defaultdict(list)
        for name, tail in symbols:
            self.add(name)
            self.forms[name].append(tail)
            self.member_forms["::".join(name.split("::")[-2:])].append(tail)
        self.members = set(self.member_forms)


def demangle(names):
    out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True, check=True)
    return Reached(filter(None, (split_symbol(d) for d in out.stdout.splitlines() if "operator" not in d)))


# Overloads share a name; a reached body tells which one it is by its parameter types, as c++filt
# writes them, matched against those of the declarations, as ctags gives their signatures. Both
# are brought to one form: each parameter as its base type (the last part of its name, without
# template arguments, through the aliases it is written with) and its qualifiers, one character
# each ('K' const, 'V' volatile, '*', '&', 'R' for &&) with the top-level cv dropped, as in the
# symbol. A template parameter, a function pointer or anything else read uncertainly matches any
# type; a pack or '...' matches any number of them.
ANY, REST = "?", "..."
BUILTIN_WORDS = {"void", "bool", "char", "wchar_t", "char8_t", "char16_t", "char32_t", "short", "int", "long",
                 "signed", "unsigned", "float", "double", "__int128", "auto"}
SKIPPED_WORDS = {"struct", "class", "enum", "union", "typename", "register"}
# The standard library's and Qt's aliases as the symbols spell them (x86-64 Linux).
LIBRARY_ALIASES = {
    "size_t": "unsigned long", "ssize_t": "long", "ptrdiff_t": "long", "intptr_t": "long", "uintptr_t": "unsigned long",
    "int8_t": "signed char", "uint8_t": "unsigned char", "int16_t": "short", "uint16_t": "unsigned short",
    "int32_t": "int", "uint32_t": "unsigned int", "int64_t": "long", "uint64_t": "unsigned long",
    "qint8": "signed char", "quint8": "unsigned char", "qint16": "short", "quint16": "unsigned short",
    "qint32": "int", "quint32": "unsigned int", "qint64": "long long", "quint64": "unsigned long long",
    "qsizetype": "long", "qreal": "double", "uchar": "unsigned char", "ushort": "unsigned short",
    "uint": "unsigned int", "ulong": "unsigned long", "FILE": "_IO_FILE",
    "string": "basic_string", "string_view": "basic_string_view", "u16string": "basic_string",
    "wstring": "basic_string", "ostream": "basic_ostream", "istream": "basic_istream", "iostream": "basic_iostream",
    "ofstream": "basic_ofstream", "ifstream": "basic_ifstream", "fstream": "basic_fstream",
    "ostringstream": "basic_ostringstream", "istringstream": "basic_istringstream",
    "stringstream": "basic_stringstream", "QVector": "QList", "QStringList": "QList", "QVariantList": "QList",
    "QVariantMap": "QMap", "QVariantHash": "QHash", "QByteArrayList": "QList",
}
IDENTIFIER = re.compile(r"[A-Za-z_][A-Za-z_0-9]*")


def builtin(words):
    """The builtin type that words such as 'long unsigned int' make, as c++filt writes it."""
    for plain in ("void", "bool", "wchar_t", "char8_t", "char16_t", "char32_t", "float", "auto"):
        if plain in words:
            return plain
    sign = "unsigned " if "unsigned" in words else ""
    if "double" in words:
        return "long double" if "long" in words else "double"
    if "char" in words:
        return sign + "char" if sign else ("signed char" if "signed" in words else "char")
    if "__int128" in words:
        return sign + "__int128"
    longs = words.count("long")
    return sign + ("short" if "short" in words else "long long" if longs > 1 else "long" if longs else "int")


def type_tokens(text):
    """A parameter's tokens: ('name', last part), ('word', builtin), ('cv', 'K' or 'V'), ('op', '*', '&',
    'R', '[]' or '...'); None when it holds a bracket (a function or array pointer, a default's call)."""
    tokens, k = [], 0
    while k < len(text):
        c = text[k]
        if c.isspace():
            k += 1
        elif text.startswith("...", k):
            tokens.append(("op", "..."))
            k += 3
        elif c == "=":
            break
        elif c in "*&":
            double = text.startswith("&&", k)
            tokens.append(("op", "R" if double else c))
            k += 2 if double else 1
        elif c == "[":
            tokens.append(("op", "[]"))
            k = closing(text, k) + 1
        elif c == ":" or IDENTIFIER.match(text, k):
            last, k = name_at(text, k)
            if last in ("const", "volatile"):
                tokens.append(("cv", "K" if last == "const" else "V"))
            elif last in BUILTIN_WORDS:
                tokens.append(("word", last))
            elif last not in SKIPPED_WORDS:
                tokens.append(("name", last))
        else:
            return None
    return tokens


def name_at(text, k):
    """The last part of the qualified name that starts at k, without its template arguments, and
    where it ends."""
    last = ""
    while k < len(text):
        if text.startswith("::", k):
            k += 2
        m = IDENTIFIER.match(text, k)
        if not m:
            break
        last, k = m.group(), m.end()
        if last in BUILTIN_WORDS or last in ("const", "volatile"):
            break
        while k < len(text) and text[k] == " ":
            k += 1
        if k < len(text) and text[k] == "<":
            k = closing(text, k) + 1
            while k < len(text) and text[k] == " ":
                k += 1
        if not text.startswith("::", k):
            break
    return last, k


def parameter_type(text, resolve=None):
    """One parameter in the common form 'base|qualifiers', ANY or REST (see above); resolve maps a
    base name to its alias targets or ANY."""
    tokens = type_tokens(text.replace("{anonymous}::", ""))
    if tokens is None:
        return ANY
    if ("op", "...") in tokens:
        return REST
    arrays = 0
    while tokens and tokens[-1] == ("op", "[]"):
        tokens.pop()
        arrays += 1
    named = [t for t in tokens if t[0] in ("name", "word")]
    if len(named) > 1 and tokens and tokens[-1][0] == "name":
        tokens.pop()  # the parameter's own name
        named.pop()
    if arrays > 1 or not named or (len(named) > 1 and any(t[0] == "name" for t in named)):
        return ANY
    qualifiers = "".join(t[1] for t in tokens if t[0] in ("cv", "op")) + "*" * arrays
    base = builtin([t[1] for t in named]) if named[0][0] == "word" else named[0][1]
    if resolve and named[0][0] == "name":
        target = resolve(base)
        if target is not None:
            if target == ANY:
                return ANY
            base, first = target.split("|")
            qualifiers = first + qualifiers
    if not qualifiers.endswith(("&", "R")):
        qualifiers = qualifiers.rstrip("KV")
    return f"{base}|{qualifiers}"


def parameter_types(parameters, qualifiers, resolve=None):
    """A parameter list and the qualifiers after it -> (types, whether the function is const)."""
    parts, depth, start = [], 0, 0
    for k, c in enumerate(parameters):
        depth += (c in "(<[{") - (c in ")>]}")
        if c == "," and depth == 0:
            parts.append(parameters[start:k])
            start = k + 1
    parts.append(parameters[start:])
    parts = [p.strip() for p in parts if p.strip()]
    if parts == ["void"]:
        parts = []
    # What follows the list: ' const', a trailing return type, '[clone .cold]', or the rest of a
    # local entity's name ('::{lambda()#1}…').
    const = "const" in IDENTIFIER.findall(re.split(r"->|\[clone|::", qualifiers)[0])
    return tuple(parameter_type(p, resolve) for p in parts), const


def takes(declared, reached):
    """Whether a body of the reached form may be the declared function."""
    (want, const), (have, have_const) = declared, reached
    if const != have_const:
        return False
    for k, w in enumerate(want):
        if w == REST:
            return True
        if k >= len(have) or (w != ANY and have[k] != ANY and w != have[k]):
            return False
    return len(have) == len(want)


class Signatures:
    """The common form of each declaration's parameters, through the aliases and the template
    parameters that the declarations are written with."""

    def __init__(self, records):
        self.classes = {(f"{r['scope']}::{r['name']}" if r.get("scope") else r["name"]): r
                        for r in records if r["kind"] in ("class", "struct")}
        self.aliases = defaultdict(set)
        for r in records:
            if r["kind"] == "typedef":
                self.aliases[r["name"]].add(alias_target(r))
        self.cache, self.resolving = {}, set()

    def resolve(self, base, hidden=frozenset()):
        if base in hidden:
            return ANY
        if base in self.aliases:
            if base in self.resolving or len(self.aliases[base]) != 1:
                return ANY
            self.resolving.add(base)
            try:
                target = next(iter(self.aliases[base]))
                return ANY if target is None else parameter_type(target, self.resolve)
            finally:
                self.resolving.discard(base)
        if base in LIBRARY_ALIASES:
            return parameter_type(LIBRARY_ALIASES[base])
        return None

    def template_parameters(self, record):
        names, scope = set(template_names(record)), record.get("scope", "")
        parts = scope.split("::") if scope else []
        for k in range(1, len(parts) + 1):
            names |= template_names(self.classes.get("::".join(parts[:k]), {}))
        return frozenset(names)

    def of(self, record, signature=None):
        """The record's parameters in the common form, or those of signature as the record's
        header would write them."""
        key = (id(record), signature)
        if key not in self.cache:
            text = signature or record.get("signature", "()")
            end = closing(text, 0)
            hidden = self.template_parameters(record)
            self.cache[key] = parameter_types(text[1:end], text[end + 1:], lambda base: self.resolve(base, hidden))
        return self.cache[key]


def alias_target(record):
    """What a typedef or alias stands for, as written (None when ctags cut the line short)."""
    if "typeref" in record:
        return record["typeref"].split(":", 1)[1]
    m = re.search(r"\busing\s+" + re.escape(record["name"]) + r"\s*=\s*(.*?);", record.get("pattern", ""))
    return m.group(1) if m else None


def template_names(record):
    text = record.get("template", "")[1:-1]
    names = set()
    for part in re.split(r",(?![^<]*>)", text):
        words = IDENTIFIER.findall(part.split("=")[0])
        if words:
            names.add(words[-1])
    return names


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
    command = [ctags, "--languages=C++", "--map-C++=+.h", "--kinds-C++=fpcst", "--fields=+naKSti",
               "--fields-C++=+{properties}+{template}",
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


# Operators and macros that a declaration-like line of a header uses, which the tag reader can
# take for functions (a layout check 'static_assert(offsetof(T, m) == 8)').
NOT_FUNCTIONS = {"static_assert", "offsetof", "sizeof", "alignof", "alignas", "decltype", "noexcept"}


def is_public_function(record):
    name = record["name"]
    scope = record.get("scope", "")
    if name in NOT_FUNCTIONS:
        return False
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


def is_reached(record, reached, derived, overloads, signatures):
    """A function is reached when its body is; a virtual one also when an override's body is (a
    call through the class's table names no function)."""
    name, scope = record["name"], record.get("scope", "")
    qualified = f"{scope}::{name}" if scope else name
    siblings = overloads[qualified]
    if qualified in reached and any(is_body_of(record, f, siblings, signatures) for f in reached.forms[qualified]):
        return True
    if "virtual" not in record.get("properties", "") or not scope:
        return False
    own = scope.split("::")[-1]
    return any(is_body_of(record, f, siblings, signatures)
               for cls in derived(own) if cls != own for f in reached.member_forms.get(f"{cls}::{name}", ()))


def is_body_of(record, form, siblings, signatures):
    """Whether a reached body of the record's name, given by what follows the name, is the
    record's function. Among overloads, it is the one (or ones) whose parameters it takes; a body
    that takes none of them, read uncertainly, counts for each."""
    own = signatures.of(record)
    if all(signatures.of(s) == own for s in siblings):
        return True
    body = parameter_types(*parameters_and_qualifiers(form))
    matched = {signatures.of(s) for s in siblings if takes(signatures.of(s), body)}
    return not matched or own in matched


def overload_key(record, signatures, text=None):
    """What tells the record's overload from the others of its name in its header: its parameter
    types and whether it is a member (or those that text gives as the record's header would)."""
    return signatures.of(record, text)[0], bool(record.get("scope"))


ALLOW_LINE = re.compile(r"(\S+)\s+([^\s(]+)")


def read_allow_list(path):
    """Allowed functions: (header, function) -> {parameters or None: line number}."""
    allowed, errors = defaultdict(dict), []
    if not os.path.exists(path):
        return allowed, errors
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            text = line.split("#", 1)[0].strip()
            m = ALLOW_LINE.match(text)
            if not text:
                continue
            parameters, rest = None, text[m.end():] if m else ""
            if rest.startswith("("):
                end = closing(rest, 0)
                parameters, rest = rest[:end + 1], rest[end + 1:]
                # The qualifiers of a member: ' const' before the reason.
                if re.match(r"\s+const\s+\S", rest):
                    parameters, rest = parameters + " const", rest.split("const", 1)[1]
            if not m or not rest.strip() or (parameters and not rest[:1].isspace()):
                errors.append(f"{os.path.basename(path)}:{number}: '{text}' needs a header, a function and a reason")
                continue
            allowed[(os.path.normpath(m.group(1)), m.group(2))][parameters] = number
    return allowed, errors


def is_wildcard(name):
    return name == "*" or name.endswith("::*")


def covering_wildcard(allowed, header, record):
    """The line that would cover an uncalled function as one of its class's members or of its
    header's classes' members, if any: (header, 'Class::*') before (header, '*')."""
    scope = record.get("scope", "")
    if scope:
        key = (header, scope.split("::")[-1] + "::*")
        if key in allowed:
            return key
    return (header, "*") if (header, "*") in allowed else None


CLASS_KINDS = {"class", "struct", "union"}


def made_classes(reached):
    """The simple names of the classes one of whose constructors the programs reach."""
    made = set()
    for name in reached:
        parts = name.split("::")
        if len(parts) >= 2 and parts[-1] == parts[-2]:
            made.add(parts[-1])
    return made


def wildcard_refusal(header, wildcard, record, made):
    """Why a whole line may not cover the uncalled function, or None when it may."""
    scope = record.get("scope", "") if record.get("scopeKind") in CLASS_KINDS else ""
    if not scope:
        return (f"{header} {wildcard} would cover {record['name']}, which belongs to no class: "
                f"list the header's functions by name")
    owner = scope.split("::")[-1]
    if owner in made:
        return (f"{header} {wildcard} would cover {owner}::{record['name']}, but the programs make "
                f"{owner}: list its uncalled members by name")
    return None


def parameter_text(signature):
    """A ctags signature without its defaults: '(int n=3,double x) const' -> '(int n, double x) const'."""
    end = closing(signature, 0)
    parts, depth, start = [], 0, 1
    for k in range(1, end + 1):
        c = signature[k]
        if (c == "," and depth == 0) or k == end:
            parts.append(signature[start:k].split("=")[0].strip())
            start = k + 1
        depth += (c in "(<[{") - (c in ")>]}")
    qualifiers = " const" if "const" in IDENTIFIER.findall(signature[end + 1:].split("->")[0]) else ""
    return "(" + ", ".join(p for p in parts if p) + ")" + qualifiers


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
            programs[-1] += [f for f in a.split(";") if f]  # a target's objects come as one list
        elif root is None:
            root = os.path.abspath(a)
        else:
            sys.exit(__doc__)
        i += 1
    if root is None or tool is None or not programs:
        sys.exit(__doc__)
    return listing, root, allow_path or os.path.join(root, "tests", "uncalled-allow.txt"), tool, programs


def wildcard_naming(names, test_naming):
    """Whether tests, benchmarks or fuzz targets name the functions a whole line covers."""
    names = sorted(set(names))
    unnamed = [n for n in names if not test_naming[n]]
    if not names:
        return "covers nothing"
    if not unnamed:
        return f"tests name all {len(names)} it covers"
    if len(unnamed) == len(names):
        return f"named nowhere: none of the {len(names)} it covers"
    return f"tests name {len(names) - len(unnamed)} of the {len(names)} it covers; not {', '.join(unnamed)}"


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
    signatures = Signatures(records)
    overloads, declared = defaultdict(list), defaultdict(list)
    for record in records:
        if record["kind"] in ("function", "prototype"):
            scope = record.get("scope", "")
            overloads[f"{scope}::{record['name']}" if scope else record["name"]].append(record)
            header = os.path.normpath(record["path"])
            if header.endswith(".h") and is_public_function(record):
                declared[(header, record["name"])].append(record)

    made = made_classes(reached)
    uncalled, seen, called_allowed, partly_called = [], set(), [], []
    wildcard_covers = defaultdict(list)  # (header, '*' or 'Class::*') -> names of the uncalled functions it covers
    refused = defaultdict(list)  # line number of a whole line -> why it may not cover a function
    covered = defaultdict(list)  # line number of a line with parameters -> whether each it covers is called
    for (header, name), records_of_name in declared.items():
        # Overloads of one name in one header: each is called, listed or reported on its own. A
        # member's const and non-const forms are one accessor: which one a call takes follows
        # the object's constness, not what the caller asks for.
        groups = defaultdict(list)
        for r in records_of_name:
            groups[overload_key(r, signatures)].append(r)
        lines = allowed.get((header, name), {})
        called_groups = 0
        for group in groups.values():
            called = any(is_reached(r, reached, derived, overloads, signatures) for r in group)
            if not called and any(EVALUATED_OR_INLINED.search(r.get("pattern", "")) for r in group):
                called = bool(naming[name] - {header, header[:-2] + ".cpp"})
            listed = [number for text, number in lines.items()
                      if text and overload_key(group[0], signatures, text) == overload_key(group[0], signatures)]
            for number in listed:
                covered[number].append(called)
            called_groups += called
            if called:
                continue
            if listed or None in lines:
                continue
            wildcard = covering_wildcard(allowed, header, group[0])
            if wildcard is not None:
                why = wildcard_refusal(header, wildcard[1], group[0], made)
                if why is None:
                    wildcard_covers[wildcard].append(name)
                    continue
                refused[allowed[wildcard][None]].append(why)
                continue
            named_by = sorted(test_naming[name])
            by = f" (only {', '.join(named_by[:2])}{' …' if len(named_by) > 2 else ''} name it)" if named_by else ""
            line = min(r.get("line", 0) for r in group)
            shown = name + parameter_text(group[0].get("signature", "()")) if len(groups) > 1 else name
            uncalled.append(f"{header}:{line}: {shown} is public but the programs never call it{by}")
        for text, number in lines.items():
            if text and covered[number]:
                seen.add((header, name, text))
                if all(covered[number]):
                    called_allowed.append((number, header, name + text))
        if None in lines:
            seen.add((header, name, None))
            if called_groups == len(groups):
                called_allowed.append((lines[None], header, name))
            elif called_groups:
                partly_called.append((lines[None], header, name))

    # An excuse outlives its reason once the function has a caller or is gone: the line must go.
    stale = []
    base = os.path.basename(allow_path)
    for (header, name), lines in sorted(allowed.items(), key=lambda item: min(item[1].values())):
        for text, number in lines.items():
            if is_wildcard(name):
                for why in refused[number]:
                    stale.append((number, why))
                if not wildcard_covers[(header, name)] and not refused[number]:
                    stale.append((number, f"{header} {name} covers no uncalled function; remove its line"))
            elif (header, name, text) not in seen:
                stale.append((number, f"{header} {name}{text or ''} is no longer declared there; remove its line"))
    for number, header, name in called_allowed:
        stale.append((number, f"{header} {name} is called now; remove its line"))
    for number, header, name in partly_called:
        stale.append((number, f"{header} {name}: an overload is called now; give the parameters of those that are not"))
    errors += [f"{base}:{number}: {text}" for number, text in sorted(stale)]

    if listing:
        listed = sorted((number, header, name + (text or "")) for (header, name), lines in allowed.items()
                        for text, number in lines.items())
        for number, header, function in listed:
            if is_wildcard(function):
                print(f"kept: {header} {function} ({wildcard_naming(wildcard_covers[(header, function)], test_naming)})")
                continue
            kind = "tests only" if test_naming[function.split("(")[0]] else "named nowhere"
            print(f"kept: {header} {function} ({kind})")

    for line in errors + sorted(uncalled):
        print(line)
    if errors and not uncalled:
        print(f"{len(errors)} line(s) of {os.path.relpath(allow_path, root)} to mend")
        return 1
    if errors or uncalled:
        print(f"{len(uncalled)} uncalled public function(s): call each, remove it, or give it in "
              f"{os.path.relpath(allow_path, root)} as '<header> <function>[(<parameters>)] <reason>'")
        return 1
    print(f"Every public function of {len(headers)} headers is reached from the programs' main or allowed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
