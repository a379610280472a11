// result_snapshot DIR FIXTURE [PLANS]: writes the raw float outputs of the lens models, the
// reconstruction runs on the focal-series fixture, the propagation and tomography runs, a
// geometric phase analysis, the engines that share their work out over the cores, the peak
// searches and fits, frozen-phonon runs, tilt series, STEM scans (area, line, radial profiles, frozen phonons,
// random occupancy, layers), a Bloch-wave and a multislice CBED pattern, potential reconstructions and the phase
// grating's absorption modes into DIR, one file per array (native-endian 32-bit floats, complex
// arrays as interleaved pairs). Two snapshots, taken before and after a
// change that must not move results, are compared with tools/compare_snapshots.py; given one
// kept-plans file PLANS, both transform with the same plans.
//
// The lens is silicon [110] imaging at 300 kV with every aberration set, so that each term of the
// aberration phase and both envelopes show in the files.

#include <array>
#include <cctype>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include <numbers>
#include <unistd.h>

#include "app/UserMessages.h"
#include "cip/OriginTrialGrid.h"
#include "image/TImage3D.h"
#include "numeric/ElectronConstants.h"
#include "peaks/PeakCriteraRecord.h"
#include "peaks/PeakFitDrivers.h"
#include "peaks/PlateauPeakSearch.h"
#include "peaks/TPeakList.h"
#include "peaks/TPeakArray.h"
#include "propagation/TBackPropagatedVolumes.h"
#include "propagation/ThreeDMaxima.h"
#include "propagation/WaveFocus.h"
#include "ctf/CrossTransmission.h"
#include "ctf/TransferFunction.h"
#include "image/TImage.h"
#include "multislice/FrozenPhonons.h"
#include "multislice/MultisliceStep.h"
#include "multislice/STEMProbe.h"
#include "multislice/CBEDPattern.h"
#include "multislice/STEMImage.h"
#include "multislice/STEMRecord.h"
#include "multislice/TLayeredSimulation.h"
#include "multislice/TSimulation.h"
#include "multislice/CalculationRecords.h"
#include "multislice/TiltSeries.h"
#include "diffraction/CBEDRecord.h"
#include "numeric/TArray3D.h"
#include "propagation/PotentialReconstruction.h"
#include "propagation/TPotentialReconstructionRecord.h"
#include "numeric/TArray.h"
#include "gpa/GeometricPhase.h"
#include "image/TImage3D.h"
#include "numeric/TFftPlan.h"
#include "propagation/TBackPropagatedVolumes.h"
#include "propagation/TPropagatedImageFormation.h"
#include "propagation/ThreeDMaxima.h"
#include "propagation/WaveFocus.h"
#include "reconstruction/AberrationCorrectionModel.h"
#include "reconstruction/GerchbergSaxtonRun.h"
#include "reconstruction/ImagingModel.h"
#include "reconstruction/ReconstructionHooks.h"
#include "reconstruction/SeriesAlignment.h"
#include "reconstruction/SeriesSelection.h"
#include "reconstruction/ShiskeFilter.h"
#include "reconstruction/TIEExitWave.h"
#include "reconstruction/TIELowResolutionPhase.h"
#include "reconstruction/TIERecord.h"
#include "reconstruction/TransferKernels.h"
#include "script/TScriptMicroscope.h"
#include "specimen/Aberrations.h"
#include "specimen/TMicroscope.h"

namespace {

namespace fs = std::filesystem;

// Folder that Write puts its files in; main sets it before the first section runs.
fs::path gOut;
// Text gathered over the whole run: what the message sinks receive, the STEM result names and the
// closing line of each potential reconstruction. main writes it to messages.txt once the last
// section is done.
std::string gLog;

// The count is in floats, not pixels: a complex array of 64 × 64 needs 8192. An existing file of
// the same name is replaced, so two results must not share a name.
void Write(const std::string& name, const float* data, std::size_t count) {
  std::ofstream out(gOut / (name + ".f32"), std::ios::binary);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(count * sizeof(float)));
}
void Write(const std::string& name, const std::vector<float>& v) { Write(name, v.data(), v.size()); }
// FloatCount is used here because mCount counts a complex element once, although it occupies two
// floats.
void Write(const std::string& name, const TArray& a) { Write(name, a.mData, std::size_t(a.FloatCount())); }
// Doubles are narrowed before writing, so a difference smaller than float precision, about 6 parts
// in 10^8, does not show in the file.
void Write(const std::string& name, const std::vector<double>& v) {
  const std::vector<float> f(v.begin(), v.end());
  Write(name, f);
}

// The lens every model is given, in the microscope's own units (lengths [Å], angles [degrees],
// convergence [rad]).
constexpr float kVoltage = 300;      // [kV]
constexpr float kFocus = -450;       // [Å]
constexpr float kCs = 5.0e6f;        // 0.5 mm [Å]
constexpr float kC5 = 2.0e7f;        // 2 mm [Å]
constexpr float kA1 = 80, kA1Angle = 30;    // [Å], [degrees]
constexpr float kA2 = 400, kA2Angle = 50;
constexpr float kB2 = 300, kB2Angle = 70;
constexpr float kSpread = 30;        // [Å]
constexpr float kConvergence = 3e-4f;  // [rad]
constexpr float kAperture = 1.2f;    // [1/Å]

// Returned by value, so a section can alter its lens, as ImagingModels does with the phase shift,
// without affecting the others.
TMicroscope Microscope() {
  TMicroscope m;
  m.SetVoltage(kVoltage);
  m.mFocus = kFocus;
  m.mCsA = kCs;
  m.mCs5A = kC5;
  m.mAstigmatism2 = kA1, m.mAstigmatism2Angle = kA1Angle;
  m.mAstigmatism3 = kA2, m.mAstigmatism3Angle = kA2Angle;
  m.mComa = kB2, m.mComaAngle = kB2Angle;
  m.mFocusSpread = kSpread;
  m.mConvergenceRad = kConvergence;
  m.mInnerAperture = 0;
  m.mAperture = kAperture;
  m.mPhaseShift = 0.25f;
  return m;
}

// Runs the same geometry, 128 points across, through both envelope conventions; the tag in the
// file name keeps the two sets apart. The profile is filled by each call but not written.
void TransferFunctionMaps() {
  const TMicroscope m = Microscope();
  TCTFMapGeometry geo;
  geo.Build(128, 1.0f);
  for (const EnvelopeConvention convention : {EnvelopeConvention::kAsGiven, EnvelopeConvention::kHalfWidth}) {
    const std::string tag = convention == EnvelopeConvention::kAsGiven ? "given" : "half";
    const TransferFunction tf(TLensValues::FromMicroscope(m), convention);
    std::vector<float> map, profile;
    TCTFMapOptions o;
    o.display = CTFMapDisplay::kCosChi;
    ComputeCTFMap(geo, tf, o, map, profile);
    Write("ctf_map_cos_" + tag, map);
    o.display = CTFMapDisplay::kSinChi;
    ComputeCTFMap(geo, tf, o, map, profile);
    Write("ctf_map_sin_" + tag, map);
    o.display = CTFMapDisplay::kEnvelope;
    ComputeCTFMap(geo, tf, o, map, profile);
    Write("ctf_map_envelope_" + tag, map);
    // The options carry over from call to call: the display is still the envelope here, now with
    // the non-linear form and a cross angle.
    o.linearEnvelope = false;
    o.crossAngle = 35;
    ComputeCTFMap(geo, tf, o, map, profile);
    Write("ctf_map_nonlinear_" + tag, map);
    // The round lens without azimuthal terms takes the per-ring path.
    TLensValues round = TLensValues::FromMicroscope(m);
    // Zero amplitudes are enough to remove the azimuthal terms; their angles stay as they were and
    // no longer matter.
    round.aberrations.a1A = round.aberrations.a2A = round.aberrations.b2A = 0;
    const TransferFunction roundTf(round, convention);
    // Back to the defaults, since the non-linear setting and the cross angle of 35 would otherwise
    // carry over into the round map.
    o = TCTFMapOptions{};
    ComputeCTFMap(geo, roundTf, o, map, profile);
    Write("ctf_map_round_" + tag, map);
    ComputeLiveCTFMap(geo, tf, map, profile);
    Write("ctf_live_" + tag, map);
    bool normalised = false;
    Write("ctf_summed_nonlinear_" + tag, SummedNonLinearEnvelope(geo, tf, false, &normalised));
    std::vector<float> chi(geo.g2.size());
    // The phase is evaluated at the geometry's own points, so each value belongs to the map
    // element of the same index.
    for (std::size_t i = 0; i < chi.size(); ++i) chi[i] = tf.Chi(geo.g2[i], geo.g3[i], geo.g4[i], geo.phi[i]);
    Write("ctf_chi_" + tag, chi);
  }
  TCTFCurveInput in;
  in.autoRange = false;
  in.maxG = 1.0f;
  in.defocus = kFocus;
  // The curve takes other units than the microscope: 5.0e6 Å × 1e-7 = 0.5 mm for Cs, 2 mm for C5,
  // and 3e-4 rad × 1e3 = 0.3 mrad for the convergence.
  in.csMm = kCs * 1e-7f;
  in.cs5Mm = kC5 * 1e-7f;
  in.spread = kSpread;
  in.convergenceMrad = kConvergence * 1e3f;
  in.voltage = kVoltage;
  TCTFCurve curve;
  ComputeCTFCurve(in, curve);
  Write("ctf_curve_sinchi", curve.sinChi);
  Write("ctf_curve_damped", curve.damped);
}

