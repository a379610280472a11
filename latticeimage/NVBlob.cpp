/*
 * Finds the peaks of the work image and keeps them in two linked forms: lists of sub-pixel
 * positions, whose entry 0 is a dummy so that numbers start at 1, and a map that holds a peak's
 * number at its pixel. Exec scans the extremum map for maxima and hands them to ExecSingle, which
 * samples a window along the spiral, lets FindFit adjust the model and stores an accepted peak
 * through AddPeak. FitSp and Copy fill the same lists without a fit. Sampling for a fit wipes the
 * extremum marks it passes, so a later Exec no longer finds those maxima unless the marks are set
 * again.
 */
#include "latticeimage/NVBlob.h"

#include "app/UserMessages.h"
#include "latticeimage/NVGrid.h"
#include "latticeimage/NVMinMax.h"
#include "latticeimage/NVSession.h"
#include "latticeimage/NuvarReport.h"
#include "latticeimage/NuvarStore.h"
#include "latticeimage/PeakModels.h"
#include "latticeimage/TNuvarCanvas.h"
#include "latticeimage/WindowSpiral.h"
#include "numeric/LevenbergMarquardt.h"
#include "numeric/NumericAllocation.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

NVBlob::NVBlob(NVSession& session) : mSession(&session) { ClearMap(); }

// Takes the map's size from the work image as it is now. BlobXY checks against this stored size,
// so the map must be cleared again when the image changes its size.
void NVBlob::ClearMap() {
  const NVImage& image = mSession->WorkImage();
  mWidth = image.GetSizeX();
  mHeight = image.GetSizeY();
  mMap.assign(static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight), 0);
}

// Dropping the peaks cuts both lists back to their dummy entry, empties the map and switches the
// extraction test off. Setting true changes the flag alone.
void NVBlob::SetValid(bool valid) {
  mValid = valid;
  if (valid) return;
  mCoorX.assign(1, 0.0);
  mCoorY.assign(1, 0.0);
  ClearMap();
  mShiftX = mShiftY = 0;
}

// The scratch entry is set back to 0 on each outside access, so a number written there is lost and
// never read as a peak. Spiral searches near the border rely on this and need no bounds test of
// their own.
std::int32_t& NVBlob::BlobXY(int x, int y) {
  if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) {
    mOutside = 0;
    return mOutside;
  }
  return mMap[static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * mWidth];
}

// The position goes in first because Count() is the list size less the dummy: with two peaks
// stored, the push makes four entries and the new number is 3. A pixel marked before takes the
// later number, while the earlier peak stays in the lists.
int NVBlob::AddPeak(double x, double y, int px, int py) {
  mCoorX.push_back(x);
  mCoorY.push_back(y);
  const int n = Count();
  BlobXY(px, py) = n;
  return n;
}

bool NVBlob::Store(std::FILE* file) const {
  const NVImage& image = mSession->WorkImage();
  const std::size_t pixels = static_cast<std::size_t>(image.GetSizeX()) * static_cast<std::size_t>(image.GetSizeY());
  // The reader expects one map entry per pixel of the work image. When the peak map was sized for
  // another image, zeros of the right length are written in its place.
  std::vector<std::int32_t> map(pixels, 0);
  if (image.GetSizeX() == mWidth && image.GetSizeY() == mHeight && mMap.size() == pixels) map = mMap;
  const std::int32_t count = Count();
  return WriteLittleEndian(file, map.data(), map.size()) && WriteLittleEndian(file, &count, 1) &&
         WriteLittleEndian(file, mCoorX.data() + 1, static_cast<std::size_t>(count)) &&
         WriteLittleEndian(file, mCoorY.data() + 1, static_cast<std::size_t>(count));
}

