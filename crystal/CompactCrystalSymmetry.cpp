/*
 * Re-expresses crystal symmetry operators in the axes of a specimen cell, and thins an atom list
 * to one atom per set of equivalents. A space group number is first turned into operators through
 * its table record and a temporary crystal, then takes the same conversion as operators given
 * directly. Failures there return nothing and leave a message for the caller. The thinning is a
 * separate step that expects atoms and operators in the same fractional frame.
 */
#include "crystal/CompactCrystalSymmetry.h"

#include <algorithm>
#include <cmath>

#include "crystal/CellExpansion.h"
#include "crystal/SpaceGroup.h"
#include "crystal/TCrystal.h"
#include "numeric/Rounding.h"

namespace {

// Independent atoms closer than this along each edge are one site [Å].
constexpr float kIndependentSiteTolerance = 0.01f;

// Expands along the first row and uses the upper-left 3×3 part only.
float Determinant3(const TMatrix& t) {
  const auto& m = t.m;
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Compares the translation column as well, so operators with equal rotations but different
// translations stay distinct.
bool SameWithin(const TMatrix& first, const TMatrix& second, float tolerance) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (std::fabs(first.m[r][c] - second.m[r][c]) > tolerance) return false;
  return true;
}

// Callers may pass null when they do not want the message.
void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

}  // namespace

// With L the inverse transpose of the cell matrix, a rotation R becomes L·R·L⁻¹ and a translation
// t becomes L·t. For a cell matrix diag(2, 1, 1), L is diag(0.5, 1, 1), so a shift of 0.5 along
// the first axis sums to 0.25.
std::optional<std::vector<TMatrix>> OperatorsInSpecimenFrame(std::span<const TMatrix> crystalOperators,
                                                             const TMatrix& specimenCell, std::string* error) {
  TMatrix cell(1.0f);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) cell.m[r][c] = specimenCell.m[r][c];
  const float det = Determinant3(cell);
  // NaN needs the isfinite test, since it would slip through the comparison. The check must come
  // before the inversions, which need a nonzero determinant.
  if (!std::isfinite(det) || std::fabs(det) < 1e-6f) {
    SetError(error, "The specimen cell matrix is singular");
    return std::nullopt;
  }
  TMatrix inverse, l, m;
  InvertMatrix(cell, inverse);
  TransposeMatrix(inverse, l);  // L = (T⁻¹)ᵀ
  InvertMatrix(l, m);           // M = L⁻¹
  std::vector<TMatrix> result;
  result.reserve(crystalOperators.size());
  for (const TMatrix& op : crystalOperators) {
    TMatrix rotation = op;
    // The translation is taken out so that the product carries the rotation alone; it is
    // transformed separately from the untouched op.
    for (int r = 0; r < 3; ++r) rotation.m[r][3] = rotation.m[3][r] = 0.0f;
    rotation.m[3][3] = 1.0f;
    TMatrix out = l * rotation * m;
    for (int r = 0; r < 3; ++r) {
      float t = 0.0f;
      for (int c = 0; c < 3; ++c) t += l.m[r][c] * op.m[c][3];
      out.m[r][3] = numeric::one(t);
    }
    out.m[3][0] = out.m[3][1] = out.m[3][2] = 0.0f;
    out.m[3][3] = 1.0f;
    // Clears rounding noise left by the inversion and the products, negative zeros included.
    for (auto& row : out.m)
      for (float& v : row)
        if (std::fabs(v) < 1e-5f) v = 0.0f;
    // Operators that coincide in the new frame are kept once, in first-met order, so the result
    // can be shorter than the input.
    const bool known = std::any_of(result.begin(), result.end(),
                                   [&out](const TMatrix& earlier) { return SameWithin(out, earlier, 0.001f); });
    if (!known) result.push_back(out);
  }
  return result;
}

std::optional<std::vector<TMatrix>> SpaceGroupOperatorsInSpecimenFrame(int spaceGroup, bool alternativeSetting,
                                                                       const TMatrix& specimenCell,
                                                                       std::string* error) {
  if (spaceGroup < 1 || spaceGroup > kNumSpaceGroups) {
    SetError(error, "There is no space group " + std::to_string(spaceGroup) + " (1 to 230)");
    return std::nullopt;
  }
  const auto record = GetSpaceGroupRecord(spaceGroup);
  if (!record) {
    SetError(error, "Unable to load the SpaceGroups");
    return std::nullopt;
  }
  TCrystal group;
  group.mAlternateSetting = alternativeSetting ? 1 : 0;
  if (!group.GenerateSpcgrp(record->c_str())) {
    SetError(error, "Space group " + std::to_string(spaceGroup) + ": its table record is malformed");
    return std::nullopt;
  }
  // The span looks into the temporary crystal, which lives until the call returns; the result
  // holds matrices of its own.
  return OperatorsInSpecimenFrame(std::span<const TMatrix>(group.mSymops.data(), std::size_t(group.mNumSymops)),
                                  specimenCell, error);
}

// The first atom of each equivalent set stays and the list order is kept. With an operator ½−x, y,
// z, an atom kept at x = 0.1 removes a like one at x = 0.4 with the same y and z. The identity
// must be among the operators for plain duplicates to go; with no operators every atom stays.
std::vector<TAtom> IndependentAtoms(std::span<const TAtom> atoms, std::span<const TMatrix> operators, float a,
                                    float b, float c) {
  std::vector<TAtom> independent;
  for (const TAtom& atom : atoms) {
    bool equivalent = false;
    for (const TAtom& kept : independent) {
      // B is compared exactly, so atoms with B of 0.50 and 0.51 both stay even on one site.
      if (kept.atomicNumber != atom.atomicNumber || kept.debyeWaller != atom.debyeWaller) continue;
      for (const TMatrix& op : operators) {
        const TVector image = op * TVector(kept.x, kept.y, kept.z, 1.0f);
        if (SameSite(atom.x, atom.y, atom.z, image.x, image.y, image.z, a, b, c, kIndependentSiteTolerance)) {
          equivalent = true;
          break;
        }
      }
      if (equivalent) break;
    }
    if (!equivalent) independent.push_back(atom);
  }
  return independent;
}
