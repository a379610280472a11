// The kept Fourier plans file: any bytes are taken or refused with a message, never a crash, and
// the transforms planned afterwards still give the transform (a unit impulse becomes all ones).

#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "numeric/FloatBlock.h"
#include "numeric/TFftPlan.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceMessages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("qrvs-fuzz-fourier-plans-" + std::to_string(getpid()));
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  TFftPlan::KeepWisdomIn(file);
  // A few dozen shapes at most, so that the plans a long run keeps stay few.
  const FftShape shape{2 + static_cast<long>(size % 29), 1 + static_cast<long>(size % 5), 1};
  const long count = shape.width * shape.height;
  TFloatBlock block = MakeFloatBlock(2 * count);
  for (long i = 0; i < 2 * count; ++i) block[i] = i == 0 ? 1.0f : 0.0f;
  FUZZ_CHECK(TFftPlan::Transform(block.get(), shape, FftDirection::kForward));
  for (long i = 0; i < count; ++i) {
    FUZZ_CHECK(std::fabs(block[2 * i] - 1.0f) < 1e-5f);
    FUZZ_CHECK(std::fabs(block[2 * i + 1]) < 1e-5f);
  }
  std::filesystem::remove(file);
  return 0;
}
