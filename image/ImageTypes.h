#pragma once
// The small enumerations shared by the image classes and everything that makes or shows images.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Element types of raw pixel data. Values 1 to 10 are the raw-import choices, labelled by
// gRawDataTypes; values are read in the machine's byte order (readers swap foreign files first).
enum class ImageDataType : std::int32_t {
  kNoDataType = 0,
  kSigned8 = 1,
  kUnsigned8 = 2,
  kSigned16 = 3,
  kUnsigned16 = 4,
  kSigned32 = 5,
  kUnsigned32 = 6,
  kFloat32 = 7,
  kFloat64 = 8,
  kComplex32 = 9,   // pairs of 32-bit floats (real, imaginary)
  kComplex64 = 10,  // pairs of 64-bit floats
  kRGB32 = 11,      // one ignored byte, then red, green and blue bytes
  kComplexSigned16 = 12,  // pairs of signed 16-bit integers (MRC mode 3); the readers convert it
};

// The kind of file an image, or the images of a focal series, were read from. The numbers are
// those of the series parameter file.
enum class SourceFileFormat : std::int32_t {
  kRaw = 0,
  kTiff = 1,
  kDigitalMicrograph = 2,
  kEBN = 3,
  kMRC = 4,
  kSER = 6,
};
// The format a stored number names; nullopt for a number no format has.
std::optional<SourceFileFormat> SourceFileFormatOfNumber(std::int32_t number);

// Labels of types 1 to 10 in value order, as the raw-import dialog lists them.
extern const std::array<std::string_view, 10> gRawDataTypes;
// The type of the last raw or series import.
extern ImageDataType gImageDataType;

// Bytes of one pixel of the type; 0 for kNoDataType and unknown values.
int BytesPerPixel(ImageDataType type);
bool IsComplexDataType(ImageDataType type);
// Converts n raw values of the type (pairs for the complex types) in the machine's byte order to
// floats into out (n floats, 2n for complex types); types without a conversion write nothing.
void ConvertRawPixels(const void* values, ImageDataType type, long n, float* out);

// Unit code of an image's calibration. Real-space units 0 to 2; their reciprocal counterparts
// are the value + 3; a spectrum has energy along x and counts along y.
enum class CalibrationUnit : std::int32_t {
  kPixels = 0,
  kAngstrom = 1,
  kNanometre = 2,
  kReciprocalPixels = 3,
  kReciprocalAngstrom = 4,
  kReciprocalNanometre = 5,
  kSpectrum = 6,
};

// The unit texts of x and y for the unit ("Pixels", "Å", "nm", "1/Pixels", "1/Å", "1/nm"; a
// spectrum "eV" and "Counts"); unknown codes leave them.
void CalibrationUnitTexts(CalibrationUnit unit, std::string& xUnit, std::string& yUnit);

// A Fourier transform swaps real and reciprocal units: true, with the unit swapped, for units 0
// to 5; false, and the unit kept, for the others. The transform's sampling along an axis of
// n pixels of size s is then 1 / (n s sin γ) (CellAngleSine).
bool SwapToTransformedUnit(CalibrationUnit& unit);

// sin γ of a cell angle γ [degrees]; exactly 1 at 90° and for angles that are no cell's (outside
// 0 … 180°). The pixel axes a and b of an oblique image meet at γ: its transform samples a*' ⊥ b
// and b*' ⊥ a, whose lengths are 1 / (extent along a or b × sin γ); sin γ* = sin γ, so the same
// factor takes a transform back.
double CellAngleSine(float gammaDegrees);

// How complex pixels are rendered.
enum class ComplexDisplay : std::int32_t {
  kModulus = 1,
  kPhase = 2,
  kIntensity = 3,
  kRealPart = 4,
  kImaginaryPart = 5,
};

// How an image chooses its black and white limits: from its middle row and column, or from all
// pixels.
enum class SurveyMode : std::int32_t { kCrossHair = 0, kEntireImage = 1 };

// The kind of window an image opens in.
enum class ImageDisplayMode : std::int32_t {
  kImageDisplay = 1,
  kLineGraphDisplay = 4,     // a line graph of a single row
  kTableDisplay = 5,
  kXYGraphDisplay = 6,       // rows taken in pairs as x and y values
  kComplexGraphDisplay = 7,  // a line graph of one complex row
};

// Where the old image lies inside a padded one.
enum class PaddingOption : std::int32_t {
  kPadCentred = 0,
  kPadTopLeft = 1,      // old (0, 0) at the first column and first row
  kPadTopRight = 2,     // at the last columns, first row
  kPadBottomLeft = 3,   // at the first column, last rows
  kPadBottomRight = 4,  // at the last columns and last rows
};

// The built-in masks of TImage::Mask.
enum class ImageMaskType : std::int32_t {
  kCosineMask = 0,    // sin(πx/(W−1))·sin(πy/(H−1)): 0 on the first and last row and column
  kHanningMask = 1,   // ¼(1 − cos 2πx/W)(1 − cos 2πy/H): 0 on row and column 0, 1 at the centre
  kCircularMask = 2,  // a disc of radius r about the origin with a cos² edge of width w
};