// Computes one curve for each of three beam pairs and joins them in one file in the order of the
// list, without separators.
void CrossTransmission() {
  const TMicroscope m = Microscope();
  // Silicon [110]: a* = 1/3.84, b* = 1/5.43 in the plane, at right angles.
  const TPlaneReciprocalCell cell{1 / 3.84f, 1 / 5.43f, 0};
  std::vector<float> all;
  for (const auto& [h1, k1, h2, k2] : std::vector<std::array<float, 4>>{{1, 1, 0, 2}, {2, 0, 1, -1}, {1, 3, -1, 1}}) {
    auto beam = [&](float h, float k) {
      // The length comes from hypot because the two reciprocal axes are at right angles. For (1,
      // 1) it is the root of 0.2604² + 0.1842², about 0.319 1/Å. An oblique cell would need the
      // cross term as well.
      return TPairBeam{std::hypot(h * cell.aStar, k * cell.bStar), h, k};
    };
    TCrossTransmissionCurve curve;
    ComputeCrossTransmission(TLensValues::FromMicroscope(m), cell, beam(h1, k1), beam(h2, k2), -1000, 500, 300, curve);
    all.insert(all.end(), curve.values.begin(), curve.values.end());
  }
  Write("cross_transmission", all);
}

// The same lens as Microscope() gives, in the form the probe code takes: angles are in radians (30
// degrees become 0.5236) and the wavelength is a field of its own. A change of voltage must reach
// both fields.
TProbeLens ProbeLens() {
  TProbeLens l;
  l.voltage = kVoltage;
  l.wavelength = float(ElectronWavelength(kVoltage));
  l.aberrations.focusA = kFocus;
  l.aberrations.csA = kCs;
  l.aberrations.c5A = kC5;
  l.aberrations.a1A = kA1, l.aberrations.a1AngleRad = DegreesToRadians(kA1Angle);
  l.aberrations.a2A = kA2, l.aberrations.a2AngleRad = DegreesToRadians(kA2Angle);
  l.aberrations.b2A = kB2, l.aberrations.b2AngleRad = DegreesToRadians(kB2Angle);
  return l;
}

void Probe() {
  const TProbeLens lens = ProbeLens();
  std::vector<double> chi;
  // Samples a grid of 41 × 41 = 1681 points from -0.2 to 0.2 in steps of 0.01, with x running
  // fastest.
  for (int y = -20; y <= 20; ++y)
    for (int x = -20; x <= 20; ++x) chi.push_back(AberrationPhase(lens.aberrations, lens.wavelength, x * 0.01, y * 0.01));
  Write("probe_chi", chi);
  STEMRecord record;
  record.probePixels = 64;
  // With 64 pixels this makes 12.8 / 64 = 0.2 per pixel; the two values belong together.
  record.probeExtent = 12.8f;
  record.apertureAngle = 20;
  record.microscope = lens;
  // Four probes, by either method and at 90 and 70 degrees. The third argument is true just for
  // the oblique case, and a probe that comes back null leaves no file.
  for (const bool bessel : {false, true})
    for (const float angle : {90.0f, 70.0f}) {
      auto probe = CalculateFocussedSTEMProbe(record, angle, angle != 90.0f, bessel);
      if (probe) Write(std::string("probe_") + (bessel ? "bessel_" : "fourier_") + std::to_string(int(angle)), *probe);
    }
  TProbeLens round = lens;
  // Without the azimuthal terms the lens is rotationally symmetric; the record must be given the
  // changed copy again, as it holds its own lens.
  round.aberrations.a1A = round.aberrations.a2A = round.aberrations.b2A = 0;
  record.microscope = round;
  if (auto probe = CalculateFocussedSTEMProbe(record, 90, false, false)) Write("probe_round", *probe);
}

// The cell of silicon [110], without atoms.
TSimulationSpecimen Silicon110Cell() {
  // The angles are right angles, so the reciprocal lengths are plain inverses, cosGammaStar is 0
  // and the volume is the product 5.43 × 3.84 × 3.84 = 80.07 Å³. A change of angle would mean
  // deriving all of these anew. The a axis is the 5.43 Å one here, whereas CrossTransmission puts
  // 3.84 Å first.
  TSimulationSpecimen s;
  const double a = 5.43, b = 3.84, c = 3.84;
  s.a = a, s.b = b, s.c = c;
  s.alpha = s.beta = s.gamma = std::numbers::pi / 2;
  s.aStar = 1 / a;
  s.bStar = 1 / b;
  s.cosGammaStar = 0;
  s.potentialCell = {s.aStar, s.bStar, 0, 1, a * b * c};
  s.zoneAxis = TVector(0, 0, 1, 0);
  return s;
}

// Calls single steps of the simulation directly: first the aberration phase over a range of beams,
// then the two lens routines on a wave put together by hand.
void SimulationLens(const fs::path& work) {
  TSimulationSpecimen s = Silicon110Cell();
  const double c = s.c;
  s.gMax = 2.0f;
  // Start and end are equal and the step is 0, which leaves a single thickness of one cell.
  s.thicknessRange = TVector(float(c), float(c), 0, 0);
  TSimulationMicroscope m;
  m.SetVoltage(kVoltage);
  m.aberrations.csA = kCs;
  m.aberrations.c5A = kC5;
  m.aberrations.a1A = kA1, m.aberrations.a1AngleRad = DegreesToRadians(kA1Angle);
  m.aberrations.a2A = kA2, m.aberrations.a2AngleRad = DegreesToRadians(kA2Angle);
  m.aberrations.b2A = kB2, m.aberrations.b2AngleRad = DegreesToRadians(kB2Angle);
  m.focusSpread = kSpread;
  m.convergenceRad = kConvergence;
  m.outerAperture = kAperture;
  // A fractional optic axis lies between beams, so beams h, k and -h, -k no longer see the same
  // phase.
  m.opticAxisH = 0.5f, m.opticAxisK = -0.25f;
  m.focusStart = m.focusEnd = kFocus;
  TSimulation sim(s, m, work / "lens.at");
  // The lens steps are called directly below, so the current focus is set by hand.
  sim.mCurrentFocus = kFocus;
  std::vector<double> chi;
  // 17 × 17 = 289 phases with h running fastest; the order of the loops fixes their place in the
  // file.
  for (int k = -8; k <= 8; ++k)
    for (int h = -8; h <= 8; ++h) chi.push_back(sim.AberrationPhase(h, k));
  Write("simulation_chi", chi);
  // A few beams through the lens, linear and non-linear.
  sim.mWave = std::make_unique<TArray>(sim.mNx, sim.mNy, kComplexArray);
  // The beams are given as fractions of the incident wave. An unnormalised transform holds the
  // pixel count times the mean in element (0, 0), so each fraction is scaled by that count: 0.9 +
  // 0.1i becomes 0.9 n + 0.1i n.
  const double n = double(sim.mNx) * double(sim.mNy);
  const std::vector<std::array<double, 4>> beams{{0, 0, 0.9, 0.1},   {1, 0, 0.05, 0.12}, {-1, 0, 0.05, -0.1},
                                                 {0, 1, -0.08, 0.03}, {1, -1, 0.02, 0.04}, {2, 1, 0.01, -0.03},
                                                 {-2, 2, 0.03, 0.02}, {3, -1, -0.02, 0.01}};
  for (const auto& beam : beams) {
    *sim.mWave->GetRealHK(long(beam[0]), long(beam[1])) = float(beam[2] * n);
    *sim.mWave->GetImagHK(long(beam[0]), long(beam[1])) = float(beam[3] * n);
  }
  // Kept aside so that the second pass starts from the same beams whatever the first did to the
  // wave.
  const TArray wave = *sim.mWave;
  for (const bool linear : {true, false}) {
    *sim.mWave = wave;
    // A new image for each pass, so nothing of the kinematical result can remain in the other one.
    sim.mImage = std::make_unique<TArray>(sim.mNx, sim.mNy, kComplexArray);
    // A pass whose reflections cannot be set is skipped and leaves no file.
    if (!sim.SetImageReflections()) continue;
    if (linear)
      sim.ApplyKinematicalLens(false);
    else
      sim.ApplyLens(false);
    Write(std::string("simulation_image_") + (linear ? "kinematical" : "lens"), *sim.mImage);
  }
}

