/*
 * Scores how well two images agree, through correlation coefficients in real and Fourier space,
 * scaled differences, chi-square and a residual image, and also resamples images and copies
 * blocks. The real-space measures read pixels through TPlane views; those that take a fractional
 * rectangle turn it into a TArea of whole pixels and refuse an empty one. A comparison that cannot
 * be made generally gives NaN. The absolute, root-mean-square and residual measures scale the
 * simulation with gMeanOfExperiment and gSigmaOfExperiment, which must be set beforehand, while
 * chi-square measures the experiment itself. Several measures store the moments they compute in
 * the images passed in.
 */
#include "image/ImageMatching.h"

#include "app/UserMessages.h"
#include "image/ImageCorrelation.h"
#include "image/ImageServices.h"
#include "image/TImage.h"
#include "numeric/TArray.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

long gComparisonMethod = 0;
// True makes the Fourier coefficient use the phases, so a shift between the images lowers it;
// false compares amplitudes only, which a shift leaves unchanged.
bool gCalculateExactFTXCF = true;
// Has an effect only while gCalculateExactFTXCF is false; the shift outputs are otherwise left as
// the caller set them.
bool gEstimateImageShift = false;
bool gCompareEntireImage = true;
FRect gComparisonRect{0, 0, 1, 1};
float gAspectRatio = 1.0f;

