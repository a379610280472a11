// The sub-slice and STEM cell sequences: the specimen's atom list temporarily replaced by the
// atoms of one slice or by one random configuration of the cell.

#include <algorithm>
#include <cstdio>

#include "app/UserMessages.h"
#include "specimen/ProjectedPotential.h"
#include "specimen/TSpecimen.h"

// There is one set of saved atoms, so a second start would overwrite the originals with a slice;
// hence the refusal while a sequence runs.
bool TSpecimen::StartSequence(Sequence kind) {
  if (mSequence != Sequence::kNone) {
    PutMessage("A slice sequence of the specimen is already running; a second one cannot start.");
    return false;
  }
  // The smaller of the stored atoms and the count is used: 10 stored atoms with mNumAtoms 8 leave
  // 8 in both lists, and a negative count leaves none.
  const std::size_t n = std::min<std::size_t>(mGeneratedAtoms.size(), std::size_t(std::max(mNumAtoms, 0)));
  mSequenceAtoms.assign(mGeneratedAtoms.begin(), mGeneratedAtoms.begin() + static_cast<long>(n));
  mGeneratedAtoms.resize(n);
  mSequence = kind;
  mAtomsInSlices = 0;
  mSequenceDividedVolume = false;
  return true;
}

// Puts back the atoms StartSequence saved. mSequence is reset last because the steps before it
// depend on the kind.
bool TSpecimen::RestoreFromSequence() {
  if (mSequence == Sequence::kNone) return false;
  mGeneratedAtoms = std::move(mSequenceAtoms);
  mSequenceAtoms.clear();
  mNumAtoms = mNumCellAtoms = static_cast<std::int32_t>(mGeneratedAtoms.size());
  // Sites are saved by the STEM sequence alone; moving them back after a sub-slice sequence would
  // replace the specimen's sites with an empty or stale list.
  if (mSequence == Sequence::kStem) {
    mAtomSites = std::move(mSequenceSites);
    mSequenceSites.clear();
  }
  // Undoes the division made at the start, so mSlicesPerCell must not change while the sequence
  // runs.
  if (mSequenceDividedVolume) mVolume *= static_cast<float>(std::max<int>(mSlicesPerCell, 1));
  mSequenceDividedVolume = false;
  mSequence = Sequence::kNone;
  return true;
}

bool TSpecimen::InitializeSubSliceSequence(bool displace) {
  if (!StartSequence(Sequence::kSubSlice)) return false;
  if (displace) CreateGaussianAtomDisplacements();
  // With uniform slices the volume becomes that of one slab: 120 with 4 slices gives 30. The flag
  // tells RestoreFromSequence to multiply it back.
  if (mNonUniformSlices == 0) {
    mVolume /= static_cast<float>(std::max<int>(mSlicesPerCell, 1));
    mSequenceDividedVolume = true;
  }
  return true;
}

// `n` counts from 0, while mCurrentSlice and the message count from 1. A refused call leaves the
// atoms of the previous slice in place.
bool TSpecimen::SetSubSliceSequence(int n) {
  const int count = std::max<int>(mSlicesPerCell, 1);
  if (mSequence != Sequence::kSubSlice || n < 0 || n >= count) {
    char text[128];
    std::snprintf(text, sizeof text, "Slice %d of %d cannot be set: no sub-slice sequence of the specimen runs.",
                  n + 1, count);
    PutMessage(text);
    return false;
  }
  const double b = 1.0 / count;
  // With 4 slices and n = 1, b and zStart are both 0.25; an atom at depth 0.30 gets z = (0.30 -
  // 0.25) / 0.25 = 0.2 within the slab.
  const double zStart = n * b;
  mCurrentSlice = static_cast<std::int16_t>(n + 1);
  mGeneratedAtoms.clear();
  // Selection starts from the saved atoms because mGeneratedAtoms holds just the slice set before.
  for (const TAtom& atom : mSequenceAtoms) {
    // The height of the whole position along the beam, not its z alone, as a fraction of the
    // cell's: slabs are counted from the top face, where the beam enters.
    const double height =
        (atom.x * double(mCellVectorA.z) + atom.y * double(mCellVectorB.z) + atom.z * double(mCellVectorC.z)) / mC;
    if (SlabOfHeight(height, count, mC) != n) continue;
    TAtom taken = atom;
    // Its depth within the slab; an atom just above the slab's top face (within the boundary
    // tolerance) sits on it.
    taken.z = static_cast<float>(std::max(0.0, (DepthBelowTopFace(height) - zStart) / b));
    mGeneratedAtoms.push_back(taken);
  }
  mNumAtoms = mNumCellAtoms = static_cast<std::int32_t>(mGeneratedAtoms.size());
  // The tally grows with each successful call, so setting a slice twice counts its atoms twice.
  mAtomsInSlices += static_cast<long>(mGeneratedAtoms.size());
  return true;
}

void TSpecimen::EndSubSliceSequence() {
  if (mSequence != Sequence::kSubSlice) return;
  // Both numbers are taken before the restore, which empties mSequenceAtoms.
  const long used = mAtomsInSlices;
  const long own = static_cast<long>(mSequenceAtoms.size());
  RestoreFromSequence();
  if (used != own) {
    char text[128];
    std::snprintf(text, sizeof text, "Only used %ld atoms for the slices vs %ld atoms in the unit cell", used, own);
    PutMessage(text);
  }
}

bool TSpecimen::InitializeSTEMUnitCellSequence(bool displace, bool drawOccupants) {
  if (!StartSequence(Sequence::kStem)) return false;
  if (mAtomSites.empty()) CreateAtomSites();
  mSequenceSites = mAtomSites;  // the working sites are copies of the own ones
  if (drawOccupants) {
    std::vector<TAtom> drawn;
    for (const TAtomicSite& site : mAtomSites) {
      const TCellAtom* occupant = site.getAtom(-1);
      // A site that yields no occupant adds no atom to this configuration.
      if (occupant == nullptr) continue;
      const std::size_t index = static_cast<std::size_t>(std::max(occupant->parentIndex, 0));
      // The parent index is trusted only if it lies in the saved list and names the same element.
      // Otherwise a new atom is filled from the occupant's own element, type and thermal factor.
      const bool known = occupant->parentIndex >= 0 && index < mSequenceAtoms.size() &&
                         mSequenceAtoms[index].atomicNumber == occupant->atomicNumber;
      TAtom atom = known ? mSequenceAtoms[index] : TAtom();
      if (!known) {
        atom.SetElement(occupant->atomicNumber);
        atom.type = static_cast<std::int16_t>(occupant->type);
        atom.debyeWaller = occupant->thermal;
      }
      atom.x = static_cast<float>(occupant->x);
      atom.y = static_cast<float>(occupant->y);
      atom.z = static_cast<float>(occupant->z);
      // A drawn atom is wholly present; keeping a fractional occupancy would weigh it a second
      // time after the draw.
      atom.occupancy = 1.0f;
      drawn.push_back(atom);
    }
    mGeneratedAtoms = std::move(drawn);
    mNumAtoms = mNumCellAtoms = static_cast<std::int32_t>(mGeneratedAtoms.size());
  }
  if (displace) {
    CreateGaussianAtomDisplacements();
    // The displacements now stand for the thermal motion, so a Debye-Waller factor left in place
    // would count it twice.
    for (TAtom& atom : mGeneratedAtoms) atom.debyeWaller = 0;
  }
  return true;
}

void TSpecimen::EndSTEMUnitCellSequence() {
  if (mSequence == Sequence::kStem) RestoreFromSequence();
}
