// The per-image operations of image stacks: each applies one image or array operation to every
// image (in place in memory, into an output file on disk) through ForEachImage.

#include "image/TImage.h"
#include "image/TImageStack.h"
#include "image/TKernel.h"
#include "numeric/FRect.h"

namespace {

// Real data derived from complex data, shown as the modulus.
void StackRealResult(TImage& i) {
  // The calls made just before this one get only the TArray, not the image, so the image's own
  // complex flag has to be brought into step here. Without it the image would still be marked
  // complex after its array was reduced to real values.
  i.mIsComplex = false;
  // The same flag that IFFT derives from keepComplex: true stands for an inverse transform with a
  // real result.
  i.mInverseIsReal = true;
  // A real image has no separate parts to choose from, so a display mode picked while it was
  // complex is put back to the modulus.
  i.mComplexDisplay = ComplexDisplay::kModulus;
}

}  // namespace

// The lambda captures n by reference, here and in the other operations that take arguments, so
// ForEachImage has to run it before this method returns. Storing the lambda for later would leave
// it with dangling references.
bool TImageStack::Oversample(int n) {
  return ForEachImage("Oversample", [&](TImage& i) { i.Oversample(n); });
}

bool TImageStack::WienerFilter(float strength) {
  return ForEachImage("wienerFilter", [&](TImage& i) { i.wienerFilter(strength); });
}

bool TImageStack::Smooth() {
  return ForEachImage("Smooth", [&](TImage& i) { i.Smooth(); });
}

bool TImageStack::Sharpen() {
  return ForEachImage("Sharpen", [&](TImage& i) { i.Sharpen(); });
}

bool TImageStack::Laplacian() {
  return ForEachImage("Laplacian", [&](TImage& i) { i.Laplacian(); });
}

bool TImageStack::Sobel() {
  return ForEachImage("Sobel", [&](TImage& i) { i.Sobel(); });
}

bool TImageStack::Inverse() {
  return ForEachImage("Inverse", [&](TImage& i) { i.Inverse(); });
}

bool TImageStack::Invert() {
  return ForEachImage("Invert", [&](TImage& i) { i.Invert(); });
}

// Inside the class, member names such as round, trunc, log, sqrt and sin hide the C math
// functions. Code in a member function that wants the scalar function has to write std::round and
// so on.
bool TImageStack::round() {
  return ForEachImage("round", [&](TImage& i) { i.round(); });
}

bool TImageStack::trunc() {
  return ForEachImage("trunc", [&](TImage& i) { i.trunc(); });
}

bool TImageStack::factorial() {
  return ForEachImage("factorial", [&](TImage& i) { i.factorial(); });
}

bool TImageStack::PadToPowersOf2() {
  return ForEachImage("PadToPowersOf2", [&](TImage& i) { i.PadToPowersOf2(); });
}

// The pointer goes to each image unchanged, null included, so the one rectangle serves images of
// whatever size and must stay valid until the call returns.
bool TImageStack::ZeroMean(const FRect* rect) {
  return ForEachImage("ZeroMean", [&](TImage& i) { i.ZeroMean(rect); });
}

// Sets only the flag and computes nothing from the pixels; ZeroMean is the operation that calls on
// the image to work on its data.
bool TImageStack::SetMeanIsZero(bool zeroMean) {
  return ForEachImage("mMeanIsZero", [&](TImage& i) { i.mZeroMean = zeroMean; });
}

bool TImageStack::FlipHorizontal() {
  return ForEachImage("FlipHorizontal", [&](TImage& i) { i.FlipHorizontal(); });
}

bool TImageStack::FlipVertical() {
  return ForEachImage("FlipVertical", [&](TImage& i) { i.FlipVertical(); });
}

bool TImageStack::RotateLeft() {
  return ForEachImage("RotateLeft", [&](TImage& i) { i.RotateLeft(); });
}

bool TImageStack::RotateRight() {
  return ForEachImage("RotateRight", [&](TImage& i) { i.RotateRight(); });
}

