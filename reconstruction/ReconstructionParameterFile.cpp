/*
 * Writes a TIERecord as labelled text lines and reads such text back, in a newer and an older
 * layout. The labels serve people only: the reader takes what follows the first colon and goes by
 * position, so the order in the formatter and in the section readers must change together. One
 * TParameterReader passes through the section readers in file order, carrying the position and any
 * failure, while they fill a copy of the record. That copy reaches the caller's record only when
 * nothing failed, and the functions that take a file turn a failure into a user message.
 */
#include "reconstruction/ReconstructionParameterFile.h"

#include "app/FileSaving.h"
#include "app/UserMessages.h"
#include "fileformats/FileUtilities.h"
#include "image/TImageStack.h"
#include "reconstruction/ReconstructionHooks.h"
#include "reconstruction/TIERecord.h"
#include "platform/FormatText.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

namespace {

const char* YesNo(bool value) { return value ? "YES" : "NO"; }

// The record holds Cs and Cs5 in Å and the convergence in radians, the text gives mm and mrad. The
// writer divides by these factors and the reader multiplies: 1.2 mm in the text is 1.2e7 Å in the
// record.
constexpr double kMillimetre = 1.0e7;  // Å
constexpr double kMilliradian = 1.0e-3;

// The lines of a text: leading blanks, carriage returns and line feeds skipped, empty lines
// skipped, each line whole.
std::vector<std::string_view> ParameterLines(std::string_view text) {
  // The views point into text, so whoever keeps the lines must keep the text alive.
  std::vector<std::string_view> lines;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\r' || text[i] == '\n')) ++i;
    if (i >= text.size()) break;
    std::size_t end = text.find_first_of("\r\n", i);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(i, end - i);
    if (line.find('\0') != std::string_view::npos) {
      lines.push_back(line.substr(0, line.find('\0')));
      break;  // the text ends at a zero byte
    }
    lines.push_back(line);
    i = end;
  }
  return lines;
}

// Runs of blanks and tabs count as one separator. Quotes have no meaning here, so names that may
// hold blanks are cut out beforehand by ImageLine and ReadFolderLine.
std::vector<std::string> ParameterTokens(std::string_view value) {
  std::vector<std::string> tokens;
  std::size_t i = 0;
  while (i < value.size()) {
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
    if (i >= value.size()) break;
    std::size_t end = value.find_first_of(" \t", i);
    if (end == std::string_view::npos) end = value.size();
    tokens.emplace_back(value.substr(i, end - i));
    i = end;
  }
  return tokens;
}

// Nothing when token k is missing or no number could be read from its start. Characters left after
// the number are not checked, unlike in WholeInteger, and infinite values are left for
// TParameterReader::Number to refuse.
std::optional<double> ParameterNumber(const std::vector<std::string>& tokens, std::size_t k) {
  if (k >= tokens.size()) return std::nullopt;
  char* end = nullptr;
  const double v = platform::ReadDouble(tokens[k].c_str(), &end);
  if (end == tokens[k].c_str()) return std::nullopt;
  return v;
}

// A token that is a whole integer and nothing else.
std::optional<long> WholeInteger(const std::string& token) {
  char* end = nullptr;
  const long v = std::strtol(token.c_str(), &end, 10);
  if (end == token.c_str() || *end != '\0') return std::nullopt;
  return v;
}

// Only the exact word YES is true; yes, 1 or a missing token all read as false.
bool Truth(const std::vector<std::string>& tokens, std::size_t k) { return k < tokens.size() && tokens[k] == "YES"; }

bool ContainsNoCase(std::string_view text, std::string_view part) {
  const auto it = std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
    // tolower is undefined for negative values other than EOF, which a plain char above 127 can
    // be, hence the casts.
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
  return it != text.end();
}

// A cursor over the lines of one text that remembers failure. After a failure Required and
// Optional give nothing, so callers can store several numbers in a row without testing each: the
// next line they ask for stops the read. A failure on the last line asked for shows only through
// Failed().
class TParameterReader {
public:
  TParameterReader(std::string_view text, std::string* error) : mLines(ParameterLines(text)), mError(error) {}

