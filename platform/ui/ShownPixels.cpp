/*
 * Reads single pixels back from the screen by grabbing images of one pixel through Qt, and counts
 * the toolkit's windows. Both readers first look for a screen, turn the point into the coordinates
 * the grab expects, and give nothing when a step fails, so a caller must be ready for an empty
 * result even at a sensible point.
 */
#include "platform/ui/ShownPixels.h"

#include "platform/ui/PlatformInternal.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

namespace platform {

std::optional<RGBColor> ShownPixel(TPlatformWindow& window, Point local) {
  QWidget* frame = FrameWidget(window);
  QWidget* content = ContentWidget(window);
  if (frame == nullptr || content == nullptr || !frame->isVisible()) return std::nullopt;
  if (!content->rect().contains(local.h, local.v)) return std::nullopt;
  QScreen* screen = frame->screen() != nullptr ? frame->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return std::nullopt;
  // The grab counts from the corner of the frame's native window: with the content 24 pixels down
  // in the frame, local (10, 5) is read at (10, 29).
  const QPoint at = content->mapTo(frame, QPoint(local.h, local.v));
  const QImage shot = screen->grabWindow(frame->winId(), at.x(), at.y(), 1, 1).toImage();
  if (shot.isNull() || shot.width() < 1 || shot.height() < 1) return std::nullopt;
  return FromQRgb(shot.pixel(0, 0));
}

std::optional<RGBColor> ScreenPixel(Point global) {
  QScreen* screen = QGuiApplication::screenAt(QPoint(global.h, global.v));
  if (screen == nullptr) return std::nullopt;
  // Window 0 is the whole screen (the root window): what is on top at the point.
  const QPoint at = QPoint(global.h, global.v) - screen->geometry().topLeft();
  const QImage shot = screen->grabWindow(0, at.x(), at.y(), 1, 1).toImage();
  if (shot.isNull() || shot.width() < 1 || shot.height() < 1) return std::nullopt;
  return FromQRgb(shot.pixel(0, 0));
}

int ToolkitWindowCount() {
  int count = 0;
  // Menus and tooltips are top-level widgets too, so they are left out by class name.
  for (const QWidget* widget : QApplication::topLevelWidgets())
    if (widget->isWindow() && !widget->inherits("QMenu") && !widget->inherits("QTipLabel")) ++count;
  return count;
}

}  // namespace platform
