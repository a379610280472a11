// The tilt series of a simulation: potentials kept in their own work file, one multislice pass
// per tilt, results in memory or in one MRC stack whose header is completed at the end.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <utility>

#include "app/FileSaving.h"
#include "app/UserMessages.h"
#include "crystal/CrystalViewTypes.h"
#include "fileformats/RawData.h"
#include "image/TImage.h"
#include "image/TMRCFileHeader.h"
#include "numeric/TArray.h"
#include "multislice/CalculationRecords.h"
#include "multislice/TSimulation.h"
#include "multislice/TiltSeries.h"
#include "platform/FileReplace.h"
#include "app/StopRequests.h"

TTiltSeriesResult::TTiltSeriesResult() = default;
TTiltSeriesResult::~TTiltSeriesResult() = default;
TTiltSeriesResult::TTiltSeriesResult(TTiltSeriesResult&&) noexcept = default;
TTiltSeriesResult& TTiltSeriesResult::operator=(TTiltSeriesResult&&) noexcept = default;

TTiltSeriesGeometry TiltSeriesGeometryOf(float start, float end, float step) {
  TTiltSeriesGeometry g;
  if (step == 0 || !std::isfinite(step)) return g;
  const double n = std::floor(std::abs((double(end) - start) / step) + 1e-6) + 1;
  g.count = long(std::clamp(n, 1.0, 100000.0));
  g.step = end > start ? std::abs(step) : -std::abs(step);
  return g;
}

int TiltSeriesMRCMode(int outputKind, int dataType) {
  if (outputKind == 1) return TMRCFileHeader::kComplexFloat32;
  if (outputKind == 3) return TMRCFileHeader::kFloat32;
  switch (dataType) {
    case 1: return TMRCFileHeader::kInt8;
    case 3: return TMRCFileHeader::kInt16;
    case 7: return TMRCFileHeader::kFloat32;
    default: return -1;
  }
}

void RotateSpecimenLayer(TSimulationSpecimen& specimen, float degrees, int axis) {
  // The rotation with which the tilt-series dialog turns the layer it shows.
  const TMatrix rotation =
      RotationMatrix(axis == 0 ? TypeRotAxis::kXAxis : TypeRotAxis::kYAxis, float(degrees * std::numbers::pi / 180.0));
  const auto& r = rotation.m;
  const double cg = specimen.potentialCell.cosGamma, sg = specimen.potentialCell.sinGamma != 0 ? specimen.potentialCell.sinGamma : 1;
  for (TPotentialAtom& atom : specimen.atoms) {
    // Cartesian about the cell's centre: a along x, b at γ in the plane, c along z.
    const double fx = atom.x - 0.5, fy = atom.y - 0.5, fz = atom.z - 0.5;
    const double v[3] = {fx * specimen.a + fy * specimen.b * cg, fy * specimen.b * sg, fz * specimen.c};
    double w[3];
    for (int k = 0; k < 3; ++k) w[k] = double(r[k][0]) * v[0] + double(r[k][1]) * v[1] + double(r[k][2]) * v[2];
    const double ny = w[1] / (specimen.b * sg), nx = (w[0] - ny * specimen.b * cg) / specimen.a, nz = w[2] / specimen.c;
    atom.x = nx + 0.5 - std::floor(nx + 0.5);
    atom.y = ny + 0.5 - std::floor(ny + 0.5);
    atom.z = nz + 0.5 - std::floor(nz + 0.5);
  }
}