  bool AtEnd() const { return mNext >= mLines.size(); }
  // True after a failure: every later line then reads as missing, so the read stops there.
  bool Failed() const { return mFailed; }
  // The value of the next required line; nothing (with the error set) when the text ended or the
  // line has no colon.
  std::optional<std::string_view> Required(int number) {
    if (mFailed) return std::nullopt;
    mLine = number;
    if (AtEnd()) {
      Fail("The reconstruction parameter file ends before line " + std::to_string(number));
      return std::nullopt;
    }
    const std::string_view line = mLines[mNext++];
    // Only the first colon separates, so a value such as "C:/data" keeps its own. A description in
    // the writer must therefore hold no colon before the one that ends it.
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      Fail("Missing : at the end of descriptive text");
      return std::nullopt;
    }
    return line.substr(colon + 1);
  }
  std::optional<std::vector<std::string>> RequiredTokens(int number) {
    const auto value = Required(number);
    if (!value) return std::nullopt;
    return ParameterTokens(*value);
  }
  // The value of the next line when the text goes on and the line has a colon; a line without
  // one is passed over.
  std::optional<std::vector<std::string>> Optional() {
    if (mFailed || AtEnd()) return std::nullopt;
    ++mLine;
    const std::string_view line = mLines[mNext++];
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    return ParameterTokens(line.substr(colon + 1));
  }
  std::optional<std::string_view> Peek() const {
    if (AtEnd()) return std::nullopt;
    const std::string_view line = mLines[mNext];
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    return line.substr(colon + 1);
  }
  // How many lines from the next on hold a per-image line: a name and five values.
  int CountImageLines() const {
    int n = 0;
    for (std::size_t i = mNext; i < mLines.size(); ++i) {
      const std::size_t colon = mLines[i].find(':');
      if (colon == std::string_view::npos) break;
      const std::vector<std::string> tokens = ParameterTokens(mLines[i].substr(colon + 1));
      // Places 1 and 2 are the two foci, as in: a.dm3 -50.0 -48.2 NO 0.00 0.00. The sampling line
      // that the writer puts after the images has a single value and so ends the count.
      if (tokens.size() != 6 || !ParameterNumber(tokens, 1) || !ParameterNumber(tokens, 2)) break;
      ++n;
    }
    return n;
  }
  // Returns false in every case, so that a bool reader can end with it directly. A second failure
  // on the same line replaces the text of the first.
  bool Fail(std::string text) {
    if (mError != nullptr) *mError = std::move(text);
    mFailed = true;
    return false;
  }

  // Token k of the line last read as a number: nothing when it is not there or not a number. A
  // number that is not finite, or too large for the single-precision field it goes to, fails the
  // read with the line's message: it would poison every value computed from it, and turned into
  // a count or a size it has no meaning at all.
  std::optional<double> Number(const std::vector<std::string>& tokens, std::size_t k, double scale = 1.0) {
    const auto v = ParameterNumber(tokens, k);
    if (!v) return std::nullopt;
    // The scaled value is tested because that is what goes into the float: 1e35 mm would fit by
    // itself, but times 1e7 it is 1e42, beyond the float limit of about 3.4e38. The value returned
    // is unscaled; SetFloat applies the scale itself.
    if (!std::isfinite(*v * scale) || std::abs(*v * scale) > std::numeric_limits<float>::max()) {
      Fail("Line " + std::to_string(mLine) + " of the reconstruction parameter file gives " + tokens[k] +
           ", not a finite number in range");
      return std::nullopt;
    }
    return v;
  }
  // A missing or unreadable token leaves the field as it was. The fields belong to a copy of the
  // caller's record, so the earlier setting survives.
  void SetFloat(float& field, const std::vector<std::string>& tokens, std::size_t k, double scale = 1.0) {
    if (const auto v = Number(tokens, k, scale)) field = static_cast<float>(*v * scale);
  }
  // Fractions written left, top, right, bottom.
  void SetRect(FRect& rect, const std::vector<std::string>& tokens) {
    SetFloat(rect.left, tokens, 0);
    SetFloat(rect.top, tokens, 1);
    SetFloat(rect.right, tokens, 2);
    SetFloat(rect.bottom, tokens, 3);
  }
  // A whole number for an integer field, checked against the field's range before it is cast.
  std::optional<long> Whole(const std::vector<std::string>& tokens, std::size_t k, long lo, long hi, const char* what) {
    const auto v = Number(tokens, k);
    if (!v) return std::nullopt;
    // The comparison comes before the fraction is cut off: with a range of 0 to 32767, 3.7 becomes
    // 3, but 32767.5 and -0.5 are refused.
    if (*v < static_cast<double>(lo) || *v > static_cast<double>(hi)) {
      Fail("Line " + std::to_string(mLine) + " of the reconstruction parameter file gives " + tokens[k] + " as " + what +
           " (" + std::to_string(lo) + " to " + std::to_string(hi) + ")");
      return std::nullopt;
    }
    return static_cast<long>(*v);
  }

