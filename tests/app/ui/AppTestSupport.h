#pragma once
// What the window and application tests share: private preference and home folders, and a
// modal responder that records every question and answers it as the test says. The test program
// has one platform application on the offscreen platform, with a frozen tick clock.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/ModalQuestions.h"

// Points HOME and XDG_CONFIG_HOME at a fresh folder for the test, and restores the working
// folder and the environment afterwards.
class TScratchHome {
public:
  explicit TScratchHome(const std::string& name);
  ~TScratchHome();
  const std::filesystem::path& Folder() const { return mFolder; }
  std::filesystem::path PreferencesFile() const;

private:
  std::filesystem::path mFolder;
  std::filesystem::path mOldWorkingFolder;
  std::string mOldHome, mOldConfig;
};

// Records the questions asked while it is installed.
class TQuestionRecorder {
public:
  explicit TQuestionRecorder(const platform::ModalResponder& answer = {});
  ~TQuestionRecorder();
  std::vector<platform::TModalQuestion> mQuestions;
  // The texts of the alerts asked so far.
  std::vector<std::string> AlertTexts() const;

private:
  platform::ModalResponder mPrevious;
};

// The button an alert is answered with when a test cancels what it is asked: Cancel where the
// alert has one, else its first button (numbered from 1).
int CancelOrFirstButton(const platform::TModalQuestion& alert);

// Whether this run has a real X server (xvfb-run) rather than the offscreen platform.
bool RunsOnAnXServer();
// On an X server: whether the window of that title asks its window manager to decorate it as a
// toolbar first (its _NET_WM_WINDOW_TYPE, read by xprop into a file in `folder`).
bool AsksForToolbarDecoration(const std::string& title, const std::filesystem::path& folder);

// Serves events until the condition holds; false after `seconds` (generous: on a busy machine
// the X server and the window manager take their time).
bool ServeEventsUntil(const std::function<bool()>& condition, int seconds = 60);
