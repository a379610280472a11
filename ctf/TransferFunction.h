#pragma once
// The contrast transfer function of the objective lens and its damping envelopes: the aberration
// phase χ, the linear temporal and spatial coherence envelopes of one frequency, the non-linear
// envelopes of two frequencies, the one-dimensional curve of the CTF plot and the
// two-dimensional maps of the CTF windows. These are the reference formulas of the program's
// CTF windows; the windows only draw what these compute.
//
// χ, Et and Es are those of specimen/Aberrations.h (astigmatism2, astigmatism3 and coma here are
// its A1, A2 and B2), evaluated in single precision with the coefficients rounded to float.
//
// Two conventions name Δ and α. The plot record takes the spread and the convergence as given
// (EnvelopeConvention::kAsGiven); the two-dimensional windows read them as half widths at half
// maximum, Δ = spread / √(2 ln 2) and α = convergence / √(ln 2) (kHalfWidth).
//
// Units: lengths [Å], Cs and Cs5 [Å] here (the record's mm are converted by its users),
// frequencies [1/Å], angles [degrees] on input, convergence [rad], phase shift [units of π].

#include <cstdint>
#include <vector>

#include "specimen/Aberrations.h"

class TMicroscope;
struct TCTFMapGeometry;

// The lens values the formulas read. The aberrations hold single-precision values (they come
// from the microscope's floats), which the maps take back as floats.
struct TLensValues {
  float voltage = 300;        // [kV]
  float wavelength = 0.0196865f;  // [Å]
  TAberrations aberrations{.focusA = -600, .csA = 6.0e6};
  float spread = 20;          // [Å]
  float convergenceRad = 1.5e-4f;
  float phaseShift = 0;       // [units of π]
  float innerAperture = 0, outerAperture = 1.5f;  // [1/Å]

  static TLensValues FromMicroscope(const TMicroscope& microscope);
};

class TransferFunction {
public:
  TransferFunction(const TLensValues& lens, EnvelopeConvention convention);

  // New lens values; the λ-dependent coefficients follow a changed wavelength.
  void SetLens(const TLensValues& lens);
  const TLensValues& Lens() const { return mLens; }

  // χ at a frequency of squared length g2, length cubed g3, fourth power g4 and azimuth phi
  // [rad, counter-clockwise from +gx], without the phase shift.
  float Chi(float g2, float g3, float g4, float phi) const;
  // χ at pixel i of the geometry, its azimuthal terms from the stored cosines and sines.
  float Chi(const TCTFMapGeometry& geometry, std::size_t i) const;
  // The round part of χ (defocus, Cs, Cs5) at |g|² = g2.
  float RoundChi(float g2) const;
  float TemporalEnvelope(float g2) const;
  float SpatialEnvelope(float g2) const;
  // The envelopes of the beam pair g, g' (signed lengths on one line, or at the angle theta
  // [rad] between their directions through cosTheta).
  float NonLinearTemporal(float g, float gp) const;
  float NonLinearSpatial(float g, float gp, float cosTheta) const;
  // Δ and α of the convention [Å], [rad].
  float EffectiveSpread() const { return mSpread; }
  float EffectiveConvergence() const { return mConvergenceRad; }

  // The coefficient cache of the two-dimensional window: the terms of χ per unit aberration
  // (TAberrationCoefficients, in the order defocus, Cs, Cs5), −π² λ²/2, −π²,
  // −2π² λ², −π² λ⁴, then those of A1, A2 and B2.
  float mCoefDefocus = 0, mCoefCs = 0, mCoefCs5 = 0, mCoefTemporal = 0, mCoefSpatial = 0,
        mCoefSpatialCross = 0, mCoefSpatialCs = 0, mCoefAstig2 = 0, mCoefAstig3 = 0, mCoefComa = 0;

private:
  void FillCoefficients();

  // The round part of χ in the maps' single precision.
  TSinglePrecisionPhase RoundPhase() const;

