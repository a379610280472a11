/*
 * Puts pictures, text, SVG and raw bytes on the Qt clipboard and reads them back as offscreen
 * worlds or strings. Pictures can be promised: the mime data keeps a callback and draws when a
 * reader first asks. On the way in, encoded images go through a reader that checks the size in the
 * header before decoding pixels. Access to the clipboard passes through one helper, which also
 * starts the shared change count, and a missing clipboard makes writers do nothing and readers
 * return an empty result.
 */
#include "platform/ui/Clipboard.h"

#include "platform/ui/PlatformInternal.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>

#include <algorithm>

namespace platform {

namespace {

// The count starts at 1 and follows the toolkit's change signal from the first call on; 0 is
// never a count, so that a program that remembers 0 has seen nothing yet and takes what another
// program left on the clipboard before it started.
std::uint64_t& ChangeCount() {
  static std::uint64_t count = 1;
  static bool connected = false;
  // The connection is tried again on each call until a clipboard exists, then made once; a second
  // connection would count each change twice.
  if (!connected && QGuiApplication::clipboard() != nullptr) {
    connected = true;
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged,
                     QGuiApplication::clipboard(), [] { ++count; });
  }
  return count;
}

QByteArray PngOf(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Mime data whose image (and SVG document) is drawn when a reader first asks for it.
class TPromisedImage : public QMimeData {
public:
  TPromisedImage(std::function<QImage()> render, std::function<std::string()> svg)
      : mRender(std::move(render)), mSvg(std::move(svg)) {}

  // The base class lists what was stored with setData, such as the object types or the marker; the
  // promised formats are added without drawing anything.
  QStringList formats() const override {
    QStringList list = QMimeData::formats();
    list << "image/png";
    if (mSvg) list << kSvgMimeType;
    return list;
  }
  bool hasFormat(const QString& format) const override {
    // application/x-qt-image is the name under which Qt's own hasImage() and imageData() ask, so
    // it must be answered here although formats() does not add it.
    return format == "image/png" || format == "application/x-qt-image" || (mSvg && format == kSvgMimeType) ||
           QMimeData::hasFormat(format);
  }

protected:
  // Called by Qt when a reader wants the bytes. It is const, so the cached results are mutable
  // members; PNG and Qt image requests share one rendering.
  QVariant retrieveData(const QString& format, QMetaType type) const override {
    if (mSvg && format == kSvgMimeType) {
      if (!mSvgMade) {
        // Marked before the callback runs, so that an empty document is remembered too and the
        // callback is not called again.
        mSvgMade = true;
        mSvgBytes = QByteArray::fromStdString(mSvg());
      }
      if (mSvgBytes.isEmpty()) return {};
      return mSvgBytes;
    }
    if (format != "image/png" && format != "application/x-qt-image")
      return QMimeData::retrieveData(format, type);
    if (!mRendered) {
      mRendered = true;
      if (mRender) mImage = mRender();
    }
    // An invalid variant tells Qt there is no data; a callback that drew nothing ends here, before
    // any PNG is made.
    if (mImage.isNull()) return {};
    if (format == "image/png") return PngOf(mImage);
    return mImage;
  }

private:
  std::function<QImage()> mRender;
  std::function<std::string()> mSvg;
  mutable bool mRendered = false;
  mutable QImage mImage;
  mutable bool mSvgMade = false;
  mutable QByteArray mSvgBytes;
};

// The shaped picture as an image with alpha: opaque inside the shape, transparent elsewhere.
QImage ShapedImageOf(const TShapedImage& picture) {
  if (!picture.world) return {};
  // RGB32 holds one QRgb per pixel, which the row copy below relies on.
  const QImage colors = PortImage(picture.world->Port()).convertToFormat(QImage::Format_RGB32);
  QImage image(colors.size(), QImage::Format_ARGB32);
  if (image.isNull()) return {};
  image.fill(Qt::transparent);
  const Rect bounds = picture.world->Bounds();
  const Rect whole = MakeRect(0, 0, colors.width(), colors.height());
  for (const Rect& r : picture.shape) {
    // The shape is in the world's coordinates and the image starts at 0, 0: with bounds.left 10, a
    // rectangle from 12 to 15 covers columns 2 to 4. Clipping to the image keeps the row pointers
    // below within its pixels.
    const Rect local = SectRect(
        MakeRect(r.left - bounds.left, r.top - bounds.top, r.right - bounds.left, r.bottom - bounds.top), whole);
    if (local.IsEmpty()) continue;
    for (int v = local.top; v < local.bottom; ++v) {
      const auto* from = reinterpret_cast<const QRgb*>(colors.constScanLine(v));
      auto* to = reinterpret_cast<QRgb*>(image.scanLine(v));
      // The fourth byte of an RGB32 pixel is not an alpha to rely on, so it is forced to 255.
      for (int h = local.left; h < local.right; ++h) to[h] = from[h] | 0xFF000000u;
    }
  }
  return image;
}

// The image laid over white into a new world, with its alpha kept apart.
TDecodedImage DecodedFrom(const QImage& image) {
  TDecodedImage result;
  // Set before the conversion, so that a failed one still reports the size, with no world.
  result.declared = MakeRect(0, 0, image.width(), image.height());
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  if (argb.isNull()) return result;
  auto world = std::make_unique<TOffscreenWorld>(result.declared, 32);
  QImage& colors = PortImage(world->Port());
  // One byte per pixel, row after row without padding; i runs on across rows and matches this
  // layout.
  result.alpha.resize(static_cast<std::size_t>(argb.width()) * static_cast<std::size_t>(argb.height()));
  std::size_t i = 0;
  for (int v = 0; v < argb.height(); ++v) {
    const auto* from = reinterpret_cast<const QRgb*>(argb.constScanLine(v));
    auto* to = reinterpret_cast<QRgb*>(colors.scanLine(v));
    for (int h = 0; h < argb.width(); ++h, ++i) {
      const int a = qAlpha(from[h]);
      result.alpha[i] = static_cast<std::uint8_t>(a);
      // Blends a channel with white, and the 127 rounds to the nearest value: c = 100 with a = 128
      // gives (12800 + 32385 + 127) / 255 = 177. Alpha 255 returns c unchanged and alpha 0 returns
      // 255. ARGB32 colours are not premultiplied, which this formula needs.
      const auto over = [a](int c) { return (c * a + 255 * (255 - a) + 127) / 255; };
      to[h] = qRgb(over(qRed(from[h])), over(qGreen(from[h])), over(qBlue(from[h])));
    }
  }
  result.world = std::move(world);
  return result;
}

// Both limits are inclusive, and each side is tested on its own.
bool Fits(const QSize& size, std::int32_t maxWidth, std::int32_t maxHeight) {
  return size.width() <= maxWidth && size.height() <= maxHeight;
}

// The image of encoded bytes when their header declares a size within the limits; null
// otherwise, or when the pixels do not match the header.
QImage DecodeWithin(const QByteArray& bytes, const char* format, std::int32_t maxWidth, std::int32_t maxHeight,
                    QSize* declared = nullptr) {
  QByteArray data = bytes;
  QBuffer buffer(&data);
  if (!buffer.open(QIODevice::ReadOnly)) return {};
  QImageReader reader(&buffer, format);
  // Keeps the pixels as stored. Turning a picture by its orientation tag could swap width and
  // height, and the comparison with the header's size below would then refuse it.
  reader.setAutoTransform(false);
  // The size from the header alone: a format that cannot tell it is not read.
  const QSize size = reader.size();
  // Handed out before the limits are tested, so that the caller can tell a picture that is too
  // large from one that cannot be read.
  if (declared) *declared = size;
  if (!size.isValid() || size.isEmpty() || !Fits(size, maxWidth, maxHeight)) return {};
  QImage image;
  if (!reader.read(&image) || image.size() != size) return {};
  return image;
}

QClipboard* Clipboard() {
  // Called for its side effect: the change signal is connected before this code touches the
  // clipboard, so the program's own writes are counted as well.
  ChangeCount();
  return QGuiApplication::clipboard();
}

}  // namespace

// render and svg may run much later, when some reader asks, so what they refer to must still be
// alive then. An empty svg offers no SVG format.
void PromiseClipboardImage(std::function<std::unique_ptr<TOffscreenWorld>()> render,
                           const std::string& objectTypes, std::function<std::string()> svg) {
  QClipboard* clipboard = Clipboard();
  if (clipboard == nullptr) return;
  auto* data = new TPromisedImage(
      [render = std::move(render)]() -> QImage {
        const std::unique_ptr<TOffscreenWorld> world = render ? render() : nullptr;
        return world ? PortImage(world->Port()).convertToFormat(QImage::Format_RGB32) : QImage();
      },
      std::move(svg));
  data->setData(kProgramObjectMimeType, QByteArray::fromStdString(objectTypes));
  // The clipboard takes ownership of the mime data, so it is not deleted here.
  clipboard->setMimeData(data);
}

void PromiseClipboardShapedImage(TShapedImage picture, const std::string& marker) {
  QClipboard* clipboard = Clipboard();
  if (clipboard == nullptr) return;
  // std::function needs a callable that can be copied; the shared pointer provides that and keeps
  // the picture as long as the promise lives.
  auto kept = std::make_shared<TShapedImage>(std::move(picture));
  auto* data = new TPromisedImage([kept] { return ShapedImageOf(*kept); }, {});
  // The marker has no bytes: the presence of its name is the whole message, to be tested with
  // ClipboardHasFormat.
  data->setData(QString::fromStdString(marker), QByteArray());
  clipboard->setMimeData(data);
}

void PutClipboardImage(const TOffscreenWorld& world) {
  // Converted now rather than on request, unlike the promised images, so the world need not
  // outlive the call.
  if (QClipboard* clipboard = Clipboard())
    clipboard->setImage(PortImage(world.Port()).convertToFormat(QImage::Format_RGB32));
}

void PutClipboardText(const std::string& text) {
  if (QClipboard* clipboard = Clipboard()) clipboard->setText(QString::fromStdString(text));
}

void PutClipboardSvg(const std::string& svg) {
  QClipboard* clipboard = Clipboard();
  if (clipboard == nullptr) return;
  auto* data = new QMimeData;
  data->setData(kSvgMimeType, QByteArray::fromStdString(svg));
  clipboard->setMimeData(data);
}

// The value only means something compared with an earlier one: a difference says that the
// clipboard changed in between.
std::uint64_t ClipboardChangeCount() { return ChangeCount(); }

bool ClipboardHasImage() {
  QClipboard* clipboard = Clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  // Looks at the offered formats only and decodes nothing, so ClipboardImage may still return null
  // after a true here.
  return data != nullptr && (data->hasImage() || data->hasFormat("image/png"));
}

bool ClipboardHoldsProgramObjects() { return ClipboardHasFormat(kProgramObjectMimeType); }

std::string ClipboardSvg() { return ClipboardData(kSvgMimeType); }

std::unique_ptr<TOffscreenWorld> ClipboardImage() {
  QClipboard* clipboard = Clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  if (data == nullptr) return nullptr;
  QImage image;
  // Another program's PNG is decoded only when its header declares a size that fits.
  if (data->hasFormat("image/png"))
    image = DecodeWithin(data->data("image/png"), "PNG", kMaxClipboardImageSide, kMaxClipboardImageSide);
  if (image.isNull() && data->hasImage()) image = qvariant_cast<QImage>(data->imageData());
  // The image from the toolkit has not been measured yet, so the limit is tested here for both
  // sources.
  if (image.isNull() || !Fits(image.size(), kMaxClipboardImageSide, kMaxClipboardImageSide)) return nullptr;
  auto world = std::make_unique<TOffscreenWorld>(MakeRect(0, 0, image.width(), image.height()), 32);
  // Replaces the port's whole image. RGB32 drops the alpha; nothing is laid over white as in
  // DecodedFrom.
  PortImage(world->Port()) = image.convertToFormat(QImage::Format_RGB32);
  return world;
}

bool ClipboardHasFormat(const std::string& mimeType) {
  QClipboard* clipboard = Clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  return data != nullptr && data->hasFormat(QString::fromStdString(mimeType));
}

std::string ClipboardData(const std::string& mimeType) {
  QClipboard* clipboard = Clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  const QString format = QString::fromStdString(mimeType);
  // A missing format and one with no bytes both give an empty string; ClipboardHasFormat tells
  // them apart.
  if (data == nullptr || !data->hasFormat(format)) return {};
  return data->data(format).toStdString();
}

// Replaces the whole clipboard content, so two calls in a row leave only the second format.
void PutClipboardData(const std::string& mimeType, const std::string& bytes) {
  QClipboard* clipboard = Clipboard();
  if (clipboard == nullptr) return;
  auto* data = new QMimeData;
  data->setData(QString::fromStdString(mimeType), QByteArray::fromStdString(bytes));
  clipboard->setMimeData(data);
}

// Four outcomes: no readable size leaves the result as constructed; a size over the limits sets
// declared and tooLarge; pixels that fail to decode leave declared alone; success also fills world
// and alpha.
TDecodedImage DecodeImage(const std::string& bytes, std::int32_t maxWidth, std::int32_t maxHeight) {
  TDecodedImage result;
  QSize size;
  // fromRawData borrows the string's memory without copying, which holds because bytes outlives
  // the call. The null format lets the reader recognise the type from the content.
  const QImage image = DecodeWithin(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                    nullptr, maxWidth, maxHeight, &size);
  if (!size.isValid() || size.isEmpty()) return result;
  result.declared = MakeRect(0, 0, size.width(), size.height());
  result.tooLarge = !Fits(size, maxWidth, maxHeight);
  // A header that does not match the pixels that follow gives no image.
  if (image.isNull()) return result;
  return DecodedFrom(image);
}

TDecodedImage ClipboardImageWithin(std::int32_t maxWidth, std::int32_t maxHeight) {
  QClipboard* clipboard = Clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  if (data == nullptr) return {};
  // Encoded images first, PNG before the others, so that their size is checked before they are
  // decoded.
  QStringList encoded;
  const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
  for (const QString& format : data->formats())
    if (format.startsWith("image/") && readable.contains(format.toLatin1())) encoded << format;
  // Stable, so the other formats keep the order in which they were offered: jpeg, png, bmp becomes
  // png, jpeg, bmp.
  std::stable_partition(encoded.begin(), encoded.end(), [](const QString& f) { return f == "image/png"; });
  for (const QString& format : encoded) {
    const QByteArray bytes = data->data(format);
    TDecodedImage image = DecodeImage(bytes.toStdString(), maxWidth, maxHeight);
    // A picture that is too large ends the search as a success does, so the caller learns the
    // reason; one that cannot be decoded lets the next format try.
    if (image.world || image.tooLarge) return image;
  }
  // An image in memory, put by this process.
  if (!encoded.isEmpty() || !data->hasImage()) return {};
  // Reached only when no readable encoded format was offered, so encoded data that failed above is
  // not tried again by a way that decodes before measuring.
  const QImage image = qvariant_cast<QImage>(data->imageData());
  if (image.isNull()) return {};
  if (!Fits(image.size(), maxWidth, maxHeight)) {
    TDecodedImage result;
    result.declared = MakeRect(0, 0, image.width(), image.height());
    result.tooLarge = true;
    return result;
  }
  return DecodedFrom(image);
}

}  // namespace platform
