#pragma once
// The peak-fit built-ins: a peak model fitted to every peak of a window's list (Gaussians,
// exponentials, parabolas, cones, cosines, rings, pairs) or to the pixels about one position,
// the result as a table image, shown in a table, logged or saved, and the window's list replaced
// by the fitted peaks. InstallPeakFitBuiltins binds them at start-up.

namespace qrvs::script_ui {

void InstallPeakFitBuiltins();

}  // namespace qrvs::script_ui