namespace {

constexpr float kNotANumber = std::numeric_limits<float>::quiet_NaN();

// One plane of an image: the real (part = 0) or imaginary (part = 1) values, read with a stride.
struct TPlane {
  const float* data = nullptr;
  // Complex values lie as real, imaginary pairs, so one part is read with stride 2 and a real
  // image with stride 1.
  long stride = 1;
  long width = 0;
  long height = 0;
  double At(long x, long y) const { return data[(x + width * y) * stride]; }
  double At(long i) const { return data[i * stride]; }
};

// The view borrows the image's values and must not outlive them. For a real image the part is
// ignored, so a real sigma image serves both parts of a complex comparison.
TPlane PlaneOf(const TImage& image, int part = 0) {
  const TArray& a = *image.mData;
  return {a.mData + (a.mIsComplex ? part : 0), a.mIsComplex ? 2 : 1, a.mWidth, a.mHeight};
}

// Pixel bounds of a comparison area: columns [x0, x1), rows [y0, y1).
struct TArea {
  long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool whole = true;
  // Reversed bounds count as zero pixels instead of giving a negative or, with both reversed, a
  // positive product.
  long Count() const { return std::max(0L, x1 - x0) * std::max(0L, y1 - y0); }
};

bool IsWhole(const FRect* area) {
  return area == nullptr || (area->top == 0 && area->left == 0 && area->bottom == 1 && area->right == 1);
}

// False, after a message, when the area does not lie inside the image.
bool AreaOf(const FRect* area, long width, long height, TArea& out, const char* figure) {
  out = {0, 0, width, height, true};
  if (IsWhole(area)) return true;
  out.whole = false;
  // Fractions are cut down to whole pixels: with a width of 10, left 0.25 and right 0.75 give x0 =
  // 2 and x1 = 7, which is columns 2 to 6.
  out.y0 = static_cast<long>(static_cast<float>(height) * area->top);
  out.x0 = static_cast<long>(static_cast<float>(width) * area->left);
  out.y1 = static_cast<long>(static_cast<float>(height) * area->bottom);
  out.x1 = static_cast<long>(static_cast<float>(width) * area->right);
  // Only the outer limits are tested. A rectangle that is empty or reversed passes with Count()
  // zero, so callers test the count before they divide by it.
  if (out.x0 < 0 || out.y0 < 0 || out.x1 > width || out.y1 > height) {
    PutMessage(std::string("The comparison area of the ") + figure + " lies outside the image");
    return false;
  }
  return true;
}

bool SameSizeFor(const TImage& a, const TImage& b, const char* figure) {
  if (a.mData->mWidth == b.mData->mWidth && a.mData->mHeight == b.mData->mHeight) return true;
  PutMessage(std::string("The images of the ") + figure + " differ in size");
  return false;
}

struct TPlaneMoments {
  double mean = 0;
  double deviation = 0;
};

// Whole-plane mean and population standard deviation.
TPlaneMoments PlaneMoments(const TPlane& p) {
  const long n = p.width * p.height;
  double sum = 0;
  for (long i = 0; i < n; ++i) sum += p.At(i);
  TPlaneMoments m;
  m.mean = sum / static_cast<double>(n);
  double squares = 0;
  for (long i = 0; i < n; ++i) {
    const double d = p.At(i) - m.mean;
    squares += d * d;
  }
  m.deviation = std::sqrt(squares / static_cast<double>(n));
  return m;
}

// Stores the moments in the image, which is why the comparisons take non-const images. The image
// holds one pair of values, so for complex data a later plane overwrites those of an earlier one.
TPlaneMoments CacheMoments(TImage& image, const TPlane& p) {
  const TPlaneMoments m = PlaneMoments(p);
  image.mMean = m.mean;
  image.mStandardDeviation = m.deviation;
  return m;
}

double AreaMean(const TPlane& p, const TArea& r) {
  double sum = 0;
  for (long y = r.y0; y < r.y1; ++y)
    for (long x = r.x0; x < r.x1; ++x) sum += p.At(x, y);
  return sum / static_cast<double>(r.Count());
}

// The coefficient of two planes of equal size over an area, about the given means.
float Coefficient(const TPlane& a, const TPlane& b, const TArea& r, double ma, double mb) {
  double ab = 0, aa = 0, bb = 0;
  for (long y = r.y0; y < r.y1; ++y)
    for (long x = r.x0; x < r.x1; ++x) {
      const double u = a.At(x, y) - ma;
      const double v = b.At(x, y) - mb;
      ab += u * v;
      aa += u * u;
      bb += v * v;
    }
  // Deviations (−1, 1) and (−2, 2) give ab = 4, aa = 2, bb = 8 and so 4/√16 = 1, whatever the
  // scale of either plane. A constant plane makes this 0/0, which is NaN.
  return static_cast<float>(ab / std::sqrt(aa * bb));
}

float EqualSizeCoefficient(TImage& a, TImage& b) {
  const TPlane pa = PlaneOf(a), pb = PlaneOf(b);
  const TArea whole{0, 0, pa.width, pa.height, true};
  if (whole.Count() == 0) return kNotANumber;
  const TPlaneMoments ma = CacheMoments(a, pa), mb = CacheMoments(b, pb);
  return Coefficient(pa, pb, whole, ma.mean, mb.mean);
}

// The scaling of sim onto the experiment's statistics (gMeanOfExperiment, gSigmaOfExperiment).
struct TScaling {
  double c = 0;
  double d = 0;
};

// Finds c and d so that c·sim + d has the experiment's mean and deviation. With sim at 10 ± 2 and
// the experiment at 100 ± 20, c = 10 and d = 0, so a pixel of 12 becomes 120. The simulation must
// not be constant, because its deviation is the divisor.
TScaling ScalingOntoExperiment(TImage& sim, const TPlane& s) {
  const TPlaneMoments m = CacheMoments(sim, s);
  TScaling k;
  k.c = static_cast<double>(gSigmaOfExperiment) / m.deviation;
  k.d = static_cast<double>(gMeanOfExperiment) - m.mean * k.c;
  return k;
}

float ChiSquareOfPlanes(TImage& exp, TImage& sim, int part, const TImage* sigma, const TArea& r, int nParams) {
  const TPlane e = PlaneOf(exp, part), s = PlaneOf(sim, part);
  // The scaling comes from the statistics of the whole planes even when the sum covers only a
  // part, so the same pixel scales alike for every area.
  const TPlaneMoments ms = CacheMoments(sim, s), me = CacheMoments(exp, e);
  const double u = me.deviation / ms.deviation;
  const double v = me.mean - ms.mean * u;
  const TPlane w = sigma != nullptr ? PlaneOf(*sigma) : TPlane{};
  // Without a sigma image each pixel is taken to have an error of a tenth of the experiment's
  // deviation.
  const double plainWeight = 0.1 * me.deviation;
  double sum = 0;
  for (long y = r.y0; y < r.y1; ++y)
    for (long x = r.x0; x < r.x1; ++x) {
      double weight = plainWeight;
      if (sigma != nullptr) {
        const float sp = static_cast<float>(w.At(x, y));
        // A sigma of 0.01 or less is replaced by 1, so that pixels with no usable error do not
        // dominate the sum through a tiny divisor.
        weight = sp > 0.01f ? sp : 1.0;
      }
      const double d = (e.At(x, y) - (u * s.At(x, y) + v)) / weight;
      sum += d * d;
    }
  // Divides by the degrees of freedom: 100 pixels and 4 parameters give 96. The caller has already
  // made sure that the count exceeds nParams.
  const float factor = 1.0f / static_cast<float>(r.Count() - nParams);
  return static_cast<float>(sum * factor);
}

bool BothComplex(const TImage& a, const TImage& b) { return a.mData->mIsComplex && b.mData->mIsComplex; }

// Phase of a·conj(b) for the coefficients at element e, in (−π, π]: the difference of the two
// phases reduced to one period. Taking the phases one by one and subtracting them is off by 2π
// whenever a coefficient lies near the branch cut, where its last bits decide the side.
double PhaseDifference(const float* a, const float* b, long e) {
  const double ar = a[2 * e], ai = a[2 * e + 1], br = b[2 * e], bi = b[2 * e + 1];
  // These are the imaginary and real parts of a·conj(b). Phases of 3.1 and −3.1 would subtract to
  // 6.2, but this gives 6.2 − 2π ≈ −0.083.
  const double d = std::atan2(ai * br - ar * bi, ar * br + ai * bi);
  // atan2 gives −π for a negative real part with an imaginary part of −0; it is moved to the
  // closed end of the range.
  return d == -std::numbers::pi ? std::numbers::pi : d;
}

double Power(const float* z, long e) {
  return static_cast<double>(z[2 * e]) * z[2 * e] + static_cast<double>(z[2 * e + 1]) * z[2 * e + 1];
}

// x reduced to (−period/2, period/2].
double Reduced(double x, double period) {
  // With period 10, 7 becomes 7 − 10 = −3. A value of 5 first becomes −5 and the next line brings
  // it back to 5, which keeps the upper end of the range.
  const double r = x - period * std::floor(x / period + 0.5);
  return r <= -period / 2 ? r + period : r;
}

// Of the values estimate + m·period (m whole), the one nearest to guide.
double Aligned(double estimate, double period, double guide) { return guide + Reduced(estimate - guide, period); }

// The shift along one direction, in pixels before rounding, with the sign of the phase difference
// (a reflection of order k turns by 2π·k·shift/length), known modulo `ambiguity` pixels; `power`
// is that of the experiment's reflection it came from.
struct TAxisShift {
  double shift = 0;
  double ambiguity = 0;
  double power = 0;
};

// The shift along one direction of `length` pixels from the reflections at element indices
// step·k, k = 1 … length/2 − 1. The strongest usable reflection gives the shift modulo length/k;
// the lower orders 2 and 1, when usable, lift that ambiguity.
struct TShiftAxis {
  const float* a;
  const float* b;
  // Distance in elements between successive orders: 1 along a row, the image width down a column.
  long step;
  long length;
  double threshold;
  // Tests the simulation's reflection, while Estimate ranks the usable ones by the experiment's
  // power, so a chosen order has to be present in both.
  bool Usable(long k) const { return Power(b, k * step) > threshold; }
  // The shift, in (−length/(2k), length/(2k)], that order k gives.
  double ShiftFrom(long k) const {
    // Order 4 over 64 pixels repeats every 16 pixels, so a phase difference of π/2 means 16/4 = 4
    // pixels.
    const double period = static_cast<double>(length) / static_cast<double>(k);
    return PhaseDifference(a, b, k * step) * period / (2 * std::numbers::pi);
  }
  // Nothing when no reflection is usable.
  std::optional<TAxisShift> Estimate() const {
    long best = 0;
    double bestPower = 0;
    // Stops below the half-length frequency, since higher indices hold the negative orders. A
    // length under 4 has no order to try and gives nothing.
    for (long k = 1; k <= length / 2 - 1; ++k) {
      if (!Usable(k)) continue;
      const double power = Power(a, k * step);
      if (power > bestPower) {
        bestPower = power;
        best = k;
      }
    }
    if (best == 0) return std::nullopt;
    const double len = static_cast<double>(length);
    TAxisShift s{ShiftFrom(best), len / static_cast<double>(best), bestPower};
    // Order 2 can choose among the candidates only if its period is a whole multiple of theirs,
    // hence the even best. With length 60 and best 6, a shift of 3 modulo 10 and an order-2
    // estimate of −16.8 give −17: the strong reflection keeps the precision and the weak one only
    // picks the period.
    if (best % 2 == 0 && best != 2 && Usable(2)) {
      s.shift = Aligned(s.shift, s.ambiguity, ShiftFrom(2));
      s.ambiguity = len / 2;
    }
    // The period of order 1 is the whole length, a multiple of any other, so this works for odd
    // orders too and leaves the shift known modulo the image size.
    if (best != 1 && Usable(1)) {
      s.shift = Aligned(s.shift, s.ambiguity, ShiftFrom(1));
      s.ambiguity = len;
    }
    return s;
  }
};

// The shift along one direction of `length` pixels, in (−length/2, length/2], that the mixed
// reflection at element e gives: order 1 along this direction and `otherOrder` along the other,
// whose shift `other` of `otherLength` pixels is taken off its phase. Nothing when not usable.
std::optional<double> MixedShift(const float* a, const float* b, long e, long count, double threshold, long length,
                                 double other, long otherLength, long otherOrder) {
  // The index is tested first, because in a very small image the mixed reflection may lie beyond
  // the data.
  if (e >= count || Power(b, e) <= threshold) return std::nullopt;
  const double pi2 = 2 * std::numbers::pi;
  // The part of the phase due to the other direction: a shift of 8 in 64 pixels at order 1 turns
  // it by 2π/8 = π/4, and what remains belongs to this direction.
  const double turn = pi2 * static_cast<double>(otherOrder) * other / static_cast<double>(otherLength);
  return Reduced(PhaseDifference(a, b, e) - turn, pi2) * static_cast<double>(length) / pi2;
}

// Lifts the ambiguity of s with the estimate of a mixed reflection, when there is one.
void Settle(TAxisShift& s, std::optional<double> mixed, long length) {
  if (!mixed) return;
  s.shift = Aligned(s.shift, s.ambiguity, *mixed);
  // The mixed reflection has order 1 along this direction, so the result is now known modulo the
  // full length.
  s.ambiguity = static_cast<double>(length);
}

}  // namespace

