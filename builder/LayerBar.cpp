/*
 * Hit-tests the layer bar, steps its value and converts that value to a layer index. Nothing is
 * stored here, so the caller holds the value and passes it in. Bar values count from 1, layer
 * indices from 0 with -1 for all layers.
 */
#include "builder/LayerBar.h"

#include <algorithm>

namespace qrvs::builder {

TLayerBarPart LayerBarPartAt(const platform::Rect& bounds, platform::Point where) {
  const std::int32_t dv = where.v - bounds.top;
  const std::int32_t dh = where.h - bounds.left;
  const std::int32_t w = bounds.Width();
  if (dv < 0 || dv > 15) return TLayerBarPart::kNone;
  if (dh >= 1 && dh <= 15) return TLayerBarPart::kLeftArrow;
  // On a bar 120 pixels wide the middle takes offsets 16 to 104 and the right arrow 105 to 119.
  if (dh >= kLayerBarArrowWidth && dh <= w - kLayerBarArrowWidth) return TLayerBarPart::kMiddle;
  if (dh > w - kLayerBarArrowWidth && dh < w) return TLayerBarPart::kRightArrow;
  return TLayerBarPart::kNone;
}

platform::Rect LayerBarPartRect(const platform::Rect& b, TLayerBarPart part) {
  switch (part) {
    case TLayerBarPart::kLeftArrow: return platform::MakeRect(b.left, b.top, b.left + kLayerBarArrowWidth, b.bottom);
    case TLayerBarPart::kMiddle:
      return platform::MakeRect(b.left + kLayerBarArrowWidth, b.top, b.right - kLayerBarArrowWidth, b.bottom);
    case TLayerBarPart::kRightArrow:
      return platform::MakeRect(b.right - kLayerBarArrowWidth, b.top, b.right, b.bottom);
    case TLayerBarPart::kNone: break;
  }
  return platform::Rect{};
}

std::int32_t StepLayerBar(std::int32_t value, std::int32_t maximum, TLayerBarPart arrow) {
  // A maximum below 1 counts as 1, because std::clamp needs a lower bound that is not above the
  // upper one.
  const std::int32_t top = std::max(maximum, 1);
  if (arrow == TLayerBarPart::kLeftArrow) return std::clamp(value - 1, 1, top);
  if (arrow == TLayerBarPart::kRightArrow) return std::clamp(value + 1, 1, top);
  return std::clamp(value, 1, top);
}

std::int32_t LayerBarWidth(std::int32_t canvasWidth) { return std::min(canvasWidth / 2 - 16, 120); }

// Value 2 gives layer 0, the first in the list.
std::int32_t LayerOfBarValue(std::int32_t value) { return value <= 1 ? -1 : value - 2; }

}  // namespace qrvs::builder
