/*
 * Places a read-out marker on a plot column, finds the curve value there and paints line, square
 * and texts. Both constructors set ranges and scales first, then the position, then paint; Drag
 * and Shift later repeat the move for each new mouse column. MoveToColumn splits the work: a graph
 * window does the conversion itself, while other hosts go through LookUpAtColumn and the marker's
 * own scales. Painting depends on mH, mV, mX, mY and mBox, so these must not change between the
 * Draw that shows the marker and the one that erases it.
 */
#include "graph/TGraphMarker.h"

#include "app/ui/TWindow.h"
#include "graph/TGraphWindow.h"
#include "imagewindow/TLineTrace.h"
#include "numeric/Rounding.h"
#include "platform/ui/Events.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

std::string Unit7(const char* text) {
  std::string s = text != nullptr ? text : "";
  if (s.size() > 7) s.resize(7);
  return s;
}

}  // namespace

TGraphMarker::TGraphMarker(TWindow* window, platform::Point click, const platform::Rect& plotRect,
                           const float* data, std::int32_t count, float minX, float maxX, float minY,
                           float maxY, float yDivisor, const char* xUnit, const char* yUnit)
    : mBox(plotRect), mPlotRect(plotRect), mMinX(minX), mMaxX(maxX), mMinY(minY), mMaxY(maxY),
      mYDivisor(yDivisor), mXUnit(Unit7(xUnit)), mYUnit(Unit7(yUnit)), mData(data), mCount(count),
      mWindow(window) {
  ScalesFromRanges();
  const std::int32_t c = ClampColumn(click.h);
  mH = static_cast<std::int16_t>(c);
  // The hit box is four pixels wide around the line: column 100 gives 98 to 101, since the right
  // edge is exclusive in DoMouseDown.
  mBox.left = c - 2;
  mBox.right = c + 2;
  if (GraphWindow() != nullptr) {
    MoveToColumn(c, click.v);
  } else {
    LookUpAtColumn(c);
  }
  Draw();
}

// mPlotRect must be set before the ranges, whose scales divide by its size. mData stays null
// because the window supplies the values.
TGraphMarker::TGraphMarker(TGraphWindow* window, platform::Point click) : mWindow(window) {
  mPlotRect = window->PlotRect();
  mBox = mPlotRect;
  mXUnit = Unit7(window->Graph().mXLabel.c_str());
  mYUnit = Unit7(window->Graph().mYLabel.c_str());
  RangesFromGraphWindow(*window);
  const std::int32_t c = ClampColumn(click.h);
  mBox.left = c - 2;
  mBox.right = c + 2;
  MoveToColumn(c, click.v);
  Draw();
}

// Uses mWindow twice, so the window must still be alive here.
TGraphMarker::~TGraphMarker() {
  Draw();
  if (TGraphWindow* graph = GraphWindow(); graph != nullptr && graph->LineTrace() != nullptr)
    graph->LineTrace()->RemoveMarkerPosition();
}

// The window type check is what makes the static_cast valid; null tells callers to use the
// marker's own scales.
TGraphWindow* TGraphMarker::GraphWindow() const {
  if (mWindow == nullptr || mWindow->WindowType() != TGraphWindow::kWindowType) return nullptr;
  return static_cast<TGraphWindow*>(mWindow);
}

void TGraphMarker::RangesFromGraphWindow(const TGraphWindow& window) {
  const TGraphData& g = window.Graph();
  mMinX = g.mMinX;
  mMaxX = g.mMaxX;
  mMinY = g.mMinY;
  mMaxY = g.mMaxY;
  mCount = static_cast<std::int32_t>(g.Width());
  ScalesFromRanges();
}

// With a plot 200 pixels wide and 100 high, x from 0 to 50 and y from 0 to 4, this gives 0.25 x
// units per pixel and 25 pixels per y unit. An empty range gives a scale of 0 instead of a
// division by zero.
void TGraphMarker::ScalesFromRanges() {
  const float width = static_cast<float>(mPlotRect.right - mPlotRect.left);
  const float height = static_cast<float>(mPlotRect.bottom - mPlotRect.top);
  mXPerPixel = width > 0 ? (mMaxX - mMinX) / width : 0.0f;
  mPixelsPerY = mMaxY != mMinY ? height / (mMaxY - mMinY) : 0.0f;
  // One unit per sample, such as 0 to 255 over 256 columns, shows x as a whole number. mCount must
  // therefore be current before this runs.
  mIntegerX = numeric::near(mMaxX - mMinX) == mCount - 1;
}

std::int32_t TGraphMarker::ClampColumn(std::int32_t c) const {
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow.
  return std::clamp(c, mPlotRect.left, std::max(mPlotRect.left, mPlotRect.right));
}

std::int16_t TGraphMarker::RowOfValue(float y) const {
  return static_cast<std::int16_t>(
      std::clamp(static_cast<long>(static_cast<float>(mPlotRect.bottom) - (y - mMinY) * mPixelsPerY), -32768L, 32767L));
}

// With the plot's left edge at 50, 0.25 x units per pixel and 101 samples over 0 to 50, column 90
// gives x = 10 and sample 20. mX keeps the column's own x and does not snap to the sample. Without
// data, mY and mV keep their old values.
void TGraphMarker::LookUpAtColumn(std::int32_t c) {
  mH = static_cast<std::int16_t>(c);
  mX = static_cast<float>(c - mPlotRect.left) * mXPerPixel + mMinX;
  if (mData == nullptr || mCount < 1) return;
  long i = mCount > 1 && mMaxX != mMinX
               ? numeric::near((mX - mMinX) * static_cast<float>(mCount - 1) / (mMaxX - mMinX))
               : 0;
  // A marker grabbed beside its line may leave the plot by that much: stay inside the data.
  i = std::clamp(i, 0L, static_cast<long>(mCount) - 1);
  mY = mData[i];
  mV = RowOfValue(mY);
}