bool TImageStack::Scale(float fx, float fy) {
  return ForEachImage("Scale", [&](TImage& i) { i.Scale(fx, fy); });
}

bool TImageStack::Repeat(int nx, int ny) {
  return ForEachImage("Repeat", [&](TImage& i) { i.Repeat(nx, ny); });
}

bool TImageStack::RotateClockWise(float angle) {
  return ForEachImage("RotateClockWise", [&](TImage& i) { i.RotateClockWise(angle); });
}

// Goes through the *= operator with the kernel. For arrays that operator is a correlation: the
// kernel is not mirrored, the edges wrap round and the sum is not divided by the weights. Three
// weights of 1 over a constant array of 2 give 6, so scaling and any mirroring belong in the
// kernel that is passed in.
bool TImageStack::Convolute(const TKernel& kernel) {
  return ForEachImage("Convolute", [&](TImage& i) { i *= kernel; });
}

bool TImageStack::Mask(ImageMaskType kind, short radius, short edge) {
  return ForEachImage("Mask", [&](TImage& i) { i.Mask(kind, radius, edge); });
}

bool TImageStack::BesselJ(int order, float rStart, float rEnd) {
  return ForEachImage("BesselJ", [&](TImage& i) { i.BesselJ(order, rStart, rEnd); });
}

bool TImageStack::BesselY(int order, float rStart, float rEnd) {
  return ForEachImage("BesselY", [&](TImage& i) { i.BesselY(order, rStart, rEnd); });
}

bool TImageStack::PadWithConstant(long width, long height, PaddingOption option, float value, float imaginary) {
  return ForEachImage("PadWithConstant", [&](TImage& i) { i.PadWithConstant(width, height, option, value, imaginary); });
}

bool TImageStack::ApplyAnnularMask(short inner, short outer, short edge, bool opaque, bool keepMean) {
  return ForEachImage("ApplyAnnularMask", [&](TImage& i) { i.ApplyAnnularMask(inner, outer, edge, opaque, keepMean); });
}

bool TImageStack::AnnularLowPassFilter(float radius, short edge) {
  return ForEachImage("AnnularLowPassFilter", [&](TImage& i) { i.AnnularLowPassFilter(radius, edge); });
}

bool TImageStack::AnnularHighPassFilter(float radius, short edge, bool keepMean) {
  return ForEachImage("AnnularHighPassFilter", [&](TImage& i) { i.AnnularHighPassFilter(radius, edge, keepMean); });
}

bool TImageStack::AnnularLowHighPassFilter(float inner, float outer, bool keepMean) {
  return ForEachImage("AnnularLowHighPassFilter", [&](TImage& i) { i.AnnularLowHighPassFilter(inner, outer, keepMean); });
}

bool TImageStack::GaussianLowPassFilter(float width) {
  return ForEachImage("GaussianLowPassFilter", [&](TImage& i) { i.GaussianLowPassFilter(width); });
}

bool TImageStack::GaussianHighPassFilter(float width, bool keepMean) {
  return ForEachImage("GaussianHighPassFilter", [&](TImage& i) { i.GaussianHighPassFilter(width, keepMean); });
}

bool TImageStack::RemoveCCDDefects(float n) {
  return ForEachImage("RemoveCCDDefects", [&](TImage& i) { i.RemoveCCDDefects(n); });
}

// The image's filter hands back a new image instead of changing its own, so the result has to be
// assigned back. BackgroundSubtractFilter, PowerSpectrum and FFT follow the same pattern.
bool TImageStack::ThresholdFilter(float strength) {
  return ForEachImage("ThresholdFilter", [&](TImage& i) {
    // The assignment goes through the reference, so the TImage object itself stays the same and
    // takes over the result's contents. An empty result leaves the image as it was.
    if (auto result = i.ThresholdFilter(strength)) i = *result;
  });
}

bool TImageStack::BackgroundSubtractFilter(float strength) {
  return ForEachImage("BackgroundSubtractFilter", [&](TImage& i) {
    if (auto result = i.BackgroundSubtractFilter(strength)) i = *result;
  });
}

