#include "image/TImage.h"

#include "image/ImageServices.h"
#include "image/TImageInfo.h"
#include "app/TObjectWindow.h"
#include "numeric/Rounding.h"
#include "numeric/WrapIndex.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

// Clamps the rectangle in place to 0..width and 0..height (callers see the clamped rectangle);
// a rectangle lying wholly outside becomes empty rather than inverted.
void ClampRect(numeric::Rect& r, long width, long height) {
  const auto w = static_cast<std::int32_t>(width);
  const auto h = static_cast<std::int32_t>(height);
  r.left = std::clamp(r.left, 0, w);
  r.top = std::clamp(r.top, 0, h);
  r.right = std::clamp(r.right, r.left, w);
  r.bottom = std::clamp(r.bottom, r.top, h);
}

// Copies the element at signed frequency (h, k) of source to element (column, row) of target.
void CopyElement(const TArray& source, long h, long k, TArray& target, long column, long row) {
  const long s = numeric::WrapIndex(h, source.mWidth) + numeric::WrapIndex(k, source.mHeight) * source.mWidth;
  const long t = column + row * target.mWidth;
  if (source.mIsComplex) {
    target.mData[2 * t] = source.mData[2 * s];
    target.mData[2 * t + 1] = source.mData[2 * s + 1];
  } else {
    target.mData[t] = source.mData[s];
  }
}

// The rectangle of a transform in Fourier order, read by signed frequency: h runs from
// left − W/2 to right − W/2 − 1 and k likewise. With naturalOrder the elements are stored row by
// row as an ordinary image; otherwise each goes to its own frequency in the new array, taken
// periodically so that a rectangle off the origin cannot reach outside it.
TArray FourierRectangle(const TArray& source, const numeric::Rect& r, bool naturalOrder) {
  const long w = r.right - r.left;
  const long h = r.bottom - r.top;
  TArray result(w, h, source.mIsComplex ? kComplexArray : kRealArray);
  if (w == 0 || h == 0) return result;
  const long h0 = r.left - source.mWidth / 2;
  const long k0 = r.top - source.mHeight / 2;
  for (long row = 0; row < h; ++row)
    for (long column = 0; column < w; ++column) {
      const long fh = h0 + column;
      const long fk = k0 + row;
      if (naturalOrder)
        CopyElement(source, fh, fk, result, column, row);
      else
        CopyElement(source, fh, fk, result, numeric::WrapIndex(fh, w), numeric::WrapIndex(fk, h));
    }
  result.mStorageMode = naturalOrder ? kRealSpaceStorage : kReciprocalSpaceStorage;
  return result;
}

}  // namespace

// ---- Construction -------------------------------------------------------------------------------

void TImage::InitialiseFields() {
  mObjectType = kImageType;
  SetInfo(std::make_unique<TImageInfo>());
}

void TImage::SetDisplayTypeForHeight() {
  if (mHeight == 1)
    mDisplayType = mIsComplex ? ImageDisplayMode::kComplexGraphDisplay
                              : ImageDisplayMode::kLineGraphDisplay;
  else
    mDisplayType = ImageDisplayMode::kImageDisplay;
}

platform::Rect TImage::ShearedExtent() const {
  float c = 0;
  float s = 1;
  if (std::fabs(mGamma - 90.0f) >= 0.01f) {
    float g = mGamma <= 90.0f ? mGamma : 180.0f - mGamma;
    DegreeToRad(&g);
    c = std::cos(g);
    s = std::sin(g);
  }
  const auto w = static_cast<float>(mWidth);
  const auto h = static_cast<float>(mHeight);
  return platform::MakeRect(0, 0, static_cast<std::int32_t>(numeric::near(w + h * c)),
                            static_cast<std::int32_t>(numeric::near(h * s)));
}

void TImage::SetShearedObjectRect() { SetObjectRect(ShearedExtent()); }

TImage::TImage(long width, long height, const void* data, float gamma, ImageDataType type) {
  mWidth = width;
  mHeight = height;
  mGamma = gamma;
  SetShearedObjectRect();
  InitialiseFields();
  mIsComplex = IsComplexDataType(type);
  mData = std::make_unique<TArray>(width, height, mIsComplex ? kComplexArray : kRealArray);
  SetDisplayTypeForHeight();
  if (data == nullptr) return;
  // The constructor does not know colour pixels: their image stays zero.
  SetData(data, type == ImageDataType::kRGB32 ? ImageDataType::kNoDataType : type);
}

TImage::TImage(long width, long height, TUnfilledPixels) {
  mWidth = width;
  mHeight = height;
  mGamma = 90.0f;
  SetShearedObjectRect();
  InitialiseFields();
  mIsComplex = false;
  mData = std::make_unique<TArray>(TArray::Unfilled(width, height, kRealArray));
  SetDisplayTypeForHeight();
}

