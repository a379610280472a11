#pragma once
// Connects the simulation's calculation commands and simulated images to the windows: the
// parameter dialogs of the weak-phase-object, frozen-phonon, incoherent-sum and integrated-
// diffraction commands and of the display options, the display window on which results are
// placed, the drawing of the atom overlay, and the progress dialog of long parallel runs. The
// program calls it once at start-up.

void InstallSimulationCalculationWindows();
