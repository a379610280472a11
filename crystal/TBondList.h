#pragma once
// Bond rules: one TBondData per pair of elements, with the range of lengths at which two atoms of
// these elements count as bonded and whether such bonds are drawn. Bonds themselves are not
// stored; the drawing finds them from the rules.

#include <cstdint>

#include "numeric/TListArray.h"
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
  TBondList() = default;
  // Copies of all rules of other, in its order.
  explicit TBondList(TBondList* other);
  TBondList(const TBondList&) = delete;
  TBondList& operator=(const TBondList&) = delete;

  long GetNumberOfBonds() const { return entries.GetCount(); }
  // The rule at position n (0-based), or null; ascending scans take one step per call.
  TBondData* GetBond(long n) { return entries.GetEntry(n); }
  // Appends the rule; the list takes ownership.
  void AddBond(TBondData* rule) { entries.AddEntry(rule); }
  void DeleteAllBonds() { entries.DeleteAllEntries(); }
  // Removes and frees the rule at position n; nothing for n outside 0..count-1.
  void DeleteBond(long n) { entries.DeleteEntry(n); }
  // Removes and frees this very rule (the pointer); nothing when it is not in the list.
  void DeleteBond(TBondData* rule) { entries.DeleteEntry(rule); }
  // Writes the rules to the log window.
  void Print();

  TListArray<TBondData> entries;
};

// Sorts n rules by maxLength, shortest first (whole rules exchanged).
void SortBonds(TBondData* rules, short n);
// Sorts the n rules at positions start .. start + n - 1 of the list by maxLength, longest first;
// the rules' contents are exchanged, the nodes stay in place.
void SortBondsByLength(TBondList* list, int start, int n);
