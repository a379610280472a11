#pragma once
// What a STEM scan of a simulation produces and how it is run: per output thickness an image of
// the detector signal (or, with radial profiles, a volume of the intensity in rings per scan
// point), with the geometry needed to calibrate and display them.
//
// Scan images: column i, row j is scan point (i, j); rows run along b. Values are fractions of the
// incident probe intensity that reach the detector (a vacuum scan gives a bright-field detector
// covering the aperture 1).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "multislice/STEMRecord.h"

class TArray;
class TArray3D;

struct TSTEMRunOptions {
  int maxThreads = 0;  // 0: one worker per core
  // Asked when the in-memory figure exceeds half of the available memory: fills the choice and
  // answers false for Cancel. Unset: the run goes on in memory when that fits, else it is refused.
  std::function<bool(const STEM_RAM_Need&, TSTEMMemoryChoice&)> askMemory;
  std::uint64_t availableBytes = 0;  // 0: what the system has available now
  bool forceScratchFiles = false;    // gratings in scratch files whatever the estimate
  std::filesystem::path scratchParent;  // empty: the system's temporary folder
  std::uint32_t seed = 0;               // frozen phonons; 0: from the clock
};

struct TSTEMResult {
  std::vector<std::unique_ptr<TArray>> images;     // detector signal per thickness
  std::vector<std::unique_ptr<TArray3D>> volumes;  // radial profiles per thickness
  std::vector<std::string> names;
  std::vector<float> thicknesses;  // [Å]
  long scanX = 0, scanY = 0;       // scan points
  double pixelX = 0, pixelY = 0;   // [Å] between scan points along a and b (along the line for a line)
  double angle = 90;               // [degrees] between the image axes
  double lineLength = 0;           // [Å] of a line scan
  bool line = false;
  int bins = 0;
  double binStep = 0;     // [1/Å] of the radial bins
  double maxAngle = 0;    // [mrad] band limit of the probe grid, the angle of the last bin
  double wavelength = 0;  // [Å]
  bool skewed = false;
  std::unique_ptr<TArray> detectorMask;  // with showDetectorAperture
  STEM_RAM_Need memory;                  // the figures the run worked with
  bool usedScratchFiles = false;
  int workers = 0;
  TSTEMResult();
  ~TSTEMResult();
  TSTEMResult(TSTEMResult&&) noexcept;
  TSTEMResult& operator=(TSTEMResult&&) noexcept;
};

// What a Ronchigram run shows: the exit wave (complex, N × N; over a line the sum of the
// positions' waves), with frozen phonons the mean over the configurations, and on request the
// potentials of the slices and their mean per configuration (complex volts, on the cell's grid)
// and the detector mask.
struct TSTEMRonchigramResult {
  std::unique_ptr<TArray> wave;
  bool line = false;
  long positions = 0;
  std::vector<std::unique_ptr<TArray>> slicePotentials, averagePotentials;
  std::vector<std::string> slicePotentialNames, averagePotentialNames;
  std::unique_ptr<TArray> detectorMask;
  TSTEMRonchigramResult();
  ~TSTEMRonchigramResult();
  TSTEMRonchigramResult(TSTEMRonchigramResult&&) noexcept;
  TSTEMRonchigramResult& operator=(TSTEMRonchigramResult&&) noexcept;
};

// The layers of a layered specimen as a scan reads them: each layer's potential (complex volts,
// sampled along the cell's axes), its slice thickness [Å], and the layer (from 0) of every slice.
struct TSTEMLayerStack {
  std::vector<std::unique_ptr<TArray>> potentials;
  std::vector<float> thickness;
  std::vector<int> sequence;
  TSTEMLayerStack();
  ~TSTEMLayerStack();
};

// The detector image of bins inner ≤ b < outer of a radial volume (width × height × bins).
std::unique_ptr<TArray> STEMImageFromBins(const TArray3D& volume, int inner, int outer);

// Scan points along one axis: the count of k ≥ 0 with near(start) + k·step < end.
long STEMScanCount(double start, double end, long step);
// Points of a line of `length` pixels: 0 for a zero length, else ceil(length/step) + 1.
long STEMLineCount(double length, long step);
