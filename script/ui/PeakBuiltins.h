#pragma once
// The peak built-ins: the peak lists of image and graph windows read, replaced, added to, thinned
// out, merged, saved and read from files, and the search for maxima and minima that fills them.
// InstallPeakBuiltins binds them at start-up.

#include <string>

namespace qrvs::script {
class TBuiltinCall;
class TVariable;
}  // namespace qrvs::script

namespace qrvs::script_ui {

void InstallPeakBuiltins();

// The variable the first argument names, which must hold an image or complex image: an
// expression, or a name of another type, is refused with the text.
script::TVariable& NamedImageVariable(script::TBuiltinCall& call, const std::string& text);

}  // namespace qrvs::script_ui
