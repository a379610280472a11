#include "fileformats/ui/ImageFileHooks.h"

#include <optional>

#include "app/UserMessages.h"
#include "app/ui/ApplicationCommands.h"
#include "app/ui/DocumentHooks.h"
#include "app/ui/FilePanels.h"
#include "app/ui/Prompts.h"
#include "app/ui/StartupServices.h"
#include "app/ui/TNibDialog.h"
#include "app/ui/TPrintFileDiffOptionsDialog.h"
#include "fileformats/ImageFiles.h"
#include "fileformats/PeakListFile.h"
#include "picturefiles/ui/MovieFiles.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "image/TImageStack.h"
#include "image/TSectionImage.h"
#include "reconstruction/TIERecord.h"
#include "image/TStackImage.h"
#include "image/ui/TImportRawFileDialog.h"
#include "imagewindow/TImageWindow.h"
#include "platform/ui/Events.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

STEMViewerOpener gSTEMViewer;

std::optional<RawImageFileRecord> AskRawLayout(const RawImageFileRecord& proposed) {
  RawImageFileRecord record = proposed;
  TImportRawFileDialog dialog(&record);
  if (dialog.DoModal() != 1) return std::nullopt;
  return record;
}

std::optional<MRCLayout> AskMRCLayout() {
  TNibDialog dialog("Processing2", "ImportMRCOption");
  dialog.SetControlValue(1, 1);
  if (dialog.DoModal() != 1) return std::nullopt;
  return dialog.GetControlValue(1) == 1 ? MRCLayout::kStack : MRCLayout::kVolume;
}

STEMAnswer AskSTEM() {
  if (platform::OptionKeyDown()) return STEMAnswer::kOrdinary;
  switch (SaveDialog("Do you want to open the MRC file within a STEM calculation (Images as a "
                     "function of scattering angle) context?")) {
    case SaveAnswer::kSave: return STEMAnswer::kViewer;
    case SaveAnswer::kDontSave: return STEMAnswer::kOrdinary;
    case SaveAnswer::kCancel: break;
  }
  return STEMAnswer::kCancel;
}

// The panel entry of the format Save As proposes for the image's values.
platform::FourCharCode ProposedSaveType(const TImage& image) {
  switch (ProposedSaveFormat(image)) {
    case PrintFileType::kTiff8: return platform::FourChar("TIF8");
    case PrintFileType::kTiff16: return platform::FourChar("TF16");
    default: return platform::FourChar("TIFF");
  }
}

// Save As proposes the format by the image's largest value, whatever its name; the plain Save of
// an image tied to no file proposes 8 or 16 bits only for a ".tif" name. The format is the one
// the panel's type and creator name, the last one saved for pairs that name none.
std::optional<TImageSaveChoice> AskImageSaveFile(const TImage& image, bool saveAs) {
  const auto choice = saveAs ? ChooseImageSaveAsFile(image, ProposedSaveType(image)) : ChooseImageSaveFile(image);
  if (!choice) return std::nullopt;
  TImageSaveChoice save;
  save.path = choice->file;
  if (const auto format = PrintFileTypeOf(choice->type, choice->creator)) {
    save.format = *format;
    gPrintFileType = *format;
  } else {
    save.format = gPrintFileType;
  }
  if ((save.format == PrintFileType::kTiff8 || save.format == PrintFileType::kTiff16) && image.mIsComplex &&
      !ContinueCancelDialog("Image is Complex. Only display representation will be saved. To save complex "
                            "data, use floating point tiff."))
    return std::nullopt;
  if (save.format == PrintFileType::kMAL && image.mIsComplex &&
      !ContinueCancelDialog("Image is Complex. Only display representation will be saved. Do you want to "
                            "Continue?"))
    return std::nullopt;
  return save;
}

TImage* ShowImage(std::unique_ptr<TImage> image) {
  TImage* shown = image.get();
  if (shown->mDisplayType != ImageDisplayMode::kImageDisplay) {
    // A one-row image (a profile) is a graph, not an image window one pixel high.
    shown->Display(nullptr, nullptr);
    if (shown->GetWindow() == nullptr) return nullptr;
  } else {
    new TImageWindow(shown);
  }
  (void)image.release();
  shown->mModified = false;
  return shown;
}

TImage* ShowVolume(std::unique_ptr<TImage3D> volume) {
  TImage* section = volume ? volume->Section() : nullptr;
  if (!volume || !TImage3D::Display(volume, nullptr)) return nullptr;
  return section;
}

// The stack's window shows its current image through the stack's view, which then owns the stack.
TImage* ShowStack(std::unique_ptr<TImageStack> stack) {
  TImageStack* shown = stack.get();
  return TImageStack::Display(stack) ? shown->View() : nullptr;
}

}  // namespace

void InstallSTEMViewer(STEMViewerOpener open) { gSTEMViewer = std::move(open); }

std::unique_ptr<TImage> ReadPeakListFromFile() {
  const auto path = ChooseOpenFile("Open Peak List");
  if (!path) return nullptr;
  return ReadPeakListFromFile(*path);
}

