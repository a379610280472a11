#pragma once
// The reciprocal lattices on PrismolithX's canvas: the pattern of the shown crystal(s) painted
// over or instead of the atoms, the matrix/precipitate view (the superposed patterns with their
// double diffraction), the palette of the canvas colours, and what a press on a drawn pattern
// does (the tools themselves are declared with the other canvas tools, CanvasTools.h). Every
// drawing keeps its shapes in the state (recipTools.lastPattern).

#include <array>
#include <cstdint>
#include <string_view>

#include "pattern/PatternGeometry.h"
#include "platform/Geometry.h"

namespace platform {
class TPlatformWindow;
class TPort;
}

namespace qrvs::builder {

class TBuilderState;
class TViewWindow;

// The canvas's colour table (MakeBuilderColorTable, made once).
const platform::ColorTable& CanvasColorTable();
// Paints the shapes into the port with the canvas's colours.
void PaintLatticePattern(platform::TPort& port, const TPatternGeometry& geometry);
// What a redraw adds after the atoms: in the matrix/precipitate view its superposition (the
// picture erased first), otherwise the lattices of the view when the reciprocal lattice is shown.
void DrawCanvasLattices(TBuilderState& state, platform::TPort& port);

// Builds what is missing (the tables of the crystals flagged anew), draws the superposition into
// the canvas's picture and copies it to the window; the matrix/precipitate view becomes the
// current one and the first defined of its crystals the current crystal.
void DrawMatrixPrecipitateDiffractionPattern(TBuilderState& state, TViewWindow& canvas,
                                             const std::array<bool, 4>& reload = {});

// The zone the matrix is seen along in the matrix/precipitate view written over it (the axis
// outline of the matrix's view matrix, its outline scale taken anew with `rescale`).
void DrawMatrixAxisOutline(TBuilderState& state, TViewWindow& canvas, bool rescale);

// A colour swatch of a dialog: the item's rectangle filled with the canvas colour `entry` over its
// shadow (entry 250, two pixels right and down).
void PaintColorSwatch(platform::TPlatformWindow& window, short item, std::int16_t entry);

// The palette of the 256 canvas colours (dialog 135) with the current one framed: the entry
// clicked, or `current` when the palette cannot be shown (said through the state).
std::int16_t GetColorIndex(const TBuilderState& state, std::int16_t current);

// The text of the info window (kept in the state too).
void WriteLatticeInfo(TBuilderState& state, std::string_view text);

}  // namespace qrvs::builder