float RealSpaceXCoeffCompare(TImage* a, TImage* b) {
  if (a == nullptr || b == nullptr) return kNotANumber;
  const long wa = a->mData->mWidth, ha = a->mData->mHeight;
  const long wb = b->mData->mWidth, hb = b->mData->mHeight;
  if (wa == wb && ha == hb) return EqualSizeCoefficient(*a, *b);
  // A template larger than the image in either direction has no placement; the answer is the
  // lowest possible coefficient, not NaN.
  if (wb > wa || hb > ha) return -1.0f;
  // Template search: b over every placement inside a.
  const TPlane pa = PlaneOf(*a), pb = PlaneOf(*b);
  const TArea whole{0, 0, wb, hb, true};
  // Uses PlaneMoments directly, so a template search leaves the moments stored in both images
  // alone.
  const double mb = PlaneMoments(pb).mean;
  std::vector<float> block(static_cast<std::size_t>(wb * hb));
  const TPlane pblock{block.data(), 1, wb, hb};
  float best = -1.0f;
  // Both ends are included: a 4 × 3 template in a 10 × 8 image has 7 · 6 = 42 placements, and each
  // costs a pass over the whole template.
  for (long k = 0; k <= ha - hb; ++k)
    for (long l = 0; l <= wa - wb; ++l) {
      for (long y = 0; y < hb; ++y)
        for (long x = 0; x < wb; ++x) block[static_cast<std::size_t>(x + wb * y)] = static_cast<float>(pa.At(l + x, k + y));
      // Each block is compared about its own mean, so a brightness offset that varies across the
      // image does not favour a placement.
      const float r = Coefficient(pblock, pb, whole, PlaneMoments(pblock).mean, mb);
      // The argument order matters: a constant block gives NaN, and std::max then returns its
      // first argument, so best survives. If no block has contrast, the result stays −1.
      best = std::max(best, r);
    }
  return best;
}

