/*
 * Follows chosen points of a complex wave through a series of focus values and analyses the curve
 * that each point draws in the complex plane. FromTable or Propagate fills one column of values
 * per point and discards earlier results. FitCircles then gives each column a circle, and the
 * circles lead to a common point, through which they can be fitted again and from which focus
 * offsets follow. A second route works from the largest step between neighbouring values and fits
 * just the arc around it. The routes share the circles, the common point and the focus values, so
 * a later call replaces what an earlier one left there.
 */
#include "propagation/TColumnAnalysis.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "numeric/TArray.h"
#include "peaks/CircleFit.h"
#include "propagation/WaveFocus.h"
#include "app/StopRequests.h"
#include "platform/FileReplace.h"
#include "platform/FormatText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numbers>

namespace {

using cf = std::complex<float>;
// This is π itself; it is doubled where a full turn is needed.
constexpr double kTwoPiHalf = std::numbers::pi;

long RoundHalfAway(double x) { return std::lround(x); }

// The points as the circle fit takes them: row 0 x, row 1 y.
TArray CirclePoints(const std::vector<cf>& points) {
  TArray a(static_cast<long>(points.size()), 2);
  for (std::size_t j = 0; j < points.size(); ++j) {
    a.mData[j] = points[j].real();
    a.mData[j + points.size()] = points[j].imag();
  }
  return a;
}

float SampleAt(const TImage& image, float x, float y) { return image.mData->GetPixelAmplitude(x, y); }

}  // namespace

// Refines a peak by a parabola through the brightest pixel near the start and its neighbours,
// separately along x and y. On false, x and y are unchanged and value holds the sample at the
// start position, so a caller can still use it.
bool FitParabolicPeak(const TImage& image, float& x, float& y, float& value) {
  const float x0 = x, y0 = y;
  const long W = image.mData->mWidth, H = image.mData->mHeight;
  const float a0 = SampleAt(image, x0, y0);
  value = a0;
  const long c = RoundHalfAway(x0), r = RoundHalfAway(y0);
  // The nine pixels searched must all lie inside the image.
  if (!(c > 0 && c < W - 1 && r > 0 && r < H - 1)) return false;
  const float* f = image.mData->mData;
  float best = -1e22f;
  long bx = c, by = r;
  for (long j = r - 1; j <= r + 1; ++j)
    for (long i = c - 1; i <= c + 1; ++i)
      if (f[i + j * W] > best) best = f[i + j * W], bx = i, by = j;
  float px = static_cast<float>(bx), py = static_cast<float>(by);
  float result = best;
  // The brightest pixel may lie on the border: no parabola there.
  if (bx > 0 && bx < W - 1 && by > 0 && by < H - 1) {
    const float C = f[bx + by * W], L = f[bx - 1 + by * W], R = f[bx + 1 + by * W];
    const float T = f[bx + (by - 1) * W], B = f[bx + (by + 1) * W];
    // With L = 1, C = 4 and R = 3 the denominator is 8, so the vertex lies 2 / 8 = 0.25 pixel to
    // the right and 0.25 · 2 · 0.25 = 0.125 above C.
    const float denX = 4 * C - 2 * R - 2 * L, denY = 4 * C - 2 * B - 2 * T;
    // Only where the pixels curve down does the parabola have a peak.
    if (denX > 0) {
      const float dx = (R - L) / denX;
      px += dx;
      result += 0.25f * (R - L) * dx;
    }
    if (denY > 0) {
      const float dy = (B - T) / denY;
      py += dy;
      result += 0.25f * (B - T) * dy;
    }
  }
  // A peak more than one pixel from the start on either axis is taken for a neighbour's. A start
  // at 5.4 rounds to 5, so a peak found at 4.0 is 1.4 away and refused.
  if (std::fabs(px - x0) > 1 || std::fabs(py - y0) > 1 || !std::isfinite(result)) return false;
  x = px, y = py, value = result;
  return true;
}

// j counts from 1, so without centring j = 3 at a step of 10 gives 20. Propagate works out the
// same start value for itself, and the two formulas have to agree.
float TColumnAnalysis::FocusOf(long j) const {
  const float s0 = mCentred ? -static_cast<float>(mFocusCount) * mFocusStep * 0.5f : 0.0f;
  return s0 + static_cast<float>(j - 1) * mFocusStep;
}

// Drops the results derived from the values but keeps the values and positions. A common point of
// (−1, −1) means that none is set.
void TColumnAnalysis::Invalidate() {
  mCircles.clear();
  mChiSquares.clear();
  mCommonX = mCommonY = -1;
  mFocusValues.clear();
  mAntipodes.clear();
  mSeparations.clear();
  mMaxPoints.clear();
  mMaxIndex.clear();
  mPartial.clear();
}