// Silicon [110] with its four atoms, two slices per cell and three thicknesses, and a 200 kV
// microscope of Cs 1 mm.
TSimulationSpecimen SiliconAtoms110() {
  // Builds on the bare cell. Scattering factors are loaded for atomic number 14, the number the
  // atoms carry; an atom of another element would need its own entry there.
  TSimulationSpecimen s = Silicon110Cell();
  s.gMax = 2.5f;
  for (const auto& p : std::vector<std::array<double, 3>>{{0, 0, 0}, {0.25, 0.5, 0.5}, {0.5, 0.5, 0.25}, {0.75, 0, 0.75}})
    s.atoms.push_back({p[0], p[1], p[2], 1, 14, 0.46f, 1});
  s.scatteringFactors.LoadScatteringFactors({{"Si", 14}});
  s.slicesPerCell = 2;
  // The thicknesses are 7.68, 15.36 and 23.04 Å, that is 2, 4 and 6 cells of 3.84 Å. At two slices
  // of 1.92 Å per cell they fall after slices 4, 8 and 12.
  s.thicknessRange = TVector(7.68f, 23.04f, 7.68f, 0);
  return s;
}
TSimulationMicroscope Microscope200() {
  TSimulationMicroscope m;
  m.SetVoltage(200);
  m.aberrations.csA = 1.0e7;
  return m;
}

// Frozen phonons of silicon [110] (two slices per cell, three thicknesses, two foci) with a fixed
// seed: on all threads, again (from what the first run kept) and on one thread.
void FrozenPhonons(const fs::path& work) {
  // One simulation object serves the three runs; that is what lets the second run meet the state
  // the first one kept. A new object per run would lose that case.
  const TSimulationSpecimen s = SiliconAtoms110();
  TSimulationMicroscope m = Microscope200();
  // The negative step leads from -400 to -500, which gives two foci.
  m.focusStart = -400, m.focusEnd = -500, m.focusStep = -100;
  m.outerAperture = 1.0f;
  TSimulation sim(s, m, work / "phonons.at");
  TFrozenPhononSettings settings;
  settings.configurations = 4;
  settings.seed = 4242;
  settings.exitWaves = true;
  for (const int threads : {0, 0, 1}) {
    // The counter outlives the iteration and rises only after a successful run. The numbers in the
    // file names therefore count successes: if the first run failed, the second would write
    // frozen_phonons_1_.
    static int run = 0;
    settings.maxThreads = threads;
    TFrozenPhononResult result;
    if (!sim.CalculateFrozenPhononImages(settings, result)) continue;
    const std::string prefix = "frozen_phonons_" + std::to_string(++run) + "_";
    for (std::size_t i = 0; i < result.images.size(); ++i) Write(prefix + "image_" + std::to_string(i), *result.images[i]);
    // The waves are nested in two levels, and the name carries the outer index before the inner
    // one.
    for (std::size_t t = 0; t < result.exitWaves.size(); ++t)
      for (std::size_t k = 0; k < result.exitWaves[t].size(); ++k)
        Write(prefix + "exit_wave_" + std::to_string(t) + "_" + std::to_string(k), *result.exitWaves[t][k]);
  }
}

// Tilt series of silicon [110] about y, -10 to 10 Deg in two steps, of every output kind (the
// images as a focal series of two), in memory and as one MRC stack of 16-bit values.
void TiltSeries(const fs::path& work) {
  const TSimulationSpecimen s = SiliconAtoms110();
  TSimulationMicroscope m = Microscope200();
  m.outerAperture = 1.0f;
  // The reports name the work folder, which differs from run to run: they are left out.
  const std::size_t logged = gLog.size();
  for (int kind = 0; kind <= 4; ++kind) {
    // A new simulation for each kind, so that no kind depends on the outputs made before it.
    TSimulation sim(s, m, work / "tilt.at");
    TTiltSeriesRecord record;
    record.outputKind = std::int16_t(kind);
    // Three tilts: -10, 0 and 10 degrees.
    record.startAngle = -10, record.endAngle = 10, record.stepAngle = 10;
    record.sliceCount = 2;
    record.useSliceCount = true;
    record.fileBase = "tilt_" + std::to_string(kind) + "_";
    record.scale = 1.5f, record.offset = 0.25f;
    record.outputDataType = 7;
    record.focusSeries = true;
    record.focusStart = -300, record.focusEnd = -400, record.focusStep = 100;
    TTiltSeriesResult result;
    if (!sim.CalculateTiltSeries(record, result)) continue;
    for (std::size_t i = 0; i < result.images.size(); ++i)
      Write("tilt_series_" + std::to_string(kind) + "_" + std::to_string(i), *result.images[i]);
    // The same record is used again with only the file form and the data type changed, so the
    // stack holds the same series as the images above, converted to 16-bit values.
    record.oneMRCFile = true;
    record.outputDataType = 3;
    if (!sim.CalculateTiltSeries(record, result)) continue;
    std::ifstream in(result.mrcFile, std::ios::binary);
    // The extra parentheses around the first iterator keep this a variable; without them the line
    // would declare a function.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each byte becomes one float, so the 1024-byte MRC header is compared along with the image
    // data. A 16-bit value appears as two floats.
    std::vector<float> values(bytes.begin(), bytes.end());
    Write("tilt_series_" + std::to_string(kind) + "_mrc_bytes", values);
  }
  // Drops the lines of this section alone; what earlier sections logged stays.
  gLog.resize(logged);
}

// Makes a wave a · exp(ip) with a between 0.9 and 1.1 and |p| at most 0.5. The waves in a and p
// have whole numbers of periods across n, so the field joins up at its edges and its transform has
// no streaks from a jump there.
TArray TestWave(long n) {
  TArray wave(n, n, kComplexArray);
  for (long y = 0; y < n; ++y)
    for (long x = 0; x < n; ++x) {
      const double p = 0.3 * std::sin(2 * std::numbers::pi * (3.0 * x / n + 2.0 * y / n)) +
                       0.2 * std::cos(2 * std::numbers::pi * (5.0 * x / n - 1.0 * y / n));
      const double a = 1 - 0.1 * std::cos(2 * std::numbers::pi * (1.0 * x / n + 4.0 * y / n));
      wave.mData[2 * (y * n + x)] = float(a * std::cos(p));
      wave.mData[2 * (y * n + x) + 1] = float(a * std::sin(p));
    }
  return wave;
}

// Starts from the common lens, takes out the phase shift and adds a tilted optic axis, an
// anisotropic vibration and a lens intensity. The same settings feed the transfer function and
// both image calculations.
void ImagingModels() {
  TMicroscope m = Microscope();
  m.mPhaseShift = 0;
  m.mOpticAxisH = 1, m.mOpticAxisK = -2;
  m.mVibrationX = 0.3f, m.mVibrationY = 0.2f, m.mVibrationAngle = 20;
  m.mLensIntensity = 6;
  TImage ctf(64, 64);
  CalculateCTF(ctf, m, 0.2f);
  Write("imaging_ctf", *ctf.mData);
  TArray transform = TestWave(64);
  // Both image calculations take the transform of the wave, not the wave itself. The output arrays
  // start as 1 × 1, so the size written is the one the calculation gives them.
  transform.FFT();
  TArray linear(1, 1), nonLinear(1, 1);
  CalculateLinearImage(transform, m, 0.2f, linear);
  Write("imaging_linear", linear);
  CalculateNonLinearImage(transform, m, 0.2f, nonLinear);
  Write("imaging_nonlinear", nonLinear);
}

// The area and the corrections are set before amplitude and phase are read. Each correction is
// non-zero and each angle differs from the lens's own, so a term dropped, or an angle taken from
// the wrong lens, changes the files.
void AberrationCorrection() {
  const TMicroscope m = Microscope();
  TAberrationCorrectionModel model(TestWave(64), 0.2f, m);
  model.SetArea(TAberrationCorrectionModel::SquareArea(nullptr, 64, 64));
  model.SetValue(AberrationTerm::kFocusOffset, 120);
  model.SetValue(AberrationTerm::kCs, -3.0e5f);
  model.SetValue(AberrationTerm::kCs5, 4.0e6f);
  model.SetValue(AberrationTerm::kAstigmatism2, 40);
  model.SetValue(AberrationTerm::kAstigmatism2Angle, 15);
  model.SetValue(AberrationTerm::kAstigmatism3, 250);
  model.SetValue(AberrationTerm::kAstigmatism3Angle, 80);
  model.SetValue(AberrationTerm::kComa, 180);
  model.SetValue(AberrationTerm::kComaAngle, -40);
  Write("correction_amplitude", model.Amplitude());
  Write("correction_phase", model.Phase());
}

// Fields are assigned directly, so ParametersChanged is called after the last of them and before
// the lens function is built. If building fails, neither file is written.
void ScriptMicroscope() {
  qrvs::script::TScriptMicroscope m(Microscope());
  m.mVibrationX = 0.3f, m.mVibrationY = 0.2f, m.mVibrationAngle = 20;
  m.ParametersChanged(true);
  if (!m.CreateLensFunction(64, 0.2f, 48, 0.25f)) return;
  Write("script_chi", m.mChi);
  Write("script_lens", m.mLens);
}

