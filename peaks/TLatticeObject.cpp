#include "peaks/TLatticeObject.h"

TLatticeObject::TLatticeObject() { mObjectType = kLatticeType; }

TLatticeObject::TLatticeObject(const TLattice& lattice) : mLattice(lattice) { mObjectType = kLatticeType; }

TLatticeObject* TLatticeObject::Copy() const {
  auto* copy = new TLatticeObject(mLattice);
  copy->mObjectRect = mObjectRect;
  return copy;
}

TLatticeObject* AsLattice(TObject* object) { return dynamic_cast<TLatticeObject*>(object); }