// While the mean is switched on, mValues holds copies of the mean, so the average has to come from
// the untouched columns in mBackup. Every column needs at least mFocusCount values; an empty table
// leaves a mean of zeros.
void TColumnAnalysis::ComputeMean() {
  mMean.assign(static_cast<std::size_t>(mFocusCount), cf(0, 0));
  const auto& table = mColumnMeanOn ? mBackup : mValues;
  if (table.empty()) return;
  for (std::size_t j = 0; j < mMean.size(); ++j) {
    double re = 0, im = 0;
    for (const auto& column : table) re += column[j].real(), im += column[j].imag();
    mMean[j] = cf(static_cast<float>(re / double(table.size())), static_cast<float>(im / double(table.size())));
  }
}

// Each row of the table is one column: its first pixel is the position and the rest are the focus
// values, so a width of 5 gives 4 of them. A table that is too small is refused before anything is
// cleared.
bool TColumnAnalysis::FromTable(const TImage& table, float focusStep) {
  const TArray& a = *table.mData;
  if (a.mWidth < 2 || a.mHeight < 1) return false;
  Invalidate();
  mFocusCount = a.mWidth - 1;
  mFocusStep = focusStep;
  mCentred = false;
  mPositions.clear();
  mValues.assign(static_cast<std::size_t>(a.mHeight), {});
  for (long k = 0; k < a.mHeight; ++k) {
    const auto at = [&](long x) {
      // Complex pixels are stored as pairs of real and imaginary part, hence the doubled index. A
      // real table gives values and positions with imaginary part 0.
      const long e = x + k * a.mWidth;
      return a.mIsComplex ? cf(a.mData[2 * e], a.mData[2 * e + 1]) : cf(a.mData[e], 0);
    };
    mPositions.push_back(at(0));
    for (long x = 1; x <= mFocusCount; ++x) mValues[static_cast<std::size_t>(k)].push_back(at(x));
  }
  mBackup = mValues;
  mColumnMeanOn = false;
  ComputeMean();
  return true;
}

// Unusable input is refused before the old state is cleared. After that, one copy of the wave is
// carried from focus to focus, and at each stop every position yields one complex value.
bool TColumnAnalysis::Propagate(const TImage& wave, const std::vector<cf>& positions, const TColumnPropagation& p,
                                const std::function<void(float, const TImage&)>& onStep) {
  if (!wave.mData->mIsComplex || positions.empty() || p.focusStep == 0 || !(p.sampling > 0) || !(p.voltage > 0) ||
      p.steps < 0)
    return false;
  Invalidate();
  mValues.clear();
  mBackup.clear();
  mFocusStep = p.focusStep;
  mCentred = p.centred;
  mFocusCount = p.centred ? 2 * p.steps + 1 : p.steps + 1;
  mPositions = positions;
  const std::size_t n = positions.size();
  // The values are gathered here and moved into mValues at the end, so whatever runs during
  // ProcessEvents or onStep finds empty columns instead of half-filled ones.
  std::vector<std::vector<cf>> values(n);
  TImage w(wave);
  const float s0 = p.centred ? -static_cast<float>(mFocusCount) * p.focusStep * 0.5f : 0.0f;
  if (p.centred) ShiftWaveFocus(&w, s0, p.voltage, p.sampling, p.sampling);
  for (long j = 1; j <= mFocusCount; ++j) {
    // The first value belongs to the start focus itself; later ones add one step to the wave
    // already shifted, so the order of the passes matters.
    if (j > 1) {
      ShiftWaveFocus(&w, p.focusStep, p.voltage, p.sampling, p.sampling);
      ProcessEvents();
    }
    if (onStep) onStep(s0 + static_cast<float>(j - 1) * p.focusStep, w);
    TImage modulus(w), phase(w);
    modulus.mData->Modulus();
    modulus.mIsComplex = false;
    phase.mData->Phase(false);
    phase.mIsComplex = false;
    for (std::size_t k = 0; k < n; ++k) {
      float x = positions[k].real(), y = positions[k].imag(), phi = 0, amplitude = 0;
      // Phase and modulus are fitted separately, and their peaks may lie at different places.
      // Where a fit is off or fails, the sample at the given position is used.
      if (!p.fitPhasePeak || !FitParabolicPeak(phase, x, y, phi)) phi = SampleAt(phase, positions[k].real(), positions[k].imag());
      // A successful phase fit has moved x and y, so the modulus fit is set back to the given
      // position.
      x = positions[k].real(), y = positions[k].imag();
      if (!p.fitModulusPeak || !FitParabolicPeak(modulus, x, y, amplitude))
        amplitude = SampleAt(modulus, positions[k].real(), positions[k].imag());
      // Amplitude and phase are joined again into one complex number, the form in which the circle
      // fits take it.
      values[k].push_back(cf(static_cast<float>(double(amplitude) * std::cos(double(phi))),
                             static_cast<float>(double(amplitude) * std::sin(double(phi)))));
    }
  }
  mValues = std::move(values);
  mBackup = mValues;
  ComputeMean();
  if (mColumnMeanOn)
    for (auto& column : mValues) column = mMean;
  return true;
}

