// Prints the names of the symbols that programs reach from main and their static initialisers,
// one a line, by walking the references of their x86-64 ELF object files (tools/check_uncalled_functions.py
// reads the list).
//
// Usage: reached_symbols [--edges SYMBOL]... --program FILE... [--program FILE...]
// With --edges, prints instead what the symbol's code or data refers to.
// Each --program gives one program's own object files and the static libraries (.a) it links.
// Of a library, only the members the linker would take are read as the program's: those that
// define a name an object already taken leaves undefined.
//
// A node is a stretch of one section of one object: from a symbol's start, or from a place that a
// section-relative relocation points at, up to the next of either. A relocation makes an edge
// from the node holding its place to the node it points at (a global name: every definition of it).
// Within one section, the assembler resolves a call or RIP-relative address of a local function
// without a relocation: those are read from the instructions, each function decoded from its
// start one instruction after the other (so that bytes inside an operand never read as a call),
// and count when the target is exactly the start of a local function of that section. The unwind
// tables name every function and are no edge; the sanitizers' module initialisers, which name
// every global of their object, are no root.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

struct Section {
  std::string_view name;
  uint32_t type = 0;
  uint64_t flags = 0, offset = 0, size = 0;
  uint32_t link = 0, info = 0;
};

struct Symbol {
  std::string_view name;
  uint8_t bind = 0, type = 0;
  uint32_t section = 0;  // 0: undefined; kNoSection: absolute or common
  uint64_t value = 0, size = 0;
};

struct Relocation {
  uint64_t offset;
  uint32_t type, symbol;
  int64_t addend;
};

constexpr uint32_t kNoSection = 0xFFFFFFFF;
constexpr uint64_t kAlloc = 0x2, kExec = 0x4;

struct Object {
  Object(std::string p, const unsigned char* d, size_t n) : path(std::move(p)), data(d), size(n) {}
  std::string path;
  const unsigned char* data = nullptr;
  size_t size = 0;
  std::vector<Section> sections;
  std::vector<Symbol> symbols;
  std::map<uint32_t, std::vector<Relocation>> relocations;  // by the section they apply to
  std::vector<std::vector<uint64_t>> bounds;                // node starts per section
  std::vector<uint32_t> firstNode;                          // node id of each section's first
  // Where each place of a data section that relative jump-table entries fill is counted from.
  std::vector<std::vector<uint64_t>> entryBases;
};

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "reached_symbols: %s\n", what.c_str());
  std::exit(2);
}

template <typename T>
T Read(const Object& o, uint64_t at) {
  if (at > o.size || o.size - at < sizeof(T)) Fail(o.path + ": truncated");
  T value;
  std::memcpy(&value, o.data + at, sizeof(T));
  return value;
}

std::string_view StringAt(const Object& o, const Section& table, uint64_t at) {
  if (table.offset > o.size || table.size > o.size - table.offset || at >= table.size) return {};
  auto* start = reinterpret_cast<const char*>(o.data + table.offset + at);
  return {start, strnlen(start, table.size - at)};
}

void ReadSections(Object& o) {
  if (o.size < 64 || std::memcmp(o.data,
                                 "\x7f"
                                 "ELF\x02\x01",
                                 6) != 0)
    Fail(o.path + ": not a 64-bit little-endian ELF object");
  if (Read<uint16_t>(o, 18) != 62) Fail(o.path + ": not an x86-64 object");
  const auto shoff = Read<uint64_t>(o, 40);
  const auto entsize = Read<uint16_t>(o, 58);
  uint64_t count = Read<uint16_t>(o, 60);
  uint32_t strndx = Read<uint16_t>(o, 62);
  if (count == 0) count = Read<uint64_t>(o, shoff + 32);
  if (strndx == 0xFFFF) strndx = Read<uint32_t>(o, shoff + 40);
  o.sections.resize(count);
  std::vector<uint32_t> nameOffsets(count);
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t at = shoff + i * entsize;
    nameOffsets[i] = Read<uint32_t>(o, at);
    Section& s = o.sections[i];
    s.type = Read<uint32_t>(o, at + 4);
    s.flags = Read<uint64_t>(o, at + 8);
    s.offset = Read<uint64_t>(o, at + 24);
    s.size = Read<uint64_t>(o, at + 32);
    s.link = Read<uint32_t>(o, at + 40);
    s.info = Read<uint32_t>(o, at + 44);
  }
  if (strndx >= count) Fail(o.path + ": no section names");
  for (uint64_t i = 0; i < count; ++i) o.sections[i].name = StringAt(o, o.sections[strndx], nameOffsets[i]);
}

