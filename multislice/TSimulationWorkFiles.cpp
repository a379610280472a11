// Work files: opening, headers, storing and loading records, the loaders of results as arrays,
// the external incident wave, print files and the stored beam amplitudes.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/FileSaving.h"
#include "app/UserMessages.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "numeric/TMatrix.h"
#include "multislice/StoredAmplitudesFile.h"
#include "multislice/TSimulation.h"
#include "platform/FileReplace.h"
#include "platform/WholeFile.h"

namespace {

// A short read counts as failure, though the buffer may already hold part of the data.
bool ReadBytes(std::FILE* f, void* data, std::size_t n) { return std::fread(data, 1, n, f) == n; }

void SayNotWritten(const std::filesystem::path& file, const std::string& why) {
  PutMessage("Error writing the file " + file.filename().string() + ": " + why);
}

// A real value takes 4 bytes and a complex one 8, so a 256 by 256 record is 262144 or 524288
// bytes. Widening before the product keeps it out of narrower arithmetic.
std::size_t RecordBytes(long nx, long ny, bool complex) {
  return static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny) * (complex ? 8 : 4);
}

// Writes at the stream's current position, so records lie in the file in the order of the store
// calls, and that order is the index n used when loading.
bool WriteArrayRecord(TWorkFileStream& stream, const TArray* a) {
  if (!stream.IsOpen() || !a) return false;
  return stream.Write(a->mData, static_cast<std::size_t>(a->FloatCount()) * sizeof(float));
}

// Whether the file holds a header that fits `current` (or none) and at least `records` records
// after it. Nothing is said: a file that does not fit is simply not a stored result.
bool HoldsWorkFileRecords(const std::filesystem::path& file, const TWorkFileHeader& current, std::uint64_t records) {
  std::error_code error;
  const std::uintmax_t length = std::filesystem::file_size(file, error);
  if (error) return false;
  std::FILE* stream = platform::OpenRegularFileStream(file);
  if (stream == nullptr) return false;
  std::uint8_t bytes[kWorkFileHeaderBytes];
  const std::size_t got = std::fread(bytes, 1, sizeof bytes, stream);
  std::fclose(stream);
  TWorkFileHeader header;
  std::string message;
  const WorkFileHeaderKind kind =
      CheckWorkFileHeader(ParseWorkFileHeader({bytes, got}, header), header, current, message);
  if (kind == WorkFileHeaderKind::kHeaderMismatch) return false;
  // A file without a header cannot say whether it is complex, so the expected kind decides the
  // record size.
  const bool complex = kind == WorkFileHeaderKind::kNoHeader ? current.complex : header.complex;
  const std::uint64_t record = RecordBytes(current.nx, current.ny, complex);
  // A longer file is accepted. Three real 256 by 256 records need 786432 bytes after the header;
  // the test on record keeps an empty grid from matching any file.
  return record > 0 && length >= WorkFileHeaderLength(kind) + records * record;
}

}  // namespace

// A failed write to a file being created reports the error, closes the stream and forgets the
// target. Close then finds nothing open and returns true, so callers must keep the result of Write
// as well.
bool TWorkFileStream::Write(const void* data, std::size_t n) {
  if (!file) return false;
  // Cleared so that an error number left by an earlier call cannot pass for the reason of this
  // failure.
  errno = 0;
  // Flushing after each write brings out a full disk here, at the record concerned, rather than at
  // closing.
  if (std::fwrite(data, 1, n, file) == n && std::fflush(file) == 0) return true;
  if (writing.empty()) return false;
  std::string why;
  platform::CommitReplacementFile(file, false, writing, &why);
  file = nullptr;
  SayNotWritten(writing, why);
  writing.clear();
  return false;
}

// Both members are emptied before anything else, so a second call does nothing and returns true.
// For a file being written, success is known only once this has returned.
bool TWorkFileStream::Close() {
  std::FILE* stream = std::exchange(file, nullptr);
  const std::filesystem::path target = std::exchange(writing, {});
  if (!stream) return true;
  // Only OpenWorkFile's write branch sets a target; without one the stream was opened for reading
  // and has nothing to commit.
  if (target.empty()) {
    std::fclose(stream);
    return true;
  }
  std::string why;
  if (platform::CommitReplacementFile(stream, true, target, &why)) return true;
  SayNotWritten(target, why);
  return false;
}

