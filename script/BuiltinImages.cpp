// New images and volumes, sizes, names, and single pixels and table entries.
#include "script/BuiltinTable.h"
#include "script/TBuiltinCall.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "script/ScriptErrors.h"
#include "script/ScriptRun.h"
#include "script/TScriptInterpreter.h"

#include "numeric/WrapIndex.h"
#include "platform/FormatText.h"
#include "app/EncodeNumber.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <string>

namespace qrvs::script {
namespace {

// A side as given, truncated; the size it makes is checked with the other sides ("The image size
// -5 x 10 is not possible").
double ImageDimension(const TVariable& v) {
  const float x = v.mNumber;
  // NaN and infinity are stopped here, since neither could be turned into a whole side later.
  // Negative and zero sides pass, and the code that makes the image refuses them with the full
  // size in its message.
  if (!std::isfinite(x)) ThrowScriptText("The dimensions must be numbers");
  // Truncation goes toward zero, so 10.9 becomes 10 and 0.9 becomes 0, which is then refused as a
  // size. The result stays a double so that sides can be multiplied before they are narrowed.
  return std::trunc(double(x));
}

// A side in a message: the whole number the script holds, in full.
std::string SideText(double side) { return platform::FormatText("%.0f", side); }

// Makes an image of a checked size and returns it as a bare pointer, which the caller must pass on
// to a variable with SetImage.
TImage* NewScriptImage(double width, double height, bool complex) {
  // The product is formed in double, so two sides of a million give 1e12 and fail the limit
  // instead of overflowing an integer. The conversions to long below depend on this test having
  // passed.
  if (width <= 0 || height <= 0 || width * height > MaxScriptImagePixels())
    ScriptExecutionError("The image size " + SideText(width) + " x " + SideText(height) + " is not possible");
  // The unique_ptr owns the image until release, so an exception from MakeImageComplex does not
  // leak it.
  auto image = std::make_unique<TImage>(long(width), long(height), nullptr, 90.0f,
                                        complex ? ImageDataType::kComplex32 : ImageDataType::kFloat32);
  if (complex) MakeImageComplex(*image);
  return image.release();
}

// Serves the real and complex creation functions, which take either (width, height) or (name,
// width, height).
bool CreateImage(TBuiltinCall& call, bool complex, const char* usage) {
  auto args = call.GetFunctionParameters(3);
  // The index of the width argument: 0 without a name, 1 with one. The height always follows it,
  // so one set of checks covers both forms.
  std::size_t first = 0;
  if (args.size() == 3) {
    first = 1;
  } else if (args.size() != 2) {
    ThrowScriptText(usage);
  }
  if (args[first]->mType != kNumber || args[first + 1]->mType != kNumber)
    ThrowScriptText("The dimensions must be numbers");
  TImage* image = NewScriptImage(ImageDimension(*args[first]), ImageDimension(*args[first + 1]), complex);
  // A first argument of three that is not a string is ignored rather than refused; the image then
  // keeps the name it was made with.
  if (first == 1 && args[0]->mType == kString) image->SetName(args[0]->mText);
  call.Result().SetImage(image, complex ? kComplexImage : kImage);
  return true;
}

bool call_createimage(TBuiltinCall& call) {
  return CreateImage(call, false, "Wrong number of arguments to createimage");
}

bool call_createcompleximage(TBuiltinCall& call) {
  return CreateImage(call, true, "Wrong number of arguments to createcompleximage");
}

// All four arguments are required, in the order name, bytes per pixel, width, height. The byte
// count only has to equal 4 and has no effect on the image made.
bool call_RealImage(TBuiltinCall& call) {
  auto args = call.GetFunctionParameters(4);
  if (args.size() != 4) ThrowScriptText("Wrong number of arguments to RealImage(string,number,number,number)");
  if (args[1]->mType != kNumber || args[1]->mNumber != 4.0f)
    ThrowScriptText("QuorvalisX only supports real images of 4 bytes");
  if (args[2]->mType != kNumber || args[3]->mType != kNumber) ThrowScriptText("The dimensions must be numbers");
  TImage* image = NewScriptImage(ImageDimension(*args[2]), ImageDimension(*args[3]), false);
  if (args[0]->mType == kString) image->SetName(args[0]->mText);
  call.Result().SetImage(image, kImage);
  return true;
}

// exprsize(width, height, expression): the expression is evaluated only once the size is set,
// so the position names in it (irow, icol, iradius …) have that size.
bool call_exprsize(TBuiltinCall& call) {
  // This handler does not fetch its arguments in advance but evaluates them one by one, because
  // the third must wait until the interpreter knows the size.
  call.Result().DeAllocate();
  const std::size_t n = call.ArgumentCount();
  if (n > 3) SyntaxError(12);
  if (n < 2) {
    // With too few arguments, those present are still evaluated, so whatever their expressions do
    // still happens. The result is then the number 0.
    for (std::size_t i = 0; i < n; ++i) {
      TVariable ignored;
      call.Evaluate(i, ignored);
    }
    call.Result().SetNumber(0);
    return true;
  }
  TVariable width;
  call.Evaluate(0, width);
  TVariable height;
  call.Evaluate(1, height);
  TScriptInterpreter& interpreter = call.Interpreter();
  TVariable result;
  // The new image is both the default result and the target of the expression. With only a width
  // and height given, it is returned as it was made.
  result.SetImage(NewScriptImage(ImageDimension(width), ImageDimension(height), false), kImage);
  const long w = result.mImage->mData->mWidth, h = result.mImage->mData->mHeight;
  // This has to come before the third argument is evaluated, or its position names would take an
  // earlier size. Depth 0 marks a flat image, where exprsize3 passes the real depth.
  interpreter.SetImageShape(static_cast<int>(w), static_cast<int>(h), 0);
  if (n == 3) {
    // Each step goes over the whole image: for a large one a stop is looked for between them.
    const auto poll = [large = w * h >= kElementsBetweenPolls] {
      if (large) PollScriptStop();
    };
    poll();
    TVariable value;
    call.Evaluate(2, value);
    poll();
    // The value is assigned to the variable that already holds the sized image, not returned
    // directly, so TVariable's assignment decides how a value of another kind is taken.
    result = value;
    poll();
  }
  call.Result().DeAllocate();
  assign_var(&call.Result(), result);
  return true;
}

// exprsize3(width, height, depth, expression): a volume of that size; the expression, evaluated
// once the size is set, gives its voxels (its position names are volumes of that size).
bool call_exprsize3(TBuiltinCall& call) {
  call.Result().DeAllocate();
  const std::size_t n = call.ArgumentCount();
  if (n > 4) SyntaxError(12);
  // Unlike exprsize, a call with too few arguments leaves the result empty and returns false,
  // after evaluating what was given.
  if (n < 3) {
    for (std::size_t i = 0; i < n; ++i) {
      TVariable ignored;
      call.Evaluate(i, ignored);
    }
    return false;
  }
  TVariable width, height, depth;
  call.Evaluate(0, width);
  call.Evaluate(1, height);
  call.Evaluate(2, depth);
  // The sides are checked and multiplied as doubles; the conversions to long, and later to int for
  // the interpreter, follow only once the volume's size is accepted.
  const double sw = ImageDimension(width), sh = ImageDimension(height), sd = ImageDimension(depth);
  TScriptInterpreter& interpreter = call.Interpreter();
  TVariable result;
  if (sw <= 0 || sh <= 0 || sd <= 0 || sw * sh * sd > MaxScriptImagePixels())
    ScriptExecutionError("The 3D image size " + SideText(sw) + " x " + SideText(sh) + " x " + SideText(sd) +
                         " is not possible");
  const long w = long(sw), h = long(sh), d = long(sd);
  auto volume = std::make_unique<TImage3D>(w, h, d);
  volume->mName = "untitled";
  // Ownership moves from the unique_ptr to the variable here. That happens before the fourth
  // argument is evaluated, so the script's expression runs with the volume already held by result.
  result.SetVolume(volume.release(), kImage3D);
  interpreter.SetImageShape(static_cast<int>(w), static_cast<int>(h), static_cast<int>(d));
  // With three arguments the volume is returned as it was made. Otherwise the expression, which
  // sees all three sides set just above, is assigned to the variable holding it.
  if (n == 4) {
    TVariable value;
    call.Evaluate(3, value);
    result = value;
  }
  call.Result().DeAllocate();
  assign_var(&call.Result(), result);
  return true;
}


// ---- Sizes and names --------------------------------------------------------------------------

bool ImageSize(TBuiltinCall& call, const char* countText, const char* what, bool height) {
  call.Fetch(1);
  call.ExpectCount(1, countText);
  const TImage& image = call.ImageArgument(0, what);
  // Numbers in scripts are floats, which hold whole numbers exactly up to 16777216.
  return call.ReturnNumber(static_cast<float>(height ? image.mData->mHeight : image.mData->mWidth));
}

bool call_getwidth(TBuiltinCall& call) {
  return ImageSize(call, "Wrong number of arguments to 'getwidth(image)'", "GetWidth", false);
}

bool call_getheight(TBuiltinCall& call) {
  return ImageSize(call, "Wrong number of arguments to 'getheight(image)'", "GetHeight", true);
}

// The two variables named by arguments 1 and 2 take the width and the height; both are read
// before either is stored, so a variable named twice (or the image's own) is safe.
bool StoreSize(TBuiltinCall& call, const char* countText, const char* what) {
  call.Fetch(3);
  call.ExpectCount(3, countText);
  const TImage& image = call.ImageArgument(0, what);
  const float width = static_cast<float>(image.mData->mWidth);
  const float height = static_cast<float>(image.mData->mHeight);
  // An argument that names no variable gives null and is skipped, so getsize(img, w, 5) still sets
  // w and raises no error.
  TVariable* w = call.Variable(1);
  TVariable* h = call.Variable(2);
  if (w != nullptr) StoreNumber(*w, width);
  if (h != nullptr) StoreNumber(*h, height);
  return call.ReturnNothing();
}

bool call_getsize(TBuiltinCall& call) {
  return StoreSize(call, "Wrong number of arguments to 'getsize(image,number,number)'", "GetSize");
}

bool call_get2dsize(TBuiltinCall& call) {
  return StoreSize(call, "Wrong number of arguments to 'get2size(image,number,number)'", "Get2DSize");
}

bool call_getname(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to 'getname(image)'");
  return call.ReturnString(call.ImageArgument(0, "GetName").mName);
}

bool call_SetName(TBuiltinCall& call) {
  call.Fetch(2);
  call.ExpectCount(2, "Wrong number of arguments to SetName");
  TVariable& v = call.Target(0);
  // The type is tested before the pointer: a variable of another type gets its own message, and an
  // image variable holding no image gets the alert below.
  if (!v.IsImageType())
    ScriptExecutionError(platform::FormatText("Argument %s to SetName is not an image", v.mName.c_str()));
  if (v.mImage == nullptr) AlertAndThrow(platform::FormatText("The Image %s does not exist", v.mName.c_str()));
  v.mImage->SetName(call.Text(1));
  return call.ReturnNothing();
}

// ---- Pixels ------------------------------------------------------------------------------------

// The pixel position of arguments 1 and 2, which must lie in the image.
struct TPixel {
  // Column, counted from 0 and below the image's width.
  long x;
  // Row, counted from 0 and below the image's height.
  long y;
};

// Turns two script numbers into a position that is sure to lie in the image, so callers can index
// the pixels without testing again. It reads arguments 1 and 2, so the image must be argument 0.
TPixel PixelOf(TBuiltinCall& call, const TImage& image) {
  const long x = call.Near(1);
  const long y = call.Near(2);
  // Told as the script holds the numbers, not as bounded for the test.
  if (x < 0 || y < 0 || x >= image.mData->mWidth || y >= image.mData->mHeight)
    AlertAndThrow("Pixel [" + EncodeNumber(call.Number(1)) + "," + EncodeNumber(call.Number(2)) +
                  "] is not within image");
  return {x, y};
}

// Stores a value as setpixel does: a real pixel takes the number (a complex value's real part);
// a complex pixel takes both parts of a complex value, or the real part of a number.
void StoreValue(TImage& image, long index, const TVariable& value) {
  float* p = image.mData->mData;
  if (image.mData->mIsComplex) {
    // A plain number leaves the imaginary part alone: storing 7 into 3 + 4i gives 7 + 4i.
    p[2 * index] = value.ScalarValue();
    if (value.mType == kComplexNumber) p[2 * index + 1] = value.mComplex.im;
  } else {
    p[index] = value.ScalarValue();
  }
}

bool call_GetPixel(TBuiltinCall& call) {
  call.Fetch(3);
  call.ExpectCount(3, "Wrong number of arguments to GetPixel");
  const TImage& image = call.ImageArgumentAlerting(0, "GetPixel");
  const TPixel p = PixelOf(call, image);
  // Pixels lie row after row. In an image 256 wide, (3, 2) is entry 515; for a complex image its
  // parts are floats 1030 and 1031.
  const long i = p.x + p.y * image.mData->mWidth;
  if (image.mData->mIsComplex) return call.ReturnComplex({image.mData->mData[2 * i], image.mData->mData[2 * i + 1]});
  return call.ReturnNumber(image.mData->mData[i]);
}

// The variable's own image (a value that names no variable changes nothing); null then.
TImage* OwnImageOf(TBuiltinCall& call, const char* what) {
  // Callers must treat null as nothing to do. The wrong type, or a variable without an image, does
  // not return at all but ends in an error.
  TVariable* v = call.Variable(0);
  if (v == nullptr) return nullptr;
  if (!v->IsImageType())
    ScriptExecutionError(platform::FormatText("Argument %s to %s is not an image", v->mName.c_str(), what));
  if (v->mImage == nullptr) AlertAndThrow(platform::FormatText("The Image %s does not exist", v->mName.c_str()));
  return v->mImage;
}

bool call_SetPixel(TBuiltinCall& call) {
  call.Fetch(4);
  call.ExpectCount(4, "Wrong number of arguments to SetPixel");
  TImage* image = OwnImageOf(call, "SetPixel");
  // This return comes before the position is checked, so a call on a value that names no variable
  // is silent even when the position would be outside the image.
  if (image == nullptr) return call.ReturnNothing();
  const TPixel p = PixelOf(call, *image);
  StoreValue(*image, p.x + p.y * image->mData->mWidth, call.Arg(3));
  return call.ReturnNothing();
}

// Amplitude or phase of the pixel as displayed (a transform is read at its centred position).
bool call_GetPixelAmplitude(TBuiltinCall& call) {
  call.Fetch(3);
  call.ExpectCount(3, "Wrong number of arguments to GetPixelAmplitude(number,number)");
  const TImage& image = call.ImageArgumentAlerting(0, "GetPixelAmplitude");
  const TPixel p = PixelOf(call, image);
  // The position goes to the image as the script gave it. The image does any centring for a
  // transform, so no offset is added here.
  return call.ReturnNumber(image.GetPixelAmplitude(p.x, p.y, 0));
}

bool call_GetPixelPhase(TBuiltinCall& call) {
  call.Fetch(3);
  call.ExpectCount(3, "Wrong number of arguments to GetPixelPhase(number x, number y)");
  const TImage& image = call.ImageArgumentAlerting(0, "GetPixelPhase");
  const TPixel p = PixelOf(call, image);
  return call.ReturnNumber(image.GetPixelPhase(p.x, p.y, 0));
}

// The real or imaginary part averaged over the disc of the radius about the pixel: the pixels of
// the disc that lie in the image (a transform's positions wrap, so all of them do).
bool DiscAverage(TBuiltinCall& call, const char* countText, const char* what, bool imaginary) {
  // Sums one part of the pixels in a disc and divides by how many were counted. The centre must
  // lie in the image, but the rest of the disc may reach past the edge.
  call.Fetch(4);
  call.ExpectCountBetween(3, 4, countText);
  const TImage& image = call.ImageArgumentAlerting(0, what);
  const TPixel p = PixelOf(call, image);
  const TArray& a = *image.mData;
  // A negative radius becomes 0, which reads the single pixel. The upper limit, the longer side,
  // bounds the loops below at (2 · radius + 1) squared steps.
  const long radius = std::clamp(call.Near(3), 0L, std::max(a.mWidth, a.mHeight));
  // The sum is kept in double so that adding many floats loses little precision.
  double sum = 0;
  long count = 0;
  for (long j = -radius; j <= radius; ++j)
    for (long i = -radius; i <= radius; ++i) {
      // Compares squared distances, edge included: radius 1 takes 5 pixels and radius 2 takes 13.
      if (i * i + j * j > radius * radius) continue;
      long x = p.x + i, y = p.y + j;
      if (image.mIsRealSpace) {
        if (x < 0 || y < 0 || x >= a.mWidth || y >= a.mHeight) continue;
      } else {
        // Goes from the displayed position to the stored one, where the origin is at index 0. With
        // width 8, the displayed centre 4 maps to 0 and its left neighbour 3 maps to 7. A disc
        // wider than the transform can count a pixel more than once.
        x = numeric::WrapIndex(x - a.mWidth / 2, a.mWidth);
        y = numeric::WrapIndex(y - a.mHeight / 2, a.mHeight);
      }
      const long index = x + y * a.mWidth;
      // For a real image asked for its imaginary part nothing is added, but the pixels are still
      // counted, so the average is 0.
      if (a.mIsComplex) sum += a.mData[2 * index + (imaginary ? 1 : 0)];
      else if (!imaginary) sum += a.mData[index];
      ++count;
    }
  // The count is at least 1, since the centre pixel was checked to be in the image and is always
  // inside the disc.
  return call.ReturnNumber(static_cast<float>(sum / static_cast<double>(count)));
}

bool call_GetPixelReal(TBuiltinCall& call) {
  return DiscAverage(call, "Wrong number of arguments to GetPixelReal(number x, number y [, number radiusToAverage])",
                     "GetPixelReal", false);
}

bool call_GetPixelImag(TBuiltinCall& call) {
  return DiscAverage(call, "Wrong number of arguments to GetPixelImag(number x, number y [, number radiusToAverage])",
                     "GetPixelImag", true);
}

// The amplitude (phase) of a pixel of the variable's own image, its phase (amplitude) kept. A
// real pixel keeps its sign as its phase; a real image has no phase to set.
bool SetPixelPolar(TBuiltinCall& call, bool amplitude) {
  // One name serves the usage error, the argument checks and the message for real images, so the
  // two script functions differ only in the flag.
  const char* what = amplitude ? "SetPixelAmplitude" : "SetPixelPhase";
  call.Fetch(4);
  call.ExpectCount(4, std::string("Wrong number of arguments to ") + what + "(Image theImage, number x, number y, number value)");
  TImage* image = OwnImageOf(call, what);
  if (image == nullptr) return call.ReturnNothing();
  const TPixel p = PixelOf(call, *image);
  const float value = call.Number(3);
  const long index = p.x + p.y * image->mData->mWidth;
  float* d = image->mData->mData;
  if (!image->mData->mIsComplex) {
    // This is refused only after the variable and position are checked, so those errors are
    // reported first.
    if (!amplitude) ThrowScriptText(std::string(what) + " needs a complex image");
    // Only the size of the value counts: a pixel of −3 set to 5 becomes −5, and a pixel of 3 set
    // to −5 becomes 5.
    d[index] = std::copysign(value, d[index]);
    return call.ReturnNothing();
  }
  const std::complex<float> z(d[2 * index], d[2 * index + 1]);
  // With 3 + 4i, amplitude 10 gives 6 + 8i and phase 0 gives 5 + 0i; phases are in radians. A
  // pixel of zero has phase 0, so it takes a new amplitude as a real value, while setting its
  // phase leaves it zero.
  const std::complex<float> set = amplitude ? std::polar(value, std::arg(z)) : std::polar(std::abs(z), value);
  d[2 * index] = set.real();
  d[2 * index + 1] = set.imag();
  return call.ReturnNothing();
}

bool call_SetPixelAmplitude(TBuiltinCall& call) { return SetPixelPolar(call, true); }
bool call_SetPixelPhase(TBuiltinCall& call) { return SetPixelPolar(call, false); }

// ---- Tables ------------------------------------------------------------------------------------

// The entry (column, row), counted from 1, of the table that argument 0 names.
long TableEntry(TBuiltinCall& call, TVariable*& table, const char* what, bool reading) {
  // The variable is handed back through the reference and the entry's index, counted from 0, is
  // returned. Both callers need the two together: the index to find the value and the variable to
  // reach its image.
  table = call.Variable(0);
  if (table == nullptr) {
    // Writing to something that is no variable is quietly skipped, as with SetPixel: −1 tells the
    // caller, and table is null. Reading from it is an error instead.
    if (!reading) return -1;
    ScriptExecutionError(
        platform::FormatText("Argument %s to %s is not an Image/Table", call.Arg(0).mName.c_str(), what));
  }
  if (!table->IsImageType())
    ScriptExecutionError(platform::FormatText(
        reading ? "Argument %s to %s is not an Image/Table" : "Argument %s to %s is not an image/table",
        table->mName.c_str(), what));
  if (table->mImage == nullptr)
    AlertAndThrow(platform::FormatText(
        reading ? "The Table/Image %s does not exist" : "The Image/Table %s does not exist", table->mName.c_str()));
  const TImage& image = *table->mImage;
  // An ordinary image is refused even if the position would fit; only one displayed as a table
  // counts.
  if (image.mDisplayType != ImageDisplayMode::kTableDisplay)
    AlertAndThrow(platform::FormatText("The specified target %s is not a Table", table->mName.c_str()));
  const long c = call.Near(1);
  const long r = call.Near(2);
  if (c < 1 || r < 1 || c > image.mData->mWidth || r > image.mData->mHeight)
    AlertAndThrow("Entry [" + std::to_string(c) + "," + std::to_string(r) + "] is not within the table");
  // Takes 1 off each position before indexing. In a table 5 wide, column 2 of row 3 is entry 1 + 2
  // · 5 = 11.
  return (c - 1) + (r - 1) * image.mData->mWidth;
}

bool call_GetTableEntry(TBuiltinCall& call) {
  call.Fetch(3);
  call.ExpectCount(3, "Wrong number of arguments to GetTableEntry");
  TVariable* table = nullptr;
  // No test for −1 is needed, because with reading set TableEntry either finds the entry or
  // throws.
  const long i = TableEntry(call, table, "GetTableEntry", true);
  const TArray& a = *table->mImage->mData;
  if (a.mIsComplex) return call.ReturnComplex({a.mData[2 * i], a.mData[2 * i + 1]});
  return call.ReturnNumber(a.mData[i]);
}

bool call_SetTableEntry(TBuiltinCall& call) {
  call.Fetch(4);
  call.ExpectCount(4, "Wrong number of arguments to SetTableEntry");
  TVariable* table = nullptr;
  const long i = TableEntry(call, table, "SetTableEntry", false);
  // Must come before table is used, which is null whenever the index is −1.
  if (i < 0) return call.ReturnNothing();
  StoreValue(*table->mImage, i, call.Arg(3));
  // The change is announced after the value is stored, so whatever responds to it finds the new
  // entry.
  ImageChanged(*table->mImage);
  return call.ReturnNothing();
}

// Several names share one handler: createfloatimage, createimage, createnewimage, createrealimage
// and newimage all behave the same. The rows are in alphabetical order.
const TBuiltinFunction kImageRows[] = {
    {"createcompleximage", call_createcompleximage,
     "Image CreateComplexImage(string name,number width,number height)\nImage CreateComplexImage(number width,number height)"},
    {"createfloatimage", call_createimage,
     "Image CreateFloatImage(string title,number width,number height)\nImage CreateFloatImage(number width,number height)"},
    {"createimage", call_createimage,
     "Image CreateImage(string title,number width,number height)\nImage CreateImage(number width,number height)"},
    {"createnewimage", call_createimage,
     "Image CreateNewImage(...)\n\tSee CreateImage"},
    {"createrealimage", call_createimage,
     "Image CreateRealImage()\nEquivalent to CreateImage"},
    {"exprsize", call_exprsize,
     "ExprSize()"},
    {"exprsize3", call_exprsize3,
     "ExprSize3()"},
    {"get2dsize", call_get2dsize,
     "void Get2DSize(number width,number height)\n\tReturns the width and the height of the image"},
    {"getheight", call_getheight,
     "GetHeight()"},
    {"getname", call_getname,
     "string GetName(Image theImage)\n\tReturns the name of a given image"},
    {"getpixel", call_GetPixel,
     "number GetPixel(Image theImage, number x, number y)\n\tReturns the pixel value at (x,y)"},
    {"getpixelamplitude", call_GetPixelAmplitude,
     "number GetPixelAmplitude(Image theImage, number x, number y)\n\tReturns the amplitude of the pixel at (x,y)"},
    {"getpixelimag", call_GetPixelImag,
     "GetPixelPhase(Image theImage, number x, number y[, number radiusToAverage=0])\n\tReturns the pixel phase at (x,y) averaged over a given radius"},
    {"getpixelphase", call_GetPixelPhase,
     "GetPixelPhase(Image theImage, number x, number y)\n\tReturns the pixel phase at (x,y)"},
    {"getpixelreal", call_GetPixelReal,
     "GetPixelReal(Image theImage, number x, number y [, number radiusToAverage=0])\n\tReturns the pixel phase at (x,y) averaged over a given radius"},
    {"getsize", call_getsize,
     "GetSize()"},
    {"gettableentry", call_GetTableEntry,
     "number GetTableEntry(Image theImage, number row, number col)\n\tReturns the pixel value at (row,col)"},
    {"getwidth", call_getwidth,
     "GetWidth()"},
    {"newimage", call_createimage,
     "Image NewImage(string title,number width,number height)\nImage NewImage(number width,number height)"},
    {"realimage", call_RealImage,
     "Image RealImage(string title,number bytes (only 4 supported) number width,number height)\nImage RealImage(number width,number height)"},
    {"setname", call_SetName,
     "void SetName(Image theImage,String name)\n\tSets the name of the image"},
    {"setpixel", call_SetPixel,
     "void SetPixel(Image theImage, number x, number y, number value)\n\tSets the pixel value at (x,y) to value"},
    {"setpixelamplitude", call_SetPixelAmplitude,
     "SetPixelAmplitude(Image theImage, number x, number y, number value)\n\tSets the pixel amplitude at (x,y) to value"},
    {"setpixelphase", call_SetPixelPhase,
     "SetPixelPhase(Image theImage, number x, number y, number value)\n\tSets the pixel phase at (x,y) to value"},
    {"settableentry", call_SetTableEntry,
     "void SetTableEntry(Image theTable, number row, number col, number value)\n\tSets the table entry at (row,col) to value"},
};

}  // namespace

// The span points at a constant array that lasts for the whole program, so it can be kept.
std::span<const TBuiltinFunction> ImageBuiltins() { return kImageRows; }

}  // namespace qrvs::script
