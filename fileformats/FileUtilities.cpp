/*
 * Splits paths at the last "/" and the last ".", walks text and byte buffers, and reverses byte
 * order. Base name and extension are cut from the same name at the same dot, so joined they give
 * the file name back. No state is kept between calls: the position in a text lives in the caller's
 * cursor. Whole-file reads and pixel swaps are passed on to the platform and raw-data code.
 */
#include "fileformats/FileUtilities.h"

#include "fileformats/RawData.h"
#include "platform/WholeFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

std::string_view NameOfPath(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string FileNameExtension(std::string_view path) {
  const std::string_view name = NameOfPath(path);
  const auto dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

std::string FileName(std::string_view path) { return std::string(NameOfPath(path)); }

std::string FileBaseName(std::string_view path) {
  const std::string_view name = NameOfPath(path);
  // Without a dot rfind gives npos, the largest size, so min keeps the whole name.
  return std::string(name.substr(0, std::min(name.size(), name.rfind('.'))));
}

std::string FileBasePath(std::string_view path) {
  const auto slash = path.rfind('/');
  // "/file" gives "", while "file" gives "file", so the result is not always a folder.
  return std::string(slash == std::string_view::npos ? path : path.substr(0, slash));
}

std::optional<std::string> ReadFileContent(const std::filesystem::path& path) {
  return platform::ReadWholeFile(path);
}

std::optional<std::string> ReadFileContent(const std::filesystem::path& path, const platform::TFileKind& kind,
                                           std::string& tooLarge) {
  return platform::ReadWholeFileOfKind(path, kind, nullptr, &tooLarge);
}

bool ReadLine(std::string& line, std::size_t length, const char*& cursor) {
  // A length of 1 would copy nothing and leave the cursor in place, so a caller's loop would never
  // end.
  length = std::max<std::size_t>(length, 2);
  while (*cursor == ' ' || *cursor == '\n' || *cursor == '\r') ++cursor;
  if (*cursor == '\0') return false;
  line.clear();
  while (*cursor != '\0' && *cursor != '\n' && *cursor != '\r' && line.size() < length - 1)
    line.push_back(*cursor++);
  // Takes one character only; the line feed of a CR LF pair is skipped by the next call.
  if (*cursor == '\n' || *cursor == '\r') ++cursor;
  return true;
}

const std::uint8_t* FindStringInStream(const std::uint8_t* start, std::string_view text,
                                       const std::uint8_t* end) {
  // The order test comes before the cast, which would turn a negative difference into a huge size.
  if (text.empty() || start == nullptr || end <= start ||
      static_cast<std::size_t>(end - start) < text.size())
    return nullptr;
  const auto* first = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::uint8_t* found = std::search(start, end, first, first + text.size());
  return found == end ? nullptr : found;
}

void ByteSwap(void* p, std::size_t n) {
  auto* b = static_cast<std::uint8_t*>(p);
  std::reverse(b, b + n);
}

std::uint16_t ByteSwapShort(std::uint16_t value) {
  return static_cast<std::uint16_t>((value >> 8) | (value << 8));
}

std::uint32_t ByteSwapLong(std::uint32_t value) {
  return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

float ByteSwapFloat(std::uint32_t bits) {
  // Swapped as an integer, then copied bit for bit: 0x0000803F becomes 0x3F800000, which is 1.0f.
  const std::uint32_t swapped = ByteSwapLong(bits);
  float f;
  std::memcpy(&f, &swapped, sizeof f);
  return f;
}

void SwapBytes(void* data, long count, ImageDataType type) {
  if (count <= 0 || data == nullptr || type == ImageDataType::kComplexSigned16) return;
  SwapRawValues(data, static_cast<std::size_t>(count), type);
}
