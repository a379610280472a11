// Every kind of window that takes commands of the menu bar shows the bar itself, and a person
// chooses its commands there: on a real X server under a window manager (the ctest entries
// WindowMenuBarsUnderWindowManager and SimulationResultMenuBarsUnderWindowManager: xvfb-run,
// tests/with-window-manager), each window is opened as a user opens it, its menus offer what it
// enables, and one of its commands is chosen by clicks of the mouse on that window's own menu bar,
// or by its key, through the X server (xdotool). On the offscreen platform it skips.

#include "quorvalisx/QuorvalisSubsystems.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <numbers>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/UserMessages.h"
#include "app/ui/EventDispatch.h"
#include "app/ui/TDisplayWindow.h"
#include "app/ui/TClipBoard.h"
#include "cip/ui/TCrystalImageProcessingWindow.h"
#include "app/ui/TLogWindow.h"
#include "app/ui/TPicture.h"
#include "app/ui/TPrinter.h"
#include "app/ui/TQuorvalisApp.h"
#include "app/ui/TWindow.h"
#include "app/ui/TWindowList.h"
#include "graph/TGraphPane.h"
#include "graph/TSTEM_MRC_DisplayWindow.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "imagewindow/TImageWindow.h"
#include "multislice/TSimulation.h"
#include "numeric/TArray.h"
#include "multislice/ui/TAmplitudeWindow.h"
#include "multislice/ui/TSTEMOutputWindow.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Commands.h"
#include "platform/ui/MenuBarOnScreen.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/SyntheticEvents.h"
#include "platform/ui/TextView.h"
#include "reconstruction/ReconstructionHooks.h"
#include "script/ScriptRun.h"
#include "script/ui/TScriptWindow.h"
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

// What a printed page shows of the window: a picture within a frame of thin lines (a plot's
// box, an image's), a picture that fills its rectangle (the crystal view's snapshot on black), or
// text.
enum class PrintedShape { kFramed, kFilled, kText };

// The page printed as a reader shows it at 72 dots an inch (a point a pixel): A4 portrait, its
// printable area within half-inch margins. Every inked pixel lies in that area (one pixel of the
// reader's smoothing allowed at its edges); a picture shows the four lines of its frame there, or
// the four straight edges of its rectangle, the lines meeting at the corners. A picture cut at
// the page's edge misses a line: what stands at that edge is the picture's inside, not a thin
// line with the picture's white on its inner side.
// A window's canvas: its control's bounds less their frame.
platform::Rect InsideControl(TWindow& window, int control) {
  const platform::Rect b = window.PlatformWindow()->ControlBounds(platform::QrvsId(control));
  return platform::MakeRect(b.left + 1, b.top + 1, b.right - 1, b.bottom - 1);
}

// The inked part of a picture: the rectangle holding every pixel that is not near white, in the
// picture's coordinates.
struct TInkedPart {
  platform::Rect picture, ink;
};