TImage::TImage(const TArray& array, numeric::Rect* r) {
  if (r != nullptr) {
    ClampRect(*r, array.mWidth, array.mHeight);
    mData = std::make_unique<TArray>(array, r);
  } else {
    mData = std::make_unique<TArray>(array);
  }
  mWidth = mData->mWidth;
  mHeight = mData->mHeight;
  mIsComplex = mData->mIsComplex;
  SetObjectRect(platform::MakeRect(0, 0, static_cast<std::int32_t>(mWidth),
                                   static_cast<std::int32_t>(mHeight)));
  InitialiseFields();
  SetDisplayTypeForHeight();
}

TImage::TImage(const TArray* array, float gamma) {
  assert(array != nullptr);
  TakeArrayCopy(*array, gamma);
}

TImage::TImage(TObjectWindow* window, const TArray* array, float gamma) : TObject(window, nullptr) {
  assert(array != nullptr);
  TakeArrayCopy(*array, gamma);
  SetMeanAndStandardDeviation();
}

void TImage::TakeArrayCopy(const TArray& array, float gamma) {
  mData = std::make_unique<TArray>(array);
  mWidth = mData->mWidth;
  mHeight = mData->mHeight;
  mGamma = gamma;
  mIsComplex = mData->mIsComplex;
  SetShearedObjectRect();
  InitialiseFields();
  SetDisplayTypeForHeight();
}

TImage::TImage(const TImage* source, numeric::Rect* r) : TObject(source) {
  CopyFrom(*source, r, true);
}

TImage::TImage(const TImage& source, numeric::Rect* r) : TObject(&source) {
  CopyFrom(source, r, false);
}

TImage::TImage(const TImage& source, TComplexPixels, numeric::Rect* r) : TObject(&source) {
  CopyFrom(source, r, false, true);
}

// The calibration, display state and statistics that both the copy constructors and the
// assignment take from the other image.
void TImage::CopySharedFields(const TImage& source) {
  mPaletteKind = source.mPaletteKind;
  mXScale = source.mXScale;
  mYScale = source.mYScale;
  mXUnit = source.mXUnit;
  mYUnit = source.mYUnit;
  mCalibrationUnit = source.mCalibrationUnit;
  mLogDisplay = source.mLogDisplay;
  mComplexDisplay = source.mComplexDisplay;
  mMinimum = source.mMinimum;
  mBlackLimit = source.mBlackLimit;
  mWhiteLimit = source.mWhiteLimit;
  mMaximum = source.mMaximum;
  mContrast = source.mContrast;
  mBrightness = source.mBrightness;
  mDisplayHistogram = source.mDisplayHistogram;
  mIsRealSpace = source.mIsRealSpace;
  mMean = source.mMean;
  mStandardDeviation = source.mStandardDeviation;
  mInverseIsReal = source.mInverseIsReal;
  mTransformOfReal = source.mTransformOfReal;
}

// A palette of the first 128 colours of the other image's colour table, when it has one.
void TImage::TakeColorTableOf(const TImage& source) {
  if (!source.mColorTable) return;
  const std::size_t n = std::min<std::size_t>(source.mColorTable->size(), 128);
  mColorTable = platform::ColorTable(source.mColorTable->begin(), source.mColorTable->begin() + n);
}

void TImage::CopyFrom(const TImage& source, numeric::Rect* r, bool pointerForm, bool complexPixels) {
  mObjectType = kImageType;
  CopySharedFields(source);
  mSignedMap = source.mSignedMap;
  mIsComplex = source.mIsComplex;
  mDisplayRange = source.mDisplayRange;
  if (source.mIndexedPalette.size() <= 256) mIndexedPalette = source.mIndexedPalette;

  if (r == nullptr) {
    mWidth = source.mWidth;
    mHeight = source.mHeight;
    mGamma = source.mGamma;
    mXOffset = source.mXOffset;
    mZeroMean = source.mZeroMean;
    mFixedLimits = source.mFixedLimits;
    if (complexPixels) {
      mData = std::make_unique<TArray>(TArray::ComplexCopy(*source.mData));
      mIsComplex = true;
    } else {
      mData = std::make_unique<TArray>(*source.mData);
    }
    SetInfo(CopyImageInfo(source.mInfo.get(), pointerForm));
  } else {
    ClampRect(*r, source.mWidth, source.mHeight);
    mWidth = r->right - r->left;
    mHeight = r->bottom - r->top;
    SetObjectRect(platform::MakeRect(0, 0, static_cast<std::int32_t>(mWidth),
                                     static_cast<std::int32_t>(mHeight)));
    mGamma = 90.0f;
    mXOffset = 0;
    SetInfo(std::make_unique<TImageInfo>());
    const TArray& from = *source.mData;
    if (from.mStorageMode == kReciprocalSpaceStorage) {
      mData = std::make_unique<TArray>(FourierRectangle(from, *r, pointerForm));
      // A crop of a transform read in natural order is an ordinary image of that region.
      if (pointerForm) mIsRealSpace = true;
    } else if (complexPixels) {
      mData = std::make_unique<TArray>(TArray::ComplexCopy(from, *r));
      mIsComplex = mData->mIsComplex;
    } else {
      mData = std::make_unique<TArray>(from, r);
    }
  }
  TakeColorTableOf(source);
  if (r == nullptr && !pointerForm)
    mDisplayType = ImageDisplayMode::kImageDisplay;
  else
    SetDisplayTypeForHeight();
}

