/*
 * Both public commands turn the crystal into a P1 cell whose basis lists its atoms explicitly,
 * then pass it to one shared finishing step. One closes the old cell on its faces and shrinks the
 * fractional coordinates about the centre as the axes grow; the other tiles whole cells into a
 * block. The finishing step works from the new axes and basis, so both must be set before it runs.
 */
#include "builder/BoundingVolume.h"

#include <cmath>
#include <memory>

#include "builder/CellGeometry.h"
#include "builder/OrientationEntry.h"
#include "builder/OrientationRelation.h"
#include "builder/SpaceGroupCoding.h"
#include "builder/SymmetryExpansion.h"
#include "builder/TBuilderState.h"

namespace qrvs::builder {
namespace {

constexpr float kFaceTolerance = 0.001f;

// Everything both commands do once the new cell and basis stand.
void CompleteNewCell(TBuilderState& state, Xtal& crystal) {
  // A crystal that is in no slot skips the matrices and the save mark. The slot's offset in the
  // array serves as its id.
  if (TCrystalSlot* slot = state.SlotOf(crystal)) {
    const auto id = static_cast<TCrystalId>(slot - state.slots.data());
    state.SetCellMatrices(id);
    slot->needsToBeSaved = true;
  }
  ApplySymops(state, crystal);
  ResetInterfaceAfterCrystalChange(state);
  // The new lattice is built from the old one before the assignment releases it.
  if (crystal.recipLattice)
    crystal.recipLattice = std::make_unique<TBuilderRecipLattice>(*crystal.recipLattice);
  else
    crystal.recipLattice = std::make_unique<TBuilderRecipLattice>(state.matrixPrecipitate);
}

}  // namespace

std::vector<AtomRec> AddFaceAtoms(const TBuilderState& state, const Xtal& crystal) {
  std::vector<AtomRec> out(crystal.atoms);
  // The max keeps a capacity below 10 from becoming a huge unsigned limit. An atom adds at most 7
  // copies, so a list that passes the test just below the limit still ends under maxAtoms: with
  // 100, 89 + 7 = 96.
  const std::size_t limit = static_cast<std::size_t>(std::max(0, state.maxAtoms - 10));
  for (const AtomRec& atom : crystal.atoms) {
    if (out.size() >= limit) {
      state.TooManyAtoms();
      break;
    }
    const bool zx = std::fabs(atom.x) < kFaceTolerance;
    const bool zy = std::fabs(atom.y) < kFaceTolerance;
    const bool zz = std::fabs(atom.z) < kFaceTolerance;
    auto copy = [&](bool x, bool y, bool z) {
      AtomRec c = atom;
      if (x) c.x = 1.0f;
      if (y) c.y = 1.0f;
      if (z) c.z = 1.0f;
      out.push_back(c);
    };
    // Tested from three zeros down to one, so each atom takes one branch: (0, 0, 0) gains 7
    // copies, (0, 0, 0.5) gains 3 and (0, 0.3, 0.5) gains 1.
    if (zx && zy && zz) {
      copy(true, false, false), copy(true, true, false), copy(false, true, false);
      copy(false, false, true), copy(true, false, true), copy(false, true, true);
      copy(true, true, true);
    } else if (zx && zy) {
      copy(true, false, false), copy(false, true, false), copy(true, true, false);
    } else if (zx && zz) {
      copy(true, false, false), copy(false, false, true), copy(true, false, true);
    } else if (zy && zz) {
      copy(false, true, false), copy(false, true, true), copy(false, false, true);
    } else if (zx || zy || zz) {
      copy(zx, zy, zz);
    }
  }
  return out;
}

void ChangeBoundingVolume(TBuilderState& state, Xtal& crystal, float f1, float f2, float f3) {
  crystal.atoms = AddFaceAtoms(state, crystal);
  crystal.spaceGroup = 1;
  AssembleSpacegroup(state, crystal, 1);
  crystal.basis = crystal.atoms;
  for (AtomRec& atom : crystal.basis) {
    // Dividing by the factor that multiplies the axis keeps Cartesian distances from the centre:
    // with f1 = 2, x = 1 becomes 0.75, and 0.25 of the doubled axis is the old half axis.
    atom.x = 0.5f + (atom.x - 0.5f) / f1;
    atom.y = 0.5f + (atom.y - 0.5f) / f2;
    atom.z = 0.5f + (atom.z - 0.5f) / f3;
  }
  crystal.a *= f1;
  crystal.b *= f2;
  crystal.c *= f3;
  CompleteNewCell(state, crystal);
}

void ExtendCrystal(TBuilderState& state, Xtal& crystal, std::int16_t na, std::int16_t nb, std::int16_t nc) {
  const std::size_t n = crystal.atoms.size();
  const std::size_t total = n * static_cast<std::size_t>(na) * static_cast<std::size_t>(nb) *
                            static_cast<std::size_t>(nc);
  const std::size_t limit = static_cast<std::size_t>(std::max(0, state.maxAtoms - 10));
  // The block would reach the limit with its last atom or earlier: the crystal is left alone.
  if (total >= limit) {
    state.TooManyAtoms();
    return;
  }
  crystal.spaceGroup = 1;
  AssembleSpacegroup(state, crystal, 1);
  std::vector<AtomRec> block;
  block.reserve(total);
  for (int i = 0; i < na; ++i)
    for (int j = 0; j < nb; ++j)
      for (int k = 0; k < nc; ++k)
        for (const AtomRec& atom : crystal.atoms) {
          AtomRec c = atom;
          // The cast matters: i / na in integers would be 0 for each i below na. With na = 2, x =
          // 0.5 gives 0.25 and 0.75.
          c.x = static_cast<float>(i) / na + atom.x / na;
          c.y = static_cast<float>(j) / nb + atom.y / nb;
          c.z = static_cast<float>(k) / nc + atom.z / nc;
          block.push_back(c);
        }
  crystal.atoms = std::move(block);
  crystal.a *= na;
  crystal.b *= nb;
  crystal.c *= nc;
  crystal.basis = crystal.atoms;
  CompleteNewCell(state, crystal);
}

}  // namespace qrvs::builder
