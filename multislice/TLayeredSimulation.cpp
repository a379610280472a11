/*
 * Runs the multislice calculation through a stack of stored layer potentials in the order of the
 * layer list's sequence. The first layer's file sets the grid, and with a current header also the
 * cell and g-max, so TakeLayerGeometry has to run before the work arrays are allocated.
 * PassSequence is the shared core: it loads potentials, rebuilds the phase grating and propagator
 * as layers change, and advances mWave slice by slice. Full runs, single exit waves and live
 * updates each prepare the start wave and then call it. Live control must be initialized first,
 * since its updates reuse the arrays made there.
 */
#include "multislice/TLayeredSimulation.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "app/UserMessages.h"
#include "numeric/TArray.h"
#include "multislice/IntegratedDiffraction.h"
#include "platform/WholeFile.h"
#include "app/StopRequests.h"

TLayeredSimulation::TLayeredSimulation(const TSimulationSpecimen& specimen, const TSimulationMicroscope& microscope,
                                       const std::filesystem::path& structureFile, TLayerList layers)
    : TSimulation(specimen, microscope, structureFile), mLayers(std::move(layers)) {
  mLayered = true;
  // The stored total may be out of date in the list passed in, so it is recomputed before it
  // becomes the thickness series. Start and end are equal with step 0: the one thickness is that
  // of the full stack.
  mLayers.SetThickness();
  TakeThicknessSeries(mLayers.mTotalThickness, mLayers.mTotalThickness, 0);
}

// This body neither sets mLayered nor derives a thickness series, unlike the other two
// constructors; the settings go to the base class.
TLayeredSimulation::TLayeredSimulation(const TSimulationSettings& settings, const TSimulationSpecimen& specimen,
                                       const TSimulationMicroscope& microscope,
                                       const std::filesystem::path& structureFile, TLayerList layers)
    : TSimulation(settings, specimen, microscope, structureFile), mLayers(std::move(layers)) {}

TLayeredSimulation::TLayeredSimulation(TSimulationDocument* document, TLayerList layers)
    : TSimulation(document), mLayers(std::move(layers)) {
  mLayered = true;
  mLayers.SetThickness();
  TakeThicknessSeries(mLayers.mTotalThickness, mLayers.mTotalThickness, 0);
}

// The cast fits because the list's own editing methods hold a sequence to 5000 entries.
void TLayeredSimulation::SetNumSlices() { mNumSlices = std::int16_t(mLayers.SequenceLength()); }

namespace {

// A layer file not beside the structure file may be in the folder the user works in.
std::filesystem::path UserWorkingFolder() {
  std::error_code error;
  // On failure this overload returns an empty path instead of throwing, and GetFileSpec takes an
  // empty path as no second folder.
  return std::filesystem::current_path(error);
}

// The first bytes of a layer's file and its header; false (said) when it cannot be used.
bool ReadLayerFileHeader(std::FILE* file, const std::filesystem::path& path, TWorkFileHeader& header,
                         WorkFileHeaderKind& kind) {
  std::uint8_t bytes[kWorkFileHeaderBytes];
  const std::size_t got = std::fread(bytes, 1, sizeof bytes, file);
  std::string message;
  // Only the bytes actually read are passed on, so a short file is judged by its real length and
  // not by uninitialized buffer contents.
  if (!ReadLayerHeader({bytes, got}, header, kind, message)) {
    PutMessage(message + " (" + path.filename().string() + ")");
    return false;
  }
  return true;
}

}  // namespace

// Expects a header that ReadLayerHeader accepted as current: a and b above 0 and the angle
// strictly between 0 and 180 degrees, which keeps the divisions finite. For a = 4 Å and 120
// degrees, aStar is 1 / (4 x 0.866) = 0.289 and cosGammaStar is 0.5.
void TLayeredSimulation::TakeLayerCell(const TWorkFileHeader& header) {
  const double gamma = header.gamma * std::numbers::pi / 180;
  mSpecimen.a = header.a, mSpecimen.b = header.b, mSpecimen.c = 3.0;
  mSpecimen.alpha = mSpecimen.beta = std::numbers::pi / 2;
  mSpecimen.gamma = gamma;
  mSpecimen.aStar = 1 / (header.a * std::sin(gamma));
  mSpecimen.bStar = 1 / (header.b * std::sin(gamma));
  mSpecimen.cosGammaStar = -std::cos(gamma);
  // The potential cell takes the cosine and sine of the direct angle, not the reciprocal one
  // stored just above. The last value is the cell volume for c = 3 Å.
  mSpecimen.potentialCell = {mSpecimen.aStar, mSpecimen.bStar, std::cos(gamma), std::sin(gamma),
                             header.a * header.b * 3.0 * std::sin(gamma)};
  mGMax = mSpecimen.gMax = header.gMax;
}

