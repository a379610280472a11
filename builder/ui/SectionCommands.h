#pragma once
// The section views as the menus run them on the canvas: the single-crystal section, the
// interface cross-section and the penetrating lattices (each after its field-of-view dialog), and
// the randomise command (its settings dialog, then the displacement with its progress window and
// Ctrl+period). Every one of them ends in RepaintSectionView.

#include <array>
#include <cstdint>

namespace qrvs::builder {

class TBuilderState;
class TViewWindow;
struct TCanvasRegion;

// Paints the screen atoms of a section view into the window's offscreen picture (the frame when
// the outline is on), shows the layers and copies the picture to the window: the one place the
// section builders ask for their repaint.
void RepaintSectionView(TBuilderState& state, TViewWindow& window);

// The slab of the current crystal down the zone, painted. False when nothing was built.
bool ViewCrystalSectionInWindow(TBuilderState& state, TViewWindow& window, const std::array<std::int16_t, 3>& zone);
// Draw ▸ Interface Cross-Section: the field of view (dialog 131 for a segmented boundary, else
// 130), then the plane or segmented cross-section. False after Cancel or when nothing was built.
bool DrawXSectionInWindow(TBuilderState& state, TViewWindow& window);
// Draw ▸ Overlapping Lattices: the field of view (dialog 130), then both lattices over it.
bool DrawCoincidenceLatticeInWindow(TBuilderState& state, TViewWindow& window);
// Draw ▸ Interface Cross-Section (or, with `overlapping`, Overlapping Lattices): the atoms while
// the real lattice is drawn; with only the reciprocal lattices drawn, those of A and B in the
// interface frame. The window is titled after the view. False when nothing was drawn.
bool DrawInterfaceCommand(TBuilderState& state, TViewWindow& window, bool overlapping);
// The interface view drawn anew as it is (after the relation, normal, zone or rotations
// changed): its atoms built again while the real lattice is drawn, the lattices of A and B over
// them or alone. False when nothing was drawn.
bool RedrawInterfaceInWindow(TBuilderState& state, TViewWindow& window);
// Misc ▸ Randomize: dialog 155, then the chosen atoms displaced with dialog 154 showing the atom
// at work; Ctrl+period stops between two tries, the moves made so far stay and are painted.
// False after Cancel or a refusal.
bool RandomizeInWindow(TBuilderState& state, TViewWindow& window, const TCanvasRegion* region);

}  // namespace qrvs::builder
