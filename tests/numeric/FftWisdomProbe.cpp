// A fresh process for the kept-plans test: keeps its plans in the file named by argv[1], transforms
// a 2-D and a 3-D block of fixed pseudo-random values forward and back, and writes the raw bytes of
// the results to argv[2]; with --large also planes of 2048² and 4096 × 2048 (the second transformed
// in passes), of whose results it writes a 64-bit FNV-1a hash. Messages go to standard error.

#include "app/UserMessages.h"
#include "numeric/FloatBlock.h"
#include "numeric/TFftPlan.h"

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
  const bool large = argc == 4 && std::string_view(argv[3]) == "--large";
  if (argc != 3 && !large) return 2;
  InstallMessageSinks({[](std::string_view text) { std::cerr << text << '\n'; }, {}, {}, {}});
  TFftPlan::KeepWisdomIn(argv[1]);
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) return 2;
  unsigned state = 12345;
  std::vector<FftShape> shapes = {FftShape{180, 150, 1}, FftShape{24, 20, 18}};
  if (large) {
    shapes.push_back(FftShape{2048, 2048, 1});
    shapes.push_back(FftShape{4096, 2048, 1});  // transformed in passes of bands
  }
  for (const FftShape shape : shapes) {
    const long count = shape.width * shape.height * shape.depth;
    TFloatBlock block = MakeFloatBlock(2 * count);
    for (long i = 0; i < 2 * count; ++i) {
      state = state * 1664525u + 1013904223u;
      block[i] = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
    }
    for (const FftDirection direction : {FftDirection::kForward, FftDirection::kInverse}) {
      if (!TFftPlan::Transform(block.get(), shape, direction)) return 1;
      if (count < (1L << 20)) {
        std::fwrite(block.get(), sizeof(float), static_cast<std::size_t>(2 * count), out);
        continue;
      }
      std::uint64_t hash = 14695981039346656037ull;
      const auto* bytes = reinterpret_cast<const unsigned char*>(block.get());
      for (std::size_t i = 0; i < static_cast<std::size_t>(2 * count) * sizeof(float); ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
      std::fwrite(&hash, sizeof hash, 1, out);
    }
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
