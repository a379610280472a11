#pragma once
// Runs a script with the log and the messages captured.

#include "app/TObjectWindow.h"
#include "app/UserMessages.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "script/ScriptRun.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct TScriptOutcome {
  int status = -1;
  std::string log;
  std::vector<std::string> messages;
};

inline TScriptOutcome RunCaptured(std::string_view text) {
  TScriptOutcome outcome;
  {
    const qrvs::test_support::CapturedMessages captured;
    outcome.status = qrvs::script::ExecuteScript(text);
    outcome.messages = captured.messages;
    outcome.log = captured.reported;
  }
  return outcome;
}

struct TLogCase {
  const char* script;
  const char* log;
};

// Each script runs without a message and writes exactly its log.
inline void ExpectLogs(const TLogCase* cases, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(cases[i].script);
    const TScriptOutcome outcome = RunCaptured(cases[i].script);
    EXPECT_EQ(outcome.log, cases[i].log);
    EXPECT_TRUE(outcome.messages.empty()) << outcome.messages.front();
    EXPECT_EQ(outcome.status, 1);
  }
}

// A window that only holds what it is given.
class TMemberTestWindow : public TObjectWindow {
public:
  platform::Rect PortBounds() const override { return {}; }
  void ObjectRenamed(TObject&, std::string_view) override {}
  void DetachAndClose(TObject&) override {}
  void ObjectDestroyed(TObject&) override {}
};

// While it lives, images shown open test windows and are collected (the caller deletes them).
class TShownImages {
public:
  TShownImages() {
    TImageDisplayHooks sinks;
    sinks.openWindow = [this](TImage& image, ImageDisplayMode, const std::string&) -> TObjectWindow* {
      windows.push_back(std::make_unique<TMemberTestWindow>());
      shown.push_back(&image);
      return windows.back().get();
    };
    mPrevious = InstallImageDisplayHooks(sinks);
  }
  ~TShownImages() { InstallImageDisplayHooks(mPrevious); }
  std::vector<std::unique_ptr<TMemberTestWindow>> windows;
  std::vector<TImage*> shown;

private:
  TImageDisplayHooks mPrevious;
};
