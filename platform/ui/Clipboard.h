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
#include <vector>

namespace platform {

inline constexpr const char* kProgramObjectMimeType = "application/x-quorvalisx-objects";
inline constexpr const char* kSvgMimeType = "image/svg+xml";

// Replaces the clipboard with a promised image (and our own marker, whose bytes are
// `objectTypes`). `render` draws the image when it is first asked for; a null world gives none.
// `svg`, when given, makes the SVG document offered beside it, also when first asked for.
void PromiseClipboardImage(std::function<std::unique_ptr<TOffscreenWorld>()> render,
                           const std::string& objectTypes, std::function<std::string()> svg = {});
// A picture with a shape: the world's pixels inside `shape` (disjoint rectangles in the world's
// own coordinates), transparent elsewhere in its bounds.
struct TShapedImage {
  std::unique_ptr<TOffscreenWorld> world;
  std::vector<Rect> shape;
};
// Replaces the clipboard with a PNG of the shaped picture (alpha 0 outside the shape), encoded
// when it is first asked for, and an empty entry of the MIME type `marker`, by which a program
// knows its own export. A null world gives no image.
void PromiseClipboardShapedImage(TShapedImage picture, const std::string& marker);
// Replaces the clipboard with the image of the world's whole bounds, rendered now.
void PutClipboardImage(const TOffscreenWorld& world);
void PutClipboardText(const std::string& text);
// Replaces the clipboard with an SVG document.
void PutClipboardSvg(const std::string& svg);
// Raised each time the clipboard's contents change, whoever changed them; never 0.
std::uint64_t ClipboardChangeCount();
bool ClipboardHasImage();
// Whether the clipboard holds the program's own objects, and their type marker.
bool ClipboardHoldsProgramObjects();
// The clipboard's SVG document, or empty when it holds none.
std::string ClipboardSvg();
// The largest image side ClipboardImage takes: 8192² 32-bit pixels are 256 MiB.
inline constexpr std::int32_t kMaxClipboardImageSide = 8192;
// The clipboard's image as a 32-bit world with its top-left at (0, 0), or null when it holds
// none or one wider or taller than kMaxClipboardImageSide (checked in an encoded image's
// header, before it is decoded).
std::unique_ptr<TOffscreenWorld> ClipboardImage();

// Whether the clipboard offers data of the MIME type, and its bytes (empty when none).
bool ClipboardHasFormat(const std::string& mimeType);
std::string ClipboardData(const std::string& mimeType);
// Replaces the clipboard with bytes of one MIME type, as another program offers its data.
void PutClipboardData(const std::string& mimeType, const std::string& bytes);

// An image taken from encoded bytes: its size as its header declares it (empty when the bytes
// are no image the toolkit reads), and, when it was decoded, its colours laid over white (a
// 32-bit world at (0, 0)) with the alpha of every pixel, row by row.
struct TDecodedImage {
  Rect declared;
  bool tooLarge = false;  // declared wider or taller than allowed: nothing was decoded
  std::unique_ptr<TOffscreenWorld> world;
  std::vector<std::uint8_t> alpha;
};
// Decodes PNG (or any image type the toolkit reads) of at most maxWidth × maxHeight pixels; the
// declared size is checked before anything is decoded or allocated.
TDecodedImage DecodeImage(const std::string& bytes, std::int32_t maxWidth, std::int32_t maxHeight);
// The clipboard's image, decoded as above: its PNG, else another image type the toolkit reads,
// else an image put by this process.
TDecodedImage ClipboardImageWithin(std::int32_t maxWidth, std::int32_t maxHeight);

}  // namespace platform
