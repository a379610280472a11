/*
 * Takes the name of a series' first file apart into base name, running number and suffix, and
 * rebuilds the name of each image from them. The lens values and image count can come from a
 * parameter file through a replaceable reader, which by default parses the MAL format. The focus
 * search has to take the images in order, because the range for one image is built from the
 * expectation left by the one before. That range is handed on through the settings record, while
 * loading and fitting are passed in as functions.
 */
#include "ctf/FocusSeries.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <utility>

#include "app/UserMessages.h"
#include "ctf/FocusSettings.h"
#include "fileformats/FileUtilities.h"
#include "fileformats/ImageFiles.h"
#include "fileformats/RawData.h"
#include "image/TImage.h"
#include "reconstruction/MALParameterFile.h"
#include "platform/NumberText.h"

namespace {

// The image-series (MAL) file of the exit-wave reconstruction: lengths in nm there, Å here.
bool ReadMALFocusSeriesParameters(const std::filesystem::path& file, TFocusSeriesParameters& p) {
  std::string tooLarge;
  const std::optional<std::string> text = ReadFileContent(file, kMALFileKind, tooLarge);
  if (!text) {
    // Only an oversized file brings up a message; other read failures just return false.
    if (!tooLarge.empty()) PutMessage(tooLarge);
    return false;
  }
  const std::optional<TMALSeriesDescription> mal = ParseMALParameterText(*text);
  // All these values must be present before the first one is stored, so a partial description
  // leaves p untouched.
  if (!mal || !mal->samplingNm || !mal->energyKeV || !mal->csMm || !mal->convergenceMrad || !mal->defocusSpreadNm ||
      !mal->firstDefocusNm || !mal->focalIncrementNm)
    return false;
  // Lengths are multiplied by 10 (0.02 nm becomes 0.2 Å); kV, mm and mrad go over unchanged.
  p.sampling = *mal->samplingNm * 10;
  p.voltage = *mal->energyKeV;
  p.csMm = *mal->csMm;
  p.divergenceMrad = *mal->convergenceMrad;
  p.focusSpread = *mal->defocusSpreadNm * 10;
  p.imageCount = mal->imageCount;
  p.startFocus = *mal->firstDefocusNm * 10;
  p.focusStep = *mal->focalIncrementNm * 10;
  return true;
}

FocusSeriesParameterReader& ParameterReader() {
  // Built at the first call, so a reader can be installed before or after any other use.
  static FocusSeriesParameterReader reader = ReadMALFocusSeriesParameters;
  return reader;
}

// The cast matters for bytes above 127, such as those of UTF-8 names: isdigit is undefined for
// negative values.
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

TFocusImageSeriesRecord DefaultFocusImageSeriesRecord(const TFocusSettings& settings) {
  // Fields not assigned below keep the record's own initial values, for example 20 images and a
  // focus step of 20 Å.
  TFocusImageSeriesRecord r;
  r.width = settings.imageWidth;
  r.height = settings.imageHeight;
  r.firstNumber = settings.startingNumber;
  r.voltage = settings.accelVoltage;
  r.csMm = settings.csMm;
  r.focusSpread = settings.delta;
  r.divergenceMrad = settings.divergence;
  r.startFocus = settings.suggestedStartingFocus;
  r.focusTolerance = settings.focusTolerance;
  r.sampling = settings.focusScaleX;
  return r;
}

std::string SeriesBaseName(const std::string& name) {
  const std::size_t dat = name.find(".dat");
  if (dat != std::string::npos) {
    // "foc_012.dat" gives "foc_"; a raw name without an underscore is returned whole.
    const std::size_t underscore = name.rfind('_', dat);
    return underscore == std::string::npos ? name : name.substr(0, underscore + 1);
  }
  std::size_t end = name.find('.');
  if (end == std::string::npos) end = name.size();
  // Walks back over the digits before the first dot: "foc012.tif" gives "foc".
  std::size_t start = end;
  while (start > 0 && IsDigit(name[start - 1])) --start;
  return name.substr(0, start);
}

std::string SeriesParameterFileName(const std::string& baseName) {
  if (baseName.empty()) return ".mal";
  // Drops the trailing separator, so "foc_" gives "foc.mal".
  return baseName.substr(0, baseName.size() - 1) + ".mal";
}

bool ParseSeriesNumbering(const std::string& name, const std::string& baseName, long& firstNumber,
                          std::string& suffix, long& numberFormat) {
  // Skipping the shared part first keeps digits inside the base name from being taken as the
  // number: with base "img2_", "img2_007.dat" yields 7, not 2.
  std::size_t i = 0;
  while (i < name.size() && i < baseName.size() && name[i] == baseName[i]) ++i;
  if (i < name.size() && name[i] == '_') ++i;
  while (i < name.size() && !IsDigit(name[i])) ++i;
  if (i >= name.size()) return false;
  std::size_t end = i;
  while (end < name.size() && IsDigit(name[end])) ++end;
  const std::string digits = name.substr(i, end - i);
  // Running numbers of up to nine digits; longer runs are no running number.
  std::size_t first = 0;
  while (first + 1 < digits.size() && digits[first] == '0') ++first;
  // Nine digits fit even a 32-bit long, so stol cannot overflow. The loop above leaves at least
  // one digit, so "000" reads as 0.
  if (digits.size() - first > 9) return false;
  firstNumber = std::stol(digits.substr(first));
  suffix = name.substr(end);
  // A leading zero reveals the padding: "07" selects format 1 and "007" format 2, while "12"
  // selects 0.
  numberFormat = (digits.size() == 2 && digits[0] == '0') ? 1 : (digits.size() == 3 && digits[0] == '0') ? 2 : 0;
  return true;
}

long SeriesNumber(const TFocusImageSeriesRecord& record, long index) {
  // First number 7 with increment 2 gives 13 for index 3.
  return record.firstNumber + index * record.numberIncrement;
}

std::string SeriesFileName(const TFocusImageSeriesRecord& record, long number) {
  char digits[32];
  // The width is a minimum: format 2 writes 7 as "007" but 1234 in full.
  const char* format = record.numberFormat == 1 ? "%02ld" : record.numberFormat == 2 ? "%03ld" : "%ld";
  platform::FormatInto(digits, sizeof digits, format, number);
  return record.baseName + digits + record.suffix;
}

void InstallFocusSeriesParameterReader(FocusSeriesParameterReader reader) { ParameterReader() = std::move(reader); }

// The reference is to the shared reader itself, so a later installation shows through it.
const FocusSeriesParameterReader& GetFocusSeriesParameterReader() { return ParameterReader(); }

bool ReadFocusSeriesParameters(const std::filesystem::path& file, TFocusImageSeriesRecord& record) {
  const FocusSeriesParameterReader& reader = ParameterReader();
  // The reader fills a local copy, so a failure halfway cannot leave the record with mixed values.
  TFocusSeriesParameters p;
  if (!reader || !reader(file, p)) return false;
  record.sampling = p.sampling;
  record.voltage = p.voltage;
  record.csMm = p.csMm;
  record.divergenceMrad = p.divergenceMrad;
  record.focusSpread = p.focusSpread;
  record.imageCount = p.imageCount;
  record.startFocus = p.startFocus;
  record.focusStep = p.focusStep;
  return true;
}

TFocusSeriesResult FindImageFocii(const TFocusImageSeriesRecord& record, const FocusSeriesImageLoader& load,
                                  const FocusSeriesFocusFinder& find, TFocusSettings& settings) {
  TFocusSeriesResult result;
  // A negative count is treated as an empty series.
  const long n = std::max(record.imageCount, 0L);
  const float tolerance = record.focusTolerance;
  settings.focusTolerance = tolerance;
  settings.suggestedStartingFocus = settings.currentExpectedFocus = record.startFocus;
  float previous = -600.0f;
  for (long i = 0; i < n; ++i) {
    // The range must be set before find runs: find receives no settings, so it can only learn the
    // range from this record. An expectation of -2400 Å with tolerance 75 gives -2550 to -2250.
    settings.maxDefocus = settings.currentExpectedFocus + 2 * tolerance;
    settings.minDefocus = settings.currentExpectedFocus - 2 * tolerance;
    result.minBounds.push_back(settings.minDefocus);
    result.maxBounds.push_back(settings.maxDefocus);
    const std::string name = SeriesFileName(record, SeriesNumber(record, i));
    std::unique_ptr<TImage> image = load(record.folderPath / name, record);
    // Remembered here because the image is moved into find, after which the pointer no longer
    // tells whether loading worked.
    const bool read = image != nullptr;
    float focus = 0, spread = 0;
    FocusStatus status = FocusStatus::kNoSpectrum;
    if (image) status = find(std::move(image), focus, spread);
    // A NaN focus would slip through the 200 Å comparison, which is false for NaN, and then spoil
    // the expectation for the following images.
    const bool fitted = status == FocusStatus::kFound && std::isfinite(focus) && std::isfinite(spread);
    bool kept = fitted;
    if (fitted) {
      settings.currentExpectedFocus = focus;
      // The first image is exempt, since -600 is only a placeholder there: a valid fit near -2400
      // would otherwise be rejected.
      if (i > 0 && std::fabs(focus - previous) > 200.0f) {
        Report("Image " + name + ": focus " + std::to_string(static_cast<long>(std::lround(focus))) +
               " \xC3\x85 is more than 200 \xC3\x85 from the previous image's; the previous focus is kept\n");
        focus = previous;
        kept = false;
      }
    } else {
      Report("Image " + name + (read ? ": no focus found" : ": could not be read") +
             "; the previous focus is kept\n");
      // Replaces whatever a failed find left in focus and spread.
      focus = previous;
      spread = 0;
    }
    // Every image adds one entry to each result vector, failed or not, so one index serves them
    // all.
    result.foci.push_back(focus);
    result.spreads.push_back(spread);
    result.found.push_back(kept);
    previous = focus;
    // Added after a fit has moved the expectation: a fit at -2390 with step 20 makes the next one
    // -2370. Without a fit the step is added to the old expectation.
    settings.currentExpectedFocus += record.focusStep;
  }
  // Leaves the range as it would be for an image following the last one.
  settings.maxDefocus = settings.currentExpectedFocus + 2 * tolerance;
  settings.minDefocus = settings.currentExpectedFocus - 2 * tolerance;
  return result;
}

std::unique_ptr<TImage> LoadSeriesImage(const std::filesystem::path& file, const TFocusImageSeriesRecord& record) {
  std::error_code error;
  // The error_code form makes an inaccessible path come back as null instead of throwing.
  if (!std::filesystem::is_regular_file(file, error)) return nullptr;
  if (record.fileType == 0)
    return ImportRawImageFile(file, record.width, record.height, static_cast<ImageDataType>(record.dataType),
                              record.headerOffset, record.swapBytes);
  return std::unique_ptr<TImage>(ReadImageFromFile(file, {}));
}
