#include "fileformats/TiffReader.h"

#include "app/UserMessages.h"
#include "image/ImageTypes.h"
#include "image/TImage.h"
#include "platform/TInputFile.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>

namespace {

// The file as the TIFF library's client procedures see it: bytes held in memory, or a file read
// where its bytes lie, with pread, at the size it had when it was opened. The first refusal is
// kept and given back at the end, so that a file cut while it is read is refused for that alone.
struct TiffSource {
  const std::uint8_t* bytes = nullptr;
  platform::TInputFile* file = nullptr;
  std::uint64_t size = 0;
  std::uint64_t position = 0;
  std::string refusal;

  // Copies n bytes from offset; false when they lie past the end or cannot be read.
  bool ReadAt(std::uint64_t offset, void* out, std::uint64_t n) {
    if (offset > size || n > size - offset) return false;
    if (file != nullptr) return file->ReadAt(offset, out, static_cast<std::size_t>(n));
    if (n > 0) std::memcpy(out, bytes + offset, static_cast<std::size_t>(n));
    return true;
  }
  void Refuse(std::string text) {
    if (refusal.empty()) refusal = std::move(text);
  }
  bool Changed() const { return file != nullptr && file->Changed(); }
};

tmsize_t TiffSourceRead(thandle_t handle, void* buffer, tmsize_t n) {
  auto* source = static_cast<TiffSource*>(handle);
  if (n <= 0 || source->position >= source->size) return 0;
  const std::uint64_t count = std::min<std::uint64_t>(static_cast<std::uint64_t>(n), source->size - source->position);
  if (!source->ReadAt(source->position, buffer, count)) return 0;
  source->position += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t TiffSourceNoWrite(thandle_t, void*, tmsize_t) { return -1; }

toff_t TiffSourceSeek(thandle_t handle, toff_t offset, int whence) {
  auto* source = static_cast<TiffSource*>(handle);
  std::uint64_t base = 0;
  if (whence == SEEK_CUR) base = source->position;
  else if (whence == SEEK_END) base = source->size;
  if (offset > UINT64_MAX - base) return static_cast<toff_t>(-1);
  source->position = base + offset;
  return source->position;
}

int TiffSourceClose(thandle_t) { return 0; }
toff_t TiffSourceSize(thandle_t handle) { return static_cast<TiffSource*>(handle)->size; }
int TiffSourceNoMap(thandle_t, void**, toff_t*) { return 0; }
void TiffSourceNoUnmap(thandle_t, void*, toff_t) {}

// The library's own complaints stay out of the user's way: what it cannot read is reported by
// this reader in the program's words.
int TiffQuietHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Closes the library's handle on every path out.
struct TiffHandleCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffHandleCloser>;

TiffHandle OpenTiff(TiffSource& source) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options, TiffQuietHandler, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, TiffQuietHandler, nullptr);
  // "m": never mapped, every byte comes through TiffSourceRead.
  TIFF* tif = TIFFClientOpenExt("source", "rm", &source, TiffSourceRead, TiffSourceNoWrite, TiffSourceSeek,
                                TiffSourceClose, TiffSourceSize, TiffSourceNoMap, TiffSourceNoUnmap, options);
  TIFFOpenOptionsFree(options);
  return TiffHandle(tif);
}

// How one page's samples are laid out.
struct TiffPageLayout {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t bitsPerSample = 1;
  std::uint16_t samplesPerPixel = 1;
  std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
  std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
  std::uint16_t compression = COMPRESSION_NONE;
  std::uint16_t planar = PLANARCONFIG_CONTIG;
  std::uint16_t fillOrder = FILLORDER_MSB2LSB;  // bits of each byte reversed when LSB2MSB
};

enum class TiffPixelKind { kReal, kComplexPairs, kComplexSample, kOldComplex, kRefused };

// Pages of more than 8 GiB of samples, or whose image would take more than 8 GiB, are refused
// rather than allocated on the word of a damaged directory.
constexpr std::uint64_t kTiffMaxPageBytes = std::uint64_t{1} << 33;
constexpr std::uint64_t kTiffMaxImageBytes = std::uint64_t{1} << 33;
// A compressed page whose image is this much larger than its data, and larger than
// kTiffCheckedImageBytes, is decoded once before its image is made: a damaged file does not get
// an image of the size it claims allocated and zeroed first.
constexpr std::uint64_t kTiffCheckedExpansion = 32;
constexpr std::uint64_t kTiffCheckedImageBytes = std::uint64_t{64} << 20;

