/*
 * Sizes the list, negative counts giving none, and unhooks it on destruction.
 */
#include "crystal/TAtomList.h"

#include "crystal/CrystalUserHooks.h"

TAtomList::TAtomList(long n) : atoms(n > 0 ? static_cast<std::size_t>(n) : 0) {}

TAtomList::~TAtomList() { RemoveAtomWindowList(this); }
