#pragma once
// The background image's model: which reader a file goes to, and the grey bytes a picture is
// made of from an image's samples. Qt-free.

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "platform/Geometry.h"

namespace qrvs::builder {

enum class TBackgroundFileKind { kNone, kPict, kSvg, kTiff, kDM, kEbn };

// The file's kind by its extension (its type), then by its name, each later test overriding:
// a name containing ".tif" or ".TIF" is a TIFF, ".pct" or ".PCT" a PICT, ".dm3" or ".dm4" in any
// case a DigitalMicrograph image, ".ebn" in any case an EBN image. Picture files of our own (SVG)
// are pictures too.
TBackgroundFileKind BackgroundFileKind(const std::filesystem::path& file);

// How a file stored its samples: bits per sample and the sample format (1 unsigned, 2 signed,
// 3 floating point, 4 undefined).
struct TStoredSamples {
  int bitsPerSample = 8;
  int sampleFormat = 1;
};

// One grey byte per pixel from `pixels` pixels of `perPixel` samples each (a complex pixel has
// two). Byte-sized integer samples are taken as they are (their low eight bits). Any other kind
// is scaled: the smallest and largest finite samples, over every sample of every pixel and
// starting from the first, map to 0 and 255, each pixel's byte the truncated (s − min) × 255 /
// (max − min) of its first sample in single precision; all samples equal give 0, and samples that
// are not numbers give 0.
void MapSamplesToBytes(const float* samples, std::size_t pixels, int perPixel, const TStoredSamples& stored,
                       std::uint8_t* out);

struct TBackgroundPlacement;

// A picture of that frame placed on a canvas whose port ends at W (right) and H (bottom): its
// size kept as the image's, moved by (W / 2 − right / 2, H / 2 − bottom / 2), each half
// truncated, so a frame at the origin lies centred at its natural size.
void PlaceBackground(TBackgroundPlacement& placement, const platform::Rect& frame, std::int32_t W, std::int32_t H);

}  // namespace qrvs::builder
