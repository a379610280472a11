/*
 * Turns clicks on the canvas into picks, and picks into the texts and values of the measuring
 * tools. A window point becomes a TPick, through the screen atoms or as a free point, and the
 * reports are made from one or more picks. The state is read without being changed, so the steps
 * between clicks are the caller's to keep. In the rotated-crystal view a pick's atomicNumber is an
 * index into the current crystal's atoms, so such a pick has to be reported while that crystal is
 * still current.
 */
#include "builder/Measuring.h"

#include <algorithm>
#include <cmath>

#include "builder/CellGeometry.h"
#include "builder/CellTool.h"
#include "builder/ScreenAtoms.h"
#include "builder/SectionEdits.h"
#include "builder/TBuilderState.h"
#include "builder/ViewBoxes.h"
#include "builder/ZoneAxes.h"
#include "crystal/ElementData.h"
#include "numeric/Rounding.h"
#include "platform/FormatText.h"

namespace qrvs::builder {
namespace {

// The program writes π with these digits in its angle read-outs.
constexpr float kPi = 3.1415926f;

// Falls back to the element table and then to an empty text, so the result is never null.
const char* SymbolOf(const ScreenAtomRec& atom) {
  if (atom.symbol != nullptr) return atom.symbol;
  const char* symbol = ElementSymbol(atom.atomicNumber);
  return symbol != nullptr ? symbol : "";
}

// The unit-cell atom of the current crystal a rotated-crystal ball stands for, or null.
const AtomRec* UnitCellAtom(const TBuilderState& state, const TPick& pick) {
  const auto& atoms = state.Slot(state.current).xtal.atoms;
  // The index dates from the time of the pick, so it is checked against the list as it is now:
  // with 8 atoms, 0 to 7 pass and 8 gives null.
  if (pick.atomicNumber < 0 || pick.atomicNumber >= static_cast<std::int32_t>(atoms.size())) return nullptr;
  return &atoms[static_cast<std::size_t>(pick.atomicNumber)];
}

// −0 printed as 0.
float Unsigned0(float v) { return v + 0.0f; }

}  // namespace

bool IsRotatedCrystalView(const TBuilderState& state) { return state.view.ShowsCrystal(TXtalViewKind::kUnitCellBlock); }

std::optional<TPick> PickAtom(const TBuilderState& state, platform::Point mouse) {
  const TAtomHit hit = HitScreenAtoms(state, mouse);
  if (hit.index < 0) return std::nullopt;
  const ScreenAtomRec& a = state.screenAtoms[static_cast<std::size_t>(hit.index)];
  TPick pick;
  pick.canvas = {a.sx, a.sy};
  pick.x = a.rx, pick.y = a.ry;
  // Keeps a pointer, not a copy of the text, so the symbol must outlive the pick.
  pick.symbol = SymbolOf(a);
  pick.atomicNumber = a.atomicNumber;
  pick.rx = a.rx, pick.ry = a.ry, pick.rz = a.rz;
  pick.thermal = a.thermal, pick.occupancy = a.occupancy;
  pick.index = hit.index;
  pick.sites = hit.sites;
  return pick;
}

TPick PickFreePoint(const TBuilderState& state, platform::Point mouse, bool shift, platform::Point lastClick) {
  const TFreePoint p = FreePointAt(state, mouse, shift, lastClick);
  TPick pick;
  pick.canvas = p.canvas;
  pick.x = p.x, pick.y = p.y;
  if (IsRotatedCrystalView(state)) {
    // The block's own frame: pixels from its origin at the view's scale (perspective left out).
    const TViewGeometry& g = state.geometry;
    // With originH 200 and a scale of 0.05, h = 250 gives (250 − 200) · 0.05 = 2.5 Å.
    pick.x = static_cast<float>(p.canvas.h - g.originH) * g.scale;
    pick.y = static_cast<float>(p.canvas.v - g.originV) * g.scale;
  }
  // Set after the change of frame above, so that reports reading rx and ry agree with x and y.
  pick.rx = pick.x, pick.ry = pick.y, pick.rz = 0;
  return pick;
}

std::string PickName(const TBuilderState& state, const TPick& pick) {
  if (IsRotatedCrystalView(state) && pick.IsAtom()) {
    const AtomRec* atom = UnitCellAtom(state, pick);
    return atom != nullptr && atom->symbol != nullptr ? atom->symbol : "";
  }
  return pick.symbol != nullptr ? pick.symbol : "";
}

std::string PointReport(const TBuilderState& state, const TPick& pick) {
  const std::string name = PickName(state, pick);
  if (IsRotatedCrystalView(state) && pick.IsAtom()) {
    const AtomRec* atom = UnitCellAtom(state, pick);
    // If the index no longer fits the list, the view coordinates below are shown with an empty
    // name.
    if (atom != nullptr)
      return platform::FormatText("'%s' at:\nx: %.2f\ny: %.2f\nz: %.2f", name.c_str(), atom->x, atom->y, atom->z);
  }
  return platform::FormatText("'%s' at:\nx: %.2f\ny: %.2f\nz: %.2f", name.c_str(), pick.rx, pick.ry, pick.rz);
}

std::string FreePositionReport(const TBuilderState& state, const TPick& pick) {
  if (state.view.drawRealLattice && state.view.xtalView == TXtalViewKind::kSection)
    return platform::FormatText("Position (2D):\n %.2f\u00c5, %.2f\u00c5", pick.x, pick.y);
  // The canvas row is turned back into a window row: with yRes 400, v = 399 prints as 0.
  return platform::FormatText("Position (2D):\n %dpx, %dpx", pick.canvas.h, state.geometry.yRes - 1 - pick.canvas.v);
}

std::string AtomDistanceReport(const TBuilderState& state, const TPick& first, const TPick& second) {
  const float dx = second.rx - first.rx, dy = second.ry - first.ry, dz = second.rz - first.rz;
  // Differences of 3, 4 and 12 Å give 13 real and 5 projected.
  const float real = std::sqrt(dx * dx + dy * dy + dz * dz), projected = std::sqrt(dx * dx + dy * dy);
  return platform::FormatText("Dist. between \n'%s' and '%s' :\nReal: %.2f\u00c5 \nProj : %.2f\u00c5",
                              PickName(state, first).c_str(), PickName(state, second).c_str(), real, projected);
}

std::string FreeDistanceReport(const TBuilderState& state, platform::Point first, platform::Point second) {
  // dv runs against dy because window rows count downward. From (10, 10) to (13, 14) the pixels
  // read 3,-4 with a distance of 5; at 0.1 Å per pixel the lengths read 0.30 and 0.40 with a
  // distance of 0.50.
  const std::int32_t dh = second.h - first.h, dv = first.v - second.v;
  const auto n = static_cast<std::int32_t>(numeric::near(std::sqrt(static_cast<float>(dh * dh + dv * dv))));
  if (state.view.drawRealLattice && state.view.xtalView == TXtalViewKind::kSection) {
    const float s = state.xSection.angstromPerPixel;
    const float dx = s * static_cast<float>(second.h - first.h), dy = s * static_cast<float>(second.v - first.v);
    return platform::FormatText(
        "\u2206x,\u2206y:\n%d,%d\n%.2f\u00c5,%.2f\u00c5\nDistance (2D):\n%.2f\u00c5\n%dpx", dh, dv, dx, dy,
        std::sqrt(dx * dx + dy * dy), n);
  }
  return platform::FormatText("\u2206x,\u2206y:\n%d,%d\nDistance (2D):\n%dpx", dh, dv, n);
}

std::optional<float> MeasuredAngle(const TBuilderState& state, const TPick& first, const TPick& vertex,
                                   const TPick& third) {
  const bool depth = IsRotatedCrystalView(state);
  const float u[3] = {first.rx - vertex.rx, first.ry - vertex.ry, depth ? first.rz - vertex.rz : 0.0f};
  const float w[3] = {third.rx - vertex.rx, third.ry - vertex.ry, depth ? third.rz - vertex.rz : 0.0f};
  const float lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  const float lw = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
  // Written as a negation so that a NaN length is refused too, before the division.
  if (!(lu > 0) || !(lw > 0)) return std::nullopt;
  // Rounding can carry the cosine of a straight or zero angle just past ±1.
  const float c = std::clamp((u[0] * w[0] + u[1] * w[1] + u[2] * w[2]) / (lu * lw), -1.0f, 1.0f);
  return std::acos(c) * 180.0f / kPi;
}

std::string AngleReport(const TBuilderState& state, const TPick& first, const TPick& vertex, const TPick& third) {
  const auto angle = MeasuredAngle(state, first, vertex, third);
  if (!angle) return kTwoPointsCoincide;
  return platform::FormatText("Measured Angle: \n%.2f Deg.", *angle);
}

std::optional<TMatrix> ViewToLattice(const TBuilderState& state, int slot) {
  if (slot < 0 || slot > 3) return std::nullopt;
  if (state.view.currentView == TViewKind::kInterface) {
    const TInterfaceSettings& s = state.interfaceSettings;
    // Each grain has its own turn, while rotationInterfaceX is common to both; slots 2 and 3 have
    // no box in this view.
    if (slot == 0) return BoxToLattice(state.orientation.IA, s.rotationA, s.rotationInterfaceX);
    if (slot == 1) return BoxToLattice(state.orientation.IB, s.rotationB, s.rotationInterfaceX);
    return std::nullopt;
  }
  if (state.view.ShowsCrystal(TXtalViewKind::kSection)) {
    // The section's lattice-to-view matrix is the crystal's display matrix; its inverse (the
    // offsets dropped) carries the view back into the lattice.
    TMatrix inverse;
    if (!InvertMatrix(state.slots[static_cast<std::size_t>(slot)].xtal.transform, inverse)) return std::nullopt;
    return inverse;
  }
  return std::nullopt;
}

TPlaneMeasure PlaneThroughAtoms(const TBuilderState& state, const TPick& first, const TPick& second) {
  TPlaneMeasure out;
  int slot = static_cast<int>(state.current);
  if (state.view.currentView == TViewKind::kInterface) {
    // The height of an atom in the view decides its grain. The plane is indexed in a single
    // lattice, so both atoms must lie in the same grain.
    const TGrain grain = GrainAt(state, first.ry);
    if (grain != GrainAt(state, second.ry)) {
      out.refusal = "Atoms belong to different Crystals";
      return out;
    }
    if (grain == TGrain::kNone) {
      out.refusal = "The view has no lattice for this plane";
      return out;
    }
    slot = grain == TGrain::kA ? 0 : 1;
    // Stays set even if a later step refuses, so look at the report first.
    out.switchCrystal = true;
  }
  out.crystal = slot;
  // The normal of the drawn line in the screen plane. Two atoms of one column give none.
  TVector n(first.ry - second.ry, second.rx - first.rx, 0, 0);
  // For atoms at (0, 0) and (3, 4), n is (−4, 3), and 3·(−4) + 4·3 = 0. Depth is left out because
  // the plane stands upright on the screen, so atoms that differ in depth alone count as
  // coinciding.
  if (!(std::hypot(n.x, n.y) > 1e-4f)) {
    out.refusal = kTwoPointsCoincide;
    return out;
  }
  const auto m = ViewToLattice(state, slot);
  const Xtal& crystal = state.slots[static_cast<std::size_t>(slot)].xtal;
  TMatrix g, gInverse;
  SetSMatrix(g, crystal);
  if (!m || !InvertMatrix(g, gInverse)) {
    out.refusal = "The view has no lattice for this plane";
    return out;
  }
  TVector u, h, r;
  TMatrix gt;
  // The normal goes from the view to lattice components u, which the metric then turns into plane
  // indices h. The fourth component is cleared after each step so that it takes no part in the
  // next product.
  MultiplyMatrixVector(*m, n, u);
  SetNearestZone(u.x, u.y, u.z);
  u.w = 0;
  TransposeMatrix(g, gt);
  MultiplyMatrixVector(gt, u, h);
  SetNearestZone(h.x, h.y, h.z);
  h.w = 0;
  TMatrix gInverseT;
  TransposeMatrix(gInverse, gInverseT);
  MultiplyMatrixVector(gInverseT, h, r);
  // q is h·G⁻¹·h, which is 1/d². For a cubic cell of 4 Å and h = (1, 1, 0), G⁻¹ has 1/16 on the
  // diagonal, q is 0.125 and d is 2.83 Å.
  const float q = h.x * r.x + h.y * r.y + h.z * r.z;
  // Refuses indices that are all zero as well as a NaN or infinite q, for which d would have no
  // meaning.
  if (!(q > 0) || !std::isfinite(q)) {
    out.refusal = kTwoPointsCoincide;
    return out;
  }
  // Without this, %.0f would print a negative zero as -0 in the report.
  out.hkl = {Unsigned0(h.x), Unsigned0(h.y), Unsigned0(h.z)};
  out.d = 1.0f / std::sqrt(q);
  out.report = platform::FormatText("Plane: \n(%.0f,%.0f,%.0f)\nd-spac.: \n%.2f\u00c5", out.hkl[0], out.hkl[1],
                                    out.hkl[2], out.d);
  return out;
}

// Takes the pick's own symbol and view coordinates, without the look into the unit cell that
// PointReport makes.
std::string InterfaceCoordinatesReport(const TPick& pick) {
  return platform::FormatText("Element: '%s'\nIF Coord.: \nx = %.2f\u00c5\ny = %.2f\u00c5\nz = %.2f\u00c5",
                              pick.symbol != nullptr ? pick.symbol : "", pick.rx, pick.ry, pick.rz);
}

}  // namespace qrvs::builder
