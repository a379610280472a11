/*
 * Implements the calculator's operands and its five-level stack. An element holds either a number
 * or an image it owns; unary operations change the element in place, writing a number through
 * SetValue or working on the image's pixels and raising changeCount. Two-operand operations write
 * their result into the lower element, Y, and then call Pop, which discards X and brings the
 * result up as the new X. They check their operands first and return false with the stack
 * unchanged when these don't fit. Throughout, levels[0] holds an element and the filled levels lie
 * below it without gaps, which lets the operations use X() without testing it.
 */
#include "imagewindow/TImageCalculatorStack.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"

#include <cmath>
#include <cstdio>
#include <numbers>

// 0 means degrees; other values leave angles in radians, so the calculator starts in radians.
// Images and numbers share this setting.
int gAngleMode = 1;

namespace {

constexpr double kCalculatorDegreeToRad = std::numbers::pi / 180.0;
constexpr double kCalculatorRadToDegree = 180.0 / std::numbers::pi;
constexpr const char* kSizeMismatch = "Images don't have the same dimensions";

bool SameSize(const TImage& a, const TImage& b) {
  return a.mData->mWidth == b.mData->mWidth && a.mData->mHeight == b.mData->mHeight;
}

// Whether the two images have one size; says so when they do not.
bool SameSizeOrSay(const TImage& a, const TImage& b) {
  if (SameSize(a, b)) return true;
  PutMessage(kSizeMismatch);
  return false;
}

}  // namespace

// Gives the value with as many significant digits as fit in 16 characters. NaN and infinities are
// handled first so that their spelling doesn't depend on the C library.
std::string FormatCalculatorValue(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char text[64];
  // Precision drops one digit at a time until the text fits. 1/3 takes 17 characters with 15
  // digits, so it is shown with 14, as 0.33333333333333; -1/3 ends with 13 because of the sign.
  for (int digits = 15; digits >= 1; --digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, v);
    if (std::string(text).size() <= 16) return text;
  }
  return text;
}

// ---- Elements ---------------------------------------------------------------------------------

TImageCalculatorStackElement::TImageCalculatorStackElement() = default;

// Copies the source image, so later operations leave the caller's image alone. The label keeps at
// most 9 characters of the tag, while the first text uses the whole tag.
TImageCalculatorStackElement::TImageCalculatorStackElement(const TImage& source, const std::string& tag)
    : image(std::make_unique<TImage>(&source, nullptr)), text(tag + ".0"), label(tag.substr(0, 9)), kind(kImageKind) {}

TImageCalculatorStackElement::~TImageCalculatorStackElement() = default;

TImageCalculatorStackElement::TImageCalculatorStackElement(const TImageCalculatorStackElement& other) { *this = other; }

// A deep copy: the new element gets its own TImage, so changing a pushed duplicate doesn't touch
// the level it came from. The self-assignment test is essential, because resetting image would
// otherwise destroy the source before it is copied.
TImageCalculatorStackElement& TImageCalculatorStackElement::operator=(const TImageCalculatorStackElement& other) {
  if (this == &other) return *this;
  image.reset();
  kind = other.kind;
  if (other.image) {
    image = std::make_unique<TImage>(other.image.get(), nullptr);
    label = other.label;
    changeCount = other.changeCount;
  } else {
    value = other.value;
  }
  text = other.text;
  return *this;
}

// Number operations store their result through here so that EncodeNewValue runs after the value
// has changed.
void TImageCalculatorStackElement::SetValue(double v) {
  value = v;
  EncodeNewValue();
}

std::string TImageCalculatorStackElement::ImageText() const { return label + "." + std::to_string(changeCount); }

void TImageCalculatorStackElement::clear() { *this = TImageCalculatorStackElement(); }

// Old display limits no longer suit pixels that have been recomputed, so the statistics are
// dropped, fixed limits are released, and contrast and brightness return to 1 and 0.5. A number is
// left alone.
void TImageCalculatorStackElement::DisplayReset() {
  if (!image) return;
  image->mData->ResetStatistics();
  image->mFixedLimits = false;
  image->mContrast = 1.0f;
  image->mBrightness = 0.5f;
}

