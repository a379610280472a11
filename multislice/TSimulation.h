#pragma once
// The multislice engine of a simulation: calculation geometry (sampling, slicing, tilt), the
// thickness and defocus series, the calculation-state word, the three pipeline steps (slice
// potentials, exit waves, images), their work files beside the structure file, and the commands
// that drive them.
//
// Each step makes its work arrays and opens its files when it starts and removes them at every
// exit; between steps the results live only in the work files and the state word. Images of a
// series are numbered thickness-major from 0: image n has thickness index n / foci and focus
// index n mod foci.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/TListener.h"
#include "image/TDisplaySettings.h"
#include "numeric/TVector.h"
#include "multislice/MontageOrder.h"
#include "multislice/SimulationTypes.h"
#include "diffraction/TDPDataObject.h"
#include "multislice/TSimulationSpecimen.h"
#include "multislice/WorkFileHeader.h"

class TArray;
class TArray3D;
class TSimulationDocument;
class TDiffractionPattern;
struct TDPFileOptions;

// What live control reads of the image it recomputes: its kind (exit wave or image), its number
// (from 1; for images thickness index × foci + focus index + 1) and, for exit waves, its thickness.
struct TLiveImageInfo {
  DisplayObjectType kind = DisplayObjectType::kDisplayImage;
  long number = 1;
  float thickness = 0;
};
struct TFrozenPhononSettings;
struct TPropagatorRequest;
struct TFrozenPhononResult;
struct TIncoherentSettings;
struct TWPOImage;
struct TTiltSeriesRecord;
struct TTiltSeriesResult;
struct TDiffractionPatternRecord;
struct TIntegratedDiffractionPattern;
struct STEMRecord;
struct TSTEMResult;
struct TSTEMRunOptions;
struct TSTEMLayerStack;
struct TSTEMRonchigramResult;
struct CBEDRecord;
struct TCBEDPattern;

// Program-wide counters of the running image calculation, shown in its status texts.
extern std::int32_t gThisImageNumber;
extern std::int32_t gNumImagesToCalculate;
// The text print file of the running calculation step, or null (shared with the specimen, which
// writes its section of the potential's print file into it).
extern std::FILE* gPrintFile;
// Band limit of exit waves shown in real space (g-max of the last set-up) and whether it applies;
// phases of exit waves in [0, 2π) instead of (−π, π].
extern float gExitWFResolution;
extern bool gExitWFResolutionLimited;
extern bool gExitWavePhaseScaleZeroToTwoPi;
// Set once the incomplete-cell warning was shown; the structure dialog clears it.
extern bool gHaveWarnedAboutIncompleteCell;

// The variants that modifier keys choose when a command starts (Option: an external incident
// wave, the "beams.dat" table; Shift: averaged three-dimensional slices). The command reads them
// once and passes them on, so scripts and tests choose them too.
struct TSimulationVariants {
  std::optional<std::filesystem::path> externalWave;
  bool writeBeamsTable = false;
  float beamsTableExponent = 6;  // pairs with a cross coefficient above 10^-exponent are listed
  bool averagedSlices = false;
};

// What the commands ask of the world around the simulation; until connected the keys are up, no
// file is chosen and nothing is saved.
struct TSimulationUserHooks {
  std::function<TSimulationVariants()> readVariants;
  std::function<bool()> saveSimulationFile;
};
TSimulationUserHooks InstallSimulationUserHooks(TSimulationUserHooks hooks);
const TSimulationUserHooks& SimulationUserHooks();

// One open work file: its stream, the header kind it was read with and whether its records are
// complex. Each stream keeps its own, so reading two kinds at once never mixes them up. A stream
// that writes goes to a temporary beside its file, which takes the file's place only when it is
// closed complete: a write that fails leaves the old file as it was.
struct TWorkFileStream {
  std::FILE* file = nullptr;
  WorkFileHeaderKind headerKind = WorkFileHeaderKind::kNoHeader;
  bool complex = false;
  std::filesystem::path writing;  // the file a writing stream stands for; empty when reading

