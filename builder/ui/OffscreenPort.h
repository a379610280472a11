#pragma once
// Where the canvas's drawing goes (the platform's current port): into an offscreen picture
// between SetOffScreenPort and UnSetOffScreenPort (or for the life of a TOffscreenSwitch). Pairs
// nest: an inner pair (the hit test's cross, the progress window) ends by giving the drawing back
// to the outer pair's picture, and only the outermost end makes the canvas current (the port that
// was current before it while no canvas is set). The copies from a picture to a window are here
// too.

#include "platform/Geometry.h"

namespace platform {
class TPort;
class TRegion;
}  // namespace platform

namespace qrvs::builder {

// The canvas's port, current after the outermost pair (null: none yet, or gone).
void SetCanvasPort(platform::TPort* canvas);
// True while some picture is switched to.
bool IsOffscreen();

void SetOffScreenPort(platform::TPort& world);
// Ends the innermost pair of that picture; a picture not switched to changes nothing.
void UnSetOffScreenPort(platform::TPort& world);

class TOffscreenSwitch {
public:
  explicit TOffscreenSwitch(platform::TPort& world);
  ~TOffscreenSwitch();
  TOffscreenSwitch(const TOffscreenSwitch&) = delete;
  TOffscreenSwitch& operator=(const TOffscreenSwitch&) = delete;

private:
  platform::TPort& mWorld;
};

// Copies the rectangle of the picture onto the same rectangle of the window's port, only inside
// the mask (window coordinates) when one is given.
void UpdateFromOffscreenRect(platform::TPort& window, const platform::TPort& world, const platform::Rect& r,
                             const platform::TRegion* mask = nullptr);
// Copies the whole picture onto the window, by the window's port rectangle as far as the picture
// reaches.
void UpdateFromOffscreen(platform::TPort& window, const platform::TPort& world);

}  // namespace qrvs::builder