namespace {

// Writes the sections of one MRC stack and keeps the statistics of all of them. The stack goes
// to a temporary beside its file, which takes the file's place once its header is complete: a
// write that fails, or a stack left unfinished, leaves the old file as it was.
class TTiltSeriesMRCWriter {
public:
  TTiltSeriesMRCWriter(const std::filesystem::path& path, int mode) : mPath(path), mMode(mode) {}
  ~TTiltSeriesMRCWriter() {
    if (mFile) platform::CommitReplacementFile(mFile, false, mPath);
  }
  bool Open(long nx, long ny, float xlen, float ylen, float cellC) {
    mFile = OpenSavedStream(mPath, "wb", "Error creating the file " + mPath.filename().string());
    if (!mFile) return false;
    mHeader.nx = mHeader.mx = std::int32_t(nx);
    mHeader.ny = mHeader.my = std::int32_t(ny);
    mHeader.mode = mMode;
    mHeader.xlen = xlen, mHeader.ylen = ylen;
    mCellC = cellC;
    return WriteHeader() || Abandon();
  }
  bool Append(const TArray& image) {
    if (!mFile) return false;
    const std::size_t n = std::size_t(image.mWidth) * std::size_t(image.mHeight);
    const bool complex = image.mIsComplex;
    std::vector<std::uint8_t> bytes(n * TMRCFileHeader::ElementBytes(mMode));
    for (std::size_t i = 0; i < n; ++i) {
      if (mMode == TMRCFileHeader::kComplexFloat32) {
        const float v[2] = {image.mData[2 * i], complex ? image.mData[2 * i + 1] : 0.0f};
        std::memcpy(&bytes[8 * i], v, 8);
        mSumSquares += double(v[0]) * v[0] + double(v[1]) * v[1];
        mSum += v[0];
        mSumImaginary += v[1];
        continue;
      }
      const float v = complex ? image.mData[2 * i] : image.mData[i];
      Note(v);
      if (mMode == TMRCFileHeader::kFloat32) {
        std::memcpy(&bytes[4 * i], &v, 4);
      } else if (mMode == TMRCFileHeader::kInt16) {
        const auto s = static_cast<std::int16_t>(std::clamp(std::trunc(double(v)), -32768.0, 32767.0));
        std::memcpy(&bytes[2 * i], &s, 2);
      } else {
        const auto s = static_cast<std::int8_t>(std::clamp(std::trunc(double(v)), -128.0, 127.0));
        bytes[i] = static_cast<std::uint8_t>(s);
      }
    }
    mCount += n;
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), mFile) != bytes.size()) return Abandon();
    ++mSections;
    return true;
  }
  // The header again with the sections written and the statistics over all of them, and the
  // stack in the place of the file. A stack of no sections is no MRC file: it is dropped.
  bool Finish() {
    if (!mFile) return false;
    if (mSections == 0) {
      platform::CommitReplacementFile(std::exchange(mFile, nullptr), false, mPath);
      return true;
    }
    mHeader.nz = mHeader.mz = std::int32_t(mSections);
    mHeader.zlen = float(mSections) * mCellC;
    if (mMode == TMRCFileHeader::kComplexFloat32) {
      mHeader.SetUndeterminedStatistics();
      // The deviation from the complex mean.
      if (mCount > 0) {
        const double re = mSum / double(mCount), im = mSumImaginary / double(mCount);
        mHeader.rms = float(std::sqrt(std::max(0.0, mSumSquares / double(mCount) - re * re - im * im)));
      }
    } else if (mCount > 0) {
      const double mean = mSum / double(mCount);
      // Integer modes hold the clamped, truncated values: their statistics are of those.
      mHeader.dmin = float(mMin), mHeader.dmax = float(mMax), mHeader.dmean = float(mean);
      mHeader.rms = float(std::sqrt(std::max(0.0, mSumSquares / double(mCount) - mean * mean)));
    }
    errno = 0;
    if (!WriteHeader()) return Abandon();
    return FinishSavedStream(std::exchange(mFile, nullptr), mPath, WriteFailure());
  }
  long Sections() const { return mSections; }

private:
  void Note(float v) {
    double stored = v;
    if (mMode == TMRCFileHeader::kInt16) stored = std::clamp(std::trunc(double(v)), -32768.0, 32767.0);
    if (mMode == TMRCFileHeader::kInt8) stored = std::clamp(std::trunc(double(v)), -128.0, 127.0);
    mMin = std::min(mMin, stored);
    mMax = std::max(mMax, stored);
    mSum += stored;
    mSumSquares += stored * stored;
  }
  std::string WriteFailure() const { return "Error writing the file " + mPath.filename().string(); }
  // A write failed: the temporary is dropped and the user told why.
  bool Abandon() {
    std::string why;
    platform::CommitReplacementFile(std::exchange(mFile, nullptr), false, mPath, &why);
    PutMessage(WriteFailure() + ": " + why);
    return false;
  }
  bool WriteHeader() {
    const auto bytes = mHeader.Encode();
    return std::fseek(mFile, 0, SEEK_SET) == 0 && std::fwrite(bytes.data(), 1, bytes.size(), mFile) == bytes.size() &&
           std::fseek(mFile, 0, SEEK_END) == 0;
  }

  std::filesystem::path mPath;
  int mMode;
  std::FILE* mFile = nullptr;
  TMRCFileHeader mHeader;
  float mCellC = 0;
  long mSections = 0;
  std::size_t mCount = 0;
  double mMin = std::numeric_limits<double>::max(), mMax = std::numeric_limits<double>::lowest();
  double mSum = 0, mSumImaginary = 0, mSumSquares = 0;
};

