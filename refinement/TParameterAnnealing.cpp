/*
 * Fits the chosen imaging parameters to an experimental image by simulated annealing. Start
 * prepares the images, the potential and the first exit wave and must succeed before Run. For each
 * trial Run saves the parameters, ModifyParameter writes a change straight into the simulation,
 * and AcceptNewParameter simulates, scores and decides; a rejected trial is undone from the saved
 * state. Settings, energies and the parameter entries live in the global gParameterFittingRecord,
 * and gMatchingEnergy holds the last accepted energy that ends the loops.
 */
#include "refinement/TParameterAnnealing.h"

#include "app/UserMessages.h"
#include "image/ImageMatching.h"
#include "image/TImage.h"
#include "numeric/RandomNumbers.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "refinement/TParameterFittingRecord.h"
#include "refinement/TRefinementSimulation.h"
#include "refinement/TRelaxationParamRecord.h"
#include "app/StopRequests.h"
#include "specimen/Aberrations.h"
#include "platform/NumberText.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180;

// The angle [degrees] of (x, y).
double AngleOf(double x, double y) {
  // The result lies between -90 and 270 degrees: (-1, -1) gives 45 + 180 = 225. The cases with x =
  // 0 are kept apart because y / x cannot be formed there.
  if (x > 0) return std::atan(y / x) / kRadiansPerDegree;
  if (x < 0) return std::atan(y / x) / kRadiansPerDegree + 180;
  if (y > 0) return 90;
  if (y < 0) return -90;
  return 0;
}

// A value changed by delta, or left as it was when the change would take it out of [low, high].
float Bounded(float value, float delta, float low, float high) {
  // The change is refused, not clamped: 9 changed by 2 under a limit of 10 stays 9.
  const float changed = value + delta;
  return changed < low || changed > high ? value : changed;
}

}  // namespace

void TiltCentreOf(const TSimulationSpecimen& s, double lambda, double mrad, double degrees, double& h, double& k) {
  const std::array<double, 2> centre = LaueCentreOfTilt(s.Metric(), lambda, {mrad, degrees});
  h = centre[0], k = centre[1];
}

void TiltOfCentre(const TSimulationSpecimen& s, double lambda, double h, double k, double& mrad, double& degrees) {
  const TBeamTilt tilt = TiltOfLaueCentre(s.Metric(), lambda, h, k);
  mrad = tilt.mrad, degrees = tilt.degrees;
}

// Only references and a pointer are kept, so the simulation and both images must outlive this
// object.
TParameterAnnealing::TParameterAnnealing(TRefinementSimulation& simulation, TImage& experimental, TImage* sigma)
    : mSimulation(simulation), mExperimental(experimental), mSigma(sigma) {}

// Defined here because the header only declares TImage, and the unique_ptr members need the
// complete type to delete it.
TParameterAnnealing::~TParameterAnnealing() = default;

// Leaves mFinal empty. Run copies each accepted image into it, so Start has to make a new one
// before another run.
std::unique_ptr<TImage> TParameterAnnealing::TakeFinal() { return std::move(mFinal); }

