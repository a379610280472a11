#pragma once
// Images made from an analysed diffraction pattern: the ideal pattern of symmetrised reflections
// (the average spot shape placed at every lattice point, weighted by its reflection's amplitude)
// and the square cut of the image about the lattice origin.

#include <optional>

#include "numeric/TArray.h"

class TLattice;
class TDiffractionPeaks;

// A width × height real image with the spot shape, less its own minimum, added at each lattice
// point (h, k) of the reflection array's range (−N/2 + 1 … N/2 − 2) weighted by the amplitude
// there; the origin is the lattice's, or the image centre when centreOrigin. A shape whose
// corner would fall on or beyond an edge is left out.
TArray SymmetrizedPattern(long width, long height, const TLattice& lattice, const TDiffractionPeaks& reflections,
                          const TArray& shape, bool centreOrigin);

// The side of the square cut about the lattice origin: 2·s − 2, s the nearest integer origin's
// distance to the nearest edge. Nothing (said) when the origin lies so near an edge, or outside,
// that no image remains.
std::optional<long> CenteredImageSide(float ox, float oy, long width, long height);