private:
  // Views into the text given to the constructor, which has to outlive the reader.
  std::vector<std::string_view> mLines;
  std::size_t mNext = 0;
  int mLine = 0;  // the number of the line last read, as the messages count them
  bool mFailed = false;
  // Not owned, and may be null when the caller wants no reason.
  std::string* mError;
};

// Line 16: one to four whole integers and nothing else.
bool IsImageCountLine(std::string_view value) {
  const std::vector<std::string> tokens = ParameterTokens(value);
  // The limit of four tokens helps to tell this line from an image line, which has a name and five
  // values.
  if (tokens.empty() || tokens.size() > 4) return false;
  return std::all_of(tokens.begin(), tokens.end(), [](const std::string& t) { return WholeInteger(t).has_value(); });
}

// The image name of a per-image line: a quoted name whole, else the first blank-free word with
// any pair of quotes removed; the rest are the values.
std::pair<std::string, std::vector<std::string>> ImageLine(std::string_view value) {
  std::size_t i = value.find_first_not_of(" \t");
  if (i == std::string_view::npos) return {};
  std::string name;
  std::string_view rest;
  // For "a b.dm3" -50.0 -48.2 the name is a b.dm3 and the values start at -50.0. An opening quote
  // without a partner falls to the other branch.
  if (value[i] == '"' && value.find('"', i + 1) != std::string_view::npos) {
    const std::size_t close = value.find('"', i + 1);
    name = std::string(value.substr(i + 1, close - i - 1));
    rest = value.substr(close + 1);
  } else {
    std::size_t end = value.find_first_of(" \t", i);
    if (end == std::string_view::npos) end = value.size();
    name = std::string(value.substr(i, end - i));
    rest = value.substr(end);
    const std::size_t q1 = name.find('"'), q2 = name.rfind('"');
    // A lone quote stays part of the name: q1 and q2 are then the same position.
    if (q1 != std::string::npos && q2 != q1) name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
  }
  return {name, ParameterTokens(rest)};
}

}  // namespace

