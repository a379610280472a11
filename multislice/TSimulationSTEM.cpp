// STEM scans, probe propagation and Ronchigrams: one probe per scan point carried through the
// slice gratings, the scan points on worker threads.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <new>
#include <optional>

#include "app/UserMessages.h"
#include "specimen/ProjectedPotential.h"
#include "numeric/NumericAllocation.h"
#include "numeric/KeptWorkspaces.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/Rounding.h"
#include "numeric/SubArrays.h"
#include "numeric/TArray.h"
#include "numeric/TArray3D.h"
#include "platform/ScratchFolder.h"
#include "platform/SystemMemory.h"
#include "multislice/FrozenPhonons.h"
#include "multislice/MultisliceStep.h"
#include "multislice/RunInParallel.h"
#include "multislice/STEMDetectors.h"
#include "multislice/STEMImage.h"
#include "multislice/STEMProbe.h"
#include "multislice/SiteOccupancy.h"
#include "multislice/TSimulation.h"
#include "app/StopRequests.h"
#include "platform/NumberText.h"

TSTEMResult::TSTEMResult() = default;
TSTEMResult::~TSTEMResult() = default;
TSTEMResult::TSTEMResult(TSTEMResult&&) noexcept = default;
TSTEMResult& TSTEMResult::operator=(TSTEMResult&&) noexcept = default;
TSTEMRonchigramResult::TSTEMRonchigramResult() = default;
TSTEMRonchigramResult::~TSTEMRonchigramResult() = default;
TSTEMRonchigramResult::TSTEMRonchigramResult(TSTEMRonchigramResult&&) noexcept = default;
TSTEMRonchigramResult& TSTEMRonchigramResult::operator=(TSTEMRonchigramResult&&) noexcept = default;

long STEMScanCount(double start, double end, long step) {
  step = std::max<long>(1, step);
  const double first = double(numeric::near(float(start)));
  if (!(first < end)) return 0;
  return long(std::ceil((end - first) / double(step)));
}

long STEMLineCount(double length, long step) {
  step = std::max<long>(1, step);
  if (!(length > 0)) return 0;
  return long(std::ceil(length / double(step) - 1e-9)) + 1;
}

std::unique_ptr<TArray> STEMImageFromBins(const TArray3D& volume, int inner, int outer) {
  auto image = std::make_unique<TArray>(volume.mNx, volume.mNy, kRealArray);
  const long plane = volume.mNx * volume.mNy, stride = volume.mIsComplex ? 2 : 1;
  inner = std::max(0, inner);
  outer = std::min<int>(int(volume.mNz), outer);
  for (long p = 0; p < plane; ++p) {
    double sum = 0;
    for (long b = inner; b < outer; ++b) sum += volume.mData[stride * (b * plane + p)];
    image->mData[p] = float(sum);
  }
  return image;
}

namespace {

constexpr double kStemRadToDeg = 180.0 / std::numbers::pi;

// The sampling shared by probe and potential grid of one STEM run.
struct TStemGrid {
  bool skewed = false;
  double gammaDegrees = 90;
  long probe = 0;             // N
  long gridX = 0, gridY = 0;  // NX, NY: the potential grid over one cell
  double sigma = 0;           // [Å] pixel size of the probe grid
  double gMaxProbe = 0;       // [1/Å] (2/3 of the Nyquist frequency)
  double windowAngle = 90;    // angle passed to MultiplyShiftedArrays
};

// Matches the probe sampling to the cell and rewrites the record's probe extent. `verticalSine`:
// the grid's rows are spaced σ apart across the cell (orthogonal probe grid over a sheared cell
// grid) rather than along b; `meanPixel` takes the mean of the two pixel sizes instead of the
// larger one. A grid whose sides pass 2³¹ pixels is refused from the counts, with the memory it
// would need beside `available` [bytes] (0: what the system has now), before any size is taken
// as a whole number.
bool StemGridOf(const TSimulation& s, STEMRecord& record, bool skewed, bool meanPixel, TStemGrid& grid,
                std::uint64_t available = 0) {
  const double a = s.mSpecimen.a, b = s.mSpecimen.b, gamma = s.mSpecimen.gamma > 0 ? s.mSpecimen.gamma : std::numbers::pi / 2;
  const long n = record.probePixels;
  double step = double(record.probeExtent) / double(std::max(1, record.probePixels));
  if (!(step > 0)) step = record.probeSampling;
  if (!(a > 0) || !(b > 0) || n < 8 || n > 8192 || !(step > 0) || !(record.microscope.wavelength > 0)) {
    PutMessage("The STEM probe needs a cell, a probe of 8 to 8192 pixels and a sampling above 0");
    return false;
  }
  const double sine = std::sin(gamma);
  const double across = skewed ? b : b * sine;
  // Sides beyond 2³¹ pixels are no array's; smaller grids are weighed by the memory plan.
  constexpr double kLargestSide = 2147483647.0;
  if (!(a / step < kLargestSide) || !(across / step < kLargestSide)) {
    if (available == 0) available = AvailableMemoryBytes();
    PutMessage(STEMMemoryRefusal(STEMGridBytes(a, across, step, n), double(available)));
    return false;
  }
  const long nx0 = std::max<long>(1, numeric::near(float(a / step))), ny0 = std::max<long>(1, numeric::near(float(across / step)));
  const double dx = a / double(nx0), dy = across / double(ny0);
  grid.sigma = meanPixel ? 0.5 * (dx + dy) : std::max(dx, dy);
  grid.skewed = skewed;
  grid.gammaDegrees = gamma * kStemRadToDeg;
  if (std::fabs(grid.gammaDegrees - 90) < 0.01) grid.gammaDegrees = 90;
  grid.probe = n;
  record.probeExtent = float(double(n) * grid.sigma);
  grid.gridX = std::max<long>(1, numeric::near(float(a / grid.sigma)));
  grid.gridY = std::max<long>(1, numeric::near(float(across / grid.sigma)));
  grid.gMaxProbe = (1.0 / record.probeExtent) * (2.0 / 3.0) * double(n) * 0.5;
  grid.windowAngle = skewed ? 90.0 : grid.gammaDegrees;
  return true;
}

// The slice potential (complex volts) of slab `slab` of `slabs` of the cell on the grid, or of
// the whole cell when slabs is 1; with `occupancy`, the partly occupied sites first filled at
// random, and with `frozen`, the atoms then moved by random displacements.
bool StemSlicePotential(const TSimulation& s, int slab, int slabs, bool frozen, const TSiteOccupancy* occupancy,
                        TArray& out) {
  std::optional<TSimulationSpecimen> drawn;
  if (occupancy != nullptr) {
    drawn = s.mSpecimen;
    drawn->atoms = occupancy->Draw(s.mSpecimen.atoms);
  }
  const TSimulationSpecimen& specimen = drawn ? *drawn : s.mSpecimen;
  if (frozen) return CalculateFrozenPhononPotential(out, specimen, slab, slabs);
  TPotentialRequest request;
  request.slabCount = std::max(1, slabs);
  request.slab = std::clamp(slab, 0, request.slabCount - 1);
  return CalculateProjectedPotential(out, specimen.potentialCell, specimen.atoms, specimen.scatteringFactors, request);
}

// The phase gratings of one configuration (or of the run), each on the NX × NY grid: computed on
// worker threads, kept in memory or written to scratch files and mapped back.
class TStemGratings {
public:
  std::vector<std::unique_ptr<TArray>> inMemory;
  std::vector<std::unique_ptr<TMappedFile>> mapped;
  std::vector<TArray> borrowed;

