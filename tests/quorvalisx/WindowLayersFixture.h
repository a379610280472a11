#pragma once
// The program at a first start on an X server with a window manager, for the tests that look at
// where its windows open and that type into its dialogs through the X server (xvfb-run, openbox).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/ui/EventDispatch.h"
#include "app/ui/TAboutWindow.h"
#include "app/ui/TAtomWindow.h"
#include "app/ui/TControlWindow.h"
#include "app/ui/TCursorWindow.h"
#include "app/ui/TDisplayWindow.h"
#include "app/ui/TImageControlWindow.h"
#include "app/ui/TLogWindow.h"
#include "app/ui/TNibToolWindow.h"
#include "app/ui/TQuorvalisApp.h"
#include "app/ui/TStatusWindow.h"
#include "imagewindow/TImageWindow.h"
#include "app/ui/TWindow.h"
#include "app/ui/TWindowList.h"
#include "ctf/FocusSettings.h"
#include "document/TQuorvalisDataObject.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "multislice/STEMCommand.h"
#include "multislice/STEMImage.h"
#include "multislice/STEMRecord.h"
#include "numeric/TArray.h"
#include "platform/TickClock.h"
#include "platform/ui/Commands.h"
#include "platform/ui/LayoutCheck.h"
#include "platform/ui/MenuBarOnScreen.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/SyntheticEvents.h"
#include "quorvalisx/QuorvalisSubsystems.h"
#include "reconstruction/ui/TRunGerchbergSaxtonSeriesDialog.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/reconstruction/ui/FocalSeriesConditions.h"
#include "tests/platform/ui/WindowStacking.h"

namespace qrvs::test_layers {

namespace fs = std::filesystem;
using platform::FourChar;
using platform::Rect;
using qrvs::test_stacking::Names;
using qrvs::test_stacking::PalettesOver;
using qrvs::test_stacking::Settle;
using qrvs::test_stacking::SettleOnScreen;

inline bool Meet(const Rect& a, const Rect& b) { return !platform::SectRect(a, b).IsEmpty(); }

inline std::string Text(const Rect& r) {
  return std::to_string(r.left) + ", " + std::to_string(r.top) + " – " + std::to_string(r.right) + ", " +
         std::to_string(r.bottom);
}

// 8-bit grey TIFF files of the sizes given (of `pages` pages each, a stack where more than one),
// written by tifffile as another program would; false when python3 with numpy and tifffile is
// not at hand.
inline bool WriteTiffs(const fs::path& folder, const std::vector<std::pair<std::string, int>>& files, int height = 0,
                       int pages = 1) {
  const fs::path program = folder / "write_tiffs.py";
  std::ofstream(program)
      << "import sys, numpy as np, tifffile\n"
         "pages = int(sys.argv[1])\n"
         "for name, side, height in zip(sys.argv[2::3], sys.argv[3::3], sys.argv[4::3]):\n"
         "    w = int(side); h = int(height) or w\n"
         "    y, x = np.mgrid[0:h, 0:w]\n"
         "    image = ((x + y) % 256).astype(np.uint8)\n"
         "    tifffile.imwrite(name, np.stack([image] * pages) if pages > 1 else image, photometric='minisblack')\n";
  std::string command = "/usr/bin/python3 " + program.string() + " " + std::to_string(pages);
  for (const auto& [name, side] : files)
    command += " " + (folder / name).string() + " " + std::to_string(side) + " " + std::to_string(height);
  command += " 2>/dev/null";
  if (std::system(command.c_str()) != 0) return false;
  return std::all_of(files.begin(), files.end(), [&](const auto& f) { return fs::exists(folder / f.first); });
}

class WindowLayers : public ::testing::Test {
protected:
  void SetUp() override {
    if (!RunsOnAnXServer()) GTEST_SKIP() << "needs an X server with a window manager (xvfb-run)";
    fs::copy_file(fs::path(QRVS_TEST_DATA_DIR) / ".." / ".." / "examples" / "Si110.at", mHome.Folder() / "Si110.at");
    // A first start: the program's own places for its windows.
    fs::remove(mHome.PreferencesFile());
    InstallQuorvalisSubsystems();
    mApplication = std::make_unique<TQuorvalisApp>();
    gTheApp = mApplication.get();
    mPreviousResponder =
        platform::InstallModalResponder([this](const platform::TModalQuestion& q) { return Answer(q); });
    for (TWindow* palette : Palettes()) ASSERT_TRUE(SettleOnScreen(*palette->PlatformWindow()));
    ASSERT_TRUE(SettleOnScreen(*gDisplayWindow->PlatformWindow()));
  }
  void TearDown() override {
    if (!mApplication) return;
    // The image windows a test opened go with it: the next one starts on the program's first
    // layout, not beside windows left over.
    {
      TEventScope scope;
      for (TWindow* w : AllWindows())
        if (auto* image = dynamic_cast<TImageWindow*>(w)) {
          if (image->Image() != nullptr) image->Image()->mModified = false;
          image->Close();
        }
    }
    Settle();
    platform::InstallModalResponder(mPreviousResponder);
    gTheApp = nullptr;
    mApplication.reset();
  }