// The argument is already evaluated when the image is released, so callers may pass a statistic of
// that same image.
void TImageCalculatorStackElement::BecomeNumber(double v) {
  image.reset();
  kind = kNumberKind;
  SetValue(v);
}

// Does nothing on an image, which is why percent, having no image branch of its own, leaves images
// unchanged.
template <typename F>
void TImageCalculatorStackElement::NumberOp(F f) {
  if (IsImage()) return;
  SetValue(f(value));
}

namespace {

// An element-wise function of the image, then display reset and count.
template <typename F>
void CalculatorImageOp(TImageCalculatorStackElement& e, F f) {
  // The element must hold an image; the callers test this. Only the pixel array is passed to f, so
  // an operation that must change the flags of TImage itself cannot use this helper.
  f(*e.image->mData);
  e.DisplayReset();
  ++e.changeCount;
}

// In degree mode 180 becomes pi here, and FromRadians turns pi back into 180; in radian mode both
// return x as it is.
double ToRadians(double x) { return gAngleMode == 0 ? x * kCalculatorDegreeToRad : x; }
double FromRadians(double x) { return gAngleMode == 0 ? x * kCalculatorRadToDegree : x; }

void ImageToRadians(TArray& a) {
  if (gAngleMode == 0) {
    // The pixels are scaled in place, so statistics gathered before the scaling would be stale
    // without the reset.
    a *= static_cast<float>(kCalculatorDegreeToRad);
    a.ResetStatistics();
  }
}

void ImageFromRadians(TArray& a) {
  if (gAngleMode == 0) {
    a *= static_cast<float>(kCalculatorRadToDegree);
    a.ResetStatistics();
  }
}

}  // namespace

// Defines one method with two bodies: imageExpr sees the pixel array as a, numberExpr sees the
// number as x. An image expression made of two steps needs its outer parentheses, or the
// preprocessor would take its comma as the start of another argument.
#define CALCULATOR_UNARY(name, numberExpr, imageExpr)                 \
  void TImageCalculatorStackElement::name() {                         \
    if (IsImage()) {                                                  \
      CalculatorImageOp(*this, [](TArray& a) { imageExpr; });         \
      return;                                                         \
    }                                                                 \
    NumberOp([](double x) { return numberExpr; });                    \
  }

// Angles are converted before sin, cos and tan but after their inverses. A number outside a
// guarded domain stays as it was: asin of 2 leaves 2 and log of -1 leaves -1, while log of 0
// passes the guard and gives -inf. The cube root has no guard, so a negative number gives NaN.
CALCULATOR_UNARY(sin, std::sin(ToRadians(x)), (ImageToRadians(a), a.sin()))
CALCULATOR_UNARY(cos, std::cos(ToRadians(x)), (ImageToRadians(a), a.cos()))
CALCULATOR_UNARY(tan, std::tan(ToRadians(x)), (ImageToRadians(a), a.tan()))
CALCULATOR_UNARY(asin, std::abs(x) <= 1 ? FromRadians(std::asin(x)) : x, (a.asin(), ImageFromRadians(a)))
CALCULATOR_UNARY(acos, std::abs(x) <= 1 ? FromRadians(std::acos(x)) : x, (a.acos(), ImageFromRadians(a)))
CALCULATOR_UNARY(atan, FromRadians(std::atan(x)), (a.atan(), ImageFromRadians(a)))
CALCULATOR_UNARY(log, x >= 0 || std::isnan(x) ? std::log(x) : x, a.log())
CALCULATOR_UNARY(log10, x >= 0 || std::isnan(x) ? std::log10(x) : x, a.log10())
CALCULATOR_UNARY(log2, x >= 0 || std::isnan(x) ? std::log(x) / std::log(2.0) : x, a.log2())
CALCULATOR_UNARY(sqrt, x >= 0 || std::isnan(x) ? std::sqrt(x) : x, a.sqrt())
CALCULATOR_UNARY(x_root_3, std::pow(x, 1.0 / 3.0), a.pow(0.33333334f))
CALCULATOR_UNARY(sq, x * x, a.sq())
CALCULATOR_UNARY(x_pow_3, x * x * x, a.pow(3.0f))
CALCULATOR_UNARY(exp, std::exp(x), a.exp())
CALCULATOR_UNARY(pow10_x, std::pow(10.0, x), a.pow10())
CALCULATOR_UNARY(pow2_x, std::pow(2.0, x), a.pow2())