// Switching on stores the columns and puts their mean in place of each; switching off brings the
// stored ones back. Without values just the switch is kept, and Propagate applies it when it
// finishes.
void TColumnAnalysis::SetColumnMean(bool on) {
  if (mValues.empty()) {
    mColumnMeanOn = on;
    return;
  }
  if (on && !mColumnMeanOn) {
    mBackup = mValues;
    // The flag is set before ComputeMean, which chooses its source table by it.
    mColumnMeanOn = true;
    ComputeMean();
    for (auto& column : mValues) column = mMean;
  } else if (!on && mColumnMeanOn) {
    mValues = mBackup;
    mColumnMeanOn = false;
  }
}

bool TColumnAnalysis::RemoveColumn(long k) {
  if (k < 0 || k >= Columns()) return false;
  const auto at = static_cast<std::size_t>(k);
  // The result tables may be empty or shorter than the positions, depending on which steps have
  // run, so each is checked on its own.
  const auto erase = [at](auto& v) {
    if (at < v.size()) v.erase(v.begin() + static_cast<std::ptrdiff_t>(at));
  };
  erase(mPositions);
  erase(mBackup);
  if (mColumnMeanOn) {
    // The shortened backup gives mValues its new column count; the mean of the remaining columns
    // is written over it below.
    mValues = mBackup;
  } else {
    erase(mValues);
  }
  erase(mCircles);
  erase(mChiSquares);
  erase(mFocusValues);
  erase(mAntipodes);
  erase(mPartial);
  erase(mSeparations);
  erase(mMaxPoints);
  erase(mMaxIndex);
  ComputeMean();
  if (mColumnMeanOn)
    for (auto& column : mValues) column = mMean;
  return true;
}

// Refits every column from its current values and replaces all circles. The antipodes go first,
// since they were worked out from the old centres.
void TColumnAnalysis::FitCircles(const TColumnFitSettings& s) {
  mAntipodes.clear();
  const std::size_t n = mValues.size();
  mCircles.assign(n, {});
  mChiSquares.assign(n, 0.0f);
  if (s.report) {
    OpenLogWindow();
    Report("\n\n*** FitCircles ***\n\n");
    ProcessEvents();
  }
  // These live outside the loop, so each fit after the first enters FitCircle with the result of
  // the column before it.
  float xo = 0, yo = 0, ro = 0;
  for (std::size_t k = 0; k < n; ++k) {
    if (s.report) Report(platform::FormatText("-- Fitting Cicle # %d\n", int(k + 1)));
    const TArray points = CirclePoints(mValues[k]);
    TColumnCircle& c = mCircles[k];
    c.imageX = mPositions[k].real();
    c.imageY = mPositions[k].imag();
    const TCircleFit fit = FitCircle(points, xo, yo, ro, s.iterationLimit, s.stepFactor, s.report, s.tolerance, s.estimateMethod);
    mChiSquares[k] = fit.residual;
    if (s.report) {
      Report(platform::FormatText("Fitted Cicle # %d: xo = %f, yo = %f, ro = %f  ; Chi-Square = %f\n", int(k + 1),
                                  double(xo), double(yo), double(ro), double(fit.residual)));
      ProcessEvents();
    }
    c.xo = xo, c.yo = yo, c.ro = ro;
  }
}

// Fits one more circle through the centres of the column circles. The result goes to mCentreCircle
// and the column circles stay as they are. The last argument is fixed at 1 here, whatever method
// the settings name.
bool TColumnAnalysis::FitCircleToCenters(const TColumnFitSettings& s) {
  if (mCircles.empty()) return false;
  std::vector<cf> centres;
  for (const TColumnCircle& c : mCircles) centres.emplace_back(c.xo, c.yo);
  float xo = 0, yo = 0, ro = 0;
  const TCircleFit fit = FitCircle(CirclePoints(centres), xo, yo, ro, s.iterationLimit, s.stepFactor, s.report, s.tolerance, 1);
  if (s.report)
    Report(platform::FormatText("\n ** Fitted Center Cicle : xo = %f, yo = %f, ro = %f  ; Chi-Square = %f **\n",
                                double(xo), double(yo), double(ro), double(fit.residual)));
  mCentreCircle = {0, 0, xo, yo, ro};
  return true;
}

// Moves each column so that its circle lies around the origin. A repeated call subtracts zero and
// changes nothing, because the centres are set to 0 afterwards.
void TColumnAnalysis::CenterCircles() {
  if (mCircles.empty()) return;
  mAntipodes.clear();
  for (std::size_t k = 0; k < mCircles.size() && k < mValues.size(); ++k) {
    TColumnCircle& c = mCircles[k];
    for (cf& value : mValues[k]) value -= cf(c.xo, c.yo);
    c.imageX = mPositions[k].real();
    c.imageY = mPositions[k].imag();
    c.xo = c.yo = 0;
  }
}

