#pragma once
// A press on PrismolithX's canvas and what it starts: the selection's drag, the grow box, the layer
// bar and the guide-ruler strips, and then by the view and the current tool (with Option and
// Shift) the measuring, editing, selection, rotation, lighting and magnifying tools, or the alert
// that says why the tool does not fit the view. Presses that follow the last tool press within a
// quarter of the double-click interval are taken as one with it. Also the drags this dispatch runs
// itself: the guide ruler's lines, the light widget, the grow box and the background picture.
// Points are in the canvas window's local pixels (v downward).

#include <string>

#include "platform/EventRecords.h"
#include "platform/Geometry.h"

namespace qrvs::builder {

class TBuilderCanvas;
class TBuilderState;
class TViewWindow;

// The canvas's alerts: 4000 neither a section nor the interface (cell, plane), 4001 not shaded
// balls (light), 4002 a view that does not turn, 4003 not the interface (boundary), 4004 no atom
// editing in this view, 4005 no rotatable model (animation).
std::string CanvasAlertText(int alert);
// The arrow cursor, then the alert.
void ShowCanvasAlert(TBuilderCanvas& canvas, int alert);

void DoMouseDownInCanvas(TBuilderState& state, TBuilderCanvas& canvas, const platform::TMouseEvent& event);

// The pointer's position in the status line ("x,y: …px", in a section with its place in Å), kept
// as the last position shown.
void ShowPositionText(TBuilderState& state, platform::Point p);

// Drags the guide-ruler line InGuideRuler recorded, from p until the release.
void MoveGuideRuler(TBuilderState& state, TViewWindow& view, platform::Point p);
// The light widget about the press at p; on release the view is painted in the new light and the
// arrow tool is chosen. Nothing when the widget does not fit inside the canvas.
void DoSetLighting(TBuilderState& state, TBuilderCanvas& canvas, platform::Point p);
// The grow box dragged from p: the canvas takes the new size, its line annotations go, the
// background picture returns to its own size centred, and the view is projected anew.
void DoGrowWindow(TBuilderState& state, TBuilderCanvas& canvas, platform::Point p);
// The background picture moved, or scaled from one of its corner handles, from p until the release.
void DragBackgroundPicture(TBuilderState& state, TViewWindow& view, platform::Point p);

}  // namespace qrvs::builder
