// Focal series of a wave: each section is the wave shifted to its focus, with one transform.
#include "propagation/WaveFocus.h"

#include "image/TImage.h"
#include "image/TImage3D.h"
#include "numeric/ElectronConstants.h"

#include "PropagationFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

namespace {

// A wave of two tilted beams on a unit background, calibrated nowhere.
TImage TwoBeamWave(long w, long h) {
  TImage wave(w, h, nullptr, 90.0f, ImageDataType::kComplex32);
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      // Three whole periods across the width and two down the height, so this term falls on a
      // single frequency of the discrete transform.
      const double a = 2 * std::numbers::pi * (3.0 * double(x) / double(w) + 2.0 * double(y) / double(h));
      // The slopes 0.01x here and −0.02y below do not close at the borders. They spread the
      // spectrum over many more frequencies along both axes and make the rows and columns differ.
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
  // The count is the number of whole steps that fit, plus one for the start: 0 to 10 by 3 gives 3
  // + 1 = 4, and 0 to 1 by 10 leaves the start alone. Equal foci give one section whatever the
  // step. A zero step between different foci, a step pointing away from the end and a NaN give 0.
  static constexpr TCase kCases[] = {
      {0, 100, 10, 11}, {0, 10, 3, 4}, {100, 0, -10, 11}, {5, 5, 0, 1}, {5, 5, 2, 1}, {0, 1, 10, 1},
      {0, 100, 0, 0},  {0, 100, -10, 0}, {0, NAN, 1, 0},
  };
  for (const TCase& c : kCases)
    EXPECT_EQ(FocalSeriesSections(c.start, c.end, c.step), c.sections) << c.start << " " << c.end << " " << c.step;
}

TEST(WaveFocus, EachSectionIsTheWaveShiftedToItsFocus) {
  const TImage wave = TwoBeamWave(32, 16);
  // The samplings 0.2 and 0.25 differ, as do the sides, so exchanged axes would show up in the
  // comparison.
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
    // Section k lies at focus 10k. Every shift starts from a fresh copy of the wave, so rounding
    // does not add up from section to section.
    ASSERT_TRUE(ShiftWaveFocus(&shifted, 10.0f * float(k), 300, 0.2f, 0.25f));
    auto section = series->GetImage(k);
    auto square = intensity->GetImage(k);
    for (long i = 0; i < 32 * 16; ++i) {
      const float re = shifted.Pixels()[2 * i], im = shifted.Pixels()[2 * i + 1];
      worst = std::max({worst, double(std::fabs(section->Pixels()[2 * i] - re)), double(std::fabs(section->Pixels()[2 * i + 1] - im))});
      // The second series holds |ψ − 1|², with the unit background taken off before squaring. A
      // pixel of 1.2 + 0i gives 0.04 and not 1.44.
      worstSquare = std::max(worstSquare, double(std::fabs(square->Pixels()[i] - ((re - 1) * (re - 1) + im * im))));
    }
  }
  EXPECT_LT(worst, 1e-4);
  EXPECT_LT(worstSquare, 1e-4);
  // The wave itself is not changed, and a shift there and back returns it.
  TImage there(wave);
  ShiftWaveFocus(&there, 250, 200, 0.2f, 0.2f);
  // The way back works because a shift only turns the phase of each frequency: opposite foci give
  // conjugate factors. Had the shift removed any frequency, it could not return.
  ShiftWaveFocus(&there, -250, 200, 0.2f, 0.2f);
  for (long i = 0; i < 2 * 32 * 16; ++i) EXPECT_NEAR(there.Pixels()[i], wave.Pixels()[i], 1e-5);
}

