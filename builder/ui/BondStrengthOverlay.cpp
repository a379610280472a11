#include "builder/ui/BondStrengthOverlay.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <tuple>
#include <string>

#include "builder/TBuilderState.h"
#include "builder/ui/ViewWindow.h"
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
  bool inUse = false;
  for (const BondStrengthRec& rule : state.bondStrengthData) inUse = inUse || rule.InUse();
  if (!inUse) {  // nothing evaluated, nothing drawn
    state.bondStrengthsVisible = false;
    return {};
  }
  TViewWindowPainter painter(port, state, state.CurrentXtal());
  auto results = EvaluateBondStrengths(state, candidates, atom);
  DrawScreenObjects(state, painter);
  DrawBondStrengthResults(state, painter, results);
  return results;
}

}  // namespace

namespace {

// Texts of the overlay placed so that none covers another: a text goes where it is wanted, or,
// when that place is taken, a line lower or higher, up to three lines away (else where wanted).
class TLabelPlacer {
public:
  platform::Point Place(platform::Point wanted, int width) {
    constexpr int kLine = kOverlayTextSize + 2, kTries = 3;
    for (const int step : {0, 1, -1, 2, -2, kTries, -kTries}) {
      const platform::Point at{wanted.h, wanted.v + step * kLine};
      const platform::Rect box = platform::MakeRect(at.h, at.v - kOverlayTextSize, at.h + width, at.v + 2);
      if (std::none_of(mPlaced.begin(), mPlaced.end(), [&](const platform::Rect& r) { return Overlap(r, box); })) {
        mPlaced.push_back(box);
        return at;
      }
    }
    mPlaced.push_back(platform::MakeRect(wanted.h, wanted.v - kOverlayTextSize, wanted.h + width, wanted.v + 2));
    return wanted;
  }

private:
  static bool Overlap(const platform::Rect& a, const platform::Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  }
  std::vector<platform::Rect> mPlaced;
};

void PlacedText(TViewWindowPainter& painter, TLabelPlacer& placer, const std::string& text, platform::Point wanted,
                platform::RGBColor color, bool centred) {
  const int w = painter.TextWidth(text, kOverlayTextSize, platform::kPlainText);
  if (centred) wanted.h -= w / 2;
  painter.Text(text, placer.Place(wanted, w), kOverlayTextSize, platform::kPlainText, color);
}

}  // namespace

void DrawBondStrengthResults(const TBuilderState& state, TViewWindowPainter& painter,
                             const std::vector<TCentralAtomValence>& results) {
  const std::int32_t rows = state.geometry.yRes;
  TLabelPlacer placer;
  // A bond between two central atoms of one rule is drawn and labelled once.
  std::set<std::tuple<int, std::int32_t, std::int32_t>> drawn;
  for (const TCentralAtomValence& central : results) {
    const ScreenAtomRec& c = state.screenAtoms[static_cast<std::size_t>(central.atom)];
    const std::int32_t xi = c.sx, yi = rows - c.sy - 1;
    for (const TRuleSum& sum : central.rules) {
      const BondStrengthRec& rule = state.bondStrengthData[static_cast<std::size_t>(sum.rule)];
      for (const TValenceBond& bond : sum.bonds) {
        if (!bond.inside ||
            !drawn.emplace(sum.rule, std::min(central.atom, bond.neighbour), std::max(central.atom, bond.neighbour))
                 .second)
          continue;
        const ScreenAtomRec& n = state.screenAtoms[static_cast<std::size_t>(bond.neighbour)];
        const platform::Point middle{(xi + n.sx) / 2, (yi + rows - n.sy - 1) / 2};
        if (rule.drawLines) painter.Line(c.sx, c.sy, n.sx, n.sy);
        if (rule.showValences)
          PlacedText(painter, placer, platform::FormatText("s=%5.3f", bond.valence), middle, platform::kBlack, true);
        if (rule.showLengths)
          PlacedText(painter, placer,
                     rule.showInPlaneLengths ? platform::FormatText("d=%5.3f(%5.3f)", bond.length, bond.inPlaneLength)
                                             : platform::FormatText("d=%5.3f", bond.length),
                     {middle.h, middle.v + 10}, platform::kBlack, true);
      }
      if (!sum.writeSum) continue;
      const std::string text = platform::FormatText("S=%5.3f", sum.sum);
      const platform::Point at{xi + c.radius / 2, yi - c.radius / 2};
      if (sum.marked) {
        // A full report stores the mark; after a move the atom keeps the state it has.
        ScreenAtomRec marked = c;
        if (c.state == 0) marked.state = 2;
        painter.Ball(marked);
      }
      PlacedText(painter, placer, text, at, sum.marked ? kMarkedText : platform::kBlack, false);
    }
  }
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
