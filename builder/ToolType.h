#pragma once

#include <cstdint>

namespace qrvs::builder {

// The canvas tools, by their row in the tools window.
enum ToolType : std::int32_t {
  kArrowTool = 0,
  kInfoTool = 1,
  kMoveAtomTool = 2,
  kAddAtomTool = 3,
  kDeleteAtomTool = 4,
  kBoundaryTool = 5,
  kRectSelectTool = 6,
  kOvalSelectTool = 7,
  kPolygonSelectTool = 8,
  kDistanceTool = 9,
  kCellTool = 10,
  kRotateTool = 11,
  kLightingTool = 12,
  kAnimateTool = 13,
  kAngleTool = 14,
  kPlaneTool = 15,
  kMagnifyTool = 16,
  kPickerTool = 17,
};

}  // namespace qrvs::builder
