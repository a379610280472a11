/*
 * Opens image files of several formats into an image, a stack or a volume, and encodes images back
 * into text, raw, TIFF, MAL or MRC files. Opening picks a reader from type, creator and extension,
 * lets it fill a TOpenedImageFile, and marks the images with path, source and save format. Those
 * marks drive saving: mHasFile, mFilePath and mFileFormat decide whether Save rewrites the file or
 * asks for a new one. Saving turns the pixels into a byte string, on a working copy when encoding
 * would change them, and then writes it. Refusals travel back as text beside the result, while a
 * cancelled question leaves both empty.
 */
#include "fileformats/ImageFiles.h"

#include "app/FileSaving.h"
#include "app/UserMessages.h"
#include "fileformats/DMFile.h"
#include "fileformats/FileUtilities.h"
#include "fileformats/OldDMFile.h"
#include "fileformats/RawData.h"
#include "fileformats/SerFile.h"
#include "fileformats/TiffReader.h"
#include "fileformats/TiffWriter.h"
#include "image/ImageServices.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "image/TImageStack.h"
#include "image/TMRCFileHeader.h"
#include "image/TSectionImage.h"
#include "platform/WholeFile.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

#include <unistd.h>
#include <utility>

PrintFileType gPrintFileType = PrintFileType::kText;
// Read by DoSaveAs and DoFile, and just for raw binary: that format is written as bare floats with
// no header, so the name is the one place where width and height survive.
bool gAppendImageSize = false;

std::string ImageFileExtension(const std::filesystem::path& path) {
  return FileNameExtension(path.string());
}

// Compares without regard to case, over at most the first four characters of `ext`. The file's own
// extension may be longer, so ".TIFF" passes for ".tif"; a shorter one, or none, fails.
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

// The order of the tests is the priority. A file of type PICT is refused as PICT even when named
// ".tif", and a TIFF type or name wins over the GCCD creator, so a TIFF written by that creator
// goes to the TIFF reader. What matches nothing falls to the raw reader, which needs a layout from
// the user.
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

// The special members are defaulted here, where TImage, TImageStack and TImage3D are complete
// types; a unique_ptr needs that to delete what it owns.
TOpenedImageFile::TOpenedImageFile() = default;
TOpenedImageFile::~TOpenedImageFile() = default;
TOpenedImageFile::TOpenedImageFile(TOpenedImageFile&&) noexcept = default;
TOpenedImageFile& TOpenedImageFile::operator=(TOpenedImageFile&&) noexcept = default;

// Gives the image to show first, still owned by this object: it dies with it, so a caller who
// wants to keep it must copy it or take `image` itself. Null when nothing was opened, and possibly
// null for a file-backed stack without a current image.
TImage* TOpenedImageFile::Image() const {
  if (image) return image.get();
  // A file-backed stack's current image is already read: it is not read again.
  if (stack && stack->mFileBacked) return stack->mCurrentImage;
  // An empty stack is passed over, so GetImage is not asked for a position that does not exist.
  if (stack && stack->ImageCount() > 0) return stack->GetImage(stack->mCurrentPosition);
  if (volume) return volume->Section();
  return nullptr;
}

