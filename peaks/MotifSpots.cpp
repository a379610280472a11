/*
 * Measures diffraction spots by correlating a motif with cuts of the image, and builds such a
 * motif from known peaks. Each measurement runs through MatchMotifAt, which cuts, removes the
 * background, correlates and may cut once more at the shifted place; the callers then judge the
 * shift and let MeasuredSpotValue turn the match into an intensity. The list builders feed these
 * measurements from SweepLatticePoints, with points from a straight lattice or from a distortion
 * model. FindAveragePeakMotif writes criteria.motifSum, by which most of the callers divide summed
 * intensities, so it has to run before those measurements with the same criteria.
 */
#include "peaks/MotifSpots.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "peaks/CentreOfMassPeak.h"
#include "peaks/DiffractionSpotCriteria.h"
#include "peaks/PeakBackground.h"
#include "peaks/TLattice.h"
#include "app/UserMessages.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "platform/NumberText.h"

namespace {

// The w × h cut about (cx, cy) in display values; nothing when it does not lie in the image.
std::optional<TArray> CutSpotImage(const TArray& image, long cx, long cy, long w, long h) {
  // For w = 16 and cx = 100 the cut holds columns 92 to 107, and the centre lands on index w/2 =
  // 8. The shifts measured later count from that pixel.
  const long left = cx - w / 2, top = cy - h / 2;
  if (w < 1 || h < 1 || left < 0 || top < 0 || left + w > image.mWidth || top + h > image.mHeight) return std::nullopt;
  TArray cut(w, h);
  for (long j = 0; j < h; ++j)
    for (long i = 0; i < w; ++i) cut.mData[j * w + i] = PeakDisplayValue(image, left + i, top + j);
  return cut;
}

// c(m) = Σₙ motif(n)·cut(n + m), zero shift at (0, 0).
TArray SpotCorrelation(const TArray& motif, const TArray& cut) {
  // Works on copies because the transforms overwrite their array. The motif is the conjugated
  // factor, so a spot lying to the right of the cut's centre gives a positive shift; negative
  // shifts wrap round to the far end of the array.
  TArray a(motif), b(cut);
  a.FFT();
  a.ComplexConjugate();
  b.FFT();
  a *= b;
  a.IFFT(false, true);
  a.ResetStatistics();
  return a;
}

struct TMotifMatch {
  std::optional<TArray> cut;  // the last cut, background subtracted
  // c0 is the correlation at zero shift in the first cut, cmax the maximum in the last; after a
  // second pass they come from different cuts.
  float c0 = 0, cmax = 0;
  // The total shift from the requested pixel in whole pixels, summed over the passes; fx and fy
  // are added to it.
  long dx = 0, dy = 0;
  // The measured spot's place against the cut's centre pixel, to a fraction of a pixel.
  float fx = 0, fy = 0;

