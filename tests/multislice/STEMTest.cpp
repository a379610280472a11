// STEM probe, propagator, detectors, source blur and scans, checked against closed forms, a
// multislice written out here with direct discrete Fourier transforms, and the physics of
// annular dark-field imaging.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "tests/multislice/SimulationTestSupport.h"
#include "specimen/ProjectedPotential.h"
#include "numeric/TArray.h"
#include "numeric/TArray3D.h"
#include "multislice/STEMDetectors.h"
#include "multislice/STEMImage.h"
#include "multislice/STEMProbe.h"
#include "multislice/STEMRecord.h"
#include "specimen/Aberrations.h"
#include "multislice/CalculationRecords.h"
#include "multislice/TiltSeries.h"
#include "multislice/TLayeredSimulation.h"
#include "image/TImage3D.h"

namespace {

constexpr double kPi = std::numbers::pi;

STEMRecord ProbeRecord(long n, double pixel, float aperture, float kilovolts) {
  STEMRecord r;
  r.probePixels = std::int32_t(n);
  r.probeSampling = float(pixel);
  r.probeExtent = float(n * pixel);
  r.apertureAngle = aperture;
  r.microscope.voltage = kilovolts;
  r.microscope.wavelength = MicroscopeAt(kilovolts).wavelength;
  return r;
}

double TotalIntensity(const TArray& a) {
  double s = 0;
  for (long i = 0; i < a.mCount; ++i) s += std::norm(std::complex<double>(a.mData[2 * i], a.mData[2 * i + 1]));
  return s;
}

// The aperture sums of the probe's normalisation: n frequencies inside, m in the edge band.
void ApertureCounts(long n, double extent, double kmax, double& inside, double& band) {
  inside = band = 0;
  for (long r = 0; r < n; ++r)
    for (long c = 0; c < n; ++c) {
      const double u = double(c <= n / 2 ? c : c - n) / extent, v = double(r <= n / 2 ? r : r - n) / extent;
      const double g2 = u * u + v * v;
      if (std::fabs(g2 - kmax * kmax) <= 2 / (extent * extent))
        band += 1;
      else if (g2 <= kmax * kmax && g2 <= std::pow((n / 2 - 1) / extent, 2))
        inside += 1;
    }
}

TEST(STEMProbe, NormalisationCentreAndSymmetryWithoutAberrations) {
  const long n = 128;
  const STEMRecord r = ProbeRecord(n, 0.1, 20, 200);
  auto probe = CalculateFocussedSTEMProbe(r, 90, false);
  ASSERT_TRUE(probe);
  double inside, band;
  ApertureCounts(n, r.probeExtent, std::tan(0.020) / r.microscope.wavelength, inside, band);
  const double s = inside + 0.25 * band;
  EXPECT_NEAR(TotalIntensity(*probe) / (double(n * n) / s), 1.0, 1e-5);
  const long c = n / 2;
  EXPECT_NEAR(probe->mData[2 * (c * n + c)], (inside + 0.5 * band) / s, 1e-5);
  EXPECT_NEAR(probe->mData[2 * (c * n + c) + 1], 0.0, 1e-6);
  // The eight symmetries of the square about the centre hold exactly.
  for (long dy = -20; dy <= 20; dy += 3)
    for (long dx = -20; dx <= 20; dx += 5) {
      const float v = probe->mData[2 * ((c + dy) * n + c + dx)];
      EXPECT_EQ(v, probe->mData[2 * ((c + dx) * n + c - dy)]);
      EXPECT_EQ(v, probe->mData[2 * ((c - dy) * n + c + dx)]);
    }
}

TEST(STEMProbe, FullWidthAtHalfMaximumIsTheAiryWidth) {
  // An aberration-free probe is the Airy pattern of the aperture: FWHM 0.514 λ/α.
  const long n = 256;
  for (const float aperture : {15.0f, 25.0f}) {
    SCOPED_TRACE(aperture);
    const STEMRecord r = ProbeRecord(n, 0.04, aperture, 200);
    auto probe = CalculateFocussedSTEMProbe(r, 90, false);
    ASSERT_TRUE(probe);
    const long c = n / 2;
    auto intensity = [&](long x) { return std::norm(std::complex<double>(probe->mData[2 * (c * n + x)], probe->mData[2 * (c * n + x) + 1])); };
    const double peak = intensity(c);
    long x = c;
    while (intensity(x + 1) > peak / 2) ++x;
    const double i0 = intensity(x), i1 = intensity(x + 1);
    const double half = double(x - c) + (i0 - peak / 2) / (i0 - i1);
    const double fwhm = 2 * half * 0.04;
    EXPECT_NEAR(fwhm / (0.514 * r.microscope.wavelength / (aperture * 1e-3)), 1.0, 0.03);
  }
}

// The probe's Fourier coefficients inside the aperture carry exp(−iχ) of the aberration model
// (the probe's centre at (N/2, N/2) adds the sign (−1)^(u+v)).
TEST(STEMProbe, FourierCoefficientsCarryTheAberrationModelsPhase) {
  const long n = 64;
  STEMRecord r = ProbeRecord(n, 0.1, 20, 200);
  r.microscope.aberrations.focusA = -100, r.microscope.aberrations.csA = 1e7f, r.microscope.aberrations.c5A = 5e7f;
  r.microscope.aberrations.a1A = 50, r.microscope.aberrations.a1AngleRad = DegreesToRadians(30);
  r.microscope.aberrations.a2A = 300, r.microscope.aberrations.a2AngleRad = DegreesToRadians(50);
  r.microscope.aberrations.b2A = 500, r.microscope.aberrations.b2AngleRad = DegreesToRadians(70);
  auto probe = CalculateFocussedSTEMProbe(r, 90, false);
  ASSERT_TRUE(probe);
  probe->FFT();
  const TAberrations aberrations = r.microscope.aberrations;
  const std::complex<double> centre(*probe->GetRealHK(0, 0), *probe->GetImagHK(0, 0));
  const double dg = 1.0 / r.probeExtent;
  for (long v = -3; v <= 3; ++v)
    for (long u = -3; u <= 3; ++u) {
      const std::complex<double> c(*probe->GetRealHK(u, v), *probe->GetImagHK(u, v));
      const std::complex<double> ratio = c / centre * double((u + v) % 2 == 0 ? 1 : -1);
      const double chi = AberrationPhase(aberrations, r.microscope.wavelength, u * dg, v * dg);
      SCOPED_TRACE(testing::Message() << "u " << u << " v " << v);
      EXPECT_NEAR(std::abs(ratio), 1.0, 1e-4);
      EXPECT_NEAR(std::remainder(std::arg(ratio) + chi, 2 * std::numbers::pi), 0.0, 1e-3);
    }
}

TEST(STEMProbe, NonRoundProbeKeepsParsevalAndPropagationKeepsIntensity) {
  const long n = 128;
  STEMRecord r = ProbeRecord(n, 0.1, 20, 200);
  r.microscope.aberrations.a1A = 50, r.microscope.aberrations.a1AngleRad = DegreesToRadians(30), r.microscope.aberrations.b2A = 500;
  r.microscope.aberrations.focusA = -100, r.microscope.aberrations.csA = 1e7f;
  auto probe = CalculateFocussedSTEMProbe(r, 90, false);
  ASSERT_TRUE(probe);
  double inside, band;
  ApertureCounts(n, r.probeExtent, std::tan(0.020) / r.microscope.wavelength, inside, band);
  const double before = TotalIntensity(*probe);
  EXPECT_NEAR(before / (double(n * n) / (inside + 0.25 * band)), 1.0, 1e-5);
  TArray propagator(n, n, kComplexArray);
  FillSTEMProbePropagator(propagator, r.probeExtent, r.microscope.wavelength, 2.0, 3.0, 90, false);
  for (int i = 0; i < 100; ++i) {
    probe->FFT();
    *probe *= propagator;
    probe->IFFT(true, false);
  }
  // Single precision: each slice's two transforms lose about 1e-7 of the intensity.
  EXPECT_NEAR(TotalIntensity(*probe) / before, 1.0, 3e-5);
}

TEST(STEMDetectors, PropagatedSumInOnePassIsTheProductSummedOverTheAnnulus) {
  // An annulus from 30 to 90 mrad at 0.025 Å on a 48 × 40 grid of 0.1 Å pixels (oblique and
  // square): the wave becomes the product exactly, and the sum is Σ |product|² over the pixels
  // whose angle lies on the annulus, found here from the angles themselves.
  const long w = 48, h = 40;
  for (double gamma : {90.0, 70.0}) {
    SCOPED_TRACE(gamma);
    const TProbeGridMetric metric(w, h, 0.1, gamma);
    const TSTEMDetector detector = MakeSTEMDetector(metric, 0.025, 30, 90, 0, 0);
    TArray wave(w, h, kComplexArray), propagator(w, h, kComplexArray);
    for (long i = 0; i < 2 * w * h; ++i) {
      wave.mData[i] = float(std::sin(0.7 * double(i)));
      propagator.mData[i] = float(std::cos(0.3 * double(i) + 1));
    }
    const TArray before(wave);
    const double sum = detector.PropagateAndSum(wave, propagator, 0.5);
    double expected = 0;
    long onAnnulus = 0;
    for (long r = 0; r < h; ++r)
      for (long c = 0; c < w; ++c) {
        const long p = r * w + c;
        const float ar = before.mData[2 * p], ai = before.mData[2 * p + 1];
        const float pr = propagator.mData[2 * p], pi = propagator.mData[2 * p + 1];
        const float re = ar * pr - ai * pi, im = ar * pi + ai * pr;
        ASSERT_EQ(wave.mData[2 * p], re) << c << ", " << r;
        ASSERT_EQ(wave.mData[2 * p + 1], im) << c << ", " << r;
        const double theta =
            std::atan(0.025 * std::sqrt(metric.G2(TProbeGridMetric::Frequency(c, w), TProbeGridMetric::Frequency(r, h))));
        if (theta < 0.030 || theta > 0.090) continue;
        expected += double(re) * re + double(im) * im;
        ++onAnnulus;
      }
    EXPECT_GT(onAnnulus, 100);
    EXPECT_NEAR(sum, 0.5 * expected, 1e-12 * expected);
    EXPECT_NEAR(detector.Sum(wave, 0.5), sum, 1e-12 * expected);
    // A wave of a smaller grid holds none of these pixels (and is not read beyond its end).
    EXPECT_EQ(detector.Sum(TArray(w / 2, h / 2, kComplexArray), 1.0), 0.0);
  }
}

TEST(STEMDetectors, PointSpreadIsTheNormalisedPeriodicGaussian) {
  // Against the periodic convolution with exp(−4 ln2 r²/w²), normalised, summed directly.
  const long w = 24, h = 18;
  const double dx = 0.2, dy = 0.25, fwhm = 0.7;
  TArray image(w, h, kRealArray);
  for (long i = 0; i < w * h; ++i) image.mData[i] = float((i * 37) % 11);
  image.mData[0] = 40;  // by the corner: wraps to the opposite edges
  TArray expected(w, h, kRealArray);
  double norm = 0;
  for (long y = -h / 2; y < h / 2; ++y)
    for (long x = -w / 2; x < w / 2; ++x) norm += std::exp(-4 * std::log(2.0) * (std::pow(x * dx, 2) + std::pow(y * dy, 2)) / (fwhm * fwhm));
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      double sum = 0;
      for (long v = -h / 2; v < h / 2; ++v)
        for (long u = -w / 2; u < w / 2; ++u) {
          const double k = std::exp(-4 * std::log(2.0) * (std::pow(u * dx, 2) + std::pow(v * dy, 2)) / (fwhm * fwhm));
          sum += k * image.mData[((y - v + h) % h) * w + (x - u + w) % w];
        }
      expected.mData[y * w + x] = float(sum / norm);
    }
  ApplySTEMPointSpreadFunction(image, dx, dy, 90, fwhm);
  for (long i = 0; i < w * h; ++i) EXPECT_NEAR(image.mData[i], expected.mData[i], 2e-5) << i;
  EXPECT_GT(image.mData[(h - 1) * w + w - 1], expected.mData[(h / 2) * w + w / 2] * 0);
}

