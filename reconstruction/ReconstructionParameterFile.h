#pragma once
// The reconstruction parameter file: one labelled value line per parameter in a fixed order,
// read by position (the value is the text after a line's first colon; labels are never
// compared). Truth values are "YES" and "NO"; only the exact "YES" reads as true. Lengths [Å],
// frequencies [1/Å], Cs and Cs5 [mm], the convergence [mrad]; rectangles are fractions written
// left, top, right, bottom.
//
// Line 16, written only for a series in one multi-image file, holds four numbers: the images in
// the file, the images used, the first image used counted from 1 and the increment. Older files
// wrote only the first; their images used are then counted from the per-image lines.

#include "reconstruction/ImageAlignment.h"

#include "platform/WholeFile.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct TIERecord;

// Lines 1 to 32 for the record and the shifts (one per image; none: 0.00). The listing of a text
// window differs from the file in line 9's blanks and in the names of a multi-image file's
// per-image lines (baseName and extension rather than the quoted file name).
std::string FormatReconstructionParameters(const TIERecord& record, const std::vector<TImageShift>* shifts,
                                           bool forTextWindow);
// Sets the record's folderPath from its first image and writes the file whole (a failure keeps
// any old file); false, after a message, when it cannot be written.
bool SaveReconstructionParameterFile(const std::filesystem::path& file, TIERecord& record,
                                     const std::vector<TImageShift>* shifts);
// Lists the parameters in a new text window titled `title`, after the note when there is one.
void WriteReconstructionParametersToTextWindow(const std::string& title, const TIERecord& record,
                                               const std::vector<TImageShift>* shifts, const std::string& note = {});

// Reads the text into the record. The record changes only when the whole text was read: false,
// with `error` saying where, and the record as it was, when a required line is missing or has
// no colon, or the counts are not 1 ≤ images used ≤ images in the series ≤ 32767.
bool ReadReconstructionParameterText(std::string_view text, TIERecord& record, std::string* error = nullptr);
// The same from a file; a failure is said in a message.
bool ReadReconstructionParameterFile(const std::filesystem::path& path, TIERecord& record);

// Reconstruction parameter files: their values and a line or two for each of at most 32767
// images.
inline constexpr platform::TFileKind kReconstructionParameterFileKind{"a reconstruction parameter file",
                                                                      std::uint64_t{4} << 20};

// The older layout: line 16 of a multi-image file holds only the images in the file (all used);
// every image has a per-image line of four values (name, starting and found focus, lock) and
// keeps no shift; the first image's file lies in the folder of line 1 (its base name and
// extension, the series' first and last numbers and increment are kept as they were); the
// per-image focus values are not used afterwards; nothing is read after line 32. The record
// changes only when the whole text was read, as above.
bool ReadOlderReconstructionParameterText(std::string_view text, TIERecord& record, std::string* error = nullptr);
// The same from a file: "Unable to open <name>" or "Unable to Read <name>" when it cannot be read.
bool ReadOlderReconstructionParameterFile(const std::filesystem::path& file, TIERecord& record);
