#pragma once
// Refine ▸ Refine Structure ('rfst'): the annealing settings, then the annealing of the atoms of
// the refinement list against the experimental image on a private copy of the simulation, shown
// in the progress window; at its end the refined structure may be saved as a new structure file,
// which then opens as the document. The document and its simulation stay as they were.

#include <filesystem>
#include <optional>

class TRefinementSimulation;

void CompareAndRefine();
// Asks for the file and writes the refined structure there (a new file replaces an old one whole);
// the file, or nothing when cancelled or not written (said).
std::optional<std::filesystem::path> SaveRefinedStructure(const TRefinementSimulation& refinement);

void InstallStructureRefinementCommand();
