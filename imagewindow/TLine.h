#pragma once
// A straight line drawn on a window, chiefly on image windows: the line tool makes a yellow
// line, the ruler tool a red ruler, the plot tool a line trace (TLineTrace); program code makes
// arrows and vectors from end points. Every line reports its length, angle and end points in the
// Info window, calibrated with the unit and scale of the image it lies on.
//
// Coordinates: the stored ends are in the window's object coordinates (image pixels on an image
// window) and are drawn as they are into the port the window passes (its unzoomed world). Mouse
// tracking runs in window coordinates; the window's FPoint conversions go between the two.
// Lines made or edited with the mouse keep end 1 as the left end; lines made from end points
// keep their direction (arrows point at end 2).

#include "app/TObject.h"
#include "platform/Geometry.h"
#include "platform/ui/Region.h"

#include <functional>
#include <string>

class TWindow;
struct FPoint;

// Where the Shift key puts the free end of a line dragged from (x1, y1) with the mouse at
// (mx, my): horizontal for |dy/dx| < 0.5, vertical above 1.5 (or for dx = 0), else on the 45°
// diagonal in the mouse's direction. dy and dx are whole numbers (truncated).
enum class LineSnap { kHorizontal, kVertical, kDiagonal };
struct TSnappedEnd {
  LineSnap snap = LineSnap::kHorizontal;
  float x = 0;
  float y = 0;
};
TSnappedEnd SnapLineEnd(float x1, float y1, float mx, float my);

class TLine : public TObject {
public:
  static constexpr platform::FourCharCode kLineType = platform::FourChar("line");
  static constexpr platform::FourCharCode kArrowType = platform::FourChar("arow");
  static constexpr platform::FourCharCode kVectorType = platform::FourChar("vect");
  static constexpr platform::FourCharCode kRulerType = platform::FourChar("rulr");
  static constexpr platform::FourCharCode kTraceType = platform::FourChar("trac");

  // A line between two points, black, width 1; on an image window calibrated by its image. Ends
  // that coincide leave it invalid. `bounds` replaces the window's image rectangle as the limit
  // of later drags. The hit region lies 4 on each side.
  TLine(float x1, float y1, float x2, float y2, TWindow* window, const platform::Rect* bounds);
  // Drawn by the user: follows the mouse from `start` (object coordinates) until the button is
  // released, Shift snapping to the axes and diagonals. Valid when the ends are at least 4 window
  // pixels apart; then selected.
  TLine(const platform::Point& start, TWindow* window, platform::RGBColor color,
        const platform::Rect* bounds);
  // A plain line with the source's ends, width, colour, validity and calibration; info "Line",
  // type 'line', unbounded, on no window.
  explicit TLine(const TLine* source);

  // The line in its colour (ends rounded); green squares of ±4 on the ends when selected.
  void Draw(platform::TPort& port, bool redraw) override;
  // Keyboard nudge: moves when both ends stay inside the image (or the bounds).
  void Shift(int dh, int dv) override;
  bool InObject(const platform::Point& p) const override;
  bool InRect(const platform::Rect& r) const override;
  void ShowInfo() override;
  // Drags the end under the point (object coordinates).
  void DoMouseDown(const platform::Point& p) override;
  // Moves the whole line while it is selected; false when it is not.
  bool DoMouseDown(const platform::Point& p, ToolType tool, bool doubleClick) override;
  bool InHandles(const platform::Point& p) const override;
  std::string GetObjectInfoText() const override;
  // A plain line copied from this one (any line class), owned by the caller.
  TLine* Copy() const override;
  void SetWindow(TObjectWindow* window) override;

  // Draws from end 1 to end 2 in the colour, truncated: the rubber band in exclusive-or.
  virtual void Plot(platform::TPort& port);
  // The length in object units (convert: the ends first pass the window's conversion).
  virtual float GetLength(bool convert) const;
  // Degrees, −90 (exclusive) to 90; a line rising to the right on the screen is positive.
  virtual float GetAngle() const;

  // Stores the ends and rebuilds the hit region (8 on each side).
  void Set(float x1, float y1, float x2, float y2);
  void WriteLineInfo();

  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // object coordinates
  short width = 1;
  platform::RGBColor color{0, 0, 0};
  bool isValid = false;
  int unitCode = 0;              // 0 pixels, 1 Å, 2 nm, 3 1/pixels, 4 1/Å, 5 1/nm
  float calibrationScale = 1.0f;  // calibrated units per pixel
  platform::Rect bounds;         // drag limit (window coordinates while tracking)
  platform::TRegion objectRegion;  // hit region, object coordinates

protected:
  // Moves both ends, the object rectangle and the region by (dh, dv) when both ends stay within
  // the limits; false, with nothing moved, otherwise.
  bool ShiftEndsWithin(int dh, int dv, const platform::Rect& limits);
  // The hit region: a rectangle turned with the line, h on each side, ends not extended.
  void BuildRegion(float h);
  // The bounding box of the ends grown by 4.
  void SetRectFromEnds();
  void ConvertEnds(bool toScreen);
  // Moves end 2 after the mouse (window coordinates), by the Shift rule or freely, within the
  // bounds; true when it moved.
  bool FollowMouse(const platform::Point& mouse);
  // The info text in object coordinates while the ends are in window coordinates.
  void WriteInfoConverted();
  // The rubber band while the mouse is held (ends in window coordinates): erased, changed by
  // `step` with the mouse, drawn again at every move, and erased at the release. The grey
  // pattern for drawing a line, the plain pen for moving one.
  void TrackBand(bool grayPattern, const std::function<void(platform::Point)>& step);
  // After a drag in window coordinates: the ends back in object coordinates; a line that is
  // still valid gets its rectangle, end 1 on the left, its hit region (8 each side), and the
  // window redraws where it was and is.
  void FinishDrag(const platform::Rect& oldRect);
  // Moves the whole line with the mouse from the pressed point p (object coordinates), a step
  // taken only when both ends stay within the limit (window coordinates, edges included); the
  // ends are left in window coordinates.
  void TrackMove(const platform::Point& p, const platform::Rect& limit);
  platform::TPort* WindowPort() const;
  // The calibration and the default bounds from the window.
  void TakeWindowSettings(const platform::Rect* bounds);
  // Info text with the given caption ("Line", "Ruler") and the ruler's angle spacing.
  std::string InfoText(const char* caption, bool ruler) const;
  // Asks the window to redraw the area (object coordinates).
  void UpdateOnWindow(const platform::Rect& area);

  TWindow* mHostWindow = nullptr;
};

// The unbounded limit: −32767 to 32767 on both axes.
platform::Rect UnboundedRect();

// Installs the display window's line tool: a black line the user drags from the click.
void InstallLineObjectTool();
