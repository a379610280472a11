#pragma once
// The mask tools of the tool palette (spot 10, lattice 11, circle 12, wedge 13, line 14): a
// click into the image makes the tool's mask from its defaults, centred on the image, as the
// window's one selected object; the window listens to it, the tool returns to the pointer, and
// the mask's first 'cMsk' brings the window (and its live transform) up to date.

#include "app/ToolTypes.h"

class TImageWindow;
class TWindowMask;

// The new mask, or null for a tool that makes none.
TWindowMask* AddMaskForTool(TImageWindow& window, ToolType tool);
