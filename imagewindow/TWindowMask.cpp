/*
 * Runs the mouse handling, option window and drawing helpers that the derived masks build on. A
 * press goes from the three-argument DoMouseDown to the one-argument one, which asks InMask and
 * then runs EditMask or Modify; the change message follows when that returns. Opening, refreshing
 * and closing share mOptionWindow, where null means that no option window is open. The derived
 * class supplies the hit test, the info text and the option window.
 */
#include "imagewindow/TWindowMask.h"

#include "app/TMessageList.h"
#include "app/TObjectInfo.h"
#include "app/ui/CSelection.h"
#include "app/ui/TCursorWindow.h"
#include "image/TImage.h"
#include "imagewindow/ObjectPixels.h"
#include "imagewindow/TImageWindow.h"
#include "imagewindow/TMaskOptionsWindow.h"
#include "platform/ui/Events.h"
#include "platform/ui/Port.h"

#include <algorithm>
#include <cmath>
#include <utility>

TWindowMask::TWindowMask(TImageWindow* window) : TMask() {
  mWindow = window;
  mSelected = true;
  SetInfo("mask");
  if (window != nullptr) mObjectRect = window->GetDrawingBounds();
  const TImage* image = window != nullptr ? window->Image() : nullptr;
  const long w = image != nullptr ? image->mData->mWidth : 512;
  const long h = image != nullptr ? image->mData->mHeight : 512;
  centerX = static_cast<float>(w / 2);
  centerY = static_cast<float>(h / 2);
}

TWindowMask::TWindowMask(const TWindowMask& source) : TMask() {
  // The base is default-constructed, so a copy gets from the source just what CopyMaskFieldsTo
  // hands over.
  source.CopyMaskFieldsTo(*this);
  mSelected = false;
}

TWindowMask::~TWindowMask() { CloseOptionsWindow(); }

void TWindowMask::SetWindow(TObjectWindow* window) {
  TMask::SetWindow(window);
  if (TImageWindow* host = Host()) {
    // The message kind is registered before the window is attached, and the two tests let
    // SetWindow run again for the same window without adding either twice.
    if (!host->Messages().SupportsMessage(kMasksChanged)) host->Messages().AddMessage(kMasksChanged);
    if (!Listeners().FindListener(host)) host->AttachToCommander(this);
  }
}

TImageWindow* TWindowMask::Host() const { return dynamic_cast<TImageWindow*>(mWindow); }

const TImage* TWindowMask::HostImage() const {
  const TImageWindow* host = Host();
  return host != nullptr ? host->Image() : nullptr;
}

std::string TWindowMask::GetObjectInfoText() const {
  const TImage* image = HostImage();
  if (image == nullptr) return TObject::GetObjectInfoText();
  std::string text = InfoText(image->mCalibrationUnit, image->mXScale);
  return text.empty() ? TObject::GetObjectInfoText() : text;
}

bool TWindowMask::DoMouseDown(const platform::Point& p, ToolType tool, bool doubleClick) {
  if (doubleClick) return true;
  if (platform::ControlKeyDown()) {
    // p is in image pixels but the right-click handler takes window coordinates; the conversion
    // works in place, hence the copy.
    platform::Point where = p;
    if (const TImageWindow* host = Host()) host->ImageToWindowPoint(where);
    return DoMouseRightClick(where, tool);
  }
  DoMouseDown(p);
  return true;
}

void TWindowMask::DoMouseDown(const platform::Point& p) {
  if (!InMask(p)) {
    mSelected = false;
    return;
  }
  mSelected = true;
  if (platform::OptionKeyDown())
    EditMask(p);
  else
    Modify(p);
  // Sent once, after Modify or EditMask returns, so this message reports a whole drag and not its
  // steps.
  SendMaskChanged();
}

bool TWindowMask::DoMouseRightClick(const platform::Point& windowPoint, ToolType) {
  EditMaskParameters(&windowPoint);
  return true;
}

void TWindowMask::EditMaskParameters(const platform::Point* where) {
  if (mOptionWindow == nullptr) {
    mOptionWindow = MakeOptionWindow();
    if (mOptionWindow == nullptr) return;
    const TImageWindow* host = Host();
    // The position applies just to a newly made window; one that is already open stays where it
    // is.
    if (where != nullptr && host != nullptr && host->PlatformWindow() != nullptr) {
      const platform::Point global = host->PlatformWindow()->LocalToGlobal(*where);
      mOptionWindow->SetWindowPosition(global.h, global.v);
    }
  }
  mOptionWindow->Show();
  mOptionWindow->Select();
}