// The most bytes one byte of a codec's data can decode to: PackBits gives at most 128 bytes for
// 2, deflate at most 1032 for 1 (its longest match of 258 bytes in 2 bits), LZW strings of at
// most 4096 bytes for codes of 9 bits or more. Other codecs are allowed 4096; a larger claim is a
// damaged file.
std::uint64_t TiffCodecExpansion(std::uint16_t compression) {
  switch (compression) {
    case COMPRESSION_NONE: return 1;
    case COMPRESSION_PACKBITS: return 64;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return 1032;
    default: return 4096;
  }
}

const char* const kTiffCutShort = "The Tiff File is damaged: its image data are missing or cut short";

bool RefusePhotometric(std::uint16_t photometric, TiffSource& source) {
  const char* what = nullptr;
  switch (photometric) {
    case PHOTOMETRIC_MASK: what = "Transparency Mask"; break;
    case PHOTOMETRIC_SEPARATED: what = "CMYK"; break;
    case PHOTOMETRIC_YCBCR: what = "YCbCr"; break;
    case PHOTOMETRIC_CIELAB: what = "CIELab"; break;
    default: return false;
  }
  source.Refuse(std::string("QuorvalisX does not support ") + what + " Tiff Files");
  return true;
}

TiffPixelKind ClassifyTiffPage(const TiffPageLayout& page, TiffSource& source) {
  const auto bits = page.bitsPerSample;
  const auto spp = page.samplesPerPixel;
  switch (page.sampleFormat) {
    case SAMPLEFORMAT_IEEEFP:
      if (spp == 2 && bits == 32) return TiffPixelKind::kComplexPairs;
      if (spp == 2 && bits == 64) return TiffPixelKind::kOldComplex;
      if (bits == 32 || bits == 64) return TiffPixelKind::kReal;
      break;
    case SAMPLEFORMAT_COMPLEXIEEEFP:
    case SAMPLEFORMAT_COMPLEXINT:
      if (spp == 1 && (bits == 32 || bits == 64 || bits == 128)) {
        if (page.sampleFormat == SAMPLEFORMAT_COMPLEXINT && bits == 128) break;
        if (page.sampleFormat == SAMPLEFORMAT_COMPLEXIEEEFP && bits == 32) break;
        return TiffPixelKind::kComplexSample;
      }
      break;
    case SAMPLEFORMAT_UINT:
    case SAMPLEFORMAT_VOID:
      if (bits == 1 || bits == 2 || bits == 4) return TiffPixelKind::kReal;
      [[fallthrough]];
    case SAMPLEFORMAT_INT:
      if (bits == 8 || bits == 16 || bits == 32) return TiffPixelKind::kReal;
      break;
    default:
      break;
  }
  source.Refuse("QuorvalisX does not support Tiff Files of " + std::to_string(bits) + "-bit samples in sample format " +
             std::to_string(page.sampleFormat));
  return TiffPixelKind::kRefused;
}

