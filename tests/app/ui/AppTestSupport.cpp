/*
 * Implements the scratch folders, the question recorder and the keyboard helpers of the window
 * tests. On the offscreen platform keys and clicks are posted straight to the window; on an X
 * server they go through xdotool, which needs the right window active and events served until the
 * effect shows. The recorder swaps itself in as the modal responder and puts the previous one back
 * when destroyed, so recorders nest and must end in reverse order.
 */
#include <unistd.h>
#include "AppTestSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "app/ui/TNibDialog.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/SyntheticEvents.h"
#include "tests/platform/ui/WindowStacking.h"

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Takes empty to mean not set, as Environment does, so a variable that was missing before the test
// is removed again.
void Restore(const char* name, const std::string& value) {
  if (value.empty())
    unsetenv(name);
  else
    setenv(name, value.c_str(), 1);
}

}  // namespace

// The process id keeps test programs running at the same time apart. The old values are read in
// the initializers, before the body changes the environment.
TScratchHome::TScratchHome(const std::string& name)
    : mFolder(std::filesystem::temp_directory_path() / ("qrvs-app-" + name + "-" + std::to_string(::getpid()))),
      mOldWorkingFolder(std::filesystem::current_path()),
      mOldHome(Environment("HOME")),
      mOldConfig(Environment("XDG_CONFIG_HOME")) {
  std::filesystem::remove_all(mFolder);
  std::filesystem::create_directories(mFolder / "config");
  setenv("HOME", mFolder.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (mFolder / "config").c_str(), 1);
}

TScratchHome::~TScratchHome() {
  // Done before the folder is removed, because the application may have made it the working
  // folder.
  std::filesystem::current_path(mOldWorkingFolder);
  Restore("HOME", mOldHome);
  Restore("XDG_CONFIG_HOME", mOldConfig);
  std::filesystem::remove_all(mFolder);
}

std::filesystem::path TScratchHome::PreferencesFile() const {
  return mFolder / "config" / "QuorvalisX" / "QuorvalisV2 Prefs";
}

TQuestionRecorder::TQuestionRecorder(const platform::ModalResponder& answer) {
  mPrevious = platform::InstallModalResponder(
      [this, answer](const platform::TModalQuestion& question) {
        // Recorded before answering, so the answer function already finds the current question
        // last in mQuestions. The lambda holds this, so the recorder must stay where it was built.
        mQuestions.push_back(question);
        return answer ? answer(question) : platform::TModalAnswer{};
      });
}

TQuestionRecorder::~TQuestionRecorder() { platform::InstallModalResponder(mPrevious); }

std::vector<std::string> TQuestionRecorder::AlertTexts() const {
  std::vector<std::string> texts;
  for (const auto& question : mQuestions)
    if (question.kind == platform::QuestionKind::Alert) texts.push_back(question.text);
  return texts;
}

int CancelOrFirstButton(const platform::TModalQuestion& alert) {
  const auto cancel = std::find(alert.buttons.begin(), alert.buttons.end(), "Cancel");
  // With the buttons OK and Cancel the distance is 1 and the answer 2; without a Cancel the answer
  // is 1.
  return cancel != alert.buttons.end() ? int(cancel - alert.buttons.begin()) + 1 : 1;
}

bool RunsOnAnXServer() {
  const char* platformName = std::getenv("QT_QPA_PLATFORM");
  return platformName != nullptr && std::string(platformName) == "xcb" && std::getenv("DISPLAY") != nullptr;
}

bool AsksForToolbarDecoration(const std::string& title, const std::filesystem::path& folder) {
  const std::filesystem::path types = folder / "window-type.txt";
  if (std::system(("xprop -name '" + title + "' _NET_WM_WINDOW_TYPE > '" + types.string() + "'").c_str()) != 0)
    return false;
  std::ifstream text(types);
  std::string line;
  std::getline(text, line);
  // The property lists types in order of preference, so matching right after the equals sign
  // accepts the toolbar type only where it comes first.
  return line.find("= _NET_WM_WINDOW_TYPE_TOOLBAR") != std::string::npos;
}

