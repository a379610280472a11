// The tilt series of a simulation: potentials kept in their own work file, one multislice pass
// per tilt, results in memory or in one MRC stack whose header is completed at the end.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numbers>

#include "app/UserMessages.h"
#include "fileformats/RawData.h"
#include "image/TImage.h"
#include "image/TMRCFileHeader.h"
#include "numeric/TArray.h"
#include "multislice/CalculationRecords.h"
#include "multislice/TSimulation.h"
#include "multislice/TiltSeries.h"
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
  const double angle = degrees * std::numbers::pi / 180.0;
  const double ca = std::cos(angle), sa = std::sin(angle);
  const double cg = specimen.potentialCell.cosGamma, sg = specimen.potentialCell.sinGamma != 0 ? specimen.potentialCell.sinGamma : 1;
  for (TPotentialAtom& atom : specimen.atoms) {
    // Cartesian about the cell's centre: a along x, b at γ in the plane, c along z.
    const double fx = atom.x - 0.5, fy = atom.y - 0.5, fz = atom.z - 0.5;
    double x = fx * specimen.a + fy * specimen.b * cg, y = fy * specimen.b * sg, z = fz * specimen.c;
    if (axis == 0) {
      const double y2 = y * ca - z * sa, z2 = y * sa + z * ca;
      y = y2, z = z2;
    } else {
      const double x2 = x * ca + z * sa, z2 = -x * sa + z * ca;
      x = x2, z = z2;
    }
    const double ny = y / (specimen.b * sg), nx = (x - ny * specimen.b * cg) / specimen.a, nz = z / specimen.c;
    atom.x = nx + 0.5 - std::floor(nx + 0.5);
    atom.y = ny + 0.5 - std::floor(ny + 0.5);
    atom.z = nz + 0.5 - std::floor(nz + 0.5);
  }
}