  bool IsOpen() const { return file != nullptr; }
  // Writes the bytes; false, after a message with the system's reason, when they could not be
  // written (the stream is then closed and its temporary gone).
  bool Write(const void* data, std::size_t n);
  // Closes the stream; a writing one puts its file in place. False, after a message with the
  // system's reason, when that file could not be written (the old one stays).
  bool Close();
};

// What a simulation computes with besides its specimen and microscope: the calculation geometry,
// the thickness and defocus series, the current lens state and the slicing. A worker of a
// calculation is a simulation of these settings, a specimen and a microscope.
struct TSimulationSettings {
  // The defaults every computed diffraction pattern of this simulation copies ('opdp' edits them).
  TDPDataObject mDPData;
  bool mLayered = false;
  bool mLinearImaging = false;
  TVector mZoneAxis;
  TVector mCrystalTilt;
  long mNx = 0, mNy = 0, mNz = 0;
  float mGMax = 0;
  float mThicknessStart = 0, mThicknessEnd = 0, mThicknessStep = 0;
  float mFocusStart = 0, mFocusEnd = 0, mFocusStep = 0;
  float mCurrentThickness = 0;
  float mCurrentFocus = 0;
  float mWavelength = 0;
  float mSliceThickness = 0;
  float mLastOutputThickness = 0;
  TAbsorptionSettings mAbsorption;
  std::int16_t mNumFocus = 1;
  std::int16_t mNumThickness = 1;
  std::int16_t mSlicesPerCell = 1;
  std::int16_t mNumPotentialSlices = 1;
  std::int16_t mNumSlices = 0;
  // Bytes the gratings of the distinct slices may take when kept in memory; unset: half of what
  // the system has available.
  std::optional<std::uint64_t> mKeptGratingLimit;

  bool operator==(const TSimulationSettings&) const = default;
};

class TSimulation : public TListener, public TSimulationSettings {
  // The steps of CalculateTiltSeries (TSimulationTiltSeries.cpp).
  friend class TTiltSeriesRun;

public:
  // A simulation of the specimen and microscope (copied), its work files named after `structureFile`.
  TSimulation(const TSimulationSpecimen& specimen, const TSimulationMicroscope& microscope,
              const std::filesystem::path& structureFile);
  // The document's simulation: its specimen, microscope, structure file, layered flag, state word
  // and linear-imaging choice.
  explicit TSimulation(TSimulationDocument* document);
  // A worker: the settings, specimen and microscope (copied, without their sources) and work files
  // named after `structureFile`; nothing is recomputed, and no display option changes.
  TSimulation(const TSimulationSettings& settings, const TSimulationSpecimen& specimen,
              const TSimulationMicroscope& microscope, const std::filesystem::path& structureFile);
  const TSimulationSettings& Settings() const { return *this; }
  ~TSimulation() override;

  // ---- Commands ---------------------------------------------------------------------------
  void DoCommand(long id, bool* handled) override;
  bool GetCommandStatus(long id, bool* enabled, bool* marked) override;
  using TListener::GetCommandStatus;
  // 'sadp', 'ring' and 'kcbd': a kinematical pattern of the document's crystal on its zone axis
  // for this microscope, through the pattern's option dialog; kept, it is placed on the display
  // window (SimulationDisplayHooks.h). False for other ids.
  bool DoKinematicalPatternCommand(long id);

  // ---- Computed diffraction patterns ---------------------------------------------------------
  // The result's transform from the work files (complex, unshifted, unnormalised): the potential
  // of a slice, the exit wave of a thickness in the type's form, the image or the image-plane
  // wave of an output number; null with the type's message when it cannot be loaded.
  std::unique_ptr<TArray> LoadResultTransform(DisplayObjectType type, int index);
  // The title of the pattern of a result: its kind with the thickness and, for images and
  // image-plane waves, the defocus [Å] of the output number.
  std::string DiffractionPatternTitle(DisplayObjectType type, int index) const;
  // The pattern of the result's transform with a copy of mDPData; null (said) on a failed load.
  std::unique_ptr<TDiffractionPattern> MakeDiffractionPattern(DisplayObjectType type, int index, float magnification);
  // The pattern placed on the display window (SimulationDisplayHooks.h); false on a failed load.
  bool ShowDiffractionPattern(DisplayObjectType type, int index, float magnification);
  // The pattern's reflection file; false (said) on a failed load or write.
  bool WriteDiffractionPatternFile(DisplayObjectType type, int index, const std::filesystem::path& file,
                                   const TDPFileOptions& options);

