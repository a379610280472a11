#pragma once
// The compact view of the specimen-bounds dialog: the slab's cell with, in place of the cell's
// edges, the box the user trims it to, a small square handle at each of its corners, and the
// origin axes from its lower corner.

#include <array>

#include "crystal/ui/CCrystal.h"
#include "numeric/TMatrix.h"

class TBoundsCrystal : public CCrystal {
public:
  TBoundsCrystal(TWindow* window, const platform::Rect& pane, TSpecimen* specimen);

  // Rows 0, 1, 2 for x, y, z: column 1 the lower and column 2 the upper half extent of the box
  // about the cell's centre, as fractions of a, b, c (0.5 and 0.5: the whole cell).
  TMatrix bounds;

  // The box's lower and upper corner in cell fractions.
  TVector LowerCorner() const;
  TVector UpperCorner() const;
  // The window points of the box's eight corners.
  std::array<platform::Point, 8> BoxCorners() const;

protected:
  void DrawBox(platform::TPort& port, bool visible) override;
  void DrawOriginAxes(platform::TPort& port) override;
};
