// Image stacks: in memory and on disk, read from and saved as MRC files, and the per-image
// operations with their output files.

#include "image/TImageStack.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "image/TKeptImage.h"
#include "image/TStackImage.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/Rect.h"
#include "numeric/TArray3D.h"
#include "platform/FileReplace.h"
#include "platform/TInputFile.h"
#include "app/StopRequests.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>

#include <unistd.h>

namespace {

// Running whole-data statistics of the images written to a file.
struct StackStatistics {
  // Sums are kept in double because float pixels of a whole stack add up here. Real data use sum,
  // lo and hi; complex data use sumRe and sumIm. Both share squares, and count holds pixels, so a
  // complex pixel counts once.
  double sum = 0, sumRe = 0, sumIm = 0, squares = 0;
  float lo = 0, hi = 0;
  std::size_t count = 0;
  bool complex = false;
  void Add(const float* v, std::size_t elements) {
    // For complex pixels squares collects the squared modulus: 3 + 4i adds 3 to sumRe, 4 to sumIm
    // and 25 to squares. No extremes are gathered.
    if (complex) {
      for (std::size_t i = 0; i < elements; ++i) {
        sumRe += v[2 * i];
        sumIm += v[2 * i + 1];
        squares += double(v[2 * i]) * v[2 * i] + double(v[2 * i + 1]) * v[2 * i + 1];
      }
      count += elements;
      return;
    }
    if (elements == 0) return;
    // The first value seeds the extremes. Starting from 0 would give a stack with values 5 to 9 a
    // false minimum of 0.
    if (count == 0) lo = hi = v[0];
    // Four independent partial sums and extremes, so the passes do not wait on one another.
    double s[4] = {0, 0, 0, 0}, q[4] = {0, 0, 0, 0};
    // The extremes start from the running values, so earlier images stay included when the four
    // are merged below. The sums start at 0 because they are added to the running totals.
    float l[4] = {lo, lo, lo, lo}, h[4] = {hi, hi, hi, hi};
    std::size_t i = 0;
    for (; i + 4 <= elements; i += 4)
      for (int j = 0; j < 4; ++j) {
        const float x = v[i + static_cast<std::size_t>(j)];
        s[j] += x;
        q[j] += double(x) * x;
        l[j] = x < l[j] ? x : l[j];
        h[j] = x > h[j] ? x : h[j];
      }
    // The last elements, fewer than four, go into the first partial results: of 10 values, 0 to 7
    // pass through the loop above and 8 and 9 through this one.
    for (; i < elements; ++i) {
      s[0] += v[i];
      q[0] += double(v[i]) * v[i];
      l[0] = v[i] < l[0] ? v[i] : l[0];
      h[0] = v[i] > h[0] ? v[i] : h[0];
    }
    sum += (s[0] + s[1]) + (s[2] + s[3]);
    squares += (q[0] + q[1]) + (q[2] + q[3]);
    lo = std::min(std::min(l[0], l[1]), std::min(l[2], l[3]));
    hi = std::max(std::max(h[0], h[1]), std::max(h[2], h[3]));
    count += elements;
  }
  void Into(TMRCFileHeader& h) const {
    // Set first, so that whatever is not filled in below stays marked as undetermined: every field
    // for an empty file, all but rms for complex data.
    h.SetUndeterminedStatistics();
    if (count == 0) return;
    const double n = static_cast<double>(count);
    if (complex) {
      const double re = sumRe / n, im = sumIm / n;
      h.rms = static_cast<float>(std::sqrt(std::max(0.0, squares / n - re * re - im * im)));
      return;
    }
    const double mean = sum / n;
    h.dmin = lo;
    h.dmax = hi;
    h.dmean = static_cast<float>(mean);
    // The rms is the deviation from the mean, taken as mean square less squared mean. Values 1 and
    // 3 give 5 − 4 = 1, so rms 1. Rounding can push the difference for a constant image slightly
    // below 0, which the maximum keeps out of the square root.
    h.rms = static_cast<float>(std::sqrt(std::max(0.0, squares / n - mean * mean)));
  }
};

std::size_t StackFloats(const TImage& image) { return static_cast<std::size_t>(image.mData->FloatCount()); }

// Writes images one by one to a temporary file for `target`, the header last. The bytes go
// straight to the file descriptor, each image in one piece (no stream buffer in between). They
// reach the disk in one flush before the rename (starting the write-back image by image, with
// sync_file_range, was slower).
class StackFileWriter {
public:
  explicit StackFileWriter(std::filesystem::path target) : mTarget(std::move(target)) {
    mFile = platform::OpenReplacementFile(mTarget, "wb", &mWhy);
    // A blank header holds the place at the start of the file, so the images follow at their final
    // offsets while the statistics are still being gathered. Finish writes the real header over
    // it.
    const std::array<std::uint8_t, TMRCFileHeader::kHeaderSize> blank{};
    mWritten = mFile != nullptr && WriteAll(blank.data(), blank.size());
  }
  // Why the file could not be written, once Add or Finish said so.
  const std::string& Why() const { return mWhy; }
  ~StackFileWriter() {
    // Reached with an open file only when Finish was not called, as after an exception: the
    // replacement is then given up and the target is not replaced.
    if (mFile != nullptr) platform::CommitReplacementFile(mFile, false, mTarget);
  }
  bool ok() const { return mWritten; }
  bool Add(const TImage& image) {
    // After one failed write nothing more is added, so a file with a gap cannot be completed. The
    // images must share one size and kind, since a single header describes them all and nothing
    // here compares them.
    if (!mWritten) return false;
    mStatistics.complex = image.mIsComplex;
    mStatistics.Add(image.mData->mData, static_cast<std::size_t>(image.mData->mCount));
    const std::size_t bytes = StackFloats(image) * sizeof(float);
    mWritten = WriteAll(image.mData->mData, bytes);
    return mWritten;
  }
  // Header, then the file in place. False, nothing left behind, when anything failed.
  bool Finish(TMRCFileHeader header, bool complete) {
    // The header is a copy, so filling in the statistics leaves the caller's own header alone.
    // Call this after the last Add.
    mStatistics.Into(header);
    const auto bytes = header.Encode();
    // pwrite puts the header at offset 0 whatever the current position, over the blank one. A
    // short write counts as a failure.
    const bool written = complete && mWritten && mFile != nullptr &&
                         pwrite(fileno(mFile), bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
    std::FILE* file = mFile;
    // Cleared before the commit so that the destructor does not commit the same file a second
    // time.
    mFile = nullptr;
    if (file == nullptr) return false;
    // A reason already noted by a failed open or write is kept; the commit may give its own only
    // when there is none.
    return platform::CommitReplacementFile(file, written, mTarget, mWhy.empty() ? &mWhy : nullptr);
  }

private:
  bool WriteAll(const void* data, std::size_t bytes) {
    const auto* p = static_cast<const char*>(data);
    const int fd = fileno(mFile);
    // write may take fewer bytes than asked for, so the rest is offered again from where it
    // stopped. A call interrupted by a signal is simply repeated.
    while (bytes > 0) {
      const ssize_t n = ::write(fd, p, bytes);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // A write that returns 0 sets no errno, so it is reported as a full disk. Treating it as
        // progress would make this loop run for ever.
        mWhy = platform::FileErrorReason(n < 0 ? errno : ENOSPC);
        return false;
      }
      p += n;
      bytes -= static_cast<std::size_t>(n);
    }
    return true;
  }
  std::filesystem::path mTarget;
  std::string mWhy;
  std::FILE* mFile = nullptr;
  // True once the blank header is written, and false for good after the first failure.
  bool mWritten = false;
  StackStatistics mStatistics;
};

// The working copy that a per-image operation changes in place of the reusable image of a
// file-backed stack: it takes over the reusable image's pixel block rather than copying it, and
// the reusable image gets the spare block of the same shape (its values are read again before
// anyone looks at them). Without a fitting spare block, a plain copy.
std::unique_ptr<TImage> StackWorkingCopy(TImage& reusable, std::unique_ptr<TArray>& spare) {
  const TArray& pixels = *reusable.mData;
  // A borrowed block is not the image's own to give away, and a spare of another shape could not
  // take the next image read from the file. On the first image there is no spare yet, so a plain
  // copy is made, whose block later becomes the spare.
  if (!spare || pixels.mBorrowed || spare->mWidth != pixels.mWidth || spare->mHeight != pixels.mHeight ||
      spare->mIsComplex != pixels.mIsComplex)
    return std::make_unique<TImage>(reusable);
  // The display pointer must not keep pointing at a block that is about to belong to the copy.
  if (reusable.mDisplayArray == reusable.mData.get()) reusable.mDisplayArray = nullptr;
  // An empty array stands in for the pixels, so the copy constructor below has all the other
  // settings to copy but no pixel values.
  std::unique_ptr<TArray> block = std::exchange(reusable.mData, std::make_unique<TArray>(0, 0, kRealArray));
  std::unique_ptr<TImage> copy;
  try {
    copy = std::make_unique<TImage>(reusable);  // all but the pixels, set aside
  } catch (...) {
    // The spare has not been moved yet, so giving the block back leaves both the reusable image
    // and the spare usable.
    reusable.mData = std::move(block);
    throw;
  }
  spare->mStorageMode = block->mStorageMode;
  reusable.mData = std::move(spare);
  copy->mData = std::move(block);
  return copy;
}

// Keeps the working copy's block as the next spare block when it still has the reusable
// image's shape.
void KeepStackWorkingBlock(TImage& copy, const TImage& reusable, std::unique_ptr<TArray>& spare) {
  // The operation may have changed the size or kind of the copy. Its block is then left to go with
  // the copy, and the next image falls back to a plain copy.
  const TArray& block = *copy.mData;
  const TArray& pixels = *reusable.mData;
  if (block.mBorrowed || block.mWidth != pixels.mWidth || block.mHeight != pixels.mHeight ||
      block.mIsComplex != pixels.mIsComplex)
    return;
  if (copy.mDisplayArray == copy.mData.get()) copy.mDisplayArray = nullptr;
  spare = std::exchange(copy.mData, std::make_unique<TArray>(0, 0, kRealArray));
}

// Every stack that exists, so that no writer replaces a file a file-backed stack reads.
std::mutex& LiveImageStacksMutex() {
  // Made on first use, so a stack constructed during static initialisation in another source file
  // still finds it ready.
  static std::mutex mutex;
  return mutex;
}
std::vector<const TImageStack*>& LiveImageStacks() {
  static std::vector<const TImageStack*> stacks;
  return stacks;
}

}  // namespace