// What the image holds afterwards, flags included, is whatever assigning the result brings along;
// nothing is adjusted here, unlike in Modulus or Intensity, which work on the array directly.
bool TImageStack::PowerSpectrum() {
  return ForEachImage("PowerSpectrum", [&](TImage& i) {
    if (auto result = i.PowerSpectrum()) i = *result;
  });
}

// The one array operation here that passes false as ForEachImage's last argument; the others that
// give the argument pass true.
bool TImageStack::ComplexConjugate() {
  return ForEachImage(
      "ComplexConjugate",
      [&](TImage& i) {
        // The array is dereferenced without a test, here and in the other array operations, so
        // each image must own its data when the lambda runs.
        TArray& a = *i.mData;
        a.ComplexConjugate();
      },
      false);
}

// Changes the array's values and no image flag, as do rect, log_polar and log_rect. The image
// stays marked complex or real as before, and nothing in its flags records which form the numbers
// are now in.
bool TImageStack::polar() {
  return ForEachImage(
      "polar",
      [&](TImage& i) {
        TArray& a = *i.mData;
        a.polar();
      },
      true);
}

bool TImageStack::rect() {
  return ForEachImage(
      "rect",
      [&](TImage& i) {
        TArray& a = *i.mData;
        a.rect();
      },
      true);
}

bool TImageStack::log_polar() {
  return ForEachImage(
      "log_polar",
      [&](TImage& i) {
        TArray& a = *i.mData;
        a.log_polar();
      },
      true);
}

bool TImageStack::log_rect() {
  return ForEachImage(
      "log_rect",
      [&](TImage& i) {
        TArray& a = *i.mData;
        a.log_rect();
      },
      true);
}

// The pattern for operations that make real data from complex data: reduce the array first, then
// let StackRealResult bring the image's flags into line. An operation added with a real result
// needs both steps.
bool TImageStack::Modulus() {
  return ForEachImage(
      "Modulus",
      [&](TImage& i) {
        TArray& a = *i.mData;
        a.Modulus(false);
        StackRealResult(i);
      },
      true);
}

bool TImageStack::Intensity() {
  return ForEachImage(
      "Intensity",
      [&](TImage& i) {
        TArray& a = *i.mData;
        a.Intensity(false);
        StackRealResult(i);
      },
      true);
}

// Makes the same calls as Intensity; only the operation name given to ForEachImage differs. A
// change to one of the two belongs in the other as well.
bool TImageStack::norm() {
  return ForEachImage(
      "norm",
      [&](TImage& i) {
        TArray& a = *i.mData;
        a.Intensity(false);
        StackRealResult(i);
      },
      true);
}

bool TImageStack::Phase() {
  return ForEachImage(
      "Phase",
      [&](TImage& i) {
        TArray& a = *i.mData;
        a.Phase(false);
        StackRealResult(i);
        // A phase is an angle that can be zero or negative, where a logarithm has no finite real
        // value, so a log display left on from the complex image is turned off.
        i.mLogDisplay = false;
      },
      true);
}

// Sets the two flags itself instead of calling StackRealResult, so the complex display mode stays
// as it was; the log display, which Phase turns off, is not touched either.
bool TImageStack::atan2() {
  return ForEachImage(
      "atan2",
      [&](TImage& i) {
        TArray& a = *i.mData;
        a.atan2();
        i.mIsComplex = false;
        i.mInverseIsReal = true;
      },
      true);
}

// The centre argument goes to the array as given. The image's flags end up as they do after
// Modulus, with the display mode at kModulus.
bool TImageStack::Real(bool centre) {
  return ForEachImage(
      "Real",
      [&](TImage& i) {
        TArray& a = *i.mData;
        a.RealPart(centre);
        StackRealResult(i);
      },
      true);
}

bool TImageStack::Imaginary(bool centre) {
  return ForEachImage(
      "Imaginary",
      [&](TImage& i) {
        TArray& a = *i.mData;
        a.ImaginaryPart(centre);
        StackRealResult(i);
      },
      true);
}