// Finds the point nearest to lying on all circles without iterating. Subtracting the mean of the
// circle equations from each one cancels x² and y², which leaves a linear equation L·x + K·y = E
// per circle, solved by least squares. On false, x and y are not written.
bool TColumnAnalysis::EstimateCommonPoint(float& x, float& y) const {
  const std::size_t n = mCircles.size();
  if (n < 2) return false;
  double mx = 0, my = 0, mx2 = 0, my2 = 0, mr2 = 0;
  for (const TColumnCircle& c : mCircles) {
    mx += c.xo, my += c.yo, mx2 += double(c.xo) * c.xo, my2 += double(c.yo) * c.yo, mr2 += double(c.ro) * c.ro;
  }
  mx /= double(n), my /= double(n), mx2 /= double(n), my2 /= double(n), mr2 /= double(n);
  double H = 0, M = 0, R = 0, T = 0, O = 0;
  for (const TColumnCircle& c : mCircles) {
    const double L = 2 * (c.xo - mx), K = 2 * (c.yo - my);
    const double E = (mr2 - double(c.ro) * c.ro) + (double(c.xo) * c.xo - mx2) + (double(c.yo) * c.yo - my2);
    H += L * L, M += K * K, R += L * K, T += L * E, O += K * E;
  }
  // Centres on one line, as with just two circles, leave the position across that line open. The
  // determinant is then 0 apart from rounding.
  const double det = M * H - R * R;
  if (std::fabs(det) < 1e-30 || !std::isfinite(det)) return false;
  x = static_cast<float>((M * T - O * R) / det);
  y = static_cast<float>((O * H - T * R) / det);
  return true;
}

// Averages one chosen intersection from each pair of circles that cross. If no pair qualifies, the
// linear estimate decides. Every column needs at least one value, since the first ones help to
// choose the intersection.
bool TColumnAnalysis::EstimateCommonPoint2(float& x, float& y) const {
  double sx = 0, sy = 0;
  long count = 0;
  const std::size_t n = mCircles.size();
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j) {
      const double xi = mCircles[i].xo, yi = mCircles[i].yo, ri = mCircles[i].ro;
      const double xj = mCircles[j].xo, yj = mCircles[j].yo, rj = mCircles[j].ro;
      const double dist = std::hypot(xj - xi, yj - yi);
      // Circles too far apart or one inside the other do not meet. Centres of equal y are left out
      // as well, because the line below divides by yj − yi.
      if (dist > ri + rj || dist < std::fabs(rj - ri) || yj == yi) continue;
      // Both intersections lie on the line y = a·x + b, found by subtracting the two circle
      // equations. Centres (0, 0) and (0, 6) with radius 5 give a = 0 and b = 3, then U = 1, V = 0
      // and a discriminant of 64, so x is 4 or −4.
      const double a = -(xj - xi) / (yj - yi);
      const double b = (yj * yj + xj * xj + ri * ri - rj * rj - xi * xi - yi * yi) * 0.5 / (yj - yi);
      const double U = a * a + 1, V = 2 * (a * b - a * yi - xi);
      const double disc = V * V - 4 * U * (xi * xi + yi * yi + b * b - 2 * b * yi - ri * ri);
      // Circles that just touch can give a slightly negative discriminant through rounding.
      const double Wd = std::sqrt(std::max(0.0, disc));
      const double x1 = (-V + Wd) / (2 * U), x2 = (-V - Wd) / (2 * U);
      const cf Fi = mValues[i].front(), Fj = mValues[j].front();
      const auto d2 = [](double px, double py, cf f) { return (px - f.real()) * (px - f.real()) + (py - f.imag()) * (py - f.imag()); };
      const double p1i = d2(x1, a * x1 + b, Fi), p1j = d2(x1, a * x1 + b, Fj);
      const double p2i = d2(x2, a * x2 + b, Fi), p2j = d2(x2, a * x2 + b, Fj);
      // An intersection counts if it lies farther than the radius from the first value of each
      // column. If both do, the one with the larger sum of squared distances wins, and a tie drops
      // the pair.
      const bool q1 = p1i > ri * ri && p1j > rj * rj, q2 = p2i > ri * ri && p2j > rj * rj;
      double px, py;
      if (q1 && q2) {
        if (p1i + p1j == p2i + p2j) continue;
        const bool first = p1i + p1j > p2i + p2j;
        px = first ? x1 : x2;
      } else if (q1) {
        px = x1;
      } else if (q2) {
        px = x2;
      } else {
        continue;
      }
      py = a * px + b;
      sx += px, sy += py, ++count;
    }
  if (count == 0) return EstimateCommonPoint(x, y);
  x = static_cast<float>(sx / double(count));
  y = static_cast<float>(sy / double(count));
  return true;
}