TEST(STEMScanGeometry, PointCounts) {
  EXPECT_EQ(STEMLineCount(10, 5), 3);
  EXPECT_EQ(STEMLineCount(11, 5), 4);
  EXPECT_EQ(STEMLineCount(0, 5), 0);
  EXPECT_EQ(STEMScanCount(0, 100, 5), 20);
  EXPECT_EQ(STEMScanCount(10.4, 20, 3), 4);  // 10, 13, 16, 19
  EXPECT_EQ(STEMScanCount(5, 5, 1), 0);
}

TEST(STEMMemory, FiguresBeyondFourGigabytesAndTheChoice) {
  TSTEMScanSize size;
  size.probePixels = 1024 * 1024;
  size.scanPoints = 512 * 512;
  size.thicknesses = 10;
  size.gratings = 40;
  size.gratingPixels = 2048 * 2048;
  size.bins = 400;
  size.workers = 8;
  const STEM_RAM_Need need = EstimateSTEMMemory(size, false, false, false, true);
  const std::uint64_t fixed = 20ull * 1024 * 1024 + 16ull * 1024 * 1024 * 7;
  EXPECT_EQ(need.needInMemory, fixed + 8ull * 2048 * 2048 * 40 + 4ull * 512 * 512 * 10);
  EXPECT_EQ(need.needInMemoryRadial, fixed + 8ull * 2048 * 2048 * 40 + 4ull * 512 * 512 * 10 * 400);
  EXPECT_GT(need.needInMemoryRadial, 4ull << 30);
  STEM_RAM_Need n = need;
  n.availableBytes = 3'000'000'000ull;
  TSTEMMemoryChoice choice{true, false, false, false};
  EXPECT_NEAR(STEMMemoryTotalGB(n, choice), double(need.needInMemoryRadial) / 1e9, 1e-9);
  EXPECT_FALSE(STEMMemoryChoiceFits(n, choice));
  choice.radialProfiles = false;
  choice.scratchFiles = true;
  EXPECT_TRUE(STEMMemoryChoiceFits(n, choice));
  // Extras count only with frozen phonons.
  choice.averagePotential = choice.slicePotentials = true;
  EXPECT_EQ(STEMMemoryTotal(n, choice), need.needScratchFiles);
}

