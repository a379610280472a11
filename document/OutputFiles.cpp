/*
 * Turns a save panel's choice into a format and file names, and packs several arrays of equal size
 * into one MRC stack. The format decides the naming: most formats put a number in each name, while
 * MRC gives the same name whatever the sequence number. The stack is built whole in memory, its
 * header last, and handed to SaveWholeFile in one piece. Nothing is remembered between calls.
 */
#include "document/OutputFiles.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/FileSaving.h"
#include "app/UserMessages.h"
#include "image/TMRCFileHeader.h"
#include "numeric/TArray.h"

// Both codes must match, since one creator can stand for several formats: 8BIM with TIF8 and 8BIM
// with TF16 differ only in the type.
std::optional<OutputFileFormat> OutputFormatOf(platform::FourCharCode creator, platform::FourCharCode type) {
  using platform::FourChar;
  struct Pair {
    platform::FourCharCode creator, type;
    OutputFileFormat format;
  };
  const Pair pairs[] = {{FourChar("ttxt"), FourChar("TEXT"), OutputFileFormat::kText},
                        {FourChar("QRVS"), FourChar("BIN "), OutputFileFormat::kBinary},
                        {FourChar("8BIM"), FourChar("TIF8"), OutputFileFormat::kTiff8},
                        {FourChar("8BIM"), FourChar("TF16"), OutputFileFormat::kTiff16},
                        {FourChar("GCCD"), FourChar("TIFF"), OutputFileFormat::kTiff},
                        {FourChar("QRVS"), FourChar("MAL "), OutputFileFormat::kFocalSeries},
                        {FourChar("IMOD"), FourChar("MRC "), OutputFileFormat::kMRC}};
  for (const Pair& p : pairs)
    if (p.creator == creator && p.type == type) return p.format;
  return std::nullopt;
}

std::string OutputFileName(const std::string& chosen, OutputFileFormat format, int count, int sequence,
                           int firstImageNumber) {
  // Without a dot, find gives npos and the whole name is the stem; "a.b.tif" has the stem "a".
  const std::string stem = chosen.substr(0, chosen.find('.'));
  auto numbered = [&stem](int number, const char* extension) {
    char text[32];
    // Numbers from 0 to 99 are padded to three digits: 7 gives "_007.tif" and 12 gives "_012.tif".
    std::snprintf(text, sizeof text, number <= 9 ? "_00%d.%s" : "_0%d.%s", number, extension);
    return stem + text;
  };
  // Tested before the count, as all outputs share one file. Here only the last suffix is replaced,
  // so "a.b.tif" becomes "a.b.MRC".
  if (format == OutputFileFormat::kMRC) {
    std::string upper = chosen;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (upper.find(".MRC") != std::string::npos) return chosen;
    const auto dot = chosen.rfind('.');
    return (dot == std::string::npos ? chosen : chosen.substr(0, dot)) + ".MRC";
  }
  const char* extension = format == OutputFileFormat::kText     ? "txt"
                          : format == OutputFileFormat::kBinary  ? "bin"
                          : format == OutputFileFormat::kFocalSeries ? "dat"
                                                                  : "tif";
  if (count > 1) return numbered(sequence, extension);
  switch (format) {
    case OutputFileFormat::kText: return chosen;
    case OutputFileFormat::kFocalSeries: return numbered(firstImageNumber, extension);
    default: return numbered(1, extension);
  }
}

bool WriteOutputMRCStack(const std::filesystem::path& file, const std::vector<const TArray*>& outputs, float widthA,
                         float heightA, float gammaDegrees) {
  const std::string name = file.filename().string();
  // An empty list or a null first array fails without a message; the loop below compares the
  // others with that first array.
  if (outputs.empty() || outputs[0] == nullptr) return false;
  const TArray& first = *outputs[0];
  for (const TArray* a : outputs)
    if (a == nullptr || a->mWidth != first.mWidth || a->mHeight != first.mHeight || a->mIsComplex != first.mIsComplex) {
      PutMessage("The outputs for " + name + " differ in size or kind: no stack was written");
      return false;
    }
  TMRCFileHeader header;
  header.nx = header.mx = std::int32_t(first.mWidth);
  header.ny = header.my = std::int32_t(first.mHeight);
  header.nz = header.mz = std::int32_t(outputs.size());
  header.mode = first.mIsComplex ? TMRCFileHeader::kComplexFloat32 : TMRCFileHeader::kFloat32;
  header.xlen = widthA, header.ylen = heightA, header.zlen = 1.0f;
  header.gamma = gammaDegrees;
  header.ispg = 0;
  // The statistics describe the whole stack, not its first section.
  const std::size_t sectionBytes = std::size_t(first.FloatCount()) * sizeof(float);
  // Room for the header is kept in front, because its statistics need every section. Its encoded
  // bytes later overwrite the same number of bytes, so the sections do not shift.
  std::string data(TMRCFileHeader::kHeaderSize, '\0');
  // One byte length serves each array, which holds only because the loop above refused differing
  // sizes and kinds.
  for (const TArray* a : outputs) data.append(reinterpret_cast<const char*>(a->mData), sectionBytes);
  std::vector<float> values((data.size() - TMRCFileHeader::kHeaderSize) / sizeof(float));
  std::memcpy(values.data(), data.data() + TMRCFileHeader::kHeaderSize, values.size() * sizeof(float));
  header.SetStatistics(values.data(), std::size_t(first.mCount) * outputs.size(), first.mIsComplex);
  const auto bytes = header.Encode();
  data.replace(0, bytes.size(), reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return SaveWholeFile(file, data, "The MRC stack " + name + " could not be written");
}