// Clears only the complex flag. mInverseIsReal and the display mode keep their values, which is
// where this differs from Real.
bool TImageStack::MakeReal() {
  return ForEachImage(
      "MakeReal",
      [&](TImage& i) {
        TArray& a = *i.mData;
        a.MakeReal();
        i.mIsComplex = false;
      },
      true);
}

// The counterpart of MakeReal: the array is converted and the image's flag follows it, since the
// two are kept separately.
bool TImageStack::MakeComplex() {
  return ForEachImage(
      "MakeComplex",
      [&](TImage& i) {
        TArray& a = *i.mData;
        a.MakeComplex();
        i.mIsComplex = true;
      },
      true);
}

// From here down to ceiling the operations change the array's values alone. An image marked
// complex therefore stays marked complex, whichever function is applied.
bool TImageStack::log() {
  return ForEachImage(
      "log",
      [&](TImage& i) {
        TArray& a = *i.mData;
        a.log();
      },
      true);
}

bool TImageStack::log10() {
  return ForEachImage(
      "log10",
      [&](TImage& i) {
        TArray& a = *i.mData;
        a.log10();
      },
      true);
}

bool TImageStack::log2() {
  return ForEachImage(
      "log2",
      [&](TImage& i) {
        TArray& a = *i.mData;
        a.log2();
      },
      true);
}

// Takes the logarithm of 1 + x, so that a value of 0 gives 0 instead of minus infinity: 0 becomes
// 1, then 0, and 9 becomes 10, then about 2.303.
bool TImageStack::log1() {
  return ForEachImage(
      "log1",
      [&](TImage& i) {
        TArray& a = *i.mData;
        // The shift has to come before the logarithm. The statistics are reset between the two so
        // that log does not start from figures that describe the values before the shift.
        a += 1.0f; a.ResetStatistics(); a.log();
      },
      true);
}

bool TImageStack::exp() {
  return ForEachImage(
      "exp",
      [&](TImage& i) {
        TArray& a = *i.mData;
        a.exp();
      },
      true);
}

// The reverse of log1: exponential first, then minus 1, so 0 becomes 1 and then 0 again. With the
// steps swapped, 0 would give about 0.368.
bool TImageStack::exp1() {
  return ForEachImage(
      "exp1",
      [&](TImage& i) {
        TArray& a = *i.mData;
        a.exp(); a -= 1.0f;
      },
      true);
}

bool TImageStack::pow2() {
  return ForEachImage(
      "pow2",
      [&](TImage& i) {
        TArray& a = *i.mData;
        a.pow2();
      },
      true);
}

bool TImageStack::pow10() {
  return ForEachImage(
      "pow10",
      [&](TImage& i) {
        TArray& a = *i.mData;
        a.pow10();
      },
      true);
}

bool TImageStack::pow(float p) {
  return ForEachImage(
      "pow",
      [&](TImage& i) {
        TArray& a = *i.mData;
        a.pow(p);
      },
      true);
}

// Leaves the complex flag alone; Intensity is the operation that also marks the image as real.
bool TImageStack::sq() {
  return ForEachImage(
      "sq",
      [&](TImage& i) {
        TArray& a = *i.mData;
        a.sq();
      },
      true);
}

bool TImageStack::sqrt() {
  return ForEachImage(
      "sqrt",
      [&](TImage& i) {
        TArray& a = *i.mData;
        a.sqrt();
      },
      true);
}

// Does not mark the image as real, so Modulus is the one to use when a complex image is to become
// a real one.
bool TImageStack::abs() {
  return ForEachImage(
      "abs",
      [&](TImage& i) {
        TArray& a = *i.mData;
        a.abs();
      },
      true);
}

bool TImageStack::sin() {
  return ForEachImage(
      "sin",
      [&](TImage& i) {
        TArray& a = *i.mData;
        a.sin();
      },
      true);
}

bool TImageStack::cos() {
  return ForEachImage(
      "cos",
      [&](TImage& i) {
        TArray& a = *i.mData;
        a.cos();
      },
      true);
}

bool TImageStack::tan() {
  return ForEachImage(
      "tan",
      [&](TImage& i) {
        TArray& a = *i.mData;
        a.tan();
      },
      true);
}

