#pragma once
// A crystal's structure in two settings side by side: the old set (operators, basis and atoms of
// the setting the crystal is described in, or of the space group and setting chosen since) and
// the new set (the same structure after a change of cell axes and origin). Everything is a copy
// made when the object is made; the crystal is never read again.
//
// The transformation P: row i holds the new axis i (a′, b′, c′) as components along the old a,
// b, c; s is the new origin in old fractional coordinates. An old fractional position x lies at
// x′ = Q (x − s) in the new cell, Q = (P⁻¹)ᵀ, and an operator (R, t) becomes
// R′ = Q R Q⁻¹, t′ = Q t + Q (R − I) s (International Tables Vol. A, section 5.1).
//
// Operators are TMatrix values (rotation in the 3x3 block, translation in column 3, reduced into
// [0, 1)); positions are fractional; edges [Å], angles [degrees].

#include <cstdint>
#include <string>
#include <vector>

#include "crystal/TAtom.h"
#include "numeric/TMatrix.h"
#include "numeric/TVector.h"

class TCrystal;
struct TStructureRecord;

// The microscope of the exported structure file's microscope lines.
struct TExportMicroscope {
  std::string name = "NONE";
  float voltage = 0;      // [kV]; 0 is read as 400
  float csMm = 0;         // [mm]
  float focusSpread = 0;  // [Å]
  float convergenceMrad = 0;  // [mrad]
};

class TSettingTransformation {
public:
  explicit TSettingTransformation(const TCrystal& crystal);
  // The same from a structure record (angles in degrees): its operator texts decoded (one that
  // does not read is left out), the old atoms generated from its basis.
  explicit TSettingTransformation(const TStructureRecord& record);

  // The old set anew from the space-group table for mSpaceGroup in the setting
  // mAlternateSetting asks for, and the old atoms generated from the basis. False, the old set
  // unchanged, when the table cannot be read (said).
  bool AssembleSpacegroup();
  // mOldAtoms from mOldBasis and the old operators; returns their number.
  int ApplyOldSymmetryOperators();

  // Converts the old set as it stands to the new cell of P (whose translation column holds the
  // shift s): the operators carried over, the old lattice translations that fall inside a
  // larger new cell added as centring translations, the basis moved and the new atoms
  // generated. False with *error, the new set unchanged, when P is singular or left-handed,
  // when a new axis is not a translation of the crystal's lattice, when the new cell does not
  // keep the group's symmetry, or when the new set would need more than 192 operators.
  bool Convert(const TMatrix& transform, std::string* error);

  // The new set as a structure file (.at) that the structure readers read back: title
  // "Transformed Data Set", the group, the new cell (angles from the new metric P G Pᵀ), the new
  // basis and operators, and fixed simulation settings with the microscope given.
  std::string ExportText(const TExportMicroscope& microscope) const;

  // Length [Å] of a vector of old components (x, y, z).
  float LengthOfRealVector(const TVector& v) const;

  // Old set.
  std::vector<TMatrix> mOldSymops;
  std::vector<std::string> mOldSymopText;
  std::vector<TAtom> mOldBasis;
  std::vector<TAtom> mOldAtoms;
  // New set.
  std::vector<TMatrix> mNewSymops;
  std::vector<std::string> mNewSymopText;
  std::vector<TAtom> mNewBasis;
  std::vector<TAtom> mNewAtoms;

  TMatrix mTransform{1.0f};  // P of the last conversion, shift in column 3
  TMatrix mCoordTransform{1.0f};  // Q
  TVector mOriginShift;           // s
  // The crystal's cell, copied at the start.
  float mA, mB, mC, mAlpha, mBeta, mGamma;
  // The new cell (the crystal's until a conversion).
  float mNewA, mNewB, mNewC, mNewAlpha, mNewBeta, mNewGamma;
  std::int16_t mSpaceGroup;
  std::uint8_t mAlternateSetting;
  std::uint8_t mHasAlternateSetting = 0;
  std::int16_t mNumTypes;

private:
  // The atoms of the basis under the operators, duplicates (same element and B, within 0.1 Å
  // along each edge of the cell given, to the nearest lattice translation) dropped.
  static std::vector<TAtom> Generate(const std::vector<TAtom>& basis,
                                     const std::vector<TMatrix>& operators, float a, float b,
                                     float c);
};
