// The sub-slice and STEM cell sequences: the specimen's atom list temporarily replaced by the
// atoms of one slice or by one random configuration of the cell.

#include <algorithm>
#include <cstdio>

#include "app/UserMessages.h"
#include "specimen/TSpecimen.h"
#include "numeric/Rounding.h"

namespace {

// Slice boundaries move this far [Å] up the beam, so that an atom on a boundary belongs to the
// slice below it.
constexpr double kSliceBoundaryTolerance = 1e-4;

}  // namespace

bool TSpecimen::StartSequence(Sequence kind) {
  if (mSequence != Sequence::kNone) {
    PutMessage("A slice sequence of the specimen is already running; a second one cannot start.");
    return false;
  }
  const std::size_t n = std::min<std::size_t>(mGeneratedAtoms.size(), std::size_t(std::max(mNumAtoms, 0)));
  mSequenceAtoms.assign(mGeneratedAtoms.begin(), mGeneratedAtoms.begin() + static_cast<long>(n));
  mGeneratedAtoms.resize(n);
  mSequence = kind;
  mAtomsInSlices = 0;
  mSequenceDividedVolume = false;
  return true;
}

bool TSpecimen::RestoreFromSequence() {
  if (mSequence == Sequence::kNone) return false;
  mGeneratedAtoms = std::move(mSequenceAtoms);
  mSequenceAtoms.clear();
  mNumAtoms = mNumCellAtoms = static_cast<std::int32_t>(mGeneratedAtoms.size());
  if (mSequence == Sequence::kStem) {
    mAtomSites = std::move(mSequenceSites);
    mSequenceSites.clear();
  }
  if (mSequenceDividedVolume) mVolume *= static_cast<float>(std::max<int>(mSlicesPerCell, 1));
  mSequenceDividedVolume = false;
  mSequence = Sequence::kNone;
  return true;
}

bool TSpecimen::InitializeSubSliceSequence(bool displace) {
  if (!StartSequence(Sequence::kSubSlice)) return false;
  if (displace) CreateGaussianAtomDisplacements();
  if (mNonUniformSlices == 0) {
    mVolume /= static_cast<float>(std::max<int>(mSlicesPerCell, 1));
    mSequenceDividedVolume = true;
  }
  return true;
}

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
  const double zStart = n * b;
  const double shift = kSliceBoundaryTolerance / mC;
  const double lower = n > 0 ? zStart - shift : 0.0;
  const double upper = n == count - 1 ? zStart + b : zStart + b - shift;
  mCurrentSlice = static_cast<std::int16_t>(n + 1);
  mGeneratedAtoms.clear();
  for (const TAtom& atom : mSequenceAtoms) {
    // Depth below the top face of the cell, where the beam enters, as a fraction of its height:
    // the whole position is measured from the top face, not its z alone.
    const double height =
        (atom.x * double(mCellVectorA.z) + atom.y * double(mCellVectorB.z) + atom.z * double(mCellVectorC.z)) / mC;
    const double u = numeric::one(static_cast<float>(1.0 - height));
    if (!(u >= lower && u < upper)) continue;
    TAtom taken = atom;
    // An atom just above the slice's top face (within the boundary tolerance) sits on it.
    taken.z = static_cast<float>(std::max(0.0, (u - zStart) / b));
    mGeneratedAtoms.push_back(taken);
  }
  mNumAtoms = mNumCellAtoms = static_cast<std::int32_t>(mGeneratedAtoms.size());
  mAtomsInSlices += static_cast<long>(mGeneratedAtoms.size());
  return true;
}

void TSpecimen::EndSubSliceSequence() {
  if (mSequence != Sequence::kSubSlice) return;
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
      if (occupant == nullptr) continue;
      const std::size_t index = static_cast<std::size_t>(std::max(occupant->parentIndex, 0));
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
      atom.occupancy = 1.0f;
      drawn.push_back(atom);
    }
    mGeneratedAtoms = std::move(drawn);
    mNumAtoms = mNumCellAtoms = static_cast<std::int32_t>(mGeneratedAtoms.size());
  }
  if (displace) {
    CreateGaussianAtomDisplacements();
    for (TAtom& atom : mGeneratedAtoms) atom.debyeWaller = 0;
  }
  return true;
}

void TSpecimen::EndSTEMUnitCellSequence() {
  if (mSequence == Sequence::kStem) RestoreFromSequence();
}
