/*
 * Keeps a measured span as two x values in graph coordinates and converts them to window pixels
 * when it draws or tests a hit. Both constructors read the graph's scale and unit first; one of
 * them then runs a mouse drag to set the ends. A click goes from DoMouseDown through InObject,
 * which notes the part hit in hitPart, to Modify, which moves that part. Drag and Modify share
 * RubberBand, where drawing a second time in exclusive-or erases the band. WindowOf relies on y,
 * so ComputeLineHeight has to run before it.
 */
#include "imagewindow/TGraphRuler.h"

#include "app/TObjectInfo.h"
#include "app/ui/CSelection.h"
#include "app/ui/TWindow.h"
#include "image/TImage.h"
#include "numeric/Rounding.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/Region.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using platform::MakeRect;
using platform::Point;
using platform::Rect;

constexpr platform::RGBColor kRulerRed{65535, 0, 0};

}  // namespace

TGraphRuler::TGraphRuler(const Point& start, TGraphRulerHost* graph, const platform::RGBColor* rulerColor)
    : graphWindow(graph) {
  if (rulerColor != nullptr) color = *rulerColor;
  // The settings come first because Draw returns early while graphImage is null, and the drag
  // would then show no band.
  TakeGraphSettings();
  Drag(start);
}

TGraphRuler::TGraphRuler(float a, float b, TGraphRulerHost* graph, const platform::RGBColor* rulerColor)
    : x1(a), x2(b), graphWindow(graph) {
  if (rulerColor != nullptr) color = *rulerColor;
  TakeGraphSettings();
  ComputeLineHeight();
  isValid = x1 != x2;
}

void TGraphRuler::TakeGraphSettings() {
  mObjectType = kGraphRulerType;
  SetInfo("Ruler");
  if (graphWindow == nullptr) return;
  if (graphWindow->RulerHasLineTrace()) graphWindow->RulerRemoveMarkers();
  graphImage = graphWindow->RulerImage();
  if (graphImage != nullptr) {
    calibrationScale = graphImage->mXScale;
    unitCode = static_cast<std::int32_t>(graphImage->mCalibrationUnit);
  }
  float first = 0, last = 0;
  graphWindow->RulerXDataRange(first, last);
  // Integer mode holds when neighbouring samples lie one unit apart: x from 0 to 255 over 256
  // columns gives 255 == 255. With unit code 0 the length is then printed without decimals.
  integerMode = numeric::near(last - first) == graphWindow->RulerDataColumns() - 1;
}

void TGraphRuler::ComputeLineHeight() {
  if (graphWindow == nullptr) return;
  float ymin = 0, ymax = 0;
  graphWindow->RulerYRange(ymin, ymax);
  // The line sits nine tenths of the way up the y range: for 0 to 10 it is 5 + 4 = 9.
  y = (ymin + ymax) / 2 + 2 * (ymax - ymin) / 5;
}

float TGraphRuler::ClampToData(float x) const {
  float first = 0, last = 0;
  graphWindow->RulerXDataRange(first, last);
  // The data may run from high to low x, while std::clamp needs its lower bound first.
  return std::clamp(x, std::min(first, last), std::max(first, last));
}

float TGraphRuler::GraphXOfWindow(std::int32_t h) const {
  float x = 0, unused = 0;
  graphWindow->RulerWindowToGraph(h, 0, x, unused);
  return x;
}

Point TGraphRuler::WindowOf(float x) const {
  std::int16_t h = 0, v = 0;
  graphWindow->RulerGraphToWindow(x, y, h, v);
  return {h, v};
}

// ---- Length and text --------------------------------------------------------------------------------

