#include "builder/ViewBoxes.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "builder/CellGeometry.h"
#include "builder/TBuilderState.h"

namespace qrvs::builder {

namespace {

// More candidate atoms (cells of the range times the unit cell's atoms) than this many times the
// screen-atom room can never be used: the box would overflow the atom tables long before.
constexpr double kCandidatesPerAtomRoom = 64.0;

bool Finite(const TVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The range of the corners, or nothing after a message when it is not usable.
std::optional<TCellRange> UsableRange(const TBuilderState& state, const std::vector<TVector>& corners, const Xtal& crystal,
                                      const char* what) {
  for (const TVector& p : corners)
    if (!Finite(p)) {
      state.PutMessage(std::string("The view box of ") + what + " has no finite place in its lattice");
      return std::nullopt;
    }
  const TCellRange range = CellRangeOfPoints(corners);
  const double room = 2.0 * std::max<std::int32_t>(state.maxAtoms, 1) * kCandidatesPerAtomRoom;
  if (range.Cells() * std::max(crystal.numAtoms(), 1) > room) {
    state.PutMessage(std::string("The view box of ") + what + " spans too many unit cells; make it smaller");
    return std::nullopt;
  }
  return range;
}

// The repeat of the zone in the crystal, or the fixed depth; 0 for a zone of no length.
float BoxDepth(const TBuilderState& state, const Xtal& crystal, const TVector& zone) {
  if (state.view.absoluteCSet) return state.view.absoluteC;
  const float length = LengthOfRealVector(zone, crystal);
  return std::isfinite(length) ? length : 0.0f;
}

// The points p = T·c of the eight corners of the box x ∈ {0, width}, y ∈ {y0, y1}, z ∈ {0, depth}.
std::vector<TVector> BoxCorners(const TMatrix& T, float width, float y0, float y1, float depth) {
  std::vector<TVector> corners;
  for (const float x : {0.0f, width})
    for (const float y : {y0, y1})
      for (const float z : {0.0f, depth}) {
        TVector c, p;
        c.x = x, c.y = y, c.z = z;
        MultiplyMatrixVector(T, c, p);
        corners.push_back(p);
      }
  return corners;
}

}  // namespace

// transpose(I) × inverse(Rz(turn) × Rx(tilt)), the rotations left out when both are 0.
std::optional<TMatrix> BoxToLattice(const TMatrix& interfaceToLattice, float turn, float tilt) {
  TMatrix t, check;
  // A singular frame would squeeze the box into a plane of the lattice.
  if (!InvertMatrix(interfaceToLattice, check)) return std::nullopt;
  TransposeMatrix(interfaceToLattice, t);
  if (turn == 0 && tilt == 0) return t;
  TMatrix rz, rx, r, inverse, out;
  CreateZRotMatrix(rz, turn);
  CreateXRotMatrix(rx, tilt);
  MultiplyMatrix(rz, rx, r);
  if (!InvertMatrix(r, inverse)) return std::nullopt;
  MultiplyMatrix(t, inverse, out);
  return out;
}

double TCellRange::Cells() const {
  double n = 1;
  for (std::size_t k = 0; k < 3; ++k) n *= std::max(0.0, static_cast<double>(high[k]) - low[k] + 1);
  return n;
}

TCellRange CellRangeOfPoints(const std::vector<TVector>& lattice) {
  std::array<double, 3> low{1000, 1000, 1000}, high{-1000, -1000, -1000};
  for (const TVector& p : lattice) {
    const double v[3] = {p.x, p.y, p.z};
    for (std::size_t k = 0; k < 3; ++k) low[k] = std::min(low[k], v[k]), high[k] = std::max(high[k], v[k]);
  }
  TCellRange range;
  auto truncated = [](double v) {
    return static_cast<std::int32_t>(std::clamp(std::trunc(v), -2.0e9, 2.0e9));
  };
  for (std::size_t k = 0; k < 3; ++k) {
    range.low[k] = truncated(low[k] - 1);
    range.high[k] = truncated(high[k] + 1);
  }
  return range;
}

std::optional<TCellRange> SetFieldOfViewAxes(TBuilderState& state, const TVector& zone, const TMatrix& section) {
  const float depth = BoxDepth(state, state.CurrentXtal(), zone);
  if (!(depth > 0)) {
    state.PutMessage("The viewing direction has no length in the crystal: choose another zone");
    return std::nullopt;
  }
  TMatrix T;
  TransposeMatrix(section, T);
  const auto range = UsableRange(
      state, BoxCorners(T, state.view.fieldOfViewX, -state.view.fieldOfViewY / 2, state.view.fieldOfViewY / 2, depth),
      state.CurrentXtal(), "the cross-section");
  if (!range) return std::nullopt;
  state.view.fieldOfViewZ = depth;
  return range;
}

std::optional<TInterfaceBoxes> SetInterfaceAxes(TBuilderState& state, bool segmented) {
  const TOrientation& o = state.orientation;
  const TInterfaceSettings& settings = state.interfaceSettings;
  TInterfaceBoxes boxes;
  boxes.depthA = BoxDepth(state, state.Slot(TCrystalId::A).xtal, o.zoneA);
  boxes.depthB = BoxDepth(state, state.Slot(TCrystalId::B).xtal, o.zoneAxis);
  if (!(boxes.depthA > 0) || !(boxes.depthB > 0)) {
    state.PutMessage("The viewing direction has no length in one of the crystals: choose another zone");
    return std::nullopt;
  }
  const float height = settings.height;
  const float yA = state.view.topIsA ? height * 0.5f : height * -0.5f;
  const auto toA = BoxToLattice(o.IA, settings.rotationA, settings.rotationInterfaceX);
  const auto toB = BoxToLattice(o.IB, settings.rotationB, settings.rotationInterfaceX);
  if (!toA || !toB) {
    state.PutMessage("The interface frame cannot be turned back into the crystals' lattices");
    return std::nullopt;
  }
  boxes.boxToA = *toA;
  boxes.boxToB = *toB;
  const float low = -height / 2, high = height / 2;
  const auto rangeA = UsableRange(
      state, BoxCorners(boxes.boxToA, settings.width, segmented ? low : 0, segmented ? high : yA, boxes.depthA),
      state.Slot(TCrystalId::A).xtal, "crystal A");
  if (!rangeA) return std::nullopt;
  const auto rangeB = UsableRange(
      state, BoxCorners(boxes.boxToB, settings.width, segmented ? low : 0, segmented ? high : -yA, boxes.depthB),
      state.Slot(TCrystalId::B).xtal, "crystal B");
  if (!rangeB) return std::nullopt;
  boxes.rangeA = *rangeA;
  boxes.rangeB = *rangeB;
  state.view.interfaceCA = boxes.depthA;
  state.view.interfaceCB = boxes.depthB;
  state.view.interfaceC = std::max(boxes.depthA, boxes.depthB);
  return boxes;
}

}  // namespace qrvs::builder
