/*
 * Evaluates the aberration phase and coherence envelopes of an electron lens and turns them into a
 * sampled curve, square maps with a centre-row profile, and sums over beam pairs. TransferFunction
 * keeps the lens values beside the coefficients derived from them, and SetLens refreshes both
 * together. The map functions need a TCTFMapGeometry on which Build has run, since they index its
 * arrays unchecked; they share one const TransferFunction among parallel blocks that write
 * separate rows or entries. ComputeCTFCurve stands apart, working from its own input record.
 */
#include "ctf/TransferFunction.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/UserMessages.h"
#include "numeric/ElectronConstants.h"
#include "numeric/ParallelBlocks.h"
#include "specimen/TMicroscope.h"

namespace {

constexpr double kPi = std::numbers::pi;

}  // namespace

TLensValues TLensValues::FromMicroscope(const TMicroscope& m) {
  TLensValues v;
  v.voltage = m.mVoltage;
  v.wavelength = m.mWavelength;
  v.aberrations = m.Aberrations();
  v.spread = m.mFocusSpread;
  v.convergenceRad = m.mConvergenceRad;
  v.phaseShift = m.mPhaseShift;
  v.innerAperture = m.mInnerAperture;
  v.outerAperture = m.mAperture;
  return v;
}

TransferFunction::TransferFunction(const TLensValues& lens, EnvelopeConvention convention)
    : mLens(lens), mConvention(convention) {
  SetLens(lens);
}

// Refreshes everything derived from the lens in one go. The order matters: mLens is stored before
// FillCoefficients, which reads the wavelength from it, and mConvergenceRad is set before piAlpha
// is formed from it.
void TransferFunction::SetLens(const TLensValues& lens) {
  mLens = lens;
  FillCoefficients();
  // The leading :: picks the free function with two arguments. Inside the class the plain name
  // would find the member EffectiveSpread(), which takes none, and the call would not compile.
  mSpread = static_cast<float>(::EffectiveSpread(lens.spread, mConvention));
  mConvergenceRad = static_cast<float>(::EffectiveConvergence(lens.convergenceRad, mConvention));
  const TAberrations& ab = lens.aberrations;
  mFocusA = float(ab.focusA), mCsA = float(ab.csA), mCs5A = float(ab.c5A);
  mA1A = float(ab.a1A), mA2A = float(ab.a2A), mB2A = float(ab.b2A);
  const double a2 = 2.0 * ab.a1AngleRad, a3 = 3.0 * ab.a2AngleRad, b = ab.b2AngleRad;
  mCosA2 = static_cast<float>(std::cos(a2));
  mSinA2 = static_cast<float>(std::sin(a2));
  mCosA3 = static_cast<float>(std::cos(a3));
  mSinA3 = static_cast<float>(std::sin(a3));
  mCosB = static_cast<float>(std::cos(b));
  mSinB = static_cast<float>(std::sin(b));
  const auto piAlpha = static_cast<float>(kPi * mConvergenceRad);
  mPiAlphaSquared = piAlpha * piAlpha;
}

void TransferFunction::FillCoefficients() {
  const double l = mLens.wavelength;
  const TAberrationCoefficients c = TAberrationCoefficients::Of(l);
  mCoefDefocus = static_cast<float>(c.defocus);
  mCoefCs = static_cast<float>(c.cs);
  mCoefCs5 = static_cast<float>(c.c5);
  mCoefTemporal = static_cast<float>(-kPi * kPi * l * l / 2.0);
  // The three spatial coefficients are the expanded square −(π g (Δf + Cs λ² g²))²: its terms in
  // Δf², Δf·Cs and Cs². They belong together; with one changed alone the exponent could turn
  // positive.
  mCoefSpatial = static_cast<float>(-kPi * kPi);
  mCoefSpatialCross = static_cast<float>(-2.0 * kPi * kPi * l * l);
  mCoefSpatialCs = static_cast<float>(-kPi * kPi * std::pow(l, 4));
  mCoefAstig2 = static_cast<float>(c.a1);
  mCoefAstig3 = static_cast<float>(c.a2);
  mCoefComa = static_cast<float>(c.b2);
}