void ReadSymbolsAndRelocations(Object& o) {
  constexpr uint32_t kSymtab = 2, kRela = 4, kSymtabIndex = 18;
  uint32_t symtab = 0;
  const Section* extended = nullptr;
  for (uint32_t i = 0; i < o.sections.size(); ++i) {
    if (o.sections[i].type == kSymtab) symtab = i;
    if (o.sections[i].type == kSymtabIndex) extended = &o.sections[i];
  }
  if (symtab == 0) return;
  const Section& table = o.sections[symtab];
  if (table.link >= o.sections.size()) Fail(o.path + ": bad symbol table");
  const Section& strings = o.sections[table.link];
  const uint64_t n = table.size / 24;
  o.symbols.resize(n);
  for (uint64_t i = 0; i < n; ++i) {
    const uint64_t at = table.offset + i * 24;
    Symbol& s = o.symbols[i];
    s.name = StringAt(o, strings, Read<uint32_t>(o, at));
    const auto info = Read<uint8_t>(o, at + 4);
    s.bind = info >> 4;
    s.type = info & 0xF;
    uint32_t section = Read<uint16_t>(o, at + 6);
    if (section == 0xFFFF && extended)
      section = Read<uint32_t>(o, extended->offset + i * 4);
    else if (section >= 0xFF00)
      section = kNoSection;
    s.section = section < o.sections.size() ? section : (section == 0 ? 0 : kNoSection);
    s.value = Read<uint64_t>(o, at + 8);
    s.size = Read<uint64_t>(o, at + 16);
  }
  for (const Section& s : o.sections) {
    if (s.type != kRela || s.link != symtab || s.info >= o.sections.size()) continue;
    if (!(o.sections[s.info].flags & kAlloc) || o.sections[s.info].name.starts_with(".eh_frame")) continue;
    auto& list = o.relocations[s.info];
    for (uint64_t at = s.offset; at + 24 <= s.offset + s.size; at += 24) {
      const auto info = Read<uint64_t>(o, at + 8);
      Relocation r{Read<uint64_t>(o, at), static_cast<uint32_t>(info), static_cast<uint32_t>(info >> 32),
                   Read<int64_t>(o, at + 16)};
      if (r.symbol < o.symbols.size()) list.push_back(r);
    }
  }
}

struct Mapped {
  const unsigned char* data;
  size_t size;
};

Mapped MapFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) Fail("cannot open " + path);
  struct stat st {};
  fstat(fd, &st);
  void* p = st.st_size ? mmap(nullptr, st.st_size, PROT_READ, MAP_PRIVATE, fd, 0) : nullptr;
  close(fd);
  if (p == MAP_FAILED) Fail("cannot map " + path);
  return {static_cast<const unsigned char*>(p), static_cast<size_t>(st.st_size)};
}

// The members of a System V / GNU archive, or the one object of an object file.
std::vector<Object> ReadFile(const std::string& path) {
  const Mapped file = MapFile(path);
  std::vector<Object> objects;
  if (file.size < 8 || std::memcmp(file.data, "!<arch>\n", 8) != 0) {
    objects.emplace_back(path, file.data, file.size);
    return objects;
  }
  std::string_view longNames;
  for (size_t at = 8; at + 60 <= file.size;) {
    const std::string_view header(reinterpret_cast<const char*>(file.data + at), 60);
    std::string name(header.substr(0, 16));
    name.erase(name.find_last_not_of(' ') + 1);
    const size_t size = std::strtoull(std::string(header.substr(48, 10)).c_str(), nullptr, 10);
    if (size > file.size - at - 60) Fail(path + ": truncated archive");
    const unsigned char* body = file.data + at + 60;
    at += 60 + size + (size & 1);
    if (name == "//") {
      longNames = {reinterpret_cast<const char*>(body), size};
    } else if (name != "/" && name != "/SYM64/") {
      if (name.size() > 1 && name[0] == '/') {
        const size_t start = std::strtoull(name.c_str() + 1, nullptr, 10);
        const size_t end = longNames.find("/\n", start);
        name = start < longNames.size() ? std::string(longNames.substr(start, end - start)) : name;
      }
      objects.emplace_back(path + "(" + name + ")", body, size);
    }
  }
  return objects;
}