namespace {

// Names the image after the file and, when `format` rewrites the file in full, ties it there.
void TieImageToFile(TImage& image, const std::filesystem::path& path, int format, SourceFileFormat source) {
  // `format` 0 means not tied: the image still carries the path, but mHasFile is false and
  // SaveImageFile then asks for a file instead of overwriting this one. Any other value must be a
  // PrintFileType, since SaveImageFile casts mFileFormat back to that type and writes with it.
  image.SetFilePath(path);
  image.mSourceFormat = source;
  image.mFileFormat = format != 0 ? format : static_cast<int>(PrintFileType::kRawBinary);
  image.mHasFile = format != 0;
  image.mModified = false;
}

// An image one row high is shown as a graph. mIsComplex must be settled before this runs, because
// it picks the kind of graph.
void SetOneRowDisplayKind(TImage& image) {
  if (image.mData->mHeight == 1)
    image.SetDisplayType(image.mIsComplex ? ImageDisplayMode::kComplexGraphDisplay
                                          : ImageDisplayMode::kLineGraphDisplay);
}

// The images of a file of several, each marked as read from the file (not tied: Save of one
// image never rewrites the whole file).
void MarkStackImages(TImageStack& stack, const std::filesystem::path& path, SourceFileFormat source) {
  // The path goes to the stack and to its images, as an image may later be saved alone. mHasFile
  // stays false for them: writing one image to the shared path would replace the whole stack on
  // disk.
  stack.SetFilePath(path);
  auto mark = [&](TImage* image) {
    if (image == nullptr) return;
    image->mFilePath = path.string();
    image->mSourceFormat = source;
    image->mFileFormat = static_cast<int>(PrintFileType::kRawBinary);
    image->mHasFile = false;
    image->mModified = false;
  };
  // Walking a file-backed stack with GetImage would read the images from disk one after another,
  // so the marks go on the loaded one alone.
  if (stack.mFileBacked) {
    mark(stack.mCurrentImage);  // the others are read when asked for
    return;
  }
  for (std::int32_t i = 0; i < stack.ImageCount(); ++i) mark(stack.GetImage(i));
}

// One page becomes a plain image, several become a stack. Success is judged by whether there are
// pages, and the reader's refusal is passed on only when there are none.
void OpenTiff(const std::filesystem::path& path, TReadOrRefusal<TOpenedImageFile>& read) {
  TOpenedImageFile& out = read.value;
  WriteStatus("Trying to Read Tiff Image");
  TReadOrRefusal<TTiffPages> tiff = LoadTiffFile(path);
  TTiffPages& pages = tiff.value;
  if (pages.pages.empty()) {
    read.refusal = std::move(tiff.refusal);
    WriteStatus("Reading TIFF File Failed");
    return;
  }
  if (pages.pages.size() == 1) {
    out.image = std::move(pages.pages.front());
    // `rewritable` runs parallel to `pages`, so its front belongs to the single page: the format
    // that Save can rewrite this file in, or 0 when the image must not be tied to it.
    TieImageToFile(*out.image, path, pages.rewritable.front(), SourceFileFormat::kTiff);
  } else {
    auto stack = std::make_unique<TImageStack>();
    // A page that the stack will not take ends the opening. The local unique_ptr then drops the
    // stack with the pages added so far, and `out` stays empty, so no half-filled stack reaches
    // the caller.
    for (auto& page : pages.pages)
      if (!stack->AddImage(std::move(page))) {
        WriteStatus("Reading TIFF File Failed");
        return;
      }
    MarkStackImages(*stack, path, SourceFileFormat::kTiff);
    out.stack = std::move(stack);
  }
  WriteStatus("Success Reading TIFF File");
}

// Nothing in the file tells its layout, so the user is asked, with the name and size to help. The
// answer replaces the record whole: LoadRawImageFile gets what came back, not what was sent.
void OpenRaw(const std::filesystem::path& path, const RawLayoutAsker& askRawLayout,
             TReadOrRefusal<TOpenedImageFile>& read) {
  TOpenedImageFile& out = read.value;
  WriteStatus("Trying to Read Image with Unknown Format ");
  RawImageFileRecord record;
  record.name = path.stem().string();
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  // The error_code form of file_size reports failure here instead of throwing, and its result
  // means nothing until `ec` has been checked.
  if (ec) {
    read.refusal = "Failed to open the file";
    return;
  }
  // The record holds the size in 32 bits, so it is capped before the cast: a file of 3,000,000,000
  // bytes is given as 2,147,483,647 and not as a negative number.
  record.fileSize = static_cast<std::int32_t>(std::min<std::uintmax_t>(size, INT32_MAX));
  // With nobody to ask, or a cancelled question, the function ends with no image and no refusal,
  // which callers can tell from a failed read.
  if (!askRawLayout) return;
  const std::optional<RawImageFileRecord> layout = askRawLayout(record);
  if (!layout) return;
  TReadOrRefusal<std::unique_ptr<TImage>> raw = LoadRawImageFile(path, *layout);
  // The refusal is moved before the image is tested, so that it is kept on the early return below.
  read.refusal = std::move(raw.refusal);
  std::unique_ptr<TImage> image = std::move(raw.value);
  if (!image) return;
  TieImageToFile(*image, path, 0, SourceFileFormat::kRaw);
  out.image = std::move(image);
  WriteStatus("Success Reading Unknown Image Format ");
}

// A reader's single image or stack, its images named after the file and marked as raw data of
// the source (save format 2: Save asks for a file).
void TakeContents(TImageFileContents&& contents, const std::filesystem::path& path, SourceFileFormat source,
                  TOpenedImageFile& out) {
  // The further images get their one-row display kind here, because LoadImageFile sets it for
  // `out.image` alone. Ownership passes to `out`, and the file order is kept.
  for (auto& other : contents.others) {
    TieImageToFile(*other, path, 0, source);
    SetOneRowDisplayKind(*other);
    out.others.push_back(std::move(other));
  }
  if (contents.stack) {
    MarkStackImages(*contents.stack, path, source);
    out.stack = std::move(contents.stack);
  } else if (contents.image) {
    TieImageToFile(*contents.image, path, 0, source);
    out.image = std::move(contents.image);
  }
}

void OpenDigitalMicrograph(const std::filesystem::path& path, platform::FourCharCode fileType,
                           platform::FourCharCode creator, const TImageOpenQuestions& ask,
                           TReadOrRefusal<TOpenedImageFile>& opened) {
  using platform::FourChar;
  TOpenedImageFile& out = opened.value;
  WriteStatus("Trying to Read Digital Micrograph Image");
  // A DATA file holds no layout this reader could use and goes the raw way, layout question
  // included. This test comes before the version search, so a ".dm3" name does not override it;
  // the image is then marked as raw, not as Digital Micrograph.
  if (fileType == FourChar("DATA")) {
    OpenRaw(path, ask.askRawLayout, opened);
    if (out.image) WriteStatus("Success Reading DM File");
    return;
  }
  // The version from the file type, else from the extension.
  int version = 0;
  // The first match wins, as later entries are looked at only while `version` is 0. Type GSHN on a
  // file named "x.dm3" therefore gives version 2, not 3. A file that came here by creator alone,
  // with neither a known type nor a known extension, is refused.
  constexpr std::pair<platform::FourCharCode, int> kTypeVersions[] = {{FourChar("GSHN"), 2}, {FourChar("GTGI"), 3}};
  constexpr std::pair<const char*, int> kExtensionVersions[] = {{".dm4", 4}, {".dm3", 3}, {".dm2", 2}};
  for (const auto& [type, number] : kTypeVersions)
    if (version == 0 && fileType == type) version = number;
  for (const auto& [extension, number] : kExtensionVersions)
    if (version == 0 && ImageFileExtensionIs(path, extension)) version = number;
  if (version == 0) {
    WriteStatus("Failed Reading DM File");
    opened.refusal = "Don't know how to read this Digital Micrograph Format";
    return;
  }
  TReadOrRefusal<TImageFileContents> read;
  // Version 2 has a reader of its own that gives at most one image. Both branches fill the same
  // `read`, so the checks and marking below serve either; `out.focal` is set for versions 3 and 4
  // only.
  if (version == 2) {
    TReadOrRefusal<std::unique_ptr<TImage>> old = LoadOldGatanFile(path, 2, creator == FourChar("GCCD"));
    read.value.image = std::move(old.value);
    read.refusal = std::move(old.refusal);
  } else {
    TReadOrRefusal<TDMReadResult> dm = LoadDMFile(path, version);
    out.focal = dm.value.focal;
    read.value = std::move(dm.value.contents);
    read.refusal = std::move(dm.refusal);
  }
  TImageFileContents& contents = read.value;
  // Empty looks at the image and the stack, not at `others`, so further images alone do not count
  // as a file that was read.
  if (contents.Empty()) {
    opened.refusal = std::move(read.refusal);
    WriteStatus("Failed Reading DM File");
    return;
  }
  TakeContents(std::move(contents), path, SourceFileFormat::kDigitalMicrograph, out);
  WriteStatus("Success Reading DM File");
}

// The STEM question on a stack or volume of STEM detector data: true when the viewer took it or
// the user cancelled (nothing more to show).
template <typename Holder>
bool HandOverSTEMData(Holder& holder, bool isStack, const TImageOpenQuestions& ask,
                      TOpenedImageFile& out) {
  // Without both callbacks the data are treated as ordinary, since there would be no viewer to
  // give them to.
  if (!ask.askSTEM || !ask.openSTEMViewer) return false;
  switch (ask.askSTEM()) {
    case STEMAnswer::kOrdinary:
      return false;
    case STEMAnswer::kViewer:
      WriteStatus("Success Reading MRC Image");
      // The holder is either a stack or a volume, and the viewer callback takes one of each. `if
      // constexpr` compiles just the call that fits the type; the other would not convert.
      if constexpr (std::is_same_v<Holder, std::unique_ptr<TImageStack>>)
        ask.openSTEMViewer(std::move(holder), nullptr);
      else
        ask.openSTEMViewer(nullptr, std::move(holder));
      out.viewerOpened = true;
      (void)isStack;
      return true;
    case STEMAnswer::kCancel:
      break;
  }
  // Cancelling frees the data but also returns true, so the caller stops in both cases.
  // `viewerOpened`, still unset by this function, tells a cancel from a hand-over. After true the
  // caller must not touch the holder, which has been moved from or reset.
  holder.reset();
  return true;
}

void OpenMRC(const std::filesystem::path& path, const TImageOpenQuestions& ask,
             TReadOrRefusal<TOpenedImageFile>& opened) {
  TOpenedImageFile& out = opened.value;
  WriteStatus("Trying to Read MRC Image");
  TMRCFileHeader header;
  // Load answers with text, and an empty string means success. The header is read first to refuse
  // a bad file early and to learn nz before asking anything.
  opened.refusal = header.Load(path);
  if (!opened.refusal.empty()) {
    WriteStatus("Failed Reading MRC Image");
    return;
  }
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  MRCLayout layout = MRCLayout::kStack;
  // The question comes up only when there is a choice: more than one section, a known size, and a
  // file no larger than the limit for file-backed stacks. Otherwise the default stands, so a
  // larger file opens as a stack without asking.
  if (header.nz > 1 && !ec && size <= TImageStack::kFileBackedThreshold && ask.askMRCLayout) {
    const auto answer = ask.askMRCLayout();
    // No answer means cancelled. The refusal is still empty from the successful Load, so no error
    // is reported.
    if (!answer) {
      WriteStatus("Canceled Reading MRC Image");
      return;
    }
    layout = *answer;
  }
  if (layout == MRCLayout::kVolume) {
    TReadOrRefusal<std::unique_ptr<TImage3D>> read = TImage3D::LoadMRC(path);
    std::unique_ptr<TImage3D> volume = std::move(read.value);
    if (!volume) {
      opened.refusal = std::move(read.refusal);
      WriteStatus("Failed Reading MRC Image");
      return;
    }
    // The hand-over comes before the volume is put in `out`: when it returns true the volume is
    // gone, and `out` must not hold it.
    if (volume->mImageKind == 8 && HandOverSTEMData(volume, false, ask, out)) return;
    WriteStatus("Success Reading MRC Image");
    // The section is marked through a pointer while the volume still owns it; the volume is moved
    // into `out` after that, and Image() later gives its section.
    if (TImage* section = volume->Section()) {
      section->mFileFormat = static_cast<int>(PrintFileType::kMRC);
      section->mSourceFormat = SourceFileFormat::kMRC;
      section->mModified = false;
    }
    out.volume = std::move(volume);
    return;
  }
  TReadOrRefusal<std::unique_ptr<TImageStack>> read = TImageStack::LoadMRC(path);
  std::unique_ptr<TImageStack> stack = std::move(read.value);
  if (!stack || stack->ImageCount() == 0) {
    opened.refusal = std::move(read.refusal);
    WriteStatus("Failed Reading MRC Image");
    return;
  }
  if (stack->mStackKind == 8 && HandOverSTEMData(stack, true, ask, out)) return;
  WriteStatus("Success Reading MRC Image");
  // The section belongs to the stack, which is freed on return, hence the copy. Tying it to the
  // path is sound because the file holds just this one section, so rewriting it loses no others. A
  // file-backed stack stays a stack even with one section.
  if (stack->ImageCount() == 1 && !stack->mFileBacked) {
    // One section: a plain image, which Save rewrites as MRC in full.
    auto image = std::make_unique<TImage>(*stack->GetImage(0));
    TieImageToFile(*image, path, static_cast<int>(PrintFileType::kMRC), SourceFileFormat::kMRC);
    out.image = std::move(image);
    return;
  }
  MarkStackImages(*stack, path, SourceFileFormat::kMRC);
  // MarkStackImages has just set the raw binary format, so this step must follow it to leave MRC
  // as the format. As there, a file-backed stack has only its current image marked.
  if (stack->mFileBacked) {
    if (stack->mCurrentImage != nullptr) stack->mCurrentImage->mFileFormat = static_cast<int>(PrintFileType::kMRC);
  } else {
    for (std::int32_t i = 0; i < stack->ImageCount(); ++i)
      stack->GetImage(i)->mFileFormat = static_cast<int>(PrintFileType::kMRC);
  }
  out.stack = std::move(stack);
}

}  // namespace