TSinglePrecisionPhase TransferFunction::RoundPhase() const {
  return {mCoefDefocus, mCoefCs, mCoefCs5, mFocusA, mCsA, mCs5A};
}

float TransferFunction::RoundChi(float g2) const { return RoundPhase().RoundAt(g2); }

float TransferFunction::Chi(float g2, float g3, float g4, float phi) const {
  float chi = RoundPhase().RoundAt(g2, g4);
  const TAberrations& ab = mLens.aberrations;
  // An absent aberration is skipped, which spares its cosine. The term has its full value at phi =
  // a1AngleRad and half a turn on, and the opposite sign a quarter turn away, as cos(2 · 90°) =
  // −1.
  if (mA1A != 0) chi += mCoefAstig2 * mA1A * g2 * static_cast<float>(std::cos(2.0 * (phi - ab.a1AngleRad)));
  if (mA2A != 0) chi += mCoefAstig3 * mA2A * g3 * static_cast<float>(std::cos(3.0 * (phi - ab.a2AngleRad)));
  if (mB2A != 0) chi += mCoefComa * mB2A * g3 * static_cast<float>(std::cos(phi - ab.b2AngleRad));
  return chi;
}

// Replaces the cosines per pixel of the other Chi by products of values stored by Build and
// SetLens, so the two forms can differ in the last digits.
float TransferFunction::Chi(const TCTFMapGeometry& geo, std::size_t i) const {
  const float g2 = geo.g2[i], g3 = geo.g3[i], g4 = geo.g4[i];
  float chi = RoundPhase().RoundAt(g2, g4);
  // cos k(φ − a) = cos kφ cos ka + sin kφ sin ka.
  if (mA1A != 0) chi += mCoefAstig2 * mA1A * g2 * (geo.cos2[i] * mCosA2 + geo.sin2[i] * mSinA2);
  if (mA2A != 0) chi += mCoefAstig3 * mA2A * g3 * (geo.cos3[i] * mCosA3 + geo.sin3[i] * mSinA3);
  if (mB2A != 0) chi += mCoefComa * mB2A * g3 * (geo.cos1[i] * mCosB + geo.sin1[i] * mSinB);
  return chi;
}

// With Δ = 20 Å, λ = 0.0196865 Å and |g| = 1 1/Å the exponent is −0.00191 · 400 = −0.765, and the
// envelope 0.465.
float TransferFunction::TemporalEnvelope(float g2) const {
  return std::exp(mCoefTemporal * mSpread * mSpread * g2 * g2);
}

float TransferFunction::SpatialEnvelope(float g2) const {
  const float df = mFocusA, cs = mCsA;
  return std::exp(mConvergenceRad * mConvergenceRad *
                  (mCoefSpatial * df * df * g2 + mCoefSpatialCross * df * cs * g2 * g2 +
                   mCoefSpatialCs * cs * cs * g2 * g2 * g2));
}

// Depends on the difference of the squared lengths, so it is 1 for beams of equal length whatever
// their directions. With gp = 0 it becomes TemporalEnvelope of g².
float TransferFunction::NonLinearTemporal(float g, float gp) const {
  const float d = g * g - gp * gp;
  return std::exp(mSpread * mSpread * mCoefTemporal * d * d);
}

// The exponent is −(πα)² |G g − G' g'|², written by the cosine rule. Equal beams with cosTheta = 1
// cancel and give 1; gp = 0 leaves the linear spatial envelope. A negative length means the
// opposite direction on its line, so the signs must be kept.
float TransferFunction::NonLinearSpatial(float g, float gp, float cosTheta) const {
  const float l2 = mLens.wavelength * mLens.wavelength;
  const float G = mFocusA + mCsA * l2 * g * g;
  const float Gp = mFocusA + mCsA * l2 * gp * gp;
  return std::exp(-mPiAlphaSquared * (g * g * G * G + gp * gp * Gp * Gp - 2.0f * G * Gp * g * gp * cosTheta));
}

// ---- One-dimensional curve ---------------------------------------------------------------------

