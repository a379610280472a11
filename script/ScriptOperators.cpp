// The arithmetic, comparison and logic operators of script values.
#include "app/EncodeNumber.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "numeric/TArray3D.h"
#include "script/ScriptErrors.h"
#include "script/TVariable.h"
#include "platform/FormatText.h"

#include <climits>
#include <type_traits>
#include <cmath>
#include <memory>

namespace qrvs::script {
namespace {

bool IsImageTag(tokens t) { return t == kImage || t == kComplexImage; }
bool IsVolumeTag(tokens t) { return t == kImage3D || t == kComplexImage3D; }

// A copy of the right operand's image becomes the left's payload (tag 5).
TImage& TakeCopyOfRight(TVariable& left, const TVariable& right) {
  // The copy is complete before SetImage replaces what left held. Callers that still need left's
  // number must save it before calling this.
  left.SetImage(new TImage(*right.mImage), kImage);
  return *left.mImage;
}

// Callers dereference mImage right after this, so ImageDoesNotExist must not return.
void RequireImage(const TVariable& v) {
  if (v.mImage == nullptr) ImageDoesNotExist(v.mName);
}

// Element-wise loops run one index over both arrays, so the sizes have to agree in width and in
// height: 100 x 200 and 200 x 100 have equal counts but are refused.
void RequireSameSize(const TImage& a, const TImage& b) {
  if (a.mData->mWidth != b.mData->mWidth || a.mData->mHeight != b.mData->mHeight)
    ScriptExecutionError("Image sub-expressions are of different sizes");
}

// The text of an operand for joining strings. operator+= lets only strings, numbers and complex
// numbers reach it, so the last return is the string case.
std::string TextOf(const TVariable& v) {
  if (v.mType == kNumber) return EncodeNumber(v.mNumber);
  if (v.mType == kComplexNumber) return EncodeNumber(v.mComplex.re, v.mComplex.im);
  return v.mText;
}

}  // namespace

// Both operands are truncated first, and the sign follows the dividend: -7.9 and 3.2 become -7 and
// 3 and give -1.
float NumberRemainder(float a, float b) {
  // The remainder of the truncated values, as an image's pixels take it, at any size: a float of
  // 2³¹ or more is a whole number already, and the remainder of two of them is exact.
  const float divisor = std::trunc(b);
  // The test is on the truncated divisor, so 0.5 is refused as well.
  if (divisor == 0) ScriptExecutionError("Remainder of a division by 0");
  const float r = std::fmod(std::trunc(a), divisor);
  // fmod keeps the dividend's sign on a zero, so -6 and 3 give -0; this turns it into a plain 0.
  return r == 0 ? 0.0f : r;
}

namespace {

// The order is also the index into the table of pixel operations in ApplyImage; change both
// together.
enum class ArithmeticKind { kAdd, kSubtract, kMultiply, kDivide };

// A number (float) or a complex number (Cmplx) into every element of an image's or a volume's
// array.
template <typename Array, typename Scalar>
void ApplyScalar(Array& a, ArithmeticKind kind, const Scalar& x) {
  switch (kind) {
    case ArithmeticKind::kAdd: a += x; break;
    case ArithmeticKind::kSubtract: a -= x; break;
    case ArithmeticKind::kMultiply: a *= x; break;
    case ArithmeticKind::kDivide: a /= x; break;
  }
}

// The number into every element of an image's array by blocks of rows, with a look for a stop
// between the blocks, as the element-wise functions go: a stop is seen within a line of
// arithmetic on a large image. A real array that becomes complex (a complex number) is worked
// on whole.
template <typename Scalar>
void ApplyScalarToImage(TArray& a, ArithmeticKind kind, const Scalar& x) {
  // A complex number makes a real array complex, which changes the layout of all its elements, so
  // it cannot be done on a few rows at a time. Arrays without data or width have no rows to split
  // and take the same path.
  if ((!a.mIsComplex && !std::is_same_v<Scalar, float>) || a.mData == nullptr || a.mWidth <= 0) {
    ApplyScalar(a, kind, x);
    return;
  }
  // Complex rows hold two floats for each pixel, and the block size counts floats: a complex row
  // of 1024 pixels counts as 2048, so a block has 512 rows.
  ForEachRowBlock(a.mHeight, a.mIsComplex ? 2 * a.mWidth : a.mWidth, [&](long first, long last) {
    // The result of the block is kept nowhere else, so the view has to share its elements with the
    // array.
    TArray rows = a.RowsView(first, last);
    ApplyScalar(rows, kind, x);
  });
}

// Every element negated.
void NegateImageArray(TArray& a) { ApplyScalarToImage(a, ArithmeticKind::kMultiply, -1.0f); }

// Combines pixel by pixel into a. ForEachRowBlock is handed over as the row loop, so that long
// operations between two images also look for a stop.
void ApplyImage(TImage& a, ArithmeticKind kind, const TImage& b) {
  RequireSameSize(a, b);
  static constexpr TImage::PixelOperation kOperations[] = {
      TImage::PixelOperation::kAdd, TImage::PixelOperation::kSubtract, TImage::PixelOperation::kMultiply,
      TImage::PixelOperation::kDivide};
  // The enum value picks the entry: kMultiply is 2 and takes the third.
  a.CombineByRowBlocks(b, kOperations[static_cast<int>(kind)], ForEachRowBlock);
}

void RequireSameVolumeSize(const TImage3D& a, const TImage3D& b) {
  if (a.mWidth != b.mWidth || a.mHeight != b.mHeight || a.mDepth != b.mDepth)
    ScriptExecutionError("Image sub-expressions are of different sizes");
}

// Unlike images, volumes are worked on in one go, without a look for a stop in between.
void ApplyVolume(TImage3D& a, ArithmeticKind kind, const TImage3D& b) {
  RequireSameVolumeSize(a, b);
  switch (kind) {
    case ArithmeticKind::kAdd: a += b; break;
    case ArithmeticKind::kSubtract: a -= b; break;
    case ArithmeticKind::kMultiply: a *= b; break;
    case ArithmeticKind::kDivide: a /= b; break;
  }
}

// The volume rows shared by +, -, * and /; false when neither operand is a volume.
bool VolumeArithmetic(TVariable& left, const TVariable& right, ArithmeticKind kind) {
  const tokens l = left.mType;
  const tokens r = right.mType;
  if (!IsVolumeTag(l) && !IsVolumeTag(r)) return false;
  if (IsVolumeTag(l)) {
    if (r == kNumber || r == kComplexNumber) {
      if (left.mVolume == nullptr) ImageDoesNotExist(left.mName);
      if (r == kNumber)
        ApplyScalar(*left.mVolume->mData, kind, right.mNumber);
      else
        ApplyScalar(*left.mVolume->mData, kind, right.mComplex);
      VolumeChanged(*left.mVolume);
      return true;
    }
    if (r == kString && kind == ArithmeticKind::kMultiply)
      ScriptExecutionError("A string cannot be assigned to an image");
    if (IsVolumeTag(r)) {
      if (right.mVolume == nullptr)
        ScriptExecutionError(platform::FormatText("The Image3D %s does not exist", right.mName.c_str()));
      // A volume variable that holds no volume yet counts as zero for + and -: the right operand
      // is copied, and for - the copy is negated, which gives 0 - right. Division has no such
      // reading and is refused.
      if (left.mVolume == nullptr) {
        if (kind == ArithmeticKind::kDivide) ImageDoesNotExist(left.mName);
        // Taken from the saved type, because SetVolume has just given left a new one. A variable
        // declared complex thus gets complex voxels even from a real operand.
        const bool complex = l == kComplexImage3D;
        left.SetVolume(CopyOfVolume(*right.mVolume).release(), kImage3D);
        if (complex) MakeVolumeComplex(*left.mVolume);
        if (kind == ArithmeticKind::kSubtract) *left.mVolume->mData *= -1.0f;
        VolumeChanged(*left.mVolume);
        return true;
      }
      ApplyVolume(*left.mVolume, kind, *right.mVolume);
      VolumeChanged(*left.mVolume);
      return true;
    }
    // What is left here are right operands that do not combine with a volume, such as an image.
    // The left volume stays as it is, and the operation counts as dealt with.
    if (left.mVolume == nullptr) ImageDoesNotExist(left.mName);
    return true;
  }
  // A number or complex number with a volume on the right: a volume results.
  if (l != kNumber && l != kComplexNumber) return false;
  if (right.mVolume == nullptr)
    ScriptExecutionError(platform::FormatText("The Image3D %s does not exist", right.mName.c_str()));
  // The number is saved before SetVolume replaces the payload of left.
  const bool complex = l == kComplexNumber;
  const float x = left.mNumber;
  const Cmplx c = left.mComplex;
  left.SetVolume(CopyOfVolume(*right.mVolume).release(), kImage3D);
  TImage3D& copy = *left.mVolume;
  // These two do not depend on the order of the operands, so the number can go straight into the
  // copy of the volume.
  if (kind == ArithmeticKind::kAdd || kind == ArithmeticKind::kMultiply) {
    if (complex)
      ApplyScalar(*copy.mData, kind, c);
    else
      ApplyScalar(*copy.mData, kind, x);
  } else {
    // The number minus (or over) the volume.
    if (complex)
      *copy.mData = c;
    else
      *copy.mData = x;
    // Filling with a complex number can make the array complex, so the volume's own flag is
    // brought in line before the two volumes are combined. For 10 - v and a voxel of 3, the copy
    // holds 10 and the subtraction leaves 7.
    copy.mIsComplex = copy.mData->mIsComplex;
    ApplyVolume(copy, kind, *right.mVolume);
  }
  VolumeChanged(copy);
  return true;
}

// The image rows shared by +, -, * and /.
bool ImageArithmetic(TVariable& left, const TVariable& right, ArithmeticKind kind) {
  const tokens l = left.mType;
  const tokens r = right.mType;
  if (VolumeArithmetic(left, right, kind)) return true;
  if (IsImageTag(l)) {
    if (r == kNumber || r == kComplexNumber) {
      RequireImage(left);
      if (r == kNumber)
        ApplyScalarToImage(*left.mImage->mData, kind, right.mNumber);
      else
        ApplyScalarToImage(*left.mImage->mData, kind, right.mComplex);
      ImageChanged(*left.mImage);
      return true;
    }
    // operator+= and operator/= have already returned when either side is a string, so only - and
    // * can bring one this far.
    if (r == kString && kind != ArithmeticKind::kAdd && kind != ArithmeticKind::kDivide)
      ScriptExecutionError("A string cannot be assigned to an image");
    if (IsImageTag(r)) {
      if (right.mImage == nullptr) ImageDoesNotExist(right.mName);
      // As with volumes, an image variable without an image counts as zero for + and -. For * and
      // / there is nothing to start from.
      if (left.mImage == nullptr) {
        if (kind == ArithmeticKind::kMultiply || kind == ArithmeticKind::kDivide)
          ImageDoesNotExist(left.mName);
        const bool complex = l == kComplexImage;
        TImage& copy = TakeCopyOfRight(left, right);
        if (complex) MakeImageComplex(copy);
        if (kind == ArithmeticKind::kSubtract) NegateImageArray(*copy.mData);
        ImageChanged(copy);
        return true;
      }
      ApplyImage(*left.mImage, kind, *right.mImage);
      ImageChanged(*left.mImage);
      return true;
    }
    // An image combined with any other kind, such as a volume, is left unchanged, and the
    // operation counts as dealt with.
    return true;
  }
  if ((l == kNumber || l == kComplexNumber) && IsImageTag(r)) {
    if (right.mImage == nullptr) ImageDoesNotExist(right.mName);
    const bool complex = l == kComplexNumber;
    // Saved first, since TakeCopyOfRight turns left into an image.
    const float x = left.mNumber;
    const Cmplx c = left.mComplex;
    TImage& copy = TakeCopyOfRight(left, right);
    if (kind == ArithmeticKind::kAdd || kind == ArithmeticKind::kMultiply) {
      if (complex)
        ApplyScalarToImage(*copy.mData, kind, c);
      else
        ApplyScalarToImage(*copy.mData, kind, x);
    } else {
      // The number minus (or over) the image: an image of the number, then the operation.
      if (complex) {
        *copy.mData = c;
        copy.mIsComplex = true;
      } else {
        *copy.mData = x;
      }
      // The filled image was copied from the right operand, so the sizes agree. For 1 / im and a
      // pixel of 4, the copy holds 1 and the division leaves 0.25.
      ApplyImage(copy, kind, *right.mImage);
    }
    ImageChanged(copy);
    return true;
  }
  return false;
}

}  // namespace

// Any other type is left unchanged, without an error.
void TVariable::Increment(float step) {
  if (mType == kNumber) mNumber += step;
}

// Works in place. Strings and other types without a sign stay as they are, and an image or volume
// variable that holds nothing is passed over. A complex number has both parts negated.
void TVariable::Negate() {
  switch (mType) {
    case kComplexNumber:
      mComplex = {-mComplex.re, -mComplex.im};
      break;
    case kNumber:
      mNumber = -mNumber;
      break;
    case kImage:
    case kComplexImage:
      if (mImage != nullptr) {
        mImage->Negate();
        ImageChanged(*mImage);
      }
      break;
    case kImage3D:
    case kComplexImage3D:
      if (mVolume != nullptr) {
        mVolume->Negate();
        VolumeChanged(*mVolume);
      }
      break;
    case kVector:
      for (float& v : mVector) v = -v;
      break;
    default:
      break;
  }
}

// The order of the cases matters: two numbers take the short way, then a string on either side
// decides for joining, then volumes and images, and complex numbers come last. Pairs that no case
// takes leave the variable unchanged.
TVariable& TVariable::operator+=(const TVariable& right) {
  const tokens r = right.mType;
  if (mType == kNumber && r == kNumber) {
    mNumber += right.mNumber;
    return *this;
  }
  if (mType == kString || r == kString) {
    if (mType == kString || mType == kNumber || mType == kComplexNumber) {
      // Both texts are built before SetString replaces the content, so s += s doubles the string.
      // A string with an image or a volume is not joined, and the left side stays as it is.
      if (r == kString || r == kNumber || r == kComplexNumber) SetString(TextOf(*this) + TextOf(right));
    }
    return *this;
  }
  if (ImageArithmetic(*this, right, ArithmeticKind::kAdd)) return *this;
  if (mType == kComplexNumber && r == kComplexNumber) {
    mComplex.re += right.mComplex.re;
    mComplex.im += right.mComplex.im;
  } else if (mType == kComplexNumber && r == kNumber) {
    mComplex.re += right.mNumber;
  } else if (mType == kNumber && r == kComplexNumber) {
    // The sum has an imaginary part, so the number variable becomes a complex one.
    SetComplex({mNumber + right.mComplex.re, right.mComplex.im});
  }
  return *this;
}

TVariable& TVariable::operator-=(const TVariable& right) {
  const tokens r = right.mType;
  if (mType == kNumber && r == kNumber) {
    mNumber -= right.mNumber;
    return *this;
  }
  if (mType == kString) return *this;
  // A string on the right is ignored unless left is an image type; that case goes on so that
  // ImageArithmetic can raise its error.
  if (r == kString && !IsImageType()) return *this;
  if (ImageArithmetic(*this, right, ArithmeticKind::kSubtract)) return *this;
  if (mType == kComplexNumber && r == kComplexNumber) {
    mComplex.re -= right.mComplex.re;
    mComplex.im -= right.mComplex.im;
  } else if (mType == kComplexNumber && r == kNumber) {
    mComplex.re -= right.mNumber;
  } else if (mType == kNumber && r == kComplexNumber) {
    // The imaginary part changes its sign: 5 - (2, 3) gives (3, -3).
    SetComplex({mNumber - right.mComplex.re, -right.mComplex.im});
  }
  return *this;
}

// A string on the right is an error for numbers and complex numbers here, whereas + joins it and -
// and / leave the variable alone.
TVariable& TVariable::operator*=(const TVariable& right) {
  const tokens r = right.mType;
  if (mType == kNumber && r == kNumber) {
    mNumber *= right.mNumber;
    return *this;
  }
  if (r == kString) {
    if (mType == kComplexNumber) ScriptExecutionError("A string cannot be assigned to a complex number");
    if (mType == kNumber) ScriptExecutionError("A string cannot be assigned to a number");
  }
  if (ImageArithmetic(*this, right, ArithmeticKind::kMultiply)) return *this;
  if (mType == kComplexNumber && r == kComplexNumber) {
    const Cmplx a = mComplex;
    const Cmplx b = right.mComplex;
    // Each new part needs both old parts, so both are worked out before either is stored: (1, 2) *
    // (3, 4) gives (3 - 8, 4 + 6) = (-5, 10).
    mComplex = {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
  } else if (mType == kComplexNumber && r == kNumber) {
    mComplex.re *= right.mNumber;
    mComplex.im *= right.mNumber;
  } else if (mType == kNumber && r == kComplexNumber) {
    SetComplex({mNumber * right.mComplex.re, mNumber * right.mComplex.im});
  }
  return *this;
}

TVariable& TVariable::operator/=(const TVariable& right) {
  const tokens r = right.mType;
  if (mType == kNumber && r == kNumber) {
    // Unlike the remainder, a division by 0 raises no script error: the float result is an
    // infinity or NaN.
    mNumber /= right.mNumber;
    return *this;
  }
  if (mType == kString || r == kString) return *this;
  if (ImageArithmetic(*this, right, ArithmeticKind::kDivide)) return *this;
  if (mType == kComplexNumber && r == kComplexNumber) {
    const Cmplx a = mComplex;
    const Cmplx b = right.mComplex;
    const float d = b.re * b.re + b.im * b.im;
    // Multiplies by the conjugate of b and divides by its squared modulus: for (1, 2) / (3, 4), d
    // is 25 and the result is (11 / 25, 2 / 25) = (0.44, 0.08).
    mComplex = {(a.re * b.re + a.im * b.im) / d, (a.im * b.re - a.re * b.im) / d};
  } else if (mType == kComplexNumber && r == kNumber) {
    mComplex.re /= right.mNumber;
    mComplex.im /= right.mNumber;
  } else if (mType == kNumber && r == kComplexNumber) {
    const Cmplx b = right.mComplex;
    const float d = b.re * b.re + b.im * b.im;
    // The same formula with a real dividend: 10 / (3, 4) gives (30 / 25, -40 / 25) = (1.2, -1.6).
    SetComplex({mNumber * b.re / d, -mNumber * b.im / d});
  }
  return *this;
}

namespace {

// The remainder of the truncated voxels (both parts of complex ones) by truncated divisors, as
// the image arrays take it: a divisor 0 (or NaN) leaves its voxel as it is.
void VoxelRemainders(TArray3D& a, const TArray3D* divisors, float divisor) {
  const long parts = a.mIsComplex ? 2 : 1;
  // Of complex divisors only the real parts are used, so the index steps over the imaginary ones.
  const long stride = divisors != nullptr && divisors->mIsComplex ? 2 : 1;
  for (long n = 0; n < a.mCount; ++n) {
    // The divisor is read before its voxel is written, so a volume may also be its own divisor.
    const float d = std::trunc(divisors != nullptr ? divisors->mData[n * stride] : divisor);
    if (d == 0 || std::isnan(d)) continue;
    for (long p = 0; p < parts; ++p) a.mData[n * parts + p] = std::fmod(std::trunc(a.mData[n * parts + p]), d);
  }
}

}  // namespace

// Volumes on either side are dealt with first and always return from that block; numbers and
// images follow. Pairs that no branch takes leave the variable unchanged.
TVariable& TVariable::operator%=(const TVariable& right) {
  const tokens r = right.mType;
  if (IsVolumeTag(mType) || IsVolumeTag(r)) {
    if (IsVolumeTag(r) && right.mVolume == nullptr)
      ScriptExecutionError(platform::FormatText("The Image3D %s does not exist", right.mName.c_str()));
    if (mType == kNumber && IsVolumeTag(r)) {
      // The number modulo every voxel.
      const float x = mNumber;
      SetVolume(CopyOfVolume(*right.mVolume).release(), kImage3D);
      *mVolume->mData = x;
      mVolume->mIsComplex = mVolume->mData->mIsComplex;
      VoxelRemainders(*mVolume->mData, right.mVolume->mData.get(), 0);
      VolumeChanged(*mVolume);
    } else if (IsVolumeTag(mType) && (r == kNumber || IsVolumeTag(r))) {
      if (mVolume == nullptr) ImageDoesNotExist(mName);
      if (r == kNumber) {
        // One zero divisor for the whole volume is an error, while zeros inside a divisor volume
        // only leave their voxels unchanged.
        if (std::trunc(right.mNumber) == 0.0f) ScriptExecutionError("Remainder of a division by 0");
        VoxelRemainders(*mVolume->mData, nullptr, right.mNumber);
      } else {
        RequireSameVolumeSize(*mVolume, *right.mVolume);
        VoxelRemainders(*mVolume->mData, right.mVolume->mData.get(), 0);
      }
      VolumeChanged(*mVolume);
    }
    return *this;
  }
  if (mType == kNumber && r == kNumber) {
    mNumber = NumberRemainder(mNumber, right.mNumber);
    return *this;
  }
  if (mType == kNumber && IsImageTag(r)) {
    if (right.mImage == nullptr) ImageDoesNotExist(right.mName);
    const float x = mNumber;
    // Gives this variable an image of the right size; its pixels are then overwritten with the
    // number, which is the dividend.
    TImage& copy = TakeCopyOfRight(*this, right);
    *copy.mData = x;
    const TArray divisor(*right.mImage->mData);
    *copy.mData %= divisor;
    ImageChanged(copy);
  } else if (IsImageType() && r == kNumber) {
    RequireImage(*this);
    if (std::trunc(right.mNumber) == 0.0f) ScriptExecutionError("Remainder of a division by 0");
    *mImage->mData %= std::trunc(right.mNumber);
    ImageChanged(*mImage);
  } else if (IsImageType() && IsImageTag(r)) {
    RequireImage(*this);
    if (right.mImage == nullptr) ImageDoesNotExist(right.mName);
    RequireSameSize(*mImage, *right.mImage);
    // A copy, because right may be this same variable, and its pixels would then change while they
    // still serve as divisors.
    const TArray divisor(*right.mImage->mData);
    *mImage->mData %= divisor;
    ImageChanged(*mImage);
  }
  return *this;
}

// ---- Comparisons and logic ------------------------------------------------------------------

namespace {

// The value of element i of an array as a mask reads it: a real value, or a complex real part.
float MaskValue(const TArray& a, long i) { return a.mIsComplex ? a.mData[2 * i] : a.mData[i]; }

// A real image of the left's size with 1 where the relation holds and 0 elsewhere.
void MakeMask(int op, const TVariable& left, const TVariable& right, TVariable& result) {
  // The mask is built in full before it goes to the result, so every read of the operands is done
  // by the time the result's content is replaced.
  const TImage& source = *left.mImage;
  const TArray& a = *source.mData;
  // Stays null when the right operand is a number, which is then compared with every pixel.
  // Callers have made sure that both operands hold what is read here.
  const TArray* b = nullptr;
  if (right.mType != kNumber) {
    b = right.mImage->mData.get();
    RequireSameSize(source, *right.mImage);
  }
  TArray realMask(a.mWidth, a.mHeight);
  for (long i = 0; i < a.mCount; ++i) {
    const float value = b != nullptr ? MaskValue(*b, i) : right.mNumber;
    realMask.mData[i] = NumberRelation(op, MaskValue(a, i), value) ? 1.0f : 0.0f;
  }
  auto mask = std::make_unique<TImage>(realMask);
  result.SetImage(mask.release(), kImage);
}

// A real volume of the left's size with 1 where the relation holds and 0 elsewhere.
void MakeVolumeMask(int op, const TVariable& left, const TVariable& right, TVariable& result) {
  const TImage3D& source = *left.mVolume;
  const TArray3D& a = *source.mData;
  const TArray3D* b = nullptr;
  if (right.mType != kNumber) {
    b = right.mVolume->mData.get();
    // Has to come before the loop, which uses the left's count as the limit for both arrays.
    RequireSameVolumeSize(source, *right.mVolume);
  }
  auto value = [](const TArray3D& array, long i) { return array.mIsComplex ? array.mData[2 * i] : array.mData[i]; };
  TArray3D mask(a.mNx, a.mNy, a.mNz);
  for (long i = 0; i < a.mCount; ++i) {
    const float other = b != nullptr ? value(*b, i) : right.mNumber;
    mask.mData[i] = NumberRelation(op, value(a, i), other) ? 1.0f : 0.0f;
  }
  auto volume = std::make_unique<TImage3D>(mask);
  volume->mName = "untitled";
  result.SetVolume(volume.release(), kImage3D);
}

// Comparisons and logic with a volume on the left: a mask volume, or a volume variable without
// volume when an operand is missing or of another kind.
void VolumeMaskOrNone(int op, const TVariable& left, const TVariable& right, TVariable& result) {
  // The right side is usable as a number or as a volume variable that really holds a volume.
  const bool rightUsable = right.mType == kNumber || (IsVolumeTag(right.mType) && right.mVolume != nullptr);
  if (left.mVolume != nullptr && rightUsable)
    MakeVolumeMask(op, left, right, result);
  else
    result.SetVolume(nullptr, kImage3D);
}

}  // namespace

// Numbers, complex numbers and strings give a number, 1 or 0; an image or a volume on the left
// gives a mask. Only the left operand selects the mask, so a number compared with an image on its
// right ends at the last line with 0.
void CompareValues(int op, const TVariable& left, const TVariable& right, TVariable& result) {
  const tokens l = left.mType;
  const tokens r = right.mType;
  if (l == kNumber && r == kNumber) {
    result.SetNumber(NumberRelation(op, left.mNumber, right.mNumber) ? 1.0f : 0.0f);
    return;
  }
  // Complex numbers and strings are only tested for equality; an order between two of them falls
  // through to 0.
  const bool equality = op == kOpEqual || op == kOpNotEqual;
  if (equality && l == kComplexNumber && r == kComplexNumber) {
    const bool same = left.mComplex.re == right.mComplex.re && left.mComplex.im == right.mComplex.im;
    // Equal when the test and the finding agree: for kOpNotEqual with different values both sides
    // are false, which gives 1. The parts are compared exactly, without a tolerance.
    result.SetNumber((op == kOpEqual) == same ? 1.0f : 0.0f);
    return;
  }
  if (equality && l == kString && r == kString) {
    result.SetNumber((op == kOpEqual) == (left.mText == right.mText) ? 1.0f : 0.0f);
    return;
  }
  if (IsImageTag(l)) {
    const bool rightUsable = r == kNumber || (IsImageTag(r) && right.mImage != nullptr);
    if (left.mImage != nullptr && rightUsable) {
      MakeMask(op, left, right, result);
    } else if (op == kOpEqual && !IsImageTag(r)) {
      result.SetNumber(0);
    } else {
      result.SetImage(nullptr, kImage);
    }
    return;
  }
  if (IsVolumeTag(l)) {
    // Here a number on the right is excluded from the plain 0, so a missing left volume compared
    // with a number gives an empty volume variable.
    if (op == kOpEqual && r != kNumber && !IsVolumeTag(r))
      result.SetNumber(0);
    else
      VolumeMaskOrNone(op, left, right, result);
    return;
  }
  result.SetNumber(0);
}

// Goes the same way as CompareValues for numbers, images and volumes, with the operator passed on
// to NumberRelation. Complex numbers and strings have no logic value of their own and give 0.
void LogicValues(int op, const TVariable& left, const TVariable& right, TVariable& result) {
  const tokens l = left.mType;
  const tokens r = right.mType;
  if (l == kNumber && r == kNumber) {
    result.SetNumber(NumberRelation(op, left.mNumber, right.mNumber) ? 1.0f : 0.0f);
    return;
  }
  if (IsImageTag(l)) {
    // An image without a usable partner gives an empty image variable and no error, for every
    // logic operator.
    const bool rightUsable = r == kNumber || (IsImageTag(r) && right.mImage != nullptr);
    if (left.mImage != nullptr && rightUsable)
      MakeMask(op, left, right, result);
    else
      result.SetImage(nullptr, kImage);
    return;
  }
  if (IsVolumeTag(l)) {
    VolumeMaskOrNone(op, left, right, result);
    return;
  }
  result.SetNumber(0);
}

}  // namespace qrvs::script