bool IsPcRelative(uint32_t type) {
  return type == 2 || type == 4 || type == 9 || type == 24 || type == 41 || type == 42;
}

bool IsSanitizerInit(std::string_view name) {
  if (name.starts_with("_GLOBAL_")) name.remove_prefix(8);
  return name.starts_with("_sub_I_00099_") || name.starts_with("_sub_D_00099_");
}

bool IsRootSection(std::string_view name) {
  for (std::string_view root : {".init_array", ".preinit_array", ".ctors", ".fini_array", ".dtors"})
    if (name.starts_with(root)) return true;
  return false;
}

bool InAllocatedSection(const Object& o, const Symbol& s) {
  return s.section != 0 && s.section != kNoSection && (o.sections[s.section].flags & kAlloc);
}

// A symbol that starts a node: untyped, an object or a function, in the program's memory.
bool IsNodeSymbol(const Object& o, const Symbol& s) { return s.type <= 2 && InAllocatedSection(o, s); }

bool IsSectionSymbol(const Object& o, const Symbol& s) { return s.type == 3 && InAllocatedSection(o, s); }

// A relative entry of a data section (a jump table's ".long .Lcase - .Ltable") holds the target
// less the table's start, so its addend is the target plus the entry's distance from that start.
bool IsRelativeEntry(const Object& o, uint32_t from, const Relocation& r) {
  return !(o.sections[from].flags & kExec) && IsPcRelative(r.type);
}

uint64_t TargetOffset(const Object& o, uint32_t from, const Relocation& r) {
  // Code's displacement is the last field of its instruction; data's points where it says.
  if (!IsRelativeEntry(o, from, r)) {
    const bool code = o.sections[from].flags & kExec;
    return static_cast<uint64_t>(r.addend + (code && IsPcRelative(r.type) ? 4 : 0));
  }
  uint64_t base = r.offset;
  if (from < o.entryBases.size()) {
    const auto& b = o.entryBases[from];
    const auto it = std::upper_bound(b.begin(), b.end(), r.offset);
    if (it != b.begin()) base = *(it - 1);
  }
  return static_cast<uint64_t>(r.addend - static_cast<int64_t>(r.offset - base));
}

// One x86-64 instruction as the walk needs it: its length, and where its 32-bit relative field
// lies (a call's or jump's rel32, or a RIP-relative displacement), counted from its start (0:
// none). A length of 0: bytes this reader does not know as an instruction.
struct TInstruction {
  uint32_t length = 0, field = 0;
};

bool OneOf(uint8_t op, std::initializer_list<uint8_t> ops) {
  return std::find(ops.begin(), ops.end(), op) != ops.end();
}

// Whether a one-byte opcode has a ModRM byte, and the size of its immediate.
bool OneByteHasModRM(uint8_t op) {
  if (op < 0x40) return (op & 7) < 4;
  return OneOf(op, {0x63, 0x69, 0x6b, 0xc0, 0xc1, 0xc6, 0xc7, 0xf6, 0xf7, 0xfe, 0xff}) || (op >= 0x80 && op <= 0x8f) ||
         (op >= 0xd0 && op <= 0xd3) || (op >= 0xd8 && op <= 0xdf);
}

// -1: no such instruction in 64-bit code.
int OneByteImmediate(uint8_t op, bool operand16, bool rexW, bool address32, uint8_t reg) {
  const int full = operand16 ? 2 : 4;
  if (OneOf(op, {0x06, 0x07, 0x0e, 0x16, 0x17, 0x1e, 0x1f, 0x27, 0x2f, 0x37,
                 0x3f, 0x60, 0x61, 0x82, 0x9a, 0xce, 0xd4, 0xd5, 0xd6, 0xea}))
    return -1;
  if (op < 0x40) return (op & 7) == 4 ? 1 : (op & 7) == 5 ? full : 0;
  if (OneOf(op, {0x68, 0x69, 0x81, 0xa9, 0xc7})) return full;
  if (OneOf(op, {0x6a, 0x6b, 0x80, 0x83, 0xa8, 0xc0, 0xc1, 0xc6, 0xcd, 0xeb}) || (op >= 0x70 && op <= 0x7f) ||
      (op >= 0xb0 && op <= 0xb7) || (op >= 0xe0 && op <= 0xe7))
    return 1;
  if (op >= 0xa0 && op <= 0xa3) return address32 ? 4 : 8;
  if (op == 0xc2 || op == 0xca) return 2;
  if (op == 0xc8) return 3;
  if (op == 0xe8 || op == 0xe9) return 4;
  if (op == 0xf6) return reg < 2 ? 1 : 0;
  if (op == 0xf7) return reg < 2 ? full : 0;
  if (op >= 0xb8 && op <= 0xbf) return rexW ? 8 : full;
  return 0;
}

