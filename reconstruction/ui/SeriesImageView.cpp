/*
 * Fits an image into a pane of a window, centres it and paints it clipped with a frame around it.
 * The drawing functions share the same scale, rectangle and painting helpers and differ in what
 * they leave behind: DrawSeriesImage also sets the window's zoom and pan to the drawn image,
 * DrawImageInPane does not. DrawSeriesImageFitted is DrawSeriesImage at magnification 1 about the
 * pane's centre.
 */
#include "reconstruction/ui/SeriesImageView.h"

#include "app/ui/TWindow.h"
#include "image/TImage.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

#include <algorithm>

namespace {

// Draws the image into `display`, clipped to the pane, and frames the pane.
void DrawInPane(TWindow& window, TImage& image, const platform::Rect& area, const platform::Rect& display) {
  platform::TPort& port = window.PlatformWindow()->Port();
  const platform::TRegion kept = port.GetClip();
  port.ClipRect(area);
  port.EraseRect(area);
  image.Draw(port, display, false);
  // The clip is put back before framing: the frame lies one pixel outside the pane and would be
  // cut off by the pane's clip.
  port.SetClip(kept);
  port.ForeColor({0, 0, 0});
  port.FrameRect(platform::Rect{area.top - 1, area.left - 1, area.bottom + 1, area.right + 1});
}

// The fitted scale of the image in the area.
float FittedScale(const TImage& image, const platform::Rect& area) {
  // Callers make sure that both image sides are at least 1 before this division. A 600 × 300 image
  // in a 300 × 300 pane gives min(0.5, 1.0) = 0.5.
  return std::min(static_cast<float>(area.right - area.left) / static_cast<float>(image.mWidth),
                  static_cast<float>(area.bottom - area.top) / static_cast<float>(image.mHeight));
}

// Built from half sizes, so the rectangle is an even number of pixels wide and high: a drawn width
// of 301 comes in as 150 and gives 300.
platform::Rect Centred(platform::Point centre, int halfWidth, int halfHeight) {
  return platform::Rect{centre.v - halfHeight, centre.h - halfWidth, centre.v + halfHeight, centre.h + halfWidth};
}

}  // namespace

platform::Rect DrawSeriesImage(TWindow& window, TImage& image, int paneId, float magnification,
                               platform::Point centre) {
  platform::TPlatformWindow* platformWindow = window.PlatformWindow();
  if (platformWindow == nullptr || image.mWidth < 1 || image.mHeight < 1) return {};
  const platform::Rect area = platformWindow->ControlBounds(platform::QrvsId(paneId));
  const float s = FittedScale(image, area);
  const platform::Rect display =
      Centred(centre, static_cast<int>(static_cast<float>(image.mWidth) * s * magnification) / 2,
              static_cast<int>(static_cast<float>(image.mHeight) * s * magnification) / 2);
  // The zoom is the exact scale, not one worked back from the rounded rectangle. For a 600 × 300
  // image in a 300 × 300 pane at magnification 2 it is 0.5 · 2 = 1, and the rectangle is 600 ×
  // 300, clipped by the pane.
  window.SetZoomAndPan(s * magnification, display.left, display.top);
  DrawInPane(window, image, area, display);
  return display;
}

platform::Rect DrawImageInPane(TWindow& window, TImage& image, int paneId) {
  platform::TPlatformWindow* platformWindow = window.PlatformWindow();
  if (platformWindow == nullptr || image.mWidth < 1 || image.mHeight < 1) return {};
  const platform::Rect area = platformWindow->ControlBounds(platform::QrvsId(paneId));
  const float s = FittedScale(image, area);
  const platform::Rect display =
      Centred(platform::Point{(area.left + area.right) / 2, (area.top + area.bottom) / 2},
              static_cast<int>(static_cast<float>(image.mWidth) * s) / 2,
              static_cast<int>(static_cast<float>(image.mHeight) * s) / 2);
  DrawInPane(window, image, area, display);
  return display;
}

platform::Rect DrawSeriesImageFitted(TWindow& window, TImage& image, int paneId) {
  // Tested here because the pane's bounds are needed for the centre; the image size is tested in
  // DrawSeriesImage.
  if (window.PlatformWindow() == nullptr) return {};
  const platform::Rect area = window.PlatformWindow()->ControlBounds(platform::QrvsId(paneId));
  return DrawSeriesImage(window, image, paneId, 1.0f,
                         platform::Point{(area.left + area.right) / 2, (area.top + area.bottom) / 2});
}
