#pragma once
// The canvas of PrismolithX: a document window that shows the crystal view's offscreen picture
// above its bottom strip (15 pixels), which holds the layer bar at the left and the position
// line beside it. The view's drawing, its keys, drags and layer bar are the crystal view's
// (TViewWindow, hosted in this window). Closing the canvas asks the quit questions.

#include <memory>
#include <string>

#include "app/ui/TWindow.h"

namespace platform {
class TOffscreenWorld;
}

namespace qrvs::builder {

class TBuilderState;
class TViewWindow;

inline constexpr int kStatusBarHeight = 15;

class TBuilderCanvas : public TWindow {
public:
  TBuilderCanvas(const platform::Rect& bounds, TBuilderState& state);
  ~TBuilderCanvas() override;

  void Draw() override;
  void DoMouseMoved(platform::Point where) override;
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  void DoKeyDown(const platform::TKeyEvent& key) override;
  void DoGoAway() override;
  void Resized() override;

  // The crystal view drawn in this window.
  TViewWindow& View() { return *mView; }
  // The picture the views draw into, as large as the drawing area.
  platform::TOffscreenWorld& World();
  // The drawing area's width and height [pixels].
  int DrawingWidth() const;
  int DrawingHeight() const;
  void SetStatusText(const std::string& text);
  const std::string& StatusText() const { return mStatus; }
  // How often the status text was written.
  int StatusWrites() const { return mStatusWrites; }

private:
  // The part of the bottom strip right of the layer bar.
  platform::Rect StatusArea() const;
  void DrawStatus(platform::TPort& port);

  std::unique_ptr<TViewWindow> mView;
  std::string mStatus;
  int mStatusWrites = 0;
};

}  // namespace qrvs::builder
