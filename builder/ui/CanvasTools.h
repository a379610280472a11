#pragma once
// The operations a press on PrismolithX's canvas reaches, by the tool or control that starts them.
// Each runs its own tracking until the button is released and leaves its result in the state,
// the info window and the canvas. Points are in the canvas window's local pixels (v downward).

#include <cstdint>

#include "builder/TBuilderState.h"
#include "platform/EventRecords.h"
#include "platform/Geometry.h"

namespace qrvs::builder {

class TViewWindow;

// --- Measuring: distances, angles, planes, the interface coordinates, atom statistics.
void MeasureDistance(TBuilderState& state, TViewWindow& canvas, platform::Point p);
void MeasureAngle(TBuilderState& state, TViewWindow& canvas, platform::Point p);
void MeasurePlane(TBuilderState& state, TViewWindow& canvas, platform::Point p);
void DisplayIFCoordinates(TBuilderState& state, TViewWindow& canvas, platform::Point p);
void DisplayAtomStatistics(TBuilderState& state, TViewWindow& canvas, platform::Point p);

// --- Atom editing in a section or the interface.
void MoveAtom(TBuilderState& state, TViewWindow& canvas, platform::Point p);
void AddAtom(TBuilderState& state, TViewWindow& canvas, platform::Point p);
void DeleteAtom(TBuilderState& state, TViewWindow& canvas, platform::Point p);
// The add-atom tool's settings (dialog 138): Debye-Waller factor, occupancy and depth of the atoms
// it adds; true when confirmed.
bool SetAddAtomData(TBuilderState& state);

// --- The interface boundary, the user's cell and the turning of the interface's grains.
void DefineBoundary(TBuilderState& state, TViewWindow& canvas, platform::Point p);
void DefineCell(TBuilderState& state, TViewWindow& canvas, platform::Point p);
void RotateInterfaceGrains(TBuilderState& state, TViewWindow& canvas, platform::Point p, TCanvasTool tool);

// --- Selections: the marquee (rectangle 7, oval 2), the polygon, the selection's own drag.
void DoObject(TBuilderState& state, TViewWindow& canvas, std::int32_t objectType, const platform::TMouseEvent& event);
void DoPolygon(TBuilderState& state, TViewWindow& canvas, const platform::TMouseEvent& event);
bool HasSelection(const TBuilderState& state);
// Inside the rectangle of a rectangle selection, inside the region of an oval or polygon.
bool PointInSelection(const TBuilderState& state, platform::Point p);
void MoveRoi(TBuilderState& state, TViewWindow& canvas, platform::Point p);
void EraseRoi(TBuilderState& state, TViewWindow& canvas);

// --- Line annotations and guides on the canvas.
// Selects, deselects or toggles the annotations at p; true when any lies there.
bool InLineAnnotation(TBuilderState& state, TViewWindow& canvas, platform::Point p);
void DeleteSelectedLineAnnotations(TBuilderState& state, TViewWindow& canvas);
void DeleteLineAnnotations(TBuilderState& state, TViewWindow& canvas);
// Option-press: a new annotation from p dragged to its end; dropped when both ends are equal.
void CreateLineAnnotation(TBuilderState& state, TViewWindow& canvas, platform::Point p);
// An annotation from p1 to p2 (a measured distance kept), drawn and listed; false, and nothing
// kept, when the two ends are equal.
bool KeepLineAnnotation(TBuilderState& state, TViewWindow& canvas, platform::Point p1, platform::Point p2);
// While the guide ruler is visible: the first guide under p is dragged (removed when let go
// outside the drawing area); false when no guide lies under p.
bool DragGuideUnder(TBuilderState& state, TViewWindow& canvas, platform::Point p);
// A new guide dragged out of a guide-ruler strip (horizontal or vertical).
void DragOutNewGuide(TBuilderState& state, TViewWindow& canvas, bool horizontal, platform::Point p);

// --- The tools window: the current tool; the state's toolChanged hook shows its button
// highlighted and its cursor.
void SelectTool(TBuilderState& state, TCanvasTool tool);

// --- The reciprocal lattices drawn on the canvas. `which` is the crystal slot (A..D) in views 1
// and 2 and the matrix/precipitate crystal in view 6. True when the lattice took the press.
bool RecipLatticeMouseDown(TBuilderState& state, TViewWindow& canvas, TCrystalId which, platform::Point p,
                           TCanvasTool tool);
void DrawRecipLattice(TBuilderState& state, TViewWindow& canvas, TCrystalId which);
void RotateMatrixPrecipitateDiffractionPattern(TBuilderState& state, TViewWindow& canvas, platform::Point p,
                                               const platform::TModifiers& modifiers);

}  // namespace qrvs::builder
