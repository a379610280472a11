// Weak-phase-object images of the specimen cell.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "app/UserMessages.h"
#include "specimen/ProjectedPotential.h"
#include "image/TImageInfo.h"
#include "numeric/TArray.h"
#include "multislice/TSimulation.h"
#include "multislice/WeakPhaseObject.h"
#include "app/StopRequests.h"
#include "platform/NumberText.h"

// Builds a series of weak-phase images of the cell at increasingly fine resolution. The static
// settings hold the range and step for a run; constructing a TWPOCalculation checks them, and
// WPOResolutionSeries reads them again. CalculateWeakPhaseObject sizes the grid for the finest
// resolution, turns the projected potential into a list of reflections sorted by g², and makes
// each image from a longer leading part of that list. It changes the simulation's g-max and grid
// size while it runs, so its exits after that point put them back.
float TWPOCalculation::mBeginningResolution = 3.0f;
float TWPOCalculation::mEndResolution = 1.0f;
// Used only when mAutoSteps is off; its sign is ignored, because the series subtracts the absolute
// value.
float TWPOCalculation::mDeltaResolution = 0.2f;
bool TWPOCalculation::mAutoSteps = true;
std::int16_t TWPOCalculation::mNumCellsA = 1;
std::int16_t TWPOCalculation::mNumCellsB = 1;
float TWPOCalculation::mMagnification = 2.0f;

// mAccepted is set only after every check has passed. An end above zero and not above the start
// keeps both resolutions positive, which 1/end and 1/r² rely on later.
TWPOCalculation::TWPOCalculation() {
  if (mEndResolution > mBeginningResolution) {
    PutMessage("Error ! EndRes. > StartRes.");
    return;
  }
  if (!mAutoSteps && mDeltaResolution == 0 && mEndResolution != mBeginningResolution) {
    PutMessage("Error !, Delta Resolution must be > 0");
    return;
  }
  if (!(mEndResolution > 0)) {
    PutMessage("The end resolution must be above 0 \u00C5");
    return;
  }
  mAccepted = true;
}

// Sorts all the lists by ascending g² through one index permutation; amplitudes holds 2 * count
// floats as re, im pairs. With g² {0.5, 0, 0.2} the order is {1, 2, 0}, so the first pair comes
// from floats 2 and 3. Equal g² keep their input order.
void SortWPOReflections(float* amplitudes, float* gSquared, short* h, short* k, long count) {
  if (count <= 1) return;
  std::vector<long> order(static_cast<std::size_t>(count));
  std::iota(order.begin(), order.end(), 0L);
  std::stable_sort(order.begin(), order.end(), [&](long a, long b) { return gSquared[a] < gSquared[b]; });
  // The lists are overwritten in place, so the values are read from copies.
  const std::vector<float> a(amplitudes, amplitudes + 2 * count), g(gSquared, gSquared + count);
  const std::vector<short> hh(h, h + count), kk(k, k + count);
  for (long i = 0; i < count; ++i) {
    const long from = order[std::size_t(i)];
    amplitudes[2 * i] = a[std::size_t(2 * from)];
    amplitudes[2 * i + 1] = a[std::size_t(2 * from + 1)];
    gSquared[i] = g[std::size_t(from)];
    h[i] = hh[std::size_t(from)];
    k[i] = kk[std::size_t(from)];
  }
}

// Needs g2 in ascending order; each entry pairs a resolution with the number of leading
// reflections it includes. An empty list gives one entry with a count of 0.
std::vector<std::pair<float, long>> WPOResolutionSeries(const std::vector<float>& g2) {
  std::vector<std::pair<float, long>> series;
  const float end = TWPOCalculation::mEndResolution;
  float r = TWPOCalculation::mBeginningResolution;
  const bool single = TWPOCalculation::mBeginningResolution == end;
  while (r >= end - 0.0001f && r > 0) {
    // The 0.001 lets in a reflection lying exactly on the limit despite rounding. In automatic
    // mode this also ensures that the next step takes in at least one more reflection.
    const double cut = 1.0 / (double(r) * r) + 0.001;
    long put = 0;
    while (put < long(g2.size()) && g2[std::size_t(put)] <= cut) ++put;
    series.emplace_back(r, put);
    if (single || put == long(g2.size())) break;
    if (TWPOCalculation::mAutoSteps) {
      // Jumps to the resolution of the first reflection left out. With g² {0, 0.04, 0.25} and a
      // start of 3, the cut of 0.112 takes two; r then becomes 2 and takes all three.
      r = float(1.0 / std::sqrt(double(g2[std::size_t(put)])));
    } else {
      r -= std::abs(TWPOCalculation::mDeltaResolution);
      if (r < end - 0.0001f || TWPOCalculation::mDeltaResolution == 0) break;
    }
  }
  return series;
}

