// The transport-of-intensity exit wave on the fixture wave of tools/make_tie_fixtures.py: its
// starting waves, the sweep of the refinement, the exit-wave filter in closed form and the
// non-linear amplitude correction.

#include "reconstruction/TIEExitWave.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "numeric/ElectronConstants.h"
#include "numeric/KeptWorkspaces.h"
#include "reconstruction/ReconstructionHooks.h"
#include "reconstruction/TIERecord.h"
#include "reconstruction/TransferKernels.h"
#include "specimen/TMicroscope.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <fstream>
#include <numbers>

namespace tie_exit_wave_test {

using Cf = std::complex<float>;
const std::filesystem::path kDir = std::filesystem::path(QRVS_TEST_DATA_DIR) / "reconstruction";

// Expects a headerless 64 × 64 float file, 16384 bytes in the byte order of the machine. A missing
// or short file leaves the stream not good, which fails the test but still returns the array, so
// later checks in the same test may fail as a consequence.
TArray Read(const std::string& name) {
  TArray a(64, 64);
  std::ifstream in(kDir / name, std::ios::binary);
  in.read(reinterpret_cast<char*>(a.mData), 64 * 64 * sizeof(float));
  EXPECT_TRUE(in.good()) << name;
  return a;
}

// Complex arrays hold real and imaginary parts side by side, so pixel i sits at floats 2i and 2i +
// 1: pixel 3 is floats 6 and 7. Only valid for complex arrays, and the index is not checked.
Cf At(const TArray& a, long i) { return {a.mData[2 * i], a.mData[2 * i + 1]}; }

// Intensities and foci are paired by index: tie_1 belongs to −100 Å, tie_2 to 0 and tie_3 to 100
// Å. Changing the order of one list without the other breaks the physics of every test that uses
// both.
class TIEExitWaveTest : public testing::Test {
protected:
  void SetUp() override {
    for (const char* name : {"tie_1.f32", "tie_2.f32", "tie_3.f32"}) mIntensities.push_back(Read(name));
    mImaging.wavelength = float(ElectronWavelength(300));
    mImaging.sampling = 0.5f;
    // With 0.5 Å pixels the largest frequency along an axis is 1/Å and about 1.41/Å in the corner,
    // so an aperture of 5/Å cuts nothing. Tests that need a cut lower it in a copy.
    mImaging.aperture = 5;
  }
  qrvs::test_support::CapturedMessages mCaptured;
  std::vector<TArray> mIntensities;
  std::vector<float> mFocus{-100, 0, 100};
  TTIEImaging mImaging;
};

// A starting phase comes from a wave and its two neighbours in focus, so with three images the
// middle wave is the one checked, and the first stays empty.
TEST_F(TIEExitWaveTest, StartingWaveCarriesThePhaseInRadians) {
  const std::vector<TArray> waves = ComputeImagePlanePhases(mIntensities, mFocus, mImaging.wavelength, 0.5f, 0.001f);
  ASSERT_EQ(waves.size(), 3u);
  EXPECT_TRUE(waves[0].IsEmpty());
  const TArray truth = Read("tie_phase.f32");
  double mp = 0, mt = 0;
  // The phase is determined only up to a constant, so both means are taken off before comparing.
  // The argument is used without unwrapping, which holds only while the phase stays inside ±π.
  for (long i = 0; i < 4096; ++i) mp += std::arg(At(waves[1], i)), mt += truth.mData[i];
  double e = 0, s = 0;
  for (long i = 0; i < 4096; ++i) {
    const double t = truth.mData[i] - mt / 4096, d = std::arg(At(waves[1], i)) - mp / 4096 - t;
    e += d * d, s += t * t;
    // The modulus is fixed by the measurement: the square root of the intensity at the same focus.
    ASSERT_NEAR(std::abs(At(waves[1], i)), std::sqrt(mIntensities[1].mData[i]), 1e-5);
  }
  // Relative error: RMS of the difference over RMS of the true phase, so 0.2 allows a fifth of the
  // phase contrast.
  EXPECT_LT(std::sqrt(e / s), 0.2);
  EXPECT_EQ(mCaptured.statuses.front(), "Computing starting image #1");
  // Two images against three foci give an empty result.
  std::vector<TArray> two;
  two.push_back(mIntensities[0]);
  two.push_back(mIntensities[1]);
  EXPECT_TRUE(ComputeImagePlanePhases(two, mFocus, mImaging.wavelength, 0.5f, 0.001f).empty());
}

// The forward pass visits all waves, the backward pass leaves out both ends. Three waves give 1,
// 2, 3 and then 2; two waves have nothing between the ends and so no (−) step.
TEST_F(TIEExitWaveTest, SweepOrderAndItsStatusTexts) {
  struct Case {
    int n;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {2, {"Iteration #1 (+) for wave #1", "Iteration #1 (+) for wave #2"}},
      {3, {"Iteration #1 (+) for wave #1", "Iteration #1 (+) for wave #2", "Iteration #1 (+) for wave #3",
           "Iteration #1 (-) for wave #2"}},
  };
  for (const Case& c : cases) {
    std::vector<TArray> intensities, waves;
    for (int k = 0; k < c.n; ++k) {
      intensities.push_back(mIntensities[std::size_t(k)]);
      // The waves are just the intensities turned complex. Their values do not matter here, since
      // only the order of the status texts is compared.
      waves.push_back(TArray::ComplexCopy(mIntensities[std::size_t(k)]));
    }
    // The whole list is compared, so texts left from the previous case would make this one fail.
    mCaptured.statuses.clear();
    // The case of two waves still passes three foci, and the call accepts the surplus entry.
    ASSERT_TRUE(ComputeOptimumImageWaves(intensities, waves, mFocus, mImaging, 1));
    EXPECT_EQ(mCaptured.statuses, c.order);
  }
  // One wave for three intensities is refused with false.
  std::vector<TArray> one{TArray::ComplexCopy(mIntensities[0])};
  EXPECT_FALSE(ComputeOptimumImageWaves(mIntensities, one, mFocus, mImaging, 1));
}

TEST_F(TIEExitWaveTest, EqualFociGiveThePhaseOfTheFilteredMean) {
  // Three waves at one focus, an aperture of 0.6/Å: every wave takes the phase of the
  // aperture-filtered mean, its modulus kept.
  std::vector<TArray> waves;
  for (int k = 0; k < 3; ++k) {
    TArray w(64, 64, kComplexArray);
    for (long i = 0; i < 4096; ++i) {
      // Moduli are 1, 1.1 and 1.2, and the phase runs from 0 to 1.26 rad. As 64 is also the row
      // length, the phase depends on the column alone: for k = 0, column 22 gives 66 % 64 = 2 and
      // so 0.04 rad.
      const Cf z = std::polar(1.0f + 0.1f * k, 0.02f * float((i * (k + 3)) % 64));
      w.mData[2 * i] = z.real(), w.mData[2 * i + 1] = z.imag();
    }
    waves.push_back(std::move(w));
  }
  TTIEImaging imaging = mImaging;
  imaging.aperture = 0.6f;
  // The refinement overwrites its waves in place, so the inputs are copied first for the
  // calculation by hand below.
  std::vector<TArray> before = waves;
  std::vector<TArray> intensities;
  for (const TArray& w : waves) {
    TArray a(64, 64);
    for (long i = 0; i < 4096; ++i) a.mData[i] = std::norm(At(w, i));
    intensities.push_back(std::move(a));
  }
  // Even with 0 iterations the call does a starting step that gives wave 0 its phase. That is why
  // the reference is built from wave 1 as it was before the call.
  ASSERT_TRUE(ComputeOptimumImageWaves(intensities, waves, {0, 0, 0}, imaging, 0));
  // Wave 0 from wave 1 propagated over 0 Å: the phase of wave 1 through the aperture.
  TArray filtered(before[1]);
  filtered.FFT();
  const TArray q2 = QSquaredImage(64, 64, 0.5f);
  // The 1 × 1 array is a placeholder: the propagation call gives p the size of the grid, and it is
  // read as a complex array of 4096 pixels afterwards.
  TArray aperture(64, 64), p(1, 1);
  // The frequencies are stored squared, so the limit is 0.6² = 0.36, the edge included.
  for (long i = 0; i < 4096; ++i) aperture.mData[i] = q2.mData[i] <= 0.36f ? 1.0f : 0.0f;
  PropagateImageWave(0, imaging.wavelength, q2, aperture, p);
  for (long i = 0; i < 4096; ++i) {
    const Cf z = At(filtered, i) * At(p, i);
    filtered.mData[2 * i] = z.real(), filtered.mData[2 * i + 1] = z.imag();
  }
  filtered.IFFT(true, true);
  // A step of 13 shares no factor with the row length of 64, so the samples still reach all
  // columns.
  for (long i = 0; i < 4096; i += 13) {
    ASSERT_NEAR(std::abs(At(waves[0], i)), 1.0, 1e-5);
    // The remainder brings the difference into ±π. Without it, phases of 3.14 and −3.14 would
    // count as 6.28 apart although they are almost equal.
    ASSERT_NEAR(std::remainder(std::arg(At(waves[0], i)) - std::arg(At(filtered, i)), 2 * std::numbers::pi), 0, 1e-4);
  }
}

TEST_F(TIEExitWaveTest, SweepThroughAnAnnularApertureMatchesTheFilteredSums) {
  // Three waves at one focus and an aperture between 0.3/Å and 0.6/Å: a sweep visits waves 0, 1,
  // 2 and 1, and each takes the phase of the annulus-filtered sum of the waves as they stand.
  // Pixels inside and outside the ring alternate along the rows, so every stretch of the ring
  // (and every gap) is checked.
  std::vector<TArray> waves, intensities;
  for (int k = 0; k < 3; ++k) {
    TArray w(64, 64, kComplexArray), a(64, 64);
    for (long i = 0; i < 4096; ++i) {
      // The second term adds a phase that changes from row to row, so the spectrum is not confined
      // to one axis as it would be with the first term alone.
      const Cf z = std::polar(1.0f + 0.1f * k, 0.02f * float((i * (k + 3)) % 64) + 0.3f * float((i / 64) % 5));
      w.mData[2 * i] = z.real(), w.mData[2 * i + 1] = z.imag();
      // The intensities are those of the waves themselves, so a sweep leaves each modulus as it
      // was and changes only phases.
      a.mData[i] = std::norm(z);
    }
    waves.push_back(std::move(w));
    intensities.push_back(std::move(a));
  }
  TTIEImaging imaging = mImaging;
  imaging.innerAperture = 0.3f;
  imaging.aperture = 0.6f;
  const std::vector<float> focus{0, 0, 0};
  // The call with 0 iterations performs just the starting step. The second call repeats that step
  // and adds one sweep, so the loop below has to replay only the sweep.
  std::vector<TArray> expected = waves;
  ASSERT_TRUE(ComputeOptimumImageWaves(intensities, expected, focus, imaging, 0));
  ASSERT_TRUE(ComputeOptimumImageWaves(intensities, waves, focus, imaging, 1));
  const TArray q2 = QSquaredImage(64, 64, 0.5f);
  TArray aperture(64, 64), p(1, 1);
  // The limits are 0.3² and 0.6². Frequencies are 1/32 Å⁻¹ apart, so along an axis from the origin
  // the ring holds steps 10 (q² = 0.098) to 19 (0.353), while 9 (0.079) and 20 (0.391) fall
  // outside.
  for (long i = 0; i < 4096; ++i) aperture.mData[i] = 0.09f <= q2.mData[i] && q2.mData[i] <= 0.36f ? 1.0f : 0.0f;
  PropagateImageWave(0, imaging.wavelength, q2, aperture, p);
  // Each visit sums the waves including those already updated in this sweep, so the order is part
  // of the result: the second visit to wave 1 sees the new waves 0 and 2.
  for (const long m : {0L, 1L, 2L, 1L}) {
    TArray sum(64, 64, kComplexArray);
    for (const TArray& w : expected) {
      TArray t(w);
      t.FFT();
      for (long i = 0; i < 4096; ++i) {
        const Cf z = At(sum, i) + At(t, i) * At(p, i);
        sum.mData[2 * i] = z.real(), sum.mData[2 * i + 1] = z.imag();
      }
    }
    sum.IFFT(true, true);
    TArray& w = expected[std::size_t(m)];
    for (long i = 0; i < 4096; ++i) {
      // Only the argument of the sum is used, so it need not be divided by the number of waves.
      const Cf z = std::polar(std::abs(At(w, i)), std::arg(At(sum, i)));
      w.mData[2 * i] = z.real(), w.mData[2 * i + 1] = z.imag();
    }
  }
  // Comparing complex values tests modulus and phase together and needs no care for phase wraps.
  for (long k = 0; k < 3; ++k)
    for (long i = 0; i < 4096; ++i)
      ASSERT_NEAR(std::abs(At(waves[std::size_t(k)], i) - At(expected[std::size_t(k)], i)), 0, 2e-4) << k << " " << i;
}

TEST_F(TIEExitWaveTest, RefinedWavesFormImagesNearerTheSeries) {
  // The mismatch of the images the exit wave forms at the three foci against the series.
  mImaging.epsilon = 1e-6f;
  // Runs the whole chain, starting phases, refinement and exit wave, then propagates the exit wave
  // back to each focus and sums the squared intensity differences. Each call builds its own waves,
  // so the two runs do not influence each other.
  const auto mismatch = [&](int iterations) {
    std::vector<TArray> waves = ComputeImagePlanePhases(mIntensities, mFocus, mImaging.wavelength, 0.5f, 0.001f);
    EXPECT_TRUE(ComputeOptimumImageWaves(mIntensities, waves, mFocus, mImaging, iterations));
    const TArray exit = ComputeReconstructedExitWaveFunction(waves, mFocus, mImaging);
    const TArray q2 = QSquaredImage(64, 64, 0.5f);
    TArray ones(64, 64);
    ones = 1.0f;
    double sum = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      // The transform works in place, so each focus starts from a fresh copy of the exit wave.
      TArray p(1, 1), image(exit);
      PropagateImageWave(mFocus[k], mImaging.wavelength, q2, ones, p);
      image.FFT();
      for (long i = 0; i < 4096; ++i) {
        const Cf z = At(image, i) * At(p, i);
        image.mData[2 * i] = z.real(), image.mData[2 * i + 1] = z.imag();
      }
      image.IFFT(true, true);
      for (long i = 0; i < 4096; ++i) sum += std::pow(std::norm(At(image, i)) - mIntensities[k].mData[i], 2);
    }
    return sum;
  };
  // Zero iterations give the baseline with only the starting step. Three sweeps must bring the
  // mismatch down by more than 3 %.
  const double refined = mismatch(3), started = mismatch(0);
  EXPECT_LT(refined, 0.97 * started);
}

