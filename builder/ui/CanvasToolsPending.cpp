// The canvas operations whose tools are still being written: each says so in the status line and
// changes nothing. Each owner's block goes when the owner's own definitions come in.

#include "builder/TBuilderState.h"
#include "builder/ui/CanvasTools.h"

namespace qrvs::builder {

namespace {

void NotYet(const TBuilderState& state, const char* what) { state.Status(std::string(what) + " is not built yet"); }

}  // namespace


// pending: tools
void SelectTool(TBuilderState& state, std::int32_t) { NotYet(state, "The tools window"); }
// end pending: tools

}  // namespace qrvs::builder
