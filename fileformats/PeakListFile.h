#pragma once
// Text peak files: three header words (any length, content not checked), then (x, y, intensity)
// triples separated by white space, read up to the first triple that does not parse in full. The
// peaks come back as an image of three columns, x, y and intensity of peak i in row i.

#include "image/TImage.h"

#include "platform/WholeFile.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

// Null when there is no peak; "Error Reading the file %s" when the header has fewer than three
// words.
std::unique_ptr<TImage> ReadPeakList(std::string_view text, const std::string& fileName);
// The same from a file; null, without a message, when it cannot be opened (one too large to be a
// peak list is refused with a message).
std::unique_ptr<TImage> ReadPeakListFromFile(const std::filesystem::path& path);
// Peak lists: a line of three values for each peak; 32 MiB holds a million peaks, far more than
// an image shows.
inline constexpr platform::TFileKind kPeakListFileKind{"a peak list", std::uint64_t{32} << 20};
