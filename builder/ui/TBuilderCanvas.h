#pragma once
// The canvas of PrismolithX: a document window that shows the crystal view's offscreen picture
// above its bottom strip (15 pixels), which holds the layer bar at the left, the position line
// beside it and the grow box; guide-ruler strips along the top and left edges show with the guide
// ruler. The view's drawing, keys, drags and layer bar, and its overlay and clip-buffer pictures,
// are the crystal view's (TViewWindow, hosted in this window). Closing the canvas is quitting.

#include <memory>
#include <string>

#include "app/ui/TWindow.h"
#include "builder/CanvasLayout.h"

namespace platform {
class TOffscreenWorld;
}

namespace qrvs::builder {

class TBuilderState;
class TViewWindow;

inline constexpr int kStatusBarHeight = 15;

// What the canvas asks of the program it is the canvas of (TPrismolithApp).
class TCanvasOwner {
public:
  // The canvas took its new size: the view drawn again to fit it.
  virtual void CanvasResized() = 0;
  // The mouse moved over the canvas (window coordinates): cursor and position line.
  virtual void CanvasMouseMoved(platform::Point where) = 0;
  // The close box: quitting, with the quit questions.
  virtual void CanvasClosed() = 0;

protected:
  ~TCanvasOwner() = default;
};

class TBuilderCanvas : public TWindow {
public:
  // The canvas of the state, at the rectangle (global), telling `owner` of its resizes, mouse
  // moves and close box.
  TBuilderCanvas(const platform::Rect& bounds, TBuilderState& state, TCanvasOwner& owner);
  ~TBuilderCanvas() override;

  void Draw() override;
  void DoMouseMoved(platform::Point where) override;
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  void DoKeyDown(const platform::TKeyEvent& key) override;
  void DoGoAway() override;
  void Resized() override;

  // The crystal view drawn in this window.
  TViewWindow& View() { return *mView; }
  // The drawing area's width and height [pixels].
  int DrawingWidth() const;
  int DrawingHeight() const;
  // The view's overlay and clip-buffer pictures (TViewWindow::MakeWorlds), made at least r's
  // size: the program makes them at the larger of the canvas and the screen.
  bool MakeWorlds(const platform::Rect& r);
  platform::TOffscreenWorld* OverlayWorld() const;
  platform::TOffscreenWorld* ClipBufferWorld() const;
  // The bottom strip's controls and the guide-ruler strips, laid out for the window's size.
  const TCanvasControls& Controls() const { return mControls; }
  // The drawing clip: the window less the bottom strip (and the ruler strips while the ruler shows).
  platform::Rect GraphicsClip() const;
  void SetStatusText(const std::string& text);
  const std::string& StatusText() const { return mStatus; }
  // How often the status text was written.
  int StatusWrites() const { return mStatusWrites; }

private:
  // The part of the bottom strip right of the layer bar.
  platform::Rect StatusArea() const;
  void DrawStatus(platform::TPort& port);

  std::unique_ptr<TViewWindow> mView;
  TCanvasOwner& mOwner;
  TCanvasControls mControls;
  // The port's size at the last resize: annotations and the background follow a change of it.
  std::int32_t mLastWidth = -1, mLastHeight = -1;
  TBuilderState& mState;
  std::string mStatus;
  int mStatusWrites = 0;
};

}  // namespace qrvs::builder
