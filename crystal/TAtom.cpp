/*
 * Builds the default copper atom and points an atom to another element, leaving its radius and
 * colour alone.
 */
#include "crystal/TAtom.h"

#include "crystal/ElementData.h"

namespace {
constexpr int kCopper = 29;
}

TAtom::TAtom() : symbol(chemsymb[kCopper - 1]), radius(gCovRad[kCopper - 1]) {}

bool TAtom::SetElement(int Z) {
  const char* s = ElementSymbol(Z);
  if (!s) return false;
  symbol = s;
  atomicNumber = static_cast<std::int16_t>(Z);
  return true;
}
