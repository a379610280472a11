/*
 * Scores the simulated images or exit waves of the current calculation against one experimental
 * image. The order of use is the dimension check, which supplies the grid size, then
 * PrepareComparisonCopies, then one of the two Compare calls. These differ in their reader and
 * column count and share CompareAll, which reads an item into a working image, shears it if
 * needed, flips it, scores it and writes the value into the result. The method, area and current
 * simulation come from globals.
 */
#include "refinement/SimulationComparison.h"

#include "app/UserMessages.h"
#include "image/ImageMatching.h"
#include "image/ImageServices.h"
#include "image/TImage.h"
#include "multislice/TSimulation.h"
#include "numeric/TArray.h"
#include "app/StopRequests.h"
#include "platform/FormatText.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

long Near(double x) { return static_cast<long>(std::lround(x)); }

// The size is tested again after ReSize, since the scoring needs exactly the grid asked for; null
// stands for no data or a failed resize.
std::unique_ptr<TImage> ScaledCopy(const TImage& source, long width, long height) {
  auto copy = std::make_unique<TImage>(source);
  if (copy->mData->IsEmpty()) return nullptr;
  if (copy->mWidth != width || copy->mHeight != height)
    if (!copy->ReSize(width, height) || copy->mWidth != width || copy->mHeight != height) return nullptr;
  copy->mKeepSimulationSampling = true;
  return copy;
}

// Subtracts the mean, transforms in place and switches the image to reciprocal space.
void ToReciprocalSpace(TImage& image) {
  *image.mData -= static_cast<float>(image.mData->Mean(nullptr));
  // The mean has gone first, so the zero-frequency term does not swamp the rest. The image's own
  // flags, angle (60° becomes 120°) and calibration must follow the array, or later steps would
  // treat the transform as a real-space image.
  image.mData->FFT();
  image.mIsComplex = image.mData->mIsComplex;
  image.mIsRealSpace = false;
  image.mGamma = 180.0f - image.mGamma;
  image.UpdateTransformedCalibration();
}

// Mean 0 and the experimental copy's spread.
void Normalise(TImage& sim, TImage& exp) {
  const double mean = sim.mData->Mean(nullptr);
  *sim.mData -= static_cast<float>(mean);
  // Subtracting changed the pixels, so the stored mean is marked as not computed before the spread
  // is asked for.
  sim.mData->mMean = TArray::kNotComputed;
  const double sigmaSim = sim.mData->Stdv(nullptr);
  const double sigmaExp = exp.mData->Stdv(nullptr);
  sim.mStandardDeviation = sigmaSim;
  exp.mStandardDeviation = sigmaExp;
  // Spreads of 2 and 6 multiply the simulation by 3. A flat image has spread 0 and is left
  // unscaled, which avoids a division by zero.
  if (sigmaSim > 0) *sim.mData *= static_cast<float>(sigmaExp / sigmaSim);
  sim.mData->mMean = TArray::kNotComputed;
  sim.mData->mStdDev = TArray::kNotComputed;
  sim.mMean = 0;
  sim.mStandardDeviation = sigmaExp;
}

std::unique_ptr<TImage> WorkingImage(long nx, long ny, float gamma) {
  auto image = std::make_unique<TImage>(nx, ny, nullptr, gamma);
  image->mKeepSimulationSampling = true;
  return image;
}

// The working image can serve several reads, so calibration left by the one before is cleared
// ahead of the next.
void ResetToPixels(TImage& image) {
  image.mCalibrationUnit = CalibrationUnit::kPixels;
  image.mXScale = image.mYScale = 1.0f;
  image.UpdateCalibrationUnitString();
}