bool TLayeredSimulation::TakeLayerGeometry() {
  if (mLayers.NumberOfLayers() == 0) {
    PutMessage("No phase-grating sequence has been specified");
    return false;
  }
  const auto path = mLayers.GetFileSpec(0, mFolder, UserWorkingFolder());
  std::FILE* file = platform::OpenRegularFileStream(path);
  if (!file) {
    PutMessage("Error opening the file " + path.filename().string());
    return false;
  }
  TWorkFileHeader header;
  WorkFileHeaderKind kind;
  const bool ok = ReadLayerFileHeader(file, path, header, kind);
  std::fclose(file);
  if (!ok) return false;
  mNx = header.nx, mNy = header.ny;
  // An older header supplies only the grid size; the specimen's cell and g-max then stay as they
  // were.
  if (kind == WorkFileHeaderKind::kCurrentHeader) TakeLayerCell(header);
  return true;
}

// Needs mPotential already allocated at mNx x mNy. Each failure after the file is opened closes
// the stream before returning.
bool TLayeredSimulation::LoadLayerPotential(int n) {
  const auto path = mLayers.GetFileSpec(n, mFolder, UserWorkingFolder());
  TWorkFileStream stream;
  stream.file = platform::OpenRegularFileStream(path);
  if (!stream.file) {
    PutMessage("Error opening the file " + path.filename().string());
    return false;
  }
  TWorkFileHeader header;
  WorkFileHeaderKind kind;
  if (!ReadLayerFileHeader(stream.file, path, header, kind)) {
    stream.Close();
    return false;
  }
  // Checked before the record is read, because the potential array has the first layer's grid and
  // is combined with a wave of that same size.
  if (header.nx != mNx || header.ny != mNy) {
    char text[200];
    std::snprintf(text, sizeof text, "The layer %s has a grid of %d x %d, the first layer one of %ld x %ld",
                  mLayers.mLayers[std::size_t(n)].name.c_str(), int(header.nx), int(header.ny), mNx, mNy);
    PutMessage(text);
    stream.Close();
    return false;
  }
  stream.headerKind = kind;
  stream.complex = header.complex;
  const bool ok = ReadRecord(stream, 0, *mPotential, stream.complex);
  stream.Close();
  if (!ok) {
    PutMessage("Error opening the file " + path.filename().string());
    return false;
  }
  ++mLayerLoads;
  return true;
}

// Expects the start wave in mWave and all three work arrays allocated. A false return can leave
// the wave partway through the stack.
bool TLayeredSimulation::PassSequence(bool showStatus, bool writeOutputs) {
  const std::stop_token runStop = CurrentStop();
  const int length = mLayers.SequenceLength();
  int previous = -1;
  // No layer or propagator carries over from an earlier pass, so each pass with a nonempty
  // sequence loads at least one potential. The value -1 makes the first slice thickness count as
  // changed.
  float propagatorThickness = -1;
  float t = 0;
  mLastOutputThickness = 0;
  for (int i = 0; i < length; ++i) {
    mCurrentSlice = std::int16_t(i);
    if (showStatus) {
      char text[64];
      std::snprintf(text, sizeof text, "MSLICE: slice #%d of %d", i + 1, length);
      WriteStatus(text);
    }
    const int layer = mLayers.GetNumber(i);
    // mPotential holds one layer at a time, so a potential is read only where the layer changes:
    // 1,1,2,1 loads three times. The propagator is rebuilt only for a different thickness, so
    // neighbouring layers of equal slice thickness share it.
    if (layer != previous) {
      if (!LoadLayerPotential(layer)) return false;
      mSliceThickness = mLayers.GetSliceThickness(layer);
      CalculatePhaseGrating();
      if (mSliceThickness != propagatorThickness) {
        CalculatePropagator();
        propagatorThickness = mSliceThickness;
      }
      previous = layer;
    }
    // Events are handled before the stop test, so a stop requested while they are processed ends
    // the pass before the next step.
    ProcessEvents();
    if (runStop.stop_requested()) return false;
    t += mSliceThickness;
    if (!MultisliceStep(*mWave, *mPotential, *mPropagator)) return false;
    // The last slice is stored whatever OutputThisThickness answers, so rounding in the summed
    // thickness cannot lose the final exit wave.
    if (writeOutputs && (OutputThisThickness(t) || i + 1 == length) && !StoreExitWaveFunction()) return false;
  }
  return true;
}

bool TLayeredSimulation::CalculateExitWaveFunctions(bool showStatus, const TSimulationVariants& variants) {
  if (mLayers.SequenceLength() == 0) {
    PutMessage("No phase-grating sequence has been specified");
    return false;
  }
  if (!TakeLayerGeometry()) return false;
  try {
    mPotential = std::make_unique<TArray>(mNx, mNy, kComplexArray);
    mPropagator = std::make_unique<TArray>(mNx, mNy, kComplexArray);
    mWave = std::make_unique<TArray>(mNx, mNy, kComplexArray);
  } catch (const TOutOfMemory&) {
    // The allocation may have failed after one or two arrays were made, so these are released
    // before returning.
    PutMessage("Failed to allocate requested memory");
    FreeWorkArrays();
    return false;
  }
  bool ok = true;
  if (variants.externalWave) {
    // A start wave that cannot be read stops the calculation.
    ok = LoadExternalWaveFunction(*variants.externalWave);
  } else {
    *mWave = 1.0f;
  }
  if (ok) ok = OpenExitWaveFunctionFile(FileCode::kWrite);
  if (ok) ok = PassSequence(showStatus, true);
  // The close call stands first so that it runs after a failure as well; with `ok` in front,
  // short-circuiting would skip it. A failed close also makes the run fail.
  ok = CloseExitWaveFunctionFile() && ok;
  if (showStatus) WriteStatus("IDLE");
  FreeWorkArrays();
  return ok;
}

