// Geometric transforms of images: flips, rotations, resampling, tiling, binning, shifts.
#include "script/BuiltinTable.h"
#include "script/TBuiltinCall.h"
#include "image/TImage.h"
#include "numeric/TArray.h"
#include "script/ScriptErrors.h"
#include "script/ScriptMembers.h"
#include "script/ScriptRun.h"
#include "platform/FormatText.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace qrvs::script {
namespace {

// The image an in-place handler changes: the variable's own when the argument is a plain
// variable, else the call's copy (and the change is lost with it).
TImage& InPlaceImage(TBuiltinCall& call, std::size_t i, const char* what) {
  // The type is tested before existence, so a number passed as the image is reported as the wrong
  // type and not as a missing image. The returned reference points into the variable, which must
  // keep its image while the handler works on it.
  TVariable& v = call.Target(i);
  if (!v.IsImageType())
    ScriptExecutionError(platform::FormatText("Argument %s to %s is not an image", v.mName.c_str(), what));
  if (v.mImage == nullptr) ImageDoesNotExist(v.mName);
  return *v.mImage;
}

// Pixels moved or resampled in place: the size follows the array, the window is redrawn.
void ChangedInPlace(TImage& image) { MemberValuesChanged(image); }

// What differs between the flips and quarter turns that share OneImageInPlace: the name for the
// type message, two complete error texts, and the change itself.
struct TInPlace {
  const char* what;
  const char* countText;
  const char* oneRowText;
  // A plain function pointer, so only lambdas without captures can be given here. The lambdas also
  // adapt TImage's member functions, which this pointer type cannot hold directly.
  void (*operation)(TImage& image);
};

// All checks come before the operation, so a refused call leaves the image as it was. The order is
// count, type, existence, then the single-row test.
bool OneImageInPlace(TBuiltinCall& call, const TInPlace& op) {
  call.Fetch(1);
  call.ExpectCount(1, op.countText);
  TImage& image = InPlaceImage(call, 0, op.what);
  if (image.mData->mHeight == 1) ThrowScriptText(op.oneRowText);
  op.operation(image);
  // Has to come after the operation, because a quarter turn exchanges the sides: a 400 x 300 image
  // is now 300 x 400, and the image's size must follow its array.
  ChangedInPlace(image);
  return call.ReturnNothing();
}

bool call_RotateRight(TBuiltinCall& call) {
  return OneImageInPlace(call, {"RotateRight", "Wrong number of arguments to RotateRight",
                                "RorateRight is not implemented on a 1D image", [](TImage& i) { i.RotateRight(); }});
}
bool call_RotateLeft(TBuiltinCall& call) {
  return OneImageInPlace(call, {"RotateLeft", "Wrong number of arguments to RotateLeft",
                                "RortateLeft is not implemented on a 1D image", [](TImage& i) { i.RotateLeft(); }});
}
bool call_FlipHorizontal(TBuiltinCall& call) {
  return OneImageInPlace(call, {"FlipHorizontal", "Wrong number of arguments to FlipHorizontal",
                                "FlipHorizontal is not implemented on a 1D image", [](TImage& i) { i.FlipHorizontal(); }});
}
bool call_FlipVertical(TBuiltinCall& call) {
  return OneImageInPlace(call, {"FlipVerical", "Wrong number of arguments to FlipVertical",
                                "FlipVertical is not implemented on a 1D image", [](TImage& i) { i.FlipVertical(); }});
}

// A new size within the script's limit.
void CheckNewSize(long width, long height) {
  // The product is formed in double, because multiplying two large longs could overflow before the
  // limit is compared. The sides are tested separately since two negative numbers would give a
  // positive product.
  if (width < 1 || height < 1 || static_cast<double>(width) * static_cast<double>(height) > MaxScriptImagePixels())
    ThrowScriptText("The new size " + std::to_string(width) + " x " + std::to_string(height) + " is not possible");
}

bool call_Scale(TBuiltinCall& call) {
  call.Fetch(3);
  call.ExpectCount(3, "Wrong number of arguments to Scale");
  TImage& image = InPlaceImage(call, 0, "Scale");
  if (image.mData->mHeight == 1) ThrowScriptText("Scale is not implemented on a 1D image");
  const float px = call.Number(1), py = call.Number(2);
  // The arguments are percentages, and the resulting size is worked out beforehand so that an
  // impossible one is refused before the image is touched. A width of 1023 at 50 percent gives
  // 511.5, which rounds to 512.
  const double w = std::round(static_cast<double>(image.mData->mWidth) * px / 100.0);
  const double h = std::round(static_cast<double>(image.mData->mHeight) * py / 100.0);
  // The negated form also refuses NaN percentages, for which every comparison is false. Zero and
  // negative percentages fail because the side falls below 1.
  if (!(w >= 1 && h >= 1 && w * h <= MaxScriptImagePixels())) ThrowScriptText("The scaled size is not possible");
  image.Scale(px, py);
  ChangedInPlace(image);
  return call.ReturnNothing();
}

bool call_resize(TBuiltinCall& call) {
  call.Fetch(3);
  call.ExpectCount(3, "Wrong number of arguments to 'resize(image,number,number)'");
  TImage& image = InPlaceImage(call, 0, "ReSize");
  if (image.mData->mHeight == 1) ThrowScriptText("ReSize is not implemented on a 1D image");
  const long w = call.Near(1), h = call.Near(2);
  // The limit is checked before ReSize runs, so an impossible size leaves the variable's image
  // unchanged.
  CheckNewSize(w, h);
  image.ReSize(w, h);
  ChangedInPlace(image);
  return call.ReturnNothing();
}

// rotate(image, degrees) turns the variable's image; rotate(image, degrees, result) puts the
// turned copy into the result variable once it is made (the source may be the result itself).
bool call_Rotate(TBuiltinCall& call) {
  call.Fetch(3);
  call.ExpectCountBetween(2, 3, "Wrong number of arguments to Rotate(Image source, number angle, [image result])");
  const float degrees = call.Number(1);
  // Checked once, ahead of both forms, so that neither an infinite nor a NaN angle reaches the
  // rotation.
  if (!std::isfinite(degrees)) ThrowScriptText("The angle of Rotate must be a number");
  if (call.Count() == 2) {
    TVariable& v = call.Target(0);
    if (!v.IsImageType())
      ScriptExecutionError(platform::FormatText("Argument %s to Rotate is not an image", v.mName.c_str()));
    // Both forms of Rotate quietly do nothing when the source variable has no image, unlike the
    // handlers that go through InPlaceImage, which report it.
    if (v.mImage == nullptr) return call.ReturnNothing();
    // The angle is passed on with its sign reversed: 30 from the script reaches RotateClockWise as
    // -30. The three-argument form does the same, and the two must stay alike to turn the same
    // way.
    v.mImage->RotateClockWise(-degrees);
    ChangedInPlace(*v.mImage);
    return call.ReturnNothing();
  }
  const TVariable& source = call.Arg(0);
  if (!source.IsImageType())
    ScriptExecutionError(platform::FormatText("Argument %s to Rotate is not an image", source.mName.c_str()));
  TVariable* result = call.Variable(2);
  // The result must already be a variable of image type, but it may still be without an image,
  // since only its type is tested.
  if (result == nullptr || !result->IsImageType())
    ScriptExecutionError(
        platform::FormatText("Third argument %s to Rotate is not an image", call.Arg(2).mName.c_str()));
  if (source.mImage == nullptr) return call.ReturnNothing();
  RefuseOneRow(*source.mImage, "Rotate");
  // Turning a separate copy and storing it last lets rotate(a, 30, a) work, and the result
  // variable keeps its old image if anything fails before the store.
  auto turned = CopyOfImage(*source.mImage);
  turned->RotateClockWise(-degrees);
  StoreImage(*result, std::move(turned));
  return call.ReturnNothing();
}

// ---- New images -----------------------------------------------------------------------------------

const TImage& SourceAlerting(TBuiltinCall& call, const char* what) {
  // Always looks at the first argument. It differs from InPlaceImage in that the image is only
  // read, and in that a missing image also raises an alert.
  const TVariable& v = call.Arg(0);
  if (!v.IsImageType())
    ScriptExecutionError(platform::FormatText("Argument %s to %s is not an image", v.mName.c_str(), what));
  if (v.mImage == nullptr) AlertAndThrow(platform::FormatText("The Image %s does not exist", v.mName.c_str()));
  return *v.mImage;
}

bool call_Repeat(TBuiltinCall& call) {
  call.Fetch(3);
  call.ExpectCount(3, "Wrong number of arguments to Repeat");
  const TImage& image = SourceAlerting(call, "Repeat");
  RefuseOneRow(image, "Repeat");
  const long nx = call.Near(1), ny = call.Near(2);
  if (nx < 1 || ny < 1) ThrowScriptText("The counts of Repeat must be at least 1");
  // The limit applies to the finished tiling, not the source: 3 by 2 copies of a 256 x 256 image
  // are checked as 768 x 512. This happens before the copy is made and before the counts are
  // narrowed to int.
  CheckNewSize(nx * image.mData->mWidth, ny * image.mData->mHeight);
  auto copy = CopyOfImage(image);
  copy->Repeat(static_cast<int>(nx), static_cast<int>(ny));
  ResetDisplay(*copy);
  return call.ReturnImage(std::move(copy));
}

bool call_invert(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to invert");
  const TImage& image = SourceAlerting(call, "invert");
  // A single-row image is refused here, whereas call_Negate accepts one.
  RefuseOneRow(image, "Invert");
  auto copy = CopyOfImage(image);
  copy->Invert();
  ResetDisplay(*copy);
  return call.ReturnImage(std::move(copy));
}

bool call_Negate(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to Negate");
  const TImage& image = SourceAlerting(call, "Negate");
  auto copy = CopyOfImage(image);
  copy->Negate();
  ResetDisplay(*copy);
  return call.ReturnImage(std::move(copy));
}

bool call_BinImage(TBuiltinCall& call) {
  call.Fetch(2);
  call.ExpectCount(2, "Wrong number of arguments to BinImage(int n)");
  const TImage& image = call.ImageArgument(0, "BinImage");
  RefuseOneRow(image, "BinImage");
  const long n = call.Whole(1);
  // The block may not exceed the smaller side, or not even one whole block would fit: a 400 x 300
  // image accepts 1 to 300. The bound also makes the later narrowing to int harmless for images
  // whose smaller side fits an int.
  if (n < 1 || n > std::min(image.mData->mWidth, image.mData->mHeight))
    ThrowScriptText("BinImage needs a block size from 1 to the image's smaller side");
  auto binned = image.bin(static_cast<int>(n));
  if (binned == nullptr) ThrowScriptText("The image could not be binned");
  ResetDisplay(*binned);
  return call.ReturnImage(std::move(binned));
}

// The argument count selects between two behaviours. With one argument the variable's own image is
// shifted and nothing is returned; with three, the source stays unchanged and a shifted copy is
// returned. Two arguments fail the count check further down.
bool call_ShiftOrigin(TBuiltinCall& call) {
  call.Fetch(3);
  if (call.Count() == 1) {
    // The one-argument form has no return value, so it insists on a variable: shifting a computed
    // image would leave the script with no way to reach the result.
    TVariable* v = call.Variable(0);
    if (v == nullptr || !v->IsImageType())
      ScriptExecutionError(
          platform::FormatText("Argument %s to ShiftOrigin is not an image", call.Arg(0).mName.c_str()));
    if (v->mImage == nullptr) AlertAndThrow(platform::FormatText("The Image %s does not exist", v->mName.c_str()));
    RefuseOneRow(*v->mImage, "ShiftOrigin");
    // The halves are integer divisions made before the conversion to float, so the shift is a
    // whole number of pixels: a width of 257 gives 128, not 128.5.
    v->mImage->ShiftOrigin(static_cast<float>(v->mImage->mData->mWidth / 2), static_cast<float>(v->mImage->mData->mHeight / 2));
    ChangedInPlace(*v->mImage);
    return call.ReturnNothing();
  }
  call.ExpectCount(3, "Wrong number of arguments to ShiftOrigin/ShiftCenter");
  const TImage& image = SourceAlerting(call, "ShiftOrigin");
  RefuseOneRow(image, "ShiftOrigin");
  const float dx = call.Number(1), dy = call.Number(2);
  if (!std::isfinite(dx) || !std::isfinite(dy)) ThrowScriptText("The shifts of ShiftOrigin must be numbers");
  auto copy = CopyOfImage(image);
  copy->ShiftOrigin(dx, dy);
  ResetDisplay(*copy);
  return call.ReturnImage(std::move(copy));
}

bool call_Extract(TBuiltinCall& call) {
  call.Fetch(5);
  call.ExpectCount(5, "Wrong number of arguments to Extract(image,number,number,number,number)");
  const TVariable& v = call.Arg(0);
  // A missing image passes this test on purpose of order only: it is reported further down, after
  // the numbers have been checked. The null test must precede the complex test, which dereferences
  // the image.
  if (!v.IsImageType() || (v.mImage != nullptr && v.mImage->mData->mIsComplex))
    ThrowScriptText("Extract: First argument must be a source image");
  for (std::size_t i = 1; i < 5; ++i)
    if (call.Arg(i).mType != kNumber) ThrowScriptText("Extract: Arguments 2-5 must be numbers");
  if (v.mImage == nullptr) ThrowScriptText("Extract: source image does not exist");
  const float cx = call.Number(1), cy = call.Number(2), w = call.Number(3), h = call.Number(4);
  const TArray& a = *v.mImage->mData;
  // The region is given by its centre, so the edges lie half a size to each side. On an image 100
  // wide, centre 50 and width 20 give 40 to 60, which is accepted; centre 90 gives a right edge of
  // 100 and is refused, as the upper bound is exclusive.
  const float left = cx - w / 2, right = cx + w / 2, top = cy - h / 2, bottom = cy + h / 2;
  // The negation makes NaN values fail as well. Sizes are also tested after truncation to whole
  // pixels, because a width of 0.5 passes the edge tests but would become 0.
  if (!(left >= 0 && right < static_cast<float>(a.mWidth) && top >= 0 && bottom < static_cast<float>(a.mHeight)) ||
      static_cast<long>(w) < 1 || static_cast<long>(h) < 1)
    ThrowScriptText("Extract: Extraction region is not within the bounds of the image");
  auto piece = v.mImage->Extract(cx, cy, static_cast<long>(w), static_cast<long>(h));
  if (piece == nullptr) piece = std::make_unique<TImage>(static_cast<long>(w), static_cast<long>(h));
  ResetDisplay(*piece);
  return call.ReturnImage(std::move(piece));
}


// The names shift, shiftcenter and shiftorigin share one handler, which picks its behaviour from
// the argument count and not from the name used. Rows are in ascending order of name.
const TBuiltinFunction kGeometryRows[] = {
    {"binimage", call_BinImage,
     "image BinImage(number n) Bins the image into a new Image by summing up n x n pixels into a new pixel"},
    {"extract", call_Extract,
     "Image Extract(Image source,number centerX,number centerY,number width,number height)"},
    {"fliphorizontal", call_FlipHorizontal,
     "FlipHorizontal()"},
    {"flipvertical", call_FlipVertical,
     "FlipVertical()"},
    {"invert", call_invert,
     "Image Invert(Image theImage)\n\tReturns the inverse of the theImage"},
    {"negate", call_Negate,
     "Image Negate(Image A)\n\tReturns the inverted image A"},
    {"repeat", call_Repeat,
     "Image Repeat(Image theImage, number nX, number nY)\n\tReturns the image theImage repeated nX*nY times"},
    {"resize", call_resize,
     "ReSize(image a, number width, number height)"},
    {"rotate", call_Rotate,
     "void Rotate(Image theImage, number degrees)\n\tRotates theImage by 'degrees' clockwise\nvoid Rotate(Image theImage, number degrees, Image result)\n\tThe image result contains theImage rotated by 'degrees' clockwise in "},
    {"rotateleft", call_RotateLeft,
     "Image RotateLeft(Image theImage)\n\tReturns an image  corresponding to theImage rotated 90 deg. counter-clockwise"},
    {"rotateright", call_RotateRight,
     "Image RotateRight(Image theImage)\n\tReturns an image corresponding to theImage rotated 90 deg. clockwise"},
    {"scale", call_Scale,
     " Scale(Image theImage, number percX, number percY)\n\tScales the image by percX and percY (percentage)"},
    {"shift", call_ShiftOrigin,
     "Shift()\n/tSame as ShiftOrigin"},
    {"shiftcenter", call_ShiftOrigin,
     "ShiftCenter()\n/tSame as ShiftOrigin"},
    {"shiftorigin", call_ShiftOrigin,
     "Image ShiftOrigin(image A, number x, number y)\n\tReturns an image which is A shifted by x and y\nShiftOrigin(Image A)\n\tShifts the origin of A to the middle of the image "},
};

}  // namespace

std::span<const TBuiltinFunction> GeometryBuiltins() { return kGeometryRows; }

}  // namespace qrvs::script
