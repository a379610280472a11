#pragma once
// The text of the three plain structure formats, parsed into a structure record:
//   - the structure part of the program's ".at" file: title, space group (with the suffix "-h"
//     for hexagonal axes or "-2" for the alternative setting), cell, g-max, zone, operator count,
//     atom and type counts, one line per atom (type, symbol, x, y, z, B, occupancy), the
//     microscope and simulation settings (skipped), then one line per operator;
//   - XYZ: the atom count, a comment line, then lines "symbol x y z [red green blue]" with
//     Cartesian positions [Å], placed in an orthogonal P1 box 2 Å larger than the atoms on each
//     side;
//   - EMS: a title, "n a b c [alpha beta gamma]" with the edges in nm (1, 2, 3 or 6 cell values,
//     the first number ignored), then one line "symbol x y z" per atom, fractional, in P1.
//
// Lines are read as the program always has: blank lines and leading blanks are skipped and a
// line ends at a line feed, a carriage return or both. Each parser returns the record, or
// nothing with *error set to the message that says why the text cannot make a crystal;
// oddities it can go on after are added to *warnings. Records that come back have passed
// CheckStructureRecord.
//
// Atoms take their element from the symbol (atomno: case-insensitive, the leading letters, the
// elements H to U), its radius and colour from the atom data list or the element tables, type 1,
// B = 0.5 Å² and occupancy 1 where the format gives none.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/TStructureRecord.h"
#include "numeric/TVector.h"

// The most basis atoms the caller's tables take. A file with more is refused before its atoms
// are read, with a message that names the limit and, where given, where the user raises it.
struct TAtomCapacity {
  long maxAtoms = kMaxBasisAtoms;
  // Appended to the refusal, e.g. " (set in the preferences)"; empty for the record's own limit.
  std::string raisedWhere;
};

std::optional<TStructureRecord> ParseStructureFileText(std::string_view text, std::string* error,
                                                       std::vector<std::string>* warnings,
                                                       const TAtomCapacity& capacity = {});
// boxCorner, when given, receives the Cartesian position [Å] of the box's fractional origin.
std::optional<TStructureRecord> ParseXYZText(std::string_view text, std::string* error,
                                             std::vector<std::string>* warnings, TVector* boxCorner = nullptr,
                                             const TAtomCapacity& capacity = {});
// What the EMS parser takes beyond the cel form it reads by default.
struct TEMSOptions {
  // The cell line opens with a word instead of a number.
  bool emsLayout = false;
  // Each atom line's fifth and sixth values are the occupancy and the thermal factor [nm²],
  // which becomes B = 100 × value [Å²]; missing ones give 1 and 0.5 Å².
  bool occupancyAndThermal = false;
};
std::optional<TStructureRecord> ParseEMSText(std::string_view text, std::string* error,
                                             std::vector<std::string>* warnings, const TEMSOptions& options = {},
                                             const TAtomCapacity& capacity = {});

// Gives the atom the element named by the symbol text (the chemsymb pointer, atomic number,
// radius and colour). False, with the atom unchanged, when the text names no element.
bool CompleteAtom(TAtom& atom, const char* symbolText);
