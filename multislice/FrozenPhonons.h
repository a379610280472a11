#pragma once
// Images averaged over configurations of thermally displaced atoms: each configuration runs a
// whole multislice calculation in memory, with new random displacements for every slice, forms
// the images of the focus and thickness series and adds their intensities; the sums are divided
// by the number of configurations at the end.
//
// Displacements follow the convention of the thermal parameter B (Å²): each atom moves in the
// projection plane by independent Gaussian components of variance B/8π² along x and y (B = 0 is
// taken as 0.5 Å²), so the mean over configurations of the potential is the potential whose
// scattering factors are damped by e^(−B s²), s = g/2.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "specimen/ProjectedPotential.h"

class TArray;
struct TSimulationSpecimen;

struct TFrozenPhononSettings {
  long configurations = 1;
  bool meanPotential = false;    // the modulus of the mean slice potential of each configuration
  bool slicePotentials = false;  // the slice potentials of each configuration (complex, volts)
  bool exitWaves = false;        // the exit waves of every output thickness of each configuration
  std::uint32_t seed = 0;        // 0: from the clock
  int maxThreads = 0;            // 0: one per core
  // How the potentials' structure-factor sums are formed; kChosen by the cost of each way (the
  // others for checks of one way against the other).
  TStructureFactorSum structureFactorSum = TStructureFactorSum::kChosen;
};

struct TFrozenPhononResult {
  // mNumFocus × mNumThickness real images, thickness-major: image i has thickness index
  // i / foci and focus index i mod foci.
  std::vector<std::unique_ptr<TArray>> images;
  // Their names, "Image # n F = fA T = tA" with the series' focus and thickness of the index.
  std::vector<std::string> names;
  std::vector<std::unique_ptr<TArray>> meanPotentials;                // per configuration
  std::vector<std::vector<std::unique_ptr<TArray>>> slicePotentials;  // [configuration][slice]
  std::vector<std::vector<std::unique_ptr<TArray>>> exitWaves;        // [thickness][configuration]
  TFrozenPhononResult();
  ~TFrozenPhononResult();
  TFrozenPhononResult(TFrozenPhononResult&&) noexcept;
  TFrozenPhononResult& operator=(TFrozenPhononResult&&) noexcept;
};

// The projected potential (complex, volts, real space) of slice `slice` of `slices` per cell
// (atoms with fractional height in [slice/slices, (slice+1)/slices), scaled by `slices`; all
// atoms when `slices` is 1), every atom first moved by a random displacement drawn from the
// calling thread's generator; its structure-factor sums formed as `sum` says. False on abort or
// when the grid or cell cannot be used.
bool CalculateFrozenPhononPotential(TArray& potential, const TSimulationSpecimen& specimen, int slice, int slices,
                                    TStructureFactorSum sum = TStructureFactorSum::kChosen);

// The fractional displacement of one atom of thermal parameter B for a Cartesian displacement
// drawn with unit variance per axis: (dx, dy) in Å scaled by √(B/8π²) and turned into fractions
// of a and b of the cell.
void FrozenPhononDisplacement(const TSimulationSpecimen& specimen, float thermal, double unitX, double unitY,
                              double& fractionX, double& fractionY);