#undef CALCULATOR_UNARY

void TImageCalculatorStackElement::pow(double p) {
  if (IsImage()) {
    // The image stores floats, so the exponent is narrowed here; a number keeps the exponent in
    // double precision.
    CalculatorImageOp(*this, [p](TArray& a) { a.pow(static_cast<float>(p)); });
    return;
  }
  NumberOp([p](double x) { return std::pow(x, p); });
}

void TImageCalculatorStackElement::inverse() {
  if (IsImage()) {
    // This works on the whole TImage, not just its array, so it bypasses CalculatorImageOp and
    // must raise the count itself.
    image->Inverse();
    ++changeCount;
    return;
  }
  NumberOp([](double x) { return 1.0 / x; });
}

void TImageCalculatorStackElement::round() {
  if (IsImage()) {
    image->round();
    ++changeCount;
    return;
  }
  NumberOp([](double x) { return static_cast<double>(numeric::near(static_cast<float>(x))); });
}

void TImageCalculatorStackElement::factorial() {
  if (IsImage()) {
    image->factorial();
    ++changeCount;
    return;
  }
  // In double precision: 13! and beyond no longer wrap; beyond 170! the result is infinite.
  NumberOp([](double x) { return numeric::Factorial(std::trunc(x)); });
}

// Only values from 0 to 100 count as percentages: 50 becomes 0.5, while 150 and -5 stay. A second
// call divides again, taking 0.5 to 0.005.
void TImageCalculatorStackElement::percent() {
  NumberOp([](double x) { return x >= 0 && x <= 100 ? x / 100.0 : x; });
}

void TImageCalculatorStackElement::fft() {
  if (!IsImage()) return;
  TImage& im = *image;
  // Must be read before the transform, since mIsRealSpace is cleared below. Stored in
  // mInverseIsReal, it later tells ifft whether the result should be real or complex.
  const bool fromReal = im.mIsRealSpace && !im.mIsComplex;
  im.mInverseIsReal = fromReal;
  im.mTransformOfReal = fromReal;
  im.mComplexDisplay = ComplexDisplay::kIntensity;
  im.mData->FFTW();
  im.mIsRealSpace = false;
  im.mLogDisplay = true;
  im.mIsComplex = im.mData->mIsComplex;
  // The reciprocal cell angle is the supplement of the direct one: 120 becomes 60, and the same
  // step in ifft brings it back to 120.
  im.mGamma = 180.0f - im.mGamma;
  DisplayReset();
  im.UpdateTransformedCalibration();
  ++changeCount;
}

void TImageCalculatorStackElement::ifft() {
  if (!IsImage()) return;
  TImage& im = *image;
  // An image still in real-space storage has to be brought into reciprocal-space storage before
  // the inverse transform; this lets ifft run on an image that didn't come from fft.
  if (im.mData->mStorageMode == kRealSpaceStorage) {
    im.mData->ConvertToReciprocalSpaceStorage();
    im.mIsRealSpace = false;
  }
  im.mTransformOfReal = false;
  im.mData->IFFTW(!im.mInverseIsReal, true);
  im.mComplexDisplay = ComplexDisplay::kModulus;
  im.mLogDisplay = false;
  im.mGamma = 180.0f - im.mGamma;
  im.mIsComplex = im.mData->mIsComplex;
  // Called after gamma has been turned back but before mIsRealSpace becomes true. Moving it below
  // that line would change the state it sees.
  im.UpdateTransformedCalibration();
  im.mIsRealSpace = true;
  DisplayReset();
  ++changeCount;
}

