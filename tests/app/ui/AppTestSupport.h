#pragma once
// What the window and application tests share: private preference and home folders, and a
// modal responder that records every question and answers it as the test says. The test program
// has one platform application on the offscreen platform, with a frozen tick clock.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/ModalQuestions.h"

class TNibDialog;
namespace platform {
class TPlatformWindow;
}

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

// Keys can be typed into the windows on this run: posted through the platform layer offscreen,
// through the X server with xdotool on an X server (false where xdotool is missing).
bool KeysCanBeTyped();
// Runs the dialog modally, on the screen under the window manager where the run has an X server,
// hands its window to `use` once it is shown, then cancels it.
void RunShownDialog(TNibDialog& dialog, const std::function<void(platform::TPlatformWindow&)>& use);
// Types the text (digits, letters, '-' and '.') over an edit field of the window as a person
// does: the field focused and its text selected, then key by key; through the X server into the
// window the window manager has made active (which must be this one) where the run has one, else
// posted through the platform layer. Fails unless the field then shows the text.
::testing::AssertionResult TypeOverField(platform::TPlatformWindow& window, int id, const std::string& text);
// Presses the button with the keyboard as a person may, focused and then Space, through the X
// server where the run has one (else clicked through the platform layer), and serves events
// until `done`. Fails when the keys could not be sent or `done` never holds.
::testing::AssertionResult PressButtonByKey(platform::TPlatformWindow& window, int id,
                                            const std::function<bool()>& done);
