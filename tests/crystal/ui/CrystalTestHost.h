#pragma once
// A window that shows one crystal, in place of the simulation display window: it draws the
// crystal's picture and hands a mouse-down to the test's handler.

#include <functional>
#include <string_view>

#include "app/TObjectWindow.h"
#include "app/ui/TWindow.h"
#include "crystal/TCrystal.h"
#include "platform/ui/Port.h"

class TCrystalTestHost : public TWindow, public TObjectWindow {
public:
  explicit TCrystalTestHost(TCrystal& crystal)
      : TWindow(platform::TWindowSpec{platform::WindowLayer::Document, "Crystal",
                                      platform::MakeRect(40, 60, 552, 572), false, true, false}),
        mCrystal(crystal) {
    crystal.SetWindow(this);
  }
  ~TCrystalTestHost() override { mCrystal.SetWindow(nullptr); }

  void Draw() override {
    if (PlatformWindow() == nullptr) return;
    platform::TPort& port = PlatformWindow()->Port();
    port.EraseRect(port.Bounds());
    mCrystal.Draw(port, true);
  }
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override {
    if (onMouseDown) onMouseDown(event);
    return true;
  }

  platform::Rect PortBounds() const override { return platform::MakeRect(0, 0, 512, 512); }
  void ObjectRenamed(TObject&, std::string_view) override {}
  void DetachAndClose(TObject&) override {}
  void ObjectDestroyed(TObject&) override {}

  std::function<void(const platform::TMouseEvent&)> onMouseDown;

private:
  TCrystal& mCrystal;
};