  // Takes the match back to the requested pixel: no shift, and the zero-shift correlation as the
  // value. The stored cut stays as it is.
  void Recentre() { dx = dy = 0, fx = fy = 0, cmax = c0; }
};

// Where the peak through the samples l, c, r at −1, 0, 1 lies, c the largest. The reciprocal of
// a spot's intensity is nearly a parabola about its centre: exactly for the spots of a power
// spectrum (|sinc|², falling as the inverse square of the distance), closely for a broad round
// one; the parabola through the intensities themselves would pull a narrow spot towards the
// pixel. Samples not above zero take that parabola.
float SpotVertex(float l, float c, float r) {
  // For l = 1, c = 4, r = 2 the reciprocals 1, 0.25, 0.5 give d = 1 and a vertex at 0.25; the
  // parabola through the values themselves would give 0.5·1/5 = 0.1.
  if (l > 0 && c > 0 && r > 0) {
    const double il = 1.0 / l, ic = 1.0 / c, ir = 1.0 / r;
    if (const double d = il - 2 * ic + ir; d > 0) return float(std::clamp(0.5 * (il - ir) / d, -0.5, 0.5));
  }
  const float d = 2 * c - l - r;
  // Equal samples have no vertex, so the pixel itself is kept. The clamp holds the result within
  // half a pixel.
  return d > 0 ? std::clamp(0.5f * (r - l) / d, -0.5f, 0.5f) : 0.0f;
}

// The spot in the background-subtracted cut near (w/2 + ox, h/2 + oy): the brightest pixel within
// one of it, moved to the vertex of SpotVertex along each axis; relative to the cut's centre.
void MeasureSpotInCut(const TArray& cut, long ox, long oy, float& fx, float& fy) {
  const long w = cut.mWidth, h = cut.mHeight, cx = w / 2 + ox, cy = h / 2 + oy;
  fx = float(ox), fy = float(oy);
  // The brightest pixel may lie one off and the vertex reads one further, so two pixels are needed
  // on each side; nearer the border the whole-pixel offset is the answer.
  if (cx < 2 || cy < 2 || cx > w - 3 || cy > h - 3) return;
  long bx = cx, by = cy;
  for (long j = cy - 1; j <= cy + 1; ++j)
    for (long i = cx - 1; i <= cx + 1; ++i)
      if (cut.mData[j * w + i] > cut.mData[by * w + bx]) bx = i, by = j;
  const auto at = [&cut, w](long x, long y) { return cut.mData[y * w + x]; };
  fx = float(bx - w / 2) + SpotVertex(at(bx - 1, by), at(bx, by), at(bx + 1, by));
  fy = float(by - h / 2) + SpotVertex(at(bx, by - 1), at(bx, by), at(bx, by + 1));
}

// FindMotifSpot ignores a failed background fit and goes on with the cut; the other measurements
// drop the spot.
enum class TBackgroundRule { kIgnoreFailure, kRequire };

// Cut, background, correlation and the second pass of one measurement; none when a cut does not
// fit or (kRequire) its background cannot be fitted.
std::optional<TMotifMatch> MatchMotifAt(const TArray& image, long sx, long sy, const TArray& motif, const TArray& mask,
                                        float secondPassLimit, TBackgroundRule rule, bool subtractBackMask,
                                        const TSpotCriteria& criteria) {
  const long w = motif.mWidth, h = motif.mHeight;
  TMotifMatch match;
  bool first = true;
  long tx = 0, ty = 0, cutX = 0, cutY = 0, lastX = 0, lastY = 0;
  // Runs once or twice: the second pass cuts at the place the first one found, so that the spot
  // sits near the centre of the cut.
  for (;;) {
    cutX = tx, cutY = ty;
    std::optional<TArray> cut = CutSpotImage(image, sx + tx, sy + ty, w, h);
    if (!cut) return std::nullopt;
    if (!FitAndSubtractPeakBackground(*cut, mask, criteria) && rule == TBackgroundRule::kRequire) return std::nullopt;
    if (subtractBackMask) FitAndSubtractPeakBackMask(*cut, mask, criteria);
    TArray c = SpotCorrelation(motif, *cut);
    long i = 0, j = 0;
    const float cmax = c.Max(&i, &j);
    // Unwraps the cyclic shift: with w = 16 an index of 14 means −2, while 8 stays 8.
    const long dx = i > w / 2 ? i - w : i, dy = j > h / 2 ? j - h : j;
    if (first) match.c0 = c.mData[0];
    match.cmax = cmax;
    match.cut.emplace(std::move(*cut));
    tx += dx, ty += dy;
    lastX = dx, lastY = dy;
    const float d2 = float(tx * tx + ty * ty);
    // A second cut is made only for a moderate shift: (1, 1) has d2 = 2 and is near enough, (2, 0)
    // has 4 and is cut again if the limit is above 4. A shift at or beyond the limit is left for
    // the caller to judge.
    if (!first || !(2.1f < d2 && d2 < secondPassLimit)) break;
    first = false;
  }
  match.dx = tx, match.dy = ty;
  // The spot measured in the last cut, about its correlation maximum, as a fraction of a pixel
  // beyond (tx, ty).
  float fx = 0, fy = 0;
  // The last shift, not the total, is passed, because it is counted from the centre of the cut
  // being measured.
  MeasureSpotInCut(*match.cut, lastX, lastY, fx, fy);
  // Turns the offset in the last cut into the remainder beyond the total shift. With one pass, tx
  // = 1 and a spot measured at 1.3, cutX is 0 and the remainder is 0.3; with a first shift of 3, a
  // second of 0 and a spot at 0.2 it is 3 − 3 + 0.2 = 0.2.
  match.fx = float(cutX - tx) + fx, match.fy = float(cutY - ty) + fy;
  return match;
}

float CutMean(const TArray& cut) {
  double s = 0;
  for (long n = 0; n < cut.mCount; ++n) s += cut.mData[n];
  return cut.mCount > 0 ? float(s / double(cut.mCount)) : 0.0f;
}

// σ·w: the length of the cut less its mean, for a square cut.
float CutSpread(const TArray& cut) {
  const double m = CutMean(cut);
  double s = 0;
  for (long n = 0; n < cut.mCount; ++n) s += (cut.mData[n] - m) * (cut.mData[n] - m);
  // For a square cut the count is w², so the root times w is the root of the summed squares. The
  // lower bound of 1 keeps an empty cut from dividing by zero.
  return float(std::sqrt(s / double(std::max(cut.mCount, 1L))) * double(cut.mWidth));
}

// The value of a measured spot by the criteria's intensityMeasurementMethod; 0 for a rejected one.
float MeasuredSpotValue(TMotifMatch& m, const TArray& mask, float Rf, float minR, bool useAll, float divisor,
                        const TSpotCriteria& criteria) {
  const int method = criteria.intensityMeasurementMethod;
  // Methods 1 to 3 return the correlation maximum, or 0 for a poor match; methods 4 to 6 return
  // the summed cut for a good match and fall back to the maximum for a poor one. Any other number
  // gives the maximum untested.
  if (method <= 0 || method > 6) return m.cmax;
  if (method <= 3) return Rf < minR && !useAll ? 0.0f : m.cmax;
  if (!(Rf > minR || useAll)) return m.cmax;
  // Methods 5 and 6 change the stored cut once more, so a caller that wants the cut's mean as the
  // level must take it before this call.
  if (method == 5) FitAndSubtractPeakBackZeroMask(*m.cut, mask, true, criteria);
  if (method == 6) FitAndSubtractPeakBackZero(*m.cut, mask, true, criteria);
  // Mean times area is the sum of the pixels.
  return CutMean(*m.cut) * float(m.cut->mWidth * m.cut->mHeight) / divisor;
}

bool InsideSpotBorder(const TArray& image, long cx, long cy, long g) {
  // Leaves one pixel more than the cut needs. With g = 8 and a width of 512, cx runs from 9 to
  // 503; after BrightestNear moves it by one to 504, a 16-pixel cut still ends at column 511.
  return g + 1 <= cx && cx <= image.mWidth - g - 1 && g + 1 <= cy && cy <= image.mHeight - g - 1;
}

// The brightest display value among the pixels within half of (cx, cy), rows outer, first wins.
float BrightestNear(const TArray& image, long& cx, long& cy, long half) {
  // Reads without bounds checks, so InsideSpotBorder has to pass first. With half = 0 the pixel
  // stays where it is.
  float best = -1e23f;
  long bx = cx, by = cy;
  for (long j = cy - half; j <= cy + half; ++j)
    for (long i = cx - half; i <= cx + half; ++i)
      if (const float v = PeakDisplayValue(image, i, j); v > best) best = v, bx = i, by = j;
  cx = bx, cy = by;
  return best;
}

// Correlations can be negative; −9 is shown as −3 instead of NaN.
float SignedRoot(float v) { return std::copysign(std::sqrt(std::fabs(v)), v); }

// The peak of a measured spot at (px, py) moved by the match's shift, with the nearest lattice
// indices; none for a value of 0 or a degenerate lattice.
std::optional<TPeak> LatticePeakOfMatch(const TMotifMatch& m, long px, long py, float value, float Rf, float level,
                                        const TLattice& l) {
  // D is the cross product of u and v, 0 when they are parallel; dividing by it inverts the
  // lattice equation.
  const float D = l.u.x * l.v.y - l.u.y * l.v.x;
  if (value == 0 || D == 0) return std::nullopt;
  TPeak p;
  p.x = float(px + m.dx) + m.fx, p.y = float(py + m.dy) + m.fy;
  p.value = value;
  p.weight = Rf;
  p.level = level;
  // With u = (10, 0), v = (0, 10), origin (100, 100) and a spot at (121, 110), D is 100 and the
  // indices are near(2.1) = 2 and 1. They follow the measured place, so they can differ from those
  // of the point asked for.
  p.n = numeric::near((l.v.y * (p.x - l.origin.x) - l.v.x * (p.y - l.origin.y)) / D);
  p.m = numeric::near((l.u.x * (p.y - l.origin.y) - l.u.y * (p.x - l.origin.x)) / D);
  return p;
}

}  // namespace