bool TImageStack::asin() {
  return ForEachImage(
      "asin",
      [&](TImage& i) {
        TArray& a = *i.mData;
        a.asin();
      },
      true);
}

bool TImageStack::acos() {
  return ForEachImage(
      "acos",
      [&](TImage& i) {
        TArray& a = *i.mData;
        a.acos();
      },
      true);
}

bool TImageStack::atan() {
  return ForEachImage(
      "atan",
      [&](TImage& i) {
        TArray& a = *i.mData;
        a.atan();
      },
      true);
}

bool TImageStack::sinh() {
  return ForEachImage(
      "sinh",
      [&](TImage& i) {
        TArray& a = *i.mData;
        a.sinh();
      },
      true);
}

bool TImageStack::cosh() {
  return ForEachImage(
      "cosh",
      [&](TImage& i) {
        TArray& a = *i.mData;
        a.cosh();
      },
      true);
}

bool TImageStack::tanh() {
  return ForEachImage(
      "tanh",
      [&](TImage& i) {
        TArray& a = *i.mData;
        a.tanh();
      },
      true);
}

bool TImageStack::asinh() {
  return ForEachImage(
      "asinh",
      [&](TImage& i) {
        TArray& a = *i.mData;
        a.asinh();
      },
      true);
}

bool TImageStack::acosh() {
  return ForEachImage(
      "acosh",
      [&](TImage& i) {
        TArray& a = *i.mData;
        a.acosh();
      },
      true);
}

bool TImageStack::atanh() {
  return ForEachImage(
      "atanh",
      [&](TImage& i) {
        TArray& a = *i.mData;
        a.atanh();
      },
      true);
}

// The limits reach the array as given; nothing here checks that lo is not above hi.
bool TImageStack::clip(float lo, float hi) {
  return ForEachImage(
      "clip",
      [&](TImage& i) {
        TArray& a = *i.mData;
        a.clip(lo, hi);
      },
      true);
}

bool TImageStack::ceiling(float c) {
  return ForEachImage(
      "ceiling",
      [&](TImage& i) {
        TArray& a = *i.mData;
        a.ceiling(c);
      },
      true);
}

bool TImageStack::FFT() {
  return ForEachImage("FFT", [](TImage& i) {
    if (auto result = i.FourierTransform()) i = *result;
  });
}

// keepComplex true asks for a complex result, so it is stored inverted: true gives mInverseIsReal
// false.
bool TImageStack::IFFT(bool keepComplex) {
  return ForEachImage("IFFT", [keepComplex](TImage& i) {
    // InverseFourierTransform takes no argument and can learn the choice only from the image, so
    // the flag must be set before the call.
    i.mInverseIsReal = !keepComplex;
    if (auto result = i.InverseFourierTransform()) {
      i = *result;
      // Set after the assignment, which could otherwise replace it with the result's own display
      // mode.
      i.mComplexDisplay = ComplexDisplay::kModulus;
    }
  });
}

// Has two outcomes. A stack in memory keeps its own images and delivers a new stack through
// binned; a file-backed one goes through ForEachImage, and *binned is left untouched. Callers have
// to tell the two apart before they read *binned.
bool TImageStack::binImage(int factor, std::unique_ptr<TImageStack>* binned) {
  if (!mFileBacked) {
    auto result = std::make_unique<TImageStack>();
    for (std::int32_t k = 0; k < ImageCount(); ++k) {
      auto image = GetImage(k)->bin(factor);
      // One image that cannot be binned or added ends the whole operation: the partly filled stack
      // is destroyed on return and *binned keeps its earlier value.
      if (!image || !result->AddImage(std::move(image))) return false;
    }
    // Handed over only once all images are in. With a null binned the new stack is dropped and the
    // caller learns only that binning worked.
    if (binned != nullptr) *binned = std::move(result);
    return true;
  }
  return ForEachImage("binImage", [factor](TImage& i) {
    if (auto result = i.bin(factor)) i = *result;
  });
}
