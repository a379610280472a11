#pragma once
// The light-direction widget of the shaded balls: a disk of radius 30 pixels whose lit part shows
// where the light comes from. The light (x right, y up, z toward the viewer) is drawn at a length
// of 80 pixels, so a click marks where the present light points and a drag from the disk's centre
// sets its direction: within 80 pixels the light keeps its length, beyond it lies in the screen.
// Points are window pixels, v downward.

#include <optional>

#include "platform/Geometry.h"

namespace qrvs::builder {

struct TLight {
  float x = 1, y = 1, z = 3;
};

struct TLightWidget {
  double k = 0;  // pixels per unit of the light's length: k·|L| = 80
  platform::Point centre;
  double x = 0, y = 0, z = 0;  // the light in pixels (x right, y up)
};

inline constexpr int kLightDiskRadius = 30;       // [pixels]
inline constexpr double kLightHandleLength = 80;  // [pixels]

// The widget for a press at p on a drawing area of w × h pixels: its centre lies where the light's
// in-plane part points back from p. Nothing when the disk would not lie 30 pixels inside the area
// or the light has no length.
std::optional<TLightWidget> LightWidgetAt(const TLight& light, platform::Point p, int w, int h);
// The light set by the handle at m: its in-plane part from the centre to m, its z from the rest of
// the 80 pixels (0.001 at or beyond them), all divided by k.
TLight LightFromHandle(const TLightWidget& widget, platform::Point m);
// The same widget drawn for that light.
TLightWidget WidgetFor(const TLightWidget& widget, const TLight& light);

// The lit spot of the disk: a circle through the disk's edge points across the light's in-plane
// direction, crossing its axis z·30/80 pixels beyond the centre on the far side.
struct TLightSpot {
  double h = 0, v = 0;  // centre [window pixels]
  int radius = 0;
};
TLightSpot LightSpot(const TLightWidget& widget);

}  // namespace qrvs::builder