TArray SpotBackgroundMask(long width, long height, float threshold2) {
  TArray mask(width, height);
  // The one centre serves both axes, so the disc is central only in a square mask. For width 16
  // and threshold2 = 16 the pixel (12, 8) has a squared distance of 16 and already counts as
  // background.
  const long c = width / 2;
  for (long j = 0; j < height; ++j)
    for (long i = 0; i < width; ++i)
      mask.mData[j * width + i] = float((i - c) * (i - c) + (j - c) * (j - c)) >= threshold2 ? 1.0f : 0.0f;
  return mask;
}

float FindMotifSpot(const TArray& image, float& x, float& y, const TArray& motif, const TArray& mask, float minR,
                    float maxShift2, const TSpotCriteria& criteria) {
  const long w = motif.mWidth;
  long cx = numeric::near(x), cy = numeric::near(y);
  // Has to come before BrightestNear, which reads the neighbours unchecked.
  if (!InsideSpotBorder(image, cx, cy, w / 2)) return 0;
  BrightestNear(image, cx, cy, w < 2 ? 0 : 1);
  std::optional<TMotifMatch> m =
      MatchMotifAt(image, cx, cy, motif, mask, 20, TBackgroundRule::kIgnoreFailure, false, criteria);
  if (!m) return 0;
  // The total shift is limited as well: (3, 1) gives 10 and passes, (3, 2) gives 13 and is
  // refused.
  if (float(m->dx * m->dx + m->dy * m->dy) >= 12) return 0;
  const float K = static_cast<float>(m->cut->VectorLength());
  // Nearly cmax/K, which for a motif of unit length measures the likeness: a cut of 50 times the
  // motif has cmax = 50, K = 50 and Rf ≈ 1. The small constant keeps an all-zero cut from dividing
  // by zero.
  const float Rf = m->cmax * K / (K * K + 0.0001f);
  // The divisor is 1, so the summing methods return plain pixel sums here, not sums relative to
  // motifSum.
  const float value = MeasuredSpotValue(*m, mask, Rf, minR, false, 1.0f, criteria);
  const float px = float(cx + m->dx) + m->fx, py = float(cy + m->dy) + m->fy;
  // Measured from the caller's point, so it includes the step to the brightest pixel, which the
  // match's own shift does not. On refusal x and y keep their values.
  if (!((px - x) * (px - x) + (py - y) * (py - y) < maxShift2)) return 0;
  x = px, y = py;
  return value;
}

