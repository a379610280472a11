/*
 * Paints one image pane and turns a rectangle drawn on it into fractions of the image.
 * DrawComparisonPane works out the image's place from the frame and the view and returns it;
 * AreaOfSelection measures a selection against such a rectangle, so it needs the one from the
 * drawing the user saw. Because the area is kept as fractions from 0 to 1, it stays valid when
 * zoom, offset or frame size change.
 */
#include "refinement/ui/ComparisonPane.h"

#include "image/TImage.h"
#include "platform/ui/Port.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kPaneDegree = std::numbers::pi / 180.0;

}  // namespace

// The offsets grow with the zoom so that the image point at the frame's centre stays there: with
// Shift, zoom 1 and offset 10 become zoom 2 and offset 20. Option uses the reciprocal factor,
// which undoes the same step in.
void TPaneView::ZoomBy(bool shift, bool option) {
  const float factor = shift ? 2.0f : 1.1f;
  const float change = option ? 1.0f / factor : factor;
  zoom *= change;
  offsetH *= change;
  offsetV *= change;
}

platform::Rect DrawComparisonPane(platform::TPort& port, const TImage* image, const platform::Rect& frame,
                                  const TPaneView& view, const FRect& area) {
  const float zoom = view.zoom;
  const double offsetH = view.offsetH, offsetV = view.offsetV;
  platform::Rect drawn{};
  port.ForeColor({65535, 65535, 65535});
  port.PaintRect(frame);
  port.ForeColor({0, 0, 0});
  if (image == nullptr || image->mWidth < 1 || image->mHeight < 1) {
    port.MoveTo(frame.left + frame.Width() / 2 - 14, frame.top + frame.Height() / 2 + 8);
    port.DrawString("NONE");
  } else {
    double w = static_cast<double>(image->mWidth), h = static_cast<double>(image->mHeight);
    if (image->mGamma != 90.0f) {
      // An obtuse angle is folded to its acute supplement, since both lean equally far: 120 counts
      // as 60. A 100 by 100 image then takes 150 by 87 units, the bounding box of the sheared
      // cell.
      const double g = (image->mGamma > 90 ? 180.0 - image->mGamma : image->mGamma) * kPaneDegree;
      w = std::round(w + h * std::cos(g));
      h = std::round(h * std::sin(g));
    }
    // The smaller ratio lets the whole image fit at zoom 1: a 100 by 100 image in a 200 by 100
    // frame gets scale 1, not 2.
    const double scale = std::min(frame.Width() / w, frame.Height() / h) * zoom;
    const auto dw = static_cast<std::int32_t>(w * scale), dh = static_cast<std::int32_t>(h * scale);
    const auto ch = static_cast<std::int32_t>(frame.left + frame.Width() / 2 + offsetH),
               cv = static_cast<std::int32_t>(frame.top + frame.Height() / 2 + offsetV);
    // The order is top, left, bottom, right. The far sides are the near ones plus the full size,
    // so an odd size loses no pixel: a dw of 5 runs from ch - 2 to ch + 3.
    drawn = {cv - dh / 2, ch - dw / 2, cv - dh / 2 + dh, ch - dw / 2 + dw};
    const auto kept = port.SaveState();
    port.ClipRect(frame);
    const_cast<TImage*>(image)->Draw(port, drawn, true);
    const FRect& a = area;
    const platform::Rect red{drawn.top + static_cast<std::int32_t>(a.top * static_cast<float>(dh)),
                             drawn.left + static_cast<std::int32_t>(a.left * static_cast<float>(dw)),
                             drawn.top + static_cast<std::int32_t>(a.bottom * static_cast<float>(dh)),
                             drawn.left + static_cast<std::int32_t>(a.right * static_cast<float>(dw))};
    port.ForeColor({65535, 0, 0});
    port.FrameRect(red);
    port.RestoreState(*kept);
  }
  port.ForeColor({40000, 40000, 40000});
  // This border lies one pixel outside the frame, so it has to come after RestoreState has lifted
  // the clipping.
  port.FrameRect({frame.top - 1, frame.left - 1, frame.bottom + 1, frame.right + 1});
  port.ForeColor({0, 0, 0});
  return drawn;
}

FRect AreaOfSelection(const platform::Rect& r, const platform::Rect& selection) {
  FRect area{0, 0, 1, 1};
  // An empty rectangle, as returned when no image was drawn, stands for the whole image; this also
  // keeps the divisions below from dividing by zero.
  if (r.IsEmpty()) return area;
  const float w = static_cast<float>(r.Width()), h = static_cast<float>(r.Height());
  area.top = std::max(0.0f, static_cast<float>(selection.top - r.top) / h);
  area.left = std::max(0.0f, static_cast<float>(selection.left - r.left) / w);
  // The far sides are measured back from the image's far edge: with r from 0 to 200 and a
  // selection ending at 150, the result is 1 - 50/200 = 0.75.
  area.bottom = std::min(1.0f, 1.0f - static_cast<float>(r.bottom - selection.bottom) / h);
  area.right = std::min(1.0f, 1.0f - static_cast<float>(r.right - selection.right) / w);
  return area;
}
