// Every kind of window that takes commands of the menu bar shows the bar itself, and a person
// chooses its commands there: on a real X server under a window manager (the ctest entries
// WindowMenuBarsUnderWindowManager and SimulationResultMenuBarsUnderWindowManager: xvfb-run,
// tests/with-window-manager), each window is opened as a user opens it, its menus offer what it
// enables, and one of its commands is chosen by clicks of the mouse on that window's own menu bar,
// or by its key, through the X server (xdotool). On the offscreen platform it skips.

#include "quorvalisx/QuorvalisSubsystems.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/UserMessages.h"
#include "app/ui/EventDispatch.h"
#include "app/ui/TDisplayWindow.h"
#include "app/ui/TClipBoard.h"
#include "app/ui/TLogWindow.h"
#include "app/ui/TPicture.h"
#include "app/ui/TPrinter.h"
#include "app/ui/TQuorvalisApp.h"
#include "app/ui/TWindow.h"
#include "app/ui/TWindowList.h"
#include "graph/TSTEM_MRC_DisplayWindow.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "imagewindow/TImageWindow.h"
#include "multislice/TSimulation.h"
#include "multislice/ui/TAmplitudeWindow.h"
#include "multislice/ui/TSTEMOutputWindow.h"
#include "platform/ui/Commands.h"
#include "platform/ui/MenuBarOnScreen.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/SyntheticEvents.h"
#include "reconstruction/ReconstructionHooks.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/platform/ui/WindowStacking.h"
#include "tests/quorvalisx/MenuBarCommands.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using platform::FourChar;
using platform::FourCharCode;
using qrvs::test_quorvalisx::TypeInto;
using qrvs::test_stacking::ServeUntil;
using qrvs::test_stacking::SettleOnScreen;