TReadOrRefusal<TOpenedImageFile> LoadImageFile(const std::filesystem::path& path, const TImageOpenQuestions& ask,
                                               platform::FourCharCode fileType, platform::FourCharCode creator) {
  TReadOrRefusal<TOpenedImageFile> opened;
  TOpenedImageFile& out = opened.value;
  // A folder, a named pipe or a device in an image's place, or a file the system will not open
  // (with its reason), gets one clear answer here; each reader refuses them as well. A missing
  // file is left to the reader's own message.
  std::string why;
  // Opened only as a test: the descriptor is closed at once and the readers open the path for
  // themselves. The comparison below depends on the exact words "does not exist" from
  // OpenRegularFile; if they changed, a missing file would be refused here instead of by its
  // reader.
  const int fd = platform::OpenRegularFile(path, &why);
  if (fd >= 0) {
    ::close(fd);
  } else if (why != "does not exist") {
    opened.refusal = "Unable to open the file " + path.string() + ": it " + why;
    return opened;
  }
  // Failures inside the TIFF, Digital Micrograph, MRC and raw functions return here by `break`
  // with `out` empty, so the code after the switch must allow for no image.
  switch (ChooseImageReader(path, fileType, creator)) {
    case ImageReaderKind::kPict: opened.refusal = "PICT files not supported as Image type"; return opened;
    case ImageReaderKind::kTiff: OpenTiff(path, opened); break;
    case ImageReaderKind::kEBN: {
      WriteStatus("Trying to Read EBN Format Image");
      TReadOrRefusal<std::unique_ptr<TImage>> read = LoadEBNFile(path);
      std::unique_ptr<TImage> image = std::move(read.value);
      if (!image) {
        opened.refusal = std::move(read.refusal);
        WriteStatus("Failed Reading EBN Image");
        return opened;
      }
      TieImageToFile(*image, path, 0, SourceFileFormat::kEBN);
      out.image = std::move(image);
      WriteStatus("Success Reading EBN Image");
      break;
    }
    case ImageReaderKind::kDigitalMicrograph: OpenDigitalMicrograph(path, fileType, creator, ask, opened); break;
    case ImageReaderKind::kMRC: OpenMRC(path, ask, opened); break;
    case ImageReaderKind::kSER: {
      WriteStatus("Trying Reading SER Image");
      TReadOrRefusal<TImageFileContents> read = LoadSERFile(path);
      if (read.value.Empty()) {
        opened.refusal = std::move(read.refusal);
        WriteStatus("Failed Reading SER Image");
        return opened;
      }
      TakeContents(std::move(read.value), path, SourceFileFormat::kSER, out);
      break;
    }
    case ImageReaderKind::kRaw: OpenRaw(path, ask.askRawLayout, opened); break;
  }
  // Done once for the formats that give a single image. It has to wait for the readers, since it
  // looks at the finished height and mIsComplex.
  if (out.image) SetOneRowDisplayKind(*out.image);
  return opened;
}

