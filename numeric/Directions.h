#pragma once
// Reduction of crystal directions to small indices.

struct TVector;

// Divides all four components by their smallest non-zero magnitude (at most 10000) when every
// magnitude is an exact multiple of it; otherwise leaves the vector alone. The test is exact: no
// tolerance, so (2.0001, 4, 0, 0) stays.
void ReduceVector(TVector& v);
// Rescales x, y, z (w untouched) so that they lie within 0.1 of small integers where a factor up
// to 20 allows it: (1, 1.5, 0) becomes (2, 3, 0). The components are scaled, not rounded.
void SetNearestZone(TVector& v);
