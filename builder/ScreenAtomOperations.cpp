#include "builder/ScreenAtomOperations.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "builder/ScreenAtoms.h"
#include "builder/Selection.h"
#include "builder/TBuilderState.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/Rounding.h"
#include "platform/FormatText.h"

namespace qrvs::builder {

namespace {

constexpr std::uint32_t kLeftArrow = 28, kRightArrow = 29, kUpArrow = 30, kDownArrow = 31;
constexpr std::uint32_t kReturnKey = 13, kDeleteKey = 8;
// A ball farther than this behind the plane at its own place is covered by it [pixels].
constexpr double kBehindPlane = 3.0;
constexpr double kLightStep = 0.05;

bool RotatedCrystalView(const TBuilderState& state) { return state.view.ShowsCrystal(TXtalViewKind::kUnitCellBlock); }

// The length of one canvas pixel [Å]: the block view keeps its own scale.
float AngstromPerPixel(const TBuilderState& state) {
  return RotatedCrystalView(state) ? state.geometry.scale : state.xSection.angstromPerPixel;
}

// The arrow keys as steps along the canvas (v upward); false for any other key.
bool ArrowStep(std::uint32_t charCode, std::int32_t& dx, std::int32_t& dy) {
  switch (charCode) {
    case kLeftArrow: dx = -1, dy = 0; return true;
    case kRightArrow: dx = 1, dy = 0; return true;
    case kUpArrow: dx = 0, dy = 1; return true;
    case kDownArrow: dx = 0, dy = -1; return true;
    default: return false;
  }
}

// The atoms [from, to) of the current layer (occupancy ≥ 0) whose window point satisfies the test
// are selected, the others cleared unless `shift`; the count selected.
template <typename InRegion>
std::int32_t SelectAtomsWhere(TBuilderState& state, const InRegion& inRegion, bool shift, std::int32_t from,
                              std::int32_t to) {
  std::int32_t selected = 0;
  const std::int32_t rows = state.geometry.yRes;
  for (std::int32_t i = from; i < to; ++i) {
    ScreenAtomRec& a = state.screenAtoms[static_cast<std::size_t>(i)];
    if (!(a.occupancy >= 0)) continue;
    if (inRegion(platform::Point{a.sx, rows - a.sy - 1})) {
      a.state = 1;
      ++selected;
    } else if (!shift) {
      a.state = 0;
    }
  }
  return selected;
}

// Atoms a block of the selection on all cores.
constexpr long kSelectionBlock = 1 << 16;

// The same over the whole layer on all cores: each atom's state depends on its own centre alone.
template <typename InRegion>
std::int32_t SelectAtomsOnCores(TBuilderState& state, const InRegion& inRegion, bool shift) {
  const auto [first, last] = LayerRange(state);
  const long n = std::max(0, last - first + 1);
  std::vector<std::int32_t> counts(static_cast<std::size_t>(numeric::BlockCount(n, kSelectionBlock)), 0);
  numeric::ForEachBlock(n, kSelectionBlock, [&](long block, long from, long to) {
    counts[static_cast<std::size_t>(block)] = SelectAtomsWhere(state, inRegion, shift, first + static_cast<std::int32_t>(from),
                                                               first + static_cast<std::int32_t>(to));
  });
  std::int32_t selected = 0;
  for (const std::int32_t c : counts) selected += c;
  return selected;
}

}  // namespace

std::int32_t UpdateAtomicRadius(TBuilderState& state, int z) {
  if (z < 1 || z > kNumRadii) return 0;
  const bool block = RotatedCrystalView(state);
  const bool section = state.view.ShowsSections();
  if (!block && !section) return 0;
  // From the drawing radius itself, never from the rounded radius: repeated changes do not drift
  // and a radius rounded to 0 grows again.
  const float s = 1.0f / AngstromPerPixel(state);
  const float radius = state.covRad[static_cast<std::size_t>(z - 1)] * 0.5f * s;
  const TMatrix& m = state.geometry.xyzToScreen;
  const float d = state.view.amountPerspective * s;
  std::int32_t changed = 0;
  for (ScreenAtomRec& a : state.screenAtoms) {
    if ((ScreenAtomElement(state, a) & 0xFFFF) != z) continue;
    float r = radius;
    if (block && state.view.perspective && d > 0) r *= (a.rz * s + m.m[2][3] + d) / d;
    a.radius = static_cast<std::int32_t>(numeric::near(r));
    ++changed;
  }
  if (changed > 0) state.ScreenAtomsChanged();
  return changed;
}

TShiftResult ShiftAtoms(TBuilderState& state, std::int32_t dx, std::int32_t dy) {
  TShiftResult result;
  const float s = AngstromPerPixel(state);
  const auto [first, last] = LayerRange(state);
  const ScreenAtomRec* moved = nullptr;
  for (std::int32_t i = first; i <= last; ++i) {
    ScreenAtomRec& a = state.screenAtoms[static_cast<std::size_t>(i)];
    if (!(a.occupancy >= 0) || a.state != 1) continue;
    a.sx += dx, a.sy += dy;
    a.rx += static_cast<float>(dx) * s;
    a.ry += static_cast<float>(dy) * s;
    ++result.moved;
    moved = &a;
  }
  if (result.moved == 0) return result;
  state.ScreenAtomsChanged();
  const double ax = static_cast<double>(dx) * s, ay = static_cast<double>(dy) * s;
  // The pixel ∆y counts downward as the window's rows do; the Å ∆y upward as the view frame.
  if (result.moved == 1)
    result.text = platform::FormatText(
        "x,y: %dpx,%dpx (%.2f\u00C5,%.2f\u00C5), \u2206x,\u2206y: %dpx,%dpx (%.2f\u00C5,%.2f\u00C5)", moved->sx,
        moved->sy, static_cast<double>(moved->rx), static_cast<double>(moved->ry), dx, -dy, ax, ay);
  else
    result.text = platform::FormatText("\u2206x,\u2206y: %dpx,%dpx (%.2f\u00C5,%.2f\u00C5)", dx, -dy, ax, ay);
  state.Status(result.text);
  if (state.view.ucellDefined) SetUCellAtoms(state);
  return result;
}

std::int32_t SelectAtomsInRegion(TBuilderState& state, const std::function<bool(platform::Point)>& inRegion,
                                 bool shift) {
  const auto [first, last] = LayerRange(state);
  return SelectAtomsWhere(state, inRegion, shift, first, std::max(first, last + 1));
}

std::int32_t SelectAtomsInRegion(TBuilderState& state, const TSelectionArea& area, bool shift) {
  // A rectangle or an oval by its row's one stretch, without the search for the row's band.
  std::vector<TSelectionArea::TRowSpan> spans;
  if (area.RowSpans(spans)) {
    const std::int64_t top = area.Bounds().top;
    const auto height = static_cast<std::uint64_t>(spans.size());
    return SelectAtomsOnCores(
        state,
        [&](platform::Point p) {
          const auto row = static_cast<std::uint64_t>(p.v - top);
          if (row >= height) return false;
          const TSelectionArea::TRowSpan& span = spans[static_cast<std::size_t>(row)];
          return p.h >= span.left && p.h < span.right;
        },
        shift);
  }
  return SelectAtomsOnCores(
      state, [&area](platform::Point p) { return area.Contains(p); }, shift);
}

bool CoveredByPlane(const TBuilderState& state, const ScreenAtomRec& atom, const std::array<float, 3>& plane) {
  if (plane[0] == 0 && plane[1] == 0 && plane[2] == 0) return false;
  const float s = 1.0f / state.geometry.scale;
  const TMatrix& m = state.geometry.xyzToScreen;
  const double x = atom.rx * s + m.m[0][3], y = atom.ry * s + m.m[1][3], depth = atom.rz * s + m.m[2][3];
  const double planeDepth = plane[2] != 0 ? (1.0 - plane[0] * x - plane[1] * y) / plane[2] : -100000.0;
  return depth - planeDepth < -kBehindPlane;
}

TCanvasKey CanvasKeyAction(TCanvasTool tool, std::uint32_t charCode, bool option) {
  TCanvasKey key;
  const bool arrow = ArrowStep(charCode, key.dx, key.dy);
  if (tool == TCanvasTool::kLighting) {
    if (arrow) key.action = TCanvasKeyAction::kLight;
  } else if (tool == TCanvasTool::kRotate) {
    if (arrow) {
      // The view turns toward the arrow: up tips the top away, as a drag upward does.
      key.action = option ? TCanvasKeyAction::kAskRotationStep : TCanvasKeyAction::kRotate;
      key.dy = -key.dy;
    }
  } else if (arrow) {
    key.action = TCanvasKeyAction::kShiftAtoms;
  } else if (charCode == kReturnKey || charCode == kDeleteKey) {
    key.action = TCanvasKeyAction::kDeleteLines;
  }
  if (key.action == TCanvasKeyAction::kNone || key.action == TCanvasKeyAction::kDeleteLines) key.dx = key.dy = 0;
  return key;
}

void MoveLight(TBuilderState& state, std::int32_t dx, std::int32_t dy) {
  state.view.lightX = static_cast<float>(state.view.lightX + kLightStep * dx);
  state.view.lightY = static_cast<float>(state.view.lightY + kLightStep * dy);
}

}  // namespace qrvs::builder
