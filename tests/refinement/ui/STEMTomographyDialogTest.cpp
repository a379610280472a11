// The STEM-tomography dialog run offscreen through its layout on a silicon specimen: the values
// it opens with, the arrow keys, typed values, the scan multiplier, the check at OK and the probe
// it shows.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "crystal/ElementData.h"
#include "crystal/TCrystal.h"
#include "crystal/ui/CCrystal.h"
#include "crystal/ui/CrystalWindowHooks.h"
#include "graph/TGraphMarker.h"
#include "image/TImage.h"
#include "multislice/STEMRecord.h"
#include "numeric/TArray.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/SyntheticEvents.h"
#include "platform/ui/TickTimer.h"
#include "refinement/ui/TSTEMTomographyParameterDialog.h"
#include "specimen/TSpecimen.h"
#include "tests/crystal/CrystalTestSupport.h"
#include "platform/TickClock.h"

namespace {

using platform::FourChar;

class STEMTomographyDialog : public ::testing::Test {
protected:
  void SetUp() override {
    InstallCrystalWindowHooks();
    LoadAtomDataFile();
    SetCell(crystal, 5.431f, 5.431f, 5.431f, 90, 90, 90);
    SetBasis(crystal, {MakeAtom(14, 0, 0, 0)});
    ASSERT_TRUE(crystal.SetSpacegroup(227, false));
    crystal.UpdateAtomStyles();
    specimen = std::make_unique<TSpecimen>(&crystal, TVector(0, 0, 1, 0));
    record.microscope.wavelength = 0.0196875f;  // 300 kV
    record.microscope.aberrations.csA = 1.2e7f;              // 1.2 mm
    record.probeSampling = 0.05f;
    record.probePixels = 256;
  }
  std::string Text(const TNibDialog& d, int id) { return d.GetDialogItemText(id).value_or("?"); }
  static void Key(TSTEMTomographyParameterDialog& d, std::uint32_t code) {
    platform::TKeyEvent key;
    key.charCode = code;
    d.DoKeyDown(key);
  }
  static void Type(TSTEMTomographyParameterDialog& d, int item, const char* text) {
    d.SetDialogItemText(item, text);
    platform::TKeyEvent key;
    key.text = text;
    d.DoKeyDownInControl(item, key);
  }

  TCapturedMessages captured;
  TCrystal crystal;
  std::unique_ptr<TSpecimen> specimen;
  STEMRecord record;
};

}  // namespace

TEST_F(STEMTomographyDialog, OpensWithTheProbeMatchedToCs) {
  TSTEMTomographyParameterDialog dialog(specimen.get(), record);
  ASSERT_NE(dialog.PlatformWindow(), nullptr);
  EXPECT_EQ(Text(dialog, 4), "-486");
  EXPECT_EQ(Text(dialog, 10), "9.0");
  EXPECT_EQ(Text(dialog, 24), "43.8");
  EXPECT_EQ(Text(dialog, 126), "131");
  EXPECT_EQ(Text(dialog, 128), "12.8");
  EXPECT_EQ(dialog.GetControlValue(5), 1);
  EXPECT_EQ(dialog.GetControlValue(30), 1);
  ASSERT_NE(dialog.Probe(), nullptr);
  EXPECT_EQ(dialog.Probe()->mWidth, 256);
  ASSERT_NE(dialog.CrystalView(), nullptr);
  EXPECT_TRUE(dialog.CrystalView()->shadedBalls);
}

TEST_F(STEMTomographyDialog, ArrowKeysAndTypedValues) {
  TSTEMTomographyParameterDialog dialog(specimen.get(), record);
  const float focus = record.microscope.aberrations.focusA;
  Key(dialog, 29);  // right arrow on the defocus
  EXPECT_FLOAT_EQ(record.microscope.aberrations.focusA, focus - 1);
  EXPECT_EQ(Text(dialog, 4), "-487");
  // N halves down to 32, no further; typed sizes below 32 are ignored.
  dialog.DoDialogCommand(FourChar("dg09"));
  EXPECT_EQ(dialog.ArrowTarget(), 9);
  for (int i = 0; i < 5; ++i) Key(dialog, 28);
  EXPECT_EQ(record.probePixels, 32);
  EXPECT_EQ(Text(dialog, 8), "32");
  Type(dialog, 8, "16");
  EXPECT_EQ(record.probePixels, 32);
  Type(dialog, 8, "64");
  EXPECT_EQ(record.probePixels, 64);
  EXPECT_EQ(dialog.Probe()->mWidth, 64);
  // A scan step of 3 is also the multiplier; with the multiplier on, the points triple.
  Type(dialog, 35, "3");
  EXPECT_EQ(Text(dialog, 446), "3");
  EXPECT_EQ(Text(dialog, 50), "37");  // ceil(near(5.431 / 0.05) / 3)
  dialog.SetControlValue(445, 1);
  dialog.DoDialogCommand(FourChar("d445"));
  EXPECT_EQ(Text(dialog, 50), "111");
  // Display kinds.
  dialog.DoDialogCommand(FourChar("dg33"));
  EXPECT_EQ(dialog.DisplayKind(), 3);
  EXPECT_EQ(dialog.GetControlValue(30), 0);
  EXPECT_EQ(dialog.GetControlValue(33), 1);
}