// No focus is passed in. Going by the names the arrays are written under, the phase and the
// exponent are split into parts by their power of the focus, so one set of coefficients can serve
// any focus.
void TransferCoefficients() {
  const TArray q2 = QSquaredImage(64, 64, 0.2f);
  const float lambda = float(ElectronWavelength(kVoltage));
  TArray p1(1, 1), p0(1, 1), et(1, 1), b2(1, 1), b1(1, 1), b0(1, 1);
  FillTransferCoefficients(q2, lambda, kCs, kC5, kSpread, kConvergence, p1, p0, et, b2, b1, b0);
  Write("transfer_defocus_phase", p1);
  Write("transfer_constant_phase", p0);
  Write("transfer_temporal", et);
  Write("transfer_focus_squared", b2);
  Write("transfer_focus", b1);
  Write("transfer_constant", b0);
}

// This model takes mm and mrad, so the constants are converted as for the curve above. With 64
// pixels of 0.2 Å the field is 12.8 Å wide and one reciprocal step is 0.078 1/Å, which puts the
// 1.2 1/Å aperture about 15 pixels from the centre.
void PropagatedImageFormation() {
  TImagingParameters p;
  p.sampling = 0.2f;
  p.voltage = kVoltage;
  p.focusSpread = kSpread;
  p.csMm = kCs * 1e-7f;
  p.c5Mm = kC5 * 1e-7f;
  p.divergenceMrad = kConvergence * 1e3f;
  p.outerAperture = kAperture;
  TPropagatedImageFormation model(64, 64, p);
  Write("propagated_ctf", model.ComputeCTF(-300));
}

// A smooth complex wave of w × h with a few bright columns.
TImage SnapshotWave(long w, long h) {
  TImage wave(w, h, nullptr, 90.0f, ImageDataType::kComplex32);
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      // Columns stand at (8, 8) in each 16 × 16 tile, with a phase of 0.6 at the centre that falls
      // to 0.6 / e two pixels away. A 96 × 80 field holds 6 × 5 whole tiles; 75 × 50 cuts them, so
      // that wave does not continue across its edges.
      const double phi = 0.6 * std::exp(-(std::pow(double(x % 16) - 8, 2) + std::pow(double(y % 16) - 8, 2)) / 4.0);
      wave.Pixels()[2 * (x + w * y)] = float(std::cos(phi) * (1.0 + 0.01 * double(x)));
      wave.Pixels()[2 * (x + w * y) + 1] = float(std::sin(phi));
    }
  return wave;
}

// Focal series (in place and, at an odd size, through scratch waves), a focus plate, the
// back-propagated volumes (twice, the second over the first's memory), their 3-D maxima, the
// volume's g² filter and a propagated image.
void Propagation() {
  for (const long w : {96L, 75L}) {
    const long h = w == 96 ? 80 : 50;
    const TImage wave = SnapshotWave(w, h);
    const std::string size = std::to_string(w);
    if (auto v = PropagateExitWave(wave, -50, 50, 10, 300, 0.2f, 0.2f))
      Write("focal_series_" + size, v->mData->mData, std::size_t(v->mData->FloatCount()));
    if (auto v = PropagateSWaveModulusSquare(wave, -50, 50, 10, 300, 0.2f, 0.2f))
      Write("focal_intensities_" + size, v->mData->mData, std::size_t(v->mData->FloatCount()));
    // The focus plate is applied through a pointer to this copy, so the wave for the later steps
    // stays untouched.
    TImage copy(wave);
    TImage plate(w, h);
    // The plate gives each pixel column a focus of its own, from -30 at the left to 65 at the
    // right for a width of 96, or to 44 for a width of 75.
    for (long i = 0; i < w * h; ++i) plate.mData->mData[i] = float(i % w) - 30.0f;
    if (auto shifted = ApplyFocusPlate(&copy, &plate, 300, 0.2f, 0.2f, false)) Write("focus_plate_" + size, *shifted->mData);
    TBackPropagatedVolumes volumes;
    volumes.mExitWave = std::make_unique<TImage>(wave);
    volumes.mSections = 24;
    volumes.mF0 = 0;
    volumes.mF1 = -96;
    volumes.mDx = volumes.mDy = 0.2f;
    volumes.mVoltage = 300;
    for (const char* run : {"first", "again"}) {
      // An empty text from PropagateWave means success; a run that returns anything else is left
      // out of the snapshot.
      if (!volumes.PropagateWave(false).empty()) continue;
      const std::string name = "backpropagated_" + size + "_" + run;
      Write(name + "_modulus", volumes.mModulus->mData->mData, std::size_t(volumes.mModulus->mData->FloatCount()));
      if (volumes.mPhase)
        Write(name + "_phase", volumes.mPhase->mData->mData, std::size_t(volumes.mPhase->mData->FloatCount()));
    }
    if (volumes.mModulus) {
      TPlaneMaximaSettings settings;
      // The thresholds, and the section spacing mDz below, are read from the volumes object rather
      // than set here, so the search has to follow PropagateWave.
      settings.minValue = volumes.mLowerThreshold;
      settings.maxValue = volumes.mUpperThreshold;
      settings.sx = settings.sy = 0.2f;
      settings.sz = volumes.mDz;
      settings.xyBorder = 2;
      if (auto peaks = PlaneMaximaSearch(*volumes.mModulus, settings)) {
        std::vector<float> found;
        for (long k = 0; k < peaks->GetCount(); ++k) {
          const TPeak3D* p = peaks->GetEntry(k);
          found.insert(found.end(), {p->x, p->y, p->z, p->value});
        }
        Write("maxima_" + size, found);
      }
      // The filter works on the modulus volume itself, so it comes after the maxima search; the
      // other way round the maxima would be those of the filtered volume.
      if (volumes.ApplyGSquareFilter(1.5f))
        Write("g_square_filtered_" + size, volumes.mModulus->mData->mData,
              std::size_t(volumes.mModulus->mData->FloatCount()));
    }
  }
  TImagingParameters p;
  p.sampling = 0.2f;
  p.voltage = kVoltage;
  p.focusSpread = kSpread;
  p.csMm = kCs * 1e-7f;
  p.divergenceMrad = kConvergence * 1e3f;
  p.outerAperture = kAperture;
  TPropagatedImageFormation model(96, 80, p);
  if (auto image = model.CalculateNewPropagatedImage(SnapshotWave(96, 80), -250)) Write("propagated_image", *image->mData);
}

// Geometric phase analysis of a strained 2048² lattice (period 8): the transform, the phase images
// of two reflections and the strain maps.
void GeometricPhase() {
  // A period of 8 pixels puts the lattice spots n / 8 = 256 pixels from the centre of the
  // transform. The cosines are stretched by about 0.1 % along x and compressed by 0.05 % along y.
  constexpr long n = 2048;
  std::vector<float> image(std::size_t(n * n));
  for (long y = 0; y < n; ++y)
    for (long x = 0; x < n; ++x)
      image[std::size_t(y * n + x)] = float(std::cos(2 * std::numbers::pi * double(x) * (1 - 1e-3) / 8) +
                                            std::cos(2 * std::numbers::pi * double(y) * (1 + 5e-4) / 8));
  const TFloatVector transform = gpa::ForwardTransform(image.data(), n, n);
  Write("gpa_transform", transform.data(), transform.size());
  TCalculateGeometricPhaseData options;
  // 128 pixels is half the distance from the centre to a spot, so the mask around one spot takes
  // in neither the centre nor the other spot, which is 362 pixels away.
  options.maskRadius = n / 16;
  // The spots are addressed with zero frequency at (n / 2, n / 2): the x reflection is at (1280,
  // 1024) and the y reflection at (1024, 1280).
  const auto p1 = gpa::CalculatePhaseImages(transform, n, n, n / 2 + n / 8, n / 2, 1, options);
  const auto p2 = gpa::CalculatePhaseImages(transform, n, n, n / 2, n / 2 + n / 8, 1, options);
  if (!p1 || !p2) return;
  Write("gpa_phase_1", p1->phase.data(), p1->phase.size());
  Write("gpa_phase_2", p2->phase.data(), p2->phase.size());
  // Reference frequencies of the unstrained lattice, in periods per pixel, passed as the vectors
  // (f, 0) and (0, f). They must match the spots chosen above, or the strain would contain a
  // constant offset.
  const double f = 1.0 / 8;
  if (const auto strain = gpa::CalculateStrain(p1->phase.data(), p2->phase.data(), n, n, f, 0, 0, f, 1.0, 0.0,
                                               TCalculateGeometricPhaseStrainData{})) {
    Write("gpa_exx", strain->exx.data(), strain->exx.size());
    Write("gpa_e1", strain->e1.data(), strain->e1.size());
  }
}

void Absorption() {
  const double s = 0.00065 * 1.92;
  for (const auto& [name, settings] : std::vector<std::pair<std::string, TAbsorptionSettings>>{
           {"absorption_mode1", {TAbsorptionKind::kNone, 0, false}},
           {"absorption_mode2", {TAbsorptionKind::kProportional, 8.0f, false}},
           {"absorption_mode2_imaginary", {TAbsorptionKind::kProportional, 8.0f, true}},
           {"absorption_mode3", {TAbsorptionKind::kComputed, 0, false}}}) {
    // Filled afresh for each mode because FillPhaseGrating overwrites its input. The real part
    // runs from -18 to 42 and the imaginary part from 0.1 to 3.1, so the latter stays positive.
    // mCount counts complex elements, hence the index 2 * i.
    TArray potential(48, 40, kComplexArray);
    for (long i = 0; i < potential.mCount; ++i) {
      potential.mData[2 * i] = float(30 * std::sin(0.37 * double(i)) + 12);
      potential.mData[2 * i + 1] = float(1.5 * std::cos(0.11 * double(i)) + 1.6);
    }
    FillPhaseGrating(potential, settings, s);
    Write(name, potential);
  }
}

