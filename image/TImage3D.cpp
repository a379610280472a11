// The volume object: construction, assignment, calibration, sections, peaks, tiling and flipping,
// and the rebuilding of its section view.

#include "image/TImage3D.h"

#include "app/TObjectInfo.h"
#include "app/UserMessages.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "image/TSectionImage.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace {

ArrayDataType ArrayTypeOf(bool complex) { return complex ? kComplexArray : kRealArray; }

void ReportSectionOutside(long z, long depth) {
  PutMessage("Section " + std::to_string(z) + " lies outside the volume of " + std::to_string(depth) +
             " sections");
}

}  // namespace

// ---- Construction -----------------------------------------------------------------------------------

void TImage3D::InitialiseObject() {
  mObjectType = kImage3DType;
  SetInfo(std::string_view("Image3D"));
}

// Copies the array's sizes and element type into the volume's own fields. Call it after each
// change of mData and before code that reads mWidth, mHeight, mDepth or mIsComplex, BuildSection
// included. mData must not be null here. The object's rectangle covers one section only, so depth
// plays no part in it.
void TImage3D::SetSizesFromData() {
  mWidth = mData->mNx;
  mHeight = mData->mNy;
  mDepth = mData->mNz;
  mIsComplex = mData->mIsComplex;
  SetObjectRect(0, 0, static_cast<int>(mWidth), static_cast<int>(mHeight));
}

TImage3D::TImage3D(long width, long height, long depth, ArrayDataType type, float gamma)
    : mData(std::make_unique<TArray3D>(width, height, depth, type)), mGamma(gamma) {
  InitialiseObject();
  SetSizesFromData();
  BuildSection("untitled", false);
}

// No section view is built here, since rendering would read voxels that have no values yet.
TImage3D::TImage3D(long width, long height, long depth, ArrayDataType type, TUnfilledVoxels)
    : mData(TArray3D::Unfilled(width, height, depth, type)), mGamma(90.0f) {
  InitialiseObject();
  SetSizesFromData();
}

TImage3D::TImage3D(long width, long height, long depth, const void* values, ImageDataType type,
                   float gamma)
    : mData(std::make_unique<TArray3D>(width, height, depth, ArrayTypeOf(IsComplexDataType(type)))),
      mGamma(gamma),
      mName() {
  InitialiseObject();
  SetSizesFromData();
  if (values != nullptr) {
    ConvertRawPixels(values, type, mData->mCount, mData->mData);
    BuildSection("untitled", false);
  }
}

TImage3D::TImage3D(const TArray3D& array) : mData(std::make_unique<TArray3D>(array)), mName() {
  InitialiseObject();
  SetSizesFromData();
  mInverseIsReal = mIsComplex;
  // An array in any layout but real space makes the volume count as a transform. BuildSection is
  // then called with takeSpace true, so the view carries the same flag.
  mIsRealSpace = array.mStorageMode == kRealSpaceStorage;
  BuildSection("untitled", true);
}

TImage3D::TImage3D(const TImage3D& source, Volume* box) {
  InitialiseObject();
  TakeCalibrationOf(source);
  // Set by hand because SetSizesFromData, which otherwise sets it, runs only when the source has
  // voxels.
  mIsComplex = source.mIsComplex;
  // The limits are half-open, as the differences below show: in a source 256 wide, x0 = -5 and x1
  // = 300 become 0 and 256, a width of 256. The caller sees the clamped values in its own record.
  if (box != nullptr) {
    box->x0 = std::max(box->x0, 0L);
    box->y0 = std::max(box->y0, 0L);
    box->z0 = std::max(box->z0, 0L);
    box->x1 = std::min(box->x1, source.mWidth);
    box->y1 = std::min(box->y1, source.mHeight);
    box->z1 = std::min(box->z1, source.mDepth);
  }
  if (source.mData) {
    mData = std::make_unique<TArray3D>(*source.mData, box);
    SetSizesFromData();
    BuildSection("untitled", true);
  } else if (box != nullptr) {
    // An inverted or fully outside box, such as x0 = 10 and x1 = 4, gives size 0 instead of a
    // negative one.
    mWidth = std::max(box->x1 - box->x0, 0L);
    mHeight = std::max(box->y1 - box->y0, 0L);
    mDepth = std::max(box->z1 - box->z0, 0L);
  }
}

