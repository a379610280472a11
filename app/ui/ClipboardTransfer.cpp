#include "app/ui/ClipboardTransfer.h"

#include <cstdint>
#include <memory>
#include <string>

#include "app/ui/TClipBoard.h"
#include "app/TObject.h"
#include "app/ui/TPicture.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PictureFile.h"

namespace {

// The change count of the contents last imported or promised: another count means another
// program changed the clipboard.
std::uint64_t gLastScrapCount = 0;
bool gClipBoardIsConverted = true;

std::string ObjectTypes() {
  std::string types;
  for (int i = 0; TObject* object = GetClipBoardObject(i); ++i)
    types += platform::FourCharText(object->GetObjectType());
  return types;
}

}  // namespace

void SetClipBoardIsConverted(bool converted) {
  gClipBoardIsConverted = converted;
  if (!converted) PromiseScrap();
}

bool ClipBoardIsConverted() { return gClipBoardIsConverted; }

void PromiseScrap() {
  // The clipboard is drawn as it stands when the picture is asked for.
  platform::PromiseClipboardImage(
      []() -> std::unique_ptr<platform::TOffscreenWorld> {
        return gClipBoard != nullptr ? gClipBoard->Render() : nullptr;
      },
      ObjectTypes(),
      []() -> std::string {
        const auto picture = gClipBoard != nullptr ? gClipBoard->RenderPicture() : nullptr;
        return picture ? platform::PictureToSvg(*picture) : std::string();
      });
  gLastScrapCount = platform::ClipboardChangeCount();
  gClipBoardIsConverted = true;
}

void ConvertClipBoard() {
  if (!IsClipBoardEmpty()) PromiseScrap();
  gClipBoardIsConverted = true;
}

void CheckScrap() {
  if (platform::ClipboardChangeCount() != gLastScrapCount) WriteScrapToClip();
}

void WriteScrapToClip() {
  const std::uint64_t count = platform::ClipboardChangeCount();
  if (count == gLastScrapCount) return;
  gLastScrapCount = count;
  // Our own promise seen again is the program clipboard itself.
  if (platform::ClipboardHoldsProgramObjects()) return;
  // A drawing comes over as its drawing; a picture of pixels as its pixels.
  if (const std::string svg = platform::ClipboardSvg(); !svg.empty()) {
    std::string error;
    if (std::shared_ptr<const platform::TRecordedPicture> drawing = platform::PictureFromSvg(svg, &error)) {
      ClearClipBoard();
      AddObjectToClipBoard(new TPicture(std::move(drawing)));
      return;
    }
  }
  if (!platform::ClipboardHasImage()) return;
  const std::unique_ptr<platform::TOffscreenWorld> picture = platform::ClipboardImage();
  if (!picture) return;
  ClearClipBoard();
  AddObjectToClipBoard(new TPicture(*picture));
}