  const TArray& operator[](std::size_t i) const { return mapped.empty() ? *inMemory[i] : borrowed[i]; }
  std::size_t size() const { return mapped.empty() ? inMemory.size() : borrowed.size(); }
  void Clear() {
    borrowed.clear();
    mapped.clear();
    inMemory.clear();
  }
};

struct TStemGratingPlan {
  int count = 1;        // gratings
  int slabs = 1;        // slabs per cell
  bool frozen = false;  // grating i is slab i mod slabs with new displacements
  // Grating i is slab i mod slabs of its own random occupation of the partly occupied sites.
  const TSiteOccupancy* occupancy = nullptr;
  double sliceScale = 0;  // σ Δz
};

bool MakeStemGratings(const TSimulation& s, const TStemGrid& grid, const TStemGratingPlan& plan, std::uint32_t seed,
                      int maxThreads, const TScratchFolder* scratch, TStemGratings& out) {
  out.Clear();
  const std::size_t count = std::size_t(std::max(1, plan.count));
  std::vector<std::unique_ptr<TArray>> made(count);
  TParallelRun run;
  run.items = long(count);
  run.maxWorkers = scratch ? 1 : maxThreads;
  run.seed = seed;
  run.bytesPerWorker = std::uint64_t(grid.gridX) * std::uint64_t(grid.gridY) * 8 * 2;
  run.progressText = "Calculating Phasegrating #";
  auto work = [&](long item, int, std::stop_token stop) -> bool {
    if (stop.stop_requested()) return false;
    auto grating = std::make_unique<TArray>(grid.gridX, grid.gridY, kComplexArray);
    const int slab = plan.slabs > 1 ? int(item % plan.slabs) : 0;
    if (!StemSlicePotential(s, slab, plan.slabs, plan.frozen, plan.occupancy, *grating)) return false;
    FillPhaseGrating(*grating, s.mAbsorption, plan.sliceScale, true);
    made[std::size_t(item)] = std::move(grating);
    return true;
  };
  auto finish = [&](long item) -> bool {
    if (!scratch) return true;
    // Each grating goes to disk as soon as it is made, so memory holds one at a time.
    const TArray& g = *made[std::size_t(item)];
    char name[32];
    std::snprintf(name, sizeof name, "grating%ld", item);
    if (!WriteScratchFile(scratch->Path() / name, g.mData, std::size_t(g.mCount) * 8)) {
      PutMessage("Error Writing temporary scratch file");
      return false;
    }
    made[std::size_t(item)].reset();
    return true;
  };
  try {
    if (!RunInParallel(run, work, finish).Done()) return false;
  } catch (const TOutOfMemory&) {
    PutMessage("Out of Memory");
    return false;
  }
  if (!scratch) {
    out.inMemory = std::move(made);
    return true;
  }
  const std::size_t bytes = std::size_t(grid.gridX * grid.gridY) * 8;
  for (std::size_t i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "grating%zu", i);
    auto file = std::make_unique<TMappedFile>(scratch->Path() / name);
    if (!file->Data() || file->Size() != bytes) {
      PutMessage("Error reading temporary scratch file");
      out.Clear();
      return false;
    }
    out.borrowed.push_back(
        TArray::Borrowing(static_cast<float*>(const_cast<void*>(file->Data())), grid.gridX, grid.gridY, true));
    out.mapped.push_back(std::move(file));
  }
  return true;
}

// Output index of every slice (−1: none) for a thickness series: slice i ends at (i + 1) Δz and is
// an output when within Δz/3 of the next series thickness, or when it is the last slice.
std::vector<int> StemOutputSlices(float start, float step, int thicknesses, float sliceThickness, int slices) {
  std::vector<int> index(std::size_t(std::max(1, slices)), -1);
  double t = start;
  int k = 0;
  for (int i = 0; i < slices && k < thicknesses; ++i) {
    const double z = double(i + 1) * sliceThickness;
    if (std::fabs(z - t) < sliceThickness / 3.0 || i == slices - 1) {
      index[std::size_t(i)] = k++;
      t += step;
    }
  }
  return index;
}

