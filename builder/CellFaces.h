#pragma once
// The box of the drawn block of cells and the lattice plane through it. The six faces are
// projected to the screen with outward normals; a face whose normal has no component toward the
// viewer is hidden behind the atoms. The plane (h k l) is the polygon in which it cuts a box of
// the block's size centred on a lattice point, in block coordinates.

#include <array>
#include <vector>

#include "builder/TBuilderState.h"
#include "builder/Xtal.h"
#include "numeric/TMatrix.h"

namespace qrvs::builder {

struct UCellFace {
  std::array<float, 3> centre{};  // fractional block coordinates
  std::array<std::array<float, 3>, 4> corner{};  // screen X, Y (perspective applied), Z
  std::array<float, 3> normal{};  // outward; normal[2] > 0 faces the viewer
};

// The faces of the crystal's block projected with the screen matrix m, ordered by the depth of
// their centre in the block: bottom, front, left, right, back, top.
std::array<UCellFace, 6> SetUCellFaces(const TBuilderState& state, const Xtal& crystal, const TMatrix& m);
// Stable order by centre[2].
void SortFaces(std::array<UCellFace, 6>& faces);
inline bool FaceIsVisible(const UCellFace& face) { return face.normal[2] > 0; }

// Sets planeIndex, numPlaneVertices and planeVertices of the crystal's plane (planeH, planeK,
// planeL): no vertex for (0 0 0) or a plane that misses the box.
void CreatePlane(Xtal& crystal);

// The plane polygon on the screen: the vertices (perspective applied to X and Y) and the
// equation a X + b Y + c Z = 1 through the first three before perspective, (0, 0, 0) when those
// and the screen origin are coplanar.
struct TPlaneOnScreen {
  std::vector<std::array<float, 3>> vertices;
  std::array<float, 3> equation{};
};
// Projects the crystal's plane with the view's screen matrix (kept as the plane matrix).
TPlaneOnScreen ProjectPlane(const TBuilderState& state, Xtal& crystal);

}  // namespace qrvs::builder
