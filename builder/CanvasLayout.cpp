/*
 * Computes the canvas window's layout and keeps the element lists behind the atom window.
 * CreateCanvasControls fixes the thickness of the guide strips and hands over to SizeControls,
 * which can be run again at each new size; GraphicsClip then reads the resulting strips. The
 * element lists live in the builder state: zNum is rebuilt from crystals A and B, extraZNum holds
 * the additions, and AtomWindowRows joins them in that order.
 */
#include "builder/CanvasLayout.h"

#include <algorithm>

#include "builder/LayerBar.h"
#include "builder/TBuilderState.h"
#include "crystal/ElementData.h"

namespace qrvs::builder {

TCanvasControls CreateCanvasControls(std::int32_t w, std::int32_t h) {
  TCanvasControls c;
  c.layerBar = platform::MakeRect(0, h - kBottomStrip, 96, h);
  // SizeControls leaves the strips' left edges, the top and bottom of hGuide and the right edge of
  // vGuide alone, so the 6-pixel thickness set here survives later resizing.
  c.hGuide = platform::MakeRect(0, 0, w, 6);
  c.vGuide = platform::MakeRect(0, 5, 6, h - 16);
  return SizeControls(c, w, h);
}

TCanvasControls SizeControls(const TCanvasControls& controls, std::int32_t w, std::int32_t h) {
  TCanvasControls c = controls;
  const std::int32_t b = LayerBarWidth(w);
  c.layerBar = platform::MakeRect(0, h - kBottomStrip, b, h + 1);
  c.statusBar = platform::MakeRect(b, h - kBottomStrip, w - kBottomStrip, h + 1);
  c.hGuide.right = w + 1;
  // The vertical strip starts on the last row of the horizontal one, so this follows
  // hGuide.bottom; with a bottom of 6 the top is 5.
  c.vGuide.top = c.hGuide.bottom - 1;
  c.vGuide.bottom = h - 14;
  c.grow = platform::MakeRect(w - kBottomStrip, h - kBottomStrip, w, h);
  return c;
}

platform::Rect GraphicsClip(const platform::Rect& port, const TCanvasControls& controls, bool rulerVisible) {
  platform::Rect clip = port;
  clip.bottom -= kBottomStrip;
  if (rulerVisible) {
    // The strips start at 0, so their right and bottom edges equal their thickness and can be
    // added to the port's edges as insets.
    clip.left += controls.vGuide.right;
    clip.top += controls.hGuide.bottom;
  }
  return clip;
}

platform::Rect FitCanvasRect(platform::Rect r, const platform::Rect& screen) {
  // The size is taken before any move, because the trims below may shrink the rectangle. On a
  // screen 1000 wide, a saved window from 1200 to 1700 first moves to 500 to 1000 and is then
  // trimmed if needed.
  const std::int32_t width = r.Width(), height = r.Height();
  if (r.bottom < screen.top) r = platform::MakeRect(r.left, screen.top, r.left + width, screen.top + height);
  if (r.right < screen.left) r = platform::MakeRect(screen.left, r.top, screen.left + width, r.bottom);
  if (r.left > screen.right) r = platform::MakeRect(screen.right - width, r.top, screen.right, r.bottom);
  if (r.top > screen.bottom) r = platform::MakeRect(r.left, screen.bottom - height, r.right, screen.bottom);
  r.top = std::max(r.top, 40);
  r.left = std::max(r.left, 120);
  r.bottom = std::min(r.bottom, screen.bottom);
  r.right = std::min(r.right, screen.right);
  return r;
}

platform::Rect OffscreenRect(const platform::Rect& canvas, const platform::Rect& screen) {
  const auto area = [](const platform::Rect& r) {
    // Widening before the multiplication keeps large areas from overflowing 32 bits, and a
    // negative side counts as 0. Equal areas keep the canvas rectangle.
    return static_cast<std::int64_t>(std::max(r.Width(), 0)) * std::max(r.Height(), 0);
  };
  return area(screen) > area(canvas) ? screen : canvas;
}

std::vector<std::string> InfoLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    lines.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    // After a trailing line feed start equals the text's length, which substr accepts, giving the
    // final empty line. Empty text likewise gives one empty line.
    start = end + 1;
  }
  return lines;
}

platform::Point InfoLineOrigin(int k) { return {2, 20 + 12 * k}; }

TAtomWindowLayout AtomWindowLayout(std::int32_t w) {
  TAtomWindowLayout layout;
  layout.column = (w - 24) / 2 + 24;
  // The 1 taken off leaves a margin beside the ball. For w = 60 the column starts at 42, the
  // radius is at most 8 and the centre is 51, so the ball spans 43 to 59.
  layout.maxRadius = std::min(9, (w - layout.column) / 2 - 1);
  layout.ballCentre = (w + layout.column) / 2;
  return layout;
}

std::int32_t AtomBallRadius(float radius, std::int32_t maxRadius) {
  const float pixels = 4.0f * radius;
  // This test also comes before the cast, so a huge radius never reaches the integer conversion. A
  // radius of 1.6 gives 6.4 and is cut to 6.
  if (!(pixels < static_cast<float>(maxRadius))) return maxRadius;  // NaN too
  return std::max(0, static_cast<std::int32_t>(pixels));
}

void SetTypesOfAtoms(TBuilderState& state) {
  state.zNum.clear();
  for (const TCrystalId id : {TCrystalId::A, TCrystalId::B}) {
    const Xtal& x = state.Slot(id).xtal;
    if (!x.defined) continue;
    for (const AtomRec& atom : x.atoms) {
      const auto z = static_cast<std::int16_t>(atom.atomicNumber);
      if (std::find(state.zNum.begin(), state.zNum.end(), z) == state.zNum.end()) state.zNum.push_back(z);
    }
  }
}

void SetTypesOfOpenedAtoms(TBuilderState& state) {
  // The crystals' list must be fresh before the extras are filtered: an extra element that a
  // crystal now contains is dropped, which keeps it from getting two rows.
  SetTypesOfAtoms(state);
  const auto shown = [&state](std::int16_t z) {
    if (std::find(state.zNum.begin(), state.zNum.end(), z) != state.zNum.end()) return false;
    return std::any_of(state.screenAtoms.begin(), state.screenAtoms.end(),
                       [z](const ScreenAtomRec& a) { return a.occupancy > 0 && a.atomicNumber == z; });
  };
  std::vector<std::int16_t> kept;
  for (const std::int16_t z : state.extraZNum)
    if (shown(z)) kept.push_back(z);
  state.extraZNum = std::move(kept);
}

bool SetExtraAtoms(TBuilderState& state, const char* symbol) {
  const int z = atomno(symbol);
  if (z < 1) return false;
  const auto listed = [z](const std::vector<std::int16_t>& list) {
    return std::find(list.begin(), list.end(), z) != list.end();
  };
  // Checking both lists keeps an element from being added twice, whether it came from a crystal or
  // from an earlier addition.
  if (listed(state.zNum) || listed(state.extraZNum)) return false;
  state.extraZNum.push_back(static_cast<std::int16_t>(z));
  return true;
}

std::vector<std::int32_t> AtomWindowRows(const TBuilderState& state) {
  std::vector<std::int32_t> rows(state.zNum.begin(), state.zNum.end());
  rows.insert(rows.end(), state.extraZNum.begin(), state.extraZNum.end());
  return rows;
}

}  // namespace qrvs::builder