TImageStack::TImageStack() {
  // The volume constructor delegates to this one, so its stacks are listed too.
  const std::lock_guard lock(LiveImageStacksMutex());
  LiveImageStacks().push_back(this);
}

TImageStack::TImageStack(const TImage3D& volume) : TImageStack() {
  for (long z = 0; z < volume.mDepth; ++z)
    if (auto image = volume.GetImage(z)) AddImage(std::move(image));
}

// The list holds plain pointers, so a stack has to be taken out before it is destroyed; otherwise
// IsReadByFileBackedStack would read through a dead pointer.
void TImageStack::ForgetLiveStack() {
  const std::lock_guard lock(LiveImageStacksMutex());
  std::erase(LiveImageStacks(), this);
}

bool TImageStack::IsReadByFileBackedStack(const std::filesystem::path& file) {
  const std::lock_guard lock(LiveImageStacksMutex());
  for (const TImageStack* stack : LiveImageStacks()) {
    if (!stack->mFileBacked || stack->mFilePath.empty()) continue;
    std::error_code ec;
    // Compares the files themselves and not the spelling of their paths, so a link to the same
    // file is found as well. With the error code, a target that does not exist yet counts as
    // different instead of throwing.
    if (std::filesystem::equivalent(file, stack->mFilePath, ec)) return true;
  }
  return false;
}

