#pragma once
// The three-dimensional scene of a crystal view, apart from any drawing library: positions in Å
// in the rotated view frame, with the centre of the block of cells at the origin. The atoms are
// the screen atoms, the block's edges and the origin's axis stubs are cylinders, and the bond
// sticks come from the bond rules. The OpenGL view draws exactly these.

#include <vector>

#include "numeric/TVector.h"
#include "platform/Geometry.h"

class TCrystal;

struct TSceneCylinder {
  TVector from, to;  // [Å]
  float radius = 0;  // [Å]
  platform::RGBColor color;
};

// The block's centre V·(nu/2, nv/2, nw/2) [Å] in the view frame.
TVector SceneCentre(const TCrystal& crystal);
// V·f − centre for a fractional position f.
TVector ScenePoint(const TCrystal& crystal, float x, float y, float z);
// The twelve edges of the block (radius 0.05 Å · the atom size factor, cyan); none when the cell
// is hidden or the crystal shows a cross-section.
std::vector<TSceneCylinder> SceneBlockEdges(const TCrystal& crystal);
// Half a cell edge along a, b and c from the block's origin corner (radius 0.06 Å · the size
// factor); none unless the origin is shown.
std::vector<TSceneCylinder> SceneOriginAxes(const TCrystal& crystal);
// The bond sticks (radius 0.175 Å · the size factor). Every occupied screen atom i whose element
// is the second element of some rule is paired with every occupied screen atom j (i itself
// included); each drawn rule that pairs their elements, in either order, with
// minLength² ≤ d² ≤ 1.4 · maxLength², gives a stick from the atom of the rule's first element to
// the other. A pair is thus seen from both of its atoms when both qualify. Sticks between two
// elements are split in the middle of the gap between the drawn spheres, each half in its atom's
// colour.
std::vector<TSceneCylinder> SceneBondSticks(const TCrystal& crystal);