float TGraphRuler::Length() const {
  if (graphWindow == nullptr) return std::abs(x2 - x1);
  // Going from the end to its window pixel and on to the nearest sample makes the length a
  // distance between samples, not between raw mouse positions.
  const auto snapped = [&](float x) {
    const Point p = WindowOf(x);
    float gx = 0, gy = 0;
    graphWindow->RulerWindowToGraphData(p.h, p.v, gx, gy);
    return gx;
  };
  return std::abs(snapped(x2) - snapped(x1));
}

std::string TGraphRuler::LengthText() const {
  const float length = Length();
  // A scale of 0.5 turns a length of 20 into 40 pixels; a scale of zero gives 0 instead of a
  // division by zero.
  const double pixels = calibrationScale != 0 ? length / calibrationScale : 0.0;
  char text[128];
  switch (unitCode) {
    case 0:
      if (integerMode)
        std::snprintf(text, sizeof text, "%ld Px", numeric::near(length));
      else
        std::snprintf(text, sizeof text, "%.1f Px", static_cast<double>(length));
      break;
    case 1: std::snprintf(text, sizeof text, "%.2f A (%.1f Px)", static_cast<double>(length), pixels); break;
    case 2: std::snprintf(text, sizeof text, "%.3f nm (%.1f Px)", static_cast<double>(length), pixels); break;
    case 3: std::snprintf(text, sizeof text, "%.3f 1/Px (%.1f Px)", static_cast<double>(length), pixels); break;
    case 4: std::snprintf(text, sizeof text, "%.3f 1/A (%.1f Px)", static_cast<double>(length), pixels); break;
    case 5: std::snprintf(text, sizeof text, "%.4f 1/nm (%.1f Px)", static_cast<double>(length), pixels); break;
    default: return {};
  }
  return text;
}

std::string TGraphRuler::GetObjectInfoText() const {
  const float length = Length();
  const double pixels = calibrationScale != 0 ? length / calibrationScale : 0.0;
  char text[128];
  static const char* const units[] = {"Px", "A", "nm", "1/Px", "1/A", "1/nm"};
  if (unitCode == 0) {
    if (integerMode)
      std::snprintf(text, sizeof text, "Ruler:\nL=%ld %s", numeric::near(length), "Px");
    else
      std::snprintf(text, sizeof text, "Ruler:\nL=%.1f %s", static_cast<double>(length), "Px");
  } else if (unitCode == 2) {
    std::snprintf(text, sizeof text, "Ruler:\nL=%.3f %s(%.1f Px)", static_cast<double>(length), "nm", pixels);
  } else if (unitCode >= 1 && unitCode <= 5) {
    std::snprintf(text, sizeof text, "Ruler:\nL=%.2f %s(%.1f Px)", static_cast<double>(length),
                  units[unitCode], pixels);
  } else {
    return {};
  }
  return text;
}

void TGraphRuler::WriteRulerLength(platform::TPort& port) const {
  const std::string text = LengthText();
  if (text.empty()) return;
  const Point a = WindowOf(x1), b = WindowOf(x2);
  // Centres the text over the span: ends at 100 and 200 with a text 40 wide start it at 150 - 20 =
  // 130.
  port.MoveTo((a.h + b.h) / 2 - port.StringWidth(text) / 2, a.v - 6);
  port.DrawString(text);
}

// ---- Drawing ------------------------------------------------------------------------------------------

void TGraphRuler::DrawHandles(platform::TPort& port) const {
  port.ForeColor(platform::kGreen);
  for (const Point& p : {WindowOf(x1), WindowOf(x2)}) port.PaintRect(MakeRect(p.h - 3, p.v - 3, p.h + 3, p.v + 3));
  port.ForeColor(platform::kBlack);
}

