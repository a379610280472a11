#include "image/ImageCorrelation.h"

#include "app/UserMessages.h"
#include "image/ImageTransforms.h"
#include "image/TImage.h"

#include <cmath>
#include <optional>

namespace {

bool BothReal(const TImage* a, const TImage* b) {
  if (a->mIsRealSpace && b->mIsRealSpace) return true;
  PutMessage("Images need to be real");
  return false;
}

void ReportUnequalSizes() { PutMessage("Images need to have the same dimensions"); }

std::unique_ptr<TImage> ResultImage(const TArray& values) {
  auto result = std::make_unique<TImage>(&values, 90.0f);
  result->mData->ResetStatistics();
  return result;
}

// The normalised correlation of a and b (copies of equal size), centred with mirrored rows.
std::unique_ptr<TImage> NormalisedCorrelation(TArray a, TArray b) {
  const double lengthA = a.VectorLength();
  const double lengthB = b.VectorLength();
  if (!TransformForward(a) || !TransformForward(b)) return nullptr;
  // An image of zeros has no length to divide by; its correlation stays 0.
  if (lengthA > 0) a *= static_cast<float>(1.0 / lengthA);
  if (lengthB > 0) b *= static_cast<float>(1.0 / lengthB);
  a.ComplexConjugate();
  a *= b;
  if (!TransformBack(a, false)) return nullptr;
  auto result = ResultImage(a);
  result->mData->ConvertStorage(kReciprocalSpaceStorage);
  return result;
}

// The transform of the point-spread image ready to multiply the image's: a copy, padded with
// zeros about its centre to the image's size when it is smaller, with its centre pixel moved to
// the origin when asked. Nothing (after a message) when the images do not fit together.
std::optional<TArray> PointSpreadTransform(const TImage* image, const TImage* psf, bool centre) {
  if (!BothReal(image, psf)) return std::nullopt;
  if (psf->mWidth > image->mWidth || psf->mHeight > image->mHeight) {
    PutMessage("Image 2 (PSF) cannot be greater than image 1");
    return std::nullopt;
  }
  TImage copy(psf, nullptr);
  if (copy.mWidth != image->mWidth || copy.mHeight != image->mHeight)
    copy.PadWithConstant(image->mWidth, image->mHeight, PaddingOption::kPadCentred, 0, 0);
  if (centre) copy.ShiftOrigin(static_cast<float>(copy.mWidth / 2), static_cast<float>(copy.mHeight / 2));
  TArray p(*copy.mData);
  if (!TransformForward(p)) return std::nullopt;
  return p;
}

}  // namespace

std::unique_ptr<TImage> Correlate(const TImage* image1, const TImage* image2) {
  if (image1->mWidth != image2->mWidth || image1->mHeight != image2->mHeight) {
    ReportUnequalSizes();
    return nullptr;
  }
  if (!BothReal(image1, image2)) return nullptr;
  return NormalisedCorrelation(TArray(*image1->mData), TArray(*image2->mData));
}

std::unique_ptr<TImage> CrossCorrelate(const TImage* image1, const TImage* image2,
                                       const numeric::Rect* rect1, const numeric::Rect* rect2) {
  const auto whole = [](const TImage* image) {
    return numeric::Rect{0, 0, static_cast<std::int32_t>(image->mHeight), static_cast<std::int32_t>(image->mWidth)};
  };
  const numeric::Rect r1 = rect1 != nullptr ? *rect1 : whole(image1);
  const numeric::Rect r2 = rect2 != nullptr ? *rect2 : whole(image2);
  if (r1.right - r1.left != r2.right - r2.left || r1.bottom - r1.top != r2.bottom - r2.top) {
    ReportUnequalSizes();
    return nullptr;
  }
  if (!BothReal(image1, image2)) return nullptr;
  TArray a(image1->mData.get(), &r1);  // a rectangle outside its image gives an empty array
  TArray b(image2->mData.get(), &r2);
  if (a.IsEmpty() || b.IsEmpty()) return nullptr;
  return NormalisedCorrelation(std::move(a), std::move(b));
}

std::unique_ptr<TImage> CrossCorrelationImage(const TImage* image1, const TImage* image2) {
  if (image1->mWidth != image2->mWidth || image1->mHeight != image2->mHeight) {
    ReportUnequalSizes();
    return nullptr;
  }
  const std::unique_ptr<TImage> t1 = image1->FourierTransform();
  const std::unique_ptr<TImage> t2 = image2->FourierTransform();
  if (!t1 || !t2) return nullptr;
  auto result = std::make_unique<TImage>(t1->mWidth, t1->mHeight, nullptr, 90.0f, ImageDataType::kComplex32);
  TArray& r = *result->mData;
  const float* a = t1->Pixels();
  const float* b = t2->Pixels();
  for (long n = 0; n < r.mCount; ++n) {
    const float are = a[2 * n], aim = a[2 * n + 1], bre = b[2 * n], bim = b[2 * n + 1];
    r.mData[2 * n] = are * bre + aim * bim;
    r.mData[2 * n + 1] = are * bim - aim * bre;
  }
  if (!TransformBack(r, false)) return nullptr;
  result->mTransformOfReal = false;
  result->mLogDisplay = false;
  result->mIsComplex = false;
  result->mIsRealSpace = true;
  result->mFixedLimits = false;
  r.ResetStatistics();
  result->mContrast = 1.0f;
  result->mBrightness = 0.5f;
  result->mComplexDisplay = ComplexDisplay::kModulus;
  return result;
}

std::unique_ptr<TImage> Convolve(const TImage* image, const TImage* psf, bool centre) {
  std::optional<TArray> p = PointSpreadTransform(image, psf, centre);
  if (!p) return nullptr;
  TArray f(*image->mData);
  if (!TransformForward(f)) return nullptr;
  f *= *p;
  if (!TransformBack(f, false)) return nullptr;
  return ResultImage(f);
}

std::unique_ptr<TImage> DeConvolve(const TImage* image, const TImage* psf, bool centre) {
  std::optional<TArray> p = PointSpreadTransform(image, psf, centre);
  if (!p) return nullptr;
  TArray f(*image->mData);
  if (!TransformForward(f)) return nullptr;
  p->ComplexConjugate();
  // |P|² plus a fixed 0.01 keeps the division finite where the point spread has no power.
  TArray d = Intensity(*p);
  d += 0.01f;
  f *= *p;
  f /= d;
  if (!TransformBack(f, false)) return nullptr;
  return ResultImage(f);
}
