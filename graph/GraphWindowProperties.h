#pragma once
// The drawing properties of one curve, the curve styles and the text justification of the
// plotting kernel. Graph windows and panes keep one record per curve; the options window edits
// them. Values are stored as they stand: pop-up menus show value + 1.

#include "platform/Geometry.h"

#include <cstdint>

enum GraphStyle : std::int32_t {
  kGraphBars = 0,
  kGraphLines = 1,
  kGraphBarsAndLines = 2,
  kGraphSymbols = 3,
  kGraphLinesAndSymbols = 4,
};

enum TextJustType : std::int32_t { kJustLeft = 0, kJustCentre = 1, kJustRight = 2 };

enum GraphSymbolKind : std::int32_t { kSymbolSquare = 0, kSymbolCross = 1, kSymbolCircle = 2 };

// The default curve colour, a dark blue.
inline constexpr platform::RGBColor kDefaultGraphColor{0, 0, 0x8C8C};

struct GraphWindowProperties {
  bool mShowGrid = true;
  GraphStyle mStyle = kGraphLines;
  platform::RGBColor mColor = kDefaultGraphColor;
  std::int32_t mSymbolKind = kSymbolSquare;
  std::int16_t mSymbolSize = 4;  // half-size [pixels]
  bool mSymbolFilled = true;
  std::int16_t mMarkerInterval = 0;  // marker character at every n-th point; 0 = never
  std::int16_t mPenWidth = 1;        // [pixels], for circles
};