  // The aberrations as floats.
  float mFocusA = 0, mCsA = 0, mCs5A = 0, mA1A = 0, mA2A = 0, mB2A = 0;
  TLensValues mLens;
  EnvelopeConvention mConvention;
  float mSpread = 0;       // Δ [Å]
  float mConvergenceRad = 0;  // α
  float mPiAlphaSquared = 0;
  // cos and sin of 2φA2, 3φA3 and φB.
  float mCosA2 = 1, mSinA2 = 0, mCosA3 = 1, mSinA3 = 0, mCosB = 1, mSinB = 0;
};

// ---- The one-dimensional curve of the CTF plot -------------------------------------------------

inline constexpr int kCTFCurveSamples = 500;

// The plot record's values in the plot's units.
struct TCTFCurveInput {
  bool autoRange = true;
  float maxG = 1.0f;        // fixed range [1/Å]
  float defocus = 0;        // [Å]
  float csMm = 0;
  float cs5Mm = 0;
  float spread = 0;         // [Å]
  float convergenceMrad = 0;
  float voltage = 300;      // [kV]; not above 0 is refused
};

struct TCTFCurve {
  std::vector<float> g, sinChi, temporal, spatial, damped, upper, lower;  // 500 samples each
  int pointCount = 0;  // samples plotted, 1 to 500
  float range = 0;     // upper end of the g axis [1/Å]
};

// The 500 samples of the curve. With the automatic range the plot ends where either envelope
// falls to exp(−4): a provisional range of 1.2 1/Å in steps of 0.0024, the count of samples kept
// setting the end. False (and an empty curve) for a voltage that is not above 0.
bool ComputeCTFCurve(const TCTFCurveInput& input, TCTFCurve& curve);

// ---- Two-dimensional maps ---------------------------------------------------------------------

// |g|², |g|³, |g|⁴ and the azimuth of every pixel of an N × N plane of half-width gmax: the pixel
// in row r, column c stands for gx = (c − N/2) Δg, gy = (N/2 − r) Δg, Δg = 2 gmax / N.
struct TCTFMapGeometry {
  long size = 0;
  float gMax = 0;
  std::vector<float> g2, g3, g4, phi, gAxis;  // gAxis: the profile's abscissae, N/2 values
  // cos and sin of φ, 2φ and 3φ at each pixel, for the azimuthal aberrations.
  std::vector<float> cos1, sin1, cos2, sin2, cos3, sin3;
  // The pixels share few distinct |g|²: ring[i] indexes ringG2, the distinct values, so that
  // what depends on |g| alone is computed once per ring.
  std::vector<std::int32_t> ring;
  std::vector<float> ringG2;

  void Build(long n, float gMax);
};

enum class CTFMapDisplay { kCosChi = 0, kSinChi = 1, kEnvelope = 2 };
enum class NonLinearKind { kBoth = 1, kTemporal = 2, kSpatial = 3 };

struct TCTFMapOptions {
  CTFMapDisplay display = CTFMapDisplay::kSinChi;
  bool modulusSquare = false;
  bool linearEnvelope = true;
  NonLinearKind nonLinearKind = NonLinearKind::kBoth;
  float crossAngle = 0;  // θ [degrees]
};

// Fills map (N × N) and profile (N/2 values: the centre row from the centre rightwards).
void ComputeCTFMap(const TCTFMapGeometry& geometry, const TransferFunction& lens, const TCTFMapOptions& options,
                   std::vector<float>& map, std::vector<float>& profile);

// The live window's map: the squared damped sin χ (its profile keeps the sign) of the lens the
// simulated image goes through: Cs5 in χ, the spread and convergence read as half widths
// whatever the convention of `lens`, the phase shift on the unscattered beam alone.
void ComputeLiveCTFMap(const TCTFMapGeometry& geometry, const TransferFunction& lens, std::vector<float>& map,
                       std::vector<float>& profile);

// The name of a copy of the map ("Sin[Chi]", "Modulus-square Linear Damping Envelope", ...).
const char* CTFMapName(const TCTFMapOptions& options);

// The summed non-linear envelope: for every profile frequency g0 the sum (or with maxima the
// largest value) over beam pairs g1, g2 = g1 − g0 inside the aperture annulus. Sums are divided
// by the first; when that is 0 they are left unnormalised and normalised is false.
std::vector<float> SummedNonLinearEnvelope(const TCTFMapGeometry& geometry, const TransferFunction& lens,
                                           bool maxima, bool* normalised);
