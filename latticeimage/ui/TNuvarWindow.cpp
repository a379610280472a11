/*
 * Runs the lattice-image analysis in a window: it owns the session, turns buttons and menu
 * commands into calls on the session's objects, and is the canvas passed to that session.
 * HandleCommand looks a command up in one table; a tool sets mActiveTool and usually mMouseMode,
 * and later clicks pass from DoMouseDownInContent through PointerClick to Mouse, which gathers
 * points until the mode has enough. Zoom and pan map image pixels to the window, and mImageRect,
 * where the image is drawn, has to change together with them. Buttons are enabled and disabled as
 * peaks, grid and filtered image come and go.
 */
#include "latticeimage/ui/TNuvarWindow.h"

#include "app/ToolTypes.h"
#include "app/UserMessages.h"
#include "app/ui/Prompts.h"
#include "app/ui/TQuorvalisApp.h"
#include "app/ui/ToolPalette.h"
#include "image/TImage.h"
#include "imagewindow/ImageCommandTable.h"
#include "imagewindow/TImageWindow.h"
#include "latticeimage/HueColor.h"
#include "latticeimage/NVAspect.h"
#include "latticeimage/NVBlob.h"
#include "latticeimage/NVEllfit.h"
#include "latticeimage/NVGrid.h"
#include "latticeimage/NVMinMax.h"
#include "latticeimage/NVParafit.h"
#include "latticeimage/NVVector.h"
#include "latticeimage/NVWedge.h"
#include "latticeimage/NuvarReport.h"
#include "latticeimage/ui/TAboutNuvarWindow.h"
#include "numeric/Rounding.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using platform::FourChar;

namespace {

// Half the usual double-click interval of 30 ticks.
constexpr std::uint32_t kQuickClickTicks = 15;

// Numeric command ids come as their four-digit text ("0404") from layouts and menus, or as the
// number itself from broadcasts.
bool IsCommand(std::uint32_t cmd, int number) {
  // The padding matters for short numbers: 41 matches the value 41 and the text "0041", but not
  // "41".
  char text[8];
  std::snprintf(text, sizeof text, "%04d", number);
  return cmd == static_cast<std::uint32_t>(number) || cmd == FourChar(text);
}

platform::RGBColor Rgb(double r, double g, double b) {
  // Clamping first keeps the conversion to 16 bits in range; 0.5 becomes 32767.
  const auto c = [](double v) { return static_cast<std::uint16_t>(std::clamp(v, 0.0, 1.0) * 65535); };
  return {c(r), c(g), c(b)};
}

}  // namespace

TNuvarWindow::TNuvarWindow(const TImage& image) : TWindow("Processing2", "Nuvar") {
  // The session has to exist before the rest of the constructor: the title, the fit and the
  // drawing all read it.
  mSession = std::make_unique<NVSession>(image, *this, NVSession::DefaultOutputFolder(image));
  if (platform::TPlatformWindow* w = PlatformWindow()) w->SetTitle("Lattice-Image Analysis: " + mSession->ImageName());
  // These wait for data. Filter enables 231, FindPeaks 201 and 10, a finished grid definition 110
  // and 210, and RunGridSearch 212, 11, 120 and 220.
  EnableControls({231, 201, 210, 211, 212, 110, 10, 11, 120, 220, 12, 13, 14, 15, 16, 17}, false);
  HideControlByID(platform::QrvsId(1000));
  MouseReset(1);
  StatusInfo("NONE");
  Show();
  // The layout places the pane only once the window is shown.
  FetchPane();
  FitImageToPane();
  Draw();
}

TNuvarWindow::~TNuvarWindow() = default;

void TNuvarWindow::EnableControls(std::initializer_list<int> ids, bool enable) {
  for (int id : ids) enable ? EnableControlByID(platform::QrvsId(id)) : DisableControlByID(platform::QrvsId(id));
}

// The layout can move the pane, so callers fetch the rectangle again before they test or draw
// against it. Without a platform window the last one stays.
void TNuvarWindow::FetchPane() {
  if (platform::TPlatformWindow* w = PlatformWindow()) mPaneRect = w->ControlBounds(platform::QrvsId(1));
}

void TNuvarWindow::FitImageToPane() {
  const TImage& image = mSession->DisplayImage();
  const double w = static_cast<double>(image.mWidth), h = static_cast<double>(image.mHeight);
  // Leaving early keeps the former zoom and rectangle, and avoids dividing by an empty image's
  // size.
  if (w < 1 || h < 1 || mPaneRect.IsEmpty()) return;
  // The smaller ratio shows the whole image. A 1000 × 1000 image in a pane 500 wide and 400 high
  // at the origin gets zoom 0.4 and half sizes of 200, and so spans 50 to 450 across and 0 to 400
  // down.
  const float zoom = std::min(static_cast<float>(mPaneRect.Height() / h), static_cast<float>(mPaneRect.Width() / w));
  const double cx = (mPaneRect.left + mPaneRect.right) / 2.0, cy = (mPaneRect.top + mPaneRect.bottom) / 2.0;
  const long halfW = numeric::near(static_cast<float>(w * zoom / 2)), halfH = numeric::near(static_cast<float>(h * zoom / 2));
  mImageRect = {static_cast<std::int32_t>(cy - halfH), static_cast<std::int32_t>(cx - halfW), static_cast<std::int32_t>(cy + halfH),
                static_cast<std::int32_t>(cx + halfW)};
  SetZoomAndPan(zoom, mImageRect.left, mImageRect.top);
}

platform::Point TNuvarWindow::ImageToWindow(double x, double y) const {
  return {static_cast<std::int32_t>(std::lround(ObjectToScreenX(x))), static_cast<std::int32_t>(std::lround(ObjectToScreenY(y)))};
}

// Where the screen has less room than kMinWidth × kMinHeight, the room itself is the limit, so the
// minimum does not exceed what fits.
platform::Point TNuvarWindow::LeastSize() {
  const platform::Point room = platform::NewWindowLargestContent();
  return {std::min(kMinWidth, room.h), std::min(kMinHeight, room.v)};
}

