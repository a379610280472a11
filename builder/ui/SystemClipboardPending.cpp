// Stands in for the system clipboard's import until its exchange is built: nothing is imported.

#include "builder/ui/SystemClipboard.h"

namespace qrvs::builder {

bool WriteScrapToClip(TBuilderState&, TBuilderCanvas&) { return false; }

}  // namespace qrvs::builder
