#include "builder/ui/BondStrengthOverlay.h"

#include <cstdio>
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

void DrawBondStrengthResults(const TBuilderState& state, TViewWindowPainter& painter,
                             const std::vector<TCentralAtomValence>& results) {
  const std::int32_t rows = state.geometry.yRes;
  for (const TCentralAtomValence& central : results) {
    const ScreenAtomRec& c = state.screenAtoms[static_cast<std::size_t>(central.atom)];
    const std::int32_t xi = c.sx, yi = rows - c.sy - 1;
    for (const TRuleSum& sum : central.rules) {
      const BondStrengthRec& rule = state.bondStrengthData[static_cast<std::size_t>(sum.rule)];
      for (const TValenceBond& bond : sum.bonds) {
        if (!bond.inside) continue;
        const ScreenAtomRec& n = state.screenAtoms[static_cast<std::size_t>(bond.neighbour)];
        const std::int32_t xj = n.sx, yj = rows - n.sy - 1;
        if (rule.drawLines) painter.Line(c.sx, c.sy, n.sx, n.sy);
        if (rule.showValences) {
          const std::string text = platform::FormatText("s=%5.3f", bond.valence);
          const int w = painter.TextWidth(text, kOverlayTextSize, platform::kPlainText);
          painter.Text(text, {(xi + xj - w) / 2, (yi + yj) / 2}, kOverlayTextSize, platform::kPlainText,
                       platform::kBlack);
        }
        if (rule.showLengths) {
          const std::string text = rule.showInPlaneLengths ? platform::FormatText("d=%5.3f(%5.3f)", bond.length, bond.inPlaneLength)
                                                           : platform::FormatText("d=%5.3f", bond.length);
          const int w = painter.TextWidth(text, kOverlayTextSize, platform::kPlainText);
          painter.Text(text, {(xi + xj - w) / 2, (yi + yj) / 2 + 10}, kOverlayTextSize, platform::kPlainText,
                       platform::kBlack);
        }
      }
      if (!sum.writeSum) continue;
      const std::string text = platform::FormatText("S=%5.3f", sum.sum);
      const platform::Point at{xi + c.radius / 2, yi - c.radius / 2};
      if (sum.marked) {
        // A full report stores the mark; after a move the atom keeps the state it has.
        ScreenAtomRec marked = c;
        if (c.state == 0) marked.state = 2;
        painter.Ball(marked);
        painter.Text(text, at, kOverlayTextSize, platform::kPlainText, kMarkedText);
      } else {
        painter.Text(text, at, kOverlayTextSize, platform::kPlainText, platform::kBlack);
      }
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
