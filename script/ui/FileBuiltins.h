#pragma once
// The file built-ins that need the program's windows: the open panel (openwithdialog), printing
// a shown image (printimage), and the panels the file built-ins without a name use.
// InstallFileBuiltins binds them at start-up.

namespace qrvs::script_ui {

void InstallFileBuiltins();

}  // namespace qrvs::script_ui