// The same load, with the result passed through TellRefusal, which gives back the opened file
// alone. A caller who wants the refusal text uses LoadImageFile.
TOpenedImageFile OpenImageFile(const std::filesystem::path& path, const TImageOpenQuestions& ask,
                               platform::FourCharCode fileType, platform::FourCharCode creator) {
  return TellRefusal(LoadImageFile(path, ask, fileType, creator));
}

// Gives one image that the caller must delete, or null. Only the raw layout question is passed on,
// so an MRC file of several sections opens as a stack without asking, and STEM data count as
// ordinary.
TImage* ReadImageFromFile(const std::filesystem::path& path, const RawLayoutAsker& askRawLayout,
                          platform::FourCharCode fileType, platform::FourCharCode creator) {
  TImageOpenQuestions ask;
  ask.askRawLayout = askRawLayout;
  TOpenedImageFile opened = OpenImageFile(path, ask, fileType, creator);
  if (opened.image) return opened.image.release();
  // This image belongs to `opened`, which is destroyed on return, so the caller gets a copy. The
  // copy is not tied to the file, because it is just one part of what the file holds.
  const TImage* first = opened.Image();
  if (first == nullptr) return nullptr;
  auto* copy = new TImage(*first);
  copy->SetFilePath(path);
  copy->mSourceFormat = first->mSourceFormat;
  copy->mFileFormat = static_cast<int>(PrintFileType::kRawBinary);
  copy->mHasFile = false;
  copy->mModified = false;
  return copy;
}

// Takes ".dm3" and ".dm4" names only and gives null for others, without opening the file.
std::unique_ptr<TImage> ImportGatanFile(const std::filesystem::path& path) {
  const bool dm3 = ImageFileExtensionIs(path, ".dm3");
  if (!dm3 && !ImageFileExtensionIs(path, ".dm4")) return nullptr;
  TDMReadResult read = ReadDMFile(path, dm3 ? 3 : 4);
  std::unique_ptr<TImage> image = std::move(read.contents.image);
  // A file of several images gives its first. It is copied, as the stack goes away together with
  // `read`.
  if (!image && read.contents.stack && read.contents.stack->ImageCount() > 0)
    image = std::make_unique<TImage>(*read.contents.stack->GetImage(0));
  if (image) {
    image->SetFilePath(path);
    image->mFileFormat = 2;
    image->mSourceFormat = SourceFileFormat::kDigitalMicrograph;
    image->mModified = false;
  }
  return image;
}

std::unique_ptr<TImage> ImportMRCFile(const std::filesystem::path& path) {
  auto stack = TImageStack::ReadMRC(path);
  if (!stack || stack->ImageCount() == 0) return nullptr;
  // For a file-backed stack the image already in memory is used; otherwise the first section.
  // Either is owned by `stack`, so it is copied before the function ends.
  const TImage* first = stack->mFileBacked ? stack->mCurrentImage : stack->GetImage(0);
  if (first == nullptr) return nullptr;
  auto image = std::make_unique<TImage>(*first);
  image->SetFilePath(path);
  const bool single = stack->ImageCount() == 1;
  image->mFileFormat = single ? 2 : 7;
  image->mSourceFormat = single ? SourceFileFormat::kRaw : SourceFileFormat::kMRC;
  image->mModified = false;
  return image;
}

// ---- Saving ----------------------------------------------------------------------------------