// ---- The reconstruction runs on the focal-series fixture ---------------------------------------

std::vector<std::unique_ptr<TImage>> gShown;

// Writes the images the hooks gathered during one run and empties the list, so it has to be called
// after each run; otherwise one run's images would appear under the next run's name. The running
// number keeps images with equal names apart.
void WriteShown(const std::string& run) {
  int k = 0;
  for (const auto& image : gShown) {
    std::string name = image->mName;
    // Characters other than letters and digits become underscores, so that a slash or blank in a
    // title cannot upset the file name: "Phase [rad]" gives "Phase__rad_".
    for (char& c : name)
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    Write("run_" + run + "_" + std::to_string(k++) + "_" + name, *image->mData);
  }
  gShown.clear();
}

// Describes the series of files img_001.tif onwards. The microscope and run settings are assigned
// after the selection and the check of the series, so the values here hold whatever those two
// calls filled in.
TIERecord SeriesRecord(const fs::path& folder, int images) {
  TIERecord r;
  r.numberOfImages = images;
  SelectFirstImage(r, folder / "img_001.tif", SeriesDialogKind::kTIE);
  r.firstImagePath = (folder / "img_001.tif").string();
  r.baseName = "img_";
  r.numberIncrement = 1;
  CheckNumberedSeries(r, images);
  r.microscope.SetVoltage(300);
  r.microscope.mCsA = 0.6e7f;
  r.microscope.mCs5A = 0;
  r.microscope.mFocusSpread = 0;
  r.microscope.mConvergenceRad = 0;
  r.microscope.mInnerAperture = 0;
  r.microscope.mAperture = 1.5f;
  r.microscope.mFocus = -400;
  // Seven images span 800 Å in six steps of 133.3 Å, from -400 to 400. A record for three images
  // keeps the same step and ends at about -133 Å.
  r.microscope.mFocusStep = 800.0f / 6.0f;
  r.sampling = 0.2f;
  r.allocateArrays(images);
  r.imagesAreSimulated = true;
  r.searchForFocus = false;
  r.numberOfIterations = 10;
  r.numberOfCycles = 3;
  r.chiSquareChangeLimit = 0.01f;
  r.regularizationConstant = 0.01f;
  return r;
}

// Each run gets a new record, so settings or results left in one cannot steer the next. Images
// reach the files by two ways: as return values, and through the hooks by way of gShown.
void Reconstructions(const fs::path& fixture, const fs::path& work) {
  const fs::path folder = work / "series";
  fs::create_directories(folder);
  // The runs work on copies in the work folder, so anything they write beside the series stays out
  // of the fixture. A missing image makes copy_file throw, which ends the program.
  for (int k = 1; k <= 7; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "img_%03d.tif", k);
    fs::copy_file(fixture / name, folder / name, fs::copy_options::overwrite_existing);
  }
  // The hooks take the place of the user interface: images shown are kept in gShown, which takes
  // over their ownership, and both questions are answered with no, so no run waits for input.
  TReconstructionHooks host;
  host.showImage = [](std::unique_ptr<TImage> image) { gShown.push_back(std::move(image)); };
  host.showAligned = [](const TIERecord&, std::vector<std::unique_ptr<TImage>> images) {
    for (auto& image : images) gShown.push_back(std::move(image));
  };
  host.askContinue = [](std::string_view) { return false; };
  host.ask = [](std::string_view) { return false; };
  // Installing returns the hooks in force before; they are put back at the end of the function.
  const TReconstructionHooks previous = InstallReconstructionHooks(std::move(host));
  {
    TIERecord r = SeriesRecord(folder, 7);
    const TGSRunResult result = GSReconstructExitWave(r);
    // The exit wave may be absent; the chi-square values are written in either case.
    if (result.exitWave) Write("run_gs_exit_wave", *result.exitWave);
    Write("run_gs_chi_squares", result.chiSquares);
    WriteShown("gs");
  }
  {
    TIERecord r = SeriesRecord(folder, 7);
    ApplyShiskeFilters(r);
    WriteShown("schiske");
  }
  {
    TIERecord r = SeriesRecord(folder, 7);
    r.alignImages = false;
    r.numberOfIterations = 2;
    TIEReconstructExitWaveFunction(r);
    WriteShown("tie");
  }
  {
    // This run uses the first three images only, with alignment off.
    TIERecord r = SeriesRecord(folder, 3);
    r.alignImages = false;
    TIEReconstructLowResolutionExitWave(r);
    WriteShown("tie_low_resolution");
  }
  {
    TIERecord r = SeriesRecord(folder, 7);
    const std::vector<TImageShift> shifts = AlignImageSeries(r);
    std::vector<float> values;
    // The shifts are stored as dx, dy pairs in the order of the returned list.
    for (const TImageShift& s : shifts) values.insert(values.end(), {s.dx, s.dy});
    Write("run_alignment_shifts", values);
    WriteShown("alignment");
  }
  InstallReconstructionHooks(previous);
}


// The engines that share their work out over the cores: focal series and back-propagated
// sections of a synthetic wave, the plane maxima of a noisy volume, peak fits (given and found)
// and the figures of a trial-origin grid.
void ParallelEngines() {
  // Covers routines whose work is divided among threads. Where an input needs noise it comes from
  // a generator with a fixed start, so that a difference between snapshots comes from the engines
  // and not from their data.
  const long w = 96, h = 80;
  TImage wave(w, h);
  wave.mData->MakeComplex();
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      const double phase = 0.3 * std::sin(2 * std::numbers::pi * (3.0 * x / w + 2.0 * y / h)) +
                           0.2 * std::cos(2 * std::numbers::pi * (5.0 * x / w - 4.0 * y / h));
      const double amplitude = 1.0 + 0.1 * std::cos(2 * std::numbers::pi * (1.0 * x / w + 6.0 * y / h));
      wave.mData->mData[2 * (y * w + x)] = float(amplitude * std::cos(phase));
      wave.mData->mData[2 * (y * w + x) + 1] = float(amplitude * std::sin(phase));
    }
  // The pixels were written straight into the array, so the statistics held with it are reset
  // before anything reads them.
  wave.mData->ResetStatistics();
  // The waves are complex and take two floats per element; the squared moduli below are real and
  // take one.
  if (const auto series = PropagateExitWave(wave, -40, 40, 10, 300, 0.2f, 0.2f))
    Write("focal_series_wave", series->mData->mData, std::size_t(series->mData->mCount) * 2);
  if (const auto series = PropagateSWaveModulusSquare(wave, -40, 40, 10, 300, 0.2f, 0.2f))
    Write("focal_series_modulus", series->mData->mData, std::size_t(series->mData->mCount));

  TBackPropagatedVolumes volumes;
  volumes.mExitWave = std::make_unique<TImage>(wave);
  volumes.mF0 = 5;
  volumes.mF1 = -15;
  volumes.mSections = 70;
  volumes.mDx = volumes.mDy = 0.2f;
  volumes.mVoltage = 300;
  if (volumes.PropagateWave(false).empty() && volumes.mModulus && volumes.mPhase) {
    Write("back_propagated_modulus", volumes.mModulus->mData->mData, std::size_t(volumes.mModulus->mData->mCount));
    Write("back_propagated_phase", volumes.mPhase->mData->mData, std::size_t(volumes.mPhase->mData->mCount));
  }

  const long n = 40;
  TImage3D volume(n, n, n);
  std::uint32_t state = 12345;
  for (long i = 0; i < volume.mData->mCount; ++i) {
    state = state * 1664525u + 1013904223u;
    // The upper byte of the state is used because the low bits of such a generator repeat after a
    // few steps. Only eight levels occur, 0 to 0.875, so neighbouring voxels are often equal and
    // the search must settle ties; with the limit of 0.3 the levels from 0.375 upwards count.
    volume.mData->mData[i] = float((state >> 24) % 8) / 8.0f;
  }
  volume.mXScale = volume.mYScale = volume.mZScale = 1;
  volume.mCalibrationUnit = CalibrationUnit::kAngstrom;
  TPlaneMaximaSettings settings;
  settings.minValue = 0.3f;
  settings.maxValue = 1;
  settings.radius = 1.5f;
  if (const auto maxima = PlaneMaximaSearch(volume, settings)) {
    std::vector<float> values;
    for (long i = 0; i < maxima->GetCount(); ++i) {
      const TPeak3D* p = maxima->GetEntry(i);
      values.insert(values.end(), {p->x, p->y, p->z, p->value});
    }
    Write("plane_maxima", values);
  }

  std::vector<std::pair<float, float>> centres;
  // The products modulo 104 and 80 scatter 60 centres without a random generator and keep them at
  // least 8 pixels from the left and top edges. For i = 4 the centre is (8 + 148 % 104 + 0.3, 8 +
  // 212 % 80) = (52.3, 60). The added thirds make some positions fractional.
  for (int i = 0; i < 60; ++i) centres.push_back({8 + float((i * 37) % 104) + 0.3f * float(i % 3), 8 + float((i * 53) % 80)});
  TImage spots(120, 96);
  for (long y = 0; y < 96; ++y)
    for (long x = 0; x < 120; ++x) {
      float v = 5;
      for (const auto& [cx, cy] : centres)
        v += 100 * std::exp(-((float(x) - cx) * (float(x) - cx) + (float(y) - cy) * (float(y) - cy)) / 9.0f);
      spots.mData->mData[y * 120 + x] = v;
    }
  spots.mData->ResetStatistics();
  TPeakArray given;
  for (const auto& [x, y] : centres) given.Add(x, y, 1);
  // With a list, the fits start from the given positions; the call below passes null and has
  // FitPeaks find the peaks itself.
  if (const auto table = FitPeaks(spots, &given, 1e9f, 14, 60, 20, PeakShapeType::kGaussian))
    Write("fit_given_peaks", *table);
  if (const auto table = FitPeaks(spots, nullptr, 1e9f, 14, 60, 20, PeakShapeType::kCone)) Write("fit_found_peaks", *table);

  // Five groups of four reflections with the odd-numbered groups centric. Indices, amplitudes,
  // phases and signs vary with g and m, and the fourth member carries an extra phase of π, so
  // mixing up members or groups changes the figures.
  std::vector<TOriginTrialGroup> groups(5);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    groups[g].centric = g % 2 == 1;
    for (long m = 0; m < 4; ++m)
      groups[g].members.push_back({long(g) + m - 2, 2 * m - long(g), 1.0 + 0.1 * double(m), 1.0, 0.37 * double(g * 4 + m),
                                   m % 2 == 0 ? 1 : -1, m == 3 ? std::numbers::pi : 0.0});
  }
  std::vector<double> figures;
  if (EvaluateOriginFigures(groups, 20.0, 48, 40, "Trial origins", figures)) Write("origin_figures", figures);
}