float FindMotifSpotWithLevel(const TArray& image, float& x, float& y, const TArray& motif, const TArray& mask,
                             float minR, float& level, const TSpotCriteria& criteria) {
  const long w = motif.mWidth;
  long cx = numeric::near(x), cy = numeric::near(y);
  if (!InsideSpotBorder(image, cx, cy, w / 2)) return 0;
  const float brightest = BrightestNear(image, cx, cy, w < 4 ? 0 : 1);
  // Spots that are too weak or saturated are dropped before any transform is done;
  // useAllDiffractionSpots lifts only the lower limit.
  if ((brightest < criteria.peakMuchTooLow && !criteria.useAllDiffractionSpots) || brightest > criteria.peakIsSaturated) return 0;
  const int method = criteria.intensityMeasurementMethod;
  std::optional<TMotifMatch> m = MatchMotifAt(image, cx, cy, motif, mask, criteria.peakOffTol, TBackgroundRule::kRequire,
                                              method == 2 || method == 3, criteria);
  if (!m) return 0;
  // peakOffTol is compared with a squared distance: at 9 a shift of (3, 0) is too far and (2, 2)
  // is not.
  if (float(m->dx * m->dx + m->dy * m->dy) >= criteria.peakOffTol) {
    if (!(criteria.useAllDiffractionSpots || method == 3)) return 0;
    // A spot too far off is still given the zero-shift correlation, with level 0 and x and y left
    // at the lattice point.
    level = 0;
    return m->c0;
  }
  const float K = CutSpread(*m->cut);
  const float Rf = m->cmax * K / (K * K + 0.000001f);
  // Taken before MeasuredSpotValue, which may subtract a further background from the cut.
  const float mean = CutMean(*m->cut);
  const float value = MeasuredSpotValue(*m, mask, Rf, minR, criteria.useAllDiffractionSpots, criteria.motifSum, criteria);
  x = float(cx + m->dx) + m->fx, y = float(cy + m->dy) + m->fy;
  level = mean;
  return value;
}

