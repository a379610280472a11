// New images and volumes, sizes, names, and single pixels and table entries.
#include "script/BuiltinTable.h"
#include "script/TBuiltinCall.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "script/ScriptErrors.h"
#include "script/ScriptRun.h"
#include "script/TScriptInterpreter.h"

#include <cmath>
#include <memory>
#include <string>

namespace qrvs::script {
namespace {

long ImageDimension(const TVariable& v) {
  const float x = v.mNumber;
  if (!std::isfinite(x) || x < 0 || x > 1e9f) ThrowScriptText("The dimensions must be numbers");
  return static_cast<long>(std::trunc(x));
}

TImage* NewScriptImage(long width, long height, bool complex) {
  const double pixels = static_cast<double>(width) * static_cast<double>(height);
  if (width <= 0 || height <= 0 || pixels > MaxScriptImagePixels())
    ScriptExecutionError("The image size " + std::to_string(width) + " x " + std::to_string(height) +
                         " is not possible");
  auto image = std::make_unique<TImage>(width, height, nullptr, 90.0f,
                                        complex ? ImageDataType::kComplex32 : ImageDataType::kFloat32);
  if (complex) MakeImageComplex(*image);
  return image.release();
}

bool CreateImage(TBuiltinCall& call, bool complex, const char* usage) {
  auto args = call.GetFunctionParameters(3);
  std::size_t first = 0;
  if (args.size() == 3) {
    first = 1;
  } else if (args.size() != 2) {
    ThrowScriptText(usage);
  }
  if (args[first]->mType != kNumber || args[first + 1]->mType != kNumber)
    ThrowScriptText("The dimensions must be numbers");
  TImage* image = NewScriptImage(ImageDimension(*args[first]), ImageDimension(*args[first + 1]), complex);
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

bool call_RealImage(TBuiltinCall& call) {
  auto args = call.GetFunctionParameters(4);
  if (args.size() != 4) ThrowScriptText("Wrong number of arguments to RealImage(string,number,number,number)");
  if (args[1]->mType != kNumber || args[1]->mNumber != 4.0f)
    ThrowScriptText("Quorvalis only supports real images of 4 bytes");
  if (args[2]->mType != kNumber || args[3]->mType != kNumber) ThrowScriptText("The dimensions must be numbers");
  TImage* image = NewScriptImage(ImageDimension(*args[2]), ImageDimension(*args[3]), false);
  if (args[0]->mType == kString) image->SetName(args[0]->mText);
  call.Result().SetImage(image, kImage);
  return true;
}

// exprsize(width, height, expression): the expression is evaluated only once the size is set,
// so the position names in it (irow, icol, iradius …) have that size.
bool call_exprsize(TBuiltinCall& call) {
  call.Result().DeAllocate();
  const std::size_t n = call.ArgumentCount();
  if (n > 3) SyntaxError(12);
  if (n < 2) {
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
  const long w = ImageDimension(width);
  const long h = ImageDimension(height);
  TScriptInterpreter& interpreter = call.Interpreter();
  TVariable result;
  result.SetImage(NewScriptImage(w, h, false), kImage);
  interpreter.SetImageShape(static_cast<int>(w), static_cast<int>(h), 0);
  if (n == 3) {
    TVariable value;
    call.Evaluate(2, value);
    result = value;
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
  const long w = ImageDimension(width);
  const long h = ImageDimension(height);
  const long d = ImageDimension(depth);
  TScriptInterpreter& interpreter = call.Interpreter();
  TVariable result;
  const double voxels = static_cast<double>(w) * static_cast<double>(h) * static_cast<double>(d);
  if (w <= 0 || h <= 0 || d <= 0 || voxels > MaxScriptImagePixels())
    ScriptExecutionError("The 3D image size " + std::to_string(w) + " x " + std::to_string(h) + " x " +
                         std::to_string(d) + " is not possible");
  auto volume = std::make_unique<TImage3D>(w, h, d);
  volume->mName = "untitled";
  result.SetVolume(volume.release(), kImage3D);
  interpreter.SetImageShape(static_cast<int>(w), static_cast<int>(h), static_cast<int>(d));
  if (n == 4) {
    TVariable value;
    call.Evaluate(3, value);
    result = value;
  }
  call.Result().DeAllocate();
  assign_var(&call.Result(), result);
  return true;
}


// ---- Rows whose handlers come later --------------------------------------------------------------

constexpr BuiltinHandler call_get2dsize = nullptr;
constexpr BuiltinHandler call_getheight = nullptr;
constexpr BuiltinHandler call_getname = nullptr;
constexpr BuiltinHandler call_GetPixel = nullptr;
constexpr BuiltinHandler call_GetPixelAmplitude = nullptr;
constexpr BuiltinHandler call_GetPixelImag = nullptr;
constexpr BuiltinHandler call_GetPixelPhase = nullptr;
constexpr BuiltinHandler call_GetPixelReal = nullptr;
constexpr BuiltinHandler call_getsize = nullptr;
constexpr BuiltinHandler call_GetTableEntry = nullptr;
constexpr BuiltinHandler call_getwidth = nullptr;
constexpr BuiltinHandler call_SetName = nullptr;
constexpr BuiltinHandler call_SetPixel = nullptr;
constexpr BuiltinHandler call_SetPixelAmplitude = nullptr;
constexpr BuiltinHandler call_SetPixelPhase = nullptr;
constexpr BuiltinHandler call_SetTableEntry = nullptr;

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

std::span<const TBuiltinFunction> ImageBuiltins() { return kImageRows; }

}  // namespace qrvs::script
