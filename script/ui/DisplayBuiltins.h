#pragma once
// The built-ins that set how images are shown: tables, window size and position, selections,
// display kind, limits, palette, logarithmic scale, magnification and survey mode, and the
// choice of two shown images. InstallDisplayBuiltins binds them to their rows.

namespace qrvs::script_ui {

void InstallDisplayBuiltins();

}  // namespace qrvs::script_ui
