/*
 * Turns recorded pictures into SVG text and back by replaying them through Qt painters, and
 * records a drawing callback as a new picture. Writing goes from the generator into a byte buffer
 * and then through WithPixelSize; reading checks the bytes and the size before it renders into a
 * new QPicture. Each painter sits in its own block so that it has ended before its output is used.
 */
#include "platform/ui/PictureFile.h"

#include "platform/ui/PlatformInternal.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgGenerator>
#include <QSvgRenderer>

namespace platform {

namespace {

// The generator gives the document's size in millimetres, which readers turn back into pixels
// with rounding of their own; the size is written as the whole pixels it is.
std::string WithPixelSize(std::string svg, int width, int height) {
  const std::size_t element = svg.find("<svg");
  if (element == std::string::npos) return svg;
  auto replace = [&](const std::string& name, int value) {
    // Looked up anew on each call, because replacing the width can move the end of the tag.
    const std::size_t end = svg.find('>', element);
    // The leading space keeps a longer name with the same ending, such as stroke-width, from
    // matching.
    const std::size_t at = svg.find(" " + name + "=\"", element);
    if (at == std::string::npos || at > end) return;
    // The 3 counts the space, the equals sign and the quote: with the match at 4, the value of
    // width starts at 4 + 5 + 3 = 12.
    const std::size_t from = at + name.size() + 3;
    const std::size_t to = svg.find('"', from);
    if (to == std::string::npos || to > end) return;
    svg.replace(from, to - from, std::to_string(value));
  };
  replace("width", width);
  replace("height", height);
  return svg;
}

}  // namespace

std::string PictureToSvg(const TRecordedPicture& picture) {
  const Rect frame = picture.Frame();
  if (frame.IsEmpty()) return {};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator generator;
  generator.setOutputDevice(&buffer);
  generator.setSize(QSize(frame.Width(), frame.Height()));
  generator.setViewBox(QRect(0, 0, frame.Width(), frame.Height()));
  // At the picture's own resolution its commands are replayed unscaled: one unit a pixel.
  generator.setResolution(picture.Impl().picture.logicalDpiX());
  {
    QPainter painter(&generator);
    // A frame whose corner is (10, 20) has that point moved to (0, 0), where the view box starts.
    painter.translate(-frame.left, -frame.top);
    painter.drawPicture(0, 0, picture.Impl().ForDocuments());
  }
  buffer.close();
  return WithPixelSize(bytes.toStdString(), frame.Width(), frame.Height());
}

std::unique_ptr<TRecordedPicture> PictureFromSvg(std::string_view bytes, std::string* error) {
  auto fail = [error](const char* why) -> std::unique_ptr<TRecordedPicture> {
    if (error != nullptr) *error = why;
    return nullptr;
  };
  if (bytes.empty()) return fail("the file is empty");
  if (bytes.size() > kMaxPictureFileBytes) return fail("the file is too large for a picture");
  QSvgRenderer renderer;
  if (!renderer.load(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))) || !renderer.isValid())
    return fail("the file holds no SVG picture");
  const QRectF box = renderer.viewBoxF();
  QSize size = renderer.defaultSize();
  // Rounds to whole pixels: 120.6 × 80.2 becomes 121 × 80, and a side under half a pixel becomes
  // 0, which the next check refuses.
  if (size.isEmpty() && !box.isEmpty()) size = box.size().toSize();
  if (size.width() < 1 || size.height() < 1) return fail("the picture has no size");
  if (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide) return fail("the picture is too large");
  auto picture = std::make_unique<TRecordedPicture>();
  picture->Impl().frame = MakeRect(0, 0, size.width(), size.height());
  {
    QPainter painter(&picture->Impl().picture);
    renderer.render(&painter, QRectF(0, 0, size.width(), size.height()));
  }
  return picture;
}

std::unique_ptr<TRecordedPicture> RecordPicture(const Rect& frame, int depth,
                                                const std::function<void(TPort& port)>& draw) {
  TOffscreenWorld world(frame, depth);
  // Recording runs from here to ClosePicture, so draw must use the port it is given.
  OpenPicture(world.Port(), frame);
  draw(world.Port());
  return ClosePicture(world.Port());
}

}  // namespace platform
