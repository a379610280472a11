// The refinement's side of the specimen: atoms regenerated from the refinement basis, and the
// weak-phase and trial-move potentials.

#include <algorithm>
#include <vector>

#include "app/UserMessages.h"
#include "specimen/ProjectedPotential.h"
#include "specimen/RefinementState.h"
#include "specimen/TSpecimen.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"

namespace {

// The atoms of a basis under the operators, each new site once.
std::vector<TAtom> AtomsFromRefinementBasis(const TSpecimen& s, const std::vector<TAtom>& basis) {
  // Basis atoms are taken in order and the operators of gSymOps run innermost, so the images of
  // one basis atom stand together, in operator order.
  std::vector<TAtom> atoms;
  atoms.reserve(basis.size() * gSymOps.size());
  for (const TAtom& b : basis)
    for (const TMatrix& m : gSymOps) {
      const auto& r = m.m;
      // The first three columns of each row turn the position and the fourth adds the translation.
      // The new y and z are computed from b too, so no row sees a coordinate that is already
      // transformed.
      const float x = numeric::one(r[0][0] * b.x + r[0][1] * b.y + r[0][2] * b.z + r[0][3]);
      const float y = numeric::one(r[1][0] * b.x + r[1][1] * b.y + r[1][2] * b.z + r[1][3]);
      const float z = numeric::one(r[2][0] * b.x + r[2][1] * b.y + r[2][2] * b.z + r[2][3]);
      // The comparison runs against the atoms accepted so far, so the first image at a site is the
      // one kept. An atom lying on a symmetry element therefore yields fewer atoms than there are
      // operators.
      if (s.Equivalent(atoms.data(), b.symbol, x, y, z, b.debyeWaller, static_cast<long>(atoms.size()))) continue;
      // The copy carries over whatever else the basis atom holds, such as occupancy and thermal
      // factor; just the position is replaced.
      TAtom atom = b;
      atom.x = x, atom.y = y, atom.z = z;
      atoms.push_back(atom);
    }
  return atoms;
}

// Halving in integers rejects a size of 1 as well as 0, since 1 / 2 is 0. The negated comparisons
// on the cell lengths also turn away NaN, which a test for <= 0 would let through.
bool PotentialGridUsable(const TArray& a, const TPotentialCell& cell) {
  if (a.mWidth / 2 == 0) return PutMessage("Error: Width of calculation is zero"), false;
  if (a.mHeight / 2 == 0) return PutMessage("Error: Height of calculation is zero"), false;
  if (!(cell.aStar > 0)) return PutMessage("Error: A* is zero"), false;
  if (!(cell.bStar > 0)) return PutMessage("Error: B* is zero"), false;
  return true;
}

}  // namespace

void TSpecimen::ApplySymopsToRefinementBasis() {
  mGeneratedAtoms = AtomsFromRefinementBasis(*this, gBasis);
  mNumAtoms = mNumBasisAtoms = static_cast<std::int32_t>(mGeneratedAtoms.size());
  mCellAtomCount = mNumAtoms;
  // Sites built from the former atoms no longer match; an empty list makes
  // InitializeSTEMUnitCellSequence create them again.
  mAtomSites.clear();
}

bool TSpecimen::CalculateWPOPotential(TArray* potential) {
  if (potential == nullptr) return false;
  TPotentialRequest request;
  request.transform = false;
  request.dropImaginary = mParentCrystal != nullptr && mParentCrystal->mCentrosymmetric != 0;
  request.reportProgress = true;
  if (!CalculateProjectedPotential(*potential, PotentialCellOf(*this), PotentialAtoms(), mFits, request)) return false;
  WriteStatus("IDLE");
  return true;
}