TImage3D::~TImage3D() { DropSection(); }

void TImage3D::TakeCalibrationOf(const TImage3D& source) {
  mGamma = source.mGamma;
  mXScale = source.mXScale;
  mYScale = source.mYScale;
  mZScale = source.mZScale;
  mXUnit = source.mXUnit;
  mYUnit = source.mYUnit;
  mCalibrationUnit = source.mCalibrationUnit;
  mIsRealSpace = source.mIsRealSpace;
  mInverseIsReal = source.mInverseIsReal;
}

void TImage3D::TakeCalibrationAndUnitsOf(const TImage3D& other) {
  TakeCalibrationOf(other);
  UpdateCalibrationUnitString();
}

// The other volume must hold voxels, because SetSizesFromData reads the moved array at once. The
// calibration reaches the section view before ResetData redraws it.
void TImage3D::TakeVoxelsAndCalibrationOf(TImage3D& other) {
  TakeCalibrationAndUnitsOf(other);
  mTransformOfReal = other.mTransformOfReal;
  mData = std::move(other.mData);
  SetSizesFromData();
  if (mSection != nullptr) mSection->TakeVolumeCalibration();
  ResetData();
}

void TImage3D::DropSection() {
  if (mSection == nullptr) return;
  // mOwnedVolume refers to this very volume, so it is released and not reset: destroying it here
  // would delete the volume a second time when the call comes from its destructor.
  if (mSectionShown) {
    // The window owns the view; it must not reach this volume any more.
    mSection->mVolume = nullptr;
    (void)mSection->mOwnedVolume.release();
  } else {
    delete mSection;
  }
  // With the pointer cleared, a second call does nothing and BuildSection knows that it has to
  // create a new view.
  mSection = nullptr;
  mSectionShown = false;
}

TImage3D& TImage3D::operator=(const TImage3D& other) {
  if (this == &other) return *this;
  // The copy is made before any field changes, so a failed allocation leaves this volume
  // untouched.
  auto data = other.mData ? std::make_unique<TArray3D>(*other.mData) : nullptr;
  TakeCalibrationAndUnitsOf(other);
  mPeaks.reset();
  mFillWeights.reset();
  mCurrentSection = 0;
  if (data) {
    mData = std::move(data);
    SetSizesFromData();
    ResetData();
  }
  return *this;
}

// ---- Calibration ----------------------------------------------------------------------------------------

void TImage3D::UpdateCalibrationUnitString() {
  CalibrationUnitTexts(mCalibrationUnit, mXUnit, mYUnit);
  if (mSection != nullptr) {
    mSection->mCalibrationUnit = mCalibrationUnit;
    mSection->UpdateCalibrationUnitString();
  }
}

// Example: 100 voxels of 2 Å at gamma 90 give 1 / (100 × 2) = 0.005 per Å, and a second call gives
// back 1 / (100 × 0.005) = 2 Å. Replacing gamma by 180 − gamma does not alter the sine, so that
// change may come before or after this call.
void TImage3D::UpdateTransformedCalibration() {
  if (SwapToTransformedUnit(mCalibrationUnit)) {
    UpdateCalibrationUnitString();
    // x and y as a plane image's; z stands at right angles to both.
    const auto sine = static_cast<float>(CellAngleSine(mGamma));
    mXScale = 1.0f / (static_cast<float>(mWidth) * mXScale * sine);
    mYScale = 1.0f / (static_cast<float>(mHeight) * mYScale * sine);
    mZScale = 1.0f / (static_cast<float>(mDepth) * mZScale);
  }
  if (mSection != nullptr) mSection->TakeVolumeCalibration();
}