// One atom of atomic number z in the middle of a 6 × 6 × 2 Å cell.
std::unique_ptr<TSimulation> SingleAtomSimulation(const TTemporaryFolder& folder, const char* symbol, short z) {
  TSimulationSpecimen s = BareSpecimen(6, 6, 2, 90, 8);
  s.atoms.push_back({0.5, 0.5, 0.5, 1, z, 0.5f, 1});
  s.scatteringFactors.LoadScatteringFactors({{symbol, z}});
  s.thicknessRange = TVector(2, 2, 0, 0);
  return std::make_unique<TSimulation>(s, MicroscopeAt(200), folder / "atom.at");
}

STEMRecord ScanRecord(float inner, float outer) {
  STEMRecord r = ProbeRecord(128, 0.04, 20, 200);
  r.detectorInnerAngle = inner;
  r.detectorOuterAngle = outer;
  r.keepRadialProfiles = false;
  r.sourceSize = 0;
  r.scanStep = 15;
  return r;
}

TEST(STEMScan, VacuumGivesBrightFieldOneAndDarkFieldZero) {
  TTemporaryFolder folder;
  TSimulationMessages messages;
  TSimulationSpecimen s = BareSpecimen(6, 6, 2, 90, 8);
  TSimulation sim(s, MicroscopeAt(200), folder / "vacuum.at");
  for (const auto& [inner, outer, expected] : {std::tuple{0.0f, 30.0f, 1.0}, std::tuple{30.0f, 200.0f, 0.0}}) {
    STEMRecord r = ScanRecord(inner, outer);
    TSTEMResult result;
    ASSERT_TRUE(sim.CalculateMultisliceSTEMImage(r, result, {}));
    ASSERT_EQ(result.images.size(), 1u);
    const TArray& image = *result.images[0];
    for (long i = 0; i < image.mCount; ++i) EXPECT_NEAR(image.mData[i], expected, 1e-5);
  }
}

TEST(STEMScan, DarkFieldOfSingleAtomsRisesWithAtomicNumber) {
  TTemporaryFolder folder;
  TSimulationMessages messages;
  struct Atom {
    const char* symbol;
    short z;
  };
  const Atom atoms[] = {{"C", 6}, {"Si", 14}, {"Cu", 29}, {"Ag", 47}, {"Au", 79}};
  std::vector<double> peaks;
  for (const Atom& atom : atoms) {
    SCOPED_TRACE(atom.symbol);
    auto sim = SingleAtomSimulation(folder, atom.symbol, atom.z);
    STEMRecord r = ScanRecord(70, 200);
    TSTEMResult result;
    ASSERT_TRUE(sim->CalculateMultisliceSTEMImage(r, result, {}));
    const TArray& image = *result.images[0];
    ASSERT_EQ(image.mWidth, 10);
    long px = 0, py = 0;
    TArray copy(image);
    peaks.push_back(copy.Max(&px, &py));
    EXPECT_EQ(px, 5);  // grid pixel 75 of 150: the atom
    EXPECT_EQ(py, 5);
  }
  for (std::size_t i = 1; i < peaks.size(); ++i) EXPECT_GT(peaks[i], peaks[i - 1]);
  const double exponent = std::log(peaks.back() / peaks.front()) / std::log(79.0 / 6.0);
  EXPECT_GT(exponent, 1.3);
  EXPECT_LT(exponent, 2.0);
}

TEST(STEMScan, RadialBinsOverARingEqualTheDetector) {
  TTemporaryFolder folder;
  TSimulationMessages messages;
  auto sim = SingleAtomSimulation(folder, "Cu", 29);
  STEMRecord r = ScanRecord(0, 0);
  r.keepRadialProfiles = true;
  TSTEMResult radial;
  ASSERT_TRUE(sim->CalculateMultisliceSTEMImage(r, radial, {}));
  ASSERT_EQ(radial.volumes.size(), 1u);
  ASSERT_GT(radial.bins, 40);
  const int inner = 12, outer = 40;
  // The same ring as a detector: from the lower edge of bin 12 to the lower edge of bin 40.
  const double l = radial.wavelength, step = radial.binStep;
  STEMRecord d = ScanRecord(float(std::atan((inner - 0.5) * step * l) * 1000), float(std::atan((outer - 0.5) * step * l) * 1000 - 1e-4));
  TSTEMResult direct;
  ASSERT_TRUE(sim->CalculateMultisliceSTEMImage(d, direct, {}));
  auto fromBins = STEMImageFromBins(*radial.volumes[0], inner, outer);
  const TArray& image = *direct.images[0];
  for (long i = 0; i < image.mCount; ++i) EXPECT_NEAR(fromBins->mData[i], image.mData[i], 1e-5 + 1e-4 * image.mData[i]);
}

