#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "CtfTestSupport.h"
#include "ctf/CPeakList.h"
#include "ctf/CTFRecord.h"
#include "ctf/DefocusFromRings.h"
#include "ctf/DefocusPlot.h"
#include "ctf/FocusSettings.h"

namespace {

// A transform whose every element has modulus m(ring), the ring counted in x steps.
std::vector<float> RingSpectrum(long w, long h, float (*modulus)(long)) {
  std::vector<float> s(static_cast<std::size_t>(2 * w * h), 0.0f);
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      const double kx = x <= w / 2 ? x : x - w;
      const double ky = (y <= h / 2 ? y : y - h) * double(w) / double(h);
      s[static_cast<std::size_t>(2 * (x + y * w))] = modulus(std::lround(std::sqrt(kx * kx + ky * ky)));
    }
  return s;
}

}  // namespace

TEST(DefocusFromRings, PeakListIsNewestFirst) {
  CPeakList list;
  for (float p : {3.0f, 7.0f, 12.0f}) list.AddPeak({p, 1.0f});
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.GetPeak(0)->mPosition, 12.0f);
  EXPECT_EQ(list.GetPeak(2)->mPosition, 3.0f);
  EXPECT_EQ(list.GetPeak(3), nullptr);
  EXPECT_EQ(list.GetPeak(-1), nullptr);
  list.RemovePeak(list.GetPeak(1));
  list.RemovePeak(5);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetPeak(1)->mPosition, 3.0f);
}

TEST(DefocusFromRings, ProfilesOfKnownFocusAreRecovered) {
  TFocusSettings settings;  // the record every call takes
  FocusSettingsScope scope;
  const auto rows = ReadCtfTable("thon_profiles.txt");
  ASSERT_EQ(rows.size(), 512u);
  settings.inverseAngstromPerPixel = 1.0f / (0.2f * 1024);
  for (int column : {1, 2}) {
    // Near −600 Å, χ turns at 0.51 1/Å and ring −3 shows again beyond it; the fit then needs the
    // suggested range to set that ring aside.
    settings.useSuggestedFocusValues = column == 1;
    settings.minDefocus = -700;
    settings.maxDefocus = -500;
    std::vector<float> profile;
    for (const auto& r : rows) profile.push_back(static_cast<float>(r[column]));
    CPeakList peaks;
    FindPeakPositions(profile.data(), 512, peaks, settings);
    ASSERT_GE(peaks.Count(), 2);
    float focus = 0, spread = 0;
    bool positive = true;
    ASSERT_TRUE(FindDefocus(peaks, settings.inverseAngstromPerPixel, focus, spread, positive, settings));
    const float expected = column == 1 ? -600.0f : -2000.0f;
    EXPECT_NEAR(focus, expected, 20.0f);
    EXPECT_FALSE(positive);
    EXPECT_EQ(settings.currentExpectedFocus, focus);
  }
}

// The profiles of tools/make_thon_ring_fixtures.py (300 kV, Cs 0.6 mm, −600 and −2000 Å): the
// fit of the whole profile finds the focus over both signs, where the index assignment needs the
// range near −600 Å, and stays inside a range that leaves the focus out.
TEST(DefocusFromRings, TheWholeProfileGivesTheFocusInsideTheRange) {
  TFocusSettings settings;  // the record every call takes
  FocusSettingsScope scope;
  const auto rows = ReadCtfTable("thon_profiles.txt");
  ASSERT_EQ(rows.size(), 512u);
  const float k = 1.0f / (0.2f * 1024);
  settings.delta = 20;  // the microscope of the profiles
  settings.divergence = 0.1f;
  const struct {
    int column;
    float low, high, expected, tolerance;
  } cases[] = {{1, -3000, 3000, -600, 10}, {2, -3000, 3000, -2000, 10}, {2, -2000, -600, -2000, 10},
               {2, -1500, -700, -1100, 400}, {1, 100, 3000, 1550, 1450}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.column) + ": " + std::to_string(c.low) + " … " + std::to_string(c.high));
    std::vector<float> profile;
    for (const auto& r : rows) profile.push_back(static_cast<float>(r[c.column]));
    const std::optional<float> focus = SearchDefocus(profile.data(), 512, k, c.low, c.high, settings);
    ASSERT_TRUE(focus);
    EXPECT_GE(*focus, c.low);
    EXPECT_LE(*focus, c.high);
    EXPECT_NEAR(*focus, c.expected, c.tolerance);
  }
  std::vector<float> profile;
  for (const auto& r : rows) profile.push_back(static_cast<float>(r[1]));
  EXPECT_FALSE(SearchDefocus(profile.data(), 512, k, -600, -2000, settings));
  EXPECT_FALSE(SearchDefocus(profile.data(), 10, k, -2000, -600, settings));  // no sample in the band
}