void TNuvarWindow::DoSizeWindow(int width, int height) {
  mRefitPending = true;
  const platform::Point least = LeastSize();
  TWindow::DoSizeWindow(std::max(width, least.h), std::max(height, least.v));
}

void TNuvarWindow::Resized() {
  mRefitPending = true;
  long w = 0, h = 0;
  GetWindowSize(&w, &h);
  const platform::Point least = LeastSize();
  // A window that came out too small is given the least size and this call ends without drawing. A
  // size of 0, as when none was reported, skips the correction.
  if (w > 0 && h > 0 && (w < least.h || h < least.v)) {
    SetContentSize(static_cast<int>(std::max<long>(w, least.h)), static_cast<int>(std::max<long>(h, least.v)));
    return;
  }
  TWindow::Resized();
  Draw();
}

void TNuvarWindow::Draw() {
  platform::TPlatformWindow* w = PlatformWindow();
  if (!w) return;
  platform::TPort& port = w->Port();
  FetchPane();
  port.EraseRect(mPaneRect);
  // After a resize an untouched view is fitted again; a view the user panned keeps its place.
  if (mRefitPending && PanX() == mImageRect.left && PanY() == mImageRect.top) {
    FitImageToPane();
    mRefitPending = false;
  }
  // A zoomed image and its overlays can reach past the pane, so drawing is clipped to it; the full
  // bounds are restored at the end for whatever draws next.
  port.ClipRect(mPaneRect);
  mSession->DisplayImage().Draw(port, mImageRect, false);
  // Grid and peaks are alternatives: peaks are drawn only while there is no valid grid. The vector
  // overlay comes last and so lies on top of either.
  if (mSession->Grid().IsValid())
    mSession->Grid().Render();
  else if (mSession->Blob().IsValid())
    mSession->Blob().Render();
  mSession->Vector().Render();
  port.Flush();
  port.ClipRect(port.Bounds());
}

void TNuvarWindow::Redraw() { DoUpdate(); }

// ---- Canvas ---------------------------------------------------------------------------------

void TNuvarWindow::SetColor(double r, double g, double b) {
  // The colour is remembered as well as set, because DrawPoint and Line leave the port black and
  // have to take the pen from here the next time.
  mDrawColor = {r, g, b};
  if (platform::TPlatformWindow* w = PlatformWindow()) w->Port().ForeColor(Rgb(r, g, b));
}

void TNuvarWindow::DrawPoint(int x, int y) {
  platform::TPlatformWindow* w = PlatformWindow();
  if (!w) return;
  platform::TPort& port = w->Port();
  port.ForeColor(Rgb(mDrawColor[0], mDrawColor[1], mDrawColor[2]));
  // The corners are offset in image pixels and then converted, so the square grows with the zoom:
  // at zoom 3 its sides are 12 window pixels apart.
  const platform::Point a = ImageToWindow(x - 2, y - 2), b = ImageToWindow(x + 2, y + 2);
  port.MoveTo(a.h, a.v);
  port.LineTo(b.h, a.v);
  port.LineTo(b.h, b.v);
  port.LineTo(a.h, b.v);
  port.LineTo(a.h, a.v);
  port.ForeColor(platform::kBlack);
}

void TNuvarWindow::MarkPoint(int x, int y) {
  platform::TPlatformWindow* w = PlatformWindow();
  if (!w) return;
  platform::TPort& port = w->Port();
  port.ForeColor(platform::RGBColor{65535, 65535, 0});
  const platform::Point a = ImageToWindow(x - 5, y - 5), b = ImageToWindow(x + 5, y + 5);
  // Rect takes top, left, bottom, right, hence v before h. The added 1 brings the far corner
  // inside, since right and bottom lie just outside a rectangle, as in the hit tests below.
  port.FrameRect(platform::Rect{a.v, a.h, b.v + 1, b.h + 1});
  port.ForeColor(platform::kBlack);
  port.Flush();
}

void TNuvarWindow::Line(int x1, int y1, int x2, int y2) {
  platform::TPlatformWindow* w = PlatformWindow();
  if (!w) return;
  platform::TPort& port = w->Port();
  port.ForeColor(Rgb(mDrawColor[0], mDrawColor[1], mDrawColor[2]));
  const platform::Point a = ImageToWindow(x1, y1), b = ImageToWindow(x2, y2);
  port.MoveTo(a.h, a.v);
  port.LineTo(b.h, b.v);
  port.ForeColor(platform::kBlack);
}

void TNuvarWindow::MarkLine(int x1, int y1, int x2, int y2) {
  // Line draws in mDrawColor, so yellow is put there for one call and the caller's pen is put back
  // afterwards.
  const std::array<double, 3> pen = mDrawColor;
  mDrawColor = {1, 1, 0};
  Line(x1, y1, x2, y2);
  mDrawColor = pen;
}

void TNuvarWindow::ColorCell(int i, int j, double min, double max, double value) {
  NVGrid& grid = mSession->Grid();
  if (!grid.IsValid(i, j) || !grid.IsValid(i + 1, j) || !grid.IsValid(i, j + 1) || !grid.IsValid(i + 1, j + 1)) return;
  platform::TPlatformWindow* w = PlatformWindow();
  if (!w) return;
  platform::TPort& port = w->Port();
  const std::array<double, 3> c = HueColor(min, max, value);
  port.ForeColor(Rgb(c[0], c[1], c[2]));
  // Node positions are cut to whole image pixels before conversion. The two corners at i + 1 go
  // one window pixel further right, which lets the cell overlap its neighbour's edge instead of
  // leaving a seam.
  const auto corner = [&](int a, int b, int extra) {
    platform::Point p = ImageToWindow(static_cast<int>(grid.GetDataX(a, b)), static_cast<int>(grid.GetDataY(a, b)));
    p.h += extra;
    return p;
  };
  port.PaintPoly({corner(i, j, 0), corner(i + 1, j, 1), corner(i + 1, j + 1, 1), corner(i, j + 1, 0)});
  port.ForeColor(platform::kBlack);
}