// Converts the entries' units to the simulation's: mm to Å for the spherical aberration, mrad to
// radians, degrees to radians for the astigmatism angles. RefreshEntry does the reverse.
void TParameterAnnealing::ApplyStartValues() {
  TSimulationMicroscope& m = mSimulation.mMicroscope;
  for (TFittingParameter& p : gParameterFittingRecord.Chosen()) {
    if (p.code == kThreeFoldAstigmatism) {
      m.aberrations.a2A = p.start, m.aberrations.a2AngleRad = DegreesToRadians(p.secondStart);
    } else if (p.code == kTwoFoldAstigmatism) {
      m.aberrations.a1A = p.start, m.aberrations.a1AngleRad = DegreesToRadians(p.secondStart);
    } else if (p.code == kSphericalAberration) {
      m.aberrations.csA = p.start * 10000000.0f;  // from mm
    } else if (p.code == kCrystalTilt) {
      double h, k;
      TiltCentreOf(mSimulation.mSpecimen, m.wavelength, p.start, p.secondStart, h, k);
      // The vector holds h, k, the tilt in radians and its direction in degrees. The propagator
      // depends on the tilt, so it is marked stale with it.
      mSimulation.mCrystalTilt = TVector(float(h), float(k), float(p.start * 0.001), p.secondStart);
      mSimulation.MarkPropagatorStale();
    } else if (p.code == kDefocus) {
      m.focusStart = m.focusEnd = p.start;
      mSimulation.mCurrentFocus = p.start;
    } else if (p.code == kFocusSpread) {
      m.focusSpread = p.start;
    } else if (p.code == kDivergence) {
      m.convergenceRad = p.start * 0.001f;
    } else if (p.code == kThickness) {
      mSimulation.mCurrentThickness = p.start;
    }
    // Reading the value back makes the entry show what the simulation really holds, after the
    // conversions.
    RefreshEntry(p);
  }
}

void TParameterAnnealing::RefreshEntry(TFittingParameter& p) const {
  const TSimulationMicroscope& m = mSimulation.mMicroscope;
  if (p.code == kThreeFoldAstigmatism) {
    p.current = float(m.aberrations.a2A), p.secondCurrent = float(RadiansToDegrees(m.aberrations.a2AngleRad));
  } else if (p.code == kTwoFoldAstigmatism) {
    p.current = float(m.aberrations.a1A), p.secondCurrent = float(RadiansToDegrees(m.aberrations.a1AngleRad));
  } else if (p.code == kSphericalAberration) {
    p.current = float(m.aberrations.csA) * 0.0000001f;
  } else if (p.code == kCrystalTilt) {
    double mrad, degrees;
    TiltOfCentre(mSimulation.mSpecimen, m.wavelength, mSimulation.mCrystalTilt.x, mSimulation.mCrystalTilt.y, mrad,
                 degrees);
    // For a tilt the second and third current values are the centre h, k, whereas secondStart is a
    // direction in degrees.
    p.current = float(mrad), p.secondCurrent = mSimulation.mCrystalTilt.x, p.thirdCurrent = mSimulation.mCrystalTilt.y;
  } else if (p.code == kDefocus) {
    p.current = mSimulation.mCurrentFocus;
  } else if (p.code == kFocusSpread) {
    p.current = m.focusSpread;
  } else if (p.code == kDivergence) {
    p.current = 1000 * m.convergenceRad;
  } else if (p.code == kThickness) {
    p.current = mSimulation.mCurrentThickness;
  }
}