// The loop shared by images and exit waves: `read` fetches item i into the working image.
TComparisonOutcome CompareAll(TImage* exp, TImage* sigma, long rows, long columns,
                              const std::function<bool(TImage&, long)>& read, const TResidualSink& residuals) {
  const std::stop_token runStop = CurrentStop();
  TComparisonOutcome outcome;
  const TSimulation* simulation = gCurrentSimulation;
  if (exp == nullptr || simulation == nullptr || rows < 1 || columns < 1) return outcome;
  const bool shifts = ComparisonGivesShifts();
  const long method = gComparisonMethod;
  auto result = std::make_unique<TImage>(shifts ? 3 * columns : columns, rows);
  const FRect area = gComparisonRect;
  const long nx = simulation->mNx, ny = simulation->mNy;
  const float gamma = static_cast<float>(simulation->mSpecimen.GammaDegrees());
  auto work = WorkingImage(nx, ny, gamma);
  // Transforms the caller's image in place, once for the whole run, so exp comes back in
  // reciprocal space and another run needs a fresh copy.
  if (method == 5) ToReciprocalSpace(*exp);
  const bool shear = exp->mGamma == 90.0f && std::fabs(work->mGamma - 90.0f) > 0.1f;
  int shiftX = 0, shiftY = 0;
  const long total = rows * columns;
  for (long i = 0; i < total; ++i) {
    // With 4 columns, item 6 lands in row 1, column 2; in shift mode its three values start at
    // pixel 6 of that row.
    const long t = i / columns, f = i % columns;
    ResetToPixels(*work);
    if (read(*work, i)) {
      if (shear) work->AdjustAngle();
      work->FlipVertical();
      work->mData->mMean = TArray::kNotComputed;
      work->mData->mStdDev = TArray::kNotComputed;
      float value = 0;
      float* cell = result->Pixels() + t * result->mWidth + (shifts ? 3 * f : f);
      switch (method) {
        case 0: value = RealSpaceXCoeffCompareFromArea(exp, work.get(), &area); break;
        case 1:
          Normalise(*work, *exp);
          value = ComputeImageChiSquare(exp, work.get(), sigma, &area, 0);
          break;
        case 2:
          Normalise(*work, *exp);
          value = ComputeMeanSquareDifference(exp, work.get(), &area);
          break;
        case 3: {
          Normalise(*work, *exp);
          auto residual = std::make_unique<TImage>(exp->mWidth, exp->mHeight, nullptr, exp->mGamma);
          residual->mCalibrationUnit = CalibrationUnit::kAngstrom;
          residual->SetExtent(static_cast<float>(simulation->mSpecimen.a * std::sin(simulation->mSpecimen.beta)),
                              static_cast<float>(simulation->mSpecimen.b * std::sin(simulation->mSpecimen.alpha)));
          residual->UpdateCalibrationUnitString();
          value = ComputeResidualImage(exp, work.get(), sigma, &area, residual.get(), 0);
          // The sink takes ownership of the residual. An empty sink counts as a refusal, so method
          // 3 needs one; on refusal the scores gathered so far are dropped and the result stays
          // null.
          if (!residuals || !residuals(std::move(residual))) {
            PutMessage("Memory Failure !");
            return outcome;
          }
          break;
        }
        case 4:
          Normalise(*work, *exp);
          value = ComputeFMAD(exp, work.get(), &area);
          break;
        case 5:
          ToReciprocalSpace(*work);
          value = FourierSpaceXCoeffCompare(exp, work.get(), shiftX, shiftY);
          break;
        default: break;
      }
      cell[0] = value;
      if (shifts) {
        cell[1] = static_cast<float>(-shiftX);
        cell[2] = static_cast<float>(-shiftY);
      }
      // Shearing, a changed size or the transform of method 5 leaves the working image unfit for
      // the next read, so a new one is made; otherwise it is reused.
      if (shear || work->mWidth != nx || work->mHeight != ny || work->mIsComplex)
        work = WorkingImage(nx, ny, gamma);
    }
    char status[80];
    std::snprintf(status, sizeof status, "Comparing image #%ld(of %ld)", i + 1, total);
    WriteStatus(status);
    ProcessEvents();
    // Tested after the score is stored, so the partial result includes the present image. A stop
    // during the last image still counts as aborted.
    if (runStop.stop_requested()) {
      WriteStatus("Cancelled !");
      outcome.aborted = true;
      outcome.result = std::move(result);
      return outcome;
    }
  }
  WriteStatus("IDLE");
  outcome.result = std::move(result);
  return outcome;
}

}  // namespace

bool ComparisonGivesShifts() { return gComparisonMethod == 5 && !gCalculateExactFTXCF && gEstimateImageShift; }

std::string ComparisonTitle() {
  switch (gComparisonMethod) {
    case 0: return "XCF";
    case 1:
    case 3: return "Chi-Square";
    case 2: return "RMSD";
    case 4: return "FMAD";
    case 5: return gCalculateExactFTXCF ? "FTXCF" : "FTXCF-Amplitudes";
    default: return "XCF";
  }
}

