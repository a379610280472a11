#include <unistd.h>
#include "AppTestSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/ui/SyntheticEvents.h"

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

void Restore(const char* name, const std::string& value) {
  if (value.empty())
    unsetenv(name);
  else
    setenv(name, value.c_str(), 1);
}

}  // namespace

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
  return line.find("= _NET_WM_WINDOW_TYPE_TOOLBAR") != std::string::npos;
}

bool ServeEventsUntil(const std::function<bool()>& condition, int seconds) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    platform::DeliverPostedEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}
