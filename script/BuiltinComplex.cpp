// Parts of complex values, complex values from parts, and polar and rectangular views.
#include "script/BuiltinTable.h"
#include "script/TBuiltinCall.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "numeric/TArray.h"
#include "numeric/TArray3D.h"
#include "script/ElementwiseProcedure.h"
#include "script/ScriptErrors.h"
#include "platform/FormatText.h"

#include <cctype>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <string>

namespace qrvs::script {
namespace {

using Complex = std::complex<double>;

// A real array's phase: π where the value is negative, else 0, as the phase of a number.
void PhaseOfReal(float* values, long n) {
  // Overwrites the values in place: -2, 0, 3 becomes π, 0, 0. Negative zero and NaN fail the
  // comparison and also give 0.
  for (long i = 0; i < n; ++i) values[i] = values[i] < 0 ? std::numbers::pi_v<float> : 0.0f;
}

// Each of these records holds the two error texts, then the same operation in four forms: for a
// real number, a complex number, a 2D array and a 3D array, and last the flags for
// ApplyElementwise. The functions here work on one value, so the second parameter of the shared
// signature is left unnamed and ignored.
const TElementwise kReal{"Wrong number of arguments to Real", "Wrong type of arguments to Real",
                         [](float x, float) { return x; }, [](Complex z, double) { return z; },
                         [](TArray& a, float) { a.RealPart(false); }, [](TArray3D& a, float) { a.RealPart(); },
                         false, true, false, true};
// The imaginary part of real data is 0 everywhere.
const TElementwise kImaginary{
    "Wrong number of arguments to Imaginary", "Wrong type of arguments to Imaginary", [](float, float) { return 0.0f; },
    [](Complex z, double) { return Complex(z.imag(), 0); },
    [](TArray& a, float) { a.mIsComplex ? a.ImaginaryPart(false) : void(a = 0.0f); },
    [](TArray3D& a, float) { a.mIsComplex ? a.ImaginaryPart() : void(a = 0.0f); }, false, true, false, true};
// The modulus of a real value is its absolute value.
const TElementwise kModulus{
    "Wrong number of arguments to Modulus", "Wrong type of arguments to Modulus", [](float x, float) { return std::fabs(x); },
    [](Complex z, double) { return Complex(std::abs(z), 0); },
    [](TArray& a, float) { a.mIsComplex ? a.Modulus() : a.abs(); },
    [](TArray3D& a, float) { a.mIsComplex ? a.Modulus() : a.abs(); }, false, true, false, true};
// The square of the modulus: std::norm gives 25 for 3+4i, where kModulus gives 5. A real value is
// squared directly, so -3 gives 9.
const TElementwise kIntensity{
    "Wrong number of arguments to Intensity", "Wrong type of arguments to Intensity", [](float x, float) { return x * x; },
    [](Complex z, double) { return Complex(std::norm(z), 0); }, [](TArray& a, float) { a.Intensity(false); },
    [](TArray3D& a, float) { a.Intensity(); }, false, true, false, true};
// Real and complex input must agree: -1 has phase π as a real number, as a complex number and as a
// pixel. For complex values std::arg gives an angle in radians from -π to π, such as π/2 for i.
// Real arrays go through PhaseOfReal, so that the number form and the array form follow the same
// rule.
const TElementwise kPhase{
    "Wrong number of arguments to Phase", "Wrong type of arguments to Phase",
    [](float x, float) { return x < 0 ? std::numbers::pi_v<float> : 0.0f; },
    [](Complex z, double) { return Complex(std::arg(z), 0); },
    [](TArray& a, float) { a.mIsComplex ? a.Phase(false) : PhaseOfReal(a.mData, a.mCount); },
    [](TArray3D& a, float) { a.mIsComplex ? a.Phase() : PhaseOfReal(a.mData, a.mCount); }, false, true, true, true};

// These handlers differ only in the record they pass; ApplyElementwise does the work they share.
bool call_Real(TBuiltinCall& call) { return ApplyElementwise(call, kReal, 1); }
bool call_Imaginary(TBuiltinCall& call) { return ApplyElementwise(call, kImaginary, 1); }
bool call_Modulus(TBuiltinCall& call) { return ApplyElementwise(call, kModulus, 1); }
bool call_Intensity(TBuiltinCall& call) { return ApplyElementwise(call, kIntensity, 1); }
bool call_Phase(TBuiltinCall& call) { return ApplyElementwise(call, kPhase, 1); }

bool call_Norm(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to norm");
  const TVariable& v = call.Arg(0);
  // Numbers are answered directly: 3 gives 9, and 3+4i gives 9 + 16 = 25 as a plain number without
  // an imaginary part. Only images go on to the code below.
  if (v.mType == kNumber) return call.ReturnNumber(v.mNumber * v.mNumber);
  if (v.mType == kComplexNumber) return call.ReturnNumber(v.mComplex.re * v.mComplex.re + v.mComplex.im * v.mComplex.im);
  if (!v.IsImageType()) ThrowScriptText("Wrong type of arguments to norm");
  if (v.mImage == nullptr) ImageDoesNotExist(v.mName);
  // The intensity is taken in place, so it works on a copy and the script's own image keeps its
  // pixels.
  auto copy = CopyOfImage(*v.mImage);
  copy->mData->Intensity(false);
  ResetReal(*copy);
  return call.ReturnImage(std::move(copy));
}

// A real image for complex(): an image argument's own (refused when already complex), or a
// number spread over an image of the given shape.
std::unique_ptr<TImage> RealPartImage(const TVariable& v, const TImage* shape) {
  // For an image the shape is not looked at, so the caller may pass null. The result is a copy in
  // either case, which the caller may change freely.
  if (v.IsImageType()) {
    if (v.mImage == nullptr) ScriptExecutionError(platform::FormatText("Image %s does not exist", v.mName.c_str()));
    // The result serves as one part of a new complex image, so it must be real itself.
    if (v.mImage->mData->mIsComplex)
      ScriptExecutionError(
          platform::FormatText("Image %s used as argument to the function Conplex is complex", v.mName.c_str()));
    return CopyOfImage(*v.mImage);
  }
  // Reached only for a number, which has no size of its own; shape must then point to an image.
  // Every pixel gets the same value.
  auto image = std::make_unique<TImage>(shape->mData->mWidth, shape->mData->mHeight);
  *image->mData = v.ScalarValue();
  return image;
}

// cos x + i sin x of a number or of every pixel of a real image.
bool CosPlusISin(TBuiltinCall& call, const TVariable& v) {
  // The angle is in radians: 0 gives 1+0i, and π gives -1 with an imaginary part near 0.
  if (v.mType == kNumber) return call.ReturnComplex({std::cos(v.mNumber), std::sin(v.mNumber)});
  if (!v.IsImageType()) ThrowScriptText("Wrong type of arguments to complex");
  // The null shape is allowed because the test above has left only images.
  auto cosine = RealPartImage(v, nullptr);
  // Copied before the next line, because cos() overwrites the pixels that the sine still needs.
  auto sine = CopyOfImage(*cosine);
  cosine->mData->cos();
  sine->mData->sin();
  // The first image becomes the real part and the second the imaginary part, so their order
  // matters.
  auto joined = std::make_unique<TImage>(*cosine, *sine);
  ResetDisplay(*joined);
  return call.ReturnImage(std::move(joined));
}

bool call_cis(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to complex");
  // The argument must be real: a complex number is neither kNumber nor an image, so CosPlusISin
  // refuses it as a wrong type.
  return CosPlusISin(call, call.Arg(0));
}

bool call_complex(TBuiltinCall& call) {
  call.Fetch(2);
  if (call.Count() == 0) ThrowScriptText("Wrong number of arguments to complex");
  // One argument is taken as an angle and not as a real part: complex(0) gives 1+0i, while
  // complex(0, 0) gives 0+0i.
  if (call.Count() == 1) return CosPlusISin(call, call.Arg(0));
  const TVariable& x = call.Arg(0);
  const TVariable& y = call.Arg(1);
  if (x.mType == kNumber && y.mType == kNumber) return call.ReturnComplex({x.mNumber, y.mNumber});
  // Both types are tested before any image is made, so RealPartImage receives nothing but images
  // and numbers.
  for (const TVariable* v : {&x, &y})
    if (!v->IsImageType() && v->mType != kNumber) ThrowScriptText("Wrong type of arguments to complex");
  auto re = RealPartImage(x, y.mImage);
  // A number y is spread over the size of re, which exists by now. With x an image of 64 by 32 and
  // y = 2, the imaginary part is 64 by 32 pixels of 2.
  auto im = RealPartImage(y, re.get());
  // Can fail only for two images, as a number has taken its size from the other argument.
  if (re->mData->mWidth != im->mData->mWidth || re->mData->mHeight != im->mData->mHeight)
    ThrowScriptText("The images given to complex differ in size");
  auto joined = std::make_unique<TImage>(*re, *im);
  ResetDisplay(*joined);
  return call.ReturnImage(std::move(joined));
}

bool call_ComplexConjugate(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to ComplexConjugate");
  const TVariable& v = call.Arg(0);
  // Only the sign of the imaginary part changes: 3+4i gives 3-4i. A plain real number is not
  // accepted and ends in the type error below.
  if (v.mType == kComplexNumber) return call.ReturnComplex({v.mComplex.re, -v.mComplex.im});
  if (!v.IsImageType())
    ScriptExecutionError(platform::FormatText("The argument %s to ComplexConjugate is not an image or a complex number",
                                              v.mName.c_str()));
  if (v.mImage == nullptr) ImageDoesNotExist(v.mName);
  auto copy = CopyOfImage(*v.mImage);
  copy->mData->ComplexConjugate();
  return call.ReturnImage(std::move(copy));
}

bool call_ComplexModulusSq(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to ComplexModulusSq");
  const TVariable& v = call.Arg(0);
  // Unlike norm, the result stays complex with an imaginary part of 0: 3+4i gives 25+0i. A script
  // can thus go on using it where a complex number is expected.
  if (v.mType == kComplexNumber)
    return call.ReturnComplex({v.mComplex.re * v.mComplex.re + v.mComplex.im * v.mComplex.im, 0.0f});
  if (!v.IsImageType())
    ScriptExecutionError(platform::FormatText("The argument %s to ComplexModulusSq is not an image or a complex number",
                                              v.mName.c_str()));
  if (v.mImage == nullptr) ImageDoesNotExist(v.mName);
  auto copy = CopyOfImage(*v.mImage);
  copy->mData->MultiplyComplexConjugate();
  // Follows the product, because statistics taken before it would describe the old pixel values.
  copy->mData->ResetStatistics();
  return call.ReturnImage(std::move(copy));
}

// The polar forms: a formula for complex numbers, a resampling of images.
struct TPolarForm {
  const char* name;  // as the texts write it
  // This and the next member are plain function pointers, so the lambdas in the records below must
  // not capture anything. The number form returns its result, while the array form changes the
  // array it is given.
  Complex (*number)(Complex z);
  void (*array)(TArray& a);
  // When true, PolarForm refuses complex images; complex numbers are still accepted. It also
  // chooses the spelling of "Image" in the message for 1D images.
  bool realImagesOnly;
};

bool PolarForm(TBuiltinCall& call, const TPolarForm& form) {
  call.Fetch(1);
  call.ExpectCount(1, std::string("Wrong number of arguments to ") + form.name + "(image)");
  const TVariable& v = call.Arg(0);
  if (v.mType == kComplexNumber) {
    // Computed in double and narrowed to float only for the result.
    const Complex z = form.number(Complex(v.mComplex.re, v.mComplex.im));
    return call.ReturnComplex({static_cast<float>(z.real()), static_cast<float>(z.imag())});
  }
  if (!v.IsImageType()) ThrowScriptText(std::string("Wrong type of arguments to ") + form.name);
  if (v.mImage == nullptr) ImageDoesNotExist(v.mName);
  std::string title = form.name;
  // The messages below start with the name, so its first letter is made a capital: polar becomes
  // Polar, and LogPolar stays as it is. The cast to unsigned char is needed because toupper is
  // undefined for negative values other than EOF.
  title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
  // An image one pixel high has no second direction to resample. This test comes before the one
  // for complex data, so a complex 1D image gets this message.
  if (v.mImage->mData->mHeight == 1) ThrowScriptText(title + " is not implemented on a 1D " + (form.realImagesOnly ? "Image" : "image"));
  if (form.realImagesOnly && v.mImage->mData->mIsComplex) ThrowScriptText(title + " is not implemented on a Complex Image");
  // Made only after all the tests have passed; the resampling then changes the copy and not the
  // argument.
  auto copy = CopyOfImage(*v.mImage);
  form.array(*copy->mData);
  ResetDisplay(*copy);
  return call.ReturnImage(std::move(copy));
}

// The complex result carries the modulus in its real part and the angle in its imaginary part:
// 3+4i gives about 5+0.927i.
const TPolarForm kPolar{"polar", [](Complex z) { return Complex(std::abs(z), std::arg(z)); }, [](TArray& a) { a.polar(); }, false};
// Turns kPolar around for numbers, reading the real part as the radius and the imaginary part as
// the angle: 5+0.927i gives about 3+4i.
const TPolarForm kRect{"rect", [](Complex z) { return std::polar(z.real(), z.imag()); }, [](TArray& a) { a.rect(); }, false};
// As kPolar, but with the natural logarithm of the modulus: i has modulus 1 and gives 0+1.571i.
// For zero the real part is minus infinity.
const TPolarForm kLogPolar{"LogPolar", [](Complex z) { return Complex(std::log(std::abs(z)), std::arg(z)); },
                           [](TArray& a) { a.log_polar(); }, true};
// Undoes kLogPolar for numbers: 0+1.571i has radius exp(0) = 1 and gives about i. The exponential
// keeps the radius from being negative whatever the real part is.
const TPolarForm kLogRect{"LogRect", [](Complex z) { return std::polar(std::exp(z.real()), z.imag()); },
                          [](TArray& a) { a.log_rect(); }, true};

// A table row holds a handler that takes only the call, so each form needs a small function to
// bind its record.
bool call_polar(TBuiltinCall& call) { return PolarForm(call, kPolar); }
bool call_rect(TBuiltinCall& call) { return PolarForm(call, kRect); }
bool call_log_polar(TBuiltinCall& call) { return PolarForm(call, kLogPolar); }
bool call_log_rect(TBuiltinCall& call) { return PolarForm(call, kLogRect); }


// Several names lead to one handler: amplitude and modulus, cexp and cis, conjugate and
// complexconjugate. A change to such a handler therefore changes both script functions. The rows
// are in alphabetical order with names in lower case.
const TBuiltinFunction kComplexRows[] = {
    {"amplitude", call_Modulus,
     "number/image/image3d Amplitude(number/image/image3d) Returns a number/Image/Image3D corresponding to the modulus of the input"},
    {"cexp", call_cis,
     "complexnumber/compleximage cexp(number in/image in) returns a complex number or a complex image corresponging to cos(in) + isin(in)"},
    {"cis", call_cis,
     "complexnumber/compleximage CiS(number in/image in) returns a complex number or a complex image corresponging to cos(in) + isin(in)"},
    {"complex", call_complex,
     "complexnumber/compleximage Complex(number x, number y/image x, image y) combines the input x,y into a complex number or complex image"},
    {"complexconjugate", call_ComplexConjugate,
     "compleximage ComplexConjugate(compleximage) Returns the Complex Conjugate of the input"},
    {"complexmodulussq", call_ComplexModulusSq,
     "compleximage ComplexModulusSq( compleximage)"},
    {"conjugate", call_ComplexConjugate,
     "compleximage Conjugate(compleximage) Returns the Complex Conjugate of the input"},
    {"imaginary", call_Imaginary,
     "image Imaginary(image)\n\tReturns the real part of a complex image"},
    {"intensity", call_Intensity,
     "Intensity(image)"},
    {"logpolar", call_log_polar,
     "Image LogPolar(Image)"},
    {"logrect", call_log_rect,
     "Image LogRect(Image)"},
    {"modulus", call_Modulus,
     "Modulus(image)"},
    {"norm", call_Norm,
     "Image Norm(Image theImage)\n\tReturns the modulus square of the pixel values in an image\nnumber Norm(complex number)\n\tReturns the modulus square of the complex number"},
    {"phase", call_Phase,
     "Phase(image)"},
    {"polar", call_polar,
     "Image Polar(Image)"},
    {"real", call_Real,
     "image Real(image)\n\tReturns the real part of a complex image"},
    {"rect", call_rect,
     "Image Rect(Image)"},
};

}  // namespace

// Gives a view of the static table, not a copy, so the caller has nothing to free.
std::span<const TBuiltinFunction> ComplexBuiltins() { return kComplexRows; }

}  // namespace qrvs::script