std::optional<TPeak> FindMotifLatticePeak(const TArray& image, long px, long py, const TArray& motif,
                                          const TArray& mask, const TLattice& l, const TSpotCriteria& criteria) {
  if (!InsideSpotBorder(image, px, py, motif.mWidth / 2)) return std::nullopt;
  const int method = criteria.intensityMeasurementMethod;
  std::optional<TMotifMatch> m = MatchMotifAt(image, px, py, motif, mask, criteria.peakOffTol, TBackgroundRule::kRequire,
                                              method == 2 || method == 3, criteria);
  if (!m) return std::nullopt;
  const bool tooFar = float(m->dx * m->dx + m->dy * m->dy) >= criteria.peakOffTol;
  // Recentring comes before the R-factor, so Rf, the status line and the place all describe the
  // requested pixel.
  if (tooFar && (criteria.useAllDiffractionSpots || method == 3)) m->Recentre();
  const float K = CutSpread(*m->cut);
  const float Rf = m->cmax * K / (K * K + 0.0001f);
  char line[160];
  platform::FormatInto(line, sizeof line, "Origin %.2f Max %.2f Rfactor %.2f\nX shift %ld Y shift %ld",
                       SignedRoot(m->c0), SignedRoot(m->cmax), Rf, m->dx, m->dy);
  WriteStatus(line);
  // Refused only after the status line is written, so the user still sees the shift that ruled the
  // spot out.
  if (tooFar && !(criteria.useAllDiffractionSpots || method == 3)) return std::nullopt;
  const float mean = CutMean(*m->cut);
  const float value = MeasuredSpotValue(*m, mask, Rf, 0.01f, criteria.useAllDiffractionSpots, criteria.motifSum, criteria);
  return LatticePeakOfMatch(*m, px, py, value, Rf, mean, l);
}

