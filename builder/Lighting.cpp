/*
 * Converts between a light direction and the pixel widget that shows and edits it. A press builds
 * the widget; its centre and scale k then carry over unchanged while handle positions give new
 * lights and WidgetFor refreshes the pixel vector. LightSpot needs nothing but that widget.
 */
#include "builder/Lighting.h"

#include <algorithm>
#include <cmath>

namespace qrvs::builder {

std::optional<TLightWidget> LightWidgetAt(const TLight& light, platform::Point p, int w, int h) {
  const double length2 = double(light.x) * light.x + double(light.y) * light.y + double(light.z) * light.z;
  // Written as a negated comparison so that NaN is turned away too.
  if (!(length2 > 0) || !std::isfinite(length2)) return std::nullopt;
  TLightWidget widget;
  widget.k = std::sqrt(kLightHandleLength * kLightHandleLength / length2);
  widget.x = widget.k * light.x;
  widget.y = widget.k * light.y;
  widget.z = widget.k * light.z;
  widget.centre = {static_cast<std::int32_t>(p.h - widget.x), static_cast<std::int32_t>(p.v + widget.y)};
  const platform::Point c = widget.centre;
  if (!(c.h > kLightDiskRadius - 1 && c.h <= w - kLightDiskRadius && c.v > kLightDiskRadius - 1 &&
        c.v <= h - kLightDiskRadius))
    return std::nullopt;
  return widget;
}

TLight LightFromHandle(const TLightWidget& widget, platform::Point m) {
  const double x = m.h - widget.centre.h, y = widget.centre.v - m.v;
  const double q = x * x + y * y;
  constexpr double kFull = kLightHandleLength * kLightHandleLength;
  TLight light;
  light.x = static_cast<float>(x / widget.k);
  light.y = static_cast<float>(y / widget.k);
  // An in-plane offset of 48 pixels leaves 64 for z, since 48² + 64² = 80². From 80 pixels on
  // nothing is left under the root.
  light.z = q < kFull ? static_cast<float>(std::sqrt(kFull - q) / widget.k) : 0.001f;
  return light;
}

TLightWidget WidgetFor(const TLightWidget& widget, const TLight& light) {
  TLightWidget shown = widget;
  shown.x = widget.k * light.x;
  shown.y = widget.k * light.y;
  shown.z = widget.k * light.z;
  return shown;
}

TLightSpot LightSpot(const TLightWidget& widget) {
  constexpr double r = kLightDiskRadius;
  // A light in the screen's plane would need a circle of infinite radius: a very large one does.
  const double f = std::max(r * widget.z / kLightHandleLength, 1e-3);
  // The radius solves rho² = (rho - f)² + r². For z = 40 pixels, f is 15, rho 37.5, and the spot's
  // centre lies e = 22.5 pixels toward the light.
  const double rho = r * r / (2 * f) + f / 2;
  const double e = rho - f;
  const double d = std::hypot(widget.x, widget.y);
  TLightSpot spot;
  spot.h = widget.centre.h;
  spot.v = widget.centre.v;
  if (d > 0) {
    spot.h += widget.x * e / d;
    // Subtracted because y points up while window v grows downward.
    spot.v -= widget.y * e / d;
  }
  spot.radius = static_cast<int>(std::min(rho, double(1 << 20)));
  return spot;
}

}  // namespace qrvs::builder