TDimensionCheck CheckComparisonDimensions(const TImage& experimental, const TSimulation& simulation, bool exitWaves) {
  TDimensionCheck check;
  check.width = simulation.mNx;
  check.height = simulation.mNy;
  const TSimulationSpecimen& s = simulation.mSpecimen;
  double w = experimental.PhysicalWidth(), h = experimental.PhysicalHeight();
  const double ws = s.a * std::sin(s.beta);
  double hs = s.b * std::sin(s.alpha);
  const double ratio = hs / ws;
  const double gamma = s.GammaDegrees();
  // For γ = 60° an image should carry 120° and an exit wave 60°; at 90° the two agree.
  const double expected = exitWaves ? gamma : 180.0 - gamma;
  if (std::fabs(experimental.mGamma - expected) > 0.01) {
    // With ny = 256 and γ = 60° the copies get near(221.7) = 222 rows.
    check.height = Near(static_cast<double>(simulation.mNy) * std::sin(gamma * kDegree));
    hs *= std::sin(gamma * kDegree);
  }
  if (ws <= 0 || hs <= 0) return check;
  const CalibrationUnit unit = experimental.mCalibrationUnit;
  if (unit == CalibrationUnit::kAngstrom || unit == CalibrationUnit::kNanometre) {
    if (unit == CalibrationUnit::kNanometre) w *= 10, h *= 10;
    // An image 21.5 Å wide on a 20 Å specimen is 7.5 percent off and raises the question; 20.8 Å,
    // at 4 percent, does not. An empty question means there is nothing to ask.
    if (std::fabs(w - ws) / ws > 0.05 || std::fabs(h - hs) / hs > 0.05)
      check.question = platform::FormatText(
          "Dimensions of image [%.1fÅ,%.1fÅ] differ by more than 5 percent from specimen "
          "dimensions [%.1fÅ,%.1fÅ]. Continue?",
          w, h, ws, hs);
  } else if (w > 0 && std::fabs(h / w - ratio) / ratio > 0.05) {
    check.question = platform::FormatText(
        "Ratio of Dimensions of image [%.1fÅ,%.1fÅ] differ by more than 5 percent from ratio "
        "of specimen dimensions [%.1fÅ,%.1fÅ]. Continue?",
        w, h, ws, hs);
  }
  return check;
}

// All or nothing: on failure both copies are released, even if the experimental one had succeeded.
// A null sigma is no failure and leaves copies.sigma null.
bool PrepareComparisonCopies(const TImage& experimental, const TImage* sigma, long width, long height,
                             TComparisonCopies& copies) {
  copies = {};
  if (width < 1 || height < 1 || !(copies.experimental = ScaledCopy(experimental, width, height))) {
    PutMessage("Unable to scale the experimental image");
    copies = {};
    return false;
  }
  if (sigma != nullptr && !(copies.sigma = ScaledCopy(*sigma, width, height))) {
    PutMessage("Unable to scale the standard deviation image");
    copies = {};
    return false;
  }
  return true;
}

TComparisonOutcome CompareImageWithSavedImages(TImage* exp, TImage* sigma, const TResidualSink& residuals) {
  if (gCurrentSimulation == nullptr || exp == nullptr) return {};
  const bool onGrid = exp->mKeepSimulationSampling;
  return CompareAll(exp, sigma, gCurrentSimulation->mNumThickness, gCurrentSimulation->mNumFocus,
                    [onGrid](TImage& work, long n) { return ReadImageFromCalculation(&work, static_cast<short>(n), onGrid); },
                    residuals);
}

TComparisonOutcome CompareExitWaveWithCalculation(TImage* exp, TImage* sigma, ExitWaveMode mode,
                                                  const TResidualSink& residuals) {
  if (gCurrentSimulation == nullptr || exp == nullptr) return {};
  const bool onGrid = exp->mKeepSimulationSampling;
  // One column makes the item number equal to the thickness index; for saved images it is
  // thickness × mNumFocus + focus.
  return CompareAll(exp, sigma, gCurrentSimulation->mNumThickness, 1,
                    [onGrid, mode](TImage& work, long n) {
                      return ReadExitWaveFromCalculation(&work, mode, static_cast<short>(n), onGrid);
                    },
                    residuals);
}