// With a single wave the filter is conj(H) / (|H|² + ε). Without envelopes or a cutting aperture
// |H| is 1, which leaves conj(H) / 1.01 for the default ε of 0.01.
TEST_F(TIEExitWaveTest, OneWaveExitWaveIsTheConjugateFilterOverOnePlusEpsilon) {
  TArray wave = TArray::ComplexCopy(mIntensities[1]);
  TTIEImaging imaging = mImaging;
  imaging.aberrations.csA = 1.0e7;
  // Far above any frequency on the grid, to match the array of ones used as the aperture in the
  // expected result.
  imaging.aperture = 100;
  const TArray exit = ComputeReconstructedExitWaveFunction({wave}, {-300}, imaging);
  TArray expected(wave);
  expected.FFT();
  const TArray q2 = QSquaredImage(64, 64, 0.5f);
  TArray p1(1, 1), p0(1, 1), e(1, 1), b2(1, 1), b1(1, 1), b0(1, 1), ones(64, 64), h(1, 1);
  ones = 1.0f;
  // Fills the coefficients that do not depend on focus; the transfer function for −300 Å is then
  // formed from them, so this call has to come first.
  FillTransferCoefficients(q2, imaging.wavelength, float(imaging.aberrations.csA), 0, 0, 0, p1, p0, e, b2, b1, b0);
  ComputeTIECTF({&p1, &p0, &e, &b2, &b1, &b0, &ones}, -300, h);
  for (long i = 0; i < 4096; ++i) {
    const Cf z = std::conj(At(h, i)) * At(expected, i) / 1.01f;
    expected.mData[2 * i] = z.real(), expected.mData[2 * i + 1] = z.imag();
  }
  expected.IFFT(true, true);
  for (long i = 0; i < 4096; ++i) ASSERT_NEAR(std::abs(At(exit, i) - At(expected, i)), 0, 1e-4) << i;
}

