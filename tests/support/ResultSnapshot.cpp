// result_snapshot DIR FIXTURE [PLANS]: writes the raw float outputs of the lens models, the
// reconstruction runs on the focal-series fixture, the propagation and tomography runs, a
// geometric phase analysis, the engines that share their work out over the cores, frozen-phonon
// runs and the phase grating's absorption modes into DIR, one file per array (native-endian
// 32-bit floats, complex arrays as interleaved pairs). Two snapshots, taken before and after a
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
#include "peaks/PeakFitDrivers.h"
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
#include "multislice/STEMRecord.h"
#include "multislice/TSimulation.h"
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

fs::path gOut;
std::string gLog;

void Write(const std::string& name, const float* data, std::size_t count) {
  std::ofstream out(gOut / (name + ".f32"), std::ios::binary);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(count * sizeof(float)));
}
void Write(const std::string& name, const std::vector<float>& v) { Write(name, v.data(), v.size()); }
void Write(const std::string& name, const TArray& a) { Write(name, a.mData, std::size_t(a.FloatCount())); }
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
    o.linearEnvelope = false;
    o.crossAngle = 35;
    ComputeCTFMap(geo, tf, o, map, profile);
    Write("ctf_map_nonlinear_" + tag, map);
    // The round lens without azimuthal terms takes the per-ring path.
    TLensValues round = TLensValues::FromMicroscope(m);
    round.aberrations.a1A = round.aberrations.a2A = round.aberrations.b2A = 0;
    const TransferFunction roundTf(round, convention);
    o = TCTFMapOptions{};
    ComputeCTFMap(geo, roundTf, o, map, profile);
    Write("ctf_map_round_" + tag, map);
    ComputeLiveCTFMap(geo, tf, map, profile);
    Write("ctf_live_" + tag, map);
    bool normalised = false;
    Write("ctf_summed_nonlinear_" + tag, SummedNonLinearEnvelope(geo, tf, false, &normalised));
    std::vector<float> chi(geo.g2.size());
    for (std::size_t i = 0; i < chi.size(); ++i) chi[i] = tf.Chi(geo.g2[i], geo.g3[i], geo.g4[i], geo.phi[i]);
    Write("ctf_chi_" + tag, chi);
  }
  TCTFCurveInput in;
  in.autoRange = false;
  in.maxG = 1.0f;
  in.defocus = kFocus;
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

void CrossTransmission() {
  const TMicroscope m = Microscope();
  // Silicon [110]: a* = 1/3.84, b* = 1/5.43 in the plane, at right angles.
  const TPlaneReciprocalCell cell{1 / 3.84f, 1 / 5.43f, 0};
  std::vector<float> all;
  for (const auto& [h1, k1, h2, k2] : std::vector<std::array<float, 4>>{{1, 1, 0, 2}, {2, 0, 1, -1}, {1, 3, -1, 1}}) {
    auto beam = [&](float h, float k) {
      return TPairBeam{std::hypot(h * cell.aStar, k * cell.bStar), h, k};
    };
    TCrossTransmissionCurve curve;
    ComputeCrossTransmission(TLensValues::FromMicroscope(m), cell, beam(h1, k1), beam(h2, k2), -1000, 500, 300, curve);
    all.insert(all.end(), curve.values.begin(), curve.values.end());
  }
  Write("cross_transmission", all);
}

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
  for (int y = -20; y <= 20; ++y)
    for (int x = -20; x <= 20; ++x) chi.push_back(AberrationPhase(lens.aberrations, lens.wavelength, x * 0.01, y * 0.01));
  Write("probe_chi", chi);
  STEMRecord record;
  record.probePixels = 64;
  record.probeExtent = 12.8f;
  record.apertureAngle = 20;
  record.microscope = lens;
  for (const bool bessel : {false, true})
    for (const float angle : {90.0f, 70.0f}) {
      auto probe = CalculateFocussedSTEMProbe(record, angle, angle != 90.0f, bessel);
      if (probe) Write(std::string("probe_") + (bessel ? "bessel_" : "fourier_") + std::to_string(int(angle)), *probe);
    }
  TProbeLens round = lens;
  round.aberrations.a1A = round.aberrations.a2A = round.aberrations.b2A = 0;
  record.microscope = round;
  if (auto probe = CalculateFocussedSTEMProbe(record, 90, false, false)) Write("probe_round", *probe);
}

// The cell of silicon [110], without atoms.
TSimulationSpecimen Silicon110Cell() {
  TSimulationSpecimen s;
  const double a = 5.43, b = 3.84, c = 3.84;
  s.a = a, s.b = b, s.c = c;
  s.alpha = s.beta = s.gamma = std::numbers::pi / 2;
  s.aStar = 1 / a;
  s.bStar = 1 / b;
  s.cosGammaStar = 0;
  s.sinGammaStar = 1;
  s.potentialCell = {s.aStar, s.bStar, 0, 1, a * b * c};
  s.zoneAxis = TVector(0, 0, 1, 0);
  return s;
}