std::optional<TPeak> TestLatticePeak(const TArray& image, long px, long py, const TArray& motif, const TArray& mask,
                                     const TLattice& l, const TSpotCriteria& criteria) {
  const long w = motif.mWidth, h = motif.mHeight;
  if (!InsideSpotBorder(image, px, py, w / 2)) return std::nullopt;
  const std::optional<TArray> first = CutSpotImage(image, px, py, w, h);
  if (!first) return std::nullopt;
  // The largest raw value comes from a cut of its own, since the one kept in the match has lost
  // its background.
  float largest = -1e23f;
  for (long n = 0; n < first->mCount; ++n) largest = std::max(largest, first->mData[n]);
  std::optional<TMotifMatch> m =
      MatchMotifAt(image, px, py, motif, mask, criteria.peakOffTol, TBackgroundRule::kRequire, true, criteria);
  if (!m) {
    WriteStatus("Peak border is saturated\nNot measurable");
    return std::nullopt;
  }
  const float K = CutSpread(*m->cut);
  const float Rf = m->cmax * K / (K * K + 0.000001f);
  char line[200];
  platform::FormatInto(line, sizeof line, "Max %.2f Origin %.2f XCF %.2f Rfactor %.2f\nX shift %ld Y shift %ld",
                       double(largest), double(SignedRoot(m->c0)), double(SignedRoot(m->cmax)), double(Rf), m->dx,
                       m->dy);
  WriteStatus(line);
  // Too far from the lattice point: measured where it was asked for, the R-factor kept.
  if (float(m->dx * m->dx + m->dy * m->dy) >= criteria.peakOffTol) m->Recentre();
  const float mean = CutMean(*m->cut);
  const float value = MeasuredSpotValue(*m, mask, Rf, 0.01f, criteria.useAllDiffractionSpots, criteria.motifSum, criteria);
  return LatticePeakOfMatch(*m, px, py, value, Rf, mean, l);
}

std::optional<TPeak> FindDiffractionSpotAtLatticePoint(long px, long py, const TArray& image, const TLattice& lattice,
                                                       const TArray& motif, const TSpotCriteria& criteria) {
  const long w = motif.mWidth;
  // The spot's disc reaches a quarter of the motif's width: w = 16 gives r = 4 and a threshold of
  // 16.
  const float r = float(w / 2) * 0.5f;
  const TArray mask = SpotBackgroundMask(w, motif.mHeight, float(numeric::near(r * r)));
  return FindMotifLatticePeak(image, px, py, motif, mask, lattice, criteria);
}

std::unique_ptr<TPeakList> FindDiffractionSpotsAtLatticePoints(const TArray& image, const TLattice& l,
                                                               const TArray& motif, float minR,
                                                               const TSpotCriteria& criteria) {
  const long W = image.mWidth, H = image.mHeight;
  const float R = LatticeResolutionRadius(l, W, H);
  // The sweep rectangle is the square of half side R about the image centre: W = 512 and R = 200
  // give an inset of 56 and columns 56 to 456. The circle about the lattice origin still applies
  // inside it.
  const float insetX = float(numeric::near(float(W) / 2 - R)), insetY = float(numeric::near(float(H) / 2 - R));
  // The square of half the shorter vector: at 20 pixels it is 100, so a spot must lie within 10
  // pixels of its lattice point and is not taken for its neighbour's.
  const float maxShift2 = 0.25f * std::min(l.u.x * l.u.x + l.u.y * l.u.y, l.v.x * l.v.x + l.v.y * l.v.y);
  const long w = motif.mWidth;
  const float r = float(w / 2) * 0.5f;
  const TArray mask = SpotBackgroundMask(w, motif.mHeight, float(numeric::near(r * r)));
  auto list = std::make_unique<TPeakList>();
  SweepLatticePoints(
      l, W, H, {insetX, insetY, float(W) - insetX, float(H) - insetY},
      [&l](long n, long m, float& x, float& y) {
        x = l.origin.x + float(n) * l.u.x + float(m) * l.v.x;
        y = l.origin.y + float(n) * l.u.y + float(m) * l.v.y;
      },
      [&](float x, float y, long n, long m) {
        float px = x, py = y;
        if (const float v = FindMotifSpot(image, px, py, motif, mask, minR, maxShift2, criteria); v > 0) {
          TPeak p;
          p.x = px, p.y = py, p.value = v, p.n = n, p.m = m;
          list->AppendPeak(p);
        }
      });
  if (list->Count() == 0) return nullptr;
  return list;
}

