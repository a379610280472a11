#pragma once
// The built-ins that need the program's windows: dialogs and keys, the front and named images,
// showing and closing images, graphs, histograms and the log window. InstallWindowBuiltins binds
// their handlers to the rows of the table at start-up.

namespace qrvs::script_ui {

void InstallWindowBuiltins();

}  // namespace qrvs::script_ui
