// Wave optics from scripts: focus shifts, focal series, focus plates and the phase plate.
#include "ScriptTestSupport.h"

#include "image/TImage.h"
#include "multislice/PhasePlate.h"
#include "multislice/TSimulationSpecimen.h"
#include "numeric/ElectronConstants.h"
#include "numeric/TArray.h"
#include "propagation/WaveFocus.h"
#include "script/TScriptMicroscope.h"
#include "specimen/Aberrations.h"
#include "specimen/TPhasePlate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

namespace {

// A 32 × 16 wave of two tilted beams on a unit background.
const std::string kWave =
    "image wr = exprsize(32, 16, 1 + 0.2*cos(2*pi()*(3*icol/32 + 2*irow/16)))\n"
    "image wi = exprsize(32, 16, 0.2*sin(2*pi()*(3*icol/32 + 2*irow/16)) + 0.01*icol)\n"
    "compleximage w = complex(wr, wi)\n";

TEST(ScriptWaveOptics, FocusShiftsAndSeries) {
  static constexpr TLogCase kCases[] = {
      // There and back: the wave returns.
      {"compleximage c = w\nshiftwavefocus(c, 80)\nshiftwavefocus(c, -80)\nprint(max(modulus(c - w)) < 1e-5)", "1\n"},
      // An expression is a copy: the variable keeps its wave.
      {"shiftwavefocus(w + 0, 80)\nprint(max(modulus(w - w)))", "0\n"},
      // Eleven sections, each the wave shifted to its focus, and their |ψ − 1|².
      {"image3d v = propagateexitwave(w, 0, 100, 10)\nprint(v.depth())\ncompleximage s = v.getimage(3)\n"
       "compleximage c = w\nshiftwavefocus(c, 30)\nprint(max(modulus(s - c)) < 1e-4)\n"
       "image3d m = propagateswavemodulussquare(w, 0, 100, 10)\nimage q = m.getimage(3)\n"
       "print(max(abs(q - modulus(c - 1)*modulus(c - 1))) < 1e-4)", "11\n1\n1\n"},
      // Only two arguments: the end focus is 0; equal foci give one section.
      {"image3d v = propagateexitwave(w, -30)\nprint(v.depth())\nimage3d u = propagateexitwave(w, 5, 5, 0)\nprint(u.depth())",
       "31\n1\n"},
      // A wave in nm with scale 0.05 propagates with 0.5 Å per pixel whatever the arguments say.
      {"compleximage a = w\nsetscale(a, 0.05, 0.05)\nsetcalibrationunit(a, 2)\ncompleximage b = w\n"
       "shiftwavefocus(a, 200, 300, 0.1, 0.1)\nshiftwavefocus(b, 200, 300, 0.5, 0.5)\nprint(max(modulus(a - b)) < 1e-5)",
       "1\n"},
  };
  for (const TLogCase& c : kCases) {
    SCOPED_TRACE(c.script);
    const TScriptOutcome o = RunCaptured(kWave + c.script);
    EXPECT_EQ(o.log, c.log);
    EXPECT_TRUE(o.messages.empty()) << o.messages.front();
  }
}

TEST(ScriptWaveOptics, RefusedRequests) {
  struct TCase {
    const char* script;
    const char* message;
  };
  static constexpr TCase kCases[] = {
      {"image3d v = propagateexitwave(w, 0, 100, 0)", "the focus step must lead from the start focus to the end focus"},
      {"image3d v = propagateexitwave(w, 0, 100, -10)", "the focus step must lead from the start focus to the end focus"},
      {"image r = exprsize(8, 8, 1)\nshiftwavefocus(r, 10)", "The Image r is not complex"},
      {"image p = phaseplate(64, 64, 0.01, 0.1, 0.2, 5)", "the number of arms must be 1 to 4"},
      {"image f = exprsize(8, 8, 1)\ncompleximage x = applyfocusplate(w, f)", "the focus image must have the size of the wave"},
      {"shiftwavefocus(w)", "Wrong number of arguments to ShiftWaveFocus"},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.script);
    const TScriptOutcome o = RunCaptured(kWave + c.script);
    std::string all;
    for (const std::string& m : o.messages) all += m + "|";
    EXPECT_NE(all.find(c.message), std::string::npos) << all;
  }
  // Without a document there is no wave in the specimen: no value.
  const TScriptOutcome none = RunCaptured("image3d v = propagatewave()\nprint(v.depth())");
  EXPECT_FALSE(none.messages.empty());
}

