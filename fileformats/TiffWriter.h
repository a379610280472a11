#pragma once
// Writing single-page, uncompressed, single-strip TIFF files in the processor's byte order, with
// a fixed tag set per kind (NewSubfileType, size, bits, compression, photometric interpretation,
// sample format and samples per pixel where needed, one strip, resolution 72 per inch, and the
// colour map of the palette kind). Complex pixels are written as two 32-bit float samples.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/Geometry.h"

enum class TiffImageType : std::int32_t {
  kGrey8 = 1,      // 8-bit grey
  kGrey16 = 2,     // 16-bit unsigned grey
  kPalette8 = 3,   // 8-bit indexes with a 256-colour map
  kRGB8 = 4,       // three 8-bit samples per pixel
  kFloat32 = 5,    // 32-bit float
  kComplex32 = 6,  // two 32-bit float samples per pixel (real, imaginary)
};

// Bytes of one pixel of the kind; 0 for values outside the kinds.
int TiffBytesPerPixel(TiffImageType kind);

// The whole file: `pixels` holds width × height pixels of the kind, rows from the top, in the
// processor's byte order. `colours` (the palette kind only) gives up to 256 colours, entry i for
// index i; missing entries are black. Nothing for an unknown kind or a size of 0.
std::optional<std::string> EncodeTiff(TiffImageType kind, long width, long height,
                                      const void* pixels,
                                      const platform::RGBColor* colours = nullptr,
                                      long colourCount = 0);

// EncodeTiff's bytes written to an open file (read and write, positioned at its start) as
// they are made, the pixels straight from `pixels`. False when a write fails.
bool WriteTiffStream(std::FILE* file, TiffImageType kind, long width, long height, const void* pixels,
                     const platform::RGBColor* colours = nullptr, long colourCount = 0);

// EncodeTiff written to the file through a temporary file that replaces it only once complete.
// False, after a message, with any old file untouched, when it could not be written.
bool WriteTiffFile(const std::filesystem::path& path, TiffImageType kind, long width, long height,
                   const void* pixels, const platform::RGBColor* colours = nullptr,
                   long colourCount = 0);