// Reads into local vectors and checks them completely before the first member changes, so each
// refusal leaves the old peaks usable.
bool NVBlob::Load(std::FILE* file) {
  const NVImage& image = mSession->WorkImage();
  const int w = image.GetSizeX(), h = image.GetSizeY();
  const std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  const auto refuse = [](const std::string& why) {
    PutMessage("The peaks could not be loaded: " + why);
    return false;
  };
  std::vector<std::int32_t> map, count;
  if (!ReadLittleEndian(file, pixels, map) || !ReadLittleEndian(file, 1, count))
    return refuse("the file is shorter than the peak map of " + std::to_string(w) + " x " + std::to_string(h) +
                  " pixels and the peak count");
  // Each peak marks a pixel of its own.
  if (count[0] < 0 || static_cast<std::size_t>(count[0]) > pixels)
    return refuse("the file gives " + std::to_string(count[0]) + " peaks for a map of " + std::to_string(pixels) +
                  " pixels");
  // The count has passed its range check by now, which bounds the two reads below by the number of
  // pixels.
  const auto n = static_cast<std::size_t>(count[0]);
  std::vector<double> xs, ys;
  if (!ReadLittleEndian(file, n, xs) || !ReadLittleEndian(file, n, ys))
    return refuse("the file is too short for the positions of " + std::to_string(n) + " peaks");
  // An entry of 0 is a pixel without a peak. Anything above the count would later index past the
  // end of the position lists.
  for (std::size_t k = 0; k < pixels; ++k)
    if (map[k] < 0 || map[k] > count[0])
      return refuse("pixel (" + std::to_string(k % static_cast<std::size_t>(w)) + ", " +
                    std::to_string(k / static_cast<std::size_t>(w)) + ") names peak " + std::to_string(map[k]) +
                    " of " + std::to_string(n));
  for (std::size_t k = 0; k < n; ++k)
    if (!IsStoredPosition(xs[k]) || !IsStoredPosition(ys[k]))
      return refuse("peak " + std::to_string(k + 1) + " lies at no pixel position");
  mMap = std::move(map);
  mWidth = w;
  mHeight = h;
  mCoorX.assign(1, 0.0);
  mCoorY.assign(1, 0.0);
  mCoorX.insert(mCoorX.end(), xs.begin(), xs.end());
  mCoorY.insert(mCoorY.end(), ys.begin(), ys.end());
  mValid = true;
  return true;
}

// Peaks are appended to those already there; a caller that wants a new list calls SetValid(false)
// first, which also ends a pending extraction test.
void NVBlob::Exec(int type) {
  const PeakModel model = PeakModelOfType(type);
  mFitType = type;
  NuvarReport("BlobExec: finding exact position of blobs...\n");
  NuvarReport("%s", PeakModelLogLine(model));
  mParameterCount = PeakModelParameterCount(model);
  TOutputFile errFile = mSession->CreateOutput("erranalysis.dat");
  TOutputFile peakFile = mSession->CreateOutput("PeakParameters.dat");
  mErrFile = errFile.get();
  mPeakFile = peakFile.get();
  if (mPeakFile) std::fputs("x-position\ty-position\tsigma-gauss\tamplitude\tbaseline\tchi-square\n", mPeakFile);
  // Read before the loops, because the test below uses mShiftX as its own loop variable and passes
  // through 0.
  const bool extraction = mShiftX != 0;
  NVMinMax& minMax = mSession->MinMax();
  const int w = mSession->WorkImage().GetSizeX(), h = mSession->WorkImage().GetSizeY();
  bool done = false;
  // The limits keep 13 pixels on either side of a maximum inside the image: x − 13 ≥ 0 and x + 13
  // ≤ w − 1.
  for (int x = 13; x <= w - 14 && !done; ++x)
    for (int y = 13; y <= h - 14 && !done; ++y) {
      if (minMax.MinMaxXY(x, y) != 1) continue;
      if (!extraction) {
        ExecSingle(x, y, type);
        continue;
      }
      NuvarReport("Extraction Test\n");
      for (mShiftY = -3; mShiftY <= 3; ++mShiftY)
        for (mShiftX = -3; mShiftX <= 3; ++mShiftX) ExecSingle(x, y, type);
      // The loops leave both shifts at 4. Zeroing them ends the test, so the next Exec is an
      // ordinary search.
      mShiftX = mShiftY = 0;
      done = true;
    }
  // The two files belong to locals that end with this call. Without the reset, ExecSingle called
  // directly, as the grid's fitting search does, would write through dangling pointers.
  mErrFile = mPeakFile = nullptr;
  mSession->Canvas().Flush();
  mValid = true;
  // The nodes were found on the peaks as they stood before this search, so the grid is cleared.
  mSession->Grid().SetValid(false);
}

