#pragma once
// The silicon specimen of the simulation benchmarks.

#include "multislice/TSimulationSpecimen.h"

// Silicon (diamond, a = 5.431 Å) cut along [110] and repeated na × nb times across the beam, two
// slices per repeat, g-max `gMax`, thicknesses a third, two thirds and all of `slices` slices.
TSimulationSpecimen SiliconSupercell(int na, int nb, float gMax, int slices);
