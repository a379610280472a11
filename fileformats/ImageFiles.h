#pragma once
// Opening an image file by its type and extension, and writing an image in a save format. An
// opened image is tied to its file (Save rewrites it) only when a save format rewrites what the
// file held in full; otherwise Save acts as Save As. Writes go through a temporary file that
// replaces the old file only once complete, so a failed save keeps the old file.

#include "image/RawImageFileRecord.h"
#include "platform/Geometry.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class TImage;

// The extension of the file's name: from its last "." to the end ("" when the name has none; a
// "." in a folder's name does not count).
std::string ImageFileExtension(const std::filesystem::path& path);
// True when the extension matches `ext` (".tif") over its first four characters, in any case:
// ".tif" matches .tif, .TIFF and .tifx.
bool ImageFileExtensionIs(const std::filesystem::path& path, std::string_view ext);

enum class ImageReaderKind { kPict, kTiff, kDigitalMicrograph, kEBN, kMRC, kSER, kRaw };
// The first rule that matches: type 'PICT'; type 'TIFF' or ".tif"; creator 'GCCD' or ".dm3",
// ".dm4", ".dm2"; ".ebn"; ".mrc"; ".ser"; anything else is raw data.
ImageReaderKind ChooseImageReader(const std::filesystem::path& path,
                                  platform::FourCharCode fileType = 0,
                                  platform::FourCharCode creator = 0);

// Asks the layout of a raw file (the raw-import dialog); nothing when the user cancels.
using RawLayoutAsker = std::function<std::optional<RawImageFileRecord>(const RawImageFileRecord&)>;

// Opens the file with the reader its type and extension choose, with the status lines of each
// reader. The image is named after the file; it is tied to the file only when its save format
// rewrites the file in full. Null when there is no image (the reader has said why).
TImage* ReadImageFromFile(const std::filesystem::path& path, const RawLayoutAsker& askRawLayout,
                          platform::FourCharCode fileType = 0, platform::FourCharCode creator = 0);

// Save formats (an image's mFileFormat).
enum class PrintFileType : std::int32_t {
  kText = 1,
  kRawBinary = 2,
  kTiff8 = 3,
  kTiff16 = 4,
  kTiffFloat = 5,
  kMAL = 6,
  kMRC = 7,
};

// The image's bytes in the format: raw binary (its floats, real and imaginary parts in turn),
// 8- and 16-bit TIFF (values written unscaled; refused with a message when a value is not whole
// or out of range, or the image is complex), float TIFF (complex as two float samples). The
// image itself is never changed. Other formats are refused with a message.
std::optional<std::string> EncodeImageFile(const TImage& image, PrintFileType format);
// EncodeImageFile written to the file through a replacement file; false, after a message, with
// any old file untouched, when it could not be written.
bool WriteImageFile(const TImage& image, const std::filesystem::path& path, PrintFileType format);

// Where Save As writes: the file and its format; nothing when the user cancels.
struct TImageSaveChoice {
  std::filesystem::path path;
  PrintFileType format = PrintFileType::kTiffFloat;
};
using ImageSaveAsker = std::function<std::optional<TImageSaveChoice>(const TImage&)>;

// Save (asNewFile false): rewrites the tied file in its format when the image is tied; otherwise,
// and always for Save As, asks for a file and writes it without tying the image to it. True only
// when a file was written in full.
bool SaveImageFile(TImage& image, bool asNewFile, const ImageSaveAsker& ask);
// Installs SaveImageFile as the images' writer (TImage::Save and SaveAs reach it).
void InstallImageFileSaving(ImageSaveAsker ask);
