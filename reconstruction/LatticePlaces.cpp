#include "reconstruction/LatticePlaces.h"

#include "image/ImageTransforms.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/TArray.h"
#include "platform/FormatText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <numbers>
#include <utility>

namespace {

// The real image of a spectrum (Fourier order) moved by `by`, times i 2π u / W (axis 0) or
// i 2π v / H (axis 1) when a derivative is asked for: the derivative of the moved image along that
// axis.
enum class TDerivative { kNone, kX, kY };
TArray MovedFromSpectrum(const TArray& spectrum, TImageShift by, TDerivative d = TDerivative::kNone) {
  TArray a = spectrum;
  ShiftTransformContent(a, -by.dx, -by.dy);
  if (d != TDerivative::kNone) {
    const long w = a.mWidth, h = a.mHeight;
    auto* z = reinterpret_cast<std::complex<float>*>(a.mData);
    for (long y = 0; y < h; ++y) {
      const long v = SignedFrequency(y, h, kReciprocalSpaceStorage);
      for (long x = 0; x < w; ++x) {
        const long u = SignedFrequency(x, w, kReciprocalSpaceStorage);
        // The Nyquist frequency has no sign: its derivative is left out.
        const bool nyquist = d == TDerivative::kX ? 2 * u == w : 2 * v == h;
        const double f = nyquist                ? 0.0
                         : d == TDerivative::kX ? 2 * std::numbers::pi * double(u) / double(w)
                                                : 2 * std::numbers::pi * double(v) / double(h);
        z[x + y * w] *= std::complex<float>(0.0f, float(f));
      }
    }
  }
  a.IFFT(false, true);
  return a;
}

TArray SpectrumOf(const TArray& image) {
  TArray s = image;
  s.FFT();
  return s;
}

// The region clipped to the image.
numeric::Rect Clipped(const numeric::Rect& r, const TArray& a) {
  return {std::max<std::int32_t>(0, r.top), std::max<std::int32_t>(0, r.left),
          std::min<std::int32_t>(std::int32_t(a.mHeight), r.bottom),
          std::min<std::int32_t>(std::int32_t(a.mWidth), r.right)};
}

float Length(TImageShift s) { return std::hypot(s.dx, s.dy); }

}  // namespace

// The Gauss-Newton step that brings the spectrum's image moved by t nearer the target over the
// region (least squares on the moved image's gradient), or none when it would leave the
// translation's basin (a pixel or more) or the gradient vanishes.
TImageShift StepTowards(const TArray& spectrum, TImageShift t, const TArray& target, const numeric::Rect& r) {
  // The moved image and its gradient (d/dt of image(x − t) is minus the gradient of the moved
  // image), each on a thread of its own where there are threads to spare.
  std::array<TArray, 3> images{TArray(1, 1), TArray(1, 1), TArray(1, 1)};
  numeric::ForEachBlock(3, 1, [&](long, long i, long) {
    TArray a = MovedFromSpectrum(spectrum, t,
                                 std::array{TDerivative::kNone, TDerivative::kX, TDerivative::kY}[std::size_t(i)]);
    images[std::size_t(i)].Swap(a);
  });
  const TArray &moved = images[0], &gx = images[1], &gy = images[2];
  const long w = target.mWidth;
  double xx = 0, xy = 0, yy = 0, xr = 0, yr = 0;
  for (long y = r.top; y < r.bottom; ++y)
    for (long x = r.left; x < r.right; ++x) {
      const long i = x + y * w;
      const double jx = -gx.mData[i], jy = -gy.mData[i], res = double(moved.mData[i]) - double(target.mData[i]);
      xx += jx * jx;
      xy += jx * jy;
      yy += jy * jy;
      xr += jx * res;
      yr += jy * res;
    }
  const double det = xx * yy - xy * xy;
  if (!(det > 0)) return {};
  const double dx = -(yy * xr - xy * yr) / det, dy = -(xx * yr - xy * xr) / det;
  if (!(std::fabs(dx) < 1 && std::fabs(dy) < 1)) return {};
  return {float(dx), float(dy)};
}

