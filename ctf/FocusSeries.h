#pragma once
// The focus of a numbered image series: the file names of the series (base name, running
// number, suffix), the values of a focal-series parameter file, and the loop that finds the focus
// of every image with the expected focus moving on by one step from image to image.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ctf/FocusFromImage.h"
#include "ctf/FocusSettings.h"

class TImage;

struct TFocusImageSeriesRecord {
  bool fileChosen = false;
  std::string baseName = " -";
  std::filesystem::path folderPath;
  std::string suffix;
  std::filesystem::path firstFile;
  long width = 1024, height = 1024;  // raw images
  long firstNumber = 0;
  long imageCount = 20;
  long numberFormat = 0;  // 0 "%d", 1 "%02d", 2 "%03d"
  long numberIncrement = 1;
  float voltage = 300;     // [kV]
  float csMm = 0.6f;
  float focusSpread = 30;  // [Å]
  float divergenceMrad = 0.2f;
  float startFocus = -2400;  // [Å]
  float focusStep = 20;      // [Å]
  float focusTolerance = 75; // [Å]
  float sampling = 0.2f;     // [Å/pixel]
  long fileType = 0;  // 0 raw, 1 TIFF, 2 DigitalMicrograph, 3 EBN, 4 MRC, 6 SER
  std::int32_t dataType = 7;
  long headerOffset = 0;
  bool swapBytes = false;
};

// A record with the defaults taken from the focus settings.
TFocusImageSeriesRecord DefaultFocusImageSeriesRecord(const TFocusSettings& settings = RememberedFocusSettings());

// The base name of a chosen first file: for a raw series (".dat") the name up to its last '_'
// before ".dat" (kept), otherwise the name without the run of digits that ends at its first '.'.
std::string SeriesBaseName(const std::string& fileName);
// The parameter file of a raw series: the base name without its last character, then ".mal".
std::string SeriesParameterFileName(const std::string& baseName);

// Reads the numbering from the first file's name after the part it shares with the base name:
// the running number, the suffix and the number format. False when no digit follows.
bool ParseSeriesNumbering(const std::string& firstFileName, const std::string& baseName, long& firstNumber,
                          std::string& suffix, long& numberFormat);
// The file name of running number number.
std::string SeriesFileName(const TFocusImageSeriesRecord& record, long number);
// The running number of image index (from 0).
long SeriesNumber(const TFocusImageSeriesRecord& record, long index);

// The values a focal-series parameter file gives the series, in the record's units.
struct TFocusSeriesParameters {
  float sampling = 0;     // [Å/pixel]
  float voltage = 0;      // [kV]
  float csMm = 0;
  float divergenceMrad = 0;
  float focusSpread = 0;  // [Å]
  long imageCount = 0;
  float startFocus = 0;   // [Å]
  float focusStep = 0;    // [Å]
};

// The reader of focal-series parameter files: fills the values from the file and answers whether
// it could. The exit-wave reconstruction's image-series (MAL) file unless another is installed.
using FocusSeriesParameterReader =
    std::function<bool(const std::filesystem::path& file, TFocusSeriesParameters& parameters)>;
void InstallFocusSeriesParameterReader(FocusSeriesParameterReader reader);
const FocusSeriesParameterReader& GetFocusSeriesParameterReader();
// Takes the values of the parameter file into the record; false (record unchanged) when no
// reader is installed or the file cannot be read.
bool ReadFocusSeriesParameters(const std::filesystem::path& file, TFocusImageSeriesRecord& record);

// Reads one image of the series; null when it cannot.
using FocusSeriesImageLoader =
    std::function<std::unique_ptr<TImage>(const std::filesystem::path& file, const TFocusImageSeriesRecord& record)>;
// Finds the focus of one image (owning it).
using FocusSeriesFocusFinder = std::function<FocusStatus(std::unique_ptr<TImage> image, float& focus, float& spread)>;

struct TFocusSeriesResult {
  std::vector<float> foci;      // [Å]
  std::vector<float> spreads;
  std::vector<bool> found;      // the image's own fit was kept
  std::vector<float> minBounds, maxBounds;  // the focus range each image was fitted in [Å]
};

// Finds the focus of every image; a failed image (unreadable, no spectrum, no fit) or a fit more
// than 200 Å from the previous image's focus takes the previous focus (the first −600 Å), logged.
TFocusSeriesResult FindImageFocii(const TFocusImageSeriesRecord& record, const FocusSeriesImageLoader& load,
                                  const FocusSeriesFocusFinder& find, TFocusSettings& settings = RememberedFocusSettings());

// Reads one image of the series by the record's file type: raw images by the record's layout,
// the others by their own readers. Null when the file cannot be read.
std::unique_ptr<TImage> LoadSeriesImage(const std::filesystem::path& file, const TFocusImageSeriesRecord& record);
