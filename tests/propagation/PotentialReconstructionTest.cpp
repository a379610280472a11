// The projected potential refitted from the numpy exit wave of five identical gratings, and the
// rules that end a fit.
#include "propagation/PotentialReconstruction.h"
#include "numeric/ElectronConstants.h"
#include "propagation/TPotentialReconstructionRecord.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "numeric/KeptWorkspaces.h"

#include "PropagationFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr long kW = 40, kH = 36;

TImage GratingWave() {
  const std::vector<float> v = ReadPropagationFixture("grating_wave_40x36.f32");
  EXPECT_EQ(v.size(), std::size_t(2 * kW * kH));
  return TImage(kW, kH, v.data(), 90.0f, ImageDataType::kComplex32);
}

double Correlation(const float* a, const float* b, long n) {
  double ma = 0, mb = 0;
  for (long i = 0; i < n; ++i) ma += a[i], mb += b[i];
  ma /= n, mb /= n;
  double sab = 0, saa = 0, sbb = 0;
  for (long i = 0; i < n; ++i) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
  }
  return sab / std::sqrt(saa * sbb);
}

// 20 Å of 4 Å slices, 300 kV, 0.25 Å pixels: the conditions the wave was made in.
void Conditions(TPotentialReconstructionRecord& r) {
  r.minThickness = r.maxThickness = 20;
  r.sliceThickness = 4;
  r.voltage = 300;
  r.calibration = 0.25f;
  r.maxResolution = 2;
  r.showPotential = false;
}

class PotentialReconstructionTest : public testing::Test {
protected:
  qrvs::test_support::CapturedMessages mCaptured;
};

}  // namespace


TEST_F(PotentialReconstructionTest, RefitsThePotentialOfFiveIdenticalSlices) {
  const TImage wave = GratingWave();
  const std::vector<float> truth = ReadPropagationFixture("grating_potential_40x36.f32");
  TPotentialReconstructionRecord r;
  Conditions(r);
  r.maxIterations = 200;
  r.minChange = 0.001f;
  // Large weights keep the misfit above the stop at 1 until the fit is close.
  r.weightExitWave = r.weightPlaneWave = 1e4f;
  r.showProgress = true;
  std::vector<std::string> shown;
  r.showPotential = true;
  const TPotentialReconstructionResult result = RunPotentialReconstruction(
      wave, r, nullptr, {{20, 18}, {2, 2}}, [&](const TImage& image) { shown.push_back(image.mName); });
  ASSERT_TRUE(result.error.empty()) << result.error;
  ASSERT_EQ(result.potentials.size(), 1u);
  const TImage& potential = *result.potentials[0];
  EXPECT_EQ(potential.mName, "Optimum Potential for 5 slices");
  EXPECT_EQ(potential.mCalibrationUnit, CalibrationUnit::kAngstrom);
  EXPECT_FLOAT_EQ(potential.mXScale, 0.25f);
  EXPECT_GT(Correlation(potential.Pixels(), truth.data(), kW * kH), 0.99) << mCaptured.reported.substr(mCaptured.reported.size() > 3000 ? mCaptured.reported.size() - 3000 : 0);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), "Current Potential");
  ASSERT_NE(result.progress, nullptr);
  // The misfit never ends above where it started.
  const float* chi = result.progress->Pixels();
  const long iterations = result.progress->mWidth;
  EXPECT_LT(chi[iterations - 1], chi[0]);
  EXPECT_NE(mCaptured.reported.find(" *** Starting Potential Reconstruction ***"), std::string::npos);
  EXPECT_NE(mCaptured.reported.find("Finished !\n"), std::string::npos);
}