void TGraphRuler::Draw(platform::TPort& port, bool) {
  if (graphImage == nullptr || graphWindow == nullptr) return;
  // The plotted y range may have changed since the last drawing, and the WindowOf calls below use
  // the y set here.
  ComputeLineHeight();
  float ymin = 0, ymax = 0;
  graphWindow->RulerYRange(ymin, ymax);
  std::int16_t h = 0, vLow = 0, vHigh = 0;
  port.ForeColor(kRulerRed);
  const Point a = WindowOf(x1), b = WindowOf(x2);
  for (const float x : {x1, x2}) {
    graphWindow->RulerGraphToWindow(x, ymin, h, vLow);
    graphWindow->RulerGraphToWindow(x, ymax, h, vHigh);
    port.MoveTo(h, vLow);
    port.LineTo(h, vHigh);
  }
  port.MoveTo(a.h, a.v);
  port.LineTo(b.h, b.v);
  // A drag may run leftwards, leaving x1 to the right of x2; sorting by pixel keeps the heads
  // pointing outward.
  const Point& left = a.h <= b.h ? a : b;
  const Point& right = a.h <= b.h ? b : a;
  for (const int dv : {-4, 4}) {
    port.MoveTo(left.h, left.v);
    port.LineTo(left.h + 8, left.v + dv);
    port.MoveTo(right.h, right.v);
    port.LineTo(right.h - 8, right.v + dv);
  }
  port.ForeColor(platform::kBlack);
  WriteRulerLength(port);
  if (mSelected) DrawHandles(port);
}

// ---- Hits ------------------------------------------------------------------------------------------------

bool TGraphRuler::InHandles(const Point& p) const {
  if (graphWindow == nullptr) return false;
  const Point a = WindowOf(x1), b = WindowOf(x2);
  // The hit box reaches 6 pixels from the end, the drawn handle 3. Where the boxes of both ends
  // overlap, the x1 end wins because it is tested first.
  if (MakeRect(a.h - 6, a.v - 6, a.h + 6, a.v + 6).Contains(p)) {
    hitPart = 1;
    return true;
  }
  if (MakeRect(b.h - 6, b.v - 6, b.h + 6, b.v + 6).Contains(p)) {
    hitPart = 2;
    return true;
  }
  return false;
}

bool TGraphRuler::InObject(const Point& p) const {
  if (InHandles(p)) return true;
  if (graphWindow == nullptr) return false;
  const Point a = WindowOf(x1), b = WindowOf(x2);
  if (MakeRect(a.h, a.v - 4, b.h, a.v + 4).Contains(p)) {
    hitPart = 3;
    return true;
  }
  return false;
}

// ---- Mouse and keys -------------------------------------------------------------------------------------

void TGraphRuler::RubberBand(const std::function<void(platform::TPort*)>& track) {
  TWindow* window = graphWindow->RulerWindow();
  platform::TPort* port =
      window != nullptr && window->PlatformWindow() != nullptr ? &window->PlatformWindow()->Port() : nullptr;
  // Cleared so that Draw leaves the handles out of the band; Modify sets it again afterwards, and
  // Drag does so for a valid ruler.
  mSelected = false;
  std::shared_ptr<const platform::TPort::TState> saved;
  if (port != nullptr) {
    saved = port->SaveState();
    const Rect bounds = graphWindow->RulerBounds();
    const int dh = bounds.Width() / 10, dv = bounds.Height() / 10;
    // The band stays a tenth inside the bounds: a graph 300 pixels wide loses 30 at the left and
    // 30 at the right.
    port->ClipRect(MakeRect(bounds.left + dh, bounds.top + dv, bounds.right - dh, bounds.bottom - dv));
    port->PenPattern(platform::kGrayPattern);
    port->PenMode(platform::TransferMode::Xor);
    port->TextMode(platform::TransferMode::Xor);
  }
  // Without a port the tracking still runs and moves the ends; there is just no band to see.
  track(port);
  if (port != nullptr) port->RestoreState(*saved);
}

