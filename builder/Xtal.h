#pragma once
// The builder's crystal record: unit cell, space group with its operators (as text and as
// matrices, entry for entry), the basis atoms and the atoms of one unit cell generated from
// them, the drawn block of cells with its lattice plane, bonds, reciprocal lattice, atom types
// and file. A value: copying a record copies everything it owns, so two records never share an
// object.
//
// Units: lengths [Å]; angles in radians (degrees only in files and dialogs); positions
// fractional. An operator is a TMatrix: rotation in the upper-left 3x3, fractional translation in
// column 3, bottom row 0 0 0 1 (x' = m[0][0] x + m[0][1] y + m[0][2] z + m[0][3], ...).

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "crystal/TBondList.h"
#include "builder/TClonePtr.h"
#include "builder/TBuilderRecipLattice.h"
#include "crystal/TUnitCell.h"
#include "numeric/TMatrix.h"
#include "numeric/TVector.h"

namespace qrvs::builder {

using GENERATOR = TMatrix;

// Operators a crystal holds at most, and the longest operator text (without its zero byte).
inline constexpr int kMaxSymops = 192;
inline constexpr std::size_t kMaxSymopTextLength = 39;
inline constexpr int kMaxPlaneVertices = 12;

struct AtomRec {
  std::int16_t type = 0;          // atom-type number; the key of Xtal::typeList
  std::int32_t atomicNumber = 0;  // Z
  const char* symbol = nullptr;   // the element table's entry of Z (not owned)
  float x = 0, y = 0, z = 0;      // fractional
  float thermal = 0.5f;           // isotropic displacement parameter B [Å²]
  float occupancy = 1.0f;
};

struct Xtal {
  float a = 0, b = 0, c = 0;              // [Å]
  float alpha = 0, beta = 0, gamma = 0;   // [rad]
  std::int16_t spaceGroup = 1;            // 1..230
  std::int16_t numTypes = 0;
  std::int16_t defined = 0;  // nonzero once the record holds a structure
  std::int16_t nx = 1, ny = 1, nz = 1;    // drawn block of cells, 1..100 each
  bool cutAbovePlane = false;
  bool cutBelowPlane = false;
  bool showPlane = false;
  std::int16_t planeH = 1, planeK = 0, planeL = 0;
  std::int16_t numPlaneVertices = 0;
  std::array<TVector, kMaxPlaneVertices> planeVertices{};
  TMatrix planeMatrix;
  std::int16_t planeIndex = 0;
  TBondList bondList;
  float minDistance = 0;  // [Å]
  std::int32_t drawBonds = 0;
  // Owned; null until built. Copies of the record get their own copy of it.
  TClonePtr<TBuilderRecipLattice> recipLattice;
  // The atoms of one unit cell (numAtoms is their count) and the basis (numBasis); both hold at
  // most the program's atom capacity (TBuilderState::maxAtoms).
  std::vector<AtomRec> atoms;
  std::vector<AtomRec> basis;
  TVector shift;  // [Å], interface frame
  TMatrix transform;
  // The operators as text ("x,y,z" form, at most 39 characters each) and as matrices, entry for
  // entry; at most 192.
  std::vector<std::string> symopText;
  std::vector<GENERATOR> symop;
  bool originChoice2 = false;
  bool hexagonalAxes = false;
  bool reciprocalZone = false;
  // One copy of an AtomRec per distinct type among the basis atoms, in order of first appearance.
  std::vector<AtomRec> typeList;
  // Where the structure was read from or last saved; empty for an untitled crystal.
  std::filesystem::path file;
  // Where a crystal without a file of its own came from: the folder of the interface document it
  // was read from; empty for a crystal made here.
  std::filesystem::path folder;

  TUnitCell Cell() const { return TUnitCell(a, b, c, alpha, beta, gamma); }
  std::int32_t numAtoms() const { return static_cast<std::int32_t>(atoms.size()); }
  std::int32_t numBasis() const { return static_cast<std::int32_t>(basis.size()); }
  std::int16_t numSymops() const { return static_cast<std::int16_t>(symopText.size()); }
};

// Makes destination an independent copy of source: every field, atoms, types and file, its bonds
// made anew from its atoms, but no reciprocal lattice (the caller builds a new one for the
// destination).
void CopyXtal(Xtal* destination, const Xtal* source);

// Rebuilds typeList from the basis: for each basis atom in order a copy, unless an entry of its
// type is there already; numTypes becomes the count.
void RebuildTypeList(Xtal* crystal);

}  // namespace qrvs::builder