  // ---- Refresh and series -----------------------------------------------------------------
  // Takes a new specimen and microscope and recomputes every derived field; the state word stays.
  void Update(const TSimulationSpecimen& specimen, const TSimulationMicroscope& microscope);
  // Takes the document's specimen and microscope again (nothing without a document).
  void Update();
  // Output thickness series from (start, end, step) [Å]; made ascending with a positive step.
  void SetThickness(const TVector& range);
  virtual void SetNumSlices();
  void SetSliceThickness();
  void SetFocus();
  bool OutputThisThickness(float t);
  // The slice (from 1) after which thickness index i of the series is written.
  int OutputSliceOfThickness(int i) const;

  // ---- Geometry (changes clear the bits whose results they make stale) ----------------------
  void ChangeThickness(const TVector& range);
  void ChangeFocus(const TVector& range);
  void ChangeMicroscope(const TSimulationMicroscope& microscope);
  void SetCrystalTiltAngle(float mrad);
  void SetCrystalTiltDirection(float degrees);
  float GetCrystalTiltAngle() const;      // mrad
  float GetCrystalTiltDirection() const;  // degrees
  float GetImageThickness(short n) const;
  float GetImageFocus(short n) const;
  float GetA() const { return static_cast<float>(mSpecimen.a); }
  float GetB() const { return static_cast<float>(mSpecimen.b); }
  float GetC() const { return static_cast<float>(mSpecimen.c); }
  float GetAlpha() const;
  float GetBeta() const;
  // The crystal the specimen was cut from: edges [Å] and angles [degrees]; 0 without one.
  float GetLatticeParameterA() const;
  float GetLatticeParameterB() const;
  float GetLatticeParameterC() const;
  float GetLatticeParameterAlpha() const;
  float GetLatticeParameterBeta() const;
  float GetLatticeParameterGamma() const;
  // Set an edge [Å] of the crystal with the edges its crystal system ties to it, or an angle
  // [degrees]; then crystal, specimen and simulation are brought up to date and the word becomes
  // 1. Edges ≤ 0 and angles outside (0°, 180°) are refused with a message. A simulation without
  // a crystal changes its specimen cell alone.
  bool SetLatticeParameterA(float value);
  bool SetLatticeParameterB(float value);
  bool SetLatticeParameterC(float value);
  bool SetLatticeParameterAlpha(float degrees);
  bool SetLatticeParameterBeta(float degrees);
  bool SetLatticeParameterGamma(float degrees);
  // Re-orients the specimen to the zone (parent's indices) and recomputes sampling, slicing,
  // thicknesses and stored reflections; the defocus series and the word stay.
  void SetZoneAxis(const TVector& uvw);
  void SetZoneAxis(float u, float v, float w) { SetZoneAxis(TVector(u, v, w, 0)); }
  // The zone of the current step of a tilt series: clears the exit waves.
  void ChangeZoneAxis(const TVector& uvw);

  // ---- Propagator and phase grating ---------------------------------------------------------
  // What CalculatePropagator() fills: slice thickness, wavelength, calculation aperture and the
  // crystal tilt's Laue-circle centre in 1/Å.
  TPropagatorRequest PropagatorRequest() const;
  void CalculatePropagator();
  void CalculatePropagator(TArray* array);  // array's size; without the 1/(nx ny) factor
  // mPropagator for a beam tilt given in mrad along a* and b*, in the calculation aperture alone.
  void CalculatePropagator(float tiltX, float tiltY);
  void CalculatePhaseGrating();
  void CalculatePhaseGrating(TArray* array);
  // Gaussian weights e^(−0.005 λ Q) inside the propagator's aperture (Q = g², shifted by the crystal
  // tilt), scaled by 1/(nx ny) when `normalise`; a new complex array owned by the caller.
  std::unique_ptr<TArray> CalculateExcitationProbabilities(bool normalise);
  TReciprocalMetric Metric() const { return mSpecimen.Metric(); }

