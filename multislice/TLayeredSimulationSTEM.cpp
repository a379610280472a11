// The STEM scan of a layered specimen: every layer's potential read once, the scan through the
// sequence with a propagator per slice thickness.

#include "app/UserMessages.h"
#include "numeric/TArray.h"
#include "multislice/STEMImage.h"
#include "multislice/TLayeredSimulation.h"

TSTEMLayerStack::TSTEMLayerStack() = default;
TSTEMLayerStack::~TSTEMLayerStack() = default;

bool TLayeredSimulation::CalculateMultisliceSTEMImage(STEMRecord& record, TSTEMResult& result,
                                                      const TSTEMRunOptions& options) {
  result = TSTEMResult();
  if (!TakeLayerGeometry()) return false;
  TSTEMLayerStack stack;
  try {
    mPotential = std::make_unique<TArray>(mNx, mNy, kComplexArray);
    for (int n = 0; n < mLayers.NumberOfLayers(); ++n) {
      if (!LoadLayerPotential(n)) {
        mPotential.reset();
        return false;
      }
      stack.potentials.push_back(std::make_unique<TArray>(*mPotential));
      stack.thickness.push_back(mLayers.GetSliceThickness(n));
    }
  } catch (const TOutOfMemory&) {
    PutMessage("Unable to allocate sufficient memory");
    mPotential.reset();
    return false;
  }
  mPotential.reset();
  // Record (the detector) is the same; radial profiles are not kept for layers.
  const bool radial = record.keepRadialProfiles;
  record.keepRadialProfiles = false;
  for (int i = 0; i < mLayers.SequenceLength(); ++i) stack.sequence.push_back(mLayers.GetNumber(i));
  const bool ok = ScanSTEM(record, result, options, &stack);
  record.keepRadialProfiles = radial;
  return ok;
}
