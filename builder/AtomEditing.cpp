/*
 * Edits atoms through a pick: in the section views the records of state.screenAtoms change, in the
 * rotated-crystal view the dialog writes to the current crystal's unit-cell atoms. Picks and drags
 * carry indices into those lists, so they hold only while the list keeps its order, and
 * AddScreenAtom may sort it. A drag is BeginAtomDrag, then DragAtomsTo for each move, then
 * EndAtomDrag once, with the TAtomDrag carrying the starting places between them. Adding,
 * deleting, dropping and a section's dialog edit take the drawn cell's atoms again when a cell is
 * defined.
 */
#include "builder/AtomEditing.h"

#include <algorithm>
#include <cmath>

#include "builder/CrystalView.h"
#include "builder/Layers.h"
#include "builder/ScreenAtoms.h"
#include "builder/SectionEdits.h"
#include "builder/TBuilderState.h"
#include "builder/ValueDialogs.h"
#include "crystal/ElementData.h"
#include "numeric/Rounding.h"
#include "platform/FormatText.h"

namespace qrvs::builder {
namespace {

std::int32_t Near(float v) { return static_cast<std::int32_t>(numeric::near(v)); }

// Guards the covRad lookups at z − 1: a z of 0 would wrap to a huge index once cast to size_t.
bool ElementInTable(int z) { return z >= 1 && z <= kNumRadii; }

// The layers made anew from the sorted list; the layer shown before stays shown when one begins
// at its depth, else the one that holds that depth.
void RebuildLayersKeepingShown(TBuilderState& state) {
  const std::int32_t shown = state.layers.currentLayer;
  const auto& before = state.layers.layers;
  const bool hadLayer = shown >= 0 && shown < static_cast<std::int32_t>(before.size());
  // The depth is copied out before CreateLayers, since `before` refers to the very list that is
  // made anew.
  const float from = hadLayer ? before[static_cast<std::size_t>(shown)].from : 0.0f;
  CreateLayers(state);
  if (!hadLayer) return;
  const auto& layers = state.layers.layers;
  // Two passes, exact start first. With layers 0 to 2 and 2 to 4 and a shown start of 2, a search
  // by containment alone would stop at the first layer; the exact pass finds the second.
  std::int32_t keep = -1;
  for (std::size_t k = 0; k < layers.size() && keep < 0; ++k)
    if (layers[k].from == from) keep = static_cast<std::int32_t>(k);
  for (std::size_t k = 0; k < layers.size() && keep < 0; ++k)
    if (layers[k].from <= from && from <= layers[k].to) keep = static_cast<std::int32_t>(k);
  state.layers.currentLayer = keep;
  // The bar counts from 1, and 1 stands for no single layer: keep −1 gives 1, layer 0 gives 2,
  // layer 3 gives 5.
  state.layers.barValue = keep < 0 ? 1 : keep + 2;
}

}  // namespace

std::vector<std::int32_t> PickedStack(const TPick& pick) {
  // A single site is answered from pick.index instead. With no stack and a negative index the list
  // is empty, so the loops of the callers do nothing.
  if (pick.sites.size() > 1) return pick.sites;
  if (pick.index < 0) return {};
  return {pick.index};
}

bool AddScreenAtom(TBuilderState& state, const TPick& point, int z) {
  // Clamped before doubling: a negative maxAtoms cast to size_t would lift the limit instead of
  // refusing the atom. With maxAtoms 500 the list stops at 1000 records, hidden ones counted too.
  const std::size_t capacity = 2 * static_cast<std::size_t>(std::max<std::int32_t>(state.maxAtoms, 0));
  if (state.screenAtoms.size() >= capacity) {
    state.TooManyAtoms();
    return false;
  }
  const float s = state.xSection.angstromPerPixel;
  const TMeasureState& m = state.measure;
  ScreenAtomRec a;
  a.atomicNumber = z;
  a.symbol = ElementSymbol(z);
  // Truncated, not rounded: an added ball may be a pixel smaller than a built one.
  a.radius = ElementInTable(z) ? static_cast<std::int32_t>(state.covRad[static_cast<std::size_t>(z - 1)] * 0.5f / s) : 0;
  a.rx = point.x, a.ry = point.y, a.rz = m.zPos;
  a.thermal = state.view.dwFactor;
  a.occupancy = state.view.occFactor;
  a.state = 0;
  a.sx = point.canvas.h, a.sy = point.canvas.v;
  // Depth is kept in pixels at the section's scale: 3 Å at 0.05 Å per pixel is 60.
  a.depth = Near(m.zPos / s);
  // The atom joins the crystal of its place: the grain above or below the interface line, or
  // the crystal of the section.
  if (state.view.currentView == TViewKind::kInterface) {
    // y = 0 counts as the upper grain. With A on top a point at y = −2 gives upper false, aOnTop
    // true, hence B; with B on top the same point gives A. The record points at the slot's own
    // crystal, not at a copy.
    const bool upper = point.y >= 0, aOnTop = state.view.topIsA;
    a.crystal = &state.Slot(upper == aOnTop ? TCrystalId::A : TCrystalId::B).xtal;
  } else {
    a.crystal = &state.CurrentXtal();
  }
  state.screenAtoms.push_back(a);
  state.ScreenAtomsChanged();
  if (state.view.ucellDefined) SetUCellAtoms(state);
  // With layers the indices of the partition must follow the new atom into its place.
  if (state.layers.currentLayer != -1 || !state.layers.layers.empty()) {
    SortScreenAtoms(state, static_cast<std::int32_t>(state.screenAtoms.size()));
    RebuildLayersKeepingShown(state);
  }
  return true;
}

std::int32_t DeleteScreenAtoms(TBuilderState& state, const TPick& pick) {
  std::int32_t n = 0;
  for (const std::int32_t i : PickedStack(pick)) {
    if (i < 0 || i >= static_cast<std::int32_t>(state.screenAtoms.size())) continue;
    float& q = state.screenAtoms[static_cast<std::size_t>(i)].occupancy;
    // Only a positive occupancy is negated, so an index met twice, or an atom already hidden, is
    // not brought back: 0.8 becomes −0.8 and is then skipped.
    if (q > 0) q = -q, ++n;
  }
  if (n > 0 && state.view.ucellDefined) SetUCellAtoms(state);
  return n;
}

TAtomDrag BeginAtomDrag(TBuilderState& state, const TPick& pick, const std::vector<std::int32_t>& atoms) {
  TAtomDrag drag;
  // Canvas rows count upward and window rows downward: with yRes 600, canvas row 100 is window row
  // 499. DragAtomsTo applies the same flip backwards.
  drag.startPoint = {pick.canvas.h, state.geometry.yRes - 1 - pick.canvas.v};
  drag.x0 = pick.x, drag.y0 = pick.y;
  for (const std::int32_t i : atoms) {
    if (i < 0 || i >= static_cast<std::int32_t>(state.screenAtoms.size())) continue;
    ScreenAtomRec& a = state.screenAtoms[static_cast<std::size_t>(i)];
    // The sign is flipped without a test, and EndAtomDrag flips it again to restore it. Each index
    // must therefore come once in `atoms`, and each begun drag must be ended once.
    a.occupancy = -a.occupancy;
    drag.atoms.push_back(i);
    drag.start.push_back({a.rx, a.ry});
    drag.radius = std::max(drag.radius, a.radius);
  }
  return drag;
}

void DragAtomsTo(TBuilderState& state, const TAtomDrag& drag, platform::Point to) {
  const float s = state.xSection.angstromPerPixel;
  // The offset is measured from the start of the drag, not from the last move, so repeated calls
  // add up no rounding error. At 0.1 Å per pixel, 10 pixels right and 4 down give dx = 1.0 and dy
  // = −0.4.
  const float dx = static_cast<float>(to.h - drag.startPoint.h) * s;
  const float dy = -static_cast<float>(to.v - drag.startPoint.v) * s;
  for (std::size_t k = 0; k < drag.atoms.size(); ++k) {
    // No range check here: the indices were checked in BeginAtomDrag, and the list must not shrink
    // or be sorted until the drag ends.
    ScreenAtomRec& a = state.screenAtoms[static_cast<std::size_t>(drag.atoms[k])];
    a.rx = drag.start[k][0] + dx;
    a.ry = drag.start[k][1] + dy;
    a.sx = to.h;
    a.sy = state.geometry.yRes - 1 - to.v;
  }
}

void EndAtomDrag(TBuilderState& state, const TAtomDrag& drag) {
  for (const std::int32_t i : drag.atoms) {
    ScreenAtomRec& a = state.screenAtoms[static_cast<std::size_t>(i)];
    a.occupancy = -a.occupancy;
  }
  state.ScreenAtomsChanged();
  if (state.view.ucellDefined) SetUCellAtoms(state);
}

std::string AtomDragText(const TBuilderState& state, const TAtomDrag& drag, platform::Point at) {
  const float s = state.xSection.angstromPerPixel;
  // Pixel offsets count v downward while Å count y upward, so the two vertical numbers of the line
  // have opposite signs.
  const std::int32_t dh = at.h - drag.startPoint.h, dv = at.v - drag.startPoint.v;
  const float dx = static_cast<float>(dh) * s, dy = -static_cast<float>(dv) * s;
  return platform::FormatText(
      "x,y: %dpx,%dpx (%.2f\u00c5,%.2f\u00c5), \u2206x,\u2206y: %dpx,%dpx (%.2f\u00c5,%.2f\u00c5)", at.h, at.v,
      drag.x0 + dx, drag.y0 + dy, dh, dv, dx, dy);
}

std::optional<std::array<std::string, 6>> AtomDialogFields(const TBuilderState& state, const TPick& pick) {
  // A null symbol becomes an empty text, as a std::string must not be built from a null pointer.
  auto fields = [](const char* symbol, float x, float y, float z, float b, float q) {
    return std::array<std::string, 6>{symbol != nullptr ? symbol : "", platform::FormatText("%.4f", x),
                                      platform::FormatText("%.4f", y), platform::FormatText("%.4f", z),
                                      platform::FormatText("%.4f", b), platform::FormatText("%.4f", q)};
  };
  if (IsSectionView(state)) return fields(pick.symbol, pick.rx, pick.ry, pick.rz, pick.thermal, pick.occupancy);
  if (IsRotatedCrystalView(state)) {
    const auto& atoms = state.Slot(state.current).xtal.atoms;
    // In this view pick.atomicNumber serves as an index into the crystal's atoms, not as an
    // element number; one out of range yields no fields.
    if (pick.atomicNumber < 0 || pick.atomicNumber >= static_cast<std::int32_t>(atoms.size())) return std::nullopt;
    const AtomRec& a = atoms[static_cast<std::size_t>(pick.atomicNumber)];
    return fields(a.symbol, a.x, a.y, a.z, a.thermal, a.occupancy);
  }
  return std::nullopt;
}

TAtomDialogResult ApplyAtomDialog(TBuilderState& state, const TPick& pick, const std::array<std::string, 6>& fields,
                                  const std::array<bool, 6>& edited) {
  TAtomDialogResult result;
  const int typed = atomno(fields[0].c_str());
  // The element field is read whether or not edited[0] is set; it counts as a change only when it
  // differs from the present element.
  result.element = ElementInTable(typed) ? typed : 0;
  // An edited, non-empty field's number (text without one reads 0).
  std::array<std::optional<float>, 6> value;
  for (std::size_t k = 1; k < 6; ++k)
    if (edited[k]) value[k] = TypedNumber(fields[k]);
  // Both limits are included. A field not edited, out of range or NaN comes back empty and so
  // counts as not typed.
  auto within = [&](std::size_t k, float low, float high) {
    return value[k] && *value[k] >= low && *value[k] <= high ? value[k] : std::optional<float>();
  };

  if (IsSectionView(state)) {
    const bool interface = state.view.currentView == TViewKind::kInterface;
    const float w = interface ? state.interfaceSettings.width : state.view.fieldOfViewX;
    const float h = interface ? state.interfaceSettings.height : state.view.fieldOfViewY;
    const float d = interface ? state.view.interfaceC : state.view.fieldOfViewZ;
    const auto x = within(1, 0, w), y = within(2, -h / 2, h / 2), z = within(3, 0, d);
    const auto b = within(4, 0, 10), q = within(5, 0, 10);
    const bool newElement = result.element != 0 && result.element != pick.atomicNumber;
    // A Debye-Waller factor or occupancy typed alone is kept too: nothing typed is dropped.
    result.changed = newElement || x || y || z || b || q;
    if (!result.changed) return result;
    const float s = state.xSection.angstromPerPixel;
    // Coordinates not typed come from the pick, so every atom of a stack ends at the same place,
    // even when only the element was edited.
    const float nx = x.value_or(pick.rx), ny = y.value_or(pick.ry), nz = z.value_or(pick.rz);
    for (const std::int32_t i : PickedStack(pick)) {
      if (i < 0 || i >= static_cast<std::int32_t>(state.screenAtoms.size())) continue;
      ScreenAtomRec& a = state.screenAtoms[static_cast<std::size_t>(i)];
      if (newElement) {
        a.atomicNumber = result.element;
        a.symbol = ElementSymbol(result.element);
      }
      // Looked up after the element is stored, so a new element gets its own radius. It is rounded
      // here: 7.6 pixels give 8, where AddScreenAtom gives 7. An element outside the table keeps
      // its old radius.
      if (ElementInTable(a.atomicNumber))
        a.radius = Near(state.covRad[static_cast<std::size_t>(a.atomicNumber - 1)] * 0.5f / s);
      a.rx = nx, a.ry = ny, a.rz = nz;
      if (b) a.thermal = *b;
      if (q) a.occupancy = *q;
      // The place in Å goes back to canvas pixels: x = 5 Å at 0.1 Å per pixel with leftColumn 20
      // is column 70, and y = 0 falls on centreRow.
      a.sx = Near(nx / s + static_cast<float>(state.xSection.leftColumn));
      a.sy = Near(ny / s + static_cast<float>(state.xSection.centreRow));
      a.depth = Near(nz / s);
      result.atoms.push_back(i);
    }
    state.ScreenAtomsChanged();
    if (state.view.ucellDefined) SetUCellAtoms(state);
    return result;
  }

  if (!IsRotatedCrystalView(state)) return result;
  // From here only the crystal is written: no screen atom changes and result.atoms stays empty.
  Xtal& crystal = state.CurrentXtal();
  const std::int32_t i = pick.atomicNumber;
  if (i < 0 || i >= crystal.numAtoms()) return result;
  // Every store goes into the basis atom of the same index too when the cell is the basis (P1).
  const bool alsoBasis = crystal.spaceGroup == 1 && i < crystal.numBasis();
  auto store = [&](auto&& set) {
    set(crystal.atoms[static_cast<std::size_t>(i)]);
    if (alsoBasis) set(crystal.basis[static_cast<std::size_t>(i)]);
  };
  const AtomRec& atom = crystal.atoms[static_cast<std::size_t>(i)];
  if (result.element != 0 && result.element != atom.atomicNumber) {
    const int z = result.element;
    store([z](AtomRec& a) {
      a.atomicNumber = z;
      a.symbol = ElementSymbol(z);
    });
    result.changed = true;
  }
  // Fractional coordinates: 0 belongs to the cell, 1 to the next.
  for (std::size_t k = 1; k <= 3; ++k) {
    // Written as a negated range test so that NaN is refused too; 0.9999 is stored, 1.0 is passed
    // over.
    if (!value[k] || !(*value[k] >= 0 && *value[k] < 1)) continue;
    const float v = *value[k];
    store([k, v](AtomRec& a) { (k == 1 ? a.x : k == 2 ? a.y : a.z) = v; });
    result.changed = true;
  }
  if (value[4] && *value[4] >= 0 && *value[4] < 10) {
    const float v = *value[4];
    store([v](AtomRec& a) { a.thermal = v; });
  }
  if (const auto q = within(5, 0, 10)) {
    const float v = *q;
    store([v](AtomRec& a) { a.occupancy = v; });
    if (v == 0) result.changed = true;
  }
  return result;
}

}  // namespace qrvs::builder
