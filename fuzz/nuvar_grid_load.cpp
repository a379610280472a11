// The raw lattice grid of the lattice-image analysis: 150 × 150 node positions, or a message and
// the grid as it was (empty).

#include <cmath>

#include "fuzz/FuzzSupport.h"
#include "fuzz/NuvarFuzzSupport.h"
#include "latticeimage/NVGrid.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceMessages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  NVGrid grid(FuzzSession());
  TFuzzStream stream = FuzzStream(data, size);
  FUZZ_CHECK(stream != nullptr);
  const bool loaded = grid.Load(stream.get());
  FUZZ_CHECK(!loaded || size >= 360000);
  FUZZ_CHECK(grid.IsValid() == loaded);
  for (int i = 0; i < kGridSize; ++i)
    for (int j = 0; j < kGridSize; ++j) {
      FUZZ_CHECK(std::isfinite(grid.GetDataX(i, j)) && std::isfinite(grid.GetDataY(i, j)));
      FUZZ_CHECK(loaded || (grid.GetDataX(i, j) == 0 && grid.GetDataY(i, j) == 0));
    }
  return 0;
}
