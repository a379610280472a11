/*
 * Turns a pair of displacement images into arrows on a regular pixel grid and hands them, with the
 * image they lie on, to one process-wide display callback. Both ways of showing a map choose a
 * canvas and a colour, then share one path: compute the arrows, name the canvas, call the
 * callback. The callback has to be installed beforehand, otherwise the arrows are computed and
 * dropped.
 */
#include "gpa/VectorMapArrows.h"

#include "app/UserMessages.h"
#include "image/ImageTypes.h"
#include "image/TImage.h"
#include "numeric/Rounding.h"

#include <cmath>
#include <string>

namespace gpa {
namespace {

VectorMapDisplay& Display() {
  static VectorMapDisplay display;
  return display;
}

// Indexes by the image's own width, so a displacement image larger than the map is read from its
// top-left corner. Complex pixels are interleaved, hence the doubled index for the real part.
float RealAt(const TImage& image, long x, long y) {
  const long i = y * image.mData->mWidth + x;
  return image.mData->mIsComplex ? image.Pixels()[2 * i] : image.Pixels()[i];
}

// An empty arrow list still counts as success and is displayed; only a refusal returns false.
bool Show(std::unique_ptr<TImage> image, const TImage& ux, const TImage& uy, long sx, long sy, float scale,
          platform::RGBColor colour) {
  auto arrows = VectorMapArrows(ux, uy, image->mData->mWidth, image->mData->mHeight, sx, sy, scale);
  if (!arrows) return false;
  image->SetName("VectorMap");
  if (Display()) Display()(std::move(image), *arrows, colour);
  return true;
}

}  // namespace

std::optional<std::vector<TDisplacementArrow>> VectorMapArrows(const TImage& ux, const TImage& uy, long width,
                                                               long height, long sx, long sy, float scale) {
  if (sx < 1 || sy < 1) {
    PutMessage("The steps of a vector map must be at least 1 pixel");
    return std::nullopt;
  }
  if (ux.mData->mWidth < width || ux.mData->mHeight < height || uy.mData->mWidth < width || uy.mData->mHeight < height) {
    PutMessage("The displacement images are smaller than the vector map");
    return std::nullopt;
  }
  std::vector<TDisplacementArrow> arrows;
  const long hx = sx / 2, hy = sy / 2;
  // An arrow whose end is not a number, or lies more than the map's own size beyond its edge,
  // shows nothing a reader could use and cannot be rounded to a pixel: it is left out.
  const auto inReach = [](float end, long size) {
    return std::isfinite(end) && end >= -static_cast<float>(size) && end <= 2.0f * static_cast<float>(size);
  };
  long leftOut = 0;
  // Starts at the first multiple of the step not below half a step: with sx = 8 and width 64, x
  // runs 8, 16, … 56.
  for (long y = (hy + sy - 1) / sy * sy; y <= height - hy - 1; y += sy)
    for (long x = (hx + sx - 1) / sx * sx; x <= width - hx - 1; x += sx) {
      const float dx = scale * RealAt(ux, x, y), dy = scale * RealAt(uy, x, y);
      if (!inReach(static_cast<float>(x) + dx, width) || !inReach(static_cast<float>(y) - dy, height)) {
        ++leftOut;
        continue;
      }
      // uy points up while rows count downwards, so dy is subtracted.
      arrows.push_back(TDisplacementArrow{x, y, x + numeric::near(dx), y - numeric::near(dy)});
    }
  if (leftOut > 0)
    WriteStatus("Vector map: " + std::to_string(leftOut) + (leftOut == 1 ? " arrow" : " arrows") +
                " left out, not finite or reaching far outside the image");
  return arrows;
}

// Hands back the replaced callback so that the caller can reinstall it.
VectorMapDisplay InstallVectorMapDisplay(VectorMapDisplay display) {
  VectorMapDisplay previous = std::move(Display());
  Display() = std::move(display);
  return previous;
}

bool ShowVectorMap(const TImage& ux, const TImage& uy, long sx, long sy, float scale) {
  auto canvas = std::make_unique<TImage>(ux.mData->mWidth, ux.mData->mHeight, nullptr, 90.0f, ImageDataType::kFloat32);
  return Show(std::move(canvas), ux, uy, sx, sy, scale, platform::kBlack);
}

// The background sets the map's size, so both displacement images must cover it.
bool ShowVectorMap(const TImage& background, const TImage& ux, const TImage& uy, long sx, long sy, float scale) {
  return Show(std::make_unique<TImage>(&background, nullptr), ux, uy, sx, sy, scale, platform::RGBColor{65535, 0, 0});
}

}  // namespace gpa
