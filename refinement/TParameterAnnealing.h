#pragma once
// Parameter refinement by simulated annealing: random trial changes of one chosen imaging
// parameter at a time (thickness, defocus, Cs, focus spread, divergence, crystal tilt, two- and
// three-fold astigmatism; the background is offered and changes nothing), each simulated by the
// refinement simulation from its stored exit wave (only tilt and thickness make a new wave) and
// scored against the experimental image, accepted by the Metropolis rule at a temperature that
// falls geometrically (gParameterFittingRecord). The energy is 1 − XCF (method 0), the
// chi-square (1) or 1 − the Fourier-space XCF (2) inside gComparisonRect. No window: the caller
// is told of accepted trials and of each line of the energy log.

#include <functional>
#include <memory>
#include "app/StopRequests.h"

class TImage;
class TRefinementSimulation;
struct TFittingParameter;
struct TSimulationSpecimen;

// The tilt centre (h, k) in specimen reciprocal indices of a tilt of `mrad` towards `degrees`,
// and back, for wavelength λ [Å].
void TiltCentreOf(const TSimulationSpecimen& specimen, double lambda, double mrad, double degrees, double& h,
                  double& k);
void TiltOfCentre(const TSimulationSpecimen& specimen, double lambda, double h, double k, double& mrad,
                  double& degrees);

class TParameterAnnealing {
public:
  // The images must be of the calculation's size; sigma may be null.
  TParameterAnnealing(TRefinementSimulation& simulation, TImage& experimental, TImage* sigma);
  ~TParameterAnnealing();

  // The defocus series made one defocus (the middle), the chosen parameters' start values put
  // into the simulation, the images, the potential and the first exit wave. False, after
  // "Unable to allocate space for the calculated image", "Unable to allocate space for the last
  // accepted image" or "Error calculating initial projected potential", when it cannot start.
  bool Start();
  // The temperature loop; ends at Tmin, below the stop threshold, after a temperature without an
  // accepted trial, or when stopped (the last accepted parameters and wave restored). True unless
  // stopped. The run's first trial evaluates the start values unchanged.
  bool Run(std::stop_token stop = CurrentStop());

  // Draws a trial of one chosen parameter and puts it into the simulation; its index, or −1 when
  // the trial changes nothing (a thickness step that rounds to no slice). A value that would
  // leave its bounds keeps its old value.
  int ModifyParameter();
  // The image of the trial, its energy and the decision; true when accepted.
  bool AcceptNewParameter();
  // The entry's current values as the simulation holds them.
  void RefreshEntry(TFittingParameter& entry) const;

  const TImage* Calculated() const { return mCalculated.get(); }
  std::unique_ptr<TImage> TakeFinal();
  // The image shift of the last Fourier-space comparison (method 2), in pixels.
  int ShiftX() const { return mShiftX; }
  int ShiftY() const { return mShiftY; }

  // Told after every accepted trial with the index of the changed parameter.
  std::function<void(int)> onAccepted;
  // One line of the energy log: running line number (from 1), acceptances at this temperature,
  // energy.
  std::function<void(long, int, float)> onLogLine;

private:
  void ApplyStartValues();
  float Energy();

  TRefinementSimulation& mSimulation;
  TImage& mExperimental;
  TImage* mSigma;
  std::unique_ptr<TImage> mComparison;  // method 2: the transform of the experimental image
  std::unique_ptr<TImage> mCalculated;
  std::unique_ptr<TImage> mFinal;
  float mThreshold = 0;
  long mAcceptedTotal = 0;
  int mShiftX = 0, mShiftY = 0;
  std::stop_token mStop = CurrentStop();  // the run's, for the trials
};