void TWindowMask::CloseOptionsWindow() {
  if (mOptionWindow == nullptr) return;
  TMaskOptionsWindow* window = mOptionWindow;
  // Cleared before the window closes, so a nested call during closing returns at the null test
  // above.
  mOptionWindow = nullptr;
  window->ForgetMask();
  window->CloseWindow();
}

void TWindowMask::RefreshOptionWindow() {
  if (mOptionWindow != nullptr) mOptionWindow->Update();
}

void TWindowMask::Drag(const std::function<void(double x, double y)>& step) {
  TImageWindow* host = Host();
  if (host == nullptr) return;
  // Unselected before tracking starts, so the redraws in the loop leave out what a mask draws just
  // when selected, such as the wedge's handles.
  mSelected = false;
  TrackMouseMoves(host, [&](platform::Point mouse) {
    step(host->ScreenToObjectX(static_cast<double>(mouse.h)), host->ScreenToObjectY(static_cast<double>(mouse.v)));
    host->Update(host->GetDrawingBounds());
    WriteObjectInfo(this);
    RefreshOptionWindow();
  });
  mSelected = true;
}

void TWindowMask::DrawHandle(platform::TPort& port, float x, float y) {
  const std::int32_t h = NearPixel(x), v = NearPixel(y);
  port.ForeColor(platform::kGreen);
  port.PaintRect(platform::MakeRect(h - 4, v - 4, h + 4, v + 4));
  port.ForeColor(platform::kBlack);
}

void TWindowMask::DrawArrow(platform::TPort& port, float x0, float y0, float x1, float y1, bool vertical) {
  port.MoveTo(NearPixel(x0), NearPixel(y0));
  port.LineTo(NearPixel(x1), NearPixel(y1));
  const float dx = x1 - x0, dy = y1 - y0;
  const float len = std::hypot(dx, dy);
  if (len == 0) return;
  // The point 8 back from the tip along the arm, and the two points 4 aside of it.
  const float bx = x1 - 8 * dx / len, by = y1 - 8 * dy / len;
  // The arm turned by a quarter and scaled to 4. From (0, 0) to (30, 40) the length is 50, the
  // point behind the tip (25.2, 33.6) and the offset (−3.2, 2.4), so before rounding the strokes
  // end at (22, 36) and (28.4, 31.2).
  float sx = -dy / len * 4, sy = dx / len * 4;
  if (vertical) sx = 4, sy = 0;
  else if (dy == 0) sx = 0, sy = 4;
  for (const float sign : {1.0f, -1.0f}) {
    port.MoveTo(NearPixel(x1), NearPixel(y1));
    port.LineTo(NearPixel(bx + sign * sx), NearPixel(by + sign * sy));
  }
}

void TWindowMask::DrawLineAcross(platform::TPort& port, double x, double y, double dx, double dy, long width,
                                 long height) {
  if (dx == 0 && dy == 0) return;
  // Liang–Barsky: the parameters where the line is inside each pair of edges.
  double t0 = -1e300, t1 = 1e300;
  const auto clip = [&](double p, double q0, double q1) {
    // A line parallel to this pair of edges never crosses them: it is kept if it lies between them
    // and dropped otherwise.
    if (p == 0) return q0 <= 0 && q1 >= 0;
    // For a 512 × 512 image, point (256, 256) and direction (128, −64), x allows t from −2 to
    // about 1.99 and y from about −3.98 to 4; the overlap runs from (0, 384) to (511, 128.5).
    double a = q0 / p, b = q1 / p;
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    return t0 <= t1;
  };
  if (!clip(dx, -x, static_cast<double>(width - 1) - x)) return;
  if (!clip(dy, -y, static_cast<double>(height - 1) - y)) return;
  port.MoveTo(NearPixel(static_cast<float>(x + t0 * dx)), NearPixel(static_cast<float>(y + t0 * dy)));
  port.LineTo(NearPixel(static_cast<float>(x + t1 * dx)), NearPixel(static_cast<float>(y + t1 * dy)));
}

long TWindowMask::ImageWidth() const {
  const TImage* image = HostImage();
  return image != nullptr ? image->mData->mWidth : 512;
}

long TWindowMask::ImageHeight() const {
  const TImage* image = HostImage();
  return image != nullptr ? image->mData->mHeight : 512;
}

long TWindowMask::NearDistance2(double x0, double y0, double x1, double y1) {
  const double d2 = (x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0);
  return std::lround(d2);
}
