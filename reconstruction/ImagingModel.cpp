/*
 * Turns a microscope's settings into a transfer function and applies it to waves. TLens gathers
 * the wavelength, aberrations, envelopes and apertures for one grid, and the transfer-function
 * image and both image models read them from there. The linear path multiplies each beam by its
 * own transfer, transforms back and squares. The non-linear path gives each beam only its phase,
 * then sums over pairs of beams with an envelope for the pair, which already yields the spectrum
 * of the intensity. Callers with a real-space wave enter through CalculateImageFromWaveFunction,
 * which makes the transform that both models expect.
 */
#include "reconstruction/ImagingModel.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <new>
#include <algorithm>
#include <numbers>
#include <vector>

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "multislice/PhasePlate.h"
#include "multislice/TSimulationSpecimen.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/TArray.h"
#include "specimen/Aberrations.h"
#include "specimen/TMicroscope.h"
#include "specimen/TPhasePlate.h"
#include "app/StopRequests.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegree = kPi / 180.0;

// Everything of the microscope that the phase and the envelopes need, in frequencies of one grid.
struct TLens {
  double lambda, focus, cs;
  TAberrationTerms terms;
  double d;  // focus spread over sqrt(2 ln 2)
  double b;  // convergence over sqrt(ln 2)
  double r0sq, r1sq, ax, ay, tx, ty;
  double sx, sy, t;
  // The frequency step of one index: 256 pixels of 0.5 Å span 128 Å, so the step is 1/128 =
  // 0.0078125 1/Å.
  double dgx, dgy;

  // Members are initialised in the order of their declaration, and terms is built from lambda, so
  // lambda has to stay declared before it.
  TLens(const TMicroscope& m, long w, long h, float sampling)
      : lambda(m.mWavelength), focus(m.mFocus), cs(m.mCsA), terms(TAberrationTerms::Of(m.Aberrations(), lambda)),
        d(EffectiveSpread(m.mFocusSpread, EnvelopeConvention::kHalfWidth)),
        b(EffectiveConvergence(m.mConvergenceRad, EnvelopeConvention::kHalfWidth)),
        r0sq(double(m.mInnerAperture) * m.mInnerAperture), r1sq(double(m.mAperture) * m.mAperture),
        ax(m.mApertureCenterH), ay(m.mApertureCenterK), tx(m.mOpticAxisH), ty(m.mOpticAxisK), sx(m.mVibrationX),
        sy(m.mVibrationY), t(m.mVibrationAngle * kDegree), dgx(1.0 / (double(w) * sampling)),
        dgy(1.0 / (double(h) * sampling)) {}

  // The aperture is measured from its own centre, not from the optic axis that Gx and Gy subtract.
  // Both radii are inclusive, so with an inner radius of 0 the central beam passes.
  bool Passes(long x, long y) const {
    const double u = (x - ax) * dgx, v = (y - ay) * dgy;
    const double r2 = u * u + v * v;
    return r0sq <= r2 && r2 <= r1sq;
  }
  // The frequency of an index pair for the phase and the coherence envelopes.
  double Gx(long x) const { return (x - tx) * dgx; }
  double Gy(long y) const { return (y - ty) * dgy; }

  double Chi(double gx, double gy) const { return AberrationPhase(terms, gx, gy); }
  double TemporalEnvelope(double g2) const { return ::TemporalEnvelope(d, lambda, g2); }
  double SpatialEnvelope(double g2) const { return ::SpatialEnvelope(b, focus, cs, lambda, g2); }
  // Of the unshifted frequency (qx, qy).
  double VibrationEnvelope(double qx, double qy) const {
    // Without vibration the factor is exactly 1. With equal amplitudes the blur is round and the
    // angle drops out, so the rotation is needed only for unequal ones. An amplitude of 1 Å on
    // both axes at 0.1 1/Å gives v = 0.0987 and a factor of about 0.906.
    if (sx == 0 && sy == 0) return 1;
    double v;
    if (sx == sy) {
      v = kPi * kPi * sx * sx * (qx * qx + qy * qy);
    } else {
      const double u = qx * std::cos(t) - qy * std::sin(t), w = qx * std::sin(t) + qy * std::cos(t);
      v = kPi * kPi * (sx * sx * u * u + sy * sy * w * w);
    }
    // From v = 9 on, where the exponential is about 0.00012, the factor is cut to zero.
    return v >= 9 ? 0 : std::exp(-v);
  }
  // exp(−iχ)·Et·Es of an index pair.
  std::complex<double> Transfer(long x, long y) const {
    const double gx = Gx(x), gy = Gy(y), g2 = gx * gx + gy * gy;
    return std::polar(TemporalEnvelope(g2) * SpatialEnvelope(g2), -Chi(gx, gy));
  }
};