// Moves a start point until its squared distance from each centre matches the squared radius as
// well as possible. The circles themselves stay fixed. FitToCommonPoint does the reverse and moves
// the circles.
bool TColumnAnalysis::FindCommonPoint(float startX, float startY, const TColumnFitSettings& s, std::stop_token runStop) {
  if (mCircles.empty()) return false;
  // The pair (−1, −1) is the mark for a point not set, so it cannot serve as a start.
  if (startX == -1 && startY == -1) {
    PutMessage("Estimated Common Point Has Not Been Set");
    return false;
  }
  mAntipodes.clear();
  const std::size_t n = mCircles.size();
  // One circle cannot fix a point: the search is left out and the stored common point keeps its
  // value.
  if (n < 2) return true;
  double px = startX, py = startY;
  if (s.report) {
    OpenLogWindow();
    Report("\n\n*** FindCommonPoint ***\n\n");
    Report(platform::FormatText("Initial Estimate of Common Point : xc = %f , yc = %f \n", px, py));
    ProcessEvents();
  }
  double step = s.stepFactor, q = 1e10, reported = q;
  int rejections = 0;
  long passes = 0;
  double qx = px, qy = py;
  for (;;) {
    double tt = 0, uu = 0, tu = 0, te = 0, ue = 0, ee = 0;
    for (const TColumnCircle& c : mCircles) {
      // t and u are the derivatives of the error e by px and py, and the sums below form the
      // normal equations of the least-squares step.
      const double t = 2 * (px - c.xo), u = 2 * (py - c.yo);
      const double e = (px - c.xo) * (px - c.xo) + (py - c.yo) * (py - c.yo) - double(c.ro) * c.ro;
      tt += t * t, uu += u * u, tu += t * u, te += t * e, ue += u * e, ee += e * e;
    }
    tt /= double(n), uu /= double(n), tu /= double(n), te /= double(n), ue /= double(n), ee /= double(n);
    const double chi = ee;
    // The bracket is the Gauss–Newton step multiplied by the determinant, which is not divided
    // out. A suitable stepFactor therefore depends on the scale of the data.
    qx = px - step * (uu * te - tu * ue);
    qy = py - step * (tt * ue - tu * te);
    reported = chi;
    bool stop = false;
    if (chi > q) {
      ++rejections;
      step /= 10;
      qx = px, qy = py;
      reported = q;
      if (rejections >= 4) stop = true;
    } else {
      // Testing for 0 first keeps the relative change from dividing by zero when the fit is exact.
      if (chi == 0 || std::fabs((chi - q) / chi) < s.tolerance) stop = true;
      ProcessEvents();
      if (runStop.stop_requested()) stop = true;
      q = chi;
    }
    ++passes;
    if (stop || passes >= s.iterationLimit) break;
    px = qx, py = qy;
  }
  if (s.report)
    Report(platform::FormatText("Common Point : xc = %f , yc = %f  Num Iterattions = %ld ;  Chi-Square = %f\n", qx, qy,
                                passes, reported));
  mCommonX = static_cast<float>(qx);
  mCommonY = static_cast<float>(qy);
  return true;
}

// Refits one circle under the condition that it passes through the common point. Only the centre
// is free; the radius is its distance from that point. The existing centre is the start, so
// mCircles must already hold entry k.
void TColumnAnalysis::FitThroughCommonPoint(long k, const std::vector<cf>& points, const TColumnFitSettings& s,
                                            std::stop_token runStop) {
  TColumnCircle& rec = mCircles[static_cast<std::size_t>(k)];
  const double xc = mCommonX, yc = mCommonY;
  double ox = rec.xo, oy = rec.yo;
  if (s.report) {
    Report(platform::FormatText("Circle # %ld Initial origin and radius:  xo = %f , yo = %f  ;  ro = %f", k + 1, ox, oy,
                                double(rec.ro)));
    ProcessEvents();
  }
  double step = s.stepFactor, q = 1e10, reported = q;
  int rejections = 0;
  bool stored = false;
  for (long pass = 0; pass < s.iterationLimit; ++pass) {
    double KK = 0, LL = 0, KL = 0, Ke = 0, Le = 0, chi = 0;
    for (const cf& pt : points) {
      const double X = pt.real(), Y = pt.imag();
      // This is the squared distance of the value from the centre minus that of the common point,
      // written out. With centre (0, 0), common point (3, 4) and value (0, 6) it is 36 − 25 = 11.
      const double e = X * X + 2 * ox * (xc - X) - xc * xc + Y * Y + 2 * oy * (yc - Y) - yc * yc;
      const double K = 2 * (xc - X), L = 2 * (yc - Y);
      KK += K * K, LL += L * L, KL += K * L, Ke += K * e, Le += L * e, chi += e * e;
    }
    reported = chi;
    if (chi > q) {
      ++rejections;
      step /= 10;
      if (rejections >= 2) {
        rec.xo = static_cast<float>(ox), rec.yo = static_cast<float>(oy);
        rec.ro = static_cast<float>(std::hypot(ox - xc, oy - yc));
        reported = q;
        stored = true;
        break;
      }
      continue;
    }
    // The sums are not divided by the number of points, unlike those in FindCommonPoint, so the
    // same stepFactor acts more strongly on longer columns.
    const double nx = ox - step * (LL * Ke - KL * Le), ny = oy - step * (KK * Le - KL * Ke);
    if (chi < q && (chi == 0 || std::fabs((chi - q) / chi) < s.tolerance)) {
      ox = nx, oy = ny;
      rec.xo = static_cast<float>(ox), rec.yo = static_cast<float>(oy);
      rec.ro = static_cast<float>(std::hypot(ox - xc, oy - yc));
      stored = true;
      break;
    }
    ProcessEvents();
    // A stop leaves before rec is written, so this circle keeps the centre and radius it came
    // with.
    if (runStop.stop_requested()) break;
    q = chi;
    ox = nx, oy = ny;
  }
  (void)stored;
  if (s.report)
    Report(platform::FormatText(" ; Final:  xo = %f , yo = %f ,  ro = %f  ; Chi-Square = %f\n", ox, oy, double(rec.ro),
                                reported));
}

