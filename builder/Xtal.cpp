#include "builder/Xtal.h"

#include <algorithm>

namespace qrvs::builder {

Xtal::Xtal(const Xtal& other)
    : a(other.a), b(other.b), c(other.c), alpha(other.alpha), beta(other.beta),
      gamma(other.gamma), spaceGroup(other.spaceGroup), numTypes(other.numTypes),
      defined(other.defined), nx(other.nx), ny(other.ny), nz(other.nz),
      cutAbovePlane(other.cutAbovePlane), cutBelowPlane(other.cutBelowPlane),
      showPlane(other.showPlane), planeH(other.planeH), planeK(other.planeK),
      planeL(other.planeL), numPlaneVertices(other.numPlaneVertices),
      planeVertices(other.planeVertices), planeMatrix(other.planeMatrix),
      planeIndex(other.planeIndex), bondList(other.bondList), minDistance(other.minDistance),
      drawBonds(other.drawBonds),
      recipLattice(other.recipLattice ? std::make_unique<TRecipLattice>(*other.recipLattice)
                                      : nullptr),
      atoms(other.atoms), basis(other.basis), shift(other.shift), transform(other.transform),
      symopText(other.symopText), symop(other.symop), originChoice2(other.originChoice2),
      hexagonalAxes(other.hexagonalAxes), reciprocalZone(other.reciprocalZone),
      typeList(other.typeList), file(other.file) {}

Xtal& Xtal::operator=(const Xtal& other) {
  if (this != &other) {
    Xtal copy(other);
    *this = std::move(copy);
  }
  return *this;
}

void CopyXtal(Xtal* destination, const Xtal* source) {
  if (destination == source) {
    destination->recipLattice.reset();
    return;
  }
  *destination = *source;
  destination->recipLattice.reset();
}

void RebuildTypeList(Xtal* crystal) {
  crystal->typeList.clear();
  for (const AtomRec& atom : crystal->basis) {
    const bool known = std::any_of(crystal->typeList.begin(), crystal->typeList.end(),
                                   [&atom](const AtomRec& t) { return t.type == atom.type; });
    if (!known) crystal->typeList.push_back(atom);
  }
  crystal->numTypes = static_cast<std::int16_t>(crystal->typeList.size());
}

}  // namespace qrvs::builder
