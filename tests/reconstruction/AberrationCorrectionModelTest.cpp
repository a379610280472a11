// The computations of the aberration correction on plane waves whose phase change is known in
// closed form, the working-area rule, the arrow-key rules, the focal-series files and the
// aberration file.

#include "reconstruction/AberrationCorrectionModel.h"

#include "app/UserMessages.h"
#include "reconstruction/TIERecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <numbers>
#include <unistd.h>

namespace aberration_test {

// Checks the correction model by feeding it plane waves, for which an aberration can do only one
// thing: turn the whole wave by the phase at the beam's frequency. Each such test builds a model
// from a wave, the sampling and a 300 kV microscope, sets some terms, and reads back the phase
// image, which must show that turn. The remaining tests use the same small wave merely to have a
// model, and look at its side rules: choosing a square area, stepping values by key, and writing
// and reading files. No state is shared between tests except the constants here.
constexpr long kN = 64;
constexpr float kSampling = 0.5f;  // dg = 1/32 Å⁻¹

// exp(2πi (u x + v y)/n) plus a weak second beam, so the amplitude is not flat.
TArray PlaneWave(long u, long v) {
  // A complex TArray keeps real and imaginary parts side by side in mData, which is why the float
  // pointer can be read as std::complex<float>. Rows follow each other, so pixel (x, y) is at x +
  // y * kN. Pixel 0 has angle 0, so its phase after a correction is the correction alone.
  TArray wave(kN, kN, kComplexArray);
  auto* p = reinterpret_cast<std::complex<float>*>(wave.mData);
  for (long y = 0; y < kN; ++y)
    for (long x = 0; x < kN; ++x) {
      const double a = 2 * std::numbers::pi * double(u * x + v * y) / kN;
      p[x + y * kN] = {float(std::cos(a)), float(std::sin(a))};
    }
  return wave;
}

// The voltage fixes the wavelength, and the closed-form numbers below, such as 6.1850 rad, hold
// for 300 kV only.
TMicroscope Scope300() {
  TMicroscope m;
  m.SetVoltage(300);
  m.mAperture = 5;
  return m;
}

double Wrapped(double a) { return std::remainder(a, 2 * std::numbers::pi); }

TEST(AberrationCorrectionModel, FocusOffsetTurnsABeamByPiLambdaDfGSquared) {
  TAberrationCorrectionModel c(PlaneWave(16, 0), kSampling, Scope300());  // g = 0.5 / Å
  EXPECT_EQ(c.Side(), 64);
  c.SetValue(AberrationTerm::kFocusOffset, 100);
  // π λ 100 Å at g = 1/Å is 6.1850 rad at 300 kV; at g = 0.5/Å a quarter of it.
  EXPECT_NEAR(c.CorrectionPhase(1, 0), 6.1850, 2e-4);
  // The beam sits at 16/32 = 0.5 per Å, and the phase grows with g², so the turn is 6.1850 · 0.25
  // = 1.546 rad. A pure phase change must leave the amplitude at 1, which the next check covers.
  EXPECT_NEAR(Wrapped(c.Phase().mData[0]), Wrapped(6.1850 / 4), 2e-3);
  EXPECT_NEAR(c.Amplitude().mData[7], 1.0, 1e-4);
  // Zero corrections give the wave back.
  c.SetValue(AberrationTerm::kFocusOffset, 0);
  EXPECT_NEAR(c.Phase().mData[1], 2 * std::numbers::pi * 16 / 64, 1e-4);
}

// With every correction set, a beam of the wave is turned by the aberration model's phase at its
// frequency (pixel (u, v) of the wave is kx = u dg, ky = −v dg: the y axis points up).
TEST(AberrationCorrectionModel, EveryTermTurnsABeamByTheAberrationModelsPhase) {
  // The frequencies take both signs and include one on the y axis, so a swapped axis or a wrong
  // sign shows up in the odd terms, coma and threefold astigmatism.
  for (const auto& [u, v] : {std::pair{5L, 3L}, std::pair{-7L, 2L}, std::pair{4L, -9L}, std::pair{0L, 6L}}) {
    TAberrationCorrectionModel c(PlaneWave(u, v), kSampling, Scope300());
    c.SetValue(AberrationTerm::kFocusOffset, 60);
    c.SetValue(AberrationTerm::kCs, -2.0e5f);
    c.SetValue(AberrationTerm::kCs5, 3.0e6f);
    c.SetValue(AberrationTerm::kAstigmatism2, 40);
    c.SetValue(AberrationTerm::kAstigmatism2Angle, 15);
    c.SetValue(AberrationTerm::kAstigmatism3, 250);
    c.SetValue(AberrationTerm::kAstigmatism3Angle, 80);
    c.SetValue(AberrationTerm::kComa, 180);
    c.SetValue(AberrationTerm::kComaAngle, -40);
    const double dg = 1.0 / (kN * kSampling);
    // For (5, 3) the frequency is (5/32, −3/32) = (0.15625, −0.09375) per Å. The sign on v is
    // needed because rows count downwards while ky points up.
    const double chi = AberrationPhase(c.Corrections(), c.Wavelength(), u * dg, -v * dg);
    EXPECT_NEAR(Wrapped(c.Phase().mData[0] - chi), 0.0, 2e-3) << u << ", " << v;
  }
}

TEST(AberrationCorrectionModel, AstigmatismAt90DegreesTurnsThePattern) {
  TAberrationCorrectionModel c(PlaneWave(8, 0), kSampling, Scope300());
  c.SetValue(AberrationTerm::kAstigmatism2, 2000);
  const double at0 = c.CorrectionPhase(0.25, 0);
  // Twofold astigmatism acts along its axis like half a focus offset: with g² = 0.0625 this is π/2
  // · 0.01969 · 125 ≈ 3.866 rad. That is more than π, so the phase image is compared through
  // Wrapped below.
  EXPECT_NEAR(at0, std::numbers::pi / 2 * c.Wavelength() * 2000 * 0.0625, 1e-5);
  const float phase0 = c.Phase().mData[0];
  // The term varies with twice the angle, so turning the axis by 90° reverses its sign along x and
  // gives y the value that x had.
  c.SetValue(AberrationTerm::kAstigmatism2Angle, 90);
  EXPECT_NEAR(c.CorrectionPhase(0.25, 0), -at0, 1e-5);
  EXPECT_NEAR(c.CorrectionPhase(0, 0.25), at0, 1e-5);
  EXPECT_NEAR(Wrapped(c.Phase().mData[0]), Wrapped(-phase0), 2e-3);
}

TEST(AberrationCorrectionModel, WholeWaveTakesThePreviewsCorrectionOnceOnly) {
  TArray wave = PlaneWave(5, 3);
  TAberrationCorrectionModel c(wave, kSampling, Scope300());
  c.SetValue(AberrationTerm::kCs, 2.0e6f);
  c.SetValue(AberrationTerm::kComa, 800);
  c.SetValue(AberrationTerm::kComaAngle, 30);
  const TArray once = c.CorrectedWave();
  const TArray twice = c.CorrectedWave();
  // Were the correction written into the stored wave, the second call would add it again; the two
  // results must therefore be equal to the bit, not just close.
  for (long i = 0; i < kN * kN; ++i) {
    const std::complex<float> z(once.mData[2 * i], once.mData[2 * i + 1]);
    ASSERT_NEAR(std::arg(z), c.Phase().mData[i], 1e-3) << i;
    ASSERT_EQ(once.mData[2 * i], twice.mData[2 * i]);
  }
}

TEST(AberrationCorrectionModel, UniformAmplitudeHasTheWidestPeak) {
  TAberrationCorrectionModel c(PlaneWave(3, 0), kSampling, Scope300());
  EXPECT_FLOAT_EQ(c.AmplitudePeakWidth(), 128.0f);
}

TEST(AberrationCorrectionModel, WorkingAreaIsASquareInsideTheImage) {
  struct Case {
    std::optional<numeric::Rect> selection;
    long w, h;
    numeric::Rect area;
  };
  // Rect lists top, left, bottom, right. The first two selections have a shorter side of 10, which
  // is raised to 32. The third keeps its 60 × 60 size and is moved up by 48 and right by 20 to lie
  // inside. Without a selection the 256 square is centred, top (600 − 256)/2 = 172 and left (1024
  // − 256)/2 = 384; an image of 100 × 80 allows only 80.
  const Case cases[] = {
      {numeric::Rect{50, 100, 350, 110}, 512, 512, {50, 100, 82, 132}},  // 10 × 300
      {numeric::Rect{50, 100, 60, 110}, 512, 512, {50, 100, 82, 132}},    // 10 × 10
      {numeric::Rect{500, -20, 560, 40}, 512, 512, {452, 0, 512, 60}},    // beyond the image
      {std::nullopt, 1024, 600, {172, 384, 428, 640}},                    // none: 256 centred
      {std::nullopt, 100, 80, {0, 10, 80, 90}},
  };
  for (const Case& c : cases) {
    const numeric::Rect r = TAberrationCorrectionModel::SquareArea(c.selection ? &*c.selection : nullptr, c.w, c.h);
    EXPECT_EQ(std::tie(r.top, r.left, r.bottom, r.right), std::tie(c.area.top, c.area.left, c.area.bottom, c.area.right));
  }
}

TEST(AberrationCorrectionModel, ArrowKeys) {
  TAberrationCorrectionModel c(PlaneWave(1, 0), kSampling, Scope300());
  c.Nudge(AberrationTerm::kFocusOffset, true);
  EXPECT_FLOAT_EQ(c.Value(AberrationTerm::kFocusOffset), 5);
  // Coma runs against the key direction: the first nudge lowers it to −200, and two nudges the
  // other way bring it to 200.
  c.Nudge(AberrationTerm::kComa, true);
  EXPECT_FLOAT_EQ(c.Value(AberrationTerm::kComa), -200);
  c.Nudge(AberrationTerm::kComa, false);
  c.Nudge(AberrationTerm::kComa, false);
  EXPECT_FLOAT_EQ(c.Value(AberrationTerm::kComa), 200);
  c.ChangeStep(AberrationTerm::kAstigmatism3, true);
  EXPECT_FLOAT_EQ(c.Step(AberrationTerm::kAstigmatism3), 110);
  // Lowering a step of 5 ends at 1, so the step never reaches zero or turns negative here.
  c.SetStep(AberrationTerm::kAstigmatism3, 5);
  c.ChangeStep(AberrationTerm::kAstigmatism3, false);
  EXPECT_FLOAT_EQ(c.Step(AberrationTerm::kAstigmatism3), 1);
}

TEST(AberrationCorrectionModel, FileBytesRoundTripAndFaults) {
  TAberrationCorrectionModel c(PlaneWave(2, 1), kSampling, Scope300());
  c.SetValue(AberrationTerm::kComa, 149.6f);
  c.SetValue(AberrationTerm::kComaAngle, 12.5f);
  c.SetValue(AberrationTerm::kCs, -1500);
  TAberrationFile f = c.FileContents();
  f.csMm = 0.6f, f.cs5Mm = 0, f.focusSpread = 30, f.convergenceMrad = 0.15f;
  const std::string text = FormatAberrationFile(f);
  EXPECT_TRUE(text.starts_with("Sampling [Angstrom]:\t\t0.5000\nMicroscope Voltage [kV]:\t300\n")) << text;
  EXPECT_NE(text.find("Corrected Coma, Value [Angstrom] and Angle [Deg.]:\t\t149.60\t12.50\n"), std::string::npos);
  EXPECT_NE(text.find("Corrected Cs [Angstrom]:\t\t-1500.00\n"), std::string::npos);

  // The second model starts with another sampling and a default microscope, so the equal phase
  // images at the end show that Apply brings over the voltage and the angles as well as the values
  // checked singly.
  TAberrationCorrectionModel d(PlaneWave(2, 1), 1.0f, TMicroscope());
  std::string error;
  const auto read = ParseAberrationFile(text, "a.txt", &error);
  ASSERT_TRUE(read) << error;
  d.Apply(*read);
  EXPECT_FLOAT_EQ(d.Sampling(), 0.5f);
  EXPECT_FLOAT_EQ(d.Value(AberrationTerm::kComa), 149.6f);
  EXPECT_FLOAT_EQ(d.Value(AberrationTerm::kCs), -1500);
  // The file holds millimetres and milliradians, the microscope Å and radians: 0.6 mm is 6.0e6 Å,
  // 0.15 mrad is 1.5e-4 rad.
  EXPECT_NEAR(d.Microscope().mCsA, 6.0e6f, 1);
  EXPECT_NEAR(d.Microscope().mConvergenceRad, 1.5e-4f, 1e-9);
  for (long i = 0; i < kN * kN; ++i) ASSERT_NEAR(d.Phase().mData[i], c.Phase().mData[i], 1e-4);

  // An old file of eleven lines keeps C3; a short file and a missing colon are refused.
  const std::size_t eleven = text.find("Corrected Cs [");
  const auto old = ParseAberrationFile(text.substr(0, eleven), "a.txt", &error);
  ASSERT_TRUE(old);
  EXPECT_FALSE(old->csCorrectionA);
  EXPECT_FALSE(ParseAberrationFile("Sampling [Angstrom]:\t\t0.2\n", "one.txt", &error));
  EXPECT_EQ(error, "Error reading one.txt");
  std::string noColon = text;
  // "Deg.]" is five characters long, so the offset 5 lands on the colon of the coma line and
  // removes that alone.
  noColon.erase(noColon.find("Deg.]:", noColon.find("Coma")) + 5, 1);
  EXPECT_FALSE(ParseAberrationFile(noColon, "a.txt", &error));
  EXPECT_EQ(error, "Missing : at the end of descriptive text");
}

TEST(AberrationCorrectionModel, FocalSeriesFilesOnePerFocusEntry) {
  const auto dir = std::filesystem::temp_directory_path() / ("aberration_series_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  TIERecord record;
  record.microscope = Scope300();
  record.microscope.mFocus = -100;
  record.microscope.mFocusStep = 50;
  record.allocateArrays(3);
  // The focus values set the limit: with three of them and five images asked for, three files are
  // written and no fourth.
  record.numberOfImagesToUse = 5;  // more than the record has focus values
  record.firstNumber = 1;
  record.numberDigits = 1;
  record.sampling = kSampling;
  TAberrationCorrectionModel c(PlaneWave(4, 0), kSampling, record.microscope);
  ASSERT_TRUE(c.WriteFocalSeries(record, dir, "Series_", true));
  for (const char* name : {"Series_01.raw", "Series_02.raw", "Series_03.raw"})
    EXPECT_EQ(std::filesystem::file_size(dir / name), std::uintmax_t(kN * kN * 4)) << name;
  EXPECT_FALSE(std::filesystem::exists(dir / "Series_04.raw"));
  std::filesystem::remove_all(dir);
}

}  // namespace aberration_test
