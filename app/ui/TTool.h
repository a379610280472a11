#pragma once
// One tool button of a window that keeps its own row of tools. It draws its icon into the
// current port (the owner window's), inverted and framed while it is the current tool, and its
// disabled icon, when it has one, while it is not enabled.

#include <cstdint>

#include "platform/Geometry.h"

class TTool {
public:
  TTool(std::int16_t iconID, std::int16_t toolType);
  // With the button's bounds; the icon is loaded when the id is not 0.
  TTool(const platform::Rect& bounds, std::int16_t iconID, std::int16_t toolType);
  virtual ~TTool() = default;

  virtual void Draw();
  // Enables (Activate) or disables the button, redrawing it when asked.
  virtual void Activate(bool redraw);
  virtual void DeActivate(bool redraw);
  // Only an enabled tool whose state differs changes, and is redrawn.
  virtual void Select(bool on);

  bool IsSelected() const { return mSelected; }
  std::int16_t ToolType() const { return mToolType; }

  platform::Rect mToolRect;
  // Icon ids, 0 for none.
  int mIcon = 0;
  int mDisabledIcon = 0;
  int mSpareIcon = 0;
  bool mSelected = false;
  bool mEnabled = true;
  std::int16_t mToolType = 0;
  std::int16_t mIconID = 0;
  std::int16_t mAltIconID = 0;
};