template <typename T>
T LoadSample(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// One sample as a number; `bit` counts from the row's start for samples below 8 bits.
double TiffSampleValue(const std::uint8_t* row, std::uint64_t index, const TiffPageLayout& page) {
  const auto bits = page.bitsPerSample;
  if (bits < 8) {
    const std::uint64_t bit = index * bits;
    const unsigned byte = row[bit / 8];
    const unsigned shift = 8 - bits - static_cast<unsigned>(bit % 8);
    return (byte >> shift) & ((1u << bits) - 1u);
  }
  const std::uint8_t* p = row + index * (bits / 8);
  if (page.sampleFormat == SAMPLEFORMAT_IEEEFP)
    return bits == 32 ? LoadSample<float>(p) : LoadSample<double>(p);
  if (page.sampleFormat == SAMPLEFORMAT_INT) {
    if (bits == 8) return LoadSample<std::int8_t>(p);
    if (bits == 16) return LoadSample<std::int16_t>(p);
    return LoadSample<std::int32_t>(p);
  }
  if (bits == 8) return LoadSample<std::uint8_t>(p);
  if (bits == 16) return LoadSample<std::uint16_t>(p);
  return LoadSample<std::uint32_t>(p);
}

// Real pixels of one decoded row.
void TiffRowToFloat(const std::uint8_t* row, const TiffPageLayout& page, float* out) {
  const std::uint64_t w = page.width;
  const bool rgb = page.photometric == PHOTOMETRIC_RGB && page.samplesPerPixel >= 3;
  const bool invert = page.photometric == PHOTOMETRIC_MINISWHITE &&
                      page.sampleFormat != SAMPLEFORMAT_INT &&
                      page.sampleFormat != SAMPLEFORMAT_IEEEFP && page.bitsPerSample <= 16;
  if (!rgb && !invert && page.samplesPerPixel == 1 && page.sampleFormat == SAMPLEFORMAT_UINT) {
    // The common grey levels, converted in one tight loop.
    if (page.bitsPerSample == 16) {
      for (std::uint64_t x = 0; x < w; ++x) out[x] = static_cast<float>(LoadSample<std::uint16_t>(row + 2 * x));
      return;
    }
    if (page.bitsPerSample == 8) {
      for (std::uint64_t x = 0; x < w; ++x) out[x] = static_cast<float>(row[x]);
      return;
    }
  }
  const double white = invert ? static_cast<double>((std::uint32_t{1} << page.bitsPerSample) - 1u) : 0.0;
  for (std::uint64_t x = 0; x < w; ++x) {
    const std::uint64_t first = x * page.samplesPerPixel;
    double v;
    if (rgb) {
      v = 0.3 * TiffSampleValue(row, first, page) + 0.59 * TiffSampleValue(row, first + 1, page) +
          0.11 * TiffSampleValue(row, first + 2, page);
    } else {
      v = TiffSampleValue(row, first, page);
      if (invert) v = white - v;
    }
    out[x] = static_cast<float>(v);
  }
}

// Complex pixels of the complex sample formats: pairs of 16- or 32-bit integers or of 32- or
// 64-bit floats.
void TiffComplexSamplesToFloat(const std::uint8_t* data, std::uint64_t n,
                               const TiffPageLayout& page, float* out) {
  const unsigned half = page.bitsPerSample / 16;  // bytes of each part
  for (std::uint64_t i = 0; i < 2 * n; ++i) {
    const std::uint8_t* p = data + i * half;
    double v;
    if (page.sampleFormat == SAMPLEFORMAT_COMPLEXINT)
      v = half == 2 ? LoadSample<std::int16_t>(p) : LoadSample<std::int32_t>(p);
    else
      v = half == 4 ? LoadSample<float>(p) : LoadSample<double>(p);
    out[i] = static_cast<float>(v);
  }
}

void ApplyTiffColourMap(TIFF* tif, const TiffPageLayout& page, TImage& image) {
  std::uint16_t* red = nullptr;
  std::uint16_t* green = nullptr;
  std::uint16_t* blue = nullptr;
  if (page.bitsPerSample > 8 || !TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue)) return;
  const int n = 1 << page.bitsPerSample;
  // Kept in reversed order: the last colour of the file's map first.
  std::vector<platform::RGBColor> reversed(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) reversed[static_cast<std::size_t>(i)] = {red[n - 1 - i], green[n - 1 - i], blue[n - 1 - i]};
  image.SetIndexedPalette(reversed.data(), static_cast<short>(n));
  std::vector<platform::RGBColor> shown;
  if (n == 256) {
    for (int i = 0; i < 256; i += 2) shown.push_back(reversed[static_cast<std::size_t>(i)]);
  } else {
    shown.assign(reversed.begin(), reversed.begin() + std::min(n, 128));
  }
  image.SetPalette(shown.data(), static_cast<short>(shown.size()));
}