bool ComputeCTFCurve(const TCTFCurveInput& in, TCTFCurve& curve) {
  curve = TCTFCurve{};
  if (!(in.voltage > 0)) return false;
  const float lambda = static_cast<float>(ElectronWavelength(in.voltage));
  // With a fixed range of 1.0 the step is 0.002 and the last sample, k = 499, lies at 0.998, one
  // step short of the range.
  const float step = in.autoRange ? 0.0024f : in.maxG / kCTFCurveSamples;
  for (auto* v : {&curve.g, &curve.sinChi, &curve.temporal, &curve.spatial, &curve.damped, &curve.upper,
                  &curve.lower})
    v->assign(kCTFCurveSamples, 0.0f);
  const float pi = static_cast<float>(kPi);
  const float alpha = in.convergenceMrad * 0.001f;
  int count = 0;
  for (int k = 0; k < kCTFCurveSamples; ++k) {
    const float g = static_cast<float>(k) * step;
    const float q = g * g;
    curve.g[k] = g;
    curve.sinChi[k] = std::sin(PlotAberrationPhase(lambda, q, in.defocus, in.csMm, in.cs5Mm));
    const float dt = in.spread * lambda * pi * q;
    const float D = 0.5f * dt * dt;
    // D grows with g⁴, so once a sample fails the later ones fail too. Skipped entries keep the
    // zeros assigned above, while sinChi is already stored and covers the whole provisional range.
    if (in.autoRange && D >= 4) continue;
    curve.temporal[k] = std::exp(-D);
    const float b = alpha * pi * g * (q * lambda * in.csMm * 1e7f * lambda + in.defocus);
    const float B = b * b;
    if (in.autoRange && B >= 4) continue;
    ++count;
    curve.spatial[k] = std::exp(-B);
    const float e = curve.temporal[k] * curve.spatial[k];
    curve.upper[k] = e;
    curve.lower[k] = -e;
    curve.damped[k] = e * curve.sinChi[k];
  }
  if (in.autoRange) {
    // With 200 samples kept, range becomes g[199] = 199 · 0.0024 = 0.4776 1/Å. The floor of 1
    // keeps the index in the next statement from going below 0.
    curve.pointCount = std::max(count, 1);
    curve.range = curve.g[static_cast<std::size_t>(curve.pointCount - 1)];
  } else {
    curve.pointCount = kCTFCurveSamples;
    curve.range = in.maxG;
  }
  return true;
}

// ---- Two-dimensional maps ------------------------------------------------------------------------

namespace {

// Rows of a map to a block on the pool: every pixel costs a few transcendental functions, and
// blocks of about a 64th of the map, at most 16 rows (8,192 pixels of a 512² map, a few hundred
// microseconds), share out well. A helper starts 40 to 80 µs after the calling thread (each
// wake-up costs the caller 15 to 20 µs on the virtual machines measured); at 128² (the live
// controls' map, 0.6 to 0.9 ms on one core) blocks of 16 rows left eight blocks, and the threads
// that came late finished last: blocks of 2 rows share the map out as the helpers come (four
// cores 0.28 to 0.33 ms rather than 0.33 to 0.38). The blocks follow from the size alone; no
// value depends on them.
constexpr long kMapRowsPerBlock = 16;
// 128 rows give 2 to a block, 512 give 8, and 1024 or more the full 16. Below 64 the division
// yields 0 and is raised to 1, as a block needs at least one row.
long MapRowsPerBlock(long n) { return std::clamp(n / 64, 1L, kMapRowsPerBlock); }

}  // namespace