// On a white ground: the title, the bar of hues and the three labels under its ends and middle.
void TNuvarWindow::ShowHueScale(const THueScaleKey& key) {
  platform::TPlatformWindow* w = PlatformWindow();
  if (!w) return;
  // The canvas can be asked for the key outside Draw, so the pane is fetched here and the clip is
  // set and restored here too.
  FetchPane();
  platform::TPort& port = w->Port();
  constexpr int kBarWidth = 180, kBarHeight = 12, kMargin = 6, kPadding = 4;
  port.TextSize(11);
  const platform::TFontInfo font = port.GetFontInfo();
  const int line = font.ascent + font.descent + font.leading;
  const int width = std::max(kBarWidth, port.StringWidth(key.title));
  const std::int32_t left = mPaneRect.left + kMargin + kPadding;
  const std::int32_t bottom = mPaneRect.bottom - kMargin;
  // The height is made of the title line, the bar, the label line and four paddings. With a line
  // of 14 that is 28 + 12 + 16 = 56: the bar starts 22 below the top, the labels take 38 to 52,
  // and 4 remain.
  const std::int32_t top = bottom - (2 * line + kBarHeight + 4 * kPadding);
  port.ClipRect(mPaneRect);
  port.ForeColor(platform::kWhite);
  const platform::Rect ground{top, mPaneRect.left + kMargin, bottom, left + width + kPadding};
  port.PaintRect(ground);
  port.ForeColor(platform::kBlack);
  port.FrameRect(ground);
  port.MoveTo(left, top + kPadding + font.ascent);
  port.DrawString(key.title);
  const std::int32_t barTop = top + 2 * kPadding + line;
  for (int x = 0; x < kBarWidth; ++x) {
    // Dividing by kBarWidth - 1 makes both ends exact: column 0 has lowHue and column 179 has
    // highHue.
    const std::array<double, 3> c = HueOfFraction(key.lowHue + (key.highHue - key.lowHue) * x / (kBarWidth - 1));
    port.ForeColor(Rgb(c[0], c[1], c[2]));
    port.MoveTo(left + x, barTop);
    port.LineTo(left + x, barTop + kBarHeight - 1);
  }
  port.ForeColor(platform::kBlack);
  port.FrameRect(platform::Rect{barTop - 1, left - 1, barTop + kBarHeight + 1, left + kBarWidth + 1});
  const std::int32_t baseline = barTop + kBarHeight + kPadding + font.ascent;
  const int middle = port.StringWidth(key.labels[1]), last = port.StringWidth(key.labels[2]);
  port.MoveTo(left, baseline);
  port.DrawString(key.labels[0]);
  // The middle label is centred under the bar and the last one ends at the bar's right edge; a
  // middle label 30 wide starts 75 from the left.
  port.MoveTo(left + (kBarWidth - middle) / 2, baseline);
  port.DrawString(key.labels[1]);
  port.MoveTo(left + kBarWidth - last, baseline);
  port.DrawString(key.labels[2]);
  port.ClipRect(port.Bounds());
}

void TNuvarWindow::Flush() {
  if (platform::TPlatformWindow* w = PlatformWindow()) w->Port().Flush();
}

// ---- Mouse ----------------------------------------------------------------------------------

void TNuvarWindow::StatusInfo(const std::string& text) {
  mStatusText = "Mouse Mode: " + text;
  SetDialogItemText(500, mStatusText);
}

// Starts a mode with no points gathered. Mode 1 is the idle one: Mouse ignores clicks in it,
// PointerClick takes it as the sign that a tool has finished, and several tools begin gathering
// only from it.
void TNuvarWindow::MouseReset(int mode) {
  mClickCount = 0;
  mClickPoints = {};
  mMouseMode = mode;
}

// There is room for four points, so callers check the count against their mode's limit before
// storing.
void TNuvarWindow::Store(int x, int y) {
  mClickPoints[static_cast<std::size_t>(mClickCount)] = {x, y};
  ++mClickCount;
}

