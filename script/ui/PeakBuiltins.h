#pragma once
// The peak built-ins: the peak lists of image and graph windows read, replaced, added to, thinned
// out, merged, saved and read from files, and the search for maxima and minima that fills them.
// InstallPeakBuiltins binds them at start-up.

namespace qrvs::script_ui {

void InstallPeakBuiltins();

}  // namespace qrvs::script_ui
