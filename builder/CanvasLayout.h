#pragma once
// Where things go on PrismolithX's canvas and its floating windows: the canvas rectangle fitted to
// the screen, the controls of the bottom strip and the edges (layer bar, status bar, guide-ruler
// strips, grow box), the drawing clip, the rows of the info window and of the atom window, and the
// elements that window lists. Rectangles are in the window's own pixels, v downward.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Geometry.h"

namespace platform {
class TRecordedPicture;
}

namespace qrvs::builder {

class TBuilderState;

inline constexpr std::int32_t kBottomStrip = 15;  // [pixels]

// The guide ruler: two lines crossing the canvas, offset from its centre [pixels].
struct TGuideRuler {
  std::int32_t h = 0, v = 0;  // the vertical line's and the horizontal line's offsets
  std::int32_t lastGrabbed = 0;  // 0 vertical, 1 horizontal
  bool visible = false;
};

// The picture laid under the atoms: where it is drawn on the canvas, its own frame (as loaded,
// at the origin) and the image's size, whose aspect ratio scaling keeps. The picture itself is
// held here for the window code, which alone draws it.
struct TBackgroundPlacement {
  bool present = false;
  platform::Rect rect;
  platform::Rect frame;
  std::int32_t imageWidth = 0, imageHeight = 0;
  std::shared_ptr<const platform::TRecordedPicture> picture;
};

struct TCanvasControls {
  platform::Rect layerBar, statusBar, hGuide, vGuide, grow;
};

// The controls as the canvas of w × h pixels is made with them.
TCanvasControls CreateCanvasControls(std::int32_t w, std::int32_t h);
// Lays the controls out for a canvas of w × h: the layer bar min(w/2 − 16, 120) wide at the
// bottom left, the status bar from it to the grow box, the strips along the top and left edges.
TCanvasControls SizeControls(const TCanvasControls& controls, std::int32_t w, std::int32_t h);
// The drawing area: the port less the bottom strip, and, while the guide ruler shows, less the
// strips along the left and top edges.
platform::Rect GraphicsClip(const platform::Rect& port, const TCanvasControls& controls, bool rulerVisible);

// The saved canvas rectangle brought onto the screen: a window wholly beyond an edge is moved to
// it, the top kept at 40 or below and the left at 120 or right of it (the far edges stay), and the
// bottom and right cut at the screen's.
platform::Rect FitCanvasRect(platform::Rect saved, const platform::Rect& screen);
// The rectangle of the offscreen pictures: the canvas's, or the screen's when that is larger.
platform::Rect OffscreenRect(const platform::Rect& canvas, const platform::Rect& screen);

// The info window's lines: the text split at each line feed (a trailing one adds an empty line).
std::vector<std::string> InfoLines(std::string_view text);
// The baseline of info line k.
platform::Point InfoLineOrigin(int k);

// The atom window: check mark column (0..24), symbol column (24..column), ball column
// (column..w) with balls of at most maxRadius pixels about ballCentre.
struct TAtomWindowLayout {
  std::int32_t column = 0, maxRadius = 0, ballCentre = 0;
};
TAtomWindowLayout AtomWindowLayout(std::int32_t w);
// The ball of an element with that drawing radius [Å]: 4 pixels per Å, at most maxRadius.
std::int32_t AtomBallRadius(float radius, std::int32_t maxRadius);

// Rebuilds the list of the elements of crystals A and B (those defined), in order of first
// appearance, A's before B's; the extra list stays.
void SetTypesOfAtoms(TBuilderState& state);
// After a crystal or interface was opened: the crystals' elements as SetTypesOfAtoms lists them,
// and of the extra list only the elements that some shown screen atom still has (an atom added
// by hand before the open is gone with its view).
void SetTypesOfOpenedAtoms(TBuilderState& state);
// Adds the element of the symbol to the extra list; false for an unknown symbol or an element
// listed already.
bool SetExtraAtoms(TBuilderState& state, const char* symbol);
// The atomic numbers of the atom window's rows: the crystals' elements, then the extra ones.
std::vector<std::int32_t> AtomWindowRows(const TBuilderState& state);

}  // namespace qrvs::builder