// The focal series worked out without the program's transforms or kernels: discrete Fourier
// transforms summed in double along rows and columns, each frequency turned by πλf(qx² + qy²) in
// double. Sizes with odd sides and more than 32 samples a side, many sections and phases of a
// thousand radians at the corner frequency.
std::vector<std::complex<double>> DirectTransform(std::vector<std::complex<double>> v, long w, long h, double sign) {
  // Transforms n samples lying stride apart, for each of the given lines, whose starts lie
  // lineStride apart.
  const auto along = [&](long n, long stride, long lines, long lineStride) {
    std::vector<std::complex<double>> line(static_cast<std::size_t>(n));
    for (long l = 0; l < lines; ++l) {
      for (long u = 0; u < n; ++u) {
        std::complex<double> sum = 0;
        // Reducing u·x modulo n drops whole turns and keeps the angle small and accurate. For n =
        // 36 and u = x = 35 the product 1225 leaves 1, a turn of 1/36.
        for (long x = 0; x < n; ++x)
          sum += v[static_cast<std::size_t>(l * lineStride + x * stride)] *
                 std::polar(1.0, sign * 2 * std::numbers::pi * double((u * x) % n) / double(n));
        line[static_cast<std::size_t>(u)] = sum;
      }
      // The line is written back only when complete, since every output frequency needs all the
      // input samples of that line.
      for (long u = 0; u < n; ++u) v[static_cast<std::size_t>(l * lineStride + u * stride)] = line[static_cast<std::size_t>(u)];
    }
  };
  // Rows first (neighbouring samples, starts w apart), then columns (samples w apart, neighbouring
  // starts). The transform separates, so this costs about n(w + h) terms instead of n². Neither
  // direction is scaled; the caller supplies the 1/n.
  along(w, 1, h, w);
  along(h, w, w, 1);
  return v;
}

TEST(WaveFocus, SeriesAgreesWithDirectTransforms) {
  struct TCase {
    long w, h;
    float start, end, step, voltage, sx, sy;
  };
  // The first series runs upwards through focus 0 in 21 sections, the second downwards from 500 to
  // −700 in 13, which covers a negative step.
  for (const TCase& c : {TCase{36, 33, -2000, 2000, 200, 300, 0.2f, 0.25f}, TCase{40, 16, 500, -700, -100, 100, 0.3f, 0.2f}}) {
    const long n = c.w * c.h;
    TImage wave(c.w, c.h, nullptr, 90.0f, ImageDataType::kComplex32);
    std::vector<std::complex<double>> psi(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) {
      // A reproducible rough wave: every frequency present.
      const double re = 1 + 0.3 * std::sin(0.7 * double(i) + 0.01 * double(i * i % 97));
      const double im = 0.3 * std::cos(1.3 * double(i) - 0.02 * double(i * i % 89));
      wave.Pixels()[2 * i] = static_cast<float>(re);
      wave.Pixels()[2 * i + 1] = static_cast<float>(im);
      // Reads the values back after their rounding to float, so both calculations start from
      // identical numbers and the input's rounding does not count as an error.
      psi[static_cast<std::size_t>(i)] = {double(wave.Pixels()[2 * i]), double(wave.Pixels()[2 * i + 1])};
    }
    auto series = PropagateExitWave(wave, c.start, c.end, c.step, c.voltage, c.sx, c.sy);
    auto intensity = PropagateSWaveModulusSquare(wave, c.start, c.end, c.step, c.voltage, c.sx, c.sy);
    const long sections = FocalSeriesSections(c.start, c.end, c.step);
    ASSERT_TRUE(series);
    ASSERT_TRUE(intensity);
    ASSERT_EQ(series->mData->mNz, sections);
    // The spectrum does not depend on the focus, so it is computed once; each section turns its
    // own copy.
    const std::vector<std::complex<double>> spectrum = DirectTransform(psi, c.w, c.h, -1);
    const double lambda = ElectronWavelength(c.voltage);
    double worst = 0, worstSquare = 0;
    for (long k = 0; k < sections; ++k) {
      // The foci are spread evenly with both ends included: in the first case section 1 lies at
      // −2000 + 4000/20 = −1800. The division needs at least two sections, which both cases have.
      const double focus = c.start + double(k) * (double(c.end) - c.start) / double(sections - 1);
      std::vector<std::complex<double>> turned(spectrum);
      for (long v = 0; v < c.h; ++v)
        for (long u = 0; u < c.w; ++u) {
          // Maps the index to a signed frequency: with w = 36, u = 18 stays 18 and u = 19 becomes
          // −17. The sign chosen at w/2 does not matter, because only squares enter the phase.
          const double qx = double(u <= c.w / 2 ? u : u - c.w) / (double(c.w) * c.sx);
          const double qy = double(v <= c.h / 2 ? v : v - c.h) / (double(c.h) * c.sy);
          // The modulus 1/n of the factor is the scaling of the inverse transform, joined here
          // with the phase of the focus shift.
          turned[static_cast<std::size_t>(u + v * c.w)] *=
              std::polar(1.0 / double(n), std::numbers::pi * lambda * focus * (qx * qx + qy * qy));
        }
      const std::vector<std::complex<double>> expected = DirectTransform(turned, c.w, c.h, +1);
      const float* got = series->mData->Section(k);
      const float* square = intensity->mData->Section(k);
      for (long i = 0; i < n; ++i) {
        const std::complex<double> e = expected[static_cast<std::size_t>(i)];
        worst = std::max(worst, std::abs(std::complex<double>(got[2 * i], got[2 * i + 1]) - e));
        // std::norm is already the squared modulus, so this is |ψ − 1|² without another squaring.
        worstSquare = std::max(worstSquare, std::fabs(square[i] - std::norm(e - 1.0)));
      }
    }
    EXPECT_LT(worst, 2e-5) << c.w << " × " << c.h;
    EXPECT_LT(worstSquare, 2e-5) << c.w << " × " << c.h;
  }
}

