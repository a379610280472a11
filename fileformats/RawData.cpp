/*
 * Turns raw and EBN pixel bytes into images, and image values back into raw bytes. Loading works
 * in layers: a decoder that takes bytes in memory checks the layout and builds the image, a shared
 * file wrapper reads the whole file, calls the decoder and labels the result, and the import
 * functions pass a refusal on to the user. Refusals travel back as values, so the lower layers
 * show no messages. Export first encodes everything in memory and only then writes, so a type that
 * cannot be encoded never reaches the disk.
 */
#include "fileformats/RawData.h"

#include "app/FileSaving.h"
#include "fileformats/FileUtilities.h"

#include "app/UserMessages.h"
#include "image/RawImageFileRecord.h"
#include "image/TImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <vector>

namespace {

// Sets out to exactly n values of T, replacing whatever it held. Floating-point targets take a
// plain cast, while integers go through TruncatedInteger, because casting a float that is out of
// range for the integer type is undefined in C++.
template <typename T>
void AppendRawValues(const float* values, std::size_t n, std::string& out) {
  out.resize(n * sizeof(T));
  for (std::size_t i = 0; i < n; ++i) {
    T v;
    if constexpr (std::is_floating_point_v<T>)
      v = static_cast<T>(values[i]);
    else
      v = TruncatedInteger<T>(values[i]);
    // The string's buffer need not be aligned for T, so each value is copied in as bytes rather
    // than stored through a T pointer.
    std::memcpy(out.data() + i * sizeof(T), &v, sizeof(T));
  }
}

}  // namespace

// A complex value is handled as two half-width words, so its real and imaginary parts keep their
// places and only the bytes within each are reversed. Halving the width while doubling n leaves
// the total length unchanged: three 16-byte values become six 8-byte words.
void SwapRawValues(void* data, std::size_t n, ImageDataType type) {
  int bytes = BytesPerPixel(type);
  if (IsComplexDataType(type)) {
    bytes /= 2;
    n *= 2;
  }
  if (bytes <= 1) return;
  auto* p = static_cast<std::uint8_t*>(data);
  for (std::size_t i = 0; i < n; ++i, p += bytes) std::reverse(p, p + bytes);
}

TReadOrRefusal<std::unique_ptr<TImage>> LoadRawImage(const std::uint8_t* bytes, std::size_t size, long width, long height,
                                                  ImageDataType type, long headerOffset, bool swap) {
  const TRawImportCheck check = CheckRawImportSize(width, height, headerOffset, type,
                                                   static_cast<std::int64_t>(size));
  // This has to come before the count and the start pointer are worked out: the sign casts, the
  // product and the step past the header all rely on dimensions and an offset that fit the data.
  if (check.fault != RawImportFault::kNone) return TReadOrRefusal<std::unique_ptr<TImage>>::Refused(check.message);
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const std::uint8_t* start = bytes + headerOffset;
  std::vector<std::uint8_t> swapped;
  // The caller's bytes are const, so reversal works on a private copy of just the pixel range.
  // That copy is declared outside the block because start still points into it when the image is
  // constructed.
  if (swap) {
    swapped.assign(start, start + count * static_cast<std::size_t>(RawImportElementBytes(type)));
    SwapRawValues(swapped.data(), count, type);
    start = swapped.data();
  }
  return {std::make_unique<TImage>(width, height, start, 90.0f, type), {}};
}

