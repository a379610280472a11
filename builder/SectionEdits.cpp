/*
 * Rescales the section views and cuts atoms out of them by region, working on the state's own
 * screen atoms. A zoom first brings the magnification into a range computed from canvas and box,
 * then has the atoms' pixel positions and radii recalculated from it. A cut keeps the list's
 * length and order and marks atoms through their occupancy, so the indices it returns stay valid.
 * The precipitate combines two such cuts, one for each crystal, after its checks have passed.
 */
#include "builder/SectionEdits.h"

#include <algorithm>
#include <cmath>

#include "builder/ScreenAtoms.h"
#include "builder/TBuilderState.h"

namespace qrvs::builder {

namespace {

constexpr float kFrameLimit = 1 << 20;          // [pixels]
constexpr float kSmallestMagnification = 0.001f;  // of the fitted scale

// The screen atom's centre in the window's top-down coordinates.
platform::Point Centre(const TBuilderState& state, const ScreenAtomRec& a) {
  // With yRes = 600, sy = 0 becomes row 599 and sy = 599 becomes row 0.
  return {a.sx, state.geometry.yRes - a.sy - 1};
}

// The crystal is matched by address, so a copy of it would match no atom. Without a region test
// nothing is removed, even when the outside is to be cleared.
std::vector<std::int32_t> ClearAtoms(TBuilderState& state, const TCanvasRegion& region, const Xtal& crystal, bool inside) {
  std::vector<std::int32_t> removed;
  if (!region.contains) return removed;
  for (std::size_t i = 0; i < state.screenAtoms.size(); ++i) {
    ScreenAtomRec& a = state.screenAtoms[i];
    // Skipping atoms already removed matters: marking one twice would bring its occupancy back.
    if (a.crystal != &crystal || !(a.occupancy > 0)) continue;
    if (region.contains(Centre(state, a)) != inside) continue;
    a.occupancy = RemovedOccupancy(a.occupancy);
    removed.push_back(static_cast<std::int32_t>(i));
  }
  if (!removed.empty()) state.ScreenAtomsChanged();
  return removed;
}

}  // namespace

bool IsSectionView(const TBuilderState& state) { return state.view.ShowsSections(); }

TMagnificationRange MagnificationRange(const TBuilderState& state, float width, float height) {
  const TXSection fitted = XSectionScale(width, height, state.geometry.xRes, state.geometry.yRes, 1.0f);
  // Pixels per Å at magnification 1, so width * p is the fitted field in pixels. A box of 100 ×
  // 100 Å on 1000 × 1000 pixels gives p = 9 and xRoom = (1048575 − 500) · 2 / 900 ≈ 2329.
  const float p = 1.0f / fitted.angstromPerPixel;
  // The frame's farthest edge from 0 is the centre plus half the field.
  const float xRoom = (kFrameLimit - 1 - static_cast<float>(state.geometry.xRes / 2)) * 2 / (width * p);
  const float yRoom = (kFrameLimit - 1 - static_cast<float>(state.geometry.yRes / 2)) * 2 / (height * p);
  TMagnificationRange range;
  range.low = kSmallestMagnification;
  // Keeps high from falling below low, which std::clamp requires.
  range.high = std::max(range.low, std::min(xRoom, yRoom));
  return range;
}

bool DoZoomCrystal(TBuilderState& state, const std::function<void()>& deleteLineAnnotations) {
  if (!IsSectionView(state)) return false;
  const bool interface = state.view.currentView == TViewKind::kInterface;
  const float width = interface ? state.interfaceSettings.width : state.view.fieldOfViewX;
  const float height = interface ? state.interfaceSettings.height : state.view.fieldOfViewY;
  // Written as a negation so that NaN is refused too.
  if (!(width > 0) || !(height > 0)) return false;
  const TMagnificationRange range = MagnificationRange(state, width, height);
  float& m = state.view.magnification;
  // std::clamp would let NaN through, hence the test for a finite value first.
  m = std::isfinite(m) ? std::clamp(m, range.low, range.high) : 1.0f;
  // Places and radii from the view-frame positions and the element radii: no drift from earlier
  // zooms.
  RecalculateScreenAtoms(state);
  if (deleteLineAnnotations) deleteLineAnnotations();
  return true;
}

// Its own inverse up to float rounding: 1 becomes −1000, and −1000 becomes 1 again.
float RemovedOccupancy(float q) { return -999.0f - q; }

std::vector<std::int32_t> ClearAtomsInRegion(TBuilderState& state, const TCanvasRegion& region, const Xtal& crystal) {
  return ClearAtoms(state, region, crystal, true);
}

std::vector<std::int32_t> ClearAtomsNotInRegion(TBuilderState& state, const TCanvasRegion& region, const Xtal& crystal) {
  return ClearAtoms(state, region, crystal, false);
}

TPrecipitateResult CreatePrecipitate(TBuilderState& state, const TCanvasRegion* region) {
  TPrecipitateResult result;
  if (!(state.view.ShowsInterface(TXtalViewKind::kLattices))) {
    state.PutMessage("A precipitate is cut out of the overlapping lattices: draw them first");
    return result;
  }
  if (region == nullptr || !region->contains) {
    state.PutMessage("No Selection Made");
    return result;
  }
  const platform::Rect& r = region->bounds;
  // right and bottom may equal the canvas size. All checks come before the first cut, so a refusal
  // leaves the atoms as they were.
  if (r.left < 0 || r.top < 0 || r.right > state.geometry.xRes || r.bottom > state.geometry.yRes) {
    state.PutMessage("Region must be entirely within the window");
    return result;
  }
  const Xtal& a = state.Slot(TCrystalId::A).xtal;
  const Xtal& b = state.Slot(TCrystalId::B).xtal;
  const Xtal& host = state.precipitateA ? b : a;
  const Xtal& precipitate = state.precipitateA ? a : b;
  result.hostRemoved = ClearAtomsInRegion(state, *region, host);
  result.precipitateRemoved = ClearAtomsNotInRegion(state, *region, precipitate);
  // The cuts changed occupancies, so the drawn cell's atoms are collected again, after both.
  if (state.view.ucellDefined) SetUCellAtoms(state);
  result.done = true;
  return result;
}

}  // namespace qrvs::builder