// Folder and base name together fix the paths of the work files. Only the last extension is
// removed, so "gold.v2.cell" gives "gold.v2", and the rest is cut to 63 bytes.
void TSimulation::SetFileSpec(const std::filesystem::path& structureFile) {
  mFolder = structureFile.parent_path();
  std::string name = structureFile.filename().string();
  const auto dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  if (name.size() > 63) name.resize(63);
  mBaseName = name;
}

std::filesystem::path TSimulation::WorkFilePath(const char* suffix) const { return mFolder / (mBaseName + suffix); }

// Used both to write headers and to check them, so the two sides round alike; a zone component of
// 1.9 becomes 1 in both. The g-max comes from the specimen, so a temporary change of mGMax does
// not affect the match.
TWorkFileHeader TSimulation::CurrentHeader(bool complex) const {
  TWorkFileHeader h;
  h.zone[0] = static_cast<std::int16_t>(std::trunc(mZoneAxis.x));
  h.zone[1] = static_cast<std::int16_t>(std::trunc(mZoneAxis.y));
  h.zone[2] = static_cast<std::int16_t>(std::trunc(mZoneAxis.z));
  h.nx = static_cast<std::int16_t>(mNx);
  h.ny = static_cast<std::int16_t>(mNy);
  h.complex = complex;
  h.a = static_cast<float>(mSpecimen.a);
  h.b = static_cast<float>(mSpecimen.b);
  h.gamma = static_cast<float>(mSpecimen.GammaDegrees());
  h.gMax = mSpecimen.gMax;
  return h;
}

bool TSimulation::WriteHeaderInfo(TWorkFileStream& stream, bool complex) {
  const auto bytes = EncodeWorkFileHeader(CurrentHeader(complex));
  return stream.Write(bytes.data(), bytes.size());
}

// On return, complex is the header's own flag if a matching header was found, and otherwise the
// default passed in. A mismatch is reported to the user here, so callers need only give up.
WorkFileHeaderKind TSimulation::ReadHeaderInfo(std::FILE* stream, bool defaultComplex, bool& complex) {
  std::uint8_t bytes[kWorkFileHeaderBytes];
  const std::size_t got = std::fread(bytes, 1, sizeof bytes, stream);
  TWorkFileHeader file;
  WorkFileHeaderKind kind = ParseWorkFileHeader({bytes, got}, file);
  complex = defaultComplex;
  std::string message;
  kind = CheckWorkFileHeader(kind, file, CurrentHeader(defaultComplex), message);
  if (kind == WorkFileHeaderKind::kHeaderMismatch)
    PutMessage(message);
  else if (kind != WorkFileHeaderKind::kNoHeader)
    complex = file.complex;
  return kind;
}

// Clears the state bit of each result whose work file is missing, does not match or is too short,
// and leaves the other bits alone. A potential that is not kept in a work file is not checked.
std::int16_t TSimulation::StoredResultsState(std::int16_t state, bool potentialInWorkFile) const {
  struct TStoredKind {
    std::int16_t bit;
    const char* suffix;
    bool complex;
    std::uint64_t records;
  };
  const auto thicknesses = static_cast<std::uint64_t>(std::max<int>(1, mNumThickness));
  // With 3 thicknesses and 4 focus values, the exit waves need 3 records and the images and
  // image-plane waves 12 each. A count of zero is taken as one.
  const std::uint64_t images = thicknesses * static_cast<std::uint64_t>(std::max<int>(1, mNumFocus));
  const TStoredKind kinds[] = {{calcstate::kPotential, ".pout", true, 1},
                               {calcstate::kExitWaves, ".mout", true, thicknesses},
                               {calcstate::kImages, ".iout", false, images},
                               {calcstate::kImagePlaneWaves, ".hout", true, images}};
  for (const TStoredKind& kind : kinds) {
    if (!(state & kind.bit) || (kind.bit == calcstate::kPotential && !potentialInWorkFile)) continue;
    if (!HoldsWorkFileRecords(WorkFilePath(kind.suffix), CurrentHeader(kind.complex), kind.records))
      state = calcstate::Cleared(state, kind.bit);
  }
  return state;
}

