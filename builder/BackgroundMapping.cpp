/*
 * Works out what kind of picture a background file holds, turns its samples into 8-bit grey values
 * and centres the picture in a frame. The three steps share no state; the caller passes the
 * results along.
 */
#include "builder/BackgroundMapping.h"

#include <cmath>
#include <string>

#include "builder/CanvasDrags.h"
#include "builder/CanvasLayout.h"
#include "platform/AsciiCase.h"
#include "platform/FileTypes.h"

namespace qrvs::builder {

TBackgroundFileKind BackgroundFileKind(const std::filesystem::path& file) {
  TBackgroundFileKind kind = TBackgroundFileKind::kNone;
  if (const auto type = platform::FileKindForPath(file)) {
    if (type->type == platform::FourChar("TIFF"))
      kind = TBackgroundFileKind::kTiff;
    else if (type->type == platform::FourChar("PICT"))
      kind = TBackgroundFileKind::kSvg;
    else if (type->type == platform::FourChar("DM3 ") || type->type == platform::FourChar("DM4 "))
      kind = TBackgroundFileKind::kDM;
    else if (type->type == platform::FourChar("EBN "))
      kind = TBackgroundFileKind::kEbn;
  }
  // The name overrides the registered type, and a later match overrides an earlier one:
  // "a.tif.dm3" ends as kDM. The parts are found anywhere in the name, not just at its end.
  const std::string name = file.filename().string();
  const std::string lower = platform::AsciiLower(name);
  const auto has = [](const std::string& text, const char* part) { return text.find(part) != std::string::npos; };
  if (has(name, ".tif") || has(name, ".TIF")) kind = TBackgroundFileKind::kTiff;
  if (has(name, ".pct") || has(name, ".PCT")) kind = TBackgroundFileKind::kPict;
  if (has(lower, ".dm3") || has(lower, ".dm4")) kind = TBackgroundFileKind::kDM;
  if (has(lower, ".ebn")) kind = TBackgroundFileKind::kEbn;
  return kind;
}

void MapSamplesToBytes(const float* samples, std::size_t pixels, int perPixel, const TStoredSamples& stored,
                       std::uint8_t* out) {
  const auto step = static_cast<std::size_t>(perPixel < 1 ? 1 : perPixel);
  // Plain 8-bit samples keep their values instead of being stretched to the full range.
  const bool bytes = stored.bitsPerSample == 8 && stored.sampleFormat != 3 && step == 1;
  if (bytes) {
    for (std::size_t k = 0; k < pixels; ++k)
      out[k] = std::isfinite(samples[k]) ? static_cast<std::uint8_t>(static_cast<std::int32_t>(samples[k]) & 0xff) : 0;
    return;
  }
  // The range from the first finite sample: data beyond any preset bound scale right.
  const std::size_t n = pixels * step;
  float lo = 0, hi = 0;
  bool any = false;
  for (std::size_t k = 0; k < n; ++k) {
    const float s = samples[k];
    if (!std::isfinite(s)) continue;
    if (!any) lo = hi = s, any = true;
    // The range spans all samples of a pixel, though only the first of each is written out.
    if (s < lo) lo = s;
    if (s > hi) hi = s;
  }
  const float range = hi - lo;
  for (std::size_t k = 0; k < pixels; ++k) {
    const float s = samples[k * step];
    // Stays 0 for a flat picture, which would otherwise divide by zero.
    float v = 0;
    if (any && range > 0 && std::isfinite(range))
      v = (s - lo) * 255.0f / range;
    else if (any && range > 0 && std::isfinite(s))
      v = static_cast<float>((static_cast<double>(s) - lo) * 255.0 / (static_cast<double>(hi) - lo));
    // NaN and values outside 0 to 255 are settled before the cast, which is undefined for them.
    // Fractions are dropped: 200 between 100 and 300 gives 127.
    out[k] = std::isnan(v) ? 0 : v <= 0 ? 0 : v >= 255 ? 255 : static_cast<std::uint8_t>(v);
  }
}

void PlaceBackground(TBackgroundPlacement& placement, const platform::Rect& frame, std::int32_t W, std::int32_t H) {
  placement.frame = frame;
  placement.imageWidth = frame.right - frame.left;
  placement.imageHeight = frame.bottom - frame.top;
  placement.rect = CentredPicture(frame, W, H);
}

}  // namespace qrvs::builder