namespace {

// RefineTranslation on the image's spectrum and the clipped region.
TImageShift RefineOnSpectrum(const TArray& spectrum, const TArray& image, TImageShift t, const numeric::Rect& r) {
  for (int step = 0; step < 5; ++step) {
    const TImageShift d = StepTowards(spectrum, t, image, r);
    t.dx += d.dx;
    t.dy += d.dy;
    if (std::fabs(d.dx) < 1e-4f && std::fabs(d.dy) < 1e-4f) break;
  }
  return t;
}

}  // namespace

TImageShift RefineTranslation(const TArray& image, TImageShift t, const numeric::Rect& region) {
  return RefineOnSpectrum(SpectrumOf(image), image, t, Clipped(region, image));
}

TLatticeBasis FindLatticeBasis(const TArray& image, const std::vector<TImageShift>& translations,
                               const numeric::Rect& region) {
  TLatticeBasis basis;
  std::vector<TImageShift> sorted = translations;
  std::stable_sort(sorted.begin(), sorted.end(), [](TImageShift p, TImageShift q) { return Length(p) < Length(q); });
  const auto first = std::find_if(sorted.begin(), sorted.end(), [](TImageShift s) { return Length(s) > 0; });
  if (first == sorted.end()) return basis;
  basis.a = *first;
  for (auto it = first + 1; it != sorted.end(); ++it) {
    const double cross = double(basis.a.dx) * it->dy - double(basis.a.dy) * it->dx;
    if (std::fabs(cross) >= 0.5 * double(Length(basis.a)) * double(Length(*it))) {
      basis.b = *it;
      break;
    }
  }
  basis.a = RefineTranslation(image, basis.a, region);
  if (Length(basis.b) > 0) basis.b = RefineTranslation(image, basis.b, region);
  basis.found = true;
  return basis;
}

std::vector<TImageShift> CrystalTranslations(const TArray& image, const std::vector<TImageShift>& translations,
                                             const numeric::Rect& region) {
  const TArray spectrum = SpectrumOf(image);
  const numeric::Rect r = Clipped(region, image);
  const long w = image.mWidth;
  std::vector<std::pair<TImageShift, double>> misfits;
  double least = -1;
  for (TImageShift t : translations) {
    t = RefineOnSpectrum(spectrum, image, t, r);
    const TArray moved = MovedFromSpectrum(spectrum, t);
    double misfit = 0;
    for (long y = r.top; y < r.bottom; ++y)
      for (long x = r.left; x < r.right; ++x) {
        const double d = double(moved.mData[x + y * w]) - double(image.mData[x + y * w]);
        misfit += d * d;
      }
    misfits.emplace_back(t, misfit);
    if (least < 0 || misfit < least) least = misfit;
  }
  // An image that does not repeat (its best translation misfits by more than kPeriodicMisfit of
  // the misfit of two unrelated images like it, twice its variance) has no lattice.
  double sum = 0, sum2 = 0, count = 0;
  for (long y = r.top; y < r.bottom; ++y)
    for (long x = r.left; x < r.right; ++x) {
      const double v = image.mData[x + y * w];
      sum += v, sum2 += v * v, count += 1;
    }
  const double unrelated = count > 0 ? 2 * (sum2 - sum * sum / count) : 0;
  std::vector<TImageShift> kept;
  if (!(least >= 0 && least <= kPeriodicMisfit * unrelated)) return kept;
  for (const auto& [t, misfit] : misfits)
    if (misfit <= kCrystalMisfit * least) kept.push_back(t);
  return kept;
}