// True means the file may be written. Save and ForEachImage ask before they open their writer.
bool TImageStack::CheckNotReadByAStack(const std::filesystem::path& file) {
  if (!IsReadByFileBackedStack(file)) return true;
  PutMessage("A stack reads its images from " + file.filename().string() + ": save it under another name.");
  return false;
}

// Takes names, header and settings, but neither the images nor the file-backed state; CopyOf sets
// that itself when it needs it.
void TImageStack::TakeSettingsOf(const TImageStack& source) {
  mImageWidth = source.mImageWidth;
  mImageHeight = source.mImageHeight;
  mFileHeader = source.mFileHeader;
  mFileCalibration = source.mFileCalibration;
  mName = source.mName;
  mFilePath = source.mFilePath;
  mAngleStep = source.mAngleStep;
  mStackKind = source.mStackKind;
  mWavelength = source.mWavelength;
  mDefaultOutputFolder = source.mDefaultOutputFolder;
  mDisplayLogScale = source.mDisplayLogScale;
  mSurveyMode = source.mSurveyMode;
}

namespace {

// Copies of images first to last of the stack (the rectangle of each, when given), the name of
// each kept when whole images are copied. Empty, reported, when an image cannot be read or there
// is no memory for the copies.
std::optional<std::vector<std::unique_ptr<TImage>>> CopyStackImages(TImageStack& source, std::int32_t first,
                                                                    std::int32_t last, const numeric::Rect* r) {
  std::vector<std::unique_ptr<TImage>> copies;
  try {
    // An empty stack comes with last = −1, so the loop does not run and the result is an empty
    // list, which is not a failure.
    for (std::int32_t k = first; k <= last; ++k) {
      // A file-backed stack returns the same reusable image for every index, so each image must be
      // copied before the next one is fetched.
      const TImage* image = source.GetImage(k);
      if (image == nullptr) return std::nullopt;
      numeric::Rect box = r != nullptr ? *r : numeric::Rect{};
      copies.push_back(std::make_unique<TImage>(image, r != nullptr ? &box : nullptr));
      if (r == nullptr) copies.back()->mName = image->mName;
    }
  } catch (const TOutOfMemory&) {
    PutMessage("Out of Memory");
    return std::nullopt;
  }
  return copies;
}

}  // namespace