float StemSnap(float value, float slice) { return float(numeric::near(value / slice)) * slice; }

struct TStemPoint {
  float x, y;
};

// The slices of a scan: the thickness each one puts out (−1: none), its grating and its
// propagator, the distinct slice thicknesses, and the last slice any output needs.
struct TStemSlices {
  std::vector<int> outputOf, grating, propagator;
  std::vector<float> propagatorThickness;
  int last = 0;
};

// A scan as planned before anything large is made: grid, slices, scan points, gratings, radial
// bins, workers and the memory choice.
struct TStemScanPlan {
  bool line = false;
  TStemGrid grid;
  long step = 1;
  int thicknesses = 1;
  TStemSlices slices;
  std::vector<TStemPoint> points;
  bool frozen = false;
  int configurations = 1;
  TStemGratingPlan gratings;
  bool radial = false;
  int bins = 0;
  int workers = 1;
  std::uint64_t available = 0;
  TSTEMMemoryChoice choice;
};

// What every scan point reads: the probe, the propagators of the slice thicknesses, the detector
// with the incident intensity it scales by, and the scratch folder of the gratings.
struct TStemScanTools {
  std::unique_ptr<TArray> probe;
  std::vector<std::unique_ptr<TArray>> propagators;
  TSTEMDetector detector;
  double scale = 0;
  std::unique_ptr<TScratchFolder> scratch;
};

// The waves and bin sums of the workers, kept from one configuration to the next.
struct TStemScanWork {
  std::vector<std::unique_ptr<TArray>> waves;
  std::vector<std::vector<double>> binSums;
};

// The slices of a layer sequence (an output within an eighth of a slice of the series thickness,
// or at the last slice; one propagator per distinct thickness) or of the cell (the thickness
// series snapped to whole slices, kept so); cut after the last output.
bool PlanSlices(TSimulation& s, const TSTEMLayerStack* layers, int thicknesses, TStemSlices& out) {
  if (layers) {
    const int sequence = int(layers->sequence.size());
    const int slices = s.mNumSlices > 0 ? int(s.mNumSlices) : sequence;
    if (sequence == 0 || layers->potentials.empty()) {
      PutMessage("No phase-grating sequence has been specified");
      return false;
    }
    double z = 0, t = s.mThicknessStart;
    int k = 0;
    for (int i = 0; i < slices && k < thicknesses; ++i) {
      const int layer = layers->sequence[std::size_t(i % sequence)];
      const float dz = layers->thickness[std::size_t(layer)];
      z += dz;
      const auto found = std::find(out.propagatorThickness.begin(), out.propagatorThickness.end(), dz);
      out.propagator.push_back(int(found - out.propagatorThickness.begin()));
      if (found == out.propagatorThickness.end()) out.propagatorThickness.push_back(dz);
      out.grating.push_back(layer);
      const bool output = std::fabs(z - t) < dz * 0.125 || i == slices - 1;
      out.outputOf.push_back(output ? k++ : -1);
      if (output) t += s.mThicknessStep;
    }
  } else {
    s.mThicknessStep = StemSnap(s.mThicknessStep, s.mSliceThickness);
    s.mThicknessStart = StemSnap(s.mThicknessStart, s.mSliceThickness);
    s.mThicknessEnd = StemSnap(s.mThicknessEnd, s.mSliceThickness);
    const int slices =
        std::max<int>(1, int(numeric::near(std::max(s.mThicknessEnd, s.mThicknessStart) / s.mSliceThickness)));
    out.outputOf = StemOutputSlices(s.mThicknessStart, s.mThicknessStep, thicknesses, s.mSliceThickness, slices);
    out.propagatorThickness.push_back(s.mSliceThickness);
  }
  out.last = 0;
  for (int i = 0; i < int(out.outputOf.size()); ++i)
    if (out.outputOf[std::size_t(i)] >= 0) out.last = i;
  out.outputOf.resize(std::size_t(out.last + 1));
  return true;
}

// The scan's counts and the result's geometry: counts, pixel sizes [Å], angle, band limit. The
// points themselves are listed only once the memory plan has taken these counts.
void PlanScanGeometry(const TSimulation& s, const STEMRecord& record, const TStemScanPlan& plan, TSTEMResult& result) {
  const TStemGrid& grid = plan.grid;
  const long step = plan.step;
  const bool line = plan.line;
  const double a = s.mSpecimen.a, b = s.mSpecimen.b, gamma = grid.gammaDegrees / kStemRadToDeg;
  if (line) {
    const double x0 = grid.gridX * record.lineStartX, y0 = grid.gridY * record.lineStartY;
    const double dx = grid.gridX * record.lineEndX - x0, dy = grid.gridY * record.lineEndY - y0;
    const double length = std::hypot(dx, dy);
    const long count = STEMLineCount(length, step);
    const double fx = record.lineEndX - record.lineStartX, fy = record.lineEndY - record.lineStartY;
    result.lineLength = std::hypot(fx * a + fy * b * std::cos(gamma), fy * b * std::sin(gamma));
    result.scanX = count;
    result.scanY = count > 0 ? 1 : 0;
    result.pixelX = length > 0 ? result.lineLength * double(step) / length : 0;
    result.pixelY = 1;
  } else {
    const FRect area = record.scanArea;
    result.scanX = STEMScanCount(grid.gridX * area.left, grid.gridX * area.right, step);
    result.scanY = STEMScanCount(grid.gridY * area.top, grid.gridY * area.bottom, step);
    result.pixelX = double(step) * a / double(grid.gridX);
    result.pixelY = double(step) * b / double(grid.gridY);
  }
  result.line = line;
  result.angle = line ? 90.0 : grid.gammaDegrees;
  result.skewed = grid.skewed;
  result.wavelength = record.microscope.wavelength;
  result.maxAngle = double(numeric::near(float(std::atan(grid.gMaxProbe * result.wavelength) * 1000)));
}