std::optional<PrintFileType> PrintFileTypeOf(platform::FourCharCode type,
                                             platform::FourCharCode creator) {
  using platform::FourChar;
  // Type and creator must both match, except where the creator is null and any will do: TF32 is
  // floating-point TIFF from any creator, but TIFF only from GCCD. An unlisted pair gives nothing,
  // so the caller has to choose a format.
  const struct {
    const char* type;
    const char* creator;
    PrintFileType format;
  } pairs[] = {{"TEXT", "ttxt", PrintFileType::kText},  {"BIN ", "QRVS", PrintFileType::kRawBinary},
               {"TIF8", "8BIM", PrintFileType::kTiff8}, {"TF16", "8BIM", PrintFileType::kTiff16},
               {"TIFF", "GCCD", PrintFileType::kTiffFloat}, {"TF32", nullptr, PrintFileType::kTiffFloat},
               {"MAL ", "QRVS", PrintFileType::kMAL},   {"MRC ", "IMOD", PrintFileType::kMRC}};
  for (const auto& p : pairs)
    if (type == FourChar(p.type) && (p.creator == nullptr || creator == FourChar(p.creator)))
      return p.format;
  return std::nullopt;
}

// The size goes at the very end of the path: "scan" for an image 512 wide and 256 high becomes
// "scan_512by256".
std::filesystem::path AppendImageSizeToFileName(const std::filesystem::path& path, const TImage& image) {
  std::filesystem::path named = path;
  named += "_" + std::to_string(image.mData->mWidth) + "by" + std::to_string(image.mData->mHeight);
  return named;
}

std::string PrintFileExtension(PrintFileType format) {
  switch (format) {
    case PrintFileType::kText: return ".txt";
    case PrintFileType::kRawBinary: return ".bin";
    case PrintFileType::kTiff8:
    case PrintFileType::kTiff16:
    case PrintFileType::kTiffFloat: return ".tif";
    case PrintFileType::kMAL: return ".dat";
    case PrintFileType::kMRC: return ".mrc";
  }
  // Reached when a number outside the enum was cast to PrintFileType, as mFileFormat allows.
  // EnforcePrintFileExtension takes the empty string to mean that the name stays as it is.
  return "";
}

namespace {

// Looks anywhere in the name, not just at the end, and ignores case: "A.TIFF" holds ".tif" and so
// keeps its longer extension.
bool NameHolds(const std::string& name, const std::string& ext) {
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  return lower(name).find(lower(ext)) != std::string::npos;
}

// Cuts at the last dot only: "a.b.txt" with ".bin" becomes "a.b.bin", and a name without a dot has
// the extension added.
std::string ReplaceExtension(const std::string& name, const std::string& ext) {
  const auto dot = name.rfind('.');
  return (dot == std::string::npos ? name : name.substr(0, dot)) + ext;
}

}  // namespace

// Changes the name only if the format's extension is not in it: for TIFF, "run.tiff" stays and
// "run.bin" becomes "run.tif". The folder is split off first, so a dot in a folder name is never
// taken for an extension.
std::filesystem::path EnforcePrintFileExtension(const std::filesystem::path& path,
                                                PrintFileType format) {
  std::string name = path.filename().string();
  const std::string ext = PrintFileExtension(format);
  if (format == PrintFileType::kMAL) {
    // A ".mal" name becomes ".dat" as well.
    if (!NameHolds(name, ".dat") || NameHolds(name, ".mal")) name = ReplaceExtension(name, ".dat");
  } else if (!ext.empty() && !NameHolds(name, ext)) {
    name = ReplaceExtension(name, ext);
  }
  return path.parent_path() / name;
}

namespace {

// mCount counts values, not floats: a complex value is two floats side by side, real part first,
// and is measured by its modulus. A NaN is skipped, because the comparison in std::max is then
// false. An image without values gives minus infinity.
float LargestValue(const TImage& image) {
  const float* p = image.Pixels();
  const long n = image.mData->mCount;
  float largest = -std::numeric_limits<float>::infinity();
  for (long i = 0; i < n; ++i) {
    const float v = image.mIsComplex ? std::hypot(p[2 * i], p[2 * i + 1]) : p[i];
    largest = std::max(largest, v);
  }
  return largest;
}

}  // namespace

PrintFileType ProposedSaveFormat(const TImage& image) {
  // Only floating-point TIFF keeps complex values; the integer formats keep a display of them.
  if (image.mIsComplex) return PrintFileType::kTiffFloat;
  // The largest value hints at where the data came from or fit: 250 proposes 8-bit TIFF, 4000
  // proposes 16-bit, and 1.5 proposes floating point, where grey levels would lose the fractions.
  // Negative values are not looked at; this is a proposal and the user may choose otherwise.
  const float m = LargestValue(image);
  if (m > 200 && m < 256) return PrintFileType::kTiff8;
  if (m > 256 && m < 65536) return PrintFileType::kTiff16;
  return PrintFileType::kTiffFloat;
}

