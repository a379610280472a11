#pragma once
// Shared pieces of the refinement window tests: the example structure and TIFF files written
// through an outside library.

#include <filesystem>
#include <string>

class TImage;

// examples/Si110.at of the sources.
std::filesystem::path SiliconExample();
// Writes the image's pixels as a 32-bit float TIFF `name` in the folder through python3's
// tifffile (rows mirrored top to bottom when `flip`); false when that library is missing.
bool WriteTiffWithTifffile(const TImage& image, const std::filesystem::path& folder, const std::string& name, bool flip);
// The same with the array written given by a numpy expression of `a`, the image's pixels.
bool WriteTiffOfExpression(const TImage& image, const std::filesystem::path& folder, const std::string& name,
                           const std::string& expression);
