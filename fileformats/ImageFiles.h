#pragma once
// Opening an image file by its type and extension, and writing an image in a save format. An
// opened image is tied to its file (Save rewrites it) only when a save format rewrites what the
// file held in full; otherwise Save acts as Save As. Writes go through a temporary file that
// replaces the old file only once complete, so a failed save keeps the old file; the image is
// tied, renamed and marked saved only after a complete write.

#include "fileformats/TFocalSeriesValues.h"
#include "image/RawImageFileRecord.h"
#include "platform/Geometry.h"
#include "platform/TReadOrRefusal.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TImage;
class TImage3D;
class TImageStack;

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

enum class MRCLayout { kStack = 1, kVolume = 2 };
enum class STEMAnswer { kViewer = 1, kOrdinary = 2, kCancel = 0 };

// The questions opening may ask; an unset one takes its default (raw files are then not read,
// MRC files open as stacks, STEM data opens as ordinary images).
struct TImageOpenQuestions {
  RawLayoutAsker askRawLayout;
  // The layout of an MRC file of several sections; nothing when cancelled.
  std::function<std::optional<MRCLayout>()> askMRCLayout;
  // Whether STEM detector data opens in the STEM viewer.
  std::function<STEMAnswer()> askSTEM;
  // Opens the STEM viewer on the stack or the volume (one of them is set) and takes it.
  std::function<void(std::unique_ptr<TImageStack>, std::unique_ptr<TImage3D>)> openSTEMViewer;
};

// What opening a file gives: one image, or the stack or volume of a file of several images (the
// first image or the section image is then `Image()`), or nothing when the STEM viewer took
// the data, the user cancelled or the reader refused the file.
struct TOpenedImageFile {
  // Made and destroyed where the volume's class is known.
  TOpenedImageFile();
  ~TOpenedImageFile();
  TOpenedImageFile(TOpenedImageFile&&) noexcept;
  TOpenedImageFile& operator=(TOpenedImageFile&&) noexcept;

  std::unique_ptr<TImage> image;
  std::unique_ptr<TImageStack> stack;
  std::unique_ptr<TImage3D> volume;
  // Single images the file holds besides, in file order, each shown in a window of its own.
  std::vector<std::unique_ptr<TImage>> others;
  bool viewerOpened = false;
  // What the file says of its focal series (File ▸ Open Image keeps it for the reconstructions).
  TFocalSeriesValues focal;
  TImage* Image() const;
};

// Opens the file with the reader its type and extension choose, with the status lines of each
// reader. The image is named after the file; it is tied to the file only when its save format
// rewrites the file in full. One-row images get the graph display kinds (4 real, 7 complex). A
// refusal is left to the caller to tell or pass on (a script's error); there is none when the
// user cancelled.
TReadOrRefusal<TOpenedImageFile> LoadImageFile(const std::filesystem::path& path, const TImageOpenQuestions& ask,
                                               platform::FourCharCode fileType = 0, platform::FourCharCode creator = 0);
// LoadImageFile with its refusal told to the user, once.
TOpenedImageFile OpenImageFile(const std::filesystem::path& path, const TImageOpenQuestions& ask,
                               platform::FourCharCode fileType = 0,
                               platform::FourCharCode creator = 0);
// OpenImageFile for callers that take one image: a stack or volume gives a copy of its first
// image (untied). Null when there is no image.
TImage* ReadImageFromFile(const std::filesystem::path& path, const RawLayoutAsker& askRawLayout,
                          platform::FourCharCode fileType = 0, platform::FourCharCode creator = 0);

// A DigitalMicrograph file by its extension: ".dm3" through the DM3 reader, ".dm4" through the
// DM4 reader (so /data/run.dm3files/a.dm4 is read as DM4); save format 2, source 2. Null
// without a message for other names.
std::unique_ptr<TImage> ImportGatanFile(const std::filesystem::path& path);

// The single image of an MRC file of one section (save format 2, source 0), or image 0 of its
// stack (save format 7, source 4) for files of several; null when the file is refused.
std::unique_ptr<TImage> ImportMRCFile(const std::filesystem::path& path);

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
// The format of the last save that named one by type and creator (text at start).
extern PrintFileType gPrintFileType;
// The format of a (type, creator) pair of the save panels: ('TEXT','ttxt'), ('BIN ','QRVS'),
// ('TIF8','8BIM'), ('TF16','8BIM'), ('TIFF','GCCD') or ('TF32', any), ('MAL ','QRVS'),
// ('MRC ','IMOD'); nothing for other pairs.
std::optional<PrintFileType> PrintFileTypeOf(platform::FourCharCode type,
                                             platform::FourCharCode creator);
