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
#include <span>
#include <vector>

#include "builder/ScreenAtom.h"
#include "crystal/TBondList.h"

namespace qrvs::builder {

class TBuilderState;

struct TScreenBondPartner {
  std::int32_t atom = 0;  // the partner's index in the list
  std::int32_t rule = 0;  // the bond kind's index in the rules
  float distance2 = 0;    // [Å²]
};

// A partner as the sticks take it: its screen centre, element and distance.
struct TScreenBondMate {
  std::int32_t atom = 0;        // the partner's index in the list
  std::int32_t sx = 0, sy = 0;  // its screen centre [pixels]
  float distance2 = 0;          // [Å²]
  std::int16_t element = 0;     // its atomic number, as the elements list it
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

struct TScreenBondsParts;

// The memory partners are searched in, kept by a caller from one search to the next.
class TScreenBondsMemory {
public:
  TScreenBondsMemory();
  ~TScreenBondsMemory();
  TScreenBondsMemory(const TScreenBondsMemory&) = delete;
  TScreenBondsMemory& operator=(const TScreenBondsMemory&) = delete;
  std::uint64_t Bytes() const;

private:
  friend class TScreenBonds;
  std::unique_ptr<TScreenBondsParts> mParts;
};

class TScreenBonds {
public:
  // elements: the atomic number of every atom (by the view's rule), as `atoms` are listed. The
  // grid is made on at most maxThreads threads (0: all cores), in `memory` when one is given
  // (which must outlive this and serve no other search meanwhile).
  TScreenBonds(const std::vector<ScreenAtomRec>& atoms, const std::vector<std::int16_t>& elements,
               const TBondList& rules, TScreenBondRange range, long maxThreads = 0,
               TScreenBondsMemory* memory = nullptr);
  ~TScreenBonds();
  TScreenBonds(const TScreenBonds&) = delete;
  TScreenBonds& operator=(const TScreenBonds&) = delete;

  // The partners of atom i in ascending index. Calls for different atoms may run at once.
  void Partners(std::int32_t i, std::vector<TScreenBondPartner>& out) const;

  // Searches the partners of every atom that `wanted` marks at once, on at most maxThreads
  // threads (0: all cores), walking the grid cell by cell so that neighbouring searches read the
  // same cells.
  void SearchAll(const std::vector<std::uint8_t>& wanted, long maxThreads = 0);
  // Atom i's partners in ascending index: those SearchAll found, or searched now into `spare`.
  std::span<const TScreenBondMate> Mates(std::int32_t i, std::vector<TScreenBondMate>& spare) const;
  // Starts fetching the partners SearchAll found for atom i, which Mates will soon be asked for.
  void Prefetch(std::int32_t i) const;

private:
  // Whether some kind (drawn or not) names element Z; an atom of no such element has no sticks.
  bool NamesElement(int Z) const;
  // Calls take(entry, rule index, d²) for each partner of atom i (element zi, at p), in the
  // grid's order.
  template <class TTake>
  void Search(std::int32_t i, int zi, const float p[3], const TTake& take) const;

  const std::vector<ScreenAtomRec>& mAtoms;
  const std::vector<std::int16_t>& mElements;
  std::vector<TBondData> mDrawn;          // the drawn kinds, in list order
  std::vector<std::int32_t> mDrawnIndex;  // their indices in the whole list
  std::vector<bool> mNamed;               // by Z
  TScreenBondRange mRange;
  float mLow2 = 0, mHigh2 = 0;  // the window of all drawn kinds [Å²]
  std::unique_ptr<TScreenBondsMemory> mOwnMemory;
  TScreenBondsParts* mParts = nullptr;
  bool mGridMade = false;
  bool mSearched = false;  // SearchAll ran
};

}  // namespace qrvs::builder