  // ---- Pipeline -----------------------------------------------------------------------------
  virtual bool CalculatePotential(bool showStatus, const TSimulationVariants& variants = {});
  virtual bool CalculateExitWaveFunctions(bool showStatus, const TSimulationVariants& variants = {});
  bool CalculateExitWaveFunctions(const TArray& start, bool showStatus);
  bool CalculateImages(bool showStatus, const TSimulationVariants& variants = {});
  // Writes the slice potentials of a three-dimensional potential given as a complex volume of
  // nx × ny × nz: plane j for slice j when nz equals the distinct slices, or (`averaged`) slices
  // averaged from the planes, whose power-of-two count then sets the slicing and the slice
  // thickness. False (said) when the volume does not fit.
  bool CalculatePotentialFromVolume(const TArray3D& volume, bool averaged);
  bool CalculateImagePlaneWaveFunctions();
  // A pass from a unit plane wave through all slices; the exit wave is left in Fourier space in
  // mWave. The caller made mPotential (with its grating when there is one distinct slice),
  // mPropagator and mWave.
  virtual bool CalculateNewExitWaveFunction();
  // The wave after every slice down to `thickness` [Å] in whole repeats of the distinct slices,
  // from a unit plane wave: plane z of the complex nx × ny × N volume holds the wave after slice z.
  // Null (said when the thickness is below one repeat) on failure or abort.
  std::unique_ptr<TArray3D> PropagateExitWaveFunction(float thickness);

  // ---- Lens ---------------------------------------------------------------------------------
  // Lists the beams of mWave (Fourier space) that pass the objective aperture and the threshold;
  // false (with a message) when the lists cannot hold them.
  bool SetImageReflections();
  void ApplyKinematicalLens(bool showStatus);
  virtual void ApplyLens(bool showStatus, bool writeBeamsTable = false, float beamsTableExponent = 6);
  static float XTransferFunction(float h1, float k1, float h2, float k2, float g1sq, float g2sq, float l, float m,
                                 float t, float aa, float bb, float ab);
  // The aberration phase χ of beam (h, k) (relative to the optic axis) at the current defocus.
  double AberrationPhase(double h, double k) const;
  // The active phase plate's transfer in reciprocal-space storage, or null without one.
  std::unique_ptr<TArray> PhasePlateTransfer() const;

  // ---- Live control (on a private copy of the simulation, see WorkerCopy) ----------------------
  // Prepares this simulation for the image: its focus and thickness, the gratings of the distinct
  // slices (kept in memory), the propagator, the image's exit wave in Fourier space and, for an
  // image, its beam list. False (said) when the work files cannot be read.
  virtual bool InitializeLiveMicroscopeControl(const TLiveImageInfo& info);
  // New lens values (the microscope's focus is the image's): the lens alone, on the kept beams.
  virtual void UpdateLiveMicroscopeImage(DisplayObjectType type);
  // A new tilt (mCrystalTilt set by the caller) or thickness (mCurrentThickness): the slices
  // down to the thickness from the kept gratings (at least one), then the display type's array
  // in mImage.
  virtual bool UpdateLiveTiltImage(DisplayObjectType type);
  virtual bool UpdateLiveThicknessImage(DisplayObjectType type);
  std::vector<std::unique_ptr<TArray>> mLiveGratings;

  // ---- Weak-phase-object series ---------------------------------------------------------------
  // The images of the series the settings of TWPOCalculation describe, coarsest first; false
  // when the settings were refused or an array could not be made (true after a stop, with the
  // images made so far). The calculation size and g-max are restored afterwards.
  bool CalculateWeakPhaseObject(std::vector<TWPOImage>& images);

  // ---- Tilt series ---------------------------------------------------------------------------
  // One result per tilt of the record (see TiltSeries.h); its potentials go to "<base>_tilt.pout",
  // so the work files and state word of the ordinary calculation stay valid. `rotation` turns the
  // specimen between tilts (unset: the simulation's own copy of the layer, restored afterwards).
  // False (said) for a refused record or data type, a work-file failure or a stop; what was made
  // is kept in `result` (an MRC file gets the header of the sections written).
  bool CalculateTiltSeries(const TTiltSeriesRecord& record, TTiltSeriesResult& result,
                           const std::function<void(float, int)>& rotation = {});
  // The 'tilt' command: the series' slices per repeat, at most 1/(4 λ g²) thick each, then the
  // document specimen's tilt-series dialog and run. Nothing without the document's specimen.
  void RunTiltSeriesCommand();