// A scan of two frozen-phonon configurations every `step` pixels, without radial profiles.
STEMRecord FrozenPhononRecord(std::int32_t step) {
  STEMRecord r = ProbeRecord(64, 0.1, 20, 200);
  r.scanStep = step;
  r.keepRadialProfiles = false;
  r.useFrozenPhonons = true;
  r.numConfigurations = 2;
  return r;
}

TEST(STEMScan, ThreadsAndScratchFilesGiveTheSameImages) {
  TTemporaryFolder folder;
  TSimulationMessages messages;
  auto sim = SmallSiliconSimulation(folder, true);
  STEMRecord r = FrozenPhononRecord(7);
  TSTEMRunOptions one;
  one.maxThreads = 1;
  one.seed = 11;
  TSTEMResult a, b, c;
  ASSERT_TRUE(sim->CalculateMultisliceSTEMImage(r, a, one));
  TSTEMRunOptions all = one;
  all.maxThreads = 0;
  ASSERT_TRUE(sim->CalculateMultisliceSTEMImage(r, b, all));
  TSTEMRunOptions scratch = all;
  scratch.forceScratchFiles = true;
  scratch.scratchParent = folder.Path();
  ASSERT_TRUE(sim->CalculateMultisliceSTEMImage(r, c, scratch));
  EXPECT_TRUE(c.usedScratchFiles);
  ASSERT_EQ(a.images.size(), 3u);  // 7.68, 15.36, 23.04 Å
  for (std::size_t k = 0; k < a.images.size(); ++k)
    for (long i = 0; i < a.images[k]->mCount; ++i) {
      EXPECT_EQ(a.images[k]->mData[i], b.images[k]->mData[i]);
      EXPECT_EQ(a.images[k]->mData[i], c.images[k]->mData[i]);
    }
  // The private scratch folder is gone.
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
    EXPECT_EQ(entry.path().filename().string().find("quorvalis-stem-"), std::string::npos);
}

TEST(STEMScan, MemoryRefusalChoiceAndCancel) {
  TTemporaryFolder folder;
  auto sim = SmallSiliconSimulation(folder, true);
  STEMRecord r = ProbeRecord(64, 0.1, 20, 200);
  r.scanStep = 9;
  r.keepRadialProfiles = true;
  {
    TSimulationMessages messages;
    TSTEMRunOptions tiny;
    tiny.availableBytes = 1000;
    TSTEMResult result;
    EXPECT_FALSE(sim->CalculateMultisliceSTEMImage(r, result, tiny));
    ASSERT_FALSE(messages.messages.empty());
    EXPECT_NE(messages.messages.back().find("GB are available"), std::string::npos);
  }
  {
    // Asked above half of the memory: the user takes scratch files without radial profiles.
    TSimulationMessages messages;
    TSTEMRunOptions asked;
    bool wasAsked = false;
    // The in-memory figure (about 106 kB) lies above half of this, the scratch figure below it.
    asked.availableBytes = 150'000;
    asked.maxThreads = 1;
    asked.scratchParent = folder.Path();
    asked.askMemory = [&](const STEM_RAM_Need& need, TSTEMMemoryChoice& choice) {
      wasAsked = true;
      EXPECT_TRUE(choice.radialProfiles);
      EXPECT_GT(need.needInMemoryRadial, need.needInMemory);
      choice.radialProfiles = false;
      choice.scratchFiles = true;
      return true;
    };
    TSTEMResult result;
    ASSERT_TRUE(sim->CalculateMultisliceSTEMImage(r, result, asked));
    EXPECT_TRUE(wasAsked);
    EXPECT_TRUE(result.usedScratchFiles);
    EXPECT_FALSE(r.keepRadialProfiles);
    EXPECT_EQ(result.images.size(), 3u);
  }
  {
    TSimulationMessages messages(3);
    TSTEMResult result;
    EXPECT_FALSE(sim->CalculateMultisliceSTEMImage(r, result, {}));
    EXPECT_TRUE(result.images.empty());
    EXPECT_EQ(messages.statuses.back(), "Canceled");
  }
}

// The frozen-phonon image is the mean of its configurations: two configurations of one seed are,
// bit for bit, the halved sum of the single configurations drawn with that seed and with the
// second configuration's seed.
TEST(STEMScan, FrozenPhononImagesAreTheMeanOfTheirConfigurations) {
  TTemporaryFolder folder;
  TSimulationMessages messages;
  auto sim = SmallSiliconSimulation(folder, true);
  STEMRecord r = FrozenPhononRecord(9);
  r.sourceSize = 0;
  auto run = [&](int configurations, std::uint32_t seed) {
    r.numConfigurations = configurations;
    TSTEMRunOptions options;
    options.seed = seed;
    TSTEMResult result;
    EXPECT_TRUE(sim->CalculateMultisliceSTEMImage(r, result, options));
    return result;
  };
  const TSTEMResult first = run(1, 21), second = run(1, 21 + 7919), both = run(2, 21);
  ASSERT_EQ(both.images.size(), 3u);
  ASSERT_EQ(first.images.size(), 3u);
  bool differ = false;
  for (std::size_t k = 0; k < both.images.size(); ++k)
    for (long i = 0; i < both.images[k]->mCount; ++i) {
      const float a = first.images[k]->mData[i], b = second.images[k]->mData[i];
      differ |= a != b;
      ASSERT_EQ(both.images[k]->mData[i], (a + b) * 0.5f) << k << " " << i;
    }
  EXPECT_TRUE(differ);  // the two configurations are not the same displacements
}

