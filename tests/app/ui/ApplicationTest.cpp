#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <utility>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AppTestSupport.h"
#include "app/ui/ApplicationFunctions.h"
#include "app/ui/CPreferences.h"
#include "crystal/ElementData.h"
#include "app/ui/TAboutWindow.h"
#include "app/ui/TAtomWindow.h"
#include "app/ui/TControlWindow.h"
#include "app/ui/TCursorWindow.h"
#include "app/ui/TDisplayWindow.h"
#include "app/ui/TImageControlWindow.h"
#include "app/ui/TNibToolWindow.h"
#include "app/ui/TProgressDialog.h"
#include "app/ui/TQuorvalisApp.h"
#include "app/ui/TStatusWindow.h"
#include "app/ui/TUserMicroscope.h"
#include "app/ui/TWindowList.h"
#include "app/UserMessages.h"
#include "app/UserWarnings.h"
#include "platform/ui/Commands.h"
#include "platform/ui/Events.h"
#include "platform/ui/LayoutCheck.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/SyntheticEvents.h"
#include "tests/platform/ui/WindowStacking.h"
#include "platform/ui/Port.h"
#include "platform/ui/ShownPixels.h"
#include "platform/Resources.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/FileReplace.h"
#include "platform/TickClock.h"
#include "app/StopRequests.h"

namespace {

using platform::FourChar;

// A saved preference record whose window places the tests choose.
Preference SavedRecord() {
  Preference record;
  record.mAtomWindowRect = {10, -50, 0, 0};      // off the left edge, under the menu bar
  record.mStatusWindowRect = {100, 5000, 0, 0};  // right of the screen
  record.mToolWindowRect = {60, 5000, 0, 0};     // the tool palette may hang off the screen
  record.mControlWindowRect = {200, 300, 0, 0};
  record.mCursorWindowRect = {300, 300, 0, 0};
  record.mImageControlWindowRect = {100, 400, 0, 0};
  record.mDisplayWindowRect = {60, 150, 110, 200};  // 50 x 50
  record.mMicroscopeCount = 0;
  SetElementColorIndex(record, 0, 129);  // hydrogen red
  SetElementRadius(record, 5, 0.77f);
  return record;
}

void WritePreferences(const std::filesystem::path& file, const Preference& record) {
  std::filesystem::create_directories(file.parent_path());
  const auto bytes = EncodePreference(record);
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
}

Preference ReadPreferences(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
  return DecodePreference(bytes);
}

class QuorvalisApp : public ::testing::Test {
protected:
  void SetUp() override {
    WritePreferences(mHome.PreferencesFile(), SavedRecord());
  }
  void TearDown() override {
    gTheApp = nullptr;
    mApplication.reset();
    gAbort = false;
  }
  // Starts the program as main does.
  void Start() {
    mApplication = std::make_unique<TQuorvalisApp>();
    gTheApp = mApplication.get();
    mApplication->ShowStartUpMessages();
  }

