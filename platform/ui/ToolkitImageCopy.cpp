/*
 * Draws one image onto another with the toolkit's painter. The constructor makes both images and
 * does one copy ahead of time; CopyScaled and CopyAt then reuse them, each drawing over what the
 * last call left, since neither clears the target.
 */
#include "platform/ui/ToolkitImageCopy.h"

#include <QImage>
#include <QPainter>

namespace platform {

struct TToolkitImageCopy::TImages {
  QImage source;
  QImage target;
};

TToolkitImageCopy::TToolkitImageCopy(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight,
                                     std::optional<RGBColor> sourceColor)
    : mImages(std::make_unique<TImages>()) {
  QImage& source = mImages->source;
  source = QImage(sourceWidth, sourceHeight, QImage::Format_RGB32);
  if (sourceColor) {
    // The parts are taken as 16-bit values, 0 to 65535, and end up as the 8 bits that a pixel
    // holds for each.
    source.fill(QColor::fromRgba64(sourceColor->red, sourceColor->green, sourceColor->blue));
  } else {
    for (int y = 0; y < sourceHeight; ++y) {
      auto* line = reinterpret_cast<QRgb*>(source.scanLine(y));
      // Each part wraps at 256: the pixel at x 300, y 10 gets red 44, green 10 and blue 54.
      for (int x = 0; x < sourceWidth; ++x) line[x] = qRgb(x & 255, y & 255, (x + y) & 255);
    }
  }
  mImages->target = QImage(targetWidth, targetHeight, QImage::Format_RGB32);
  mImages->target.fill(Qt::white);
  // The first copy pays for the painter's set-up.
  QPainter warm(&mImages->target);
  warm.drawImage(0, 0, mImages->source);
  warm.end();
  // Wipes out the warming copy, so that the target still starts white.
  mImages->target.fill(Qt::white);
}

TToolkitImageCopy::~TToolkitImageCopy() = default;

void TToolkitImageCopy::CopyScaled() {
  QPainter painter(&mImages->target);
  painter.drawImage(QRect(0, 0, mImages->target.width(), mImages->target.height()), mImages->source);
}

void TToolkitImageCopy::CopyAt(const std::vector<Point>& places) {
  QPainter painter(&mImages->target);
  for (const Point& p : places) painter.drawImage(QPoint(p.h, p.v), mImages->source);
}

const void* TToolkitImageCopy::TargetBits() const { return mImages->target.constBits(); }

}  // namespace platform
