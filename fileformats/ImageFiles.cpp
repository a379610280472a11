#include "fileformats/ImageFiles.h"

#include "app/UserMessages.h"
#include "fileformats/RawData.h"
#include "fileformats/TiffReader.h"
#include "fileformats/TiffWriter.h"
#include "image/ImageServices.h"
#include "image/TImage.h"
#include "platform/FileReplace.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

std::string ImageFileExtension(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

bool ImageFileExtensionIs(const std::filesystem::path& path, std::string_view ext) {
  const std::string own = ImageFileExtension(path);
  const std::size_t n = std::min<std::size_t>(4, ext.size());
  if (own.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(own[i])) !=
        std::tolower(static_cast<unsigned char>(ext[i])))
      return false;
  return true;
}

ImageReaderKind ChooseImageReader(const std::filesystem::path& path,
                                  platform::FourCharCode fileType, platform::FourCharCode creator) {
  if (fileType == platform::FourChar("PICT")) return ImageReaderKind::kPict;
  if (fileType == platform::FourChar("TIFF") || ImageFileExtensionIs(path, ".tif"))
    return ImageReaderKind::kTiff;
  if (creator == platform::FourChar("GCCD") || ImageFileExtensionIs(path, ".dm3") ||
      ImageFileExtensionIs(path, ".dm4") || ImageFileExtensionIs(path, ".dm2"))
    return ImageReaderKind::kDigitalMicrograph;
  if (ImageFileExtensionIs(path, ".ebn")) return ImageReaderKind::kEBN;
  if (ImageFileExtensionIs(path, ".mrc")) return ImageReaderKind::kMRC;
  if (ImageFileExtensionIs(path, ".ser")) return ImageReaderKind::kSER;
  return ImageReaderKind::kRaw;
}

namespace {

// Names the image after the file and, when `format` rewrites the file in full, ties it there.
void TieImageToFile(TImage& image, const std::filesystem::path& path, int format, int source) {
  image.SetFilePath(path);
  image.mSourceFormat = source;
  image.mFileFormat = format != 0 ? format : static_cast<int>(PrintFileType::kRawBinary);
  image.mHasFile = format != 0;
  image.mModified = false;
}

TImage* OpenTiffImage(const std::filesystem::path& path) {
  WriteStatus("Trying to Read Tiff Image");
  std::vector<int> rewritable;
  auto pages = ReadTiffFilePages(path, &rewritable);
  if (pages.empty()) {
    WriteStatus("Reading TIFF File Failed");
    return nullptr;
  }
  // A file of several pages is not rewritten from one of them.
  const int format = pages.size() == 1 ? rewritable.front() : 0;
  TImage* image = pages.front().release();
  TieImageToFile(*image, path, format, 1);
  WriteStatus("Success Reading TIFF File");
  return image;
}

TImage* OpenRawImage(const std::filesystem::path& path, const RawLayoutAsker& askRawLayout) {
  WriteStatus("Trying to Read Image with Unknown Format ");
  RawImageFileRecord record;
  record.name = path.stem().string();
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    PutMessage("Failed to open the file");
    return nullptr;
  }
  record.fileSize = static_cast<std::int32_t>(std::min<std::uintmax_t>(size, INT32_MAX));
  if (!askRawLayout) return nullptr;
  const std::optional<RawImageFileRecord> layout = askRawLayout(record);
  if (!layout) return nullptr;
  auto image = ImportRawImageFile(path, *layout);
  if (!image) return nullptr;
  TieImageToFile(*image, path, 0, 0);
  WriteStatus("Success Reading Unknown Image Format ");
  return image.release();
}

}  // namespace