// Reduces the pixels to one real quantity in place: 0 to 3 select real part, imaginary part,
// modulus and intensity, and other values select phase. The array is reduced first, then the
// image's flags are made to agree with it.
void TImageCalculatorStackElement::MakeReal(int part) {
  if (!IsImage()) return;
  TArray& a = *image->mData;
  switch (part) {
    case 0: a.RealPart(false); break;
    case 1: a.ImaginaryPart(false); break;
    case 2: a.Modulus(false); break;
    case 3: a.Intensity(false); break;
    // Only the phase switches the logarithmic display off; the other parts keep the setting they
    // had.
    default: a.Phase(false); image->mLogDisplay = false; break;
  }
  image->mIsComplex = false;
  // With real pixels, a later ifft on this image asks for a real result.
  image->mInverseIsReal = true;
  image->mComplexDisplay = ComplexDisplay::kModulus;
  DisplayReset();
  ++changeCount;
}

void TImageCalculatorStackElement::real() { MakeReal(0); }
void TImageCalculatorStackElement::imaginary() { MakeReal(1); }
void TImageCalculatorStackElement::modulus() { MakeReal(2); }
void TImageCalculatorStackElement::intensity() { MakeReal(3); }
void TImageCalculatorStackElement::phase() { MakeReal(4); }

void TImageCalculatorStackElement::complexconjugate() {
  if (!IsImage()) return;
  // Conjugation leaves the modulus of each pixel as it was, and the display settings are kept.
  image->mData->ComplexConjugate();
  ++changeCount;
}

// Min, Max, Mean and Stdv replace the image by the statistic, so the image is gone from this level
// afterwards. On a number they do nothing.
void TImageCalculatorStackElement::Min() {
  if (IsImage()) BecomeNumber(static_cast<double>(image->mData->Min()));
}
void TImageCalculatorStackElement::Max() {
  if (IsImage()) BecomeNumber(static_cast<double>(image->mData->Max()));
}
void TImageCalculatorStackElement::Mean() {
  if (IsImage()) BecomeNumber(image->mData->Mean());
}
void TImageCalculatorStackElement::Stdv() {
  if (IsImage()) BecomeNumber(image->mData->Stdv());
}

// ---- The stack -----------------------------------------------------------------------------------

TImageCalculatorStack::TImageCalculatorStack() { levels[0] = std::make_unique<Element>(); }

// Counts from X down to the first empty level, which equals the number of operands because the
// levels have no gaps.
int TImageCalculatorStack::FilledLevels() const {
  int n = 0;
  while (n < 5 && levels[static_cast<std::size_t>(n)]) ++n;
  return n;
}

void TImageCalculatorStack::Push(bool copy) {
  // Runs from the deepest level upwards so that no element is overwritten before it has moved.
  // With five levels filled, the deepest is lost.
  for (std::size_t i = 4; i > 0; --i) levels[i] = std::move(levels[i - 1]);
  // The old X now sits in levels[1], so the copy is taken from there: 3, 2 becomes 3, 3, 2 with
  // copy, and an empty new element above 3, 2 without it.
  if (copy && levels[1])
    levels[0] = std::make_unique<Element>(*levels[1]);
  else
    levels[0] = std::make_unique<Element>();
}

// Takes ownership of the element, which must not be null, since it becomes X.
void TImageCalculatorStack::PushElement(std::unique_ptr<Element> element) {
  Push(false);
  levels[0] = std::move(element);
}

void TImageCalculatorStack::Pop() {
  for (std::size_t i = 0; i < 4; ++i) levels[i] = std::move(levels[i + 1]);
  levels[4].reset();
  // Popping the last operand leaves a fresh element in X, never an empty level.
  if (!levels[0]) levels[0] = std::make_unique<Element>();
}

