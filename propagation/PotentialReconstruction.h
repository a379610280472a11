#pragma once
// The projected potential of a crystal from its complex exit wave. The crystal is n identical
// slices of thickness Δz: the wave is multiplied by one phase grating M and Fresnel-propagated
// over Δz, n times. For every slice count between the minimum and maximum thickness M is fitted
// pixel by pixel (Gauss-Newton steps with an adaptive relaxation factor) to up to three
// criteria: the forward wave matches the exit wave, the exit wave propagated back matches a
// plane wave, the grating has modulus 1. The potential of the fitted grating is its phase over
// σΔz [V], σ the interaction constant [rad/(V Å)].
//
// The run logs through Report and polls ProcessEvents. A stop asked through runStop ends the
// iteration under way and then the run: the slice counts fitted so far, the one stopped
// included, give their results, the others are not fitted.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "app/StopRequests.h"

class TImage;
struct TPotentialReconstructionRecord;

// The most slices the propagation takes (the multislice's 16-bit count) and the most slice
// counts one run fits; each gives a window of its own (two with the exit waves).
constexpr long kMostPotentialSlices = 32767;
constexpr long kMostPotentialSliceCounts = 100;

// Why a run cannot fit slices of sliceThickness from minThickness to maxThickness [Å] (too
// many slices, or too many slice counts), naming the slice thickness; empty when it can.
std::string PotentialSliceCountError(float minThickness, float maxThickness, float sliceThickness);

struct TPotentialPeak {
  float x = 0, y = 0;  // image pixels
};

struct TPotentialReconstructionResult {
  // "Optimum Potential for <n> slices", one per slice count, calibrated in Å.
  std::vector<std::unique_ptr<TImage>> potentials;
  // "Optimum EW_<n>", the last forward wave of each slice count (saveExitWaves).
  std::vector<std::unique_ptr<TImage>> exitWaves;
  // "Peak ChiSquare": one row (x, y, iteration, local misfit, slice count) per usable peak.
  std::unique_ptr<TImage> peakTable;
  // "Chi-Square Progress": the misfit of every iteration, one row per slice count.
  std::unique_ptr<TImage> progress;
  // Set when the run could not start; nothing else is then made.
  std::string error;
};

// Runs the fit on the complex wave with the record's parameters. startPotential is the image of
// record.startPotential 3 (of the wave's size; [V]); peaks are judged with usePeaks.
// currentPotential, when given, is called with the potential of the best grating so far (the
// record's showPotential).
TPotentialReconstructionResult RunPotentialReconstruction(
    const TImage& exitWave, const TPotentialReconstructionRecord& record, const TImage* startPotential,
    const std::vector<TPotentialPeak>& peaks, const std::function<void(const TImage&)>& currentPotential = {}, std::stop_token runStop = CurrentStop());