bool TParameterAnnealing::Start() {
  TParameterFittingRecord& record = gParameterFittingRecord;
  TRefinementSimulation& sim = mSimulation;
  if (record.Chosen().empty()) {
    PutMessage("No fitting parameters have been specified");
    return false;
  }
  if (mExperimental.mWidth != sim.mNx || mExperimental.mHeight != sim.mNy ||
      (mSigma != nullptr && (mSigma->mWidth != sim.mNx || mSigma->mHeight != sim.mNy))) {
    PutMessage("The experimental image does not have the size of the calculation");
    return false;
  }
  // A series from -400 to -600 becomes the single defocus -500. This comes before ApplyStartValues
  // so that a chosen defocus start value replaces the middle.
  if (sim.mMicroscope.focusStep != 0) {
    sim.mMicroscope.focusStart = sim.mMicroscope.focusEnd =
        (sim.mMicroscope.focusStart + sim.mMicroscope.focusEnd) / 2;
    sim.mMicroscope.focusStep = 0;
    sim.mCurrentFocus = sim.mMicroscope.focusStart;
  }
  // Must precede the potential and exit wave below, because the start tilt and thickness enter the
  // wave.
  ApplyStartValues();
  const float gamma = static_cast<float>(sim.mSpecimen.GammaDegrees());
  try {
    mCalculated = std::make_unique<TImage>(sim.mNx, sim.mNy, nullptr, gamma);
  } catch (const TOutOfMemory&) {
    PutMessage("Unable to allocate space for the calculated image");
    return false;
  }
  try {
    mFinal = std::make_unique<TImage>(sim.mNx, sim.mNy, nullptr, gamma);
    mFinal->mName = "Final";
  } catch (const TOutOfMemory&) {
    PutMessage("Unable to allocate space for the last accepted image");
    return false;
  }
  // The energy at which the run may end: a chi-square of 1 with a sigma image or 0.1 without,
  // otherwise a correlation of 0.9999.
  mThreshold = record.comparisonMethod == 1 ? (mSigma != nullptr ? 1.0f : 0.1f) : 0.0001f;
  record.stopThreshold = mThreshold;
  // Starting this high lets the first trial be accepted with any energy below ten million, and
  // lets Run enter its loops.
  record.lastAcceptedEnergy = gMatchingEnergy = 10000000.0f;
  record.energy = 100 + mThreshold;
  if (!sim.CalculateInitialPotential()) {
    PutMessage("Error calculating initial projected potential");
    return false;
  }
  if (!sim.CalculateInitialExitWaveFunction()) {
    PutMessage("Error calculating initial projected potential");
    return false;
  }
  // This is the wave that a rejected tilt or thickness trial returns to.
  sim.SaveWavefunction();
  if (record.comparisonMethod == 2) {
    // The experimental image stays the same during the run, so its transform is made once and
    // reused by each trial.
    mComparison = mExperimental.FourierTransform();
    if (!mComparison) {
      PutMessage("Unable to allocate space for the calculated image");
      return false;
    }
  }
  return true;
}

float TParameterAnnealing::Energy() {
  TParameterFittingRecord& record = gParameterFittingRecord;
  TImage* calculated = mCalculated.get();
  // The same image object is refilled for every trial, so statistics kept from the previous one
  // must be discarded before anything asks for them.
  calculated->mData->mMean = TArray::kNotComputed;
  calculated->mData->mStdDev = TArray::kNotComputed;
  float e = 0;
  if (record.comparisonMethod == 0) {
    e = 1.0f - RealSpaceXCoeffCompareFromArea(&mExperimental, calculated, &gComparisonRect);
  } else if (record.comparisonMethod == 1) {
    calculated->mMean = calculated->mData->Mean(nullptr);
    calculated->mStandardDeviation = calculated->mData->Stdv(nullptr);
    e = ComputeImageChiSquare(&mExperimental, calculated, mSigma, &gComparisonRect, record.count);
  } else {
    const std::unique_ptr<TImage> transform = calculated->FourierTransform();
    if (transform) {
      // Both switches are global; they are set for this comparison and then put back so that other
      // comparisons keep the user's choice.
      const bool exact = gCalculateExactFTXCF, estimate = gEstimateImageShift;
      gCalculateExactFTXCF = false;
      gEstimateImageShift = true;
      e = 1.0f - FourierSpaceXCoeffCompare(mComparison.get(), transform.get(), mShiftX, mShiftY);
      gCalculateExactFTXCF = exact;
      gEstimateImageShift = estimate;
    } else {
      e = record.lastAcceptedEnergy;  // no memory for the transform: the trial cannot win
    }
  }
  record.energy = e;
  return e;
}