// The sections are shared out among as many workers as the process has cores; the values must not
// depend on that.
TEST(WaveFocus, SeriesIsTheSameOnOneCoreAndOnAll) {
  const TImage wave = TwoBeamWave(48, 30);
  auto many = PropagateExitWave(wave, -300, 300, 25, 200, 0.2f, 0.2f);
  auto manySquares = PropagateSWaveModulusSquare(wave, -300, 300, 25, 200, 0.2f, 0.2f);
  decltype(many) single;
  decltype(manySquares) singleSquares;
  // The results are declared outside the lambda so that they outlive it and can be compared with
  // the runs made before it.
  qrvs::test_support::OnOneThread([&] {
    single = PropagateExitWave(wave, -300, 300, 25, 200, 0.2f, 0.2f);
    singleSquares = PropagateSWaveModulusSquare(wave, -300, 300, 25, 200, 0.2f, 0.2f);
  });
  ASSERT_TRUE(many && manySquares);
  ASSERT_TRUE(single && singleSquares);
  // Equality is exact, with no tolerance: the number of threads may not change even the rounding
  // of a value.
  EXPECT_TRUE(std::equal(many->mData->mData, many->mData->mData + many->mData->FloatCount(), single->mData->mData));
  EXPECT_TRUE(std::equal(manySquares->mData->mData, manySquares->mData->mData + manySquares->mData->FloatCount(),
                         singleSquares->mData->mData));
}

