#pragma once
// The MAL image-series file: 29 fixed rows of 67 characters, a value column of 12 characters,
// then a description, a type and the row number between "|" separators, the last row dashes.
// Rows end in CR LF (written for a PC) or LF. The series it names is
// "<row 1>_<row 2><number>.dat", raw unsigned 16-bit square images after a header of the row-4
// length, byte-swapped when the row-4 swap attribute is 0.

#include "reconstruction/MALParameterRecord.h"

#include "platform/WholeFile.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class TImage;
struct TIERecord;

// The rows of a MAL file for the values, each ended by the line end pcFormat chooses. Nothing,
// with `error` saying which row, when a value is wider than its 12-character column (it would
// overrun the separators) or the first image number is negative (no file bears it).
std::optional<std::string> FormatMALParameterFile(const std::string& seriesName, const MALParameterRecord& values,
                                                  std::string* error = nullptr);
// Writes the MAL file of the series `file` names: the name gains ".mal" in place, so `file` names
// the written file afterwards. The file is written whole or not at all (a failure keeps an old
// file). False, after a message, when a value does not fit or the file cannot be written.
bool WriteMALParameterFile(std::filesystem::path& file, const MALParameterRecord& values);

// What the rows of a MAL file say, in the file's units.
struct TMALSeriesDescription {
  std::string seriesName;
  std::string suffix;
  int headerLength = 0;
  int imageSize = 0;
  int swapAttribute = 0;
  std::optional<float> samplingNm, vibrationNm, energyKeV, csMm, convergenceMrad, defocusSpreadNm,
      apertureInvNm, firstDefocusNm, focalIncrementNm;
  int imageCount = 0;
  int firstImageNumber = 1;
  std::string alignmentWord;  // row 26: "OFF" (exactly) marks simulated images
  // The first image file of the series: "<series>_<suffix><first number>.dat".
  std::string FirstImageName() const;
};

// Parses the text of a MAL file. Rows are taken in order (empty lines and leading blanks skipped,
// at most 255 characters a row); a number that cannot be read stays unset. Nothing, with `error`
// saying why, when a row the reader uses is missing, row 4 does not hold three whole numbers, the
// header length is negative, the image size or the image count is below 1, or the series name
// is empty.
std::optional<TMALSeriesDescription> ParseMALParameterText(std::string_view text, std::string* error = nullptr);

// Image-series (MAL) files: their parameters and a line for each of at most 32767 images.
inline constexpr platform::TFileKind kMALFileKind{"an image-series (MAL) file", std::uint64_t{4} << 20};

// How the raw images of a MAL series are read.
struct TMALRawLayout {
  int imageSize = 0;
  int headerLength = 0;
  bool swapBytes = false;
};

// Puts what a MAL file says into the record: sampling [Å], the microscope (vibration, voltage,
// Cs, convergence, spread of focus, aperture, starting focus of the first image used and the
// focus step), the image count with its focus values, the alignment and focus-search switches,
// baseName "<series>_", folderPath (the MAL file's folder), extension ".dat" and
// firstImagePath. The layout of the raw images goes to `layout`.
void StoreMALSeries(const TMALSeriesDescription& mal, const std::filesystem::path& malFile, TIERecord& record,
                    TMALRawLayout* layout = nullptr);

// Reads the MAL file into the record and returns the first image of its series (null when the raw
// file cannot be read). Null, with the record unchanged, when the MAL file cannot be opened or is
// refused (said in a message).
std::unique_ptr<TImage> ReadImageSeriesFromMALFile(const std::filesystem::path& path, TIERecord& record,
                                                   TMALRawLayout* layout = nullptr);