bool ServeEventsUntil(const std::function<bool()>& condition, int seconds) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    // Checked after the condition, so a condition that already holds succeeds even with a limit of
    // 0. The steady clock is used because the tests freeze the tick clock.
    if (std::chrono::steady_clock::now() > limit) return false;
    platform::DeliverPostedEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

namespace {

bool XdotoolSucceeds(const std::string& arguments) {
  return std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

// Waits until the window manager has made the window of this title the active one, which the
// keys from the X server go to.
bool WindowActiveOnX(const std::string& title) {
  return ServeEventsUntil([&] {
    // The pipeline returns grep's status, and grep matches the title literally against the whole
    // line, so a longer title containing it does not count.
    return std::system(("xdotool getactivewindow getwindowname 2>/dev/null | grep -qxF '" + title + "'").c_str()) == 0;
  });
}

}  // namespace

bool KeysCanBeTyped() { return !RunsOnAnXServer() || std::system("command -v xdotool >/dev/null 2>&1") == 0; }

void RunShownDialog(TNibDialog& dialog, const std::function<void(platform::TPlatformWindow&)>& use) {
  bool used = false;
  TQuestionRecorder answers([&](const platform::TModalQuestion& q) {
    platform::TModalAnswer a;
    a.command = platform::FourChar("not!");
    if (q.kind != platform::QuestionKind::Dialog || q.window != dialog.PlatformWindow() || used) return a;
    // Set before use runs, so a question raised meanwhile, or the dialog asking again, is answered
    // with the cancel command instead of entering use twice.
    used = true;
    if (RunsOnAnXServer()) {
      EXPECT_TRUE(qrvs::test_stacking::SettleOnScreen(*q.window));
    }
    use(*q.window);
    return a;
  });
  dialog.DoModal();
  EXPECT_TRUE(used);
}

::testing::AssertionResult TypeOverField(platform::TPlatformWindow& w, int id, const std::string& text) {
  const platform::ControlId field = platform::QrvsId(id);
  if (!RunsOnAnXServer()) {
    w.FocusControl(field);
    w.SelectControlText(field);
    for (const char c : text) platform::PostKey(w, static_cast<unsigned char>(c));
    platform::DeliverPostedEvents();
  } else {
    if (!WindowActiveOnX(w.Title())) return ::testing::AssertionFailure() << "\"" << w.Title() << "\" is not active";
    w.FocusControl(field);
    w.SelectControlText(field);
    std::string keys;
    // xdotool wants key names: "-0.5" becomes " minus 0 period 5".
    for (const char c : text) keys += c == '-' ? " minus" : c == '.' ? " period" : std::string(" ") + c;
    if (!XdotoolSucceeds("key --delay 5" + keys)) return ::testing::AssertionFailure() << "xdotool key" << keys;
    // The result is not needed: the comparison below decides, and its message shows what the field
    // holds.
    ServeEventsUntil([&] { return w.GetControlText(field) == text; });
    qrvs::test_stacking::Settle();
  }
  if (w.GetControlText(field) != text)
    return ::testing::AssertionFailure() << "field " << id << " shows \"" << w.GetControlText(field) << "\"";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult PressButtonByKey(platform::TPlatformWindow& w, int id, const std::function<bool()>& done) {
  if (!RunsOnAnXServer()) {
    w.ClickControl(platform::QrvsId(id));
    platform::DeliverPostedEvents();
  } else {
    if (!WindowActiveOnX(w.Title())) return ::testing::AssertionFailure() << "\"" << w.Title() << "\" is not active";
    w.FocusControl(platform::QrvsId(id));
    if (!XdotoolSucceeds("key space")) return ::testing::AssertionFailure() << "xdotool key space";
    // A timeout is reported by the check of done below, which serves both platforms.
    ServeEventsUntil(done);
  }
  if (!done()) return ::testing::AssertionFailure() << "button " << id << " did nothing";
  return ::testing::AssertionSuccess();
}
