#include "platform/ui/RecordedPicture.h"

#include "platform/ui/PlatformInternal.h"

#include <QPainter>

#include <cmath>
#include <functional>
#include <vector>

namespace platform {

using TPaintStep = std::function<void(QPainter&)>;

struct TPictureRecorder {
  std::unique_ptr<TRecordedPicture> picture = std::make_unique<TRecordedPicture>();
  std::unique_ptr<QPainter> painter;        // the pixels as drawn
  std::unique_ptr<QPainter> vectorPainter;  // the same with pen shapes as vector elements
  bool textAsText = false;
  // The drawings kept as images wait, in the form for documents, to become one image for as long
  // as nothing drawn after them reaches their pixels: what is drawn in the meantime waits with
  // them, in order, and goes over that image. So a row of shaded balls with their rims and sticks
  // is one image under circles and lines, not an image a ball.
  QRegion waitingImage;  // local pixels, at waitingOrigin
  Point waitingOrigin{};
  std::vector<TPaintStep> waitingSteps;
  QRegion waitingReach;  // the local pixels the waiting steps may tint, smoothed edges included

  // Puts `paint` into the form for documents after everything drawn before it. `local` holds the
  // pixels it sets; `sameWhenRepeated` tells that painting it over its own result changes
  // nothing (a fill in one colour or pattern, not an inversion).
  void Document(TPort& port, const QRegion& local, bool sameWhenRepeated, TPaintStep paint);
  // Writes the waiting image, from the port's pixels (from `before` inside `beforeBox`, in
  // device pixels, where given), and the steps waiting over it.
  void Flush(const TPort& port, const QImage* before = nullptr, const QRect& beforeBox = {});
};

TRecordedPicture::TRecordedPicture() : mImpl(std::make_unique<TImpl>()) {}
TRecordedPicture::~TRecordedPicture() = default;

Rect TRecordedPicture::Frame() const { return mImpl->frame; }

namespace {

bool IsWhitePixel(QRgb c) { return (c & 0x00ffffffu) == 0x00ffffffu; }

// Xor inverts where the source is white and keeps the pixel where it is black.
QPainter::CompositionMode CompositionFor(TransferMode plain) {
  return plain == TransferMode::Xor ? QPainter::RasterOp_SourceXorDestination
                                    : QPainter::CompositionMode_SourceOver;
}

}  // namespace

void TPictureRecorder::Document(TPort& port, const QRegion& local, bool sameWhenRepeated, TPaintStep paint) {
  if (!waitingImage.isEmpty() &&
      (port.Origin() != waitingOrigin || (!sameWhenRepeated && local.intersects(waitingImage))))
    Flush(port);  // before the step reaches the port's pixels
  if (waitingImage.isEmpty()) {
    paint(*vectorPainter);
    return;
  }
  waitingSteps.push_back(std::move(paint));
  waitingReach += GrownByAPixel(local);
}

void TPictureRecorder::Flush(const TPort& port, const QImage* before, const QRect& beforeBox) {
  if (waitingImage.isEmpty()) return;
  const QImage& now = PortImage(port);
  const QRect bounds = waitingImage.boundingRect();
  QImage image(bounds.size(), QImage::Format_ARGB32);
  image.fill(0u);
  for (const QRect& r : waitingImage)
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) {
        const QPoint device(x - waitingOrigin.h, y - waitingOrigin.v);
        const QRgb c = before != nullptr && beforeBox.contains(device) ? before->pixel(device - beforeBox.topLeft())
                                                                       : now.pixel(device);
        image.setPixel(x - bounds.left(), y - bounds.top(), c | 0xff000000u);
      }
  vectorPainter->save();
  vectorPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  vectorPainter->drawImage(bounds.topLeft(), image);
  vectorPainter->restore();
  for (const TPaintStep& step : waitingSteps) step(*vectorPainter);
  waitingImage = QRegion();
  waitingSteps.clear();
  waitingReach = QRegion();
}