std::vector<TImageShift> LatticeTranslations(const TLatticeBasis& basis, int reach, float longest) {
  std::vector<TImageShift> out;
  if (!basis.found) return out;
  const int jReach = Length(basis.b) > 0 ? reach : 0;
  for (int i = -reach; i <= reach; ++i)
    for (int j = -jReach; j <= jReach; ++j) {
      if (i == 0 && j == 0) continue;
      const TImageShift c{float(i) * basis.a.dx + float(j) * basis.b.dx, float(i) * basis.a.dy + float(j) * basis.b.dy};
      if (Length(c) <= longest) out.push_back(c);
    }
  std::stable_sort(out.begin(), out.end(), [](TImageShift p, TImageShift q) { return Length(p) < Length(q); });
  return out;
}

std::vector<double> PlaceEvidences(const TArray& predicted, const TArray& measured,
                                   const std::vector<TImageShift>& places, double noiseVariance,
                                   const numeric::Rect& region) {
  const TArray spectrum = SpectrumOf(predicted);
  const numeric::Rect r = Clipped(region, predicted);
  const long w = predicted.mWidth;
  // A place a little off its best fit would count against it as much as what is not periodic
  // does: the image is taken where it fits best, and each other place a whole translation from
  // there (the prediction moved by it fits the image's periodic part at the same fraction).
  const TImageShift d = StepTowards(spectrum, {}, measured, r);
  const TArray placed = MovedFromSpectrum(spectrum, d);
  // Each place on a thread of its own where there are threads to spare.
  std::vector<double> out(places.size());
  numeric::ForEachBlock(long(places.size()), 1, [&](long, long at, long) {
    const TImageShift c = places[std::size_t(at)];
    const TArray moved = MovedFromSpectrum(spectrum, {c.dx + d.dx, c.dy + d.dy});
    double difference = 0, d2 = 0, here = 0, there = 0;
    for (long y = r.top; y < r.bottom; ++y)
      for (long x = r.left; x < r.right; ++x) {
        const long i = x + y * w;
        const double p = placed.mData[i], a = measured.mData[i], d = double(moved.mData[i]) - p;
        const double r0 = p - a, rc = r0 + d;
        difference += d * (d + 2 * r0);
        d2 += d * d;
        here += d * d * r0 * r0;
        there += d * d * rc * rc;
      }
    const double deviation = 2 * std::sqrt(std::max(std::min(here, there), noiseVariance * d2));
    out[std::size_t(at)] = deviation > 0 ? difference / deviation : 0.0;
  });
  return out;
}

namespace {

// The angular frequency [1/pixel] of a transform's index along an axis of n pixels; the highest
// frequency, which has no sign, counts 0 as in MovedFromSpectrum's derivatives.
double AngularFrequency(long index, long n) {
  const long f = SignedFrequency(index, n, kReciprocalSpaceStorage);
  return 2 * f == n ? 0.0 : 2 * std::numbers::pi * double(f) / double(n);
}

// The factors e^(−2πi f s / n) of a move by s pixels along an axis of n pixels, for the first
// `count` indices: real and imaginary parts.
struct TMoveFactors {
  std::vector<double> re, im;
};
TMoveFactors MoveFactors(long n, long count, double s) {
  TMoveFactors out{std::vector<double>(std::size_t(count)), std::vector<double>(std::size_t(count))};
  for (long i = 0; i < count; ++i) {
    const double phase = -2 * std::numbers::pi * double(SignedFrequency(i, n, kReciprocalSpaceStorage)) * s / double(n);
    out.re[std::size_t(i)] = std::cos(phase);
    out.im[std::size_t(i)] = std::sin(phase);
  }
  return out;
}

// StepTowards from the image to the target over the whole area, from their spectra: the sums of
// the gradients' products and of their products with the residual are sums over the frequencies
// (the gradient of a real image is orthogonal to it over an area that wraps round).
TImageShift StepOnSpectra(const float* p, const float* a, long w, long h) {
  double xx = 0, xy = 0, yy = 0, xr = 0, yr = 0;
  for (long y = 0; y < h; ++y) {
    const double wy = AngularFrequency(y, h);
    for (long x = 0; x < w; ++x) {
      const double wx = AngularFrequency(x, w);
      const long i = 2 * (x + y * w);
      const double pr = p[i], pi = p[i + 1], ar = a[i], ai = a[i + 1];
      // |P|² and Im(P conj(A)).
      const double power = pr * pr + pi * pi, cross = pi * ar - pr * ai;
      xx += wx * wx * power;
      xy += wx * wy * power;
      yy += wy * wy * power;
      // Σ jx r = Σ gx A, jx = −gx.
      xr -= wx * cross;
      yr -= wy * cross;
    }
  }
  const double det = xx * yy - xy * xy;
  if (!(det > 0)) return {};
  const double dx = -(yy * xr - xy * yr) / det, dy = -(xx * yr - xy * xr) / det;
  if (!(std::fabs(dx) < 1 && std::fabs(dy) < 1)) return {};
  return {float(dx), float(dy)};
}

}  // namespace

