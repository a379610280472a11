#pragma once
// The layer bar under the canvas: a left arrow, a middle field that names the layer shown and
// pops up the layer menu, and a right arrow, drawn and hit-tested in the canvas window's bottom
// strip. Its icons are drawn here: two arrowheads and the field's pale ground.
//
// The control knows the layers only as a value: 1 all layers, k (2 .. maximum) the layer named by
// item k of the layer menu. The window owns the menu and tells the control where it is.

#include <cstdint>
#include <string>

#include "builder/LayerBar.h"
#include "platform/Geometry.h"

namespace platform {
class TMenu;
class TPlatformWindow;
class TPort;
}  // namespace platform

namespace qrvs::builder {

class TLayerControl {
public:
  // A hidden bar with range 1..1 and value 1 (all layers), no layer menu.
  TLayerControl(platform::TPlatformWindow& window, const platform::Rect& bounds);

  void SetBounds(const platform::Rect& bounds) { mBounds = bounds; }
  const platform::Rect& Bounds() const { return mBounds; }
  void Show(bool shown) { mVisible = shown; }
  void SetMaximum(std::int32_t maximum);
  void SetValue(std::int32_t value);
  std::int32_t Value() const { return mValue; }
  // The menu whose items name the choices (item 1 "All Layers"); null for none.
  void SetLayerMenu(const platform::TMenu* menu) { mMenu = menu; }
  // The text the middle field shows, as of the last drawing.
  const std::string& Label() const { return mLabel; }

  TLayerBarPart HitTest(platform::Point where) const { return LayerBarPartAt(mBounds, where); }
  // Draws one part, or the whole bar for kNone, into the window's port.
  void Draw(TLayerBarPart part = TLayerBarPart::kNone);
  // Follows a press on the part until the button is released: an arrow steps the value when
  // released on it (it looks pressed while the pointer is on it); the middle field pops up the
  // layer menu. True when the press ended on a part (the caller then reads the value).
  bool Track(TLayerBarPart part, platform::Point start);

private:
  void DrawPart(platform::TPort& port, TLayerBarPart part);

  platform::TPlatformWindow& mWindow;
  platform::Rect mBounds;
  const platform::TMenu* mMenu = nullptr;
  std::int32_t mValue = 1, mMaximum = 1;
  bool mVisible = false;
  bool mHighlight = false;
  std::string mLabel;
};

}  // namespace qrvs::builder