bool FileImage(const TImage& image) {
  TFileOutputOptions options;
  if (image.mIsComplex) {
    if (!SetPrintFileOptions(true)) return false;
    options.quantity = std::clamp<int>(gPrintFileOptionRec.quantity, 0, 3);
    options.phaseInDegrees = gPrintFileOptionRec.phaseInDegrees != 0;
  }
  const auto choice = ChooseImageFileName(image.mName);
  if (!choice) return false;
  // A pair that names no format writes the format of the last save.
  if (const auto format = PrintFileTypeOf(choice->type, choice->creator)) gPrintFileType = *format;
  return DoFile(image, choice->file, gPrintFileType, options).has_value();
}

void InstallImageFileHooks() {
  InstallImageFileSaving(AskImageSaveFile);
  TImageDisplayHooks sinks = ImageDisplayHooks();
  sinks.saveStackMovie = [](TImageStack& stack, const std::filesystem::path& path, float frameSeconds) {
    // The movie counts 600 units a second.
    const auto units = static_cast<std::int32_t>(std::lround(std::clamp(frameSeconds, 1.0f / 600, 3600.0f) * 600));
    return WriteImageStackMovie(stack, path, units);
  };
  InstallImageDisplayHooks(std::move(sinks));
  InstallApplicationCommand(platform::FourChar("opim"), [] { OpenImage(); });
  InstallImageFileOpener([](const std::filesystem::path& file) { OpenImage(file); });
  InstallApplicationCommand(platform::FourChar("fimg"), [] {
    // The image of the front window (an image or a graph), else of the last image window.
    TWindow* front = TWindow::FrontDocumentWindow();
    TImage* image = front != nullptr ? front->ShownImage() : nullptr;
    if (image == nullptr && gCurrentFrontImageWindow != nullptr) image = gCurrentFrontImageWindow->ShownImage();
    if (image == nullptr) {
      PutMessage("There is no image to export");
      return;
    }
    FileImage(*image);
  });
}

namespace {

// The file read with the questions of Open Image, its refusal told.
TReadOrRefusal<TOpenedImageFile> ReadChosenImage(const std::filesystem::path& file, bool askMRCLayout) {
  TImageOpenQuestions ask;
  ask.askRawLayout = AskRawLayout;
  if (askMRCLayout) ask.askMRCLayout = AskMRCLayout;
  if (gSTEMViewer) {
    ask.askSTEM = AskSTEM;
    ask.openSTEMViewer = gSTEMViewer;
  }
  TReadOrRefusal<TOpenedImageFile> read = LoadImageFile(file, ask);
  TellRefusal(read.refusal);
  const TOpenedImageFile& opened = read.value;
  StoreFocalSeries(opened.focal, gTIERecord);
  // Scripts find files beside the image just opened.
  if (opened.viewerOpened || opened.Image() != nullptr) gTheScriptFileSpec = file;
  return read;
}

// The file the user chooses, read; nothing when the open panel was cancelled.
std::optional<TReadOrRefusal<TOpenedImageFile>> ImportChosenImage(bool askMRCLayout) {
  WriteStatus("Requesting to Read an Image");
  const auto path = ChooseOpenFile("Open Image");
  if (!path) {
    WriteStatus("Reading Image Canceled by User");
    return std::nullopt;
  }
  return ReadChosenImage(*path, askMRCLayout);
}

// Every image of the file in a window of its own; the one shown last, or null after saying why.
TImage* ShowOpenedImage(TReadOrRefusal<TOpenedImageFile>& read) {
  TOpenedImageFile& opened = read.value;
  if (opened.viewerOpened) return nullptr;
  // ReadChosenImage has told why the file was refused, once.
  if (!read.refusal.empty()) return nullptr;
  for (auto& other : opened.others) ShowImage(std::move(other));
  TImage* shown = nullptr;
  if (opened.image) shown = ShowImage(std::move(opened.image));
  else if (opened.volume) shown = ShowVolume(std::move(opened.volume));
  else if (opened.stack) shown = ShowStack(std::move(opened.stack));
  if (shown == nullptr) PutMessage("Opening Image Canceled or Failed for some unknown reason");
  return shown;
}

}  // namespace

TOpenedImageFile ImportImage(bool askMRCLayout) {
  std::optional<TReadOrRefusal<TOpenedImageFile>> opened = ImportChosenImage(askMRCLayout);
  return opened ? std::move(opened->value) : TOpenedImageFile{};
}

TImage* OpenImage() {
  std::optional<TReadOrRefusal<TOpenedImageFile>> chosen = ImportChosenImage(true);
  if (!chosen) return nullptr;  // cancelling is no failure: nothing to say
  return ShowOpenedImage(*chosen);
}

TImage* OpenImage(const std::filesystem::path& file) {
  TReadOrRefusal<TOpenedImageFile> opened = ReadChosenImage(file, true);
  return ShowOpenedImage(opened);
}
