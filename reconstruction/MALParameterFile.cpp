/*
 * Converts the parameters of a focal series to and from the fixed rows of a MAL text file. Writing
 * lays the formatted values over the value column of a template, so rows without a value of their
 * own keep the template's defaults. Reading goes in two stages: the text is parsed and checked
 * into a description in the file's units, and only one that passes is converted to the record's
 * units and stored, after which the first raw image is read with the layout of row 4. Row r is
 * index r - 1 in the template, the written values and the parsed rows alike.
 */
#include "reconstruction/MALParameterFile.h"

#include "app/FileSaving.h"
#include "app/UserMessages.h"
#include "fileformats/FileUtilities.h"
#include "fileformats/RawData.h"
#include "image/TImage.h"
#include "reconstruction/TIERecord.h"
#include "platform/FormatText.h"
#include "platform/NumberText.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr std::size_t kValueWidth = 12;
constexpr int kRowCount = 29;
// The columns of 12, 40 and 9 characters, 2 for the row number and 4 separators make 67, so the
// closing row of dashes is as long as the others.
constexpr std::size_t kRowLength = 67;

struct TMALTemplateEntry {
  const char* value;  // nullptr: a separator row of dashes
  const char* description;
  const char* type;
};

// Rows 1 to 28 as the restoration program expects them.
constexpr std::array<TMALTemplateEntry, 28> kTemplate{{
    {"str", "Focal series name without '_00x.dat'", "char."},
    {"00", "2-character suffix for output filename", "char."},
    {nullptr, nullptr, nullptr},
    {"0,512,0", "Header length, file size, swap attr.", "3 x int."},
    {"0.0061", "Sampling rate              [nm/pixel]", "real"},
    {"0,0", "x and y offset from center [pixel]", "2 x int."},
    {"1.0", "MTF value at Nyquist       [-]", "real"},
    {"0.0", "Vibration Amplitude        [nm]", "real"},
    {nullptr, nullptr, nullptr},
    {"300.", "Electron energy             [keV]", "real"},
    {"0.60", "Spherical aberr. constant   [mm]", "real"},
    {"0.2", "Semi-convergence angle      [mrad]", "real"},
    {"3.0", "Defocus spread              [nm]", "real"},
    {"12.5", "Objective aperture radius   [nm-1]", "real"},
    {nullptr, nullptr, nullptr},
    {"20", "Total number of images to be used", "integer"},
    {"-230", "Defocus of image file \"_001.dat\" [nm]", "real"},
    {"-2.6", "Focal increment (underfoc. = - ) [nm]", "real"},
    {"1", "Number of first image file to be used", "integer"},
    {nullptr, nullptr, nullptr},
    {"1", "Max. number of linear PAM iterations", "integer"},
    {"3", "Number of non-linear PAM iterations", "integer"},
    {"15", "Number of SD-MAL iterations", "integer"},
    {nullptr, nullptr, nullptr},
    {"STRONG", "PAM with \"STRONG\" or \"WEAK\" zero beam", "char."},
    {"OFF", "Positional alignment \"ON\" or \"OFF\"", "char."},
    {"NOKEEP", "\"KEEP\" or \"NOKEEP\" intermediate EPWs", "char."},
    {"NO", "Output difference images  (\"YES\"/\"NO\")", "char."},
}};

std::string MALPadded(const std::string& text, std::size_t width) {
  std::string out = text;
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

// Template row r (1 to 28): the value column, then " description", " type" and the number.
std::string MALTemplateRow(int r) {
  const TMALTemplateEntry& row = kTemplate[static_cast<std::size_t>(r - 1)];
  char number[8];
  std::snprintf(number, sizeof number, "%2d", r);
  if (row.value == nullptr) return std::string(kValueWidth, '-') + "|" + std::string(40, '-') + "|" + std::string(9, '-') + "|" + number + "|";
  return MALPadded(row.value, kValueWidth) + "|" + MALPadded(std::string(" ") + row.description, 40) + "|" +
         MALPadded(std::string(" ") + row.type, 9) + "|" + number + "|";
}

// Cuts a row at 255 characters, as the row reader does; the rest of a longer row is dropped.
std::string_view MALCut(std::string_view row) { return row.substr(0, std::min<std::size_t>(row.size(), 255)); }

// The word at the start of a row (up to the first blank or tab).
std::string MALWord(std::string_view row) {
  const std::size_t end = row.find_first_of(" \t");
  return std::string(row.substr(0, end));
}

// Reads the number at the start of a row and ignores what follows it, such as padding and the
// separator. The copy is needed because a view into the file's text has no terminating zero.
// Nothing when the row starts with no number.
std::optional<float> MALNumber(std::string_view row) {
  const std::string text(row.substr(0, 64));
  char* end = nullptr;
  const float v = platform::ReadFloat(text.c_str(), &end);
  if (end == text.c_str()) return std::nullopt;
  return v;
}

// `used` gets the count of characters taken, leading blanks included, so that a caller can go on
// behind the number. strtol gives the limit of long for a number too large, which the range checks
// on header length, image size, image count and first number then refuse.
std::optional<long> MALInteger(std::string_view row, std::size_t* used = nullptr) {
  const std::string text(row.substr(0, 64));
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str()) return std::nullopt;
  if (used != nullptr) *used = static_cast<std::size_t>(end - text.c_str());
  return v;
}