// Needs the circles and a common point from earlier steps. A stop between columns still returns
// true, with the columns already done keeping their new circles.
bool TColumnAnalysis::FitToCommonPoint(const TColumnFitSettings& s, std::stop_token runStop) {
  if (mCircles.empty() || !CommonPointSet()) return false;
  mAntipodes.clear();
  if (s.report) {
    OpenLogWindow();
    Report("\n\n*** FitToCommonPoint ***\n\n");
    Report(platform::FormatText("Common Point : xc = %f , yc = %f \n\n", double(mCommonX), double(mCommonY)));
    ProcessEvents();
  }
  for (long k = 0; k < Columns() && k < static_cast<long>(mCircles.size()); ++k) {
    if (runStop.stop_requested()) break;
    FitThroughCommonPoint(k, mValues[static_cast<std::size_t>(k)], s, runStop);
  }
  return true;
}

// Estimates for each column the focus index at which its value reaches a set angle from the common
// point, as seen from the circle's centre. The inverse angle is treated as a straight line over
// the index.
bool TColumnAnalysis::FindFocusOffsets(const TColumnFitSettings& s) {
  if (mCircles.empty() || !CommonPointSet()) return false;
  const std::size_t n = mCircles.size();
  mFocusValues.assign(n, 0.0f);
  mAntipodes.assign(n, cf(0, 0));
  if (s.report) {
    OpenLogWindow();
    Report("\n\n*** FindFocusVariation ***\n\n");
    ProcessEvents();
  }
  for (std::size_t k = 0; k < n; ++k) {
    const TColumnCircle& c = mCircles[k];
    // The point opposite the common point on the circle: the centre lies midway between the two.
    mAntipodes[k] = cf(2 * c.xo - mCommonX, 2 * c.yo - mCommonY);
    const double thC = std::atan2(double(mCommonY) - c.yo, double(mCommonX) - c.xo);
    double Sl = 0, Sy = 0, Sll = 0, Sly = 0;
    long count = 0;
    for (long l = 0; l < mFocusCount; ++l) {
      const cf p = mValues[k][static_cast<std::size_t>(l)];
      double th = std::atan2(double(p.imag()) - c.yo, double(p.real()) - c.xo) - thC;
      // Brings the angles to one turn at or below zero. A value at 0° with the common point at
      // −90° gives 90°, which becomes −270°.
      if (th > 0) th -= 2 * kTwoPiHalf;
      // A value on the common point has no angle from it: it is left out of the line.
      if (th == 0 || !std::isfinite(th)) continue;
      const double yv = 1 / th;
      Sl += double(l), Sy += yv, Sll += double(l) * double(l), Sly += double(l) * yv, ++count;
    }
    const double den = double(count) * Sll - Sl * Sl;
    float focus = 0;
    if (count >= 2 && den != 0) {
      const double b = (double(count) * Sly - Sl * Sy) / den, a = (Sll * Sy - Sl * Sly) / den;
      // Solves a + b·l = −0.3184711 for l. With a = −0.1 and b = −0.05 that is about 4.37, a
      // fractional index counted from 0 and not multiplied by the focus step. Too few usable
      // values or a flat line leave 0.
      if (b != 0) focus = static_cast<float>((-0.3184711 - a) / b);
    }
    mFocusValues[k] = focus;
    if (s.report) {
      Report(platform::FormatText("Focus Shift for Peak # %ld at (%ld,%ld)  :  %.2f  \n", long(k + 1),
                                  RoundHalfAway(mPositions[k].real()), RoundHalfAway(mPositions[k].imag()),
                                  double(focus)));
      ProcessEvents();
    }
  }
  return true;
}

bool TColumnAnalysis::HistogramOfRadii(std::vector<float>& x, std::vector<float>& counts) const {
  if (mCircles.empty()) return false;
  const long n = static_cast<long>(mCircles.size());
  // One bin for every ten circles, but at least 10. For 40 circles with radii from 10 to 28 the
  // width is 18 / 9 = 2, and a radius of 15 falls in bin 2.
  const long B = std::max(10L, n / 10);
  float rmin = 1e20f, rmax = -1e20f;
  for (const TColumnCircle& c : mCircles) rmin = std::min(rmin, c.ro), rmax = std::max(rmax, c.ro);
  const float h = (rmax - rmin) / static_cast<float>(B - 1);
  counts.assign(static_cast<std::size_t>(B + 1), 0.0f);
  x.assign(static_cast<std::size_t>(B + 1), 0.0f);
  for (const TColumnCircle& c : mCircles) {
    // Equal radii leave no width: they all count in the first bin.
    const long bin = h > 0 ? static_cast<long>((c.ro - rmin) / h) : 0;
    if (bin >= 0 && bin <= B) counts[static_cast<std::size_t>(bin)] += 1;
  }
  for (long i = 0; i <= B; ++i) x[static_cast<std::size_t>(i)] = rmin - h / 2 + static_cast<float>(i) * h;
  return true;
}

