#pragma once
// One focal-series reconstruction of the record's series: reading the images, cutting the
// reconstruction area, pre-processing and aligning them, the cycles of back-propagation and
// amplitude replacement with alignment refinement and focus search, a non-linear pass when asked
// for, and the results (exit wave, focus report, aligned images, listing, files). Windows are
// reached through the reconstruction host only.

#include "app/StopRequests.h"
#include "numeric/FRect.h"
#include "numeric/Rect.h"
#include "numeric/TArray.h"
#include "reconstruction/ImageAlignment.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

struct TIERecord;
class TImage;
class TGerchbergSaxtonSolver;
class TMicroscope;
struct TGSImaging;

// What a run leaves besides its windows and files, for its callers and tests.
struct TGSRunResult {
  bool finished = false;          // the results were shown (also after a cancel during the cycles)
  std::optional<TArray> exitWave;  // the exit wave as shown
  std::vector<double> chiSquares; // every evaluation's mean chi-square, in order
  std::vector<float> focus;       // the focus values the run ended with
  std::vector<TImageShift> shifts;  // total shifts of the images (none without initial alignment)
  int completedCycles = 0;
  bool nonLinearPass = false;
};

// The least-squares line f(k) = a + b·k through values at k = 0 … n − 1 [Å], each value of the
// same unknown error, which their scatter about the line estimates.
struct TFocusLine {
  float increment = 0, incrementError = 0;  // b, σb
  float start = 0, startError = 0;          // a, σa
  float chiSquare = 0;                      // Σ (f_k − a − b k)² / n [Å²]
  bool errorsKnown = false;                 // more than two values: σa and σb are estimated
};
TFocusLine FitFocusLine(const std::vector<float>& values);

// The side of the alignment square of an area: 2^⌊log2 min(w, h)⌋, halved when the fraction of the
// logarithm is below 0.1; and the square centred on the alignment area (fractions of the whole
// image), cut to the area (in area pixels) and moved back inside it.
numeric::Rect AlignmentBox(long areaWidth, long areaHeight, long imageWidth, long imageHeight,
                           const FRect& alignmentRect, const numeric::Rect& areaRect);

// Normalises the intensities over the normalisation area (fractions of the reconstruction area):
// individually, each image by its own mean; together, every image by the mean M of the means (so
// the series keeps one scale). A mean of nearly 0 adds 1 instead. Then every image whose minimum
// is not above 0 is raised so its minimum is 0.001.
void NormaliseSeries(std::vector<TArray*>& images, bool normalise, bool individually, const FRect& normalizationRect,
                     const FRect& reconstructionRect);

class TGerchbergSaxtonRun {
public:
  explicit TGerchbergSaxtonRun(TIERecord& record);
  ~TGerchbergSaxtonRun();
  TGerchbergSaxtonRun(const TGerchbergSaxtonRun&) = delete;
  TGerchbergSaxtonRun& operator=(const TGerchbergSaxtonRun&) = delete;

  // All stages; false when the run ended before its results.
  bool Run(std::stop_token stop = CurrentStop());
  const TGSRunResult& Result() const { return mResult; }
  // The run without the whole-cell check of the initial alignment (PlaceOnLattice): the yardstick
  // the check's cost is measured against.
  void LeaveLatticePlacesUnchecked() { mCheckLatticePlaces = false; }

private:
  bool Start();
  bool ReadSeries();
  bool Preprocess();
  void AlignAndConvert();
  bool BuildSolver();
  void RunCycles();
  void ShowResults();

  // What the cycles carry from one to the next: the pass (linear or not), the damping of the
  // non-linear steps, the rises of the chi-square and its last value and change.
  struct TCycleState {
    int cycles = 0;  // the cycles asked for so far
    bool nonLinear = false, firstNonLinearStep = true, rescaled = false;
    float damping = 1.0f;
    int rises = 0;
    int total = 0;  // iterations over all cycles
    double previous = -1.0, rel = 0;
    float zoom = 1;  // of the iteration windows
  };
  // One cycle's iterations; true when the chi-square change fell within the limit.
  bool RunIterations(TCycleState& s, TMicroscope& microscope);
  // One iteration's image waves: the chi-square, NaN when the non-linear images were stopped.
  double ForwardStep(TCycleState& s, TMicroscope& microscope);
  // After a cycle: the focus search, the count and the switch to the non-linear passes; false
  // when the cycles end.
  bool NextCycle(TCycleState& s, bool converged, int c0);
  void ShowIteration(int total, float zoom);
  // Reports the text once when the run was stopped.
  void NoteCancel(const char* text);