// The two-byte (0f) opcodes: -1 none of 64-bit code; else whether a ModRM byte follows (bit 0)
// and an 8-bit immediate (bit 1) or a rel32 (bit 2).
int TwoByteForm(uint8_t op) {
  if (OneOf(op, {0x04, 0x0a, 0x0c, 0x0f, 0x24, 0x25, 0x26, 0x27, 0x36, 0x39, 0x3b, 0x3c, 0x3d, 0x3e, 0x3f, 0xa6, 0xa7}))
    return -1;
  if (OneOf(op, {0x05, 0x06, 0x07, 0x08, 0x09, 0x0b, 0x0e, 0x77, 0xa0, 0xa1, 0xa2, 0xa8, 0xa9, 0xaa}) ||
      (op >= 0x30 && op <= 0x37) || (op >= 0xc8 && op <= 0xcf))
    return 0;
  if (OneOf(op, {0x70, 0x71, 0x72, 0x73, 0xa4, 0xac, 0xba, 0xc2, 0xc4, 0xc5, 0xc6})) return 3;
  if (op >= 0x80 && op <= 0x8f) return 4;
  return 1;
}

// The bytes of a ModRM operand from `at` (the ModRM byte itself included); `rip` whether it
// addresses relative to the next instruction, its displacement then 4 bytes from `at` + 1.
uint32_t ModRMLength(const unsigned char* code, uint64_t n, uint64_t at, bool& rip, uint32_t& displacementAt) {
  if (at >= n) return 0;
  const uint8_t m = code[at], mod = m >> 6, rm = m & 7;
  uint32_t length = 1, displacement = 0;
  rip = false;
  if (mod != 3 && rm == 4) {
    if (at + 1 >= n) return 0;
    length = 2;
    if (mod == 0 && (code[at + 1] & 7) == 5) displacement = 4;
  }
  if (mod == 0 && rm == 5) {
    rip = true;
    displacement = 4;
  } else if (mod == 1) {
    displacement = 1;
  } else if (mod == 2) {
    displacement = 4;
  }
  displacementAt = static_cast<uint32_t>(at) + length;
  return length + displacement;
}

TInstruction DecodeInstruction(const unsigned char* code, uint64_t n) {
  uint64_t k = 0;
  bool operand16 = false, address32 = false, rexW = false;
  for (; k < n && k < 14; ++k) {
    const uint8_t b = code[k];
    if (!OneOf(b, {0x66, 0x67, 0xf0, 0xf2, 0xf3, 0x2e, 0x36, 0x3e, 0x26, 0x64, 0x65})) break;
    operand16 |= b == 0x66;
    address32 |= b == 0x67;
  }
  if (k < n && (code[k] & 0xf0) == 0x40) rexW = code[k++] & 8;
  if (k >= n) return {};
  const uint8_t op = code[k++];
  bool modrm = false, rip = false;
  int immediate = 0;
  uint32_t relative = 0;
  if (op == 0xc4 || op == 0xc5 || op == 0x62) {
    // VEX (two or three bytes) and EVEX (four): the map, then the opcode and its ModRM.
    const uint64_t payload = op == 0xc5 ? 1 : op == 0xc4 ? 2 : 3;
    if (k + payload >= n) return {};
    const int map = op == 0xc5 ? 1 : code[k] & (op == 0xc4 ? 0x1f : 0x07);
    k += payload;
    const uint8_t vop = code[k++];
    if (map == 1) {
      const int form = TwoByteForm(vop);
      if (form < 0 || (form & 4)) return {};
      modrm = form & 1;
      immediate = form & 2 ? 1 : 0;
    } else if (map == 2 || map == 3 || map == 5 || map == 6) {
      modrm = true;
      immediate = map == 3 ? 1 : 0;
    } else {
      return {};
    }
  } else if (op == 0x0f) {
    if (k >= n) return {};
    const uint8_t second = code[k++];
    if (second == 0x38 || second == 0x3a) {
      if (k >= n) return {};
      ++k;
      modrm = true;
      immediate = second == 0x3a ? 1 : 0;
    } else {
      const int form = TwoByteForm(second);
      if (form < 0) return {};
      modrm = form & 1;
      immediate = form & 2 ? 1 : 0;
      if (form & 4) {
        immediate = 4;
        relative = static_cast<uint32_t>(k);
      }
    }
  } else {
    modrm = OneByteHasModRM(op);
    const uint8_t reg = modrm && k < n ? (code[k] >> 3) & 7 : 0;
    immediate = OneByteImmediate(op, operand16, rexW, address32, reg);
    if (immediate < 0) return {};
    if (op == 0xe8 || op == 0xe9) relative = static_cast<uint32_t>(k);
  }
  uint64_t length = k;
  uint32_t displacementAt = 0;
  if (modrm) {
    const uint32_t operand = ModRMLength(code, n, k, rip, displacementAt);
    if (operand == 0) return {};
    length += operand;
  }
  length += static_cast<uint64_t>(immediate);
  if (length > n || length > 15) return {};
  TInstruction in;
  in.length = static_cast<uint32_t>(length);
  in.field = rip ? displacementAt : relative;
  return in;
}