// A whole copy of a file-backed stack stays file-backed and copies no pixels. With a rectangle the
// result is always held in memory and takes none of the source's settings. Null when an image
// cannot be read or copied.
std::unique_ptr<TImageStack> TImageStack::CopyOf(TImageStack& source, const numeric::Rect* r) {
  source.TakeBackViewState();
  auto copy = std::make_unique<TImageStack>();
  if (r == nullptr) {
    copy->TakeSettingsOf(source);
    if (source.mFileBacked) {
      // Reads the same file into a reusable image of its own.
      copy->mFileBacked = true;
      copy->mImageCountInFile = source.mImageCountInFile;
      copy->mFilePositions = source.mFilePositions;
      if (copy->ImageCount() > 0 && !copy->SetCurrentPosition(0)) return nullptr;
      return copy;
    }
  }
  auto images = CopyStackImages(source, 0, source.ImageCount() - 1, r);
  // Copying has left the last image read in the reusable image of a file-backed source. This comes
  // before the check so that it also happens after a failure.
  source.ShowCurrentImageAgain();
  if (!images) return nullptr;
  for (auto& image : *images) copy->AddImage(std::move(image));
  copy->SetCurrentPosition(0);
  return copy;
}

TImageStack& TImageStack::operator=(TImageStack& other) {
  if (this == &other) return *this;
  other.TakeBackViewState();
  // All copies exist before anything of this stack is removed, so a failed read or allocation
  // leaves it unchanged. The result is held in memory even when the other stack is file-backed.
  auto images = CopyStackImages(other, 0, other.ImageCount() - 1, nullptr);
  other.ShowCurrentImageAgain();
  if (!images) return *this;
  if (mView != nullptr) {
    // The view lets go of the pixels it borrows before the images go: a copy of its own until it
    // shows a new image.
    if (mView->mDisplayArray == mView->mData.get()) mView->mDisplayArray = nullptr;
    mView->mData = std::make_unique<TArray>(*mView->mData);
    mView->mShown = nullptr;
  }
  RemoveAllObjects();
  mFileBacked = false;
  mImageCountInFile = 0;
  mFilePositions.clear();
  mCurrentImage = nullptr;
  mCurrentPosition = 0;
  mName.clear();
  if (!images->empty()) {
    mImageWidth = static_cast<std::int32_t>(images->front()->mData->mWidth);
    mImageHeight = static_cast<std::int32_t>(images->front()->mData->mHeight);
  }
  for (auto& image : *images) AddImage(std::move(image));
  mCurrentImage = GetImage(0);
  if (mView != nullptr && mCurrentImage != nullptr) mView->ShowStackImage();
  return *this;
}

// The list of a file-backed stack holds just its reusable image, so Count() would not give the
// number of images in the file.
std::int32_t TImageStack::ImageCount() const { return mFileBacked ? mImageCountInFile : Count(); }

bool TImageStack::AddImage(std::unique_ptr<TImage> image) {
  if (!image) return false;
  // The first image sets the size and kind for all later ones; an empty stack takes any. A refused
  // image is destroyed here, because the stack was given ownership.
  if (auto* first = Count() > 0 ? static_cast<TImage*>(GetObject(0)) : nullptr;
      first != nullptr && (first->mData->mWidth != image->mData->mWidth ||
                           first->mData->mHeight != image->mData->mHeight || first->mIsComplex != image->mIsComplex)) {
    PutMessage("Only images of the stack's size and kind can be added to it.");
    return false;
  }
  if (auto* stackImage = dynamic_cast<TStackImage*>(image.get())) {
    stackImage->LinkTo(this);
  } else {
    // A plain image gives way to a stack image of this stack holding its pixels.
    try {
      image = std::make_unique<TStackImage>(std::move(image), this);
    } catch (const TOutOfMemory&) {
      PutMessage("Out of Memory");
      return false;
    }
  }
  image->SetInfo("ImageStack Position " + std::to_string(mCurrentPosition + 1));
  image->mOwnedByList = true;
  // From here the list owns the image, which is why mOwnedByList is set just before the pointer is
  // released.
  AddObject(image.release());
  return true;
}