TEST(DefocusFromRings, BandAndNoiseFloorOfTheProfile) {
  TFocusSettings settings;  // the record every call takes
  FocusSettingsScope scope;
  settings.inverseAngstromPerPixel = 0.013f;
  // Ring 0 sets the floor 1e-9 · 1e8² = 1e7; rings 4 … 7 sit below it but inside q ≤ 0.1.
  auto modulus = [](long r) -> float { return r == 0 ? 1e8f : (r >= 4 && r <= 10) ? 1.0f : 1e6f; };
  std::vector<float> s = RingSpectrum(128, 128, modulus);
  std::vector<float> profile(64, -1.0f);
  long last = 0;
  float scale = 0;
  ASSERT_TRUE(FindAverageNoiseSpectrum(s.data(), 128, 128, profile.data(), last, scale, settings));
  EXPECT_FLOAT_EQ(scale, 1e7f);
  for (long r = 0; r <= 3; ++r) EXPECT_EQ(profile[r], 0.0f) << r;
  for (long r = 47; r < 64; ++r) EXPECT_EQ(profile[r], 0.0f) << r;
  EXPECT_GT(profile[5], 0.0f);  // kept although below the floor: q ≤ 0.1
  // Rings 8 … 10 are removed; ring 9 has only removed neighbours.
  EXPECT_EQ(profile[9], 0.0f);
  EXPECT_GT(profile[20], 0.0f);
  EXPECT_EQ(last, 46);
  // The real slots now hold the moduli.
  EXPECT_FLOAT_EQ(s[2 * 5], 1.0f);
}

TEST(DefocusFromRings, RectangularTransformsUseBothAxesSteps) {
  TFocusSettings settings;  // the record every call takes
  FocusSettingsScope scope;
  settings.inverseAngstromPerPixel = 0.01f;
  auto modulus = [](long r) -> float { return r == 0 ? 1e8f : 1e6f * (1.0f + static_cast<float>(r % 9)); };
  for (auto [w, h] : {std::pair{128L, 32L}, std::pair{32L, 128L}}) {
    std::vector<float> s = RingSpectrum(w, h, modulus);
    std::vector<float> profile(static_cast<std::size_t>(w / 2));
    long last = 0;
    float scale = 0;
    ASSERT_TRUE(FindAverageNoiseSpectrum(s.data(), w, h, profile.data(), last, scale, settings)) << w << "x" << h;
    const float e = 1e12f * (1.0f + 7.0f) * (1.0f + 7.0f) / scale;  // ring 7 unsmoothed intensity / floor
    EXPECT_NEAR(profile[7] / e, (64.0f + 0.736f * (49.0f + 81.0f)) / 64.0f / 1.736f, 1e-3) << w << "x" << h;
  }
}

TEST(DefocusFromRings, ZeroSpectrumIsRefusedWithAMessage) {
  TFocusSettings settings;  // the record every call takes
  FocusSettingsScope scope;
  CapturedMessages messages;
  std::vector<float> s(2 * 64 * 64, 0.0f);
  std::vector<float> profile(32);
  long last = 0;
  float scale = 0;
  EXPECT_FALSE(FindAverageNoiseSpectrum(s.data(), 64, 64, profile.data(), last, scale, settings));
  ASSERT_EQ(messages.messages.size(), 1u);
}

TEST(DefocusFromRings, PeakSearchCases) {
  TFocusSettings settings;  // the record every call takes
  FocusSettingsScope scope;
  settings.inverseAngstromPerPixel = 0.01f;
  settings.exclusionRadius = 0.05f;  // 5 samples
  settings.centerOfMassRadius = -1;  // no refinement
  struct Case {
    std::vector<float> profile;
    std::vector<float> positions;  // innermost first
  };
  const auto e = [](float x) { return std::exp(x); };
  const std::vector<Case> cases = {
      {{0.5f, 1.0f, 0.9f, 0.2f, 1.0f}, {}},  // values ≤ 1: no peak
      // A higher maximum within the exclusion radius replaces the earlier one.
      {{e(1), e(5), e(1), e(6), e(1), e(1), e(1), e(1), e(1), e(1)}, {3}},
      // Equal heights: the earlier stays; the next is measured against the kept one.
      {{e(1), e(5), e(1), e(5), e(1), e(1), e(4), e(1), e(1), e(1)}, {1, 6}},
  };
  for (const Case& c : cases) {
    CPeakList peaks;
    FindPeakPositions(c.profile.data(), static_cast<long>(c.profile.size()), peaks, settings);
    ASSERT_EQ(peaks.Count(), static_cast<int>(c.positions.size()));
    for (std::size_t k = 0; k < c.positions.size(); ++k)
      EXPECT_EQ(peaks.GetPeak(peaks.Count() - 1 - static_cast<int>(k))->mPosition, c.positions[k]);
  }
}