bool TSimulation::OpenWorkFile(TWorkFileStream& stream, const char* suffix, FileCode code, bool complex) {
  // Closing first finishes whatever the stream was still writing before its members are reused.
  stream.Close();
  const auto path = WorkFilePath(suffix);
  if (code == FileCode::kWrite) {
    std::string why;
    stream.file = platform::OpenReplacementFile(path, "wb", &why);
    if (!stream.file) {
      PutMessage("Error creating the file " + path.filename().string() + ": " + why);
      return false;
    }
    // Setting the target makes the stream count as one being written: from here on a failed Write
    // abandons it and Close commits it.
    stream.writing = path;
    stream.complex = complex;
    stream.headerKind = WorkFileHeaderKind::kCurrentHeader;
    // The header must be the first thing written, since the loaders work out record offsets from
    // its length.
    return WriteHeaderInfo(stream, complex);
  }
  if (code != FileCode::kRead) return false;
  stream.file = platform::OpenRegularFileStream(path);
  // A file that cannot be opened is left to the caller without a message, unlike a header that
  // does not match.
  if (!stream.file) return false;
  stream.headerKind = ReadHeaderInfo(stream.file, complex, stream.complex);
  // A file made for another zone, size, cell or g-max is refused: its records would be read as
  // if they belonged to this simulation.
  if (stream.headerKind == WorkFileHeaderKind::kHeaderMismatch) {
    stream.Close();
    return false;
  }
  return true;
}

// Writing is always complex, but a headerless file opened for reading is taken as real.
bool TSimulation::OpenPotentialFile(FileCode code) { return OpenWorkFile(mPotentialFile, ".pout", code, code == FileCode::kWrite); }
bool TSimulation::OpenExitWaveFunctionFile(FileCode code) { return OpenWorkFile(mExitWaveFile, ".mout", code, true); }
bool TSimulation::OpenImageFile(FileCode code) { return OpenWorkFile(mImageFile, ".iout", code, false); }
bool TSimulation::OpenImagePlaneXWFFile(FileCode code) { return OpenWorkFile(mImagePlaneWaveFile, ".hout", code, true); }

bool TSimulation::ClosePotentialFile() { return mPotentialFile.Close(); }
bool TSimulation::CloseExitWaveFunctionFile() { return mExitWaveFile.Close(); }
bool TSimulation::CloseImageFile() { return mImageFile.Close(); }
bool TSimulation::CloseImagePlaneXWFFile() { return mImagePlaneWaveFile.Close(); }

bool TSimulation::StorePotential() { return WriteArrayRecord(mPotentialFile, mPotential.get()); }
bool TSimulation::StoreExitWaveFunction() { return WriteArrayRecord(mExitWaveFile, mWave.get()); }
bool TSimulation::StoreImage() { return WriteArrayRecord(mImageFile, mImage.get()); }
// Writes mImage, not mWave, so call it while mImage holds the complex image-plane wave; a real
// array would give half the record size that the file's header promises.
bool TSimulation::StoreImagePlaneXWF() { return WriteArrayRecord(mImagePlaneWaveFile, mImage.get()); }

// The caller's array itself becomes complex and stays so. The file is made anew with this single
// record.
bool TSimulation::StorePotential(TArray* a) {
  if (!a) return false;
  a->MakeComplex();
  if (!OpenPotentialFile(FileCode::kWrite)) return false;
  const bool ok = WriteArrayRecord(mPotentialFile, a);
  // Close comes first in the expression so that the file is closed even when the write failed.
  return ClosePotentialFile() && ok;
}

bool TSimulation::StoreExitWaveFunction(TArray* a) {
  // A real array is refused here, not converted as the potential is.
  if (!a || !a->mIsComplex) return false;
  if (!OpenExitWaveFunctionFile(FileCode::kWrite)) return false;
  const bool ok = WriteArrayRecord(mExitWaveFile, a);
  return CloseExitWaveFunctionFile() && ok;
}