// Moves X below the other filled levels, each of which rises by one: 1, 2, 3 becomes 2, 3, 1. With
// a single operand there is nothing to do.
void TImageCalculatorStack::Roll() {
  const int n = FilledLevels() - 1;
  if (n <= 0) return;
  std::unique_ptr<Element> x = std::move(levels[0]);
  for (int i = 0; i < n; ++i) levels[static_cast<std::size_t>(i)] = std::move(levels[static_cast<std::size_t>(i + 1)]);
  levels[static_cast<std::size_t>(n)] = std::move(x);
}

void TImageCalculatorStack::Swap() {
  if (levels[1]) std::swap(levels[0], levels[1]);
}

void TImageCalculatorStack::clear() {
  for (auto& level : levels) level.reset();
  levels[0] = std::make_unique<Element>();
}

// Computes Y op X, so with 7 in Y and 2 in X subtraction gives 5. The four branches cover the
// pairings of image and number; each leaves its result in Y.
bool TImageCalculatorStack::Combine(Arithmetic op) {
  Element* x = X();
  Element* y = Y();
  if (y == nullptr) return false;
  if (y->IsImage() && x->IsImage()) {
    if (!SameSizeOrSay(*y->image, *x->image)) return false;
    TImage& a = *y->image;
    switch (op) {
      case Arithmetic::kAdd: a += *x->image; break;
      case Arithmetic::kSubtract: a -= *x->image; break;
      case Arithmetic::kMultiply: a *= *x->image; break;
      case Arithmetic::kDivide: a /= *x->image; break;
    }
    ++y->changeCount;
  } else if (y->IsImage()) {
    const auto v = static_cast<float>(x->value);
    // Tested after narrowing, because a double such as 1e-50 is not zero but becomes 0 as a float.
    if (op == Arithmetic::kDivide && v == 0.0f) {
      // Dividing by 0 would change nothing yet count and pop as if it had.
      PutMessage("An image cannot be divided by 0");
      return false;
    }
    TArray& a = *y->image->mData;
    switch (op) {
      case Arithmetic::kAdd: a += v; break;
      case Arithmetic::kSubtract: a -= v; break;
      case Arithmetic::kMultiply: a *= v; break;
      case Arithmetic::kDivide: a /= v; break;
    }
    a.ResetStatistics();
    ++y->changeCount;
  } else if (x->IsImage()) {
    const auto v = static_cast<float>(y->value);
    // Works on a copy of X's image, which replaces Y's number once it is finished.
    auto result = std::make_unique<TImage>(x->image.get(), nullptr);
    TArray& a = *result->mData;
    switch (op) {
      case Arithmetic::kAdd: a += v; break;
      case Arithmetic::kSubtract:
        // Y - X is formed as -X + Y, because the array only has operators with the number on the
        // right: for 10 in Y, a pixel of 3 becomes -3, then 7.
        a *= -1.0f;
        a += v;
        break;
      case Arithmetic::kMultiply: a *= v; break;
      case Arithmetic::kDivide:
        // Y / X is formed as the reciprocal times Y: for 10 in Y, a pixel of 4 becomes 0.25, then
        // 2.5.
        result->Inverse();
        a *= v;
        break;
    }
    a.ResetStatistics();
    y->image = std::move(result);
    y->kind = Element::kImageKind;
    ++y->changeCount;
  } else {
    const double a = y->value, b = x->value;
    // Division by 0 is not refused between numbers: 7 / 0 gives inf.
    y->SetValue(op == Arithmetic::kAdd        ? a + b
                : op == Arithmetic::kSubtract ? a - b
                : op == Arithmetic::kMultiply ? a * b
                                              : a / b);
  }
  Pop();
  return true;
}

bool TImageCalculatorStack::Add() { return Combine(Arithmetic::kAdd); }
bool TImageCalculatorStack::Subtract() { return Combine(Arithmetic::kSubtract); }
bool TImageCalculatorStack::Multiply() { return Combine(Arithmetic::kMultiply); }
bool TImageCalculatorStack::Divide() { return Combine(Arithmetic::kDivide); }