// The complex layout of older files: one 64-bit "sample" of two floats per pixel after a
// single-sample declaration, in one uncompressed strip of 8 · width · height bytes.
bool ReadOldComplexStrip(TIFF* tif, TiffSource& source, const TiffPageLayout& page, std::vector<float>& out) {
  const std::uint64_t bytes = std::uint64_t{8} * page.width * page.height;
  const std::uint64_t* offsets = nullptr;
  if (page.compression != COMPRESSION_NONE || TIFFNumberOfStrips(tif) != 1 ||
      !TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets) || offsets == nullptr) {
    source.Refuse(kTiffCutShort);
    return false;
  }
  out.resize(2 * std::uint64_t{page.width} * page.height);
  if (!source.ReadAt(offsets[0], out.data(), bytes)) {
    source.Refuse(kTiffCutShort);
    return false;
  }
  if (TIFFIsByteSwapped(tif)) TIFFSwabArrayOfFloat(out.data(), static_cast<tmsize_t>(out.size()));
  return true;
}

// Samples of 16, 32 or 64 bits put into the machine's byte order; bytes stay as they are.
void SwabTiffSamples(std::uint8_t* data, std::uint64_t bytes, std::uint16_t bits) {
  if (bits == 16)
    TIFFSwabArrayOfShort(reinterpret_cast<std::uint16_t*>(data), static_cast<tmsize_t>(bytes / 2));
  else if (bits == 32)
    TIFFSwabArrayOfLong(reinterpret_cast<std::uint32_t*>(data), static_cast<tmsize_t>(bytes / 4));
  else if (bits == 64)
    TIFFSwabArrayOfDouble(reinterpret_cast<double*>(data), static_cast<tmsize_t>(bytes / 8));
}

// Where the page's uncompressed strips lie; false, refused, when the file does not say.
bool TiffStripPlaces(TIFF* tif, TiffSource& source, const std::uint64_t*& offsets, const std::uint64_t*& counts) {
  if (TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets) && offsets != nullptr &&
      TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts) && counts != nullptr)
    return true;
  source.Refuse(kTiffCutShort);
  return false;
}

// Uncompressed strips of whole rows read straight into `target` (the page's rows one after
// the other): one read for each run of strips that follow one another in the file, as writers
// usually store them. Samples of `swapBits` (16, 32 or 64; 0 for none) are put into the
// machine's byte order afterwards.
bool ReadUncompressedTiffStrips(TIFF* tif, TiffSource& source, const TiffPageLayout& page, std::uint64_t rowBytes,
                                std::uint32_t rowsPerStrip, std::uint64_t strips, std::uint8_t* target) {
  const std::uint64_t* offsets = nullptr;
  const std::uint64_t* counts = nullptr;
  if (!TiffStripPlaces(tif, source, offsets, counts)) return false;
  const auto stripBytes = [&](std::uint64_t s) {
    return std::min<std::uint64_t>(rowsPerStrip, page.height - s * rowsPerStrip) * rowBytes;
  };
  for (std::uint64_t s = 0; s < strips;) {
    const std::uint64_t first = s;
    std::uint64_t run = 0;
    do {
      if (counts[s] < stripBytes(s)) {
        source.Refuse(kTiffCutShort);
        return false;
      }
      run += stripBytes(s);
      ++s;
    } while (s < strips && offsets[s] == offsets[first] + run);
    if (!source.ReadAt(offsets[first], target + first * rowsPerStrip * rowBytes, run)) {
      source.Refuse(kTiffCutShort);
      return false;
    }
  }
  if (TIFFIsByteSwapped(tif)) SwabTiffSamples(target, rowBytes * page.height, page.bitsPerSample);
  return true;
}

