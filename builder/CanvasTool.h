#pragma once

#include <cstddef>
#include <cstdint>

namespace qrvs::builder {

// The canvas tools, by their row in the tools window.
enum class TCanvasTool : std::int32_t {
  kArrow = 0,
  kInfo = 1,
  kMoveAtom = 2,
  kAddAtom = 3,
  kDeleteAtom = 4,
  kBoundary = 5,
  kRectSelect = 6,
  kOvalSelect = 7,
  kPolygonSelect = 8,
  kDistance = 9,
  kCell = 10,
  kRotate = 11,
  kLighting = 12,
  kAnimate = 13,
  kAngle = 14,
  kPlane = 15,
  kMagnify = 16,
  kPicker = 17,
};

// The tool's row in the tools window (and its place in tables by tool).
constexpr std::size_t ToolRow(TCanvasTool tool) { return static_cast<std::size_t>(tool); }

}  // namespace qrvs::builder
