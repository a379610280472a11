#pragma once
// What the canvas's own drags compute, apart from the drawing: the press memory of the canvas
// (the last tool press, whether it fell in the selection, the last position shown), the guide
// ruler's hit test, the background picture's handles and its move or scale by one drag step, the
// magnifier's factors and the sizes the grow box allows. Points are window pixels, v downward.

#include <cstdint>

#include "builder/CanvasLayout.h"
#include "builder/PositionLine.h"
#include "platform/Geometry.h"

namespace qrvs::builder {

class TBuilderState;

struct TCanvasMouseState {
  // The tick of the last press that reached the tools (taken or ignored as a repeat).
  std::uint32_t canvasTime = 0;
  bool timed = false;                 // a tool press has come since the start
  std::int32_t stateOfMouse = 0;      // 1 when the last press fell in the selection
  platform::Point cursorPos{-1, -1};  // the last pointer written as position text
};

// What the position line of the pointer at p (window pixels) is made from: in a section with the
// real lattice drawn its place in Å from the section's origin and scale.
TPositionInputs PositionInputsAt(const TBuilderState& state, platform::Point p);

// A press this soon after the last tool press (a quarter of the double-click interval) repeats it.
bool IsQuickRepeat(std::uint32_t pressTicks, std::uint32_t lastTicks, std::uint32_t doubleClickTicks);

// True when the ruler shows and p lies within 3 pixels of one of its lines across `area` (the
// vertical line first); the line is recorded in the ruler's lastGrabbed.
bool InGuideRuler(TGuideRuler& ruler, const platform::Rect& area, platform::Point p);

// The handles of the background picture: 8 × 8 squares at three corners and the lowest 4 rows of
// the right 8 columns at the bottom right; elsewhere the picture moves.
enum class TPictureGrip { kMove, kTopLeft, kBottomRight, kBottomLeft, kTopRight };
TPictureGrip PictureGripAt(const platform::Rect& picture, platform::Point p);
// One drag step (dh, dv) of the grip: a move offsets the picture; a handle whose diagonal the step
// follows moves the top and bottom edges symmetrically by the larger of |dh| and |dv| and sets the
// width from the aspect ratio about the centre column `cx`. The height stays between 8 and 2²⁰
// pixels. True when the picture changed.
bool DragPictureStep(TBackgroundPlacement& picture, TPictureGrip grip, std::int32_t cx, double aspect, std::int32_t dh,
                     std::int32_t dv);

// The magnifier's factor on the magnification: 1.1, with Shift 2, with Option 1/1.1, with both 0.5.
double MagnifyFactor(bool shift, bool option);
// The rotatable model's magnification keeps to the range the sections have.
inline constexpr float kLeastMagnification = 0.001f, kGreatestMagnification = 1000.0f;

// The canvas size the grow box gives for a drag by (dh, dv) from width × height: at least 80 each,
// at most the screen's right edge wide and its bottom edge less 20 high (no upper bound for an
// empty screen).
platform::Point GrownCanvasSize(std::int32_t width, std::int32_t height, std::int32_t dh, std::int32_t dv,
                                const platform::Rect& screen);
// The picture's own frame centred on a canvas port whose right and bottom edges are w and h, as
// on loading (each half truncated).
platform::Rect CentredPicture(const platform::Rect& frame, std::int32_t w, std::int32_t h);

}  // namespace qrvs::builder