void SimulationLens(const fs::path& work) {
  TSimulationSpecimen s = Silicon110Cell();
  const double c = s.c;
  s.gMax = 2.0f;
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
  m.opticAxisH = 0.5f, m.opticAxisK = -0.25f;
  m.focusStart = m.focusEnd = kFocus;
  TSimulation sim(s, m, work / "lens.at");
  sim.mCurrentFocus = kFocus;
  std::vector<double> chi;
  for (int k = -8; k <= 8; ++k)
    for (int h = -8; h <= 8; ++h) chi.push_back(sim.AberrationPhase(h, k));
  Write("simulation_chi", chi);
  // A few beams through the lens, linear and non-linear.
  sim.mWave = std::make_unique<TArray>(sim.mNx, sim.mNy, kComplexArray);
  const double n = double(sim.mNx) * double(sim.mNy);
  const std::vector<std::array<double, 4>> beams{{0, 0, 0.9, 0.1},   {1, 0, 0.05, 0.12}, {-1, 0, 0.05, -0.1},
                                                 {0, 1, -0.08, 0.03}, {1, -1, 0.02, 0.04}, {2, 1, 0.01, -0.03},
                                                 {-2, 2, 0.03, 0.02}, {3, -1, -0.02, 0.01}};
  for (const auto& beam : beams) {
    *sim.mWave->GetRealHK(long(beam[0]), long(beam[1])) = float(beam[2] * n);
    *sim.mWave->GetImagHK(long(beam[0]), long(beam[1])) = float(beam[3] * n);
  }
  const TArray wave = *sim.mWave;
  for (const bool linear : {true, false}) {
    *sim.mWave = wave;
    sim.mImage = std::make_unique<TArray>(sim.mNx, sim.mNy, kComplexArray);
    if (!sim.SetImageReflections()) continue;
    if (linear)
      sim.ApplyKinematicalLens(false);
    else
      sim.ApplyLens(false);
    Write(std::string("simulation_image_") + (linear ? "kinematical" : "lens"), *sim.mImage);
  }
}

// Frozen phonons of silicon [110] (two slices per cell, three thicknesses, two foci) with a fixed
// seed: on all threads, again (from what the first run kept) and on one thread.
void FrozenPhonons(const fs::path& work) {
  TSimulationSpecimen s = Silicon110Cell();
  s.gMax = 2.5f;
  for (const auto& p : std::vector<std::array<double, 3>>{{0, 0, 0}, {0.25, 0.5, 0.5}, {0.5, 0.5, 0.25}, {0.75, 0, 0.75}})
    s.atoms.push_back({p[0], p[1], p[2], 1, 14, 0.46f, 1});
  s.scatteringFactors.LoadScatteringFactors({{"Si", 14}});
  s.slicesPerCell = 2;
  s.thicknessRange = TVector(7.68f, 23.04f, 7.68f, 0);
  TSimulationMicroscope m;
  m.SetVoltage(200);
  m.aberrations.csA = 1.0e7;
  m.focusStart = -400, m.focusEnd = -500, m.focusStep = -100;
  m.outerAperture = 1.0f;
  TSimulation sim(s, m, work / "phonons.at");
  TFrozenPhononSettings settings;
  settings.configurations = 4;
  settings.seed = 4242;
  settings.exitWaves = true;
  for (const int threads : {0, 0, 1}) {
    static int run = 0;
    settings.maxThreads = threads;
    TFrozenPhononResult result;
    if (!sim.CalculateFrozenPhononImages(settings, result)) continue;
    const std::string prefix = "frozen_phonons_" + std::to_string(++run) + "_";
    for (std::size_t i = 0; i < result.images.size(); ++i) Write(prefix + "image_" + std::to_string(i), *result.images[i]);
    for (std::size_t t = 0; t < result.exitWaves.size(); ++t)
      for (std::size_t k = 0; k < result.exitWaves[t].size(); ++k)
        Write(prefix + "exit_wave_" + std::to_string(t) + "_" + std::to_string(k), *result.exitWaves[t][k]);
  }
}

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
  transform.FFT();
  TArray linear(1, 1), nonLinear(1, 1);
  CalculateLinearImage(transform, m, 0.2f, linear);
  Write("imaging_linear", linear);
  CalculateNonLinearImage(transform, m, 0.2f, nonLinear);
  Write("imaging_nonlinear", nonLinear);
}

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