// Takes one click in image pixels and carries the current mode a step further. A mode that has its
// points hands them on and then goes back to 1, or starts again if it wants more shapes.
void TNuvarWindow::Mouse(int x, int y) {
  int points[4][2];
  // The points are copied to a plain array because the analysis objects take int[4][2]; points not
  // yet clicked are 0.
  const auto copyPoints = [&] {
    for (int k = 0; k < 4; ++k) {
      points[k][0] = mClickPoints[static_cast<std::size_t>(k)][0];
      points[k][1] = mClickPoints[static_cast<std::size_t>(k)][1];
    }
  };
  switch (mMouseMode) {
    case 2:  // grid definition: three snapped peaks
      // A click that the grid refuses is not stored, so the user can simply try again.
      if (mClickCount >= 3 || !mSession->Grid().MouseClick(x, y)) return;
      Store(x, y);
      if (mClickCount == 1) StatusInfo("First Point Defined, Select Second Point");
      if (mClickCount == 2) StatusInfo("Second Point Defined, Select Final Point");
      if (mClickCount == 3) {
        StatusInfo(" NONE; GRID Defined");
        // The mode is set directly because MouseReset would clear the three points, which
        // RunGridSearch still has to pass to the grid.
        mMouseMode = 1;
      }
      return;
    case 3:  // base regions
      if (mClickCount >= 4) return;
      Store(x, y);
      MarkPoint(x, y);
      if (mClickCount > 1) {
        const auto& p = mClickPoints[static_cast<std::size_t>(mClickCount - 2)];
        MarkLine(p[0], p[1], x, y);
      }
      if (mClickCount == 4) {
        // The fourth click closes the outline back to the first point before the region is handed
        // over.
        MarkLine(x, y, mClickPoints[0][0], mClickPoints[0][1]);
        copyPoints();
        mSession->Vector().MousePolygon(points);
        // Three regions are wanted. Up to the second one, mode 3 starts over with no points and
        // the next four clicks outline another region.
        MouseReset(mSession->Vector().PolygonCount() > 2 ? 1 : 3);
      }
      return;
    case 4:  // cell size
      if (mClickCount >= 2) return;
      Store(x, y);
      MarkPoint(x, y);
      if (mClickCount == 2) {
        copyPoints();
        mSession->Vector().MouseCell(points);
        MouseReset(1);
      }
      return;
    case 5: {  // wedge stripes: two clicks give the two edges of a stripe
      const int h = mSession->WorkImage().GetSizeY();
      if (mClickCount == 0 || mClickCount >= 4) {
        MouseReset(5);
        // Only x matters, as an edge runs the full height of the work image. Clicks at x = 40 and
        // x = 60 with a height of 512 give (40, 0), (40, 512), (60, 512), (60, 0), which goes
        // round the stripe in order.
        mClickPoints[0] = {x, 0};
        mClickPoints[1] = {x, h};
        mClickCount = 2;
        MarkLine(x, h, x, 0);
        return;
      }
      mClickPoints[2] = {x, h};
      mClickPoints[3] = {x, 0};
      mClickCount = 4;
      MarkLine(x, 0, x, h);
      copyPoints();
      if (NVWedge* wedge = mSession->Wedge()) {
        wedge->MouseClick(points);
        // The mode returns to idle after the third stripe; before that, the next click starts a
        // new one.
        MouseReset(wedge->StripeCount() > 2 ? 1 : 5);
      } else {
        MouseReset(1);
      }
      return;
    }
    case 6:  // crop of the work image
      if (mClickCount >= 2) return;
      Store(x, y);
      MarkPoint(x, y);
      if (mClickCount == 2) {
        // Peaks, extremum map and grid of the old coordinates go with the crop.
        if (mSession->CropWorkImage(mClickPoints[0][0], mClickPoints[0][1], mClickPoints[1][0], mClickPoints[1][1])) {
          EnableControls({201, 10, 210, 211, 11, 212, 220, 110, 120}, false);
          FitImageToPane();
        }
        mMouseMode = 1;
        // Redrawn whether or not the crop worked, which also wipes the two marks.
        Redraw();
      }
      return;
    case 7:  // grid crop
      if (mClickCount >= 2 || !mSession->Grid().MouseClick(x, y)) return;
      Store(x, y);
      MarkPoint(x, y);
      if (mClickCount == 1) StatusInfo("First Point Defined, Select Second Point");
      if (mClickCount == 2) {
        if (!mSession->Grid().IsValid()) return;
        StatusInfo(" NONE; GRID Cropped");
        const int corners[2][2] = {{mClickPoints[0][0], mClickPoints[0][1]}, {mClickPoints[1][0], mClickPoints[1][1]}};
        if (!mSession->Grid().Crop(corners))
          PutMessage("Failed to find proper grid coordinates. Try clicking first (top,left) then (bottom,right)");
        mMouseMode = 1;
        Redraw();
      }
      return;
    default: return;
  }
}

// Clicks outside the drawn image are dropped, so Mouse gets only positions that lie on it. Tools
// that are not listed below do nothing with a click.
void TNuvarWindow::PointerClick(platform::Point where) {
  const bool inImage = where.h >= mImageRect.left && where.h < mImageRect.right && where.v >= mImageRect.top && where.v < mImageRect.bottom;
  if (!inImage) return;
  const int x = static_cast<int>(ScreenToObjectX(static_cast<long>(where.h)));
  const int y = static_cast<int>(ScreenToObjectY(static_cast<long>(where.v)));
  switch (mActiveTool) {
    case 10:
      Mouse(x, y);
      // Mode 1 after the click means that the tool has all it needs, so its button is released.
      // For the grid tool the search controls are enabled at this point, as the three points now
      // exist.
      if (mMouseMode == 1) {
        SetControlValue(10, 0);
        mActiveTool = kNoTool;
        EnableControls({110, 210}, true);
      }
      break;
    case 11:
    case 12:
    case 13:
    case 17:
      Mouse(x, y);
      if (mMouseMode == 1) {
        SetControlValue(mActiveTool, 0);
        mActiveTool = kNoTool;
      }
      break;
    default: break;
  }
}

