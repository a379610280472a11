#pragma once
// The sampling of a specimen cell for a maximum spatial frequency: power-of-two sizes along a, b
// and c whose reciprocal grid reaches the frequency with room for the band limit. A size may
// stay at the power of two just below 4 s edge (within 10 percent) by lowering the frequency;
// the frequency is never raised.

// Edges in A, *gMax in 1/A (read and written). A frequency or an edge that is not a positive
// finite number is refused with a message; the sizes and the frequency are then left alone.
bool SetCalculationSize(float* gMax, long* sizeX, long* sizeY, long* sizeZ, double a, double b, double c);
