#include "crystal/TBondList.h"

#include <cstdio>
#include <string>
#include <utility>

#include "app/UserMessages.h"
#include "crystal/ElementData.h"

namespace {

// Shell sort with gaps n/2, n/4 ... 1, exchanging while outOfOrder(j, j + gap) holds.
template <class Get, class OutOfOrder>
void ShellSort(int n, Get get, OutOfOrder outOfOrder) {
  for (int gap = n / 2; gap > 0; gap /= 2) {
    for (int i = 0; i < n - gap; ++i) {
      for (int j = i; j >= 0; j -= gap) {
        TBondData* a = get(j);
        TBondData* b = get(j + gap);
        if (!a || !b || !outOfOrder(*a, *b)) break;
        std::swap(*a, *b);
      }
    }
  }
}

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
    std::snprintf(line, sizeof line, "Bond:  %s - %s   min: %f  , max: %f   draw: %s\n",
                  SymbolOrQuery(rule->atomicNumber1), SymbolOrQuery(rule->atomicNumber2),
                  rule->minLength, rule->maxLength, rule->draw ? "YES" : "NO");
    Report(line);
  }
}

void SortBonds(TBondData* rules, short n) {
  if (!rules) return;
  ShellSort(
      n, [rules](int k) { return rules + k; },
      [](const TBondData& a, const TBondData& b) { return a.maxLength > b.maxLength; });
}

void SortBondsByLength(TBondList* list, int start, int n) {
  if (!list) return;
  ShellSort(
      n, [list, start](int k) { return list->GetBond(start + k); },
      [](const TBondData& a, const TBondData& b) { return a.maxLength < b.maxLength; });
}
