#pragma once
// The geometry and arithmetic of the layer bar under the canvas: a left arrow, a middle field
// naming the layer shown (a click pops up the layers) and a right arrow. Its value 1 stands for
// all layers, value k (2 .. maximum) for the layer the k-th item of the layer menu names.

#include <cstdint>

#include "platform/Geometry.h"

namespace qrvs::builder {

enum class TLayerBarPart : std::int16_t { kNone = 0, kLeftArrow = 1, kMiddle = 2, kRightArrow = 3 };

inline constexpr std::int32_t kLayerBarArrowWidth = 16;  // [pixels]

// The part under a point (local coordinates): rows top .. top + 15; the left edge column, the
// right edge and everything beyond hit nothing.
TLayerBarPart LayerBarPartAt(const platform::Rect& bounds, platform::Point where);
// A part's rectangle within the bar; empty for kNone.
platform::Rect LayerBarPartRect(const platform::Rect& bounds, TLayerBarPart part);
// The value after a click on an arrow: one step, kept within 1 .. maximum.
std::int32_t StepLayerBar(std::int32_t value, std::int32_t maximum, TLayerBarPart arrow);
// The bar's width on a canvas `canvasWidth` pixels wide: half the width less 16, at most 120.
std::int32_t LayerBarWidth(std::int32_t canvasWidth);
// The current layer for a bar value: −1 (all layers) for 1, else value − 2.
std::int32_t LayerOfBarValue(std::int32_t value);

}  // namespace qrvs::builder