TEST(DefocusFromRings, SinglePeakSpreadAndBounds) {
  TFocusSettings settings;  // the record every call takes
  FocusSettingsScope scope;
  // One peak: each candidate predicts it from its own focus, up to rounding.
  CPeakList list;
  list.AddPeak({57.3f, 3.0f});
  float focus = 0, spread = 0;
  bool positive = true;
  ASSERT_TRUE(FindDefocus(list, 0.005f, focus, spread, positive, settings));
  EXPECT_NEAR(spread, std::sqrt(std::fabs(focus)), 1e-3);
  // With the suggested range on and every candidate outside it the fit fails.
  settings.useSuggestedFocusValues = true;
  settings.minDefocus = 100;
  settings.maxDefocus = 200;
  EXPECT_FALSE(FindDefocus(list, 0.005f, focus, spread, positive, settings));
  EXPECT_EQ(focus, 0.0f);
  EXPECT_EQ(spread, 0.0f);
}

TEST(DefocusFromRings, ReportedLogListsPeaksInRadialOrder) {
  TFocusSettings settings;  // the record every call takes
  FocusSettingsScope scope;
  CapturedMessages messages;
  settings.reportPeaks = true;
  settings.inverseAngstromPerPixel = 0.01f;
  settings.centerOfMassRadius = -1;
  const std::vector<float> profile = {3, 100, 3, 3, 3, 3, 3, 3, 50, 3, 3};
  CPeakList peaks;
  FindPeakPositions(profile.data(), 11, peaks, settings);
  ASSERT_EQ(peaks.Count(), 2);
  const std::string& log = messages.reported;
  EXPECT_NE(log.find("Found peak at 0.010000 Å-1 Adding... \n"), std::string::npos) << log;
  EXPECT_NE(log.find("Peak Number 1: Position 0.010000 ; Peak Height = "), std::string::npos) << log;
  EXPECT_NE(log.find("Peak Number 2: Position 0.080000"), std::string::npos) << log;
}

// The window's curve against the damped transfer function worked out here in double precision:
// the relativistic wavelength, χ = π λ q² (½ Cs λ² q² + Δf), the spread and divergence as half
// widths of Gaussians, and an envelope whose exponent reaches 4 cut to 0.
TEST(DefocusFromRings, TheWindowCurveIsTheDampedTransferFunction) {
  const double pi = std::numbers::pi;
  const struct {
    float focus, spread, divergence;
    bool cut;  // an envelope reaches the cut inside the samples
  } cases[] = {{-600, 0, 0, false}, {-600, 30, 0.2f, false}, {1200, 60, 0.5f, true}, {-2000, 300, 0.1f, true}};
  const float qStep = 1.0f / (0.2f * 1024);
  const long count = 121;  // to 0.59 1/Å
  const double volts = 300e3;
  const double lambda = 12.2643 / std::sqrt(volts * (1 + 0.978476e-6 * volts));  // 0.01969 Å
  const double cs = 0.6e7;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.focus) + " Å, spread " + std::to_string(c.spread));
    CTFRecord record;
    record.voltage = 300;
    record.csMm = 0.6f;
    record.focus = c.focus;
    record.focusSpread = c.spread;
    record.divergenceMrad = c.divergence;
    const std::vector<float> curve = DefocusWindowCurve(record, qStep, count);
    ASSERT_EQ(curve.size(), static_cast<std::size_t>(count));
    int cut = 0;
    for (long k = 0; k < count; ++k) {
      const double q = k * static_cast<double>(qStep), q2 = q * q;
      const double chi = pi * lambda * q2 * (0.5 * cs * lambda * lambda * q2 + c.focus);
      const double t = pi * lambda * q2 * c.spread / std::sqrt(2 * std::log(2.0));
      const double s = pi * 1e-3 * c.divergence / std::sqrt(std::log(2.0)) * q * (cs * lambda * lambda * q2 + c.focus);
      const double et = t * t / 2 >= 4 ? 0 : std::exp(-t * t / 2);
      const double es = s * s >= 4 ? 0 : std::exp(-s * s);
      const double expected = std::pow(std::sin(chi) * et * es, 2);
      cut += et == 0 || es == 0;
      // The program's wavelength constant sits 5e-5 below the CODATA one: some 1e-3 rad of χ here.
      EXPECT_NEAR(curve[static_cast<std::size_t>(k)], expected, 1e-3) << "q = " << q;
    }
    EXPECT_EQ(cut > 0, c.cut);
  }
  CTFRecord off;
  off.voltage = 0;
  EXPECT_TRUE(DefocusWindowCurve(off, qStep, count).empty());
}
