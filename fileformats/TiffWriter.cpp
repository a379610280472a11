/*
 * Builds a one-image TIFF through the TIFF library, either into a string or onto an open file. The
 * entry points test the size first, then open a library handle over one of two sets of client
 * procedures. Both routes end in the same routine, which sets the tags, writes the pixels as one
 * strip, writes the directory and closes the handle. The procedures keep their state in the object
 * behind the handle pointer, a memory sink or a FILE, which must outlive the TIFF handle. Writing
 * to a path adds a replacement file and a message on failure.
 */
#include "fileformats/TiffWriter.h"

#include "app/UserMessages.h"
#include "platform/FileReplace.h"

#include <tiffio.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <string>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// The file being built in memory, as the TIFF library's client procedures see it.
struct TiffMemorySink {
  std::string bytes;
  // May lie past the end of bytes after a seek: a read there gives 0, a write fills the gap.
  std::uint64_t position = 0;
};

tmsize_t TiffSinkRead(thandle_t handle, void* buffer, tmsize_t n) {
  auto* sink = static_cast<TiffMemorySink*>(handle);
  if (n <= 0 || sink->position >= sink->bytes.size()) return 0;
  // Cuts the request to what is left: with 100 bytes held and the position at 90, asking for 20
  // gives 10.
  const std::uint64_t count =
      std::min<std::uint64_t>(static_cast<std::uint64_t>(n), sink->bytes.size() - sink->position);
  std::memcpy(buffer, sink->bytes.data() + sink->position, count);
  sink->position += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t TiffSinkWrite(thandle_t handle, void* buffer, tmsize_t n) {
  auto* sink = static_cast<TiffMemorySink*>(handle);
  if (n < 0) return -1;
  const std::uint64_t end = sink->position + static_cast<std::uint64_t>(n);
  // The string only grows, so a write inside it overwrites in place, as when the library returns
  // to the header to store the directory's offset. With 108 bytes held, 4 bytes written at
  // position 4 leave the size at 108. After a seek past the end, resize fills the gap with zeros.
  if (end > sink->bytes.size()) sink->bytes.resize(end);
  std::memcpy(sink->bytes.data() + sink->position, buffer, static_cast<std::size_t>(n));
  sink->position = end;
  return n;
}

toff_t TiffSinkSeek(thandle_t handle, toff_t offset, int whence) {
  auto* sink = static_cast<TiffMemorySink*>(handle);
  std::uint64_t base = 0;
  // SEEK_SET keeps the base of 0. toff_t is unsigned, so a negative offset arrives as a huge value
  // and the wrapping addition below still steps back: from 100, an offset of -8 gives 92.
  if (whence == SEEK_CUR) base = sink->position;
  else if (whence == SEEK_END) base = sink->bytes.size();
  sink->position = base + offset;
  return sink->position;
}

// Closing the TIFF handle leaves the sink or the FILE alone, because its owner still needs it:
// EncodeTiff takes the string afterwards and WriteTiffStream flushes the file.
int TiffSinkClose(thandle_t) { return 0; }
toff_t TiffSinkSize(thandle_t handle) { return static_cast<TiffMemorySink*>(handle)->bytes.size(); }
// Returning 0 says that the data cannot be mapped, so the library keeps to the read procedure.
int TiffSinkNoMap(thandle_t, void**, toff_t*) { return 0; }
void TiffSinkNoUnmap(thandle_t, void*, toff_t) {}
// Returning 1 marks the message as handled, which keeps it from the library's global handlers.
// Failures therefore reach the callers through return values alone.
int TiffSinkQuietHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// The same procedures over an open file, so that pixels go to the disk without a copy.
tmsize_t TiffFileRead(thandle_t handle, void* buffer, tmsize_t n) {
  return n <= 0 ? 0 : static_cast<tmsize_t>(std::fread(buffer, 1, static_cast<std::size_t>(n), static_cast<std::FILE*>(handle)));
}
tmsize_t TiffFileWrite(thandle_t handle, void* buffer, tmsize_t n) {
  if (n < 0) return -1;
  // A short write counts as a failure, so a count below n is never handed on as progress.
  return std::fwrite(buffer, 1, static_cast<std::size_t>(n), static_cast<std::FILE*>(handle)) ==
                 static_cast<std::size_t>(n)
             ? n
             : -1;
}
toff_t TiffFileSeek(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<std::FILE*>(handle);
  if (fseeko(file, static_cast<off_t>(offset), whence) != 0) return static_cast<toff_t>(-1);
  return static_cast<toff_t>(ftello(file));
}
toff_t TiffFileSize(thandle_t handle) {
  auto* file = static_cast<std::FILE*>(handle);
  // Measuring moves the file position to the end, so the old one is kept and restored; otherwise
  // the library's next write would land in the wrong place.
  const off_t here = ftello(file);
  fseeko(file, 0, SEEK_END);
  const off_t end = ftello(file);
  fseeko(file, here, SEEK_SET);
  return static_cast<toff_t>(end);
}

// Writes the one-strip file through the TIFF handle; false when a write fails.
bool WriteTiffThrough(TIFF* tif, TiffImageType kind, long width, long height, const void* pixels,
                      const platform::RGBColor* colours, long colourCount);

}  // namespace