// A line across an oblique cell (γ = 60°) from corner to corner is |a + b| = √(a² + b² + 2ab cos γ)
// long; its points lie `step` grid pixels apart from its start until one reaches or passes its
// end; a scan of vacuum reads 1 in bright field everywhere.
TEST(STEMScan, LineAcrossAnObliqueCellHasTheCellsDiagonalLength) {
  TTemporaryFolder folder;
  TSimulationMessages messages;
  const double a = 6, b = 5;
  TSimulation sim(BareSpecimen(a, b, 2, 60, 8), MicroscopeAt(200), folder / "oblique.at");
  STEMRecord r = ScanRecord(0, 30);
  r.probePixels = 64;
  r.probeExtent = 6.4f;
  r.scanMode = STEMScanMode::kLine;
  r.lineStartX = 0, r.lineStartY = 0, r.lineEndX = 1, r.lineEndY = 1;
  r.scanStep = 4;
  TSTEMResult result;
  ASSERT_TRUE(sim.CalculateMultisliceSTEMImage(r, result, {}));
  EXPECT_NEAR(result.lineLength, std::sqrt(a * a + b * b + 2 * a * b * 0.5), 1e-9);
  EXPECT_TRUE(result.line);
  ASSERT_EQ(result.scanY, 1);
  ASSERT_GT(result.scanX, 10);
  EXPECT_LT(result.pixelX * double(result.scanX - 2), result.lineLength);
  EXPECT_GE(result.pixelX * double(result.scanX - 1), result.lineLength - 1e-9);
  ASSERT_EQ(result.images.size(), 1u);
  for (long i = 0; i < result.images[0]->mCount; ++i) EXPECT_NEAR(result.images[0]->mData[i], 1.0, 1e-5) << i;
}

TEST(STEMScan, ThicknessSeriesSnapsToWholeSlices) {
  TTemporaryFolder folder;
  TSimulationMessages messages;
  TSimulationSpecimen s = BareSpecimen(4, 4, 2, 90, 4);
  s.thicknessRange = TVector(5, 9, 2, 0);
  TSimulation sim(s, MicroscopeAt(200), folder / "t.at");
  STEMRecord r = ScanRecord(30, 200);
  r.probePixels = 64;
  r.probeExtent = 6.4f;
  TSTEMResult result;
  ASSERT_TRUE(sim.CalculateMultisliceSTEMImage(r, result, {}));
  EXPECT_EQ(sim.mThicknessStart, 6);  // near(2.5) = 3 slices
  ASSERT_FALSE(result.thicknesses.empty());
  EXPECT_EQ(result.thicknesses.front(), 6);
}

TEST(STEMTiltSeries, ADumbbellSeparatesWhenTiltedAndTheStackHoldsEveryTilt) {
  // Two carbon atoms 2 Å apart along the beam: one column at 0°, two columns 1 Å apart at ±30°
  // about the cell's a axis, so the peak of the dark-field image drops when tilted.
  TTemporaryFolder folder;
  TSimulationMessages messages;
  TSimulationSpecimen s = BareSpecimen(4, 4, 4, 90, 8);
  s.atoms.push_back({0.5, 0.5, 0.25, 1, 6, 0.3f, 1});
  s.atoms.push_back({0.5, 0.5, 0.75, 1, 6, 0.3f, 1});
  ASSERT_TRUE(s.scatteringFactors.LoadScatteringFactors({{"C", 6}}));
  s.slicesPerCell = 1;
  TSimulation sim(s, MicroscopeAt(200), folder / "dumbbell.at");
  STEMRecord r = ScanRecord(60, 200);
  r.probePixels = 128;
  r.probeExtent = 128 * 0.05f;
  r.scanStep = 4;
  TTiltSeriesRecord tilt;
  tilt.startAngle = -30, tilt.endAngle = 30, tilt.stepAngle = 30;
  tilt.rotationAxis = 1;  // about a
  tilt.fileBase = "series";
  TTiltSeriesResult memory;
  ASSERT_TRUE(sim.CalculateSTEMTiltSeries(tilt, r, memory, {}));
  ASSERT_EQ(memory.images.size(), 3u);
  std::vector<float> peaks;
  for (auto& image : memory.images) peaks.push_back(image->Max());
  EXPECT_GT(peaks[1], 1.3f * peaks[0]);
  EXPECT_GT(peaks[1], 1.3f * peaks[2]);
  EXPECT_NEAR(peaks[0], peaks[2], 0.05f * peaks[0]);
  // The specimen is as it was.
  EXPECT_EQ(sim.mSpecimen.a, 4);
  EXPECT_EQ(sim.mSpecimen.atoms[0].y, 0.5);
  EXPECT_EQ(sim.mSpecimen.atoms[0].z, 0.25);

  tilt.oneMRCFile = 1;
  TTiltSeriesResult file;
  ASSERT_TRUE(sim.CalculateSTEMTiltSeries(tilt, r, file, {}));
  EXPECT_EQ(file.sectionsWritten, 3);
  EXPECT_EQ(messages.statuses.back(), "Tilt series written to " + file.mrcFile.string() + " (3 sections)");
  auto stack = TImage3D::ReadMRC(file.mrcFile);
  ASSERT_TRUE(stack);
  EXPECT_EQ(stack->mData->mNz, 3);
  const float top = *std::max_element(stack->mData->mData, stack->mData->mData + stack->mData->mCount);
  EXPECT_NEAR(top, peaks[1], 1e-6f);
}

// The wave of a probe through 20 slices of Si [110], against a multislice written here with
// direct (separable) discrete Fourier transforms.
std::vector<std::complex<double>> DirectDft(const std::vector<std::complex<double>>& in, long n, int sign) {
  std::vector<std::complex<double>> rows(in.size()), out(in.size());
  for (long y = 0; y < n; ++y)
    for (long u = 0; u < n; ++u) {
      std::complex<double> s = 0;
      for (long x = 0; x < n; ++x) s += in[std::size_t(y * n + x)] * std::polar(1.0, sign * 2 * kPi * double(u * x) / double(n));
      rows[std::size_t(y * n + u)] = s;
    }
  for (long u = 0; u < n; ++u)
    for (long v = 0; v < n; ++v) {
      std::complex<double> s = 0;
      for (long y = 0; y < n; ++y) s += rows[std::size_t(y * n + u)] * std::polar(1.0, sign * 2 * kPi * double(v * y) / double(n));
      out[std::size_t(v * n + u)] = s;
    }
  return out;
}

