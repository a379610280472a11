#pragma once
// The toolkit's own image copy, with nothing of ours in between: the yardstick that the drawing
// benchmarks measure our windows and views against. A source image of 32-bit RGB pixels and a
// target of the same format, filled white; the copies draw the source onto the target.

#include "platform/Geometry.h"

#include <memory>
#include <optional>
#include <vector>

namespace platform {

class TToolkitImageCopy {
public:
  // The source holds a fixed colour pattern, or the one colour given; the target starts white.
  TToolkitImageCopy(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight,
                    std::optional<RGBColor> sourceColor = std::nullopt);
  ~TToolkitImageCopy();
  TToolkitImageCopy(const TToolkitImageCopy&) = delete;
  TToolkitImageCopy& operator=(const TToolkitImageCopy&) = delete;

  // The source scaled onto the whole target.
  void CopyScaled();
  // The source unscaled with its top-left corner at each place, all through one painter.
  void CopyAt(const std::vector<Point>& places);
  // The target's pixels, for the benchmark to keep them alive.
  const void* TargetBits() const;

private:
  struct TImages;
  std::unique_ptr<TImages> mImages;
};

}  // namespace platform