void ExpectPrintedWhole(const fs::path& pdf, PrintedShape shape, const std::optional<TInkedPart>& shown = {}) {
  const qrvs::test_support::TRenderedPage page = qrvs::test_support::RenderPdfPage(pdf, 72);
  ASSERT_FALSE(page.empty()) << "pdftoppm (poppler-utils) could not render " << pdf;
  ASSERT_EQ(page.width, 595);
  ASSERT_EQ(page.height, 842);
  constexpr int kLeft = 36, kTop = 36, kRight = 559, kBottom = 806;
  const auto ink = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= page.width || y >= page.height) return false;
    const auto& p = page.At(x, y);
    return p[0] < 200 || p[1] < 200 || p[2] < 200;
  };
  long inked = 0, outside = 0;
  platform::Rect bounds = platform::MakeRect(page.width, page.height, 0, 0);
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x)
      if (ink(x, y)) {
        ++inked;
        outside += x < kLeft - 1 || x > kRight || y < kTop - 1 || y > kBottom;
        bounds = platform::MakeRect(std::min(bounds.left, x), std::min(bounds.top, y), std::max(bounds.right, x + 1),
                                    std::max(bounds.bottom, y + 1));
      }
  EXPECT_GT(inked, 200) << pdf;
  EXPECT_EQ(outside, 0) << pdf;
  // What the window shows, whole: its inked part at the scale that fits the picture on the page
  // (never enlarged), within two pixels of the reader's smoothing.
  if (shown) {
    const double scale = std::min(
        {1.0, double(kRight - kLeft) / shown->picture.Width(), double(kBottom - kTop) / shown->picture.Height()});
    EXPECT_NEAR(bounds.Width(), scale * shown->ink.Width(), 2.5) << pdf;
    EXPECT_NEAR(bounds.Height(), scale * shown->ink.Height(), 2.5) << pdf;
  }
  if (shape == PrintedShape::kText) return;

  // The inked share of a stretch of a column (vertical) or a row.
  const auto share = [&](bool vertical, int at, int from, int to) {
    int n = 0;
    for (int k = from; k <= to; ++k) n += vertical ? ink(at, k) : ink(k, at);
    return static_cast<double>(n) / std::max(1, to - from + 1);
  };
  // The longest inked run of each column and each row, with where it starts.
  struct TRun {
    int length = 0, start = 0;
  };
  const auto longest = [&](bool vertical, int at) {
    TRun best, run;
    const int n = vertical ? page.height : page.width;
    for (int k = 0; k < n; ++k) {
      if (vertical ? ink(at, k) : ink(k, at)) {
        if (run.length++ == 0) run.start = k;
        if (run.length > best.length) best = run;
      } else {
        run.length = 0;
      }
    }
    return best;
  };
  std::vector<TRun> columns(static_cast<std::size_t>(page.width)), rows(static_cast<std::size_t>(page.height));
  int tallest = 0, widest = 0;
  for (int x = 0; x < page.width; ++x) tallest = std::max(tallest, (columns[std::size_t(x)] = longest(true, x)).length);
  for (int y = 0; y < page.height; ++y) widest = std::max(widest, (rows[std::size_t(y)] = longest(false, y)).length);
  ASSERT_GT(tallest, 40) << pdf;
  ASSERT_GT(widest, 40) << pdf;
  // A line of a frame: a run nearly as long as the longest, with, two pixels towards the inside
  // (one side or the other, within the printable area), a stretch mostly without ink.
  const auto isLine = [&](bool vertical, int at, const TRun& run, int longestRun) {
    if (run.length < longestRun * 9 / 10) return false;
    if (shape == PrintedShape::kFilled) return true;
    const int low = vertical ? kLeft : kTop, high = vertical ? kRight : kBottom;
    for (const int side : {at - 2, at + 2})
      if (side >= low && side < high && share(vertical, side, run.start, run.start + run.length - 1) < 0.5) return true;
    return false;
  };
  std::vector<int> lineColumns, lineRows;
  for (int x = 0; x < page.width; ++x)
    if (isLine(true, x, columns[std::size_t(x)], tallest)) lineColumns.push_back(x);
  for (int y = 0; y < page.height; ++y)
    if (isLine(false, y, rows[std::size_t(y)], widest)) lineRows.push_back(y);
  ASSERT_FALSE(lineColumns.empty()) << pdf;
  ASSERT_FALSE(lineRows.empty()) << pdf;
  const int left = lineColumns.front(), right = lineColumns.back(), top = lineRows.front(), bottom = lineRows.back();
  EXPECT_GT(right - left, 40) << "a vertical line of the frame is missing: " << pdf;
  EXPECT_GT(bottom - top, 40) << "a horizontal line of the frame is missing: " << pdf;
  // The four lines meet: each runs from one of the others to the opposite one.
  for (const int x : {left, right}) EXPECT_GT(share(true, x, top + 1, bottom - 1), 0.9) << x << " of " << pdf;
  for (const int y : {top, bottom}) EXPECT_GT(share(false, y, left + 1, right - 1), 0.9) << y << " of " << pdf;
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
      case platform::QuestionKind::SavePanel:
        mSavePanelTitle = q.text;
        a.file = mSaveFile;
        break;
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
    EXPECT_TRUE(SettleOnScreen(*window.PlatformWindow())) << window.PlatformWindow()->Title();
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
  TWindow* ShowImage(long width, long height, const std::function<float(long k)>& value = {}) {
    auto image = std::make_unique<TImage>(width, height, nullptr, 90.0f, ImageDataType::kFloat32);
    for (long k = 0; k < width * height; ++k) image->Pixels()[k] = value ? value(k) : float((k * 7) % 13);
    image->SetName("lattice");
    return Show(std::move(image));
  }
  // A square lattice of 32-pixel cells across 256 × 256 pixels: its transform's first spots lie
  // 8 pixels from the centre along each axis.
  TWindow* ShowSquareLattice() {
    auto image = std::make_unique<TImage>(256, 256, nullptr, 90.0f, ImageDataType::kFloat32);
    for (long y = 0; y < 256; ++y)
      for (long x = 0; x < 256; ++x)
        image->Pixels()[y * 256 + x] =
            float(10 + std::cos(2 * std::numbers::pi * x / 32) + 0.5 * std::cos(2 * std::numbers::pi * y / 32));
    image->SetName("square lattice");
    return Show(std::move(image));
  }
  TWindow* ShowComplexImage() {
    auto image = std::make_unique<TImage>(64, 64, nullptr, 90.0f, ImageDataType::kComplex32);
    for (long k = 0; k < 64 * 64; ++k) image->Pixels()[2 * k] = 1 + float((k * 7) % 13) / 13;
    image->SetName("exit wave");
    return Show(std::move(image));
  }
  TWindow* Show(std::unique_ptr<TImage> image) {
    const std::vector<TWindow*> before = AllWindows();
    {
      TEventScope scope;
      DisplayInNewWindow(std::move(image));
    }
    return Opened(before);
  }

  // Ctrl+Shift+S typed in a window whose Save As is dimmed asks nothing: no save panel (the
  // structure's Save As is not what the window shows).
  void ExpectNoPanelFromSaveAsKey(TWindow& window) {
    mSavePanelTitle.clear();
    window.Select();
    ASSERT_TRUE(SettleOnScreen(*window.PlatformWindow()));
    ASSERT_TRUE(RunXdotool("key ctrl+shift+s"));
    ASSERT_TRUE(qrvs::test_stacking::Settle());
    platform::DeliverPostedEvents();
    EXPECT_EQ(mSavePanelTitle, "") << window.PlatformWindow()->Title();
  }

  // The inked part of the picture the window shows in its rectangle (its whole content when
  // empty), as it holds it.
  static TInkedPart InkedPart(TWindow& window, platform::Rect picture = {}) {
    platform::TPort& port = window.PlatformWindow()->Port();
    if (picture.IsEmpty()) picture = port.Bounds();
    platform::Rect ink = platform::MakeRect(picture.right, picture.bottom, picture.left, picture.top);
    for (int v = picture.top; v < picture.bottom; ++v)
      for (int h = picture.left; h < picture.right; ++h) {
        const platform::RGBColor p = port.GetPixel({h, v});
        if (p.red < 200 * 257 || p.green < 200 * 257 || p.blue < 200 * 257)
          ink = platform::MakeRect(std::min(ink.left, h), std::min(ink.top, v), std::max(ink.right, h + 1),
                                   std::max(ink.bottom, v + 1));
      }
    return {picture, ink};
  }

  // Ctrl+P typed in the window prints its page, which holds what the window shows whole: the
  // inked part of its picture (the rectangle given, or its whole content) when it prints one.
  void ExpectPrintsWhole(TWindow& window, const std::string& name, PrintedShape shape,
                         std::optional<platform::Rect> picture = std::nullopt) {
    SCOPED_TRACE(name);
    mPdf = mHome.Folder() / name;
    window.Select();
    ASSERT_TRUE(SettleOnScreen(*window.PlatformWindow()));
    ASSERT_TRUE(RunXdotool("key ctrl+p"));
    ASSERT_TRUE(ServeUntil([&] { return FileWritten(mPdf); })) << window.PlatformWindow()->Title();
    ExpectPrintedWhole(*mPdf, shape, picture ? std::optional(InkedPart(window, *picture)) : std::nullopt);
  }

  std::string LogText() const { return gLogWindow != nullptr ? gLogWindow->Text() : std::string(); }

  TScratchHome mHome{"WindowMenuBars"};
  std::unique_ptr<TQuorvalisApp> mApplication;
  platform::ModalResponder mPreviousResponder;
  TMessageSinks mAppSinks;
  std::vector<std::string> mMessages;
  std::optional<fs::path> mOpenFile, mSaveFile, mPdf;
  std::string mSavePanelTitle;  // of the last save panel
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
  EXPECT_EQ(mSavePanelTitle, "Save Log Window");
  EXPECT_EQ(FileText(*mSaveFile), LogText());
  EXPECT_NE(LogText().find("defocus -54 nm"), std::string::npos);

  mPdf = mHome.Folder() / "log.pdf";
  log->Select();
  ASSERT_TRUE(SettleOnScreen(*log->PlatformWindow()));
  ASSERT_TRUE(RunXdotool("key ctrl+p"));
  ASSERT_TRUE(ServeUntil([&] { return FileWritten(mPdf); }));
  EXPECT_NE(qrvs::test_support::PdfText(*mPdf).find("defocus -54 nm"), std::string::npos);
  ExpectPrintedWhole(*mPdf, PrintedShape::kText);
}