float CrossCorrelationCoefficient(TImage* a, TImage* b) { return RealSpaceXCoeffCompare(a, b); }

float RealSpaceXCoeffCompareFromArea(TImage* a, TImage* b, const FRect* area) {
  if (a == nullptr || b == nullptr || !SameSizeFor(*a, *b, "cross-correlation")) return kNotANumber;
  TArea r;
  if (!AreaOf(area, a->mData->mWidth, a->mData->mHeight, r, "cross-correlation")) return kNotANumber;
  if (r.Count() == 0) return kNotANumber;
  // Two complex images are compared part by part and the coefficients averaged, so 0.9 and 0.7
  // give 0.8. If only one is complex, its real part alone is used.
  const int parts = BothComplex(*a, *b) ? 2 : 1;
  double sum = 0;
  for (int part = 0; part < parts; ++part) {
    const TPlane pa = PlaneOf(*a, part), pb = PlaneOf(*b, part);
    double ma = 0, mb = 0;
    if (r.whole) {
      ma = CacheMoments(*a, pa).mean;
      mb = CacheMoments(*b, pb).mean;
    } else {
      // For a partial area only the mean is stored in the image; its stored deviation keeps its
      // earlier value.
      ma = a->mMean = AreaMean(pa, r);
      mb = b->mMean = AreaMean(pb, r);
    }
    sum += Coefficient(pa, pb, r, ma, mb);
  }
  return static_cast<float>(sum / parts);
}

