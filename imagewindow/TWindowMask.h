#pragma once
// What the five Fourier masks share on an image window: the construction on the window, the
// mouse (a click on the mask drags it, an Option-click edits it, a Control-click or right click
// opens its option window), the option window it owns, and the drag loop, which follows the
// mouse in image pixels and redraws the window from the mask after every step.
//
// Hit tests take image pixel points, the window's object coordinates. The mask's handles are
// its own business: the window's pointer tool passes every click on a mask to
// DoMouseDown(point, tool, double click), so InHandles answers false to it.

#include "image/TMask.h"

#include <functional>
#include <string>

class TImage;
class TImageWindow;
class TMaskOptionsWindow;
namespace platform {
class TPort;
}

class TWindowMask : public TMask {
public:
  ~TWindowMask() override;

  bool InObject(const platform::Point& p) const override { return InMask(p); }
  bool InHandles(const platform::Point&) const override { return false; }
  // A double click does nothing; Control opens the option window; else DoMouseDown(p). Always
  // taken.
  bool DoMouseDown(const platform::Point& p, ToolType tool, bool doubleClick) override;
  using TObject::DoMouseDown;
  // A miss deselects a selected mask and sends nothing; a hit selects it, then EditMask (Option
  // down) or Modify, then 'cMsk'.
  void DoMouseDown(const platform::Point& p) override;
  // Opens the option window at the click (window coordinates).
  bool DoMouseRightClick(const platform::Point& windowPoint, ToolType tool) override;
  // On an image window the window listens to the mask's 'cMsk'.
  void SetWindow(TObjectWindow* window) override;
  bool IsEditable() const override { return true; }
  void Edit() override { EditMaskParameters(nullptr); }
  void EditMaskParameters() override { EditMaskParameters(nullptr); }
  // Opens the option window, placed with its top-left corner at the window point when one is
  // given the first time; an open one is only shown and brought to the front.
  void EditMaskParameters(const platform::Point* where);
  void CloseOptionsWindow() override;
  std::string GetObjectInfoText() const override;

  virtual bool InMask(const platform::Point& p) const = 0;
  virtual void EditMask(const platform::Point&) {}
  virtual void Modify(const platform::Point&) {}

  TMaskOptionsWindow* OptionWindow() const { return mOptionWindow; }
  // The option window is going: it calls this from its destructor.
  void OptionWindowGone() { mOptionWindow = nullptr; }
  TImageWindow* Host() const;
  const TImage* HostImage() const;
  // The mask's text for a calibration unit and scale; empty for unknown units.
  virtual std::string InfoText(CalibrationUnit unit, double scale) const = 0;

protected:
  // The common construction on the window (null: a mask on a 512 × 512 view of no window).
  explicit TWindowMask(TImageWindow* window);
  // A copy: no window, no option window, not selected, no listeners.
  TWindowMask(const TWindowMask& source);

  virtual TMaskOptionsWindow* MakeOptionWindow() = 0;
  // Follows the mouse until the button is released; `step` gets each new mouse position in
  // image pixels. The window is redrawn and the info text shown after every step; the mask is
  // unselected while the drag runs.
  void Drag(const std::function<void(double x, double y)>& step);
  // Rewrites the option window's fields from the mask.
  void RefreshOptionWindow();
  // The green 8 × 8 handle square around a point.
  static void DrawHandle(platform::TPort& port, float x, float y);
  // An arrow from (x0, y0) to (x1, y1) with a head of two strokes 8 back and 4 aside; `vertical`
  // says when the construction takes the arm as vertical.
  static void DrawArrow(platform::TPort& port, float x0, float y0, float x1, float y1, bool vertical);
  // The part of the infinite line through (x, y) along (dx, dy) that crosses the rectangle
  // 0 … width − 1, 0 … height − 1; nothing for a zero direction or a line that misses it.
  static void DrawLineAcross(platform::TPort& port, double x, double y, double dx, double dy, long width, long height);
  // The width and height of the image's pixel array (512 × 512 without one).
  long ImageWidth() const;
  long ImageHeight() const;
  // Squared distance, rounded half away from zero, and truncated distance between two points.
  static long NearDistance2(double x0, double y0, double x1, double y1);

  TMaskOptionsWindow* mOptionWindow = nullptr;
};