TEST(STEMProbePropagation, TwentySlicesOfSiliconAgainstADirectMultislice) {
  TTemporaryFolder folder;
  TSimulationMessages messages;
  TSimulationSpecimen s = SiliconCell(5.43, 3.84, 3.84,
                                      {{{0, 0, 0}}, {{0.25, 0.5, 0.5}}, {{0.5, 0.5, 0.25}}, {{0.75, 0, 0.75}}}, 0.46f, 4);
  s.slicesPerCell = 2;
  s.thicknessRange = TVector(38.4f, 38.4f, 0, 0);
  TSimulation sim(s, MicroscopeAt(200), folder / "si.at");
  ASSERT_NEAR(sim.mSliceThickness, 1.92f, 1e-5);
  const long n = 64;
  STEMRecord r = ProbeRecord(n, 0.1, 20, 200);
  r.microscope.aberrations.focusA = -50;
  r.lineStartX = 0.3f, r.lineStartY = 0.6f;
  auto volume = sim.CalculateMultisliceSTEMProbePropagation(r);
  ASSERT_TRUE(volume);
  ASSERT_EQ(volume->mNz, 20);

  // The same run by hand: probe (tested above), grating of the projected potential, window at the
  // probe position, propagator with the band limit of the probe grid.
  const double sigma = double(r.probeExtent) / n;
  const long gx = std::lround(5.43 / sigma), gy = std::lround(3.84 / sigma);
  TArray potential(gx, gy, kComplexArray);
  TPotentialRequest request;
  request.zLow = -1e9, request.zHigh = 1e9;
  ASSERT_TRUE(CalculateProjectedPotential(potential, s.potentialCell, s.atoms, s.scatteringFactors, request));
  const double phase = sim.mMicroscope.sigma * 1.92;
  auto probe = CalculateFocussedSTEMProbe(r, 90, true);
  std::vector<std::complex<double>> wave(std::size_t(n * n));
  for (long i = 0; i < n * n; ++i) wave[std::size_t(i)] = {probe->mData[2 * i], probe->mData[2 * i + 1]};
  const long x0 = long(gx * 0.3f), y0 = long(gy * 0.6f);
  const double extent = r.probeExtent, gmax = (1 / extent) * (2.0 / 3.0) * n * 0.5;
  const double limit = std::min(std::pow((n / 2) / extent, 2), gmax * gmax);
  const double lambda = sim.mMicroscope.wavelength;
  for (int slice = 0; slice < 20; ++slice) {
    for (long y = 0; y < n; ++y)
      for (long x = 0; x < n; ++x) {
        const long px = ((x0 - n / 2 + x) % gx + gx) % gx, py = ((y0 - n / 2 + y) % gy + gy) % gy;
        const double v = potential.mData[2 * (py * gx + px)];
        wave[std::size_t(y * n + x)] *= std::polar(1.0, phase * v);
      }
    auto spectrum = DirectDft(wave, n, -1);
    for (long v = 0; v < n; ++v)
      for (long u = 0; u < n; ++u) {
        const double fu = double(u <= n / 2 ? u : u - n) / extent, fv = double(v <= n / 2 ? v : v - n) / extent;
        const double g2 = fu * fu + fv * fv;
        spectrum[std::size_t(v * n + u)] *= g2 < limit ? std::polar(1.0 / double(n * n), -kPi * lambda * 1.92 * g2) : 0.0;
      }
    wave = DirectDft(spectrum, n, +1);
  }
  double peak = 0, worst = 0;
  const float* last = volume->mData + std::size_t(19) * 2 * n * n;
  for (long i = 0; i < n * n; ++i) {
    peak = std::max(peak, std::abs(wave[std::size_t(i)]));
    worst = std::max(worst, std::abs(wave[std::size_t(i)] - std::complex<double>(last[2 * i], last[2 * i + 1])));
  }
  EXPECT_LT(worst / peak, 1e-4);
}

}  // namespace

namespace {

TEST(STEMLayered, FiveIdenticalLayersScanAsTheirCrystal) {
  // Silicon [110] in one slice per cell: five layers of its stored potential against the
  // crystal's own scan of five slices, in bright field. The layers' potential is resampled to the
  // probe's sampling, the crystal's is computed on it, so they differ by that interpolation.
  TTemporaryFolder folder;
  TSimulationMessages messages;
  TSimulationSpecimen s = SiliconCell(5.43, 3.84, 3.84,
                                      {{{0, 0, 0}}, {{0.25, 0.5, 0.5}}, {{0.5, 0.5, 0.25}}, {{0.75, 0, 0.75}}}, 0.46f, 5.0f);
  s.thicknessRange = TVector(19.2f, 19.2f, 0, 0);
  TSimulation plain(s, MicroscopeAt(200), folder / "silicon.at");
  ASSERT_TRUE(plain.CalculatePotential(false));
  STEMRecord r = ProbeRecord(64, 0.1, 20, 200);
  r.scanStep = 6;
  r.keepRadialProfiles = false;
  r.detectorInnerAngle = 0, r.detectorOuterAngle = 15;  // bright field
  TSTEMResult expected;
  ASSERT_TRUE(plain.CalculateMultisliceSTEMImage(r, expected, {}));

  TLayerList layers;
  layers.AddLayer({3.84f, "silicon", {}});
  layers.SetSequence({1, 1, 1, 1, 1});
  TLayeredSimulation layered(BareSpecimen(1, 1, 1, 90, 1), MicroscopeAt(200), folder / "stack.at", layers);
  layered.mThicknessStart = layered.mThicknessEnd = 19.2f;
  layered.mThicknessStep = 0;
  layered.mNumThickness = 1;
  TSTEMResult result;
  ASSERT_TRUE(layered.CalculateMultisliceSTEMImage(r, result, {})) << (messages.messages.empty() ? "" : messages.messages.back());
  ASSERT_EQ(result.images.size(), 1u);
  const TArray& a = *result.images[0];
  const TArray& b = *expected.images[0];
  ASSERT_EQ(a.mCount, b.mCount);
  double mean = 0;
  for (long i = 0; i < b.mCount; ++i) mean += b.mData[i] / double(b.mCount);
  EXPECT_GT(mean, 0.3);
  EXPECT_LT(Rms(a, b) / mean, 0.01);
}

}  // namespace