// Real pixels of uncompressed strips, read a few megabytes of rows at a time and converted
// (byte-swapped samples first put in the machine's order).
bool ConvertUncompressedTiffStrips(TIFF* tif, TiffSource& source, const TiffPageLayout& page, std::uint64_t rowBytes,
                                   std::uint32_t rowsPerStrip, std::uint64_t strips, float* pixels) {
  const std::uint64_t* offsets = nullptr;
  const std::uint64_t* counts = nullptr;
  if (!TiffStripPlaces(tif, source, offsets, counts)) return false;
  const bool swapped = TIFFIsByteSwapped(tif);
  const std::uint64_t rowsAtOnce = std::clamp<std::uint64_t>((std::uint64_t{4} << 20) / rowBytes, 1, rowsPerStrip);
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(rowsAtOnce * rowBytes));
  for (std::uint64_t s = 0; s < strips; ++s) {
    const std::uint64_t firstRow = s * rowsPerStrip;
    const std::uint64_t stripRows = std::min<std::uint64_t>(rowsPerStrip, page.height - firstRow);
    if (counts[s] < stripRows * rowBytes) {
      source.Refuse(kTiffCutShort);
      return false;
    }
    for (std::uint64_t done = 0; done < stripRows; done += rowsAtOnce) {
      const std::uint64_t n = std::min(rowsAtOnce, stripRows - done);
      if (!source.ReadAt(offsets[s] + done * rowBytes, rows.data(), n * rowBytes)) {
        source.Refuse(kTiffCutShort);
        return false;
      }
      if (swapped) SwabTiffSamples(rows.data(), n * rowBytes, page.bitsPerSample);
      for (std::uint64_t y = 0; y < n; ++y)
        TiffRowToFloat(rows.data() + y * rowBytes, page, pixels + (firstRow + done + y) * page.width);
    }
  }
  return true;
}

// The page's strips of float samples decoded straight into the image's pixels, in the machine's
// byte order: uncompressed ones read where they lie, others through the TIFF library.
bool ReadStripsIntoPixels(TIFF* tif, TiffSource& source, const TiffPageLayout& page, std::uint64_t rowBytes,
                          std::uint32_t rowsPerStrip, std::uint64_t strips, std::uint8_t* target) {
  if (page.compression == COMPRESSION_NONE && page.fillOrder == FILLORDER_MSB2LSB)
    return ReadUncompressedTiffStrips(tif, source, page, rowBytes, rowsPerStrip, strips, target);
  for (std::uint32_t s = 0; s < strips; ++s) {
    const std::uint64_t firstRow = std::uint64_t{s} * rowsPerStrip;
    const std::uint64_t count = std::min<std::uint64_t>(rowsPerStrip, page.height - firstRow);
    const auto want = static_cast<tmsize_t>(count * rowBytes);
    if (TIFFReadEncodedStrip(tif, s, target + firstRow * rowBytes, want) != want) {
      source.Refuse(kTiffCutShort);
      return false;
    }
  }
  return true;
}

// The bytes of the page's first `strips` strips that lie within the file (an uncompressed
// strip's no further than its rows reach).
std::uint64_t TiffStripBytesInFile(TIFF* tif, const TiffSource& source, const TiffPageLayout& page,
                                   std::uint64_t rowBytes, std::uint32_t rowsPerStrip, std::uint64_t strips) {
  const std::uint64_t* offsets = nullptr;
  const std::uint64_t* counts = nullptr;
  if (!TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets) || offsets == nullptr ||
      !TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts) || counts == nullptr)
    return 0;
  std::uint64_t sum = 0;
  for (std::uint64_t s = 0; s < strips; ++s) {
    if (offsets[s] >= source.size) continue;
    std::uint64_t bytes = std::min<std::uint64_t>(counts[s], source.size - offsets[s]);
    if (page.compression == COMPRESSION_NONE) {
      const std::uint64_t rows = std::min<std::uint64_t>(rowsPerStrip, page.height - s * rowsPerStrip);
      bytes = std::min(bytes, rows * rowBytes);
    }
    sum += bytes;
  }
  return sum;
}

// Whether every row of the page decodes (one row's buffer at a time).
bool TiffRowsDecode(TIFF* tif, const TiffPageLayout& page, std::uint64_t rowBytes) {
  std::vector<std::uint8_t> row(rowBytes);
  for (std::uint32_t y = 0; y < page.height; ++y)
    if (TIFFReadScanline(tif, row.data(), y, 0) != 1) return false;
  return true;
}

