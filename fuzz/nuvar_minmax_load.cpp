// The raw extremum map of the lattice-image analysis: 64 marks for the 8 × 8 work image, or a
// message and the map as it was.

#include "fuzz/FuzzSupport.h"
#include "fuzz/NuvarFuzzSupport.h"
#include "latticeimage/NVMinMax.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceMessages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  NVMinMax map(FuzzSession());
  TFuzzStream stream = FuzzStream(data, size);
  FUZZ_CHECK(stream != nullptr);
  const bool loaded = map.Load(stream.get());
  FUZZ_CHECK(loaded == (size >= 64 && [&] {
               for (std::size_t k = 0; k < 64; ++k)
                 if (data[k] > 3) return false;
               return true;
             }()));
  FUZZ_CHECK(map.IsValid() == loaded);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) FUZZ_CHECK(map.MinMaxXY(x, y) == (loaded ? data[x + 8 * y] : 0));
  return 0;
}