// The scan points in grid pixels: steps of `step` pixels along the line, or the area's grid from
// its nearest pixel.
void ListScanPoints(const STEMRecord& record, const TSTEMResult& result, TStemScanPlan& plan) {
  const TStemGrid& grid = plan.grid;
  const long step = plan.step;
  plan.points.reserve(std::size_t(result.scanX) * std::size_t(result.scanY));
  if (plan.line) {
    const double x0 = grid.gridX * record.lineStartX, y0 = grid.gridY * record.lineStartY;
    const double theta = std::atan2(grid.gridY * record.lineEndY - y0, grid.gridX * record.lineEndX - x0);
    for (long k = 0; k < result.scanX; ++k)
      plan.points.push_back(
          {float(x0 + double(k * step) * std::cos(theta)), float(y0 + double(k * step) * std::sin(theta))});
  } else {
    const long fx = numeric::near(float(grid.gridX * record.scanArea.left));
    const long fy = numeric::near(float(grid.gridY * record.scanArea.top));
    for (long j = 0; j < result.scanY; ++j)
      for (long i = 0; i < result.scanX; ++i) plan.points.push_back({float(fx + i * step), float(fy + j * step)});
  }
}

// The gratings: one per layer, one of the whole cell, one per sub-slice, or one per slice of each
// configuration. Random occupation asks for partly occupied sites; a specimen without them clears
// it. Every slice then has a grating of its own occupation, whichever way the potentials are made.
void PlanGratings(const TSimulation& s, STEMRecord& record, const TSTEMLayerStack* layers, const TSiteOccupancy& sites,
                  TStemScanPlan& plan) {
  plan.frozen = !layers && record.useFrozenPhonons && record.numConfigurations > 0;
  plan.configurations = plan.frozen ? std::max<int>(1, record.numConfigurations) : 1;
  if (!layers && record.randomOccupancy && !sites.HasPartialOccupancy()) record.randomOccupancy = false;
  const bool randomOccupancy = !layers && record.randomOccupancy;
  TStemGratingPlan& g = plan.gratings;
  TStemSlices& slices = plan.slices;
  g.slabs = (record.useSubSlices || plan.frozen) ? std::max<int>(1, s.mSlicesPerCell) : 1;
  g.count = layers ? int(layers->potentials.size()) : (plan.frozen || randomOccupancy) ? slices.last + 1 : g.slabs;
  if (!layers)
    for (int i = 0; i <= slices.last; ++i) {
      slices.grating.push_back((plan.frozen || randomOccupancy) ? i : i % g.count);
      slices.propagator.push_back(0);
    }
  g.frozen = plan.frozen;
  g.occupancy = randomOccupancy ? &sites : nullptr;
  g.sliceScale = double(s.mSliceThickness) * s.mMicroscope.sigma;
}

// Memory: the figures, and the user's choice when they exceed half of what is available. False
// (said, or cancelled by the user) when the scan cannot be made.
bool ChooseScanMemory(STEMRecord& record, const TSTEMRunOptions& options, TStemScanPlan& plan, TSTEMResult& result) {
  const TStemGrid& grid = plan.grid;
  plan.radial = record.keepRadialProfiles && !plan.line;
  plan.bins = int(std::min<long>(long(grid.gMaxProbe / 0.1), grid.probe / 3));
  std::uint64_t available = options.availableBytes ? options.availableBytes : AvailableMemoryBytes();
  if (available == 0) available = ~std::uint64_t(0);
  const std::uint64_t points = std::uint64_t(std::max(0L, result.scanX)) * std::uint64_t(std::max(0L, result.scanY));
  int workers = options.maxThreads > 0 ? options.maxThreads : int(numeric::UsableCores());
  workers = int(std::max<std::uint64_t>(1, std::min<std::uint64_t>(std::uint64_t(std::max(1, workers)), points)));
  TSTEMScanSize size;
  size.probePixels = std::uint64_t(grid.probe) * std::uint64_t(grid.probe);
  size.scanPoints = points;
  size.thicknesses = std::uint64_t(plan.thicknesses);
  size.gratings = std::uint64_t(plan.gratings.count);
  size.configurations = std::uint64_t(plan.configurations);
  size.gratingPixels = std::uint64_t(grid.gridX) * std::uint64_t(grid.gridY);
  size.bins = std::uint64_t(std::max(1, plan.bins));
  size.line = plan.line;
  size.workers = workers;
  STEM_RAM_Need need =
      EstimateSTEMMemory(size, plan.frozen, record.showAveragePotential, record.showSlicePotentials, plan.radial);
  TSTEMMemoryChoice choice{plan.radial, options.forceScratchFiles, false, false};
  // What is kept for later calls gives way before the user is asked or the scan refused.
  if (!options.availableBytes && STEMMemoryTotal(need, choice) > available / 2)
    if (const std::uint64_t now =
            numeric::AvailableMemoryFor(std::max(STEMMemoryTotal(need, choice), 2 * STEMMemoryTotal(need, choice))))
      available = std::max(available, now);
  need.availableBytes = available;
  if (!options.forceScratchFiles && STEMMemoryTotal(need, choice) > available / 2) {
    if (options.askMemory) {
      if (!options.askMemory(need, choice)) return false;
      plan.radial = choice.radialProfiles;
      record.keepRadialProfiles = plan.radial;
    } else if (!STEMMemoryChoiceFits(need, choice)) {
      choice.scratchFiles = true;  // no one to ask: the gratings go to disk when that fits
    }
    if (!STEMMemoryChoiceFits(need, choice)) {
      PutMessage(STEMMemoryRefusal(double(STEMMemoryTotal(need, choice)), double(available)));
      return false;
    }
  }
  plan.workers = workers;
  plan.available = available;
  plan.choice = choice;
  result.memory = need;
  result.bins = plan.radial ? std::max(1, plan.bins) : 0;
  result.binStep = result.bins > 1 ? grid.gMaxProbe / double(result.bins - 1) : grid.gMaxProbe;
  return true;
}