// The forward model of the fit against a multislice written out here with direct discrete
// Fourier transforms: a plane wave through n slices of the grating e^{iσΔzV} of the given start
// potential, each followed by the Fresnel propagator e^{−iπλΔz g²} inside the aperture g < 1.5
// 1/Å. One iteration makes no step, so the saved exit wave is that of the start grating.
TEST_F(PotentialReconstructionTest, ForwardWaveIsTheMultisliceOfTheStartGrating) {
  const long w = 12, h = 10, slices = 3;
  const double q = 0.25, dz = 4, gMax = 1.5;
  // No frequency lies within 4 % of the aperture's edge: (k/3)² + (0.4 l)² against 2.25 1/Å².
  TImage start(w, h);
  std::vector<double> v(std::size_t(w * h));
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      v[std::size_t(y * w + x)] = 12 + 9 * std::sin(2 * std::numbers::pi * (2.0 * x / w + 1.0 * y / h)) +
                                  6 * std::cos(2 * std::numbers::pi * (5.0 * x / w - 4.0 * y / h)) + 0.37 * double((x * 7 + y * 3) % 5);
      start.mData->mData[y * w + x] = float(v[std::size_t(y * w + x)]);
    }
  start.mData->ResetStatistics();
  std::vector<float> values(std::size_t(2 * w * h), 1.0f);
  for (std::size_t i = 1; i < values.size(); i += 2) values[i] = 0.0f;
  const TImage wave(w, h, values.data(), 90.0f, ImageDataType::kComplex32);
  TPotentialReconstructionRecord r;
  Conditions(r);
  r.minThickness = r.maxThickness = float(slices * dz);
  r.calibration = float(q);
  r.maxResolution = float(gMax);
  r.maxIterations = 1;
  r.saveExitWaves = true;
  r.startPotential = kPotentialFromImage;
  const TPotentialReconstructionResult result = RunPotentialReconstruction(wave, r, &start, {});
  ASSERT_TRUE(result.error.empty()) << result.error;
  ASSERT_EQ(result.exitWaves.size(), 1u);

  using cd = std::complex<double>;
  const double lambda = ElectronWavelength(300);  // [Å]
  const double sdz = InteractionConstant(float(lambda)) * dz;
  auto dft = [&](const std::vector<cd>& in, int sign) {
    std::vector<cd> out(in.size());
    for (long l = 0; l < h; ++l)
      for (long k = 0; k < w; ++k) {
        cd sum = 0;
        for (long y = 0; y < h; ++y)
          for (long x = 0; x < w; ++x)
            sum += in[std::size_t(y * w + x)] *
                   std::polar(1.0, sign * 2 * std::numbers::pi * (double(k * x) / w + double(l * y) / h));
        out[std::size_t(l * w + k)] = sign > 0 ? sum / double(w * h) : sum;
      }
    return out;
  };
  std::vector<cd> o(std::size_t(w * h), 1.0);
  long cut = 0;
  for (long j = 0; j < slices; ++j) {
    for (std::size_t e = 0; e < o.size(); ++e) o[e] *= std::polar(1.0, sdz * v[e]);
    std::vector<cd> spectrum = dft(o, -1);
    for (long l = 0; l < h; ++l)
      for (long k = 0; k < w; ++k) {
        const double gx = double(k < w / 2 ? k : k - w) / (w * q), gy = double(l < h / 2 ? l : l - h) / (h * q);
        const double g2 = gx * gx + gy * gy;
        cd& s = spectrum[std::size_t(l * w + k)];
        if (g2 < gMax * gMax) {
          s *= std::polar(1.0, -std::numbers::pi * lambda * dz * g2);
        } else {
          cut += std::abs(s) > 1e-3;
          s = 0;
        }
      }
    o = dft(spectrum, 1);
  }
  EXPECT_GT(cut, 0);  // the aperture takes part
  const float* got = result.exitWaves[0]->Pixels();
  double worst = 0;
  for (std::size_t e = 0; e < o.size(); ++e) worst = std::max(worst, std::abs(cd(got[2 * e], got[2 * e + 1]) - o[e]));
  EXPECT_LT(worst, 2e-5);
  // The start potential comes back as the fit's potential when no step improved it.
  for (long i = 0; i < w * h; ++i) ASSERT_EQ(result.potentials[0]->Pixels()[i], start.mData->mData[i]);
}