  // ---- Calculations that repeat the multislice (on worker threads) -----------------------------
  // The integrated diffraction pattern of the record (see IntegratedDiffraction.h), to the
  // record's thickness in whole repeats of the distinct slices; the potential is computed first
  // when there is no potential file. False (said) for a g-max beyond the simulation's, a failed
  // potential or a stop ("Cancelled"); the tilt, slice count and slice thickness are kept.
  virtual bool CalculateIntegratedDiffractionPattern(const TDiffractionPatternRecord& record, TIntegratedDiffractionPattern& out);
  // Frozen-phonon images of `settings.configurations` configurations; false (said) when the
  // number is below 1, memory is short or the user stopped the run (nothing is kept then).
  bool CalculateFrozenPhononImages(const TFrozenPhononSettings& settings, TFrozenPhononResult& result);
  // A simulation of the same settings, specimen and microscope for one worker: no document, no
  // work files open, no stored amplitudes; its arrays are the worker's own.
  virtual std::unique_ptr<TSimulation> WorkerCopy() const;
  // The mean of the linear images of `spectrum` (an exit wave's unscaled transform) over the
  // tilts and focus samples of `settings` at base defocus `baseFocus` (real); null on failure.
  std::unique_ptr<TArray> SumIncoherentImages(const TArray& spectrum, float baseFocus, const TIncoherentSettings& settings);
  // The image pipeline's sum of the spectrum in mWave at mCurrentFocus; the result replaces mImage.
  bool CalculateIncoherentlySummedImages(long nTilt, long nFocus);
  // One summed image per thickness and defocus of the series (thickness-major) from the stored
  // exit waves; false (said) without exit waves, with fewer than one tilt step or focus sample,
  // or when stopped.
  bool CalculateIncoherentlySummedImages(const TIncoherentSettings& settings, std::vector<std::unique_ptr<TArray>>& images);
  // Adds the images of the focus series of one exit wave (real space, left unchanged) to
  // sums[first], sums[first + 1], ...; this simulation's mWave and mImage are its work arrays.
  void FormSeriesImages(TArray& exitWave, std::vector<std::unique_ptr<TArray>>& sums, std::size_t first);

  // ---- STEM (STEMImage.h): probe positions on worker threads ---------------------------------
  // The scan of the record (area or line) through the thickness series; false (said) when the
  // record or memory does not allow it, when an array cannot be made, or when stopped
  // ("Canceled"). Lasting changes: the record's probe extent and the snapped thickness series.
  virtual bool CalculateMultisliceSTEMImage(STEMRecord& record, TSTEMResult& result, const TSTEMRunOptions& options);
  // The wave after every slice of one probe at the record's line start (complex volume
  // N × N × slices); null when stopped or refused.
  std::unique_ptr<TArray3D> CalculateMultisliceSTEMProbePropagation(STEMRecord& record);
  // The exit wave of one probe at the middle of the cell (complex, N × N, real space); with
  // frozen phonons the mean of the configurations' exit waves. Null when stopped or refused.
  std::unique_ptr<TArray> CalculateMultisliceSTEMRonchigram(STEMRecord& record, std::uint32_t seed = 0);
  // The same with the line mode (the exit waves of the probe positions along the scan line
  // summed), the shown potentials of frozen phonons and the detector mask. False when stopped or
  // refused.
  bool CalculateMultisliceSTEMRonchigram(STEMRecord& record, TSTEMRonchigramResult& result, std::uint32_t seed = 0);
  // A dark-field scan of the layer at every tilt of the series (TiltSeries.h), the layer padded
  // with vacuum of half the probe field on every side; the images in memory or one MRC stack
  // "<fileBase>.mrc" of the finished tilts. The specimen, thickness series and scan settings are
  // put back afterwards. False (said) on a failed or stopped scan.
  bool CalculateSTEMTiltSeries(const TTiltSeriesRecord& tilt, STEMRecord& record, TTiltSeriesResult& result,
                               const TSTEMRunOptions& options);

