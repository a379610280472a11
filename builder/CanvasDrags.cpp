/*
 * Works out the results of canvas mouse actions from points, ticks and drag steps, without
 * drawing. For the background picture, PictureGripAt picks a grip from the pressed point, and
 * DragPictureStep applies steps with that grip to the placement's rectangle. InGuideRuler and
 * DragPictureStep write through their arguments (the grabbed line, the new rectangle); the other
 * public functions just return values.
 */
#include "builder/CanvasDrags.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "builder/TBuilderState.h"

namespace qrvs::builder {

namespace {

constexpr std::int32_t kLeastPictureHeight = 8;           // [pixels]
constexpr std::int32_t kGreatestPictureHeight = 1 << 20;  // [pixels]

bool In(const platform::Rect& r, platform::Point p) {
  return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom;
}

std::int32_t Near(double x) { return static_cast<std::int32_t>(std::lround(x)); }

}  // namespace

TPositionInputs PositionInputsAt(const TBuilderState& state, platform::Point p) {
  TPositionInputs in;
  in.h = p.h;
  in.v = p.v;
  in.crossSection = state.view.drawRealLattice && state.view.xtalView == TXtalViewKind::kSection;
  in.scale = state.xSection.angstromPerPixel;
  in.originH = state.xSection.leftColumn;
  in.originV = state.xSection.centreRow;
  in.yRes = state.geometry.yRes;
  in.tool = state.view.currentTool;
  return in;
}

// The division truncates: with an interval of 30 ticks the limit is 7, so gaps of 0 to 6 ticks are
// repeats and 7 is not.
bool IsQuickRepeat(std::uint32_t pressTicks, std::uint32_t lastTicks, std::uint32_t doubleClickTicks) {
  // Unsigned: a clock that wrapped still gives the true gap.
  return pressTicks - lastTicks < doubleClickTicks / 4;
}

bool InGuideRuler(TGuideRuler& ruler, const platform::Rect& area, platform::Point p) {
  if (!ruler.visible) return false;
  const std::int32_t cx = area.left + area.Width() / 2 + ruler.h;
  const std::int32_t cy = area.top + area.Height() / 2 + ruler.v;
  // Testing the vertical line first settles the crossing, where both lines match. On a miss
  // lastGrabbed keeps its earlier value.
  if (std::abs(p.h - cx) <= 3) {
    ruler.lastGrabbed = 0;
    return true;
  }
  if (std::abs(p.v - cy) <= 3) {
    ruler.lastGrabbed = 1;
    return true;
  }
  return false;
}

TPictureGrip PictureGripAt(const platform::Rect& r, platform::Point p) {
  if (In(platform::MakeRect(r.left, r.top, r.left + 8, r.top + 8), p)) return TPictureGrip::kTopLeft;
  if (In(platform::MakeRect(r.right - 8, r.bottom - 4, r.right, r.bottom), p)) return TPictureGrip::kBottomRight;
  if (In(platform::MakeRect(r.left, r.bottom - 8, r.left + 8, r.bottom), p)) return TPictureGrip::kBottomLeft;
  if (In(platform::MakeRect(r.right - 8, r.top, r.right, r.top + 8), p)) return TPictureGrip::kTopRight;
  // A point outside the picture ends here too, so kMove does not prove that the picture was hit.
  return TPictureGrip::kMove;
}

bool DragPictureStep(TBackgroundPlacement& picture, TPictureGrip grip, std::int32_t cx, double aspect, std::int32_t dh,
                     std::int32_t dv) {
  platform::Rect& r = picture.rect;
  if (grip == TPictureGrip::kMove) {
    if (dh == 0 && dv == 0) return false;
    r = platform::MakeRect(r.left + dh, r.top + dv, r.right + dh, r.bottom + dv);
    return true;
  }
  // A zero component counts as negative. Step (3, -5) gives d = 5, sh = 5, sv = -5; these opposite
  // signs suit the top-right and bottom-left grips, while the other two refuse the step.
  const std::int32_t d = std::max(std::abs(dh), std::abs(dv));
  const std::int32_t sh = dh > 0 ? d : -d, sv = dv > 0 ? d : -d;
  const bool diagonal = grip == TPictureGrip::kTopLeft || grip == TPictureGrip::kBottomRight;
  if (d == 0 || (diagonal ? sh != sv : sh != -sv)) return false;
  const bool topHandle = grip == TPictureGrip::kTopLeft || grip == TPictureGrip::kTopRight;
  std::int32_t top = r.top, bottom = r.bottom;
  if (topHandle) {
    top += sv;
    bottom -= sv;
  } else {
    bottom += sv;
    top -= sv;
  }
  // Pulled inwards past its middle the picture would turn over: it keeps a few rows, about its
  // middle, and it grows no further than the canvas's coordinates reach.
  const std::int32_t height = bottom - top;
  if (height < kLeastPictureHeight || height > kGreatestPictureHeight) {
    // Rows 100 to 110 pulled in by 4 would leave a height of 2; it becomes 8 about the middle row
    // 105, giving 101 to 109.
    const std::int32_t h = std::clamp(height, kLeastPictureHeight, kGreatestPictureHeight);
    const std::int32_t middle = r.top + (r.bottom - r.top) / 2;
    top = middle - h / 2;
    bottom = top + h;
  }
  // The width is derived afresh from the final height, not from the old width, so rounding does
  // not build up over many steps. It must come after the clamp or the aspect ratio would be lost
  // there.
  const std::int32_t width = std::max(1, Near(aspect * (bottom - top)));
  const std::int32_t left = Near(cx - width / 2.0);
  const platform::Rect scaled = platform::MakeRect(left, top, left + width, bottom);
  if (scaled == r) return false;
  r = scaled;
  return true;
}

double MagnifyFactor(bool shift, bool option) {
  if (option) return shift ? 0.5 : 1.0 / 1.1;
  return shift ? 2.0 : 1.1;
}

platform::Point GrownCanvasSize(std::int32_t width, std::int32_t height, std::int32_t dh, std::int32_t dv,
                                const platform::Rect& screen) {
  constexpr std::int32_t kLeast = 80;
  std::int32_t w = std::max(kLeast, width + dh), h = std::max(kLeast, height + dv);
  if (!screen.IsEmpty()) {
    // The upper bound is itself raised to kLeast, so the minimum wins on a tiny screen: a bottom
    // edge of 90 would allow 70, but 80 is used.
    w = std::min(w, std::max(kLeast, screen.right));
    h = std::min(h, std::max(kLeast, screen.bottom - 20));
  }
  return {w, h};
}

platform::Rect CentredPicture(const platform::Rect& frame, std::int32_t w, std::int32_t h) {
  // Halving the right and bottom edges finds the frame's middle because the frame starts at the
  // origin. For w = 300 and frame.right = 101 the shift is 150 - 50 = 100.
  const std::int32_t dh = w / 2 - frame.right / 2, dv = h / 2 - frame.bottom / 2;
  return platform::MakeRect(frame.left + dh, frame.top + dv, frame.right + dh, frame.bottom + dv);
}

}  // namespace qrvs::builder
