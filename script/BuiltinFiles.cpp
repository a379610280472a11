// Image files and the script working folder: reading images, volumes and stacks by name,
// writing them in the save formats and as raw data, and the working folder's built-ins.
#include "script/BuiltinFiles.h"

#include "app/UserMessages.h"
#include "crystal/CifStructureReader.h"
#include "crystal/StructureFileReaders.h"
#include "crystal/TCrystal.h"
#include "fileformats/ImageFiles.h"
#include "fileformats/RawData.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "image/TImageStack.h"
#include "image/TSectionImage.h"
#include "script/ScriptErrors.h"
#include "script/ScriptRun.h"
#include "script/TBuiltinCall.h"
#include "platform/FilePaths.h"
#include "platform/FileReplace.h"
#include "platform/FormatText.h"

#include <cmath>
#include <strings.h>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <system_error>

namespace qrvs::script {

namespace fs = std::filesystem;

// The script folder is looked up afresh on each call, so relative names follow the latest
// setdirectory. Callers resolve every relative name through here, which keeps reading, writing and
// cd in agreement about the base folder.
fs::path ResolvingFolder() {
  if (!ScriptWorkingFolder().empty()) return ScriptWorkingFolder();
  std::error_code ec;
  // The error_code overload does not throw. If the process directory cannot be determined, the
  // result is an empty path.
  return fs::current_path(ec);
}

namespace {

// A file that is there but cannot be reached (a loop of links, a folder that may not be read).
std::string Unreachable(const fs::path& path, const std::error_code& error) {
  return "The file " + path.string() + " cannot be opened: " + platform::FileErrorReason(error.value());
}

}  // namespace

// Finds an existing file for reading. A name with a slash is resolved as a path, and a bare name
// is looked up directly in the working folder. The two cases fail with different texts, and
// hasFolder tells the caller which one applied. An empty name counts as bare and would yield the
// working folder itself, so the callers here refuse empty names first.
fs::path ScriptFileOfName(const std::string& name, bool& hasFolder) {
  std::error_code ec;
  hasFolder = name.find('/') != std::string::npos;
  const fs::path working = ResolvingFolder();
  if (hasFolder) {
    const fs::path path = platform::ResolvePath(name, working);
    // A slash was found, so name has at least one character and back() is valid. A trailing slash
    // names a folder, which is refused even when that folder exists.
    if (!fs::is_directory(path.parent_path(), ec) || name.back() == '/') ThrowScriptText("Failed to set path to the file");
    // For a file that is simply absent, exists() returns false and leaves ec clear. ec is set only
    // when the status could not be determined, and that separates "does not exist" from "cannot be
    // opened".
    if (!fs::exists(path, ec)) ThrowScriptText(ec ? Unreachable(path, ec) : "File does not exist");
    return path;
  }
  fs::path path = working / name;
  if (!fs::exists(path, ec)) {
    if (ec) ThrowScriptText(Unreachable(path, ec));
    std::string text = name + " was not found in " + working.string();
    // The message is cut to 255 bytes. Only this text is shortened; the error thrown after it is
    // the fixed "I/O Error".
    if (text.size() > 255) text.resize(255);
    PutMessage(text);
    ThrowScriptText("I/O Error");
  }
  return path;
}

// Checks only the parent folder, so the returned path may name a file that does not exist yet. The
// raw form of openimage uses it for reading too, and there a missing file shows up as a failure of
// the reader.
fs::path ScriptOutputFileOfName(const std::string& name) {
  const fs::path path = platform::ResolvePath(name, ResolvingFolder());
  std::error_code ec;
  // The empty test must come before back(), which is undefined on an empty string.
  if (name.empty() || name.back() == '/' || !fs::is_directory(path.parent_path(), ec))
    ThrowScriptText("Failed to set path to the file");
  return path;
}

// The extension starts at the last dot of the file name, so "model.v2.cif" is read as ".cif". A
// name without a dot gives null, the same result as an unknown extension, so a caller cannot tell
// the two apart from the return value.
std::unique_ptr<TCrystal> ReadScriptCrystalFile(const fs::path& file) {
  const std::string name = file.filename().string();
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) return nullptr;
  const char* extension = name.c_str() + dot;
  // Only the first characters, as many as ext has, are compared. ".CIF" matches ".cif", and so
  // does any longer extension that begins with it. A new entry that starts with an existing one
  // must therefore be tested before it.
  auto is = [&](const char* ext) { return strncasecmp(extension, ext, std::char_traits<char>::length(ext)) == 0; };
  if (is(".cel") || is(".ems")) return ReadFromEMSFile(file);
  if (is(".xyz")) return ReadFromXYZFile(file);
  if (is(".cif")) return ReadFromCIFFile(file);
  if (is(".at")) return ReadFromStructFile(file);
  return nullptr;
}

