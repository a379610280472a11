// The members of image stacks: operations on every image or on one, transforms, filters, the
// images themselves, names and saving.
#include "script/ScriptMembers.h"
#include "script/MemberActionTable.h"

#include "app/UserMessages.h"
#include "image/ImageTypes.h"
#include "image/TImage.h"
#include "image/TImageStack.h"
#include "numeric/TArray.h"
#include "reconstruction/ImageAlignment.h"
#include "script/ScriptErrors.h"
#include "script/ScriptRun.h"
#include "script/TScriptInterpreter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qrvs::script {

// clang-format off
const TMemberRow gImageStackFunctions[] = {
  {"acos", MemberCode("acos"), "void acos() - arc cosine of every pixel of every image"},
  {"acosh", MemberCode("acsh"), "void acosh() - inverse hyperbolic cosine of every pixel of every image"},
  {"addimage", MemberCode("STad"), "void addimage(image im) - appends a copy of the image"},
  {"align", MemberCode("alng"), "void align([number method = 0 [, number limit = 0.65 [, number unused [, number voltage = 300]]]]) - aligns the images"},
  {"annularhighpassfilter", MemberCode("hpsf"), "void annularhighpassfilter(number cutoff [, number edge]) - high-pass filter of every image"},
  {"annularlowpassfilter", MemberCode("lpsf"), "void annularlowpassfilter(number cutoff [, number edge]) - low-pass filter of every image"},
  {"applyannularmask", MemberCode("Amsk"), "void applyannularmask(number r1, number r2 [, number edge]) - annular mask on every image"},
  {"applycircularmask", MemberCode("Cmsk"), "void applycircularmask([number radius] [, number edge]) - circular mask on every image"},
  {"applycosinemask", MemberCode("Smsk"), "void applycosinemask() - cosine window on every image"},
  {"applyhanningmask", MemberCode("Hmsk"), "void applyhanningmask() - Hanning window on every image"},
  {"asin", MemberCode("asin"), "void asin() - arc sine of every pixel of every image"},
  {"asinh", MemberCode("asnh"), "void asinh() - inverse hyperbolic sine of every pixel of every image"},
  {"atan", MemberCode("atan"), "void atan() - arc tangent of every pixel of every image"},
  {"atanh", MemberCode("atnh"), "void atanh() - inverse hyperbolic tangent of every pixel of every image"},
  {"atan2", MemberCode("atn2"), "void atan2() - the angle of every complex pixel of every image"},
  {"bgs", MemberCode("bgsf"), "void bgs([number strength = 1]) - background subtraction filter of every image"},
  {"ccd", MemberCode("rccd"), "void ccd([number threshold = 10]) - removes CCD defects of every image"},
  {"ceiling", MemberCode("ceil"), "void ceiling(number max) - values above max become max"},
  {"clip", MemberCode("clip"), "void clip(number min, number max) - values are clipped to min and max"},
  {"complexconjugate", MemberCode("conj"), "void complexconjugate() - the complex conjugate of every image"},
  {"conjugate", MemberCode("conj"), "void conjugate() - the complex conjugate of every image"},
  {"cos", MemberCode("cos "), "void cos() - cosine of every pixel of every image"},
  {"cosh", MemberCode("cosh"), "void cosh() - hyperbolic cosine of every pixel of every image"},
  {"deleteimage", MemberCode("STdl"), "void deleteimage(image im or number position) - removes the image from the stack"},
  {"depth", MemberCode("STnI"), "number depth() - the number of images"},
  {"display", MemberCode("STds"), "void display() - shows the stack"},
  {"exp", MemberCode("exp "), "void exp() - e to the value of every pixel of every image"},
  {"exp1", MemberCode("exp1"), "void exp1() - e to the value, minus 1, of every pixel of every image"},
  {"factorial", MemberCode("fact"), "void factorial() - factorial of the nearest integer of every pixel"},
  {"fft", MemberCode("STfF"), "void fft([number position]) - forward Fourier transform of one or every image"},
  {"fliphorizontal", MemberCode("flph"), "void fliphorizontal([number position]) - mirrors one or every image about the vertical axis"},
  {"flipvertical", MemberCode("flpv"), "void flipvertical([number position]) - mirrors one or every image about the horizontal axis"},
  {"floor", MemberCode("flor"), "void floor(number min) - values below min become min"},
  {"gaussianhighpassfilter", MemberCode("hgsf"), "void gaussianhighpassfilter(number sigma) - Gaussian high-pass filter of every image"},
  {"gaussianlowpassfilter", MemberCode("lgsf"), "void gaussianlowpassfilter(number sigma) - Gaussian low-pass filter of every image"},
  {"getimage", MemberCode("STgt"), "image getimage(number position) - a copy of the image"},
  {"getnumberofimages", MemberCode("STnI"), "number getnumberofimages() - the number of images"},
  {"ifft", MemberCode("STiF"), "void ifft([number position]) - inverse Fourier transform of one or every image"},
  {"imaginary", MemberCode("imag"), "void imaginary() - the imaginary part of every image"},
  {"intensity", MemberCode("int "), "void intensity() - the squared modulus of every image"},
  {"inverse", MemberCode("nvrs"), "void inverse() - 1/value of every pixel of every image"},
  {"invert", MemberCode("nvrt"), "void invert([number position]) - exchanges black and white of one or every image"},
  {"laplacian", MemberCode("lapl"), "void laplacian() - Laplacian filter of every image"},
  {"log", MemberCode("log "), "void log() - natural logarithm of every pixel of every image"},
  {"log1", MemberCode("log1"), "void log1() - ln(value + 1) of every pixel of every image"},
  {"trunc", MemberCode("trnc"), "void trunc() - drops the fractional part of every pixel of every image"},
  {"log10", MemberCode("lg10"), "void log10() - decimal logarithm of every pixel of every image"},
  {"log2", MemberCode("log2"), "void log2() - binary logarithm of every pixel of every image"},
  {"modulussq", MemberCode("cmsq"), "void modulussq() - every value times its conjugate"},
  {"modulus", MemberCode("modu"), "void modulus() - the modulus of every image"},
  {"padwithzero", MemberCode("pdw0"), "void padwithzero(number width, number height) - pads every image, centred, with zero"},
  {"padwithmean", MemberCode("pdwm"), "void padwithmean(number width, number height) - pads every image, centred, with its mean"},
  {"phase", MemberCode("phas"), "void phase() - the phase of every image"},
  {"polar", MemberCode("polr"), "void polar() - (re, im) to (r, theta)"},
  {"pow", MemberCode("pow "), "void pow(number power) - every pixel of every image to the power"},
  {"pow2", MemberCode("pow2"), "void pow2() - 2 to the value of every pixel of every image"},
  {"pow10", MemberCode("pw10"), "void pow10() - 10 to the value of every pixel of every image"},
  {"ps", MemberCode("pwsp"), "void ps() - power spectrum of every image"},
  {"rccd", MemberCode("rccd"), "void rccd([number threshold = 10]) - removes CCD defects of every image"},
  {"real", MemberCode("real"), "void real() - the real part of every image"},
  {"rect", MemberCode("rect"), "void rect() - (r, theta) to (re, im)"},
  {"removeccddefects", MemberCode("rccd"), "void removeccddefects([number threshold = 10]) - removes CCD defects of every image"},
  {"rotate", MemberCode("Rota"), "void rotate(number degrees) - rotates every image the angle Deg anti-clockwise"},
  {"rotateleft", MemberCode("RotL"), "void rotateleft([number position]) - rotates one or every image 90 Deg anti-clockwise"},
  {"rotateright", MemberCode("RotR"), "void rotateright([number position]) - rotates one or every image 90 Deg clockwise"},
  {"round", MemberCode("rnd "), "void round() - the nearest integer of every pixel of every image"},
  {"save", MemberCode("save"), "void save([string filename]) - saves the stack as one MRC file"},
  {"saveasimageseries", MemberCode("savI"), "void saveasimageseries([string basename]) - saves every image in a file of its own"},
  {"saveasmovie", MemberCode("svMo"), "void saveasmovie([string filename [, number frameDuration = 0.1]]) - saves the stack as a movie"},
  {"sharpen", MemberCode("shrp"), "void sharpen() - sharpening filter of every image"},
  {"updateimage", MemberCode("updt"), "void updateimage(image im, number position) - the image at the position takes the contents of im"},
  {"setimage", MemberCode("updt"), "void setimage(image im, number position) - the image at the position takes the contents of im"},
  {"setname", MemberCode("name"), "void setname(string name) - sets the stack's name"},
  {"setsurveymode", MemberCode("surv"), "void setsurveymode(number mode) - display limits from 0 the cross-hair, 1 the whole image"},
  {"show", MemberCode("STds"), "void show() - shows the stack"},
  {"sin", MemberCode("sin "), "void sin() - sine of every pixel of every image"},
  {"sinh", MemberCode("sinh"), "void sinh() - hyperbolic sine of every pixel of every image"},
  {"smooth", MemberCode("smth"), "void smooth() - neighbour average of every image"},
  {"sobel", MemberCode("sobl"), "void sobel() - Sobel filter of every image"},
  {"sort", MemberCode("sort"), "void sort() - pixels in ascending order"},
  {"sq", MemberCode("sqr "), "void sq() - the square of every pixel of every image"},
  {"sqrt", MemberCode("sqrt"), "void sqrt() - the square root of every pixel of every image"},
  {"square", MemberCode("sqr "), "void square() - the square of every pixel of every image"},
  {"tan", MemberCode("tan "), "void tan() - tangent of every pixel of every image"},
  {"tanh", MemberCode("tanh"), "void tanh() - hyperbolic tangent of every pixel of every image"},
  {"thf", MemberCode("ThrF"), "void thf([number strength = 1]) - threshold filter of every image"},
  {"thresholdfilter", MemberCode("ThrF"), "void thresholdfilter([number strength = 1]) - threshold filter of every image"},
  {"wf", MemberCode("wnFl"), "void wf([number position]) - Wiener filter of one or every image"},
  {"wienerfilter", MemberCode("wien"), "void wienerfilter([number strength = 1]) - Wiener filter of every image"},
  {nullptr, 0, nullptr},
};
// clang-format on

