/*
 * Runs potential, exit waves and images in that order, stopping at the first stage that fails,
 * then wraps the loaded real-space array in an image.
 */
#include "tests/refinement/PipelineImage.h"

#include "image/TImage.h"
#include "multislice/TSimulation.h"
#include "numeric/TArray.h"

std::unique_ptr<TImage> PipelineImage(TSimulation& simulation, int n) {
  if (!simulation.CalculatePotential(false) || !simulation.CalculateExitWaveFunctions(false) ||
      !simulation.CalculateImages(false))
    return nullptr;
  std::unique_ptr<TArray> array = simulation.ImageLoadImage(n, DataSpace::kRealSpace);
  if (!array) return nullptr;
  auto image = std::make_unique<TImage>(*array);
  image->FlipVertical();
  image->mGamma = 90;
  return image;
}