  bool EarlyCancel();
  // The user stopped the run, or it ended itself as a stop would (chi-square rising twice).
  bool Stopped() const { return mStop.stop_requested() || mTerminated; }
  // The alignment check of a back-propagation: every image but the first moved onto the exit
  // wave the other images give at its focus (MovesAgainstPredictions, as the forward comparison).
  void AlignmentCheck();
  void ForwardComparison();
  // Returns true when the focus values were reassigned (the cycle then counts as completed).
  bool FocusSearch(double rel);
  void FocusReport();
  bool ApplyShift(long k, TImageShift shift, bool forward);
  // The recorded intensities moved by the shifts, as amplitudes.
  std::vector<TArray> AmplitudesAt(const std::vector<TImageShift>& shifts) const;
  // How far each image lies from the amplitude the exit wave of the other images predicts at its
  // focus, less how far the first image lies from its prediction: the moves that bring the images
  // into register with each other, the first staying where it is. Of an image's correlation peaks
  // that reach `fraction` of its largest, the one of the smallest move is taken.
  std::vector<TImageShift> MovesAgainstPredictions(const TGerchbergSaxtonSolver& solver, float fraction) const;
  // Registers the series to its own exit wave from the shifts given: rounds of a few iterations of
  // the series as the shifts place it (from the zero-phase start each time, so that no image's
  // earlier place stays in the waves), each followed by the moves against the predictions; until
  // no image moves by more than a tenth of a pixel (then *settled, when given, is set) or the
  // rounds run out. The shifts found; each move as MovesAgainstPredictions takes it.
  std::vector<TImageShift> RegisterSeries(std::vector<TImageShift> shifts, const std::vector<float>& focus,
                                          const TGSImaging& imaging, float fraction, bool* settled) const;
  // The solver of a registration round: the series at the shifts after a few iterations from the
  // zero-phase start.
  TGerchbergSaxtonSolver RegistrationSolver(const std::vector<TImageShift>& shifts, const std::vector<float>& focus,
                                            const TGSImaging& imaging) const;
  // For every image, the other places where its amplitude matches the prediction of the other
  // images nearly as well as where it lies (correlation peaks, nearest first), as moves.
  std::vector<std::vector<TImageShift>> OtherPlaces(const TGerchbergSaxtonSolver& solver) const;
  // The moves (at least two pixels) at which the alignment square of `from` correlates with `onto`
  // at kPlaceFraction of its best or more, nearest first.
  std::vector<TImageShift> PlacesOfSquare(const TArray& from, const TArray& onto) const;
  // Each image's amplitude as the half of the series it is not in (the odd images, the even)
  // predicts it, after the iterations of a registration round.
  std::vector<TArray> PredictionsByOtherHalf(const std::vector<TArray>& measured, const std::vector<float>& focus,
                                             const TGSImaging& imaging) const;
  // Tells apart the places of every image that the lattice's translations allow by what is not
  // periodic in the series: each image's amplitude against the prediction of the other images
  // moved by each translation (PlaceEvidences, noise: each image's noise variance). Only the
  // images whose place the bounds of that evidence against the other half's prediction leave in
  // doubt (StaysInPlace) are weighed, against the prediction of the images whose place is certain
  // (those that stay and those already weighed decisively), nearest in focus to them first; the
  // others stay. An image that belongs decisively
  // elsewhere moves there (the first image kept put by moving the others the opposite way); sweeps
  // until none does, then registers the series again. A move is decided by the sweep that finds
  // every image where it ends: the Log names what each image moved by in all (none for one a later
  // sweep took back), and the images whose place the series cannot decide, those the sweeps left
  // still moving among them.
  std::vector<TImageShift> PlaceOnLattice(std::vector<TImageShift> shifts, const std::vector<float>& focus,
                                          const TGSImaging& imaging, const std::vector<double>& noise) const;
  // While the series fits one exit wave less closely than its noise allows: tries, image by
  // image, the other places of each and keeps a move that makes the series fit better (the first
  // image kept put by moving the others the opposite way), then registers the series again;
  // sweeps until no move helps. fit: the FitChiSquare of the shifts given, then of those returned.
  std::vector<TImageShift> TryOtherPlaces(std::vector<TImageShift> shifts, const std::vector<float>& focus,
                                          const TGSImaging& imaging, double& fit) const;
  // The chi-square is within the margin (a factor) of the one the images' noise gives (false when
  // the noise is not known).
  bool WithinNoise(double chiSquare, double margin) const;
  // How closely the series at the shifts fits one exit wave: the chi-square after more iterations
  // than a trial's.
  double FitChiSquare(const std::vector<TImageShift>& shifts, const std::vector<float>& focus,
                      const TGSImaging& imaging) const;
  // The mean chi-square after the iterations given of a series from the zero-phase start.
  double TrialChiSquare(const std::vector<TArray>& amplitudes, const std::vector<float>& focus,
                        const TGSImaging& imaging, int iterations) const;
  // The initial alignment: the series registered from the images as recorded. While it does not
  // fit one exit wave as closely as its noise allows (or, where the noise is not known, does not
  // settle): registered again taking each image's best match, the images of the better tried at
  // their other places, and registered again from the images aligned each to its neighbour. Of
  // two registrations the one kept makes the series fit one exit wave better (of two that fit
  // equally well, a lattice translation apart, the one of the smaller drift). The first image
  // stays put. Reports the shifts kept and returns the amplitudes at them.
  std::vector<TArray> RegisterInitialAlignment(const std::vector<float>& focus, const TGSImaging& imaging);
  // The series' base name, one "_" and the suffix: a base that already ends in "_" gets none.
  std::string ResultName(const std::string& suffix) const;