  platform::TModalAnswer Answer(const platform::TModalQuestion& q) {
    platform::TModalAnswer a;
    switch (q.kind) {
      case platform::QuestionKind::Alert:
        mAlerts.push_back(q.text);
        a.button = CancelOrFirstButton(q);
        break;
      case platform::QuestionKind::Dialog:
        ++mDialogAnswers;
        if (mLookAtDialog && q.window != nullptr) std::exchange(mLookAtDialog, {})(q.layout, *q.window);
        a.command = FourChar(std::exchange(mDialogOk, false) ? "ok  " : "not!");
        break;
      case platform::QuestionKind::OpenPanel: a.file = mOpenFile; break;
      default: break;
    }
    return a;
  }

  static std::vector<TWindow*> Palettes() {
    return {gAtomWindow, gStatusWindow, gToolWindow, gControlWindow, gCursorWindow, gImageControlWindow};
  }
  // The titles of the palettes whose frames meet the rectangle.
  static std::string PalettesMeeting(const Rect& frame) {
    std::vector<std::string> met;
    for (TWindow* palette : Palettes())
      if (Meet(palette->PlatformWindow()->StructureBounds(), frame)) met.push_back(palette->PlatformWindow()->Title());
    return Names(met);
  }

  std::vector<TWindow*> AllWindows() const {
    std::vector<TWindow*> all;
    for (int k = 0; k < mApplication->WindowList()->WindowCount(); ++k)
      all.push_back(mApplication->WindowList()->GetTWindow(k));
    return all;
  }
  // The image windows opened since `before` was taken, once the window manager has framed each.
  std::vector<TImageWindow*> NewImageWindows(const std::vector<TWindow*>& before) const {
    std::vector<TImageWindow*> opened;
    for (TWindow* w : AllWindows())
      if (std::find(before.begin(), before.end(), w) == before.end())
        if (auto* image = dynamic_cast<TImageWindow*>(w)) opened.push_back(image);
    for (TImageWindow* w : opened) {
      platform::TPlatformWindow& platformWindow = *w->PlatformWindow();
      EXPECT_TRUE(SettleOnScreen(platformWindow)) << platformWindow.Title();
      EXPECT_TRUE(qrvs::test_stacking::ServeUntil([&] { return platformWindow.IsFramed(); }))
          << platformWindow.Title() << " got no frame";
    }
    EXPECT_TRUE(Settle());
    return opened;
  }
  static bool OnScreen(const Rect& r) {
    const Rect screen = platform::MainScreenBounds();
    return r.left >= screen.left && r.top >= screen.top && r.right <= screen.right && r.bottom <= screen.bottom;
  }
  // Of the image shown in windows[i], the share that no window opened after it covers.
  static double ShownShare(const std::vector<TImageWindow*>& windows, std::size_t i) {
    const Rect local = windows[i]->GetImageWindowRect();
    const platform::Point topLeft = windows[i]->PlatformWindow()->LocalToGlobal({local.left, local.top});
    const Rect image = platform::MakeRect(topLeft.h, topLeft.v, topLeft.h + local.Width(), topLeft.v + local.Height());
    long shown = 0, all = 0;
    for (int v = image.top; v < image.bottom; ++v)
      for (int h = image.left; h < image.right; ++h) {
        ++all;
        shown += std::none_of(windows.begin() + long(i) + 1, windows.end(), [&](TImageWindow* later) {
          return later->PlatformWindow()->StructureBounds().Contains({h, v});
        });
      }
    return all > 0 ? double(shown) / double(all) : 0.0;
  }