bool HasPlate(const TMicroscope& m) { return m.mPhasePlate && m.mPhasePlate->mActive; }

// The microscope's phase plate over the grid in centred layout.
std::unique_ptr<TArray> PlateArray(const TMicroscope& m, long w, long h, const TLens& lens) {
  // Dereferences the plate, so HasPlate has to be true before this is called.
  return PhasePlate(w, h, float(lens.dgx), float(lens.dgy), 90.0f, PhasePlateShapeOf(*m.mPhasePlate));
}

// A copy of the transform, multiplied by the phase plate when there is one.
TArray PlatedCopy(const TArray& transform, const TMicroscope& m, const TLens& lens) {
  TArray copy = TArray::ComplexCopy(transform);
  if (HasPlate(m)) {
    std::unique_ptr<TArray> plate = PlateArray(m, copy.mWidth, copy.mHeight, lens);
    // The plate is built centred while the transform is in FFT order; without the conversion the
    // element-by-element product would pair different frequencies.
    plate->ConvertToReciprocalSpaceStorage();
    auto* c = reinterpret_cast<std::complex<float>*>(copy.mData);
    const auto* p = reinterpret_cast<const std::complex<float>*>(plate->mData);
    for (long i = 0; i < copy.mCount; ++i) c[i] *= p[i];
  }
  return copy;
}

std::complex<float>& At(TArray& a, long x, long y) {
  return *reinterpret_cast<std::complex<float>*>(a.GetRealHK(x, y));
}

// result takes out's size, type and values.
void Replace(TArray& result, TArray&& out) {
  // The object is destroyed and rebuilt at the same address: references to result stay valid, but
  // data pointers taken from it earlier do not.
  result.~TArray();
  new (&result) TArray(std::move(out));
}

struct TBeam {
  // Sixteen bits hold indices from −32768 to 32767, which limits the grid to 65536 pixels a side.
  // Differences of two indices are computed as int and cannot overflow.
  std::int16_t x, y;
  std::complex<double> u;  // scaled value times exp(−iχ)
  double gx, gy, c;        // frequency and πb(f + Cs λ² g²)
  double q;                // squared frequency
};

}  // namespace

void CalculateCTF(TImage& image, const TMicroscope& microscope, float sampling) {
  TArray& a = *image.mData;
  a.MakeComplex();
  image.mIsComplex = true;
  const long w = a.mWidth, h = a.mHeight;
  const TLens lens(microscope, w, h, sampling);
  auto* data = reinterpret_cast<std::complex<float>*>(a.mData);
  for (long r = 0; r < h; ++r)
    for (long c = 0; c < w; ++c) {
      // With w = h = 4 the columns run over x = −2 to 1 and the rows over y = 2 down to −1, so the
      // zero frequency is at column 2, row 2.
      const long x = c - w / 2, y = h / 2 - r;
      data[c + r * w] = lens.Passes(x, y) ? std::complex<float>(lens.Transfer(x, y)) : std::complex<float>(0, 0);
    }
  if (HasPlate(microscope)) {
    std::unique_ptr<TArray> plate = PlateArray(microscope, w, h, lens);
    // Both arrays are centred here, so the plate is used without the conversion that PlatedCopy
    // needs.
    const auto* p = reinterpret_cast<const std::complex<float>*>(plate->mData);
    for (long i = 0; i < a.mCount; ++i) data[i] *= p[i];
  }
  a.mStorageMode = kRealSpaceStorage;
  a.ResetStatistics();
  image.mXScale = float(lens.dgx);
  image.mYScale = float(lens.dgy);
  image.mCalibrationUnit = CalibrationUnit::kReciprocalAngstrom;
  image.UpdateCalibrationUnitString();
  image.mModified = true;
}