TEST_F(TIEExitWaveTest, NonLinearAmplitude) {
  TArray q(64, 64);
  for (long i = 0; i < 4096; ++i) q.mData[i] = 0.01f * float(i % 7);
  TArray measured(64, 64);
  // Amplitudes from 1.0 to 1.4, repeating every five pixels: pixel 3 holds 1.3 and pixel 9 holds
  // 1.4.
  for (long i = 0; i < 4096; ++i) measured.mData[i] = 1.0f + 0.1f * float(i % 5);
  TArray wave(64, 64, kComplexArray);
  for (long i = 0; i < 4096; ++i) {
    // Pixel 9 has no phase to keep, which exercises the branch for modulus 0.
    const Cf z = i == 9 ? Cf(0, 0) : std::polar(0.8f, 0.3f);
    wave.mData[2 * i] = z.real(), wave.mData[2 * i + 1] = z.imag();
  }
  // n = 0: the modulus becomes |E|, the phase stays; a wave of modulus 0 becomes real.
  TArray w0(wave);
  CalculateNonLinearAmplitude(0, 1, 1, q, measured, w0);
  EXPECT_NEAR(std::abs(At(w0, 3)), measured.mData[3], 1e-5);
  EXPECT_NEAR(std::arg(At(w0, 3)), 0.3f, 1e-5);
  EXPECT_EQ(At(w0, 9), Cf(measured.mData[9], 0));
  // n = 1: c₁ = k² = π² (a = b = 1); with Q = 0.1 the term is k² (0.01 Re W)².
  TArray flat(64, 64);
  // A constant Q makes the expected term the same simple product at every ordinary pixel, so it
  // can be written in closed form.
  flat = 0.1f;
  TArray w2(wave);
  CalculateNonLinearAmplitude(1, 1, 1, flat, measured, w2);
  // The term is 9.87 · 0.00764² ≈ 0.000576, so pixel 3 goes from 1.3 to about 1.29978. That change
  // of 0.0002 is far above the tolerance of 1e-6.
  const double term = std::numbers::pi * std::numbers::pi * std::pow(0.01 * 0.8 * std::cos(0.3), 2);
  EXPECT_NEAR(std::abs(At(w2, 3)), std::sqrt(measured.mData[3] * measured.mData[3] - term), 1e-6);
  // n = 1 with a large k: the term exceeds the intensity and the modulus is floored at 0.
  TArray w1(wave);
  CalculateNonLinearAmplitude(1, 1000, 1, q, measured, w1);
  long floored = 0;
  for (long i = 0; i < 4096; ++i) {
    // The square root of a negative difference would be NaN, so finite values show that the floor
    // is applied before the root.
    ASSERT_TRUE(std::isfinite(w1.mData[2 * i]) && std::isfinite(w1.mData[2 * i + 1]));
    ASSERT_LE(std::abs(At(w1, i)), measured.mData[i] + 1e-5);
    if (std::abs(At(w1, i)) == 0) ++floored;
  }
  // Makes sure that the floor was really reached; otherwise the checks in the loop would pass
  // without testing it.
  EXPECT_GT(floored, 0);
}