void TImageStack::TakeCalibration(TImage& image) const {
  // An image is a section: its x runs along the file's columns, its y along its rows, whichever
  // axes of the cell those are.
  const auto xs = mFileHeader.ColumnScale();
  const auto ys = mFileHeader.RowScale();
  // A calibration set for the file comes first, then the reciprocal scale of a transform, then the
  // cell in ångströms. If none applies, the image keeps the scales it has.
  if (mFileCalibration) {
    image.mXScale = mFileCalibration->xScale;
    image.mYScale = mFileCalibration->yScale;
    image.mCalibrationUnit = mFileCalibration->unit;
  } else if (const auto unit = mFileHeader.TransformUnit()) {
    // A transform over the real-space cell it belongs to: its pixel is 1 / that cell's extent; a
    // cell that gives no finite pixel is no calibration.
    const auto x = xs ? TMRCFileHeader::TransformScale(*xs, image.mWidth, *unit, mFileHeader.gamma) : std::nullopt;
    const auto y = ys ? TMRCFileHeader::TransformScale(*ys, image.mHeight, *unit, mFileHeader.gamma) : std::nullopt;
    if (x && y) {
      image.mXScale = *x;
      image.mYScale = *y;
      image.mCalibrationUnit = *unit;
    }
  } else if (xs && ys) {
    image.mXScale = *xs;
    image.mYScale = *ys;
    image.mCalibrationUnit = CalibrationUnit::kAngstrom;
  }
  image.UpdateCalibrationUnitString();
  // Angles outside 0 to 180 degrees are ignored. The reciprocal lattice has the supplementary
  // angle, so a cell of 120 degrees gives its transform 60.
  if (mFileHeader.gamma > 0.0f && mFileHeader.gamma < 180.0f)
    image.mGamma = mFileHeader.TransformUnit() ? 180.0f - mFileHeader.gamma : mFileHeader.gamma;
  if (const auto space = mFileHeader.ReciprocalSpace()) {
    // A transform comes back as the program makes them: in reciprocal space, shown on a log scale.
    image.mIsRealSpace = false;
    image.mLogDisplay = true;
    image.mInverseIsReal = image.mTransformOfReal = space->ofReal;
  }
}

void TImageStack::TakeStorageOrder(TImage& image) const {
  const auto space = mFileHeader.ReciprocalSpace();
  if (!space) return;
  // The values as the file holds them, then in Fourier order.
  image.mData->mStorageMode = space->fourierOrder ? kReciprocalSpaceStorage : kRealSpaceStorage;
  // The conversion goes by the mode set just above. In the reusable image that mode would
  // otherwise be left from the previous read, and newly read values would pass for already
  // converted ones.
  image.mData->ConvertToReciprocalSpaceStorage();
}

// The stack keeps ownership. For a file-backed stack the pointer is to the reusable image, whose
// pixels the next call overwrites; in memory each index has its own image. Null for an index out
// of range or, after a message, a failed read.
TImage* TImageStack::GetImage(std::int32_t index) {
  if (index < 0 || index >= ImageCount()) return nullptr;
  if (!mFileBacked) return static_cast<TImage*>(GetObject(index));
  std::string refusal;
  TImage* image = ReadFromFile(index, refusal);
  TellRefusal(refusal);
  return image;
}

// Puts the reason for a failure in refusal and shows nothing, so LoadMRC can hand it to its caller
// while GetImage shows it at once.
TImage* TImageStack::ReadFromFile(std::int32_t index, std::string& refusal) {
  const std::string fileName = std::filesystem::path(mFilePath).filename().string();
  platform::TInputFile file(mFilePath);
  if (!file.IsOpen()) {
    refusal = "Unable to open " + fileName;
    return nullptr;
  }
  if (mCurrentImage == nullptr) {
    auto image = std::make_unique<TStackImage>(
        this, mImageWidth, mImageHeight, mFileHeader.IsComplex() ? ImageDataType::kComplex32 : ImageDataType::kFloat32);
    TakeCalibration(*image);
    image->mName = mName;
    // The pointer stays valid after the move because AddImage keeps a TStackImage as it is; a
    // plain TImage would be replaced by a new object.
    mCurrentImage = image.get();
    AddImage(std::move(image));
  }
  if (mCurrentImage->mData->mWidth != mImageWidth || mCurrentImage->mData->mHeight != mImageHeight ||
      mCurrentImage->mData->mIsComplex != mFileHeader.IsComplex()) {
    // Something changed the reusable image's size or kind: give it the file's again.
    TStackImage fresh(static_cast<TImageStack*>(nullptr), mImageWidth, mImageHeight,
                      mFileHeader.IsComplex() ? ImageDataType::kComplex32 : ImageDataType::kFloat32);
    TakeCalibration(fresh);
    fresh.mName = mName;
    *mCurrentImage = fresh;
  }
  const std::size_t elements = static_cast<std::size_t>(mImageWidth) * static_cast<std::size_t>(mImageHeight);
  if (!ReadMRCValues(file, mFileHeader, mFilePositions[static_cast<std::size_t>(index)], elements,
                     mCurrentImage->mData->mData)) {
    refusal = file.Changed() ? platform::FileChangedMessage(mFilePath)
                             : "Image " + std::to_string(index + 1) + " of " + fileName + " could not be read.";
    return nullptr;
  }
  TakeStorageOrder(*mCurrentImage);
  // Any statistics still held belong to the image that was in this block before.
  mCurrentImage->mData->ResetStatistics();
  return mCurrentImage;
}