// The whole plan of a scan: grid, slices, points, gratings and memory. False (said, where there is
// something to say) when the scan cannot be made.
bool PlanScan(TSimulation& s, STEMRecord& record, const TSTEMRunOptions& options, const TSTEMLayerStack* layers,
              const TSiteOccupancy& sites, TStemScanPlan& plan, TSTEMResult& result) {
  plan.line = record.scanMode == STEMScanMode::kLine;
  const FRect area = record.scanArea;
  const bool wholeCell = area.top == 0 && area.left == 0 && area.bottom == 1 && area.right == 1;
  // Layer potentials are sampled along the cell's axes: their scans follow the oblique grid.
  usingSkewedCoordinateSystem = layers || (!plan.line && wholeCell);
  if (!StemGridOf(s, record, usingSkewedCoordinateSystem, false, plan.grid, options.availableBytes)) return false;
  if (!layers && !(s.mSliceThickness > 0)) {
    PutMessage("The STEM scan needs a slice thickness above 0");
    return false;
  }
  plan.step = std::max<long>(1, record.scanStep);
  plan.thicknesses = std::max<int>(1, s.mNumThickness);
  if (!PlanSlices(s, layers, plan.thicknesses, plan.slices)) return false;
  PlanScanGeometry(s, record, plan, result);
  PlanGratings(s, record, layers, sites, plan);
  if (!ChooseScanMemory(record, options, plan, result)) return false;
  try {
    ListScanPoints(record, result, plan);
  } catch (const std::bad_alloc&) {
    PutMessage("Unable to allocate sufficient memory");
    return false;
  }
  return true;
}

// Probe, propagators, detector and the result's arrays and names; then the detector's scale (it
// reads fractions of the incident intensity: Σ|Ψ|² of the probe after the propagator's 1/(nx ny)
// is Σ|ψ|²/(nx ny)) and the scratch folder when the gratings go to disk.
bool MakeScanTools(const TSimulation& s, STEMRecord& record, const TSTEMRunOptions& options, const TStemScanPlan& plan,
                   TStemScanTools& tools, TSTEMResult& result) {
  const TStemGrid& grid = plan.grid;
  try {
    tools.probe = CalculateFocussedSTEMProbe(record, float(grid.gammaDegrees), grid.skewed);
    if (!tools.probe) return false;
    for (const float dz : plan.slices.propagatorThickness) {
      tools.propagators.push_back(std::make_unique<TArray>(grid.probe, grid.probe, kComplexArray));
      FillSTEMProbePropagator(*tools.propagators.back(), record.probeExtent, s.mMicroscope.wavelength, dz,
                              grid.gMaxProbe, grid.gammaDegrees, grid.skewed);
    }
    const TProbeGridMetric metric(grid.probe, grid.probe, grid.sigma, grid.skewed ? grid.gammaDegrees : 90.0);
    tools.detector = MakeSTEMDetector(metric, record.microscope.wavelength, record.detectorInnerAngle,
                                      record.detectorOuterAngle, result.bins, result.binStep);
    for (int k = 0; k < plan.thicknesses; ++k) {
      const long width = std::max<long>(1, result.scanX), height = std::max<long>(1, result.scanY);
      if (plan.radial)
        result.volumes.push_back(std::make_unique<TArray3D>(width, height, result.bins, kRealArray));
      else
        result.images.push_back(std::make_unique<TArray>(width, height, kRealArray));
      const float t = s.mThicknessStart + float(k) * s.mThicknessStep;
      result.thicknesses.push_back(t);
      char name[64];
      if (plan.radial)
        std::snprintf(name, sizeof name, "Discrete STEM Image # %d", k + 1);
      else
        platform::FormatInto(name, sizeof name, "%s T=%.1f\u00C5", plan.line ? "STEM Line Scan" : "STEM Image",
                             double(t));
      result.names.emplace_back(name);
    }
    if (record.showDetectorAperture) {
      result.detectorMask = std::make_unique<TArray>(tools.detector.Mask());
      result.detectorMask->ShiftOrigin(float(-(grid.probe / 2)), float(-(grid.probe / 2)));
    }
  } catch (const TOutOfMemory&) {
    PutMessage("Unable to allocate sufficient memory");
    result = TSTEMResult();
    return false;
  }
  const TArray& probe = *tools.probe;
  double incident = 0;
  for (long p = 0; p < probe.mCount; ++p)
    incident += double(probe.mData[2 * p]) * probe.mData[2 * p] + double(probe.mData[2 * p + 1]) * probe.mData[2 * p + 1];
  incident /= double(probe.mCount);
  tools.scale = incident > 0 ? 1.0 / incident : 0.0;

  if (plan.choice.scratchFiles) {
    std::error_code error;
    const std::filesystem::path parent =
        options.scratchParent.empty() ? std::filesystem::temp_directory_path(error) : options.scratchParent;
    tools.scratch = std::make_unique<TScratchFolder>(parent, "quorvalis-stem-");
    if (!tools.scratch->IsValid()) {
      PutMessage("Unable to open temporary scratch file");
      result = TSTEMResult();
      return false;
    }
    result.usedScratchFiles = true;
  }
  return true;
}

