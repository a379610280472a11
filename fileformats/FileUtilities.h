#pragma once
// Small helpers the file readers and writers share: the parts of a path, a whole file in memory,
// text lines read at a moving cursor, a byte string found in a buffer, and byte-order reversal of
// single values and of pixel data by element type.
//
// The path parts look at the file's name only: a "." in a folder's name is never an extension,
// and paths are kept as given (nothing in them is escaped or converted).

#include "image/ImageTypes.h"
#include "platform/WholeFile.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

// The text of the file name from its last "." to the end, the "." included ("" when the file
// name has none; a lone "." for "file."). "/data/a.b/file" has none.
std::string FileNameExtension(std::string_view path);
// The text after the last "/"; the whole path when it has none ("" for "/data/run/").
std::string FileName(std::string_view path);
// FileName without its extension: "/data/run/image.tif" gives "image", ".hidden" gives "".
std::string FileBaseName(std::string_view path);
// The path without its last "/" and what follows; the whole path when it has no "/".
std::string FileBasePath(std::string_view path);

// The whole file; nothing when it cannot be opened or not read in full.
std::optional<std::string> ReadFileContent(const std::filesystem::path& path);
// The same for a file of a kind whose largest legal content is known: a larger file is refused
// from its size before it is read, with `tooLarge` set to the message that says so ("The file
// <name> is too large to be <kind> (<size> bytes)"); any other refusal leaves it empty.
std::optional<std::string> ReadFileContent(const std::filesystem::path& path, const platform::TFileKind& kind,
                                           std::string& tooLarge);

// The next non-empty line of the NUL-terminated text at `cursor`: leading blanks, line feeds and
// carriage returns are skipped (tabs are kept), the line ends at a line feed or carriage return
// (consumed) or at the NUL (not consumed). At most `length` − 1 characters are copied; a longer
// line is continued by the next call, with nothing lost. False at the end of the text, with
// `line` untouched. `length` below 2 is taken as 2.
bool ReadLine(std::string& line, std::size_t length, const char*& cursor);

// The first occurrence of `text` (not empty) in [start, end), overlapping partial matches and a
// match that ends exactly at `end` included; null when there is none.
const std::uint8_t* FindStringInStream(const std::uint8_t* start, std::string_view text,
                                       const std::uint8_t* end);

// Reverses the n bytes at p (any n).
void ByteSwap(void* p, std::size_t n);
std::uint16_t ByteSwapShort(std::uint16_t value);
std::uint32_t ByteSwapLong(std::uint32_t value);
// The float whose four bytes are those of `bits` reversed.
float ByteSwapFloat(std::uint32_t bits);
// Reverses each word of `count` pixels of the type in place: 2-byte words for the 16-bit
// types, 4-byte for the 32-bit types, floats and packed RGB, 8-byte for doubles, two words per
// pixel for the complex types 9 and 10. One-byte types, type 12 and unknown types are left.
void SwapBytes(void* data, long count, ImageDataType type);

// v truncated toward zero and clamped to the range of T; NaN gives 0. (Compared as doubles, so
// that 64-bit limits, which round up to a power of two, never overflow.)
template <typename T>
T TruncatedInteger(double v) {
  if (std::isnan(v)) return T{0};
  if (v <= static_cast<double>(std::numeric_limits<T>::lowest())) return std::numeric_limits<T>::lowest();
  if (v >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(std::trunc(v));
}