  // The convergent-beam pattern of the record by multislice (CBEDPattern.h): one pass per tilt of
  // the disc, the record's voltage, g-max and thickness; true when made. The work files get the
  // suffix "_CBED"; name, microscope, g-max, sizes, tilt and slicing are restored on every exit.
  bool CalculateMultisliceCBEDPattern(const CBEDRecord& record, TCBEDPattern& out, int maxThreads = 0);
  // The 'cbed' command (CBEDCommand.h): the dialog on gCBEDRecord, the pattern by the record's
  // method (multislice while Option is held) shown in an image window. False when cancelled,
  // refused or stopped.
  bool CalculateCBEDPattern();

  // ---- Work files ---------------------------------------------------------------------------
  void SetFileSpec(const std::filesystem::path& structureFile);
  std::filesystem::path WorkFilePath(const char* suffix) const;
  bool OpenPotentialFile(FileCode code);
  bool OpenExitWaveFunctionFile(FileCode code);
  bool OpenImageFile(FileCode code);
  bool OpenImagePlaneXWFFile(FileCode code);
  bool ClosePotentialFile();
  bool CloseExitWaveFunctionFile();
  bool CloseImageFile();
  bool CloseImagePlaneXWFFile();
  bool StorePotential();
  bool StoreExitWaveFunction();
  bool StoreImage();
  bool StoreImagePlaneXWF();
  bool StorePotential(TArray* a);
  bool StoreExitWaveFunction(TArray* a);
  bool LoadPotential(int n);
  bool LoadExitWaveFunction(int n);
  bool LoadImage(int n);
  virtual bool WriteHeaderInfo(TWorkFileStream& stream, bool complex);
  virtual WorkFileHeaderKind ReadHeaderInfo(std::FILE* stream, bool defaultComplex, bool& complex);
  TWorkFileHeader CurrentHeader(bool complex) const;
  // The calculation state with each result bit kept only while its work file lies beside the
  // structure file, made for this simulation (zone, size, cell, g-max) and long enough for the
  // records the bit stands for; the results made from a dropped one go with it. A state read
  // from a structure file may name results that were never made here or are gone since (the file
  // copied alone, the work files deleted). `potentialInWorkFile` false: the potentials are another
  // file's (a layered structure's layers) and bit 2 stays as it is.
  std::int16_t StoredResultsState(std::int16_t state, bool potentialInWorkFile) const;

  // ---- Results as arrays (new arrays of nx × ny, owned by the caller; null on failure) -----------
  virtual std::unique_ptr<TArray> ImageLoadPotential(int n, DataSpace space);
  std::unique_ptr<TArray> ImageLoadExitWaveFunction(int n, DisplayObjectType kind, DataSpace space);
  std::unique_ptr<TArray> ImageLoadImage(int n, DataSpace space);
  std::unique_ptr<TArray> ImageLoadImagePlaneXWF(int n, DisplayObjectType kind, DataSpace space);
  // Reads a starting wave into mWave; false with a message when it cannot be used.
  bool LoadExternalWaveFunction(const std::filesystem::path& file);

  // ---- Print files and stored amplitudes ------------------------------------------------------
  void OpenPotentialPrintFile();
  void OpenMultiSlicePrintFile();
  void OpenImagePrintFile();
  static void ClosePrintFile();
  void StoreAmplitudesAndPhases();
  virtual void WriteStoredAmplitudes();

  // ---- Fields ---------------------------------------------------------------------------------
  TSimulationDocument* mDocument = nullptr;
  TSimulationSpecimen mSpecimen;
  TSimulationMicroscope mMicroscope;
  std::vector<TVector> mStoredReflections;
  std::int16_t mCalculationState = calcstate::kSetUp;
  TVector mCurrentZoneAxis;  // zone of the current step of a tilt series; zero otherwise
  std::int16_t mCurrentSlice = 0;
  std::int16_t mNumStoredReflections = 0;
  bool mStoreAmplitudes = false;
  bool m3DPotential = false;
  std::unique_ptr<TArray> mPotential;  // the phase grating is made in place
  std::unique_ptr<TArray> mPropagator;
  std::unique_ptr<TArray> mWave;
  std::unique_ptr<TArray> mImage;
  std::unique_ptr<TArray> mLensWork;
  std::unique_ptr<TArray> mStoredAmplitudes;
  std::unique_ptr<TArray> mPhasePlateTransfer;
  std::int32_t mNumImageReflections = 0;
  std::vector<std::int16_t> mImageReflectionH, mImageReflectionK;
  std::string mBaseName;
  std::filesystem::path mFolder;
  TWorkFileStream mPotentialFile, mExitWaveFile, mImageFile, mImagePlaneWaveFile;
  // How the simulation's images are shown (intensity, magnification, montage) and the montage's
  // order table, filled by the montage dialogs.
  TDisplaySettings mDisplaySettings;
  TMontageOrder mMontage;

