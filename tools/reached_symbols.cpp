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
// section-relative relocation points at (a switch's table of jumps excepted), up to the next of
// either. A relocation makes an edge from the node holding its place to the node it points at (a
// global name: every definition of it).
// Within one section, the assembler resolves a call or RIP-relative address of a local function
// without a relocation: those are read from the instructions (e8 call, 48/4c 8d lea) and count
// when the displacement lands exactly on the start of a function of that section. The unwind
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
  uint64_t value = 0;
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

// A switch's jump table in read-only data holds each case's place relative to the table itself:
// the entry's addend is the case's offset plus the entry's distance from the table's start, which
// is no place in the code. The case lies inside the function that reads the table, which is
// reached with it, so such an entry is neither a node's start nor an edge.
bool IsJumpTableEntry(const Object& o, uint32_t from, const Relocation& r) {
  const Symbol& s = o.symbols[r.symbol];
  return !(o.sections[from].flags & kExec) && IsPcRelative(r.type) && s.type == 3 && s.section != 0 &&
         s.section < o.sections.size() && (o.sections[s.section].flags & kExec);
}

uint64_t TargetOffset(const Object& o, uint32_t from, const Relocation& r) {
  // Code's displacement is the last field of its instruction; data's points where it says.
  const bool code = o.sections[from].flags & kExec;
  return static_cast<uint64_t>(r.addend + (code && IsPcRelative(r.type) ? 4 : 0));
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
    for (const auto& [from, list] : o.relocations)
      for (const Relocation& r : list) {
        const Symbol& s = o.symbols[r.symbol];
        if (IsSectionSymbol(o, s) && !IsJumpTableEntry(o, from, r))
          starts[s.section].push_back(s.value + TargetOffset(o, from, r));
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
        if (IsJumpTableEntry(o, from, r)) continue;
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
    std::vector<uint64_t> functions;
    for (const Symbol& sym : o.symbols)
      if (sym.section == section && sym.type == 2) functions.push_back(sym.value);
    std::sort(functions.begin(), functions.end());
    const unsigned char* code = o.data + s.offset;
    for (uint64_t i = 0; i + 5 <= s.size; ++i) {
      uint64_t place;
      if (code[i] == 0xe8) {
        place = i + 1;
      } else if (i + 7 <= s.size && (code[i] == 0x48 || code[i] == 0x4c) && code[i + 1] == 0x8d &&
                 (code[i + 2] & 0xC7) == 0x05) {
        place = i + 3;
      } else {
        continue;
      }
      if (places.count(place)) continue;
      int32_t displacement;
      std::memcpy(&displacement, code + place, 4);
      const uint64_t target = place + 4 + static_cast<int64_t>(displacement);
      if (displacement != 0 && std::binary_search(functions.begin(), functions.end(), target))
        mEdges[NodeAt(o, section, place)].push_back({NodeAt(o, section, target), {}});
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
