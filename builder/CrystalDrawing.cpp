/*
 * Paints a crystal's block back to front, so that nearer parts cover farther ones without a depth
 * buffer. Both entry points settle the screen matrix and erase first, then share one drawing
 * routine that reads the matrix and refills the state's screen atoms.
 */
#include "builder/CrystalDrawing.h"

#include "builder/BondStrengths.h"
#include "builder/CrystalView.h"
#include "builder/ZoneAxes.h"

namespace qrvs::builder {
namespace {

// Steps from the faces on, the screen matrix standing.
bool DrawBlock(TBuilderState& state, Xtal& crystal, TViewPainter& painter) {
  const auto faces = SetUCellFaces(state, crystal, state.geometry.xyzToScreen);
  if (state.view.drawOutline)
    for (const UCellFace& face : faces)
      if (!FaceIsVisible(face)) painter.Face(face, true);
  TPlaneOnScreen plane;
  if (crystal.showPlane) {
    CreatePlane(crystal);
    plane = ProjectPlane(state, crystal);
    if (!plane.vertices.empty()) painter.Plane(plane);
  }
  const bool complete = EnumerateBlock(state, crystal);
  // The atoms are already sorted by EnumerateBlock, so no order check is asked for; without a
  // shown plane the equation keeps its default.
  painter.Balls(state.screenAtoms, state.view.threeDBalls, plane.equation, false);
  if (state.view.drawOutline)
    for (const UCellFace& face : faces)
      if (FaceIsVisible(face)) painter.Face(face, false);
  return complete;
}

}  // namespace

bool RotateCrystal(TBuilderState& state, Xtal& crystal, TViewPainter& painter) {
  RebuildScreenMatrix(state, crystal);
  painter.Erase();
  return DrawBlock(state, crystal, painter);
}

std::optional<std::string> ViewCrystalFromZone(TBuilderState& state, Xtal& crystal,
                                               const std::array<std::int16_t, 3>& zone, TViewPainter& painter) {
  TVector z(zone[0], zone[1], zone[2], 0);
  if (crystal.reciprocalZone) z = CalculateRealZoneFromReciprocal(state, crystal, z);
  OrientAlongZone(state, crystal, z);
  painter.Erase();
  if (state.view.drawRealLattice) {
    // The fit reads the rotation that OrientAlongZone has just set and changes the scale. The
    // centring offsets depend on that scale, so the matrix must be rebuilt before drawing.
    FitMagnification(state, crystal);
    RebuildScreenMatrix(state, crystal);
    DrawBlock(state, crystal, painter);
  }
  // The label comes from the resulting transform, not from the zone passed in.
  const TVector shown = ViewZone(crystal.transform);
  if (state.view.drawRealLattice && state.view.activeBondStrengths)
    EvaluateBondStrengths(state, TBondStrengthCandidates::kAll);
  return ZoneLabel(shown.x, shown.y, shown.z);
}

}  // namespace qrvs::builder