std::string FileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool RunXdotool(const std::string& arguments) {
  return std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

bool ClickOnTheScreen(platform::Point where) {
  return RunXdotool("mousemove --sync " + std::to_string(where.h) + " " + std::to_string(where.v) + " click 1");
}

// A click of the mouse in the middle of the window's control.
bool ClickControlOnTheScreen(platform::TPlatformWindow& window, int id) {
  const platform::Rect bounds = window.ControlBounds(platform::QrvsId(id));
  return ClickOnTheScreen(window.LocalToGlobal({(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2}));
}

// Silicon [110] as examples/Si110.at has it, with its run storing the amplitudes of three beams.
void WriteSiliconStoringBeams(const fs::path& from, const fs::path& to) {
  std::string text = FileText(from);
  const std::size_t at = text.find("\nNO\n");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 4, "\nYES\n3\n0 0 0\n1 -1 1\n0 0 4\n");
  std::ofstream(to, std::ios::binary) << text;
}

// The pixels of the printed page, at 36 dots an inch, that are not white, or (warm) whose red
// exceeds their blue by a fifth of the scale.
long PrintedPixels(const fs::path& pdf, bool warm) {
  const qrvs::test_support::TRenderedPage page = qrvs::test_support::RenderPdfPage(pdf, 36);
  long counted = 0;
  for (const auto& p : page.pixels) counted += warm ? p[0] > p[2] + 51 : p[0] < 200 || p[1] < 200 || p[2] < 200;
  return counted;
}

bool FileWritten(const std::optional<fs::path>& file) { return file && fs::exists(*file) && fs::file_size(*file) > 0; }

// The title of the menu of the bar that holds the command, in a submenu or not.
bool MenuHolds(const platform::TMenu& menu, FourCharCode command) {
  for (int item = 1; item <= menu.ItemCount(); ++item) {
    if (menu.ItemCommand(item) == command) return true;
    if (const platform::TMenu sub = menu.ItemSubmenu(item); sub.IsValid() && MenuHolds(sub, command)) return true;
  }
  return false;
}
std::string MenuTitleOf(FourCharCode command) {
  for (const platform::TMenu& menu : platform::MenuBarMenus())
    if (MenuHolds(menu, command)) return menu.Title();
  return {};
}

class WindowMenuBars : public ::testing::Test {
protected:
  void SetUp() override {
    if (!RunsOnAnXServer()) GTEST_SKIP() << "needs an X server with a window manager (xvfb-run)";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is needed";
    fs::copy_file(fs::path(QRVS_TEST_DATA_DIR) / ".." / ".." / "examples" / "Si110.at", mHome.Folder() / "Si110.at");
    fs::remove(mHome.PreferencesFile());
    InstallQuorvalisSubsystems();
    mApplication = std::make_unique<TQuorvalisApp>();
    gTheApp = mApplication.get();
    gHasPageSetup = true;  // the page format of the run is the default one
    mPreviousResponder =
        platform::InstallModalResponder([this](const platform::TModalQuestion& q) { return Answer(q); });
    mAppSinks = InstallMessageSinks({});
    InstallMessageSinks({[this](std::string_view text) { mMessages.emplace_back(text); }, mAppSinks.writeStatus,
                         mAppSinks.report, mAppSinks.processEvents});
    ASSERT_TRUE(SettleOnScreen(*gDisplayWindow->PlatformWindow()));
  }
  void TearDown() override {
    if (!mApplication) return;
    InstallMessageSinks(mAppSinks);
    platform::InstallModalResponder(mPreviousResponder);
    gTheApp = nullptr;
    mApplication.reset();
    gHasPageSetup = false;
  }

  platform::TModalAnswer Answer(const platform::TModalQuestion& q) {
    platform::TModalAnswer a;
    switch (q.kind) {
      case platform::QuestionKind::Alert: a.button = CancelOrFirstButton(q); break;
      case platform::QuestionKind::Dialog: a.command = qrvs::test_quorvalisx::AnswerDialog(mDialogSteps, q); break;
      case platform::QuestionKind::OpenPanel: a.file = mOpenFile; break;
      case platform::QuestionKind::SavePanel: a.file = mSaveFile; break;
      case platform::QuestionKind::PrintDialog: a.file = mPdf; break;
      default: break;
    }
    return a;
  }

  std::vector<TWindow*> AllWindows() const { return qrvs::test_quorvalisx::ApplicationWindows(*mApplication); }
  // The document window opened since `before` (the log only when nothing else opened), once it
  // is on the screen.
  TWindow* Opened(const std::vector<TWindow*>& before) const {
    std::vector<TWindow*> opened;
    for (TWindow* w : AllWindows())
      if (std::find(before.begin(), before.end(), w) == before.end() && w->PlatformWindow() != nullptr &&
          w->PlatformWindow()->Layer() == platform::WindowLayer::Document && w->IsVisible())
        opened.push_back(w);
    std::stable_partition(opened.begin(), opened.end(), [](TWindow* w) { return w != gLogWindow; });
    for (TWindow* w : opened) {
      EXPECT_TRUE(SettleOnScreen(*w->PlatformWindow())) << w->PlatformWindow()->Title();
      return w;
    }
    return nullptr;
  }

  // Chooses the command as a person does: a click on its menu's title in the window's own menu
  // bar, the pointer onto the submenu that holds it, a click on the item. False when the window
  // shows no such menu or the item does not show.
  static bool ChooseThroughMenuBar(TWindow& window, FourCharCode command) {
    platform::TPlatformWindow& w = *window.PlatformWindow();
    w.Select();
    if (!SettleOnScreen(w)) return false;
    const std::optional<platform::Point> title = platform::MenuTitleOnScreen(w, MenuTitleOf(command));
    if (!title || !ClickOnTheScreen(*title)) return false;
    std::optional<platform::TShownMenuItem> item;
    for (int level = 0; level < 4; ++level) {
      if (!ServeUntil([&] { return (item = platform::ShownMenuItem(command)).has_value(); }, 30)) return false;
      if (!item->isSubmenu) break;
      const platform::Point way = item->where;
      if (!RunXdotool("mousemove --sync " + std::to_string(way.h) + " " + std::to_string(way.v))) return false;
      ServeUntil(
          [&] {
            item = platform::ShownMenuItem(command);
            return item && !item->isSubmenu;
          },
          30);
    }
    if (!item || item->isSubmenu) return false;
    return ClickOnTheScreen(item->where) && qrvs::test_stacking::Settle();
  }

  // The window shows the menu bar with every menu's title: none is folded behind the bar's button.
  static void ExpectWholeMenuBar(TWindow& window) {
    platform::TPlatformWindow& w = *window.PlatformWindow();
    EXPECT_TRUE(w.ShowsMenuBar()) << w.Title();
    for (const platform::TMenu& menu : platform::MenuBarMenus())
      EXPECT_TRUE(platform::MenuTitleOnScreen(w, menu.Title()).has_value()) << menu.Title() << " of " << w.Title();
  }

  // With the window in front its menus offer these commands and show those dimmed.
  static void ExpectMenuStates(TWindow& window, const std::vector<const char*>& offered,
                               const std::vector<const char*>& dimmed) {
    window.Select();
    platform::DeliverPostedEvents();
    for (const auto& [ids, enabled] : {std::pair{&offered, true}, std::pair{&dimmed, false}})
      for (const char* id : *ids) {
        platform::SendCommand(FourChar(id), platform::CommandKind::UpdateStatus);
        EXPECT_EQ(platform::IsMenuCommandEnabled(FourChar(id)), enabled)
            << id << " of " << window.PlatformWindow()->Title();
      }
  }

  // File > Save on the window's own bar, answered with the name in the scratch folder: true once
  // the file is written.
  bool SavesThroughMenuBar(TWindow& window, const std::string& name) {
    mSaveFile = mHome.Folder() / name;
    return ChooseThroughMenuBar(window, FourChar("save")) && ServeUntil([&] { return FileWritten(mSaveFile); });
  }

  TWindow* OpenThroughMenuBar(TWindow& from, const char* command) {
    const std::vector<TWindow*> before = AllWindows();
    EXPECT_TRUE(ChooseThroughMenuBar(from, FourChar(command))) << command;
    return Opened(before);
  }
  TWindow* OpenStructure(const std::string& name = "Si110.at") {
    mOpenFile = mHome.Folder() / name;
    EXPECT_TRUE(ChooseThroughMenuBar(*gDisplayWindow, FourChar("open")));
    mOpenFile.reset();
    EXPECT_NE(mApplication->Document(), nullptr);
    return gDisplayWindow;
  }
  TWindow* ShowImage(long width, long height) {
    auto image = std::make_unique<TImage>(width, height, nullptr, 90.0f, ImageDataType::kFloat32);
    for (long k = 0; k < width * height; ++k) image->Pixels()[k] = float((k * 7) % 13);
    image->SetName("lattice");
    const std::vector<TWindow*> before = AllWindows();
    {
      TEventScope scope;
      DisplayInNewWindow(std::move(image));
    }
    return Opened(before);
  }

  std::string LogText() const { return gLogWindow != nullptr ? gLogWindow->Text() : std::string(); }

  TScratchHome mHome{"WindowMenuBars"};
  std::unique_ptr<TQuorvalisApp> mApplication;
  platform::ModalResponder mPreviousResponder;
  TMessageSinks mAppSinks;
  std::vector<std::string> mMessages;
  std::optional<fs::path> mOpenFile, mSaveFile, mPdf;
  // How the dialog of each layout is answered, once; the others are cancelled.
  qrvs::test_quorvalisx::TDialogSteps mDialogSteps;
};

// Window > Log Window from the empty window's menu bar; then in the log's own bar File > Save Log
// Window writes the file, and Ctrl+P typed in it prints its text.
TEST_F(WindowMenuBars, TheLogSavesAndPrintsThroughItsOwnMenuBar) {
  TWindow* log = OpenThroughMenuBar(*gDisplayWindow, "olgw");
  ASSERT_NE(log, nullptr);
  ASSERT_EQ(log, gLogWindow);
  EXPECT_TRUE(log->PlatformWindow()->ShowsMenuBar());
  // Copy waits for a selection in the text.
  ExpectMenuStates(*log, {"clos", "page", "prnt", "save", "svwn"}, {"copy"});
  Report("Cs = 1.2 mm, defocus -54 nm\n");
  mSaveFile = mHome.Folder() / "log.txt";
  ASSERT_TRUE(ChooseThroughMenuBar(*log, FourChar("save")));
  EXPECT_EQ(FileText(*mSaveFile), LogText());
  EXPECT_NE(LogText().find("defocus -54 nm"), std::string::npos);

  mPdf = mHome.Folder() / "log.pdf";
  log->Select();
  ASSERT_TRUE(SettleOnScreen(*log->PlatformWindow()));
  ASSERT_TRUE(RunXdotool("key ctrl+p"));
  ASSERT_TRUE(ServeUntil([&] { return FileWritten(mPdf); }));
  EXPECT_NE(qrvs::test_support::PdfText(*mPdf).find("defocus -54 nm"), std::string::npos);
}

// Windows of each kind, opened as a user opens them, each with one of its own commands chosen on
// its own menu bar.
TEST_F(WindowMenuBars, EachWindowKindTakesACommandFromItsOwnMenuBar) {
  struct TCase {
    const char* name;
    std::function<TWindow*()> open;
    const char* command;
    std::function<void(TWindow&)> check;
    // What its menus offer, and show dimmed, while it is in front.
    std::vector<const char*> offered, dimmed;
  };
  // The page holds the words, or a drawing (on A4 at 36 dots an inch, a blank page has no pixel
  // but white and two lines of text some 170), or the silicon atoms of the crystal view, which
  // are drawn warm on black.
  const auto printed = [this](const char* words) {
    return [this, words](TWindow&) {
      ASSERT_TRUE(ServeUntil([&] { return FileWritten(mPdf); }));
      EXPECT_NE(qrvs::test_support::PdfText(*mPdf).find(words), std::string::npos);
    };
  };
  const auto printedPicture = [this](bool atoms) {
    return [this, atoms](TWindow&) {
      ASSERT_TRUE(ServeUntil([&] { return FileWritten(mPdf); }));
      EXPECT_GT(PrintedPixels(*mPdf, atoms), atoms ? 100 : 1000);
    };
  };
  const TCase cases[] = {
      {"text report",
       [this] {
         const std::vector<TWindow*> before = AllWindows();
         ReconstructionHooks().showText("series_Reconstruction", "Iterations: 30\nFocus step: 40 A\n");
         return Opened(before);
       },
       "prnt",
       printed("Focus step: 40 A"),
       {"clos", "page", "prnt", "save", "svwn"},
       {"copy"}},
      {"lattice-image analysis",
       [this] {
         TWindow* image = ShowImage(64, 64);
         return image != nullptr ? OpenThroughMenuBar(*image, "nuvP") : nullptr;
       },
       "DVm2",
       [this](TWindow&) {
         EXPECT_TRUE(ServeUntil([&] { return LogText().find("VectorMode: bilinear") != std::string::npos; }))
             << LogText();
       },
       {"clos", "DVm1", "DVm2", "DVm3", "Dsym", "DVsz", "DclB", "DwrV", "DrmV", "Dcpy", "DEXB"},
       {"Dell"}},
      // Image > Display Mode 4 and 5 on an image window.
      {"graph",
       [this] {
         TWindow* image = ShowImage(64, 2);
         return image != nullptr ? OpenThroughMenuBar(*image, "dsT4") : nullptr;
       },
       "prnt",
       printedPicture(false),
       {"copy", "prnt", "save", "stat"},
       {"svas"}},
      {"table",
       [this] {
         TWindow* image = ShowImage(4, 3);
         return image != nullptr ? OpenThroughMenuBar(*image, "dsT5") : nullptr;
       },
       "save",
       [this](TWindow&) { ASSERT_TRUE(ServeUntil([&] { return FileWritten(mSaveFile); })); },
       {"clos", "save"},
       {}},
      {"transfer function",
       [this] {
         TWindow* display = OpenStructure();
         return OpenThroughMenuBar(*display, "dctf");
       },
       "prnt",
       printedPicture(false),
       {"clos", "copy", "prnt", "svwn"},
       {}},
      // Crystal View, on the structure the transfer function's case opened.
      {"crystal",
       [this] {
         EXPECT_NE(mApplication->Document(), nullptr);
         return OpenThroughMenuBar(*gDisplayWindow, "OpGL");
       },
       "prnt",
       printedPicture(true),
       {"clos", "copy", "prnt", "save", "svas"},
       {}},
  };
  int k = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TWindow* window = c.open();
    ASSERT_NE(window, nullptr);
    platform::TPlatformWindow& w = *window->PlatformWindow();
    ExpectWholeMenuBar(*window);
    ExpectMenuStates(*window, c.offered, c.dimmed);
    mPdf = mHome.Folder() / ("print" + std::to_string(++k) + ".pdf");
    mSaveFile = mHome.Folder() / ("saved" + std::to_string(k) + ".txt");
    ASSERT_TRUE(ChooseThroughMenuBar(*window, FourChar(c.command))) << w.Title();
    c.check(*window);
  }
}