namespace {

TEST(STEMRadialBins, TheLastBinLiesAtTheLargestAngle) {
  TTemporaryFolder folder;
  TSimulationMessages messages;
  auto sim = SingleAtomSimulation(folder, "Si", 14);
  STEMRecord r = ScanRecord(0, 0);
  r.keepRadialProfiles = true;
  TSTEMResult result;
  ASSERT_TRUE(sim->CalculateMultisliceSTEMImage(r, result, {}));
  ASSERT_GT(result.bins, 2);
  // θmax = atan(λ·(2/3)·(N/2)/L): the last bin.
  const double gmax = (2.0 / 3.0) * 64 / (128 * 0.04);
  EXPECT_NEAR(result.maxAngle, std::round(std::atan(gmax * result.wavelength) * 1000), 1e-9);
  ASSERT_EQ(result.volumes.size(), 1u);
  EXPECT_EQ(result.volumes[0]->mNz, result.bins);
  EXPECT_EQ(result.volumes[0]->mNx, result.scanX);
}

}  // namespace

namespace {

// A plane wave tilted by (kx, ky) cycles across a w × h grid.
TArray TiltedPlaneWave(long w, long h, int kx, int ky) {
  TArray wave(w, h, kComplexArray);
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      const double phase = 2 * std::numbers::pi * (double(kx * x) / double(w) + double(ky * y) / double(h));
      wave.mData[2 * (y * w + x)] = float(std::cos(phase));
      wave.mData[2 * (y * w + x) + 1] = float(std::sin(phase));
    }
  return wave;
}

// The detectors that stand beside the scan's fused one: a single probe position's intensity on a
// mask, the ring profile of a wave's diffraction, and the source's point spread.
TEST(STEMDetectorsBesideTheScan, IntensityOnAMaskAndRingsAtTheBeamsAngle) {
  // |Ψ|² = 1 everywhere: the mask collects one per pixel it covers.
  const TArray wave = TiltedPlaneWave(16, 16, 0, 0);
  TArray mask(16, 16);
  for (long i = 0; i < 40; ++i) mask.mData[i * 3 % 256] = 1;
  long covered = 0;
  for (long i = 0; i < 256; ++i) covered += mask.mData[i] != 0;
  EXPECT_NEAR(STEMDetectorIntensity(wave, mask), float(covered), 1e-4);

  // A beam tilted by two cycles along x lands two pixels from the centre of the diffraction
  // pattern: all of its intensity (N² / N for a unit wave of N pixels) in ring 2 of 8 rings.
  struct TCase {
    int kx, ky;
    long ring;
  };
  for (const TCase c : {TCase{0, 0, 0}, TCase{2, 0, 2}, TCase{0, -3, 3}, TCase{3, 4, 5}}) {
    SCOPED_TRACE(std::to_string(c.kx) + "," + std::to_string(c.ky));
    TArray3D rings(4, 4, 8);
    STEMDetectorIntensity3D(rings, 1, 2, TiltedPlaneWave(16, 16, c.kx, c.ky));
    for (long k = 0; k < 8; ++k)
      EXPECT_NEAR(rings.mData[k * 16 + 2 * 4 + 1], k == c.ring ? 256.0f : 0.0f, 1e-2) << "ring " << k;
  }
}

TEST(STEMDetectorsBesideTheScan, PointSpreadIsAUnitGaussianOfTheSourceWidth) {
  // A source of FWHM 4 Å on 1 Å pixels: half the peak 2 Å from the centre, unit sum, symmetric.
  const TArray psf = STEMPointSpreadFunction(32, 32, 1.0, 1.0, 4.0);
  double sum = 0;
  for (long i = 0; i < psf.mCount; ++i) sum += psf.mData[i];
  EXPECT_NEAR(sum, 1.0, 1e-6);
  EXPECT_NEAR(psf.mData[2] / psf.mData[0], 0.5, 1e-6);
  EXPECT_NEAR(psf.mData[2 * 32] / psf.mData[0], 0.5, 1e-6);
  EXPECT_FLOAT_EQ(psf.mData[1], psf.mData[31]);
  // Nothing beyond the cut where the exponent reaches 25, r = w √(25 / (4 ln 2)) ≈ 12.01 Å.
  EXPECT_GT(psf.mData[12], 0.0f);
  EXPECT_EQ(psf.mData[13], 0.0f);
}

}  // namespace

namespace {

// The relative distance of a probe on its grid from the continuous probe of a round lens,
// ψ(r) ∝ ∫₀^kmax e^(−iχ(k)) J0(2πkr) k dk (χ = πλΔf k² + π/2 Cs λ³ k⁴), after the best complex
// scale of the reference: ‖ψ − aR‖ / ‖aR‖.
double DistanceFromRoundProbe(const TArray& probe, const STEMRecord& r) {
  const long n = probe.mWidth;
  const double lambda = r.microscope.wavelength, kmax = std::tan(r.apertureAngle * 1e-3) / lambda;
  const double pixel = r.probeExtent / double(n), df = r.microscope.aberrations.focusA,
               cs = r.microscope.aberrations.csA;
  // The radial profile on a fine grid of radii, the integral by the midpoint rule.
  constexpr double kStep = 0.005;  // [Å]
  const long radii = long(0.75 * double(n) * pixel / kStep) + 2;
  std::vector<std::complex<double>> profile(static_cast<std::size_t>(radii));
  constexpr int kSteps = 500;
  for (long j = 0; j < radii; ++j) {
    std::complex<double> sum = 0;
    for (int i = 0; i < kSteps; ++i) {
      const double k = (i + 0.5) * kmax / kSteps, k2 = k * k;
      const double chi = kPi * lambda * df * k2 + 0.5 * kPi * cs * lambda * lambda * lambda * k2 * k2;
      sum += std::polar(std::cyl_bessel_j(0.0, 2 * kPi * k * double(j) * kStep) * k, -chi);
    }
    profile[std::size_t(j)] = sum;
  }
  std::complex<double> pr = 0;
  double rr = 0;
  std::vector<std::complex<double>> reference(std::size_t(n * n));
  for (long y = 0; y < n; ++y)
    for (long x = 0; x < n; ++x) {
      const double rho = std::hypot(double(x - n / 2), double(y - n / 2)) * pixel / kStep;
      const long j = long(rho);
      const std::complex<double> ref =
          profile[std::size_t(j)] + (profile[std::size_t(j + 1)] - profile[std::size_t(j)]) * (rho - double(j));
      const std::complex<double> p(probe.mData[2 * (y * n + x)], probe.mData[2 * (y * n + x) + 1]);
      reference[std::size_t(y * n + x)] = ref;
      pr += std::conj(ref) * p;
      rr += std::norm(ref);
    }
  const std::complex<double> a = pr / rr;
  double diff = 0;
  for (long i = 0; i < n * n; ++i)
    diff += std::norm(std::complex<double>(probe.mData[2 * i], probe.mData[2 * i + 1]) - a * reference[std::size_t(i)]);
  return std::sqrt(diff / (std::norm(a) * rr));
}

}  // namespace

