#pragma once
// The built-ins that add to a graph window a script has opened: further curves
// (addgraphtograph), the curves' colours (setgraphcolors) and circles (addcircletograph,
// addcirclestograph). The graph window is named by a variable that holds its data image, such
// as its window tag ("A3").

namespace qrvs::script_ui {

void InstallGraphBuiltins();

}  // namespace qrvs::script_ui