const char* TiltSeriesStackName(int kind) {
  switch (kind) {
    case 0: return "Calculated Potentials";
    case 1: return "Calculated Complex Exit Waves";
    case 2: return "Calculated Exit Wave Amplitudes";
    case 3: return "Calculated Exit Wave Phases";
    default: return "Calculated Images";
  }
}

}  // namespace

void ReportTiltSeriesFiles(const TTiltSeriesResult& result) {
  std::string text;
  if (!result.mrcFile.empty())
    text = "Tilt series written to " + result.mrcFile.string() + " (" + std::to_string(result.sectionsWritten) +
           (result.sectionsWritten == 1 ? " section)" : " sections)");
  else if (result.files.size() == 1)
    text = "Tilt series written to " + result.files.front().string();
  else if (!result.files.empty())
    text = "Tilt series written to " + result.files.front().parent_path().string() + ": " +
           std::to_string(result.files.size()) + " files, " + result.files.front().filename().string() + " to " +
           result.files.back().filename().string();
  if (text.empty()) return;
  WriteStatus(text);
  Report(text + "\n");
}

ImageDataType TiltSeriesFileType(int outputKind, int dataType) {
  if (outputKind == 1) return ImageDataType::kComplex32;
  if (outputKind == 2 || outputKind == 3) return ImageDataType::kFloat32;
  return static_cast<ImageDataType>(dataType);
}

bool ExportTiltSeriesImage(const TArray& array, const std::filesystem::path& file, ImageDataType type, float cellA,
                           float cellB) {
  TImage image(&array, 90.0f);
  if (cellA > 0 && cellB > 0 && image.mWidth > 0 && image.mHeight > 0) {
    image.mCalibrationUnit = CalibrationUnit::kAngstrom;
    image.UpdateCalibrationUnitString();
    image.mXScale = cellA / float(image.mWidth);
    image.mYScale = cellB / float(image.mHeight);
    image.AdjustSampling();
  }
  return ExportRawImage(image, file, type, false);
}

// One tilt series on a simulation, step by step: the record checked, the series' settings in
// place of the simulation's, the arrays and the output, then per tilt the potentials, the
// multislice and the outputs of its kind, and at the end the output completed and the settings
// given back.
class TTiltSeriesRun {
public:
  TTiltSeriesRun(TSimulation& simulation, const TTiltSeriesRecord& record, TTiltSeriesResult& result,
                 const TTiltRotation& rotation)
      : mSim(simulation), mRecord(record), mResult(result), mRotation(rotation), mKind(record.outputKind),
        mKept(simulation), mKeptAtoms(simulation.mSpecimen.atoms), mKeptZone(simulation.mZoneAxis),
        mKeptStored(simulation.mNumStoredReflections) {}

  bool Run();

private:
  // How one tilt's step ended: the run goes on, ends as it stands (said or stopped), or failed.
  enum class TStepEnd { kNext, kEnd, kFailed };

  bool AcceptRecord();
  void UseSeriesSettings();
  bool PrepareArraysAndOutput(long tilts);
  void Rotate(float degrees);
  TStepEnd CalculateTilt();
  TStepEnd PotentialOutput();
  TStepEnd StorePotentials();
  TStepEnd PropagateThroughSlices();
  TStepEnd ExitWaveOutput();
  TStepEnd ImageOutputs();
  bool PotentialOfCell(TArray& target, int slice, int slices);
  bool Output(std::unique_ptr<TArray> image);
  bool FinishOutput();
  void RestoreSettings();

  TSimulation& mSim;
  const TTiltSeriesRecord& mRecord;
  TTiltSeriesResult& mResult;
  const TTiltRotation& mRotation;
  const std::stop_token mStop = CurrentStop();
  const int mKind;
  int mMode = -1;
  // What the series changes, given back at the end.
  const TSimulationSettings mKept;
  const std::vector<TPotentialAtom> mKeptAtoms;
  const TVector mKeptZone;
  const std::int16_t mKeptStored;
  double mCellA = 0, mCellB = 0;
  std::unique_ptr<TTiltSeriesMRCWriter> mWriter;
  std::int32_t mFileNumber = 0;
};