std::unique_ptr<TImageStack> TImageStack::ReadMRC(const std::filesystem::path& path, std::uint64_t fileBackedAbove) {
  return TellRefusal(LoadMRC(path, fileBackedAbove));
}

TReadOrRefusal<std::unique_ptr<TImageStack>> TImageStack::LoadMRC(const std::filesystem::path& path,
                                                               std::uint64_t fileBackedAbove) {
  using TRead = TReadOrRefusal<std::unique_ptr<TImageStack>>;
  auto stack = std::make_unique<TImageStack>();
  TMRCFileHeader& h = stack->mFileHeader;
  // Header and values from one opening, checked against the size the file had then.
  platform::TInputFile file(path);
  if (std::string refusal = h.Load(file); !refusal.empty()) return TRead::Refused(refusal);
  const std::uint64_t length = file.Size();
  stack->SetFilePath(path);
  stack->mImageWidth = h.nx;
  stack->mImageHeight = h.ny;
  if (h.IsSTEMData()) {
    stack->mStackKind = 8;
    // The length along z is shared out over the images: 120 over 60 images gives a step of 2, and
    // MakeHeader multiplies it back to 120.
    if (const auto zs = h.zlen > 0 && std::isfinite(h.zlen) ? std::optional(h.zlen / static_cast<float>(h.nz))
                                                             : std::nullopt)
      stack->mAngleStep = *zs;
    stack->mWavelength = h.STEMWavelength().value_or(0.0);
  }
  const std::uint64_t section = h.SectionBytes();
  // A file of exactly the limit is still loaded into memory; only a longer one is read image by
  // image.
  if (length > fileBackedAbove) {
    stack->mFileBacked = true;
    stack->mImageCountInFile = h.nz;
    stack->mFilePositions.resize(static_cast<std::size_t>(h.nz));
    // Offsets are computed in 64 bits, as they can pass 4 GB. With data from byte 1024 and
    // sections of 40000 bytes, image k = 2 starts at 81024.
    for (std::int32_t k = 0; k < h.nz; ++k)
      stack->mFilePositions[static_cast<std::size_t>(k)] = h.DataOffset() + section * static_cast<std::uint64_t>(k);
    std::string refusal;
    // Reading the first image creates the reusable image and shows at load time whether the file
    // can be read.
    if (stack->ReadFromFile(0, refusal) == nullptr) return TRead::Refused(refusal);
    return {std::move(stack), {}};
  }
  const std::size_t elements = static_cast<std::size_t>(h.nx) * static_cast<std::size_t>(h.ny);
  try {
    for (std::int32_t k = 0; k < h.nz; ++k) {
      auto image = std::make_unique<TImage>(h.nx, h.ny, nullptr, 90.0f,
                                            h.IsComplex() ? ImageDataType::kComplex32 : ImageDataType::kFloat32);
      if (!ReadMRCValues(file, h, h.DataOffset() + section * static_cast<std::uint64_t>(k), elements,
                         image->mData->mData))
        return TRead::Refused(file.Changed() ? platform::FileChangedMessage(path)
                                             : "Image " + std::to_string(k + 1) + " of " + path.filename().string() +
                                                   " could not be read.");
      stack->TakeStorageOrder(*image);
      image->mData->ResetStatistics();
      stack->TakeCalibration(*image);
      image->mName = stack->mName;
      image->SetFilePath(path);
      image->mModified = false;
      stack->AddImage(std::move(image));
    }
  } catch (const TOutOfMemory&) {
    return TRead::Refused("Out of Memory");
  }
  // Fetched only now, because AddImage has replaced each plain image by a stack image.
  stack->mCurrentImage = stack->GetImage(0);
  return {std::move(stack), {}};
}

void TImageStack::SetFilePath(const std::filesystem::path& path) {
  mFilePath = path.string();
  mName = path.stem().string();
  if (mCurrentImage != nullptr) mCurrentImage->mName = mName;
}

