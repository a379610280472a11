#pragma once
// The structure file a refinement leaves: the document's own file text with the structure
// replaced by the refined one, written in P1 in the specimen's cell looking along [001] (every
// atom of the specimen with its refined position, thermal parameter and occupancy).

#include <string>
#include <string_view>

class TSimulation;

// `documentText` is the document's structure file text (as the structure-file writer makes it);
// the result keeps its microscope, thickness, defocus, slicing and optional lines. Empty when the
// text does not have the writer's layout.
std::string RefinedStructureText(std::string_view documentText, const TSimulation& refined);