// Samples grey values along the spiral, fits the model to them and turns the fitted centre back
// into image coordinates. The model has its own frame in which the window's centre is 13, hence
// the start values near 13 and the subtraction of 13 further down.
int NVBlob::ExecSingle(int x, int y, int type) {
  const PeakModel model = PeakModelOfType(type);
  mFitType = type;
  mParameterCount = PeakModelParameterCount(model);
  const NVImage& image = mSession->WorkImage();
  const NVSpiral& spiral = mSession->Spiral();
  const NVParam& param = mSession->Param();
  NVMinMax& minMax = mSession->MinMax();
  int min = image.ValueOrZero(x, y);
  int minima = 0;
  std::vector<int> samples;
  samples.reserve(kWindowSpiralPoints);
  const int most = std::min(spiral.Count(), kWindowSpiralPoints);
  // Sampling goes on until both fitPoints samples are taken and four minima are met, or the spiral
  // ends. With fitPoints 60 and the fourth minimum at j = 80, the window holds 81 samples.
  for (int j = 0; j < most && (j < param.fitPoints || minima <= 3); ++j) {
    const int qx = x + spiral.GetX(j) - kWindowSpiralCentre + mShiftX;
    const int qy = y + spiral.GetY(j) - kWindowSpiralCentre + mShiftY;
    std::uint8_t& mark = minMax.MinMaxXY(qx, qy);
    if (mark == 2) ++minima;
    const int v = image.ValueOrZero(qx, qy);
    samples.push_back(v);
    min = std::min(min, v);
    // Clearing the mark after it was counted keeps Exec's scan from fitting another maximum inside
    // this window.
    mark = 0;
  }
  const int top = image.ValueOrZero(x + mShiftX, y + mShiftY);
  // Parameters count from 1, as the solver expects; a[0] is unused. For the Gaussian a[4] is the
  // baseline and a[5] the height above it: a lowest sample of 40 under a top of 200 starts them at
  // 40 and 160.
  double a[7] = {};
  switch (model) {
    case PeakModel::kGaussian: a[1] = 13.0; a[2] = 13.0; a[3] = 5.0; a[4] = min; a[5] = top - min; break;
    case PeakModel::kCone: a[1] = 13.1; a[2] = 13.1; a[3] = 1.0; a[4] = 1.0; a[5] = -20.0; a[6] = 200.0; break;
    case PeakModel::kCosine: a[1] = 13.1; a[2] = 13.1; a[3] = 100.0; a[4] = 100.0; a[5] = 0.2; a[6] = 0.2; break;
    case PeakModel::kParabola: a[1] = 13.0; a[2] = 13.0; a[3] = 200.0; a[4] = 1.0; a[5] = 1.0; a[6] = 1.0; break;
  }
  if (mErrFile) std::fprintf(mErrFile, "%i %i ", mShiftX, mShiftY);
  double chisq = 0;
  const bool fitted = FindFit(samples, chisq, a, x, y);
  const double n = static_cast<double>(samples.size());
  // The centre must stay strictly within fitTolerance of 13 on both axes: a tolerance of 2 admits
  // 11 < a[1] < 15. A fit that wandered to a neighbouring peak is dropped this way.
  const double lo = 13 - param.fitTolerance, hi = 13 + param.fitTolerance;
  const double reduced = chisq / n;
  const bool accepted =
      fitted && lo < a[1] && a[1] < hi && lo < a[2] && a[2] < hi && reduced < 10 && StandsOutOfTheNoise(samples, a);
  // With x = 100, no shift and a[1] = 13.4 the peak lies at 100.4.
  const double px = x + mShiftX + a[1] - 13, py = y + mShiftY + a[2] - 13;
  // Rejected fits are listed too, told apart by the stars. a[5] comes before a[4] to match the
  // file's heading, amplitude before baseline.
  if (mPeakFile)
    platform::PrintToFile(mPeakFile, "%f\t%f\t%f\t%f\t%f\t%f %s\n", px, py, a[3], a[5], a[4], reduced,
                          accepted ? "MARKED" : "******");
  if (!accepted) return 0;
  // The peak lies where its samples were taken: with shifted windows that includes the shift.
  const int mx = x + mShiftX + static_cast<int>(a[1]) - 13, my = y + mShiftY + static_cast<int>(a[2]) - 13;
  // The marked pixel is the position cut down, not rounded: a[1] = 12.6 at x = 100 gives position
  // 99.6 and pixel 99.
  const int number = AddPeak(px, py, mx, my);
  TNuvarCanvas& canvas = mSession->Canvas();
  canvas.SetColor(1, 0, 0);
  canvas.DrawPoint(mx, my);
  canvas.SetColor(0, 0, 0);
  return number;
}

