#pragma once
// The iterative core of the focal-series reconstruction: the measured amplitudes of n images of
// one area, their transfer functions at their focus values, and the alternation of
// back-propagation to the exit plane (FT(exit) = Σ conj(T_k)·FT(ψ_k) / S, S = Σ|T_k|² + ε) and
// forward propagation with amplitude replacement, each image keeping the wave of its best fit.
//
// Work is spread over all cores; results do not depend on the thread count: transforms run per
// image, sums over images run per pixel in image order.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "numeric/TArray.h"
#include "specimen/Aberrations.h"

namespace numeric {
class TKeptWorkspace;
}

// Imaging conditions in the units of the computation.
struct TGSImaging {
  float wavelength = 0.019686453f;  // [Å]
  TAberrations aberrations = Spherical(6.0e6);  // Cs and C5 are read; the focus is each image's
  float focusSpread = 0;            // Δ [Å] (the reduced spread D = Δ/√(2 ln 2) is formed here)
  float convergenceRad = 0;         // semi-angle (reduced by √(ln 2) here)
  float innerAperture = 0;          // [1/Å]
  float outerAperture = 1.5f;       // [1/Å]
  float sampling = 1;               // pixel size [Å]
  float regularization = 0.01f;     // ε
  // The phase plate's factor on the area's frequency grid (complex, centred), or none.
  const TArray* phasePlate = nullptr;
};

// What a solver holds besides the image waves: the exit wave in real space, as its unscaled
// transform (the spectrum) or both; with the spectrum, what the last step left in the work arrays
// for the next: the propagated spectra F·T_k (a back-propagation) or the transforms of the image
// waves (a forward step), never both.
enum class TGSSolverState : unsigned char {
  kWave,
  kSpectrum,
  kSpectrumAndWave,
  kPropagated,
  kPropagatedAndWave,
  kWaveSpectra,
  kWaveSpectraAndWave,
};

class TGerchbergSaxtonSolver {
public:
  // amplitudes: real images of one size (the measured amplitudes A_k = sqrt of the intensities);
  // focus: one value per image [Å]. Builds every transfer function and S. The image waves start
  // as A_k with zero phase.
  TGerchbergSaxtonSolver(std::vector<TArray> amplitudes, std::vector<float> focus, const TGSImaging& imaging);
  TGerchbergSaxtonSolver(TGerchbergSaxtonSolver&&) noexcept;
  ~TGerchbergSaxtonSolver();

  long Count() const { return long(mAmplitudes.size()); }

  // Forms T_k again for a new focus of image k and rebuilds S.
  void SetFocus(long k, float focus);
  const TArray& Transfer(long k) const { return mTransfers[std::size_t(k)]; }
  const TArray& TransferPowerSum() const { return mPowerSum; }

  // Replaces the exit wave (complex, real space, the area's size) and propagates it to every image.
  void StartFromWave(const TArray& wave);
  // The exit wave from the image waves.
  void BackPropagate();
  // ψ_k = IFT(FT(exit)·T_k) for every image; where its chi-square beats the image's best, the
  // modulus is replaced by A_k (where |ψ_k| is 0 the value becomes A_k) and the wave kept as the
  // best; otherwise ψ_k returns to the best wave. Returns the mean chi-square.
  double ForwardStep();

  // The non-linear forward step: nonLinearImage(k, image) forms the intensity of the current exit
  // wave through the microscope at image k's focus. Where the model amplitude N_k = sqrt(I_k)
  // fits better than the image's best (or always, with replaceAll), ψ_k = ψ_k·(A_k − D·(N_k −
  // |ψ_k|))/|ψ_k|, the wave keeping A_k where |ψ_k| is 0. With rescale, the measured intensities
  // are first matched to the linear model and afterwards to the non-linear one. Returns the mean
  // chi-square; NaN when nonLinearImage returned false (cancelled).
  double NonLinearForwardStep(const std::function<bool(long, TArray&)>& nonLinearImage, bool replaceAll,
                              float damping, bool rescale);

  // The measured amplitude of image k (shifted in place by the alignment refinements).
  TArray& Amplitude(long k) { return mAmplitudes[std::size_t(k)]; }
  const TArray& Amplitude(long k) const { return mAmplitudes[std::size_t(k)]; }
  // Replaces the measured amplitude of image k (one of the same size) and forgets the image's best
  // fit, which was a fit to the amplitude replaced: the next forward step takes the new one.
  void SetAmplitude(long k, TArray amplitude);
  // For every image, the amplitude that the exit wave of the other images gives at its focus:
  // |IFT(F_k·T_k)| with F_k = Σ_{j≠k} conj(T_j)·FT(ψ_j) / (Σ_{j≠k} |T_j|² + ε), from the image
  // waves as they stand. An image registered to it is not registered to its own contribution,
  // which would hold it where it lies.
  std::vector<TArray> PredictedAmplitudes() const;
  // The unscaled transform of the exit wave (FFT order).
  TArray ExitSpectrum() const;
  // The model amplitude |IFT(F·T)| of an exit spectrum F for T at focus z.
  TArray AmplitudeAtFocus(const TArray& exitSpectrum, float z) const;
  // The chi-square of |IFT(F·T)| against A_k for T at a trial focus z.
  double FocusChiSquare(const TArray& exitSpectrum, long k, float z) const;
  // The mean over the images of |T_k| (FFT order, real).
  TArray AverageTransferModulus() const;

