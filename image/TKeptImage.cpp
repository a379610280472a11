// An image's state kept before an operation in place, and put back.

#include "image/TKeptImage.h"

#include "app/TObjectInfo.h"
#include "image/TImage.h"
#include "image/TImageInfo.h"

#include <utility>

namespace {

// Every value field of TKeptImage::TFields, from one holder to the other (an image or the kept
// fields, either way round); from a const holder the values are copied.
template <typename From, typename To>
void MoveFields(From& from, To& to) {
  to.mSelected = from.mSelected;
  to.mMagnification = from.mMagnification;
  to.mObjectType = from.mObjectType;
  to.mComplexDisplay = from.mComplexDisplay;
  to.mWidth = from.mWidth;
  to.mHeight = from.mHeight;
  to.mGamma = from.mGamma;
  to.mXScale = from.mXScale;
  to.mYScale = from.mYScale;
  to.mXUnit = std::move(from.mXUnit);
  to.mYUnit = std::move(from.mYUnit);
  to.mXOffset = from.mXOffset;
  to.mCalibrationUnit = from.mCalibrationUnit;
  to.mKeepSimulationSampling = from.mKeepSimulationSampling;
  to.mIsComplex = from.mIsComplex;
  to.mLogDisplay = from.mLogDisplay;
  to.mDisplaySettings = from.mDisplaySettings;
  to.mMinimum = from.mMinimum;
  to.mBlackLimit = from.mBlackLimit;
  to.mWhiteLimit = from.mWhiteLimit;
  to.mMaximum = from.mMaximum;
  to.mContrast = from.mContrast;
  to.mBrightness = from.mBrightness;
  to.mDisplayRange = from.mDisplayRange;
  to.mMean = from.mMean;
  to.mStandardDeviation = from.mStandardDeviation;
  to.mDisplayHistogram = from.mDisplayHistogram;
  to.mZeroMean = from.mZeroMean;
  to.mModified = from.mModified;
  to.mIsRealSpace = from.mIsRealSpace;
  to.mFixedLimits = from.mFixedLimits;
  to.mInverseIsReal = from.mInverseIsReal;
  to.mTransformOfReal = from.mTransformOfReal;
  to.mHasFile = from.mHasFile;
  to.mLut = from.mLut;
  to.mColorTable = std::move(from.mColorTable);
  to.mDisplayType = from.mDisplayType;
  to.mPaletteKind = from.mPaletteKind;
  to.mIndexedPalette = std::move(from.mIndexedPalette);
  to.mSizeChanged = from.mSizeChanged;
  to.mSignedMap = from.mSignedMap;
}

// A copy of the record: a plain one as it is, an image's through the images' own copying.
std::unique_ptr<TObjectInfo> KeptInfo(const TObjectInfo* info) {
  if (info == nullptr) return nullptr;
  if (info->mInfoKind == TObjectInfo::kPlainInfo) return std::make_unique<TObjectInfo>(info->mInfoText);
  return CopyImageInfo(info, false);
}

}  // namespace

TKeptImage::TKeptImage(const TImage& image)
    : mObjectRect(image.mObjectRect),
      mPixels(std::make_unique<TArray>(*image.mData)),
      mPicture(image.mOffscreen ? std::make_unique<TIndexedPicture>(*image.mOffscreen) : nullptr),
      mInfo(KeptInfo(image.mInfo.get())) {
  MoveFields(image, mFields);  // from a const image: copies
}

TKeptImage::~TKeptImage() = default;
TKeptImage::TKeptImage(TKeptImage&&) noexcept = default;
TKeptImage& TKeptImage::operator=(TKeptImage&&) noexcept = default;

void TKeptImage::PutBack(TImage& image) {
  MoveFields(mFields, image);
  image.SetObjectRect(mObjectRect);
  if (image.mDisplayArray == image.mData.get()) image.mDisplayArray = nullptr;  // drawn from the kept picture
  image.mData = std::move(mPixels);
  image.mOffscreen = std::move(mPicture);
  if (mInfo) image.SetInfo(std::move(mInfo));
}
