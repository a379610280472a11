/*
 * Draws peaks back into images. CreateFittedPeaks and FindAverageFittedPeakMotif read a
 * fitted-peak table through Cell, so each tests the table's width before its first read; the one
 * adds Gaussians to a constant, the other averages pieces cut from the image.
 * FindAveragePeakMotifNoIter starts from a peak array instead, fits the background off each piece
 * and again off their sum, and leaves the motif's pixel sum in the criteria for later intensity
 * measurements.
 */
#include "peaks/FittedPeakImages.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "peaks/DiffractionSpotCriteria.h"
#include "peaks/PeakBackground.h"
#include "peaks/TLattice.h"
#include "peaks/TPeakArray.h"

#include <algorithm>
#include <cmath>

namespace {

// Checks no bounds: the callers refuse tables narrower than eight columns and loop over existing
// rows. A complex table holds pairs, so the real part of cell k sits at 2k.
float Cell(const TImage& table, long row, long column) {
  const TArray& a = *table.mData;
  const long k = row * a.mWidth + column;
  return a.mIsComplex ? a.mData[2 * k] : a.mData[k];
}

float ShorterHalfVector(const TLattice& l) { return std::min(std::hypot(l.u.x, l.u.y), std::hypot(l.v.x, l.v.y)) / 2; }

}  // namespace

std::unique_ptr<TImage> CreateFittedPeaks(const TImage& image, const TImage& table, float maxChiSquare) {
  const long W = image.mData->mWidth, H = image.mData->mHeight, rows = table.mData->mHeight;
  if (table.mData->mWidth < 8) {
    PutMessage("A table of fitted peaks has eight columns");
    return nullptr;
  }
  // A one-row table is drawn whatever its χ². Otherwise a NaN in column 7 fails the comparison, so
  // such a row enters neither the mean baseline nor the model.
  const auto qualifies = [&](long r) { return rows == 1 || Cell(table, r, 7) < maxChiSquare; };
  double sum = 0;
  long count = 0;
  for (long r = 0; r < rows; ++r)
    if (qualifies(r)) sum += Cell(table, r, 6), ++count;
  if (count == 0) {
    PutMessage("No fitted peak has a chi-square below the limit");
    return nullptr;
  }
  const auto base = static_cast<float>(sum / double(count));
  auto model = std::make_unique<TImage>(W, H, nullptr, 90.0f);
  float* d = model->mData->mData;
  std::fill(d, d + W * H, base);
  for (long r = 0; r < rows; ++r) {
    if (!qualifies(r)) continue;
    const float x0 = Cell(table, r, 2), y0 = Cell(table, r, 3), A = Cell(table, r, 4), s = Cell(table, r, 5),
                b = Cell(table, r, 6);
    // Clipping to the image leaves an empty range for a peak wholly outside it: x0 = −10, s = 2
    // gives c0 = 0 and c1 = −6.
    const long c0 = std::max(0L, numeric::near(x0 - 2 * s)), c1 = std::min(W - 1, numeric::near(x0 + 2 * s));
    const long r0 = std::max(0L, numeric::near(y0 - 2 * s)), r1 = std::min(H - 1, numeric::near(y0 + 2 * s));
    for (long y = r0; y <= r1; ++y)
      for (long x = c0; x <= c1; ++x) {
        const double q = double(x - x0) * (x - x0) + double(y - y0) * (y - y0);
        if (q > 4.0 * s * s) continue;
        // Heights count from the common base: A = 100, b = 10, base = 12 adds 98 at the centre.
        // Negative terms become 0, so a row with a low baseline digs no hole, while overlapping
        // peaks add up.
        const double term = A * std::exp(-q / (double(s) * s)) + b - base;
        d[y * W + x] += std::max(0.0f, static_cast<float>(term));
      }
  }
  model->mData->floor(0);
  model->mData->ResetStatistics();
  model->mContrast = 1.0f;
  model->mBrightness = 0.5f;
  return model;
}