// A ramp plate with an unset pixel on a wave of a few low beams: every pixel is the wave shifted by
// its own focus (to within the level spacing, a small phase at these frequencies), the unset
// pixel by the plate's mean; a plate of one value is a plain shift.
TEST(WaveFocus, FocusPlateGivesEachPixelItsOwnShift) {
  const long w = 32, h = 16;
  TImage wave(w, h, nullptr, 90.0f, ImageDataType::kComplex32);
  TImage ramp(w, h), flat(w, h);
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      const double a = 2 * std::numbers::pi * (3.0 * double(x) / double(w) + 2.0 * double(y) / double(h));
      wave.Pixels()[2 * (x + y * w)] = static_cast<float>(1 + 0.2 * std::cos(a));
      wave.Pixels()[2 * (x + y * w) + 1] = static_cast<float>(0.2 * std::sin(a));
      // The foci run from −300 at the first pixel to −300 + 620 + 45 = 365 at the last, so the
      // plate holds both signs.
      ramp.Pixels()[x + y * w] = static_cast<float>(-300 + 20 * x + 3 * y);
      flat.Pixels()[x + y * w] = 75;
    }
  ramp.Pixels()[7 + 5 * w] = NAN;
  double mean = 0;
  for (long i = 0; i < w * h; ++i)
    if (i != 7 + 5 * w) mean += ramp.Pixels()[i];
  // The mean leaves out the unset pixel in the sum and in the count, 511 of 512; adding the NaN
  // would turn the whole mean into NaN.
  mean /= double(w * h - 1);
  auto result = ApplyFocusPlate(&wave, &ramp, 300, 0.2f, 0.2f, false);
  ASSERT_TRUE(result);
  double worst = 0;
  for (long i = 0; i < w * h; ++i) {
    TImage shifted(wave);
    // Shifts the whole wave to the focus of pixel i and then compares that one pixel, which gives
    // a reference without any levels at the price of one full shift per pixel.
    ShiftWaveFocus(&shifted, std::isfinite(ramp.Pixels()[i]) ? ramp.Pixels()[i] : float(mean), 300, 0.2f, 0.2f);
    worst = std::max({worst, double(std::fabs(result->Pixels()[2 * i] - shifted.Pixels()[2 * i])),
                      double(std::fabs(result->Pixels()[2 * i + 1] - shifted.Pixels()[2 * i + 1]))});
  }
  // The beam has q² = 0.469² + 0.625² ≈ 0.61 1/Å², so at 300 kV its phase turns by πλq² ≈ 0.038
  // radians per Å. With its amplitude of 0.2, the limit allows a focus error of about 0.7 Å.
  EXPECT_LT(worst, 5e-3);
  EXPECT_GT(worst, 0.0);  // the levels are steps, not each pixel's own focus
  // A plate of one value needs no stepping between levels, so the limit can be 1e-5 here instead
  // of 5e-3.
  auto plain = ApplyFocusPlate(&wave, &flat, 300, 0.2f, 0.2f, false);
  ASSERT_TRUE(plain);
  TImage shifted(wave);
  ShiftWaveFocus(&shifted, 75, 300, 0.2f, 0.2f);
  for (long i = 0; i < 2 * w * h; ++i) ASSERT_NEAR(plain->Pixels()[i], shifted.Pixels()[i], 1e-5) << i;
}

TEST(WaveFocus, RefusedSeries) {
  const TImage wave = TwoBeamWave(8, 8);
  // A refusal is a null result. In turn: a zero step between different foci, a step away from the
  // end, a zero sampling, and below a real image in place of a wave.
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
    // Must hold before the copy below, which writes in.size() floats into a wave with room for 2w²
    // of them.
    ASSERT_EQ(in.size(), size_t(2 * c.w * c.w));
    ASSERT_EQ(out.size(), in.size());
    TImage wave(c.w, c.w, nullptr, 90.0f, ImageDataType::kComplex32);
    std::copy(in.begin(), in.end(), wave.Pixels());
    ASSERT_TRUE(ShiftWaveFocus(&wave, 150.0f, c.voltage, c.sx, c.sy));
    double worst = 0;
    // Real and imaginary parts are compared as separate floats, so the limit applies to each part
    // and not to the complex distance.
    for (size_t i = 0; i < in.size(); ++i) worst = std::max(worst, double(std::fabs(wave.Pixels()[i] - out[i])));
    EXPECT_LT(worst, 1e-5) << c.w;
  }
}
