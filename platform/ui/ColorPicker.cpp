/*
 * Answers a colour request from the installed responder if there is one, otherwise from a modal Qt
 * dialog, converting between 16-bit and 8-bit channels.
 */
#include "platform/ui/ColorPicker.h"

#include "platform/ui/PlatformInternal.h"

#include <QColor>
#include <QColorDialog>

namespace platform {

namespace {

// A function-local static, so it is constructed on first use, even during another file's static
// initialisation.
ColorResponder& PickerResponder() {
  static ColorResponder responder;
  return responder;
}

}  // namespace

ColorResponder InstallColorResponder(ColorResponder responder) {
  ColorResponder previous = std::move(PickerResponder());
  PickerResponder() = std::move(responder);
  return previous;
}

std::optional<RGBColor> PickColor(const TColorRequest& request) {
  // Asked before the headless check, so a responder also answers without a display.
  if (PickerResponder()) return PickerResponder()(request);
  if (IsHeadlessPlatform()) return std::nullopt;
  QColor start;
  start.setRgb(request.start.red >> 8, request.start.green >> 8, request.start.blue >> 8);
  QColorDialog dialog(start);
  dialog.setWindowTitle(QString::fromStdString(request.prompt));
  dialog.move(request.where.h, request.where.v);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QColor c = dialog.selectedColor();
  // Multiplying by 257 repeats the byte, so 255 gives 65535; a start of 0x1234 accepted unchanged
  // returns as 0x1212.
  return RGBColor{static_cast<std::uint16_t>(c.red() * 257), static_cast<std::uint16_t>(c.green() * 257),
                  static_cast<std::uint16_t>(c.blue() * 257)};
}

}  // namespace platform