// The plateau peak search with each of its criteria (merging radius, least distance, border,
// minima, an area, one row, a complex image), the plane search of a complex volume of unequal
// samplings with a restricted XY area and phases, and the peak fits of the other shapes.
void PeakSearches() {
  // The generator state runs on from the image into the volume further down, so a change in the
  // size of the image also changes the noise of the volume.
  const long w = 120, h = 96;
  TImage image(w, h);
  std::uint32_t state = 777;
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      state = state * 1664525u + 1013904223u;
      const double wave = std::sin(2 * std::numbers::pi * x / 13.0) * std::cos(2 * std::numbers::pi * y / 11.0);
      // The product of sines spans -40 to 40 and the noise adds whole numbers from 0 to 5, so
      // equal neighbouring values, and with them plateaus, can occur.
      image.mData->mData[y * w + x] = float(40 * wave + float((state >> 24) % 6));
    }
  image.mData->ResetStatistics();
  TImage complexImage(image);
  complexImage.mData->MakeComplex();
  TImage row(w, 1);
  std::copy_n(image.mData->mData + 7 * w, w, row.mData->mData);
  row.mData->ResetStatistics();
  struct TSearch {
    const char* name;
    const TImage* image;
    float minValue, maxValue;
    std::int16_t cmRadius, border, minDistance;
    bool maxima;
    bool area;
  };
  // The columns follow the fields of TSearch: value limits, merging radius, border, least
  // distance, maxima or minima, and whether the area applies. The minima search looks from -50 to
  // 0, where the troughs are.
  const TSearch searches[] = {
      {"plain", &image, 10, 50, 0, 0, 0, true, false},     {"merged", &image, 10, 50, 3, 0, 0, true, false},
      {"distance", &image, 0, 50, 0, 0, 5, true, false},   {"border", &image, 0, 50, 2, 6, 3, true, false},
      {"minima", &image, -50, 0, 2, 1, 4, false, false},   {"area", &image, 0, 50, 2, 2, 2, true, true},
      {"row", &row, 0, 50, 2, 1, 3, true, false},          {"complex", &complexImage, 5, 50, 1, 1, 1, true, true},
  };
  for (const TSearch& t : searches) {
    PeakCriteraRecord c;
    c.minValue = t.minValue;
    c.maxValue = t.maxValue;
    c.cmRadius = t.cmRadius;
    c.border = t.border;
    c.minDistance = t.minDistance;
    c.findMaxima = t.maxima;
    const platform::Rect area = platform::MakeRect(9, 5, 101, 77);
    std::vector<float> values;
    // A null list leaves the values empty, and an empty file is still written, so a search without
    // a result shows as a file of length 0.
    if (const auto list = FindPeaks(*t.image, c, t.area ? &area : nullptr))
      for (long k = 0; k < list->Count(); ++k) {
        const TPeak* p = list->GetPeak(k);
        values.insert(values.end(), {p->x, p->y, p->value});
      }
    Write(std::string("peak_search_") + t.name, values);
  }

  const long nx = 36, ny = 28, nz = 20;
  TImage3D volume(nx, ny, nz, kComplexArray);
  TImage3D phase(nx, ny, nz);
  for (long i = 0; i < nx * ny * nz; ++i) {
    state = state * 1664525u + 1013904223u;
    // Takes the running index apart with x fastest. A section has 36 × 28 = 1008 voxels, so i =
    // 2053 is z = 2 with 37 left over, that is y = 1 and x = 1.
    const long x = i % nx, y = (i / nx) % ny, z = i / (nx * ny);
    const double smooth = std::cos(2 * std::numbers::pi * x / 9.0) + std::cos(2 * std::numbers::pi * y / 7.0) +
                          std::cos(2 * std::numbers::pi * z / 5.0);
    volume.mData->mData[2 * i] = float(smooth + double((state >> 24) % 16) / 64.0);
    // The second component is a sawtooth from 0 to 6 that has nothing to do with the smooth
    // pattern, so a search that used it differently would give other maxima.
    volume.mData->mData[2 * i + 1] = float(i % 7);
    // The phase volume has the size of the main one, so a peak's position can be looked up in it;
    // the result appears as p->phase.
    phase.mData->mData[i] = float(i % 11) / 11.0f;
  }
  TPlaneMaximaSettings settings;
  settings.minValue = 0.5f;
  settings.maxValue = 4;
  settings.radius = 2.2f;
  // Three different spacings, so that exchanging two axes, or measuring the radius in voxels,
  // changes the result.
  settings.sx = 0.8f;
  settings.sy = 1.1f;
  settings.sz = 1.7f;
  settings.xyBorder = 2;
  settings.restrictXY = true;
  settings.left = 3, settings.top = 2, settings.right = 31, settings.bottom = 25;
  settings.phase = &phase;
  std::vector<float> values;
  if (const auto maxima = PlaneMaximaSearch(volume, settings))
    for (long i = 0; i < maxima->GetCount(); ++i) {
      const TPeak3D* p = maxima->GetEntry(i);
      values.insert(values.end(), {p->x, p->y, p->z, p->value, p->phase});
    }
  Write("plane_maxima_complex", values);

  // Gaussian spots on a sloping ground with a few dips, so that some peaks are badly formed.
  TImage spots(110, 90);
  for (long y = 0; y < 90; ++y)
    for (long x = 0; x < 110; ++x) {
      float v = 20 + 0.05f * float(x) - 0.03f * float(y);
      for (int i = 0; i < 30; ++i) {
        // The same formula fills the list of given peaks below; the two must stay alike for the
        // fits to start on the spots.
        const float cx = 9 + float((i * 41) % 92) + 0.25f * float(i % 4), cy = 9 + float((i * 29) % 72);
        // Spots 4, 13 and 22 are dips of depth 40 instead of peaks of height 80.
        const float sign = i % 9 == 4 ? -0.5f : 1.0f;
        v += sign * 80 * std::exp(-((float(x) - cx) * (float(x) - cx) + (float(y) - cy) * (float(y) - cy)) / 7.0f);
      }
      spots.mData->mData[y * 110 + x] = v;
    }
  spots.mData->ResetStatistics();
  TPeakArray given;
  for (int i = 0; i < 30; ++i) given.Add(9 + float((i * 41) % 92) + 0.25f * float(i % 4), 9 + float((i * 29) % 72), 1);
  // Two positions without a spot of their own: one outside the image and one close to its corner,
  // where the surroundings of the peak are cut off.
  given.Add(-3, 4, 1);
  given.Add(2, 2, 1);
  const struct {
    const char* name;
    PeakShapeType shape;
    float limit;
  } fits[] = {{"exponential", PeakShapeType::kExponential, 1e9f},
              {"parabola", PeakShapeType::kParabola, 1e9f},
              {"cosine", PeakShapeType::kCosine, 1e9f},
              {"gaussian_limited", PeakShapeType::kGaussian, 2.0f}};
  // Each shape is fitted from the given list and from peaks found in the image. Only the last
  // entry has a low limit; 1e9 leaves the others practically unlimited.
  for (const auto& f : fits) {
    if (const auto table = FitPeaks(spots, &given, f.limit, 12, 50, 20, f.shape))
      Write(std::string("fit_given_") + f.name, *table);
    if (const auto table = FitPeaks(spots, nullptr, f.limit, 12, 50, 20, f.shape))
      Write(std::string("fit_found_") + f.name, *table);
  }
}