TEST_F(STEMTomographyDialog, AnInnerAngleBeyondTheSamplingKeepsTheDialogOpen) {
  TSTEMTomographyParameterDialog dialog(specimen.get(), record);
  EXPECT_EQ(dialog.VerifyInput(), 0);
  Type(dialog, 24, "150");
  EXPECT_EQ(record.detectorInnerAngle, 150);
  EXPECT_EQ(dialog.VerifyInput(), 6);
  ASSERT_FALSE(captured.messages.empty());
  EXPECT_EQ(captured.messages.back(), "Probe Sampling is insufficient to allow scattering into the Annular Detector");
  // An inner angle not below the outer one is ignored.
  Type(dialog, 24, "300");
  EXPECT_EQ(record.detectorInnerAngle, 150);
}

TEST_F(STEMTomographyDialog, AnAberrationFreeProbeHasItsFirstZeroAtTheAiryRadius) {
  record.microscope.aberrations.csA = 0;
  record.apertureAngle = 20;
  record.probeSampling = 0.02f;
  record.probePixels = 512;
  TSTEMTomographyParameterDialog dialog(specimen.get(), record);
  EXPECT_EQ(record.microscope.aberrations.focusA, 0);
  const TArray& probe = *dialog.Probe();
  const long n = probe.mWidth, centre = n / 2;
  auto intensity = [&](long column) {
    const float* v = probe.mData + 2 * (centre * n + column);
    return double(v[0]) * v[0] + double(v[1]) * v[1];
  };
  long zero = centre + 1;
  while (zero + 1 < n && intensity(zero + 1) < intensity(zero)) ++zero;
  // 0.61 λ / α = 0.61 · 0.0196875 Å / 0.020 = 0.600 Å.
  EXPECT_NEAR(double(zero - centre) * record.probeSampling, 0.600, 0.025);
  EXPECT_LT(intensity(zero), 0.02 * intensity(centre));
}

// The profile's read-out marker as a user works it: a press on the profile places it and the
// drag carries it to the middle of the field, where it reads the middle row's value; a click
// just beside the profile takes it away and leaves the profile as it was; a new probe drops it.
TEST_F(STEMTomographyDialog, ProfileMarkerFollowsTheMouseAndGoesWithAClickBeside) {
  TSTEMTomographyParameterDialog dialog(specimen.get(), record);
  platform::TPlatformWindow& w = *dialog.PlatformWindow();
  w.Show();
  platform::DeliverPostedEvents();
  dialog.Draw();
  const platform::Rect pane = w.ControlBounds(platform::QrvsId(2));
  auto pixels = [&] {
    std::vector<platform::RGBColor> all;
    for (int v = pane.top; v < pane.bottom; ++v)
      for (int h = pane.left; h < pane.right; ++h) all.push_back(w.Port().GetPixel({h, v}));
    return all;
  };
  auto drag = [&](platform::Point from, std::vector<platform::Point> path) {
    platform::AdvanceTicks(100);
    platform::PostMouseDown(w, from);
    for (const platform::Point& p : path) platform::PostMouseMove(w, p);
    platform::PostMouseUp(w, path.empty() ? from : path.back());
    platform::DeliverPostedEvents();
  };
  const std::vector<platform::RGBColor> before = pixels();
  const int v = (pane.top + pane.bottom) / 2, width = pane.Width() - 4;
  drag({pane.left + 2 + width / 4, v}, {{pane.left + 2 + width / 3, v}, {pane.left + 2 + width / 2, v}});
  const TGraphMarker* marker = dialog.Marker();
  ASSERT_NE(marker, nullptr);
  // The middle column: x 0 Å within a column's width, the value of the probe image's middle row
  // there, shown in the "%.2f" form.
  const TImage& image = *dialog.ProbeImage();
  const long n = image.mWidth;
  const double extent = record.probeExtent;
  EXPECT_NEAR(marker->X(), 0.0, extent / width);
  const long column = std::lround((marker->X() + extent / 2) * double(n - 1) / extent);
  EXPECT_FLOAT_EQ(marker->Y(), image.Pixels()[(image.mHeight / 2) * n + column]);
  EXPECT_NE(pixels(), before);
  // A click 5 pixels left of the profile.
  drag({pane.left - 5, v}, {});
  EXPECT_EQ(dialog.Marker(), nullptr);
  EXPECT_EQ(pixels(), before);
  // A new probe (another defocus) takes the marker with the old values.
  drag({pane.left + 2 + width / 4, v}, {});
  ASSERT_NE(dialog.Marker(), nullptr);
  Type(dialog, 4, "-300");
  EXPECT_EQ(dialog.Marker(), nullptr);
}