  TIERecord& mRecord;
  TGSRunResult mResult;
  std::string mBaseName, mExtension;
  numeric::Rect mAreaRect{};
  bool mWholeArea = true;
  long mAreaWidth = 0, mAreaHeight = 0;
  int mCount = 0;
  std::vector<std::unique_ptr<TImage>> mImages;  // intensities, then amplitudes until the solver takes them
  std::vector<TImageShift> mShifts;
  bool mHasShifts = false;
  // The pre-processed intensities as recorded, while the run aligns them: every shift places an
  // image anew from its recording, so that shifts found one after another blur it no more than one.
  std::vector<TArray> mRecorded;
  numeric::Rect mAlignBox{}, mAlignBoxAtOrigin{};
  float mWavelength = 0;
  std::unique_ptr<TArray> mPhasePlate;
  std::unique_ptr<TGerchbergSaxtonSolver> mSolver;

  // Cycle state.
  std::vector<float> mFocusEstimates;
  std::vector<bool> mAlignmentPending;
  bool mAlignmentCheckDue = false, mAlignedThisCycle = false, mFocusSearchEnabled = true;
  bool mNoFocusTriggeredCheck = false, mCancelNoted = false;
  // An image was moved since the last chi-square evaluation.
  bool mMovedSinceEvaluation = false;
  // The chi-square the images' noise alone gives (0: not known).
  double mNoiseChiSquare = 0;
  // Said at the end of the results when the series fits one exit wave less closely than its noise
  // allows (empty otherwise).
  std::string mFitWarning;
  bool mCheckLatticePlaces = true;
  std::stop_token mStop;
  bool mTerminated = false;
};

// Reconstruction ▸ Gerchberg-Saxton…'s run on the record.
TGSRunResult GSReconstructExitWave(TIERecord& record);

// Told, for each sweep of the whole-cell check that moves images by lattice translations, the
// images' shifts before and after its moves (a move of the first image moves the others the
// opposite way): the search step by step, where the Log names each image's move in all. Returns
// the watcher it replaces; none is installed at first.
using TLatticeSweepWatcher =
    std::function<void(const std::vector<TImageShift>& before, const std::vector<TImageShift>& after)>;
TLatticeSweepWatcher WatchLatticeSweeps(TLatticeSweepWatcher watcher);