namespace {

// A working copy in the real-space layout.
std::unique_ptr<TImage> WorkingCopy(const TImage& image) {
  // The encoders walk the pixels row by row as y * w + x, so a copy in another storage mode is
  // converted before they see it. The source image is left alone.
  auto copy = std::make_unique<TImage>(image);
  if (copy->mData->mStorageMode != kRealSpaceStorage) {
    copy->mData->ConvertToRealSpaceStorage();
  }
  return copy;
}

// The copy's complex data replaced by a real quantity: the image's complex representation, or
// the File command's quantity.
void MakeRealView(TImage& copy, ComplexDisplay view) {
  // A real image is left as it is, so callers need not test first. On a complex one the array is
  // reduced in place and the imaginary half is lost, which is why this works on copies.
  if (!copy.mIsComplex) return;
  TArray& a = *copy.mData;
  switch (view) {
    case ComplexDisplay::kPhase:
      a.Phase(false);
      // A phase can be below -1, where the log(1 + v) of GreyLevels has no value, so the
      // logarithmic display is switched off.
      copy.mLogDisplay = false;
      break;
    case ComplexDisplay::kIntensity: a.Intensity(false); break;
    case ComplexDisplay::kRealPart: a.RealPart(false); break;
    case ComplexDisplay::kImaginaryPart: a.ImaginaryPart(false); break;
    case ComplexDisplay::kModulus:
    default: a.Modulus(false); break;
  }
  // From here the pixels are one float per value. The flag must change with them, as LargestValue,
  // EncodeText and FloatBytes rely on it to decide whether to read pairs. Contrast, limits and
  // statistics described the complex data and are reset as well.
  copy.mIsComplex = false;
  copy.mContrast = 1.0f;
  copy.mBrightness = 0.5f;
  copy.mFixedLimits = false;
  copy.mComplexDisplay = ComplexDisplay::kModulus;
  a.ResetStatistics();
}

// One line per row, with a tab before each number: a row of 1 and 2 gives tab, 1.000000, tab,
// 2.000000. A complex value is put in parentheses with its two parts. %f keeps six decimals, so
// very small values become zero.
std::string EncodeText(const TImage& image) {
  const long w = image.mData->mWidth, h = image.mData->mHeight;
  const float* p = image.Pixels();
  std::string out;
  char cell[96];
  for (long y = 0; y < h; ++y) {
    for (long x = 0; x < w; ++x) {
      const long i = y * w + x;
      if (image.mIsComplex)
        platform::FormatInto(cell, sizeof cell, "(\t%f\t%f)", static_cast<double>(p[2 * i]),
                             static_cast<double>(p[2 * i + 1]));
      else
        platform::FormatInto(cell, sizeof cell, "\t%f", static_cast<double>(p[i]));
      out += cell;
    }
    out += '\n';
  }
  return out;
}

std::string FloatBytes(const TImage& image) {
  // The length doubles for complex data: 3 by 2 complex values are 6 * 2 floats, or 48 bytes. The
  // bytes are copied as they lie in memory, in the machine's own byte order.
  const std::size_t n = static_cast<std::size_t>(image.mData->mCount) * (image.mIsComplex ? 2 : 1);
  return std::string(reinterpret_cast<const char*>(image.Pixels()), n * sizeof(float));
}

// MAL values: factor × v (6000 over the largest value), or scale × v + offset.
std::optional<std::string> EncodeMAL(const TImage& copy, const TImageEncoding& how) {
  double factor = 0, offset = 0;
  if (how.malScaleOffset) {
    factor = how.malScaleOffset->first;
    offset = how.malScaleOffset->second;
  } else {
    const float m = LargestValue(copy);
    // Written as a negation so that NaN fails too. Minus infinity from an empty image and a
    // largest value of zero are refused here, before the division below.
    if (!(m > 0) || !std::isfinite(m)) {
      PutMessage("The image's largest value is not positive: it cannot be saved as a MAL file");
      return std::nullopt;
    }
    // With a largest value of 3 the factor is 2000, so 1.5 is stored as 3000 and the largest as
    // 6000, well inside 16 bits.
    factor = 6000.0 / static_cast<double>(m);
  }
  const std::size_t n = static_cast<std::size_t>(copy.mData->mCount) * (copy.mIsComplex ? 2 : 1);
  std::vector<std::int16_t> values(n);
  const float* p = copy.Pixels();
  // A given scale and offset are worked out in single precision, the automatic factor in double.
  // The results are then cut to 16-bit integers, not rounded.
  for (std::size_t i = 0; i < n; ++i)
    values[i] = TruncatedInteger<std::int16_t>(how.malScaleOffset
                                               ? static_cast<float>(factor) * p[i] + static_cast<float>(offset)
                                               : factor * p[i]);
  return std::string(reinterpret_cast<const char*>(values.data()), n * sizeof(std::int16_t));
}

// The values as whole numbers of [0, top], or nothing when one is not.
template <typename T>
std::optional<std::vector<T>> WholeValuesInRange(const TImage& image, double top) {
  const float* p = image.Pixels();
  const auto n = static_cast<std::size_t>(image.mData->mCount);
  std::vector<T> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double v = p[i];
    // One value that does not fit refuses the whole image: -1, 12.5, or 256 with a top of 255. The
    // negated range test also catches NaN, so the cast below is exact for what gets through.
    if (!(v >= 0 && v <= top) || v != std::floor(v)) return std::nullopt;
    out[i] = static_cast<T>(v);
  }
  return out;
}

// The 256 palette entries of an 8-bit TIFF of an image with a colour table: entries 2k and 2k+1
// both show the colour of lookup-table entry k.
std::vector<platform::RGBColor> TiffPaletteOf(const TImage& image) {
  // The lookup table has 128 steps while the TIFF has 256 grey levels, so a step serves two
  // neighbours: step 5 colours levels 10 and 11. The caller must have checked that there is a
  // colour table, as it is dereferenced here.
  std::vector<platform::RGBColor> entries(256);
  const platform::ColorTable& table = *image.mColorTable;
  for (int k = 0; k < 128; ++k) {
    const auto index = static_cast<std::size_t>(image.mLut[static_cast<std::size_t>(k)]);
    // An index beyond the colour table gives a default RGBColor instead of reading past its end.
    const platform::RGBColor c = index < table.size() ? table[index] : platform::RGBColor{};
    entries[static_cast<std::size_t>(2 * k)] = c;
    entries[static_cast<std::size_t>(2 * k + 1)] = c;
  }
  return entries;
}

// 8- or 16-bit grey levels of a real copy, mapped as the display shows them.
template <typename T>
std::vector<T> GreyLevels(TImage& copy, long levels, bool logStep) {
  // Works in place: the copy's pixels end up as grey levels, not as image values. The logarithm is
  // taken first because the contrast is then computed on what the display shows, and the old
  // contrast and limits belong to the values before it.
  if (logStep && copy.mLogDisplay) {
    float* p = copy.Pixels();
    for (long i = 0; i < copy.mData->mCount; ++i) p[i] = std::log(1.0f + p[i]);
    copy.mData->ResetStatistics();
    copy.mContrast = 1.0f;
    copy.mBrightness = 0.5f;
    copy.mFixedLimits = false;
  }
  // Maps the pixels onto the grey scale up to `levels`, writing over them; the loop below only
  // cuts the results to integers. Calling this twice on the same copy would map levels that are
  // already mapped.
  copy.SetGrayScaleContrast(levels);
  std::vector<T> out(static_cast<std::size_t>(copy.mData->mCount));
  const float* p = copy.Pixels();
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = TruncatedInteger<T>(p[i]);
  return out;
}