std::vector<TEvidenceBounds> PlaceEvidenceBounds(const TArray& predicted, const TArray& measured,
                                                 const std::vector<TImageShift>& places, double noiseVariance) {
  const TArray spectrum = SpectrumOf(predicted);
  const TArray measuredSpectrum = SpectrumOf(measured);
  const long w = predicted.mWidth, h = predicted.mHeight;
  // The image's best fit, as PlaceEvidences takes it, and the largest residual there.
  const TImageShift d = StepOnSpectra(spectrum.mData, measuredSpectrum.mData, w, h);
  const TArray placed = MovedFromSpectrum(spectrum, d);
  double largest = 0;
  for (long i = 0; i < placed.mCount; ++i) {
    const double r = double(placed.mData[i]) - double(measured.mData[i]);
    largest = std::max(largest, r * r);
  }
  // H = P conj(A) moved to the best fit, and |P|², over the columns up to the highest frequency:
  // the spectra of real images hold the others as complex conjugates, which count twice. The
  // mean (frequency 0), which no move changes, is left out.
  const long half = w / 2 + 1;
  const TMoveFactors dx = MoveFactors(w, half, d.dx), dy = MoveFactors(h, h, d.dy);
  const std::size_t n = std::size_t(half * h);
  std::vector<double> crossRe(n), crossIm(n), power(n);
  double crossSum = 0, powerSum = 0;
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < half; ++x) {
      const std::size_t i = std::size_t(x + y * half);
      if (i == 0) continue;
      const long at = 2 * (x + y * w);
      const double twice = x == 0 || 2 * x == w ? 1.0 : 2.0;
      const double pr = spectrum.mData[at], pi = spectrum.mData[at + 1];
      const double ar = measuredSpectrum.mData[at], ai = measuredSpectrum.mData[at + 1];
      const double hr = pr * ar + pi * ai, hi = pi * ar - pr * ai;
      const double er = dx.re[std::size_t(x)] * dy.re[std::size_t(y)] - dx.im[std::size_t(x)] * dy.im[std::size_t(y)];
      const double ei = dx.re[std::size_t(x)] * dy.im[std::size_t(y)] + dx.im[std::size_t(x)] * dy.re[std::size_t(y)];
      crossRe[i] = twice * (hr * er - hi * ei);
      crossIm[i] = twice * (hr * ei + hi * er);
      power[i] = twice * (pr * pr + pi * pi);
      crossSum += crossRe[i];
      powerSum += power[i];
    }
  const double count = double(w) * double(h);
  std::vector<TEvidenceBounds> out;
  out.reserve(places.size());
  for (const TImageShift c : places) {
    const TMoveFactors cx = MoveFactors(w, half, c.dx), cy = MoveFactors(h, h, c.dy);
    // Re Σ H e_c and Σ |P|² Re e_c, e_c the factor of the move by c, row by row.
    double moved = 0, changed = 0;
    for (long y = 0; y < h; ++y) {
      double mr = 0, mi = 0, cr = 0, ci = 0;
      const std::size_t row = std::size_t(y * half);
      for (long x = 0; x < half; ++x) {
        const double fr = cx.re[std::size_t(x)], fi = cx.im[std::size_t(x)];
        const double hr = crossRe[row + std::size_t(x)], hi = crossIm[row + std::size_t(x)];
        const double pw = power[row + std::size_t(x)];
        mr += hr * fr - hi * fi;
        mi += hr * fi + hi * fr;
        cr += pw * fr;
        ci += pw * fi;
      }
      moved += mr * cy.re[std::size_t(y)] - mi * cy.im[std::size_t(y)];
      changed += cr * cy.re[std::size_t(y)] - ci * cy.im[std::size_t(y)];
    }
    // Σ (P_c − A)² − Σ (P − A)² = 2 (Σ P A − Σ P_c A); Σ D² = 2 (Σ P² − Σ P_c P).
    const double difference = 2 * (crossSum - moved) / count, d2 = 2 * (powerSum - changed) / count;
    // The deviation lies between the noise's, 2 σ (Σ D²)^½, and 2 (Σ D²)^½ times the largest
    // residual or σ. A place the move leaves alike (or that the noise does not weigh) bounds nothing.
    const double fewest = d2 > 0 ? 2 * std::sqrt(d2 * noiseVariance) : 0.0;
    const double widest = d2 > 0 ? 2 * std::sqrt(d2 * std::max(largest, noiseVariance)) : 0.0;
    constexpr double kUnbounded = std::numeric_limits<double>::infinity();
    if (!(fewest > 0))
      out.push_back({-kUnbounded, kUnbounded});
    else if (difference > 0)
      out.push_back({difference / widest, difference / fewest});
    else
      out.push_back({difference / fewest, difference / widest});
  }
  return out;
}