// A round probe is made round by its mean over the symmetry operations of its grid, not by its
// ring average about the centre: the rings, a pixel wide and joined by straight lines, put part of
// the beam beyond the aperture (1 to 3 % of it here; in the scans of this file a vacuum bright
// field of 0.9993 and dark-field images of single atoms whose rise with atomic number flattens to
// Z^1.05), while the grid's mean keeps the probe inside it. The ring average does take the sampled aperture's
// square pattern out (the probe then lies nearer the continuous probe of the lens); both figures
// are printed. 200 kV, 20 mrad, 128 × 128 pixels of 0.04 Å, as the scans of single atoms.
TEST(STEMProbe, ARoundProbeStaysInsideItsApertureWhereItsRingAverageDoesNot) {
  struct TCase {
    const char* name;
    float focus, cs;  // [Å]
  };
  for (const TCase& c : {TCase{"no aberration", 0, 0}, TCase{"defocus -50 A, Cs 0.05 mm", -50, 5e5f}}) {
    SCOPED_TRACE(c.name);
    STEMRecord r = ProbeRecord(128, 0.04, 20, 200);
    r.microscope.aberrations.focusA = c.focus;
    r.microscope.aberrations.csA = c.cs;
    const auto probe = CalculateFocussedSTEMProbe(r, 90, false);
    ASSERT_TRUE(probe);
    // The ring average, scaled back to the probe's sum of squares.
    TArray rings(*probe);
    ASSERT_TRUE(rings.AzimuthalAverage(90));
    rings *= float(std::sqrt(TotalIntensity(*probe) / TotalIntensity(rings)));
    // The fraction of the beam beyond the aperture and its edge band.
    const double kmax = std::tan(r.apertureAngle * 1e-3) / r.microscope.wavelength,
                 limit = kmax * kmax + 2 / (r.probeExtent * r.probeExtent);
    const auto outside = [&](TArray a) {
      a.FFT();
      double beyond = 0, all = 0;
      for (long v = -63; v < 64; ++v)
        for (long u = -63; u < 64; ++u) {
          const double p = std::norm(std::complex<double>(*a.GetRealHK(u, v), *a.GetImagHK(u, v)));
          all += p;
          if ((u * u + v * v) / double(r.probeExtent * r.probeExtent) > limit) beyond += p;
        }
      return beyond / all;
    };
    const double kept = outside(*probe), spilled = outside(rings);
    std::printf(
        "%s: beyond the aperture %.2g of the beam (%.2g after the ring average); from the lens probe %.4f "
        "(%.4f)\n",
        c.name, kept, spilled, DistanceFromRoundProbe(*probe, r), DistanceFromRoundProbe(rings, r));
    EXPECT_LT(kept, 1e-6);
    EXPECT_GT(spilled, 1e-4);
  }
}

namespace {

// The probe's non-round aberrations on a grid along the oblique cell's axes: the term typed at φ
// has its axis at φ from the grid's first axis (the cell's a) towards b, as the image lens has.
// χ is read back from the transform of the probe; each grid frequency (u, v) is placed in the
// plane here from the real-space pixel axes p·(1, 0) and p·(cos γ, sin γ), and the azimuth of the
// term is the phase of χ's n-fold Fourier component over a ring of frequencies.
TEST(STEMProbe, AberrationAzimuthsOnASkewedGridAreMeasuredFromA) {
  struct Term {
    const char* name;
    int fold;
  };
  const Term terms[] = {{"two-fold astigmatism", 2}, {"coma", 1}, {"three-fold astigmatism", 3}};
  TSimulationMessages messages;
  for (const double gammaDegrees : {90.0, 100.0, 120.0})
    for (const Term& term : terms)
      for (const double phiDegrees : {0.0, 30.0, 60.0}) {
        SCOPED_TRACE(testing::Message() << "gamma " << gammaDegrees << ", " << term.name << " at " << phiDegrees);
        const long n = 128;
        const double pixel = 0.1, gamma = gammaDegrees * kPi / 180;
        STEMRecord r = ProbeRecord(n, pixel, 30, 200);
        const double phi = phiDegrees * kPi / 180;
        TAberrations& ab = r.microscope.aberrations;
        if (term.fold == 2) ab.a1A = 40, ab.a1AngleRad = phi;
        if (term.fold == 1) ab.b2A = 1500, ab.b2AngleRad = phi;
        if (term.fold == 3) ab.a2A = 1500, ab.a2AngleRad = phi;
        auto probe = CalculateFocussedSTEMProbe(r, float(gammaDegrees), true);
        ASSERT_TRUE(probe);
        probe->FFT();
        std::complex<double> component = 0;
        int samples = 0;
        for (long row = 0; row < n; ++row)
          for (long col = 0; col < n; ++col) {
            const long u = col <= n / 2 ? col : col - n, v = row <= n / 2 ? row : row - n;
            // g · (n p e1) = u and g · (n p e2) = v.
            const double gx = double(u) / (double(n) * pixel);
            const double gy = (double(v) / (double(n) * pixel) - gx * std::cos(gamma)) / std::sin(gamma);
            const double g = std::hypot(gx, gy);
            if (g < 0.45 || g > 0.75) continue;
            // The probe was moved to the middle of its grid: (−1)^(u+v) undoes the shift.
            std::complex<double> f(probe->mData[2 * (row * n + col)], probe->mData[2 * (row * n + col) + 1]);
            if ((u + v) % 2 != 0) f = -f;
            const double chi = -std::arg(f);
            component += chi / std::pow(g, term.fold == 2 ? 2 : 3) * std::polar(1.0, -term.fold * std::atan2(gy, gx));
            ++samples;
          }
        ASSERT_GT(samples, 50);
        const double period = 360.0 / term.fold;
        double found = std::fmod(-std::arg(component) * 180 / kPi / term.fold + 2 * period, period);
        double typed = std::fmod(phiDegrees, period);
        double off = std::fabs(found - typed);
        off = std::min(off, period - off);
        EXPECT_LT(off, 0.5) << "axis at " << found << "°";
      }
}

}  // namespace
