#pragma once
// The system clipboard as the program uses it: pictures travel as PNG images, with an SVG
// document of their drawing where the program has one, and the program's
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
inline constexpr const char* kSvgMimeType = "image/svg+xml";

// Replaces the clipboard with a promised image (and our own marker, whose bytes are
// `objectTypes`). `render` draws the image when it is first asked for; a null world gives none.
// `svg`, when given, makes the SVG document offered beside it, also when first asked for.
void PromiseClipboardImage(std::function<std::unique_ptr<TOffscreenWorld>()> render,
                           const std::string& objectTypes, std::function<std::string()> svg = {});
// Replaces the clipboard with the image of the world's whole bounds, rendered now.
void PutClipboardImage(const TOffscreenWorld& world);
void PutClipboardText(const std::string& text);
// Replaces the clipboard with an SVG document.
void PutClipboardSvg(const std::string& svg);
// Raised each time the clipboard's contents change, whoever changed them.
std::uint64_t ClipboardChangeCount();
bool ClipboardHasImage();
// Whether the clipboard holds the program's own objects, and their type marker.
bool ClipboardHoldsProgramObjects();
// The clipboard's SVG document, or empty when it holds none.
std::string ClipboardSvg();
// The clipboard's image as a 32-bit world with its top-left at (0, 0), or null when it holds
// none.
std::unique_ptr<TOffscreenWorld> ClipboardImage();

}  // namespace platform
