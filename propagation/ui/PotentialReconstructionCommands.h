#pragma once
// Image > Reconstruct Potential ('RcnP'): a copy of the window's complex exit wave (cut to its
// selection) goes through the parameter dialog into the multislice fit; the potentials, exit
// waves, peak table and misfit progress open in new windows, and a "Current Potential" window
// follows the fit while it runs.

class TImageWindow;

void InstallPotentialReconstructionCommands();
void ReconstructPotential(TImageWindow* window);
