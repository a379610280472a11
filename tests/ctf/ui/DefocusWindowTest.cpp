// Find Focus on an image window, the defocus window it opens (ring and curve drags, the step
// buttons held on the tick clock, copy, print) and the focus settings dialog.

#include "tests/imagewindow/ImageMenuTestSupport.h"

#include <cmath>
#include <memory>

#include "ctf/FocusSettings.h"
#include "ctf/ui/CDefocusWindow.h"
#include "ctf/ui/ContrastTransferCommands.h"
#include "ctf/ui/FocusCommands.h"
#include "fileformats/TiffReader.h"
#include "platform/TickClock.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PlatformWindow.h"

namespace imagewindow_test {
namespace {

class DefocusWindows : public ImageMenu {
protected:
  void SetUp() override {
    ImageMenu::SetUp();
    ResetFocusSettings();
    InstallContrastTransferCommands();
  }
  void TearDown() override {
    if (mDefocus) DeleteWindow(mDefocus);
    ResetFocusSettings();
    ImageMenu::TearDown();
  }
  // Find Focus on the amorphous image (uncalibrated, 0.2 Å per pixel from the dialog).
  CDefocusWindow* FindFocus() {
    auto* image = ImportTiffFile(std::string(QRVS_TEST_DATA_DIR) + "/ctf/amorphous_1200.tif");
    EXPECT_NE(image, nullptr);
    if (!image) return nullptr;
    image->mCalibrationUnit = CalibrationUnit::kPixels;
    image->SetName("amorphous");
    TImageWindow& w = *Keep(new TImageWindow(image));
    mFields[42] = "0.2";
    const int before = CDefocusWindow::sNumInstances;
    EXPECT_TRUE(Run(w, "fndf"));
    EXPECT_EQ(CDefocusWindow::sNumInstances, before + 1);
    mDefocus = CDefocusWindow::sNewest;
    if (mDefocus) {
      mDefocus->Select();
      platform::DeliverPostedEvents();
    }
    return mDefocus;
  }
  static void Press(CDefocusWindow& d, int control) {
    const platform::Rect b = d.PlatformWindow()->ControlBounds(platform::QrvsId(control));
    platform::PostMouseDown(*d.PlatformWindow(), {(b.left + b.right) / 2, (b.top + b.bottom) / 2});
    platform::DeliverPostedEvents();
  }
  static void Release(CDefocusWindow& d) {
    platform::PostMouseUp(*d.PlatformWindow(), {0, 0});
    platform::DeliverPostedEvents();
  }
  CDefocusWindow* mDefocus = nullptr;
};

TEST_F(DefocusWindows, FindFocusOpensTheWindowOnTheFittedFocus) {
  CDefocusWindow* d = FindFocus();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(mAsked.size(), 1u);
  EXPECT_EQ(mAsked[0], "FindFocusPref");
  EXPECT_NEAR(d->Values().focus, -1200.0f, 20.0f);
  EXPECT_EQ(d->PlatformWindow()->Title(), "Focus Control for 'amorphous'");
  EXPECT_EQ(std::lround(std::atof(d->GetDialogItemText(3).value_or("").c_str())), std::lround(d->Values().focus));
  ASSERT_EQ(d->Rings().size(), 7u);
  EXPECT_EQ(d->Rings()[0].Index(), -1);
  EXPECT_EQ(d->Rings()[6].Index(), -13);
  for (const CFocusRing& ring : d->Rings()) EXPECT_FLOAT_EQ(ring.Focus(), d->Values().focus);
  EXPECT_TRUE(d->MarkerVisible());
  EXPECT_EQ(d->Hint(), "Click and Drag a Ring Marker to position marker and change focus");
}

TEST_F(DefocusWindows, DraggingARingMovesTheFocusAndTheOtherRings) {
  CDefocusWindow* d = FindFocus();
  ASSERT_NE(d, nullptr);
  const CFocusRing first = d->Rings()[0];
  const int x = d->PlotX(first.Q());
  const int y = (d->PlotFrame().top + d->PlotFrame().bottom) / 2;
  Drag(*d, {x, y}, {{x + 10, y}, {x + 20, y}});
  const CFocusRing& moved = d->Rings()[0];
  EXPECT_NEAR(moved.Q(), d->PlotQ(x + 20), 1e-6);
  // Ring −1 further out: a focus nearer zero.
  EXPECT_GT(moved.Focus(), first.Focus());
  EXPECT_FLOAT_EQ(d->Values().focus, moved.Focus());
  for (const CFocusRing& ring : d->Rings()) EXPECT_FLOAT_EQ(ring.Focus(), moved.Focus());
  // A drag left of the plot's origin is ignored.
  const float focus = d->Values().focus;
  const int x2 = d->PlotX(d->Rings()[0].Q());
  Drag(*d, {x2, y}, {{d->PlotFrame().left - 5, y}});
  EXPECT_FLOAT_EQ(d->Values().focus, focus);
}

TEST_F(DefocusWindows, CurveDragKeepsThePhaseUnderThePointer) {
  CDefocusWindow* d = FindFocus();
  ASSERT_NE(d, nullptr);
  d->SetControlValue(30, 0);
  ASSERT_TRUE(d->HandleCommand(FourChar("dg30")));
  EXPECT_FALSE(d->RingMode());
  const CTFRecord before = d->Values();
  const platform::Rect f = d->PlotFrame();
  const int y = (f.top + f.bottom) / 2;
  const int x0 = f.left + 100, x1 = f.left + 120;
  Drag(*d, {x0, y}, {{x1, y}});
  const CTFRecord after = d->Values();
  EXPECT_NE(after.focus, before.focus);
  // χ at the pointer's frequency is what it was at the press.
  const float lambda = FocusWavelength(before.voltage), cs = 1e7f * before.csMm;
  auto chi = [&](float df, float q) { return M_PI * lambda * q * q * (df + 0.5 * cs * lambda * lambda * q * q); };
  EXPECT_NEAR(chi(after.focus, d->PlotQ(x1)), chi(before.focus, d->PlotQ(x0)), 1e-3);
  // The rings stay: in curve mode only the curve follows.
  EXPECT_FLOAT_EQ(d->Rings()[0].Focus(), before.focus);
}

TEST_F(DefocusWindows, HeldButtonsStepOnTheTickClock) {
  CDefocusWindow* d = FindFocus();
  ASSERT_NE(d, nullptr);
  platform::FreezeTickClock(true);
  d->SetDialogItemText(3, "4");
  d->HandleCommand(FourChar("dg02"));
  d->SetDialogItemText(8, "2");
  Press(*d, 13);  // focus minus
  EXPECT_FLOAT_EQ(d->Values().focus, 2);
  for (int i = 0; i < 3; ++i) {
    platform::AdvanceTicks(4);
    platform::DeliverPostedEvents();
  }
  EXPECT_FLOAT_EQ(d->Values().focus, -4);  // through 0 into underfocus
  Release(*d);
  platform::AdvanceTicks(8);
  platform::DeliverPostedEvents();
  EXPECT_FLOAT_EQ(d->Values().focus, -4);
  // Cs minus stops at 0.
  d->SetDialogItemText(4, "0.02");
  d->HandleCommand(FourChar("dg02"));
  d->SetDialogItemText(9, "0.01");
  Press(*d, 16);
  for (int i = 0; i < 5; ++i) {
    platform::AdvanceTicks(4);
    platform::DeliverPostedEvents();
  }
  Release(*d);
  EXPECT_FLOAT_EQ(d->Values().csMm, 0.0f);
  EXPECT_EQ(d->GetDialogItemText(4).value_or(""), "0.000");
  platform::FreezeTickClock(false);
}

TEST_F(DefocusWindows, CopyAndPrint) {
  CDefocusWindow* d = FindFocus();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->HandleCommand(FourChar("copy")));
  std::unique_ptr<platform::TOffscreenWorld> copied = platform::ClipboardImage();
  ASSERT_TRUE(copied);
  EXPECT_EQ(copied->Bounds().Width(), d->PlotFrame().Width());
  EXPECT_EQ(copied->Bounds().Height(), d->PlotFrame().Height());
  const auto pdf = mDir / "focus.pdf";
  platform::InstallModalResponder([&](const platform::TModalQuestion& q) {
    platform::TModalAnswer answer;
    if (q.kind == platform::QuestionKind::PrintDialog) answer.file = pdf;
    return answer;
  });
  ASSERT_TRUE(d->HandleCommand(FourChar("prnt")));
  EXPECT_TRUE(std::filesystem::exists(pdf));
  EXPECT_GT(std::filesystem::file_size(pdf), 500u);
}

TEST_F(DefocusWindows, FocusSettingsDialogRoundsTheSampling) {
  gFocusScaleX = gFocusScaleY = 0.1234f;
  platform::InstallModalResponder([](const platform::TModalQuestion&) {
    return platform::TModalAnswer{1, FourChar("ok  "), {}, 0};
  });
  ASSERT_TRUE(ChangeFindFocusParameters());
  EXPECT_FLOAT_EQ(gFocusScaleX, 0.12f);
  EXPECT_FLOAT_EQ(gFocusScaleY, 0.12f);
  EXPECT_FLOAT_EQ(gAccelVoltage, 300.0f);
  // A voltage of 0 is refused; cancelling changes nothing.
  platform::InstallModalResponder([](const platform::TModalQuestion& q) {
    q.window->SetControlText(platform::QrvsId(10), "0");
    return platform::TModalAnswer{1, FourChar("ok  "), {}, 0};
  });
  ASSERT_TRUE(ChangeFindFocusParameters());
  EXPECT_FLOAT_EQ(gAccelVoltage, 300.0f);
  EXPECT_TRUE(std::isfinite(gWavelength));
  platform::InstallModalResponder([](const platform::TModalQuestion& q) {
    q.window->SetControlText(platform::QrvsId(10), "200");
    return platform::TModalAnswer{1, FourChar("not!"), {}, 0};
  });
  EXPECT_FALSE(ChangeFindFocusParameters());
  EXPECT_FLOAT_EQ(gAccelVoltage, 300.0f);
}

}  // namespace
}  // namespace imagewindow_test
