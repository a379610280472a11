// Focal series of a wave: each section is the wave shifted to its focus, with one transform.
#include "propagation/WaveFocus.h"

#include "image/TImage.h"
#include "image/TImage3D.h"

#include "PropagationFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <numbers>
#include <string>
#include <vector>

namespace {

// A wave of two tilted beams on a unit background, calibrated nowhere.
TImage TwoBeamWave(long w, long h) {
  TImage wave(w, h, nullptr, 90.0f, ImageDataType::kComplex32);
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      const double a = 2 * std::numbers::pi * (3.0 * double(x) / double(w) + 2.0 * double(y) / double(h));
      wave.Pixels()[2 * (x + y * w)] = static_cast<float>(1 + 0.2 * std::cos(a) + 0.01 * x);
      wave.Pixels()[2 * (x + y * w) + 1] = static_cast<float>(0.2 * std::sin(a) - 0.02 * y);
    }
  return wave;
}

TEST(WaveFocus, SectionCounts) {
  struct TCase {
    float start, end, step;
    long sections;
  };
  static constexpr TCase kCases[] = {
      {0, 100, 10, 11}, {0, 10, 3, 4}, {100, 0, -10, 11}, {5, 5, 0, 1}, {5, 5, 2, 1}, {0, 1, 10, 1},
      {0, 100, 0, 0},  {0, 100, -10, 0}, {0, NAN, 1, 0},
  };
  for (const TCase& c : kCases)
    EXPECT_EQ(FocalSeriesSections(c.start, c.end, c.step), c.sections) << c.start << " " << c.end << " " << c.step;
}

TEST(WaveFocus, EachSectionIsTheWaveShiftedToItsFocus) {
  const TImage wave = TwoBeamWave(32, 16);
  auto series = PropagateExitWave(wave, 0, 100, 10, 300, 0.2f, 0.25f);
  auto intensity = PropagateSWaveModulusSquare(wave, 0, 100, 10, 300, 0.2f, 0.25f);
  ASSERT_TRUE(series);
  ASSERT_TRUE(intensity);
  ASSERT_EQ(series->mData->mNz, 11);
  EXPECT_FLOAT_EQ(series->mZScale, 10.0f);
  EXPECT_EQ(series->mCalibrationUnit, CalibrationUnit::kAngstrom);
  double worst = 0, worstSquare = 0;
  for (long k = 0; k < 11; ++k) {
    TImage shifted(wave);
    ASSERT_TRUE(ShiftWaveFocus(&shifted, 10.0f * float(k), 300, 0.2f, 0.25f));
    auto section = series->GetImage(k);
    auto square = intensity->GetImage(k);
    for (long i = 0; i < 32 * 16; ++i) {
      const float re = shifted.Pixels()[2 * i], im = shifted.Pixels()[2 * i + 1];
      worst = std::max({worst, double(std::fabs(section->Pixels()[2 * i] - re)), double(std::fabs(section->Pixels()[2 * i + 1] - im))});
      worstSquare = std::max(worstSquare, double(std::fabs(square->Pixels()[i] - ((re - 1) * (re - 1) + im * im))));
    }
  }
  EXPECT_LT(worst, 1e-4);
  EXPECT_LT(worstSquare, 1e-4);
  // The wave itself is not changed, and a shift there and back returns it.
  TImage there(wave);
  ShiftWaveFocus(&there, 250, 200, 0.2f, 0.2f);
  ShiftWaveFocus(&there, -250, 200, 0.2f, 0.2f);
  for (long i = 0; i < 2 * 32 * 16; ++i) EXPECT_NEAR(there.Pixels()[i], wave.Pixels()[i], 1e-5);
}

TEST(WaveFocus, RefusedSeries) {
  const TImage wave = TwoBeamWave(8, 8);
  EXPECT_FALSE(PropagateExitWave(wave, 0, 100, 0, 300, 0.2f, 0.2f));
  EXPECT_FALSE(PropagateExitWave(wave, 0, 100, -5, 300, 0.2f, 0.2f));
  EXPECT_FALSE(PropagateExitWave(wave, 0, 100, 5, 300, 0.0f, 0.2f));
  const TImage real(8, 8);
  EXPECT_FALSE(PropagateSWaveModulusSquare(real, 0, 10, 5, 300, 0.2f, 0.2f));
  // Equal foci: one section at that focus.
  auto one = PropagateExitWave(wave, 40, 40, 0, 300, 0.2f, 0.2f);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->mData->mNz, 1);
}

}  // namespace

TEST(WaveFocus, ShiftAgreesWithNumpy) {
  struct TCase {
    long w;
    float sx, sy, voltage;
  };
  for (const TCase& c : {TCase{64, 0.2f, 0.2f, 300}, TCase{45, 0.2f, 0.25f, 100}}) {
    const std::vector<float> in = ReadPropagationFixture("wave_" + std::to_string(c.w) + ".f32");
    const std::vector<float> out = ReadPropagationFixture("wave_" + std::to_string(c.w) + "_shifted.f32");
    ASSERT_EQ(in.size(), size_t(2 * c.w * c.w));
    ASSERT_EQ(out.size(), in.size());
    TImage wave(c.w, c.w, nullptr, 90.0f, ImageDataType::kComplex32);
    std::copy(in.begin(), in.end(), wave.Pixels());
    ASSERT_TRUE(ShiftWaveFocus(&wave, 150.0f, c.voltage, c.sx, c.sy));
    double worst = 0;
    for (size_t i = 0; i < in.size(); ++i) worst = std::max(worst, double(std::fabs(wave.Pixels()[i] - out[i])));
    EXPECT_LT(worst, 1e-5) << c.w;
  }
}
