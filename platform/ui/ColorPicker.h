#pragma once
// The system colour picker. A test installs a responder that answers every request (a colour,
// or nothing for Cancel) without showing a dialog; on a run without a display and without a
// responder the picker counts as cancelled.

#include "platform/Geometry.h"

#include <functional>
#include <optional>
#include <string>

namespace platform {

struct TColorRequest {
  std::string prompt;
  RGBColor start;
  Point where;  // the dialog's top-left in global coordinates
};

using ColorResponder = std::function<std::optional<RGBColor>(const TColorRequest&)>;

// Installs a responder (empty to remove it) and returns the previous one.
ColorResponder InstallColorResponder(ColorResponder responder);

// The colour chosen, or nothing when the user cancelled.
std::optional<RGBColor> PickColor(const TColorRequest& request);

}  // namespace platform
