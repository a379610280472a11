// Find Focus on an image window, the defocus window it opens (ring and curve drags, the step
// buttons held on the tick clock, copy, print) and the focus settings dialog.

#include "tests/imagewindow/ImageMenuTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>

#include "ctf/FocusSettings.h"
#include "ctf/ui/CDefocusWindow.h"
#include "ctf/ui/ContrastTransferCommands.h"
#include "ctf/ui/FocusCommands.h"
#include "fileformats/TiffReader.h"
#include "numeric/ElectronConstants.h"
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

// A 256 × 256 image of an amorphous weak-phase object at 0.5 Å per pixel seen with the transfer
// function of the voltage, Cs and focus given (focus spread 30 Å, divergence 0.2 mrad, 1 % noise),
// written as a float TIFF by numpy and tifffile; false when they are missing.
bool WriteThonRingImage(const std::filesystem::path& file, double kiloVolts, double csMillimetres, double focus) {
  const std::string script =
      "import sys, numpy as np, tifffile\n"
      "kv, cs, df = float(sys.argv[1]), float(sys.argv[2]) * 1e7, float(sys.argv[3])\n"
      "n, s = 256, 0.5\n"
      "lam = 12398.419843320026 / np.sqrt(kv * 1e3 * (2 * 510998.95 + kv * 1e3))\n"
      "rng = np.random.default_rng(20)\n"
      "f = np.fft.fftfreq(n, d=s)\n"
      "g = np.sqrt(f[None, :] ** 2 + f[:, None] ** 2)\n"
      "chi = np.pi * lam * df * g ** 2 + 0.5 * np.pi * cs * lam ** 3 * g ** 4\n"
      "et = np.exp(-0.5 * np.pi ** 2 * lam ** 2 * 30.0 ** 2 * g ** 4)\n"
      "es = np.exp(-np.pi ** 2 * 2e-4 ** 2 * (df * g + cs * lam ** 2 * g ** 3) ** 2)\n"
      "obj = rng.standard_normal((n, n))\n"
      "img = 1.0 - 0.1 * np.real(np.fft.ifft2(np.fft.fft2(obj) * np.sin(chi) * et * es))\n"
      "img += 0.01 * rng.standard_normal((n, n))\n"
      "tifffile.imwrite(sys.argv[4], img.astype(np.float32))\n";
  const std::filesystem::path program = file.parent_path() / "thon.py";
  std::ofstream(program) << script;
  const std::string command = "/usr/bin/python3 " + program.string() + " " + std::to_string(kiloVolts) + " " +
                              std::to_string(csMillimetres) + " " + std::to_string(focus) + " " + file.string() +
                              " 2>/dev/null";
  return std::system(command.c_str()) == 0 && std::filesystem::exists(file);
}

// Find Focus with the range in use: the focus found lies inside the range, at the image's focus,
// for underfocus and overfocus, other voltages and Cs, and a focus at the edge of the range. The
// window's rings and label show it.
TEST_F(DefocusWindows, FindFocusSearchesInsideTheRange) {
  const struct {
    double kiloVolts, cs, focus, low, high;
    int useRange;  // without it, the search runs over both signs
  } cases[] = {{200, 1.2, -1000, -2000, -600, 1}, {300, 0.6, -1500, -2000, -600, 1}, {300, 1.2, -700, -2000, -600, 1},
               {200, 2.0, 800, 200, 1500, 1},     {300, 0.6, -600, -2000, -600, 1},  {200, 1.2, -2000, -2000, -600, 1},
               {200, 1.2, -1000, -2000, -600, 0}, {200, 2.0, 800, -2000, -600, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kiloVolts) + " kV, Cs " + std::to_string(c.cs) + " mm, " + std::to_string(c.focus));
    const std::filesystem::path file = mDir / "thon.tif";
    std::filesystem::remove(file);
    if (!WriteThonRingImage(file, c.kiloVolts, c.cs, c.focus))
      GTEST_FAIL() << "python3 numpy or tifffile is missing (scripts/install-deps installs them)";
    auto* image = ImportTiffFile(file.string());
    ASSERT_NE(image, nullptr);
    image->mCalibrationUnit = CalibrationUnit::kPixels;
    image->SetName("thon");
    TImageWindow& w = *Keep(new TImageWindow(image));
    mFields = {{10, std::to_string(c.kiloVolts)}, {11, std::to_string(c.cs)}, {40, std::to_string(c.low)},
               {38, std::to_string(c.high)}, {42, "0.5"}};
    mControls = {{30, c.useRange}};
    ASSERT_TRUE(Run(w, "fndf"));
    CDefocusWindow* d = CDefocusWindow::sNewest;
    ASSERT_NE(d, nullptr);
    const float found = d->Values().focus;
    if (c.useRange) {
      EXPECT_GE(found, c.low);
      EXPECT_LE(found, c.high);
    }
    EXPECT_NEAR(found, c.focus, 25);
    for (const CFocusRing& ring : d->Rings()) EXPECT_FLOAT_EQ(ring.Focus(), found);
    EXPECT_EQ(d->GetDialogItemText(3).value_or(""), std::to_string(std::lround(found)));
    EXPECT_EQ(d->FocusLabel(), "Defocus = " + std::to_string(std::lround(found)) + "A");
    DeleteWindow(d);
  }
}