bool TTiltSeriesRun::Run() {
  mResult = TTiltSeriesResult();
  if (!AcceptRecord()) return false;
  const TTiltSeriesGeometry tilts = TiltSeriesGeometryOf(mRecord.startAngle, mRecord.endAngle, mRecord.stepAngle);
  UseSeriesSettings();
  bool ok = PrepareArraysAndOutput(tilts.count);
  if (ok) Rotate(-mRecord.startAngle);
  for (long t = 0; ok && t < tilts.count; ++t) {
    ProcessEvents();
    if (mStop.stop_requested()) break;
    const TStepEnd end = CalculateTilt();
    if (end == TStepEnd::kEnd) break;
    ok = end == TStepEnd::kNext;
    if (ok) Rotate(-tilts.step);
  }
  if (!FinishOutput()) ok = false;
  const bool aborted = mStop.stop_requested();
  mSim.FreeWorkArrays();
  RestoreSettings();
  WriteStatus("IDLE");
  ReportTiltSeriesFiles(mResult);
  return ok && !aborted;
}

bool TTiltSeriesRun::AcceptRecord() {
  if (mKind < 0 || mKind > 4) {
    PutMessage("This output of a tilt series is not made here");
    return false;
  }
  mMode = TiltSeriesMRCMode(mKind, mRecord.outputDataType);
  if (mRecord.oneMRCFile && mMode < 0) {
    PutMessage("An MRC file holds signed 8-bit, 16-bit or floating-point values only");
    return false;
  }
  return true;
}

// The record's slicing, thickness and focus series in place of the simulation's.
void TTiltSeriesRun::UseSeriesSettings() {
  TSimulation& s = mSim;
  const int sliceCount = std::max<int>(1, mRecord.sliceCount);
  s.mNumPotentialSlices = mRecord.useSliceCount ? std::int16_t(sliceCount) : std::int16_t(1);
  s.mSlicesPerCell = std::int16_t(sliceCount);
  s.mSliceThickness = float(s.mSpecimen.c / sliceCount);
  s.mNumSlices = std::int16_t(std::clamp(std::lround(double(s.mThicknessEnd) / s.mSliceThickness), 1L, 32767L));
  s.mFocusStart = s.mCurrentFocus = mRecord.focusStart;
  s.mFocusStep = mRecord.focusStep;
  s.mFocusEnd = mRecord.focusEnd;
  if (s.mFocusEnd < s.mFocusStart && s.mFocusStep > 0) s.mFocusStep = -s.mFocusStep;
  if (s.mFocusEnd > s.mFocusStart && s.mFocusStep < 0) s.mFocusStep = -s.mFocusStep;
  s.mNumFocus = 1;
  if (mRecord.focusSeries && mKind == 4 && s.mFocusStep != 0)
    s.mNumFocus = std::int16_t(std::clamp(std::lround((s.mFocusEnd - s.mFocusStart) / s.mFocusStep) + 1, 1L, 32767L));
  s.mNumStoredReflections = 0;
  s.mGMax = s.mSpecimen.gMax;
  s.ChooseCalculationSize();
}

// The work arrays, the propagator and the phase plate, the image counters and the MRC stack when
// the record asks for one; false (said) when they could not be made.
bool TTiltSeriesRun::PrepareArraysAndOutput(long tilts) {
  TSimulation& s = mSim;
  bool ok = true;
  try {
    s.mPotential = std::make_unique<TArray>(s.mNx, s.mNy, kComplexArray);
    s.mPropagator = std::make_unique<TArray>(s.mNx, s.mNy, kComplexArray);
    s.mWave = std::make_unique<TArray>(s.mNx, s.mNy, kComplexArray);
    s.mImage = std::make_unique<TArray>(s.mNx, s.mNy, kComplexArray);
  } catch (const TOutOfMemory&) {
    PutMessage("Out of Memory");
    ok = false;
  }
  if (ok) s.CalculatePropagator();
  mCellA = s.mSpecimen.a * std::sin(s.mSpecimen.beta), mCellB = s.mSpecimen.b * std::sin(s.mSpecimen.alpha);
  if (ok) s.mPhasePlateTransfer = s.PhasePlateTransfer();
  gThisImageNumber = 1;
  gNumImagesToCalculate = std::int32_t(tilts);
  mResult.stackName = TiltSeriesStackName(mKind);
  if (ok && mRecord.oneMRCFile) {
    mResult.mrcFile = s.mFolder / (mRecord.fileBase + ".mrc");
    mWriter = std::make_unique<TTiltSeriesMRCWriter>(mResult.mrcFile, mMode);
    ok = mWriter->Open(s.mNx, s.mNy, float(mCellA), float(mCellB), float(s.mSpecimen.c));
  }
  mFileNumber = mRecord.firstFileNumber;
  return ok;
}