// Sum of |exp − scaled sim| over the sum of |exp|, both over the area: differences totalling 5
// against values totalling 50 give 0.1. The scaling still uses the simulation's whole plane, and
// of complex images only the real part counts.
float ComputeFMAD(TImage* exp, TImage* sim, const FRect* area) {
  if (exp == nullptr || sim == nullptr || !SameSizeFor(*exp, *sim, "mean absolute difference")) return kNotANumber;
  TArea r;
  if (!AreaOf(area, exp->mData->mWidth, exp->mData->mHeight, r, "mean absolute difference")) return kNotANumber;
  if (r.Count() == 0) return kNotANumber;
  const TPlane e = PlaneOf(*exp), s = PlaneOf(*sim);
  const TScaling k = ScalingOntoExperiment(*sim, s);
  double difference = 0, total = 0;
  for (long y = r.y0; y < r.y1; ++y)
    for (long x = r.x0; x < r.x1; ++x) {
      difference += std::fabs(e.At(x, y) - (k.c * s.At(x, y) + k.d));
      total += std::fabs(e.At(x, y));
    }
  return static_cast<float>(difference / total);
}

// Returns the root of the mean square, in the experiment's own units, after the same scaling as
// ComputeFMAD.
float ComputeMeanSquareDifference(TImage* exp, TImage* sim, const FRect* area) {
  if (exp == nullptr || sim == nullptr || !SameSizeFor(*exp, *sim, "root-mean-square difference")) return kNotANumber;
  TArea r;
  if (!AreaOf(area, exp->mData->mWidth, exp->mData->mHeight, r, "root-mean-square difference")) return kNotANumber;
  if (r.Count() == 0) return kNotANumber;
  const TPlane e = PlaneOf(*exp), s = PlaneOf(*sim);
  const TScaling k = ScalingOntoExperiment(*sim, s);
  double sum = 0;
  for (long y = r.y0; y < r.y1; ++y)
    for (long x = r.x0; x < r.x1; ++x) {
      const double d = e.At(x, y) - (k.c * s.At(x, y) + k.d);
      sum += d * d;
    }
  return static_cast<float>(std::sqrt(sum / static_cast<double>(r.Count())));
}

