// The raw peaks of the lattice-image analysis: the 8 × 8 peak map, the count and the positions,
// or a message and no peaks. Every map pixel names a loaded peak or none.

#include <cmath>

#include "fuzz/FuzzSupport.h"
#include "fuzz/NuvarFuzzSupport.h"
#include "latticeimage/NVBlob.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceMessages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  NVBlob peaks(FuzzSession());
  TFuzzStream stream = FuzzStream(data, size);
  FUZZ_CHECK(stream != nullptr);
  const bool loaded = peaks.Load(stream.get());
  FUZZ_CHECK(peaks.IsValid() == loaded);
  FUZZ_CHECK(loaded || peaks.Count() == 0);
  FUZZ_CHECK(!loaded || size >= 4 * 64 + 4 + 16 * static_cast<std::size_t>(peaks.Count()));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const int n = peaks.BlobXY(x, y);
      FUZZ_CHECK(n >= 0 && n <= peaks.Count());
      if (n > 0) FUZZ_CHECK(std::isfinite(peaks.GetCoorX(n)) && std::isfinite(peaks.GetCoorY(n)));
    }
  return 0;
}