  TScratchHome mHome{::testing::UnitTest::GetInstance()->current_test_info()->name()};
  std::unique_ptr<TQuorvalisApp> mApplication;
};

TEST_F(QuorvalisApp, StartUpShowsTheSplashThenPlacesTheWindowsInOrder) {
  const std::uint32_t before = platform::TickCount();
  TUserMicroscope::mNumUserMicroscopes = 0;
  Start();
  // The start-up did not wait for the splash: it is up, in front of the display window, and
  // goes when four seconds have passed while the program serves its events.
  EXPECT_EQ(platform::TickCount(), before);
  ASSERT_NE(gAboutWindow, nullptr);
  EXPECT_EQ(platform::FrontNonFloatingWindow(), gAboutWindow->PlatformWindow());

  // Registered newest first: the display window was made last, the atom window first.
  TWindowList* list = mApplication->WindowList();
  ASSERT_EQ(list->WindowCount(), 7);
  EXPECT_EQ(list->GetTWindow(0), gDisplayWindow);
  EXPECT_EQ(list->GetTWindow(1), gImageControlWindow);
  EXPECT_EQ(list->GetTWindow(2), gCursorWindow);
  EXPECT_EQ(list->GetTWindow(3), gControlWindow);
  EXPECT_EQ(list->GetTWindow(4), gToolWindow);
  EXPECT_EQ(list->GetTWindow(5), gStatusWindow);
  EXPECT_EQ(list->GetTWindow(6), gAtomWindow);

  const platform::Rect screen = platform::MainScreenBounds();
  EXPECT_EQ(gAtomWindow->GetWindowRect(), platform::MakeRect(0, 38, 280, 66));
  EXPECT_EQ(gStatusWindow->GetWindowRect().right, screen.Width());
  EXPECT_EQ(gToolWindow->GetWindowRect().left, 5000);
  // The display window keeps clear of the menu bar and the palettes: its top is at least 92.
  EXPECT_EQ(gDisplayWindow->GetWindowRect(), platform::MakeRect(150, 92, 278, 220));
  EXPECT_EQ(gStatusWindow->Text(), "IDLE");

  EXPECT_EQ(mApplication->GetAppColorTable().size(), 194u);
  // The preferences gave the element tables their values, and the atom data file, read after
  // them, overrides the elements it names: carbon's covalent radius is 0.76 Å (Cordero et al.,
  // Dalton Trans. 2008, 2832), not the 0.77 Å of the saved record.
  EXPECT_EQ(gColorIndices[0], 129);
  EXPECT_FLOAT_EQ(gCovRad[5], 0.76f);
  // A saved count of zero empties the list the bundle filled before.
  EXPECT_EQ(TUserMicroscope::mNumUserMicroscopes, 0);
  // The working folder is the home folder.
  EXPECT_EQ(std::filesystem::current_path(), mHome.Folder());

  platform::AdvanceTicks(239);
  platform::DeliverPostedEvents();
  EXPECT_NE(gAboutWindow, nullptr);
  platform::AdvanceTicks(1);
  platform::DeliverPostedEvents();
  EXPECT_EQ(gAboutWindow, nullptr);
}

// Folders where the start-up reads files (the user's microscope list, the atom data file) are
// passed over as if the files were missing: the program starts with the bundled microscopes and
// the radii of the preferences.
TEST_F(QuorvalisApp, StartsWithFoldersWhereItsFilesShouldBe) {
  std::filesystem::create_directories(mHome.PreferencesFile().parent_path() / "Microscopes");
  // The bundle's resources, with a folder in place of the atom data file.
  const std::filesystem::path resources = mHome.Folder() / "resources";
  std::filesystem::create_directories(resources / "CovalentRadii.txt");
  for (const auto& entry : std::filesystem::directory_iterator(platform::ResourceDirectory()))
    if (entry.path().filename() != "CovalentRadii.txt")
      std::filesystem::create_symlink(entry.path(), resources / entry.path().filename());
  const char* previous = std::getenv("QRVS_RESOURCE_DIR");
  const std::string kept = previous != nullptr ? previous : "";
  setenv("QRVS_RESOURCE_DIR", resources.c_str(), 1);
  TUserMicroscope::mNumUserMicroscopes = -1;
  Start();
  if (previous != nullptr)
    setenv("QRVS_RESOURCE_DIR", kept.c_str(), 1);
  else
    unsetenv("QRVS_RESOURCE_DIR");
  ASSERT_NE(gDisplayWindow, nullptr);
  EXPECT_EQ(mApplication->WindowList()->WindowCount(), 7);
  EXPECT_FLOAT_EQ(gCovRad[5], 0.77f);  // the saved record's, not the data file's 0.76
  EXPECT_EQ(TUserMicroscope::mNumUserMicroscopes, 0);  // the saved record's count
}

// What the start-up refuses is told once the program is reachable, once each, as the alerts a
// person sees: a 2 GB microscope list, a folder where the preferences should be, a record of
// zeros (a file a crash left). Quitting with no preferences file on a full disk says so once.
TEST_F(QuorvalisApp, WhatTheStartUpRefusesIsToldOnceEach) {
  const std::filesystem::path folder = mHome.PreferencesFile().parent_path();
  struct TCase {
    const char* what;
    std::function<void()> prepare;
    const char* message;
  };
  const TCase kCases[] = {
      {"2 GB microscope list",
       [&] {
         std::ofstream(folder / "Microscopes").close();
         std::filesystem::resize_file(folder / "Microscopes", std::uintmax_t{2} << 30);  // sparse
       },
       "Microscopes"},
      {"folder as the preferences",
       [&] {
         std::filesystem::remove(mHome.PreferencesFile());
         std::filesystem::create_directory(mHome.PreferencesFile());
       },
       "Could not read the preferences"},
      {"record of zeros",
       [&] {
         std::ofstream(mHome.PreferencesFile(), std::ios::binary | std::ios::trunc)
             << std::string(kPreferenceBytes, '\0');
       },
       "Could not read the preferences"},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(folder);
    WritePreferences(mHome.PreferencesFile(), SavedRecord());
    c.prepare();
    std::vector<std::string> alerts;
    platform::InstallModalResponder([&](const platform::TModalQuestion& q) {
      if (q.kind == platform::QuestionKind::Alert) alerts.push_back(q.text);
      return platform::TModalAnswer{};
    });
    Start();
    platform::InstallModalResponder({});
    ASSERT_EQ(alerts.size(), 1u) << (alerts.empty() ? std::string() : alerts.back());
    EXPECT_NE(alerts[0].find(c.message), std::string::npos) << alerts[0];
    gTheApp = nullptr;
    mApplication.reset();
  }

  // The record of zeros was replaced by the defaults, whose main window has a size.
  const Preference replaced = ReadPreferences(mHome.PreferencesFile());
  EXPECT_GT(replaced.mDisplayWindowRect.mRight, replaced.mDisplayWindowRect.mLeft);

  std::filesystem::remove_all(folder);
  WritePreferences(mHome.PreferencesFile(), SavedRecord());
  Start();
  std::filesystem::remove(mHome.PreferencesFile());
  std::vector<std::string> alerts;
  platform::InstallModalResponder([&](const platform::TModalQuestion& q) {
    if (q.kind == platform::QuestionKind::Alert) alerts.push_back(q.text);
    return platform::TModalAnswer{};
  });
  platform::InjectFileErrorForTests(ENOSPC);
  mApplication->CleanUp();
  platform::InjectFileErrorForTests(0);
  platform::InstallModalResponder({});
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].rfind("Could not save the preferences", 0), 0u) << alerts[0];
}