void TCTFMapGeometry::Build(long n, float gmax) {
  size = n;
  gMax = gmax;
  const long half = n / 2;
  const float dg = 2.0f * gmax / static_cast<float>(n);
  const auto count = static_cast<std::size_t>(n * n);
  g2.assign(count, 0.0f);
  g3.assign(count, 0.0f);
  g4.assign(count, 0.0f);
  phi.assign(count, 0.0f);
  for (auto* v : {&cos1, &sin1, &cos2, &sin2, &cos3, &sin3}) v->assign(count, 0.0f);
  ring.assign(count, 0);
  gAxis.assign(static_cast<std::size_t>(half), 0.0f);
  for (long i = 0; i < half; ++i) gAxis[static_cast<std::size_t>(i)] = static_cast<float>(i) * (gmax / half);
  // Each pixel's values from its place alone: blocks of rows on the machine's cores, as the maps.
  numeric::ForEachBlock(n, MapRowsPerBlock(n), [&](long, long firstRow, long lastRow) {
    for (long r = firstRow; r < lastRow; ++r)
      for (long c = 0; c < n; ++c) {
        const float gx = static_cast<float>(c - half) * dg;
        // Row 0 is the top and gy points up, so gy falls as r grows and the centre is pixel (half,
        // half). There atan2(0, 0) gives 0, so the stored cosines are 1 and the sines 0.
        const float gy = static_cast<float>(half - r) * dg;
        const float s = gx * gx + gy * gy;
        const auto i = static_cast<std::size_t>(r * n + c);
        g2[i] = s;
        g3[i] = s * std::sqrt(s);
        g4[i] = s * s;
        phi[i] = std::atan2(gy, gx);
        const double f = phi[i];
        cos1[i] = static_cast<float>(std::cos(f));
        sin1[i] = static_cast<float>(std::sin(f));
        cos2[i] = static_cast<float>(std::cos(2 * f));
        sin2[i] = static_cast<float>(std::sin(2 * f));
        cos3[i] = static_cast<float>(std::cos(3 * f));
        sin3[i] = static_cast<float>(std::sin(3 * f));
      }
  });
  // Distinct rings by the integer kx² + ky².
  const long maxKey = 2 * half * half + 1;
  // The largest key is 2 half², at the corner r = 0, c = 0, so the table needs one entry more. For
  // n = 4 it has 9 entries, and the 16 pixels share six rings with keys 8, 5, 4, 2, 1, 0, numbered
  // in the order the scan meets them, not by length.
  std::vector<std::int32_t> indexOfKey(static_cast<std::size_t>(maxKey), -1);
  ringG2.clear();
  for (long r = 0; r < n; ++r)
    for (long c = 0; c < n; ++c) {
      const long kx = c - half, ky = half - r;
      // Integers compare exactly, while one length reached by different sums, such as 25 = 0 + 25
      // = 9 + 16, can round to different floats and would split a ring. The first pixel met lends
      // the ring its g2.
      const auto key = static_cast<std::size_t>(kx * kx + ky * ky);
      if (indexOfKey[key] < 0) {
        indexOfKey[key] = static_cast<std::int32_t>(ringG2.size());
        ringG2.push_back(g2[static_cast<std::size_t>(r * n + c)]);
      }
      ring[static_cast<std::size_t>(r * n + c)] = indexOfKey[key];
    }
}