void TImage3D::SetExtent(float width, float height, float depth) {
  if (mWidth > 0) mXScale = width / static_cast<float>(mWidth);
  if (mHeight > 0) mYScale = height / static_cast<float>(mHeight);
  if (mDepth > 0) mZScale = depth / static_cast<float>(mDepth);
}

// ---- Sections ----------------------------------------------------------------------------------------------

int TImage3D::SetImage(const TArray& array, long z) {
  if (array.mWidth != mWidth || array.mHeight != mHeight) return 1;
  if (z < 0 || z >= mDepth) {
    ReportSectionOutside(z, mDepth);
    return 1;
  }
  // This points into the volume's own block, so the copy lands in place. The section view is not
  // re-rendered here; a caller that wants the change shown calls ResetData.
  float* section = mData->Section(z);
  const long n = mWidth * mHeight;
  if (array.mIsComplex == mIsComplex) {
    std::memcpy(section, array.mData, static_cast<std::size_t>(array.FloatCount()) * sizeof(float));
  } else if (mIsComplex) {
    for (long i = 0; i < n; ++i) {
      section[2 * i] = array.mData[i];
      section[2 * i + 1] = 0;
    }
  } else {
    // Only the real part is kept: (3, 4) is stored as 3, not as its modulus 5.
    for (long i = 0; i < n; ++i) section[i] = array.mData[2 * i];
  }
  return 0;
}

int TImage3D::SetImage(const TImage& image, long z) { return SetImage(*image.mData, z); }

std::unique_ptr<TImage> TImage3D::GetImage(long z) const {
  if (z < 0 || z >= mDepth) {
    ReportSectionOutside(z, mDepth);
    return nullptr;
  }
  auto image = std::make_unique<TImage>(mWidth, mHeight, mData->Section(z), mGamma,
                                        mIsComplex ? ImageDataType::kComplex32 : ImageDataType::kFloat32);
  image->mXScale = mXScale;
  image->mYScale = mYScale;
  image->mCalibrationUnit = mCalibrationUnit;
  image->UpdateCalibrationUnitString();
  image->mIsRealSpace = mIsRealSpace;
  // The image's flag and its array's storage mode are separate fields and have to agree.
  image->mData->mStorageMode = mIsRealSpace ? kRealSpaceStorage : kReciprocalSpaceStorage;
  image->mName.clear();
  return image;
}

void TImage3D::BuildSection(const char* nameWhenEmpty, bool takeSpace) {
  if (!mData || mData->mCount == 0) {
    // Without voxels, a view the volume owns is deleted, but a shown one belongs to its window and
    // can only be refreshed.
    if (!mSectionShown)
      DropSection();
    else
      mSection->ShowVolumeSection();
    return;
  }
  // The volume may have shrunk since the section was chosen: section 40 of a volume now 32 deep
  // falls back to 0.
  if (mCurrentSection < 0 || mCurrentSection >= mDepth) mCurrentSection = 0;
  if (mSection == nullptr) {
    // A raw pointer, because ownership can pass to a window later; mSectionShown tells who has to
    // delete the view.
    mSection = new TSectionImage(this, mWidth, mHeight,
                                 mIsComplex ? ImageDataType::kComplex32 : ImageDataType::kFloat32, mGamma);
    mSectionShown = false;
  }
  mSection->mName = mName.empty() ? nameWhenEmpty : mName;
  if (takeSpace) mSection->mIsRealSpace = mIsRealSpace;
  mSection->ShowVolumeSection();
}

void TImage3D::ResetData() {
  const bool hadSection = mSection != nullptr;
  BuildSection("untitled", hadSection);
  if (mSection == nullptr) return;
  // Set here as well, because BuildSection leaves the flag alone when there was no view before.
  mSection->mIsRealSpace = mIsRealSpace;
  mSection->mWindowTag = mWindowTag;
  if (mWindow != nullptr && mSection->GetWindow() == nullptr) mSection->SetWindow(mWindow);
  // The redraw hook is optional; without a hook or a window the view is rebuilt but no window is
  // updated.
  if (const auto& redraw = ImageDisplayHooks().updateWindow; redraw && mSection->GetWindow() != nullptr)
    redraw(*mSection);
}

