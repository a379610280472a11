#pragma once
// The peaks and the lattice that an image window carries among its overlay objects: a peak list
// (type 'pkLs') and a lattice (type 'latt'). The window finds them by type; the analyses of its
// image menu read them through these classes. Drawing, the mouse and the editing dialogs of
// these overlays come with the peak and lattice tools.

#include "peaks/LatticePeaks.h"
#include "peaks/TLattice.h"
#include "app/TObject.h"

class TPeakListObject : public TObject {
public:
  static constexpr platform::FourCharCode kPeakListType = platform::FourChar("pkLs");

  TPeakListObject();
  explicit TPeakListObject(TPeakList peaks);
  TPeakListObject* Copy() const override;

  // The peaks the user did not exclude, only those inside the area (image pixels, left and top
  // edges included) when one is given.
  TPeakArray Array(const platform::Rect* area = nullptr) const;

  TPeakList mPeaks;
};

class TLatticeObject : public TObject {
public:
  static constexpr platform::FourCharCode kLatticeType = platform::FourChar("latt");

  TLatticeObject();
  explicit TLatticeObject(const TLattice& lattice);
  TLatticeObject* Copy() const override;

  TLattice mLattice;
};

// The window's overlay of that type as a peak list or lattice; null when it holds none (or the
// object of that type is not one).
TPeakListObject* AsPeakList(TObject* object);
TLatticeObject* AsLattice(TObject* object);
