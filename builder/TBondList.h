#pragma once
// The bond kinds of one crystal: which pairs of elements are bonded, at which length, and whether
// such bonds are drawn. A plain value: copying a list copies its bonds.

#include <cstdint>
#include <vector>

#include "platform/Geometry.h"

namespace qrvs::builder {

struct TBondKind {
  std::int32_t draw = 1;      // nonzero: bonds of this kind are drawn
  platform::RGBColor color;   // not used by the drawing, which takes the atoms' colours
  float radius = 0.175f;      // [Å]
  std::int16_t element1 = 0;  // atomic numbers of the two atoms
  std::int16_t element2 = 0;
  float maxLength = 0;  // [Å]
  float minLength = 0;  // [Å]
};

class TBondList {
public:
  // Appends a copy of the bond.
  void AddBond(const TBondKind& bond) { mBonds.push_back(bond); }
  void DeleteAllBonds() { mBonds.clear(); }
  // The bond at index (0-based, in the order added), or null outside the list.
  TBondKind* GetBond(long index) {
    return index >= 0 && index < GetNumberOfBonds() ? &mBonds[static_cast<std::size_t>(index)]
                                                    : nullptr;
  }
  const TBondKind* GetBond(long index) const { return const_cast<TBondList*>(this)->GetBond(index); }
  long GetNumberOfBonds() const { return static_cast<long>(mBonds.size()); }
  std::vector<TBondKind>& Bonds() { return mBonds; }
  const std::vector<TBondKind>& Bonds() const { return mBonds; }

private:
  std::vector<TBondKind> mBonds;
};

}  // namespace qrvs::builder