float ComputeImageChiSquare(TImage* exp, TImage* sim, TImage* sigma, const FRect* area, int nParams) {
  if (exp == nullptr || sim == nullptr || !SameSizeFor(*exp, *sim, "chi-square") ||
      (sigma != nullptr && !SameSizeFor(*exp, *sigma, "chi-square")))
    return kNotANumber;
  TArea r;
  if (!AreaOf(area, exp->mData->mWidth, exp->mData->mHeight, r, "chi-square")) return kNotANumber;
  // At least one degree of freedom must remain, or the division in ChiSquareOfPlanes would be by
  // zero or a negative number.
  if (r.Count() <= nParams || r.Count() == 0) {
    PutMessage("The comparison area of the chi-square has no more pixels than fitted parameters");
    return kNotANumber;
  }
  // The two parts are added, not averaged as in the correlation, and each is scaled on its own
  // statistics; a sigma image contributes its real part to both.
  if (BothComplex(*exp, *sim))
    return ChiSquareOfPlanes(*exp, *sim, 0, sigma, r, nParams) + ChiSquareOfPlanes(*exp, *sim, 1, sigma, r, nParams);
  return ChiSquareOfPlanes(*exp, *sim, 0, sigma, r, nParams);
}

float ComputeImageChiSquare(TImage* exp, TImage* sim, const numeric::Rect* area) {
  // A null experiment is passed on so that the main overload answers NaN, and a null area means
  // the whole image.
  if (exp == nullptr || area == nullptr) return ComputeImageChiSquare(exp, sim, nullptr, nullptr, 0);
  const float w = static_cast<float>(exp->mData->mWidth), h = static_cast<float>(exp->mData->mHeight);
  // FRect is filled in the order top, left, bottom, right, with rows divided by the height and
  // columns by the width.
  const FRect f{static_cast<float>(area->top) / h, static_cast<float>(area->left) / w,
                static_cast<float>(area->bottom) / h, static_cast<float>(area->right) / w};
  return ComputeImageChiSquare(exp, sim, nullptr, &f, 0);
}

// Fills the residual for the whole image; the area and nParams affect only the returned
// chi-square. For complex images the residual comes from the real parts.
float ComputeResidualImage(TImage* exp, TImage* sim, TImage* sigma, const FRect* area, TImage* residual,
                           int nParams) {
  if (exp == nullptr || sim == nullptr || residual == nullptr || !SameSizeFor(*exp, *sim, "residual image") ||
      (sigma != nullptr && !SameSizeFor(*exp, *sigma, "residual image")))
    return kNotANumber;
  const long n = exp->mData->mCount;
  // A larger residual image is accepted: the first n values are written in order and the rest keep
  // what they held.
  if (residual->mData->mIsComplex || residual->mData->mCount < n) {
    PutMessage("The residual image is too small");
    return kNotANumber;
  }
  const TPlane e = PlaneOf(*exp), s = PlaneOf(*sim);
  const TScaling k = ScalingOntoExperiment(*sim, s);
  const TPlane w = sigma != nullptr ? PlaneOf(*sigma) : TPlane{};
  // Taken from the global, whereas the returned chi-square measures the experiment's deviation, so
  // the two agree only while the globals describe this experiment.
  const double plainWeight = 0.1 * static_cast<double>(gSigmaOfExperiment);
  float* out = residual->mData->mData;
  for (long i = 0; i < n; ++i) {
    double weight = plainWeight;
    if (sigma != nullptr) {
      const float sp = static_cast<float>(w.At(i));
      weight = sp > 0.01f ? sp : 1.0;
    }
    out[i] = static_cast<float>((e.At(i) - (k.c * s.At(i) + k.d)) / weight);
  }
  // The values were written straight into the array, so its statistics have to be reset before
  // they are next used.
  residual->mData->ResetStatistics();
  residual->mModified = true;
  return ComputeImageChiSquare(exp, sim, sigma, area, nParams);
}

// The highest normalised correlation over all circular shifts, without telling which shift gave
// it. Correlate has already reported the reason when it returns null.
float XCF(const TImage* a, const TImage* b) {
  const std::unique_ptr<TImage> c = Correlate(a, b);
  if (c == nullptr) return kNotANumber;
  const TArray& v = *c->mData;
  float best = -std::numeric_limits<float>::infinity();
  for (long i = 0; i < v.mCount; ++i) best = std::max(best, v.mData[i]);
  return best;
}