// `original` is the image the copy was made of: its lookup table and colours give the palette
// (a copy keeps neither).
std::optional<std::string> EncodeCopy(TImage& copy, PrintFileType format, const TImageEncoding& how,
                                      std::vector<float>* greyLevels, const TImage& original) {
  // May change `copy`, through MakeRealView and GreyLevels, in the cases that EncodingNeedsCopy
  // lists; that function has to follow any change made here. No result means that the user has
  // already been told why.
  const long w = copy.mData->mWidth, h = copy.mData->mHeight;
  switch (format) {
    case PrintFileType::kText:
      return EncodeText(copy);
    case PrintFileType::kRawBinary:
      return FloatBytes(copy);
    case PrintFileType::kMRC: {
      // The header is built from the copy, so it describes the very values that follow it.
      const auto header = TMRCFileHeader(copy).Encode();
      return std::string(reinterpret_cast<const char*>(header.data()), header.size()) + FloatBytes(copy);
    }
    case PrintFileType::kTiffFloat:
      return EncodeTiff(copy.mIsComplex ? TiffImageType::kComplex32 : TiffImageType::kFloat32, w, h,
                        copy.Pixels());
    case PrintFileType::kMAL:
      MakeRealView(copy, copy.mComplexDisplay);
      return EncodeMAL(copy, how);
    case PrintFileType::kTiff8:
    case PrintFileType::kTiff16: {
      const bool eight = format == PrintFileType::kTiff8;
      // With rescaling, values are stretched to grey levels as displayed and any real image fits.
      // Without it, values are stored exactly or not at all: levels 0 to 255 go unchanged into 8
      // bits, but a single 0.5 refuses the file, and so does complex data.
      if (how.rescale) {
        MakeRealView(copy, copy.mComplexDisplay);
        std::optional<std::string> bytes;
        if (eight) {
          const auto levels = GreyLevels<std::uint8_t>(copy, 255, true);
          // The colour table is looked up on the original image, since the copy has none. The
          // pixels are the same grey levels either way; the palette only adds the colours.
          if (original.mColorTable) {
            const auto palette = TiffPaletteOf(original);
            bytes = EncodeTiff(TiffImageType::kPalette8, w, h, levels.data(), palette.data(), 256);
          } else {
            bytes = EncodeTiff(TiffImageType::kGrey8, w, h, levels.data());
          }
          // Hands the stored levels back, so that DoSaveAs can put into the image just what the
          // file holds.
          if (greyLevels) greyLevels->assign(levels.begin(), levels.end());
        } else {
          const auto levels = GreyLevels<std::uint16_t>(copy, 65535, true);
          bytes = EncodeTiff(TiffImageType::kGrey16, w, h, levels.data());
          if (greyLevels) greyLevels->assign(levels.begin(), levels.end());
        }
        return bytes;
      }
      if (!copy.mIsComplex) {
        if (eight) {
          if (auto v = WholeValuesInRange<std::uint8_t>(copy, 255))
            return EncodeTiff(TiffImageType::kGrey8, w, h, v->data());
        } else if (auto v = WholeValuesInRange<std::uint16_t>(copy, 65535)) {
          return EncodeTiff(TiffImageType::kGrey16, w, h, v->data());
        }
      }
      PutMessage(std::string("The image's values do not fit ") + (eight ? "8" : "16") +
                 "-bit TIFF unscaled: save it as Floating Point TIFF");
      return std::nullopt;
    }
  }
  PutMessage("Images cannot be saved in this format");
  return std::nullopt;
}

bool WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  return SaveWholeFile(path, bytes, "Unable to save " + path.filename().string());
}

}  // namespace

namespace {

// Whether encoding changes the values it works on: the image itself is then never touched.
bool EncodingNeedsCopy(const TImage& image, PrintFileType format, const TImageEncoding& how) {
  // EncodeImageFile casts away const when this says false, so a missing case would let an encoding
  // alter the caller's image. The cases are another storage layout, rescaling to grey levels, and
  // reducing complex data for MAL.
  if (image.mData->mStorageMode != kRealSpaceStorage) return true;
  const bool grey = format == PrintFileType::kTiff8 || format == PrintFileType::kTiff16;
  return (grey && how.rescale) || (format == PrintFileType::kMAL && image.mIsComplex);
}

}  // namespace

std::optional<std::string> EncodeImageFile(const TImage& image, PrintFileType format,
                                           const TImageEncoding& how) {
  // Skipping the copy spares the memory of a second image. The cast is allowed only because
  // EncodingNeedsCopy has ruled out the encodings that write to the pixels.
  if (!EncodingNeedsCopy(image, format, how)) {
    // These encodings only read the values.
    return EncodeCopy(const_cast<TImage&>(image), format, how, nullptr, image);
  }
  auto copy = WorkingCopy(image);
  return EncodeCopy(*copy, format, how, nullptr, image);
}

bool WriteImageFile(const TImage& image, const std::filesystem::path& path, PrintFileType format,
                    const TImageEncoding& how) {
  // An image that would need a copy does not come this way: its pixels are not in the row order
  // the file needs, so it goes through EncodeImageFile below.
  if (format == PrintFileType::kTiffFloat && !EncodingNeedsCopy(image, format, how)) {
    // Streamed from the pixels: no copy of a large image is made.
    return WriteTiffFile(path, image.mIsComplex ? TiffImageType::kComplex32 : TiffImageType::kFloat32,
                         image.mData->mWidth, image.mData->mHeight, image.Pixels());
  }
  const std::optional<std::string> bytes = EncodeImageFile(image, format, how);
  return bytes && WriteBytes(path, *bytes);
}

