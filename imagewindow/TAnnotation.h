#pragma once
// Annotations: passive marks that scripts and analysis windows put over an image — lines,
// arrows, double arrows, text, rectangles (plain and labelled), circles (framed and filled) and
// ovals. Each is a display object of type 'anot' in one image window's object list, which owns
// it; a four-character kind code, which scripts read as a number, tells the shapes apart.
//
// Coordinates are image pixels (the window's object coordinates); the window draws its objects
// into its unzoomed world, so annotations draw at their own coordinates. Mouse tracking runs in
// window coordinates and converts through the window.

#include "app/TObject.h"
#include "platform/Geometry.h"
#include "platform/ui/Region.h"

#include <cstdint>
#include <string>

class TImageWindow;
class TWindow;

class TAnnotation : public TObject {
public:
  static constexpr platform::FourCharCode kAnnotationType = platform::FourChar("anot");
  static constexpr platform::FourCharCode kLineKind = platform::FourChar("anln");
  static constexpr platform::FourCharCode kArrowKind = platform::FourChar("anar");
  static constexpr platform::FourCharCode kTextKind = platform::FourChar("antx");
  static constexpr platform::FourCharCode kRectKind = platform::FourChar("anbx");
  static constexpr platform::FourCharCode kCircleKind = platform::FourChar("ancr");
  static constexpr platform::FourCharCode kOvalKind = platform::FourChar("anov");

  explicit TAnnotation(platform::FourCharCode kind);

  // Stores the window and copies its image rectangle (unbounded without a window).
  void SetWindow(TObjectWindow* window) override;
  // A rectangle in window coordinates to image pixels; edges that lay on the image's border snap
  // to it, the size kept. Nothing without a window.
  void WindowToImage(platform::Rect& r) const;

  std::int32_t id = 0;
  platform::FourCharCode kind;
  // The window's image rectangle (window coordinates). Drags read it afresh when they start, so
  // a zoom or pan since the annotation was attached does not leave them a stale limit.
  platform::Rect windowImageRect;

protected:
  TWindow* Host() const;
  // The image rectangle now, read from the window (or the stored one without a window).
  void RefreshImageRect();
  void RedrawOnWindow(const platform::Rect& area) const;
};

class TAnnotationLine : public TAnnotation {
public:
  TAnnotationLine(int x1, int y1, int x2, int y2, const platform::RGBColor* color);

  void Draw(platform::TPort& port, bool redraw) override;
  void Shift(int dh, int dv) override;
  bool InObject(const platform::Point& p) const override;
  // The line becomes the rectangle's diagonal from top-left to bottom-right.
  void SetObjectRect(const platform::Rect& r) override;
  using TObject::SetObjectRect;
  // Drags the end point under p (image pixels); Shift keeps the line horizontal, vertical or at
  // 45°.
  void DoMouseDown(const platform::Point& p) override;
  bool InHandles(const platform::Point& p) const override;
  // Moves the whole line while it is selected; false at once when it is not.
  bool DoMouseDown(const platform::Point& p, ToolType tool, bool doubleClick) override;

  // Both end points; the hit band is rebuilt with half-width 8, the rectangle left as it was.
  void Set(int x1, int y1, int x2, int y2);
  // The bare line in its colour.
  void Plot(platform::TPort& port) const;

  platform::RGBColor color;
  platform::Point start;
  platform::Point end;
  bool hasLength = false;
  platform::TRegion hitRegion;

protected:
  void BuildBand(float halfWidth);
  // After a drag: rectangle grown by 4 and band of 4 when the line has length; selected.
  void FinishLineDrag();
  void DrawLineAndHandles(platform::TPort& port) const;
  void EndsToWindow(platform::Point& a, platform::Point& b) const;
  void EndsFromWindow(platform::Point a, platform::Point b);
};

class TAnnotationArrow : public TAnnotationLine {
public:
  TAnnotationArrow(int x1, int y1, int x2, int y2, const platform::RGBColor* color);
  void Draw(platform::TPort& port, bool redraw) override;
};

class TAnnotationDoubleArrow : public TAnnotationLine {
public:
  TAnnotationDoubleArrow(int x1, int y1, int x2, int y2, const platform::RGBColor* color);
  void Draw(platform::TPort& port, bool redraw) override;
};

