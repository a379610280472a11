#pragma once
// The annotation built-ins: lines, arrows, boxes, ovals, filled circles and texts on the window of
// an image, found by their ids, counted, selected, moved and deleted. InstallAnnotationBuiltins
// binds them at start-up.

namespace qrvs::script_ui {

void InstallAnnotationBuiltins();

}  // namespace qrvs::script_ui