bool StaysInPlace(const TArray& predicted, const TArray& measured, const std::vector<TImageShift>& places,
                  double noiseVariance) {
  std::vector<TImageShift> unsure;
  const std::vector<TEvidenceBounds> bounds = PlaceEvidenceBounds(predicted, measured, places, noiseVariance);
  for (std::size_t i = 0; i < places.size(); ++i) {
    if (bounds[i].least >= kCertain) continue;
    if (bounds[i].most < kCertain) return false;
    unsure.push_back(places[i]);
  }
  if (unsure.empty()) return true;
  const numeric::Rect whole{0, 0, std::int32_t(predicted.mHeight), std::int32_t(predicted.mWidth)};
  const std::vector<double> evidence = PlaceEvidences(predicted, measured, unsure, noiseVariance, whole);
  return std::all_of(evidence.begin(), evidence.end(), [](double e) { return e >= kCertain; });
}

TPlaceDecision DecidePlace(const std::vector<double>& evidence) {
  TPlaceDecision decision;
  if (evidence.empty()) return decision;
  std::size_t best = 0;
  for (std::size_t i = 0; i < evidence.size(); ++i) {
    if (evidence[i] < evidence[best]) best = i;
    if (decision.open < 0 && evidence[i] < kDecisive) decision.open = int(i);
  }
  // The place where the image lies counts 0; two places that fit alike are no decision for
  // either.
  bool single = true;
  for (std::size_t i = 0; i < evidence.size(); ++i)
    if (i != best && evidence[i] < evidence[best] + kDecisive) single = false;
  if (evidence[best] < -kDecisive && single) {
    decision.moveTo = int(best);
    decision.open = -1;
  }
  return decision;
}

std::string LatticeMoveNote(long image, TImageShift c) {
  return platform::FormatText(
      "Image # %ld moved by the lattice translation (%.2f , %.2f) pixels: what is not periodic in it fits there\n",
      image, c.dx, c.dy);
}

std::string LatticeDoubtNote(long image, TImageShift c) {
  return platform::FormatText(
      "Image # %ld may lie a lattice translation (%.2f , %.2f) pixels from where it is placed: the series shows too "
      "little that is not periodic to tell\n",
      image, c.dx, c.dy);
}
