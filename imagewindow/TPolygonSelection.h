#pragma once
// The free-form area selection: the user clicks the corners one after another and closes the
// polygon by clicking within 4 pixels of the first. The corners are kept in image pixels as
// floating-point points, in the order entered; the inside is the region of the polygon through
// them rounded, filled by parity (a self-crossing outline leaves its doubly covered parts out).
// Its rectangle in image pixels bounds the corners. Afterwards single corners can be dragged and
// the whole polygon moved.

#include "app/ui/FPoint.h"
#include "app/ui/TSelection.h"
#include "numeric/TListArray.h"

#include <vector>

class TPolygonSelection : public TSelection {
public:
  static constexpr platform::FourCharCode kPolygonType = platform::FourChar("psel");

  TPolygonSelection(TWindow* window, const platform::Rect* limit);
  TPolygonSelection(const platform::Rect& rect, TWindow* window);

  void Draw(platform::TPort& port, bool redraw) override;
  void Shift(int dh, int dv) override;
  using TSelection::Shift;
  // An open polygon is built click by click until it is closed; a closed one drags the corner
  // under the press, or moves when the press hits it.
  void DoMouseDown(const platform::Point& where) override;
  // Fewer than three corners enclose nothing.
  bool IsNullSelection() const override;
  bool IsInside(const platform::Point& pixel) const override;
  bool IsInSelection(const platform::Point& where) override;
  void DrawSelection(platform::TPort& port, bool inImagePixels) override;
  void Modify(const platform::Point& where) override;
  SelectionGeometry GetGeometry() const override;

  // Corner k (0 the first entered), image pixels; consecutive indices cost one step each.
  FPoint GetVertex(long k) const;
  long VertexCount() const { return vertices.GetCount(); }
  // Brings the corners along after the rectangle moved: their bounding box starts at its
  // top-left corner; the region follows.
  void SetVerticies();
  // Appends a corner (image pixels) and rebuilds the region and rectangle; for code that makes a
  // polygon without the mouse.
  void AddVertex(FPoint vertex);
  void Close();

  mutable TListArray<FPoint> vertices;
  bool closed = false;

protected:
  void Shift(const platform::Point& where) override;

private:
  std::vector<FPoint> Vertices() const;
  std::vector<platform::Point> ScreenVertices() const;
  // The region and the bounding box of the corners (rectangle, object and window rectangles).
  void RebuildFromVertices();
  // The corner whose 12 × 12 square (window coordinates) holds the point, or −1.
  long VertexAt(const platform::Point& where) const;
  void DragVertex(long k);
  void Build();
  void PaintCornerSquares(platform::TPort& port, bool inImagePixels);
};
