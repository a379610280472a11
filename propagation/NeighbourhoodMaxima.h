#pragma once
// The suppression of the line search and of the maxima analysis: in scan order z (outer), y, x,
// every voxel still above 0 looks at its neighbourhood (the box ±hx, ±hy, ±hz clipped to the
// volume, the voxels whose distance (dx·sx)² + (dy·sy)² + (dz·sz)² lies strictly below r2), finds
// its largest value (x' outer, then y', then z'; the first of equal values wins) and sets every
// other voxel of it to 0, the visited one included when it is not the largest.

#include <vector>

void KeepNeighbourhoodMaxima(std::vector<float>& values, long nx, long ny, long nz, long hx, long hy, long hz,
                             float sx, float sy, float sz, float r2);
