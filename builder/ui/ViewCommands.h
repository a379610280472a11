#pragma once
// The crystal view's commands as the menus and the crystal window call them: each takes the
// program state and the view window it draws to. The view is painted into the window's offscreen
// world and copied to the window; the zone label is written in the top right corner.

#include <array>
#include <cstdint>
#include <functional>

#include "numeric/TMatrix.h"
#include "platform/Geometry.h"

namespace qrvs::builder {

class TBuilderState;
class TViewWindow;

// Views the current crystal along the zone (a plane normal when its reciprocalZone is set):
// turned, fitted, drawn, copied, labelled, and the bond strengths shown when they are active.
void ViewCrystalInWindow(TBuilderState& state, TViewWindow& window, const std::array<std::int16_t, 3>& zone);
// The view redrawn with the current rotation and magnification, copied to the window (the redraw
// step of every turn). False when the block did not fit in the screen atoms.
bool RedrawCrystalView(TBuilderState& state, TViewWindow& window);
// The axis outline's area near the top left refreshed from the picture (its outline scale taken
// anew with `rescale`) and, with `showZone`, the zone the screen matrix m (lattice to view frame,
// without offsets) looks along: its label "[UVW]: u v w" written over the top right corner of
// the picture and copied to the window (the old label stays when an index lies beyond ±1999).
void DrawAxisOutline(TBuilderState& state, TViewWindow& window, const TMatrix& m, bool rescale, bool showZone);

// Arrow keys: dx, dy of −1, 0 or 1; about z with Shift.
void RotateCrystalByKeys(TBuilderState& state, TViewWindow& window, int dx, int dy, bool aboutZ);
// Follows the mouse from the press at `start` until the release, turning the view by each move
// (0.25° a pixel; with Shift the angle swept about the window's centre, about z).
void DoRotateCrystal(TBuilderState& state, TViewWindow& window, platform::Point start);
// Turns the view by −1° about the screen y axis frame after frame until a click in the window;
// the clicks waiting then are dropped. `afterFrame` sees each frame's number (from 1).
void DoAnimateCrystal(TBuilderState& state, TViewWindow& window, const std::function<void(int)>& afterFrame = {});
// After a resize: the view redrawn at the new size and labelled.
void UpdateRotatedCrystal(TBuilderState& state, TViewWindow& window);

// Misc ▸ Bounding Volume and Misc ▸ Extend Crystal: the current crystal replaced by the larger
// P1 crystal, then shown along [0 0 1].
void ChangeBoundingVolumeInWindow(TBuilderState& state, TViewWindow& window, float f1, float f2, float f3);
void ExtendCrystalInWindow(TBuilderState& state, TViewWindow& window, std::int16_t na, std::int16_t nb,
                           std::int16_t nc);

// Option ▸ Remove Close Atoms: asks for the closest distance allowed (dialog 137); on OK each
// shown screen atom closer than that to an earlier one is hidden and the picture painted again.
// Answers how many were hidden (0 after Cancel).
int RemoveCloseAtoms(TBuilderState& state, TViewWindow& window);

// A press on the layer bar at the window point: an arrow steps through the layers, the middle
// field pops up "All Layers" and each layer; the choice becomes the bar's value and the current
// layer. True when the choice changed.
bool ChooseLayerFromBar(TBuilderState& state, TViewWindow& window, platform::Point where);
// The layers removed, with the pop-up and the bar following.
void DeleteLayersInWindow(TBuilderState& state, TViewWindow& window);

}  // namespace qrvs::builder
