/*
 * Copies, cuts, clears and pastes the atoms under the marquee of a crystal view, all on the shared
 * TBuilderState. Copy and cut put whole atom records in state.clipboard together with the area
 * they came from. A paste runs in two steps: PasteAtoms only sets the marquee and marks the atoms
 * as floating, and CommitFloatingAtoms later adds them to the list, shifted by the distance the
 * marquee has moved from the stored area. On landing, a grid over the pasted atoms' extent finds
 * those that fall on an atom of the same element, and these are left out.
 */
#include "builder/AtomClipboard.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "builder/CrystalView.h"
#include "builder/Layers.h"
#include "builder/ScreenAtoms.h"
#include "builder/SectionEdits.h"
#include "builder/TBuilderState.h"
#include "numeric/ParallelBlocks.h"

namespace qrvs::builder {

namespace {

// Atoms per block of the threaded loops: 100 000 atoms make three blocks of 32 768 and a last one
// of 1 696.
constexpr long kBlockAtoms = 1 << 15;
// Besides being the test distance, this is the margin around the landing grid and the least width
// of its cells, so the search of neighbouring cells depends on it.
constexpr double kLandingDistance = 0.1;  // [Å]
// Marks atoms that belong in no grid cell, either not shown or outside the extent; a real cell
// number must stay below it.
constexpr std::uint32_t kNoCell = std::numeric_limits<std::uint32_t>::max();

bool RotatedCrystal(const TBuilderState& state) { return state.view.ShowsCrystal(TXtalViewKind::kUnitCellBlock); }

// The indices first … last whose atoms are shown and whose centre, as a window point, lies in the
// area, ascending.
std::vector<std::int32_t> AtomsInArea(const TBuilderState& state, const TSelectionArea& area, std::int32_t first,
                                      std::int32_t last, long maxThreads) {
  std::vector<std::int32_t> found;
  if (first > last || area.IsEmpty()) return found;
  const long count = static_cast<long>(last) - first + 1;
  // One list per block lets the threads collect without a lock, and joining the lists in block
  // order keeps the indices ascending whichever thread ends first.
  std::vector<std::vector<std::int32_t>> perBlock(static_cast<std::size_t>(numeric::BlockCount(count, kBlockAtoms)));
  const std::int32_t rows = state.geometry.yRes;
  const ScreenAtomRec* atoms = state.screenAtoms.data();
  numeric::ForEachBlock(count, kBlockAtoms, numeric::ThreadLimit(maxThreads), [&](long block, long b, long e) {
    std::vector<std::int32_t>& mine = perBlock[static_cast<std::size_t>(block)];
    for (long k = b; k < e; ++k) {
      const std::int32_t i = first + static_cast<std::int32_t>(k);
      const ScreenAtomRec& a = atoms[i];
      // sy counts rows from the bottom and window points from the top: with 512 rows, sy = 0 is
      // window row 511 and sy = 511 is row 0.
      if (a.occupancy > 0 && area.Contains(platform::Point{a.sx, rows - a.sy - 1})) mine.push_back(i);
    }
  });
  std::size_t total = 0;
  for (const auto& part : perBlock) total += part.size();
  found.reserve(total);
  for (const auto& part : perBlock) found.insert(found.end(), part.begin(), part.end());
  return found;
}

// Replaces the clipboard's atoms with copies, so an empty index list empties it. The records are
// taken as they stand, hence before a caller changes their occupancy.
void TakeAtoms(TBuilderState& state, const std::vector<std::int32_t>& indices) {
  std::vector<ScreenAtomRec>& clip = state.clipboard.atoms;
  clip.clear();
  clip.reserve(indices.size());
  for (std::int32_t i : indices) clip.push_back(state.screenAtoms[static_cast<std::size_t>(i)]);
}

// The grid of the shown atoms near the places the pasted atoms land on, to find the atoms a
// pasted one lands on.
class TLandingGrid {
public:
  TLandingGrid(const std::vector<ScreenAtomRec>& atoms, std::size_t shownCount, float minX, float minY, float maxX,
               float maxY, std::size_t pasted, long maxThreads)
      : mAtoms(atoms) {
    // The margin on each side brings in shown atoms that lie just outside the extent but still
    // within reach of a pasted atom at its edge.
    mLeft = static_cast<double>(minX) - kLandingDistance;
    mBottom = static_cast<double>(minY) - kLandingDistance;
    const double width = static_cast<double>(maxX) + kLandingDistance - mLeft;
    const double height = static_cast<double>(maxY) + kLandingDistance - mBottom;
    // About one cell per pasted atom, never narrower than the landing distance: a neighbour lies
    // in the 3 × 3 cells around.
    mSide = std::max(kLandingDistance, std::sqrt(width * height / static_cast<double>(std::max<std::size_t>(pasted, 1))));
    // A flat extent would make many narrow cells: the cells stay about as many as the atoms.
    const double most = 4.0 * static_cast<double>(pasted) + 1024;
    while ((width / mSide + 1) * (height / mSide + 1) > most) mSide *= 2;
    // Truncation plus one gives the last, partly filled cell its place: a width of 10.2 with cells
    // of 0.5 makes 21 columns. The product of columns and rows stays within the limit set above, 1
    // 028 cells for a single pasted atom.
    mColumns = static_cast<std::int64_t>(width / mSide) + 1;
    mRows = static_cast<std::int64_t>(height / mSide) + 1;
    const long count = static_cast<long>(shownCount);
    // The cell numbers are worked out in parallel, each atom writing its own element; the counting
    // below shares its counters between atoms and so runs on one thread.
    std::vector<std::uint32_t> cellOf(shownCount);
    numeric::ForEachBlock(count, kBlockAtoms, numeric::ThreadLimit(maxThreads), [&](long, long b, long e) {
      for (long i = b; i < e; ++i) {
        const ScreenAtomRec& a = atoms[static_cast<std::size_t>(i)];
        cellOf[static_cast<std::size_t>(i)] = a.occupancy > 0 ? Cell(a.rx, a.ry) : kNoCell;
      }
    });
    // A counting sort by cell. Counts are kept one place ahead, so that the running sum turns them
    // into starts: cells with 2, 0 and 1 atoms give 0, 2, 2, 3, and cell c owns the entries from
    // mStart[c] up to mStart[c + 1].
    mStart.assign(static_cast<std::size_t>(mColumns * mRows) + 1, 0);
    for (std::uint32_t c : cellOf)
      if (c != kNoCell) ++mStart[c + 1];
    for (std::size_t c = 1; c < mStart.size(); ++c) mStart[c] += mStart[c - 1];
    mEntries.resize(mStart.back());
    // A copy of the starts that moves on as entries are placed; mStart itself must stay unchanged
    // for the lookups.
    std::vector<std::uint32_t> fill(mStart.begin(), mStart.end() - 1);
    for (std::size_t i = 0; i < cellOf.size(); ++i)
      if (cellOf[i] != kNoCell) mEntries[fill[cellOf[i]]++] = static_cast<std::int32_t>(i);
  }

