#pragma once
// The mouse tools of the program, the tool-palette sections and the shapes of new area
// selections.

#include <cstdint>

enum ToolType : std::int32_t {
  kPointerTool = 0,
  kTextTool = 1,
  kMagnifyingGlassTool = 2,
  kLineTool = 3,
  kSelectionTool = 4,
  kPlotTool = 5,
  kPickerTool = 6,
  kHandTool = 7,
  kRulerTool = 8,
  kRotateTool = 9,
  kSpotMaskTool = 10,
  kLatticeMaskTool = 11,
  kCircleMaskTool = 12,
  kWedgeMaskTool = 13,
  kLineMaskTool = 14,
  kEraserTool = 15,     // no palette button
  kHistogramTool = 16,  // no palette button
};

// The palette shows buttons for tools 0 to 14; button n has the control id 400 + n.
inline constexpr int kPaletteToolCount = 15;
inline constexpr int kFirstToolButton = 400;

enum class ToolSection : std::int32_t { kDisplayToolSection = 0, kImageToolSection = 1 };

enum SelectionType : std::int32_t {
  kRectangleSelection = 0,
  kOvalSelection = 1,
  kPolygonSelection = 2,
};