// Draws each position as a disc filled with its focus value. Where discs overlap, the later column
// wins. Without focus values or with an unusable size or sampling the result is null.
std::unique_ptr<TImage> TColumnAnalysis::FocusPlate(long width, long height, float sampling) const {
  if (mFocusValues.empty() || width < 1 || height < 1 || !(sampling > 0)) return nullptr;
  auto plate = std::make_unique<TImage>(width, height);
  float* f = plate->Pixels();
  // The disc is one length unit across: a sampling of 0.1 gives a radius of 5 pixels. With very
  // coarse sampling the loops still reach the centre pixel, so a position inside the plate does
  // not vanish.
  const float R = 0.5f / sampling;
  const long start = static_cast<long>(-R);
  for (std::size_t k = 0; k < mFocusValues.size() && k < mPositions.size(); ++k) {
    const float px = mPositions[k].real(), py = mPositions[k].imag();
    for (long l = start; static_cast<float>(l) <= R; ++l)
      for (long m = start; static_cast<float>(m) <= R; ++m) {
        if (static_cast<float>(l * l + m * m) > R * R) continue;
        const long x = RoundHalfAway(px + static_cast<float>(m)), y = RoundHalfAway(py + static_cast<float>(l));
        if (x >= 0 && x < width && y >= 0 && y < height) f[x + y * width] = mFocusValues[k];
      }
  }
  // The pixels were written directly, so the statistics have to be made to follow them.
  plate->mData->ResetStatistics();
  plate->SetName("Focus Plate");
  return plate;
}

// Measures the step between neighbouring values of each column and notes the largest. This writes
// mFocusValues as focus distances, where FindFocusOffsets leaves indices in the same table.
bool TColumnAnalysis::FindPropagatedPeakSeparations() {
  if (mValues.empty()) return false;
  const std::size_t n = mValues.size();
  mFocusValues.assign(n, 0.0f);
  mMaxPoints.assign(n, cf(0, 0));
  mMaxIndex.assign(n, 0);
  mSeparations.assign(n, std::vector<float>(static_cast<std::size_t>(std::max<long>(0, mFocusCount - 1)), 0.0f));
  for (std::size_t k = 0; k < n; ++k) {
    float largest = -1;
    long xm = 1;
    for (long x = 2; x <= mFocusCount; ++x) {
      const float sep = std::abs(mValues[k][static_cast<std::size_t>(x - 1)] - mValues[k][static_cast<std::size_t>(x - 2)]);
      mSeparations[k][static_cast<std::size_t>(x - 2)] = sep;
      // Starting from −1 lets even a zero step count, and equal steps keep the earliest. Values 0,
      // 1, 4, 5 give steps 1, 3, 1: the index is 1, the noted point is 4, and the focus is that of
      // the third value.
      if (sep > largest) {
        largest = sep;
        mMaxPoints[k] = mValues[k][static_cast<std::size_t>(x - 1)];
        mMaxIndex[k] = x - 2;
        xm = x;
      }
    }
    // A single focus value has no step: its focus is that of the value itself.
    mFocusValues[k] = FocusOf(xm);
    Report(platform::FormatText("Maximum Separation for peak %ld occurs at focus distance %.2f\n", long(k + 1),
                                double(mFocusValues[k])));
  }
  return true;
}

// Fits each circle again using just the arc around the largest step. FindPropagatedPeakSeparations
// has to come first for the steps, and FitCircles for the records that are overwritten here.
bool TColumnAnalysis::FitPeakSeparationsToCosines(const TColumnFitSettings& s) {
  if (mMaxPoints.empty() || mCircles.empty()) return false;
  const std::size_t n = std::min(mCircles.size(), mValues.size());
  mPartial.assign(n, {});
  float xo = 0, yo = 0, ro = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const std::vector<float>& D = mSeparations[k];
    if (D.empty()) continue;
    const long last = static_cast<long>(D.size()) - 1;
    // Both ends move outwards as long as the steps do not grow again. For steps 2, 1, 3, 2, 2.5
    // the largest is at index 2, and the run covers indices 1 to 3.
    long g = mMaxIndex[k], e = mMaxIndex[k];
    while (g > 0 && !(D[static_cast<std::size_t>(g - 1)] > D[static_cast<std::size_t>(g)])) --g;
    while (e < last && !(D[static_cast<std::size_t>(e + 1)] > D[static_cast<std::size_t>(e)])) ++e;
    // Step i joins values i and i + 1, so steps g to e need the values up to e + 1, and the end
    // iterator stands one further. Three steps thus give four points.
    std::vector<cf> part(mValues[k].begin() + g, mValues[k].begin() + e + 2);
    const TCircleFit fit = FitCircle(CirclePoints(part), xo, yo, ro, s.iterationLimit, s.stepFactor, s.report, s.tolerance, s.estimateMethod);
    mCircles[k].xo = xo, mCircles[k].yo = yo, mCircles[k].ro = ro;
    mChiSquares[k] = fit.residual;
    mPartial[k] = std::move(part);
  }
  return true;
}

