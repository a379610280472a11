#pragma once
// The bond sticks of the screen atoms: which atoms a ball is joined to, by which bond kind.
//
// A stick joins atom i to an earlier partner j (to any atom of the list, or of the shown layer,
// when a layer is shown) when both are of elements a drawn bond kind names, the partner's
// occupancy is positive, and their view-frame distance d passes two tests: first the window of
// all drawn kinds, (0.98 · shortest minimum)² ≤ d² ≤ (1.02 · longest maximum)², then the first
// drawn kind of the pair, in list order, with 0.99 · min² ≤ d² ≤ 1.01 · max². The partners come
// from a uniform grid of the view-frame positions of the atoms that can be partners; they equal
// those of a scan of every pair.

#include <cstdint>
#include <memory>
#include <vector>

#include "builder/ScreenAtom.h"
#include "builder/TBondList.h"

namespace qrvs::builder {

class TBuilderState;

struct TScreenBondPartner {
  std::int32_t atom = 0;  // the partner's index in the list
  std::int32_t rule = 0;  // the bond kind's index in the rules
  float distance2 = 0;    // [Å²]
};

// Which partners an atom's sticks may reach: j in [from, to), and j < i too when `earlier`.
struct TScreenBondRange {
  std::int32_t from = 0, to = 0;
  bool earlier = true;
};

// The partner range of the view: the atoms drawn before i without a layer; with a layer, the
// whole list when bonds out of the layer are drawn, else the layer's first up to, not including,
// its last atom.
TScreenBondRange ScreenBondRange(const TBuilderState& state, std::int32_t count);

class TScreenBonds {
public:
  // elements: the atomic number of every atom (by the view's rule), as `atoms` are listed. The
  // grid is made on at most maxThreads threads (0: all cores).
  TScreenBonds(const std::vector<ScreenAtomRec>& atoms, const std::vector<std::int16_t>& elements,
               const TBondList& rules, TScreenBondRange range, long maxThreads = 0);
  ~TScreenBonds();
  TScreenBonds(const TScreenBonds&) = delete;
  TScreenBonds& operator=(const TScreenBonds&) = delete;

  // The partners of atom i in ascending index. Calls for different atoms may run at once.
  void Partners(std::int32_t i, std::vector<TScreenBondPartner>& out) const;

private:
  // Whether some kind (drawn or not) names element Z; an atom of no such element has no sticks.
  bool NamesElement(int Z) const;

  struct TGrid;
  const std::vector<ScreenAtomRec>& mAtoms;
  const std::vector<std::int16_t>& mElements;
  std::vector<TBondKind> mDrawn;          // the drawn kinds, in list order
  std::vector<std::int32_t> mDrawnIndex;  // their indices in the whole list
  std::vector<bool> mNamed;               // by Z
  TScreenBondRange mRange;
  float mLow2 = 0, mHigh2 = 0;  // the window of all drawn kinds [Å²]
  std::unique_ptr<TGrid> mGrid;
};

}  // namespace qrvs::builder
