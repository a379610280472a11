#pragma once
// The atoms on the canvas and the user's two-dimensional cell on it. A view builder fills the
// screen atoms from a crystal or a cross-section: the view-frame position [Å] with x right, y up
// and z toward the viewer, and the pixel position, depth and radius derived from it. The user
// cell holds the atoms inside the cell drawn on the canvas, fractional in that cell.

#include <cstdint>
#include <vector>

#include "builder/Xtal.h"

namespace qrvs::builder {

struct ScreenAtomRec {
  std::int16_t type = 0;
  // Z in the cross-section views; in the rotated-crystal view the index of the unit-cell atom.
  std::int32_t atomicNumber = 0;
  const char* symbol = nullptr;  // the element table's entry (not owned); null until recomputed
  float rx = 0, ry = 0, rz = 0;  // view frame [Å]
  float thermal = 0.5f;          // B [Å²]
  float occupancy = 1.0f;
  std::int32_t state = 0;  // 0 normal
  std::int32_t sx = 0, sy = 0, depth = 0, radius = 0;  // pixels; depth grows toward the viewer
  float fx = 0, fy = 0, fz = 0;  // fractional block position of a rotated-crystal ball
  const Xtal* crystal = nullptr;  // the crystal of a cross-section ball (not owned)
};

// The scale and frame of the interface and cross-section views: canvas rows count upward.
struct TXSection {
  float angstromPerPixel = 1.0f;
  std::int32_t centreRow = 0;   // the row of the view's centre line (y = 0)
  std::int32_t leftColumn = 0;  // the column of the view's left edge (x = 0)
  std::int32_t top = 0, left = 0, bottom = 0, right = 0;  // the view box; top is the larger row
};

struct TViewPoint {
  float x = 0, y = 0;  // view coordinates [Å]
};

struct UCellRec {
  // The corners the user drew: origin and the ends of the a and b edges, view coordinates.
  TViewPoint origin, aEnd, bEnd;
  float aLength = 0, bLength = 0, cLength = 0;  // [Å]
  float alpha = 90, beta = 90, gamma = 90;      // [degrees]
  std::int16_t numTypes = 0;
  std::vector<AtomRec> atoms;  // fractional in the cell
};

}  // namespace qrvs::builder