void ScriptMicroscope() {
  qrvs::script::TScriptMicroscope m(Microscope());
  m.mVibrationX = 0.3f, m.mVibrationY = 0.2f, m.mVibrationAngle = 20;
  m.ParametersChanged(true);
  if (!m.CreateLensFunction(64, 0.2f, 48, 0.25f)) return;
  Write("script_chi", m.mChi);
  Write("script_lens", m.mLens);
}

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
    TImage copy(wave);
    TImage plate(w, h);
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
      if (!volumes.PropagateWave(false).empty()) continue;
      const std::string name = "backpropagated_" + size + "_" + run;
      Write(name + "_modulus", volumes.mModulus->mData->mData, std::size_t(volumes.mModulus->mData->FloatCount()));
      if (volumes.mPhase)
        Write(name + "_phase", volumes.mPhase->mData->mData, std::size_t(volumes.mPhase->mData->FloatCount()));
    }
    if (volumes.mModulus) {
      TPlaneMaximaSettings settings;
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
  constexpr long n = 2048;
  std::vector<float> image(std::size_t(n * n));
  for (long y = 0; y < n; ++y)
    for (long x = 0; x < n; ++x)
      image[std::size_t(y * n + x)] = float(std::cos(2 * std::numbers::pi * double(x) * (1 - 1e-3) / 8) +
                                            std::cos(2 * std::numbers::pi * double(y) * (1 + 5e-4) / 8));
  const TFloatVector transform = gpa::ForwardTransform(image.data(), n, n);
  Write("gpa_transform", transform.data(), transform.size());
  TCalculateGeometricPhaseData options;
  options.maskRadius = n / 16;
  const auto p1 = gpa::CalculatePhaseImages(transform, n, n, n / 2 + n / 8, n / 2, 1, options);
  const auto p2 = gpa::CalculatePhaseImages(transform, n, n, n / 2, n / 2 + n / 8, 1, options);
  if (!p1 || !p2) return;
  Write("gpa_phase_1", p1->phase.data(), p1->phase.size());
  Write("gpa_phase_2", p2->phase.data(), p2->phase.size());
  const double f = 1.0 / 8;
  if (const auto strain = gpa::CalculateStrain(p1->phase.data(), p2->phase.data(), n, n, f, 0, 0, f, 1.0,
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

void WriteShown(const std::string& run) {
  int k = 0;
  for (const auto& image : gShown) {
    std::string name = image->mName;
    for (char& c : name)
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    Write("run_" + run + "_" + std::to_string(k++) + "_" + name, *image->mData);
  }
  gShown.clear();
}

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

void Reconstructions(const fs::path& fixture, const fs::path& work) {
  const fs::path folder = work / "series";
  fs::create_directories(folder);
  for (int k = 1; k <= 7; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "img_%03d.tif", k);
    fs::copy_file(fixture / name, folder / name, fs::copy_options::overwrite_existing);
  }
  TReconstructionHooks host;
  host.showImage = [](std::unique_ptr<TImage> image) { gShown.push_back(std::move(image)); };
  host.showAligned = [](const TIERecord&, std::vector<std::unique_ptr<TImage>> images) {
    for (auto& image : images) gShown.push_back(std::move(image));
  };
  host.askContinue = [](std::string_view) { return false; };
  host.ask = [](std::string_view) { return false; };
  const TReconstructionHooks previous = InstallReconstructionHooks(std::move(host));
  {
    TIERecord r = SeriesRecord(folder, 7);
    const TGSRunResult result = GSReconstructExitWave(r);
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
    TIERecord r = SeriesRecord(folder, 3);
    r.alignImages = false;
    TIEReconstructLowResolutionExitWave(r);
    WriteShown("tie_low_resolution");
  }
  {
    TIERecord r = SeriesRecord(folder, 7);
    const std::vector<TImageShift> shifts = AlignImageSeries(r);
    std::vector<float> values;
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
  wave.mData->ResetStatistics();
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
  if (const auto table = FitPeaks(spots, &given, 1e9f, 14, 60, 20, PeakShapeType::kGaussian))
    Write("fit_given_peaks", *table);
  if (const auto table = FitPeaks(spots, nullptr, 1e9f, 14, 60, 20, PeakShapeType::kCone)) Write("fit_found_peaks", *table);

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: result_snapshot OUTPUT_DIR FOCAL_SERIES_DIR [PLANS_FILE]\n");
    return 2;
  }
  // Measured transform plans can differ from process to process; two snapshots that keep their
  // plans in one file compare the same plans.
  if (argc == 4) TFftPlan::KeepWisdomIn(argv[3]);
  gOut = argv[1];
  fs::create_directories(gOut);
  const fs::path work = fs::temp_directory_path() / ("result_snapshot_" + std::to_string(::getpid()));
  fs::create_directories(work);
  InstallMessageSinks({[](std::string_view t) { gLog += "message: " + std::string(t) + "\n"; }, {},
                       [](std::string_view t) { gLog += t; }, {}});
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
  FrozenPhonons(work);
  std::ofstream(gOut / "messages.txt") << gLog;
  std::error_code error;
  fs::remove_all(work, error);
  return 0;
}