// Finds record n by its offset, so the stream's position beforehand does not matter, but the
// target must have the grid size of the file. In a real 256 by 256 file, record 2 starts 524288
// bytes after the header. A negative n reads record 0.
bool TSimulation::ReadRecord(TWorkFileStream& stream, int n, TArray& target, bool recordComplex) {
  if (!stream.IsOpen()) return false;
  const std::size_t record = RecordBytes(target.mWidth, target.mHeight, recordComplex);
  const long long offset = static_cast<long long>(WorkFileHeaderLength(stream.headerKind)) +
                           static_cast<long long>(std::max(n, 0)) * static_cast<long long>(record);
  if (fseeko(stream.file, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
  if (recordComplex == target.mIsComplex) {
    if (!ReadBytes(stream.file, target.mData, record)) return false;
  } else if (!recordComplex) {
    // Real values going into a complex array are read aside and then spread out with zero
    // imaginary parts. The opposite case, a complex record into a real array, is refused.
    std::vector<float> values(static_cast<std::size_t>(target.mCount));
    if (!ReadBytes(stream.file, values.data(), record)) return false;
    for (long i = 0; i < target.mCount; ++i) {
      target.mData[2 * i] = values[std::size_t(i)];
      target.mData[2 * i + 1] = 0;
    }
  } else {
    return false;
  }
  // The data have changed, so statistics worked out for the old contents no longer hold.
  target.ResetStatistics();
  return true;
}

// These loaders need the matching file to be open and the array to be allocated already; the
// record kind comes from the open stream.
bool TSimulation::LoadPotential(int n) { return mPotential && ReadRecord(mPotentialFile, n, *mPotential, mPotentialFile.complex); }
bool TSimulation::LoadExitWaveFunction(int n) { return mWave && ReadRecord(mExitWaveFile, n, *mWave, mExitWaveFile.complex); }
bool TSimulation::LoadImage(int n) { return mImage && ReadRecord(mImageFile, n, *mImage, mImageFile.complex); }

// Works on a stream of its own, so the simulation's open work files are not disturbed. Failure to
// open, allocate or read gives null.
std::unique_ptr<TArray> TSimulation::LoadRecordArray(const char* suffix, bool defaultComplex, int n, bool measureHeaderless) {
  TWorkFileStream stream;
  if (!OpenWorkFile(stream, suffix, FileCode::kRead, defaultComplex)) return nullptr;
  if (measureHeaderless && stream.headerKind == WorkFileHeaderKind::kNoHeader) {
    std::error_code error;
    const auto length = std::filesystem::file_size(WorkFilePath(suffix), error);
    // With measureHeaderless, the length decides: on a 256 by 256 grid a headerless file of
    // exactly 524288 bytes is one complex record, and any other length is read as real.
    stream.complex = !error && length == RecordBytes(mNx, mNy, true);
  }
  std::unique_ptr<TArray> array;
  try {
    // The array takes the kind of the record, so ReadRecord needs no conversion.
    array = std::make_unique<TArray>(mNx, mNy, stream.complex ? kComplexArray : kRealArray);
  } catch (const TOutOfMemory&) {
    stream.Close();
    return nullptr;
  }
  const bool ok = ReadRecord(stream, n, *array, stream.complex);
  stream.Close();
  if (!ok) return nullptr;
  return array;
}

std::unique_ptr<TArray> TSimulation::ImageLoadPotential(int n, DataSpace space) {
  auto a = LoadRecordArray(".pout", false, n, true);
  if (a && space == DataSpace::kFourierSpace) a->FFT();
  return a;
}

std::unique_ptr<TArray> TSimulation::ImageLoadImage(int n, DataSpace space) {
  auto a = LoadRecordArray(".iout", false, n, false);
  if (a && a->mIsComplex) a->ConvertToFloat();
  if (a && space == DataSpace::kFourierSpace) a->FFT();
  return a;
}

namespace {

// Passes null through, so a failed load can be wrapped directly and tested afterwards.
std::unique_ptr<TArray> AsComplex(std::unique_ptr<TArray> a) {
  if (a) a->MakeComplex();
  return a;
}

}  // namespace

std::unique_ptr<TArray> TSimulation::ImageLoadImagePlaneXWF(int n, DisplayObjectType kind, DataSpace space) {
  auto a = AsComplex(LoadRecordArray(".hout", true, n, false));
  if (!a) return a;
  switch (kind) {
    case DisplayObjectType::kDisplayImageWaveComplex: break;
    case DisplayObjectType::kDisplayImageWaveIntensity: a->Intensity(false); break;
    case DisplayObjectType::kDisplayImageWaveAmplitude: a->Modulus(false); break;
    case DisplayObjectType::kDisplayImageWavePhase: a->Phase(false); break;
    // Any other kind returns the complex wave as loaded, without a transform even if Fourier space
    // was asked for.
    default: return a;
  }
  if (space == DataSpace::kFourierSpace) a->FFT();
  return a;
}

std::unique_ptr<TArray> TSimulation::ImageLoadExitWaveFunction(int n, DisplayObjectType kind, DataSpace space) {
  auto a = AsComplex(LoadRecordArray(".mout", true, n, false));
  if (!a) return a;
  const bool real = space == DataSpace::kRealSpace;
  // No limiting is done when the chosen resolution equals mGMax.
  const bool bandLimit = gExitWFResolutionLimited && mGMax != gExitWFResolution;
  // The cut is made on the Fourier coefficients, so the wave goes there and back and ends in real
  // space, as the cases below expect.
  const auto limit = [&] {
    if (!bandLimit) return;
    a->FFT();
    LimitResolution(*a, Metric(), gExitWFResolution);
    a->IFFT(true, true);
  };
  switch (kind) {
    case DisplayObjectType::kDisplayExitWaveComplex:
      // The complex wave is limited for both spaces. The other kinds are limited only for
      // real-space display, and before the intensity, modulus or phase is taken, because the cut
      // has to act on the wave itself.
      limit();
      if (!real) a->FFT();
      break;
    case DisplayObjectType::kDisplayExitWaveIntensity:
      if (real) limit();
      a->Intensity(false);
      if (!real) a->FFT();
      break;
    case DisplayObjectType::kDisplayExitWaveAmplitude:
      if (real) limit();
      a->Modulus(false);
      if (!real) a->FFT();
      break;
    case DisplayObjectType::kDisplayExitWavePhase:
      if (real) limit();
      // The zero to 2π scale is applied only in real space; the phase that goes on to a transform
      // does not use it.
      a->Phase(real && gExitWavePhaseScaleZeroToTwoPi);
      if (!real) a->FFT();
      break;
    default:
      break;
  }
  return a;
}

// mWave must already be allocated at the current grid size, since its float count sets how much is
// read and it receives the values directly.
bool TSimulation::LoadExternalWaveFunction(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  std::FILE* f = platform::OpenRegularFileStream(file);
  if (!f) {
    PutMessage("Failed to open the file " + name);
    return false;
  }
  // The header and exactly the bytes the wave takes after it; a longer file is not read further.
  const std::size_t want = kWorkFileHeaderBytes + static_cast<std::size_t>(mWave->FloatCount()) * sizeof(float);
  std::vector<std::uint8_t> bytes(want);
  // Shrinks the buffer to what was really read, so a short file reaches ReadExternalWave with its
  // true length.
  bytes.resize(std::fread(bytes.data(), 1, want, f));
  std::fclose(f);
  std::string message;
  if (!ReadExternalWave(bytes, CurrentHeader(true), mLayered, {mWave->mData, std::size_t(mWave->FloatCount())}, message)) {
    PutMessage(message.empty() ? "Failed to read the file " + name : message);
    return false;
  }
  mWave->ResetStatistics();
  return true;
}

// ---- Print files ------------------------------------------------------------------------------

namespace {

// The file the open print file stands for until it is closed.
std::filesystem::path gPrintFilePath;

std::string PrintFileFailure(const char* what) {
  return std::string(what) + gPrintFilePath.filename().string();
}

void OpenNamedPrintFile(const std::filesystem::path& path) {
  // The open file must be finished before the path changes, because closing it uses gPrintFilePath
  // both as its destination and in its message.
  TSimulation::ClosePrintFile();
  gPrintFilePath = path;
  std::string failure = PrintFileFailure("Error creating the file ");
  // A long name only adds a hint to the failure text; opening is still tried.
  if (path.filename().string().size() >= 32) failure += " Filename too long (Max 32 chars)";
  gPrintFile = OpenSavedStream(path, "wb", failure);
}

}  // namespace

void TSimulation::OpenPotentialPrintFile() { OpenNamedPrintFile(WorkFilePath(".p_prnt")); }
void TSimulation::OpenMultiSlicePrintFile() { OpenNamedPrintFile(WorkFilePath(".m_prnt")); }
void TSimulation::OpenImagePrintFile() { OpenNamedPrintFile(WorkFilePath(".i_prnt")); }

// There is one global print file, so opening another ends the current one. Clearing the pointer
// makes a repeated call harmless.
void TSimulation::ClosePrintFile() {
  if (gPrintFile) FinishSavedStream(gPrintFile, gPrintFilePath, PrintFileFailure("Error writing the file "));
  gPrintFile = nullptr;
}

// ---- Stored amplitudes ------------------------------------------------------------------------

void TSimulation::StoreAmplitudesAndPhases() {
  const int s = mCurrentSlice;
  const long r = mNumStoredReflections;
  if (!mWave || r == 0 || s < 0 || s >= mNumSlices) return;
  // Holds one row of r reflections per slice and is made again when the product of the two counts
  // changes.
  if (!mStoredAmplitudes || mStoredAmplitudes->mCount != r * mNumSlices)
    mStoredAmplitudes = std::make_unique<TArray>(r * mNumSlices, kComplexArray);
  // Taken from the wave's first coefficient at slice 0 and kept for the later slices, so slice 0
  // must be stored before them.
  if (s == 0) mPhi0 = std::atan2(mWave->mData[1], mWave->mData[0]);
  // Multiplying by exp(-i alpha) takes out a phase of mPhi0 per slice passed. With mPhi0 = 0.1,
  // the third slice (s = 2) is turned back by 0.3.
  const double alpha = (s + 1) * double(mPhi0), c = std::cos(alpha), d = std::sin(alpha);
  TMatrix inverse;
  InvertMatrix(mSpecimen.indexMatrix, inverse);
  for (long i = 0; i < r; ++i) {
    // The stored reflections are converted through the inverse index matrix into the indices of
    // the calculation grid.
    const TVector hkl = inverse * mStoredReflections[std::size_t(i)];
    // The remainder keeps the sign of a negative index, so the size is added below: -3 on a grid
    // of 128 becomes 125.
    long h = numeric::near(hkl.x) % mNx, k = numeric::near(hkl.y) % mNy;
    if (h < 0) h += mNx;
    if (k < 0) k += mNy;
    const float re = *mWave->GetRealHK(h, k), im = *mWave->GetImagHK(h, k);
    const double x = c * re + d * im, y = -d * re + c * im;
    // Each entry is a pair, amplitude then phase in units of π. With 5 reflections, slice 2 and
    // reflection 1 start at float 22.
    float* out = mStoredAmplitudes->mData + 2 * (long(s) * r + i);
    out[0] = std::sqrt(re * re + im * im);
    out[1] = x == 0 ? 0.5f : static_cast<float>(std::atan2(y, x) / std::numbers::pi);
  }
}

void TSimulation::WriteStoredAmplitudes() {
  if (!mStoredAmplitudes) return;
  TStoredAmplitudes record;
  record.title = mBaseName;
  record.a = float(mSpecimen.a), record.b = float(mSpecimen.b), record.c = float(mSpecimen.c);
  record.nx = static_cast<std::int16_t>(mNx), record.ny = static_cast<std::int16_t>(mNy);
  record.voltage = mMicroscope.voltage;
  record.sliceThickness = mSliceThickness;
  record.gMax = mGMax;
  // The values follow the order of mStoredReflections, so this list must have the same order and
  // length for each value to belong to its reflection.
  for (const auto& hkl : mSpecimen.storedReflections) record.reflections.push_back(hkl);
  record.slices = mNumSlices;
  record.values.assign(mStoredAmplitudes->mData, mStoredAmplitudes->mData + mStoredAmplitudes->FloatCount());
  record.thicknesses.assign(std::size_t(mNumSlices), mSliceThickness);
  const auto path = WorkFilePath(".aout");
  WriteStoredAmplitudesFile(path, record);
  // Dropping the array makes a second call do nothing; the next stored slice allocates a new one.
  mStoredAmplitudes.reset();
}
