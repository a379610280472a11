/*
 * Formats readings into two texts, one for the area above the separator and one for the area
 * below, and redraws just the area concerned. The writers cut their text to Str255 length, store
 * it and then draw; several first compare it with the text last drawn, which saves redrawing while
 * the values stay the same. A full Draw paints both areas from the stored texts, so nothing has to
 * be computed again. WriteObjectInfo also remembers the window of the object described, which
 * WindowClosing uses to empty both texts when that window goes.
 */
#include "app/ui/TCursorWindow.h"

#include <algorithm>
#include <cstdio>
#include <numbers>

#include "app/EncodeNumber.h"
#include "app/ui/TDisplayWindow.h"
#include "app/TObject.h"
#include "app/TObjectWindow.h"
#include "app/ui/TSelection.h"
#include "platform/ui/Events.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/Str255.h"
#include "platform/FormatText.h"

TCursorWindow* gCursorWindow = nullptr;

namespace {

constexpr int kWidth = 120;
constexpr int kHeight = 100;
constexpr std::int32_t kLineSpacing = 12, kLeastLineSpacing = 10;
// Room below the last baseline for the descenders of the 9-point text.
constexpr std::int32_t kDescent = 4;
// This area ends at 38 and the object area starts at 42, which leaves the separator at 40 and 41
// untouched when either is erased.
constexpr platform::Rect kCursorArea = platform::MakeRect(0, 0, kWidth, 38);
constexpr platform::Point kCursorBaseline{2, 12};
constexpr platform::Rect kObjectArea = platform::MakeRect(0, 42, kWidth, kHeight);
constexpr platform::Point kObjectBaseline{2, 52};

// Erases only the area and draws the lines in it: 12 pixels apart, closer (down to 10) where more
// lines must fit than that leaves room for, as the five of a stack's or volume's information.
void DrawTextArea(platform::TPort& port, const platform::Rect& area, platform::Point baseline,
                  std::string_view text) {
  port.TextSize(9);
  // Xor depends on the erase below: new text drawn over old text would mix with it.
  port.TextMode(platform::TransferMode::Xor);
  port.EraseRect(area);
  const auto gaps = static_cast<std::int32_t>(std::count(text.begin(), text.end(), '\n'));
  // Text without a line break would mean dividing by zero, so it takes the usual spacing. In the
  // object area 100 - 4 - 52 leaves 44: three breaks give 14, held to 12; four give 11; five give
  // 8, raised to 10.
  const std::int32_t spacing =
      gaps == 0 ? kLineSpacing
                : std::clamp((area.bottom - kDescent - baseline.v) / gaps, kLeastLineSpacing, kLineSpacing);
  std::int32_t v = baseline.v;
  // Ends after the piece that has no line break behind it, so an empty text still passes through
  // once and leaves the area erased.
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    port.MoveTo(baseline.h, v);
    port.DrawString(text.substr(start, end == std::string_view::npos ? text.npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
    v += spacing;
  }
  port.PenNormal();
}

const char* UnitText(CalibrationUnit unit) {
  switch (unit) {
    case CalibrationUnit::kAngstrom: return "Å";
    case CalibrationUnit::kNanometre: return "nm";
    case CalibrationUnit::kReciprocalPixels: return "1/Px";
    case CalibrationUnit::kReciprocalAngstrom: return "1/Å";
    case CalibrationUnit::kReciprocalNanometre: return "1/nm";
    default: return "";
  }
}

// The window an object lies on: an area selection knows its host, other objects their window.
const TWindow* WindowOf(const TObject& object) {
  if (const auto* selection = dynamic_cast<const TSelection*>(&object)) return selection->Window();
  return dynamic_cast<const TWindow*>(object.GetWindow());
}

}  // namespace

TCursorWindow::TCursorWindow() : TFloatingPalette("Info", kWidth, kHeight) {}

TCursorWindow::~TCursorWindow() {
  if (gCursorWindow == this) gCursorWindow = nullptr;
}

void TCursorWindow::DrawCursorArea() {
  mDrawnCursorText = mCursorText;
  if (PlatformWindow() != nullptr)
    DrawTextArea(PlatformWindow()->Port(), kCursorArea, kCursorBaseline, mCursorText);
}

void TCursorWindow::DrawObjectArea() {
  mDrawnObjectText = mObjectText;
  if (PlatformWindow() != nullptr)
    DrawTextArea(PlatformWindow()->Port(), kObjectArea, kObjectBaseline, mObjectText);
}

void TCursorWindow::DrawCursorAreaIfChanged() {
  if (mCursorText != mDrawnCursorText) DrawCursorArea();
}

void TCursorWindow::DrawObjectAreaIfChanged() {
  if (mObjectText != mDrawnObjectText) DrawObjectArea();
}

void TCursorWindow::WriteCursorInfo(short x, short y, float value) {
  mCursorText =
      platform::CutToStr255(platform::FormatText("x = %d, y = %d\nval = %s", x, y, EncodeNumber(value).c_str()));
  DrawCursorAreaIfChanged();
}

void TCursorWindow::WriteCursorInfo(short x, short y, float amplitude, float phase) {
  // Three lines, for which DrawTextArea uses a spacing of 11: 38 - 4 - 12 leaves 22 for two
  // breaks, with baselines at 12, 23 and 34. A phase of 1.5708 reads 1.5708 (90.00).
  mCursorText = platform::CutToStr255(platform::FormatText("x = %d, y = %d\namp = %s\nphs = %.4f (%.2f)", x, y,
                                                           EncodeNumber(amplitude).c_str(), static_cast<double>(phase),
                                                           static_cast<double>(phase) * 180.0 / std::numbers::pi));
  DrawCursorAreaIfChanged();
}

void TCursorWindow::WriteCursorInfo() {
  platform::Point where{0, 0};
  if (gDisplayWindow != nullptr && gDisplayWindow->PlatformWindow() != nullptr) {
    platform::TPlatformWindow& window = *gDisplayWindow->PlatformWindow();
    const platform::Point mouse = platform::GetMouse(window);
    if (window.Port().Bounds().Contains(mouse)) where = mouse;
  }
  mCursorText = platform::CutToStr255(
      platform::FormatText("x = %d, y = %d\nval = %.4f", static_cast<int>(where.h), static_cast<int>(where.v), 0.0));
  DrawCursorAreaIfChanged();
}

void TCursorWindow::WriteLineInfo(float length, float angle, float scale, CalibrationUnit unit) {
  const double l = length;
  const double a = angle;
  // For 100 pixels at a scale of 0.5 in ångström the text is L=50.0Å (100.0Px), with the angle on
  // the next line; the reciprocal units below show two decimals instead of one.
  const double calibrated = static_cast<double>(length * scale);
  switch (unit) {
    case CalibrationUnit::kPixels:
      mObjectText = platform::CutToStr255(platform::FormatText("L=%.1f Angle = %.2f", l, a));
      break;
    case CalibrationUnit::kAngstrom:
    case CalibrationUnit::kNanometre:
      mObjectText = platform::CutToStr255(
          platform::FormatText("L=%.1f%s (%.1fPx) \nAngle = %.2f", calibrated, UnitText(unit), l, a));
      break;
    case CalibrationUnit::kReciprocalPixels:
    case CalibrationUnit::kReciprocalAngstrom:
    case CalibrationUnit::kReciprocalNanometre:
      mObjectText = platform::CutToStr255(
          platform::FormatText("L=%.2f %s (%.1fPx) \nAngle = %.2f", calibrated, UnitText(unit), l, a));
      break;
    default:
      break;
  }
  DrawObjectAreaIfChanged();
}

void TCursorWindow::WriteRectInfo(short width, short height) {
  mObjectText = platform::CutToStr255(platform::FormatText("W=%d H=%d", width, height));
  DrawObjectArea();
}

void TCursorWindow::WriteImageStatistics(std::string_view text) {
  mObjectText = platform::CutToStr255(text);
  DrawObjectArea();
}

void TCursorWindow::WriteObjectInfo(const TObject* object) {
  if (object == nullptr || object->mInfo == nullptr) return;
  // Set before the texts are compared: an object on another window may have the same text, and
  // WindowClosing must then know the new window.
  mDescribedWindow = WindowOf(*object);
  // Cut before the comparison because mObjectText holds the cut form; a longer text would
  // otherwise differ at every call.
  const std::string text = platform::CutToStr255(object->GetObjectInfoText());
  if (text == mObjectText) return;
  mObjectText = text;
  DrawObjectArea();
}

void TCursorWindow::WindowClosing(const TWindow* window) {
  // Only the pointers are compared, so the state of the closing window does not matter. A null
  // mDescribedWindow never matches, as a null window has already returned.
  if (window == nullptr || window != mDescribedWindow) return;
  mDescribedWindow = nullptr;
  mCursorText.clear();
  mObjectText.clear();
  // An emptied text differs from the one last drawn unless that was empty too, so an area is
  // erased just when something was written there.
  DrawCursorAreaIfChanged();
  DrawObjectAreaIfChanged();
}

void TCursorWindow::SetWindowRect(const platform::Rect& rect) {
  // With a present size of 120 × 100, the rectangle 10, 20, 500, 400 becomes 10, 20, 130, 120.
  const platform::Rect present = GetWindowRect();
  TWindow::SetWindowRect(platform::MakeRect(rect.left, rect.top, rect.left + present.Width(),
                                            rect.top + present.Height()));
}

void TCursorWindow::Draw() {
  if (!mDrawEnabled || PlatformWindow() == nullptr) return;
  platform::TPort& port = PlatformWindow()->Port();
  DrawCursorArea();
  const std::int32_t right = port.Bounds().right;
  port.ForeColor({40000, 40000, 40000});
  port.MoveTo(0, 40);
  port.LineTo(right, 40);
  port.ForeColor({50000, 50000, 50000});
  port.MoveTo(0, 41);
  port.LineTo(right, 41);
  // Black again before the object text, which would otherwise come out in the grey of the line.
  port.ForeColor(platform::kBlack);
  DrawObjectArea();
}

void WriteObjectInfo(const TObject* object) {
  if (gCursorWindow != nullptr) gCursorWindow->WriteObjectInfo(object);
}

void WriteImageStatistics(std::string_view text) {
  if (gCursorWindow != nullptr) gCursorWindow->WriteImageStatistics(text);
}
