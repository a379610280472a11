#pragma once
// An image as it was before an operation in place changed it: its pixels, rendered picture,
// sizes, calibration, display state, statistics and flags, to be put back when the operation
// cannot be finished (a stack's operation is done on every image or on none). What names the
// image (its name, file, window, list and line profile) is no operation's to change and is not
// kept.

#include "image/ImageTypes.h"
#include "image/TIndexedPicture.h"
#include "platform/Geometry.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TArray;
class TImage;
class TObjectInfo;
struct TDisplaySettings;

class TKeptImage {
public:
  // Copies what an operation may change (the pixels too: throws TOutOfMemory when they do not fit).
  explicit TKeptImage(const TImage& image);
  ~TKeptImage();
  TKeptImage(TKeptImage&&) noexcept;
  TKeptImage& operator=(TKeptImage&&) noexcept;

  // Gives the image back what was kept (the pixels and picture moved in, not copied); once only.
  void PutBack(TImage& image);

  // The image's value fields, by the names the image gives them (one list moves them both ways).
  struct TFields {
    bool mSelected = false;
    float mMagnification = 1.0f;
    platform::FourCharCode mObjectType = 0;
    ComplexDisplay mComplexDisplay = ComplexDisplay::kModulus;
    long mWidth = 0;
    long mHeight = 0;
    float mGamma = 90.0f;
    float mXScale = 1.0f;
    float mYScale = 1.0f;
    std::string mXUnit;
    std::string mYUnit;
    float mXOffset = 0;
    CalibrationUnit mCalibrationUnit = CalibrationUnit::kPixels;
    bool mKeepSimulationSampling = false;
    bool mIsComplex = false;
    bool mLogDisplay = false;
    TDisplaySettings* mDisplaySettings = nullptr;
    float mMinimum = 0;
    float mBlackLimit = 0;
    float mWhiteLimit = 0;
    float mMaximum = 0;
    float mContrast = 1.0f;
    float mBrightness = 0.5f;
    std::array<float, 4> mDisplayRange{};
    double mMean = 0;
    double mStandardDeviation = 0;
    std::array<std::int32_t, 32> mDisplayHistogram{};
    bool mZeroMean = false;
    bool mModified = true;
    bool mIsRealSpace = true;
    bool mFixedLimits = false;
    bool mInverseIsReal = false;
    bool mTransformOfReal = false;
    bool mHasFile = false;
    std::array<std::int32_t, 256> mLut{};
    std::optional<platform::ColorTable> mColorTable;
    ImageDisplayMode mDisplayType = ImageDisplayMode::kImageDisplay;
    std::int32_t mPaletteKind = 1;
    std::vector<platform::RGBColor> mIndexedPalette;
    bool mSizeChanged = false;
    bool mSignedMap = false;
  };

private:
  TFields mFields;
  platform::Rect mObjectRect;
  std::unique_ptr<TArray> mPixels;
  std::unique_ptr<TIndexedPicture> mPicture;
  std::unique_ptr<TObjectInfo> mInfo;
};