namespace {

std::unique_ptr<TPeakList> SpotsAtDistortedLattice(const TArray& image, const TLattice& l, const TArray& motif,
                                                   float minR, const float* xTerms, const float* yTerms,
                                                   float (*model)(long, long, const float*),
                                                   const TSpotCriteria& criteria) {
  const long W = image.mWidth, H = image.mHeight;
  // Here the disc follows criteria.radSize instead of the fixed quarter width.
  const float r = float(motif.mWidth / 2) * criteria.radSize;
  const TArray mask = SpotBackgroundMask(motif.mWidth, motif.mHeight, r * r);
  auto list = std::make_unique<TPeakList>();
  // The lattice supplies only the resolution circle and the check for degenerate vectors; the
  // points themselves come from model, called once for each coordinate with its own terms.
  SweepLatticePoints(
      l, W, H, {0, 0, float(W), float(H)},
      [&](long n, long m, float& x, float& y) {
        x = model(n, m, xTerms);
        y = model(n, m, yTerms);
      },
      [&](float x, float y, long n, long m) {
        TPeak p;
        p.x = x, p.y = y, p.n = n, p.m = m;
        // Moves p.x and p.y to the measured spot and fills p.level; on a refusal they keep the
        // model's point.
        p.value = FindMotifSpotWithLevel(image, p.x, p.y, motif, mask, minR, p.level, criteria);
        // A value of 0 passes, so points without a measurable spot stay in the list with their
        // indices; only negative values are left out.
        if (p.value > -0.001f) list->AppendPeak(p);
      });
  if (list->Count() == 0) return nullptr;
  return list;
}

}  // namespace

// Differs from the C variant only in the model function, which decides how xTerms and yTerms are
// read.
std::unique_ptr<TPeakList> FindDiffractionSpotsAtLatticePoints(const TArray& image, const TLattice& lattice,
                                                               const TArray& motif, float minR, const float* xTerms,
                                                               const float* yTerms, const TSpotCriteria& criteria) {
  return SpotsAtDistortedLattice(image, lattice, motif, minR, xTerms, yTerms, RealXYValueQ, criteria);
}

std::unique_ptr<TPeakList> FindDiffractionSpotsAtLatticePointsC(const TArray& image, const TLattice& lattice,
                                                                const TArray& motif, float minR, const float* xTerms,
                                                                const float* yTerms, const TSpotCriteria& criteria) {
  return SpotsAtDistortedLattice(image, lattice, motif, minR, xTerms, yTerms, RealXYValueC, criteria);
}