float FourierSpaceXCoeffCompare(const TImage* exp, const TImage* sim, int& shiftX, int& shiftY) {
  if (exp == nullptr || sim == nullptr || !SameSizeFor(*exp, *sim, "Fourier-space cross-correlation")) return kNotANumber;
  if (!BothComplex(*exp, *sim)) {
    PutMessage("The Fourier-space cross-correlation needs two Fourier transforms");
    return kNotANumber;
  }
  const long w = exp->mData->mWidth, h = exp->mData->mHeight;
  const long n = sim->mData->mCount;
  // The sum below starts at element 1 and ends at n/2 − 1, so fewer than four elements would leave
  // it empty.
  if (n / 2 < 2) return kNotANumber;
  const float* a = exp->mData->mData;
  const float* b = sim->mData->mData;
  // The limit on the simulation's reflection power grows with the image: 64 × 64 elements give
  // 0.4096.
  const double threshold = 1e-4 * static_cast<double>(n);
  if (!gCalculateExactFTXCF && gEstimateImageShift) {
    std::optional<TAxisShift> x = TShiftAxis{a, b, 1, w, threshold}.Estimate();
    std::optional<TAxisShift> y = TShiftAxis{a, b, w, h, threshold}.Estimate();
    const double fw = static_cast<double>(w), fh = static_cast<double>(h);
    // Where a direction has no estimate, the value the caller passed in stands for it, so both
    // shifts must be initialised before the call.
    const double otherX = x ? x->shift : shiftX, otherY = y ? y->shift : shiftY;
    // Reflections (1, 2) and (2, 1) settle one direction whatever half-period the other is off by.
    if (x && x->ambiguity < fw) Settle(*x, MixedShift(a, b, 2 * w + 1, n, threshold, w, otherY, h, 2), w);
    // Element w + 2 has order 2 along x and 1 along y. An x that is wrong by w/2 turns its phase
    // by a full 2π, which the reduction removes.
    if (y && y->ambiguity < fh) Settle(*y, MixedShift(a, b, w + 2, n, threshold, h, otherX, w, 2), h);
    // In a centred cell the reflections with one odd index are absent and (1, 1) is the strongest
    // of those with two. Moving x or y by half the cell is the same shift modulo the centring.
    if (x && !y) {
      // A direction with no usable reflection of its own is derived from (1, 1) and the other
      // direction, and its power of 0 marks it as such.
      if (auto s = MixedShift(a, b, w + 1, n, threshold, h, x->shift, w, 1)) y = TAxisShift{*s, fh, 0};
    } else if (y && !x) {
      if (auto s = MixedShift(a, b, w + 1, n, threshold, w, y->shift, h, 1)) x = TAxisShift{*s, fw, 0};
    } else if (x && y) {
      // Exact comparison works because the ambiguity comes from the same division of the same
      // length by 2.
      const bool halfX = x->ambiguity == fw / 2, halfY = y->ambiguity == fh / 2;
      if (halfX && halfY) {
        // Each direction is known modulo half the cell: the one from the stronger reflection is
        // kept and (1, 1) gives the other (a weak reflection's phase is mostly noise).
        if (x->power >= y->power) {
          if (auto s = MixedShift(a, b, w + 1, n, threshold, h, x->shift, w, 1)) *y = {*s, fh, y->power};
        } else if (auto s = MixedShift(a, b, w + 1, n, threshold, w, y->shift, h, 1)) {
          *x = {*s, fw, x->power};
        }
      } else if (halfX) {
        Settle(*x, MixedShift(a, b, w + 1, n, threshold, w, y->shift, h, 1), w);
      } else if (halfY) {
        Settle(*y, MixedShift(a, b, w + 1, n, threshold, h, x->shift, w, 1), h);
      }
    }
    // The remainder keeps its sign, so −3 stays −3. A direction without an estimate leaves the
    // caller's value untouched.
    if (x) shiftX = static_cast<int>(std::lround(x->shift) % w);
    if (y) shiftY = static_cast<int>(std::lround(y->shift) % h);
  }
  double ab = 0, aa = 0, bb = 0;
  for (long e = 1; e <= n / 2 - 1; ++e) {
    // In row 0 the columns from w/2 + 1 on mirror the first ones for the transform of a real
    // image. With w = 8, columns 4 to 7 are left out, since 5 would count 3 a second time.
    if (e >= w / 2 && e <= w - 1) continue;
    const double ar = a[2 * e], ai = a[2 * e + 1], br = b[2 * e], bi = b[2 * e + 1];
    const double a2 = ar * ar + ai * ai, b2 = br * br + bi * bi;
    // The exact form is the real part of a·conj(b); the other is |a|·|b|. Element 0, the sum of
    // the image, is never included, so a constant offset does not count.
    ab += gCalculateExactFTXCF ? ar * br + ai * bi : std::sqrt(a2 * b2);
    aa += a2;
    bb += b2;
  }
  return static_cast<float>(ab / std::sqrt(aa * bb));
}