void CalculateLinearImage(const TArray& transform, const TMicroscope& microscope, float sampling, TArray& result) {
  const long w = transform.mWidth, h = transform.mHeight;
  const TLens lens(microscope, w, h, sampling);
  TArray copy = PlatedCopy(transform, microscope, lens);
  TArray out(w, h, kComplexArray);
  for (long r = 0; r < h; ++r) {
    const long y = h / 2 - r;
    for (long x = -w / 2; x < w - w / 2; ++x) {
      if (!lens.Passes(x, y)) continue;
      // Vibration depends on the frequency in the image, so it takes the plain index frequency
      // without the optic-axis offset that Transfer subtracts.
      const double ev = lens.VibrationEnvelope(x * lens.dgx, y * lens.dgy);
      At(out, x, y) = At(copy, x, y) * std::complex<float>(lens.Transfer(x, y) * ev);
    }
  }
  out.mStorageMode = kReciprocalSpaceStorage;
  out.IFFT(true, true);
  auto* d = reinterpret_cast<std::complex<float>*>(out.mData);
  for (long i = 0; i < out.mCount; ++i) d[i] = std::norm(d[i]);
  out.MakeReal();
  Replace(result, std::move(out));
}

void CalculateNonLinearImage(const TArray& transform, const TMicroscope& microscope, float sampling, TArray& result, std::stop_token runStop) {
  const long w = transform.mWidth, h = transform.mHeight;
  const TLens lens(microscope, w, h, sampling);
  TArray copy = PlatedCopy(transform, microscope, lens);
  // The setting is a negative power of ten compared with squared moduli: a value of 4 keeps beams
  // with |v|² above 0.0001, that is, amplitudes above 0.01.
  const double threshold = std::pow(10.0, -double(microscope.mLensIntensity));
  // Scaling the beams here takes the place of normalisation in the inverse transform below;
  // normalising there as well would divide the intensity by w·h once more.
  const double scale = 1.0 / (double(w) * double(h));
  // cb goes into each beam's c, so that c times the frequency is its spatial-coherence term; ct
  // weighs the squared difference of two squared frequencies for the focus spread.
  const double cb = kPi * lens.b, ct = 0.5 * kPi * kPi * lens.lambda * lens.lambda * lens.d * lens.d;

  std::vector<TBeam> beams;
  for (long x = -w / 2; x < w - w / 2; ++x)
    for (long y = -h / 2; y < h - h / 2; ++y) {
      if (!lens.Passes(x, y)) continue;
      const std::complex<double> v = std::complex<double>(At(copy, x, y)) * scale;
      if (std::norm(v) <= threshold) continue;
      TBeam beam{std::int16_t(x), std::int16_t(y), v, lens.Gx(x), lens.Gy(y), 0, 0};
      beam.q = beam.gx * beam.gx + beam.gy * beam.gy;
      beam.c = cb * (lens.focus + lens.cs * lens.lambda * lens.lambda * beam.q);
      // Only the phase is applied to the single beam. The envelopes depend on both beams of a pair
      // and follow in the double sum.
      beam.u = v * std::polar(1.0, -lens.Chi(beam.gx, beam.gy));
      beams.push_back(beam);
    }

  // Outer beams go in chunks of 1000 between polls; each chunk in a fixed number of sub-blocks
  // with their own sums, added in order, so the result does not depend on the thread count.
  constexpr long kChunk = 1000, kSubBlocks = 8;
  const long n = long(beams.size());
  std::vector<std::complex<double>> sum(std::size_t(w * h));
  std::vector<std::vector<std::complex<double>>> partial(kSubBlocks);
  // Wraps negative differences into FFT order: with w = 8, dx = −3 goes to column 5.
  const auto index = [w, h](long dx, long dy) { return std::size_t((dx + w) % w + ((dy + h) % h) * w); };
  bool aborted = false;
  for (long first = 0; first < n && !aborted; first += kChunk) {
    ProcessEvents();
    // Polled before a chunk starts, so an aborted sum holds whole chunks only; a stop already
    // requested leaves it all zero.
    if (runStop.stop_requested()) {
      aborted = true;
      break;
    }
    const long last = std::min(n, first + kChunk);
    const long per = (last - first + kSubBlocks - 1) / kSubBlocks;
    numeric::ForEachBlock(last - first, per, [&](long block, long b0, long b1) {
      std::vector<std::complex<double>>& acc = partial[std::size_t(block)];
      // The sub-block's sums are reused from chunk to chunk and have to be cleared, or earlier
      // beams would be added again.
      acc.assign(std::size_t(w * h), {});
      for (long i = first + b0; i < first + b1; ++i) {
        const TBeam& bi = beams[std::size_t(i)];
        const double ni = std::norm(bi.u);
        for (const TBeam& bj : beams) {
          const long dx = bi.x - bj.x, dy = bi.y - bj.y;
          // Differences of half the grid or more are dropped, since they would wrap onto another
          // frequency: with w = 8, +4 and −4 would share a column.
          if (2 * dx <= -w || 2 * dx >= w || 2 * dy <= -h || 2 * dy >= h) continue;
          // Here the threshold applies to the product of two intensities: at 0.0001, beams of 0.05
          // and 0.001 give 0.00005 and are skipped.
          if (ni * std::norm(bj.u) < threshold) continue;
          const double dq = bi.q - bj.q;
          const double mx = bi.c * bi.gx - bj.c * bj.gx, my = bi.c * bi.gy - bj.c * bj.gy;
          // A beam paired with itself has all differences zero and e = 1. Swapping the beams
          // leaves e unchanged and conjugates the product, so the sum is the spectrum of a real
          // image up to rounding.
          const double e = std::exp(-ct * dq * dq - (mx * mx + my * my)) *
                           lens.VibrationEnvelope(dx * lens.dgx, dy * lens.dgy);
          acc[index(dx, dy)] += bi.u * std::conj(bj.u) * e;
        }
      }
    });
    // The last chunk may fill fewer sub-blocks: 10 beams give per = 2 and used = 5. The remaining
    // partial sums may be stale from an earlier chunk and must not be added.
    const long used = (last - first + per - 1) / per;
    for (long b = 0; b < used; ++b)
      for (std::size_t k = 0; k < sum.size(); ++k) sum[k] += partial[std::size_t(b)][k];
  }

  TArray out(w, h, kComplexArray);
  auto* d = reinterpret_cast<std::complex<float>*>(out.mData);
  for (std::size_t k = 0; k < sum.size(); ++k) d[k] = std::complex<float>(sum[k]);
  out.mStorageMode = kReciprocalSpaceStorage;
  if (!aborted) {
    out.IFFT(true, false);
    // The transform is already the intensity, so the modulus is taken and not the square as in the
    // linear model.
    for (long i = 0; i < out.mCount; ++i) d[i] = std::abs(d[i]);
    out.MakeReal();
  }
  Replace(result, std::move(out));
}

void CalculateImageFromWaveFunction(const TArray& wave, const TMicroscope& microscope, float sampling,
                                    TArray& result, bool linear) {
  // The transform runs on a copy because wave is the caller's and stays as it was.
  TArray transform = TArray::ComplexCopy(wave);
  transform.FFT();
  if (linear)
    CalculateLinearImage(transform, microscope, sampling, result);
  else
    CalculateNonLinearImage(transform, microscope, sampling, result);
}

float XTransferFunction(float x1, float y1, float x2, float y2, float q1, float q2, float c0, float c1, float ct,
                        float wx, float wy) {
  const float a = c1 * q1 + c0, b = c1 * q2 + c0;
  // With wx and wy the squared frequency steps, s is the dot product of the two frequencies, in
  // the units of q1 and q2. For identical beams the cross term then cancels the two squares and
  // the result is 1.
  const double s = double(x1) * x2 * wx + double(y1) * y2 * wy;
  const double cross = 2.0 * double(a) * double(b) * s;
  const float dq = q1 - q2;
  // ct enters with its sign, so damping needs a negative value here, unlike the positive ct that
  // CalculateNonLinearImage subtracts.
  return std::exp(float(double(ct * dq * dq - (q1 * a * a + q2 * b * b)) + cross));
}
