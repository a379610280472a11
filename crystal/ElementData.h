#pragma once
// Element symbols and the per-element drawing radii and colours that atoms take as defaults, and
// the atom data file "CovalentRadii.txt" (one element a line: symbol, radius [Å], red, green and
// blue fractions 0..1) that the program reads once at start-up.
//
// Every table here holds the 98 elements H (Z = 1) to Cf (Z = 98), at index Z - 1.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "numeric/TListArray.h"
#include "platform/Geometry.h"

struct TAtom;

inline constexpr int kNumElements = 98;

// The element symbols, first letter upper case and second lower case. Two atoms are of the same
// element exactly when their symbol pointers (into this table) are equal.
extern const char* const chemsymb[kNumElements];

// Drawing radius [Å] per element. The application fills it from the preferences at start-up; the
// atom data file overrides the elements it names.
extern float gCovRad[kNumElements];
// Colour per element, and the colour-table index in which the preferences keep it.
extern platform::RGBColor gColors[kNumElements];
extern std::uint16_t gColorIndices[kNumElements];

// One line of the atom data file.
struct AtomDataRec {
  char symbol[8] = {};  // as written in the file, at most 7 characters
  float radius = 0;     // [Å]
  platform::RGBColor color;  // each component the file's fraction times 65535, truncated
};

// The atom data file's lines in file order; filled by LoadAtomDataFile only.
extern TListArray<AtomDataRec> gAtomDataList;

// Atomic number 1..92 of the element whose symbol begins the label, or -1. Case does not matter,
// what follows the leading letters is ignored (Si1 is silicon, O2- oxygen), a one-letter symbol
// matches only a one-letter label, and a label of three or more letters is judged by its first two.
int atomno(const char* label);

// The chemsymb entry of atomic number Z, or null outside 1..98.
const char* ElementSymbol(int Z);

// Reads "CovalentRadii.txt" from the resource folder (see LoadAtomDataFile(path)). A missing or
// unreadable file loads nothing and says nothing: the tables keep the preference values.
void LoadAtomDataFile();
// Reads the atom data file at path (see LoadAtomData). Returns false when the file cannot be
// opened.
bool LoadAtomDataFile(const std::filesystem::path& path);
// Reads the text of an atom data file, appending its lines to gAtomDataList and setting the radius
// and colour of every element 1..92 that a line names. A byte 255 ends the text. A line that does
// not hold a symbol and four finite numbers ends the reading; the lines before it stay loaded. A
// symbol longer than 7 characters, or holding a zero byte, is refused: that line is skipped.
void LoadAtomData(std::string_view text);
// The lines of an atom data file's text as LoadAtomData takes them, without storing them
// anywhere: for a program that keeps its element tables elsewhere.
std::vector<AtomDataRec> ParseAtomData(std::string_view text);
// Empties gAtomDataList (the program's exit, and tests).
void ClearAtomDataList();

// Gives the atom the radius and colour of the first atom data entry whose symbol equals the
// atom's symbol (case-insensitive, so Cu2+ is not Cu); 1 when found, else 0 and the atom keeps
// its values.
int SetAtomColorAndRadius(TAtom* atom);
// Radius of the first atom data entry for element Z (1..98) or for the symbol text; 1.0 when
// there is none or Z is out of range.
float atomicRadius(int Z);
float atomicRadius(const char* symbol);
