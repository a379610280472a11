#pragma once
// The lattice an image window carries among its overlay objects (type 'latt'). The window finds
// it by type; the analyses of its image menu read it through this class.

#include "app/TObject.h"
#include "peaks/TLattice.h"

class TLatticeObject : public TObject {
public:
  static constexpr platform::FourCharCode kLatticeType = platform::FourChar("latt");

  TLatticeObject();
  explicit TLatticeObject(const TLattice& lattice);
  TLatticeObject* Copy() const override;

  TLattice mLattice;
};

// The window's overlay as a lattice; null when it is none.
TLatticeObject* AsLattice(TObject* object);
