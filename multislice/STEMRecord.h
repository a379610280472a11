#pragma once
// The parameters every STEM calculation reads (probe, lens, aperture, detector, scan, frozen
// phonons, source size, display options), one program-wide record gSTEMRecord that the STEM
// dialog edits, and the memory figures of a scan. Lengths in Å, aperture and detector
// semi-angles in mrad, scan positions as fractions of the specimen cell (x along a, y along b).

#include <cstdint>
#include <string>

#include "numeric/FRect.h"
#include "specimen/Aberrations.h"

struct TSimulationMicroscope;

// The probe-forming lens: the values of the document's microscope that a probe reads. The
// aberrations hold the probe's defocus as focusA; the dialogs show their azimuths in degrees.
struct TProbeLens {
  float voltage = 300;                  // [kV]
  float wavelength = 0.019686453f;      // [Å]
  TAberrations aberrations;
  // A further non-round coefficient [Å] and its azimuth [degrees]; it adds no term, it only
  // makes the probe non-round.
  float otherAberration = 0, otherAberrationAngle = 0;
};

// The lens values of the simulation's microscope with the given defocus.
TProbeLens ProbeLensOf(const TSimulationMicroscope& microscope, float focus);

enum class STEMScanMode : std::int32_t { kArea = 0, kLine = 1, kPoint = 2 };

struct STEMRecord {
  std::uint8_t unused0 = 0;
  bool useFrozenPhonons = false;
  std::int32_t numConfigurations = 5;
  bool useSubSlices = false;
  std::int32_t unused1 = 1;
  std::int32_t probePixels = 256;      // N: probe, wave and propagator are N × N
  float probeSampling = 0.05f;         // [Å/pixel] asked for in the dialog
  float probeExtent = 25.6f;           // [Å] every calculation rewrites it to N × the matched pixel size
  float apertureAngle = 23.0f;         // [mrad]
  float sourceSize = 0.7f;             // [Å] FWHM of the Gaussian effective source
  float detectorInnerAngle = 40.0f;    // [mrad]
  float detectorOuterAngle = 200.0f;   // [mrad]
  std::int32_t scanStep = 5;           // [potential pixels], at least 1
  std::int16_t repeatX = 1, repeatY = 1;
  bool showDetectorAperture = false;
  bool oversampleImage = true;
  std::int32_t oversamplingFactor = 5;
  STEMScanMode scanMode = STEMScanMode::kArea;
  float lineStartX = 0, lineStartY = 0.5f;
  float lineEndX = 1.0f, lineEndY = 0.5f;
  TProbeLens microscope;
  FRect scanArea{0, 0, 1, 1};  // top, left, bottom, right
  bool showSlicePotentials = false;
  bool showAveragePotential = false;
  bool correctCellAngle = true;
  bool keepRadialProfiles = true;
  bool randomOccupancy = false;
  bool defaultsApplied = false;
  // The STEM tilt series: slices per repeat of the layer when useSliceCount is set, and the scan
  // multiplier (scan points times scanMultiplier when useScanMultiplier is set) with its offset.
  std::int32_t sliceCount = 1;
  bool useSliceCount = false;
  std::int32_t scanMultiplier = 1;
  bool useScanMultiplier = false;
  std::int32_t scanOffset = 0;
};

// Probe defaults from the spherical aberration Cs [Å] and wavelength λ [Å]: defocus
// −0.71 √(Cs λ) and aperture min(20, 1300 (λ/Cs)^¼) mrad; 0 and 17.5 mrad without Cs. Marks the
// record's defaults as applied.
void ApplySTEMProbeDefaults(STEMRecord& record, double csA, float wavelength);

extern STEMRecord gSTEMRecord;

// The memory figures of a scan [bytes]. 64-bit: a large scan needs many gigabytes.
struct STEM_RAM_Need {
  std::uint64_t needInMemory = 0;
  std::uint64_t needInMemoryRadial = 0;
  std::uint64_t needSlicePotentials = 0;
  std::uint64_t needAveragePotential = 0;
  std::uint64_t needScratchFiles = 0;
  std::uint64_t needScratchFilesRadial = 0;
  bool frozenPhonons = false;
  bool averagePotential = false;
  bool slicePotentials = false;
  bool useScratchFiles = false;
  bool radialProfiles = false;
  // What the system has available [bytes]; the choice must fit into it.
  std::uint64_t availableBytes = 0;
};

// What the user chose in the memory dialog.
struct TSTEMMemoryChoice {
  bool radialProfiles = false;
  bool scratchFiles = false;
  bool averagePotential = false;
  bool slicePotentials = false;
};

// The bytes of a choice: the figure of its storage and radial option plus the extras, which count
// only with frozen phonons.
std::uint64_t STEMMemoryTotal(const STEM_RAM_Need& need, const TSTEMMemoryChoice& choice);
// The total in GB (10⁹ bytes) as the dialog shows it.
double STEMMemoryTotalGB(const STEM_RAM_Need& need, const TSTEMMemoryChoice& choice);
// Whether the choice fits into the available memory (the dialog's OK is enabled only then).
bool STEMMemoryChoiceFits(const STEM_RAM_Need& need, const TSTEMMemoryChoice& choice);

// The sizes of a scan that enter the figures.
struct TSTEMScanSize {
  std::uint64_t probePixels = 0;     // P = nx × ny of the probe
  std::uint64_t scanPoints = 0;      // N
  std::uint64_t thicknesses = 0;     // T
  std::uint64_t gratings = 0;        // C distinct gratings kept
  std::uint64_t configurations = 1;  // S
  std::uint64_t tiling = 1;          // K = (2cx + 1)(2cy + 1)
  std::uint64_t gratingPixels = 0;   // G: pixels of one tiled grating
  std::uint64_t bins = 0;            // R radial bins
  bool line = false;
  int workers = 1;                   // every worker beyond the first holds its own wave buffers
};

// The figures of a scan, the bytes its arrays take: probe, propagator and mask (20 P), the
// gratings (8 G each: all C in memory, or one while scratch files are written, which are mapped
// from disk afterwards), the results (4 N T, or 4 N T R with radial profiles) and, for every
// worker beyond the first, its wave and work copy (16 P). With frozen phonons the extras are the
// mean potential of every configuration (8 G S / K) and the slice potentials of every
// configuration (4 G C S / K).
// Every figure saturates at the largest 64-bit value rather than wrap.
STEM_RAM_Need EstimateSTEMMemory(const TSTEMScanSize& size, bool frozenPhonons, bool averagePotential,
                                 bool slicePotentials, bool radialProfiles);

// The bytes that the probe (20 N²) and one phase grating over the cell (8 NX NY, a × across at
// the given sampling [Å]) take at the least, in double so that a sampling far too fine gives a
// figure beyond any memory rather than an overflow; infinite for a sampling that is no length.
double STEMGridBytes(double a, double across, double sampling, long probePixels);
// What a scan that does not fit is refused with: "The STEM calculation needs … GB, … GB are
// available".
std::string STEMMemoryRefusal(double needBytes, double availableBytes);