TImage::TImage(const TImage& re, const TImage& im) {
  // An imaginary part smaller than the real part is reported by the array, which stays empty;
  // the image then has no pixels rather than a size its array does not have.
  mData = std::make_unique<TArray>(*re.mData, *im.mData);
  mWidth = mData->mWidth;
  mHeight = mData->mHeight;
  mGamma = re.mGamma;
  SetObjectRect(platform::MakeRect(0, 0, static_cast<std::int32_t>(mWidth),
                                   static_cast<std::int32_t>(mHeight)));
  InitialiseFields();
  mXScale = re.mXScale;
  mYScale = re.mYScale;
  mXUnit = re.mXUnit;
  mYUnit = re.mYUnit;
  mCalibrationUnit = re.mCalibrationUnit;
  mIsComplex = mData->mIsComplex;
  mIsRealSpace = true;
  mMean = mStandardDeviation = TArray::kNotComputed;
}

TImage::~TImage() {
  if (mOwnsDisplayArray) delete mDisplayArray;
  mDisplayArray = nullptr;
  mColorTable.reset();
  mIndexedPalette.clear();
  mData.reset();
  mLineTrace.reset();
  if (gExperimentalImage == this)
    gExperimentalImage = nullptr;
  else if (gStandardDeviationImage == this)
    gStandardDeviationImage = nullptr;
  NotifyImageRemoved(this);
}

bool TImage::Save() {
  if (!SaveImage(this, false)) return false;
  mModified = false;
  return true;
}

bool TImage::SaveAs() {
  if (!SaveImage(this, true)) return false;
  mModified = false;
  return true;
}

TImage& TImage::operator=(const TImage& other) {
  if (this == &other) return *this;
  // The new array first: if it cannot be made, the image stays as it was.
  auto data = std::make_unique<TArray>(*other.mData);
  mLineTrace.reset();
  mWidth = other.mWidth;
  mHeight = other.mHeight;
  mGamma = other.mGamma;
  SetObjectRect(other.mObjectRect);
  mSelected = false;
  mHasFile = false;
  mObjectType = other.mObjectType;
  mDisplayType = other.mDisplayType;
  SetInfo(CopyImageInfo(other.mInfo.get(), false));
  CopySharedFields(other);
  mDisplaySettings = other.mDisplaySettings;
  mModified = true;
  mZeroMean = other.mZeroMean;
  mFixedLimits = other.mFixedLimits;
  // A whole new array rather than assignment into the old one: the element counts or the shapes
  // of the two images may differ, and the array must always have the image's size.
  if (mDisplayArray == mData.get()) mDisplayArray = data.get();
  mData = std::move(data);
  mIsComplex = mData->mIsComplex;
  TakeColorTableOf(other);
  return *this;
}

void TImage::ReplaceData(TArray&& array) {
  auto data = std::make_unique<TArray>(std::move(array));
  if (mDisplayArray == mData.get()) mDisplayArray = nullptr;  // rendered afresh from the new one
  mData = std::move(data);
  mIsComplex = mData->mIsComplex;
}

TImage* TImage::Copy() const { return new TImage(this, nullptr); }

// ---- Name, file, window -------------------------------------------------------------------------

void TImage::SetName(std::string_view name) {
  mName = std::string(name);
  if (mWindow != nullptr) mWindow->ObjectRenamed(*this, mName);
}

void TImage::SetFilePath(const std::filesystem::path& path) {
  mFileSpec = path;
  mFilePath = path.string();
  SetName(path.stem().string());
}

void TImage::CloseWindow() {
  TObjectWindow* window = std::exchange(mWindow, nullptr);
  if (window != nullptr) window->DetachAndClose(*this);
}

bool TImage::InObject(const platform::Point& p) const {
  return InHandles(p) || TObject::InObject(p);
}

void TImage::Edit() { EditImageProperties(this); }

std::string TImage::GetObjectInfoText() const {
  return "Image: \n" + mName + "\nWidth=" + std::to_string(mWidth) +
         "\nHeight=" + std::to_string(mHeight);
}
