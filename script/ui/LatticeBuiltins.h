#pragma once
// The lattice, background and circle built-ins: the lattice of an image's window read and refined
// against its peaks, background ramps fitted and removed, and circles fitted to points.
// InstallLatticeBuiltins binds them at start-up.

namespace qrvs::script_ui {

void InstallLatticeBuiltins();

}  // namespace qrvs::script_ui