TImage* ReadImageFromFile(const std::filesystem::path& path, const RawLayoutAsker& askRawLayout,
                          platform::FourCharCode fileType, platform::FourCharCode creator) {
  switch (ChooseImageReader(path, fileType, creator)) {
    case ImageReaderKind::kPict:
      PutMessage("PICT files not supported as Image type");
      return nullptr;
    case ImageReaderKind::kTiff:
      return OpenTiffImage(path);
    case ImageReaderKind::kEBN: {
      WriteStatus("Trying to Read EBN Format Image");
      auto image = ImportEBNFile(path);
      if (!image) {
        WriteStatus("Failed Reading EBN Image");
        return nullptr;
      }
      TieImageToFile(*image, path, 0, 3);
      WriteStatus("Success Reading EBN Image");
      return image.release();
    }
    case ImageReaderKind::kDigitalMicrograph:
      PutMessage("Digital Micrograph files cannot be read yet");
      return nullptr;
    case ImageReaderKind::kMRC:
      PutMessage("MRC files cannot be read yet");
      return nullptr;
    case ImageReaderKind::kSER:
      PutMessage("SER files cannot be read yet");
      return nullptr;
    case ImageReaderKind::kRaw:
      return OpenRawImage(path, askRawLayout);
  }
  return nullptr;
}

namespace {

// The values as whole numbers of [0, top], or nothing when one is not.
template <typename T>
std::optional<std::vector<T>> WholeValuesInRange(const TImage& image, double top) {
  const float* p = image.Pixels();
  const auto n = static_cast<std::size_t>(image.mData->mCount);
  std::vector<T> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double v = p[i];
    if (!(v >= 0 && v <= top) || v != std::floor(v)) return std::nullopt;
    out[i] = static_cast<T>(v);
  }
  return out;
}

}  // namespace

std::optional<std::string> EncodeImageFile(const TImage& image, PrintFileType format) {
  const long w = image.mData->mWidth, h = image.mData->mHeight;
  const bool complex = image.mData->mIsComplex;
  switch (format) {
    case PrintFileType::kRawBinary:
      return EncodeRawImage(image, complex ? ImageDataType::kComplex32 : ImageDataType::kFloat32,
                            false);
    case PrintFileType::kTiffFloat:
      return EncodeTiff(complex ? TiffImageType::kComplex32 : TiffImageType::kFloat32, w, h,
                        image.Pixels());
    case PrintFileType::kTiff8:
    case PrintFileType::kTiff16: {
      const bool eight = format == PrintFileType::kTiff8;
      if (!complex) {
        if (eight) {
          if (auto v = WholeValuesInRange<std::uint8_t>(image, 255))
            return EncodeTiff(TiffImageType::kGrey8, w, h, v->data());
        } else if (auto v = WholeValuesInRange<std::uint16_t>(image, 65535)) {
          return EncodeTiff(TiffImageType::kGrey16, w, h, v->data());
        }
      }
      PutMessage(std::string("The image's values do not fit ") + (eight ? "8" : "16") +
                 "-bit TIFF unscaled: save it as Floating Point TIFF");
      return std::nullopt;
    }
    default:
      PutMessage("Images cannot be saved in this format yet");
      return std::nullopt;
  }
}

bool WriteImageFile(const TImage& image, const std::filesystem::path& path, PrintFileType format) {
  const std::optional<std::string> bytes = EncodeImageFile(image, format);
  if (!bytes) return false;
  if (!platform::ReplaceFileContents(path, *bytes)) {
    PutMessage("Unable to open " + path.filename().string());
    return false;
  }
  return true;
}

bool SaveImageFile(TImage& image, bool asNewFile, const ImageSaveAsker& ask) {
  if (!asNewFile && image.mHasFile && !image.mFilePath.empty()) {
    return WriteImageFile(image, image.mFilePath, static_cast<PrintFileType>(image.mFileFormat));
  }
  if (!ask) return false;
  const std::optional<TImageSaveChoice> choice = ask(image);
  if (!choice) return false;
  return WriteImageFile(image, choice->path, choice->format);
}

void InstallImageFileSaving(ImageSaveAsker ask) {
  TImageSinks sinks = InstallImageSinks({});
  sinks.saveImage = [ask = std::move(ask)](TImage* image, bool asNewFile) {
    return image != nullptr && SaveImageFile(*image, asNewFile, ask);
  };
  sinks.writeImageFile = [](const TImage& image, const std::filesystem::path& path, std::int32_t format) {
    return WriteImageFile(image, path, static_cast<PrintFileType>(format));
  };
  InstallImageSinks(std::move(sinks));
}