namespace {

// A number read as an unsigned whole number: negative values 0, values past the range the
// largest.
unsigned long Unsigned(float x) {
  // Written as a negated comparison so that NaN, for which every comparison is false, also gives
  // 0.
  if (!(x > 0)) return 0;
  // As a float this constant rounds to 4294967296, so anything from there up is capped. The cast
  // below then sees only values it can represent, and it drops the fraction: 2.9 gives 2.
  if (x >= 4294967295.0f) return 4294967295UL;
  return static_cast<unsigned long>(x);
}

// Needs a non-null image with its data present. The type is read before release(), because after
// it the unique_ptr no longer points to the image and the call's result holds the raw pointer.
bool ReturnImageOf(TBuiltinCall& call, std::unique_ptr<TImage> image) {
  const tokens type = image->mData->mIsComplex ? kComplexImage : kImage;
  call.Result().SetImage(image.release(), type);
  return true;
}

bool ReturnStack(TBuiltinCall& call, std::unique_ptr<TImageStack> stack) {
  call.Result().SetStack(stack.release());
  return true;
}

// What a reader gave, as the call's value: an image, a volume (3-D image) or a stack.
bool ReturnOpened(TBuiltinCall& call, TOpenedImageFile& opened) {
  if (opened.image) return ReturnImageOf(call, std::move(opened.image));
  if (opened.volume) {
    // A volume is judged complex by its current section. Without a section it is returned as a
    // real volume.
    const bool complex = opened.volume->Section() != nullptr && opened.volume->Section()->mData->mIsComplex;
    call.Result().SetVolume(opened.volume.release(), complex ? kComplexImage3D : kImage3D);
    return true;
  }
  if (opened.stack) return ReturnStack(call, std::move(opened.stack));
  return false;
}

TOpenedImageFile ImportWithPanel() {
  const auto& import = ScriptHooks().importImageFile;
  // Without an installed panel the result is empty, which the callers treat like a panel that was
  // closed without a choice.
  if (!import) return {};
  return import();
}

// The script's error names the file and, when the reader gave one, its reason: one message, which
// a script that catches the error does not show.
[[noreturn]] void CouldNotRead(const fs::path& path, const std::string& reason = {}) {
  ThrowScriptText("The file " + path.parent_path().string() + "/" + path.filename().string() + " could not be read" +
                  (reason.empty() ? "" : ": " + reason));
}

// The raw form has no header to consult, so the script's numbers describe the layout. Everything
// is checked before the file is read: the type must be 1 to 10 before it is cast to the
// enumeration, and the sizes must be positive. A call with name, 512, 256 reads type 7 from offset
// 0 without swapping.
bool OpenRawImage(TBuiltinCall& call) {
  if (call.Arg(0).mType != kString || call.Text(0).empty()) ThrowScriptText("Wrong number of arguments to openimage");
  const fs::path path = ScriptOutputFileOfName(call.Text(0));
  const long width = call.Near(1);
  const long height = call.Near(2);
  const long type = call.Count() > 3 ? call.Near(3) : 7;
  const long offset = call.Count() > 4 ? call.Near(4) : 0;
  const bool swap = call.Count() > 5 && call.Near(5) != 0;
  if (width <= 0 || height <= 0) ThrowScriptText("openimage: the width and height must be positive");
  if (type < 1 || type > 10) ThrowScriptText("openimage: the data type must be 1 to 10");
  if (offset < 0) ThrowScriptText("openimage: the offset must not be negative");
  TReadOrRefusal<std::unique_ptr<TImage>> read;
  try {
    read = LoadRawImageFile(path, width, height, static_cast<ImageDataType>(type), offset, swap);
  } catch (const std::exception& e) {
    // An exception from the loader is turned into a refusal, so both kinds of failure leave
    // through the one error below, which names the file.
    read = TReadOrRefusal<std::unique_ptr<TImage>>::Refused(e.what());
  }
  if (!read.value) CouldNotRead(path, read.refusal);
  return ReturnImageOf(call, std::move(read.value));
}

}  // namespace

