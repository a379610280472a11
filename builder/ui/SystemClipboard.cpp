#include "builder/ui/SystemClipboard.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "builder/AtomClipboard.h"
#include "builder/TBuilderState.h"
#include "builder/ui/TBuilderCanvas.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/Port.h"

namespace qrvs::builder {

namespace {

// The entry beside the PNG by which the program knows its own export.
const std::string kOwnPictureMimeType = "application/x-prismolithx-picture";

}  // namespace

void ConvertClipBoard(TBuilderState& state, TBuilderCanvas& canvas) {
  TAtomClipboard& clip = state.clipboard;
  const platform::TOffscreenWorld* buffer = canvas.ClipBufferWorld();
  if (clip.pictureExported || clip.pictureArea.IsEmpty() || buffer == nullptr) return;
  const platform::Rect bounds = platform::SectRect(clip.pictureArea.Bounds(), buffer->Bounds());
  if (bounds.IsEmpty()) return;
  // The pixels as they are now, in canvas coordinates; the PNG is made when someone asks for it.
  platform::TShapedImage picture;
  try {
    picture.world = std::make_unique<platform::TOffscreenWorld>(bounds, 32);
  } catch (const std::bad_alloc&) {
    return;  // tried again at the next deactivation
  }
  platform::CopyBits(buffer->Port(), picture.world->Port(), bounds, bounds, platform::TransferMode::Copy);
  picture.shape = clip.pictureArea.Rects();
  platform::PromiseClipboardShapedImage(std::move(picture), kOwnPictureMimeType);
  // Our own change: coming back must not read it in again.
  clip.systemClipboardSeen = platform::ClipboardChangeCount();
  clip.pictureExported = true;
}

bool WriteScrapToClip(TBuilderState& state, TBuilderCanvas& canvas) {
  TAtomClipboard& clip = state.clipboard;
  platform::TOffscreenWorld* buffer = canvas.ClipBufferWorld();
  if (buffer == nullptr) return false;
  const std::uint64_t count = platform::ClipboardChangeCount();
  if (count == clip.systemClipboardSeen) return false;
  clip.systemClipboardSeen = count;
  if (platform::ClipboardHasFormat(kOwnPictureMimeType)) return false;
  // The picture must fit the canvas (and so the clip buffer, which is at least as large); its
  // size is checked before it is decoded.
  const platform::Rect room = buffer->Bounds();
  const std::int32_t maxWidth = std::min(canvas.DrawingWidth(), room.Width());
  const std::int32_t maxHeight = std::min(canvas.DrawingHeight(), room.Height());
  const platform::TDecodedImage image = platform::ClipboardImageWithin(maxWidth, maxHeight);
  if (image.tooLarge) {
    state.PutMessage("There is not enough room to Paste");
    return false;
  }
  if (!image.world) return false;
  // At the clip buffer's top-left, a whole rectangle, whatever shape the last copy had.
  const platform::Rect frame =
      platform::MakeRect(room.left, room.top, room.left + image.declared.Width(), room.top + image.declared.Height());
  platform::TPort& port = buffer->Port();
  port.ClipWideOpen();
  platform::CopyBits(image.world->Port(), port, image.declared, frame, platform::TransferMode::Copy);
  clip.pictureArea = TSelectionArea({frame});
  clip.holdsContent = true;
  // What the system clipboard holds already: nothing to hand back on deactivation.
  clip.pictureExported = true;
  return true;
}

void CheckScrap(TBuilderState& state, TBuilderCanvas& canvas) {
  if (canvas.ClipBufferWorld() != nullptr) WriteScrapToClip(state, canvas);
}

}  // namespace qrvs::builder
