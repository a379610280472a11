// Slice potentials from the whole three-dimensional potential of the document's specimen.

#include <algorithm>
#include <memory>
#include <vector>

#include "app/UserMessages.h"
#include "specimen/TSpecimen.h"
#include "numeric/TArray.h"
#include "numeric/TArray3D.h"
#include "multislice/AveragedSlices.h"
#include "multislice/TSimulation.h"

bool TSimulation::WriteSlicesOfSpecimenVolume(TSpecimen& specimen, bool showStatus, bool averaged) {
  if (!mPotential || mNz < 2) {
    PutMessage("The three-dimensional potential needs at least two planes along the beam");
    return false;
  }
  std::unique_ptr<TArray3D> volume;
  try {
    volume = std::make_unique<TArray3D>(mNx, mNy, mNz, kComplexArray);
  } catch (const TOutOfMemory&) {
    PutMessage("Out of Memory");
    return false;
  }
  if (!specimen.CalculateFull3DPotential(volume.get(), showStatus)) return false;
  if (averaged) {
    const int count = AveragedSliceCount(mNumPotentialSlices);
    std::vector<TArray> slices;
    if (!AverageVolumeSlices(*volume, count, slices)) return false;
    // The slices now stand for 1/count of the repeat each: the slicing follows them.
    mNumPotentialSlices = static_cast<std::int16_t>(count);
    mSlicesPerCell = static_cast<std::int16_t>(count);
    SetSliceThickness();
    SetNumSlices();
    // The volume's planes run up the cell; the beam meets its top first.
    for (auto slice = slices.rbegin(); slice != slices.rend(); ++slice) {
      slice->MakeComplex();
      *mPotential = *slice;
      if (!StorePotential()) return false;
    }
    return true;
  }
  const long floats = 2 * mNx * mNy;
  const int planes = std::min<int>(mNumPotentialSlices, int(mNz));
  for (int j = 0; j < planes; ++j) {
    // One plane per slice, from the top of the cell down.
    const long plane = planes - 1 - j;
    std::copy(volume->mData + plane * floats, volume->mData + (plane + 1) * floats, mPotential->mData);
    mPotential->mStorageMode = kRealSpaceStorage;
    if (!StorePotential()) return false;
  }
  return true;
}