namespace {

// The image of a file read whole by `read`, named after the file and marked as raw data of the
// source; "Failed to open the file" when it cannot be read.
template <typename Read>
TReadOrRefusal<std::unique_ptr<TImage>> LoadWholeImageFile(const std::filesystem::path& path, SourceFileFormat source,
                                                        Read read) {
  const auto bytes = ReadFileContent(path);
  if (!bytes) return TReadOrRefusal<std::unique_ptr<TImage>>::Refused("Failed to open the file");
  TReadOrRefusal<std::unique_ptr<TImage>> loaded =
      read(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
  // A refused read carries no image, so the labels are skipped and the decoder's own reason is
  // returned unchanged.
  if (TImage* image = loaded.value.get()) {
    const std::string name = path.filename().string();
    image->SetName(name);
    image->SetInfo("Image: " + name + "\nWidth=" + std::to_string(image->mData->mWidth) +
                   "\nHeight=" + std::to_string(image->mData->mHeight));
    image->mFileFormat = 2;
    image->mSourceFormat = source;
  }
  return loaded;
}

}  // namespace

TReadOrRefusal<std::unique_ptr<TImage>> LoadRawImageFile(const std::filesystem::path& path, long width, long height,
                                                      ImageDataType type, long headerOffset, bool swap) {
  // Capturing by reference is sound here because the wrapper calls the lambda before it returns,
  // while the parameters are still alive.
  return LoadWholeImageFile(path, SourceFileFormat::kRaw, [&](const std::uint8_t* bytes, std::size_t size) {
    return LoadRawImage(bytes, size, width, height, type, headerOffset, swap);
  });
}

TReadOrRefusal<std::unique_ptr<TImage>> LoadRawImageFile(const std::filesystem::path& path,
                                                      const RawImageFileRecord& record) {
  auto loaded =
      LoadRawImageFile(path, record.width, record.height, record.dataType, record.headerOffset, record.swapBytes);
  // The loader builds every image with 90 degrees; the record's cell angle replaces that
  // afterwards, and only when there is an image to put it on.
  if (loaded.value) loaded.value->mGamma = record.angle;
  return loaded;
}

std::unique_ptr<TImage> ImportRawImageFile(const std::filesystem::path& path, long width, long height,
                                           ImageDataType type, long headerOffset, bool swap) {
  return TellRefusal(LoadRawImageFile(path, width, height, type, headerOffset, swap));
}

TReadOrRefusal<std::unique_ptr<TImage>> LoadEBNImage(const std::uint8_t* bytes, std::size_t size) {
  using TRead = TReadOrRefusal<std::unique_ptr<TImage>>;
  // Builds a little-endian 32-bit value from its highest byte down, so the result does not depend
  // on the processor: bytes 00 02 00 00 give 512. It does no bounds check; the 14-byte minimum
  // below covers the last field, which occupies bytes 10 to 13.
  const auto field = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | bytes[at + static_cast<std::size_t>(i)];
    return v;
  };
  if (bytes == nullptr || size < 14)
    return TRead::Refused("File does not contain sufficient data. Is this really a .ebn file?");
  const std::uint64_t width = field(2) & 0xFFFFu;
  const std::uint64_t height = field(6) & 0xFFFFu;
  const std::uint64_t offset = field(10);
  // The 64-bit type matters: two sides of 65535 need 8,589,672,450 bytes, which would not fit in
  // 32 bits.
  const std::uint64_t data = width * height * 2;
  if (width == 0 || height == 0 || size < data)
    return TRead::Refused("File does not contain sufficient data. Is this really a .ebn file?");
  if (size < offset)
    return TRead::Refused("Specified Data offset is past the end of the file. Is this really a .ebn file?");
  // The sum cannot wrap, since the offset is below 2^32 and the data size below 2^34. For example,
  // 512 × 256 pixels at offset 100 need 262,144 + 100 = 262,244 bytes; one byte fewer is refused.
  if (size < offset + data)
    return TRead::Refused("Requested to read past the end of the file. Is this really a .ebn file?");
  // The pixels are little-endian whatever the processor.
  std::vector<std::uint16_t> pixels(width * height);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<std::uint16_t>(bytes[offset + 2 * i] | (bytes[offset + 2 * i + 1] << 8));
  return {std::make_unique<TImage>(static_cast<long>(width), static_cast<long>(height), pixels.data(), 90.0f,
                                   ImageDataType::kUnsigned16),
          {}};
}

TReadOrRefusal<std::unique_ptr<TImage>> LoadEBNFile(const std::filesystem::path& path) {
  return LoadWholeImageFile(path, SourceFileFormat::kEBN, LoadEBNImage);
}

std::unique_ptr<TImage> ImportEBNFile(const std::filesystem::path& path) { return TellRefusal(LoadEBNFile(path)); }

std::optional<std::string> EncodeRawImage(const TImage& image, ImageDataType type, bool swap) {
  const float* values = image.Pixels();
  // Counts single floats, not pixels, so a complex image contributes two per pixel. That is why
  // the complex types below can share the plain float and double conversions.
  const auto n = static_cast<std::size_t>(image.mData->FloatCount());
  std::string out;
  switch (type) {
    case ImageDataType::kSigned8: AppendRawValues<std::int8_t>(values, n, out); break;
    case ImageDataType::kUnsigned8: AppendRawValues<std::uint8_t>(values, n, out); break;
    case ImageDataType::kSigned16: AppendRawValues<std::int16_t>(values, n, out); break;
    case ImageDataType::kUnsigned16: AppendRawValues<std::uint16_t>(values, n, out); break;
    case ImageDataType::kSigned32: AppendRawValues<std::int32_t>(values, n, out); break;
    case ImageDataType::kUnsigned32: AppendRawValues<std::uint32_t>(values, n, out); break;
    case ImageDataType::kFloat32:
    case ImageDataType::kComplex32: AppendRawValues<float>(values, n, out); break;
    case ImageDataType::kFloat64:
    case ImageDataType::kComplex64: AppendRawValues<double>(values, n, out); break;
    default: return std::nullopt;
  }
  // The word width is recovered from the encoded length, and the test on n avoids dividing by zero
  // for an empty image. Ten complex pixels written as kComplex32 give n = 20 and 80 bytes, hence a
  // width of 4, so each part is reversed separately.
  if (swap && n > 0) {
    const std::size_t width = out.size() / n;
    for (std::size_t i = 0; i < n; ++i)
      std::reverse(out.begin() + static_cast<std::ptrdiff_t>(i * width),
                   out.begin() + static_cast<std::ptrdiff_t>((i + 1) * width));
  }
  return out;
}

bool ExportRawImage(const TImage& image, const std::filesystem::path& path, ImageDataType type,
                    bool swap) {
  const std::optional<std::string> bytes = EncodeRawImage(image, type, swap);
  // An unknown type ends here, before the destination is touched. An empty string is still a valid
  // encoding; only a missing value means refusal.
  if (!bytes) {
    PutMessage("Unknown export format");
    return false;
  }
  return SaveWholeFile(path, *bytes, "Unable to create " + path.string());
}