bool DoSaveAs(TImage& image, const std::filesystem::path& given, PrintFileType format,
              bool keepGreyLevels) {
  std::filesystem::path path = format == PrintFileType::kMRC ? MRCFileName(given) : given;
  if (gAppendImageSize && format == PrintFileType::kRawBinary) path = AppendImageSizeToFileName(path, image);
  // Encoding may overwrite pixels, so it gets a copy, and the image itself changes only after the
  // file has been written. A refused format or a failed write leaves it as it was, still marked as
  // modified if it was.
  auto copy = WorkingCopy(image);
  TImageEncoding how;
  how.rescale = true;
  std::vector<float> levels;
  const bool grey = format == PrintFileType::kTiff8 || format == PrintFileType::kTiff16;
  const std::optional<std::string> bytes =
      EncodeCopy(*copy, format, how, keepGreyLevels && grey ? &levels : nullptr, image);
  if (!bytes || !WriteBytes(path, *bytes)) return false;
  // These formats store the floating-point values themselves, so the image can be tied to the new
  // file and a later Save may rewrite it there without asking.
  const bool rewritable = format == PrintFileType::kRawBinary || format == PrintFileType::kTiffFloat ||
                          format == PrintFileType::kMRC;
  // The image takes over the levels now in the file, so what is shown agrees with what was saved.
  // The size test holds when the copy has one real value per pixel, as GreyLevels leaves it. The
  // image is then untied from any file.
  if (keepGreyLevels && grey && levels.size() == static_cast<std::size_t>(copy->mData->mCount)) {
    std::copy(levels.begin(), levels.end(), copy->Pixels());
    copy->mData->ResetStatistics();
    image = *copy;
    image.mHasFile = false;
  } else if (rewritable) {
    image.mFileSpec = path;
    image.mFileFormat = static_cast<int>(format);
    image.mHasFile = true;
  }
  // Comes after the assignment from `copy`, which would otherwise bring the old path and modified
  // mark back.
  image.SetFilePath(path);
  image.mModified = false;
  return true;
}

// Exports without touching the image: its path, format and modified mark stay. Gives the path
// really written, which may differ from `given` by the added size or a changed extension, or
// nothing on failure.
std::optional<std::filesystem::path> DoFile(const TImage& image, const std::filesystem::path& given,
                                            PrintFileType format, const TFileOutputOptions& options) {
  const bool sized = gAppendImageSize && format == PrintFileType::kRawBinary;
  const std::filesystem::path path =
      EnforcePrintFileExtension(sized ? AppendImageSizeToFileName(given, image) : given, format);
  auto copy = WorkingCopy(image);
  TImageEncoding how;
  how.rescale = true;
  // Always set here, so a MAL file from this command uses the user's scale and offset and never
  // the automatic factor of EncodeMAL.
  how.malScaleOffset = std::make_pair(options.malScale, options.malOffset);
  if (copy->mIsComplex) {
    switch (options.quantity) {
      case 0: MakeRealView(*copy, ComplexDisplay::kModulus); break;
      case 1: MakeRealView(*copy, ComplexDisplay::kIntensity); break;
      case 2: {
        MakeRealView(*copy, ComplexDisplay::kPhase);
        // Phases are in radians, so pi / 2 is written as 90. The grey-level TIFFs are left out:
        // they are stretched to their levels anyway, and the unit would not survive.
        if (options.phaseInDegrees && format != PrintFileType::kTiff8 &&
            format != PrintFileType::kTiff16) {
          const double toDegrees = 180.0 / std::numbers::pi;
          float* p = copy->Pixels();
          for (long i = 0; i < copy->mData->mCount; ++i)
            p[i] = static_cast<float>(p[i] * toDegrees);
        }
        break;
      }
      // Another quantity keeps both parts. Text, binary, floating-point TIFF and MRC can hold
      // them; a grey-level TIFF is refused here, before anything is written, and MAL is reduced
      // later in EncodeCopy by the image's own complex display.
      default:
        if (format == PrintFileType::kTiff8 || format == PrintFileType::kTiff16) {
          PutMessage("An 8- or 16-bit TIFF file cannot hold both parts of a complex image: choose "
                     "Floating Point TIFF, MRC, binary or text");
          return std::nullopt;
        }
        break;
    }
  }
  WriteStatus("Writing File:" + path.filename().string() + "...");
  // The File command writes what it was given: no log step.
  copy->mLogDisplay = false;
  const std::optional<std::string> bytes = EncodeCopy(*copy, format, how, nullptr, image);
  if (!bytes || !WriteBytes(path, *bytes)) return std::nullopt;
  return path;
}

// Rewrites without asking only when the image is tied to a file, which Open does just for files it
// can rewrite in full. Otherwise the user chooses, and a cancel or a missing asker returns false
// with the image unchanged.
bool SaveImageFile(TImage& image, bool asNewFile, const ImageSaveAsker& ask) {
  if (!asNewFile && image.mHasFile && !image.mFilePath.empty()) {
    const auto format = static_cast<PrintFileType>(image.mFileFormat);
    if (!WriteImageFile(image, image.mFilePath, format)) return false;
    // Cleared only after the write has succeeded, so a failed save still counts as unsaved
    // changes.
    image.mModified = false;
    return true;
  }
  if (!ask) return false;
  const std::optional<TImageSaveChoice> choice = ask(image, asNewFile);
  if (!choice) return false;
  return DoSaveAs(image, choice->path, choice->format);
}

void InstallImageFileSaving(ImageSaveAsker ask) {
  // Installing an empty set gives back the hooks in force, so the two saving hooks can be replaced
  // while the others are kept. Until the last line puts the set back, no hooks are installed;
  // leaving before it would lose them.
  TImageHooks sinks = InstallImageHooks({});
  // The lambda owns `ask`, so it stays valid after this function returns. A null image counts as
  // not saved.
  sinks.saveImage = [ask = std::move(ask)](TImage* image, bool asNewFile) {
    return image != nullptr && SaveImageFile(*image, asNewFile, ask);
  };
  sinks.writeImageFile = [](const TImage& image, const std::filesystem::path& path, std::int32_t format) {
    // As Save As writes: 8- and 16-bit TIFF take the values rescaled to their grey levels.
    TImageEncoding how;
    how.rescale = true;
    return WriteImageFile(image, path, static_cast<PrintFileType>(format), how);
  };
  InstallImageHooks(std::move(sinks));
}