// The filled head of an arrow with its tip at `tip`, seen from `tail`: the tip and the two base
// corners, 8 back along the line and 4 to each side, rounded half away from zero.
struct TArrowHead {
  platform::Point tip, corner1, corner2;
};
TArrowHead AnnotationArrowHead(platform::Point tail, platform::Point tip);

// How a text annotation is set: the font family (empty: the port's), the size in pixels (0: the
// port's), the face bits of the port (bold 1, italic 2, ...), where the anchor lies on the text's
// base line (0 its left end, 1 its middle, 2 its right end) and whether a white box is painted
// behind the text.
struct TAnnotationTextStyle {
  std::string font;
  int size = 0;
  std::uint8_t face = 0;
  int justification = 0;
  bool background = false;
};

class TAnnotationText : public TAnnotation {
public:
  // At most 255 characters are kept.
  TAnnotationText(int x, int y, const std::string& text, const platform::RGBColor* color,
                  const TAnnotationTextStyle& style = {});
  // Draws in the style and leaves the port's text settings as it found them.
  void Draw(platform::TPort& port, bool redraw) override;
  bool InObject(const platform::Point&) const override { return false; }

  platform::Point anchor;
  std::string text;
  platform::RGBColor color;
  TAnnotationTextStyle style;
};

class TAnnotationRect : public TAnnotation {
public:
  TAnnotationRect(int left, int top, int right, int bottom, const platform::RGBColor* color);
  TAnnotationRect(const platform::Rect* rect, const platform::RGBColor* color);

  void Draw(platform::TPort& port, bool redraw) override;
  void Shift(int dh, int dv) override;
  bool InObject(const platform::Point& p) const override;
  void DoMouseDown(const platform::Point& p) override;
  using TObject::DoMouseDown;
  bool InHandles(const platform::Point& p) const override;

  void SetActiveHandles();
  void DrawHandles(platform::TPort& port) const;
  void DragTopLeft(const platform::Point& p);
  void DragTopRight(const platform::Point& p);
  void DragBottomLeft(const platform::Point& p);
  void DragBottomRight(const platform::Point& p);

  platform::Rect topLeftHandle, topRightHandle, bottomLeftHandle, bottomRightHandle;
  platform::RGBColor color;

private:
  // corner: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
  void DragCorner(int corner);
};

class TAnnotationTextRect : public TAnnotationRect {
public:
  TAnnotationTextRect(int left, int top, int right, int bottom, const platform::RGBColor* color,
                      const std::string& label);
  void Draw(platform::TPort& port, bool redraw) override;

  std::string label;
};

class TAnnotationCircle : public TAnnotation {
public:
  TAnnotationCircle(int centerX, int centerY, int radius, const platform::RGBColor* color);
  void Draw(platform::TPort& port, bool redraw) override;
  // Only near the outline: |d² − r²| ≤ 9.
  bool InObject(const platform::Point& p) const override;
  void Shift(int dh, int dv) override;

  std::int32_t centerX, centerY, radius;
  platform::RGBColor color;
  platform::TRegion hitRegion;
};

class TFilledAnnotationCircle : public TAnnotationCircle {
public:
  using TAnnotationCircle::TAnnotationCircle;
  void Draw(platform::TPort& port, bool redraw) override;
};

class TAnnotationOval : public TAnnotation {
public:
  // Note the order: top, left, bottom, right.
  TAnnotationOval(int top, int left, int bottom, int right, const platform::RGBColor* color);

  void Draw(platform::TPort& port, bool redraw) override;
  void Shift(int dh, int dv) override;
  bool InObject(const platform::Point& p) const override;
  void DoMouseDown(const platform::Point& p) override;
  using TObject::DoMouseDown;
  bool InHandles(const platform::Point& p) const override;

  void SetActiveHandles();
  void DragTop(const platform::Point& p);
  void DragLeft(const platform::Point& p);
  void DragBottom(const platform::Point& p);
  void DragRight(const platform::Point& p);

  platform::Rect topHandle, leftHandle, rightHandle, bottomHandle;
  platform::RGBColor color;
  platform::TRegion hitRegion;

private:
  // side: 0 top, 1 left, 2 bottom, 3 right.
  void DragSide(int side);
};

// Adds the annotation to the window's objects, on the window, as its current object, gives it
// the next id and redraws. Ids are never given twice on one window: the next is the larger of
// the number of objects and the last id given plus one.
void AttachAnnotation(TImageWindow& window, TAnnotation* annotation);
