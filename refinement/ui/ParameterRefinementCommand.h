#pragma once
// Refine ▸ Refinement Parameters… ('rfpr'): the fitting-parameter dialog, then the annealing of
// the chosen imaging parameters against the experimental image on a private copy of the
// simulation, shown in the progress window; at its end the structure with the refined parameters
// may be saved as a new structure file, which then opens as the document. The document and its
// simulation stay as they were.

#include <filesystem>
#include <optional>
#include <string>

class TCrystal;
class TMicroscope;
class TRefinementSimulation;
class TSpecimen;

void CompareAndRefineParameters();
// The document's structure file text with the refinement's thickness, defocus, tilt and
// microscope parameters (the document's own objects are left as they were).
std::string RefinedParametersText(const TCrystal& crystal, TSpecimen& specimen, const TMicroscope& microscope,
                                  TRefinementSimulation& refinement);

void InstallParameterRefinementCommand();
