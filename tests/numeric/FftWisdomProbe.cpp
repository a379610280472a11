// A fresh process for the kept-plans test: keeps its plans in the file named by argv[1], transforms
// a 2-D and a 3-D block of fixed pseudo-random values forward and back, and writes the raw bytes of
// the results to argv[2]. Messages go to standard error.

#include "app/UserMessages.h"
#include "numeric/FloatBlock.h"
#include "numeric/TFftPlan.h"

#include <cstdio>
#include <iostream>
#include <string_view>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  InstallMessageSinks({[](std::string_view text) { std::cerr << text << '\n'; }, {}, {}, {}});
  TFftPlan::KeepWisdomIn(argv[1]);
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) return 2;
  unsigned state = 12345;
  for (const FftShape shape : {FftShape{180, 150, 1}, FftShape{24, 20, 18}}) {
    const long count = shape.width * shape.height * shape.depth;
    TFloatBlock block = MakeFloatBlock(2 * count);
    for (long i = 0; i < 2 * count; ++i) {
      state = state * 1664525u + 1013904223u;
      block[i] = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
    }
    for (const FftDirection direction : {FftDirection::kForward, FftDirection::kInverse}) {
      if (!TFftPlan::Transform(block.get(), shape, direction)) return 1;
      std::fwrite(block.get(), sizeof(float), static_cast<std::size_t>(2 * count), out);
    }
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
