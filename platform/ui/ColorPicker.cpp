#include "platform/ui/ColorPicker.h"

#include <QColor>
#include <QColorDialog>
#include <QString>

#include <utility>

#include "platform/ui/PlatformInternal.h"

namespace platform {

namespace {
ColorPickerResponder& PickerResponder() {
  static ColorPickerResponder responder;
  return responder;
}
}  // namespace

ColorPickerResponder InstallColorPickerResponder(ColorPickerResponder responder) {
  std::swap(responder, PickerResponder());
  return responder;
}

std::optional<RGBColor> PickColor(const std::string& prompt, RGBColor initial, Point /*where*/) {
  if (const ColorPickerResponder& responder = PickerResponder()) return responder(prompt, initial);
  if (IsHeadlessPlatform()) return std::nullopt;
  QColor start;
  start.setRgba64(QRgba64::fromRgba64(initial.red, initial.green, initial.blue, 65535));
  const QColor chosen = QColorDialog::getColor(start, nullptr, QString::fromStdString(prompt));
  if (!chosen.isValid()) return std::nullopt;
  const QRgba64 c = chosen.rgba64();
  return RGBColor{c.red(), c.green(), c.blue()};
}

}  // namespace platform