// When set, raw binary files get the image size in their names (AppendImageSizeToFileName).
extern bool gAppendImageSize;
// The name with "_<width>by<height>" of the image's data appended, after any extension.
std::filesystem::path AppendImageSizeToFileName(const std::filesystem::path& path, const TImage& image);
// The extension the File command gives a format (".txt", ".bin", ".tif", ".dat", ".mrc").
std::string PrintFileExtension(PrintFileType format);
// The file name with the format's extension: kept when the name holds it anywhere (in any
// case), else replacing the part from the last "." (appended without one). MAL names end ".dat".
std::filesystem::path EnforcePrintFileExtension(const std::filesystem::path& path,
                                                PrintFileType format);
// The format Save As proposes: floating-point TIFF for complex values (the one format that keeps
// them); else 8-bit TIFF when the largest value lies strictly between 200 and 256, 16-bit
// between 256 and 65536, float TIFF otherwise.
PrintFileType ProposedSaveFormat(const TImage& image);

// How an image is encoded.
struct TImageEncoding {
  // 8- and 16-bit TIFF: map the values as the display shows them to 0..255 or 0..65535 (with the
  // log step when the image shows logarithms) rather than write whole values unscaled.
  bool rescale = false;
  // MAL: value = factor × v truncated to 16 bits, factor 6000 / largest value; with
  // `malScaleOffset`, value = scale × v + offset.
  std::optional<std::pair<float, float>> malScaleOffset;
};
// The image's bytes in the format. The image itself is never changed: conversions work on a copy
// in the real-space layout. Complex images keep both parts in text, raw, float TIFF and MRC; 8-
// and 16-bit TIFF and MAL write the image's complex representation. Integer values are truncated
// toward zero and clamped to their range (NaN gives 0). Nothing, after a message, when the
// format cannot hold the image (8- or 16-bit TIFF unscaled with values not whole or out of range,
// MAL with no positive largest value) or the format is unknown.
std::optional<std::string> EncodeImageFile(const TImage& image, PrintFileType format,
                                           const TImageEncoding& how = {});
// EncodeImageFile written to the file through a replacement file; false, after a message, with
// any old file untouched, when it could not be written.
bool WriteImageFile(const TImage& image, const std::filesystem::path& path, PrintFileType format,
                    const TImageEncoding& how = {});

// Save As into a file: written with the values rescaled for 8- and 16-bit TIFF; MRC names get
// ".mrc". Only after a complete write is the image named after the file, marked saved and, for
// the formats Save rewrites in full (raw binary, float TIFF, MRC), tied to it. With keepGreyLevels
// an 8- or 16-bit TIFF save leaves the image holding the grey levels written, untied.
bool DoSaveAs(TImage& image, const std::filesystem::path& path, PrintFileType format,
              bool keepGreyLevels = false);

// The complex-output options of the File command.
struct TFileOutputOptions {
  int quantity = 1;             // complex images: 0 modulus, 1 intensity, 2 phase, 3 both parts
  bool phaseInDegrees = false;  // phase in degrees (else radians)
  float malScale = 5000.0f;     // MAL values: scale × v + offset
  float malOffset = 0.0f;
};
// The File command: writes the image at the path with the format's extension enforced; a complex
// image is first turned into the quantity of the options (both parts only in the formats that hold
// them: text, raw binary, float TIFF, MRC and MAL). Never ties, renames or marks the image. The
// file written; nothing after a message.
std::optional<std::filesystem::path> DoFile(const TImage& image, const std::filesystem::path& path,
                                            PrintFileType format, const TFileOutputOptions& options);

// Where Save As writes: the file and its format; nothing when the user cancels.
struct TImageSaveChoice {
  std::filesystem::path path;
  PrintFileType format = PrintFileType::kTiffFloat;
};
// Asks where to save: `saveAs` for Save As, false for the plain Save of an image tied to no file.
using ImageSaveAsker = std::function<std::optional<TImageSaveChoice>(const TImage&, bool saveAs)>;

// Save (asNewFile false): rewrites the tied file in its format when the image is tied; otherwise,
// and always for Save As, asks for a file and saves it as DoSaveAs does. True only when a file
// was written in full.
bool SaveImageFile(TImage& image, bool asNewFile, const ImageSaveAsker& ask);
// Installs SaveImageFile as the images' writer (TImage::Save and SaveAs reach it).
void InstallImageFileSaving(ImageSaveAsker ask);