class Graph {
public:
  explicit Graph(std::vector<Object*> objects) : mObjects(std::move(objects)) {
    for (Object* o : mObjects) NumberNodes(*o);
    mNames.resize(mNodeCount);
    mEdges.resize(mNodeCount);
    for (Object* o : mObjects) NameNodes(*o);
    for (Object* o : mObjects) Link(*o);
  }

  // What the nodes of a name refer to, for a reader who wonders why something is (not) reached.
  void PrintEdges(std::string_view name) const {
    for (uint32_t n = 0; n < mNodeCount; ++n) {
      if (std::find(mNames[n].begin(), mNames[n].end(), name) == mNames[n].end()) continue;
      std::printf("%.*s:\n", static_cast<int>(name.size()), name.data());
      for (const Target& t : mEdges[n]) {
        if (t.node == kNoSection) {
          std::printf("  -> %.*s\n", static_cast<int>(t.name.size()), t.name.data());
        } else {
          std::printf("  -> node %u:", t.node);
          for (std::string_view other : mNames[t.node])
            std::printf(" %.*s", static_cast<int>(other.size()), other.data());
          std::printf("\n");
        }
      }
    }
  }

  void Walk(const std::vector<const Object*>& programObjects) {
    std::vector<uint32_t> queue;
    for (const Object* o : programObjects)
      for (const Symbol& s : o->symbols)
        if (s.name == "main" && s.bind == 1 && IsNodeSymbol(*o, s)) queue.push_back(NodeAt(*o, s.section, s.value));
    queue.insert(queue.end(), mRoots.begin(), mRoots.end());
    std::vector<bool> seen(mNodeCount);
    std::unordered_set<std::string_view> printed;
    while (!queue.empty()) {
      const uint32_t n = queue.back();
      queue.pop_back();
      if (seen[n]) continue;
      seen[n] = true;
      const auto& names = mNames[n];
      if (!names.empty() && std::all_of(names.begin(), names.end(), IsSanitizerInit)) continue;
      for (std::string_view name : names)
        if (printed.insert(name).second) std::printf("%.*s\n", static_cast<int>(name.size()), name.data());
      for (const Target& t : mEdges[n]) {
        if (t.node != kNoSection) {
          queue.push_back(t.node);
        } else if (auto found = mGlobals.find(t.name); found != mGlobals.end()) {
          queue.insert(queue.end(), found->second.begin(), found->second.end());
        }
      }
    }
  }

private:
  struct Target {
    uint32_t node;
    std::string_view name;
  };