  // The exit wave in real space; after a back-propagation it is transformed from its spectrum
  // when first asked for, which the iterations themselves never need.
  const TArray& ExitWave() const;
  const TArray& ImageWave(long k) const {
    return mWaveIsBest[std::size_t(k)] != 0 ? mBestWaves[std::size_t(k)] : mWaves[std::size_t(k)];
  }
  double BestChiSquare(long k) const { return mBestChiSquare[std::size_t(k)]; }

  // From now on every improvement of image k keeps its model amplitude (|ψ_k| of a linear step,
  // N_k of a non-linear one) before the replacement; zero until the first improvement.
  void KeepModelImages();
  bool KeepsModelImages() const { return !mModels.empty(); }
  const TArray& ModelImage(long k) const { return mModels[std::size_t(k)]; }

  // The chi-square of a model amplitude against a measured one over the central three quarters.
  double ChiSquare(const TArray& model, const TArray& measured) const;

private:
  void FormTransfer(long k);
  void SumPowers();
  // The exit spectrum (formed again from the exit wave when a back-propagation did not keep it).
  const TArray& CurrentExitSpectrum();
  // Image k's wave in real space without replacement: IFFT(spectrum·T_k) in mSpectra[k] (the
  // product formed unless a back-propagation already left it there), unnormalised.
  void FormPropagatedWave(long k);
  // One pass over image k's propagated wave in mSpectra[k]: normalisation, modulus |ψ_k|, the
  // replaced wave in its place, and the moments of the chi-square against A_k. Returns the
  // chi-square.
  double ReplaceModulus(long k);
  // Takes the image waves' block when the solver has none yet: ψ_k of every image become views
  // on it.
  void TakeWaveBlock();
  // A work array on the image waves' block (TakeWaveBlock first): the complex exit spectrum or
  // propagated wave of a step, or its real moduli.
  enum class TWaveWork { kSpectrum, kPropagated, kModuli };
  TArray WaveWork(TWaveWork work) const;

  long mWidth, mHeight;
  TGSImaging mImaging;
  // The arrays of the iterations are views on one block kept between solvers of one size and
  // count, each fully written (the exit wave cleared) before it is read: per image the transfer,
  // best wave, spectrum and wave's spectrum; the exit wave and spectrum, the aperture, q², the
  // transfer coefficients and the power sum. The image waves ψ_k of a start from a given wave or
  // a non-linear step, and those steps' work arrays, lie in a second block kept likewise, taken at
  // the first such step. Whoever keeps a result beyond the solver copies it.
  std::unique_ptr<numeric::TKeptWorkspace> mBlock, mWaveBlock;
  std::vector<TArray> mAmplitudes;
  std::vector<float> mFocus;
  // Frequency coefficients, centred layout, built once (q² is needed only to build the others).
  TArray mQSquared, mAperture, mDefocusPhase, mConstantPhase, mTemporal, mB2, mB1, mB0;
  std::vector<TArray> mTransfers;  // T_k, FFT order
  TArray mPowerSum;                // S, FFT order, real
  // Per row (FFT order), the column ranges [first, last) where the aperture passes: elsewhere
  // every T_k is 0, and so are the exit spectrum and every forward product.
  std::vector<std::vector<std::pair<long, long>>> mPassed;
  std::vector<TArray> mWaves;      // ψ_k, real space, complex, unless the best wave is ψ_k
  std::vector<TArray> mBestWaves;
  std::vector<char> mWaveIsBest;   // ψ_k is the best wave (mWaves[k] is then work space)
  std::vector<double> mBestChiSquare;
  std::vector<TArray> mModels;  // empty unless kept
  mutable TArray mExitWave;
  // Changed by ExitWave() when it forms the wave from the spectrum.
  mutable TGSSolverState mState = TGSSolverState::kWave;
  // Work arrays kept between iterations, so an iteration allocates nothing of the images' size:
  // the images' spectra, then their propagated waves; the model amplitudes of a step (when kept);
  // the moduli of one row per image.
  std::vector<TArray> mSpectra, mModuli;
  std::vector<std::vector<float>> mRowModuli;
  // The unscaled transform of the exit wave, kept by the back-propagation that formed the wave.
  // mSpectra[k] hold mExitSpectrum·T_k when the back-propagation left them for the forward step.
  TArray mExitSpectrum;
  // The transforms of the image waves, formed by the forward step in the same parallel loop as the
  // replacements (each as soon as its image's replacement is done, so that no core waits at a
  // second loop over the images); the next back-propagation takes them over.
  std::vector<TArray> mWaveSpectra;
};

// The log line of one chi-square evaluation: the mean chi-square and its change in percent from the
// previous evaluation's; the first evaluation of a run (previous < 0) has nothing to change from.
std::string ChiSquareLine(int cycle, int iteration, double chiSquare, double previous);

// The cycle control of a linear pass: the outcome and the log of a run of cycles.
struct TGSCycleOutcome {
  int completedCycles = 0;
  int totalIterations = 0;
  bool converged = false;
  bool risingTwice = false;
  bool canceled = false;
  std::vector<double> chiSquares;  // every evaluation's mean chi-square, in order
};

// Cycles of `iterations` iterations (back-propagation, then a forward step in all but the last)
// until an evaluation changes the chi-square by less than changeLimit percent, C cycles have run
// and `more` (asked after them) declines, the chi-square rises twice, or `cancel` returns true
// (polled between iterations). Progress lines go to log.
TGSCycleOutcome RunGerchbergSaxtonCycles(TGerchbergSaxtonSolver& solver, int iterations, int cycles,
                                         float changeLimit, const std::function<bool()>& more,
                                         const std::function<bool()>& cancel,
                                         const std::function<void(const std::string&)>& log);
