#pragma once
// Slices of a three-dimensional potential made by averaging the planes of its volume, for a
// slicing coarser than the volume's sampling along the beam.

#include <vector>

class TArray;
class TArray3D;

// The number of averaged slices for `distinct` slice potentials: the nearest power of two.
int AveragedSliceCount(int distinct);

// Slice j of `count` is the trapezoidal mean of planes j·m, …, j·m + m of the complex volume,
// m = nz / count, the first and last weighted 1/2, plane nz being plane 0 (the volume repeats
// along the beam). The volume is not changed. False with a message when the volume has fewer
// planes than slices (m = 0) or count is not positive.
bool AverageVolumeSlices(const TArray3D& volume, int count, std::vector<TArray>& slices);