// Lines come out in the numbering the reader uses, 1 to 30, followed by the two rectangles. The
// text-window form differs only in the spacing of the alignment rectangle and in how a multi-image
// file is named.
std::string FormatReconstructionParameters(const TIERecord& r, const std::vector<TImageShift>* shifts,
                                           bool forTextWindow) {
  const TMicroscope& m = r.microscope;
  std::string out;
  out += platform::FormatText("Filepath:\t\t\"%s\"\n", r.folderPath.c_str());
  out += platform::FormatText("Image File Format and Data Type:\t\t%d\t%d\n", static_cast<int>(r.fileFormat),
                              static_cast<int>(r.dataType));
  out += platform::FormatText("Image Width:\t\t%ld\n", static_cast<long>(r.imageWidth));
  out += platform::FormatText("Image Height:\t\t%ld\n", static_cast<long>(r.imageHeight));
  out += platform::FormatText("Byte Swap and Data Offset:\t\t%s\t%ld\n", YesNo(r.byteSwap),
                              static_cast<long>(r.dataOffset));
  out += platform::FormatText("Number of Files to use:\t\t%ld\n",
                              r.seriesInMultiImageFile ? 1L : static_cast<long>(r.numberOfImages));
  out += platform::FormatText("Images are simulated:\t\t%s\n", YesNo(r.imagesAreSimulated));
  out += platform::FormatText("Align Images:\t\t%s\n", YesNo(r.alignImages));
  if (r.alignImages) {
    out += platform::FormatText(
        forTextWindow ? "Alignment Rectangle (left,top,right,bottom):\t\t%.2f \t%.2f \t%.2f \t%.2f\n"
                      : "Alignment Rectangle (left,top,right,bottom):\t\t%.2f\t%.2f\t%.2f\t%.2f\n",
        r.alignmentRect.left, r.alignmentRect.top, r.alignmentRect.right, r.alignmentRect.bottom);
    out += platform::FormatText("Alignment Method:\t\t%s\n", r.alignmentMethod != AlignmentMethod::kCrossCorrelation
                                                                 ? "PhaseCorrelation"
                                                                 : "CrossCorrelation");
    if (r.alignmentMethod == AlignmentMethod::kPhaseCorrelation)
      out += platform::FormatText("Maximum Alignment Frequency:\t\t%.2f\n", r.maxAlignmentFrequency);
  }
  out += platform::FormatText("Assigned Starting Focus and Focus Interval:\t\t%.1f\t%.1f\n", m.mFocus, m.mFocusStep);
  out += platform::FormatText("Use Custom Focii:\t\t%s\n", YesNo(r.useCustomFocii));
  out += platform::FormatText("Search for focus:\t\t%s\n", YesNo(r.searchForFocus));
  out += platform::FormatText("Use Linear Imaging:\t\t%s\n", YesNo(!r.useNonLinearImaging));
  // The starting position is counted from 1 in the text and from 0 in the record: firstNumber 2 is
  // written as 3, and the reader takes the 1 off again.
  if (r.seriesInMultiImageFile)
    out += platform::FormatText(
        "Number of Images in File, Actual Images to use, starting position and increment:\t\t%d  %d  %d  %d\n",
        r.numberOfImages, r.numberOfImagesToUse, r.firstNumber + 1, r.numberIncrement);
  for (int k = 0; k < r.numberOfImagesToUse; ++k) {
    std::string name;
    // For a multi-image file the same name stands on each image line. In the saved form it is
    // quoted, so that ImageLine keeps a name with blanks whole.
    if (!r.seriesInMultiImageFile) name = r.SeriesFileName(k);
    else if (forTextWindow) name = r.baseName + r.extension;
    else name = "\"" + r.firstImageSpec.filename().string() + "\"";
    // perImage and shifts may hold fewer entries than there are images to use, and shifts may be
    // null; images beyond their end are written with default-made entries.
    const TSeriesImageData entry =
        static_cast<std::size_t>(k) < r.perImage.size() ? r.perImage[static_cast<std::size_t>(k)] : TSeriesImageData{};
    const TImageShift shift =
        shifts != nullptr && static_cast<std::size_t>(k) < shifts->size() ? (*shifts)[static_cast<std::size_t>(k)] : TImageShift{};
    out += platform::FormatText(
        "Image Name, Starting Focus and found Focus, Focus Locked,  ShiftX, ShiftY :\t%s\t%.1f\t%.1f\t%s  %.2f  %.2f\n",
        name.c_str(), entry.startingFocus, entry.foundFocus, YesNo(entry.focusLocked), shift.dx, shift.dy);
  }
  out += platform::FormatText("Sampling [Angstrom]:\t\t%.4f\n", r.sampling);
  out += platform::FormatText("Microscope Voltage [kV]:\t%.0f\n", m.mVoltage);
  out += platform::FormatText("Microscope Cs [mm]:\t\t%.4f\n", m.mCsA / kMillimetre);
  out += platform::FormatText("Microscope Cs5 [mm]:\t\t%.4f\n", m.mCs5A / kMillimetre);
  out += platform::FormatText("Microscope Spread of focus [Angstrom]:\t\t%.1f\n", m.mFocusSpread);
  out += platform::FormatText("Microscope Convergence angle [mrad]:\t\t%.4f\n", m.mConvergenceRad / kMilliradian);
  out += platform::FormatText("Microscope Aperture [1/Angstrom]:\t\t%.4f\n", m.mAperture);
  out += platform::FormatText("Pre-processing 'Subtract Background' and 'Background Value':\t\t%s\t%.4f\n",
                              YesNo(r.subtractBackground), r.backgroundValue);
  out += platform::FormatText("Pre-processing 'Apply Wiener Filter':\t\t%s\n", YesNo(r.applyWienerFilter));
  out += platform::FormatText(
      "Pre-processing 'Apply Low Frequency Cut Off' and 'Frequency cut-off [1/Angstrom]':\t\t%s\t%.4f\n",
      YesNo(r.applyPreLowFrequencyCutOff), r.preLowFrequencyCutOff);
  out += platform::FormatText(
      "Pre-processing 'Apply High Frequency Cut Off' and 'Frequency cut-off [1/Angstrom]':\t\t%s\t%.4f\n",
      YesNo(r.applyPreHighFrequencyCutOff), r.preHighFrequencyCutOff);
  out += platform::FormatText(
      "Post-processing 'Apply Low Frequency Cut Off' and 'Frequency cut-off [1/Angstrom]':\t\t%s\t%.4f\n",
      YesNo(r.applyPostLowFrequencyCutOff), r.postLowFrequencyCutOff);
  out += platform::FormatText("Post-processing 'Apply Average CTF Frequency Transfer':\t\t%s\n",
                              YesNo(r.applyAverageCTFTransfer));
  // FRect orders its members top, left, bottom, right, while the text goes left, top, right,
  // bottom, the order SetRect expects.
  const FRect& rr = r.reconstructionRect;
  out += platform::FormatText("Reconstruction Rectangle (left,top,right,bottom):\t\t%.4f\t%.4f\t%.4f\t%.4f\n", rr.left,
                              rr.top, rr.right, rr.bottom);
  const FRect& nr = r.normalizationRect;
  out += platform::FormatText("Normalization Rectangle (left,top,right,bottom):\t\t%.4f\t%.4f\t%.4f\t%.4f\n", nr.left,
                              nr.top, nr.right, nr.bottom);
  return out;
}