  // A shown atom of element z within the landing distance of (x, y, z).
  bool Occupied(std::int32_t element, float x, float y, float depth) const {
    // Such a place has no cell to convert to an integer, so the atom counts as landing on nothing.
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    const std::int64_t cx = static_cast<std::int64_t>(std::floor((x - mLeft) / mSide));
    const std::int64_t cy = static_cast<std::int64_t>(std::floor((y - mBottom) / mSide));
    for (std::int64_t j = std::max<std::int64_t>(cy - 1, 0); j <= std::min(cy + 1, mRows - 1); ++j)
      for (std::int64_t i = std::max<std::int64_t>(cx - 1, 0); i <= std::min(cx + 1, mColumns - 1); ++i) {
        const std::size_t c = static_cast<std::size_t>(j * mColumns + i);
        for (std::uint32_t k = mStart[c]; k < mStart[c + 1]; ++k) {
          const ScreenAtomRec& a = mAtoms[static_cast<std::size_t>(mEntries[k])];
          // Only the same element blocks a landing; an atom of another element at the same place
          // does not.
          if (a.atomicNumber != element) continue;
          const double dx = static_cast<double>(a.rx) - x, dy = static_cast<double>(a.ry) - y;
          const double dz = static_cast<double>(a.rz) - depth;
          // Compares squares, depth included, and strictly: an atom exactly at the landing
          // distance does not count.
          if (dx * dx + dy * dy + dz * dz < kLandingDistance * kLandingDistance) return true;
        }
      }
    return false;
  }

private:
  std::uint32_t Cell(float x, float y) const {
    const double u = (x - mLeft) / mSide, w = (y - mBottom) / mSide;
    // Written as a negated test so that NaN, which fails every comparison, is turned away along
    // with places left of or below the grid.
    if (!(u >= 0) || !(w >= 0)) return kNoCell;
    const auto cx = static_cast<std::int64_t>(u), cy = static_cast<std::int64_t>(w);
    if (cx >= mColumns || cy >= mRows) return kNoCell;
    return static_cast<std::uint32_t>(cy * mColumns + cx);
  }

