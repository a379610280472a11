#pragma once
// The plot of a graph as graph windows, panes and printouts draw it: frame, unit labels, axes
// with ticks and grid, every graph in its colour and style, and the axes again over the curves.

#include "platform/Geometry.h"

namespace platform {
class TPort;
}
class TGraphData;
struct TGraphFrame;

// Draws into the port, whose drawing rectangle `bounds` must start at the port's local origin
// (the kernel's device coordinates); the frame's plot rectangle is replaced by bounds' own.
void DrawGraphPlot(const TGraphData& graph, platform::TPort& port, const platform::Rect& bounds,
                   const TGraphFrame& frame);