// Allocates nothing: the work arrays must exist already, and the grid must be the one they were
// made for.
bool TLayeredSimulation::CalculateNewExitWaveFunction() {
  if (!mWave || !mPotential || !mPropagator) return false;
  *mWave = 1.0f;
  if (!PassSequence(false, false)) return false;
  mWave->FFT();
  return true;
}

std::unique_ptr<TSimulation> TLayeredSimulation::WorkerCopy() const {
  // The layer list is passed by value, so the worker has its own and later edits to this one do
  // not reach it.
  return std::make_unique<TLayeredSimulation>(Settings(), mSpecimen, mMicroscope, mFolder / (mBaseName + ".worker"),
                                              mLayers);
}

bool TLayeredSimulation::CalculateIntegratedDiffractionPattern(const TDiffractionPatternRecord& record,
                                                               TIntegratedDiffractionPattern& out) {
  // Cleared first, so a refused request leaves an empty result and not the previous pattern.
  out = TIntegratedDiffractionPattern();
  if (mLayers.SequenceLength() == 0) {
    PutMessage("No phase-grating sequence has been specified");
    return false;
  }
  if (!TakeLayerGeometry()) return false;
  // Tested after the geometry is taken, because a current header in the first layer's file
  // replaces mGMax.
  if (mGMax < record.gMax) {
    PutMessage("gmax is greater than gmax for the calculated potential. Set gmax in parameters to twice the value and "
               "rerun the potential calculation");
    return false;
  }
  if (record.width < 2 || record.width > 16384) {
    PutMessage("The pattern needs a width of 2 to 16384 pixels and a g-max above 0");
    return false;
  }
  // Computes one exit wave on the simulation copy it is given and hands over its Fourier-space
  // wave. The stop test comes first, so a cancelled run does not begin another pass.
  auto pass = [](TSimulation& copy, TArray& spectrum, std::stop_token stop) -> bool {
    if (stop.stop_requested() || !copy.CalculateNewExitWaveFunction()) return false;
    spectrum = *copy.mWave;
    return true;
  };
  const TVector keptTilt = mCrystalTilt;
  const bool ok = IntegrateDiffractionOverTilts(record, out, pass, 0);
  // The tilt is put back whether or not the integration succeeded.
  mCrystalTilt = keptTilt;
  return ok;
}

bool TLayeredSimulation::InitializeLiveMicroscopeControl(const TLiveImageInfo& info) {
  if (!TakeLayerGeometry()) return false;
  long thicknessIndex = 0;
  if (info.kind == DisplayObjectType::kDisplayImage) {
    const long n = std::max(1L, info.number) - 1;
    // Image numbers count from 1 and run through the focus series first, then the thicknesses.
    // With 3 focus values, image 8 gives n = 7: focus index 7 % 3 = 1 and thickness index 7 / 3 =
    // 2. The lower bounds of 1 avoid division by zero and treat number 0 as the first image.
    mCurrentFocus = mMicroscope.focusStart = float(n % std::max<long>(1, mNumFocus)) * mFocusStep + mFocusStart;
    thicknessIndex = n / std::max<long>(1, mNumFocus);
  }
  if (!MakeLiveArrays()) return false;
  // The stored exit waves must already have been computed, as this opens their file for reading.
  // Kinds other than an image load the wave at index 0.
  if (!OpenExitWaveFunctionFile(FileCode::kRead) || !LoadExitWaveFunction(int(thicknessIndex))) {
    PutMessage("Unable to open the exit wavefunction File");
    CloseExitWaveFunctionFile();
    FreeWorkArrays();
    return false;
  }
  CloseExitWaveFunctionFile();
  mWave->FFT();
  if (info.kind == DisplayObjectType::kDisplayImage && !SetImageReflections()) {
    FreeWorkArrays();
    return false;
  }
  return true;
}

// A new tilt needs the same full pass from the unit wave as a new thickness, so both updates share
// one path.
bool TLayeredSimulation::UpdateLiveTiltImage(DisplayObjectType type) { return UpdateLiveThicknessImage(type); }

bool TLayeredSimulation::UpdateLiveThicknessImage(DisplayObjectType type) {
  // Without the arrays from InitializeLiveMicroscopeControl the update is refused before anything
  // is changed.
  if (!mWave || !mImage || !mPropagator || !mPotential) return false;
  *mWave = 1.0f;
  if (!PassSequence(false, false)) return false;
  return FinishLiveUpdate(type);
}