// The gratings of configuration c: each layer's potential resampled to the probe's sampling (not
// cut), or the cell's slices drawn with the configuration's seed.
bool MakeGratings(const TSimulation& s, const TStemScanPlan& plan, const TSTEMLayerStack* layers, int c,
                  std::uint32_t seed, int maxThreads, const TScratchFolder* scratch, TStemGratings& gratings) {
  const TStemGrid& grid = plan.grid;
  if (!layers)
    return MakeStemGratings(s, grid, plan.gratings, seed + std::uint32_t(c) * 7919u, maxThreads, scratch, gratings);
  try {
    for (std::size_t n = 0; n < layers->potentials.size(); ++n) {
      auto g = std::make_unique<TArray>(*layers->potentials[n]);
      if (!g->ReSize(grid.gridX, grid.gridY)) throw TOutOfMemory();
      FillPhaseGrating(*g, s.mAbsorption, double(layers->thickness[n]) * s.mMicroscope.sigma, true);
      gratings.inMemory.push_back(std::move(g));
    }
  } catch (const TOutOfMemory&) {
    PutMessage("Out of Memory");
    return false;
  }
  return true;
}

// One probe carried through the slices at every scan point of configuration c, the points on
// worker threads: the detector signal (or the radial bins) at each output slice, added to what
// earlier configurations left. Runs of consecutive points make the items, so that handing them
// out stays cheap beside the work; the result does not depend on how they are cut.
bool ScanPoints(const TStemScanPlan& plan, const TStemScanTools& tools, const TStemGratings& gratings, int c,
                std::uint32_t seed, TStemScanWork& work, TSTEMResult& result) {
  const TStemGrid& grid = plan.grid;
  const TStemSlices& slices = plan.slices;
  const int workers = plan.workers;
  const long width = std::max<long>(1, result.scanX);
  const long perItem = std::max<long>(1, long(plan.points.size()) / (long(workers) * 16));
  TParallelRun run;
  run.items = (long(plan.points.size()) + perItem - 1) / perItem;
  run.maxWorkers = workers;
  run.showTimeLeft = true;
  run.seed = seed;
  run.bytesPerWorker = std::uint64_t(grid.probe) * std::uint64_t(grid.probe) * 16;
  run.availableBytes = plan.available;
  char text[64];
  if (plan.frozen)
    std::snprintf(text, sizeof text, "Conf #%d Scan part", c + 1);
  else
    std::snprintf(text, sizeof text, "Scan part");
  run.progressText = text;
  try {
    while (int(work.waves.size()) < workers) {
      work.waves.push_back(std::make_unique<TArray>(grid.probe, grid.probe, kComplexArray));
      work.binSums.emplace_back(std::size_t(std::max(1, result.bins)), 0.0);
    }
  } catch (const TOutOfMemory&) {
    PutMessage("Out of Memory");
    return false;
  }
  const bool add = c > 0;
  const TArray& probe = *tools.probe;
  auto scanPoint = [&](long item, int worker, const std::stop_token& stop) -> bool {
    TArray& wave = *work.waves[std::size_t(worker)];
    std::copy(probe.mData, probe.mData + 2 * probe.mCount, wave.mData);
    const TStemPoint at = plan.points[std::size_t(item)];
    const long column = item % width, row = item / width;
    for (int i = 0; i <= slices.last; ++i) {
      if (stop.stop_requested()) return false;
      const TArray& grating = gratings[std::size_t(slices.grating[std::size_t(i)])];
      MultiplyShiftedArrays(&wave, &grating, at.x, at.y, float(grid.windowAngle), &wave);
      wave.FFT();
      const TArray& propagator = *tools.propagators[std::size_t(slices.propagator[std::size_t(i)])];
      const int k = slices.outputOf[std::size_t(i)];
      if (k >= 0 && !plan.radial) {
        float& v = result.images[std::size_t(k)]->mData[row * width + column];
        const float signal = float(tools.detector.PropagateAndSum(wave, propagator, tools.scale));
        v = add ? v + signal : signal;
      } else {
        wave *= propagator;
        if (k >= 0) {
          std::vector<double>& sums = work.binSums[std::size_t(worker)];
          std::fill(sums.begin(), sums.end(), 0.0);
          tools.detector.AddBins(wave, tools.scale, sums.data());
          TArray3D& volume = *result.volumes[std::size_t(k)];
          const long plane = volume.mNx * volume.mNy;
          for (int bin = 0; bin < result.bins; ++bin) {
            float& v = volume.mData[bin * plane + row * width + column];
            v = add ? v + float(sums[std::size_t(bin)]) : float(sums[std::size_t(bin)]);
          }
        }
      }
      if (i < slices.last) wave.IFFT(true, false);
    }
    return true;
  };
  auto runPoints = [&](long item, int worker, const std::stop_token& stop) -> bool {
    const long last = std::min<long>(long(plan.points.size()), (item + 1) * perItem);
    for (long p = item * perItem; p < last; ++p)
      if (!scanPoint(p, worker, stop)) return false;
    return true;
  };
  const bool ok = RunInParallel(run, runPoints, [](long) { return true; }).Done();
  result.workers = std::max(result.workers, int(std::min<std::size_t>(work.waves.size(), std::size_t(workers))));
  return ok;
}

