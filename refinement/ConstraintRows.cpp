/*
 * Lists the elements of a specimen for the constraint dialogs and converts a bond constraint to a
 * text row and back. The row carries rounded numbers, so a record that goes through text keeps two
 * decimals of the distance and three of the strength.
 */
#include "refinement/ConstraintRows.h"

#include "crystal/ElementData.h"
#include "multislice/TSimulationSpecimen.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

std::vector<int> AtomTypeElements(const TSimulationSpecimen& specimen) {
  std::vector<const TPotentialAtom*> byType;
  for (const TPotentialAtom& atom : specimen.atoms) byType.push_back(&atom);
  // Sorts pointers, leaving the specimen's own order alone. Atoms O of type 2, Si of type 1 and O
  // of type 3 give Si, O.
  std::stable_sort(byType.begin(), byType.end(),
                   [](const TPotentialAtom* a, const TPotentialAtom* b) { return a->type < b->type; });
  std::vector<int> elements;
  for (const TPotentialAtom* atom : byType)
    if (std::find(elements.begin(), elements.end(), atom->atomicNumber) == elements.end())
      elements.push_back(atom->atomicNumber);
  return elements;
}

std::string SymbolOf(int z) {
  const char* symbol = ElementSymbol(z);
  return symbol != nullptr ? symbol : "?";
}

std::string ChemicalBondRowText(const TChemicalBondRecord& r) {
  char text[96];
  platform::FormatInto(text, sizeof text, "%-2.2s - %-2.2s : %.2f : %.3f : %s", SymbolOf(r.z1).c_str(),
                       SymbolOf(r.z2).c_str(), double(r.d0), double(r.strength), r.threeD != 0 ? "3d" : "2d");
  return text;
}

bool ParseChemicalBondRow(const std::string& row, TChemicalBondRecord& record) {
  char first[8] = {}, second[8] = {}, kind[8] = {};
  float length = 0, weight = 0;
  // Seven characters leave room for the terminator in each 8-byte buffer. All five values must be
  // read, and the record stays untouched on failure.
  if (platform::ScanText(row.c_str(), "%7s - %7s : %f : %f : %7s", first, second, &length, &weight, kind) != 5)
    return false;
  const int z1 = atomno(first), z2 = atomno(second);
  if (z1 < 1 || z2 < 1) return false;
  // Any last word other than exactly "3d" gives a two-dimensional constraint.
  record = TChemicalBondRecord{z1, z2, length, weight, static_cast<std::uint8_t>(std::strcmp(kind, "3d") == 0)};
  return true;
}