// The save format that rewrites the page's samples in full; 0 when none does.
int TiffRewritableFormat(const TiffPageLayout& page, TiffPixelKind kind) {
  if (kind == TiffPixelKind::kComplexPairs ||
      (kind == TiffPixelKind::kComplexSample && page.sampleFormat == SAMPLEFORMAT_COMPLEXIEEEFP &&
       page.bitsPerSample == 64))
    return 5;
  if (kind != TiffPixelKind::kReal || page.samplesPerPixel != 1 ||
      page.photometric != PHOTOMETRIC_MINISBLACK)
    return 0;
  if (page.sampleFormat == SAMPLEFORMAT_IEEEFP) return page.bitsPerSample == 32 ? 5 : 0;
  if (page.sampleFormat != SAMPLEFORMAT_UINT) return 0;
  return page.bitsPerSample == 8 ? 3 : page.bitsPerSample == 16 ? 4 : 0;
}

// The layout of the current directory's page and the kind of its pixels; kRefused, the refusal kept,
// for a page that is not read (no size, a photometric, compression, tiling or planar layout that is
// not read, an RGB page of fewer than three real samples).
TiffPixelKind ReadTiffPageLayout(TIFF* tif, TiffPageLayout& page, TiffSource& source) {
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &page.width) ||
      !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &page.height) || page.width == 0 ||
      page.height == 0) {
    source.Refuse("Error Reading Tiff Directory");
    return TiffPixelKind::kRefused;
  }
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &page.bitsPerSample);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &page.samplesPerPixel);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &page.sampleFormat);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &page.compression);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &page.planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &page.fillOrder);
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &page.photometric))
    page.photometric = PHOTOMETRIC_MINISBLACK;

  if (RefusePhotometric(page.photometric, source)) return TiffPixelKind::kRefused;
  if (page.compression != COMPRESSION_NONE && !TIFFIsCODECConfigured(page.compression)) {
    source.Refuse("QuorvalisX does not support compressed Tiff Files");
    return TiffPixelKind::kRefused;
  }
  if (TIFFIsTiled(tif)) {
    source.Refuse("QuorvalisX does not support tiled Tiff Files");
    return TiffPixelKind::kRefused;
  }
  if (page.samplesPerPixel == 0 ||
      (page.samplesPerPixel > 1 && page.planar != PLANARCONFIG_CONTIG)) {
    source.Refuse("QuorvalisX does not support Tiff Files with separate sample planes");
    return TiffPixelKind::kRefused;
  }
  const TiffPixelKind kind = ClassifyTiffPage(page, source);
  if (kind == TiffPixelKind::kRefused) return kind;
  if (page.photometric == PHOTOMETRIC_RGB) {
    if (page.samplesPerPixel < 3 || kind != TiffPixelKind::kReal) {
      source.Refuse("Error Reading Tiff Directory");
      return TiffPixelKind::kRefused;
    }
    PutMessage("RGB Tiff File will be converted to Grayscale");
  }
  return kind;
}