// Raises X to the power Y, the reverse of the operand order in Combine: 2 in X and 3 in Y give 8.
bool TImageCalculatorStack::x_pow_y() {
  Element* x = X();
  Element* y = Y();
  if (y == nullptr) return false;
  if (y->IsImage() && x->IsImage()) {
    if (!SameSizeOrSay(*y->image, *x->image)) return false;
    // The base must stand on the left of ^=, which overwrites it, so X's array is copied and the
    // result is then assigned to Y's image.
    TArray power(*x->image->mData);
    power ^= *y->image->mData;
    *y->image->mData = power;
    y->image->mIsComplex = y->image->mData->mIsComplex;
    y->image->mData->ResetStatistics();
    ++y->changeCount;
  } else if (x->IsImage()) {
    auto result = std::make_unique<TImage>(x->image.get(), nullptr);
    *result->mData ^= static_cast<float>(y->value);
    result->mData->ResetStatistics();
    y->image = std::move(result);
    y->kind = Element::kImageKind;
    ++y->changeCount;
  } else if (y->IsImage()) {
    TArray& a = *y->image->mData;
    const auto base = static_cast<float>(x->value);
    // Each real pixel is an exponent: with base 2, a pixel of 3 becomes 8. The loop treats the
    // data as one float per pixel, which doesn't hold for complex arrays.
    if (!a.mIsComplex)
      for (long i = 0; i < a.mCount; ++i) a.mData[i] = std::pow(base, a.mData[i]);
    a.ResetStatistics();
    ++y->changeCount;
  } else {
    y->SetValue(std::pow(x->value, y->value));
  }
  Pop();
  return true;
}

// Computes X to the power 1/Y by inverting Y and handing over to x_pow_y: 8 in X and 3 in Y give
// 2. An image in Y therefore counts two changes.
bool TImageCalculatorStack::x_root_y() {
  Element* x = X();
  Element* y = Y();
  if (y == nullptr) return false;
  // The sizes must be compared before Y is inverted; if only x_pow_y refused, Y would be left
  // holding its reciprocal.
  if (y->IsImage() && x->IsImage() && !SameSizeOrSay(*y->image, *x->image)) return false;
  if (y->IsImage()) {
    y->image->Inverse();
    ++y->changeCount;
  } else {
    y->SetValue(1.0 / y->value);
  }
  return x_pow_y();
}

namespace {

// The pair counts as real space only if both parts were; otherwise the storage mode is set to
// reciprocal. Clearing mInverseIsReal makes a later ifft keep a complex result.
void FinishComplexPair(TImage& result, bool xReal, bool yReal) {
  result.mIsRealSpace = xReal && yReal;
  if (!(xReal && yReal)) result.mData->mStorageMode = kReciprocalSpaceStorage;
  result.mInverseIsReal = false;
}

}  // namespace

bool TImageCalculatorStack::XiY() {
  Element* x = X();
  Element* y = Y();
  if (y == nullptr || !x->IsImage() || !y->IsImage()) return false;
  if (!SameSizeOrSay(*x->image, *y->image)) return false;
  // Both flags are saved here because the next statement replaces Y's image.
  const bool xReal = x->image->mIsRealSpace, yReal = y->image->mIsRealSpace;
  y->image = std::make_unique<TImage>(*x->image, *y->image);
  FinishComplexPair(*y->image, xReal, yReal);
  ++y->changeCount;
  Pop();
  return true;
}

