#pragma once
// One button of the builder's tools window: its icon (drawn here by the icon's number, 300 + the
// tool's value) in its rectangle, inverted and framed while it is the current tool.

#include <cstdint>

#include "platform/Geometry.h"

namespace qrvs::builder {

class TTool {
public:
  TTool(const platform::Rect& rect, std::int16_t iconID);

  // Draws into the current port; nothing when none is set.
  void Draw();
  // A change of state is stored and drawn; selecting the selected tool (or the reverse) does
  // nothing.
  void Select(bool on);

  bool IsSelected() const { return mSelected; }
  const platform::Rect& Rect() const { return mRect; }

private:
  platform::Rect mRect;
  std::int16_t mIconID;
  bool mSelected = false;
};

}  // namespace qrvs::builder