bool NVBlob::StandsOutOfTheNoise(const std::vector<int>& samples, double a[]) const {
  // A maximum of the noise between the columns of a lattice image fits a small bump as well as a
  // column fits its peak: a peak counts when the fitted profile rises over its first fitPoints
  // samples (the core, clear of the neighbours' flanks that later samples may reach) by more
  // than kPeakAboveScatter times their scatter about it.
  const TFitModel model = MakePeakModel(PeakModelOfType(mFitType), mSession->Spiral());
  // The model writes its derivatives here, counted from 1. They are not used, but the call needs
  // the room.
  std::vector<double> dyda(static_cast<std::size_t>(mParameterCount) + 1);
  const std::size_t core = std::min(samples.size(), static_cast<std::size_t>(std::max(1, mSession->Param().fitPoints)));
  double low = 0, high = 0, squares = 0;
  for (std::size_t i = 0; i < core; ++i) {
    double v = 0;
    // The argument is the sample's index along the spiral, the same abscissa FindFit gives the
    // solver, so the curve is compared at the pixels it was fitted to.
    model(static_cast<double>(i), a, &v, dyda.data(), mParameterCount);
    low = i == 0 ? v : std::min(low, v);
    high = i == 0 ? v : std::max(high, v);
    squares += (samples[i] - v) * (samples[i] - v);
  }
  const double scatter = std::sqrt(squares / static_cast<double>(std::max<std::size_t>(core, 1)));
  // The rise is taken from the fitted curve, not from the samples, so a single noisy pixel cannot
  // lift it. A rise of 30 passes with a scatter of 8 (30 > 24) and fails with 10, since 30 is not
  // above 30.
  return high - low > kPeakAboveScatter * scatter;
}

bool NVBlob::FindFit(const std::vector<int>& samples, double& chisq, double a[], int x, int y) {
  const int n = static_cast<int>(samples.size());
  const int ma = mParameterCount;
  chisq = 0;
  // One sample has no neighbour to differ from, and n − 1 below would be 0.
  if (n < 2) return false;
  long sum = 0;
  for (int k = 1; k < n; ++k) sum += std::abs(samples[static_cast<std::size_t>(k)] - samples[static_cast<std::size_t>(k - 1)]);
  // The mean step between consecutive samples serves as the error of each sample in χ². The
  // division is between integers: a sum of 25 over 10 steps gives 2, and a mean below one grey
  // level gives 0, which counts as no variation because χ² cannot be divided by it.
  const double d = static_cast<double>(sum / (n - 1));
  if (d == 0) {
    if (mErrFile) std::fputs("\n", mErrFile);
    return false;
  }
  // The solver counts from 1, so entry 0 of the three arrays is padding.
  std::vector<double> xs(static_cast<std::size_t>(n) + 1), ys(static_cast<std::size_t>(n) + 1),
      sig(static_cast<std::size_t>(n) + 1, d);
  for (int i = 1; i <= n; ++i) {
    xs[static_cast<std::size_t>(i)] = i - 1;
    ys[static_cast<std::size_t>(i)] = samples[static_cast<std::size_t>(i - 1)];
  }
  int lista[7] = {0, 1, 2, 3, 4, 5, 6};
  // The cone's slope and its two widths enter only as slope/width: with all three free the fit
  // has no unique solution and its curvature matrix is singular. The slope keeps its start value
  // and the widths take the shape.
  int mfit = ma;
  // The first five places of lista then read 1, 2, 3, 4, 6, so a[5] stays at −20.
  if (PeakModelOfType(mFitType) == PeakModel::kCone) lista[5] = 6, mfit = 5;
  double** covar = numeric::dmatrix(1, ma, 1, ma);
  double** alpha = numeric::dmatrix(1, ma, 1, ma);
  if (!covar || !alpha) {
    numeric::free_dmatrix(covar, 1, ma, 1, ma);
    numeric::free_dmatrix(alpha, 1, ma, 1, ma);
    if (mErrFile) std::fputs("\n", mErrFile);
    return false;
  }
  const TFitModel model = MakePeakModel(PeakModelOfType(mFitType), mSession->Spiral());
  // A maximum whose samples do not fix every parameter of the peak is passed over: its singular
  // fit fails without a line of the solver's in the log.
  double alamda = -1, previous = 0;
  // Counts the accepted steps that changed χ² by less than 0.1; the second one ends the loop.
  int small = 0;
  bool failed = false;
  // χ² usually settles within a few dozen steps; a fit still moving after 500 is taken as it is.
  // Only a step the fitter took counts towards the end: a refused one (its χ² larger, the
  // damping raised) leaves χ² as it was, and counting it would end a fit that has not begun
  // after two refusals, its parameters at their start values.
  for (int step = 0; step < 500 && small <= 1; ++step) {
    // The fitter raises the damping when it refuses a step, so comparing it before and after the
    // call shows the outcome. The first call enters with −1, which is its request to set up, and
    // is not taken for a refusal.
    const double damping = alamda;
    if (MarquardtIteration(xs.data(), ys.data(), sig.data(), n, a, ma, lista, mfit, covar, alpha, &chisq, model,
                           &alamda) != TSolve::kSolved) {
      failed = true;
      break;
    }
    if (damping >= 0 && alamda > damping) {
      if (alamda > kMostDamping) break;  // no step makes χ² smaller
      continue;
    }
    // For χ² of 52.30, 52.25 and 52.24 the changes are 0.05 and 0.01, and the fit ends. A larger
    // fall in between leaves the count alone; a rise starts it again.
    if (chisq > previous) small = 0;
    if (std::fabs(chisq - previous) < 0.1) ++small;
    previous = chisq;
  }
  if (!failed) {
    if (mErrFile) platform::PrintToFile(mErrFile, "%i %i %f ", x, y, chisq / n);
    // A last call with damping 0 fits nothing more: it fills covar with the covariances, whose
    // diagonal roots are the parameter errors written below, and releases the work storage.
    alamda = 0;
    failed = MarquardtIteration(xs.data(), ys.data(), sig.data(), n, a, ma, lista, mfit, covar, alpha, &chisq, model,
                                &alamda) != TSolve::kSolved;
    if (mErrFile && !failed) {
      for (int k = 1; k <= ma; ++k) platform::PrintToFile(mErrFile, "%f ", a[k]);
      for (int k = 1; k <= ma; ++k) platform::PrintToFile(mErrFile, "%f ", std::sqrt(covar[k][k]));
    }
  } else {
    // Release the fitter's work storage of the abandoned fit.
    alamda = 0;
    MarquardtIteration(xs.data(), ys.data(), sig.data(), n, a, ma, lista, mfit, covar, alpha, &chisq, model, &alamda);
  }
  // Ends the line that ExecSingle began with the two shifts.
  if (mErrFile) std::fputs("\n", mErrFile);
  numeric::free_dmatrix(covar, 1, ma, 1, ma);
  numeric::free_dmatrix(alpha, 1, ma, 1, ma);
  return !failed && std::isfinite(chisq);
}