// The log is the program's record: with its text selected by Edit > Select All on its own menu
// bar and text on the clipboard, its Edit menu offers Copy and dims every edit (an Undo would take
// back the last report), and Edit > Copy copies the text whole.
TEST_F(WindowMenuBars, TheLogDimsItsEditsAndCopiesThroughItsOwnMenuBar) {
  TWindow* log = OpenThroughMenuBar(*gDisplayWindow, "olgw");
  ASSERT_NE(log, nullptr);
  ASSERT_EQ(log, gLogWindow);
  Report("Cs = 1.2 mm, defocus -54 nm\n");
  const std::string before = LogText();
  platform::PutClipboardText("pasted");
  ASSERT_TRUE(ChooseThroughMenuBar(*log, FourChar("sall")));
  const platform::TTextView& view = *gLogWindow->TextView();
  ASSERT_TRUE(ServeUntil([&] { return view.Selection().first != view.Selection().second; }));
  ExpectMenuStates(*log, {"copy", "sall"}, {"undo", "cut ", "past", "clea"});
  ASSERT_TRUE(ChooseThroughMenuBar(*log, FourChar("copy")));
  EXPECT_EQ(platform::ClipboardData("text/plain"), before);
  EXPECT_EQ(LogText(), before);
}

// getkey while a key is held down on the keyboard, through the X server: an arrow gives the
// character the arrow keys type in every window (28 to 31), a letter its lower-case character,
// and Shift alone types nothing, 0 (shiftdown reads it).
TEST_F(WindowMenuBars, GetKeyReadsTheKeyHeldDown) {
  TWindow* image = ShowImage(64, 64);
  ASSERT_NE(image, nullptr);
  struct TCase {
    const char *key, *printed;
  };
  for (const TCase& c : {TCase{"Left", "28\n0\n"}, TCase{"Right", "29\n0\n"}, TCase{"Up", "30\n0\n"},
                         TCase{"Down", "31\n0\n"}, TCase{"c", "99\n0\n"}, TCase{"shift", "0\n1\n"}}) {
    SCOPED_TRACE(c.key);
    image->Select();
    ASSERT_TRUE(SettleOnScreen(*image->PlatformWindow()));
    ASSERT_TRUE(RunXdotool(std::string("keydown ") + c.key));
    ASSERT_TRUE(qrvs::test_stacking::Settle());
    const std::string before = LogText();
    qrvs::script::ExecuteScript("print(getkey())\nprint(shiftdown())\n");
    const std::string after = LogText();
    ASSERT_TRUE(RunXdotool(std::string("keyup ") + c.key));
    ASSERT_TRUE(qrvs::test_stacking::Settle());
    ASSERT_GE(after.size(), before.size());
    EXPECT_EQ(after.substr(before.size()), c.printed);
  }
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
    // What its page shows when Ctrl+P is typed in it, and of which part of the window.
    PrintedShape printedShape = PrintedShape::kFramed;
    std::function<std::optional<platform::Rect>(TWindow&)> printedPart = [](TWindow&) { return platform::Rect{}; };
    // What the text of that page must hold.
    std::function<void(const std::string& text)> printedText = [](const std::string&) {};
  };
  const auto noPicture = [](TWindow&) { return std::optional<platform::Rect>(); };
  const auto inside = [](int control) {
    return [control](TWindow& w) { return std::optional(InsideControl(w, control)); };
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
  // A report's line of 300 characters, far wider than the page: the series' images with their
  // foci and shifts, one name longer than a line of the page.
  std::string wideLine = "Image Name, Starting Focus and found Focus, Focus Locked,  ShiftX, ShiftY :";
  wideLine += "\tseries_" + std::string(90, 'x') + "_001.tif\t-2380.0\t-2380.0\tYES  0.00  0.00";
  for (int k = 2; wideLine.size() < 300; ++k)
    wideLine +=
        "\ta_" + std::to_string(k) + ".tif\t-" + std::to_string(2380 + 40 * k) + ".5\tNO  1." + std::to_string(k);
  wideLine.resize(300);
  // Every character of it on the page, whatever the breaks the page makes in it.
  const auto withoutSpaces = [](std::string text) {
    std::erase_if(text, [](unsigned char c) { return std::isspace(c) != 0; });
    return text;
  };
  const TCase cases[] = {
      {"text report",
       [this, &wideLine] {
         const std::vector<TWindow*> before = AllWindows();
         ReconstructionHooks().showText("series_Reconstruction",
                                        "Iterations: 30\nFocus step: 40 A\n" + wideLine + "\nAligned.\n");
         return Opened(before);
       },
       "prnt",
       printed("Focus step: 40 A"),
       {"clos", "page", "prnt", "save", "svwn"},
       {"copy"},
       PrintedShape::kText,
       noPicture,
       [&](const std::string& text) {
         EXPECT_NE(withoutSpaces(text).find(withoutSpaces(wideLine) + "Aligned."), std::string::npos) << text;
       }},
      // File > New Script from the empty window, some text typed in it.
      {"script",
       [this] {
         TWindow* script = OpenThroughMenuBar(*gDisplayWindow, "nscp");
         if (auto* s = dynamic_cast<qrvs::script_ui::TScriptWindow*>(script); s != nullptr && s->TextView() != nullptr)
           s->TextView()->SetText("image x = exprsize(8, 8, icol)\nprint(\"printed whole\")\n");
         return script;
       },
       "prnt",
       printed("printed whole"),
       {"clos", "page", "prnt", "svas"},
       {},
       PrintedShape::kText,
       noPicture},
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
       {"clos", "prnt", "DVm1", "DVm2", "DVm3", "Dsym", "DVsz", "DclB", "DwrV", "DrmV", "Dcpy", "DEXB"},
       {"Dell"},
       PrintedShape::kFilled},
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
      // A table of 64 columns and 16 rows, each value its own: 1000 on, row by row.
      {"table",
       [this] {
         TWindow* image = ShowImage(64, 16, [](long k) { return float(1000 + k); });
         return image != nullptr ? OpenThroughMenuBar(*image, "dsT5") : nullptr;
       },
       "save",
       [this](TWindow&) {
         ASSERT_TRUE(ServeUntil([&] { return FileWritten(mSaveFile); }));
         EXPECT_EQ(mSavePanelTitle, "Save Table");
       },
       {"clos", "prnt", "save"},
       {},
       PrintedShape::kText,
       noPicture,
       // Every value and label is printed as text, each as often as the table holds it: the
       // columns go on over further pages rather than shrinking to fit one.
       [this](const std::string& text) {
         std::map<std::string, int> words;
         std::istringstream in(text);
         for (std::string word; in >> word;) ++words[word];
         for (int k = 0; k < 64 * 16; ++k) EXPECT_EQ(words[std::to_string(1000 + k)], 1) << 1000 + k;
         for (int row = 1; row <= 16; ++row) EXPECT_GE(words["R" + std::to_string(row)], 1) << row;
         for (int column = 1; column <= 64; ++column) EXPECT_EQ(words["C" + std::to_string(column)], 1) << column;
         EXPECT_GT(std::count(text.begin(), text.end(), '\f'), 1);
         // Its grid is drawn as lines: ten pages of it are a small file, not megabytes of dots.
         EXPECT_LT(fs::file_size(*mPdf), 1u << 20);
       }},
      {"transfer function",
       [this] {
         TWindow* display = OpenStructure();
         return OpenThroughMenuBar(*display, "dctf");
       },
       "prnt",
       printedPicture(false),
       {"clos", "copy", "prnt", "svwn"},
       {"svas"},
       PrintedShape::kFramed,
       inside(2)},
      // Crystal View, on the structure the transfer function's case opened.
      {"crystal",
       [this] {
         EXPECT_NE(mApplication->Document(), nullptr);
         return OpenThroughMenuBar(*gDisplayWindow, "OpGL");
       },
       "prnt",
       printedPicture(true),
       {"clos", "copy", "prnt", "save", "svas"},
       {},
       PrintedShape::kFilled,
       noPicture},
      // The display window of the structure opened above, wider than the page is, with a framed
      // picture on it from x 40 to its right edge: all of the window reaches the page.
      {"display window",
       [this]() -> TWindow* {
         if (mApplication->Document() == nullptr) return nullptr;
         const platform::Rect bounds = gDisplayWindow->PlatformWindow()->Port().Bounds();
         EXPECT_GT(bounds.Width(), 523);
         platform::TOffscreenWorld world(platform::MakeRect(0, 0, bounds.Width() - 40, 300), 32);
         world.Port().PenSize(2, 2);
         world.Port().FrameRect(world.Bounds());
         auto* picture = new TPicture(world);
         picture->PositionTopLeft(20, 40);
         gDisplayWindow->PlaceObject(picture);
         gDisplayWindow->DeSelectAllObjects();
         gDisplayWindow->Draw();
         return gDisplayWindow;
       },
       "prnt",
       [this](TWindow&) { ASSERT_TRUE(ServeUntil([&] { return FileWritten(mPdf); })); },
       {"prnt"},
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
    if (std::find_if(c.dimmed.begin(), c.dimmed.end(), [](const char* id) { return std::string(id) == "svas"; }) !=
        c.dimmed.end())
      ExpectNoPanelFromSaveAsKey(*window);
    mPdf = mHome.Folder() / ("print" + std::to_string(++k) + ".pdf");
    mSaveFile = mHome.Folder() / ("saved" + std::to_string(k) + ".txt");
    ASSERT_TRUE(ChooseThroughMenuBar(*window, FourChar(c.command))) << w.Title();
    c.check(*window);
    ExpectPrintsWhole(*window, "page" + std::to_string(k) + ".pdf", c.printedShape, c.printedPart(*window));
    c.printedText(qrvs::test_support::PdfText(*mPdf));
  }
}