// Zooms in one of three ways: to a dragged rectangle, back to the whole image after a quick second
// click, or by a factor around the clicked point. The dragged rectangle is in image pixels, while
// where is in window pixels.
void TNuvarWindow::MagnifyingGlass(platform::Point where, const platform::Rect* dragged, platform::TModifiers modifiers, bool quick) {
  const TImage& image = mSession->DisplayImage();
  const double w = static_cast<double>(image.mWidth), h = static_cast<double>(image.mHeight);
  // A drag of 8 image pixels or less in either direction counts as a click, so a small slip of the
  // hand does not zoom far in.
  if (dragged && dragged->Width() > 8 && dragged->Height() > 8) {
    const double rw = mPaneRect.Width() / static_cast<double>(dragged->Width());
    const double rh = mPaneRect.Height() / static_cast<double>(dragged->Height());
    double zoom, panH, panV;
    // The smaller ratio keeps the whole selection visible, and the other direction is centred. For
    // a 600 × 400 pane and a selection 100 wide, from 20 to 70 down, rw is 6 and rh is 8: zoom
    // becomes 6 and panV (400 - 540) / 2 = -70, which puts the middle, 45, at 200.
    if (rh > rw) {
      zoom = rw;
      panH = -dragged->left * zoom;
      panV = (mPaneRect.Height() - (dragged->top + dragged->bottom) * zoom) / 2;
    } else {
      zoom = rh;
      panV = -dragged->top * zoom;
      panH = (mPaneRect.Width() - (dragged->left + dragged->right) * zoom) / 2;
    }
    const long left = numeric::near(static_cast<float>(panH)), top = numeric::near(static_cast<float>(panV));
    mImageRect = {static_cast<std::int32_t>(top), static_cast<std::int32_t>(left),
                  static_cast<std::int32_t>(top + numeric::near(static_cast<float>(h * zoom))),
                  static_cast<std::int32_t>(left + numeric::near(static_cast<float>(w * zoom)))};
    SetZoomAndPan(zoom, panH, panV);
    Redraw();
    return;
  }
  if (quick) {
    FitImageToPane();
    Redraw();
    return;
  }
  // A plain click enlarges by 1.1 and option reduces by its inverse, so one undoes the other.
  // Shift makes the steps 2 and 0.5.
  double factor = 1.100000023841858;
  if (modifiers.shift)
    factor = modifiers.option ? 0.5 : 2.0;
  else if (modifiers.option)
    factor = 0.9090909361839294;
  // The image point under the mouse has to be worked out with the old zoom and pan, before either
  // is replaced.
  const double x = ScreenToObjectX(static_cast<double>(where.h)), y = ScreenToObjectY(static_cast<double>(where.v));
  const double zoom = Zoom() * factor;
  double anchorH = where.h, anchorV = where.v;
  if (modifiers.control) {
    anchorH = mPaneRect.Width() / 2.0;
    anchorV = mPaneRect.Height() / 2.0;
  }
  // The pan is solved so that the image point lands on the anchor. With zoom 2 and pan 100, a
  // click at 300 is on image x 100; at zoom 4 the pan becomes 300 - 400 = -100, and the point
  // stays at 300. With control held, it moves to half the pane's width and height.
  const double panH = anchorH - x * zoom, panV = anchorV - y * zoom;
  const long left = numeric::near(static_cast<float>(panH)), top = numeric::near(static_cast<float>(panV));
  mImageRect = {static_cast<std::int32_t>(top), static_cast<std::int32_t>(left),
                static_cast<std::int32_t>(top + numeric::near(static_cast<float>(h * zoom))),
                static_cast<std::int32_t>(left + numeric::near(static_cast<float>(w * zoom)))};
  SetZoomAndPan(zoom, panH, panV);
  Redraw();
}

bool TNuvarWindow::DoMouseDownInContent(const platform::TMouseEvent& event) {
  // The click that brings a background window forward is used up by that and does not reach a
  // tool.
  if (!IsFrontDocumentWindow()) {
    Select();
    return false;
  }
  FetchPane();
  const platform::Point where = event.where;
  const bool inPane = where.h >= mPaneRect.left && where.h < mPaneRect.right && where.v >= mPaneRect.top && where.v < mPaneRect.bottom;
  if (!inPane) return false;
  switch (GetCurrentTool()) {
    case kMagnifyingGlassTool: {
      std::vector<platform::Point> path;
      // Tracking comes first, because only the end of the path tells a drag from a click. Just its
      // last point is used.
      if (platform::TPlatformWindow* w = PlatformWindow()) path = platform::TrackMouse(*w);
      std::optional<platform::Rect> dragged;
      if (!path.empty()) {
        const double x0 = ScreenToObjectX(static_cast<double>(where.h)), y0 = ScreenToObjectY(static_cast<double>(where.v));
        const double x1 = ScreenToObjectX(static_cast<double>(path.back().h)), y1 = ScreenToObjectY(static_cast<double>(path.back().v));
        // Taking the smaller and larger coordinates lets the user drag in any direction.
        dragged = platform::Rect{static_cast<std::int32_t>(std::min(y0, y1)), static_cast<std::int32_t>(std::min(x0, x1)),
                                 static_cast<std::int32_t>(std::max(y0, y1)), static_cast<std::int32_t>(std::max(x0, x1))};
      }
      const bool quick = mClickTime - mPrevClickTime < kQuickClickTicks;
      MagnifyingGlass(where, dragged ? &*dragged : nullptr, event.modifiers, quick);
      break;
    }
    case kHandTool: {
      platform::Point last = where;
      if (platform::TPlatformWindow* w = PlatformWindow())
        platform::TrackMouse(*w, [&](platform::Point p) {
          // Each step moves by the distance since the previous one, so last must be updated every
          // time. Pan and rectangle shift by the same amount, which keeps clicks and overlays in
          // line with the image.
          const int dh = p.h - last.h, dv = p.v - last.v;
          last = p;
          SetZoomAndPan(Zoom(), PanX() + dh, PanY() + dv);
          mImageRect.left += dh;
          mImageRect.right += dh;
          mImageRect.top += dv;
          mImageRect.bottom += dv;
          Draw();
        });
      break;
    }
    case kPointerTool: PointerClick(where); break;
    default: break;
  }
  return true;
}

bool TNuvarWindow::DoMouseRightClick(const platform::TMouseEvent& event) {
  FetchPane();
  const platform::Point p = event.where;
  return p.h >= mPaneRect.left && p.h < mPaneRect.right && p.v >= mPaneRect.top && p.v < mPaneRect.bottom;
}

// ---- Image and analysis state -----------------------------------------------------------------

void TNuvarWindow::Reshape() {
  // The display is rebuilt before the fit because the fit reads its width and height.
  mSession->MakeDisplayFromWork();
  FitImageToPane();
  Redraw();
}

void TNuvarWindow::RemoveBlobs() {
  mSession->RemoveBlobs();
  // The grid tool, button 10, snaps to peaks and so goes with them.
  EnableControls({201, 10}, false);
}

void TNuvarWindow::RemoveGrid() {
  mSession->RemoveGrid();
  Redraw();
  // The grid tool was disabled when a grid was made. With the grid gone it is offered again,
  // provided there are still peaks to click on.
  if (mSession->Blob().IsValid()) EnableControls({10}, true);
  EnableControls({210, 211, 11, 212, 220, 110, 120}, false);
}

void TNuvarWindow::RevertImageToOriginal() {
  mSession->RevertImageToOriginal();
  RemoveBlobs();
  RemoveGrid();
}

// ---- Commands -------------------------------------------------------------------------------

