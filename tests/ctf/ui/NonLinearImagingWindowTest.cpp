// The non-linear imaging window on a hexagonal specimen: the curve of a typed pair against the
// physics of the two beams' real directions, the pair list, the arrow keys and typed values.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "crystal/ElementData.h"
#include "crystal/TCrystal.h"
#include "crystal/ui/CrystalWindowHooks.h"
#include "ctf/ui/TNonLinearImagingWindow.h"
#include "platform/ui/SyntheticEvents.h"
#include "specimen/TMicroscope.h"
#include "specimen/TSpecimen.h"
#include "tests/crystal/CrystalTestSupport.h"

namespace {

using platform::FourChar;

class NonLinearImagingWindows : public ::testing::Test {
protected:
  void SetUp() override {
    InstallCrystalWindowHooks();
    LoadAtomDataFile();
    SetCell(crystal, 3, 3, 5, 90, 90, 120);  // γ* = 60°
    SetBasis(crystal, {MakeAtom(6, 0, 0, 0)});
    ASSERT_TRUE(crystal.SetSpacegroup(1, false));
    specimen = std::make_unique<TSpecimen>(&crystal, TVector(0, 0, 1, 0));
    microscope.mFocusSpread = 0;
    microscope.mConvergenceRad = 0;
    microscope.mCsA = 0;
    microscope.mAstigmatism2 = 500;
    microscope.mAstigmatism2Angle = 0;
    gNLSelectedControl = 8;
    window = new TNonLinearImagingWindow(microscope, *specimen);
  }
  void TearDown() override {
    DeleteWindow(window);
    platform::DeliverPostedEvents();
  }
  void Type(int field, const char* text) {
    window->SetDialogItemText(field, text);
    window->DoKeyDownInControl(field, platform::TKeyEvent{});
  }
  void AddPair(const char* h1, const char* k1, const char* l1, const char* h2, const char* k2, const char* l2) {
    const char* texts[] = {h1, k1, l1, h2, k2, l2};
    for (int i = 0; i < 6; ++i) window->SetDialogItemText(73 + i, texts[i]);
    ASSERT_TRUE(window->HandleCommand(FourChar("dg36")));
  }
  void Key(std::uint32_t code) {
    platform::TKeyEvent key;
    key.charCode = code;
    window->DoKeyDown(key);
  }
  TCrystal crystal;
  std::unique_ptr<TSpecimen> specimen;
  TMicroscope microscope;
  TNonLinearImagingWindow* window = nullptr;
};

TEST_F(NonLinearImagingWindows, AstigmatismSeesTheBeamsRealDirections) {
  AddPair("1", "0", "0", "0", "1", "0");
  const TCrossTransmissionCurve& curve = window->Curve();
  ASSERT_EQ(curve.values.size(), static_cast<std::size_t>(window->NumPoints()));
  // (100) and (010) have the same length and lie 60° apart: only the two-fold astigmatism
  // separates their phases, (π/2) λ A2 q² (cos 0° − cos 120°).
  const double q = 1.0 / (3.0 * std::sin(2.0 * std::numbers::pi / 3.0));
  const double phase = 0.5 * std::numbers::pi * microscope.mWavelength * 500 * q * q * 1.5;
  for (float v : curve.values) ASSERT_NEAR(v, std::cos(phase), 1e-5);
  EXPECT_EQ(window->GetDialogItemText(4).value_or(""), "-600");
  // The range is ordered whatever order the ends are typed in.
  EXPECT_FLOAT_EQ(curve.focus.front(), -2500);
  EXPECT_LT(curve.focus.back(), -2000);
}

TEST_F(NonLinearImagingWindows, PairListAddsSelectsAndRemoves) {
  AddPair("1", "0", "0", "0", "1", "0");
  AddPair("2", "0", "0", "1", "1", "0");
  AddPair("1", "1", "0", "0", "0", "0");
  EXPECT_EQ(window->PairCount(), 3);
  EXPECT_EQ(window->SelectedPair(), 2);
  EXPECT_EQ(window->PairText(0).substr(0, 30), "[1,-1,0]  [1,0,0] / [0,1,0]  0");
  // A zero beam has no angle: the list shows 0, not a number that is not one.
  EXPECT_NE(window->PairText(2).find("0.00  0.00"), std::string::npos) << window->PairText(2);
  window->SetControlValue(135, 1);
  ASSERT_TRUE(window->HandleCommand(FourChar("dg35")));
  EXPECT_EQ(window->SelectedPair(), 0);
  ASSERT_TRUE(window->HandleCommand(FourChar("dg37")));
  EXPECT_EQ(window->PairCount(), 2);
  EXPECT_EQ(window->SelectedPair(), 0);  // the pair that moved up
  TVector g1, g2;
  ASSERT_TRUE(window->GetImageComponentContributionPair(0, g1, g2));
  EXPECT_FLOAT_EQ(g1.x, 2);
  ASSERT_TRUE(window->HandleCommand(FourChar("dg37")));
  ASSERT_TRUE(window->HandleCommand(FourChar("dg37")));
  EXPECT_EQ(window->SelectedPair(), -1);
  EXPECT_FALSE(window->GetImageComponentContributionPair(0, g1, g2));
  ASSERT_TRUE(window->HandleCommand(FourChar("dg37")));  // nothing left to remove
}

TEST_F(NonLinearImagingWindows, ArrowKeysAndTypedValues) {
  AddPair("2", "0", "0", "1", "0", "0");
  ASSERT_TRUE(window->HandleCommand(FourChar("dg07")));
  EXPECT_EQ(gNLSelectedControl, 5);
  Type(7, "0.005");
  Key(0x1C);
  EXPECT_FLOAT_EQ(window->Microscope().mCsA, 0);  // not −0.005 mm
  Key(0x1D);
  EXPECT_FLOAT_EQ(window->Microscope().mCsA, 100000);
  EXPECT_EQ(window->GetDialogItemText(7).value_or(""), "0.010");
  ASSERT_TRUE(window->HandleCommand(FourChar("dg02")));
  Key(0x1C);
  EXPECT_FLOAT_EQ(window->Microscope().mFocus, -590);
  EXPECT_FLOAT_EQ(microscope.mFocus, -600);  // the window's own copy
  Type(46, "-100");
  Type(47, "-300");
  EXPECT_FLOAT_EQ(window->Curve().focus.front(), -300);
  // Equal ends leave nothing to plot, and nothing breaks.
  Type(46, "-300");
  EXPECT_TRUE(window->Curve().values.empty());
  // The difference of the typed indices follows the typing.
  for (int id = 73; id <= 78; ++id) window->SetDialogItemText(id, "");
  Type(73, "1");
  EXPECT_EQ(window->GetDialogItemText(70).value_or(""), "1 0 0");
}

TEST(NonLinearImagingWindow, NeedsASimulationInFront) {
  EXPECT_EQ(OpenNonLinearImagingWindow(), nullptr);
}

}  // namespace