int TParameterAnnealing::ModifyParameter() {
  TParameterFittingRecord& record = gParameterFittingRecord;
  const int count = record.count;
  if (count < 1) return -1;
  // The limit to count - 1 covers a random number so close to 1 that the product reaches count.
  // With 3 parameters, 0.5 picks index 1.
  const int i = std::min(static_cast<int>(static_cast<float>(count) * ran1()), count - 1);
  TFittingParameter& p = record.parameters[std::size_t(i)];
  const float r = ran1();
  // Uniform between -step and +step: a step of 10 and r = 0.25 give -5.
  const float delta = (2 * r - 1) * p.step;
  TRefinementSimulation& sim = mSimulation;
  TSimulationMicroscope& m = sim.mMicroscope;
  if (p.code == kThickness) {
    // For thickness the step counts slices: a delta of 1.6 becomes two slices. When it rounds to
    // zero nothing has been changed yet, and -1 tells Run to skip the simulation.
    const long n = numeric::near(delta);
    if (n == 0) return -1;
    float thickness = sim.mCurrentThickness + float(n) * sim.mSliceThickness;
    if (!(thickness > p.minimum)) thickness = sim.mSliceThickness;
    if (thickness > p.maximum) thickness -= float(n) * sim.mSliceThickness;
    sim.mCurrentThickness = thickness;
  } else if (p.code == kDefocus) {
    m.focusStart = m.focusEnd = Bounded(sim.mCurrentFocus, delta, p.minimum, p.maximum);
    sim.mCurrentFocus = m.focusStart;
  } else if (p.code == kFocusSpread) {
    m.focusSpread = Bounded(m.focusSpread, delta, p.minimum, p.maximum);
  } else if (p.code == kSphericalAberration) {
    // The bounds and step are in mm, so the value is brought to mm, changed, and returned to Å.
    m.aberrations.csA = Bounded(float(m.aberrations.csA) * 0.0000001f, delta, p.minimum, p.maximum) * 10000000.0f;
  } else if (p.code == kDivergence) {
    m.convergenceRad = Bounded(1000 * m.convergenceRad, delta, p.minimum, p.maximum) * 0.001f;
  } else if (p.code == kTwoFoldAstigmatism || p.code == kThreeFoldAstigmatism) {
    const bool two = p.code == kTwoFoldAstigmatism;
    double& magnitude = two ? m.aberrations.a1A : m.aberrations.a2A;
    double& angleRad = two ? m.aberrations.a1AngleRad : m.aberrations.a2AngleRad;
    // Magnitude and angle are changed together as a plane vector, by a step of random length up to
    // p.step in a random direction; delta is not used.
    const double length = p.step * ran1(), direction = 2 * std::numbers::pi * ran1();
    double x = magnitude * std::cos(angleRad), y = magnitude * std::sin(angleRad);
    const double sx = length * std::cos(direction), sy = length * std::sin(direction);
    x += sx, y += sy;
    // A step that leaves the circle of radius maximum is reversed: from x = 9 with a step of 2 and
    // a maximum of 10, x becomes 11 and then 7.
    if (std::hypot(x, y) > p.maximum) x -= 2 * sx, y -= 2 * sy;
    // Kept to the fitting record's float precision.
    magnitude = float(std::hypot(x, y));
    angleRad = DegreesToRadians(float(AngleOf(x, y)));
  } else if (p.code == kCrystalTilt) {
    const double lambda = m.wavelength;
    // The step in mrad becomes a reciprocal length: 1 mrad at a wavelength of 0.02 Å is at most
    // 0.05 per Å.
    const double length = p.step * ran1() * 0.001 / lambda, direction = 2 * std::numbers::pi * ran1();
    // A step of the tangential wave vector in the image's frame.
    const TReciprocalMetric cell = sim.mSpecimen.Metric();
    // The step is added in the image frame, not to h and k directly, so that its length does not
    // depend on the direction when the reciprocal axes differ in length or are oblique.
    const auto [u, v] = cell.ImageVector(sim.mCrystalTilt.x, sim.mCrystalTilt.y);
    const auto [h, k] = cell.IndicesOf(u + length * std::cos(direction), v + length * std::sin(direction));
    double mrad, degrees;
    TiltOfCentre(sim.mSpecimen, lambda, h, k, mrad, degrees);
    sim.mCrystalTilt = TVector(float(h), float(k), float(mrad * 0.001), float(degrees));
  }
  RefreshEntry(p);
  return i;
}