std::unique_ptr<TImage> FindAverageFittedPeakMotif(const TImage& image, const TImage& table, const TLattice* lattice,
                                                   const TSpotCriteria& criteria) {
  // Doubling after the rounding keeps s even: a shorter half vector of 20.3 with psizer 1 gives
  // 2·20 = 40.
  const long s = lattice != nullptr ? 2 * numeric::near(ShorterHalfVector(*lattice) * criteria.psizer) : 36;
  if (s <= 0 || table.mData->mWidth < 8) return nullptr;
  auto motif = std::make_unique<TImage>(s, s, nullptr, 90.0f);
  long added = 0;
  for (long r = 0; r < table.mData->mHeight; ++r) {
    // Negated so that a NaN is skipped too; here a single row gets no exemption from the limit.
    if (!(Cell(table, r, 7) < 2)) continue;
    const std::unique_ptr<TImage> piece = image.Extract(Cell(table, r, 2), Cell(table, r, 3), s, s);
    if (!piece || piece->mData->mIsComplex) continue;
    *motif->mData += *piece->mData;
    ++added;
  }
  if (added == 0) {
    PutMessage("No fitted peak lies far enough inside the image to be averaged");
    return nullptr;
  }
  *motif->mData /= float(added);
  motif->mData->ResetStatistics();
  return motif;
}

std::unique_ptr<TImage> FindAveragePeakMotifNoIter(const TImage& image, const TLattice* lattice, const TPeakArray& peaks,
                                                   int quarterSize, TSpotCriteria& criteria) {
  long h = 2L * quarterSize;
  if (quarterSize == 0 && lattice != nullptr) h = numeric::near(ShorterHalfVector(*lattice) * criteria.psizer);
  if (h <= 0) return nullptr;
  const long m = 2 * h;
  const float r0 = float(h) * criteria.radSize;
  TArray motif(m, m), outer(m, m), ring(m, m);
  for (long row = 0; row < m; ++row)
    for (long col = 0; col < m; ++col) {
      const float i = float(row - h), j = float(col - h), q = i * i + j * j;
      outer.mData[row * m + col] = q > r0 * r0 ? 1.0f : 0.0f;
      // With r0 = 10 a pixel at distance 11 gets 1, one at distance 12 gets 0.5, and the spot
      // itself 0.
      ring.mData[row * m + col] = q <= r0 * r0 ? 0.0f : (q < (r0 + 2) * (r0 + 2) ? 1.0f : 0.5f);
    }
  const long N = peaks.Count();
  // N = 20 tries 18 + 1 = 19 peaks in array order; N = 0 tries none and ends in null.
  const long tried = std::min(N, numeric::near(0.9f * float(N)) + 1);
  long added = 0;
  for (long k = 0; k < tried; ++k) {
    std::unique_ptr<TImage> piece = image.Extract(peaks.x[std::size_t(k)], peaks.y[std::size_t(k)], m, m);
    const float centre = piece && !piece->mData->mIsComplex ? piece->mData->mData[h * m + h] : -99.0f;
    if (!(centre > criteria.peakTooLow && centre < criteria.peakIsSaturated)) continue;
    if (!FitAndSubtractPeakBackground(*piece->mData, outer, criteria)) continue;
    // The limits are tested again because the fit has changed the level, now on the brightest
    // pixel instead of the centre.
    const float top = *std::max_element(piece->mData->mData, piece->mData->mData + m * m);
    if (!(top > criteria.peakTooLow && top < criteria.peakIsSaturated)) continue;
    motif += *piece->mData;
    ++added;
  }
  if (added == 0) return nullptr;
  // The sum's background with at least 20 biweight passes.
  TSpotCriteria thorough = criteria;
  thorough.numbBiwt = std::max<std::int32_t>(criteria.numbBiwt, 20);
  FitAndSubtractPeakBackground(motif, outer, thorough);
  FitAndSubtractPeakBackground(motif, ring, thorough);
  FitAndSubtractPeakBackZeroMask(motif, ring, true, thorough);
  FitAndSubtractPeakBackZeroMask(motif, outer, true, thorough);
  const double length = motif.VectorLength();
  if (!(length > 0)) return nullptr;
  motif /= static_cast<float>(length);
  const double mean = motif.Mean();
  // The pixel sum has to be taken here, at unit length and before the mean is removed; afterwards
  // it would be zero.
  criteria.motifSum = static_cast<float>(double(m * m) * mean);
  motif -= static_cast<float>(mean);
  const double length2 = motif.VectorLength();
  // Removing the mean shortened the motif, hence the second scaling; a constant motif is all zeros
  // by now and stays so.
  if (length2 > 0) motif /= static_cast<float>(length2);
  motif.ResetStatistics();
  auto result = std::make_unique<TImage>(motif);
  result->mMean = mean;
  return result;
}
