/*
 * Turns a list of peaks into one of three file forms and writes it to disk. A save started by the
 * user goes through AskAndSave, which gets a path from the window hook, takes the geometry from
 * the list's window and passes both to SavePeakArray. That builds all the bytes in memory with
 * PeakFileBytes before anything is written. The geometry matters only to the structure and raw
 * float forms, which place peaks relative to the selection or image; the text form writes
 * coordinates unchanged.
 */
#include "peaks/PeakFiles.h"

#include "app/FileSaving.h"
#include "app/UserMessages.h"
#include "image/TImage.h"
#include "peaks/PeakWindowHooks.h"
#include "peaks/TPeakList.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

// The horizontal calibration serves both axes. Units other than nanometres pass through
// unconverted, while 0.05 nm per pixel becomes 0.5. Without a selection the image must have its
// pixel array, since the size is read from it.
TPeakFileGeometry PeakFileGeometry(const TImage* image, const std::optional<platform::Rect>& selection) {
  TPeakFileGeometry g;
  if (image == nullptr) return g;
  if (selection) {
    g.left = float(selection->left);
    g.top = float(selection->top);
    g.width = float(selection->Width());
    g.height = float(selection->Height());
  } else {
    g.width = float(image->mData->mWidth);
    g.height = float(image->mData->mHeight);
  }
  g.scale = image->mXScale;
  // The structure file counts in Å: a nanometre is ten of them.
  if (image->mCalibrationUnit == CalibrationUnit::kNanometre) g.scale *= 10;
  return g;
}

// Windows of other kinds, and windows without an image, end up with the default geometry. Without
// a selection hook the whole image is used.
TPeakFileGeometry PeakFileGeometryOf(TObjectWindow* window) {
  const platform::FourCharCode kind = PeakWindowKind(window);
  if (kind != kImageWindowKind && kind != kGraphWindowKind) return TPeakFileGeometry{};
  std::optional<platform::Rect> selection;
  if (PeakWindowHooks().selectionRect) selection = PeakWindowHooks().selectionRect(window);
  return PeakFileGeometry(PeakWindowImage(window), selection);
}

namespace {

// Shifting out the lowest byte first fixes the byte order whatever the machine: 1.0f has the bits
// 0x3F800000 and is written as 00 00 80 3F.
void AppendFloat(std::string& bytes, float v) {
  auto bits = std::bit_cast<std::uint32_t>(v);
  for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<char>((bits >> (8 * b)) & 0xffu));
}

}  // namespace

std::string PeakFileBytes(const TPeakArray& peaks, PeakFileType type, const TPeakFileGeometry& g) {
  std::string bytes;
  char line[256];
  const long count = peaks.Count();
  switch (type) {
    case PeakFileType::kText:
      bytes = "X\tY\tIntensity\n";
      for (long k = 0; k < count; ++k) {
        const auto i = static_cast<std::size_t>(k);
        platform::FormatInto(line, sizeof line, "%f\t%f\t%f\n", double(peaks.x[i]), double(peaks.y[i]),
                             double(peaks.value[i]));
        bytes += line;
      }
      break;
    case PeakFileType::kStructure:
      // The peak count stands ahead of the atom lines, so it must match the number of lines the
      // loop below writes.
      platform::FormatInto(line, sizeof line, "peaks.at\n1\n%f %f 1.0 90.0 90.0 90.0\n2.0\n0 0 1\n1 1\n%ld 1\n",
                           double(g.scale * g.width), double(g.scale * g.height), count);
      bytes = line;
      for (long k = 0; k < count; ++k) {
        const auto i = static_cast<std::size_t>(k);
        // Positions become fractions of the area, which needs a nonzero width and height. Rows
        // count downwards, so y is flipped when written: in a 512 × 512 area at the origin, the
        // peak (256, 128) gives 0.5 and 1 − 0.25 = 0.75.
        const float fx = (peaks.x[i] - g.left) / g.width, fy = (peaks.y[i] - g.top) / g.height;
        platform::FormatInto(line, sizeof line, "1 Cu %f %f 0.0 0.5 1.0\n", double(fx), 1.0 - double(fy));
        bytes += line;
      }
      bytes += "CM300 0.6 30.0 0.2\n800.0\n0.0 0.0\n10.0\nNO\n-400.0\n1.25\n 0.0 0.0 0.0 0.0\nx,y,z\n1\n0.0";
      break;
    case PeakFileType::kSemper:
      // Centred on the selection (or image): its origin is taken off before its half size.
      for (long k = 0; k < count; ++k)
        AppendFloat(bytes, static_cast<float>(double(peaks.x[std::size_t(k)]) - g.left - double(g.width) / 2));
      // All x values come first, then all y, then all intensities, 12 bytes per peak in total.
      // Here y points up from the centre: with top 100 and height 200, a peak at y = 120 gives 100
      // − 20 = 80.
      for (long k = 0; k < count; ++k)
        AppendFloat(bytes, static_cast<float>(double(g.height) / 2 - (double(peaks.y[std::size_t(k)]) - g.top)));
      for (long k = 0; k < count; ++k) AppendFloat(bytes, peaks.value[std::size_t(k)]);
      break;
  }
  return bytes;
}

bool SavePeakArray(const TPeakArray& peaks, const std::filesystem::path& path, PeakFileType type,
                   const TPeakFileGeometry& geometry) {
  return SaveWholeFile(path, PeakFileBytes(peaks, type, geometry), "Unable to write " + path.string());
}

// Only the last extension of the file name counts, so dots in folder names do no harm: "run.3.tif"
// becomes "run.3.at", "Peaks" becomes "Peaks.at", and "a.ATX" stays.
std::filesystem::path StructureFileName(const std::filesystem::path& path) {
  std::string name = path.filename().string();
  const auto dot = name.rfind('.');
  if (dot != std::string::npos) {
    std::string ext = name.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext.rfind(".at", 0) == 0) return path;
    name.erase(dot);
  }
  return path.parent_path() / (name + ".at");
}

namespace {

// A missing hook and a cancelled dialog both return false without a message. The structure name is
// adjusted after the dialog, so the file written can differ from the name chosen.
bool AskAndSave(const TPeakList& list, const char* prompt, const char* defaultName, PeakFileType type) {
  const auto& ask = PeakWindowHooks().askSavePath;
  if (!ask) return false;
  const std::optional<std::filesystem::path> chosen = ask(prompt, defaultName);
  if (!chosen) return false;
  const std::filesystem::path path = type == PeakFileType::kStructure ? StructureFileName(*chosen) : *chosen;
  return SavePeakArray(TPeakArray(list), path, type, PeakFileGeometryOf(list.GetWindow()));
}

}  // namespace

bool SaveAsTextFile(const TPeakList& list) {
  return AskAndSave(list, "Save Peaks as Text File:", "Peaks.txt", PeakFileType::kText);
}

bool SaveAsQuorvalisFile(const TPeakList& list) {
  return AskAndSave(list, "Save Peaks as Structure File:", "Peaks.at", PeakFileType::kStructure);
}
