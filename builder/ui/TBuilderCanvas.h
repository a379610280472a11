#pragma once
// The canvas of PrismolithX: a document window that shows the crystal view's offscreen picture
// above its bottom strip (15 pixels), which holds the layer bar at the left, the position line
// beside it and the grow box; guide-ruler strips along the top and left edges show with the guide
// ruler. Two more pictures serve the overlays and the screen clipboard. The view's drawing, its keys, drags and layer bar are the crystal view's
// (TViewWindow, hosted in this window). Closing the canvas asks the quit questions.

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
  // The overlay picture (rubber bands over a copy of the view) and the screen clipboard's
  // picture: at least as large as the drawing area (made at the larger of the canvas and the
  // screen, grown when the canvas grows beyond them). False, after "Failed to Allocate memory",
  // when they cannot be had; pictures there were stay.
  bool MakeWorlds(const platform::Rect& r);
  platform::TOffscreenWorld* OverlayWorld() const { return mOverlay.get(); }
  platform::TOffscreenWorld* ClipBufferWorld() const { return mClipBuffer.get(); }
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
  std::unique_ptr<platform::TOffscreenWorld> mOverlay, mClipBuffer;
  TCanvasControls mControls;
  // The port's size at the last resize: annotations and the background follow a change of it.
  std::int32_t mLastWidth = -1, mLastHeight = -1;
  TBuilderState& mState;
  std::string mStatus;
  int mStatusWrites = 0;
};

}  // namespace qrvs::builder