// The linear envelope is looked up per ring. The non-linear envelope instead reads the column as g
// and the row as g', two signed lengths rather than one point of the plane. The phase shift is
// added to χ at every pixel here, unlike in ComputeLiveCTFMap.
void ComputeCTFMap(const TCTFMapGeometry& geo, const TransferFunction& tf, const TCTFMapOptions& options,
                   std::vector<float>& map, std::vector<float>& profile) {
  const long n = geo.size;
  const long half = n / 2;
  map.assign(static_cast<std::size_t>(n * n), 0.0f);
  profile.assign(static_cast<std::size_t>(half), 0.0f);
  const float phase0 = static_cast<float>(tf.Lens().phaseShift * kPi);
  const bool nonLinear = options.display == CTFMapDisplay::kEnvelope && !options.linearEnvelope;
  const float dg = 2.0f * geo.gMax / static_cast<float>(n);
  const float cosTheta = static_cast<float>(std::cos(DegreesToRadians(options.crossAngle)));
  // The linear envelope depends on |g| alone: once per ring; so does χ without azimuthal terms.
  const TLensValues& lens = tf.Lens();
  const bool radial = lens.aberrations.IsRound();
  std::vector<float> ringEnvelope, ringChi;
  if (!nonLinear) {
    ringEnvelope.resize(geo.ringG2.size());
    if (radial) ringChi.resize(geo.ringG2.size());
    numeric::ForEachBlock(static_cast<long>(geo.ringG2.size()), 1024, [&](long, long first, long last) {
      for (long k = first; k < last; ++k) {
        const float s2 = geo.ringG2[static_cast<std::size_t>(k)];
        ringEnvelope[static_cast<std::size_t>(k)] = tf.TemporalEnvelope(s2) * tf.SpatialEnvelope(s2);
        if (radial) ringChi[static_cast<std::size_t>(k)] = tf.RoundChi(s2) + phase0;
      }
    });
  }
  numeric::ForEachBlock(n, MapRowsPerBlock(n), [&](long, long first, long last) {
    for (long r = first; r < last; ++r) {
      float* row = map.data() + r * n;
      for (long c = 0; c < n; ++c) {
        const auto i = static_cast<std::size_t>(r * n + c);
        float v;
        if (nonLinear) {
          const float g = static_cast<float>(c - half) * dg;
          const float gp = static_cast<float>(half - r) * dg;
          switch (options.nonLinearKind) {
            case NonLinearKind::kTemporal: v = tf.NonLinearTemporal(g, gp); break;
            case NonLinearKind::kSpatial: v = tf.NonLinearSpatial(g, gp, cosTheta); break;
            default: v = tf.NonLinearTemporal(g, gp) * tf.NonLinearSpatial(g, gp, cosTheta); break;
          }
        } else {
          const auto k = static_cast<std::size_t>(geo.ring[i]);
          const float envelope = ringEnvelope[k];
          if (options.display == CTFMapDisplay::kEnvelope) {
            v = envelope;
          } else {
            const float chi = radial ? ringChi[k] : tf.Chi(geo, i) + phase0;
            v = (options.display == CTFMapDisplay::kCosChi ? std::cos(chi) : std::sin(chi)) * envelope;
          }
        }
        row[c] = options.modulusSquare ? v * v : v;
      }
    }
  });
  // Copied after the blocks have filled the map, so the profile carries the squaring of
  // modulusSquare too.
  for (long i = 0; i < half; ++i)
    profile[static_cast<std::size_t>(i)] = map[static_cast<std::size_t>(half * n + half + i)];
}

void ComputeLiveCTFMap(const TCTFMapGeometry& geo, const TransferFunction& tf, std::vector<float>& map,
                       std::vector<float>& profile) {
  const long n = geo.size, half = n / 2;
  map.assign(static_cast<std::size_t>(n * n), 0.0f);
  profile.assign(static_cast<std::size_t>(half), 0.0f);
  // The image's own lens: Cs5 in χ, the spread and convergence read as half widths.
  const TLensValues& lens = tf.Lens();
  // Despite its name, round carries the astigmatism and coma terms as well: it is the given lens
  // rebuilt in the half-width convention, and the caller's tf stays unchanged.
  const TransferFunction round(lens, EnvelopeConvention::kHalfWidth);
  const float phase0 = static_cast<float>(lens.phaseShift * kPi);
  numeric::ForEachBlock(n, MapRowsPerBlock(n), [&](long, long first, long last) {
    for (long r = first; r < last; ++r)
      for (long c = 0; c < n; ++c) {
        const auto i = static_cast<std::size_t>(r * n + c);
        float chi = round.Chi(geo.g2[i], geo.g3[i], geo.g4[i], geo.phi[i]);
        // Picks out the centre pixel, where χ is 0 and both envelopes are 1: a phase shift of 0.5
        // gives sin(π/2) = 1 there. The bound is a squared length, so it singles out that pixel
        // while Δg is above about 3.2e-5 1/Å.
        if (geo.g2[i] < 1e-9f && phase0 != 0) chi += phase0;
        const float v = std::sin(chi) * round.TemporalEnvelope(geo.g2[i]) * round.SpatialEnvelope(geo.g2[i]);
        map[i] = v * v;
        if (r == half && c >= half) profile[static_cast<std::size_t>(c - half)] = v;
      }
  });
}