bool SaveReconstructionParameterFile(const std::filesystem::path& file, TIERecord& record,
                                     const std::vector<TImageShift>* shifts) {
  // The folder written is that of the first image, and the change stays in the caller's record
  // whether or not the write succeeds. With no first image known, the folder is written as it
  // stands.
  if (!record.firstImageSpec.empty()) record.folderPath = record.firstImageSpec.parent_path().string();
  return SaveWholeFile(file, FormatReconstructionParameters(record, shifts, false),
                       "Unable to write the reconstruction parameter file " + file.string());
}

void WriteReconstructionParametersToTextWindow(const std::string& title, const TIERecord& record,
                                               const std::vector<TImageShift>* shifts, const std::string& note) {
  // Calling an empty std::function would throw, so without an installed window nothing is
  // formatted or shown.
  if (!ReconstructionHooks().showText) return;
  const std::string text = FormatReconstructionParameters(record, shifts, true);
  ReconstructionHooks().showText(title, note.empty() ? text : note + "\n" + text);
}

namespace {

// Everything read: the record takes it, keeping its own image stack.
bool Commit(TIERecord& read, TIERecord& record) {
  // The stack is taken out before the assignment, which acts on the whole record, and put back
  // after it.
  std::unique_ptr<TImageStack> stack = std::move(record.imageStack);
  record = read;
  record.imageStack = std::move(stack);
  return true;
}

// Line 1: the folder; a quoted folder may hold blanks.
bool ReadFolderLine(TParameterReader& in, TIERecord& r, bool older) {
  const auto value = in.Required(1);
  if (!value) return false;
  // The outermost pair of quotes bounds the folder. Without a pair only the first blank-free word
  // counts, and an empty value gives an empty folder.
  const std::size_t q1 = value->find('"'), q2 = value->rfind('"');
  if (q1 != std::string_view::npos && q2 != q1) {
    r.folderPath = std::string(value->substr(q1 + 1, q2 - q1 - 1));
  } else {
    const std::vector<std::string> tokens = ParameterTokens(*value);
    r.folderPath = tokens.empty() ? std::string() : tokens[0];
  }
  // The first image keeps its file name but moves to the folder just read: /old/a.dm3 with the
  // folder /new becomes /new/a.dm3. The first image line later replaces the name too.
  if (older) r.firstImageSpec = (std::filesystem::path(r.folderPath) / std::filesystem::path(r.firstImageSpec).filename()).string();
  return true;
}

// Lines 2 to 6: the images' format, size, byte order and offset, and the number of files.
bool ReadImageFormatLines(TParameterReader& in, TIERecord& r, long& files) {
  auto t = in.RequiredTokens(2);
  if (!t) return false;
  if (const auto v = in.Number(*t, 0); v && *v >= 0 && *v <= 255)
    if (const auto format = SourceFileFormatOfNumber(static_cast<std::int32_t>(*v))) r.fileFormat = *format;
  if (const auto v = in.Number(*t, 1); v && *v >= 1 && *v <= 10) r.dataType = static_cast<ImageDataType>(static_cast<int>(*v));
  if (!(t = in.RequiredTokens(3))) return false;
  if (const auto v = in.Number(*t, 0); v && *v >= 1 && *v <= 1.0e6) r.imageWidth = static_cast<std::int32_t>(*v);
  if (!(t = in.RequiredTokens(4))) return false;
  if (const auto v = in.Number(*t, 0); v && *v >= 1 && *v <= 1.0e6) r.imageHeight = static_cast<std::int32_t>(*v);
  if (!(t = in.RequiredTokens(5))) return false;
  r.byteSwap = Truth(*t, 0);
  if (const auto v = in.Number(*t, 1); v && *v >= 0 && *v <= 2.0e9) r.dataOffset = static_cast<std::int32_t>(*v);
  if (!(t = in.RequiredTokens(6))) return false;
  files = r.numberOfImages;
  if (const auto v = in.Whole(*t, 0, 0, 32767, "the number of files")) files = *v;
  return true;
}

// Lines 7 to 15: simulated images, the alignment (lines 9 to 11 only when aligning), the
// assigned focus and the focus and imaging choices.
bool ReadAlignmentAndFocusLines(TParameterReader& in, TIERecord& r, bool older) {
  TMicroscope& m = r.microscope;
  auto t = in.RequiredTokens(7);
  if (!t) return false;
  r.imagesAreSimulated = Truth(*t, 0);
  if (!(t = in.RequiredTokens(8))) return false;
  r.alignImages = Truth(*t, 0);
  if (r.alignImages) {
    if (!(t = in.RequiredTokens(9))) return false;
    in.SetRect(r.alignmentRect, *t);
    if (!(t = in.RequiredTokens(10))) return false;
    r.alignmentMethod = !t->empty() && (*t)[0] == "CrossCorrelation" ? AlignmentMethod::kCrossCorrelation
                                                                      : AlignmentMethod::kPhaseCorrelation;
    if (r.alignmentMethod == AlignmentMethod::kPhaseCorrelation) {
      if (!(t = in.RequiredTokens(11))) return false;
      in.SetFloat(r.maxAlignmentFrequency, *t, 0);
    }
  }
  if (!(t = in.RequiredTokens(12))) return false;
  in.SetFloat(m.mFocus, *t, 0);
  in.SetFloat(m.mFocusStep, *t, 1);
  if (!(t = in.RequiredTokens(13))) return false;
  r.useCustomFocii = Truth(*t, 0);
  if (!(t = in.RequiredTokens(14))) return false;
  r.searchForFocus = Truth(*t, 0);
  if (!(t = in.RequiredTokens(15))) return false;
  // The line asks for linear imaging and the record holds the opposite, so anything but YES turns
  // non-linear imaging on.
  r.useNonLinearImaging = !Truth(*t, 0);
  if (older) r.useCustomFocii = false;
  return true;
}

// Line 16 when it follows a one-file series: the images in the file and those to use.
bool ReadImageCounts(TParameterReader& in, TIERecord& r, bool older, long& files, long& used) {
  // A one-file series is one multi-image file only when line 16 follows; otherwise it is a
  // numbered series of one image.
  used = files;
  const auto next = in.Peek();
  if (older && files == 1 && next && IsImageCountLine(*next)) {
    // The older layout's line 16: the images in the file alone, all of them used.
    r.seriesInMultiImageFile = true;
    files = *WholeInteger(ParameterTokens(*in.Required(16))[0]);
    used = files;
  } else if (files == 1 && next && IsImageCountLine(*next)) {
    r.seriesInMultiImageFile = true;
    r.firstNumber = 0;
    r.numberIncrement = 1;
    // The counts 20 5 3 2 mean 20 images in the file, 5 to use, from the third on, every second
    // one. That gives firstNumber 2, numberIncrement 2 and, further down, lastNumber 2 + 4 × 2 =
    // 10.
    const std::vector<std::string> counts = *in.RequiredTokens(16);
    files = *WholeInteger(counts[0]);
    used = counts.size() >= 2 ? *WholeInteger(counts[1]) : in.CountImageLines();
    long first = counts.size() >= 3 ? *WholeInteger(counts[2]) : 0;
    const long increment = counts.size() >= 4 ? *WholeInteger(counts[3]) : 1;
    if (first > 0) --first;  // counted from 1 in the file
    if (first < 0 || first > 32767 || increment < 1 || increment > 32767)
      return in.Fail("Line 16 of the reconstruction parameter file gives the first image " + std::to_string(first + 1) +
                     " and the increment " + std::to_string(increment));
    r.firstNumber = static_cast<std::int16_t>(first);
    r.numberIncrement = static_cast<std::int16_t>(increment);
  } else if (files == 1) {
    r.seriesInMultiImageFile = false;
  }
  if (used < 1 || used > files || files > 32767)
    return in.Fail("The reconstruction parameter file gives " + std::to_string(files) + " images with " +
                   std::to_string(used) + " to use (1 ≤ used ≤ images ≤ 32767)");
  r.numberOfImagesToUse = static_cast<std::int16_t>(used);
  if (!older) r.lastNumber = static_cast<std::int16_t>(r.firstNumber + (used - 1) * r.numberIncrement);
  // Has to come before ReadImageLines, which stores each image's values by index into perImage.
  r.allocateArrays(static_cast<int>(files));
  return true;
}

// The image lines (17): names, foci, locks and shifts. The older layout lists every image with
// four values; shifts keep what allocateArrays set.
bool ReadImageLines(TParameterReader& in, TIERecord& r, bool older, long files, long used) {
  for (int k = 0; k < (older ? files : used); ++k) {
    const auto value = in.Required(17);
    if (!value) return false;
    auto [name, values] = ImageLine(*value);
    TSeriesImageData& entry = r.perImage[static_cast<std::size_t>(k)];
    // The values start after the name: 0 and 1 are the foci, 2 the lock, 3 and 4 the shifts.
    in.SetFloat(entry.startingFocus, values, 0);
    in.SetFloat(entry.foundFocus, values, 1);
    entry.focusLocked = Truth(values, 2);
    if (!older) {
      in.SetFloat(entry.shift.dx, values, 3);
      in.SetFloat(entry.shift.dy, values, 4);
    }
    if (k == 0 && older) {
      r.firstImagePath = r.folderPath + "/" + name;
      if (ContainsNoCase(name, ".dm3") || ContainsNoCase(name, ".dm4"))
        r.fileFormat = SourceFileFormat::kDigitalMicrograph;
      r.firstImageSpec = (std::filesystem::path(r.folderPath) / name).string();
    } else if (k == 0) {
      r.firstImagePath = r.folderPath + "/" + name;
      if (ContainsNoCase(name, ".dm3") || ContainsNoCase(name, ".dm4"))
        r.fileFormat = SourceFileFormat::kDigitalMicrograph;
      r.baseName = FileBaseName(r.firstImagePath);
      r.firstImageSpec = r.firstImagePath;
      // The extension runs from the last dot: series.01.dm3 gives .dm3, and a name without a dot
      // gives an empty one.
      const std::size_t dot = name.rfind('.');
      r.extension = dot == std::string::npos ? std::string() : name.substr(dot);
    }
  }
  return true;
}

// Lines 18 to 30: the sampling, the microscope and the pre- and post-processing; then the
// reconstruction and normalisation rectangles when present.
bool ReadMicroscopeAndProcessingLines(TParameterReader& in, TIERecord& r) {
  TMicroscope& m = r.microscope;
  auto t = in.RequiredTokens(18);
  if (!t) return false;
  in.SetFloat(r.sampling, *t, 0);
  if (!(t = in.RequiredTokens(19))) return false;
  // A voltage that is zero, negative or missing is passed over, and the microscope keeps the one
  // it had.
  if (const auto v = in.Number(*t, 0); v && *v > 0) m.SetVoltage(static_cast<float>(*v));
  if (!(t = in.RequiredTokens(20))) return false;
  in.SetFloat(m.mCsA, *t, 0, kMillimetre);
  if (!(t = in.RequiredTokens(21))) return false;
  in.SetFloat(m.mCs5A, *t, 0, kMillimetre);
  if (!(t = in.RequiredTokens(22))) return false;
  in.SetFloat(m.mFocusSpread, *t, 0);
  if (!(t = in.RequiredTokens(23))) return false;
  in.SetFloat(m.mConvergenceRad, *t, 0, kMilliradian);
  if (!(t = in.RequiredTokens(24))) return false;
  in.SetFloat(m.mAperture, *t, 0);
  if (!(t = in.RequiredTokens(25))) return false;
  r.subtractBackground = Truth(*t, 0);
  in.SetFloat(r.backgroundValue, *t, 1);
  if (!(t = in.RequiredTokens(26))) return false;
  r.applyWienerFilter = Truth(*t, 0);
  if (!(t = in.RequiredTokens(27))) return false;
  r.applyPreLowFrequencyCutOff = Truth(*t, 0);
  in.SetFloat(r.preLowFrequencyCutOff, *t, 1);
  if (!(t = in.RequiredTokens(28))) return false;
  r.applyPreHighFrequencyCutOff = Truth(*t, 0);
  in.SetFloat(r.preHighFrequencyCutOff, *t, 1);
  if (!(t = in.RequiredTokens(29))) return false;
  r.applyPostLowFrequencyCutOff = Truth(*t, 0);
  in.SetFloat(r.postLowFrequencyCutOff, *t, 1);
  if (!(t = in.RequiredTokens(30))) return false;
  r.applyAverageCTFTransfer = Truth(*t, 0);
  if (const auto o = in.Optional()) in.SetRect(r.reconstructionRect, *o);
  if (const auto o = in.Optional()) in.SetRect(r.normalizationRect, *o);
  return true;
}

// The newer layout's optional last lines: the spare flag and count, coma and the two- and
// three-fold astigmatism.
void ReadNewerOptionalLines(TParameterReader& in, TIERecord& r) {
  TMicroscope& m = r.microscope;
  // These two are reset before their line is looked for, so without it they do not keep the
  // record's values. Coma and astigmatism do keep them when their lines are missing.
  r.spareFlag = false;
  r.spareCount = 16;
  if (const auto o = in.Optional()) {
    r.spareFlag = Truth(*o, 0);
    if (const auto v = in.Whole(*o, 1, 0, std::numeric_limits<std::int32_t>::max(), "the spare count")) r.spareCount = static_cast<std::int32_t>(*v);
  }
  if (const auto o = in.Optional()) {
    in.SetFloat(m.mComa, *o, 0);
    in.SetFloat(m.mComaAngle, *o, 1);
  }
  if (const auto o = in.Optional()) {
    in.SetFloat(m.mAstigmatism2, *o, 0);
    in.SetFloat(m.mAstigmatism2Angle, *o, 1);
  }
  if (const auto o = in.Optional()) {
    in.SetFloat(m.mAstigmatism3, *o, 0);
    in.SetFloat(m.mAstigmatism3Angle, *o, 1);
  }
}

// The reader of both layouts; `older`: the layout of the older files (see the header).
bool ReadParameterText(std::string_view text, TIERecord& record, std::string* error, bool older) {
  TParameterReader in(text, error);
  TIERecord r(record);  // read into a copy: the record changes only on a complete read
  long files = 0, used = 0;
  if (!ReadFolderLine(in, r, older) || !ReadImageFormatLines(in, r, files) || !ReadAlignmentAndFocusLines(in, r, older) ||
      !ReadImageCounts(in, r, older, files, used) || !ReadImageLines(in, r, older, files, used) ||
      !ReadMicroscopeAndProcessingLines(in, r))
    return false;
  // A bad number on a rectangle line comes after the last required line, so no further request
  // would notice it.
  if (in.Failed()) return false;
  // Lines after the rectangles are not read in the older layout.
  if (older) return Commit(r, record);
  ReadNewerOptionalLines(in, r);
  if (in.Failed()) return false;
  return Commit(r, record);
}

}  // namespace

