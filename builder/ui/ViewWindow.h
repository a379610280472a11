#pragma once
// The crystal window: a canvas whose drawing area (the view's xRes × yRes pixels) is painted in
// an offscreen world and copied to the window, with the layer bar in the lowest 15 pixels below
// it. Keys go to the canvas's key handler (with the rotate tool the arrows turn the view, with
// Shift about the screen z axis), a click in the drawing area
// goes to the current tool (by default a rotating drag), a click on the layer bar pops up the
// layers, and a resize redraws the view at the new size.

#include <functional>
#include <memory>
#include <string>

#include "platform/Geometry.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PlatformWindow.h"
#include "builder/ui/TLayerControl.h"

namespace platform {
class TOffscreenWorld;
class TPort;
}  // namespace platform

namespace qrvs::builder {

class TBuilderState;
class TCanvasMarquee;
class TCanvasObjects;

// What a dialog whose layout cannot be loaded says.
inline constexpr const char* kNoResourceText = "Unable to load specified resource";

class TViewWindow : public platform::TWindowHandler {
public:
  static constexpr std::int32_t kLayerBarHeight = 15;  // [pixels]

  // A window whose drawing area is width × height pixels at (left, top) of the screen; the
  // state's drawing area takes that size.
  TViewWindow(TBuilderState& state, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
              const std::string& title = "Untitled A");
  // The view drawn in a window that another handler owns (the program's canvas): that handler
  // passes its drawing, size, click and key events on to this one.
  TViewWindow(TBuilderState& state, platform::TPlatformWindow& host);
  ~TViewWindow() override;
  TViewWindow(const TViewWindow&) = delete;
  TViewWindow& operator=(const TViewWindow&) = delete;

  TBuilderState& State() { return mState; }
  platform::TPlatformWindow& Window() { return *mWindow; }
  // Makes the offscreen world and the layer bar fit the window again (after a resize); the
  // overlay and clip-buffer pictures grow with it when they must.
  void FitToWindow() { MakeWorld(); }
  // The overlay picture (outlines and rubber bands drawn over a copy of the view before they go
  // to the window) and the screen clipboard's picture (what floats under the marquee): made with
  // the view at least as large as its drawing area, and grown to at least r's size here. False,
  // after "Failed to Allocate memory", when they cannot be had; pictures there were stay.
  bool MakeWorlds(const platform::Rect& r);
  // Null only when they could never be had.
  platform::TOffscreenWorld* OverlayWorld() const { return mOverlay.get(); }
  platform::TOffscreenWorld* ClipBufferWorld() const { return mClipBuffer.get(); }
  platform::TPort& OffscreenPort();
  // The drawing area in the window's (and the world's) local coordinates.
  platform::Rect DrawingArea() const;

  // Copies the whole offscreen picture (the line annotations drawn again over it), or a
  // rectangle of it, into the window. The whole picture ends a floating screen picture (its
  // marquee dropped): it was taken from the picture before.
  void CopyToWindow();
  void CopyToWindow(const platform::Rect& rect);
  // Redraws the layer bar from the state's layers.
  void DrawLayerBar();
  TLayerControl& LayerBar() { return *mLayerBar; }
  // The layers as the pop-up lists them, kept as a menu of plain texts.
  platform::TMenu& LayerMenu() { return mLayerMenu; }
  void RebuildLayerMenu();
  // The line annotations, guides and ruler strips over the picture.
  TCanvasObjects& Objects();

  // What follows a new choice on the layer bar (the screen atoms repainted); may be empty.
  std::function<void()> layerChangedAction;
  // What is drawn in the bottom strip right of the layer bar after the bar is drawn; may be empty.
  std::function<void(platform::TPort&)> drawStripAction;
  // What a click in the window does (the layer bar's included); empty for the layer bar and, in
  // the drawing area, the rotating drag.
  std::function<void(const platform::TMouseEvent&)> mouseDownAction;
  // What a tool at work draws over the picture (the polygon being drawn) on the window's port,
  // within the rectangle repainted; drawn again whenever the picture is put back there, so that
  // a repaint from the picture does not take it away. May be empty.
  std::function<void(platform::TPort&, const platform::Rect&)> drawToolAction;
  // The marquee's window side (its pixels as a region, the marching clock), made on first use.
  std::shared_ptr<TCanvasMarquee> marquee;

  // While a loop of the program's own runs (the animation), clicks in the window are taken as
  // its end and not handed to the tool: counted from the start of the collection.
  void CollectClicks(bool collect);
  int CollectedClicks() const { return mClicks; }

  void CloseRequested(platform::TPlatformWindow& window) override;
  void Draw(platform::TPort& port) override;
  void BoundsChanged(bool sizeChanged, bool originChanged) override;
  bool MouseDown(const platform::TMouseEvent& event) override;
  void KeyDown(const platform::TKeyEvent& key, int focusedControl) override;

private:
  void MakeWorld();
  // The layer bar at the bottom left, as wide as the canvas allows.
  void SizeLayerBar();

  TBuilderState& mState;
  std::unique_ptr<platform::TPlatformWindow> mOwnWindow;  // null when hosted
  platform::TPlatformWindow* mWindow = nullptr;
  std::unique_ptr<platform::TOffscreenWorld> mWorld;
  std::unique_ptr<platform::TOffscreenWorld> mOverlay, mClipBuffer;
  platform::TMenu mLayerMenu;
  std::unique_ptr<TLayerControl> mLayerBar;
  std::unique_ptr<TCanvasObjects> mObjects;
  bool mCollect = false;
  int mClicks = 0;
};

}  // namespace qrvs::builder