  // Each of a STEM run's image windows on the screen and clear of the palettes, and no image
  // covered by a window opened after it (they open by thickness).
  static void ExpectEachImageInView(std::vector<TImageWindow*> windows) {
    const auto thickness = [](TImageWindow* w) {
      const std::string title = w->PlatformWindow()->Title();
      return std::stod(title.substr(title.find("T=") + 2));
    };
    std::sort(windows.begin(), windows.end(),
              [&](TImageWindow* a, TImageWindow* b) { return thickness(a) < thickness(b); });
    std::string all;  // the display window and the windows in the order they opened, for a failure message
    if (gDisplayWindow != nullptr)
      all += "\n  " + gDisplayWindow->PlatformWindow()->Title() + " at " +
             Text(gDisplayWindow->PlatformWindow()->StructureBounds()) + ", content " +
             Text(gDisplayWindow->PlatformWindow()->Bounds());
    for (TImageWindow* w : windows)
      all += "\n  " + w->PlatformWindow()->Title() + " at " + Text(w->PlatformWindow()->StructureBounds());
    for (platform::TPlatformWindow* w : platform::WindowManagerStacking())
      all += "\n  stacked: " + w->Title() + " at " + Text(w->StructureBounds());
    for (std::size_t i = 0; i < windows.size(); ++i) {
      const platform::TPlatformWindow& w = *windows[i]->PlatformWindow();
      const Rect frame = w.StructureBounds();
      EXPECT_TRUE(OnScreen(frame)) << w.Title() << " at " << Text(frame);
      EXPECT_EQ(PalettesMeeting(frame), "") << w.Title() << " at " << Text(frame);
      EXPECT_EQ(ShownShare(windows, i), 1.0)
          << w.Title() << " at " << Text(frame) << ", content at " << Text(w.Bounds())
          << (i + 1 < windows.size() ? ", the next at " : "")
          << (i + 1 < windows.size() ? Text(windows[i + 1]->PlatformWindow()->StructureBounds()) : "")
          << "; all:" << all;
    }
  }

  // Turns the mouse wheel over the window, as a person does to bring the control into view,
  // until it lies wholly in the part the window shows: the turns taken, or nothing when the wheel
  // moves it no further.
  static std::optional<int> ScrollIntoView(platform::TPlatformWindow& window, int id) {
    const Rect control = window.ControlBounds(platform::QrvsId(id));
    if (control.IsEmpty()) return std::nullopt;
    for (int turns = 0;; ++turns) {
      const Rect shown = window.VisibleContent();
      // A turn away from the person, or to the left, shows what lies above or to the left.
      const int across = control.right > shown.right ? -1 : control.left < shown.left ? 1 : 0;
      const int down = control.bottom > shown.bottom ? -1 : control.top < shown.top ? 1 : 0;
      if (across == 0 && down == 0) return turns;
      const platform::Point middle{(shown.left + shown.right) / 2, (shown.top + shown.bottom) / 2};
      platform::PostWheel(window, middle, across != 0 ? across : down, across != 0);
      platform::DeliverPostedEvents();
      if (window.VisibleContent() == shown) return std::nullopt;
    }
  }

  // Chooses the menu command as a user would, the open panel answered with `file`.
  void Choose(const char* command, const std::optional<fs::path>& file = std::nullopt) {
    mOpenFile = file;
    TEventScope scope;
    platform::SendCommand(FourChar(command));
    mOpenFile.reset();
  }

  // The next dialog of the layout that `fill` names is filled in by it and answered with OK.
  using TDialogFill = std::function<void(TWindow& dialog)>;
  struct TFill {
    const char* layout;
    TDialogFill fill;
  };
  void AnswerNextDialog(const TFill& f) {
    mLookAtDialog = [this, f](const std::string& layout, platform::TPlatformWindow& window) {
      TWindow* dialog = TWindow::FromPlatformWindow(&window);
      if (layout.find(f.layout) == std::string::npos || dialog == nullptr) return;
      f.fill(*dialog);
      mDialogOk = true;
    };
  }
  // Simulation > Parameters: five thicknesses.
  static inline const TFill FiveThicknesses{"Parameters", [](TWindow& dialog) {
                                              dialog.SetDialogItemText(38, "10");
                                              dialog.SetDialogItemText(39, "10");
                                              dialog.SetDialogItemText(40, "50");
                                            }};
  // Simulation > STEM: a small probe and a fine scan over 4 × 5 cells, images about 110 × 95.
  static inline const TFill SmallScan{"STEM", [](TWindow& dialog) {
                                        const auto type = [&](int id, const char* text) {
                                          dialog.SetDialogItemText(id, text);
                                          dialog.DoKeyDownInControl(id, platform::TKeyEvent{});
                                        };
                                        type(8, "32");                       // probe pixels
                                        type(6, "0.2");                      // probe sampling [Å]
                                        type(24, "20");                      // inner detector angle [mrad]
                                        type(35, "1");                       // scan step [pixels]
                                        type(44, "4");                       // cells scanned across
                                        type(45, "5");                       // and down
                                        dialog.SetControlValue(445, 0);      // no oversampling
                                        dialog.SetDialogItemText(444, "0");  // a point source
                                        dialog.SetControlValue(337, 0);      // no radial profiles
                                      }};