// The geometry of a STEM result and its arrays: images, radial-profile volumes and the detector
// mask; names into the log.
void WriteSTEM(const std::string& prefix, const TSTEMResult& result) {
  // Eleven numbers in a fixed order, with the flag for a skewed scan as 0 or 1. They show a
  // changed scan grid even where the image sizes agree.
  Write(prefix + "geometry", std::vector<double>{double(result.scanX), double(result.scanY), result.pixelX, result.pixelY,
                                                  result.angle, result.lineLength, double(result.bins), result.binStep,
                                                  result.maxAngle, result.wavelength, double(result.skewed)});
  std::vector<float> thicknesses(result.thicknesses);
  Write(prefix + "thicknesses", thicknesses);
  for (std::size_t k = 0; k < result.images.size(); ++k) Write(prefix + "image_" + std::to_string(k), *result.images[k]);
  for (std::size_t k = 0; k < result.volumes.size(); ++k)
    Write(prefix + "volume_" + std::to_string(k), result.volumes[k]->mData, std::size_t(result.volumes[k]->mCount));
  // The mask is there only when the record asked for it, as the radial scan does.
  if (result.detectorMask) Write(prefix + "detector", *result.detectorMask);
  // Names are text, so they go into messages.txt, each with the prefix of its scan.
  for (const std::string& name : result.names) gLog += prefix + name + "\n";
}

// STEM scans of silicon [110] (two slices per cell, three thicknesses) with a fixed seed: the
// whole cell with radial profiles, a part of it with a source blur, a line, frozen phonons, a
// random occupation of a half-filled site, and the cell's potential as five layers.
void STEMScans(const fs::path& work) {
  // Each block builds its own simulation and takes a new record, then changes only what its case
  // is about. The blocks can therefore be reordered or removed without altering the files of the
  // others.
  const TSimulationSpecimen s = SiliconAtoms110();
  TSimulationMicroscope m = Microscope200();
  auto record = [] {
    STEMRecord r;
    r.probePixels = 64;
    r.probeSampling = 0.1f;
    // The extent equals pixels times sampling, 64 × 0.1 = 6.4; keep the three in step.
    r.probeExtent = 6.4f;
    r.apertureAngle = 20;
    r.microscope.voltage = 200;
    r.microscope.wavelength = float(ElectronWavelength(200));
    r.microscope.aberrations.csA = 1.0e7;
    r.microscope.aberrations.focusA = 300;
    r.detectorInnerAngle = 40;
    r.detectorOuterAngle = 150;
    r.scanStep = 5;
    r.sourceSize = 0;
    r.keepRadialProfiles = false;
    r.useSubSlices = true;
    return r;
  };
  TSTEMRunOptions options;
  // The frozen-phonon and random-occupancy scans draw random numbers, so without a fixed seed two
  // snapshots would differ there.
  options.seed = 77;
  {
    TSimulation sim(s, m, work / "stem.at");
    STEMRecord r = record();
    r.keepRadialProfiles = true;
    r.showDetectorAperture = true;
    TSTEMResult result;
    if (sim.CalculateMultisliceSTEMImage(r, result, options)) WriteSTEM("stem_radial_", result);
  }
  {
    TSimulation sim(s, m, work / "stem.at");
    STEMRecord r = record();
    r.scanArea = FRect{0.1f, 0.2f, 0.9f, 0.7f};
    r.scanStep = 3;
    r.sourceSize = 0.6f;
    TSTEMResult result;
    if (sim.CalculateMultisliceSTEMImage(r, result, options)) WriteSTEM("stem_area_", result);
  }
  {
    TSimulation sim(s, m, work / "stem.at");
    STEMRecord r = record();
    r.scanMode = STEMScanMode::kLine;
    r.lineStartX = 0.05f, r.lineStartY = 0.1f, r.lineEndX = 0.9f, r.lineEndY = 0.8f;
    r.scanStep = 2;
    r.sourceSize = 0.5f;
    TSTEMResult result;
    if (sim.CalculateMultisliceSTEMImage(r, result, options)) WriteSTEM("stem_line_", result);
  }
  {
    TSimulation sim(s, m, work / "stem.at");
    STEMRecord r = record();
    r.useFrozenPhonons = true;
    r.numConfigurations = 2;
    r.keepRadialProfiles = true;
    TSTEMResult result;
    if (sim.CalculateMultisliceSTEMImage(r, result, options)) WriteSTEM("stem_frozen_", result);
  }
  {
    // The extra atom goes into a copy, as the next block still needs the four-atom cell. Its last
    // value, 0.5, is the occupancy that the random occupation decides on.
    TSimulationSpecimen half = s;
    half.atoms.push_back({0.5, 0.0, 0.5, 1, 14, 0.46f, 0.5f});
    TSimulation sim(half, m, work / "stem.at");
    STEMRecord r = record();
    r.randomOccupancy = true;
    r.scanStep = 7;
    TSTEMResult result;
    if (sim.CalculateMultisliceSTEMImage(r, result, options)) WriteSTEM("stem_occupancy_", result);
  }
  {
    // The potential of one cell in a single slice becomes a layer of 3.84 Å; five of them give 5 ×
    // 3.84 = 19.2 Å, the thickness used in both simulations here.
    TSimulationSpecimen one = s;
    one.slicesPerCell = 1;
    one.thicknessRange = TVector(19.2f, 19.2f, 0, 0);
    TSimulation plain(one, m, work / "silicon.at");
    // The layer list refers to "silicon", the name of this simulation's file without its
    // extension, so the potential has to be calculated before the layered simulation uses it. If
    // it fails, the layered scan is left out.
    if (plain.CalculatePotential(false)) {
      TLayerList layers;
      layers.AddLayer({3.84f, "silicon", {}});
      layers.SetSequence({1, 1, 1, 1, 1});
      // The layered simulation still takes a specimen, so it gets a cube of side 1 without atoms,
      // its reciprocal values consistent with that size.
      TSimulationSpecimen bare;
      bare.a = bare.b = bare.c = 1;
      bare.alpha = bare.beta = bare.gamma = std::numbers::pi / 2;
      bare.aStar = bare.bStar = 1;
      bare.cosGammaStar = 0;
      bare.potentialCell = {1, 1, 0, 1, 1};
      bare.zoneAxis = TVector(0, 0, 1, 0);
      bare.gMax = 1;
      TLayeredSimulation layered(bare, m, work / "stack.at", layers);
      // The thickness fields are set directly on the simulation to one value, the height of the
      // whole stack.
      layered.mThicknessStart = layered.mThicknessEnd = 19.2f;
      layered.mThicknessStep = 0;
      layered.mNumThickness = 1;
      STEMRecord r = record();
      r.scanStep = 6;
      TSTEMResult result;
      if (layered.CalculateMultisliceSTEMImage(r, result, options)) WriteSTEM("stem_layers_", result);
    }
  }
}

// A Bloch-wave CBED pattern of copper along [001], off the zone axis, on one thread and on all.
void BlochWaveCBED() {
  // The four positions are those of a face-centred cubic cell. If the scattering factors cannot be
  // loaded, the function returns without writing a file.
  TBlochCBEDCrystal copper;
  copper.cell.a = copper.cell.b = copper.cell.c = 3.615f;
  for (const auto& p : std::vector<std::array<double, 3>>{{0, 0, 0}, {0.5, 0.5, 0}, {0.5, 0, 0.5}, {0, 0.5, 0.5}})
    copper.atoms.push_back({"Cu", 29, 1, p[0], p[1], p[2], 0.5f, 1});
  copper.typeZ = {29};
  if (!copper.factors.LoadScatteringFactors({{"Cu", 29}})) return;
  copper.g1 = TVector(1, 0, 0, 0);
  copper.g2 = TVector(0, 1, 0, 0);
  const double star = 1 / 3.615;
  CBEDRecord r;
  r.zoneAxis = TVector(0, 0, 1, 0);
  r.foilNormal = TVector(0, 0, 1, 0);
  r.referenceG = TVector(1, 0, 0, 0);
  r.voltage = 200;
  r.discRadius = 0.05f;
  r.discSamples = 4;
  r.crystalToPattern = TMatrix(1.0f);
  // Turns indices into 1/Å: one index step is 1 / 3.615 = 0.2766.
  r.crystalToPattern.m[0][0] = float(star);
  r.crystalToPattern.m[1][1] = float(star);
  r.crystalToDialog = TMatrix(1.0f);
  // The same scale times 100, with the origin at (500, 500) and y reversed because dialog rows run
  // downwards. Reflection (1, 0) lands at (527.7, 500) and (0, 1) at (500, 472.3).
  r.crystalToDialog.m[0][0] = float(100 * star);
  r.crystalToDialog.m[1][1] = float(-100 * star);
  r.crystalToDialog.m[0][3] = 500;
  r.crystalToDialog.m[1][3] = 500;
  // The inverse of the factor 100 above. The image rectangle reaches 100 to either side of 500,
  // which at this scale is ±1, the value of the corners below.
  r.dialogScale = 0.01f;
  r.imageRect = {400, 400, 600, 600};
  // Four x, y pairs: upper left, upper right, lower left, lower right.
  const float corners[8] = {-1, 1, 1, 1, -1, -1, 1, -1};
  std::copy(corners, corners + 8, r.imageCorners);
  r.gMax = 1.2f;
  r.thickness = 250;
  r.meanAbsorption = 0.05f;
  r.laueCentre = TVector(0.3f, 0.1f, 0, 0);
  // One thread and then 0 for all of them; the thread number is in the file names, so the two
  // patterns can be compared with each other too.
  for (const int threads : {1, 0}) {
    TCBEDPattern p;
    if (!CalculateBlochWaveCBEDPattern(copper, r, p, threads)) continue;
    const std::string prefix = "cbed_bloch_" + std::to_string(threads) + "_";
    Write(prefix + "pattern", *p.pattern);
    // The numbers of beams and tilts come first, then three indices per disc.
    std::vector<float> discs{float(p.beams), float(p.tilts)};
    for (const TBeamIndices& b : p.discs) discs.insert(discs.end(), {float(b[0]), float(b[1]), float(b[2])});
    Write(prefix + "discs", discs);
  }
}