bool TImageStack::MakeHeader(TMRCFileHeader& header) {
  TImage* first = GetImage(0);
  if (first == nullptr) return false;
  TMRCFileHeader h(*first);
  // The header comes from the first image; nz, mz = 1 and space group 0 then mark the file as a
  // stack of separate images and not a volume.
  h.nz = ImageCount();
  h.mz = 1;
  h.ispg = 0;
  if (mStackKind == 8) {
    h.zlen = static_cast<float>(h.nz) * mAngleStep;
    h.SetSTEMLabels(mWavelength);
  }
  header = h;
  return true;
}

bool TImageStack::Save(const std::filesystem::path& path) {
  const std::filesystem::path target = MRCFileName(path);
  if (!CheckNotReadByAStack(target)) return false;
  TMRCFileHeader header;
  if (!MakeHeader(header)) {
    PutMessage("The stack has no images to save.");
    return false;
  }
  StackFileWriter writer(target);
  bool complete = writer.ok();
  // A file-backed stack reads each image again here, so only one is in memory at a time.
  for (std::int32_t k = 0; complete && k < ImageCount(); ++k) {
    TImage* image = GetImage(k);
    complete = image != nullptr && writer.Add(*image);
  }
  ShowCurrentImageAgain();
  // Finish is called even after a failure, since that is what discards the temporary file.
  if (!writer.Finish(header, complete)) {
    PutMessage("Unable to save " + target.filename().string() + ": " + writer.Why());
    return false;
  }
  return true;
}

// For /data/a.mrc and the operation "floor" this gives /data/a_floor.mrc. A stack without a file
// uses the name ImageStack in its default folder, or in the temporary folder when none is set.
std::filesystem::path TImageStack::OutputFileName(const std::string& operation) const {
  std::filesystem::path folder;
  std::string base = "ImageStack";
  if (!mFilePath.empty()) {
    const std::filesystem::path file(mFilePath);
    folder = file.parent_path();
    base = file.stem().string();
  } else {
    folder = mDefaultOutputFolder.empty() ? std::filesystem::temp_directory_path() : mDefaultOutputFolder;
  }
  return folder / (base + "_" + operation + ".mrc");
}

bool TImageStack::ForEachImage(const std::string& operation, const std::function<void(TImage&)>& op,
                               bool resetDisplay, std::stop_token runStop) {
  // Images in memory are changed in place. A file-backed stack keeps its own file and images as
  // they are, and the changed images go to a new file; resetDisplay has no effect there.
  if (!mFileBacked)
    return ChangeEveryImage(
        [&](TImage& image, std::int32_t) {
          op(image);
          image.mData->ResetStatistics();
          if (resetDisplay) {
            image.mFixedLimits = false;
            image.mContrast = 1.0f;
            image.mBrightness = 0.5f;
          }
          image.Update(true);
        },
        runStop);
  const std::filesystem::path target = OutputFileName(operation);
  if (!CheckNotReadByAStack(target)) return false;
  StackFileWriter writer(target);
  bool complete = writer.ok();
  TMRCFileHeader header;
  const std::int32_t count = ImageCount();
  std::unique_ptr<TArray> spare;  // the pixel block the reusable image and the copy pass between them
  for (std::int32_t k = 0; complete && k < count; ++k) {
    if (runStop.stop_requested()) {
      complete = false;
      break;
    }
    Report(target.string() + ":  Adding to MRC file: image " + std::to_string(k + 1) + " of " +
           std::to_string(count) + "\n");
    TImage* image = GetImage(k);
    if (image == nullptr) {
      complete = false;
      break;
    }
    std::unique_ptr<TImage> copy = StackWorkingCopy(*image, spare);
    op(*copy);
    copy->mData->ResetStatistics();
    // The header is taken after the operation, from the first changed image, because the operation
    // may alter size, kind or scale.
    if (k == 0) {
      header = TMRCFileHeader(*copy);
      header.nz = count;
      header.mz = 1;
      header.ispg = 0;
    }
    complete = writer.Add(*copy);
    // Only after the pixels are written, since the block given up here is overwritten when a later
    // image is read.
    KeepStackWorkingBlock(*copy, *image, spare);
  }
  ShowCurrentImageAgain();
  if (!writer.Finish(header, complete)) {
    // A stop that was asked for needs no error message, though the result is still false.
    if (!runStop.stop_requested()) PutMessage("Unable to write " + target.filename().string() + ": " + writer.Why());
    return false;
  }
  return true;
}

