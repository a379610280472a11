#pragma once
// The atom kinds of a crystal as the atoms palette shows them: one representative atom per kind.
// The crystal owns the list; the palette only points to it, and the list detaches itself from the
// palette when destroyed.

#include <cstdint>
#include <vector>

#include "crystal/TAtom.h"

class TAtomList {
public:
  TAtomList() = default;
  // n default (copper) atoms; n may be 0.
  explicit TAtomList(long n);
  ~TAtomList();
  TAtomList(const TAtomList&) = delete;
  TAtomList& operator=(const TAtomList&) = delete;

  std::int32_t count() const { return static_cast<std::int32_t>(atoms.size()); }

  std::vector<TAtom> atoms;
};