void MALError(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

}  // namespace

std::optional<std::string> FormatMALParameterFile(const std::string& seriesName, const MALParameterRecord& values,
                                                  std::string* error) {
  // Empty entries leave their template row as it stands: the separators, the offsets, the
  // iteration numbers and the alignment word "OFF", which StoreMALSeries takes for a simulated
  // series.
  std::array<std::string, 29> written;
  // The blank at the end of a value parts it from what is left of the default beneath: 80 keV laid
  // over "300." gives "80 .", which reads back as 80. The blank counts towards the width, so a
  // series name may have 11 characters at most.
  written[0] = seriesName + " ";
  written[3] = "0," + std::to_string(values.imageSize) + "," + std::to_string(values.pcFormat) + "  ";
  written[4] = platform::FormatText("%.5f", values.samplingRate);
  written[7] = platform::FormatText("%.4f", values.vibrationAmplitude);
  written[9] = platform::FormatText("%.0f ", values.electronEnergy);
  written[10] = platform::FormatText("%.2f ", values.sphericalAberration);
  written[11] = platform::FormatText("%.2f ", values.semiConvergenceMrad);
  written[12] = platform::FormatText("%.1f ", values.defocusSpread);
  written[13] = platform::FormatText("%.1f ", values.apertureRadius);
  written[15] = std::to_string(values.imageCount) + " ";
  written[16] = platform::FormatText("%.0f  ", values.firstDefocus);
  written[17] = platform::FormatText("%.1f  ", values.focalIncrement);
  if (values.firstImageNumber < 0) {
    MALError(error, "The first image number " + std::to_string(values.firstImageNumber) +
                        " of row 19 of the MAL file is negative");
    return std::nullopt;
  }
  written[18] = std::to_string(values.firstImageNumber) + " ";
  const char* lineEnd = values.pcFormat == 1 ? "\r\n" : "\n";
  std::string text;
  for (int r = 1; r <= kRowCount; ++r) {
    std::string row = r == kRowCount ? std::string(kRowLength, '-') : MALTemplateRow(r);
    const std::string& value = written[static_cast<std::size_t>(r - 1)];
    if (value.size() > kValueWidth) {
      MALError(error, "The value \"" + value + "\" of row " + std::to_string(r) +
                          " of the MAL file is wider than its 12 characters");
      return std::nullopt;
    }
    row.replace(0, value.size(), value);
    text += row;
    text += lineEnd;
  }
  return text;
}

bool WriteMALParameterFile(std::filesystem::path& file, const MALParameterRecord& values) {
  const std::string seriesName = file.filename().string();
  std::string error;
  const std::optional<std::string> text = FormatMALParameterFile(seriesName, values, &error);
  if (!text) {
    PutMessage(error);
    return false;
  }
  // Appended, not put in place of an extension, so a dot in the series name survives: "a.1"
  // becomes "a.1.mal". The path stays changed even when saving fails, while a value refused above
  // leaves it alone.
  file += ".mal";
  return SaveWholeFile(file, *text, "Unable to write the MAL file " + file.string());
}

// The number is added without padding, so leading zeros come from the suffix: series "si", suffix
// "00" and number 1 give "si_001.dat".
std::string TMALSeriesDescription::FirstImageName() const {
  return seriesName + "_" + suffix + std::to_string(firstImageNumber) + ".dat";
}

