#pragma once
// Shared set-up of the image-window tests: the window services installed as the program installs
// them, an Info window and a tool palette, images opened in windows, and mouse input posted
// through the platform as a person would give it.

#include "tests/image/ImageTestSupport.h"

#include "app/ui/TCursorWindow.h"
#include "app/ui/TNibToolWindow.h"
#include "app/ui/ToolPalette.h"
#include "image/ImageDisplayHooks.h"
#include "image/ImageServices.h"
#include "image/ui/ImageWindowHooks.h"
#include "imagewindow/TImageWindow.h"
#include "platform/TickClock.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/SyntheticEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace imagewindow_test {

using platform::MakeRect;
using platform::Point;
using platform::Rect;

inline platform::TModifiers Keys(bool shift, bool option = false, bool control = false) {
  platform::TModifiers keys;
  keys.shift = shift;
  keys.option = option;
  keys.control = control;
  return keys;
}

class ImageWindows : public ::testing::Test {
protected:
  void SetUp() override {
    mDisplaySinks = InstallImageDisplayHooks({});
    mImageSinks = InstallImageHooks({});
    InstallImageWindowHooks();
    mInfo = new TCursorWindow;
    gCursorWindow = mInfo;
    mPalette = new TNibToolWindow;
    gToolWindow = mPalette;
    SetCurrentTool(kPointerTool);
    SetSelectionType(kRectangleSelection);
  }
  void TearDown() override {
    for (TWindow* window : mWindows) DeleteWindow(window);
    SetSelectionType(kRectangleSelection);
    gToolWindow = nullptr;
    DeleteWindow(mPalette);
    gCursorWindow = nullptr;
    DeleteWindow(mInfo);
    InstallImageDisplayHooks(mDisplaySinks);
    InstallImageHooks(mImageSinks);
    if (mAnswering) platform::InstallModalResponder(mResponder);
    platform::DeliverPostedEvents();
  }

  // A window (second constructor) on a new image whose pixel (x, y) is f(x, y); the test
  // deletes it at the end unless it closed.
  template <typename F>
  TImageWindow* Open(long width, long height, F f, const std::string& name = "test") {
    auto* image = new TImage(image_test::ImageOf(width, height, f));
    image->SetName(name);
    return Keep(new TImageWindow(image));
  }
  TImageWindow* Keep(TImageWindow* window) {
    mWindows.push_back(window);
    platform::DeliverPostedEvents();
    return window;
  }
  // The window closed on its own: the test no longer deletes it.
  void Forget(TWindow* window) { std::erase(mWindows, window); }

  // A press, moves along the path and a release at its end, delivered at once; each gesture
  // starts well after the last so that it is no double click unless asked.
  static void Drag(TWindow& window, Point from, const std::vector<Point>& path,
                   platform::TModifiers keys = {}, bool soon = false) {
    if (!soon) platform::AdvanceTicks(platform::DoubleClickTicks() + 1);
    platform::TPlatformWindow& w = *window.PlatformWindow();
    platform::PostMouseDown(w, from, platform::MouseButton::Primary, keys);
    for (Point p : path) platform::PostMouseMove(w, p, keys);
    platform::PostMouseUp(w, path.empty() ? from : path.back(), platform::MouseButton::Primary, keys);
    platform::DeliverPostedEvents();
  }
  static void Click(TWindow& window, Point at, platform::TModifiers keys = {}, bool soon = false) {
    Drag(window, at, {}, keys, soon);
  }

  // Every modal question is answered with the command.
  void Answer(platform::FourCharCode command) {
    if (!mAnswering) mResponder = platform::InstallModalResponder({});
    mAnswering = true;
    platform::InstallModalResponder([command](const platform::TModalQuestion&) {
      return platform::TModalAnswer{1, command, {}, 0};
    });
  }

  TImageDisplayHooks mDisplaySinks;
  TImageHooks mImageSinks;
  TCursorWindow* mInfo = nullptr;
  TNibToolWindow* mPalette = nullptr;
  std::vector<TWindow*> mWindows;
  platform::ModalResponder mResponder;
  bool mAnswering = false;
};

// The window point where the image point lies.
inline Point WindowPointOf(const TImageWindow& window, Point p) {
  window.ImageToWindowPoint(p);
  return p;
}

}  // namespace imagewindow_test