  void NumberNodes(Object& o) {
    std::vector<std::vector<uint64_t>> starts(o.sections.size());
    for (const Symbol& s : o.symbols)
      if (IsNodeSymbol(o, s)) starts[s.section].push_back(s.value);
    // Relative entries are read against the start of their table, which the other references
    // (the code's address of the table) mark; so they come last.
    for (int pass = 0; pass < 2; ++pass) {
      if (pass == 1) {
        o.entryBases = starts;
        for (auto& b : o.entryBases) std::sort(b.begin(), b.end());
      }
      for (const auto& [from, list] : o.relocations)
        for (const Relocation& r : list) {
          const Symbol& s = o.symbols[r.symbol];
          if (IsSectionSymbol(o, s) && IsRelativeEntry(o, from, r) == (pass == 1))
            starts[s.section].push_back(s.value + TargetOffset(o, from, r));
        }
    }
    o.bounds.resize(o.sections.size());
    o.firstNode.resize(o.sections.size());
    for (uint32_t i = 0; i < o.sections.size(); ++i) {
      auto& b = starts[i];
      b.push_back(0);
      std::sort(b.begin(), b.end());
      b.erase(std::unique(b.begin(), b.end()), b.end());
      o.firstNode[i] = mNodeCount;
      mNodeCount += static_cast<uint32_t>(b.size());
      o.bounds[i] = std::move(b);
    }
  }

  static uint32_t NodeAt(const Object& o, uint32_t section, uint64_t offset) {
    const auto& b = o.bounds[section];
    const auto it = std::upper_bound(b.begin(), b.end(), offset);
    return o.firstNode[section] + static_cast<uint32_t>(it == b.begin() ? 0 : it - b.begin() - 1);
  }

  void NameNodes(const Object& o) {
    for (const Symbol& s : o.symbols) {
      if (!IsNodeSymbol(o, s) || s.name.empty()) continue;
      const uint32_t n = NodeAt(o, s.section, s.value);
      mNames[n].push_back(s.name);
      if (s.bind == 1 || s.bind == 2) mGlobals[s.name].push_back(n);
    }
  }

  void Link(const Object& o) {
    for (const auto& [from, list] : o.relocations) {
      const bool root = IsRootSection(o.sections[from].name);
      for (const Relocation& r : list) {
        const Symbol& s = o.symbols[r.symbol];
        Target t{kNoSection, {}};
        if (IsSectionSymbol(o, s))
          t.node = NodeAt(o, s.section, s.value + TargetOffset(o, from, r));
        else if (s.bind == 0 && IsNodeSymbol(o, s))
          t.node = NodeAt(o, s.section, s.value);
        else if (!s.name.empty())
          t.name = s.name;
        else
          continue;
        if (root) {
          if (t.node != kNoSection)
            mRoots.push_back(t.node);
          else if (auto found = mGlobals.find(t.name); found != mGlobals.end())
            mRoots.insert(mRoots.end(), found->second.begin(), found->second.end());
        } else {
          mEdges[NodeAt(o, from, r.offset)].push_back(t);
        }
      }
    }
    for (uint32_t i = 0; i < o.sections.size(); ++i)
      if ((o.sections[i].flags & kExec) && (o.sections[i].flags & kAlloc)) LinkLocalReferences(o, i);
  }

  void LinkLocalReferences(const Object& o, uint32_t section) {
    const Section& s = o.sections[section];
    if (s.offset > o.size || s.size > o.size - s.offset || s.size < 5) return;
    std::unordered_set<uint64_t> places;
    if (auto found = o.relocations.find(section); found != o.relocations.end())
      for (const Relocation& r : found->second) places.insert(r.offset);
    // Only references to local functions are resolved without a relocation, so a target must
    // also be such a function's start.
    std::vector<uint64_t> functions;
    std::vector<std::pair<uint64_t, uint64_t>> bodies;  // every function's bytes, to decode
    for (const Symbol& sym : o.symbols) {
      if (sym.section != section || sym.type != 2) continue;
      if (sym.bind == 0) functions.push_back(sym.value);
      if (sym.size > 0 && sym.value < s.size) bodies.emplace_back(sym.value, std::min(sym.value + sym.size, s.size));
    }
    std::sort(functions.begin(), functions.end());
    std::sort(bodies.begin(), bodies.end());
    const unsigned char* code = o.data + s.offset;
    auto link = [&](uint64_t place, uint64_t target) {
      if (!places.count(place) && std::binary_search(functions.begin(), functions.end(), target))
        mEdges[NodeAt(o, section, place)].push_back({NodeAt(o, section, target), {}});
    };
    // Each function is read instruction by instruction from its start, so that only a call's
    // or an address's own field counts, never bytes that happen to look like one inside another
    // instruction's operands.
    uint64_t done = 0;
    for (const auto& [start, end] : bodies) {
      uint64_t at = std::max(start, done);
      while (at < end) {
        const TInstruction in = DecodeInstruction(code + at, end - at);
        if (in.length == 0) break;
        if (in.field != 0) {
          int32_t displacement;
          std::memcpy(&displacement, code + at + in.field, 4);
          link(at + in.field, at + in.length + static_cast<int64_t>(displacement));
        }
        at += in.length;
      }
      // Bytes this reader does not know as an instruction: the rest of the function is read as
      // before, a call's opcode or a lea's at any byte.
      if (at < end) ScanBytes(code, at, end, link);
      done = std::max(done, end);
    }
  }