TEST_F(QuorvalisApp, QuitWritesTheWindowPlacesAndTheUserState) {
  Start();
  gDisplayWindow->SetWindowRect(platform::MakeRect(200, 100, 700, 500));
  TUserMicroscope::mNumUserMicroscopes = 1;
  std::strcpy(gUserMicroscope[0].mName, "TEST 300");
  gUserMicroscope[0].mVoltage = 300.0f;
  gCovRad[7] = 0.66f;
  EXPECT_TRUE(platform::SendCommand(FourChar("quit")));
  mApplication->CleanUp();

  const Preference saved = ReadPreferences(mHome.PreferencesFile());
  EXPECT_EQ(saved.mDisplayWindowRect.mLeft, 200);
  EXPECT_EQ(saved.mDisplayWindowRect.mBottom, 500);
  EXPECT_EQ(saved.mAtomWindowRect.mTop, 38);
  EXPECT_EQ(saved.mMicroscopeCount, 1);
  EXPECT_STREQ(saved.mUserMicroscopes[0].mName, "TEST 300");
  EXPECT_FLOAT_EQ(saved.mUserMicroscopes[0].mVoltage, 300.0f);
  EXPECT_FLOAT_EQ(ElementRadius(saved, 7), 0.66f);
  EXPECT_EQ(ElementColorIndex(saved, 0), 129);
}

// A listener of the display window standing in for a model object of the document.
class TSimulationListener : public TListener {
public:
  explicit TSimulationListener(TCommander* commander) : TListener(commander) {}
  void DoCommand(long id, bool* handled) override {
    mSeen.push_back(static_cast<std::uint32_t>(id));
    *handled = id == platform::FourChar("calc");
  }
  bool GetCommandStatus(long id, bool* enabled, bool* checked) override {
    if (id != platform::FourChar("calc")) return false;
    *enabled = true;
    *checked = true;
    return true;
  }
  std::vector<std::uint32_t> mSeen;
};

TEST_F(QuorvalisApp, SimulationCommandsGoThroughTheDisplayWindowToItsListeners) {
  Start();
  TSimulationListener model(gDisplayWindow);
  EXPECT_TRUE(mApplication->HandleCommand(FourChar("calc")));
  // Taken by the application even though no listener took it.
  EXPECT_TRUE(mApplication->HandleCommand(FourChar("stem")));
  EXPECT_EQ(model.mSeen, (std::vector<std::uint32_t>{FourChar("calc"), FourChar("stem")}));
  // Not a simulation command: the application does not take it.
  EXPECT_FALSE(mApplication->HandleCommand(FourChar("zzzz")));

  platform::EnableMenuCommand(FourChar("calc"), false);
  platform::EnableMenuCommand(FourChar("stem"), true);
  EXPECT_TRUE(mApplication->UpdateCommandStatus(FourChar("calc")));
  EXPECT_TRUE(mApplication->UpdateCommandStatus(FourChar("stem")));
  EXPECT_TRUE(platform::IsMenuCommandEnabled(FourChar("calc")));
  EXPECT_TRUE(platform::IsMenuCommandChecked(FourChar("calc")));
  EXPECT_FALSE(platform::IsMenuCommandEnabled(FourChar("stem")));
}

TEST_F(QuorvalisApp, AboutTwiceShowsOneWindow) {
  Start();
  EXPECT_TRUE(mApplication->HandleCommand(FourChar("abou")));
  TAboutWindow* about = gAboutWindow;
  ASSERT_NE(about, nullptr);
  EXPECT_TRUE(mApplication->HandleCommand(FourChar("abou")));
  EXPECT_EQ(gAboutWindow, about);
  EXPECT_EQ(about->VersionText().rfind("QuorvalisX Version ", 0), 0u);
  // The program's own name, on the About box and on the empty document window.
  EXPECT_EQ(about->PlatformWindow()->Title(), "About QuorvalisX");
  EXPECT_EQ(gDisplayWindow->PlatformWindow()->Title(), "QuorvalisX");
}

// The Image menu names its stack commands once: the submenu, with no dimmed item of the same
// name above it.
TEST_F(QuorvalisApp, TheImageStackSubmenuIsTheOnlyImageStackItem) {
  Start();
  const platform::TMenu image = platform::TMenu::InMenuBar("Image");
  ASSERT_TRUE(image.IsValid());
  int named = 0;
  for (int item = 1; item <= image.ItemCount(); ++item) {
    if (image.ItemText(item) != "Image Stack") continue;
    ++named;
    EXPECT_TRUE(image.ItemSubmenu(item).IsValid());
  }
  EXPECT_EQ(named, 1);
}

TEST_F(QuorvalisApp, MessagesInTheBackgroundWaitForTheNextActivation) {
  Start();
  TQuestionRecorder questions;
  PutMessage("shown now");
  EXPECT_EQ(questions.AlertTexts(), std::vector<std::string>{"shown now"});

  mApplication->DoActivate(false);
  PutMessage("first");
  PutMessage("kept for later");
  EXPECT_EQ(questions.AlertTexts().size(), 1u);
  EXPECT_TRUE(gNeedToNotify);
  WriteStatus("Working");

  mApplication->DoActivate(true);
  EXPECT_EQ(questions.AlertTexts(),
            (std::vector<std::string>{"shown now", "kept for later"}));
  EXPECT_FALSE(gNeedToNotify);
  EXPECT_EQ(gStatusWindow->Text(), "IDLE");
}