bool TNuvarWindow::PressToolButton(int id) {
  // Only one tool is active at a time, and a plain press does not take over from another. With 10
  // active, pressing 11 returns false and 10 stays; with option held, 11 replaces it. Option on
  // the active tool releases it. A plain press on the active tool changes nothing and returns
  // true.
  const bool option = platform::OptionKeyDown();
  if (option && mActiveTool == id) {
    SetControlValue(id, 0);
    mActiveTool = kNoTool;
  } else if (mActiveTool == kNoTool) {
    SetControlValue(id, 1);
    mActiveTool = id;
  } else if (option) {
    SetControlValue(mActiveTool, 0);
    SetControlValue(id, 1);
    mActiveTool = id;
  } else if (mActiveTool != id) {
    // Another tool stays active: its button keeps its look, this one stays up.
    SetControlValue(id, 0);
  }
  return mActiveTool == id;
}

// Unlike PressToolButton, a plain press here takes over from whichever tool is active; option on
// the active button releases it.
void TNuvarWindow::PressSecondGroupButton(int id) {
  if (platform::OptionKeyDown() && mActiveTool == id) {
    SetControlValue(id, 0);
    mActiveTool = kNoTool;
    return;
  }
  for (int other : {14, 15, 16})
    if (mActiveTool == other) SetControlValue(other, 0);
  SetControlValue(id, 1);
  mActiveTool = id;
}

void TNuvarWindow::RunFilter(int item) {
  NVImage& work = mSession->WorkImage();
  TImage& display = mSession->DisplayImage();
  // The display's pixels are passed along only while both images have the same size; otherwise the
  // filter gets a null pointer in their place.
  float* pixels = display.mWidth == work.GetSizeX() && display.mHeight == work.GetSizeY() ? display.Pixels() : nullptr;
  TFilterSettings settings;
  // It stays -1 for the negative, which has its own call, so that Exec is skipped. The menu order
  // differs from the filter's numbering: items 1, 2 and 3 are kinds 2, 0 and 1.
  int kind = -1;
  switch (item) {
    case 1: {
      kind = 2;
      float pos = 100, neg = 100000;
      Prompt2Floats("Enter Positive and Negative Amplification Factors", pos, neg, &pos, &neg);
      // Factors of 0 or below have no meaning (they divide); the defaults stand in.
      settings.positive = pos > 0 ? pos : 100;
      settings.negative = neg > 0 ? neg : 100000;
      break;
    }
    case 2: kind = 0; break;
    case 3: kind = 1; break;
    case 4:
      kind = 3;
      settings.offset = static_cast<int>(PromptInteger("Brightness [0 - 255]", NVFilter::DefaultBrightness(work)));
      break;
    case 5: {
      kind = 4;
      const auto [lo, hi] = NVFilter::GreyRange(work);
      char text[160];
      std::snprintf(text, sizeof text, "Min = %d, Max = %d  Enter contrast Enhancement Factor factor", lo, hi);
      settings.factor = PromptFloat(text, 1.0f);
      break;
    }
    case 6: mSession->Filter().Negative(work, pixels); break;
    // An unknown item leaves before either image is marked as changed.
    default: return;
  }
  if (kind >= 0) mSession->Filter().Exec(work, pixels, kind, settings);
  work.SetModified(true);
  display.mModified = true;
  display.Update(true);
  Redraw();
}

void TNuvarWindow::RunGridSearch(int item) {
  // The points are taken before the search, since MouseReset clears the members afterwards.
  int points[4][2];
  for (int k = 0; k < 4; ++k) {
    points[k][0] = mClickPoints[static_cast<std::size_t>(k)][0];
    points[k][1] = mClickPoints[static_cast<std::size_t>(k)][1];
  }
  NVGrid& grid = mSession->Grid();
  switch (item) {
    case 1:
      grid.Exec(1, points, 1);
      MouseReset(1);
      break;
    case 2:
      grid.Exec(2, points, 1);
      MouseReset(1);
      // Only this item turns hole filling on. Items 3 to 6 turn it off, and item 1 leaves it as it
      // was.
      EnableControls({211}, true);
      break;
    case 3:
      grid.Exec(1, points, 3);
      MouseReset(2);
      EnableControls({211}, false);
      break;
    case 4:
      grid.Exec(1, points, 2);
      MouseReset(1);
      EnableControls({211}, false);
      break;
    case 5:
    case 6:
      mSession->Parafit().Exec(item == 5 ? 1 : 2);
      EnableControls({211}, false);
      break;
    default: break;
  }
  Redraw();
  // Once a search has run, the definition tool stays off until the grid is removed or peaks are
  // searched anew.
  EnableControls({10}, false);
  EnableControls({212, 11, 120, 220}, true);
}

// One command of the window's buttons and menu: what it does and what HandleCommand answers
// (false for the tools and the peak finders, which leave the command to others as well).
struct TNuvarWindow::TCommand {
  std::uint32_t id;
  // Handlers take no arguments, so variants of one command are template instances, such as
  // FitParabolas<1> and FitParabolas<2>.
  void (TNuvarWindow::*run)();
  bool handled;
};