bool TSimulation::CalculateWeakPhaseObject(std::vector<TWPOImage>& images) {
  const std::stop_token runStop = CurrentStop();
  images.clear();
  TWPOCalculation calculation;
  if (!calculation.mAccepted) return false;
  const float keptGMax = mGMax;
  const long keptNx = mNx, keptNy = mNy, keptNz = mNz;
  // ChooseCalculationSize runs with the old g-max first; the saved sizes and g-max are written
  // after it, so that its own choice does not replace them.
  auto restore = [&] {
    mGMax = keptGMax;
    ChooseCalculationSize();
    mNx = keptNx, mNy = keptNy, mNz = keptNz;
    mGMax = keptGMax;
  };
  const float end = TWPOCalculation::mEndResolution;
  mGMax = 1.0f / end;
  if (!ChooseCalculationSize()) {
    restore();
    return false;
  }
  std::unique_ptr<TArray> potential;
  try {
    potential = std::make_unique<TArray>(mNx, mNy, kComplexArray);
  } catch (const TOutOfMemory&) {
    restore();
    return false;
  }
  // The Fourier coefficients of the projected potential [V Å]: the cell's mean-potential
  // coefficients times its length along the beam.
  const std::vector<TPotentialAtom>& atoms = mSpecimen.atoms;
  TPotentialRequest request;
  request.zLow = -1e9, request.zHigh = 1e9;
  request.transform = false;
  if (!CalculateProjectedPotential(*potential, mSpecimen.potentialCell, atoms, mSpecimen.scatteringFactors, request)) {
    restore();
    return false;
  }
  const double scale = -2.0 * mMicroscope.sigma * calculation.mPotentialScale * mSpecimen.c;
  const TReciprocalMetric metric = Metric();
  // The list holds about the reflections inside the finest resolution; a larger cell of the
  // sampled frequencies is cut to the lowest orders.
  const double limit = 1.1 / (double(end) * end);
  // While mGMax is still 1/end the divisor is 4, so a 128 by 128 grid allows 4096 reflections.
  const long capacity = std::max(1L, long(double(mNx) * mNy / (4.0 * std::pow(double(mGMax) * end, 2))));
  std::vector<float> amplitudes, g2;
  std::vector<short> hs, ks;
  for (long h = -mNx / 2; h < mNx / 2; ++h)
    for (long k = -mNy / 2; k < mNy / 2; ++k) {
      const double q = metric.G2(double(h), double(k));
      const double re = *potential->GetRealHK(h, k), im = *potential->GetImagHK(h, k);
      // A reflection counts by its modulus: with the centre of inversion off the origin a
      // coefficient may be purely imaginary.
      if (!(q < limit) || !(std::hypot(re, im) > 0.005)) continue;
      // The unscattered beam adds its 1 to the zero order alone.
      const double ar = (h == 0 && k == 0) ? 1.0 - scale * re : scale * re;
      amplitudes.push_back(float(ar));
      amplitudes.push_back(float(scale * im));
      g2.push_back(float(q));
      hs.push_back(short(h));
      ks.push_back(short(k));
    }
  long count = long(g2.size());
  SortWPOReflections(amplitudes.data(), g2.data(), hs.data(), ks.data(), count);
  if (count > capacity) {
    char text[128];
    std::snprintf(text, sizeof text, "Only the %ld strongest orders of %ld reflections are used", capacity, count);
    Report(std::string(text) + "\n");
    count = capacity;
    // Shortening g2 is enough: the other lists are indexed only below counts that cannot exceed
    // its size.
    g2.resize(std::size_t(count));
  }
  potential.reset();
  bool ok = true;
  for (const auto& [r, put] : WPOResolutionSeries(g2)) {
    ProcessEvents();
    if (runStop.stop_requested()) {
      // A stop keeps the images finished so far and still returns true, whereas running out of
      // memory returns false but also leaves the earlier images in the list.
      break;
    }
    TWPOImage out;
    out.resolution = r;
    out.reflections = put;
    try {
      out.image = std::make_unique<TArray>(mNx, mNy, kComplexArray);
    } catch (const TOutOfMemory&) {
      ok = false;
      break;
    }
    *out.image = 0.0f;
    for (long i = 0; i < put; ++i) {
      *out.image->GetRealHK(hs[std::size_t(i)], ks[std::size_t(i)]) = amplitudes[std::size_t(2 * i)];
      *out.image->GetImagHK(hs[std::size_t(i)], ks[std::size_t(i)]) = amplitudes[std::size_t(2 * i + 1)];
    }
    WriteStatus("FFT to get image intensities");
    // The coefficients were written by hand, so the array must be marked as reciprocal space
    // before the inverse transform.
    out.image->mStorageMode = kReciprocalSpaceStorage;
    out.image->IFFT(true, false);
    out.image->Intensity(false);
    out.image->ResetStatistics();
    char text[64];
    platform::FormatInto(text, sizeof text, "WPO: Res = %4.2f\u00C5", double(r));
    WriteStatus(text);
    images.push_back(std::move(out));
  }
  restore();
  WriteStatus("IDLE");
  return ok;
}

TWPOObjectInfo::TWPOObjectInfo(float resolution) {
  char text[64];
  platform::FormatInto(text, sizeof text, "Weak Phase Object: Resolution=%.2f", double(resolution));
  mInfoText = text;
}

void TWPOObjectInfo::Show() { ShowImageInfo(*this); }

// Fills rows from the left with gaps of 2, using the size just placed to decide whether another
// fits. With 100 by 100 images, right 310 and bottom 210, six fit: x is 2, 104 and 206, y is 2 and
// 104. The list may end up shorter than sizes, and full is set even if the last image was the one
// that filled the page.
TPagePlacement PlaceOnPage(const std::vector<std::pair<int, int>>& sizes, int right, int bottom) {
  TPagePlacement placement;
  int x = 2, y = 2;
  for (const auto& [width, height] : sizes) {
    placement.topLeft.emplace_back(x, y);
    x += width + 2;
    if (x > right - width) {
      y += height + 2;
      x = 2;
      if (y > bottom - height) {
        placement.full = true;
        break;
      }
    }
  }
  return placement;
}
