#pragma once
// The elliptical area selection: drawn as the box of an ellipse, then resized along its own axes
// by the side handles and rotated by the corner handles. Its inside is the region of a polygon
// through 100 points of the ellipse in image pixels (vertices rounded, pixel centres tested);
// its rectangle in image pixels encloses the rotated ellipse.
//
// The point at parameter t is centre + (A cos t cos θ − B sin t sin θ, A cos t sin θ + B sin t cos θ)
// with θ the rotation [degrees, from the x axis toward y, so clockwise on the screen] and A, B
// the semi-axes [image pixels].

#include "app/ui/TSelection.h"

#include <vector>

struct FPoint;

class TOvalSelection : public TSelection {
public:
  static constexpr platform::FourCharCode kOvalType = platform::FourChar("osel");

  TOvalSelection(TWindow* window, const platform::Rect* limit);
  // The ellipse inscribed in the rectangle (image pixels), complete.
  TOvalSelection(const platform::Rect& rect, TWindow* window);

  void Draw(platform::TPort& port, bool redraw) override;
  void Shift(int dh, int dv) override;
  using TSelection::Shift;
  bool IsInside(const platform::Point& pixel) const override;
  bool IsInSelection(const platform::Point& where) override;
  void DrawSelection(platform::TPort& port, bool inImagePixels) override;
  // As the rectangle's, but a press on no handle moves the oval only inside its box.
  void Modify(const platform::Point& where) override;
  SelectionGeometry GetGeometry() const override;

  // The semi-axes from the rectangle in image pixels.
  void SetAxes();
  // Turns the ellipse by the change of the mouse's direction about the centre.
  void Rotate(const platform::Point& where);
  // The region and the enclosing rectangle of the ellipse about the centre of the window
  // rectangle.
  void SetEnclosingRectangle();
  // The 100 points of the ellipse, t = 0 first, about the centre (window or image coordinates),
  // the semi-axes multiplied by the scale.
  std::vector<FPoint> OutlinePoints(float cx, float cy, float scale) const;

  float rotationAngle = 0;  // degrees
  float semiAxisA = 0;      // image pixels
  float semiAxisB = 0;

protected:
  void Drag(const platform::Point& where) override;
  void DragTopLeft(const platform::Point& where) override;
  void DragTopRight(const platform::Point& where) override;
  void DragBottomLeft(const platform::Point& where) override;
  void DragBottomRight(const platform::Point& where) override;
  void DragTop(const platform::Point& where) override;
  void DragLeft(const platform::Point& where) override;
  void DragBottom(const platform::Point& where) override;
  void DragRight(const platform::Point& where) override;
  void Shift(const platform::Point& where) override;
  void SetActiveHandles() override;

private:
  // Resizes the first axis (or the second) by the change of the mouse's distance from the centre.
  void DragAxis(bool firstAxis, const platform::Point& where);
  void RotateIfElliptic(const platform::Point& where);
  // The outline through the points, closed, in the port.
  void FrameOutline(platform::TPort& port, bool inImagePixels);
};