namespace {

// Draws the pen shape as the vector element it is, in one colour; false for a shape or pen kept
// as pixels (patterned or inverting transfers, pens that are not square).
bool DrawVectorShape(QPainter& painter, const TVectorShape& shape, TransferMode mode, const TPattern& pattern,
                     RGBColor fore, RGBColor back) {
  const TransferMode plain = PlainTransfer(mode);
  if (IsInvertedTransfer(mode) || (plain != TransferMode::Copy && plain != TransferMode::Or)) return false;
  if (pattern != kBlackPattern && pattern != kWhitePattern) return false;
  if (plain == TransferMode::Or && pattern == kWhitePattern) return true;  // sets nothing
  const QColor colour(ToQRgb(pattern == kBlackPattern ? fore : back));
  const int w = shape.pen.h;
  const bool squarePen = w > 0 && shape.pen.v == w;
  const QRectF box(ToQRect(shape.rect));
  // The pen and brush are left as set: shapes of one look in a row share them in the document.
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  bool drawn = true;
  switch (shape.kind) {
    case TVectorShape::Kind::kLine: {
      if (!squarePen || shape.from == shape.to) {
        drawn = false;
        break;
      }
      // As wide as the pen, whatever its slant: the pen's middle follows the line, and its ends
      // reach half the pen beyond the end points. (A reader smooths a slanted one-pixel line over
      // the two pixels nearest it in each column, where the window sets the nearer one whole.)
      const QPointF half(w / 2.0, w / 2.0);
      const QPointF from = QPointF(shape.from.h, shape.from.v) + half, to = QPointF(shape.to.h, shape.to.v) + half;
      const QPointF along = (to - from) * (w / 2.0 / std::hypot(to.x() - from.x(), to.y() - from.y()));
      painter.setPen(QPen(colour, w, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
      painter.drawLine(from - along, to + along);
      break;
    }
    case TVectorShape::Kind::kFrameRect:
      if (!squarePen || box.width() <= 2 * w || box.height() <= 2 * w) {
        drawn = false;
        break;
      }
      painter.setPen(QPen(colour, w, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(box.adjusted(w / 2.0, w / 2.0, -w / 2.0, -w / 2.0));
      break;
    case TVectorShape::Kind::kFrameOval:
      if (!squarePen || box.width() <= 2 * w || box.height() <= 2 * w) {
        drawn = false;
        break;
      }
      painter.setPen(QPen(colour, w));
      painter.setBrush(Qt::NoBrush);
      painter.drawEllipse(box.adjusted(w / 2.0, w / 2.0, -w / 2.0, -w / 2.0));
      break;
    case TVectorShape::Kind::kPaintOval:
      painter.setPen(Qt::NoPen);
      painter.setBrush(colour);
      painter.drawEllipse(box);
      break;
  }
  return drawn;
}

}  // namespace

void RecordPatternFill(TPort& port, const QRegion& local, TransferMode mode, const TPattern& pattern,
                       RGBColor fore, RGBColor back, const TVectorShape* shape) {
  TPictureRecorder* recorder = PortPictureRecorder(port).get();
  if (recorder == nullptr || local.isEmpty()) return;
  const TransferMode plain = PlainTransfer(mode);
  const bool invert = IsInvertedTransfer(mode);
  // The colour a pattern bit gives; transparent where the pixel stays as it is.
  auto colourOf = [&](bool bit) -> QRgb {
    switch (plain) {
      case TransferMode::Copy: return ToQRgb(bit ? fore : back);
      case TransferMode::Or: return bit ? ToQRgb(fore) : 0u;
      case TransferMode::Xor: return bit ? 0xffffffffu : 0xff000000u;
      default: return bit ? ToQRgb(back) : 0u;
    }
  };
  QImage tile(8, 8, QImage::Format_ARGB32);
  bool uniform = true;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      bool bit = (pattern.rows[static_cast<std::size_t>(y)] >> (7 - x)) & 1u;
      if (invert) bit = !bit;
      tile.setPixel(x, y, colourOf(bit));
      uniform = uniform && tile.pixel(x, y) == tile.pixel(0, 0);
    }
  if (uniform && qAlpha(tile.pixel(0, 0)) == 0) return;
  const QBrush brush = uniform ? QBrush(QColor::fromRgba(tile.pixel(0, 0))) : QBrush(tile);
  const auto fill = [local, brush, plain](QPainter& painter) {
    painter.setCompositionMode(CompositionFor(plain));
    for (const QRect& r : local) painter.fillRect(r, brush);
  };
  fill(*recorder->painter);
  const bool sameWhenRepeated = plain != TransferMode::Xor;
  if (shape == nullptr) {
    recorder->Document(port, local, sameWhenRepeated, fill);
    return;
  }
  recorder->Document(port, local, sameWhenRepeated,
                     [fill, shape = *shape, mode, pattern, fore, back](QPainter& painter) {
                       if (!DrawVectorShape(painter, shape, mode, pattern, fore, back)) fill(painter);
                     });
}

void RecordImageCopy(TPort& destination, const QImage& from, Point sourceOrigin, const Rect& sourceRect,
                     const Rect& destinationRect, const QRegion& local, TransferMode mode) {
  TPictureRecorder* recorder = PortPictureRecorder(destination).get();
  if (recorder == nullptr || local.isEmpty()) return;
  const TransferMode plain = mode == TransferMode::NotCopy ? TransferMode::Copy : mode;
  const bool invert = mode == TransferMode::NotCopy;
  // The copy at the destination's size, pixel for pixel as CopyBits replicates it; transparent
  // where the destination keeps its pixel and outside the clip, so that the picture holds only
  // what was drawn even where its reader ignores clipping (SVG documents).
  const QRect box = local.boundingRect();
  QImage copy(box.size(), QImage::Format_ARGB32);
  copy.fill(0u);
  for (const QRect& part : local) {
    for (int y = part.top(); y <= part.bottom(); ++y) {
      const std::int64_t sy = sourceRect.top + static_cast<std::int64_t>(y - destinationRect.top) *
                                                   sourceRect.Height() / destinationRect.Height() -
                              sourceOrigin.v;
      if (sy < 0 || sy >= from.height()) continue;
      for (int x = part.left(); x <= part.right(); ++x) {
        const std::int64_t sx = sourceRect.left + static_cast<std::int64_t>(x - destinationRect.left) *
                                                      sourceRect.Width() / destinationRect.Width() -
                                sourceOrigin.h;
        if (sx < 0 || sx >= from.width()) continue;
        QRgb value = from.pixel(static_cast<int>(sx), static_cast<int>(sy)) | 0xff000000u;
        if (invert) value ^= 0x00ffffffu;
        QRgb out = value;
        if (plain == TransferMode::Or && IsWhitePixel(value)) out = 0u;
        if (plain == TransferMode::Bic) out = IsWhitePixel(value) ? 0u : 0xffffffffu;
        copy.setPixel(x - box.left(), y - box.top(), out);
      }
    }
  }
  const auto paint = [local, plain, box, copy](QPainter& painter) {
    painter.save();
    painter.setClipRegion(local);
    painter.setCompositionMode(CompositionFor(plain));
    painter.drawImage(box.topLeft(), copy);
    painter.restore();
  };
  paint(*recorder->painter);
  recorder->Document(destination, local, plain != TransferMode::Xor, paint);
}

bool RecordText(TPort& port, Point pen, int height, int width, const QString& text, const QFont& font,
                TransferMode mode, RGBColor fore, RGBColor back) {
  TPictureRecorder* recorder = PortPictureRecorder(port).get();
  if (recorder == nullptr || !recorder->textAsText) return false;
  if (mode != TransferMode::Copy && mode != TransferMode::Or) return false;
  const QRect box(pen.h, pen.v - QFontMetrics(font).ascent(), width, height);
  const Point origin = port.Origin();
  if (!QRegion(box.translated(-origin.h, -origin.v)).subtracted(PortDeviceClip(port)).isEmpty()) return false;
  const auto paint = [box, mode, back, fore, font, pen, text](QPainter& painter) {
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (mode == TransferMode::Copy) painter.fillRect(box, QColor(ToQRgb(back)));
    painter.setFont(font);
    painter.setPen(QColor(ToQRgb(fore)));
    painter.drawText(QPoint(pen.h, pen.v), text);
    painter.restore();
  };
  paint(*recorder->painter);
  // Smoothed glyphs drawn twice come out darker.
  recorder->Document(port, QRegion(box), false, paint);
  return true;
}

void OpenPicture(TPort& port, const Rect& frame) {
  auto recorder = std::make_shared<TPictureRecorder>();
  recorder->picture->Impl().frame = frame;
  recorder->painter = std::make_unique<QPainter>(&recorder->picture->Impl().picture);
  recorder->vectorPainter = std::make_unique<QPainter>(&recorder->picture->Impl().vectors);
  recorder->picture->Impl().hasVectors = true;
  PortPictureRecorder(port) = std::move(recorder);
}

std::unique_ptr<TRecordedPicture> ClosePicture(TPort& port) {
  std::shared_ptr<TPictureRecorder> recorder = std::move(PortPictureRecorder(port));
  PortPictureRecorder(port).reset();
  if (!recorder) return nullptr;
  recorder->Flush(port);
  recorder->painter->end();
  recorder->painter.reset();
  recorder->vectorPainter->end();
  recorder->vectorPainter.reset();
  return std::move(recorder->picture);
}

bool IsRecordingPicture(const TPort& port) { return PortPictureRecorder(port) != nullptr; }

void RecordTextAsText(TPort& port) {
  if (TPictureRecorder* recorder = PortPictureRecorder(port).get()) recorder->textAsText = true;
}

void RecordDrawingAsImage(TPort& port, const std::function<void()>& draw) {
  std::shared_ptr<TPictureRecorder> recorder = std::move(PortPictureRecorder(port));
  PortPictureRecorder(port).reset();
  if (!recorder) {
    draw();
    return;
  }
  // The recording goes on after the drawing, also when the drawing throws.
  struct TResume {
    TPort& port;
    const std::shared_ptr<TPictureRecorder>& recorder;
    ~TResume() { PortPictureRecorder(port) = recorder; }
  };
  const QImage& image = PortImage(port);
  const QRect box = PortDeviceClip(port).boundingRect();
  const QImage before = image.copy(box).convertToFormat(QImage::Format_RGB32);
  {
    const TResume resume{port, recorder};
    draw();
  }
  const QImage after = image.copy(box).convertToFormat(QImage::Format_RGB32);
  // The changed pixels as they are now; transparent where the picture already shows the pixel.
  QImage changed(box.size(), QImage::Format_ARGB32);
  changed.fill(0u);
  QRect touched;
  QRegion runs;  // the changed pixels, in box coordinates
  for (int y = 0; y < box.height(); ++y) {
    const auto* was = reinterpret_cast<const QRgb*>(before.constScanLine(y));
    const auto* now = reinterpret_cast<const QRgb*>(after.constScanLine(y));
    auto* out = reinterpret_cast<QRgb*>(changed.scanLine(y));
    for (int x = 0; x < box.width();) {
      if (was[x] == now[x]) {
        ++x;
        continue;
      }
      const int start = x;
      for (; x < box.width() && was[x] != now[x]; ++x) out[x] = now[x] | 0xff000000u;
      runs += QRect(start, y, x - start, 1);
      touched |= QRect(start, y, x - start, 1);
    }
  }
  if (touched.isEmpty()) return;
  const Point origin = port.Origin();
  const QPoint toLocal = box.topLeft() + QPoint(origin.h, origin.v);
  QPainter& painter = *recorder->painter;
  painter.save();
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.drawImage(touched.topLeft() + toLocal, changed.copy(touched));
  painter.restore();
  // For documents, the pixels join the waiting image unless something waiting over it reaches
  // them; then that image and what waits over it go first, from the pixels as they were.
  const QRegion local = runs.translated(toLocal);
  if (!recorder->waitingImage.isEmpty() &&
      (origin != recorder->waitingOrigin || local.intersects(recorder->waitingReach)))
    recorder->Flush(port, &before, box);
  if (recorder->waitingImage.isEmpty()) recorder->waitingOrigin = origin;
  recorder->waitingImage += local;
}

void TRecordedPicture::Draw(TPort& port, const Rect& destination) const {
  const Rect frame = mImpl->frame;
  if (frame.IsEmpty() || destination.IsEmpty()) return;
  QImage& image = PortImage(port);
  const bool indexed = image.format() == QImage::Format_Indexed8;
  // An indexed port takes the replay through its colour table, pixel by pixel.
  QImage direct = indexed ? image.convertToFormat(QImage::Format_RGB32) : QImage();
  QImage& target = indexed ? direct : image;
  const Point origin = port.Origin();
  const QRegion area = QRegion(ToQRect(destination)).translated(-origin.h, -origin.v) & PortDeviceClip(port);
  if (area.isEmpty()) return;
  // The frame onto the destination, in the port's local coordinates.
  QTransform local;
  local.translate(destination.left, destination.top);
  local.scale(static_cast<double>(destination.Width()) / frame.Width(),
              static_cast<double>(destination.Height()) / frame.Height());
  local.translate(-frame.left, -frame.top);
  // A picture drawn into a port that records becomes part of the recording.
  if (TPictureRecorder* recorder = PortPictureRecorder(port).get()) {
    const QRegion clip = area.translated(origin.h, origin.v);
    const auto replay = [clip, local](QPainter& painter, const QPicture& picture) {
      painter.save();
      painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
      painter.setClipRegion(clip);
      painter.setTransform(local);
      painter.drawPicture(0, 0, picture);
      painter.restore();
    };
    replay(*recorder->painter, mImpl->picture);
    const QPicture& forDocuments = mImpl->ForDocuments();
    recorder->Document(port, clip, false, [replay, forDocuments](QPainter& painter) { replay(painter, forDocuments); });
  }
  {
    QPainter painter(&target);
    painter.setClipRegion(area);
    painter.setTransform(local * QTransform::fromTranslate(-origin.h, -origin.v));
    painter.drawPicture(0, 0, mImpl->picture);
  }
  if (indexed) {
    const QImage before = image.convertToFormat(QImage::Format_RGB32);
    for (const QRect& r : area)
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
          if (direct.pixel(x, y) != before.pixel(x, y))
            port.SetPixel(Point{x + origin.h, y + origin.v}, FromQRgb(direct.pixel(x, y)));
    return;
  }
  NotifyPortChanged(port, area.boundingRect());
}

}  // namespace platform
