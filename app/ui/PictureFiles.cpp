#include "app/ui/PictureFiles.h"

#include "app/UserMessages.h"
#include "app/ui/FilePanels.h"
#include "platform/FileReplace.h"
#include "platform/ui/PictureFile.h"

bool SavePictureFile(const std::string& prompt, const std::string& defaultName,
                     const std::function<std::unique_ptr<platform::TRecordedPicture>()>& makePicture) {
  const auto file = ChooseSaveFile(prompt, defaultName, platform::FourChar("PICT"), platform::FourChar("ttxt"));
  if (!file) return false;
  const std::unique_ptr<platform::TRecordedPicture> picture = makePicture();
  const std::string svg = picture ? platform::PictureToSvg(*picture) : std::string();
  if (svg.empty() || !platform::ReplaceFileContents(*file, svg)) {
    PutMessage("The picture file " + file->filename().string() + " could not be written");
    return false;
  }
  return true;
}
