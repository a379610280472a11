/*
 * Draws an arrow from end 1 to end 2 and lets the user drag the tip alone, after which the object
 * rectangle and hit region are rebuilt from the new ends.
 */
#include "imagewindow/TLineVector.h"
#include "imagewindow/ObjectPixels.h"

#include "app/ui/TWindow.h"
#include "imagewindow/TArrow.h"
#include "numeric/Rounding.h"
#include "platform/ui/Port.h"


namespace {


platform::Rect Square(float x, float y, float half) {
  return platform::MakeRect(NearPixel(x - half), NearPixel(y - half), NearPixel(x + half), NearPixel(y + half));
}

}  // namespace

TLineVector::TLineVector(float x1, float y1, float x2, float y2, TWindow* window, const platform::Rect* bounds)
    : TLine(x1, y1, x2, y2, window, bounds) {
  mObjectType = kVectorType;
}

void TLineVector::Draw(platform::TPort& port, bool) {
  port.ForeColor(color);
  port.MoveTo(static_cast<std::int32_t>(x1), static_cast<std::int32_t>(y1));
  port.LineTo(static_cast<std::int32_t>(x2), static_cast<std::int32_t>(y2));
  platform::Point q1, q2;
  ArrowHead(x1, y1, x2, y2, q1, q2);
  port.MoveTo(NearPixel(x2), NearPixel(y2));
  port.LineTo(q1.h, q1.v);
  port.MoveTo(NearPixel(x2), NearPixel(y2));
  port.LineTo(q2.h, q2.v);
  if (mSelected) {
    port.ForeColor({0, 65535, 0});
    port.PaintRect(Square(x2, y2, 4));
  }
  port.ForeColor(platform::kBlack);
}

bool TLineVector::InHandles(const platform::Point& p) const { return Square(x2, y2, 4).Contains(p); }

void TLineVector::DoMouseDown(const platform::Point& p) {
  // Reaches further than the ±4 square that is drawn, so a press 5 beside the tip still starts the
  // drag.
  if (!Square(x2, y2, 6).Contains(p)) return;
  Select(true);
  const platform::Rect oldRect = mObjectRect;
  UpdateOnWindow(mObjectRect);
  ConvertEnds(true);
  TrackBand(true, [&](platform::Point mouse) { FollowMouse(mouse); });
  ConvertEnds(false);
  // A tip dropped exactly on end 1 leaves no direction: the vector becomes invalid and the
  // rectangle and region are not rebuilt. Otherwise the union with oldRect repaints the place the
  // arrow left as well as its new one.
  isValid = x1 != x2 || y1 != y2;
  if (isValid) {
    SetRectFromEnds();
    BuildRegion(4);
    UpdateOnWindow(platform::UnionRect(mObjectRect, oldRect));
  }
}
