#include "fileformats/ui/ImageFileServices.h"

#include "app/UserMessages.h"
#include "app/ui/ApplicationCommands.h"
#include "app/ui/FilePanels.h"
#include "fileformats/ImageFiles.h"
#include "image/TImage.h"
#include "image/ui/TImportRawFileDialog.h"
#include "imagewindow/TImageWindow.h"

namespace {

std::optional<RawImageFileRecord> AskRawLayout(const RawImageFileRecord& proposed) {
  RawImageFileRecord record = proposed;
  TImportRawFileDialog dialog(&record);
  if (dialog.DoModal() != 1) return std::nullopt;
  return record;
}

// Floating Point TIFF, which keeps every value; a name ending in ".bin" is written as raw
// binary floats.
std::optional<TImageSaveChoice> AskImageSaveFile(const TImage& image) {
  const std::string name = image.mName.empty() ? std::string("untitled") : image.mName;
  const auto path = ChooseSaveFile("Save Image As", name + ".tif", platform::FourChar("TF32"),
                                   platform::FourChar("QRVS"));
  if (!path) return std::nullopt;
  TImageSaveChoice choice;
  choice.path = *path;
  choice.format = ImageFileExtensionIs(*path, ".bin") ? PrintFileType::kRawBinary
                                                      : PrintFileType::kTiffFloat;
  return choice;
}

}  // namespace

void InstallImageFileServices() {
  InstallImageFileSaving(AskImageSaveFile);
  InstallApplicationCommand(platform::FourChar("opim"), [] { OpenImage(); });
}

TImage* OpenImage() {
  WriteStatus("Requesting to Read an Image");
  const auto path = ChooseOpenFile("Open Image");
  if (!path) {
    WriteStatus("Reading Image Canceled by User");
    return nullptr;
  }
  TImage* image = ReadImageFromFile(*path, AskRawLayout);
  if (image == nullptr) return nullptr;
  new TImageWindow(image);
  return image;
}