// A uniform phase object: the wave e^{iφ} is made by n slices of potential φ/(nσΔz), the start
// taken from the phase for each slice count. That grating already fits by either criterion alone
// (the forward wave is ψ, the wave carried back is the plane wave), so each count stops after
// its first iteration with the start potential. A negative phase counts as 0, and the grating,
// held to phases in [0, π], stays there.
TEST_F(PotentialReconstructionTest, StartFromThePhaseIsThePotentialOfAUniformPhaseObject) {
  const long w = 16, h = 12;
  for (const double phase : {0.6, -0.4}) {
    std::vector<float> values;
    for (long i = 0; i < w * h; ++i) values.insert(values.end(), {float(std::cos(phase)), float(std::sin(phase))});
    const TImage wave(w, h, values.data(), 90.0f, ImageDataType::kComplex32);
    for (const bool exitWaveCriterion : {true, false}) {
      SCOPED_TRACE(testing::Message() << phase << (exitWaveCriterion ? " exit wave" : " plane wave"));
      TPotentialReconstructionRecord r;
      Conditions(r);
      r.minThickness = 8, r.maxThickness = 16;  // 2 to 4 slices of 4 Å
      r.startPotential = kPotentialFromPhase;
      r.useExitWave = exitWaveCriterion;
      r.usePlaneWave = !exitWaveCriterion;
      r.weightExitWave = r.weightPlaneWave = 1e4f;
      r.maxIterations = 20;
      r.showProgress = true;
      const TPotentialReconstructionResult result = RunPotentialReconstruction(wave, r, nullptr, {});
      ASSERT_EQ(result.potentials.size(), 3u);
      ASSERT_NE(result.progress, nullptr);
      if (phase > 0) {
        EXPECT_EQ(result.progress->mWidth, 1);
      }
      const double sigma = InteractionConstant(0.0196865f);
      for (long n = 2; n <= 4; ++n) {
        const double expected = std::max(0.0, phase) / (double(n) * sigma * 4);
        const float* v = result.potentials[std::size_t(n - 2)]->Pixels();
        for (long i = 0; i < w * h; ++i) ASSERT_NEAR(v[i], expected, 1e-4 * (1 + expected)) << n;
      }
    }
  }
}

TEST_F(PotentialReconstructionTest, StopRules) {
  const TImage wave = GratingWave();
  struct TCase {
    const char* what;
    short maxIterations;
    float minChange;
    float weight;
    long iterations;  // made for the one slice count; 0 for none
  } cases[] = {
      {"one iteration allowed", 1, 0.1f, 1e4f, 1},
      {"minimum change of 100 % runs none", 50, 100.0f, 1e4f, 0},
      {"no iterations", 0, 0.1f, 1e4f, 0},
  };
  for (const TCase& c : cases) {
    TPotentialReconstructionRecord r;
    Conditions(r);
    r.maxIterations = c.maxIterations;
    r.minChange = c.minChange;
    r.weightExitWave = r.weightPlaneWave = c.weight;
    r.showProgress = true;
    const TPotentialReconstructionResult result = RunPotentialReconstruction(wave, r, nullptr, {});
    ASSERT_EQ(result.potentials.size(), 1u) << c.what;
    if (c.iterations == 0) {
      // The flat start comes back.
      for (long i = 0; i < kW * kH; ++i) ASSERT_EQ(result.potentials[0]->Pixels()[i], 0.0f) << c.what;
    } else {
      ASSERT_NE(result.progress, nullptr) << c.what;
      EXPECT_EQ(result.progress->mWidth, c.iterations) << c.what;
    }
  }
  // The misfit is judged per pixel and per unit of weight: the scale of the weights does not move
  // the end of the fit, nor the potential it gives beyond what the stop leaves open. Rounding in
  // the weighted sums (and the Fourier plans a session measures) can end the fit a few
  // iterations apart; with at most minChange = 0.1 % of the misfit left to lose, the potential
  // is then the same to 1 part in 10^3.
  std::vector<long> iterations;
  std::vector<float> potential;
  for (const float weight : {1e-9f, 1.0f, 1e4f}) {
    TPotentialReconstructionRecord r;
    Conditions(r);
    r.maxIterations = 400;
    r.weightExitWave = r.weightPlaneWave = weight;
    r.showProgress = true;
    const TPotentialReconstructionResult result = RunPotentialReconstruction(wave, r, nullptr, {});
    ASSERT_EQ(result.potentials.size(), 1u);
    ASSERT_NE(result.progress, nullptr);
    iterations.push_back(result.progress->mWidth);
    const float* v = result.potentials[0]->Pixels();
    if (potential.empty()) potential.assign(v, v + kW * kH);
    for (long i = 0; i < kW * kH; ++i)
      ASSERT_NEAR(v[i], potential[std::size_t(i)], 0.01f + 1e-3f * std::fabs(v[i])) << weight;  // [V]
  }
  // Rounding in the weighted sums moves the last iterations a little, no more.
  for (const long n : iterations) {
    EXPECT_GT(n, 1);
    EXPECT_LT(n, 400);
    EXPECT_NEAR(double(n), double(iterations[1]), 0.05 * double(iterations[1]));
  }
}

