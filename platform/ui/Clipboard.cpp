#include "platform/ui/Clipboard.h"

#include "platform/ui/PlatformInternal.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace platform {

namespace {

// The count starts at 0 and follows the toolkit's change signal from the first call on.
std::uint64_t& ChangeCount() {
  static std::uint64_t count = 0;
  static bool connected = false;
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
  TPromisedImage(std::function<std::unique_ptr<TOffscreenWorld>()> render, std::function<std::string()> svg)
      : mRender(std::move(render)), mSvg(std::move(svg)) {}

  QStringList formats() const override {
    QStringList list = QMimeData::formats();
    list << "image/png";
    if (mSvg) list << kSvgMimeType;
    return list;
  }
  bool hasFormat(const QString& format) const override {
    return format == "image/png" || format == "application/x-qt-image" || (mSvg && format == kSvgMimeType) ||
           QMimeData::hasFormat(format);
  }

protected:
  QVariant retrieveData(const QString& format, QMetaType type) const override {
    if (mSvg && format == kSvgMimeType) {
      if (!mSvgMade) {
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
      if (std::unique_ptr<TOffscreenWorld> world = mRender ? mRender() : nullptr)
        mImage = PortImage(world->Port()).convertToFormat(QImage::Format_RGB32);
    }
    if (mImage.isNull()) return {};
    if (format == "image/png") return PngOf(mImage);
    return mImage;
  }

private:
  std::function<std::unique_ptr<TOffscreenWorld>()> mRender;
  std::function<std::string()> mSvg;
  mutable bool mRendered = false;
  mutable QImage mImage;
  mutable bool mSvgMade = false;
  mutable QByteArray mSvgBytes;
};

QClipboard* Clipboard() {
  ChangeCount();
  return QGuiApplication::clipboard();
}

}  // namespace

void PromiseClipboardImage(std::function<std::unique_ptr<TOffscreenWorld>()> render,
                           const std::string& objectTypes, std::function<std::string()> svg) {
  QClipboard* clipboard = Clipboard();
  if (clipboard == nullptr) return;
  auto* data = new TPromisedImage(std::move(render), std::move(svg));
  data->setData(kProgramObjectMimeType, QByteArray::fromStdString(objectTypes));
  clipboard->setMimeData(data);
}

void PutClipboardImage(const TOffscreenWorld& world) {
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

std::uint64_t ClipboardChangeCount() { return ChangeCount(); }

bool ClipboardHasImage() {
  QClipboard* clipboard = Clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  return data != nullptr && (data->hasImage() || data->hasFormat("image/png"));
}

bool ClipboardHoldsProgramObjects() {
  QClipboard* clipboard = Clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  return data != nullptr && data->hasFormat(kProgramObjectMimeType);
}

std::string ClipboardSvg() {
  QClipboard* clipboard = Clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  if (data == nullptr || !data->hasFormat(kSvgMimeType)) return {};
  return data->data(kSvgMimeType).toStdString();
}

std::unique_ptr<TOffscreenWorld> ClipboardImage() {
  QClipboard* clipboard = Clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  if (data == nullptr) return nullptr;
  QImage image;
  if (data->hasFormat("image/png")) image.loadFromData(data->data("image/png"), "PNG");
  if (image.isNull() && data->hasImage()) image = qvariant_cast<QImage>(data->imageData());
  if (image.isNull()) return nullptr;
  auto world = std::make_unique<TOffscreenWorld>(MakeRect(0, 0, image.width(), image.height()), 32);
  PortImage(world->Port()) = image.convertToFormat(QImage::Format_RGB32);
  return world;
}

}  // namespace platform