// The current directory as an image, or null with the refusal kept. `dataBytes` counts the image data
// of the pages read so far: pages together may not name more than the file holds.
std::unique_ptr<TImage> ReadTiffPage(TIFF* tif, TiffSource& source, int* rewritable,
                                     TTiffSampleLayout* stored, std::uint64_t& dataBytes) {
  TiffPageLayout page;
  const TiffPixelKind kind = ReadTiffPageLayout(tif, page, source);
  if (kind == TiffPixelKind::kRefused) return nullptr;

  *rewritable = TiffRewritableFormat(page, kind);
  *stored = {page.bitsPerSample, page.samplesPerPixel, page.sampleFormat};
  const bool complex = kind != TiffPixelKind::kReal;
  const std::uint64_t pixelBytes = complex ? 8 : 4;
  if (std::uint64_t{page.width} * page.height > kTiffMaxImageBytes / pixelBytes) {
    source.Refuse("The Tiff File's image of " + std::to_string(page.width) + " × " + std::to_string(page.height) +
               " pixels is too large to be read");
    return nullptr;
  }
  const std::uint64_t imageBytes = std::uint64_t{page.width} * page.height * pixelBytes;
  auto countData = [&](std::uint64_t bytes) {
    dataBytes += bytes;
    if (dataBytes <= source.size) return true;
    source.Refuse("The Tiff File is damaged: its pages name more image data than the file holds");
    return false;
  };
  std::unique_ptr<TImage> image;
  auto makeImage = [&] {
    // Zero pixels, filled below; no statistics until they are asked for.
    image = std::make_unique<TImage>(static_cast<long>(page.width), static_cast<long>(page.height), nullptr,
                                     90.0f, complex ? ImageDataType::kComplex32 : ImageDataType::kFloat32);
    return image->mData->mData;
  };
  if (kind == TiffPixelKind::kOldComplex) {
    std::vector<float> pixels;
    if (!countData(std::uint64_t{8} * page.width * page.height)) return nullptr;
    if (!ReadOldComplexStrip(tif, source, page, pixels)) return nullptr;
    std::memcpy(makeImage(), pixels.data(), pixels.size() * sizeof(float));
  } else {
    // Every strip decodes to whole rows; the page's size is checked against the data its
    // strips hold in the file before anything is allocated.
    const std::uint64_t rowBytes = TIFFScanlineSize64(tif);
    const std::uint64_t total = rowBytes * page.height;
    if (rowBytes == 0 || total / page.height != rowBytes || total > kTiffMaxPageBytes) {
      source.Refuse(kTiffCutShort);
      return nullptr;
    }
    std::uint32_t rowsPerStrip = page.height;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::clamp<std::uint32_t>(rowsPerStrip, 1, page.height);
    const std::uint32_t strips = TIFFNumberOfStrips(tif);
    const std::uint64_t needed = (std::uint64_t{page.height} + rowsPerStrip - 1) / rowsPerStrip;
    if (strips < needed) {
      source.Refuse(kTiffCutShort);
      return nullptr;
    }
    const std::uint64_t present = TiffStripBytesInFile(tif, source, page, rowBytes, rowsPerStrip, needed);
    if (total > present * TiffCodecExpansion(page.compression)) {
      if (present == 0 || page.compression == COMPRESSION_NONE) source.Refuse(kTiffCutShort);
      else
        source.Refuse("The Tiff File is damaged: " + std::to_string(present) + " bytes of image data cannot hold its " +
                   std::to_string(page.width) + " × " + std::to_string(page.height) + " pixels");
      return nullptr;
    }
    if (!countData(present)) return nullptr;
    if (page.compression != COMPRESSION_NONE && imageBytes > kTiffCheckedImageBytes &&
        imageBytes / kTiffCheckedExpansion > present && !TiffRowsDecode(tif, page, rowBytes)) {
      source.Refuse(kTiffCutShort);
      return nullptr;
    }
    // Float samples (one, or a real and an imaginary one) are read straight into the pixels.
    const bool direct =
        (kind == TiffPixelKind::kComplexPairs && rowBytes == 8 * std::uint64_t{page.width}) ||
        (kind == TiffPixelKind::kReal && page.sampleFormat == SAMPLEFORMAT_IEEEFP && page.bitsPerSample == 32 &&
         page.samplesPerPixel == 1 && page.photometric == PHOTOMETRIC_MINISBLACK &&
         rowBytes == 4 * std::uint64_t{page.width});
    if (direct) {
      if (!ReadStripsIntoPixels(tif, source, page, rowBytes, rowsPerStrip, needed,
                                reinterpret_cast<std::uint8_t*>(makeImage())))
        return nullptr;
    } else if (page.compression == COMPRESSION_NONE && page.bitsPerSample >= 8 &&
               kind == TiffPixelKind::kReal && page.fillOrder == FILLORDER_MSB2LSB) {
      // Uncompressed samples are converted straight from the file's bytes, a strip at a time.
      if (!ConvertUncompressedTiffStrips(tif, source, page, rowBytes, rowsPerStrip, needed,
                                         makeImage()))
        return nullptr;
    } else {
      // Other samples are converted a row at a time, so no copy of the whole page is held.
      std::vector<std::uint8_t> row(rowBytes);
      float* pixels = makeImage();
      const std::uint64_t perRow = complex ? 2 * std::uint64_t{page.width} : page.width;
      for (std::uint32_t y = 0; y < page.height; ++y) {
        if (TIFFReadScanline(tif, row.data(), y, 0) != 1) {
          source.Refuse(kTiffCutShort);
          return nullptr;
        }
        float* out = pixels + y * perRow;
        if (kind == TiffPixelKind::kComplexPairs)
          std::memcpy(out, row.data(), 8 * std::uint64_t{page.width});
        else if (kind == TiffPixelKind::kComplexSample)
          TiffComplexSamplesToFloat(row.data(), page.width, page, out);
        else
          TiffRowToFloat(row.data(), page, out);
      }
    }
  }
  image->mData->ResetStatistics();
  if (page.photometric == PHOTOMETRIC_PALETTE) ApplyTiffColourMap(tif, page, *image);
  return image;
}

}  // namespace