const char* CTFMapName(const TCTFMapOptions& o) {
  const bool sq = o.modulusSquare;
  switch (o.display) {
    case CTFMapDisplay::kCosChi: return sq ? "Modulus-square Cos[Chi]" : "Cos[Chi]";
    case CTFMapDisplay::kSinChi: return sq ? "Modulus-square Sin[Chi]" : "Sin[Chi]";
    case CTFMapDisplay::kEnvelope: break;
  }
  if (o.linearEnvelope) return sq ? "Modulus-square Linear Damping Envelope" : "Linear Damping Envelope";
  switch (o.nonLinearKind) {
    case NonLinearKind::kTemporal:
      return sq ? "Modulus-square Non-Linear Temporal Coherence  Damping Envelope"
                : "Non-Linear Temporal Coherence Damping Envelope";
    case NonLinearKind::kSpatial:
      return sq ? "Modulus-square Non-Linear Spatial Coherence Damping Envelope"
                : "Non-Linear Spatial Coherence Damping Envelope";
    case NonLinearKind::kBoth: break;
  }
  return sq ? "Modulus-square Non-Linear Damping Envelope" : "Non-Linear Damping Envelope";
}

// Takes g0 along +gx and the pixels of the geometry as g1. The half plane is scanned again for
// each g0, so the cost grows as N³; that is why the work is split over g0.
std::vector<float> SummedNonLinearEnvelope(const TCTFMapGeometry& geo, const TransferFunction& tf, bool maxima,
                                           bool* normalised) {
  const long n = geo.size;
  const long half = n / 2;
  const float dg = 2.0f * geo.gMax / static_cast<float>(n);
  const TLensValues& lens = tf.Lens();
  const float rin2 = lens.innerAperture * lens.innerAperture;
  const float rout2 = lens.outerAperture * lens.outerAperture;
  const float l2 = lens.wavelength * lens.wavelength;
  const float focus = float(lens.aberrations.focusA), cs = float(lens.aberrations.csA);
  const float pa2 = static_cast<float>(kPi * tf.EffectiveConvergence()) *
                    static_cast<float>(kPi * tf.EffectiveConvergence());
  const float spread2 = tf.EffectiveSpread() * tf.EffectiveSpread();
  std::vector<float> sums(static_cast<std::size_t>(half), 0.0f);
  numeric::ForEachBlock(half, 8, [&](long, long first, long last) {
    for (long i = first; i < last; ++i) {
      const float g0 = static_cast<float>(i) * dg;
      double sum = 0;
      float best = 0;
      // Since g0 lies on the gx axis, mirroring gy changes neither a length nor cosPhi, so the
      // rows from the centre down stand for the whole plane.
      for (long r = half; r < n; ++r)
        for (long c = 0; c < n; ++c) {
          const auto k = static_cast<std::size_t>(r * n + c);
          const float g1s = geo.g2[k];
          if (g1s < rin2 || g1s > rout2) continue;
          const float g1 = std::sqrt(g1s);
          const float cosPhi = std::cos(geo.phi[k]);
          // Cosine rule for |g1 − g0|². With g0 = 0.3, g1 = 0.5 and cosPhi = 0.6 it is 0.09 + 0.25
          // − 0.18 = 0.16, a second beam of length 0.4.
          const float g2s = g0 * g0 + g1s - 2.0f * g0 * g1 * cosPhi;
          if (g2s < rin2 || g2s > rout2) continue;
          const float G1 = focus + cs * l2 * g1s;
          const float G2 = focus + cs * l2 * g2s;
          const float d = g1s - g2s;
          const float et = std::exp(spread2 * tf.mCoefTemporal * d * d);
          // The spatial factor below needs no separate angle: g1s − g0 g1 cosPhi is the scalar
          // product of g1 and g2 = g1 − g0.
          const float v =
              et * std::exp(-pa2 * (G1 * G1 * g1s + G2 * G2 * g2s - 2.0f * G1 * G2 * (g1s - g0 * g1 * cosPhi)));
          if (maxima) {
            if (v > best) best = v;
          } else {
            sum += v;
          }
        }
      sums[static_cast<std::size_t>(i)] = maxima ? best : static_cast<float>(sum);
    }
  });
  bool divided = false;
  // At g0 = 0 the two beams coincide and each pair gives 1, so sums[0] counts the pixels inside
  // the annulus. It is 0 when there are none, and the division is then skipped.
  if (!maxima && half > 0 && sums[0] != 0) {
    // A copy, because the loop divides sums[0] itself first and would go on with 1.
    const float s0 = sums[0];
    for (float& s : sums) s /= s0;
    divided = true;
  }
  if (normalised) *normalised = divided;
  return sums;
}