// open, openimage: the open panel without arguments; a name [, stack flag for MRC files]; or
// the raw form name, width, height [, type [, offset [, swap]]].
bool call_openimage(TBuiltinCall& call) {
  // The count selects the form: none opens the panel, one or two give a name with an optional
  // flag, and three or more describe raw data.
  call.Fetch(6);
  if (call.Count() == 0) {
    TOpenedImageFile opened = ImportWithPanel();
    if (!ReturnOpened(call, opened)) ThrowScriptText("No image chosen");
    return true;
  }
  if (call.Count() > 2) return OpenRawImage(call);
  if (call.Arg(0).mType != kString || call.Text(0).empty()) ThrowScriptText("openimage must be called with a string");
  bool hasFolder = false;
  const fs::path path = ScriptFileOfName(call.Text(0), hasFolder);
  switch (ChooseImageReader(path)) {
    case ImageReaderKind::kMRC:
      // The second argument matters only for MRC files. Non-zero reads the file as a stack, while
      // zero or no argument reads it as a volume. The other readers ignore it.
      if (call.Count() == 2 && call.Number(1) != 0) {
        auto stack = TImageStack::ReadMRC(path);
        if (!stack || stack->ImageCount() == 0) ThrowScriptText("I/O Error");
        // The path is set while the stack is still held here, since ReturnStack hands it over to
        // the call's result.
        stack->SetFilePath(path);
        return ReturnStack(call, std::move(stack));
      } else {
        auto volume = TImage3D::ReadMRC(path);
        if (!volume) ThrowScriptText("I/O Error");
        volume->SetFilePath(path);
        TOpenedImageFile opened;
        // Wrapping the volume in TOpenedImageFile lets ReturnOpened make the choice between a real
        // and a complex volume in one place.
        opened.volume = std::move(volume);
        return ReturnOpened(call, opened);
      }
    case ImageReaderKind::kRaw:
      return call.ReturnNothing();  // no reader knows the name: nothing is read
    default: {
      // A refused file is told once, in the script's error, with the reader's words.
      TReadOrRefusal<TOpenedImageFile> read = LoadImageFile(path, {});
      TOpenedImageFile& opened = read.value;
      // Success is judged by whether any object came back, not by the refusal text. The reader's
      // own words are preferred, and the general message naming the file is used only when there
      // are none.
      if (!opened.image && !opened.volume && !opened.stack) {
        if (!read.refusal.empty()) ThrowScriptText(read.refusal);
        CouldNotRead(path);
      }
      return ReturnOpened(call, opened);
    }
  }
}

// openstack: the open panel without arguments, else a file of several images chosen by the
// extension of its own name (.dm3, .dm4, .mrc, .ser).
bool call_openstack(TBuiltinCall& call) {
  call.Fetch(2);
  if (call.Count() > 1 || (call.Count() == 1 && (call.Arg(0).mType != kString || call.Text(0).empty())))
    ThrowScriptText("openimage must be called with a string");
  if (call.Count() == 0) {
    TOpenedImageFile opened = ImportWithPanel();
    // A stack chosen in the panel is returned as it is. Another choice that yields an image only
    // produces a message and no value, so the script continues, whereas no image at all stops it.
    if (opened.stack) return ReturnStack(call, std::move(opened.stack));
    TImage* image = opened.Image();
    if (image == nullptr) ThrowScriptText("No image chosen");
    PutMessage("File " + image->mName + " does not contain a valid ImageStack");
    return call.ReturnNothing();
  }
  bool hasFolder = false;
  const fs::path path = ScriptFileOfName(call.Text(0), hasFolder);
  const bool mrc = ImageFileExtensionIs(path, ".mrc");
  // The extension is checked after the file has been found, so a missing file is reported as
  // missing whatever its extension. An existing file of another kind gets a message and the script
  // goes on.
  if (!mrc && !ImageFileExtensionIs(path, ".dm3") && !ImageFileExtensionIs(path, ".dm4") && !ImageFileExtensionIs(path, ".ser")) {
    PutMessage(" The file " + call.Text(0) + " is not a multi-image file");
    return call.ReturnNothing();
  }
  std::unique_ptr<TImageStack> stack;
  if (mrc) {
    stack = TImageStack::ReadMRC(path);
  } else {
    TOpenedImageFile opened = OpenImageFile(path, {});
    if (opened.stack) {
      stack = std::move(opened.stack);
    } else if (opened.image) {
      // A file holding a single image becomes a stack of one, so the script receives a stack
      // either way. If the image cannot be added, the stack is dropped and the check below reports
      // the error.
      stack = std::make_unique<TImageStack>();
      if (!stack->AddImage(std::move(opened.image))) stack.reset();
    }
  }
  // Catches every way of ending without images: a failed read, a file that opened as something
  // other than an image or stack, and a stack with no entries.
  if (!stack || stack->ImageCount() == 0) ThrowScriptText("I/O Error");
  stack->SetFilePath(path);
  return ReturnStack(call, std::move(stack));
}