  TScratchHome mHome{"WindowLayers"};
  std::unique_ptr<TQuorvalisApp> mApplication;
  platform::ModalResponder mPreviousResponder;
  std::optional<fs::path> mOpenFile;
  // Looks at the next dialog, which is then cancelled (answered with OK when it sets mDialogOk).
  std::function<void(const std::string& layout, platform::TPlatformWindow&)> mLookAtDialog;
  bool mDialogOk = false;
  int mDialogAnswers = 0;            // the dialogs answered; a dialog that stays is answered again
  std::vector<std::string> mAlerts;  // the texts of the alerts answered
};

// Number fields typed into through the X server under a window manager (the ctest entry
// DialogNumbersUnderWindowManager), as a person types over a field's selected text, then OK.
class DialogNumbers : public WindowLayers {
protected:
  struct Row {
    const char* what;
    int field;
    const char* typed;
    const char* refusal;  // the alert's text; null where the dialog takes the text
  };
  // File > New Image… of 512 × 512 pixels; the windows it opened.
  std::vector<TImageWindow*> NewImageOf512() {
    const std::vector<TWindow*> before = AllWindows();
    mLookAtDialog = [this](const std::string& layout, platform::TPlatformWindow& window) {
      TWindow* dialog = TWindow::FromPlatformWindow(&window);
      if (layout != "CreateNewImage" || dialog == nullptr) return;
      dialog->SetDialogItemText(3, "512");
      dialog->SetDialogItemText(4, "512");
      mDialogOk = true;
    };
    Choose("nwim");
    return NewImageWindows(before);
  }
  // The command's dialog of that layout, `prepare` run on it (boxes a person clicks first), the
  // row's text typed over its field with xdotool, `typed` run on it (to look at what the typing
  // changed), and OK; a dialog that stays is cancelled. The open panel, if the command shows one, is
  // answered with `file`. Whether the dialog was shown.
  using TDialogLook = std::function<void(TWindow& dialog)>;
  bool TypeIntoDialog(const char* command, const char* layout, const Row& row, const TDialogLook& prepare = {},
                      const TDialogLook& typed = {}, const std::optional<fs::path>& file = std::nullopt) {
    bool shown = false;
    mAlerts.clear();
    mLookAtDialog = [&](const std::string& shownLayout, platform::TPlatformWindow& window) {
      TWindow* dialog = TWindow::FromPlatformWindow(&window);
      if (shownLayout != layout || dialog == nullptr) return;
      shown = true;
      ASSERT_TRUE(SettleOnScreen(window));
      ASSERT_TRUE(qrvs::test_stacking::ServeUntil([&] { return window.IsActive(); }));
      if (prepare) prepare(*dialog);
      window.FocusControl(platform::QrvsId(row.field));
      window.SelectControlText(platform::QrvsId(row.field));
      const std::string text = row.typed;
      const std::string keys =
          text.empty() ? "xdotool key --delay 30 BackSpace" : "xdotool type --delay 30 -- '" + text + "'";
      ASSERT_EQ(std::system((keys + " >/dev/null 2>&1").c_str()), 0);
      ASSERT_TRUE(qrvs::test_stacking::ServeUntil([&] { return dialog->GetDialogItemText(row.field) == text; }))
          << "the field holds \"" << dialog->GetDialogItemText(row.field).value_or("") << "\"";
      if (typed) typed(*dialog);
      mDialogOk = true;
    };
    Choose(command, file);
    mLookAtDialog = {};
    return shown;
  }
  // A `typed` look for TypeIntoDialog: the dialog shown again after its refusal gets `again`
  // typed with no selecting first, over what the refusal left selected, and is cancelled;
  // `holds` tells whether the field then held `again` alone.
  TDialogLook TypeOverTheRefusal(int field, const std::string& again, bool& holds) {
    holds = false;
    return [this, field, again, &holds](TWindow&) {
      mLookAtDialog = [field, again, &holds](const std::string&, platform::TPlatformWindow& window) {
        TWindow* dialog = TWindow::FromPlatformWindow(&window);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(SettleOnScreen(window));
        ASSERT_TRUE(qrvs::test_stacking::ServeUntil([&] { return window.IsActive(); }));
        ASSERT_EQ(std::system(("xdotool type --delay 30 -- '" + again + "' >/dev/null 2>&1").c_str()), 0);
        holds = qrvs::test_stacking::ServeUntil([&] { return dialog->GetDialogItemText(field) == again; });
      };
    };
  }
};

}  // namespace qrvs::test_layers