void TGraphMarker::MoveToColumn(std::int32_t c, std::int32_t row) {
  TGraphWindow* graph = GraphWindow();
  if (graph == nullptr) {
    LookUpAtColumn(c);
    return;
  }
  // The row matters here because the window uses it with the column to find the point. mH is then
  // computed back from that point, so it can differ from c, while the callers place mBox by the
  // mouse column.
  graph->GetGraphXYDataFromWindowPosition(c, row, mX, mY);
  graph->GetWindowPositionFromGraphXY(mX, mY, mH, mV);
  if (graph->LineTrace() != nullptr) graph->ShowMarkerPositionOnLineTrace(mX, -1.0f);
}

std::string TGraphMarker::XText() const {
  char text[48];
  if (mIntegerX)
    std::snprintf(text, sizeof text, "%ld", numeric::near(mX));
  else
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(mX));
  return text;
}

std::string TGraphMarker::YText() const {
  char text[48];
  // Only the text is divided; mY, and so Y(), keeps the undivided value.
  std::snprintf(text, sizeof text, "%.4f", static_cast<double>(mY / mYDivisor));
  return text;
}

void TGraphMarker::Draw() {
  if (mWindow == nullptr || mWindow->PlatformWindow() == nullptr) return;
  platform::TPort& port = mWindow->PlatformWindow()->Port();
  platform::TPortSaver saver(&port);
  // Keeps the square on the plot's edge when the value lies outside the range. Repeating the clamp
  // changes nothing, so the erasing call hits the same pixels.
  mV = static_cast<std::int16_t>(std::clamp<std::int32_t>(mV, mPlotRect.top, mPlotRect.bottom));
  const platform::Rect square = platform::MakeRect(mH - 3, mV - 3, mH + 3, mV + 3);
  const auto state = port.SaveState();
  port.ForeColor(platform::kBlack);
  port.PenPattern(platform::kGrayPattern);
  port.PenMode(platform::TransferMode::Xor);
  port.TextMode(platform::TransferMode::Xor);
  port.MoveTo(mH, mBox.top);
  port.LineTo(mH, mBox.bottom);
  port.FrameRect(square);
  port.TextSize(9);
  port.MoveTo(mH + 2, mBox.bottom - 10);
  port.DrawString(XText());
  port.MoveTo(mH + 4, static_cast<std::int32_t>(static_cast<float>(mPlotRect.bottom) -
                                                0.9f * static_cast<float>(mPlotRect.bottom - mPlotRect.top)));
  port.DrawString(YText());
  port.RestoreState(*state);
}

void TGraphMarker::DoMouseDown(platform::Point click) {
  if (click.h >= mBox.left && click.h < mBox.right && click.v >= mBox.top && click.v < mBox.bottom)
    Shift(click);
  else
    Drag(click);
}

void TGraphMarker::Drag(platform::Point click) {
  if (mWindow == nullptr || mWindow->PlatformWindow() == nullptr) return;
  std::int32_t last = ClampColumn(click.h);
  Draw();
  mBox.left = last - 2;
  mBox.right = last + 2;
  MoveToColumn(last, click.v);
  Draw();
  platform::TrackMouse(*mWindow->PlatformWindow(), [&](platform::Point p) {
    const std::int32_t c = ClampColumn(p.h);
    // Only a new column moves the marker; purely vertical mouse movement is ignored.
    if (c == last) return;
    Draw();
    mBox.left = c - 2;
    mBox.right = c + 2;
    MoveToColumn(c, p.v);
    Draw();
    last = c;
  });
}

void TGraphMarker::Shift(platform::Point click) {
  if (mWindow == nullptr || mWindow->PlatformWindow() == nullptr) return;
  std::int32_t last = ClampColumn(click.h);
  platform::TrackMouse(*mWindow->PlatformWindow(), [&](platform::Point p) {
    const std::int32_t c = ClampColumn(p.h);
    if (c == last) return;
    Draw();
    mBox.left += c - last;
    mBox.right += c - last;
    if (GraphWindow() != nullptr)
      MoveToColumn(c, p.v);
    else
      LookUpAtColumn(mH + (c - last));
    Draw();
    last = c;
  });
}

// Paints nothing, yet changes the values the texts show, so a marker still on screen has to be
// erased before the call.
void TGraphMarker::Update() {
  TGraphWindow* graph = GraphWindow();
  if (graph == nullptr) return;
  RangesFromGraphWindow(*graph);
  graph->GetGraphXYDataFromWindowPosition(mH, mV, mX, mY);
  if (graph->LineTrace() != nullptr) graph->ShowMarkerPositionOnLineTrace(mX, -1.0f);
}

// Keeps the column and recomputes x: halfway across a range from 0, raising the maximum from 50 to
// 100 turns x = 25 into 50. An index outside the data leaves mY and mV as they were. Nothing is
// painted here either.
void TGraphMarker::SetMax(float maxX) {
  mMaxX = maxX;
  ScalesFromRanges();
  mX = static_cast<float>(mH - mPlotRect.left) * mXPerPixel + mMinX;
  if (mData == nullptr || mCount < 1 || mMaxX == mMinX) return;
  const long i = numeric::near((mX - mMinX) * static_cast<float>(mCount - 1) / (mMaxX - mMinX));
  if (i < 0 || i >= mCount) return;
  mY = mData[i];
  mV = RowOfValue(mY);
}