std::unique_ptr<TArray> FindAveragePeakMotif(const TArray& image, const TLattice& l, const TPeakList& peaks,
                                             long halfSize, TSpotCriteria& criteria) {
  // halfSize = 8 gives a = 16 and a motif of 32 × 32; with 0 the lattice decides.
  const long a = halfSize != 0
                     ? 2 * halfSize
                     : numeric::near(std::min(std::hypot(l.u.x, l.u.y), std::hypot(l.v.x, l.v.y)) / 2 * criteria.psizer);
  if (a < 1 || peaks.Count() == 0) return nullptr;
  const long side = 2 * a;
  const float r1 = float(a) * criteria.radSize;
  TArray background(side, side), ring(side, side);
  for (long j = 0; j < side; ++j)
    for (long i = 0; i < side; ++i) {
      const float d2 = float((i - a) * (i - a) + (j - a) * (j - a));
      background.mData[j * side + i] = d2 > r1 * r1 ? 1.0f : 0.0f;
      // For r1 = 8 a pixel at distance 10 gets 1, since 100 < 110.25, and one at distance 11 gets
      // 0.5.
      ring.mData[j * side + i] = d2 <= r1 * r1 ? 0.0f : d2 < (r1 + 2.5f) * (r1 + 2.5f) ? 1.0f : 0.5f;
    }
  // The spots' backgrounds with few biweight passes, the sum's with twice the usual number.
  TSpotCriteria quick = criteria;
  quick.numbBiwt = 5;
  TSpotCriteria thorough = criteria;
  thorough.numbBiwt = 2 * criteria.numbBiwt;
  TArray sum(side, side);
  bool any = false;
  // An inclusive index: 10 peaks give last = 8 and nine tries, a single peak gives 0 and one try.
  const long last = std::min(numeric::near(0.8f * float(peaks.Count())), peaks.Count() - 1);
  for (long k = 0; k <= last; ++k) {
    const TPeak& p = peaks.peaks[std::size_t(k)];
    std::optional<TArray> cut = CutSpotImage(image, numeric::near(p.x), numeric::near(p.y), side, side);
    if (!cut) continue;
    long bx = 0, by = 0;
    cut->Max(&bx, &by);
    float cx = 0, cy = 0, value = 0;
    FindCMPeak(*cut, bx, by, 1, cx, cy, value);
    // The offset of the centre of mass from the middle of the cut, used first to judge the peak
    // and then to move the cut.
    const float ox = cx - float(a), oy = cy - float(a);
    if (!(ox * ox + oy * oy < criteria.peakOffTol && criteria.peakTooLow < value && value < criteria.peakIsSaturated)) continue;
    if (std::fabs(ox) > 0.1f || std::fabs(oy) > 0.1f) {
      // Cuts move by whole pixels: p.x = 100.4 with ox = 0.3 moves the centre from 100 to 101. The
      // new cut may reach past the border or hold a brighter pixel, so it is tested again.
      cut = CutSpotImage(image, numeric::near(p.x + ox), numeric::near(p.y + oy), side, side);
      const float top = cut ? cut->Max() : -99.0f;
      if (!(criteria.peakTooLow < top && top < criteria.peakIsSaturated)) continue;
    }
    cut->ResetStatistics();
    // The maximum is read after the fit has taken the background off, so a spot that was bright
    // only through its background is not added.
    if (FitAndSubtractPeakBackground(*cut, background, quick) && cut->Max() > criteria.peakTooLow) {
      sum += *cut;
      any = true;
    }
  }
  if (any) {
    // Each call works on what the previous one left, going from the wide mask to the one that
    // favours the ring near the spot, and ending with the zero-background fits.
    FitAndSubtractPeakBackground(sum, background, thorough);
    FitAndSubtractPeakBackground(sum, background, thorough);
    FitAndSubtractPeakBackground(sum, ring, thorough);
    FitAndSubtractPeakBackZeroMask(sum, ring, true, thorough);
    FitAndSubtractPeakBackZeroMask(sum, background, true, thorough);
  }
  const double length = sum.VectorLength();
  if (!any || !(length > 0)) return nullptr;
  sum /= float(length);
  sum.ResetStatistics();
  const float mean = float(sum.Mean());
  // The sum of the unit-length motif, taken before the mean is removed; after that it would be
  // zero and useless as a divisor.
  criteria.motifSum = mean * float(side * side);
  sum -= mean;
  const double centred = sum.VectorLength();
  if (!(centred > 0)) return nullptr;
  // Scaled again because removing the mean changed the length; only with length 1 does Rf compare
  // between motifs.
  sum /= float(centred);
  sum.ResetStatistics();
  return std::make_unique<TArray>(std::move(sum));
}
