/*
 * Holds a peak list and a lattice as overlay objects: the constructors stamp the type code by
 * which a window looks them up, Copy duplicates them, and the two casts at the end turn a generic
 * object back into its class or into null.
 */
#include "peaks/TPeakListObject.h"

#include <utility>

TPeakListObject::TPeakListObject() { mObjectType = kPeakListType; }

TPeakListObject::TPeakListObject(TPeakList peaks) : mPeaks(std::move(peaks)) { mObjectType = kPeakListType; }

TPeakListObject* TPeakListObject::Copy() const {
  auto* copy = new TPeakListObject(mPeaks);
  copy->mObjectRect = mObjectRect;
  return copy;
}

TPeakArray TPeakListObject::Array(const platform::Rect* area) const {
  TPeakArray a;
  for (const TPeak& p : mPeaks.peaks) {
    if (p.state == 2) continue;
    // The right and bottom edges are excluded, so a peak at x = 10 belongs to an area that starts
    // at 10 but not to one that ends there, and adjoining areas never share a peak.
    if (area != nullptr && !(p.x >= static_cast<float>(area->left) && p.x < static_cast<float>(area->right) &&
                             p.y >= static_cast<float>(area->top) && p.y < static_cast<float>(area->bottom)))
      continue;
    a.Add(p.x, p.y, p.value);
  }
  return a;
}

TLatticeObject::TLatticeObject() { mObjectType = kLatticeType; }

TLatticeObject::TLatticeObject(const TLattice& lattice) : mLattice(lattice) { mObjectType = kLatticeType; }

TLatticeObject* TLatticeObject::Copy() const {
  auto* copy = new TLatticeObject(mLattice);
  copy->mObjectRect = mObjectRect;
  return copy;
}

TPeakListObject* AsPeakList(TObject* object) { return dynamic_cast<TPeakListObject*>(object); }
TLatticeObject* AsLattice(TObject* object) { return dynamic_cast<TLatticeObject*>(object); }