bool IsPowerOfTwo(long n) {
  const float x = std::log(static_cast<float>(n)) / std::log(2.0f);
  return std::fabs(x - std::trunc(x + 0.5f)) <= 0.001f;
}

bool AdjustImageSize(std::unique_ptr<TImage>& image, long width, long height) {
  if (image == nullptr) return false;
  const TArray& old = *image->mData;
  // An image that already fits is returned as it is, complex or not; a resampled one is always
  // real and takes only the real part.
  if (old.mWidth == width && old.mHeight == height) return true;
  if (width <= 0 || height <= 0 || old.mWidth <= 0 || old.mHeight <= 0) {
    PutMessage("An image cannot be resampled to or from an empty size");
    return false;
  }
  std::unique_ptr<TImage> resized;
  try {
    resized = std::make_unique<TImage>(width, height, nullptr, image->mGamma);
  } catch (const TOutOfMemory&) {
    // When memory runs out the caller's image is given up too, so after false the pointer may be
    // null; an empty size leaves it in place.
    image.reset();
    PutMessage("Memory allocation error in 'AdjustImageSize'");
    return false;
  }
  resized->mName = image->mName;
  const TPlane p = PlaneOf(*image);
  const long w0 = old.mWidth, h0 = old.mHeight;
  const double fx = static_cast<double>(w0) / static_cast<double>(width);
  const double fy = static_cast<double>(h0) / static_cast<double>(height);
  float* out = resized->mData->mData;
  for (long j = 0; j < height; ++j) {
    const double y = static_cast<double>(j) * fy;
    const long y0 = static_cast<long>(y);
    const double t = y - static_cast<double>(y0);
    // Past the last row or column the interpolation wraps to the first, treating the image as
    // periodic. Going from 4 to 8 columns, i = 3 reads x = 1.5, the mean of columns 1 and 2, and i
    // = 7 reads 3.5, the mean of columns 3 and 0.
    const long y1 = y0 + 1 < h0 ? y0 + 1 : 0;
    for (long i = 0; i < width; ++i) {
      const double x = static_cast<double>(i) * fx;
      const long x0 = static_cast<long>(x);
      const double s = x - static_cast<double>(x0);
      const long x1 = x0 + 1 < w0 ? x0 + 1 : 0;
      const double top = (1 - s) * p.At(x0, y0) + s * p.At(x1, y0);
      const double bottom = (1 - s) * p.At(x0, y1) + s * p.At(x1, y1);
      out[i + width * j] = static_cast<float>(top * (1 - t) + bottom * t);
    }
  }
  resized->mData->ResetStatistics();
  // Comes last, because old and p refer to the image that this assignment destroys.
  image = std::move(resized);
  return true;
}

bool FillImageFromImageArea(long width, long height, long left, long top, const TImage& src, TImage& dst) {
  const TArray& s = *src.mData;
  TArray& d = *dst.mData;
  // The target is checked for room only, not for shape: rows are packed one after another at the
  // block's width, so they line up as rows of dst only if dst is that wide. A refused copy leaves
  // dst unchanged.
  if (width < 0 || height < 0 || left < 0 || top < 0 || left + width > s.mWidth || top + height > s.mHeight ||
      width * height > d.mCount || s.mIsComplex != d.mIsComplex) {
    PutMessage("The block to copy does not lie inside the images");
    return false;
  }
  // Offsets and lengths are counted in elements and scaled by this, so the two parts of a complex
  // value stay together.
  const long v = s.ValuesPerElement();
  for (long r = 0; r < height; ++r)
    std::copy_n(s.mData + (left + s.mWidth * (top + r)) * v, width * v, d.mData + r * width * v);
  d.ResetStatistics();
  dst.mModified = true;
  return true;
}