// A status text too long for the palette goes over two lines broken between words, each line
// within the palette.
TEST_F(QuorvalisApp, StatusTextBreaksBetweenWords) {
  Start();
  platform::TPort& port = gStatusWindow->PlatformWindow()->Port();
  port.TextSize(9);
  const int width = port.Bounds().Width() - 4;
  const auto measure = [&](std::string_view t) { return port.StringWidth(t); };
  for (const std::string text : {"MSLICE: slice #12 of 480, thickness 23.04 Angstrom, defocus -400 Angstrom",
                                 "Calculating the frozen phonon configuration 17 of 30 on 8 cores", "IDLE"}) {
    SCOPED_TRACE(text);
    const auto [first, second] = TStatusWindow::SplitStatusText(text, width, measure);
    EXPECT_LE(measure(first), width);
    EXPECT_TRUE(second.empty() ? first == text : text == std::string(first).append(" ").append(second));
    if (!second.empty()) {
      EXPECT_NE(second.front(), ' ');
    }
  }
  // A stopped script's status: where it stood on the first line, its line on the second, which
  // ends in "…" where the palette cuts it; so does a text too long for two lines.
  const std::string line = "image b = fft(ifft(fft(ifft(fft(ifft(fft(a))))))) + applyfocusplate(b, 300, 0.5)";
  const auto [where, shown] = TStatusWindow::SplitStatusText("Script stopped in line 12:\n" + line, width, measure);
  EXPECT_EQ(where, "Script stopped in line 12:");
  EXPECT_LE(measure(shown), width);
  ASSERT_GT(shown.size(), 20u);
  EXPECT_EQ(line.rfind(shown.substr(0, shown.size() - 3), 0), 0u) << shown;
  EXPECT_EQ(shown.substr(shown.size() - 3), "\u2026");
  const std::string longer =
      "Calculating the frozen phonon configuration 17 of 30 on 8 cores for the thickness series "
      "of 40 thicknesses and 12 defoci";
  const auto [first, second] = TStatusWindow::SplitStatusText(longer, width, measure);
  EXPECT_LE(measure(second), width);
  EXPECT_EQ(second.substr(second.size() - 3), "\u2026");
  EXPECT_EQ(longer.rfind(first + " " + second.substr(0, second.size() - 3), 0), 0u) << first << " | " << second;
  WriteStatus("MSLICE: slice #12 of 480, thickness 23.04 Angstrom, defocus -400 Angstrom");
  gStatusWindow->Draw();
}

// The palettes at start-up: each as wide as its title needs, its controls neither covering each
// other nor cutting their texts.
TEST_F(QuorvalisApp, PalettesHoldTheirTitlesAndControls) {
  Start();
  platform::DeliverPostedEvents();
  for (TWindow* palette : std::initializer_list<TWindow*>{gAtomWindow, gStatusWindow, gToolWindow, gControlWindow,
                                                         gCursorWindow, gImageControlWindow}) {
    ASSERT_NE(palette, nullptr);
    SCOPED_TRACE(palette->PlatformWindow()->Title());
    for (const std::string& problem : platform::LayoutProblems(*palette->PlatformWindow())) ADD_FAILURE() << problem;
  }
}

