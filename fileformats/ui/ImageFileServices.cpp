/*
 * Joins reading and saving of image files to the panels, dialogs and windows. The open command
 * runs from the file panel through the reader, which calls back into the question functions here,
 * and ends in one of the show functions, depending on whether an image, a volume or a stack came
 * back. Saving enters through the callback that asks for a file and a format. Two installed
 * functions, one showing stacks and one opening STEM data, are shared state; while they are empty,
 * stacks take a fallback and the STEM question is not offered.
 */
#include "fileformats/ui/ImageFileServices.h"

#include "app/UserMessages.h"
#include "app/ui/ApplicationCommands.h"
#include "app/ui/FilePanels.h"
#include "app/ui/Prompts.h"
#include "app/ui/StartupServices.h"
#include "app/ui/TNibDialog.h"
#include "fileformats/ImageFiles.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "image/TImageStack.h"
#include "image/TSectionImage.h"
#include "image/ui/TImportRawFileDialog.h"
#include "imagewindow/TImageWindow.h"
#include "platform/ui/Events.h"

#include <cstring>
#include <vector>

namespace {

StackShower gStackShower;
STEMViewerOpener gSTEMViewer;

// The dialog edits a copy, so cancelling leaves the proposed layout as it was.
std::optional<RawImageFileRecord> AskRawLayout(const RawImageFileRecord& proposed) {
  RawImageFileRecord record = proposed;
  TImportRawFileDialog dialog(&record);
  if (dialog.DoModal() != 1) return std::nullopt;
  return record;
}

std::optional<MRCLayout> AskMRCLayout() {
  TNibDialog dialog("Processing2", "ImportMRCOption");
  // Preselects the stack, the choice that value 1 stands for when the control is read back.
  dialog.SetControlValue(1, 1);
  if (dialog.DoModal() != 1) return std::nullopt;
  return dialog.GetControlValue(1) == 1 ? MRCLayout::kStack : MRCLayout::kVolume;
}

STEMAnswer AskSTEM() {
  // Holding the Option key skips the question and opens the file as ordinary images.
  if (platform::OptionKeyDown()) return STEMAnswer::kOrdinary;
  switch (SaveDialog("Do you want to open the MRC file within a STEM calculation (Images as a "
                     "function of scattering angle) context?")) {
    case SaveAnswer::kSave: return STEMAnswer::kViewer;
    case SaveAnswer::kDontSave: return STEMAnswer::kOrdinary;
    case SaveAnswer::kCancel: break;
  }
  return STEMAnswer::kCancel;
}

// The format a save panel's type and creator name; float TIFF for pairs that name none.
std::optional<TImageSaveChoice> AskImageSaveFile(const TImage& image) {
  const auto choice = ChooseImageSaveFile(image);
  if (!choice) return std::nullopt;
  TImageSaveChoice save;
  save.path = choice->file;
  // A pair that names a format also becomes the shared gPrintFileType; a pair that names none
  // takes the format left there.
  if (const auto format = PrintFileTypeOf(choice->type, choice->creator)) {
    save.format = *format;
    gPrintFileType = *format;
  } else {
    save.format = gPrintFileType;
  }
  // The dialog stands last in the condition, so it appears only for a complex image going to an
  // integer TIFF. Declining it gives up the save.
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

// A volume whose sections are copies of the stack's images.
std::unique_ptr<TImage3D> VolumeOfStack(TImageStack& stack) {
  // The first image sets the size, kind, gamma, scales and units of the whole volume; the name and
  // path come from the stack.
  const TImage* first = stack.GetImage(0);
  if (first == nullptr) return nullptr;
  const long w = first->mData->mWidth, h = first->mData->mHeight;
  const bool complex = first->mIsComplex;
  // Counted in floats, two per pixel for complex data: a 256 × 256 complex image takes 131,072,
  // and ten of them 1,310,720. Image i starts at section × i.
  const std::size_t section = static_cast<std::size_t>(w * h) * (complex ? 2 : 1);
  std::vector<float> values(section * static_cast<std::size_t>(stack.ImageCount()));
  for (std::int32_t i = 0; i < stack.ImageCount(); ++i) {
    const TImage* image = stack.GetImage(i);
    // One image that cannot be had abandons the whole volume rather than leaving a blank section.
    if (image == nullptr) return nullptr;
    std::memcpy(values.data() + section * static_cast<std::size_t>(i), image->Pixels(), section * sizeof(float));
  }
  auto volume = std::make_unique<TImage3D>(w, h, stack.ImageCount(), values.data(),
                                           complex ? ImageDataType::kComplex32 : ImageDataType::kFloat32,
                                           first->mGamma);
  volume->mXScale = first->mXScale;
  volume->mYScale = first->mYScale;
  volume->mCalibrationUnit = first->mCalibrationUnit;
  volume->mXUnit = first->mXUnit;
  volume->mYUnit = first->mYUnit;
  volume->mName = stack.mName;
  volume->mFilePath = stack.mFilePath;
  return volume;
}

// The image must not be null. Ownership passes to the new window, and the returned pointer is only
// for looking at it. The modified mark is cleared after the window is made, so a freshly opened
// image counts as unchanged.
TImage* ShowImage(std::unique_ptr<TImage> image) {
  TImage* shown = image.release();
  new TImageWindow(shown);
  shown->mModified = false;
  return shown;
}

TImage* ShowVolume(std::unique_ptr<TImage3D> volume) {
  // Fetched before Display, which is handed the volume itself. A null volume is accepted, since
  // VolumeOfStack can return one.
  TImage* section = volume ? volume->Section() : nullptr;
  if (!volume || !TImage3D::Display(volume, nullptr)) return nullptr;
  return section;
}

TImage* ShowStack(std::unique_ptr<TImageStack> stack) {
  // Taken before the shower runs, because the stack may have changed hands by the time it returns.
  // A file-backed stack gives its current image, any other its image 0.
  TImage* first = stack->mFileBacked ? stack->mCurrentImage : stack->GetImage(0);
  // A shower that returns false must leave the stack in place, as the lines below still use it.
  if (gStackShower && gStackShower(stack)) return first;
  if (!stack->mFileBacked) return ShowVolume(VolumeOfStack(*stack));
  WriteStatus("Showing the first image of " + stack->mName);
  // The stack is destroyed when this function returns, so the window gets its own copy of the
  // image.
  return first != nullptr ? ShowImage(std::make_unique<TImage>(*first)) : nullptr;
}

}  // namespace

// Installing an empty function brings back the fallbacks in ShowStack.
void InstallStackShower(StackShower show) { gStackShower = std::move(show); }
void InstallSTEMViewer(STEMViewerOpener open) { gSTEMViewer = std::move(open); }

// Until this has run, the open command and the save question are not connected to the functions
// here.
void InstallImageFileServices() {
  InstallImageFileSaving(AskImageSaveFile);
  InstallApplicationCommand(platform::FourChar("opim"), [] { OpenImage(); });
}

TOpenedImageFile ImportImage() {
  WriteStatus("Requesting to Read an Image");
  const auto path = ChooseOpenFile("Open Image");
  if (!path) {
    WriteStatus("Reading Image Canceled by User");
    return {};
  }
  TImageOpenQuestions ask;
  ask.askRawLayout = AskRawLayout;
  ask.askMRCLayout = AskMRCLayout;
  // Both STEM entries are set together, so the question is never offered without a viewer to carry
  // out its answer.
  if (gSTEMViewer) {
    ask.askSTEM = AskSTEM;
    ask.openSTEMViewer = gSTEMViewer;
  }
  // The reader calls the questions while it works, so the dialogs appear during this call.
  TOpenedImageFile opened = OpenImageFile(*path, ask);
  // Scripts find files beside the image just opened.
  if (opened.viewerOpened || opened.Image() != nullptr) gTheScriptFileSpec = *path;
  return opened;
}

TImage* OpenImage() {
  TOpenedImageFile opened = ImportImage();
  // The viewer has already shown the data, so a null result here is no failure and gives no
  // message.
  if (opened.viewerOpened) return nullptr;
  TImage* shown = nullptr;
  if (opened.image) shown = ShowImage(std::move(opened.image));
  else if (opened.volume) shown = ShowVolume(std::move(opened.volume));
  else if (opened.stack) shown = ShowStack(std::move(opened.stack));
  // A cancelled file panel also arrives here, as an empty result, and so gets this message.
  if (shown == nullptr) PutMessage("Opening Image Canceled or Failed for some unknown reason");
  return shown;
}
