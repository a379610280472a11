/*
 * Deletes, logs and sorts bond rules held by value in one vector, so a deletion or a sort can put
 * another rule under a pointer obtained earlier from GetBond.
 */
#include "crystal/TBondList.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "app/UserMessages.h"
#include "crystal/ElementData.h"
#include "numeric/ShellSort.h"
#include "platform/NumberText.h"

namespace {

const char* SymbolOrQuery(int z) {
  const char* s = ElementSymbol(z);
  return s ? s : "?";
}

}  // namespace

void TBondList::DeleteBond(long n) {
  if (n >= 0 && n < GetNumberOfBonds()) mBonds.erase(mBonds.begin() + n);
}

void TBondList::DeleteBond(const TBondData* rule) {
  for (std::size_t k = 0; k < mBonds.size(); ++k)
    if (&mBonds[k] == rule) {
      mBonds.erase(mBonds.begin() + static_cast<long>(k));
      return;
    }
}

void TBondList::Print() const {
  Report("\nBond Data:\n");
  for (long n = 0; n < GetNumberOfBonds(); ++n) {
    const TBondData* rule = GetBond(n);
    if (!rule) break;
    char line[256];
    platform::FormatInto(line, sizeof line, "Bond:  %s - %s   min: %f  , max: %f   draw: %s\n",
                         SymbolOrQuery(rule->atomicNumber1), SymbolOrQuery(rule->atomicNumber2), rule->minLength,
                         rule->maxLength, rule->draw ? "YES" : "NO");
    Report(line);
  }
}

void SortBondsByLength(TBondList& list, int first, int count, BondOrder order) {
  std::vector<TBondData>& bonds = list.Bonds();
  const int size = static_cast<int>(bonds.size());
  // The start is clamped before the count, whose limit depends on it: with 5 rules, first 3 and
  // count 10 sort positions 3 and 4.
  first = std::clamp(first, 0, size);
  count = std::clamp(count, 0, size - first);
  TBondData* rules = bonds.data() + first;
  const bool longestFirst = order == BondOrder::kLongestFirst;
  // Rules of one length are never exchanged.
  numeric::ShellSort(rules, count, [longestFirst](const TBondData& a, const TBondData& b) {
    // True asks for an exchange: with the longest first, a shorter rule gives way to a longer one
    // behind it. Equal lengths give false in both orders.
    return longestFirst ? a.maxLength < b.maxLength : a.maxLength > b.maxLength;
  });
}