std::optional<TMALSeriesDescription> ParseMALParameterText(std::string_view text, std::string* error) {
  // The rows, as the row reader gives them: leading blanks and empty lines skipped.
  std::array<std::string_view, 26> rows;
  std::size_t count = 0;
  std::size_t i = 0;
  // Nothing after the alignment word in row 26 is used, so gathering stops there. Rows of dashes
  // count as rows; without them the later values would be taken from the wrong rows.
  while (count < rows.size() && i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    if (i >= text.size()) break;
    std::size_t end = text.find_first_of("\r\n", i);
    if (end == std::string_view::npos) end = text.size();
    rows[count++] = MALCut(text.substr(i, end - i));
    // Goes on at the line's real end, not where MALCut cut it, so that the tail of a long row is
    // not taken for the next row.
    i = end;
  }
  if (count < rows.size()) {
    MALError(error, "The MAL file ends after row " + std::to_string(count) + " (26 rows are needed)");
    return std::nullopt;
  }
  TMALSeriesDescription mal;
  mal.seriesName = MALWord(rows[0]);
  mal.suffix = MALWord(rows[1]);
  if (mal.seriesName.empty()) {
    MALError(error, "The MAL file names no series (row 1)");
    return std::nullopt;
  }
  // Row 4: header length, image size, swap attribute.
  {
    std::string_view row = rows[3];
    std::array<long, 3> v{};
    // "0,512,0" gives 0 with one character used, then 512 with three, then 0; each number is
    // removed together with its comma. A comma must follow the first two numbers directly, while
    // anything may follow the third.
    for (std::size_t k = 0; k < 3; ++k) {
      std::size_t used = 0;
      const std::optional<long> n = MALInteger(row, &used);
      if (!n || (k < 2 && (used >= row.size() || row[used] != ','))) {
        MALError(error, "Row 4 of the MAL file does not hold the header length, image size and swap attribute");
        return std::nullopt;
      }
      v[k] = *n;
      // The minimum keeps the step inside the row when the third number ends it, where used + 1
      // would exceed its length.
      row.remove_prefix(std::min(row.size(), used + 1));
    }
    if (v[0] < 0 || v[0] > 1'000'000'000L || v[1] < 1 || v[1] > 32767) {
      MALError(error, "Row 4 of the MAL file gives a header length of " + std::to_string(v[0]) +
                          " bytes and an image size of " + std::to_string(v[1]) + " pixels");
      return std::nullopt;
    }
    mal.headerLength = static_cast<int>(v[0]);
    mal.imageSize = static_cast<int>(v[1]);
    mal.swapAttribute = static_cast<int>(v[2]);
  }
  // The physical values, with the factor that takes each to the record's unit. A value that is
  // not finite, or beyond 1e30 in that unit (no sampling, energy, aberration or focus comes near),
  // would poison every result computed from it: the file is refused with the row's message.
  struct TRowNumber {
    std::optional<float>* field;
    std::size_t row;
    float scale;
  };
  // The factors must agree with the conversions in StoreMALSeries; here they serve the range check
  // alone, and the fields keep the file's units. The middle number is the row's index, one less
  // than its number in the file.
  const TRowNumber physical[] = {{&mal.samplingNm, 4, 10.0f},       {&mal.vibrationNm, 7, 10.0f},
                                 {&mal.energyKeV, 9, 1.0f},         {&mal.csMm, 10, 1.0e7f},
                                 {&mal.convergenceMrad, 11, 1.0e-3f}, {&mal.defocusSpreadNm, 12, 10.0f},
                                 {&mal.apertureInvNm, 13, 0.1f},    {&mal.firstDefocusNm, 16, 10.0f},
                                 {&mal.focalIncrementNm, 17, 10.0f}};
  for (const TRowNumber& n : physical) {
    *n.field = MALNumber(rows[n.row]);
    // The negated <= refuses NaN too, since a comparison with NaN is false. For the aberration in
    // row 11, with factor 1e7, 1e22 mm passes and 1e24 mm does not, as it would become 1e31. A row
    // without a readable number stays unset and passes.
    if (*n.field && !(std::abs(**n.field) * n.scale <= 1.0e30f)) {
      MALError(error, "Row " + std::to_string(n.row + 1) + " of the MAL file gives " + MALWord(rows[n.row]) +
                          ", not a finite number in range");
      return std::nullopt;
    }
  }
  const std::optional<long> imageCount = MALInteger(rows[15]);
  // The upper limit is the most that the record's 16-bit image count can hold; StoreMALSeries
  // casts to it.
  if (!imageCount || *imageCount < 1 || *imageCount > 32767) {
    MALError(error, "Row 16 of the MAL file gives no image count of at least 1");
    return std::nullopt;
  }
  mal.imageCount = static_cast<int>(*imageCount);
  const std::optional<long> first = MALInteger(rows[18]);
  if (!first || *first < 0 || *first > 1'000'000L) {
    MALError(error, "Row 19 of the MAL file gives no number of the first image");
    return std::nullopt;
  }
  mal.firstImageNumber = static_cast<int>(*first);
  mal.alignmentWord = MALWord(rows[25]);
  return mal;
}