bool ReadReconstructionParameterText(std::string_view text, TIERecord& record, std::string* error) {
  return ReadParameterText(text, record, error, false);
}

bool ReadOlderReconstructionParameterText(std::string_view text, TIERecord& record, std::string* error) {
  return ReadParameterText(text, record, error, true);
}

bool ReadOlderReconstructionParameterFile(const std::filesystem::path& file, TIERecord& record) {
  const std::string name = file.filename().string();
  std::error_code code;
  // With an error_code the query does not throw; a missing file, a folder and a failed query all
  // end in the same message.
  if (!std::filesystem::is_regular_file(file, code)) {
    PutMessage("Unable to open " + name);
    return false;
  }
  std::string tooLarge;
  const std::optional<std::string> text = ReadFileContent(file, kReconstructionParameterFileKind, tooLarge);
  if (!text) {
    // A reason left by ReadFileContent is shown in place of the general message.
    PutMessage(tooLarge.empty() ? "Unable to Read " + name : tooLarge);
    return false;
  }
  std::string error;
  if (!ReadOlderReconstructionParameterText(*text, record, &error)) {
    PutMessage(error);
    return false;
  }
  return true;
}

bool ReadReconstructionParameterFile(const std::filesystem::path& path, TIERecord& record) {
  std::string tooLarge;
  const std::optional<std::string> text = ReadFileContent(path, kReconstructionParameterFileKind, tooLarge);
  if (!text) {
    PutMessage(tooLarge.empty() ? "Unable to open the file " + path.string() : tooLarge);
    return false;
  }
  std::string error;
  // A failed read leaves the record as it was before the call, so the caller can go on with its
  // earlier settings.
  if (!ReadReconstructionParameterText(*text, record, &error)) {
    PutMessage(error);
    return false;
  }
  return true;
}
