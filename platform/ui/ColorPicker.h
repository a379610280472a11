#pragma once
// The colour picker: a modal choice of one colour, starting from the colour given. A test installs
// a responder that answers in place of the person.

#include <functional>
#include <optional>
#include <string>

#include "platform/Geometry.h"

namespace platform {

// The colour chosen, or nothing when the user cancelled (or no one can be asked: a display-less
// run without a responder). `where` is the screen point the picker opens near.
std::optional<RGBColor> PickColor(const std::string& prompt, RGBColor initial, Point where);

using ColorPickerResponder = std::function<std::optional<RGBColor>(const std::string& prompt,
                                                                   RGBColor initial)>;
// Installs a responder (empty to remove it) and returns the previous one.
ColorPickerResponder InstallColorPickerResponder(ColorPickerResponder responder);

}  // namespace platform
