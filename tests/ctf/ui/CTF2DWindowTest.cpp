// The two-dimensional CTF window on its own copy of a microscope: the map and profile, the arrow
// keys and typed values with their limits, the copy of the map and the summed envelope.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ctf/ui/TCTF2DWindow.h"
#include "image/TImage.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/SyntheticEvents.h"
#include "specimen/TMicroscope.h"

namespace {

using platform::FourChar;

class CTF2DWindows : public ::testing::Test {
protected:
  void SetUp() override {
    gCTFSelectedControl = 2;
    mWindow = OpenTwoDimensionalCTFWindow(&mMicroscope);
  }
  void TearDown() override {
    DeleteWindow(mWindow);
    platform::DeliverPostedEvents();
  }
  static void Key(TCTF2DWindow& w, std::uint32_t code) {
    platform::TKeyEvent key;
    key.charCode = code;
    w.DoKeyDown(key);
  }
  void Type(int field, const char* text) {
    mWindow->SetDialogItemText(field, text);
    mWindow->DoKeyDownInControl(field, platform::TKeyEvent{});
  }
  TMicroscope mMicroscope;
  TCTF2DWindow* mWindow = nullptr;
};

TEST_F(CTF2DWindows, MapOfTheWindowsOwnMicroscope) {
  TCTF2DWindow& w = *mWindow;
  ASSERT_EQ(w.Map().size(), 512u * 512u);
  ASSERT_EQ(w.Profile().size(), 256u);
  EXPECT_EQ(w.Map()[256 * 512 + 256], 0.0f);  // sin χ at g = 0
  for (std::size_t i = 0; i < 256; ++i) EXPECT_EQ(w.Profile()[i], w.Map()[256 * 512 + 256 + i]);
  EXPECT_EQ(w.GetDialogItemText(4).value_or(""), "-600");
  // The left arrow raises the defocus by 10 Å, the right arrow lowers it; the microscope given
  // is not changed.
  Key(w, 0x1C);
  EXPECT_FLOAT_EQ(w.Microscope().mFocus, -590);
  Key(w, 0x1D);
  Key(w, 0x1D);
  EXPECT_FLOAT_EQ(w.Microscope().mFocus, -610);
  EXPECT_FLOAT_EQ(mMicroscope.mFocus, -600);
}

TEST_F(CTF2DWindows, VoltageAndGMaxLimits) {
  TCTF2DWindow& w = *mWindow;
  ASSERT_TRUE(w.HandleCommand(FourChar("dg61")));
  EXPECT_EQ(gCTFSelectedControl, 60);
  Key(w, 0x1C);
  EXPECT_FLOAT_EQ(w.Microscope().mVoltage, 200);
  EXPECT_NEAR(w.Microscope().mWavelength, 0.0250793, 5e-7);
  Key(w, 0x1C);
  EXPECT_FLOAT_EQ(w.Microscope().mVoltage, 100);
  Key(w, 0x1C);
  EXPECT_FLOAT_EQ(w.Microscope().mVoltage, 100);
  Type(61, "0");
  EXPECT_FLOAT_EQ(w.Microscope().mVoltage, 100);
  Type(41, "0.05");
  EXPECT_FLOAT_EQ(w.GMax(), 1.25f);
  Type(41, "0.06");
  EXPECT_FLOAT_EQ(w.GMax(), 0.06f);
  for (float v : w.Map()) ASSERT_TRUE(std::isfinite(v));
}

TEST_F(CTF2DWindows, CopyNamesAndModulusSquare) {
  TCTF2DWindow& w = *mWindow;
  ASSERT_TRUE(w.HandleCommand(FourChar("dg54")));
  w.SetControlValue(52, 1);
  ASSERT_TRUE(w.HandleCommand(FourChar("dg52")));
  std::unique_ptr<TImage> copy = w.CopyOfMap();
  EXPECT_EQ(copy->mName, "Modulus-square Linear Damping Envelope");
  EXPECT_EQ(copy->mCalibrationUnit, CalibrationUnit::kReciprocalAngstrom);
  EXPECT_FLOAT_EQ(copy->mXScale, 2.5f / 512);
  for (float v : w.Map()) ASSERT_GE(v, 0.0f);
  w.SetControlValue(55, 1);
  ASSERT_TRUE(w.HandleCommand(FourChar("dg55")));
  w.SetControlValue(56, 2);
  ASSERT_TRUE(w.HandleCommand(FourChar("dg56")));
  EXPECT_EQ(w.CopyOfMap()->mName, "Modulus-square Non-Linear Temporal Coherence  Damping Envelope");
}

}  // namespace

namespace {

TEST_F(CTF2DWindows, MarkerReadsTheProfileUntilTheMapIsRecomputed) {
  TCTF2DWindow& w = *mWindow;
  const platform::Rect plot = w.PlatformWindow()->ControlBounds(platform::QrvsId(101));
  platform::TMouseEvent event;
  event.where = {plot.right - 2, plot.top + 5};
  ASSERT_TRUE(w.DoMouseDownInContent(event));
  ASSERT_NE(w.Marker(), nullptr);
  // Dragged past the plot's right edge it reads the last profile sample, at g max.
  const_cast<TCTFMarker*>(w.Marker())->MoveTo(plot.right + 10);
  EXPECT_NEAR(w.Marker()->G(), w.GMax(), 1e-5);
  EXPECT_FLOAT_EQ(w.Marker()->Value(), w.Profile().back());
  Key(w, 0x1C);
  EXPECT_EQ(w.Marker(), nullptr);
}

}  // namespace