namespace {

// Every page the source holds, or none and the file's refusal: for its having changed while it
// was read when it did.
TReadOrRefusal<TTiffPages> ReadTiffSourcePages(TiffSource& source) {
  TReadOrRefusal<TTiffPages> read;
  TTiffPages& out = read.value;
  TiffHandle tif = source.size < 8 ? nullptr : OpenTiff(source);
  if (!tif) source.Refuse("Error Reading Tiff Header");
  std::uint64_t dataBytes = 0;
  try {
    while (tif) {
      int format = 0;
      TTiffSampleLayout layout;
      std::unique_ptr<TImage> page = ReadTiffPage(tif.get(), source, &format, &layout, dataBytes);
      if (!page) {
        out.pages.clear();
        break;
      }
      out.rewritable.push_back(format);
      out.layouts.push_back(layout);
      out.pages.push_back(std::move(page));
      if (TIFFReadDirectory(tif.get()) != 1) break;
    }
  } catch (const std::bad_alloc&) {  // TOutOfMemory among them
    source.Refuse("Out of Memory");
    out.pages.clear();
  }
  // A file cut while it was read may end its last directory early: none of it is taken.
  if (source.Changed()) {
    out.pages.clear();
    source.refusal = platform::FileChangedMessage(source.file->Path());
  }
  if (out.pages.empty()) {
    out.rewritable.clear();
    out.layouts.clear();
    read.refusal = source.refusal.empty() ? std::string(kTiffCutShort) : source.refusal;
  }
  return read;
}

}  // namespace

TReadOrRefusal<TTiffPages> LoadTiff(const std::uint8_t* bytes, std::size_t size) {
  TiffSource source;
  source.bytes = bytes;
  source.size = bytes == nullptr ? 0 : size;
  return ReadTiffSourcePages(source);
}

TReadOrRefusal<TTiffPages> LoadTiffFile(const std::filesystem::path& path) {
  // Read where the bytes lie, never mapped: a file cut short while it is read (by the program
  // still writing it) is refused instead of faulting on a page past its new end, and only the
  // strips the pages need are read, straight into their images.
  platform::TInputFile file(path);
  if (!file.IsOpen()) return TReadOrRefusal<TTiffPages>::Refused("Unable to open the file " + path.string() + " !");
  TiffSource source;
  source.file = &file;
  source.size = file.Size();
  return ReadTiffSourcePages(source);
}

std::vector<std::unique_ptr<TImage>> ReadTiffFilePages(const std::filesystem::path& path, std::vector<int>* rewritable,
                                                       std::vector<TTiffSampleLayout>* layouts) {
  TTiffPages read = TellRefusal(LoadTiffFile(path));
  if (rewritable != nullptr) *rewritable = std::move(read.rewritable);
  if (layouts != nullptr) *layouts = std::move(read.layouts);
  return std::move(read.pages);
}

bool CreateImageFromTiffFile(const std::filesystem::path& path, TImage** out) {
  if (out == nullptr) return false;
  *out = nullptr;
  auto pages = ReadTiffFilePages(path);
  if (pages.empty()) return false;
  TImage* image = pages.front().release();
  image->SetInfo("Image: " + path.string() + "\nWidth=" + std::to_string(image->mData->mWidth) +
                 "\nHeight=" + std::to_string(image->mData->mHeight));
  *out = image;
  return true;
}

TImage* ImportTiffFile(const std::filesystem::path& path) {
  TImage* image = nullptr;
  if (!CreateImageFromTiffFile(path, &image)) return nullptr;
  image->SetFilePath(path);
  return image;
}
