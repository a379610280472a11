// The STEM record, its first-time defaults and the memory figures of a scan.

#include "multislice/STEMRecord.h"

#include <algorithm>
#include <cmath>

#include "multislice/TSimulationSpecimen.h"

STEMRecord gSTEMRecord;

TProbeLens ProbeLensOf(const TSimulationMicroscope& microscope, float focus) {
  TProbeLens lens;
  lens.voltage = microscope.voltage;
  lens.wavelength = microscope.wavelength;
  lens.aberrations = microscope.aberrations;
  lens.aberrations.focusA = focus;
  return lens;
}

void ApplySTEMProbeDefaults(STEMRecord& record, double csA, float wavelength) {
  if (csA > 0) {
    // Rounded to float as the dialog shows and keeps it.
    record.microscope.aberrations.focusA = float(-0.71 * std::sqrt(double(csA) * wavelength));
    record.apertureAngle = float(std::min(20.0, 1300.0 * std::pow(double(wavelength) / csA, 0.25)));
  } else {
    record.microscope.aberrations.focusA = 0;
    record.apertureAngle = 17.5f;
  }
  record.defaultsApplied = true;
}

std::uint64_t STEMMemoryTotal(const STEM_RAM_Need& need, const TSTEMMemoryChoice& choice) {
  std::uint64_t base;
  if (choice.scratchFiles)
    base = choice.radialProfiles ? need.needScratchFilesRadial : need.needScratchFiles;
  else
    base = choice.radialProfiles ? need.needInMemoryRadial : need.needInMemory;
  if (need.frozenPhonons) {
    if (choice.averagePotential) base += need.needAveragePotential;
    if (choice.slicePotentials) base += need.needSlicePotentials;
  }
  return base;
}

double STEMMemoryTotalGB(const STEM_RAM_Need& need, const TSTEMMemoryChoice& choice) {
  return double(STEMMemoryTotal(need, choice)) / 1e9;
}

bool STEMMemoryChoiceFits(const STEM_RAM_Need& need, const TSTEMMemoryChoice& choice) {
  return STEMMemoryTotal(need, choice) <= need.availableBytes;
}

STEM_RAM_Need EstimateSTEMMemory(const TSTEMScanSize& size, bool frozenPhonons, bool averagePotential,
                                 bool slicePotentials, bool radialProfiles) {
  using U = std::uint64_t;
  const U p = size.probePixels, g = size.gratingPixels, c = std::max<U>(1, size.gratings);
  const U k = std::max<U>(1, size.tiling), s = std::max<U>(1, size.configurations);
  const U workers = U(std::max(1, size.workers));
  const U fixed = 20 * p + 16 * p * (workers - 1);
  const U sums = 4 * size.scanPoints * size.thicknesses;
  const U radial = sums * std::max<U>(1, size.bins);
  STEM_RAM_Need need;
  need.needInMemory = fixed + 8 * g * c + sums;
  need.needInMemoryRadial = fixed + 8 * g * c + radial;
  need.needScratchFiles = fixed + 8 * g + sums;
  need.needScratchFilesRadial = fixed + 8 * g + radial;
  need.needAveragePotential = 8 * (g / k) * s;
  need.needSlicePotentials = 4 * (g / k) * c * s;
  need.frozenPhonons = frozenPhonons;
  need.averagePotential = averagePotential;
  need.slicePotentials = slicePotentials;
  need.useScratchFiles = false;
  need.radialProfiles = radialProfiles;
  return need;
}