// The first matching row wins, so ids must be unique. Case counts: DVsz asks for the vector size,
// while Dvsz starts the cell tool.
std::span<const TNuvarWindow::TCommand> TNuvarWindow::Commands() {
  using W = TNuvarWindow;
  // clang-format off
  static constexpr TCommand kCommands[] = {
    {FourChar("D200"), &W::FindPeaks, false},
    {FourChar("D201"), &W::ClearPeaks, true},
    {FourChar("DEXB"), &W::ExtractPeaks, false},
    {FourChar("Dcpy"), &W::CopyPeaks, true},
    {FourChar("grid"), &W::GridTool, false},
    {FourChar("D210"), &W::SearchGrid, true},
    {FourChar("D211"), &W::FillGridHoles, true},
    {FourChar("D212"), &W::ClearGrid, true},
    {FourChar("Dcrp"), &W::CropTool, false},
    {FourChar("D230"), &W::Filter, true},
    {FourChar("D231"), &W::RevertFilter, true},
    {FourChar("D220"), &W::MakeAspect, true},
    {FourChar("Dpb1"), &W::FitParabolas<1>, true},
    {FourChar("Dpb2"), &W::FitParabolas<2>, true},
    {FourChar("DVm1"), &W::SetVectorMode<0>, true},
    {FourChar("DVm2"), &W::SetVectorMode<1>, true},
    {FourChar("DVm3"), &W::SetVectorMode<2>, true},
    {FourChar("Dsym"), &W::ToggleVectorSymmetry, true},
    {FourChar("DVsz"), &W::AskVectorSize, true},
    {FourChar("Dvsz"), &W::VectorCellTool, false},
    {FourChar("Dvbs"), &W::VectorPolygonTool, false},
    {FourChar("DclB"), &W::RecalculateVectorBase, true},
    {FourChar("DfnV"), &W::FindVectors, true},
    {FourChar("DwrV"), &W::WriteBackVectors, true},
    {FourChar("DrmV"), &W::Redraw, true},
    {FourChar("Dsrp"), &W::StripeTool, false},
    {FourChar("DclW"), &W::FitWedge, true},
    {FourChar("Dell"), &W::NewEllipseFit, false},
    {FourChar("ELsz"), &W::PressEllipseButton<14>, false},
    {FourChar("ELps"), &W::PressEllipseButton<15>, false},
    {FourChar("ELan"), &W::PressEllipseButton<16>, false},
    {FourChar("Dabt"), &W::ShowAbout, true},
    {FourChar("clos"), &W::OnCommandClose, true},
  };
  // clang-format on
  return kCommands;
}

void TNuvarWindow::FindPeaks() {
  NVSession& s = *mSession;
  const int item = GetControlValue(100);
  if (item >= 1 && item <= 4) {
    s.MinMax().Exec();
    RemoveBlobs();
    RemoveGrid();
    // Item 4 is the parabola model (type 4): no model served the type 1 it once passed.
    static constexpr int kTypes[] = {2, 0, 3, 4};
    // Items 1 to 4 give types 2, 0, 3 and 4: cone, Gaussian, cosine and parabola.
    s.Blob().Exec(kTypes[item - 1]);
  } else if (item == 5) {
    RemoveBlobs();
    RemoveGrid();
    s.MinMax().Exec();
    s.Blob().FitSp();
  }
  if (item >= 1 && item <= 5) {
    Redraw();
    // A search that finds no valid peaks leaves the grid tool disabled.
    if (s.Blob().IsValid()) EnableControls({10}, true);
  }
  EnableControls({201}, true);
}

void TNuvarWindow::ClearPeaks() {
  RemoveBlobs();
  RemoveGrid();
  EnableControls({10, 210, 11}, false);
}

void TNuvarWindow::ExtractPeaks() {
  NVSession& s = *mSession;
  RemoveBlobs();
  s.Blob().SetExtractionTest(true);
  s.Blob().Exec(2);
  Redraw();
  if (s.Blob().IsValid()) EnableControls({10}, true);
}

void TNuvarWindow::CopyPeaks() {
  mSession->MinMax().Exec();
  mSession->Blob().Copy();
  Redraw();
}

void TNuvarWindow::GridTool() {
  if (!PressToolButton(10)) return;
  SetCurrentTool(kPointerTool);
  if (mSession->Grid().IsValid()) Redraw();
  // Gathering starts only from the idle mode, so pressing the button again halfway keeps the
  // points already clicked.
  if (mMouseMode == 1) {
    StatusInfo("Click to define the first of 3 points, defining the grid");
    MouseReset(2);
  }
}

void TNuvarWindow::SearchGrid() { RunGridSearch(GetControlValue(110)); }

void TNuvarWindow::FillGridHoles() {
  mSession->Grid().FillHoles();
  Redraw();
}

void TNuvarWindow::ClearGrid() {
  RemoveGrid();
  Redraw();
}

void TNuvarWindow::CropTool() {
  if (!PressToolButton(11)) return;
  SetCurrentTool(kPointerTool);
  if (mMouseMode == 1) {
    MouseReset(7);
    StatusInfo("Click to define the first of 2 points, Click Top-Left first and Bottom-Right next");
  }
}

void TNuvarWindow::Filter() {
  RunFilter(GetControlValue(130));
  // Peaks and grid belong to the image as it was before the filter, so both are dropped.
  RemoveGrid();
  RemoveBlobs();
  EnableControls({231}, true);
}

void TNuvarWindow::RevertFilter() {
  RevertImageToOriginal();
  Redraw();
  EnableControls({231}, false);
}

void TNuvarWindow::MakeAspect() {
  const int item = GetControlValue(120);
  // Items 1 to 3 are passed on as 0 to 2; another value does nothing.
  if (item >= 1 && item <= 3) mSession->MakeAspect().Exec(2, item - 1, 1);
}

template <int model>
void TNuvarWindow::FitParabolas() {
  mSession->Parafit().Exec(model);
  Redraw();
}

// 0 warp, 1 bilinear, 2 easy.
template <int mode>
void TNuvarWindow::SetVectorMode() {
  mSession->Vector().SetMode(mode);
  NuvarReport("%s", mode == 0 ? "VectorMode: warp\n" : (mode == 1 ? "VectorMode: bilinear\n" : "VectorMode: easy\n"));
}

void TNuvarWindow::ToggleVectorSymmetry() {
  NVVector& v = mSession->Vector();
  v.SetSymmetrize(!v.Symmetrize());
  NuvarReport(v.Symmetrize() ? "Vector Sym is on.\n" : "Vector Sym is off.\n");
}

void TNuvarWindow::AskVectorSize() {
  NVVector& v = mSession->Vector();
  long x = v.GetSizeX(), y = v.GetSizeY();
  NuvarReport("Enter Vectorsize X: ");
  NuvarReport("Enter Vectorsize Y: ");
  Prompt2Integers("Enter Vectorsize X and Y (at most 10,000 values)", x, y, &x, &y);
  // Cut to range before the conversion to int: 200000 becomes 100000 and -7 becomes -1.
  v.SetSize(static_cast<int>(std::clamp<long>(x, -1, 100000)), static_cast<int>(std::clamp<long>(y, -1, 100000)));
}