namespace {

// saveimage with one argument: the object rewrites the file it came from.
void SaveToOwnFile(TVariable& v) {
  // Built once up front because all three kinds of object use the same text. A missing file path
  // is only a message and the script continues; a null object or a failed write is an error.
  const std::string noFile = platform::FormatText("The image %s does not have a file specification", v.mName.c_str());
  if (v.IsImageType()) {
    if (v.mImage == nullptr) ThrowScriptText("Image argument to SaveImage does not exist");
    TImage& image = *v.mImage;
    if (!image.mHasFile || image.mFilePath.empty()) {
      PutMessage(noFile);
      return;
    }
    // In the format the file was read in or last written, values as they are: a 16-bit TIFF
    // stays 16-bit; a format that cannot hold the values stops the script.
    if (!WriteImageFile(image, image.mFilePath, static_cast<PrintFileType>(image.mFileFormat)))
      ScriptExecutionError("The image could not be saved to " + image.mFilePath);
    // Cleared only after the write has succeeded, so an image that could not be saved keeps its
    // modified mark.
    image.mModified = false;
    return;
  }
  if (v.IsVolumeType()) {
    if (v.mVolume == nullptr) ThrowScriptText("Image3D argument to SaveImage does not exist");
    if (v.mVolume->mFilePath.empty()) {
      PutMessage(noFile);
      return;
    }
    if (!v.mVolume->Save(v.mVolume->mFilePath)) ScriptExecutionError("The image could not be saved to " + v.mVolume->mFilePath);
    return;
  }
  if (v.mType == kImageStack) {
    if (v.mStack == nullptr) ThrowScriptText("ImageStack argument to SaveImage does not exist");
    if (v.mStack->mFilePath.empty()) {
      PutMessage(noFile);
      return;
    }
    if (!v.mStack->Save(v.mStack->mFilePath)) ScriptExecutionError("The image could not be saved to " + v.mStack->mFilePath);
    return;
  }
  ScriptExecutionError(platform::FormatText("Argument %s to SaveImage is not a valid image type", v.mName.c_str()));
}

}  // namespace

bool call_saveimage(TBuiltinCall& call) {
  call.Fetch(3);
  if (call.Count() == 0)
    ThrowScriptText("Wrong number of arguments to SaveImage(Image [,string name ] [ , number fileType = currentFileType]) ");
  TVariable& v = call.Target(0);
  if (call.Count() == 1) {
    SaveToOwnFile(v);
    return call.ReturnNothing();
  }
  if (!v.IsImageType() && !v.IsVolumeType() && v.mType != kImageStack)
    ScriptExecutionError(platform::FormatText("Argument %s to SaveImage is not a valid image type", v.mName.c_str()));
  // With two arguments the type is 5. An explicit 0 means the image's own format, and a negative
  // number also becomes 0 through Unsigned. A value of 7.8 is cut to 7 and accepted, while 8 is
  // refused.
  const unsigned long type = call.Count() == 3 ? Unsigned(call.Number(2)) : 5;
  if (type > 7) ThrowScriptText("SaveImage: the file type must be 0 to 7");
  // A file name that is not a string, or is empty, ends the call without saving and without an
  // error. The type has been checked by then, so a bad type still stops the script.
  if (call.Arg(1).mType != kString || call.Text(1).empty()) return call.ReturnNothing();
  const fs::path path = ScriptOutputFileOfName(call.Text(1));
  if (v.IsImageType()) {
    if (v.mImage == nullptr) ThrowScriptText("Image argument to SaveImage does not exist");
    // Only images use the type. Volumes and stacks are written by their own Save, which is given
    // just the path, although the range check above applies to them as well.
    const auto format = static_cast<PrintFileType>(type == 0 ? v.mImage->mFileFormat : static_cast<int>(type));
    if (!DoSaveAs(*v.mImage, path, format)) ScriptExecutionError("The image could not be saved to " + path.string());
  } else if (v.IsVolumeType()) {
    if (v.mVolume == nullptr) ThrowScriptText("Image3D argument to SaveImage does not exist");
    if (!v.mVolume->Save(path)) ScriptExecutionError("The image could not be saved to " + path.string());
  } else {
    if (v.mStack == nullptr) ThrowScriptText("ImageStack argument to SaveImage does not exist");
    if (!v.mStack->Save(path)) ScriptExecutionError("The image could not be saved to " + path.string());
  }
  return call.ReturnNothing();
}