// With symmetry elements the basis is moved, the atoms are regenerated and the whole potential is
// recalculated; success commits the move to gBasis. Otherwise the potential of the change alone is
// calculated and added to `current`, and the specimen's atoms stay as they are. `result` is
// cleared before the checks, so it must not be the same array as `current`.
bool TSpecimen::CalculateNewPotential(TArray* current, TArray* result, long step, float dx, float dy, float dz,
                                      float dB, float dOcc) {
  if (result == nullptr) return false;
  if (!result->mIsComplex) result->MakeComplex();
  *result = 0.0f;
  const TPotentialCell cell = PotentialCellOf(*this);
  if (!PotentialGridUsable(*result, cell)) return false;
  if (step < 0 || std::size_t(step) >= gRefinementList.size()) {
    PutMessage("The refinement step to move does not exist.");
    return false;
  }
  const TRefinementStep& group = gRefinementList[std::size_t(step)];
  // An atom without a flag entry gets 0, which moves and changes nothing.
  auto flagsOf = [&group](std::size_t n) { return n < group.flags.size() ? group.flags[n] : std::uint8_t{0}; };
  gRefinementFlag = flagsOf(0);

  if (gUseSymmetryElements) {
    // The trial works on a copy, so a failed calculation leaves gBasis as it was.
    std::vector<TAtom> basis = gBasis;
    for (std::size_t n = 0; n < group.atoms.size(); ++n) {
      const std::int16_t index = group.atoms[n];
      if (index < 0 || std::size_t(index) >= basis.size()) continue;
      TAtom& a = basis[std::size_t(index)];
      const std::uint8_t f = flagsOf(n);
      if (f & TRefinementStep::kMoveX) a.x += dx;
      if (f & TRefinementStep::kMoveY) a.y += dy;
      if (f & TRefinementStep::kMoveZ) a.z += dz;
      // B stops at zero: 0.3 changed by -0.5 gives 0, not -0.2.
      if (f & TRefinementStep::kChangeThermal) a.debyeWaller = std::max(0.0f, a.debyeWaller + dB);
      if (f & TRefinementStep::kChangeOccupancy) a.occupancy = std::max(0.0f, a.occupancy + dOcc);
    }
    // The moved structure is built aside; basis and atoms take it once the potential is done.
    std::vector<TAtom> kept = std::move(mGeneratedAtoms);
    // The counts are saved with the atoms because both must go back together if the calculation
    // fails.
    const std::int32_t keptCount = mNumAtoms, keptBasisCount = mNumBasisAtoms;
    const long keptCellCount = mCellAtomCount;
    mGeneratedAtoms = AtomsFromRefinementBasis(*this, basis);
    mNumAtoms = mNumBasisAtoms = static_cast<std::int32_t>(mGeneratedAtoms.size());
    mCellAtomCount = mNumAtoms;
    TPotentialRequest request;
    request.dropImaginary = mParentCrystal != nullptr && mParentCrystal->mCentrosymmetric != 0;
    if (!CalculateProjectedPotential(*result, cell, PotentialAtoms(), mFits, request)) {
      mGeneratedAtoms = std::move(kept);
      mNumAtoms = keptCount, mNumBasisAtoms = keptBasisCount, mCellAtomCount = keptCellCount;
      return false;
    }
    // The move becomes permanent here, after the last step that can fail.
    gBasis = std::move(basis);
    mAtomSites.clear();
    return true;
  }

  // The sum at the end needs both arrays on the same grid.
  if (current == nullptr || current->mWidth != result->mWidth || current->mHeight != result->mHeight) {
    PutMessage("The potential of the unmoved structure is missing or of another size.");
    return false;
  }
  // The change: each moved atom with its new place, B and occupancy, less the atom as it is.
  const std::vector<TPotentialAtom> atoms = PotentialAtoms();
  std::vector<TPotentialAtom> change;
  for (std::size_t n = 0; n < group.atoms.size(); ++n) {
    const std::int16_t index = group.atoms[n];
    // On this path the index counts in the list from PotentialAtoms(), not in gBasis.
    if (index < 0 || std::size_t(index) >= atoms.size()) continue;
    const std::uint8_t f = flagsOf(n);
    TPotentialAtom before = atoms[std::size_t(index)], after = before;
    if (f & TRefinementStep::kMoveX) after.x += dx;
    if (f & TRefinementStep::kMoveY) after.y += dy;
    if (f & TRefinementStep::kChangeThermal) after.thermal += dB;
    if (f & TRefinementStep::kChangeOccupancy) after.occupancy = std::max(0.0f, after.occupancy + dOcc);
    // A negative occupancy subtracts the atom's old contribution. With occupancy 1 and dOcc -0.25,
    // the pair enters as +0.75 and -1, a net -0.25 if the atom stays in place.
    before.occupancy = -before.occupancy;
    change.push_back(after);
    change.push_back(before);
  }
  TPotentialRequest request;
  request.zLow = -1e30, request.zHigh = 1e30;
  if (!CalculateProjectedPotential(*result, cell, change, mFits, request)) return false;
  *result += *current;
  return true;
}