TEST_F(TIEExitWaveTest, RunShowsTheExitWave) {
  std::vector<std::unique_ptr<TImage>> shown;
  std::vector<std::string> iterationCalls;
  TReconstructionHooks host;
  host.showImage = [&shown](std::unique_ptr<TImage> image) { shown.push_back(std::move(image)); };
  host.showIterationImage = [&iterationCalls](int slot, std::unique_ptr<TImage> image, std::string_view text, int left,
                                              int top, float zoom) {
    // One line per call: slot, text, position and zoom, then the width if there is an image. A
    // call with neither text nor image therefore shows two spaces after the slot and no width.
    iterationCalls.push_back(std::to_string(slot) + " " + std::string(text) + " " + std::to_string(left) + "," +
                             std::to_string(top) + " " + std::to_string(zoom) +
                             (image ? " " + std::to_string(image->mWidth) : ""));
  };
  // The callbacks refer to local variables of this test, so the previous hooks have to be back in
  // place before it returns.
  const TReconstructionHooks previous = InstallReconstructionHooks(host);
  TIERecord record;
  record.folderPath = kDir.string();
  record.baseName = "tie_";
  record.extension = ".f32";
  record.firstNumber = 1;
  record.fileFormat = SourceFileFormat::kRaw;
  record.imageWidth = record.imageHeight = 64;
  record.dataType = ImageDataType::kFloat32;
  record.sampling = 0.5f;
  record.microscope.SetVoltage(300);
  // Without spherical aberration, focus spread and convergence the transfer function has no
  // envelopes and reduces to the focus term checked below.
  record.microscope.mCsA = 0;
  record.microscope.mFocusSpread = 0;
  record.microscope.mConvergenceRad = 0;
  record.microscope.mAperture = 5;
  record.microscope.mFocus = -100;
  record.microscope.mFocusStep = 100;
  // Has to follow the focus and its step, because it derives the focus of each image from them:
  // −100, 0 and 100 Å. It also sets the number of images to 3.
  record.allocateArrays(3);
  record.imagesAreSimulated = true;
  record.alignImages = false;
  record.numberOfIterations = 2;
  const auto names = [&shown] {
    std::vector<std::string> result;
    for (const auto& image : shown) result.push_back(image->mName);
    return result;
  };
  TIEReconstructExitWaveFunction(record);
  EXPECT_EQ(names(), std::vector<std::string>{"Exit Wave"});
  EXPECT_TRUE(shown[0]->mIsComplex);
  EXPECT_TRUE(iterationCalls.empty());

  // Everything the record can ask to see, in the order it comes.
  shown.clear();
  record.showIntermediateImages = record.showCTFImages = record.showIterationImages = true;
  TIEReconstructExitWaveFunction(record);
  EXPECT_EQ(names(), (std::vector<std::string>{"StartIW1", "OptimumIW0", "OptimumIW1", "OptimumIW2", "CTF -100Å",
                                               "CTF 0Å", "CTF 100Å", "Exit Wave"}));
  EXPECT_EQ(iterationCalls, (std::vector<std::string>{"-1  0,0 1.000000", "0 Amplitude Iteration #1 130,90 1.000000 64",
                                                      "1 Phase Iteration #1 204,90 1.000000 64",
                                                      "0 Amplitude Iteration #2 130,90 1.000000 64",
                                                      "1 Phase Iteration #2 204,90 1.000000 64"}));
  // −Im H = sin(πλz q²) without envelopes: at q = 1/32 Å⁻¹ and z = 100 Å, 0.006041.
  const TImage& ctf = *shown[6];
  EXPECT_FALSE(ctf.mIsComplex);
  EXPECT_FLOAT_EQ(ctf.Pixels()[0], 0.0f);
  EXPECT_NEAR(ctf.Pixels()[1], std::sin(std::numbers::pi * ElectronWavelength(300) * 100 / 1024), 1e-6);
  // The sine is odd in focus, so the curve at −100 Å is the one at 100 Å with its sign changed.
  EXPECT_NEAR(shown[4]->Pixels()[1], -ctf.Pixels()[1], 1e-6);

  // No sweeps: the starting waves and no exit wave.
  shown.clear();
  // The display flags are still set, so the starting wave appears, and the run still ends with the
  // status Finished.
  record.numberOfIterations = 0;
  TIEReconstructExitWaveFunction(record);
  EXPECT_EQ(names(), std::vector<std::string>{"StartIW1"});
  EXPECT_EQ(mCaptured.statuses.back(), "Finished");

  InstallReconstructionHooks(previous);
  record.numberOfImages = 2;
  TIEReconstructExitWaveFunction(record);
  EXPECT_EQ(mCaptured.messages.back(), "The transport of intensity needs a series of at least three images");
}


