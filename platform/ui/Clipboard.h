#pragma once
// The system clipboard as the program uses it: pictures travel as PNG images, and the program's
// own objects carry, beside the PNG, a marker of our own MIME type so that the program knows
// its own export when it sees it again. An image put by the program is rendered only when
// someone first asks for it. The change count lets the program notice another application's
// copy.

#include "platform/ui/OffscreenWorld.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

inline constexpr const char* kProgramObjectMimeType = "application/x-quorvalisx-objects";

// Replaces the clipboard with a promised image (and our own marker, whose bytes are
// `objectTypes`). `render` draws the image when it is first asked for; a null world gives none.
void PromiseClipboardImage(std::function<std::unique_ptr<TOffscreenWorld>()> render,
                           const std::string& objectTypes);
// Replaces the clipboard with the image of the world's whole bounds, rendered now.
void PutClipboardImage(const TOffscreenWorld& world);
void PutClipboardText(const std::string& text);
// Raised each time the clipboard's contents change, whoever changed them.
std::uint64_t ClipboardChangeCount();
bool ClipboardHasImage();
// Whether the clipboard holds the program's own objects, and their type marker.
bool ClipboardHoldsProgramObjects();
// The clipboard's image as a 32-bit world with its top-left at (0, 0), or null when it holds
// none.
std::unique_ptr<TOffscreenWorld> ClipboardImage();

}  // namespace platform
