#pragma once
// What the constraint dialogs offer and show: the elements of the refinement specimen's atom
// types, and the text of one bond-distance constraint ("Si - O  : 1.62 : 0.010 : 3d").

#include <string>
#include <vector>

#include "specimen/RefinementState.h"

struct TSimulationSpecimen;

inline constexpr int kMaxChemicalBonds = 20;

// The atomic numbers of the specimen's atom types, in type order, each element once.
std::vector<int> AtomTypeElements(const TSimulationSpecimen& specimen);
// The element symbol of Z ("?" for none).
std::string SymbolOf(int z);

std::string ChemicalBondRowText(const TChemicalBondRecord& record);
// The record a row shows; false for a row of another form or unknown elements.
bool ParseChemicalBondRow(const std::string& row, TChemicalBondRecord& record);