TEST_F(PotentialReconstructionTest, SliceCountsFromTheThicknessRange) {
  const TImage wave = GratingWave();
  TPotentialReconstructionRecord r;
  Conditions(r);
  r.minThickness = 20;
  r.maxThickness = 40;
  r.maxIterations = 2;
  r.saveExitWaves = true;
  const TPotentialReconstructionResult result = RunPotentialReconstruction(wave, r, nullptr, {});
  ASSERT_EQ(result.potentials.size(), 6u);
  EXPECT_EQ(result.potentials[0]->mName, "Optimum Potential for 5 slices");
  EXPECT_EQ(result.potentials[5]->mName, "Optimum Potential for 10 slices");
  ASSERT_EQ(result.exitWaves.size(), 6u);
  EXPECT_EQ(result.exitWaves[2]->mName, "Optimum EW_7");
  EXPECT_TRUE(result.exitWaves[2]->mIsComplex);
}

// The run's arrays are kept between runs of one size: a run after one on another wave gives the
// bits of a run that starts with nothing kept.
TEST_F(PotentialReconstructionTest, RunAfterAnotherWaveGivesTheBitsOfAFreshRun) {
  const TImage wave = GratingWave();
  TImage other(wave);
  for (long i = 0; i < 2 * kW * kH; ++i) other.Pixels()[i] = std::cos(0.3f * float(i)) * other.Pixels()[i] + 0.5f;
  TPotentialReconstructionRecord r;
  Conditions(r);
  r.maxThickness = 28;
  r.maxIterations = 8;
  r.startPotential = kPotentialFromPhase;
  r.saveExitWaves = true;
  ASSERT_EQ(RunPotentialReconstruction(other, r, nullptr, {}).potentials.size(), 3u);
  EXPECT_GT(numeric::KeptWorkspaceBytes(), 0u);
  const TPotentialReconstructionResult after = RunPotentialReconstruction(wave, r, nullptr, {});
  numeric::ReleaseKeptWorkspaces();
  const TPotentialReconstructionResult fresh = RunPotentialReconstruction(wave, r, nullptr, {});
  ASSERT_EQ(after.potentials.size(), 3u);
  ASSERT_EQ(fresh.potentials.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_TRUE(SameBits(*after.potentials[k]->mData, *fresh.potentials[k]->mData)) << k;
    EXPECT_TRUE(SameBits(*after.exitWaves[k]->mData, *fresh.exitWaves[k]->mData)) << k;
  }
}

TEST_F(PotentialReconstructionTest, PhaseGratingStaysWithinZeroToPi) {
  const TImage wave = GratingWave();
  TPotentialReconstructionRecord r;
  Conditions(r);
  r.maxIterations = 20;
  r.weightExitWave = r.weightPlaneWave = 1e4f;
  const TPotentialReconstructionResult result = RunPotentialReconstruction(wave, r, nullptr, {});
  ASSERT_EQ(result.potentials.size(), 1u);
  const float sdz = InteractionConstant(0.0196865f) * 4;
  for (long i = 0; i < kW * kH; ++i) {
    const float phase = result.potentials[0]->Pixels()[i] * sdz;
    ASSERT_GE(phase, 0.0f);
    ASSERT_LE(phase, 3.1416f);
  }
}

TEST_F(PotentialReconstructionTest, PeakTableKeepsTheLeastLocalMisfitOfUsablePeaks) {
  const TImage wave = GratingWave();
  TPotentialReconstructionRecord r;
  Conditions(r);
  r.maxIterations = 10;
  r.weightExitWave = r.weightPlaneWave = 1e4f;
  r.usePeaks = true;
  // The second and third lie within 5 pixels of an edge.
  const TPotentialReconstructionResult result = RunPotentialReconstruction(wave, r, nullptr, {{20.4f, 18}, {3, 18}, {20, 31}});
  ASSERT_NE(result.peakTable, nullptr);
  EXPECT_EQ(result.peakTable->mName, "Peak ChiSquare");
  ASSERT_EQ(result.peakTable->mWidth, 5);
  ASSERT_EQ(result.peakTable->mHeight, 1);
  const float* row = result.peakTable->Pixels();
  EXPECT_FLOAT_EQ(row[0], 20.4f);
  EXPECT_FLOAT_EQ(row[1], 18.0f);
  EXPECT_GT(row[3], 0.0f);
  EXPECT_FLOAT_EQ(row[4], 5.0f);
}

TEST_F(PotentialReconstructionTest, RefusesWhatItCannotFit) {
  const TImage wave = GratingWave();
  TImage real(kW, kH);
  TPotentialReconstructionRecord r;
  Conditions(r);
  EXPECT_FALSE(RunPotentialReconstruction(real, r, nullptr, {}).error.empty());
  r.startPotential = kPotentialFromImage;
  EXPECT_EQ(RunPotentialReconstruction(wave, r, nullptr, {}).error, "Failed to load the requested potential");
  TImage small(8, 8);
  EXPECT_FALSE(RunPotentialReconstruction(wave, r, &small, {}).error.empty());
  r.startPotential = kFlatPotential;
  r.useExitWave = r.usePlaneWave = r.usePhaseObject = false;
  EXPECT_FALSE(RunPotentialReconstruction(wave, r, nullptr, {}).error.empty());
}