namespace {

using StackOp = bool (TImageStack::*)();

// A stack member's outcome: a failure stops the script, as the user's stop when that was the cause.
void StackDone(TMemberCall& call, const TImageStack& stack, bool ok) {
  // A true result costs nothing more. Members pass the stack's own bool straight in, so every path
  // that reports through here treats false the same way.
  if (ok) return;
  // Asked before Fail, since an operation that the user broke off also comes back as false.
  // StopIfAsked returns when no stop was requested, and then the failure is reported as an
  // ordinary error.
  StopIfAsked();
  // The message carries the script's name for the member and the stack's own name, which setname
  // can change.
  call.Fail("ImageStack function " + std::string(call.mRow->name) + " failed on " + stack.mName);
}

// The image of a one-image member. A file-backed stack reads it into a buffer that the next
// read replaces, so a change to it would be lost: refused.
TImage& StackImageAt(TMemberCall& call, TImageStack& stack, std::size_t arg, const char* message) {
  // A wrong type, a position out of range and an image that cannot be fetched all give the
  // caller's message, so each member words its own error. The code after each test relies on Fail
  // not returning.
  if (!call.IsNumber(arg)) call.Fail(message);
  // Kept as a float until the range is checked, because converting an out-of-range float to an
  // integer is undefined.
  const float p = call.Arg(arg).mNumber;
  // Written as a negated range so that NaN, which fails every comparison, is refused too. With
  // three images 0, 1 and 2 are accepted, 2.7 is accepted and becomes 2 below, while 3 and -0.5
  // are refused. An empty stack refuses every position.
  if (!(p >= 0 && p < static_cast<float>(stack.ImageCount()))) call.Fail(message);
  // The conversion drops the fraction; after the test above the result lies between 0 and the
  // image count minus 1.
  TImage* image = stack.GetImage(static_cast<std::int32_t>(p));
  // A position in range can still give no image, and the reference returned below must not come
  // from a null pointer.
  if (image == nullptr) call.Fail(message);
  return *image;
}

// Guards the members that change a single image in place: quarter turns, flips, invert, the
// one-image transforms and Wiener filter, and updateimage. Adding and deleting make their own test
// with their own message, and getimage needs none because it copies the image out of the buffer.
void RefuseFileBacked(TMemberCall& call, const TImageStack& stack) {
  // Reads a flag of the stack and touches no image, so it can run before any position is looked
  // up.
  if (stack.mFileBacked)
    call.Fail("ImageStack function " + std::string(call.mRow->name) +
              " cannot change one image of a stack read from a file; operations on every image write a new file");
}

// Shared by the members that take an optional position and have no wording of their own:
// OneImageOrEvery and WienerOneOrEvery.
constexpr const char* kNoSuchImage = "The number of the image is outside the range of number of images on the stack";

// The image the call's one argument names, for a member that changes it.
TImage& ChangedStackImage(TMemberCall& call, TImageStack& stack, const char* message) {
  // Refused before the lookup, so a file-backed stack gives the reason that matters, even for a
  // bad position, and no image is read from the file for nothing.
  RefuseFileBacked(call, stack);
  // The position is argument 0 here. ReplaceImage, which has it as argument 1, calls the two
  // helpers itself.
  return StackImageAt(call, stack, 0, message);
}

// Used by save and saveasmovie, which put all images into one file and so need a common size.
// saveasimageseries leaves it out because each of its images gets a file of its own.
void CheckStackForSaving(TMemberCall& call, TImageStack& stack) {
  // Tested ahead of the file-backed shortcut, so an empty stack is refused whichever kind it is.
  if (stack.ImageCount() == 0) call.Fail("The Image Stack contains no Images");
  if (stack.mFileBacked) return;  // one size by construction
  // A width of -1 means that no size has been taken yet; the first image found supplies the
  // reference for the others.
  long w = -1, h = -1;
  for (std::int32_t k = 0; k < stack.ImageCount(); ++k) {
    const TImage* image = stack.GetImage(k);
    // A missing image has no size to compare and must not be dereferenced.
    if (image == nullptr) continue;
    // The comma makes width and height one statement, so both are set under the same test. For
    // sizes 512 x 512, 512 x 512 and 256 x 512, the first sets the reference, the second agrees
    // and the third fails.
    if (w < 0) w = image->mData->mWidth, h = image->mData->mHeight;
    else if (image->mData->mWidth != w || image->mData->mHeight != h)
      call.Fail("Not all Images in The Image Stack have the same dimensions");
  }
}

// The file of a saving member: the first argument, or the stack variable's name with the
// ending when there is none.
std::filesystem::path StackFilePath(TMemberCall& call, const char* ending, const char* notString) {
  // The name used here is the variable's and not stack.mName, so setname does not change the
  // default file. For a variable named s, save() resolves "s.mrc", saveasmovie() "s.mov" and
  // saveasimageseries() plain "s".
  if (call.Count() == 0) return ResolveMemberFilePath(call.mObject.mName + ending);
  // The type is checked before mText is read; a number as file name is an error and is not turned
  // into text.
  if (call.Arg(0).mType != kString) call.Fail(notString);
  // The ending is not added to a name that the script gives; the text goes to the resolver as it
  // was written.
  return ResolveMemberFilePath(call.Arg(0).mText);
}

// ---- every image ------------------------------------------------------------------------------

template <StackOp op>
void EveryImage(TMemberCall& call, TImageStack& stack) {
  // The operation is a template argument, so each instance is an ordinary function with the one
  // signature that the action table stores, and a new element-wise member needs no more than a
  // table row.
  StackDone(call, stack, (stack.*op)());
}

// The same as EveryImage for stack members that take a bool, which are Real and Imaginary. A
// pointer to such a member has another type and cannot be given to EveryImage.
template <bool (TImageStack::*op)(bool)>
void EveryImagePart(TMemberCall& call, TImageStack& stack) {
  // The script has no argument for this flag, so both members run with false.
  StackDone(call, stack, (stack.*op)(false));
}

// With one argument the image at that position, else every image.
template <StackOp all, void (TImage::*one)()>
void OneImageOrEvery(TMemberCall& call, TImageStack& stack) {
  // The choice depends on the count alone: rotateleft() turns every image and rotateleft(0) the
  // first one. Two or more arguments also mean every image, and their values are not read.
  if (call.Count() != 1) return StackDone(call, stack, (stack.*all)());
  // Any failure leaves from inside this call, before the image has been touched.
  TImage& image = ChangedStackImage(call, stack, kNoSuchImage);
  (image.*one)();
  // The TImage operation returns nothing to check, so what remains is to bring the display up to
  // date with the changed pixels.
  RedrawMemberImage(image);
}

// For pow, ceiling and floor. Their table rows demand exactly one argument, which is why argument
// 0 is read here without looking at the count.
template <bool (TImageStack::*op)(float)>
void EveryImageByNumber(TMemberCall& call, TImageStack& stack) {
  // The number reaches the stack as it is; what values make sense is left to the operation.
  StackDone(call, stack, (stack.*op)(call.Number(0)));
}

// Has a function of its own because clip takes two numbers. Its row demands exactly two arguments,
// given in the order min, max.
void ClipEvery(TMemberCall& call, TImageStack& stack) {
  StackDone(call, stack, stack.clip(call.Number(0), call.Number(1)));
}

void RotateEvery(TMemberCall& call, TImageStack& stack) {
  // The sign turns because scripts count angles anti-clockwise and the stack counts them
  // clockwise: rotate(30) becomes RotateClockWise(-30). The row asks for at least one argument, so
  // argument 0 exists.
  StackDone(call, stack, stack.RotateClockWise(-call.Number(0)));
}

// A filter of every image with the strength of the one argument, or the default.
template <bool (TImageStack::*op)(float), int defaultStrength>
void FilterEvery(TMemberCall& call, TImageStack& stack) {
  // The default is an int template parameter and is converted here. wienerfilter(0.5) runs with
  // 0.5 and wienerfilter() with 1. The test is for exactly one argument, so a call with two also
  // runs with the default.
  StackDone(call, stack, (stack.*op)(call.Count() == 1 ? call.Number(0) : float(defaultStrength)));
}

// Serves ccd, rccd and removeccddefects, which share one code and therefore one action row.
void RemoveDefectsEvery(TMemberCall& call, TImageStack& stack) {
  // The threshold is taken from the first argument whenever there is one, so unlike in FilterEvery
  // further arguments do not bring back the default of 10.
  StackDone(call, stack, stack.RemoveCCDDefects(call.Count() >= 1 ? call.Number(0) : 10.0f));
}

// The argument of wf is a position, while that of wienerfilter is a strength: wf(2) filters the
// third image with strength 1, and wienerfilter(2) filters every image with strength 2. Two codes
// keep them apart in the table.
void WienerOneOrEvery(TMemberCall& call, TImageStack& stack) {
  if (call.Count() == 1) {
    TImage& image = ChangedStackImage(call, stack, kNoSuchImage);
    // Unlike the flips and quarter turns, this operation reports success, so its result is checked
    // before anything is redrawn.
    if (!image.wienerFilter(1.0f)) call.Fail("The Wiener filter could not be applied");
    RedrawMemberImage(image);
    return;
  }
  // The strength is fixed at 1, the same as for the single image above.
  StackDone(call, stack, stack.WienerFilter(1.0f));
  // Reached after success alone, since StackDone does not come back from a failure.
  WriteStatus("IDLE");
}

// The forward or inverse transform of one image, or of every image with a line each.
template <bool forward>
void TransformOneOrEvery(TMemberCall& call, TImageStack& stack) {
  // As in OneImageOrEvery, exactly one argument selects one image and any other count means all of
  // them.
  if (call.Count() == 1) {
    // The refusal of file-backed stacks and the range check come with this call; the text passed
    // in is used for a bad position.
    TImage& image = ChangedStackImage(call, stack,
                                      forward ? "ImageStack function FFT must be called with a number for an existing image"
                                              : "ImageStack function IFFT must be called with a number for an existing image");
    // For a single image the inverse takes its flag from the image itself, namely whether it is
    // marked as the transform of a real image. The loop over every image further down passes false
    // for each.
    if (forward) ForwardTransformMemberImage(image);
    else InverseTransformMemberImage(image, !image.mTransformOfReal);
    return;
  }
  // A file-backed stack cannot go through the in-place change below, because its images live in a
  // buffer that the next read replaces. The stack's own FFT and IFFT handle that case, and
  // StackDone reports their result.
  if (stack.mFileBacked) return StackDone(call, stack, forward ? stack.FFT() : stack.IFFT(false));
  // Every image or none: a stop between the images puts back those already transformed.
  const bool done = stack.ChangeEveryImage([](TImage& image, std::int32_t k) {
    // Large enough for either text: the longer one with a ten-digit number takes 52 characters,
    // its terminator included. snprintf would cut the line rather than write past the end.
    char line[96];
    // The user sees images counted from 1 while k counts from 0, so the image that fft(0) selects
    // is announced here as # 1.
    std::snprintf(line, sizeof line, forward ? "Fourier Transforming Image # %ld...\n"
                                             : "Inverse Fourier Transforming Image # %ld...\n",
                  static_cast<long>(k) + 1);
    // The forward transform leaves a line per image in the report, whereas the inverse one shows
    // its progress in the status alone.
    if (forward) {
      Report(line);
      ForwardTransformMemberImage(image);
    } else {
      WriteStatus(line);
      InverseTransformMemberImage(image, false);
    }
  });
  if (!done) StopIfAsked();
  WriteStatus("IDLE");
}

// Pads every image, centred, to width x height with zero or with its mean.
template <bool zero>
void PadEvery(TMemberCall& call, TImageStack& stack) {
  // Both sides are read as whole numbers. The row demands exactly two arguments, so neither can be
  // absent.
  const long w = call.Whole(0), h = call.Whole(1);
  // Multiplied as double because long has 32 bits on some platforms: 65536 x 65536 is 4294967296,
  // which would overflow there and could slip under the limit.
  if (static_cast<double>(w) * static_cast<double>(h) > MaxScriptImagePixels())
    call.Fail("The new size " + std::to_string(w) + " x " + std::to_string(h) + " is not allowed");
  // The first image stands for the stack. One side that is too small is enough to refuse: 512 x
  // 512 images may go to 512 x 1024 but not to 256 x 1024, and their own size is accepted. An
  // empty stack has nothing to compare, so the test is skipped.
  if (const TImage* first = stack.ImageCount() > 0 ? stack.GetImage(0) : nullptr;
      first != nullptr && (w < first->mData->mWidth || h < first->mData->mHeight))
    call.Fail("The padded size " + std::to_string(w) + " x " + std::to_string(h) +
              " is smaller than the images of the stack");
  // The lambda holds w and h by reference, which is fine as long as it runs within this call. Its
  // work is done image by image, and the single bool for the whole run goes to StackDone.
  StackDone(call, stack, stack.ForEachImage(zero ? "padwithzero" : "padwithmean", [&](TImage& image) {
    // With zero padding this value is used unchanged.
    float value = 0;
    if (!zero) {
      // Taken from the image's own pixels before it grows, since the mean of a padded image would
      // already include the border. Each image is padded with its own mean, so the borders can
      // differ within one stack.
      image.mMean = image.mData->Mean(nullptr);
      value = static_cast<float>(image.mMean);
    }
    // Changes the image in place; the stack keeps the same object with a larger size.
    image.PadWithConstant(w, h, PaddingOption::kPadCentred, value, 0.0f);
    RedrawMemberImage(image);
  }));
}

// ---- contents -----------------------------------------------------------------------------------

void CopyOfImage(TMemberCall& call, TImageStack& stack) {
  // Reading suits a file-backed stack as well: the buffer is copied at once, so a later read that
  // replaces it does not affect the script's image.
  TImage& image = StackImageAt(call, stack, 0, "Invalid number for the image to retrieve");
  // A new object, so whatever the script does to its image leaves the stack alone. The unique_ptr
  // owns it until the result takes over, so nothing leaks if a step between fails.
  auto copy = std::make_unique<TImage>(&image, nullptr);
  copy->mName = image.mName;
  // Read before the next statement, because the order in which arguments are evaluated is not
  // fixed: after release() the pointer is null and could not be asked any more.
  const bool complex = copy->mData->mIsComplex;
  // Ownership passes to the result as a raw pointer, and the variable type has to match the data,
  // complex or real.
  call.mResult.SetImage(copy.release(), complex ? kComplexImage : kImage);
}

// depth and getnumberofimages share one code, so both end here.
void ImageCount(TMemberCall& call, TImageStack& stack) {
  // Script numbers are floats, which hold whole numbers exactly up to 16777216.
  call.mResult.SetNumber(static_cast<float>(stack.ImageCount()));
}

void AddImage(TMemberCall& call, TImageStack& stack) {
  // The null test comes last in the chain, once the argument is known to exist and to be an image.
  if (call.Count() != 1 || !call.Arg(0).IsImageType() || call.Arg(0).mImage == nullptr)
    call.Fail("ImageStack function AddImage must be called with an existing image");
  // Checked before the copy is made, so a refused call does not spend memory on a whole image.
  if (stack.mFileBacked) call.Fail("Images cannot be added to a stack read from a file");
  const TImage& added = *call.Arg(0).mImage;
  // Worked out before the attempt because AddImage answers false both for an image that does not
  // fit and for lack of memory. An empty stack accepts any first image; after that width, height
  // and being complex must agree. A 512 x 512 complex image offered to 512 x 512 real ones
  // therefore does not fit.
  const TImage* first = stack.ImageCount() > 0 ? stack.GetImage(0) : nullptr;
  const bool fits = first == nullptr || (first->mData->mWidth == added.mData->mWidth &&
                                         first->mData->mHeight == added.mData->mHeight &&
                                         first->mIsComplex == added.mIsComplex);
  // The stack receives a copy and owns it; the script's variable keeps its own image.
  if (!stack.AddImage(std::make_unique<TImage>(added))) {
    // The image fitted, so a second message about its size would mislead. The script ends without
    // one.
    if (fits) ExitScript();  // the memory ran out, and the stack has said so
    call.Fail("The image does not fit the images of the stack " + stack.mName);
  }
}

// The image can be named in two ways, by an image variable or by a position, and the two take
// separate paths to RemoveObject.
void DeleteImage(TMemberCall& call, TImageStack& stack) {
  const char* message =
      "ImageStack function DeleteImage must be called with an existing image or a number for an existing image";
  // The count is checked first because both the argument and its syntax node are read below.
  if (call.Count() != 1) call.Fail(message);
  if (stack.mFileBacked) call.Fail("Images cannot be deleted from a stack read from a file");
  TVariable& arg = call.Arg(0);
  // An image argument is dealt with completely in this branch, so what comes after it can treat
  // the argument as a position.
  if (arg.IsImageType() && arg.mImage != nullptr) {
    // A named image variable may be one of the stack's own images (bound with :=).
    const TScriptNode& kid = *call.mNode.kids[0];
    // Only a plain name can be looked up; an expression such as a function call leaves v null. The
    // variable itself is needed, not just its value, because it has to let go of the image.
    TVariable* v = kid.kind == NodeKind::kName ? call.mInterpreter.find_var(kid.name) : nullptr;
    // Membership is decided by the pointer, so an equal copy of a stack image, such as getimage
    // returns, does not count.
    if (v != nullptr && v->mImage != nullptr && stack.FindObject(v->mImage)) {
      // The pointer is saved before the variable gives it up, and the variable gives it up before
      // the stack removes the image. Otherwise the variable would be left pointing at an image
      // that is gone.
      TImage* image = v->mImage;
      v->ReleaseImage();
      stack.RemoveObject(image);
    }
    // An image that is not one of the stack's own leaves the stack unchanged, and the script goes
    // on without an error.
    return;
  }
  // From here the argument must be a position; anything else fails with the same message.
  TImage& image = StackImageAt(call, stack, 0, message);
  stack.RemoveObject(&image);
  // Keeps the current position on an existing image. With three images and position 2, a removal
  // leaves two and the position becomes 1. When the last image goes, max turns -1 into 0.
  if (stack.mCurrentPosition >= stack.ImageCount()) stack.mCurrentPosition = std::max(0, stack.ImageCount() - 1);
}

// Serves updateimage and setimage. The contents are replaced inside the existing object, so the
// stack and any variable bound to that image keep a valid pointer.
void ReplaceImage(TMemberCall& call, TImageStack& stack) {
  // Without an image to copy from, the call ends quietly and changes nothing; a bad position, by
  // contrast, is an error.
  if (call.Count() < 1 || !call.Arg(0).IsImageType() || call.Arg(0).mImage == nullptr) return;
  // Comes before the file-backed refusal, so a bad position is reported as such for either kind of
  // stack. NaN passes both comparisons and is caught by StackImageAt below.
  if (call.Count() < 2 || !call.IsNumber(1) || call.Arg(1).mNumber < 0 ||
      call.Arg(1).mNumber >= static_cast<float>(stack.ImageCount()))
    call.Fail("Image Position outside the range of images in the stack");
  RefuseFileBacked(call, stack);
  TImage& image = StackImageAt(call, stack, 1, "Image Position outside the range of images in the stack");
  // Name and object type are saved because the assignment overwrites them with those of the source
  // image.
  const std::string name = image.mName;
  const auto type = image.GetObjectType();
  // Copies the source, so later changes to the script's image do not reach the stack.
  image = *call.Arg(0).mImage;
  image.mName = name;
  image.mObjectType = type;  // still one of the stack's images
  RedrawMemberImage(image);
}

void SetStackName(TMemberCall& call, TImageStack& stack) {
  // This name appears in the error messages of the members; the default file names come from the
  // variable instead.
  stack.mName = call.String(0);
  // The current image, when there is one, takes the same name so that the two do not differ.
  if (stack.mCurrentImage != nullptr) stack.mCurrentImage->SetName(stack.mName);
}

void SetSurveyMode(TMemberCall& call, TImageStack& stack) {
  // Any number from 1 up selects the whole image and everything else the cross-hair, so 0.5 and
  // negative numbers count as 0.
  const SurveyMode mode = call.Number(0) >= 1 ? SurveyMode::kEntireImage : SurveyMode::kCrossHair;
  // Setting the mode on every image of such a stack would be lost with the next read, so the
  // current image alone is changed.
  if (stack.mFileBacked) {
    if (stack.mCurrentImage != nullptr) stack.mCurrentImage->SetSurveyMode(mode);
    return;
  }
  for (std::int32_t k = 0; k < stack.ImageCount(); ++k)
    if (TImage* image = stack.GetImage(k)) {
      // Set before the redraw, which would otherwise still use the old mode.
      image->SetSurveyMode(mode);
      RedrawMemberImage(*image);
    }
}

// Every argument is optional. The method is brought into 0 to 1000 before it is converted to the
// enumeration, so -3 becomes 0, the default.
void Align(TMemberCall& call, TImageStack& stack) {
  // method [, limit [, unused [, voltage]]]: defaults 0 (cross-correlation), 0.65, 300 kV.
  const long method = call.Count() >= 1 ? std::clamp(call.Whole(0), 0L, 1000L) : 0;
  // Passed on without a check of its range.
  const float limit = call.Count() >= 2 ? call.Number(1) : 0.65f;
  // The voltage is the fourth argument and is read when there are exactly four; the third is
  // skipped without being looked at. With any other count it is 300.
  const float kilovolts = call.Count() == 4 ? call.Number(3) : 300.0f;
  // The negated comparison refuses NaN together with zero and negative values, and isfinite
  // refuses infinity, which is greater than 0.
  if (!(kilovolts > 0) || !std::isfinite(kilovolts)) call.Fail("The voltage of align must be a positive number of kV");
  // A single image has nothing to be aligned to, so this is success and not an error. It stands
  // after the voltage check, so a bad voltage is reported whatever the size of the stack.
  if (stack.ImageCount() < 2) return;
  if (!AlignImageStack(stack, static_cast<AlignmentMethod>(method), limit, 0.0f, kilovolts))
    call.Fail("The ImageStack " + stack.mName + " could not be aligned");
}

void DisplayStack(TMemberCall&, TImageStack& stack) {
  // A stack that already has a view belongs to its window, so it is shown again and must not be
  // given a second owner below.
  if (stack.View() != nullptr) {
    stack.Display();
    return;
  }
  // A window that opens takes the stack; the variable keeps pointing at it (a shown stack is its
  // window's).
  std::unique_ptr<TImageStack> owned(&stack);
  // When no window opened, the pointer is released again: otherwise owned would delete the stack
  // at the end of this function while the script's variable still points at it.
  if (!TImageStack::Display(owned)) (void)owned.release();
}

// ---- files --------------------------------------------------------------------------------------

void SaveStack(TMemberCall& call, TImageStack& stack) {
  // The contents are checked before the arguments, so an empty or uneven stack is reported first.
  CheckStackForSaving(call, stack);
  if (call.Count() > 1) call.Fail("Argument to Save is either none or a filename");
  // The ending applies to the default name alone.
  const std::filesystem::path path = StackFilePath(call, ".mrc", "Argument to Save must be a string");
  if (!stack.Save(path)) call.Fail("The ImageStack " + stack.mName + " could not be saved to " + path.string());
}

// Needs at least one image but no common size, so a stack that save refuses for uneven images can
// still be written this way.
void SaveImageSeries(TMemberCall& call, TImageStack& stack) {
  if (stack.ImageCount() == 0) call.Fail("The Image Stack contains no Images");
  if (call.Count() > 1) call.Fail("Argument to Save is either none or a filename");
  // The ending is empty because the path is a base name for several files and not the name of one.
  const std::filesystem::path path = StackFilePath(call, "", "Argument to SaveAsImageSeries must be a string");
  if (!stack.SaveAsImageSeries(path))
    call.Fail("The ImageStack " + stack.mName + " could not be saved as a series at " + path.string());
}

void SaveMovie(TMemberCall& call, TImageStack& stack) {
  // The frames of a movie share one size, hence the same check as for save.
  CheckStackForSaving(call, stack);
  if (call.Count() > 2) call.Fail("Argument to Save is either none or a filename");
  const std::filesystem::path path = StackFilePath(call, ".mov", "Argument to SaveAsMovie must be a string");
  // The duration is read with Finite, so infinity and NaN are not meant to get further. The
  // default of 0.1 seconds gives ten frames per second.
  const float seconds = call.Count() == 2 ? call.Finite(1) : 0.1f;
  // Zero is refused along with negative values, since a frame must last for some time.
  if (!(seconds > 0)) call.Fail("The frame duration of SaveAsMovie must be positive");
  // The writer has said why; the statement ends with a text that try sees.
  if (!stack.SaveAsMovie(path, seconds)) ThrowScriptText("The ImageStack " + stack.mName + " could not be saved as a movie");
}

// ---- The table ----------------------------------------------------------------------------------

using TStackAction = TMemberAction<TImageStack>;

// clang-format off
constexpr TStackAction kStackActions[] = {
  // every image, element by element
  {"sin", MemberCode("sin "), kAnyCount, nullptr, &EveryImage<&TImageStack::sin>},
  {"cos", MemberCode("cos "), kAnyCount, nullptr, &EveryImage<&TImageStack::cos>},
  {"tan", MemberCode("tan "), kAnyCount, nullptr, &EveryImage<&TImageStack::tan>},
  {"asin", MemberCode("asin"), kAnyCount, nullptr, &EveryImage<&TImageStack::asin>},
  {"acos", MemberCode("acos"), kAnyCount, nullptr, &EveryImage<&TImageStack::acos>},
  {"atan", MemberCode("atan"), kAnyCount, nullptr, &EveryImage<&TImageStack::atan>},
  {"sinh", MemberCode("sinh"), kAnyCount, nullptr, &EveryImage<&TImageStack::sinh>},
  {"cosh", MemberCode("cosh"), kAnyCount, nullptr, &EveryImage<&TImageStack::cosh>},
  {"tanh", MemberCode("tanh"), kAnyCount, nullptr, &EveryImage<&TImageStack::tanh>},
  {"asinh", MemberCode("asnh"), kAnyCount, nullptr, &EveryImage<&TImageStack::asinh>},
  {"acosh", MemberCode("acsh"), kAnyCount, nullptr, &EveryImage<&TImageStack::acosh>},
  {"atanh", MemberCode("atnh"), kAnyCount, nullptr, &EveryImage<&TImageStack::atanh>},
  {"atan2", MemberCode("atn2"), kAnyCount, nullptr, &EveryImage<&TImageStack::atan2>},
  {"exp", MemberCode("exp "), kAnyCount, nullptr, &EveryImage<&TImageStack::exp>},
  {"exp1", MemberCode("exp1"), kAnyCount, nullptr, &EveryImage<&TImageStack::exp1>},
  {"log", MemberCode("log "), kAnyCount, nullptr, &EveryImage<&TImageStack::log>},
  {"log1", MemberCode("log1"), kAnyCount, nullptr, &EveryImage<&TImageStack::log1>},
  {"log2", MemberCode("log2"), kAnyCount, nullptr, &EveryImage<&TImageStack::log2>},
  {"log10", MemberCode("lg10"), kAnyCount, nullptr, &EveryImage<&TImageStack::log10>},
  {"sqrt", MemberCode("sqrt"), kAnyCount, nullptr, &EveryImage<&TImageStack::sqrt>},
  {"sq", MemberCode("sqr "), kAnyCount, nullptr, &EveryImage<&TImageStack::sq>},
  {"pow2", MemberCode("pow2"), kAnyCount, nullptr, &EveryImage<&TImageStack::pow2>},
  {"pow10", MemberCode("pw10"), kAnyCount, nullptr, &EveryImage<&TImageStack::pow10>},
  {"round", MemberCode("rnd "), kAnyCount, nullptr, &EveryImage<&TImageStack::round>},
  {"trunc", MemberCode("trnc"), kAnyCount, nullptr, &EveryImage<&TImageStack::trunc>},
  {"factorial", MemberCode("fact"), kAnyCount, nullptr, &EveryImage<&TImageStack::factorial>},
  {"inverse", MemberCode("nvrs"), kAnyCount, nullptr, &EveryImage<&TImageStack::Inverse>},
  {"pow", MemberCode("pow "), Exactly(1), "Wrong number of arguments to 'pow(number power)'", &EveryImageByNumber<&TImageStack::pow>},
  {"ceiling", MemberCode("ceil"), Exactly(1), "Wrong number of arguments to 'ceiling(number max)'", &EveryImageByNumber<&TImageStack::ceiling>},
  {"floor", MemberCode("flor"), Exactly(1), "Wrong number of arguments to 'floor(number min)'", &EveryImageByNumber<&TImageStack::floor>},
  {"clip", MemberCode("clip"), Exactly(2), "Wrong number of arguments to 'clip(number min, number max)'", &ClipEvery},
  // complex views
  {"modulus", MemberCode("modu"), kAnyCount, nullptr, &EveryImage<&TImageStack::Modulus>},
  {"phase", MemberCode("phas"), kAnyCount, nullptr, &EveryImage<&TImageStack::Phase>},
  {"intensity", MemberCode("int "), kAnyCount, nullptr, &EveryImage<&TImageStack::Intensity>},
  {"real", MemberCode("real"), kAnyCount, nullptr, &EveryImagePart<&TImageStack::Real>},
  {"imaginary", MemberCode("imag"), kAnyCount, nullptr, &EveryImagePart<&TImageStack::Imaginary>},
  // filters
  {"smooth", MemberCode("smth"), kAnyCount, nullptr, &EveryImage<&TImageStack::Smooth>},
  {"sharpen", MemberCode("shrp"), kAnyCount, nullptr, &EveryImage<&TImageStack::Sharpen>},
  {"laplacian", MemberCode("lapl"), kAnyCount, nullptr, &EveryImage<&TImageStack::Laplacian>},
  {"sobel", MemberCode("sobl"), kAnyCount, nullptr, &EveryImage<&TImageStack::Sobel>},
  {"wf", MemberCode("wnFl"), kAnyCount, nullptr, &WienerOneOrEvery},
  {"wienerfilter", MemberCode("wien"), kAnyCount, nullptr, &FilterEvery<&TImageStack::WienerFilter, 1>},
  {"thf", MemberCode("ThrF"), kAnyCount, nullptr, &FilterEvery<&TImageStack::ThresholdFilter, 1>},
  {"bgs", MemberCode("bgsf"), kAnyCount, nullptr, &FilterEvery<&TImageStack::BackgroundSubtractFilter, 1>},
  {"ccd", MemberCode("rccd"), kAnyCount, nullptr, &RemoveDefectsEvery},
  // transforms and geometry, of one image or every image
  {"fft", MemberCode("STfF"), kAnyCount, nullptr, &TransformOneOrEvery<true>},
  {"ifft", MemberCode("STiF"), kAnyCount, nullptr, &TransformOneOrEvery<false>},
  {"rotateleft", MemberCode("RotL"), kAnyCount, nullptr, &OneImageOrEvery<&TImageStack::RotateLeft, &TImage::RotateLeft>},
  {"rotateright", MemberCode("RotR"), kAnyCount, nullptr, &OneImageOrEvery<&TImageStack::RotateRight, &TImage::RotateRight>},
  {"fliphorizontal", MemberCode("flph"), kAnyCount, nullptr, &OneImageOrEvery<&TImageStack::FlipHorizontal, &TImage::FlipHorizontal>},
  {"flipvertical", MemberCode("flpv"), kAnyCount, nullptr, &OneImageOrEvery<&TImageStack::FlipVertical, &TImage::FlipVertical>},
  {"invert", MemberCode("nvrt"), kAnyCount, nullptr, &OneImageOrEvery<&TImageStack::Invert, &TImage::Invert>},
  {"rotate", MemberCode("Rota"), AtLeast(1), "Wrong number of arguments to 'Rotate(number degrees [clockwise])'", &RotateEvery},
  {"padwithzero", MemberCode("pdw0"), Exactly(2), "Wrong number of arguments to 'padwithzero(number width, number height)'", &PadEvery<true>},
  {"padwithmean", MemberCode("pdwm"), Exactly(2), "Wrong number of arguments to 'padwithmean(number width, number height)'", &PadEvery<false>},
  {"align", MemberCode("alng"), kAnyCount, nullptr, &Align},
  // contents, names and display
  {"getimage", MemberCode("STgt"), Exactly(1), "Invalid number for the image to retrieve", &CopyOfImage},
  {"depth", MemberCode("STnI"), kAnyCount, nullptr, &ImageCount},
  {"addimage", MemberCode("STad"), kAnyCount, nullptr, &AddImage},
  {"deleteimage", MemberCode("STdl"), kAnyCount, nullptr, &DeleteImage},
  {"updateimage", MemberCode("updt"), kAnyCount, nullptr, &ReplaceImage},
  {"setname", MemberCode("name"), Exactly(1), nullptr, &SetStackName},
  {"setsurveymode", MemberCode("surv"), Exactly(1), nullptr, &SetSurveyMode},
  {"display", MemberCode("STds"), kAnyCount, nullptr, &DisplayStack},
  // files
  {"save", MemberCode("save"), kAnyCount, nullptr, &SaveStack},
  {"saveasimageseries", MemberCode("savI"), kAnyCount, nullptr, &SaveImageSeries},
  {"saveasmovie", MemberCode("svMo"), kAnyCount, nullptr, &SaveMovie},
};
// clang-format on

}  // namespace

// Makes the table, which is local to its source file, readable from elsewhere. The span copies
// nothing and stays valid because the table lives as long as the program.
std::span<const TMemberAction<TImageStack>> ImageStackMemberActions() { return kStackActions; }

// Lists the help rows and not the action rows, so aliases such as setimage and show appear with
// their own descriptions. The row of null pointers closes that list.
void ReportImageStackMemberFunctions() {
  ReportMemberTable("Available ImageStack Member Functions:\n\n", gImageStackFunctions);
}

// The codes without a row (conjugates, masks, the Fourier filters, polar and rect, sort, the power
// spectrum) have no action yet.
void call_ImageStackMemberFunction(TMemberCall& call) {
  // The help row supplies the code and the action table the function for it, so names with one
  // code, such as show and display, run the same action. The object must hold a stack: the pointer
  // is dereferenced here without a test.
  RunMemberAction<TImageStack>(kStackActions, call, *call.mObject.mStack);
}

}  // namespace qrvs::script
