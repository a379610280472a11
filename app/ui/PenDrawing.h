#pragma once
// Small drawing calls on the current port (platform::CurrentPort) with its pen, and the keyboard
// state as it is now. They do nothing while no port is current.

#include <cstdint>
#include <string_view>

#include "platform/ui/Events.h"

// Moves the pen to (x1, y1) and draws to (x2, y2).
void TLine(int x1, int y1, int x2, int y2);
void DrawLine(int x1, int y1, int x2, int y2);
// A plus sign of two strokes, 2 pixels each way from (x, y).
void DrawCross(int x, int y);
// Frames the circle of radius r about (x, y).
void DrawCircle(std::int32_t x, std::int32_t y, std::int32_t r);
void EraseArea(int left, int top, int right, int bottom);
// Draws the text in copy mode with its baseline at (x, y).
void TText(int x, int y, std::string_view text);
void drawstring(std::string_view text);
// Width of the text in the port's font [pixels]; 0 without a port.
int stringwidth(std::string_view text);

using platform::ControlKeyDown;
using platform::OptionKeyDown;
using platform::ShiftKeyDown;
using platform::SpaceKeyDown;
