// The STEM record, its first-time defaults and the memory figures of a scan.

#include "multislice/STEMRecord.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "multislice/TSimulationSpecimen.h"
#include "platform/NumberText.h"

// Holds the shared STEM record, fills its lens and aperture values, and works out how much memory
// a scan takes. EstimateSTEMMemory turns the scan's sizes into byte figures for each way of
// storing it, and STEMMemoryTotal picks one of them for a user's choice. The estimate leaves
// availableBytes at 0, so the caller must set it before STEMMemoryChoiceFits can accept a choice.
// STEMGridBytes gives a separate lower bound in double, and STEMMemoryRefusal words the message.
STEMRecord gSTEMRecord;

TProbeLens ProbeLensOf(const TSimulationMicroscope& microscope, float focus) {
  TProbeLens lens;
  lens.voltage = microscope.voltage;
  lens.wavelength = microscope.wavelength;
  lens.aberrations = microscope.aberrations;
  // Comes after the copy of the aberrations, which would otherwise bring back the microscope's own
  // defocus.
  lens.aberrations.focusA = focus;
  return lens;
}

void ApplySTEMProbeDefaults(STEMRecord& record, double csA, float wavelength) {
  // A negative Cs takes the other branch, like none at all. For Cs = 1.2e7 Å and λ = 0.019686 Å
  // the results are −345 Å and 8.27 mrad; the cap of 20 mrad acts only for a much smaller Cs.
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
  // Whether the extras count is decided by the estimate's frozenPhonons, but which of them count
  // comes from the choice; the flags of the same names in the estimate are not read.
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

namespace {

using U = std::uint64_t;
constexpr U kAll = std::numeric_limits<U>::max();

// Tests by division before multiplying, so the product never wraps: 2^33 × 2^31 would be 2^64, and
// 2^31 exceeds kAll / 2^33, so kAll is returned. The test for 0 protects the division.
U Times(U x, U y) { return x != 0 && y > kAll / x ? kAll : x * y; }
U Plus(U x, U y) { return y > kAll - x ? kAll : x + y; }

}  // namespace

STEM_RAM_Need EstimateSTEMMemory(const TSTEMScanSize& size, bool frozenPhonons, bool averagePotential,
                                 bool slicePotentials, bool radialProfiles) {
  // Counts of 0 are raised to 1, which keeps the division by the tiling valid and workers − 1 from
  // wrapping.
  const U p = size.probePixels, g = size.gratingPixels, c = std::max<U>(1, size.gratings);
  const U k = std::max<U>(1, size.tiling), s = std::max<U>(1, size.configurations);
  const U workers = U(std::max(1, size.workers));
  const U fixed = Plus(Times(20, p), Times(Times(16, p), workers - 1));
  const U sums = Times(Times(4, size.scanPoints), size.thicknesses);
  const U radial = Times(sums, std::max<U>(1, size.bins));
  const U gratings = Times(Times(8, g), c), one = Times(8, g);
  STEM_RAM_Need need;
  // With P = 65536, 4 workers, G = 10^6, C = 10, N = 10000 and T = 1 this is 4456448 + 80000000 +
  // 40000 bytes; scratch files cut the middle term to 8000000.
  need.needInMemory = Plus(Plus(fixed, gratings), sums);
  need.needInMemoryRadial = Plus(Plus(fixed, gratings), radial);
  need.needScratchFiles = Plus(Plus(fixed, one), sums);
  need.needScratchFilesRadial = Plus(Plus(fixed, one), radial);
  need.needAveragePotential = Times(Times(8, g / k), s);
  need.needSlicePotentials = Times(Times(Times(4, g / k), c), s);
  need.frozenPhonons = frozenPhonons;
  need.averagePotential = averagePotential;
  need.slicePotentials = slicePotentials;
  need.useScratchFiles = false;
  need.radialProfiles = radialProfiles;
  return need;
}

double STEMGridBytes(double a, double across, double sampling, long probePixels) {
  // Infinity compares greater than any available amount, so a zero, negative or NaN sampling is
  // treated as not fitting.
  if (!(sampling > 0) || !std::isfinite(sampling)) return std::numeric_limits<double>::infinity();
  const double nx = std::max(1.0, std::round(a / sampling)), ny = std::max(1.0, std::round(across / sampling));
  const double n = double(std::max(1L, probePixels));
  return 20 * n * n + 8 * nx * ny;
}

std::string STEMMemoryRefusal(double needBytes, double availableBytes) {
  char text[200];
  const double gb = needBytes / 1e9;
  // A figure beyond any machine is said in powers of ten, not in a hundred digits.
  if (gb < 1e9)
    platform::FormatInto(text, sizeof text, "The STEM calculation needs %.2f GB, %.2f GB are available", gb,
                         availableBytes / 1e9);
  else
    platform::FormatInto(text, sizeof text, "The STEM calculation needs %.3g GB, %.2f GB are available", gb,
                         availableBytes / 1e9);
  return text;
}
