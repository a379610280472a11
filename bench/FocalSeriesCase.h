#pragma once
// The focal series of the reconstruction benchmarks: 20 measured amplitudes of 1024² (a fixed
// pseudo-random pattern about 1.25), at foci from −500 Å in steps of 50 Å, 0.1 Å pixels, an
// aperture of 4 Å⁻¹ (bench/end_to_end_numpy.py makes the same one).

#include "numeric/TArray.h"
#include "reconstruction/GerchbergSaxtonSolver.h"

#include <cstdint>
#include <vector>

struct TFocalSeriesCase {
  static constexpr long kSide = 1024;
  static constexpr int kImages = 20;

  static float Noise(long i, int k) {
    std::uint32_t h = static_cast<std::uint32_t>(i + 7 * k) * 0x9E3779B1u;
    h ^= h >> 15;
    return 1.0f + static_cast<float>(h >> 20) / 8192.0f;
  }

  std::vector<TArray> amplitudes;
  std::vector<float> focus;
  TGSImaging imaging;

  TFocalSeriesCase() {
    for (int k = 0; k < kImages; ++k) {
      TArray a = TArray::Unfilled(kSide, kSide, kRealArray);
      for (long i = 0; i < kSide * kSide; ++i) a.mData[i] = Noise(i, k);
      amplitudes.push_back(std::move(a));
      focus.push_back(-500.0f + 50.0f * float(k));
    }
    imaging.sampling = 0.1f;
    imaging.outerAperture = 4.0f;
  }
};