// The analysis windows, each opened from an image as a user opens it, after the empty window's
// File menu has shown Close dimmed (it has no document to close): in front, each offers Close,
// and Ctrl+W typed in it closes it.
TEST_F(WindowMenuBars, AnalysisWindowsCloseThroughTheirFileMenu) {
  const auto fromImage = [this](std::function<TWindow*()> show, const char* command) {
    return [this, show, command]() -> TWindow* {
      TWindow* image = show();
      return image != nullptr ? OpenThroughMenuBar(*image, command) : nullptr;
    };
  };
  struct TCase {
    const char* name;
    std::function<TWindow*()> open;
  };
  const TCase cases[] = {
      {"diffraction data", fromImage([this] { return ShowImage(64, 64); }, "dpqn")},
      {"crystallographic processing", fromImage([this] { return ShowSquareLattice(); }, "xprc")},
      // From the processing window: the two first spots marked and indexed, the lattice defined,
      // then its Find Motif button.
      {"motif",
       [this, fromImage]() -> TWindow* {
         auto* processing =
             dynamic_cast<TCrystalImageProcessingWindow*>(fromImage([this] { return ShowSquareLattice(); }, "xprc")());
         if (processing == nullptr) return nullptr;
         for (const auto& [x, y] : {std::pair{136.0f, 128.0f}, {128.0f, 136.0f}, {168.0f, 128.0f}}) {
           float h = 0, v = 0;
           processing->ImagePtToPortPt(x, y, h, v);
           platform::TMouseEvent click;
           click.where = {std::int32_t(std::lround(h)), std::int32_t(std::lround(v))};
           processing->DoMouseDownInContent(click);
         }
         for (const auto& [field, text] : {std::pair{11, "1"}, {12, "0"}, {13, "0"}, {14, "1"}})
           processing->SetDialogItemText(field, text);
         processing->HandleCommand(FourChar("dg22"));
         if (processing->Lattice() == nullptr) return nullptr;
         const std::vector<TWindow*> before = AllWindows();
         EXPECT_TRUE(ClickControlOnTheScreen(*processing->PlatformWindow(), 1));
         EXPECT_TRUE(ServeUntil([&] { return Opened(before) != nullptr; }));
         return Opened(before);
       }},
      // Its microscope settings confirmed as they stand.
      {"aberration correction",
       [this, fromImage] {
         mDialogSteps["MicroscopeSettings"] = [](platform::TPlatformWindow&) { return FourChar("ok  "); };
         return fromImage([this] { return ShowComplexImage(); }, "abcr")();
       }},
      {"geometric phase", fromImage([this] { return ShowImage(128, 128); }, "GphA")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TWindow* window = c.open();
    ASSERT_NE(window, nullptr);
    ExpectMenuStates(*gDisplayWindow, {}, {"clos"});
    ExpectMenuStates(*window, {"clos"}, {});
    window->Select();
    ASSERT_TRUE(SettleOnScreen(*window->PlatformWindow()));
    ASSERT_TRUE(RunXdotool("key ctrl+w"));
    EXPECT_TRUE(ServeUntil([&] {
      const std::vector<TWindow*> open = AllWindows();
      return std::find(open.begin(), open.end(), window) == open.end();
    }));
  }
}

// The structure opened through File > Open, and a graph pane placed on the display window as its
// results are placed: while the pane is selected it decides the items it speaks to. Save As and
// Select All stay dimmed as the pane has them (it has no file of its own and no objects to
// select), whatever the window and the application would offer, and their keys ask nothing; File
// > Save is the pane's "Save Graph Data...". With the pane no longer selected both fall through
// to the window again, and Select All chosen there selects the pane.
TEST_F(WindowMenuBars, ASelectedGraphPaneOnTheDisplayWindowKeepsWhatItDims) {
  OpenStructure();
  ASSERT_NE(mApplication->Document(), nullptr);
  TArray row(64, 1);
  for (long i = 0; i < 64; ++i) row.mData[i] = float(i % 9);
  auto* pane = new TGraphPane(platform::MakeRect(40, 40, 240, 400), &row, gDisplayWindow);
  pane->mOwnedByList = true;
  gDisplayWindow->AddObject(pane);
  ASSERT_EQ(gDisplayWindow->CurrentObject(), pane);
  ASSERT_TRUE(pane->IsSelected());

  ExpectMenuStates(*gDisplayWindow, {"save", "clos"}, {"svas", "sall"});
  EXPECT_EQ(platform::MenuCommandText(FourChar("svas")), "Save As...");
  ExpectNoPanelFromSaveAsKey(*gDisplayWindow);
  mSaveFile = mHome.Folder() / "pane.txt";
  ASSERT_TRUE(ChooseThroughMenuBar(*gDisplayWindow, FourChar("save")));
  EXPECT_EQ(mSavePanelTitle, "Save Graph Data as Text File:");
  EXPECT_TRUE(ServeUntil([&] { return FileWritten(mSaveFile); }));

  gDisplayWindow->DeSelectAllObjects();
  ExpectMenuStates(*gDisplayWindow, {"svas", "sall"}, {});
  EXPECT_EQ(platform::MenuCommandText(FourChar("svas")), "Save Structure As...");
  ASSERT_TRUE(ChooseThroughMenuBar(*gDisplayWindow, FourChar("sall")));
  EXPECT_TRUE(pane->IsSelected());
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
  ExpectPrintsWhole(*amplitudes, "amplitudes.pdf", PrintedShape::kFramed, InsideControl(*amplitudes, 25));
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
  ASSERT_NE(output, nullptr) << qrvs::test_stacking::Names(mMessages);
  EXPECT_TRUE(mDialogSteps.empty());
  ExpectWholeMenuBar(*output);
  ExpectMenuStates(*output, {"clos", "prnt", "save"}, {"svas"});
  EXPECT_EQ(platform::MenuCommandText(FourChar("save")), "Save Image...");
  EXPECT_TRUE(SavesThroughMenuBar(*output, "STEM image.tif"));
  ExpectPrintsWhole(*output, "STEM output.pdf", PrintedShape::kFramed, platform::Rect{});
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
  ExpectMenuStates(*detector, {"clos", "prnt", "save"}, {"svas"});
  ExpectNoPanelFromSaveAsKey(*detector);
  EXPECT_EQ(platform::MenuCommandText(FourChar("save")), "Save Image...");
  EXPECT_TRUE(SavesThroughMenuBar(*detector, "detector image.tif"));
  ExpectPrintsWhole(*detector, "STEM detector.pdf", PrintedShape::kFramed, platform::Rect{});
}

}  // namespace