// Weights each pixel position by its grey value: 100 at x = 20 and 300 at x = 21 give 20.75.
// Unlike the fit, it leaves the extremum marks in place.
void NVBlob::FitSp() {
  NuvarReport("Center of Gravity\n");
  SetValid(false);
  const NVImage& image = mSession->WorkImage();
  const NVSpiral& spiral = mSession->Spiral();
  NVMinMax& minMax = mSession->MinMax();
  const int w = image.GetSizeX(), h = image.GetSizeY();
  const int points = std::min(100, spiral.Count());
  for (int x = 13; x <= w - 14; ++x)
    for (int y = 13; y <= h - 14; ++y) {
      if (minMax.MinMaxXY(x, y) != 1) continue;
      double sg = 0, sx = 0, sy = 0;
      for (int t = 0; t < points; ++t) {
        const int qx = x + spiral.GetX(t) - kWindowSpiralCentre, qy = y + spiral.GetY(t) - kWindowSpiralCentre;
        const double g = image.ValueOrZero(qx, qy);
        sg += g;
        sx += g * qx;
        sy += g * qy;
      }
      // A window that is black throughout has no centre and gives no peak. The map marks the
      // maximum's own pixel, which may differ from the pixel the centre falls in.
      if (sg > 0) AddPeak(sx / sg, sy / sg, x, y);
    }
  mValid = true;
}

void NVBlob::Copy() {
  // This also sizes the map to the work image, so mWidth and mHeight below are the image's own.
  SetValid(false);
  NVMinMax& minMax = mSession->MinMax();
  for (int y = 0; y < mHeight; ++y)
    for (int x = 0; x < mWidth; ++x)
      if (minMax.MinMaxXY(x, y) == 1) AddPeak(x, y, x, y);
  mValid = true;
}

// Points are drawn at the positions cut to whole pixels, which after FitSp need not be the marked
// pixels.
void NVBlob::Render() {
  TNuvarCanvas& canvas = mSession->Canvas();
  canvas.SetColor(1, 0, 0);
  for (int n = 1; n <= Count(); ++n) canvas.DrawPoint(static_cast<int>(GetCoorX(n)), static_cast<int>(GetCoorY(n)));
  canvas.SetColor(0, 0, 0);
}