void TTiltSeriesRun::Rotate(float degrees) {
  const int axis = mRecord.rotationAxis ? 0 : 1;
  if (mRotation) mRotation(degrees, axis);
  else RotateSpecimenLayer(mSim.mSpecimen, degrees, axis);
}

TTiltSeriesRun::TStepEnd TTiltSeriesRun::CalculateTilt() {
  if (mKind == 0) return PotentialOutput();
  if (const TStepEnd end = StorePotentials(); end != TStepEnd::kNext) return end;
  if (const TStepEnd end = PropagateThroughSlices(); end != TStepEnd::kNext) return end;
  return mKind <= 3 ? ExitWaveOutput() : ImageOutputs();
}

TTiltSeriesRun::TStepEnd TTiltSeriesRun::PotentialOutput() {
  if (!PotentialOfCell(*mSim.mPotential, 0, 1)) return TStepEnd::kEnd;
  auto image = std::make_unique<TArray>(*mSim.mPotential);
  image->ConvertToFloat();
  return Output(std::move(image)) ? TStepEnd::kNext : TStepEnd::kFailed;
}

// The series' potentials go into a work file of their own.
TTiltSeriesRun::TStepEnd TTiltSeriesRun::StorePotentials() {
  TSimulation& s = mSim;
  if (!s.OpenWorkFile(s.mPotentialFile, "_tilt.pout", FileCode::kWrite, true)) {
    PutMessage("Error opening the potential file");
    return TStepEnd::kEnd;
  }
  bool ok = true;
  for (int i = 0; ok && i < s.mNumPotentialSlices; ++i)
    ok = PotentialOfCell(*s.mPotential, i, s.mNumPotentialSlices) && s.StorePotential();
  ok = s.ClosePotentialFile() && ok;
  return ok ? TStepEnd::kNext : TStepEnd::kFailed;
}

// A plane wave through the slices, each from its stored potential, into mWave.
TTiltSeriesRun::TStepEnd TTiltSeriesRun::PropagateThroughSlices() {
  TSimulation& s = mSim;
  if (!s.OpenWorkFile(s.mPotentialFile, "_tilt.pout", FileCode::kRead, true)) {
    PutMessage("Error opening the potential file for reading");
    return TStepEnd::kEnd;
  }
  *s.mWave = 1.0f;
  bool ok = true;
  for (int slice = 0; ok && slice < s.mNumSlices; ++slice) {
    s.mCurrentSlice = std::int16_t(slice);
    ProcessEvents();
    if (mStop.stop_requested()) {
      ok = false;
      break;
    }
    if (slice == 0 || s.mNumPotentialSlices > 1) {
      if (!s.LoadPotential(slice % s.mNumPotentialSlices)) {
        PutMessage("Error reading the potential file");
        ok = false;
        break;
      }
      s.CalculatePhaseGrating();
    }
    char text[64];
    std::snprintf(text, sizeof text, "MSLICE: slice #%d of %d", slice + 1, int(s.mNumSlices));
    WriteStatus(text);
    ok = MultisliceStep(*s.mWave, *s.mPotential, *s.mPropagator);
  }
  s.ClosePotentialFile();
  return ok ? TStepEnd::kNext : TStepEnd::kFailed;
}