TEST(ScriptWaveOptics, PhasePlateAndFocusPlate) {
  const TScriptOutcome o = RunCaptured(
      "compleximage p = phaseplate(256, 256)\nprint(getwidth(p))\nprint(real(sum(p)))\nprint(imaginary(sum(p)))\n" + kWave +
      "image f = exprsize(32, 16, 25)\ncompleximage x = applyfocusplate(w, f)\ncompleximage c = w\n"
      "shiftwavefocus(c, 25)\nprint(max(modulus(x - c)) < 1e-4)");
  EXPECT_TRUE(o.messages.empty()) << o.messages.front();
  // The plate of the phase-plate kernel itself: du 0.01, radii 0.1 and 0.2, three arms of 0.2.
  const TPhasePlate plate(0.5f, 0.1f, 0.2f, 3, 0.2f);
  const auto expected = PhasePlate(256, 256, 0.01f, 0.01f, 90.0f, PhasePlateShapeOf(plate));
  double re = 0, im = 0;
  for (long i = 0; i < expected->mCount; ++i) re += expected->mData[2 * i], im += expected->mData[2 * i + 1];
  std::istringstream lines(o.log);
  double width = 0, sumRe = 0, sumIm = 0;
  lines >> width >> sumRe >> sumIm;
  EXPECT_EQ(width, 256);
  EXPECT_NEAR(sumRe, re, 1e-3 * std::abs(re) + 1);
  EXPECT_NEAR(sumIm, im, 1e-3 * std::abs(im) + 1);
  EXPECT_NE(o.log.find("\n1\n"), std::string::npos) << o.log;
}

}  // namespace

// CalculateCTF: the phase at a frequency on the x axis is −χ = −(π λ z q² + ½ π Cs λ³ q⁴) of the
// default microscope (Cs 0.6 mm) at the focus and voltage given; the image is calibrated in 1/Å.
TEST(ScriptWaveOptics, CalculateCTFPhaseAndCalibration) {
  const TScriptOutcome o = RunCaptured(
      "image c = createimage(64, 48)\ncalculatectf(c, -500, 200, 0.25)\nprint(getcalibrationunit(c))\n"
      "image ph = phase(c)\nprint(ph.getpixel(37, 24))\nimage mo = modulus(c)\nprint(mo.getpixel(32, 24))");
  std::istringstream in(o.log);
  double unit = 0, phase = 0, centre = 0;
  in >> unit >> phase >> centre;
  ASSERT_TRUE(in) << o.log << (o.messages.empty() ? "" : o.messages[0]);
  EXPECT_EQ(unit, 4);
  const double lambda = ElectronWavelength(200);
  const double q = 5.0 / (64 * 0.25);
  const double chi = std::numbers::pi * lambda * -500 * q * q + 0.5 * std::numbers::pi * 6.0e6 * std::pow(lambda, 3) * std::pow(q, 4);
  EXPECT_NEAR(std::remainder(phase + chi, 2 * std::numbers::pi), 0, 1e-3) << o.log;
  EXPECT_NEAR(centre, 1, 1e-5);
  const TScriptOutcome bad = RunCaptured("number n = 3\ncalculatectf(n, 100)");
  ASSERT_FALSE(bad.messages.empty());
}

// The image of a wave through a script microscope: a plane wave of modulus 2 images as 4 in the
// linear model; a 4th argument 1 asks for the linear image, none for the non-linear one.
TEST(ScriptWaveOptics, ImageFromWave) {
  const TScriptOutcome o = RunCaptured(
      kWave + "microscope m\ncompleximage p = complex(exprsize(32, 16, 2), exprsize(32, 16, 0))\n"
              "image a = calculatelinearimagefromwave(p, m, 0.2)\nprint(abs(mean(a) - 4) < 1e-3)\n"
              "image b = calculateimagefromwave(w, m, 0.2, 1)\nimage c = calculatelinearimage(w, m, 0.2)\n"
              "print(max(abs(b - c)) < 1e-6)\nimage d = calculateimagefromwave(w, m, 0.2)\nprint(max(abs(d - c)) > 1e-4)\n"
              "image e = calculatenonlinearimage(w, m, 0.2)\nprint(max(abs(d - e)) < 1e-6)");
  EXPECT_EQ(o.log, "1\n1\n1\n1\n") << (o.messages.empty() ? "" : o.messages[0]);
  const TScriptOutcome missing = RunCaptured(kWave + "image a = calculateimagefromwave(w, nomicroscope)");
  ASSERT_FALSE(missing.messages.empty());
}

// The script microscope's aberration function is the aberration model's phase at each pixel's
// frequency from the optic axis (column c, row r: u = (c − nx/2 − h0)/(nx dx), v = (ny/2 − r − k0)/(ny dy)).
TEST(ScriptWaveOptics, AberrationFunctionIsTheAberrationModelsPhase) {
  TMicroscope source;
  source.SetVoltage(300);
  source.mFocus = -450, source.mCsA = 5e6f, source.mCs5A = 2e7f;
  source.mAstigmatism2 = 80, source.mAstigmatism2Angle = 30;
  source.mAstigmatism3 = 400, source.mAstigmatism3Angle = 50;
  source.mComa = 300, source.mComaAngle = 70;
  source.mOpticAxisH = 1, source.mOpticAxisK = -2;
  qrvs::script::TScriptMicroscope m(source);
  m.ParametersChanged(true);
  ASSERT_TRUE(m.CreateLensFunction(32, 0.2f, 24, 0.25f));
  const TAberrations a = source.Aberrations();
  for (long r = 0; r < 24; r += 3)
    for (long c = 0; c < 32; c += 3) {
      const double u = (c - 16 - 1.0) / (32 * 0.2), v = (12 - r + 2.0) / (24 * 0.25);
      const double expected = AberrationPhase(a, m.mWavelength, u, v);
      // Single precision: the frequency images and the result are floats.
      EXPECT_NEAR(m.mChi[std::size_t(r * 32 + c)], expected, 1e-6 * std::max(10.0, std::fabs(expected))) << r << ", " << c;
    }
}