// Values the file left unset keep what the record already holds. Lengths become Å (nm times 10, mm
// times 1e7), mrad become rad and 1/nm become 1/Å, so an aperture of 12.5 is stored as 1.25.
void StoreMALSeries(const TMALSeriesDescription& mal, const std::filesystem::path& malFile, TIERecord& record,
                    TMALRawLayout* layout) {
  TMicroscope& m = record.microscope;
  if (mal.samplingNm) record.sampling = 10.0f * *mal.samplingNm;
  if (mal.vibrationNm) m.mVibrationX = m.mVibrationY = 10.0f * *mal.vibrationNm;
  if (mal.energyKeV && *mal.energyKeV > 0) m.SetVoltage(*mal.energyKeV);
  if (mal.csMm) m.mCsA = 1.0e7f * *mal.csMm;
  if (mal.convergenceMrad) m.mConvergenceRad = 1.0e-3f * *mal.convergenceMrad;
  if (mal.defocusSpreadNm) m.mFocusSpread = 10.0f * *mal.defocusSpreadNm;
  if (mal.apertureInvNm) m.mAperture = *mal.apertureInvNm / 10.0f;
  record.numberOfImages = static_cast<std::int16_t>(mal.imageCount);
  // Focus and step must both be in place before the starting focus is moved below: with -230 nm, a
  // step of -2.6 nm and first number 3 it becomes -2300 - 2 * 26 = -2352 Å.
  if (mal.firstDefocusNm) m.mFocus = 10.0f * *mal.firstDefocusNm;
  if (mal.focalIncrementNm) m.mFocusStep = 10.0f * *mal.focalIncrementNm;
  // Any other word, "off" in small letters included, switches both the alignment and the focus
  // search on.
  const bool off = mal.alignmentWord == "OFF";
  record.imagesAreSimulated = off;
  record.alignImages = !off;
  record.searchForFocus = !off;
  // The starting focus is that of the first image used.
  m.mFocus += static_cast<float>(mal.firstImageNumber - 1) * m.mFocusStep;
  record.useCustomFocii = false;
  record.allocateArrays(mal.imageCount);
  for (int k = 0; k < mal.imageCount; ++k)
    record.perImage[static_cast<std::size_t>(k)].foundFocus = m.mFocus + static_cast<float>(k) * m.mFocusStep;
  record.baseName = mal.seriesName + "_";
  record.folderPath = malFile.parent_path().string();
  record.extension = ".dat";
  record.firstImagePath = (malFile.parent_path() / mal.FirstImageName()).string();
  gImageDataType = ImageDataType::kUnsigned16;
  if (layout != nullptr) *layout = TMALRawLayout{mal.imageSize, mal.headerLength, mal.swapAttribute == 0};
}

std::unique_ptr<TImage> ReadImageSeriesFromMALFile(const std::filesystem::path& path, TIERecord& record,
                                                   TMALRawLayout* layout) {
  std::string tooLarge;
  const std::optional<std::string> text = ReadFileContent(path, kMALFileKind, tooLarge);
  if (!text) {
    PutMessage(tooLarge.empty() ? "Unable to open the file " + path.string() : tooLarge);
    return nullptr;
  }
  std::string error;
  const std::optional<TMALSeriesDescription> mal = ParseMALParameterText(*text, &error);
  if (!mal) {
    PutMessage(error);
    return nullptr;
  }
  TMALRawLayout raw;
  // A local layout, because the caller's may be null and the import below needs the values. From
  // here on the record is filled, so a failure to read the raw image leaves it changed.
  StoreMALSeries(*mal, path, record, &raw);
  if (layout != nullptr) *layout = raw;
  return ImportRawImageFile(record.firstImagePath, raw.imageSize, raw.imageSize, ImageDataType::kUnsigned16,
                            raw.headerLength, raw.swapBytes);
}