  // Held by reference, with mEntries indexing into it: the list must outlive the grid and keep its
  // order while the grid is in use.
  const std::vector<ScreenAtomRec>& mAtoms;
  double mLeft = 0, mBottom = 0, mSide = 1;
  std::int64_t mColumns = 1, mRows = 1;
  std::vector<std::uint32_t> mStart;
  std::vector<std::int32_t> mEntries;
};

// The marquee as the region commands take it: set and within the window.
bool UsableSelection(const TBuilderState& state) { return !NoSelection(state) && !NotInBounds(state); }

// The marquee's pixels kept as where the atoms were taken.
TSelectionArea TakeSelection(TBuilderState& state) {
  TAtomClipboard& clip = state.clipboard;
  // A later paste measures its shift from this area. The area is returned by value, so a caller
  // may clear the marquee and still use it.
  clip.origArea = state.selection.area;
  clip.origType = state.selection.typeOfRoi;
  clip.holdsContent = true;
  return clip.origArea;
}

}  // namespace

// True in the rotated crystal without the option key and in other views with it; the key swaps the
// two cases.
bool EditActsOnPicture(const TBuilderState& state, bool optionDown) { return RotatedCrystal(state) != optionDown; }

bool AtomClipboardView(const TBuilderState& state) {
  return state.view.xSectionDrawn || state.view.ShowsCrystal(TXtalViewKind::kSection);
}

std::int32_t CopyAtomsInRegion(TBuilderState& state, const TSelectionArea& area, long maxThreads) {
  // Leaves the clipboard as it was: in the rotated crystal atomicNumber holds the index of a
  // unit-cell atom, not an element.
  if (RotatedCrystal(state)) return 0;
  const auto [first, last] = LayerRange(state);
  TakeAtoms(state, AtomsInArea(state, area, first, last, maxThreads));
  return static_cast<std::int32_t>(state.clipboard.atoms.size());
}

std::int32_t ClearAtomsInRegion(TBuilderState& state, const TSelectionArea& area, long maxThreads) {
  const bool rotated = RotatedCrystal(state);
  // The rotated crystal is searched through the whole list, other views only through the range
  // LayerRange gives. An empty list gives last = -1, which finds nothing.
  std::int32_t first = 0, last = static_cast<std::int32_t>(state.screenAtoms.size()) - 1;
  if (!rotated) std::tie(first, last) = LayerRange(state);
  const std::vector<std::int32_t> inside = AtomsInArea(state, area, first, last, maxThreads);
  TakeAtoms(state, inside);
  std::vector<AtomRec>& cellAtoms = state.CurrentXtal().atoms;
  for (std::int32_t i : inside) {
    ScreenAtomRec& a = state.screenAtoms[static_cast<std::size_t>(i)];
    // The atom stays in the list and only its occupancy changes, so the indices of the others
    // still hold.
    a.occupancy = RemovedOccupancy(a.occupancy);
    if (!rotated) continue;
    // In the rotated crystal the atom names its unit-cell atom; a name out of range names none.
    const std::int32_t u = a.atomicNumber;
    if (u < 0 || static_cast<std::size_t>(u) >= cellAtoms.size()) continue;
    AtomRec& cellAtom = cellAtoms[static_cast<std::size_t>(u)];
    // Several screen atoms can name the same unit-cell atom, so one whose occupancy is no longer
    // positive is left alone.
    if (cellAtom.occupancy > 0) cellAtom.occupancy = RemovedOccupancy(cellAtom.occupancy);
  }
  if (!inside.empty()) state.ScreenAtomsChanged();
  return static_cast<std::int32_t>(inside.size());
}

// Fills the clipboard from atoms that were already removed, passing the occupancy of each copy
// through RemovedOccupancy; the screen list is not touched, and the clipboard's stored area stays
// as it was.
void KeepRemovedAtoms(TBuilderState& state, std::span<const std::int32_t> removed) {
  std::vector<ScreenAtomRec>& clip = state.clipboard.atoms;
  clip.clear();
  for (std::int32_t i : removed) {
    ScreenAtomRec a = state.screenAtoms[static_cast<std::size_t>(i)];
    a.occupancy = RemovedOccupancy(a.occupancy);
    clip.push_back(a);
  }
}

TPasteResult PasteAtomsInRegion(TBuilderState& state, const TSelectionArea& area, long maxThreads) {
  TPasteResult result;
  const TAtomClipboard& clip = state.clipboard;
  const std::size_t pasted = clip.atoms.size();
  if (pasted == 0) return result;
  // The shift in window pixels, taken between the corners of the two bounds. At 0.05 Å per pixel,
  // 10 pixels right and 4 down move the atoms by +0.5 Å in rx and -0.2 Å in ry, since window rows
  // run downwards and ry upwards.
  const std::int32_t dh = area.Bounds().left - clip.origArea.Bounds().left;
  const std::int32_t dv = area.Bounds().top - clip.origArea.Bounds().top;
  const float s = state.xSection.angstromPerPixel;
  const float dx = static_cast<float>(dh) * s, dy = static_cast<float>(dv) * s;

  // The atoms as they land, and their extent.
  std::vector<ScreenAtomRec> landed(clip.atoms);
  float minX = std::numeric_limits<float>::max(), minY = minX;
  float maxX = std::numeric_limits<float>::lowest(), maxY = maxX;
  for (ScreenAtomRec& a : landed) {
    a.sx += dh;
    a.sy -= dv;
    a.state = 0;
    a.rx += dx;
    a.ry -= dy;
    minX = std::min(minX, a.rx), maxX = std::max(maxX, a.rx);
    minY = std::min(minY, a.ry), maxY = std::max(maxY, a.ry);
  }
  // Bytes and not vector<bool>, whose packed bits could not be written by several threads at once.
  std::vector<unsigned char> keep(pasted, 1);
  // An infinite coordinate leaves no extent to lay a grid over; the test is then skipped and every
  // atom is kept.
  if (std::isfinite(minX) && std::isfinite(maxX) && std::isfinite(minY) && std::isfinite(maxY)) {
    // Built before anything is added, so pasted atoms are compared with those already in the list
    // and not with one another.
    const TLandingGrid grid(state.screenAtoms, state.screenAtoms.size(), minX, minY, maxX, maxY, pasted, maxThreads);
    numeric::ForEachBlock(static_cast<long>(pasted), kBlockAtoms, numeric::ThreadLimit(maxThreads),
                          [&](long, long b, long e) {
                            for (long i = b; i < e; ++i) {
                              const ScreenAtomRec& a = landed[static_cast<std::size_t>(i)];
                              if (grid.Occupied(a.atomicNumber, a.rx, a.ry, a.rz)) keep[static_cast<std::size_t>(i)] = 0;
                            }
                          });
  }
  std::size_t adding = 0;
  for (unsigned char k : keep) adding += k;
  result.landedOnAtoms = static_cast<std::int32_t>(pasted - adding);
  // The list may hold up to twice maxAtoms, 2 000 for 1 000; a negative maximum counts as 0 rather
  // than wrapping to a huge size.
  const std::size_t capacity = 2 * static_cast<std::size_t>(std::max(state.maxAtoms, 0));
  // All or nothing: the check comes before the first atom is added, so a refused paste leaves the
  // list unchanged.
  if (state.screenAtoms.size() + adding > capacity) {
    state.TooManyAtoms();
    result.refused = true;
    return result;
  }
  state.screenAtoms.reserve(state.screenAtoms.size() + adding);
  for (std::size_t i = 0; i < pasted; ++i)
    if (keep[i]) state.screenAtoms.push_back(landed[i]);
  result.added = static_cast<std::int32_t>(adding);
  if (adding == 0) return result;
  state.ScreenAtomsChanged();
  // Layers index the list sorted by depth: the pasted atoms take their places in it.
  if (!state.layers.layers.empty()) {
    SortScreenAtoms(state, static_cast<std::int32_t>(state.screenAtoms.size()));
    CreateLayers(state);
  }
  if (!RotatedCrystal(state) && state.view.ucellDefined) SetUCellAtoms(state);
  return result;
}

// The copy also floats at once over its source. Committed without moving the marquee it adds
// nothing, as each shown atom lands on itself at distance 0.
bool CopyAtoms(TBuilderState& state) {
  if (!AtomClipboardView(state) || !UsableSelection(state)) return false;
  const TSelectionArea area = TakeSelection(state);
  CopyAtomsInRegion(state, area);
  state.clipboard.floating = TFloating::kAtomsPicture;
  return true;
}

bool CutAtoms(TBuilderState& state) {
  const bool section = AtomClipboardView(state);
  if (!section && !RotatedCrystal(state)) return false;
  if (!UsableSelection(state)) return false;
  // Atoms still floating are dropped here, not committed, because the clipboard is about to be
  // filled anew.
  state.clipboard.floating = TFloating::kNothing;
  const TSelectionArea area = TakeSelection(state);
  ClearSelection(state.selection);
  ClearAtomsInRegion(state, area);
  if (section && state.view.ucellDefined) SetUCellAtoms(state);
  return true;
}

// Adds no atoms yet: the marquee returns to where the atoms were taken, and its position at the
// commit decides where they land.
bool PasteAtoms(TBuilderState& state) {
  TAtomClipboard& clip = state.clipboard;
  if (!AtomClipboardView(state) || !clip.holdsContent || clip.origArea.IsEmpty()) return false;
  SetSelection(state.selection, clip.origType, clip.origArea.Bounds(), clip.origArea);
  clip.floating = TFloating::kAtomsPicture;
  return true;
}

bool CommitFloatingAtoms(TBuilderState& state) {
  TAtomClipboard& clip = state.clipboard;
  if (clip.floating != TFloating::kAtomsPicture) return false;
  // Cleared before the paste, so a second call cannot add the atoms again. Without a marquee there
  // is no landing place and the floating atoms are given up, though the clipboard keeps them.
  clip.floating = TFloating::kNothing;
  if (!state.selection.roiSet) return false;
  return PasteAtomsInRegion(state, state.selection.area).added > 0;
}

}  // namespace qrvs::builder