// Builds X * exp(iY) from X as amplitude and Y as phase. The phase is taken in radians whatever
// gAngleMode says: amplitude 2 and phase pi/2 give about 0 + 2i.
bool TImageCalculatorStack::XexpIY() {
  Element* x = X();
  Element* y = Y();
  if (y == nullptr || !x->IsImage() || !y->IsImage()) return false;
  if (!SameSizeOrSay(*x->image, *y->image)) return false;
  const bool xReal = x->image->mIsRealSpace, yReal = y->image->mIsRealSpace;
  // Reducing a complex amplitude to its modulus happens on a copy, before re and im are made from
  // it, so both start as real images of the right size.
  TImage amplitude(x->image.get(), nullptr);
  if (amplitude.mData->mIsComplex) {
    amplitude.mData->Modulus(false);
    amplitude.mIsComplex = false;
  }
  TImage re(amplitude, nullptr), im(amplitude, nullptr);
  const float* a = amplitude.mData->mData;
  const float* phase = y->image->mData->mData;
  const bool complexPhase = y->image->mData->mIsComplex;
  for (long i = 0; i < amplitude.mData->mCount; ++i) {
    // Complex data alternates real and imaginary parts, so the real part of pixel 3 is at index 6;
    // the imaginary part of the phase image is ignored.
    const float p = complexPhase ? phase[2 * i] : phase[i];
    re.mData->mData[i] = a[i] * std::cos(p);
    im.mData->mData[i] = a[i] * std::sin(p);
  }
  y->image = std::make_unique<TImage>(re, im);
  FinishComplexPair(*y->image, xReal, yReal);
  ++y->changeCount;
  Pop();
  return true;
}

// Overwrites the image in Y with X, either copying an image of the same size or filling every
// pixel with the number. Y must hold an image to receive it.
bool TImageCalculatorStack::equalX() {
  Element* x = X();
  Element* y = Y();
  if (y == nullptr || !y->IsImage()) return false;
  if (x->IsImage()) {
    if (!SameSizeOrSay(*x->image, *y->image)) return false;
    *y->image = *x->image;
    ++y->changeCount;
  } else {
    *y->image->mData = static_cast<float>(x->value);
    y->image->mData->ResetStatistics();
  }
  Pop();
  return true;
}

// Stores X + iY in the image in Z. Both operands are then popped, which brings Z's element up as
// X.
bool TImageCalculatorStack::equalXiY() {
  Element* x = X();
  Element* y = Y();
  Element* z = Z();
  if (z == nullptr || !z->IsImage()) return false;
  TImage& target = *z->image;
  if (y->IsImage() && x->IsImage()) {
    if (!SameSizeOrSay(target, *x->image) || !SameSizeOrSay(target, *y->image)) return false;
    target = TImage(*x->image, *y->image);
  } else if (x->IsImage()) {
    target = *x->image;
    *target.mData += Cmplx(0.0f, static_cast<float>(y->value));
    target.mIsComplex = target.mData->mIsComplex;
    target.mData->ResetStatistics();
    target.mInverseIsReal = false;
  } else if (y->IsImage()) {
    if (!SameSizeOrSay(target, *y->image)) return false;
    // Supplies the missing real part: a copy of Y's image gives the right size, and all its pixels
    // are then set to X.
    TImage re(*y->image, nullptr);
    *re.mData = static_cast<float>(x->value);
    target = TImage(re, *y->image);
  } else {
    *target.mData = Cmplx(static_cast<float>(x->value), static_cast<float>(y->value));
    target.mIsComplex = true;
    target.mData->ResetStatistics();
  }
  ++z->changeCount;
  Pop();
  Pop();
  return true;
}

// Needs an image in Y and a number as the limit in X; other pairings return false without a
// message. The display is reset because limiting the pixels can change their range.
bool TImageCalculatorStack::Clamp(bool below) {
  Element* x = X();
  Element* y = Y();
  if (y == nullptr || !y->IsImage() || x->IsImage()) return false;
  if (below)
    y->image->mData->floor(static_cast<float>(x->value));
  else
    y->image->mData->ceiling(static_cast<float>(x->value));
  y->DisplayReset();
  ++y->changeCount;
  Pop();
  return true;
}

bool TImageCalculatorStack::floor() { return Clamp(true); }
bool TImageCalculatorStack::ceiling() { return Clamp(false); }