// Needs a stack in memory: each change stays in the image GetImage returns, and putting images
// back relies on every index having its own.
bool TImageStack::ChangeEveryImage(const std::function<void(TImage&, std::int32_t)>& change,
                                   std::stop_token runStop) {
  // The originals are kept while a stop may come: memory for a second stack only then.
  const bool keep = runStop.stop_possible() && !mWorkingCopy;
  std::vector<TKeptImage> kept;
  const auto putBack = [&] {
    // Only images already kept are restored: a stop after 3 of 10 puts back images 2, 1 and 0.
    // When nothing is kept the loop does nothing, and changes made so far remain.
    for (std::size_t k = kept.size(); k-- > 0;) {
      TImage* image = GetImage(static_cast<std::int32_t>(k));
      kept[k].PutBack(*image);
    }
  };
  const std::int32_t count = ImageCount();
  if (keep) kept.reserve(static_cast<std::size_t>(count));
  try {
    for (std::int32_t k = 0; k < count; ++k) {
      if (numeric::StopAsked(runStop)) {
        putBack();
        return false;
      }
      TImage* image = GetImage(k);
      // Kept before the change, so an image left half done by an exception is restored too.
      if (keep) kept.emplace_back(*image);
      change(*image, k);
    }
    // A stop during the last change may have left that image as it was.
    if (runStop.stop_requested()) {
      putBack();
      return false;
    }
  } catch (...) {
    putBack();
    throw;
  }
  return true;
}

bool TImageStack::floor(float limit) {
  return ForEachImage("floor", [limit](TImage& image) {
    // Complex images pass through unchanged, as a lower limit has no meaning for them.
    if (!image.mIsComplex) image.mData->floor(limit);
  });
}

std::unique_ptr<TImage> TImageStack::Average(
    const std::function<void(std::int32_t done, std::int32_t count, double seconds)>& progress) {
  const std::int32_t count = ImageCount();
  if (count == 0) {
    PutMessage("The stack has no images to average.");
    return nullptr;
  }
  std::unique_ptr<TImage> sum;
  for (std::int32_t k = 0; k < count; ++k) {
    // clock() measures processor time, so waiting for the disk does not show in the seconds
    // reported.
    const std::clock_t start = std::clock();
    TImage* image = GetImage(k);
    if (image == nullptr) return nullptr;
    if (!sum)
      sum = std::make_unique<TImage>(*image);
    else
      *sum += *image;
    if (progress) progress(k + 1, count, static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC);
  }
  ShowCurrentImageAgain();
  *sum->mData /= static_cast<float>(count);
  sum->mData->ResetStatistics();
  sum->mName = "Average Image From " + mName;
  return sum;
}

// The corners and the first and last image may be given in either order. Images count from 0, with
// both ends included; a range wholly outside the stack gives an empty stack, not null.
std::unique_ptr<TImageStack> TImageStack::Extract(long left, long top, long right, long bottom, long first,
                                                  long last, const std::string& name) {
  const std::int32_t count = ImageCount();
  TImage* image0 = GetImage(0);
  if (image0 == nullptr) return nullptr;
  const long width = image0->mData->mWidth, height = image0->mData->mHeight;
  long x0 = std::max(0L, std::min(left, right)), x1 = std::max(left, right);
  long y0 = std::max(0L, std::min(top, bottom)), y1 = std::max(top, bottom);
  // The right edge is exclusive unless it reaches the last column. In a width of 100, left 90 and
  // right 98 take columns 90 to 97, while right 99 becomes 100 and takes 90 to 99. Rows work the
  // same way.
  if (x1 >= width - 1) x1 = width;
  if (y1 >= height - 1) y1 = height;
  const long z0 = std::max(0L, std::min(first, last));
  const long z1 = std::min(static_cast<long>(count) - 1, std::max(first, last));
  if (x0 >= x1) {
    PutMessage("Width must be greater than zero");
    return nullptr;
  }
  if (y0 >= y1) {
    PutMessage("Height must be greater than zero");
    return nullptr;
  }
  auto result = std::make_unique<TImageStack>();
  // The rectangle is filled in the order top, left, bottom, right, so y comes before x.
  numeric::Rect box{static_cast<std::int32_t>(y0), static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y1),
                    static_cast<std::int32_t>(x1)};
  for (long z = z0; z <= z1; ++z) {
    TImage* image = GetImage(static_cast<std::int32_t>(z));
    if (image == nullptr) return nullptr;
    result->AddImage(std::make_unique<TImage>(*image, &box));
  }
  ShowCurrentImageAgain();
  result->mName = name;
  return result;
}

std::vector<TMenuItemState> TImageStack::ImageStackMenuItems() const {
  std::vector<TMenuItemState> items(9);
  // Items are numbered from 1 here and indexed from 0 below. Items 3 and 8 are always disabled; 1,
  // 7 and 9 are enabled only for a stack in memory.
  for (int item : {3, 8}) items[static_cast<std::size_t>(item - 1)].enabled = false;
  items[0].enabled = items[6].enabled = items[8].enabled = !mFileBacked;
  return items;
}
