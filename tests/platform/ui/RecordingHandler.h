#pragma once
// A window handler and an application target that write down what reaches them.

#include "platform/ui/Commands.h"
#include "platform/ui/PlatformWindow.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace platform_test {

struct TCommandLog {
  std::vector<std::string> entries;  // "<who>:<id>:<kind>"
};

inline std::string Entry(const std::string& who, platform::FourCharCode id, platform::CommandKind kind) {
  // Any kind other than Process reads as status: "app", quit and Process give "app:quit:do".
  return who + ":" + platform::FourCharText(id) + (kind == platform::CommandKind::Process ? ":do" : ":status");
}

class TRecordingTarget : public platform::TCommandTarget {
public:
  TRecordingTarget(std::string name, TCommandLog& log, std::set<std::string> takes)
      : mName(std::move(name)), mLog(log), mTakes(std::move(takes)) {}
  bool HandleCommandEvent(platform::FourCharCode id, platform::CommandKind kind) override {
    mLog.entries.push_back(Entry(mName, id, kind));
    if (onCommand) onCommand(id, kind);
    // The answer depends on the id alone, not on the kind. A refused command has already been
    // logged, so it still shows in the road.
    return mTakes.count(platform::FourCharText(id)) > 0;
  }
  std::function<void(platform::FourCharCode, platform::CommandKind)> onCommand;

private:
  std::string mName;
  TCommandLog& mLog;
  std::set<std::string> mTakes;
};

class TRecordingHandler : public platform::TWindowHandler {
public:
  // With no set given, the handler refuses every command but still logs it.
  TRecordingHandler(std::string name, TCommandLog& log, std::set<std::string> takes = {})
      : mTarget(std::move(name), log, std::move(takes)) {}
  bool HandleCommandEvent(platform::FourCharCode id, platform::CommandKind kind) override {
    return mTarget.HandleCommandEvent(id, kind);
  }
  void Activated(bool active) override { activations.push_back(active); }
  void Draw(platform::TPort& port) override {
    ++draws;
    if (onDraw) onDraw(port);
  }
  bool MouseDown(const platform::TMouseEvent& event) override {
    mouseDowns.push_back(event);
    if (onMouseDown) onMouseDown(event);
    return true;
  }
  void KeyDown(const platform::TKeyEvent& key, int focusedControl) override {
    keys.push_back(key);
    keyControls.push_back(focusedControl);
    if (onKey) onKey(key);
  }
  void MouseMoved(platform::Point where) override { moves.push_back(where); }
  void Wheel(platform::Point where, int delta) override { wheels.push_back({where, delta}); }
  void CloseRequested(platform::TPlatformWindow& window) override {
    // Counted before the hook runs, because the hook may delete the window; nothing after the hook
    // may touch it.
    ++closeRequests;
    if (onClose) onClose(window);
  }

  std::vector<bool> activations;
  int draws = 0;
  int closeRequests = 0;
  std::vector<platform::TMouseEvent> mouseDowns;
  std::vector<platform::TKeyEvent> keys;
  // Runs parallel to keys: the same index in both belongs to one key press.
  std::vector<int> keyControls;
  std::vector<platform::Point> moves;
  std::function<void(const platform::TKeyEvent&)> onKey;
  std::vector<std::pair<platform::Point, int>> wheels;
  std::function<void(platform::TPort&)> onDraw;
  std::function<void(const platform::TMouseEvent&)> onMouseDown;
  std::function<void(platform::TPlatformWindow&)> onClose;

private:
  TRecordingTarget mTarget;
};

// Installs a target as the application's for one test.
class TScopedApplicationTarget {
public:
  explicit TScopedApplicationTarget(platform::TCommandTarget* target) { platform::SetApplicationTarget(target); }
  // Clears the target instead of putting back an earlier one, so two of these must not be nested.
  ~TScopedApplicationTarget() { platform::SetApplicationTarget(nullptr); }
};

inline platform::TWindowSpec DocumentSpec(const std::string& title, platform::Rect bounds) {
  platform::TWindowSpec spec;
  spec.title = title;
  spec.bounds = bounds;
  return spec;
}

}  // namespace platform_test