  template <typename Link>
  static void ScanBytes(const unsigned char* code, uint64_t from, uint64_t end, Link& link) {
    for (uint64_t i = from; i + 5 <= end; ++i) {
      uint64_t place;
      if (code[i] == 0xe8) {
        place = i + 1;
      } else if (i + 7 <= end && (code[i] == 0x48 || code[i] == 0x4c) && code[i + 1] == 0x8d &&
                 (code[i + 2] & 0xC7) == 0x05) {
        place = i + 3;
      } else {
        continue;
      }
      int32_t displacement;
      std::memcpy(&displacement, code + place, 4);
      if (displacement != 0) link(place, place + 4 + static_cast<int64_t>(displacement));
    }
  }

  std::vector<Object*> mObjects;
  uint32_t mNodeCount = 0;
  std::vector<std::vector<std::string_view>> mNames;
  std::vector<std::vector<Target>> mEdges;
  std::unordered_map<std::string_view, std::vector<uint32_t>> mGlobals;
  std::vector<uint32_t> mRoots;
};

// The objects the linker takes: the program's own, then each library member that defines a name
// still undefined, until none is.
std::vector<Object*> LinkedObjects(std::vector<Object>& own, std::vector<Object*>& libraries) {
  std::unordered_map<std::string_view, Object*> definer;
  for (Object* o : libraries)
    for (const Symbol& s : o->symbols)
      if ((s.bind == 1 || s.bind == 2) && s.section != 0) definer.emplace(s.name, o);
  std::vector<Object*> linked;
  std::unordered_set<Object*> taken;
  for (Object& o : own) {
    linked.push_back(&o);
    taken.insert(&o);
  }
  for (size_t i = 0; i < linked.size(); ++i)
    for (const Symbol& s : linked[i]->symbols)
      if (s.section == 0 && !s.name.empty())
        if (auto found = definer.find(s.name); found != definer.end() && taken.insert(found->second).second)
          linked.push_back(found->second);
  return linked;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::vector<std::string>> programs;
  std::vector<std::string_view> edgesOf;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--edges" && i + 1 < argc)
      edgesOf.emplace_back(argv[++i]);
    else if (std::string_view(argv[i]) == "--program")
      programs.emplace_back();
    else if (!programs.empty())
      programs.back().emplace_back(argv[i]);
    else
      Fail("usage: reached_symbols [--edges SYMBOL]... --program FILE... [--program FILE...]");
  }
  std::map<std::string, std::vector<Object>> archives;
  std::vector<std::vector<Object>> owns(programs.size());
  std::vector<std::vector<Object*>> links(programs.size());
  for (size_t p = 0; p < programs.size(); ++p) {
    std::vector<Object*> libraries;
    for (const std::string& file : programs[p]) {
      if (file.ends_with(".a")) {
        auto [it, fresh] = archives.try_emplace(file);
        if (fresh) {
          it->second = ReadFile(file);
          for (Object& o : it->second) {
            ReadSections(o);
            ReadSymbolsAndRelocations(o);
          }
        }
        for (Object& o : it->second) libraries.push_back(&o);
      } else {
        for (Object& o : ReadFile(file)) owns[p].push_back(std::move(o));
      }
    }
    for (Object& o : owns[p]) {
      ReadSections(o);
      ReadSymbolsAndRelocations(o);
    }
    links[p] = LinkedObjects(owns[p], libraries);
  }
  std::vector<Object*> all;
  std::unordered_set<Object*> taken;
  for (auto& link : links)
    for (Object* o : link)
      if (taken.insert(o).second) all.push_back(o);
  Graph graph(all);
  if (!edgesOf.empty()) {
    for (std::string_view name : edgesOf) graph.PrintEdges(name);
    return 0;
  }
  std::vector<const Object*> own;
  for (auto& list : owns)
    for (const Object& o : list) own.push_back(&o);
  graph.Walk(own);
  return 0;
}
