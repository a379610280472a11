// Geometric transforms of images: flips, rotations, resampling, tiling, binning, shifts.
#include "script/BuiltinTable.h"
#include "script/TBuiltinCall.h"

namespace qrvs::script {
namespace {


// ---- Rows whose handlers come later --------------------------------------------------------------

constexpr BuiltinHandler call_BinImage = nullptr;
constexpr BuiltinHandler call_Extract = nullptr;
constexpr BuiltinHandler call_FlipHorizontal = nullptr;
constexpr BuiltinHandler call_FlipVertical = nullptr;
constexpr BuiltinHandler call_invert = nullptr;
constexpr BuiltinHandler call_Negate = nullptr;
constexpr BuiltinHandler call_Repeat = nullptr;
constexpr BuiltinHandler call_resize = nullptr;
constexpr BuiltinHandler call_Rotate = nullptr;
constexpr BuiltinHandler call_RotateLeft = nullptr;
constexpr BuiltinHandler call_RotateRight = nullptr;
constexpr BuiltinHandler call_Scale = nullptr;
constexpr BuiltinHandler call_ShiftOrigin = nullptr;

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