// Frozen phonons: the mean over the configurations, over an area and along a line alike; then
// the blur of the effective source.
void AverageConfigurations(const STEMRecord& record, int configurations, TSTEMResult& result) {
  if (configurations > 1) {
    const float inverse = 1.0f / float(configurations);
    for (auto& image : result.images) *image *= inverse;
    for (auto& volume : result.volumes)
      for (long i = 0; i < volume->mCount; ++i) volume->mData[i] *= inverse;
  }
  if (record.sourceSize > 0)
    for (auto& image : result.images)
      ApplySTEMPointSpreadFunction(*image, result.pixelX, result.line ? result.pixelX : result.pixelY, result.angle,
                                   record.sourceSize);
  for (auto& image : result.images) image->ResetStatistics();
}

}  // namespace

bool TSimulation::CalculateMultisliceSTEMImage(STEMRecord& record, TSTEMResult& result, const TSTEMRunOptions& options) {
  return ScanSTEM(record, result, options, nullptr);
}

bool TSimulation::ScanSTEM(STEMRecord& record, TSTEMResult& result, const TSTEMRunOptions& options,
                           const TSTEMLayerStack* layers) {
  const std::stop_token runStop = CurrentStop();
  result = TSTEMResult();
  const TSiteOccupancy sites(mSpecimen.atoms);
  TStemScanPlan plan;
  if (!PlanScan(*this, record, options, layers, sites, plan, result)) return false;
  TStemScanTools tools;
  if (!MakeScanTools(*this, record, options, plan, tools, result)) return false;
  const std::uint32_t seed =
      options.seed ? options.seed : std::uint32_t(std::chrono::steady_clock::now().time_since_epoch().count());
  TStemGratings gratings;
  TStemScanWork work;
  bool ok = true;
  for (int c = 0; ok && c < plan.configurations; ++c) {
    ok = MakeGratings(*this, plan, layers, c, seed, options.maxThreads, tools.scratch.get(), gratings) &&
         ScanPoints(plan, tools, gratings, c, seed, work, result);
    gratings.Clear();
  }
  if (!ok) {
    const bool aborted = runStop.stop_requested();
    result = TSTEMResult();
    WriteStatus(aborted ? "Canceled" : "IDLE");
    return false;
  }
  AverageConfigurations(record, plan.configurations, result);
  WriteStatus("IDLE");
  return true;
}

std::unique_ptr<TArray3D> TSimulation::CalculateMultisliceSTEMProbePropagation(STEMRecord& record) {
  const std::stop_token runStop = CurrentStop();
  usingSkewedCoordinateSystem = true;
  TStemGrid grid;
  if (!StemGridOf(*this, record, true, false, grid) || !(mSliceThickness > 0)) return nullptr;
  mThicknessStep = StemSnap(mThicknessStep, mSliceThickness);
  mThicknessStart = StemSnap(mThicknessStart, mSliceThickness);
  mThicknessEnd = StemSnap(mThicknessEnd, mSliceThickness);
  const int slices = std::max<int>(1, int(numeric::near(std::max(mThicknessEnd, mThicknessStart) / mSliceThickness)));
  TStemGratingPlan plan;
  plan.slabs = record.useSubSlices ? std::max<int>(1, mSlicesPerCell) : 1;
  plan.count = plan.slabs;
  plan.sliceScale = double(mSliceThickness) * mMicroscope.sigma;
  try {
    auto probe = CalculateFocussedSTEMProbe(record, float(grid.gammaDegrees), true);
    if (!probe) return nullptr;
    TArray propagator(grid.probe, grid.probe, kComplexArray);
    FillSTEMProbePropagator(propagator, record.probeExtent, mMicroscope.wavelength, mSliceThickness, grid.gMaxProbe,
                            grid.gammaDegrees, true);
    TStemGratings gratings;
    if (!MakeStemGratings(*this, grid, plan, 1, 0, nullptr, gratings)) return nullptr;
    auto volume = std::make_unique<TArray3D>(grid.probe, grid.probe, slices, kComplexArray);
    const float x0 = float(long(double(grid.gridX) * record.lineStartX)), y0 = float(long(double(grid.gridY) * record.lineStartY));
    TArray& wave = *probe;
    const long plane = 2 * grid.probe * grid.probe;
    for (int i = 0; i < slices; ++i) {
      mCurrentSlice = std::int16_t(std::min(i, 32767));
      ProcessEvents();
      if (runStop.stop_requested()) {
        WriteStatus("Canceled");
        return nullptr;
      }
      char text[64];
      std::snprintf(text, sizeof text, "Calc. Slice # %d of %d", i + 1, slices);
      WriteStatus(text);
      MultiplyShiftedArrays(&wave, &gratings[std::size_t(i) % gratings.size()], x0, y0, 90.0f, &wave);
      wave.FFT();
      wave *= propagator;
      wave.IFFT(true, false);
      std::copy(wave.mData, wave.mData + plane, volume->mData + std::size_t(i) * std::size_t(plane));
    }
    WriteStatus("IDLE");
    return volume;
  } catch (const TOutOfMemory&) {
    return nullptr;
  }
}

std::unique_ptr<TArray> TSimulation::CalculateMultisliceSTEMRonchigram(STEMRecord& record, std::uint32_t seed) {
  TSTEMRonchigramResult result;
  if (!CalculateMultisliceSTEMRonchigram(record, result, seed)) return nullptr;
  return std::move(result.wave);
}

