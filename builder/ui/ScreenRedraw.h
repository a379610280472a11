#pragma once
// The repaint of the canvas from the screen atoms, which every change of atoms, options or view
// ends with: the picture erased, the section frame or the block's hidden faces and plane, the
// atoms far to near (sorted again only when something moved them out of order), the block's
// visible faces; then the picture copied to the window in one step, so no half-drawn picture is
// ever seen, and the line annotations over it, with the guide ruler and its guides when it shows.

#include <functional>

namespace qrvs::builder {

class TBuilderState;
class TViewPainter;
class TViewWindow;

// Paints the screen atoms far to near with paint(onlyInDepthOrder): a first painting that finds
// them out of that order as it walks them stops short and answers false, and then they are sorted
// (equal depths in the order they were built) and painted over it. A sorted list is left as it is.
void PaintScreenAtomsFarToNear(TBuilderState& state, const std::function<bool(bool onlyInDepthOrder)>& paint);
// The picture of the current view painted through the painter (into its port), without copying
// it anywhere. Nothing is painted while nothing is shown (view 0).
void DrawScreenObjects(TBuilderState& state, TViewPainter& painter);
// The picture painted into the view's offscreen world and copied to its window; with nothing
// shown (view 0) both are only cleared.
void ReDrawScreenAtoms(TBuilderState& state, TViewWindow& view);

}  // namespace qrvs::builder
