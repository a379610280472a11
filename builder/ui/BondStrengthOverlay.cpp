#include "builder/ui/BondStrengthOverlay.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <tuple>
#include <string>

#include "builder/TBuilderState.h"
#include "builder/ui/ViewWindow.h"
#include "builder/ui/RecipLatticeDrawing.h"
#include "builder/ui/ScreenRedraw.h"
#include "builder/ui/ViewWindowPainter.h"
#include "platform/FormatText.h"
#include "platform/ui/Port.h"

namespace qrvs::builder {
namespace {

constexpr int kOverlayTextSize = 9;
// The grey of the marked sums: entry 250 of the builder's grey ramp, 1 − 8/13 of white.
constexpr platform::RGBColor kMarkedText{25206, 25206, 25206};

std::vector<TCentralAtomValence> EvaluateAndDraw(TBuilderState& state, platform::TPort& port,
                                                 TBondStrengthCandidates candidates, std::int32_t atom) {
  // Nothing evaluated, nothing drawn, without a rule or over a view without atoms (a
  // reciprocal-lattice pattern alone, the matrix/precipitate pattern), which is left as it is.
  const TViewState& v = state.view;
  const bool atomsShown =
      v.drawRealLattice && v.currentView != TViewKind::kNothing && v.currentView != TViewKind::kMatrixPrecipitate;
  if (!AnyRuleInUse(state.bondStrengthData) || !atomsShown) {
    state.bondStrengthsVisible = false;
    return {};
  }
  TViewWindowPainter painter(port, state, state.CurrentXtal());
  auto results = EvaluateBondStrengths(state, candidates, atom);
  DrawScreenObjects(state, painter);
  DrawCanvasLattices(state, port);  // a pattern drawn over the atoms stays
  DrawBondStrengthResults(state, painter, results);
  return results;
}

}  // namespace

namespace {

// Texts of the overlay placed so that none covers another: a text goes where it is wanted, or,
// when that place is taken, on the nearest free line below or above it, up to six lines away.
class TLabelPlacer {
public:
  // Texts placed by Place stay within `bounds`.
  explicit TLabelPlacer(const platform::Rect& bounds) : mBounds(bounds) {}
  // The baseline start of the text, or nothing when every place tried is taken or out of bounds.
  // `left` is where the text would start on the other side of its point (its end at the point).
  std::optional<platform::Point> Place(platform::Point wanted, int width, std::optional<std::int32_t> left = {}) {
    constexpr int kLine = kOverlayTextSize + 2, kMostLines = 6;
    for (int lines = 0; lines <= kMostLines; ++lines)
      for (const int step : {lines, -lines})
        for (const std::int32_t h : {wanted.h, left.value_or(wanted.h)}) {
          const platform::Point at{h, wanted.v + step * kLine};
          const platform::Rect box = Box(at, width);
          if (Within(box) && std::none_of(mPlaced.begin(), mPlaced.end(), [&](const platform::Rect& r) { return Overlap(r, box); })) {
            mPlaced.push_back(box);
            return at;
          }
        }
    return std::nullopt;
  }
  // Where wanted, whatever it covers.
  platform::Point Force(platform::Point wanted, int width) {
    mPlaced.push_back(Box(wanted, width));
    return wanted;
  }
  const std::vector<platform::Rect>& Placed() const { return mPlaced; }

private:
  // The box of a text whose baseline starts at `at`.
  static platform::Rect Box(platform::Point at, int width) {
    return platform::MakeRect(at.h, at.v - kOverlayTextSize, at.h + width, at.v + 2);
  }
  static bool Overlap(const platform::Rect& a, const platform::Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  }
  bool Within(const platform::Rect& box) const {
    return box.left >= mBounds.left && box.right <= mBounds.right && box.top >= mBounds.top &&
           box.bottom <= mBounds.bottom;
  }
  platform::Rect mBounds;
  std::vector<platform::Rect> mPlaced;
};

// Where the overlay's texts may go: inside a section's frame, or on the drawing area.
platform::Rect LabelBounds(const TBuilderState& state) {
  const std::int32_t rows = state.geometry.yRes;
  if (state.view.ShowsSections()) {
    const TXSection& x = state.xSection;
    return platform::MakeRect(x.left, rows - 1 - x.top, x.right, rows - 1 - x.bottom);
  }
  return platform::MakeRect(0, 0, state.geometry.xRes, rows);
}

// A text of the overlay: a sum is always written (where wanted when no free place is near), a
// bond's label only where it covers no other text.
void PlacedText(TViewWindowPainter& painter, TLabelPlacer& placer, const std::string& text, platform::Point wanted,
                platform::RGBColor color, bool bondLabel, std::int32_t leftGap = 0) {
  const int w = painter.TextWidth(text, kOverlayTextSize, platform::kPlainText);
  if (bondLabel) wanted.h -= w / 2;
  // A sum may also stand to the left of its atom.
  std::optional<platform::Point> at =
      bondLabel ? placer.Place(wanted, w) : placer.Place(wanted, w, wanted.h - w - 2 * leftGap);
  if (!at && !bondLabel) at = placer.Force(wanted, w);
  if (at) painter.Text(text, *at, kOverlayTextSize, platform::kPlainText, color);
}

// The bonds drawn and labelled: each bond between two central atoms of one rule once.
struct TOverlayBond {
  const BondStrengthRec* rule;
  const ScreenAtomRec* from;
  const ScreenAtomRec* to;
  const TValenceBond* bond;
};

std::vector<TOverlayBond> BondsToDraw(const TBuilderState& state, const std::vector<TCentralAtomValence>& results) {
  std::vector<TOverlayBond> bonds;
  std::set<std::tuple<int, std::int32_t, std::int32_t>> seen;
  for (const TCentralAtomValence& central : results)
    for (const TRuleSum& sum : central.rules)
      for (const TValenceBond& bond : sum.bonds)
        if (bond.inside &&
            seen.emplace(sum.rule, std::min(central.atom, bond.neighbour), std::max(central.atom, bond.neighbour))
                .second)
          bonds.push_back({&state.bondStrengthData[static_cast<std::size_t>(sum.rule)],
                           &state.screenAtoms[static_cast<std::size_t>(central.atom)],
                           &state.screenAtoms[static_cast<std::size_t>(bond.neighbour)], &bond});
  return bonds;
}

}  // namespace

std::vector<platform::Rect> DrawBondStrengthResults(const TBuilderState& state, TViewWindowPainter& painter,
                                                    const std::vector<TCentralAtomValence>& results) {
  const std::int32_t rows = state.geometry.yRes;
  const std::vector<TOverlayBond> bonds = BondsToDraw(state, results);
  // The lines and the marked atoms first, the sums over them, then the bonds' labels where
  // there is room.
  for (const TOverlayBond& b : bonds)
    if (b.rule->drawLines) painter.Line(b.from->sx, b.from->sy, b.to->sx, b.to->sy);
  for (const TCentralAtomValence& central : results) {
    const ScreenAtomRec& c = state.screenAtoms[static_cast<std::size_t>(central.atom)];
    // A full report stores the mark; after a move the atom keeps the state it has.
    ScreenAtomRec marked = c;
    if (c.state == 0) marked.state = 2;
    for (const TRuleSum& sum : central.rules)
      if (sum.writeSum && sum.marked) painter.Ball(marked);
  }
  TLabelPlacer placer(LabelBounds(state));
  for (const TCentralAtomValence& central : results) {
    const ScreenAtomRec& c = state.screenAtoms[static_cast<std::size_t>(central.atom)];
    const platform::Point at{c.sx + c.radius / 2, rows - c.sy - 1 - c.radius / 2};
    for (const TRuleSum& sum : central.rules)
      if (sum.writeSum)
        PlacedText(painter, placer, platform::FormatText("S=%5.3f", sum.sum), at,
                   sum.marked ? kMarkedText : platform::kBlack, false, c.radius / 2);
  }
  for (const TOverlayBond& b : bonds) {
    const platform::Point middle{(b.from->sx + b.to->sx) / 2, (rows - b.from->sy - 1 + rows - b.to->sy - 1) / 2};
    if (b.rule->showValences)
      PlacedText(painter, placer, platform::FormatText("s=%5.3f", b.bond->valence), middle, platform::kBlack, true);
    if (b.rule->showLengths)
      PlacedText(painter, placer,
                 b.rule->showInPlaneLengths
                     ? platform::FormatText("d=%5.3f(%5.3f)", b.bond->length, b.bond->inPlaneLength)
                     : platform::FormatText("d=%5.3f", b.bond->length),
                 {middle.h, middle.v + 10}, platform::kBlack, true);
  }
  return placer.Placed();
}

std::vector<TCentralAtomValence> ReportBondStrengths(TBuilderState& state, TViewWindow& window) {
  auto results = EvaluateAndDraw(state, window.OffscreenPort(), TBondStrengthCandidates::kAll, -1);
  window.CopyToWindow();
  return results;
}

std::vector<TCentralAtomValence> ChangeBondStrengths(TBuilderState& state, TViewWindow& window, std::int32_t atom) {
  auto results = EvaluateAndDraw(state, window.OffscreenPort(),
                                 atom < 0 ? TBondStrengthCandidates::kSelected : TBondStrengthCandidates::kOne, atom);
  window.CopyToWindow();
  return results;
}

std::vector<TCentralAtomValence> PrintBondStrengths(TBuilderState& state, platform::TPort& port) {
  return EvaluateAndDraw(state, port, TBondStrengthCandidates::kAll, -1);
}

}  // namespace qrvs::builder