bool TParameterAnnealing::AcceptNewParameter() {
  const std::stop_token& runStop = mStop;
  TParameterFittingRecord& record = gParameterFittingRecord;
  // On false the trial values are still in the simulation; the caller has to undo them.
  if (!mSimulation.CalculateNewImage(mCalculated.get()) || runStop.stop_requested()) return false;
  const float e = Energy();
  const float delta = e - record.lastAcceptedEnergy;
  bool accepted = true;
  // A worse trial may still win: a rise of 0.01 at temperature 0.01 is accepted with probability
  // exp(-1), about 0.37. A NaN energy fails both comparisons and is rejected.
  if (!(delta < 0)) accepted = std::exp(-delta / record.temperature) > ran1();
  if (!accepted) {
    // Energy() has stored the trial's value in the record, so the last accepted one is put back.
    record.energy = record.lastAcceptedEnergy;
    return false;
  }
  record.lastAcceptedEnergy = gMatchingEnergy = e;
  char status[80];
  platform::FormatInto(status, sizeof status, "T=%.5f ,E=%.4f", double(record.temperature), double(e));
  WriteStatus(status);
  return true;
}

bool TParameterAnnealing::Run(std::stop_token stop) {
  mStop = std::move(stop);
  const std::stop_token& runStop = mStop;
  TParameterFittingRecord& record = gParameterFittingRecord;
  TRefinementSimulation& sim = mSimulation;
  // With 3 parameters, 25 trials and 5 acceptances per parameter, a temperature lasts at most 150
  // trials and ends early at the 31st acceptance.
  const long maxTrials = 2L * record.count * record.trialsPerParameter;
  const long maxAccepted = 2L * record.count * record.acceptancesPerParameter;
  long logLines = 0;
  bool first = true;
  record.temperature = record.startTemperature;
  if (!(record.startTemperature > record.endTemperature) || record.count < 1) return true;
  while (gMatchingEnergy > mThreshold) {
    record.trialCount = 0;
    int accepted = 0;
    while (gMatchingEnergy > mThreshold && record.trialCount < maxTrials) {
      // Must come before ModifyParameter, since undo returns to this copy.
      sim.SaveParameters();
      // Index 0 lets the first trial, which changes nothing, pass through the normal scoring; its
      // acceptance is reported as parameter 0.
      int index = 0;
      bool waveChanged = false;
      if (!first) {
        index = ModifyParameter();
        const std::uint32_t code = index >= 0 ? record.parameters[std::size_t(index)].code : 0;
        if (code == kCrystalTilt) sim.MarkPropagatorStale();
        if (code == kCrystalTilt || code == kThickness) {
          // The other parameters act only on the image formation, so their trials reuse the stored
          // exit wave.
          sim.CalculateNewExitWaveFunction();
          waveChanged = true;
        }
      }
      first = false;
      // Captures by reference and so sees this trial's index and wave flag. The parameters are
      // restored first because RefreshEntry reads them from the simulation.
      auto undo = [&] {
        sim.RestoreParameters();
        if (waveChanged) sim.RestoreExitWavefunction();
        if (index >= 0) RefreshEntry(record.parameters[std::size_t(index)]);
      };
      // A stop during the wave calculation is caught here, before an image is made from it.
      if (runStop.stop_requested()) {
        undo();
        return false;
      }
      if (index >= 0) {
        if (AcceptNewParameter()) {
          ++accepted;
          ++mAcceptedTotal;
          *mFinal = *mCalculated;
          mFinal->mName = "Final";
          if (onLogLine) onLogLine(++logLines, accepted, record.energy);
          // The accepted wave becomes the one later rejections restore.
          if (waveChanged) sim.SaveWavefunction();
          if (onAccepted) onAccepted(index);
          if (accepted > maxAccepted) break;
        } else {
          undo();
          if (runStop.stop_requested()) return false;
        }
      }
      // Trials that changed nothing count too, so the loop ends even if every thickness step
      // rounds to zero.
      ++record.trialCount;
    }
    if (accepted == 0) break;
    // From 0.01 with a factor of 0.9, an end temperature of 0.0001 is passed at the 44th cooling.
    record.temperature *= record.coolingFactor;
    if (!(record.temperature > record.endTemperature)) break;
  }
  return true;
}