// Potential reconstructions from a synthetic exit wave of a grating of Gaussian columns: all
// criteria together over three slice counts, one criterion in turn from the phase, and a start
// from a given potential.
// The multislice convergent-beam pattern of silicon [110], 250 Å thick, with the tilts of a disc
// of 3 samples on one thread and on all.
void MultisliceCBED(const fs::path& work) {
  const TSimulationSpecimen s = SiliconAtoms110();
  TSimulation sim(s, Microscope200(), work / "cbed.at");
  CBEDRecord r;
  r.voltage = 200;
  r.discRadius = 0.12f;
  r.discSamples = 3;
  r.crystalToPattern = TMatrix(1.0f);
  // The scales differ because the cell is a rectangle: one index step is 1 / 5.43 along h and 1 /
  // 3.84 along k.
  r.crystalToPattern.m[0][0] = float(s.aStar);
  r.crystalToPattern.m[1][1] = float(s.bStar);
  const float corners[8] = {-1, 1, 1, 1, -1, -1, 1, -1};
  std::copy(corners, corners + 8, r.imageCorners);
  r.gMax = 1.5f;
  r.thickness = 250;
  r.laueCentre = TVector(0.05f, 0.02f, 0, 0);
  for (const int threads : {1, 0}) {
    TCBEDPattern p;
    if (sim.CalculateMultisliceCBEDPattern(r, p, threads))
      Write("cbed_multislice_" + std::to_string(threads) + "_pattern", *p.pattern);
  }
}

// Runs the reconstruction three times on one wave. The first run also supplies the start of the
// third, so these two cannot change places.
void PotentialReconstructions() {
  const long w = 40, h = 36;
  std::vector<float> values(std::size_t(2 * w * h));
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      double phase = 0.05;
      for (const auto& [cx, cy] : {std::pair{10.0, 9.0}, {30.0, 9.0}, {20.0, 27.0}, {5.0, 30.0}})
        phase += 1.1 * std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / 6.0);
      // The amplitude varies by 5 % in a pattern unrelated to the columns, so the wave is not a
      // pure phase object.
      const double amplitude = 1 - 0.05 * std::cos(2 * std::numbers::pi * (2.0 * x / w + 1.0 * y / h));
      values[std::size_t(2 * (y * w + x))] = float(amplitude * std::cos(phase));
      values[std::size_t(2 * (y * w + x)) + 1] = float(amplitude * std::sin(phase));
    }
  const TImage wave(w, h, values.data(), 90.0f, ImageDataType::kComplex32);
  auto base = [](TPotentialReconstructionRecord& r) {
    // With slices of 4 the thicknesses 12 to 20 mean 3, 4 and 5 slices.
    r.minThickness = 12, r.maxThickness = 20;
    r.sliceThickness = 4;
    r.voltage = 300;
    r.calibration = 0.25f;
    r.maxResolution = 1.8f;
    r.maxIterations = 25;
    r.minChange = 0.001f;
    r.weightExitWave = r.weightPlaneWave = 1e4f;
    r.showProgress = true;
    r.saveExitWaves = true;
    r.usePeaks = true;
  };
  auto write = [](const std::string& prefix, const TPotentialReconstructionResult& result, int shown) {
    for (std::size_t k = 0; k < result.potentials.size(); ++k)
      Write(prefix + "potential_" + std::to_string(k), *result.potentials[k]->mData);
    for (std::size_t k = 0; k < result.exitWaves.size(); ++k)
      Write(prefix + "exit_wave_" + std::to_string(k), *result.exitWaves[k]->mData);
    if (result.peakTable) Write(prefix + "peaks", *result.peakTable->mData);
    if (result.progress) Write(prefix + "progress", *result.progress->mData);
    // The number of progress images and the error text have no place in a float file, so they go
    // into the log, where a failed run leaves its reason.
    gLog += prefix + "shown " + std::to_string(shown) + " " + result.error + "\n";
  };
  // Two of the peaks are deliberately off their columns: 30.2 against 30, and 3 against 5 in x.
  const std::vector<TPotentialPeak> peaks{{10, 9}, {30.2f, 9}, {20, 27}, {3, 30}};
  std::unique_ptr<TImage> start;
  {
    TPotentialReconstructionRecord r;
    base(r);
    int shown = 0;
    const auto result = RunPotentialReconstruction(wave, r, nullptr, peaks, [&](const TImage&) { ++shown; });
    write("potential_all_", result, shown);
    // The last potential of the list is copied, as the result it belongs to ends with this block.
    if (!result.potentials.empty()) start = std::make_unique<TImage>(*result.potentials.back());
  }
  {
    TPotentialReconstructionRecord r;
    base(r);
    r.method = kOneCriterionInTurn;
    r.usePhaseObject = true;
    r.weightPhaseObject = 1e3f;
    r.conjugateSteps = 3;
    r.startPotential = kPotentialFromPhase;
    r.maxIterations = 40;
    int shown = 0;
    const auto result = RunPotentialReconstruction(wave, r, nullptr, peaks, [&](const TImage&) { ++shown; });
    write("potential_turns_", result, shown);
  }
  // Without a potential from the first run there is nothing to start from, and the
  // potential_given_ files are not written.
  if (start) {
    TPotentialReconstructionRecord r;
    base(r);
    // Equal limits leave one slice count, 20 / 4 = 5, the largest that the first run covers.
    r.minThickness = r.maxThickness = 20;
    r.startPotential = kPotentialFromImage;
    r.usePlaneWave = false;
    r.overallWeight = 0.3f;
    write("potential_given_", RunPotentialReconstruction(wave, r, start.get(), {}), 0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: result_snapshot OUTPUT_DIR FOCAL_SERIES_DIR [PLANS_FILE]\n");
    return 2;
  }
  // Measured transform plans can differ from process to process; two snapshots that keep their
  // plans in one file compare the same plans.
  if (argc == 4) TFftPlan::KeepWisdomIn(argv[3]);
  // The output folder has to be set before the first section, since Write reads it from the
  // global.
  gOut = argv[1];
  fs::create_directories(gOut);
  // The process number in the name keeps two snapshots running side by side out of each other's
  // work files.
  const fs::path work = fs::temp_directory_path() / ("result_snapshot_" + std::to_string(::getpid()));
  fs::create_directories(work);
  // The sinks are installed before the first section so that its messages are caught as well.
  // Messages get a prefix and a line break; the other text is added as it comes.
  InstallMessageSinks({[](std::string_view t) { gLog += "message: " + std::string(t) + "\n"; }, {},
                       [](std::string_view t) { gLog += t; }, {}});
  // The sections share the log, so their order is the order of messages.txt; a section moved
  // elsewhere makes that file differ although the results agree.
  TransferFunctionMaps();
  CrossTransmission();
  Probe();
  SimulationLens(work);
  ImagingModels();
  AberrationCorrection();
  ScriptMicroscope();
  TransferCoefficients();
  PropagatedImageFormation();
  Propagation();
  GeometricPhase();
  Absorption();
  Reconstructions(argv[2], work);
  ParallelEngines();
  PeakSearches();
  FrozenPhonons(work);
  TiltSeries(work);
  STEMScans(work);
  BlochWaveCBED();
  MultisliceCBED(work);
  PotentialReconstructions();
  // Written after the last section, because text is added to the log until then.
  std::ofstream(gOut / "messages.txt") << gLog;
  std::error_code error;
  // With the error argument a folder that cannot be removed does not throw, so the snapshot still
  // ends with 0.
  fs::remove_all(work, error);
  return 0;
}
