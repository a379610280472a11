#pragma once
// A crystal structure as the structure files and the document's parameter record give it:
// space group and setting, cell, basis atoms and the symmetry-operator texts. Every structure
// reader fills one, and a crystal is built from it.
//
// Units: cell edges [Å], cell angles [degrees], atom positions fractional, debyeWaller B [Å²].

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "crystal/SymopText.h"
#include "crystal/TAtom.h"
#include "crystal/TUnitCell.h"

struct TStructureRecord {
  std::int16_t spaceGroup = 1;
  std::uint8_t alternateSetting = 0;  // the space-group record's alternative setting
  // The file said the cell is on hexagonal axes (the ".at" suffix "-h"); crystals built from a
  // record derive the flag from the group and setting instead.
  std::uint8_t hexagonalAxes = 0;
  float a = 4.0f, b = 4.0f, c = 4.0f;
  float alpha = 90.0f, beta = 90.0f, gamma = 90.0f;
  // The counts; CheckStructureRecord requires them to match the arrays.
  std::int16_t numSymops = 1;
  std::int32_t numBasisAtoms = 0;
  std::int16_t numTypes = 0;  // as given; the crystal renumbers the types from the basis
  std::vector<TAtom> atoms;
  std::vector<std::array<char, kSymopTextSize>> symopTexts;
};

// Nothing when the record can make a crystal; else what is wrong with it: the space group outside
// 1..230, a cell edge that is not a positive length of at most kMaxCellEdge, angles that make no
// cell, operator or atom counts that differ from the arrays or lie outside 1..192 and 1..
// kMaxBasisAtoms, an operator text that does not read or is no symmetry operation of the cell
// (SymmetryOperationRefusal), an atom of no known element or with a
// position, B or occupancy that is not a finite number.
std::optional<std::string> CheckStructureRecord(const TStructureRecord& record);

// Why m is no symmetry operation of the cell, or nothing when it is one: its rotation R must be a
// matrix of whole numbers with determinant 1 or -1 (IsSymmetryOperation), and an isometry of the
// cell, RᵀGR = G for the cell's metric G, each entry within 1 % of √(G_ii G_jj) (a shear such as
// x+y,y,z has whole numbers and determinant 1 and keeps no cell). Every check of an operator, the
// readers' and the editors', asks this.
std::optional<std::string> SymmetryOperationRefusal(const TMatrix& m, const TUnitCell& cell);

// The record's cell, its angles turned to radians as a crystal built from the record turns them.
TUnitCell CellOf(const TStructureRecord& record);

// The cell edges a structure can have [Å]: shorter than any bond, and longer than any cell a
// computation could hold, is no crystal's.
inline constexpr float kMinCellEdge = 0.01f;
inline constexpr float kMaxCellEdge = 1.0e5f;
inline constexpr std::int32_t kMaxBasisAtoms = 10'000'000;

// The record of a P1 cell with the operator x,y,z and the atoms given.
TStructureRecord P1Record(std::vector<TAtom> atoms);