// The complex exit wave, its amplitude (scaled and offset) or its phase.
TTiltSeriesRun::TStepEnd TTiltSeriesRun::ExitWaveOutput() {
  auto image = std::make_unique<TArray>(*mSim.mWave);
  if (mKind == 2) {
    image->Modulus();
    if (mRecord.scale != 1) *image *= mRecord.scale;
    if (mRecord.offset != 0) *image += mRecord.offset;
  } else if (mKind == 3) {
    image->Phase(gExitWavePhaseScaleZeroToTwoPi);
  }
  return Output(std::move(image)) ? TStepEnd::kNext : TStepEnd::kFailed;
}

// The image at each focus of the series, scaled and offset.
TTiltSeriesRun::TStepEnd TTiltSeriesRun::ImageOutputs() {
  TSimulation& s = mSim;
  s.mWave->FFT();
  if (!s.SetImageReflections()) return TStepEnd::kEnd;
  bool ok = true;
  for (int d = 0; ok && d < s.mNumFocus; ++d) {
    s.mCurrentFocus = s.mFocusStart + float(d) * s.mFocusStep;
    WriteStatus("Calculating Image...");
    ProcessEvents();
    if (mStop.stop_requested()) {
      ok = false;
      break;
    }
    s.ApplyLens(false);
    s.mImage->IFFT(true, false);
    auto image = std::make_unique<TArray>(*s.mImage);
    image->ConvertToFloat();
    s.mImage->MakeComplex();
    if (mRecord.scale != 1) *image *= mRecord.scale;
    if (mRecord.offset != 0) *image += mRecord.offset;
    ok = Output(std::move(image));
  }
  return ok ? TStepEnd::kNext : TStepEnd::kFailed;
}

bool TTiltSeriesRun::PotentialOfCell(TArray& target, int slice, int slices) {
  const TSimulationSpecimen& specimen = mSim.mSpecimen;
  TPotentialRequest request;
  request.slabCount = std::max(1, slices);
  request.slab = std::clamp(slice, 0, request.slabCount - 1);
  return CalculateProjectedPotential(target, specimen.potentialCell, specimen.atoms, specimen.scatteringFactors, request);
}

bool TTiltSeriesRun::Output(std::unique_ptr<TArray> image) {
  // Shown as every simulated image is, b upwards: row 0 holds the far edge of the cell.
  image->FlipVertical();
  ++gThisImageNumber;
  if (mWriter) return mWriter->Append(*image);
  // Each image also goes to a raw binary file of its own, "<base><number>.bin" beside the
  // structure file.
  const std::filesystem::path file = mSim.mFolder / (mRecord.fileBase + std::to_string(mFileNumber++) + ".bin");
  if (!ExportTiltSeriesImage(*image, file, TiltSeriesFileType(mKind, mRecord.outputDataType), float(mCellA),
                             float(mCellB)))
    return false;
  mResult.files.push_back(file);
  mResult.images.push_back(std::move(image));
  return true;
}

// The MRC stack gets the header of the sections written (a stack of none is removed); false when
// the header could not be written.
bool TTiltSeriesRun::FinishOutput() {
  if (!mWriter) {
    mResult.sectionsWritten = long(mResult.images.size());
    return true;
  }
  mResult.sectionsWritten = mWriter->Sections();
  const bool ok = mWriter->Finish();
  if (mResult.sectionsWritten == 0 || !ok) mResult.mrcFile.clear();
  return ok;
}

void TTiltSeriesRun::RestoreSettings() {
  TSimulation& s = mSim;
  s.mZoneAxis = mKeptZone;
  s.mCurrentZoneAxis = mKeptZone;
  s.mNumFocus = mKept.mNumFocus, s.mFocusStart = mKept.mFocusStart, s.mFocusEnd = mKept.mFocusEnd;
  s.mFocusStep = mKept.mFocusStep;
  s.mSlicesPerCell = mKept.mSlicesPerCell, s.mSliceThickness = mKept.mSliceThickness, s.mNumSlices = mKept.mNumSlices;
  s.mNumPotentialSlices = mKept.mNumPotentialSlices;
  s.mNumStoredReflections = mKeptStored;
  s.mCurrentFocus = mKept.mCurrentFocus;
  if (!mRotation) s.mSpecimen.atoms = mKeptAtoms;  // the series tilted a copy of the layer
}

bool TSimulation::CalculateTiltSeries(const TTiltSeriesRecord& record, TTiltSeriesResult& result,
                                      const TTiltRotation& rotation) {
  return TTiltSeriesRun(*this, record, result, rotation).Run();
}