// Takes the point opposite the largest-step point on each circle and stores the mean of them as
// the common point. It replaces one found by FindCommonPoint.
bool TColumnAnalysis::FitCommonPointToCosineFittedPeaks() {
  if (mMaxPoints.empty() || mCircles.empty()) return false;
  double sx = 0, sy = 0;
  const std::size_t n = std::min(mCircles.size(), mMaxPoints.size());
  for (std::size_t k = 0; k < n; ++k) {
    sx += 2.0 * mCircles[k].xo - mMaxPoints[k].real();
    sy += 2.0 * mCircles[k].yo - mMaxPoints[k].imag();
  }
  mCommonX = static_cast<float>(sx / double(n));
  mCommonY = static_cast<float>(sy / double(n));
  return true;
}

// Does the work of FitToCommonPoint on the arcs kept in mPartial instead of whole columns, so
// FitPeakSeparationsToCosines must have run.
bool TColumnAnalysis::FitCosineFittedPeaksToCommonPoint(const TColumnFitSettings& s, std::stop_token runStop) {
  if (mMaxPoints.empty() || mPartial.empty() || !CommonPointSet() || mCircles.empty()) return false;
  for (long k = 0; k < static_cast<long>(std::min(mPartial.size(), mCircles.size())); ++k) {
    if (runStop.stop_requested()) break;
    if (s.report) {
      Report("\n\n*** FitToCommonPoint ***\n\n");
      Report(platform::FormatText("Common Point : xc = %f , yc = %f \n\n", double(mCommonX), double(mCommonY)));
    }
    FitThroughCommonPoint(k, mPartial[static_cast<std::size_t>(k)], s, runStop);
  }
  return true;
}

TArgandWindow TColumnAnalysis::PlotRange() const {
  float a0 = 1e20f, a1 = -1e20f, b0 = 1e20f, b1 = -1e20f;
  for (const auto& column : mValues)
    for (const cf& p : column) a0 = std::min(a0, p.real()), a1 = std::max(a1, p.real()), b0 = std::min(b0, p.imag()), b1 = std::max(b1, p.imag());
  TArgandWindow w;
  if (a0 > a1) return w;
  // The window is square, so circles keep their shape, and twice as wide as the larger spread.
  // Real parts from 1 to 3 and imaginary parts from 0 to 1 give D = 4, with x from 0 to 4 and y
  // from −1.5 to 2.5.
  const float D = 2 * std::max(a1 - a0, b1 - b0);
  w.xmin = (a1 + a0 - D) * 0.5f, w.xmax = w.xmin + D;
  w.ymin = (b1 + b0 - D) * 0.5f, w.ymax = w.ymin + D;
  // A single point, or equal ones, would give a window of no width. The margin is relative to the
  // value, and a fixed 0.05 stands in at 0, where a relative one would vanish.
  const auto widen = [](float& lo, float& hi) {
    if (lo != hi) return;
    if (lo == 0) {
      hi += 0.05f, lo -= 0.05f;
    } else {
      hi += 0.05f * std::fabs(hi);
      lo -= 0.05f * std::fabs(hi);
    }
  };
  widen(w.xmin, w.xmax);
  widen(w.ymin, w.ymax);
  return w;
}

// Writes one line per position whatever steps have run: circles, antipodes and focus values not
// yet worked out appear as zeros. Positions are rounded to whole pixels.
std::string TColumnAnalysis::DataText() const {
  std::string text =
      platform::FormatText("Fitted Data for %ld number of peaks and %ld focus values\n", Columns(), mFocusCount);
  text += platform::FormatText("Common Point\t%f\t%f\n", double(mCommonX), double(mCommonY));
  text += "image-x\timage-y\tOrigin-x\tOrigin-y\tRadius  \tIntersect-x\tIntersect-y\tFocus Offset\n";
  for (std::size_t k = 0; k < mPositions.size(); ++k) {
    const TColumnCircle c = k < mCircles.size() ? mCircles[k] : TColumnCircle{};
    const cf a = k < mAntipodes.size() ? mAntipodes[k] : cf(0, 0);
    const float focus = k < mFocusValues.size() ? mFocusValues[k] : 0.0f;
    text += platform::FormatText("%4ld\t%4ld\t%f\t%f\t%f\t%f\t%f\t%f\n", RoundHalfAway(mPositions[k].real()),
                                 RoundHalfAway(mPositions[k].imag()), double(c.xo), double(c.yo), double(c.ro),
                                 double(a.real()), double(a.imag()), double(focus));
  }
  return text;
}

bool TColumnAnalysis::SaveData(const std::string& path, std::string* why) const {
  return platform::ReplaceFileContents(path, DataText(), why);
}
