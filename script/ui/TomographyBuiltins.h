#pragma once
// The built-ins of the 3-D maxima of volumes: findmaxima on a volume, getpeakmotif,
// thresholdpeakswithmotif and analyzebackpropagatedexitwave. InstallTomographyBuiltins binds
// the last three at start-up; findmaxima hands its volume form to FindVolumeMaxima.

namespace qrvs::script {
class TBuiltinCall;
class TVariable;
}  // namespace qrvs::script

namespace qrvs::script_ui {

void InstallTomographyBuiltins();
// findmaxima(volume [, lower [, distance]]): the plane search; the result is a table of the
// maxima (one row per maximum: x, y, z, value); a shown volume takes the list.
bool FindVolumeMaxima(script::TBuiltinCall& call, script::TVariable& volume);

}  // namespace qrvs::script_ui