// Simulation > Calculate on a structure whose run stores the amplitudes of three beams, then from
// the empty window's bar Simulation > Plot Amplitudes and Simulation > STEM with radial profiles.
// Edit > Copy in the amplitude window's own bar puts its plot on the clipboard; File > Save Image
// in the STEM output window's bar writes its image; the bins its button writes as a stack open
// through File > Open Image in the STEM detector window, whose File > Save Image writes its image.
TEST_F(WindowMenuBars, SimulationResultWindowsTakeCommandsFromTheirOwnMenuBars) {
  WriteSiliconStoringBeams(mHome.Folder() / "Si110.at", mHome.Folder() / "Si110 beams.at");
  OpenStructure("Si110 beams.at");
  ASSERT_NE(mApplication->Document(), nullptr);
  const TSimulation* simulation = gCurrentSimulation;
  ASSERT_NE(simulation, nullptr);
  ASSERT_TRUE(ChooseThroughMenuBar(*gDisplayWindow, FourChar("calc")));
  ASSERT_TRUE(ServeUntil([&] { return (simulation->mCalculationState & 4) != 0; })) << simulation->mCalculationState;

  TWindow* amplitudes = OpenThroughMenuBar(*gDisplayWindow, "dppl");
  ASSERT_NE(amplitudes, nullptr) << qrvs::test_stacking::Names(mMessages);
  EXPECT_EQ(amplitudes, gAmplitudeWindow);
  ExpectWholeMenuBar(*amplitudes);
  ExpectMenuStates(*amplitudes, {"clos", "copy", "prnt", "svwn"}, {});
  ClearClipBoard();
  ASSERT_TRUE(ChooseThroughMenuBar(*amplitudes, FourChar("copy")));
  ASSERT_EQ(GetNumberOfClipBoardObjects(), 1);
  const auto* plot = dynamic_cast<const TPicture*>(GetClipBoardObject(0));
  ASSERT_NE(plot, nullptr);
  // The plot is drawn on its pale background: its frame and curves are darker.
  const platform::Rect frame = plot->Picture().Bounds();
  ASSERT_FALSE(frame.IsEmpty());
  long drawn = 0;
  for (int v = frame.top; v < frame.bottom; ++v)
    for (int h = frame.left; h < frame.right; ++h)
      if (plot->Picture().Port().GetPixel({h, v}).red < 32768) ++drawn;
  EXPECT_GT(drawn, frame.Width());

  // Probe of 32 pixels of 0.2 A, scan step 4, a 20 mrad inner angle, no source size, no
  // oversampling, radial profiles kept.
  mDialogSteps["STEM"] = [](platform::TPlatformWindow& w) {
    for (const auto& [id, text] :
         std::vector<std::pair<int, std::string>>{{8, "32"}, {6, "0.2"}, {24, "20"}, {35, "4"}, {444, "0"}})
      TypeInto(w, id, text);
    if (w.GetControlValue(platform::QrvsId(445)) != 0) w.ClickControl(platform::QrvsId(445));
    if (w.GetControlValue(platform::QrvsId(337)) == 0) w.ClickControl(platform::QrvsId(337));
    platform::DeliverPostedEvents();
    return FourChar("ok  ");
  };
  auto* output = dynamic_cast<TSTEMOutputWindow*>(OpenThroughMenuBar(*gDisplayWindow, "stem"));
  ASSERT_NE(output, nullptr);
  EXPECT_TRUE(mDialogSteps.empty());
  ExpectWholeMenuBar(*output);
  ExpectMenuStates(*output, {"clos", "save"}, {});
  EXPECT_EQ(platform::MenuCommandText(FourChar("save")), "Save Image...");
  EXPECT_TRUE(SavesThroughMenuBar(*output, "STEM image.tif"));
  // Its bins as a stack, from its button.
  mSaveFile = mHome.Folder() / "bins.mrc";
  ASSERT_TRUE(ClickControlOnTheScreen(*output->PlatformWindow(), 6));
  ASSERT_TRUE(ServeUntil([&] { return FileWritten(mSaveFile); }));

  // Opened as a stack, and within a STEM calculation.
  mOpenFile = mSaveFile;
  mDialogSteps["ImportMRCOption"] = [](platform::TPlatformWindow& w) {
    w.SetControlValue(platform::QrvsId(1), 1);
    return FourChar("ok  ");
  };
  mDialogSteps["SaveDialog"] = [](platform::TPlatformWindow&) { return FourChar("ok  "); };
  auto* detector = dynamic_cast<TSTEM_MRC_DisplayWindow*>(OpenThroughMenuBar(*output, "opim"));
  mOpenFile.reset();
  ASSERT_NE(detector, nullptr);
  EXPECT_TRUE(mDialogSteps.empty());
  ExpectWholeMenuBar(*detector);
  ExpectMenuStates(*detector, {"clos", "save"}, {});
  EXPECT_EQ(platform::MenuCommandText(FourChar("save")), "Save Image...");
  EXPECT_TRUE(SavesThroughMenuBar(*detector, "detector image.tif"));
}

}  // namespace