bool TImage3D::SetCurrentPosition(long z) {
  if (z < 0 || z >= mDepth) {
    ReportSectionOutside(z, mDepth);
    return false;
  }
  // The index is stored first, since both paths below render whatever mCurrentSection says.
  mCurrentSection = z;
  if (mSection == nullptr) {
    BuildSection("untitled", true);
    if (mSection != nullptr && mWindow != nullptr) mSection->SetWindow(mWindow);
    return true;
  }
  mSection->ShowVolumeSection();
  return true;
}

void TImage3D::ReplaceData(std::unique_ptr<TArray3D> data) {
  mData = std::move(data);
  SetSizesFromData();
  if (mCurrentSection >= mDepth) mCurrentSection = 0;
  // Weights belong to voxels one to one, so another voxel count ends the fill in progress.
  if (mFillWeights && mFillWeights->mCount != mData->mCount) mFillWeights.reset();
  ResetData();
}

// ---- Peaks --------------------------------------------------------------------------------------------------

void TImage3D::DeletePeaks() { mPeaks.reset(); }

void TImage3D::SetPeakList(std::unique_ptr<TListArray<TPeak3D>> peaks) {
  mPeaks = std::move(peaks);
  mShowPeaks = true;
  mPeaksOfSectionOnly = false;
}

// ---- Shape ----------------------------------------------------------------------------------------------------

bool TImage3D::Repeat(long nx, long ny, long nz) {
  if (nx == 1 && ny == 1 && nz == 1) return true;
  // The voxels are tiled first, so a refusal returns before the peaks are touched.
  if (!mData->Repeat(nx, ny, nz)) return false;
  if (mPeaks) {
    // Every tile carries the peaks of the original.
    auto tiled = std::make_unique<TListArray<TPeak3D>>();
    for (long k = 0; k < nz; ++k)
      for (long j = 0; j < ny; ++j)
        for (long i = 0; i < nx; ++i)
          for (long n = 0; n < mPeaks->GetCount(); ++n) {
            const TPeak3D* p = mPeaks->GetEntry(n);
            // mWidth, mHeight and mDepth still hold the size of one tile here. With a width of 100
            // and nx = 3, a peak at x = 10 appears at 10, 110 and 210. SetSizesFromData must
            // therefore stay after this loop.
            tiled->AddEntry(new TPeak3D{p->x + static_cast<float>(i * mWidth), p->y + static_cast<float>(j * mHeight),
                                        p->z + static_cast<float>(k * mDepth), p->value});
          }
    mPeaks = std::move(tiled);
  }
  SetSizesFromData();
  ResetData();
  return true;
}

void TImage3D::FlipVertical() {
  const long e = mData->ValuesPerElement();
  // Counted in floats, not voxels: a complex row of 4 voxels has 8.
  const long row = mWidth * e;
  std::unique_ptr<float[]> buffer(new float[static_cast<std::size_t>(std::max(row, 1L))]);
  const auto bytes = static_cast<std::size_t>(row) * sizeof(float);
  for (long z = 0; z < mDepth; ++z) {
    float* section = mData->Section(z);
    // Half the rows suffice, as each step swaps a pair. With height 5, rows 0 and 4 and rows 1 and
    // 3 change places, while row 2 stays.
    for (long r = 0; r < mHeight / 2; ++r) {
      float* a = section + r * row;
      float* b = section + (mHeight - 1 - r) * row;
      std::memcpy(buffer.get(), a, bytes);
      std::memcpy(a, b, bytes);
      std::memcpy(b, buffer.get(), bytes);
    }
  }
  // Reversing y turns the angle between the axes into its supplement, for example 60 into 120.
  mGamma = 180.0f - mGamma;
  const auto last = static_cast<float>(mHeight - 1);
  // Peaks follow the same mapping as the rows, fractions included: with height 5, y = 1.25 becomes
  // 2.75.
  MovePeaks([last](TPeak3D& p) { p.y = last - p.y; });
  ResetData();
}
