#pragma once
// The Refine menu's image-matching commands: loading the experimental image ('lxim') and the
// standard-deviation image ('lsdi'), and the comparisons of the experimental image with the
// simulated images ('comp') and exit waves ('cxwa', 'cxwp'; 'cxwc' stays disabled), whose
// results open in a result table.

#include "refinement/ImageMatchingInput.h"

class CResultTable;
class TImage;

void LoadExperimentalImage();
void LoadStandardDeviationImage();
void CompareWithSimulation();
void CompareExitWaveWithSimulation(ExitWaveMode mode);
// The result table of a result image (one row per thickness, one column per defocus or a single
// column for exit waves), titled and labelled for the current method, shown.
CResultTable* ShowImageMatchingResult(const TImage& result, bool exitWaves);

// True while a document is open and an experimental image is installed.
bool CanCompareWithSimulation();

// Installs the commands; the comparisons are enabled by CanCompareWithSimulation.
void InstallImageMatchingCommands();