bool call_exportimage(TBuiltinCall& call) {
  call.Fetch(4);
  if (call.Count() < 2)
    ThrowScriptText("Wrong number of arguments to ExportImage(Image ,string filename [, number datatype = 4ByteReal(7)] [, number swapBytes = false(0)]) ");
  TVariable& v = call.Target(0);
  if (!v.IsImageType())
    ScriptExecutionError(platform::FormatText("Argument %s to ExportImage is not an image", v.mName.c_str()));
  // The export below takes the image by reference, so a null pointer has to be stopped here.
  if (v.mImage == nullptr) ScriptExecutionError(platform::FormatText("The Image %s does not exist", v.mName.c_str()));
  const unsigned long type = call.Count() > 2 ? Unsigned(call.Number(2)) : 7;
  // Refused before any file is made.
  if (type < 1 || type > 10) ThrowScriptText("ExportImage: the data type must be 1 to 10");
  // The flag goes through Unsigned, so it counts as set only from 1 upwards: 0.5 and -1 both leave
  // the bytes unswapped.
  const bool swap = call.Count() == 4 && Unsigned(call.Number(3)) != 0;
  if (call.Arg(1).mType != kString || call.Text(1).empty()) return call.ReturnNothing();
  const fs::path path = ScriptOutputFileOfName(call.Text(1));
  ExportRawImage(*v.mImage, path, static_cast<ImageDataType>(type), swap);  // reports its failures
  return call.ReturnNothing();
}

// cd, setdirectory, choosedirectory, getdirectorydialog: the working folder from a path or the
// folder panel. The process directory is never changed.
bool call_setdirectory(TBuiltinCall& call) {
  call.Fetch(1);
  if (call.Count() == 0) {
    const auto& choose = ScriptHooks().chooseFolder;
    if (choose) {
      // An empty answer from the panel leaves the working folder as it was, and so does having no
      // panel installed.
      if (const auto folder = choose("Choose Directory Path")) SetScriptWorkingFolder(*folder);
    }
    return call.ReturnNothing();
  }
  if (call.Arg(0).mType != kString) ThrowScriptText("Directory path must be a string");
  // Resolved against the current script folder, so "sub" after setting "/data" leads to
  // "/data/sub".
  const fs::path folder = platform::ResolvePath(call.Text(0), ResolvingFolder());
  std::error_code ec;
  if (call.Text(0).empty() || !fs::is_directory(folder, ec))
    ThrowScriptText("Could not set directory! A complete path such as /User/username must be used");
  fs::path canonical = fs::weakly_canonical(folder, ec);
  // The stored folder has links and ".." parts resolved, so getdirectory reports the real
  // location. If that resolution fails, the folder just verified is stored unchanged.
  SetScriptWorkingFolder(ec ? folder : canonical);
  return call.ReturnNothing();
}

bool call_getdirectory(TBuiltinCall& call) {
  call.Fetch(0);
  // Before any folder has been set, this reports the process directory, the same base that file
  // names are resolved against.
  return call.ReturnString(ResolvingFolder().string());
}

bool call_PathExtractBaseName(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to PathExtractBaseName(String)");
  if (call.Arg(0).mType != kString) ThrowScriptText("Argument to PathExtractBaseName(String) is not a string");
  const std::string& text = call.Text(0);
  const auto dot = text.rfind('.');
  // Cuts at the last dot of the whole text and keeps any folders in front: "/data/scan.01.tif"
  // gives "/data/scan.01". Text without a dot comes back unchanged.
  return call.ReturnString(dot == std::string::npos ? text : text.substr(0, dot));
}

}  // namespace qrvs::script
