#pragma once
// Reading TIFF files into images. Grey images of 1, 2, 4, 8, 16 or 32 bits (unsigned or signed)
// and of 32- or 64-bit floats become float images; complex pixels (two float samples, or the
// complex sample formats) become complex images; palette images keep their index values and the
// colour map; RGB images are converted to grey (0.3 R + 0.59 G + 0.11 B). Strips may be
// uncompressed or compressed by any codec the TIFF library decodes. Files of either byte order
// are read. Sizes are checked against the strips and the file before anything is allocated: a
// page may not claim more samples than its strips' data can decode to, and the pages together
// may not name more data than the file holds. A file that cannot be read (memory running out
// included) is refused, with the reason, and gives no image.

#include "platform/TReadOrRefusal.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TImage;

// How a page stored its samples in the file (sample format 1 unsigned, 2 signed, 3 floating
// point, 4 undefined, as the file says, 1 when it does not).
struct TTiffSampleLayout {
  int bitsPerSample = 0;
  int samplesPerPixel = 0;
  int sampleFormat = 0;
};

// Every page of a TIFF, in file order; none when the file is refused (a page that cannot be read
// refuses the whole file; the reader tells nothing of it). `rewritable` holds per page the
// save format (3 8-bit, 4 16-bit, 5 float TIFF) that writes the page's samples back in full, or
// 0 when none does (palette, RGB, signed, 32-bit integer, double and WhiteIsZero pages);
// `layouts` per page how its samples were stored.
struct TTiffPages {
  std::vector<std::unique_ptr<TImage>> pages;
  std::vector<int> rewritable;
  std::vector<TTiffSampleLayout> layouts;
};
// A TIFF held in memory: its pages, or none and why the file is refused.
TReadOrRefusal<TTiffPages> LoadTiff(const std::uint8_t* bytes, std::size_t size);
// A TIFF file; "Unable to open the file %s !" when it cannot be read.
TReadOrRefusal<TTiffPages> LoadTiffFile(const std::filesystem::path& path);
// The pages of LoadTiffFile, its refusal told to the user; `rewritable` and `layouts`, when
// given, receive the lists of its result.
std::vector<std::unique_ptr<TImage>> ReadTiffFilePages(const std::filesystem::path& path,
                                                       std::vector<int>* rewritable = nullptr,
                                                       std::vector<TTiffSampleLayout>* layouts = nullptr);

// The first page of the file, its info text naming the path and size. False, with *out null,
// when the file gives no image. Files of several pages give their first page here; the pages
// are all available through ReadTiffFilePages.
bool CreateImageFromTiffFile(const std::filesystem::path& path, TImage** out);
// CreateImageFromTiffFile, then the image takes the path (and is named after the file). The
// caller owns the image; null when the file gives none.
TImage* ImportTiffFile(const std::filesystem::path& path);