void TGraphRuler::Drag(const Point& start) {
  if (graphWindow == nullptr) return;
  x1 = x2 = GraphXOfWindow(start.h);
  ComputeLineHeight();
  RubberBand([&](platform::TPort* port) {
    if (port != nullptr) Draw(*port, false);
    std::int32_t lastH = start.h;
    TrackMouseMoves(graphWindow->RulerWindow(), [&](Point mouse) {
      if (mouse.h == lastH) return;
      lastH = mouse.h;
      // This call erases the band at the old x2, so it has to come before x2 changes.
      if (port != nullptr) Draw(*port, false);
      x2 = ClampToData(GraphXOfWindow(mouse.h));
      if (port != nullptr) Draw(*port, false);
      if (graphWindow->RulerHasLineTrace()) graphWindow->RulerShowMarkers(x1, x2);
    });
    isValid = x1 != x2;
    if (isValid) {
      if (port != nullptr) Draw(*port, false);
      mSelected = true;
    }
  });
}

void TGraphRuler::Modify(const Point& p) {
  if (graphWindow == nullptr) return;
  // Hit tests overwrite hitPart, so the drag keeps the part that was hit at its start.
  const std::int16_t part = hitPart;
  RubberBand([&](platform::TPort* port) {
    float reference = GraphXOfWindow(p.h);
    const float span = x2 - x1;
    std::int32_t lastH = p.h;
    TrackMouseMoves(graphWindow->RulerWindow(), [&](Point mouse) {
      if (mouse.h == lastH) return;
      lastH = mouse.h;
      if (port != nullptr) Draw(*port, false);
      const float mx = GraphXOfWindow(mouse.h);
      if (part == 1) {
        x1 = ClampToData(mx);
      } else if (part == 2) {
        x2 = ClampToData(mx);
      } else if (part == 3) {
        // Moving the whole ruler keeps its length at the edges of the data. With data from 0 to
        // 100, a ruler from 60 to 90 and a move of +20, x1 becomes 80, x2 is held at 100 instead
        // of 110, and x1 is set back to 70.
        x1 = ClampToData(x1 + mx - reference);
        x2 = ClampToData(x1 + span);
        x1 = x2 - span;
        // Taking each step from the last mouse position lets a ruler held at the edge move back as
        // soon as the mouse turns round.
        reference = mx;
      }
      if (port != nullptr) Draw(*port, false);
      if (graphWindow->RulerHasLineTrace()) graphWindow->RulerShowMarkers(x1, x2);
    });
    // The last band is erased: the graph redraws the ruler.
    if (port != nullptr) Draw(*port, false);
  });
  mSelected = true;
}

void TGraphRuler::DoMouseDown(const Point& p) {
  if (graphWindow == nullptr) return;
  if (graphWindow->RulerHasLineTrace()) graphWindow->RulerRemoveMarkers();
  // InObject has to run before Modify, because it sets the hitPart that Modify reads. A hit on an
  // unselected ruler selects and drags it in the same click; a miss on a selected one deselects
  // it.
  if (!mSelected) {
    if (!InObject(p)) return;
    mSelected = true;
  } else if (!InObject(p)) {
    mSelected = false;
    return;
  }
  Modify(p);
  if (graphWindow->RulerHasLineTrace()) graphWindow->RulerShowMarkers(x1, x2);
}

bool TGraphRuler::DoMouseDown(const Point& p, ToolType, bool doubleClick) {
  if (!doubleClick) DoMouseDown(p);
  return true;
}

void TGraphRuler::Shift(int dh, int) {
  if (dh == 0 || graphWindow == nullptr) return;
  const float span = x2 - x1;
  const Point a = WindowOf(x1);
  // Stepping from the end's window pixel makes a nudge the same size on screen whatever the
  // graph's scale. The lines after it hold the length at the edges as in Modify.
  x1 = ClampToData(GraphXOfWindow(a.h + dh));
  x2 = ClampToData(x1 + span);
  x1 = x2 - span;
  if (graphWindow->RulerHasLineTrace()) graphWindow->RulerShowMarkers(x1, x2);
  graphWindow->RulerRedrawNow();
}
