// The canvas operations whose tools are still being written: each says so in the status line and
// changes nothing. Each owner's block goes when the owner's own definitions come in.

#include "builder/TBuilderState.h"
#include "builder/ui/CanvasTools.h"

namespace qrvs::builder {

namespace {

void NotYet(const TBuilderState& state, const char* what) { state.Status(std::string(what) + " is not built yet"); }

}  // namespace


}  // namespace qrvs::builder