// The refinement's work arrays are kept between calls of one size: a call after one on another
// series gives the bits of a call that starts with nothing kept.
TEST_F(TIEExitWaveTest, CallAfterAnotherSeriesGivesTheBitsOfAFreshCall) {
  std::vector<TArray> other;
  for (const TArray& a : mIntensities) {
    TArray b(a);
    // Changes the values but not the size, so the next call of 64 × 64 reuses the kept arrays with
    // foreign contents in them.
    for (long i = 0; i < b.mCount; ++i) b.mData[i] = 2.0f + std::sin(0.37f * float(i)) * b.mData[i];
    other.push_back(std::move(b));
  }
  const auto refined = [&](const std::vector<TArray>& intensities, const std::vector<float>& focus) {
    std::vector<TArray> waves = ComputeImagePlanePhases(intensities, focus, mImaging.wavelength, 0.5f, 0.001f);
    EXPECT_TRUE(ComputeOptimumImageWaves(intensities, waves, focus, mImaging, 2));
    return waves;
  };
  refined(other, {-60, 10, 90});
  // If nothing were kept, the comparison below would hold trivially and prove nothing.
  EXPECT_GT(numeric::KeptWorkspaceBytes(), 0u);
  const std::vector<TArray> after = refined(mIntensities, mFocus);
  // Drops the kept arrays, so the following call has to build them anew.
  numeric::ReleaseKeptWorkspaces();
  const std::vector<TArray> fresh = refined(mIntensities, mFocus);
  ASSERT_EQ(after.size(), fresh.size());
  // Compares all 32768 bytes of each wave, so even a difference in the last bit, or between 0 and
  // −0, counts.
  for (std::size_t k = 0; k < after.size(); ++k)
    EXPECT_EQ(std::memcmp(after[k].mData, fresh[k].mData, 2 * 4096 * sizeof(float)), 0) << k;
}

}  // namespace tie_exit_wave_test
