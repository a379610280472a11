// A fresh process for the cross-process test of the transport-of-intensity refinement: keeps its
// Fourier plans in the file named by argv[1], builds a focal series of fixed pseudo-random
// intensities, computes the starting waves, refines them with sweeps on all cores and again on one
// thread, and writes a 64-bit FNV-1a hash of each result's bytes to argv[2], one line each.
// Options: --side N (pixels, default 512), --images N (default 10), --sweeps N (default 4): the
// default is the benchmark's refinement. Messages go to standard error.

#include "app/UserMessages.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/TArray.h"
#include "numeric/TFftPlan.h"
#include "reconstruction/TIEExitWave.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

float Noise(long i, int k) {
  std::uint32_t h = static_cast<std::uint32_t>(i + 7 * k) * 0x9E3779B1u;
  h ^= h >> 15;
  return 1.0f + static_cast<float>(h >> 20) / 8192.0f;
}

std::uint64_t Hash(const std::vector<TArray>& arrays) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const TArray& a : arrays) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(a.mData);
    const std::size_t n = a.IsEmpty() ? 0 : static_cast<std::size_t>(a.FloatCount()) * sizeof(float);
    for (std::size_t i = 0; i < n; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  }
  return hash;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  long side = 512;
  int images = 10, sweeps = 4;
  for (int a = 3; a + 1 < argc; a += 2) {
    const std::string_view option = argv[a];
    const long value = std::atol(argv[a + 1]);
    if (option == "--side") side = value;
    else if (option == "--images") images = int(value);
    else if (option == "--sweeps") sweeps = int(value);
    else return 2;
  }
  InstallMessageSinks({[](std::string_view text) { std::cerr << text << '\n'; }, [](std::string_view) {},
                       [](std::string_view) {}, [] {}});
  TFftPlan::KeepWisdomIn(argv[1]);
  std::vector<TArray> intensities;
  std::vector<float> focus;
  for (int k = 0; k < images; ++k) {
    TArray a(side, side);
    for (long i = 0; i < side * side; ++i) a.mData[i] = Noise(i, k);
    intensities.push_back(std::move(a));
    focus.push_back(-200.0f + 40.0f * float(k));
  }
  TTIEImaging imaging;
  imaging.sampling = 0.2f;
  imaging.aperture = 2.0f;
  std::vector<std::uint64_t> hashes;
  const std::vector<TArray> start = ComputeImagePlanePhases(intensities, focus, imaging.wavelength,
                                                            imaging.sampling, 0.01f);
  if (start.empty()) return 1;
  hashes.push_back(Hash(start));
  for (const bool oneThread : {false, true}) {
    std::vector<TArray> waves = start;
    const auto refine = [&] { ComputeOptimumImageWaves(intensities, waves, focus, imaging, sweeps); };
    if (oneThread)
      numeric::RunOnOneThread(refine);
    else
      refine();
    hashes.push_back(Hash(waves));
    hashes.push_back(Hash({ComputeReconstructedExitWaveFunction(waves, focus, imaging)}));
  }
  std::FILE* out = std::fopen(argv[2], "w");
  if (out == nullptr) return 2;
  for (const std::uint64_t h : hashes) std::fprintf(out, "%016llx\n", static_cast<unsigned long long>(h));
  return std::fclose(out) == 0 ? 0 : 1;
}
