/*
 * Asks for a file, builds the picture, converts it to SVG and replaces the file's contents, with
 * failures after the panel ending in one message.
 */
#include "app/ui/PictureFiles.h"

#include <string_view>

#include "app/UserMessages.h"
#include "app/ui/FilePanels.h"
#include "platform/FileReplace.h"
#include "platform/AsciiCase.h"
#include "platform/ui/PictureFile.h"

namespace {

// Picture files are SVG documents, and their names say so.
std::string WithSvgExtension(const std::string& name) {
  constexpr std::string_view kExtension = ".svg";
  // Only the comparison uses lower case: "Plot.SVG" is kept as typed, while "plot.png" becomes
  // "plot.png.svg".
  const std::string lower = platform::AsciiLower(name);
  if (lower.size() >= kExtension.size() &&
      lower.compare(lower.size() - kExtension.size(), kExtension.size(), kExtension) == 0)
    return name;
  return name + std::string(kExtension);
}

}  // namespace

bool SavePictureFile(const std::string& prompt, const std::string& defaultName,
                     const std::function<std::unique_ptr<platform::TRecordedPicture>()>& makePicture) {
  auto file =
      ChooseSaveFile(prompt, WithSvgExtension(defaultName), platform::FourChar("PICT"), platform::FourChar("ttxt"));
  if (!file) return false;
  // The name is checked again because it may have been changed in the panel.
  file = file->parent_path() / WithSvgExtension(file->filename().string());
  // Made only after a file is chosen, so cancelling never calls makePicture.
  const std::unique_ptr<platform::TRecordedPicture> picture = makePicture();
  const std::string svg = picture ? platform::PictureToSvg(*picture) : std::string();
  std::string why;
  // An empty SVG, as from a null picture, stops here before the file is touched.
  if (svg.empty() || !platform::ReplaceFileContents(*file, svg, &why)) {
    PutMessage("The picture file " + file->filename().string() + " could not be written" +
               (why.empty() ? "" : ": " + why));
    return false;
  }
  return true;
}