  TArray* PhaseGrating() const { return mPotential.get(); }

protected:
  void SetUpGeometry();
  void RebuildStoredReflections();
  // Sizes mNx, mNy, mNz for mGMax, which may be lowered (and is kept as the specimen's g-max).
  bool ChooseCalculationSize();
  bool SetLatticeParameter(int which, float value);
  // The series (ascending, step ≥ 0), its count, the slice thickness and the slices to its end.
  void TakeThicknessSeries(float start, float end, float step);
  // Takes the source specimen again after it changed (or nothing without one).
  void RefreshFromSourceSpecimen();
  // Runs the slices from the wave in mWave, writing the exit waves of the series (or handing each
  // output to `output` when given). Closes what it opened; false on abort or a file failure.
  bool RunExitWaveLoop(bool showStatus);
  // The phase grating of the slice: mPotential, read (and made a grating) when the slice needs
  // it, or the slice's grating kept in keptGratings (when it is not empty); null when the
  // potential cannot be read.
  const TArray* LoadSliceGrating(int slice, std::vector<std::unique_ptr<TArray>>& keptGratings);
  // The phase gratings of the distinct slices from the potential file, in slice order; false
  // (said) when the file cannot be read or memory is short.
  bool LoadDistinctGratings(std::vector<std::unique_ptr<TArray>>& gratings);
  // The STEM scan through the simulation's own slices, or through the layers of a stack.
  bool ScanSTEM(STEMRecord& record, TSTEMResult& result, const TSTEMRunOptions& options, const TSTEMLayerStack* layers);
  bool ReadRecord(TWorkFileStream& stream, int n, TArray& target, bool recordComplex);
  bool OpenWorkFile(TWorkFileStream& stream, const char* suffix, FileCode code, bool complex);
  std::unique_ptr<TArray> LoadRecordArray(const char* suffix, bool defaultComplex, int n, bool measureHeaderless);
  void FreeWorkArrays();
  bool WriteSlicePotentials(bool showStatus, const TSimulationVariants& variants);
  // The document specimen's whole volume (mNx × mNy × mNz) into the open potential file: plane j
  // as slice j, or slices averaged from the planes (their power-of-two count then sets the
  // slicing). False (said) when the volume cannot be made or computed.
  bool WriteSlicesOfSpecimenVolume(TSpecimen& specimen, bool showStatus, bool averaged);
  bool RunPipelineStep(int step, const TSimulationVariants& variants);

  // The four complex arrays of live control and the phase plate's transfer; false (said) when
  // memory is short.
  bool MakeLiveArrays();
  // The displayed array of a live update from the exit wave in mWave (real space).
  bool FinishLiveUpdate(DisplayObjectType type);
  // The tilt loop of the integrated diffraction pattern: `pass` leaves the exit wave's unscaled
  // transform of one tilt (mCrystalTilt of the worker's copy set) in `spectrum`. False on a
  // failed pass or a stop (the pattern is then dropped).
  bool IntegrateDiffractionOverTilts(const TDiffractionPatternRecord& record, TIntegratedDiffractionPattern& out,
                                     const std::function<bool(TSimulation& copy, TArray& spectrum, std::stop_token stop)>& pass,
                                     std::uint64_t sharedBytes);

  float mPhi0 = 0;  // phase of the central beam at the first slice, for the stored amplitudes
};

// The simulation of the open document, for scripts and the live windows; null when none is open.
extern TSimulation* gCurrentSimulation;
