#pragma once
// Small drawing helpers shared by the contrast-transfer windows.

#include <string>

#include "platform/ui/Port.h"

// Draws the text centred on h with its baseline at baseline.
inline void DrawCentredText(platform::TPort& port, const std::string& text, int h, int baseline) {
  port.MoveTo(h - port.StringWidth(text) / 2, baseline);
  port.DrawString(text);
}
