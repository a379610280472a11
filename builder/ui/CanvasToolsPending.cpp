// The canvas operations whose tools are still being written: each says so in the status line and
// changes nothing. Each owner's block goes when the owner's own definitions come in.

#include "builder/TBuilderState.h"
#include "builder/ui/CanvasTools.h"

namespace qrvs::builder {

namespace {

void NotYet(const TBuilderState& state, const char* what) { state.Status(std::string(what) + " is not built yet"); }

}  // namespace

// pending: measure
void MeasureDistance(TBuilderState& state, TViewWindow&, platform::Point) { NotYet(state, "The distance tool"); }
void MeasureAngle(TBuilderState& state, TViewWindow&, platform::Point) { NotYet(state, "The angle tool"); }
void MeasurePlane(TBuilderState& state, TViewWindow&, platform::Point) { NotYet(state, "The plane tool"); }
void DisplayIFCoordinates(TBuilderState& state, TViewWindow&, platform::Point) {
  NotYet(state, "The interface-coordinate read-out");
}
void DisplayAtomStatistics(TBuilderState& state, TViewWindow&, platform::Point) {
  NotYet(state, "The atom-statistics read-out");
}
void MoveAtom(TBuilderState& state, TViewWindow&, platform::Point) { NotYet(state, "The move-atom tool"); }
void AddAtom(TBuilderState& state, TViewWindow&, platform::Point) { NotYet(state, "The add-atom tool"); }
void DeleteAtom(TBuilderState& state, TViewWindow&, platform::Point) { NotYet(state, "The delete-atom tool"); }
// end pending: measure

// pending: tools
void SelectTool(TBuilderState& state, std::int32_t) { NotYet(state, "The tools window"); }
// end pending: tools

}  // namespace qrvs::builder
