/*
 * Turns the atoms' view-frame places into pixels and back, answers which of them lie under the
 * mouse, and toggles their selection. RecalculateScreenAtoms sets the scale in state.xSection and
 * each atom's pixel centre and radius; FreePointAt inverts the same scale, so it needs that step
 * first. A click runs from HitScreenAtoms, through a grid kept in the state, to SelectScreenAtoms,
 * which takes the hit's indices. SetUCellAtoms works on the view-frame places instead and gathers
 * the contents of the drawn cell.
 */
#include "builder/ScreenAtoms.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "builder/AtomTypes.h"
#include "builder/ScreenAtomGrid.h"
#include "builder/TBuilderState.h"
#include "crystal/ElementData.h"
#include "numeric/KeptWorkspaces.h"
#include "numeric/Rounding.h"

namespace qrvs::builder {

namespace {

// The bound for every table indexed by z − 1; the 0 that ScreenAtomElement gives for a bad index
// fails here too.
bool ElementInRange(int z) { return z >= 1 && z <= kNumRadii; }

// Shown element and not deleted: the atoms the hit test and the selection see.
bool Pickable(const TBuilderState& state, const ScreenAtomRec& atom) {
  const int z = ScreenAtomElement(state, atom);
  return ElementInRange(z) && state.drawElement[static_cast<std::size_t>(z - 1)] && atom.occupancy >= 0;
}

// The grid of the screen atoms as they are now: the one kept, unless the list was changed,
// replaced or resized since it was made.
const TScreenAtomGrid& HitGrid(const TBuilderState& state) {
  THitGridCache& cache = state.hitGrid;
  // An edit in place keeps address and size and shows only in the version, so code that moves or
  // resizes atoms must call ScreenAtomsChanged. The address also tells a copied state from its
  // source: the copy has its own list and makes its own grid.
  if (!cache.grid || cache.version != state.screenAtomsVersion || cache.atoms != state.screenAtoms.data() ||
      cache.count != state.screenAtoms.size()) {
    // A grid of this state's own is made again in its memory; one shared with a copy is left
    // to the copy.
    if (cache.grid && cache.grid.use_count() == 1)
      cache.grid->Build(state.screenAtoms);
    else
      cache.grid = std::make_shared<TScreenAtomGrid>(state.screenAtoms);
    cache.version = state.screenAtomsVersion;
    cache.atoms = state.screenAtoms.data();
    cache.count = state.screenAtoms.size();
  }
  return *cache.grid;
}

// The fraction is dropped toward zero before the conversion: 12.9 gives 12 and −12.9 gives −12,
// not −13.
std::int32_t TruncatedPixel(float v) { return static_cast<std::int32_t>(numeric::near(std::trunc(v))); }

}  // namespace

// Both ends are inclusive. An empty list gives {0, −1}, over which a loop from first to last does
// not run. A layer index out of range means the whole list; a layer of atoms 4 to 20 in a list of
// 10 gives {4, 9}.
std::pair<std::int32_t, std::int32_t> LayerRange(const TBuilderState& state) {
  const std::int32_t count = static_cast<std::int32_t>(state.screenAtoms.size());
  const std::int32_t layer = state.layers.currentLayer;
  if (layer < 0 || layer >= static_cast<std::int32_t>(state.layers.layers.size())) return {0, count - 1};
  const TLayer& l = state.layers.layers[static_cast<std::size_t>(layer)];
  return {std::max(l.firstAtom, 0), std::min(l.lastAtom, count - 1)};
}

// In the block view atomicNumber is not an element but an index into the current slot's crystal
// atoms, so the element has to be looked up there.
int ScreenAtomElement(const TBuilderState& state, const ScreenAtomRec& atom) {
  if (state.view.ShowsCrystal(TXtalViewKind::kUnitCellBlock)) {
    const auto& atoms = state.slots[static_cast<std::size_t>(state.current)].xtal.atoms;
    if (atom.atomicNumber < 0 || atom.atomicNumber >= static_cast<std::int32_t>(atoms.size())) return 0;
    return atoms[static_cast<std::size_t>(atom.atomicNumber)].atomicNumber;
  }
  return atom.atomicNumber;
}

TXSection XSectionScale(float width, float height, std::int32_t xRes, std::int32_t yRes, float magnification) {
  const float m = std::max(width, height);
  const float s = std::min(0.9f * static_cast<float>(yRes) / m, 0.9f * static_cast<float>(xRes) / m) * magnification;
  const std::int32_t cx = xRes / 2, cy = yRes / 2;
  TXSection x;
  x.angstromPerPixel = 1.0f / s;
  x.centreRow = cy;
  x.leftColumn = TruncatedPixel(static_cast<float>(cx) - width * s / 2);
  x.top = TruncatedPixel(static_cast<float>(cy) + height * s / 2);
  x.left = x.leftColumn;
  x.bottom = TruncatedPixel(static_cast<float>(cy) - height * s / 2);
  x.right = TruncatedPixel(static_cast<float>(cx) + width * s / 2);
  return x;
}

void RecalculateScreenAtoms(TBuilderState& state) {
  const bool interface = state.view.currentView == TViewKind::kInterface;
  const float width = interface ? state.interfaceSettings.width : state.view.fieldOfViewX;
  const float height = interface ? state.interfaceSettings.height : state.view.fieldOfViewY;
  // A box without width or height (no interface defined yet) has no scale: nothing changes.
  if (!(std::max(width, height) > 0) || !std::isfinite(width) || !std::isfinite(height) ||
      !(state.view.magnification > 0))
    return;
  // The centres and radii are about to be overwritten in place; without a new version the hit test
  // would go on answering from the old places.
  state.ScreenAtomsChanged();
  state.xSection = XSectionScale(width, height, state.geometry.xRes, state.geometry.yRes, state.view.magnification);
  const float s = 1.0f / state.xSection.angstromPerPixel;
  // rx counts from the box's left edge but ry from its middle row. With s = 5.4, left 130 and
  // centre 300, an atom at (10, −5) Å lands on pixel (184, 273).
  const float left = static_cast<float>(state.xSection.leftColumn), centre = static_cast<float>(state.xSection.centreRow);
  for (ScreenAtomRec& a : state.screenAtoms) {
    a.sx = static_cast<std::int32_t>(numeric::near(s * a.rx + left));
    a.sy = static_cast<std::int32_t>(numeric::near(s * a.ry + centre));
    a.depth = static_cast<std::int32_t>(numeric::near(s * a.rz));
    // An atomic number outside the tables gives no symbol and no radius.
    const bool known = ElementInRange(a.atomicNumber);
    a.symbol = known ? ElementSymbol(a.atomicNumber) : nullptr;
    a.radius = known ? static_cast<std::int32_t>(numeric::near(
                           state.covRad[static_cast<std::size_t>(a.atomicNumber - 1)] * 0.5f * s))
                     : 0;
  }
}

void ChangeScreenAtomElement(TBuilderState& state, int oldZ, int newZ) {
  // Where atomicNumber is an index into the crystal's atoms, replacing it would point the screen
  // atom at another crystal atom, so the block view is left alone.
  if (state.view.currentView == TViewKind::kNothing || state.view.ShowsCrystal(TXtalViewKind::kUnitCellBlock)) return;
  for (ScreenAtomRec& a : state.screenAtoms)
    if (a.atomicNumber == oldZ) a.atomicNumber = newZ;
  state.ScreenAtomsChanged();
  // The cell holds copies of the atoms, so they are gathered again to carry the new number.
  if (state.view.ucellDefined) SetUCellAtoms(state);
}

TAtomHit HitScreenAtoms(const TBuilderState& state, platform::Point mouse) {
  TAtomHit hit;
  // Window rows count downward, canvas rows upward: of 600 rows, mouse row 0 becomes v = 599 and
  // row 599 becomes 0.
  const std::int64_t h = mouse.h, v = static_cast<std::int64_t>(state.geometry.yRes) - mouse.v - 1;
  const auto [first, last] = LayerRange(state);
  // Front-most first, as a scan from the last atom down to the first finds them. The atoms found
  // lie anywhere in the list: their records are asked for all at once, not one after the other
  // as the filter reaches them.
  const numeric::TKeptLease<std::vector<std::int32_t>> kept =
      numeric::KeptPerThread<std::vector<std::int32_t>, struct THitListTag>();
  std::vector<std::int32_t>& found = *kept;
  // The buffer still holds the thread's last hits, and AtomsAt only appends.
  found.clear();
  HitGrid(state).AtomsAt(h, v, found);
  for (const std::int32_t i : found) {
    const ScreenAtomRec& a = state.screenAtoms[static_cast<std::size_t>(i)];
    __builtin_prefetch(&a.atomicNumber);
    __builtin_prefetch(&a.occupancy);
  }
  if (!found.empty()) hit.sites.reserve(found.size());
  // The grid covers the whole list, so layer, element and occupancy are tested here. Order is
  // kept, which makes the first site the highest index, the front-most atom.
  for (const std::int32_t i : found)
    if (i >= first && i <= last && Pickable(state, state.screenAtoms[static_cast<std::size_t>(i)]))
      hit.sites.push_back(i);
  if (!hit.sites.empty()) hit.index = hit.sites.front();
  return hit;
}

TFreePoint FreePointAt(const TBuilderState& state, platform::Point mouse, bool shift, platform::Point lastClick) {
  TFreePoint p;
  p.canvas = {mouse.h, state.geometry.yRes - mouse.v - 1};
  // lastClick is in canvas coordinates, v upward, not a window point; (0, 0) stands for no earlier
  // click. From (100, 100), a point at (130, 110) has dh = 30 and dv = 10, so the row is held and
  // it becomes (130, 100).
  if (shift && (lastClick.h != 0 || lastClick.v != 0)) {
    const double dh = p.canvas.h - lastClick.h, dv = p.canvas.v - lastClick.v;
    // A move at least as steep as 45° (a vertical one included) keeps the column.
    if (std::fabs(dv) >= std::fabs(dh))
      p.canvas.h = lastClick.h;
    else
      p.canvas.v = lastClick.v;
  }
  p.x = static_cast<float>(p.canvas.h - state.xSection.leftColumn) * state.xSection.angstromPerPixel;
  p.y = static_cast<float>(p.canvas.v - state.xSection.centreRow) * state.xSection.angstromPerPixel;
  return p;
}

// Answers the cleared atoms in ascending order. Selected atoms that are outside the layer, of a
// hidden element or of negative occupancy keep their state. The grid holds no selection, so the
// version stays.
std::vector<std::int32_t> DeselectAllScreenAtoms(TBuilderState& state) {
  std::vector<std::int32_t> changed;
  const auto [first, last] = LayerRange(state);
  for (std::int32_t i = first; i <= last; ++i) {
    ScreenAtomRec& a = state.screenAtoms[static_cast<std::size_t>(i)];
    if (!Pickable(state, a) || a.state != 1) continue;
    a.state = 0;
    changed.push_back(i);
  }
  return changed;
}

// Every atom under the point is toggled, not just the front-most. Without Shift the selection is
// cleared first, so an atom that was selected is toggled back on and stays selected; with Shift it
// goes off.
std::vector<std::int32_t> SelectScreenAtoms(TBuilderState& state, const TAtomHit& hit, bool shift) {
  std::vector<std::int32_t> changed;
  if (!shift) changed = DeselectAllScreenAtoms(state);
  for (const std::int32_t i : hit.sites) {
    if (i < 0 || i >= static_cast<std::int32_t>(state.screenAtoms.size())) continue;
    ScreenAtomRec& a = state.screenAtoms[static_cast<std::size_t>(i)];
    a.state = a.state == 1 ? 0 : 1;
    // An atom both cleared above and selected again is already in the list and must appear once.
    if (std::find(changed.begin(), changed.end(), i) == changed.end()) changed.push_back(i);
  }
  return changed;
}

void SetUCellAtoms(TBuilderState& state) {
  UCellRec& cell = state.uCell;
  cell.atoms.clear();
  const double gamma = cell.gamma * std::numbers::pi / 180.0;
  const double c = std::cos(gamma), s2 = std::sin(gamma) * std::sin(gamma);
  const double ux = cell.aEnd.x - cell.origin.x, uy = cell.aEnd.y - cell.origin.y;
  const double wx = cell.bEnd.x - cell.origin.x, wy = cell.bEnd.y - cell.origin.y;
  const double lu = std::hypot(ux, uy), lw = std::hypot(wx, wy);
  const double depth =
      state.view.currentView == TViewKind::kInterface ? state.view.interfaceC : state.view.fieldOfViewZ;
  // A cell without area or a slab without depth holds no atoms.
  if (!(lu > 0) || !(lw > 0) || !(s2 > 0) || !(depth > 0)) {
    // The list was emptied above, so the count is renewed with it and does not stay that of the
    // former cell.
    cell.numTypes = types(cell.atoms);
    return;
  }
  const double t = state.view.proximityToUnity;
  // Rounding may put an atom of a cell face just to either side of it. With t = 0.01, −0.004
  // becomes 0 and is kept while 0.996 becomes 1 and is dropped by the half-open test below, so of
  // two equivalent atoms on opposite faces one is counted.
  auto snap = [t](double f) {
    if (std::fabs(f) < t) f = 0;
    if (std::fabs(1 - f) < t) f = 1;
    return f;
  };
  for (const ScreenAtomRec& a : state.screenAtoms) {
    // Stricter than the hit test, which also takes occupancy 0. Layer and shown elements play no
    // part: the whole list is searched.
    if (!(a.occupancy > 0)) continue;
    const double dx = a.rx - cell.origin.x, dy = a.ry - cell.origin.y;
    // pu and pw are the projections on the two edges, which overlap in an oblique cell; taking c
    // times the other away and dividing by sin² γ leaves the share along each edge. This holds
    // only while cell.gamma is the angle between the drawn edges. For edges of 4 Å at 60° and pu =
    // pw = 3, fa = (3 − 1.5) / (0.75 · 4) = 0.5.
    const double pu = (dx * ux + dy * uy) / lu, pw = (dx * wx + dy * wy) / lw;
    const double fa = snap((pu - c * pw) / (s2 * lu)), fb = snap((pw - c * pu) / (s2 * lw)), fc = snap(a.rz / depth);
    if (fa < 0 || fa >= 1 || fb < 0 || fb >= 1 || fc < 0 || fc >= 1) continue;
    AtomRec atom;
    atom.type = a.type;
    atom.atomicNumber = a.atomicNumber;
    atom.symbol = a.symbol;
    atom.thermal = a.thermal;
    atom.occupancy = a.occupancy;
    atom.x = static_cast<float>(fa), atom.y = static_cast<float>(fb), atom.z = static_cast<float>(fc);
    cell.atoms.push_back(atom);
  }
  cell.numTypes = types(cell.atoms);
  SortAtoms(cell.atoms);
}

}  // namespace qrvs::builder
