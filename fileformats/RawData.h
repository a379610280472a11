#pragma once
// Raw pixel files (a header of known length, then width × height values of one ImageDataType,
// row after row, in the file's byte order), EBN files (unsigned 16-bit pixels after a small
// little-endian header) and raw export. Every reader checks the layout against the bytes it has
// before it converts anything: a file too short for its layout is refused, with the reason, and
// gives no image.

#include "image/ImageTypes.h"
#include "platform/TReadOrRefusal.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class TImage;
struct RawImageFileRecord;

// Reverses the bytes of each of n values of the type in place: pairs of complex types count as
// two values (so type 9 reverses 2n 4-byte words). Types of one byte, and unknown ones, are left.
void SwapRawValues(void* data, std::size_t n, ImageDataType type);

// width × height values of the type at headerOffset in the bytes, reversed first when swap is
// set; none, with the layout check's refusal, when the bytes do not hold them.
TReadOrRefusal<std::unique_ptr<TImage>> LoadRawImage(const std::uint8_t* bytes, std::size_t size, long width, long height,
                                                  ImageDataType type, long headerOffset, bool swap);
// The same from a file, the image named after the file (its name with extension) and its info
// text giving the name and size. "Failed to open the file" when it cannot be read.
TReadOrRefusal<std::unique_ptr<TImage>> LoadRawImageFile(const std::filesystem::path& path, long width, long height,
                                                      ImageDataType type, long headerOffset, bool swap);
// As the raw-import dialog left the record: sizes, header offset, cell angle, type and swap.
TReadOrRefusal<std::unique_ptr<TImage>> LoadRawImageFile(const std::filesystem::path& path,
                                                      const RawImageFileRecord& record);
// LoadRawImageFile with its refusal told to the user.
std::unique_ptr<TImage> ImportRawImageFile(const std::filesystem::path& path, long width, long height,
                                           ImageDataType type, long headerOffset, bool swap);

// An EBN file held in memory. Its width and height are the low 16 bits (unsigned) of their
// fields and must not be 0; the data offset and the pixels must lie within the bytes.
TReadOrRefusal<std::unique_ptr<TImage>> LoadEBNImage(const std::uint8_t* bytes, std::size_t size);
// The same from a file; the image is named after the file (with extension), its source EBN.
TReadOrRefusal<std::unique_ptr<TImage>> LoadEBNFile(const std::filesystem::path& path);
// LoadEBNFile with its refusal told to the user.
std::unique_ptr<TImage> ImportEBNFile(const std::filesystem::path& path);

// The image's values (real and imaginary parts in turn for a complex image), each converted to
// the type — integers truncated toward zero and clamped to the type's range, NaN as 0 — in the
// processor's byte order or reversed. Nothing for types outside 1 to 10.
std::optional<std::string> EncodeRawImage(const TImage& image, ImageDataType type, bool swap);
// EncodeRawImage written through a temporary file that replaces the file only once complete.
// Unknown types are refused; a failure keeps any old file and says "Unable to create %s".
bool ExportRawImage(const TImage& image, const std::filesystem::path& path, ImageDataType type,
                    bool swap);