// The frequency [1/Å] of bright ring n for a focus [Å], Cs [mm] and voltage [kV]: the root u = q²
// of π λ u (Δf + Cs λ² u / 2) = n π / 2 nearest zero, as the ring search uses it.
double RingQ(int n, double focus, double csMillimetres, double kiloVolts) {
  const double lambda = ElectronWavelength(kiloVolts);
  const double cs = 1e7 * csMillimetres;
  const double d = focus * focus + n * cs * lambda;
  double u = (-focus - std::sqrt(d)) / (cs * lambda * lambda);
  if (u < 0) u = (-focus + std::sqrt(d)) / (cs * lambda * lambda);
  return std::sqrt(u);
}

// The rings and the "Defocus =" label follow at once a focus typed, Replot and the arrows.
TEST_F(DefocusWindows, RingsAndLabelFollowTypingReplotAndArrows) {
  CDefocusWindow* d = FindFocus();
  ASSERT_NE(d, nullptr);
  auto expectRingsAt = [&](double focus, double cs, const char* how) {
    SCOPED_TRACE(how);
    EXPECT_EQ(d->FocusLabel(), "Defocus = " + std::to_string(std::lround(focus)) + "A");
    ASSERT_EQ(d->Rings()[0].Index(), -1);
    for (const CFocusRing& ring : d->Rings()) EXPECT_FLOAT_EQ(ring.Focus(), static_cast<float>(focus));
    EXPECT_NEAR(d->Rings()[0].Q(), RingQ(-1, focus, cs, 300), 1e-4);
    EXPECT_NEAR(d->Rings()[1].Q(), RingQ(-3, focus, cs, 300), 1e-4);
  };
  d->SetDialogItemText(3, "-900");
  d->DoKeyDownInControl(3, platform::TKeyEvent{});
  expectRingsAt(-900, 0.6, "typed");
  d->SetDialogItemText(3, "-1000");
  d->SetDialogItemText(4, "1.2");
  ASSERT_TRUE(d->HandleCommand(FourChar("dg02")));
  expectRingsAt(-1000, 1.2, "replotted");
  platform::FreezeTickClock(true);
  d->SetDialogItemText(8, "10");
  Press(*d, 14);  // focus plus
  expectRingsAt(-990, 1.2, "stepped");
  platform::AdvanceTicks(4);
  platform::DeliverPostedEvents();
  expectRingsAt(-980, 1.2, "held");
  Release(*d);
  platform::FreezeTickClock(false);
}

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
  const float lambda = static_cast<float>(ElectronWavelength(before.voltage)), cs = 1e7f * before.csMm;
  auto chi = [&](float df, float q) {
    return std::numbers::pi * lambda * q * q * (df + 0.5 * cs * lambda * lambda * q * q);
  };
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
  RememberedFocusSettings().focusScaleX = RememberedFocusSettings().focusScaleY = 0.1234f;
  platform::InstallModalResponder([](const platform::TModalQuestion&) {
    return platform::TModalAnswer{1, FourChar("ok  "), {}, 0};
  });
  ASSERT_TRUE(ChangeFindFocusParameters());
  EXPECT_FLOAT_EQ(RememberedFocusSettings().focusScaleX, 0.12f);
  EXPECT_FLOAT_EQ(RememberedFocusSettings().focusScaleY, 0.12f);
  EXPECT_FLOAT_EQ(RememberedFocusSettings().accelVoltage, 300.0f);
  // A voltage of 0 is refused on OK and the dialog is not taken; cancelling changes nothing.
  platform::InstallModalResponder([](const platform::TModalQuestion& q) {
    q.window->SetControlText(platform::QrvsId(10), "0");
    return platform::TModalAnswer{1, FourChar("ok  "), {}, 0};
  });
  EXPECT_FALSE(ChangeFindFocusParameters());
  EXPECT_FLOAT_EQ(RememberedFocusSettings().accelVoltage, 300.0f);
  EXPECT_TRUE(std::isfinite(RememberedFocusSettings().wavelength));
  platform::InstallModalResponder([](const platform::TModalQuestion& q) {
    q.window->SetControlText(platform::QrvsId(10), "200");
    return platform::TModalAnswer{1, FourChar("not!"), {}, 0};
  });
  EXPECT_FALSE(ChangeFindFocusParameters());
  EXPECT_FLOAT_EQ(RememberedFocusSettings().accelVoltage, 300.0f);
}

}  // namespace
}  // namespace imagewindow_test