// The same crystal (tools/make_propagation_fixtures.py: five slices of 4 Å, 0.2 Å pixels, band
// limit 2 1/Å, made at 300 kV and at 200 kV) on one, two and three periods: the fit ends where it
// has converged whatever the area, and the potential it gives is the crystal's, in scale and in
// shape. At 200 kV the five slices give the strongest column a phase near π/2, where the
// derivatives of the exit wave and of the wave propagated back stand at right angles: a step that
// summed their squares rather than their moduli squared stalled there at a relative rms error of
// 3.3 %. Each voltage a suite of its own: the three fits take a process to themselves.
struct TCrystalWaveCase {
  float kilovolts;
  const char* wave;
};
class CrystalPotentialReconstruction : public PotentialReconstructionTest,
                                       public testing::WithParamInterface<TCrystalWaveCase> {};

TEST_P(CrystalPotentialReconstruction, PotentialDoesNotDependOnTheAreaFitted) {
  constexpr long kTile = 64;
  const std::vector<float> wave = ReadPropagationFixture(GetParam().wave);
  const std::vector<float> truth = ReadPropagationFixture("crystal_potential_64.f32");
  ASSERT_EQ(wave.size(), std::size_t(2 * kTile * kTile));
  ASSERT_EQ(truth.size(), std::size_t(kTile * kTile));
  double firstRms = 0;
  for (const long periods : {1L, 2L, 3L}) {
    const long w = periods * kTile;
    SCOPED_TRACE(std::to_string(w) + "²");
    std::vector<float> tiled(std::size_t(2 * w * w));
    for (long y = 0; y < w; ++y)
      for (long x = 0; x < w; ++x)
        for (int part = 0; part < 2; ++part)
          tiled[std::size_t(2 * (x + y * w) + part)] = wave[std::size_t(2 * (x % kTile + (y % kTile) * kTile) + part)];
    const TImage exitWave(w, w, tiled.data(), 90.0f, ImageDataType::kComplex32);
    TPotentialReconstructionRecord r;
    r.minThickness = r.maxThickness = 20;
    r.sliceThickness = 4;
    r.voltage = GetParam().kilovolts;
    r.calibration = 0.2f;
    r.maxResolution = 2;
    r.showPotential = false;
    r.showProgress = true;
    const TPotentialReconstructionResult result = RunPotentialReconstruction(exitWave, r, nullptr, {});
    ASSERT_EQ(result.potentials.size(), 1u);
    const float* v = result.potentials[0]->Pixels();
    // The least-squares scale of the fitted potential on the crystal's.
    double vt = 0, tt = 0, dd = 0;
    for (long y = 0; y < w; ++y)
      for (long x = 0; x < w; ++x) {
        const double t = truth[std::size_t(x % kTile + (y % kTile) * kTile)];
        vt += v[x + y * w] * t;
        tt += t * t;
        dd += (v[x + y * w] - t) * (v[x + y * w] - t);
      }
    const std::string& log = mCaptured.reported;
    const std::string tail = "after " + std::to_string(result.progress ? result.progress->mWidth : 0) +
                             " iterations; " + log.substr(log.size() > 600 ? log.size() - 600 : 0);
    EXPECT_NEAR(vt / tt, 1.0, 0.01) << tail;
    // Its shape as well as its scale: the relative rms error, 0.12 % at 300 kV and 0.32 % at 200 kV
    // on one period (the steps' derivatives take each pixel alone, which the propagation between
    // the slices, longer at 200 kV, does not), is the same on every area (rounding moves the end of
    // the fit by an iteration or two).
    const double rms = std::sqrt(dd / tt);
    EXPECT_LT(rms, 0.005) << tail;
    if (periods == 1) firstRms = rms;
    EXPECT_NEAR(rms, firstRms, 0.1 * firstRms) << tail;
  }
}
INSTANTIATE_TEST_SUITE_P(ThreeHundredKilovolts, CrystalPotentialReconstruction,
                         testing::Values(TCrystalWaveCase{300, "crystal_wave_64.f32"}));
INSTANTIATE_TEST_SUITE_P(TwoHundredKilovolts, CrystalPotentialReconstruction,
                         testing::Values(TCrystalWaveCase{200, "crystal_wave_64_200kV.f32"}));