void TNuvarWindow::VectorCellTool() {
  if (!PressToolButton(12)) return;
  SetCurrentTool(kPointerTool);
  // The initialisation also waits for the idle mode, so a repeated press does not disturb a cell
  // being marked.
  if (mMouseMode == 1) {
    mSession->Vector().CellSizeInit();
    MouseReset(4);
  }
}

void TNuvarWindow::VectorPolygonTool() {
  if (PressToolButton(13) && mMouseMode == 1) {
    mSession->Vector().PolygonInit();
    MouseReset(3);
  }
}

void TNuvarWindow::RecalculateVectorBase() { mSession->Vector().RecalcBase(); }
void TNuvarWindow::FindVectors() { mSession->Vector().Exec(); }
void TNuvarWindow::WriteBackVectors() { mSession->Vector().WriteBack(); }

void TNuvarWindow::StripeTool() {
  if (!PressToolButton(17)) return;
  SetCurrentTool(kPointerTool);
  // There is no test for the idle mode here: pressing the active tool again begins with a new
  // wedge and no stripes.
  mSession->NewWedge();
  MouseReset(5);
}

void TNuvarWindow::FitWedge() {
  if (NVWedge* wedge = mSession->Wedge())
    wedge->Exec();
  else
    NuvarReport("No stripes: press the stripe tool and mark three stripes first\n");
  Redraw();
}

void TNuvarWindow::NewEllipseFit() { mSession->NewEllfit(); }

template <int button>
void TNuvarWindow::PressEllipseButton() {
  PressSecondGroupButton(button);
}

void TNuvarWindow::ShowAbout() { ShowAboutNuvarDialog(); }

bool TNuvarWindow::HandleCommand(std::uint32_t cmd) {
  // The table is searched first, then printing, then the numeric commands, which are carried out
  // but answered with false.
  const std::span<const TCommand> commands = Commands();
  if (const auto row = std::find_if(commands.begin(), commands.end(), [cmd](const TCommand& c) { return c.id == cmd; });
      row != commands.end()) {
    (this->*row->run)();
    // The row lies in a static table, so it can still be read after a handler that closes this
    // window.
    return row->handled;
  }
  if (cmd == FourChar("prnt")) {
    OnCommandPrint();
    return true;
  }
  NVSession& s = *mSession;
  if (IsCommand(cmd, 41)) {
    MouseReset(6);
    return false;
  }
  if (IsCommand(cmd, 404)) {
    s.Grid().Warp();
    Redraw();
    return false;
  }
  if (IsCommand(cmd, 914)) {
    if (s.WorkImage().IsValid()) Reshape();
    return false;
  }
  if (IsCommand(cmd, 915)) {
    Redraw();
    return false;
  }
  for (int k = 0; k < 10; ++k)
    if (IsCommand(cmd, 601 + k)) {
      // Command 601 + k selects entry k, so 605 selects 21. Without an ellipse fit the command has
      // no effect.
      static constexpr int kKinds[] = {60, 61, 62, 63, 21, 22, 30, 40, 50, 10};
      if (NVEllfit* ellfit = s.Ellfit()) ellfit->Select(kKinds[k]);
      return false;
    }
  return false;
}

bool TNuvarWindow::UpdateCommandStatus(std::uint32_t cmd) {
  // Returning true lets each case below set the menu item and answer in one statement.
  const auto set = [&](bool enabled, bool checked) {
    platform::EnableMenuCommand(cmd, enabled);
    platform::CheckMenuCommand(cmd, checked);
    return true;
  };
  NVVector& v = mSession->Vector();
  if (IsCommand(cmd, 902) || IsCommand(cmd, 908)) return set(mSession->WorkImage().IsValid(), false);
  switch (cmd) {
    case FourChar("clos"):
    case FourChar("prnt"):
    case FourChar("Dabt"):
    case FourChar("nvar"): return set(true, false);
    // An ellipse fit needs a defined vector size and exactly three base regions.
    case FourChar("Dell"): return set(v.SizeDefined() && v.PolygonCount() == 3, false);
    // The check mark follows the current mode, so one of these three is ticked for modes 0 to 2.
    case FourChar("DVm1"): return set(true, v.Mode() == 0);
    case FourChar("DVm2"): return set(true, v.Mode() == 1);
    case FourChar("DVm3"): return set(true, v.Mode() == 2);
    case FourChar("Dsym"): return set(true, v.Symmetrize());
    case FourChar("DclW"):
    case FourChar("DwrV"):
    case FourChar("DVsz"):
    case FourChar("DclB"):
    case FourChar("DrmV"):
    case FourChar("Dsrp"):
    case FourChar("Dpb1"):
    case FourChar("Dpb2"):
    case FourChar("Dcpy"):
    case FourChar("DEXB"):
    case FourChar("DfnV"): return set(true, false);
    default: break;
  }
  if (IsCommand(cmd, 41) || IsCommand(cmd, 404) || IsCommand(cmd, 914) || IsCommand(cmd, 915)) return set(true, false);
  for (int k = 0; k < 10; ++k)
    if (IsCommand(cmd, 601 + k)) return set(mSession->Ellfit() != nullptr, false);
  // Commands not known here are left to the base window.
  return TWindow::UpdateCommandStatus(cmd);
}

// ---- About and installation ---------------------------------------------------------------------

void InstallNuvarWindowCommands() {
  InstallImageCommand(FourChar("nuvP"), [](TImageWindow& window) {
    const TImage* image = window.Image();
    // A window without an image still counts the command as handled, and no analysis is opened.
    if (!image) return true;
    // The log window comes first, so that it is there for the lines the analysis reports.
    if (gTheApp) gTheApp->OpenLogWindow();
    new TNuvarWindow(*image);
    return true;
  });
  InstallImageCommand(FourChar("Dabt"), [](TImageWindow&) {
    ShowAboutNuvarDialog();
    return true;
  });
}
