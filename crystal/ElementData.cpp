/*
 * Keeps radii and colours per element and finds them by atomic number or symbol. Text from the
 * data file goes through ParseAtomData, and LoadAtomData then puts each record in two places:
 * gAtomDataList, which SetAtomColorAndRadius and atomicRadius search by whole symbol, and the
 * tables gCovRad and gColors, indexed by the number that atomno reads from the leading letters.
 * Until a file is loaded the list is empty and atomicRadius answers 1.0. List and tables are
 * globals without a lock, so a load must not run beside a lookup.
 */
#include "crystal/ElementData.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "crystal/TAtom.h"
#include "platform/Resources.h"
#include "platform/WholeFile.h"
#include "platform/NumberText.h"

const char* const chemsymb[kNumElements] = {
    "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si",
    "P",  "S",  "Cl", "Ar", "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni",
    "Cu", "Zn", "Ga", "Ge", "As", "Se", "Br", "Kr", "Rb", "Sr", "Y",  "Zr", "Nb", "Mo",
    "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I",  "Xe", "Cs", "Ba",
    "La", "Ce", "Pr", "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb",
    "Lu", "Hf", "Ta", "W",  "Re", "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po",
    "At", "Rn", "Fr", "Ra", "Ac", "Th", "Pa", "U",  "Np", "Pu", "Am", "Cm", "Bk", "Cf"};

float gCovRad[kNumElements] = {};
platform::RGBColor gColors[kNumElements] = {};
std::uint16_t gColorIndices[kNumElements] = {};

TListArray<AtomDataRec> gAtomDataList;

namespace {

// The symbols atomno searches: H to U.
constexpr int kSearchedElements = 92;

bool SameSymbolIgnoringCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (std::toupper(static_cast<unsigned char>(*a)) !=
        std::toupper(static_cast<unsigned char>(*b)))
      return false;
  }
  // The loop stops at the end of the shorter text, so this holds when both ended together: Cu
  // against Cu2+ compares 0 with '2' and fails.
  return *a == *b;
}

std::uint16_t ColorComponent(float fraction) {
  // Fractions outside 0..1 are clamped rather than wrapped into 16 bits.
  const float f = std::clamp(fraction, 0.0f, 1.0f);
  // The cast truncates: 0.5 gives 32767.5 and is stored as 32767.
  return static_cast<std::uint16_t>(f * 65535.0);
}

// Searches in load order, so of two lines for one symbol the earlier is found, while gCovRad and
// gColors keep the values of the later one.
const AtomDataRec* FindAtomData(const char* symbol) {
  if (!symbol) return nullptr;
  for (long k = 0; k < gAtomDataList.GetCount(); ++k) {
    const AtomDataRec* rec = gAtomDataList.GetEntry(k);
    if (rec && SameSymbolIgnoringCase(rec->symbol, symbol)) return rec;
  }
  return nullptr;
}

}  // namespace

int atomno(const char* label) {
  if (!label || !*label) return -1;
  // key[1] stays 0 for a one-letter symbol and is compared as 0 below: O2- leaves O and 0, which
  // matches O (8) but not Os.
  char key[3] = {};
  for (int i = 0; i < 2; ++i) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(label[i])));
    // The terminator is below 'A' too, so a one-letter label stops here before anything past its
    // end is read.
    if (c < 'A' || c > 'Z') break;
    key[i] = c;
  }
  if (!key[0]) return -1;
  for (int z = 1; z <= kSearchedElements; ++z) {
    const char* s = chemsymb[z - 1];
    const char s0 = s[0];
    const char s1 = s[1] ? static_cast<char>(std::toupper(static_cast<unsigned char>(s[1]))) : 0;
    if (key[0] == s0 && key[1] == s1) return z;
  }
  return -1;
}

const char* ElementSymbol(int Z) {
  return Z >= 1 && Z <= kNumElements ? chemsymb[Z - 1] : nullptr;
}

void LoadAtomDataFile() {
  LoadAtomDataFile(platform::ResourceDirectory() / "CovalentRadii.txt");
}

bool LoadAtomDataFile(const std::filesystem::path& path) {
  // Missing, a folder or unreadable: the built-in radii and colours stay.
  const auto text = platform::ReadWholeFile(path);
  if (!text) return false;
  LoadAtomData(*text);
  // True means that the file was read, even when no line in it gave a record.
  return true;
}

std::vector<AtomDataRec> ParseAtomData(std::string_view text) {
  std::vector<AtomDataRec> records;
  // A byte 255 ends the text: older data files end with it instead of at the file's end.
  if (const auto end = text.find('\xff'); end != std::string_view::npos) text = text.substr(0, end);

  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t lineEnd = text.find_first_of("\r\n", pos);
    const std::string line(text.substr(pos, lineEnd == std::string_view::npos
                                                 ? std::string_view::npos
                                                 : lineEnd - pos));
    // Steps over one end character; the empty line that this leaves inside a CR LF pair is dropped
    // by the blank-line test.
    pos = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
    if (line.find_first_not_of(" \t") == std::string::npos) continue;

    std::istringstream fields(line);
    std::string symbol;
    fields >> symbol;
    float values[4];
    bool complete = true;
    for (float& v : values) {
      std::string token;
      if (!(fields >> token)) { complete = false; break; }
      char* end = nullptr;
      v = platform::ReadFloat(token.c_str(), &end);
      if (end == token.c_str() || *end != '\0' || !std::isfinite(v)) { complete = false; break; }
    }
    if (!complete) break;  // a malformed line ends the reading
    // A symbol that does not fit, or that a zero byte would cut short, names no element.
    if (symbol.size() > sizeof(AtomDataRec::symbol) - 1 || symbol.find('\0') != std::string::npos)
      continue;

    AtomDataRec& rec = records.emplace_back();
    // size + 1 takes the terminating zero along; the length test above leaves room for it.
    std::memcpy(rec.symbol, symbol.c_str(), symbol.size() + 1);
    rec.radius = values[0];
    rec.color = {ColorComponent(values[1]), ColorComponent(values[2]),
                 ColorComponent(values[3])};
  }
  return records;
}

void LoadAtomData(std::string_view text) {
  for (const AtomDataRec& parsed : ParseAtomData(text)) {
    auto* rec = new AtomDataRec(parsed);
    gAtomDataList.AddEntry(rec);

    // Elements past uranium, such as Pu, give -1 here: they enter the list but not the tables.
    const int z = atomno(rec->symbol);
    if (z >= 1 && z <= kSearchedElements) {
      gCovRad[z - 1] = rec->radius;
      gColors[z - 1] = rec->color;
    }
  }
}

void ClearAtomDataList() { gAtomDataList.DeleteAllEntries(); }

int SetAtomColorAndRadius(TAtom* atom) {
  if (!atom) return 0;
  const AtomDataRec* rec = FindAtomData(atom->symbol);
  if (!rec) return 0;
  atom->radius = rec->radius;
  atom->color = rec->color;
  return 1;
}

// A Z out of range becomes a null symbol, for which FindAtomData finds no record. The radius comes
// from the list, so a change to gCovRad has no effect here.
float atomicRadius(int Z) {
  const AtomDataRec* rec = FindAtomData(ElementSymbol(Z));
  return rec ? rec->radius : 1.0f;
}

float atomicRadius(const char* symbol) {
  const AtomDataRec* rec = FindAtomData(symbol);
  return rec ? rec->radius : 1.0f;
}