// A palette the document window opens over stays in view: the status text is shown where the
// palette draws it (on a real screen; under xvfb-run in ctest).
TEST_F(QuorvalisApp, StatusPaletteStaysAboveTheDocumentWindow) {
  Preference record = SavedRecord();
  record.mStatusWindowRect = {120, 160, 0, 0};  // inside the display window's place
  WritePreferences(mHome.PreferencesFile(), record);
  Start();
  platform::TPlatformWindow& status = *gStatusWindow->PlatformWindow();
  ASSERT_TRUE(gDisplayWindow->PlatformWindow()->Bounds().Contains({status.Bounds().left, status.Bounds().top}));
  gStatusWindow->Draw();
  // A pixel of the red status text.
  std::optional<platform::Point> red;
  const platform::Rect bounds = status.Port().Bounds();
  for (int v = bounds.top; v < bounds.bottom && !red; ++v)
    for (int h = bounds.left; h < bounds.right && !red; ++h)
      if (const platform::RGBColor c = status.Port().GetPixel({h, v}); c.red > 60000 && c.green < 5000) red = platform::Point{h, v};
  ASSERT_TRUE(red.has_value());
  std::optional<platform::RGBColor> shown;
  // The window system shows it in its own time: up to a minute on a busy machine.
  for (int wait = 0; wait < 1200; ++wait) {
    status.UpdateNow();
    platform::DeliverPostedEvents();
    shown = platform::ShownPixel(status, *red);
    if (shown && shown->red > 60000 && shown->green < 5000) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(shown.has_value());
  EXPECT_GT(shown->red, 60000);
  EXPECT_LT(shown->green, 5000);
  // A click in the document window, on which the window system raises it, leaves the palette
  // above it.
  platform::ActivateAsTheWindowSystemDoes(*gDisplayWindow->PlatformWindow());
  platform::PostMouseDown(*gDisplayWindow->PlatformWindow(), {5, 5});
  platform::PostMouseUp(*gDisplayWindow->PlatformWindow(), {5, 5});
  if (!platform::WindowManagerStacking().empty()) {
    // Under a window manager the palette was shown before the click too: look only once the
    // manager has handled the raise of the document window and the program's answer to it, and
    // stacks the palette above that window.
    ASSERT_TRUE(qrvs::test_stacking::Settle());
    const auto paletteAbove = [&] {
      const std::vector<platform::TPlatformWindow*> order = platform::WindowManagerStacking();
      const auto document = std::find(order.begin(), order.end(), gDisplayWindow->PlatformWindow());
      const auto palette = std::find(order.begin(), order.end(), &status);
      return document != order.end() && palette != order.end() && palette > document;
    };
    ASSERT_TRUE(qrvs::test_stacking::ServeUntil(paletteAbove));
  }
  for (int wait = 0; wait < 40; ++wait) {
    platform::DeliverPostedEvents();
    shown = platform::ShownPixel(status, *red);
    if (shown && shown->red > 60000 && shown->green < 5000) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(shown.has_value());
  EXPECT_GT(shown->red, 60000);
  EXPECT_LT(shown->green, 5000);
}

// A failure the user must act on (a file that could not be saved) and a refusal show the warning
// icon, also when kept for the next activation.
TEST_F(QuorvalisApp, WarningsShowTheWarningIcon) {
  Start();
  TQuestionRecorder questions;
  PutWarning("Unable to save old.tif: the disk is full");
  PutMessage("Images need to be real");
  mApplication->DoActivate(false);
  PutWarning("Unable to save new.tif: the disk is full");
  mApplication->DoActivate(true);
  ASSERT_EQ(questions.mQuestions.size(), 3u);
  const std::vector<std::pair<std::string, platform::AlertKind>> expected{
      {"Unable to save old.tif: the disk is full", platform::AlertKind::Caution},
      {"Images need to be real", platform::AlertKind::Caution},
      {"Unable to save new.tif: the disk is full", platform::AlertKind::Caution}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(questions.mQuestions[i].text, expected[i].first);
    EXPECT_EQ(questions.mQuestions[i].alertKind, expected[i].second) << expected[i].first;
  }
}

TEST_F(QuorvalisApp, SeveralFilesAtOnceAreRefused) {
  Start();
  TQuestionRecorder questions;
  mApplication->OpenDocuments({"a.at", "b.at"});
  EXPECT_EQ(questions.AlertTexts(),
            std::vector<std::string>{"QuorvalisX can only have one structure open at one time"});
  EXPECT_EQ(mApplication->Document(), nullptr);
}

// A window whose command runs a long computation that polls events, and a button-like window
// that closes itself when clicked.
class TComputingWindow : public TWindow {
public:
  TComputingWindow() : TWindow(platform::TWindowSpec{}) { Show(); }
  bool HandleCommand(std::uint32_t cmd) override {
    if (cmd != platform::FourChar("long")) return TWindow::HandleCommand(cmd);
    // The command's run: what Ctrl+period stops while the loop polls.
    const std::stop_token stop = CurrentStop();
    for (mSteps = 0; mSteps < 50 && !stop.stop_requested(); ++mSteps) {
      if (mDuringStep) mDuringStep(mSteps);
      ProcessEvents();
    }
    mStopped = stop.stop_requested();
    return true;
  }
  std::function<void(int)> mDuringStep;
  int mSteps = 0;
  bool mStopped = false;
};

class TClosingWindow : public TWindow {
public:
  explicit TClosingWindow(bool* destroyed) : TWindow(platform::TWindowSpec{}), mDestroyed(destroyed) {
    Show();
  }
  ~TClosingWindow() override { *mDestroyed = true; }
  bool DoMouseDownInContent(const platform::TMouseEvent&) override {
    HandleCommand(platform::FourChar("clos"));
    return true;
  }
  bool* mDestroyed;
};

TEST_F(QuorvalisApp, CtrlPeriodStopsAComputationThatPollsEvents) {
  Start();
  TComputingWindow window;
  window.mDuringStep = [&](int step) {
    if (step == 3) platform::PostKey(*window.PlatformWindow(), '.', {.command = true});
    if (step == 1) platform::PostKey(*window.PlatformWindow(), '.');  // no Ctrl: dropped
  };
  EXPECT_TRUE(platform::SendCommand(FourChar("long")));
  EXPECT_TRUE(window.mStopped);
  EXPECT_EQ(window.mSteps, 4);
  // The stop ended with the command: the next one runs all its steps.
  window.mDuringStep = nullptr;
  EXPECT_TRUE(platform::SendCommand(FourChar("long")));
  EXPECT_FALSE(window.mStopped);
  EXPECT_EQ(window.mSteps, 50);
  EXPECT_EQ(gStatusWindow->Text(), "Execution Aborted !");
}

// The progress window's Cancel, clicked while the computation polls events, stops it at its next
// poll, as Ctrl+period does (also on an X server under a window manager: ProgressWindowUnderWindowManager).
TEST_F(QuorvalisApp, ProgressCancelStopsTheComputationAtItsNextPoll) {
  Start();
  TComputingWindow window;
  std::unique_ptr<TProgressDialog> progress;
  window.mDuringStep = [&](int step) {
    if (step == 0) {
      progress = std::make_unique<TProgressDialog>("Calculating");
      if (RunsOnAnXServer()) {
        ASSERT_TRUE(ServeEventsUntil([&] { return progress->PlatformWindow()->IsExposed(); }));
      }
    }
    if (step == 3) {
      platform::TPlatformWindow& w = *progress->PlatformWindow();
      const platform::Rect cancel = w.ControlBounds(platform::QrvsId(4));
      ASSERT_FALSE(cancel.IsEmpty());
      const platform::Point inside{cancel.Width() / 2, cancel.Height() / 2};
      platform::PostControlMouseDown(w, platform::QrvsId(4), inside);
      platform::PostControlMouseUp(w, platform::QrvsId(4), inside);
    }
  };
  EXPECT_TRUE(platform::SendCommandToWindow(*window.PlatformWindow(), FourChar("long")));
  EXPECT_TRUE(window.mStopped);
  EXPECT_EQ(window.mSteps, 4);
  // The computation closes its progress window; the stop ended with its run: the next run goes
  // to its end.
  progress.reset();
  window.mDuringStep = nullptr;
  EXPECT_TRUE(platform::SendCommandToWindow(*window.PlatformWindow(), FourChar("long")));
  EXPECT_FALSE(window.mStopped);
  EXPECT_EQ(window.mSteps, 50);
}

// A click on the document window (its menu bar) during a run leaves the progress window, and its
// Cancel, in view above it.
TEST_F(QuorvalisApp, ProgressWindowStaysInFrontOfTheDocumentWindow) {
  if (!RunsOnAnXServer()) GTEST_SKIP() << "needs an X server with a window manager (xvfb-run)";
  Start();
  platform::TPlatformWindow& document = *gDisplayWindow->PlatformWindow();
  ASSERT_TRUE(ServeEventsUntil([&] { return document.IsExposed(); }));
  TProgressDialog progress("Calculating");
  platform::TPlatformWindow& shown = *progress.PlatformWindow();
  // The progress window's Cancel over the middle of the document window.
  const platform::Rect cancel = shown.ControlBounds(platform::QrvsId(4));
  const platform::Point middle{(cancel.left + cancel.right) / 2, (cancel.top + cancel.bottom) / 2};
  const platform::Rect area = document.Bounds();
  const platform::Point target{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
  const platform::Point now = shown.LocalToGlobal(middle);
  shown.MoveTo(shown.Bounds().left + target.h - now.h, shown.Bounds().top + target.v - now.v);
  ASSERT_TRUE(ServeEventsUntil([&] { return shown.IsExposed() && shown.LocalToGlobal(middle) == target; }));
  // The document window all red, so that any of it shown over the Cancel button is seen.
  document.Port().ForeColor(platform::RGBColor{65535, 0, 0});
  document.Port().PaintRect(document.Port().Bounds());
  document.Select();
  ASSERT_TRUE(ServeEventsUntil([&] { return document.IsActive(); }));
  // Look once the window manager has handled the raise of the document window and the
  // program's answer to it: the progress window stacked above it, its Cancel in view.
  ASSERT_TRUE(qrvs::test_stacking::Settle());
  const std::vector<platform::TPlatformWindow*> order = platform::WindowManagerStacking();
  const auto below = std::find(order.begin(), order.end(), &document);
  const auto above = std::find(order.begin(), order.end(), &shown);
  ASSERT_TRUE(below != order.end() && above != order.end());
  EXPECT_GT(above, below);
  const std::optional<platform::RGBColor> pixel = platform::ScreenPixel(target);
  ASSERT_TRUE(pixel.has_value());
  EXPECT_FALSE(pixel->red > 60000 && pixel->green < 5000 && pixel->blue < 5000);
}

// A first start on a 1280 × 800 screen under a window manager: the windows it opens, frames and
// title bars included, lie on the screen and none covers another (StartUpWindowsUnderWindowManager).
TEST_F(QuorvalisApp, StartUpWindowsLieSideBySide) {
  if (!RunsOnAnXServer()) GTEST_SKIP() << "needs an X server with a window manager (xvfb-run)";
  std::filesystem::remove(mHome.PreferencesFile());  // a first start: the program's own places
  Start();
  struct TPlaced {
    const char* name;
    TWindow* window;
  };
  const std::vector<TPlaced> windows{{"Atoms", gAtomWindow},      {"Status", gStatusWindow},
                                     {"Tools", gToolWindow},      {"Display", gControlWindow},
                                     {"Info", gCursorWindow},     {"Image Control", gImageControlWindow},
                                     {"document", gDisplayWindow}};
  for (const TPlaced& w : windows)
    ASSERT_TRUE(ServeEventsUntil([&] { return w.window->PlatformWindow()->IsExposed(); })) << w.name;
  // The window manager has put its frames round them.
  ASSERT_TRUE(ServeEventsUntil([&] {
    return gDisplayWindow->PlatformWindow()->StructureBounds().top <
           gDisplayWindow->PlatformWindow()->Bounds().top - 20;
  }));
  const platform::Rect screen = platform::MainScreenBounds();
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const platform::Rect a = windows[i].window->PlatformWindow()->StructureBounds();
    EXPECT_GE(a.left, screen.left) << windows[i].name;
    EXPECT_GE(a.top, screen.top) << windows[i].name;
    EXPECT_LE(a.right, screen.right) << windows[i].name;
    EXPECT_LE(a.bottom, screen.bottom) << windows[i].name;
    for (std::size_t j = i + 1; j < windows.size(); ++j) {
      const platform::Rect b = windows[j].window->PlatformWindow()->StructureBounds();
      const bool apart = a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
      EXPECT_TRUE(apart) << windows[i].name << " and " << windows[j].name << " overlap";
    }
  }
  // The palettes ask to be decorated as toolbars, and are wide enough for openbox to show their
  // titles whole: its default theme gives a toolbar the window icon and the close button beside
  // the title, and then shows "Tools" whole in a window at least 84 pixels wide, "Display" in 94,
  // "Info" in 76 and "Image Control" in 140 (measured; narrower ones show "...").
  const std::vector<std::pair<TWindow*, int>> titled{
      {gToolWindow, 84}, {gControlWindow, 94}, {gCursorWindow, 76}, {gImageControlWindow, 140}};
  for (const auto& [window, shownWhole] : titled) {
    const std::string title = window->PlatformWindow()->Title();
    EXPECT_GE(window->PlatformWindow()->Bounds().Width(), shownWhole) << title;
    EXPECT_TRUE(AsksForToolbarDecoration(title, mHome.Folder())) << title;
  }
}

// Preferences ▸ "Super+Alt for Option": OK makes Super+Alt stand for Option from then on and
// keeps the choice beside the preferences, where the next start finds it; Cancel changes
// nothing; a file that holds no choice is said on the status line and Alt is Option again.
TEST_F(QuorvalisApp, PreferencesChooseSuperAltForOptionAndKeepIt) {
  Start();
  ASSERT_EQ(platform::CurrentOptionKey(), platform::OptionKey::kAlt);
  const auto answerPreferences = [&](int box, const char* button) {
    TQuestionRecorder answers([&](const platform::TModalQuestion& q) {
      platform::TModalAnswer answer;
      if (q.kind == platform::QuestionKind::Dialog && q.window != nullptr) {
        q.window->SetControlValue(platform::QrvsId(6), box);
        answer.command = platform::FourChar(button);
      }
      return answer;
    });
    EXPECT_TRUE(mApplication->HandleCommand(platform::FourChar("pref")));
  };
  const std::filesystem::path file = mHome.PreferencesFile().parent_path() / "Option Key";
  const auto fileText = [&] {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  answerPreferences(1, "not!");
  EXPECT_EQ(platform::CurrentOptionKey(), platform::OptionKey::kAlt);
  EXPECT_FALSE(std::filesystem::exists(file));
  answerPreferences(1, "ok  ");
  EXPECT_EQ(platform::CurrentOptionKey(), platform::OptionKey::kSuperAlt);
  EXPECT_EQ(fileText(), "Super+Alt\n");

  TearDown();
  platform::SetOptionKey(platform::OptionKey::kAlt);
  Start();
  EXPECT_EQ(platform::CurrentOptionKey(), platform::OptionKey::kSuperAlt);
  answerPreferences(0, "ok  ");
  EXPECT_EQ(platform::CurrentOptionKey(), platform::OptionKey::kAlt);
  EXPECT_EQ(fileText(), "Alt\n");

  TearDown();
  std::ofstream(file) << "Hyper";
  platform::SetOptionKey(platform::OptionKey::kSuperAlt);
  Start();
  EXPECT_EQ(platform::CurrentOptionKey(), platform::OptionKey::kAlt);
  ASSERT_NE(gStatusWindow, nullptr);
  EXPECT_NE(gStatusWindow->Text().find("Option key"), std::string::npos) << gStatusWindow->Text();
}

TEST_F(QuorvalisApp, ClosingAWindowDuringAComputationWaitsUntilItReturns) {
  Start();
  bool destroyed = false;
  auto* closing = new TClosingWindow(&destroyed);
  TComputingWindow window;
  bool destroyedDuringComputation = true;
  window.mDuringStep = [&](int step) {
    if (step == 1) platform::PostMouseDown(*closing->PlatformWindow(), {5, 5});
    if (step == 2) platform::PostMouseUp(*closing->PlatformWindow(), {5, 5});
    if (step == 10) destroyedDuringComputation = destroyed;
  };
  platform::SendCommand(FourChar("long"));
  EXPECT_FALSE(destroyedDuringComputation);
  EXPECT_TRUE(destroyed);
}

// The rows of the status window that hold red text pixels.
std::vector<int> RedRows(TStatusWindow& window) {
  platform::TPort& port = window.PlatformWindow()->Port();
  const platform::Rect bounds = port.Bounds();
  std::vector<int> rows;
  for (int v = bounds.top; v < bounds.bottom; ++v)
    for (int h = bounds.left; h < bounds.right; ++h) {
      const platform::RGBColor c = port.GetPixel({h, v});
      if (c.red > 40000 && c.green < 20000 && c.blue < 20000) {
        rows.push_back(v);
        break;
      }
    }
  return rows;
}

TEST_F(QuorvalisApp, StatusTextWiderThanTheWindowTakesTwoLines) {
  Start();
  WriteStatus("Potential");
  std::vector<int> rows = RedRows(*gStatusWindow);
  ASSERT_FALSE(rows.empty());
  // One line, its baseline at 20: no ink above the cap height of a 9-pixel font.
  EXPECT_GT(rows.front(), 8);
  EXPECT_LE(rows.back(), 22);

  WriteStatus(std::string(300, 'W'));
  EXPECT_EQ(gStatusWindow->Text().size(), 255u);

  WriteStatus("Calculating exit waves for thickness 12.5 nm, slice 45 of 128, image 3 of 10");
  rows = RedRows(*gStatusWindow);
  ASSERT_FALSE(rows.empty());
  // Two lines with baselines at 12 and 24: ink starts above row 8 and reaches below row 20.
  EXPECT_LT(rows.front(), 8);
  EXPECT_GT(rows.back(), 20);
}

TEST_F(QuorvalisApp, AboutBoxComesForwardOnTheFirstClickAndClosesOnTheSecond) {
  Start();
  mApplication->HandleCommand(FourChar("abou"));
  ASSERT_NE(gAboutWindow, nullptr);
  platform::TPlatformWindow* about = gAboutWindow->PlatformWindow();
  ASSERT_NE(about, nullptr);
  gDisplayWindow->Select();
  ASSERT_NE(platform::FrontNonFloatingWindow(), about);

  platform::PostMouseDown(*about, {30, 30});
  platform::PostMouseUp(*about, {30, 30});
  platform::DeliverPostedEvents();
  ASSERT_NE(gAboutWindow, nullptr);
  EXPECT_EQ(platform::FrontNonFloatingWindow(), about);

  platform::AdvanceTicks(120);  // not a double click
  platform::PostMouseDown(*about, {30, 30});
  platform::PostMouseUp(*about, {30, 30});
  platform::DeliverPostedEvents();
  EXPECT_EQ(gAboutWindow, nullptr);
}

// Sends a command from inside the event loop when clicked, as a menu choice would.
class TCommandButton : public TWindow {
public:
  explicit TCommandButton(std::uint32_t command)
      : TWindow(platform::TWindowSpec{}), mCommand(command) {
    Show();
  }
  bool DoMouseDownInContent(const platform::TMouseEvent&) override {
    platform::SendCommand(mCommand);
    return true;
  }

private:
  std::uint32_t mCommand;
};

TEST_F(QuorvalisApp, QuitEndsTheLoopAndWritesThePreferences) {
  Start();
  gStatusWindow->SetWindowRect(platform::MakeRect(300, 400, 580, 428));
  TCommandButton quit(FourChar("quit"));
  platform::PostMouseDown(*quit.PlatformWindow(), {5, 5});
  mApplication->MainLoop();
  EXPECT_TRUE(mApplication->QuitRequested());
  const Preference saved = ReadPreferences(mHome.PreferencesFile());
  EXPECT_EQ(saved.mStatusWindowRect.mLeft, 300);
  EXPECT_EQ(saved.mStatusWindowRect.mTop, 400);
}

TEST_F(QuorvalisApp, OnlyStructureFilesAreOpened) {
  Start();
  TQuestionRecorder questions;
  mApplication->OpenDocuments({"image.tif"});
  mApplication->OpenDocuments({"noextension"});
  EXPECT_EQ(questions.AlertTexts(),
            std::vector<std::string>(2, "QuorvalisX only opens files with extension '.at' and '.lay'"));
  // The extension is compared without regard to case, on its first three characters for ".at";
  // CIF and XYZ files are structures too.
  questions.mQuestions.clear();
  mApplication->OpenDocuments({"Si.AT"});
  mApplication->OpenDocuments({"layers.Lay"});
  mApplication->OpenDocuments({"quartz.cif"});
  mApplication->OpenDocuments({"cluster.XYZ"});
  EXPECT_EQ(questions.AlertTexts().size(), 4u);
  for (const std::string& text : questions.AlertTexts())
    EXPECT_EQ(text.find("only opens"), std::string::npos) << text;
}

// A document named on the command line that does not exist: one alert that says so.
TEST_F(QuorvalisApp, MissingDocumentIsNotFoundOnce) {
  Start();
  TQuestionRecorder questions;
  const std::filesystem::path missing = mHome.Folder() / "nowhere" / "Si.at";
  mApplication->OpenDocuments({missing});
  EXPECT_EQ(questions.AlertTexts(), std::vector<std::string>{"Si.at not found (" + missing.parent_path().string() + ")"});
  EXPECT_EQ(mApplication->Document(), nullptr);
}

// A name that is there but leads round a loop of links is not "not found": the alert says why.
TEST_F(QuorvalisApp, ALoopOfLinksIsSaidOnce) {
  Start();
  TQuestionRecorder questions;
  const std::filesystem::path loop = mHome.Folder() / "loop.at";
  std::filesystem::create_symlink("back.at", loop);
  std::filesystem::create_symlink("loop.at", mHome.Folder() / "back.at");
  mApplication->OpenDocuments({loop});
  EXPECT_EQ(questions.AlertTexts(),
            std::vector<std::string>{"Unable to open " + loop.string() + ": the symbolic links form a loop"});
  EXPECT_EQ(mApplication->Document(), nullptr);
}

TEST_F(QuorvalisApp, TextMenuSettingsAndTheirCheckMarks) {
  Start();
  ASSERT_TRUE(platform::SendCommand(FourChar("3002")));  // bold
  platform::SendCommand(FourChar("3003"));               // italic
  platform::SendCommand(FourChar("3003"));               // italic again: off
  EXPECT_EQ(GetCurrentTextStyle(), platform::kBoldText);
  platform::SendCommand(FourChar("2024"));
  EXPECT_EQ(GetCurrentFontSize(), 24);
  platform::SendCommand(FourChar("5003"));
  EXPECT_EQ(GetCurrentJustification(), 2);

  for (const char* command : {"3002", "3003", "2024", "2012", "5003", "3001"})
    platform::SendCommand(FourChar(command), platform::CommandKind::UpdateStatus);
  EXPECT_TRUE(platform::IsMenuCommandChecked(FourChar("3002")));
  EXPECT_FALSE(platform::IsMenuCommandChecked(FourChar("3003")));
  EXPECT_TRUE(platform::IsMenuCommandChecked(FourChar("2024")));
  EXPECT_FALSE(platform::IsMenuCommandChecked(FourChar("2012")));
  EXPECT_TRUE(platform::IsMenuCommandChecked(FourChar("5003")));
  EXPECT_FALSE(platform::IsMenuCommandChecked(FourChar("3001")));
  platform::SendCommand(FourChar("3001"));
  EXPECT_EQ(GetCurrentTextStyle(), platform::kPlainText);
}

TEST_F(QuorvalisApp, FontMenuListsTheInstalledFamiliesAndTheLastCanBeChosen) {
  Start();
  const std::vector<std::string> families = platform::InstalledFontFamilies();
  ASSERT_FALSE(families.empty());
  ASSERT_EQ(gNumFonts, static_cast<int>(families.size()));
  const std::uint32_t last = kFirstFontCommand + static_cast<std::uint32_t>(gNumFonts) - 1;
  EXPECT_TRUE(platform::SendCommand(last));
  EXPECT_EQ(GetCurrentFontID(), families.back());
  platform::SendCommand(last, platform::CommandKind::UpdateStatus);
  platform::SendCommand(kFirstFontCommand, platform::CommandKind::UpdateStatus);
  EXPECT_TRUE(platform::IsMenuCommandChecked(last));
  EXPECT_EQ(platform::IsMenuCommandChecked(kFirstFontCommand), gNumFonts == 1);
  // One past the last font is not a font command.
  EXPECT_FALSE(mApplication->HandleCommand(last + 1));
}

}  // namespace