namespace {

bool TiffSizeAccepted(TiffImageType kind, long width, long height, const void* pixels) {
  const int bytesPerPixel = TiffBytesPerPixel(kind);
  if (bytesPerPixel == 0 || width <= 0 || height <= 0 || pixels == nullptr ||
      width > std::numeric_limits<std::uint32_t>::max() ||
      height > std::numeric_limits<std::uint32_t>::max())
    return false;
  // Computed in 64 bits, where eight bytes per pixel at the largest width and height can still
  // wrap.
  const std::uint64_t stripBytes =
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * bytesPerPixel;
  // Dividing back exposes a wrapped product: 1000 × 500 RGB pixels make 1,500,000 bytes, and / 500
  // / 3 gives 1000 again. The second test keeps the strip within classic TIFF's 32-bit byte
  // counts, so 65536 × 65536 grey bytes, exactly 2^32, are refused.
  return stripBytes / static_cast<std::uint64_t>(height) / bytesPerPixel == static_cast<std::uint64_t>(width) &&
         stripBytes < (std::uint64_t{1} << 32);
}

TIFF* OpenTiffForWriting(thandle_t handle, bool toFile) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) return nullptr;
  // The handlers belong to this one handle, so TIFF use elsewhere in the process keeps its own
  // reporting.
  TIFFOpenOptionsSetErrorHandlerExtR(options, TiffSinkQuietHandler, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, TiffSinkQuietHandler, nullptr);
  TIFF* tif = toFile ? TIFFClientOpenExt("file", "w", handle, TiffFileRead, TiffFileWrite, TiffFileSeek,
                                         TiffSinkClose, TiffFileSize, TiffSinkNoMap, TiffSinkNoUnmap, options)
                     : TIFFClientOpenExt("memory", "w", handle, TiffSinkRead, TiffSinkWrite, TiffSinkSeek,
                                         TiffSinkClose, TiffSinkSize, TiffSinkNoMap, TiffSinkNoUnmap, options);
  // The options are needed only during the open call, so they are freed whether or not it
  // succeeded.
  TIFFOpenOptionsFree(options);
  return tif;
}

}  // namespace

// The size test relies on the 0 for an unknown kind, and the strip length on the rest. Each value
// must equal bits / 8 × samples as WriteTiffThrough sets them: complex is 32 / 8 × 2 = 8.
int TiffBytesPerPixel(TiffImageType kind) {
  switch (kind) {
    case TiffImageType::kGrey8:
    case TiffImageType::kPalette8: return 1;
    case TiffImageType::kGrey16: return 2;
    case TiffImageType::kRGB8: return 3;
    case TiffImageType::kFloat32: return 4;
    case TiffImageType::kComplex32: return 8;
  }
  return 0;
}

std::optional<std::string> EncodeTiff(TiffImageType kind, long width, long height,
                                      const void* pixels, const platform::RGBColor* colours,
                                      long colourCount) {
  if (!TiffSizeAccepted(kind, width, height, pixels)) return std::nullopt;
  TiffMemorySink sink;
  // Room for the pixels and 2048 bytes more spares the string from regrowing and copying a large
  // image. A palette's colour map takes 3 × 256 × 2 = 1536 of them.
  sink.bytes.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                         static_cast<std::size_t>(TiffBytesPerPixel(kind)) + 2048);
  TIFF* tif = OpenTiffForWriting(&sink, false);
  if (tif == nullptr) return std::nullopt;
  if (!WriteTiffThrough(tif, kind, width, height, pixels, colours, colourCount)) return std::nullopt;
  // The handle is already closed here, so nothing refers to the sink and its bytes can be moved
  // out.
  return std::move(sink.bytes);
}

