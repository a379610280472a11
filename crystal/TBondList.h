#pragma once
// Bond rules: one TBondData per pair of elements, with the range of lengths at which two atoms of
// these elements count as bonded and whether such bonds are drawn. Bonds themselves are not
// stored; the drawing finds them from the rules. Both programs' crystals keep their rules in a
// TBondList, a plain value: copying a list copies its rules.

#include <cstdint>
#include <vector>

#include "platform/Geometry.h"

struct TBondData {
  bool draw = true;
  platform::RGBColor color;
  float stickRadius = 0.175f;  // [Å]
  std::int16_t atomicNumber1 = 0;
  std::int16_t atomicNumber2 = 0;
  float maxLength = 3.25f;  // [Å]
  float minLength = 0.5f;   // [Å]
};

class TBondList {
public:
  long GetNumberOfBonds() const { return static_cast<long>(mBonds.size()); }
  // The rule at position n (0-based, in the order added), or null outside the list. The pointer
  // holds until the list next grows or shrinks.
  TBondData* GetBond(long n) {
    return n >= 0 && n < GetNumberOfBonds() ? &mBonds[static_cast<std::size_t>(n)] : nullptr;
  }
  const TBondData* GetBond(long n) const { return const_cast<TBondList*>(this)->GetBond(n); }
  // Appends a copy of the rule.
  void AddBond(const TBondData& rule) { mBonds.push_back(rule); }
  void DeleteAllBonds() { mBonds.clear(); }
  // Removes the rule at position n; nothing for n outside 0..count-1.
  void DeleteBond(long n);
  // Removes this very rule (the pointer); nothing when it is not in the list.
  void DeleteBond(const TBondData* rule);
  // Writes the rules to the log window.
  void Print() const;

  std::vector<TBondData>& Bonds() { return mBonds; }
  const std::vector<TBondData>& Bonds() const { return mBonds; }

private:
  std::vector<TBondData> mBonds;
};

enum class BondOrder { kShortestFirst, kLongestFirst };
// Sorts the count rules from position first by maxLength in the order asked, by a Shell sort:
// rules of one length are never exchanged with each other, but a sort is not stable (a rule may
// pass another of its length on its way). Positions outside the list are left out.
void SortBondsByLength(TBondList& list, int first, int count, BondOrder order);
