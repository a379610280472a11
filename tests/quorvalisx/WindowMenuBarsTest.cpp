// Every kind of window that takes commands of the menu bar shows the bar itself, and a person
// chooses its commands there: on a real X server under a window manager (the ctest entry
// WindowMenuBarsUnderWindowManager: xvfb-run, tests/with-window-manager), each window is opened
// as a user opens it, and one of its commands is chosen by clicks of the mouse on that window's
// own menu bar, or by its key, through the X server (xdotool). On the offscreen platform it
// skips.

#include "quorvalisx/QuorvalisSubsystems.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/UserMessages.h"
#include "app/ui/EventDispatch.h"
#include "app/ui/TDisplayWindow.h"
#include "app/ui/TLogWindow.h"
#include "app/ui/TPrinter.h"
#include "app/ui/TQuorvalisApp.h"
#include "app/ui/TWindow.h"
#include "app/ui/TWindowList.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "imagewindow/TImageWindow.h"
#include "platform/ui/MenuBarOnScreen.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/SyntheticEvents.h"
#include "reconstruction/ReconstructionHooks.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/platform/ui/WindowStacking.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using platform::FourChar;
using platform::FourCharCode;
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
      case platform::QuestionKind::Dialog: a.command = FourChar("not!"); break;
      case platform::QuestionKind::OpenPanel: a.file = mOpenFile; break;
      case platform::QuestionKind::SavePanel: a.file = mSaveFile; break;
      case platform::QuestionKind::PrintDialog: a.file = mPdf; break;
      default: break;
    }
    return a;
  }

  std::vector<TWindow*> AllWindows() const {
    std::vector<TWindow*> all;
    for (int k = 0; k < mApplication->WindowList()->WindowCount(); ++k)
      all.push_back(mApplication->WindowList()->GetTWindow(k));
    return all;
  }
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

  TWindow* OpenThroughMenuBar(TWindow& from, const char* command) {
    const std::vector<TWindow*> before = AllWindows();
    EXPECT_TRUE(ChooseThroughMenuBar(from, FourChar(command))) << command;
    return Opened(before);
  }
  TWindow* OpenStructure() {
    mOpenFile = mHome.Folder() / "Si110.at";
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
};

// Window > Log Window from the empty window's menu bar; then in the log's own bar File > Save Log
// Window writes the file, and Ctrl+P typed in it prints its text.
TEST_F(WindowMenuBars, TheLogSavesAndPrintsThroughItsOwnMenuBar) {
  TWindow* log = OpenThroughMenuBar(*gDisplayWindow, "olgw");
  ASSERT_NE(log, nullptr);
  ASSERT_EQ(log, gLogWindow);
  EXPECT_TRUE(log->PlatformWindow()->ShowsMenuBar());
  Report("Cs = 1.2 mm, defocus -54 nm\n");
  mSaveFile = mHome.Folder() / "log.txt";
  ASSERT_TRUE(ChooseThroughMenuBar(*log, FourChar("save")));
  EXPECT_EQ(FileText(*mSaveFile), LogText());
  EXPECT_NE(LogText().find("defocus -54 nm"), std::string::npos);

  mPdf = mHome.Folder() / "log.pdf";
  log->Select();
  ASSERT_TRUE(SettleOnScreen(*log->PlatformWindow()));
  ASSERT_TRUE(RunXdotool("key ctrl+p"));
  ASSERT_TRUE(ServeUntil([&] { return fs::exists(*mPdf) && fs::file_size(*mPdf) > 0; }));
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
  };
  const auto printed = [this](const char* words) {
    return [this, words](TWindow&) {
      ASSERT_TRUE(ServeUntil([&] { return fs::exists(*mPdf) && fs::file_size(*mPdf) > 0; }));
      if (*words != '\0') {
        EXPECT_NE(qrvs::test_support::PdfText(*mPdf).find(words), std::string::npos);
      }
    };
  };
  const TCase cases[] = {
      {"text report",
       [this] {
         const std::vector<TWindow*> before = AllWindows();
         ReconstructionHooks().showText("series_Reconstruction", "Iterations: 30\nFocus step: 40 A\n");
         return Opened(before);
       },
       "prnt", printed("Focus step: 40 A")},
      {"lattice-image analysis",
       [this] {
         TWindow* image = ShowImage(64, 64);
         return image != nullptr ? OpenThroughMenuBar(*image, "nuvP") : nullptr;
       },
       "DVm2",
       [this](TWindow&) {
         EXPECT_TRUE(ServeUntil([&] { return LogText().find("VectorMode: bilinear") != std::string::npos; }))
             << LogText();
       }},
      // Image > Display Mode 4 and 5 on an image window.
      {"graph",
       [this] {
         TWindow* image = ShowImage(64, 2);
         return image != nullptr ? OpenThroughMenuBar(*image, "dsT4") : nullptr;
       },
       "prnt", printed("")},
      {"table",
       [this] {
         TWindow* image = ShowImage(4, 3);
         return image != nullptr ? OpenThroughMenuBar(*image, "dsT5") : nullptr;
       },
       "save",
       [this](TWindow&) {
         ASSERT_TRUE(ServeUntil([&] { return fs::exists(*mSaveFile) && fs::file_size(*mSaveFile) > 0; }));
       }},
      {"transfer function",
       [this] {
         TWindow* display = OpenStructure();
         return OpenThroughMenuBar(*display, "dctf");
       },
       "prnt", printed("")},
  };
  int k = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TWindow* window = c.open();
    ASSERT_NE(window, nullptr);
    platform::TPlatformWindow& w = *window->PlatformWindow();
    EXPECT_TRUE(w.ShowsMenuBar());
    // Every menu's title shows: none is folded behind the bar's button.
    for (const platform::TMenu& menu : platform::MenuBarMenus())
      EXPECT_TRUE(platform::MenuTitleOnScreen(w, menu.Title()).has_value()) << menu.Title() << " of " << w.Title();
    mPdf = mHome.Folder() / ("print" + std::to_string(++k) + ".pdf");
    mSaveFile = mHome.Folder() / ("saved" + std::to_string(k) + ".txt");
    ASSERT_TRUE(ChooseThroughMenuBar(*window, FourChar(c.command))) << w.Title();
    c.check(*window);
  }
}

}  // namespace
