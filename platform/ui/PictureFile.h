#pragma once
// Picture files and the pictures on the system clipboard are SVG documents. A recorded picture
// becomes one whose size is the picture's frame (moved to the origin); an SVG document read back
// becomes a recorded picture with the frame (0, 0, width, height) of the document's size, which
// draws at any size as the drawing it holds.

#include "platform/ui/RecordedPicture.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// Larger documents are refused before they are parsed.
inline constexpr std::size_t kMaxPictureFileBytes = std::size_t{64} << 20;
// The largest side of a picture read back [pixels], as the drawing coordinates allow.
inline constexpr int kMaxPictureSide = 32767;

// The SVG document of the picture; empty for a picture with an empty frame.
std::string PictureToSvg(const TRecordedPicture& picture);

// The picture an SVG document draws. Null, with the reason in `error`, when the bytes are no
// SVG document, when it has no size, or when a side is larger than kMaxPictureSide.
std::unique_ptr<TRecordedPicture> PictureFromSvg(std::string_view bytes, std::string* error);

// Records what `draw` paints into the port as a picture of the frame, without the drawing
// reaching the port's pixels for longer than the call: the port is drawn into an off-screen
// copy. Used to turn objects into a picture wherever they are drawn from.
std::unique_ptr<TRecordedPicture> RecordPicture(const Rect& frame, int depth,
                                                const std::function<void(TPort& port)>& draw);

}  // namespace platform