namespace {

// Writes the sections of one MRC stack and keeps the statistics of all of them.
class TTiltSeriesMRCWriter {
public:
  TTiltSeriesMRCWriter(const std::filesystem::path& path, int mode) : mPath(path), mMode(mode) {}
  ~TTiltSeriesMRCWriter() {
    if (mFile) std::fclose(mFile);
  }
  bool Open(long nx, long ny, float xlen, float ylen, float cellC) {
    mFile = std::fopen(mPath.c_str(), "wb");
    if (!mFile) {
      PutMessage("Error creating the file " + mPath.filename().string());
      return false;
    }
    mHeader.nx = mHeader.mx = std::int32_t(nx);
    mHeader.ny = mHeader.my = std::int32_t(ny);
    mHeader.mode = mMode;
    mHeader.xlen = xlen, mHeader.ylen = ylen;
    mCellC = cellC;
    return WriteHeader();
  }
  bool Append(const TArray& image) {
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
    if (std::fwrite(bytes.data(), 1, bytes.size(), mFile) != bytes.size()) {
      PutMessage("Error writing the file " + mPath.filename().string());
      return false;
    }
    ++mSections;
    return true;
  }
  // The header again with the sections written and the statistics over all of them.
  bool Finish() {
    if (!mFile) return false;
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
    const bool ok = WriteHeader() && std::fclose(mFile) == 0;
    mFile = nullptr;
    return ok;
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

void FlipRows(TArray& image) {
  const long rowFloats = image.mWidth * (image.mIsComplex ? 2 : 1);
  for (long y = 0; y < image.mHeight / 2; ++y)
    std::swap_ranges(image.mData + y * rowFloats, image.mData + (y + 1) * rowFloats,
                     image.mData + (image.mHeight - 1 - y) * rowFloats);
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
    image.mPhysicalWidth = cellA;
    image.mPhysicalHeight = cellB;
    image.mXScale = cellA / float(image.mWidth);
    image.mYScale = cellB / float(image.mHeight);
    image.AdjustSampling();
  }
  return ExportRawImage(image, file, type, false);
}

bool TSimulation::CalculateTiltSeries(const TTiltSeriesRecord& record, TTiltSeriesResult& result,
                                      const TTiltRotation& rotation) {
  const std::stop_token runStop = CurrentStop();
  result = TTiltSeriesResult();
  const int kind = record.outputKind;
  if (kind < 0 || kind > 4) {
    PutMessage("This output of a tilt series is not made here");
    return false;
  }
  const int mode = TiltSeriesMRCMode(kind, record.outputDataType);
  if (record.oneMRCFile && mode < 0) {
    PutMessage("An MRC file holds signed 8-bit, 16-bit or floating-point values only");
    return false;
  }
  const TTiltSeriesGeometry tilts = TiltSeriesGeometryOf(record.startAngle, record.endAngle, record.stepAngle);

  // Kept for the end.
  const TVector keptZone = mZoneAxis;
  const std::int16_t keptSlicesPerCell = mSlicesPerCell, keptNumSlices = mNumSlices, keptNumFocus = mNumFocus;
  const std::int16_t keptPotentialSlices = mNumPotentialSlices, keptStored = mNumStoredReflections;
  const float keptFocusStart = mFocusStart, keptFocusEnd = mFocusEnd, keptFocusStep = mFocusStep;
  const float keptSliceThickness = mSliceThickness;
  const float keptCurrentFocus = mCurrentFocus;
  const std::vector<TPotentialAtom> keptAtoms = mSpecimen.atoms;

  const int sliceCount = std::max<int>(1, record.sliceCount);
  mNumPotentialSlices = record.useSliceCount ? std::int16_t(sliceCount) : std::int16_t(1);
  mSlicesPerCell = std::int16_t(sliceCount);
  mSliceThickness = float(mSpecimen.c / sliceCount);
  mNumSlices = std::int16_t(std::clamp(std::lround(double(mThicknessEnd) / mSliceThickness), 1L, 32767L));
  mFocusStart = mCurrentFocus = record.focusStart;
  mFocusStep = record.focusStep;
  mFocusEnd = record.focusEnd;
  if (mFocusEnd < mFocusStart && mFocusStep > 0) mFocusStep = -mFocusStep;
  if (mFocusEnd > mFocusStart && mFocusStep < 0) mFocusStep = -mFocusStep;
  mNumFocus = 1;
  if (record.focusSeries && kind == 4 && mFocusStep != 0)
    mNumFocus = std::int16_t(std::clamp(std::lround((mFocusEnd - mFocusStart) / mFocusStep) + 1, 1L, 32767L));
  mNumStoredReflections = 0;
  mGMax = mSpecimen.gMax;
  ChooseCalculationSize();

  auto rotate = [&](float degrees) {
    const int axis = record.rotationAxis ? 0 : 1;
    if (rotation) rotation(degrees, axis);
    else RotateSpecimenLayer(mSpecimen, degrees, axis);
  };

  bool ok = true;
  try {
    mPotential = std::make_unique<TArray>(mNx, mNy, kComplexArray);
    mPropagator = std::make_unique<TArray>(mNx, mNy, kComplexArray);
    mWave = std::make_unique<TArray>(mNx, mNy, kComplexArray);
    mImage = std::make_unique<TArray>(mNx, mNy, kComplexArray);
  } catch (const TOutOfMemory&) {
    PutMessage("Out of Memory");
    ok = false;
  }
  if (ok) CalculatePropagator();
  const double cellA = mSpecimen.a * std::sin(mSpecimen.beta), cellB = mSpecimen.b * std::sin(mSpecimen.alpha);
  if (ok) mPhasePlateTransfer = PhasePlateTransfer();
  gThisImageNumber = 1;
  gNumImagesToCalculate = std::int32_t(tilts.count);
  result.stackName = TiltSeriesStackName(kind);

  std::unique_ptr<TTiltSeriesMRCWriter> writer;
  if (ok && record.oneMRCFile) {
    result.mrcFile = mFolder / (record.fileBase + ".mrc");
    writer = std::make_unique<TTiltSeriesMRCWriter>(result.mrcFile, mode);
    ok = writer->Open(mNx, mNy, float(cellA), float(cellB), float(mSpecimen.c));
  }
  std::int32_t fileNumber = record.firstFileNumber;
  auto output = [&](std::unique_ptr<TArray> image) -> bool {
    FlipRows(*image);
    ++gThisImageNumber;
    if (writer) return writer->Append(*image);
    // Each image also goes to a raw binary file of its own, "<base><number>.bin" beside the
    // structure file.
    const std::filesystem::path file = mFolder / (record.fileBase + std::to_string(fileNumber++) + ".bin");
    if (!ExportTiltSeriesImage(*image, file, TiltSeriesFileType(kind, record.outputDataType), float(cellA), float(cellB)))
      return false;
    result.files.push_back(file);
    result.images.push_back(std::move(image));
    return true;
  };
  auto potentialOfCell = [&](TArray& target, int slice, int slices) -> bool {
    TPotentialRequest request;
    request.slabCount = std::max(1, slices);
    request.slab = std::clamp(slice, 0, request.slabCount - 1);
    return CalculateProjectedPotential(target, mSpecimen.potentialCell, mSpecimen.atoms, mSpecimen.scatteringFactors,
                                       request);
  };
  if (ok) rotate(-record.startAngle);
  for (long t = 0; ok && t < tilts.count; ++t) {
    ProcessEvents();
    if (runStop.stop_requested()) break;
    if (kind == 0) {
      if (!potentialOfCell(*mPotential, 0, 1)) break;
      auto image = std::make_unique<TArray>(*mPotential);
      image->ConvertToFloat();
      ok = output(std::move(image));
    } else {
      // The series' potentials go into a work file of their own.
      if (!OpenWorkFile(mPotentialFile, "_tilt.pout", FileCode::kWrite, true)) {
        PutMessage("Error opening the potential file");
        break;
      }
      for (int i = 0; ok && i < mNumPotentialSlices; ++i)
        ok = potentialOfCell(*mPotential, i, mNumPotentialSlices) && StorePotential();
      ClosePotentialFile();
      if (!ok) break;
      if (!OpenWorkFile(mPotentialFile, "_tilt.pout", FileCode::kRead, true)) {
        PutMessage("Error opening the potential file for reading");
        break;
      }
      *mWave = 1.0f;
      for (int s = 0; ok && s < mNumSlices; ++s) {
        mCurrentSlice = std::int16_t(s);
        ProcessEvents();
        if (runStop.stop_requested()) {
          ok = false;
          break;
        }
        if (s == 0 || mNumPotentialSlices > 1) {
          if (!LoadPotential(s % mNumPotentialSlices)) {
            PutMessage("Error reading the potential file");
            ok = false;
            break;
          }
          CalculatePhaseGrating();
        }
        char text[64];
        std::snprintf(text, sizeof text, "MSLICE: slice #%d of %d", s + 1, int(mNumSlices));
        WriteStatus(text);
        ok = MultisliceStep(*mWave, *mPotential, *mPropagator);
      }
      ClosePotentialFile();
      if (!ok) break;
      if (kind <= 3) {
        auto image = std::make_unique<TArray>(*mWave);
        if (kind == 2) {
          image->Modulus();
          if (record.scale != 1) *image *= record.scale;
          if (record.offset != 0) *image += record.offset;
        } else if (kind == 3) {
          image->Phase(gExitWavePhaseScaleZeroToTwoPi);
        }
        ok = output(std::move(image));
      } else {
        mWave->FFT();
        if (!SetImageReflections()) break;
        for (int d = 0; ok && d < mNumFocus; ++d) {
          mCurrentFocus = mFocusStart + float(d) * mFocusStep;
          WriteStatus("Calculating Image...");
          ProcessEvents();
          if (runStop.stop_requested()) {
            ok = false;
            break;
          }
          ApplyLens(false);
          mImage->IFFT(true, false);
          auto image = std::make_unique<TArray>(*mImage);
          image->ConvertToFloat();
          mImage->MakeComplex();
          if (record.scale != 1) *image *= record.scale;
          if (record.offset != 0) *image += record.offset;
          ok = output(std::move(image));
        }
      }
    }
    if (ok) rotate(-tilts.step);
  }
  if (writer) {
    result.sectionsWritten = writer->Sections();
    if (!writer->Finish()) ok = false;
    if (result.sectionsWritten == 0) {
      // A stack of no sections is no MRC file.
      std::error_code error;
      std::filesystem::remove(result.mrcFile, error);
      result.mrcFile.clear();
    }
  } else {
    result.sectionsWritten = long(result.images.size());
  }
  const bool aborted = runStop.stop_requested();
  FreeWorkArrays();
  mZoneAxis = keptZone;
  mCurrentZoneAxis = keptZone;
  mNumFocus = keptNumFocus, mFocusStart = keptFocusStart, mFocusEnd = keptFocusEnd, mFocusStep = keptFocusStep;
  mSlicesPerCell = keptSlicesPerCell, mSliceThickness = keptSliceThickness, mNumSlices = keptNumSlices;
  mNumPotentialSlices = keptPotentialSlices;
  mNumStoredReflections = keptStored;
  mCurrentFocus = keptCurrentFocus;
  if (!rotation) mSpecimen.atoms = keptAtoms;  // the series tilted a copy of the layer
  WriteStatus("IDLE");
  ReportTiltSeriesFiles(result);
  return ok && !aborted;
}