bool WriteTiffStream(std::FILE* file, TiffImageType kind, long width, long height, const void* pixels,
                     const platform::RGBColor* colours, long colourCount) {
  if (file == nullptr || !TiffSizeAccepted(kind, width, height, pixels)) return false;
  TIFF* tif = OpenTiffForWriting(file, true);
  if (tif == nullptr) return false;
  // fwrite may only have filled the stream's buffer, so a full disk can first show up in the
  // flush.
  return WriteTiffThrough(tif, kind, width, height, pixels, colours, colourCount) && std::fflush(file) == 0;
}

namespace {

bool WriteTiffThrough(TIFF* tif, TiffImageType kind, long width, long height, const void* pixels,
                      const platform::RGBColor* colours, long colourCount) {
  const std::uint64_t stripBytes = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) *
                                   static_cast<std::uint64_t>(TiffBytesPerPixel(kind));
  // These defaults describe 8-bit grey; each case below changes only what differs.
  std::uint16_t bits = 8, photometric = PHOTOMETRIC_MINISBLACK, samples = 1;
  std::uint16_t format = SAMPLEFORMAT_UINT;
  switch (kind) {
    case TiffImageType::kGrey8: break;
    case TiffImageType::kGrey16: bits = 16; break;
    case TiffImageType::kPalette8: photometric = PHOTOMETRIC_PALETTE; break;
    case TiffImageType::kRGB8: photometric = PHOTOMETRIC_RGB; samples = 3; break;
    case TiffImageType::kFloat32: bits = 32; format = SAMPLEFORMAT_IEEEFP; break;
    case TiffImageType::kComplex32:
      bits = 32; format = SAMPLEFORMAT_IEEEFP; samples = 2; break;
  }
  // The chain stops at the first tag refused. Rows per strip equals the height, which makes the
  // whole image strip 0. Bits per sample must be set before the colour map, whose length the
  // library derives from it.
  bool ok = TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0) &&
            TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width)) &&
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height)) &&
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits) &&
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE) &&
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric) &&
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples) &&
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(height)) &&
            TIFFSetField(tif, TIFFTAG_XRESOLUTION, 72.0) &&
            TIFFSetField(tif, TIFFTAG_YRESOLUTION, 72.0) &&
            TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  // Unsigned integer is the format TIFF assumes when the tag is absent, so only the float kinds
  // write it.
  if (ok && format != SAMPLEFORMAT_UINT) ok = TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, format);
  if (ok && kind == TiffImageType::kPalette8) {
    // The library reads 2^8 = 256 entries from each array whatever colourCount says, so all are
    // allocated and start at 0. With 16 colours given, entries 16 to 255 stay black.
    std::vector<std::uint16_t> red(256, 0), green(256, 0), blue(256, 0);
    const long n = colours == nullptr ? 0 : std::clamp<long>(colourCount, 0, 256);
    for (long i = 0; i < n; ++i) {
      red[static_cast<std::size_t>(i)] = colours[i].red;
      green[static_cast<std::size_t>(i)] = colours[i].green;
      blue[static_cast<std::size_t>(i)] = colours[i].blue;
    }
    ok = TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
  }
  // The bytes are in the file's own (the processor's) order, so the library writes them as
  // they are and never changes the caller's buffer.
  if (ok)
    ok = TIFFWriteEncodedStrip(tif, 0, const_cast<void*>(pixels),
                               static_cast<tmsize_t>(stripBytes)) ==
         static_cast<tmsize_t>(stripBytes);
  // Written explicitly because TIFFClose returns nothing, so a directory that failed there would
  // go unnoticed.
  if (ok) ok = TIFFWriteDirectory(tif) == 1;
  // Reached on success and failure alike; the callers must not use tif after this routine.
  TIFFClose(tif);
  return ok;
}

}  // namespace

bool WriteTiffFile(const std::filesystem::path& path, TiffImageType kind, long width, long height,
                   const void* pixels, const platform::RGBColor* colours, long colourCount) {
  // Tested before the replacement file is opened, so refused input creates no file.
  if (!TiffSizeAccepted(kind, width, height, pixels)) {
    PutMessage("Unable to write the Tiff File " + path.string());
    return false;
  }
  std::string why;
  std::FILE* file = platform::OpenReplacementFile(path, "w+b", &why);
  if (file != nullptr) {
    // Cleared so that a value found after the write does not stem from an earlier call.
    errno = 0;
    const bool written = WriteTiffStream(file, kind, width, height, pixels, colours, colourCount);
    // Called after a failed write too, with written false, so the replacement file is always
    // handed back. The file must not be used afterwards; below, only its pointer is compared with
    // null.
    if (platform::CommitReplacementFile(file, written, path, &why)) return true;
  }
  PutMessage((file != nullptr ? "Unable to write " : "Unable to open ") + path.string() + ": " + why);
  return false;
}