bool TSimulation::CalculateMultisliceSTEMRonchigram(STEMRecord& record, TSTEMRonchigramResult& result,
                                                    std::uint32_t seed) {
  const std::stop_token runStop = CurrentStop();
  result = TSTEMRonchigramResult();
  TStemGrid grid;
  if (!StemGridOf(*this, record, false, true, grid) || !(mSliceThickness > 0)) return false;
  const int slices = std::max<int>(1, int(numeric::near(std::max(mThicknessEnd, mThicknessStart) / mSliceThickness)));
  const bool frozen = record.useFrozenPhonons && record.numConfigurations > 0;
  const int configurations = frozen ? std::max<int>(1, record.numConfigurations) : 1;
  // With frozen phonons every slice has its own displaced potential; shown potentials are kept
  // before they become gratings.
  const bool keepSlices = frozen && record.showSlicePotentials;
  const bool keepAverage = frozen && record.showAveragePotential;
  TStemGratingPlan plan;
  plan.slabs = (record.useSubSlices || frozen) ? std::max<int>(1, mSlicesPerCell) : 1;
  plan.count = frozen ? slices : plan.slabs;
  plan.frozen = frozen;
  plan.sliceScale = double(mSliceThickness) * mMicroscope.sigma;
  if (seed == 0) seed = std::uint32_t(std::chrono::steady_clock::now().time_since_epoch().count());
  // Positions in grid pixels: the middle of the cell, or steps of scanStep pixels along the line.
  struct Position {
    float x, y;
  };
  std::vector<Position> positions;
  result.line = record.scanMode == STEMScanMode::kLine;
  if (result.line) {
    const double x0 = grid.gridX * record.lineStartX, y0 = grid.gridY * record.lineStartY;
    const double dx = grid.gridX * record.lineEndX - x0, dy = grid.gridY * record.lineEndY - y0;
    const double length = std::hypot(dx, dy), theta = std::atan2(dy, dx);
    const long step = std::max(1, record.scanStep);
    const long count = numeric::near(float(length / double(step)));
    for (long k = 0; k < count; ++k)
      positions.push_back({float(x0 + double(k * step) * std::cos(theta)), float(y0 + double(k * step) * std::sin(theta))});
    if (positions.empty()) {
      PutMessage("The scan line is too short for one probe position");
      return false;
    }
  } else {
    positions.push_back({float(grid.gridX / 2), float(grid.gridY / 2)});
  }
  try {
    auto probe = CalculateFocussedSTEMProbe(record, 90.0f, false);
    if (!probe) return false;
    TArray propagator(grid.probe, grid.probe, kComplexArray);
    FillSTEMProbePropagator(propagator, record.probeExtent, mMicroscope.wavelength, mSliceThickness, grid.gMaxProbe, 90.0,
                            false);
    auto sum = std::make_unique<TArray>(grid.probe, grid.probe, kComplexArray);
    TArray wave(grid.probe, grid.probe, kComplexArray);
    for (int c = 0; c < configurations; ++c) {
      TStemGratings gratings;
      if (keepSlices || keepAverage) {
        std::unique_ptr<TArray> average;
        if (keepAverage) average = std::make_unique<TArray>(grid.gridX, grid.gridY, kComplexArray);
        for (int q = 0; q < slices; ++q) {
          char text[64];
          std::snprintf(text, sizeof text, "Conf #%d Calculating PG #%d", c + 1, q + 1);
          WriteStatus(text);
          ProcessEvents();
          if (runStop.stop_requested()) {
            return false;
          }
          auto g = std::make_unique<TArray>(grid.gridX, grid.gridY, kComplexArray);
          if (!StemSlicePotential(*this, q % plan.slabs, plan.slabs, true, plan.occupancy, *g)) return false;
          if (average) *average += *g;
          if (keepSlices) {
            result.slicePotentials.push_back(std::make_unique<TArray>(*g));
            std::snprintf(text, sizeof text, "Potential: Conf #%d, slice #%d", c + 1, q + 1);
            result.slicePotentialNames.emplace_back(text);
          }
          FillPhaseGrating(*g, mAbsorption, plan.sliceScale, true);
          gratings.inMemory.push_back(std::move(g));
        }
        if (average) {
          *average *= 1.0f / float(slices);
          result.averagePotentials.push_back(std::move(average));
          char text[64];
          std::snprintf(text, sizeof text, "Config #%d Average Pot", c + 1);
          result.averagePotentialNames.emplace_back(text);
        }
      } else if (!MakeStemGratings(*this, grid, plan, seed + std::uint32_t(c) * 7919u, 0, nullptr, gratings)) {
        return false;
      }
      for (const Position& at : positions) {
        std::copy(probe->mData, probe->mData + 2 * probe->mCount, wave.mData);
        for (int i = 0; i < slices; ++i) {
          mCurrentSlice = std::int16_t(std::min(i, 32767));
          ProcessEvents();
          if (runStop.stop_requested()) {
            return false;
          }
          MultiplyShiftedArrays(&wave, &gratings[std::size_t(frozen ? i : i % int(gratings.size()))], at.x, at.y,
                                float(grid.windowAngle), &wave);
          wave.FFT();
          wave *= propagator;
          wave.IFFT(true, false);
        }
        *sum += wave;
      }
    }
    *sum *= 1.0f / float(configurations);
    sum->ResetStatistics();
    result.wave = std::move(sum);
    result.positions = long(positions.size());
    if (record.showDetectorAperture) {
      const TProbeGridMetric metric(grid.probe, grid.probe, grid.sigma, 90.0);
      const TSTEMDetector detector = MakeSTEMDetector(metric, record.microscope.wavelength, record.detectorInnerAngle,
                                                      record.detectorOuterAngle, 0, 0);
      result.detectorMask = std::make_unique<TArray>(detector.Mask());
      result.detectorMask->ShiftOrigin(float(-(grid.probe / 2)), float(-(grid.probe / 2)));
    }
    return true;
  } catch (const TOutOfMemory&) {
    return false;
  }
}
