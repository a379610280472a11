/*
 * Looks up the type and creator codes that an extension stands for. The extension is put in lower
 * case and compared with the rows of a constant table from top to bottom; the first equal row
 * gives the pair. No file is opened, so the answer rests on the name alone.
 */
#include "platform/FileTypes.h"
#include "platform/AsciiCase.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace platform {

namespace {

// The extension is kept with its leading dot and in lower case, the form the lookup compares; a
// row written as "TIF" would never match.
struct TFileTypeEntry {
  const char* extension;
  FileKind kind;
};

// The creators are those the program gives its files: 'QRVS' its own formats, 'ttxt' plain
// text, 'GCCD' floating-point TIFF, 'IMOD' MRC.
constexpr std::array kFileTypes{
    TFileTypeEntry{".at", {FourChar("TEXT"), FourChar("QRVS")}},
    TFileTypeEntry{".lay", {FourChar("TEXT"), FourChar("QRVS")}},
    TFileTypeEntry{".txt", {FourChar("TEXT"), FourChar("ttxt")}},
    TFileTypeEntry{".cif", {FourChar("TEXT"), FourChar("ttxt")}},
    TFileTypeEntry{".xyz", {FourChar("TEXT"), FourChar("ttxt")}},
    TFileTypeEntry{".ems", {FourChar("TEXT"), FourChar("ttxt")}},
    TFileTypeEntry{".tif", {FourChar("TIFF"), FourChar("GCCD")}},
    TFileTypeEntry{".tiff", {FourChar("TIFF"), FourChar("GCCD")}},
    TFileTypeEntry{".mrc", {FourChar("MRC "), FourChar("IMOD")}},
    TFileTypeEntry{".bin", {FourChar("BIN "), FourChar("QRVS")}},
    TFileTypeEntry{".dat", {FourChar("MAL "), FourChar("QRVS")}},
    TFileTypeEntry{".dm3", {FourChar("DM3 "), FourChar("GCCD")}},
    TFileTypeEntry{".dm4", {FourChar("DM4 "), FourChar("GCCD")}},
    TFileTypeEntry{".ser", {FourChar("SER "), FourChar("QRVS")}},
    TFileTypeEntry{".ebn", {FourChar("EBN "), FourChar("QRVS")}},
    TFileTypeEntry{".svg", {FourChar("PICT"), FourChar("ttxt")}},
    TFileTypeEntry{".mov", {FourChar("MooV"), FourChar("TVOD")}},
};

}  // namespace

std::optional<FileKind> FileKindForPath(const std::filesystem::path& file) {
  // Only the last suffix counts: "scan.old.TIF" gives ".tif", while "notes" and a bare ".txt" have
  // no extension and get nothing.
  const std::string extension = platform::AsciiLower(file.extension().string());
  if (extension.empty()) return std::nullopt;
  for (const auto& entry : kFileTypes)
    if (extension == entry.extension) return entry.kind;
  return std::nullopt;
}

}  // namespace platform
