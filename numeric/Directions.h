#pragma once
// Reduction of crystal directions to small indices.

struct TVector;

// Divides all four components by their smallest non-zero magnitude (at most 10000) when every
// magnitude is an exact multiple of it; otherwise leaves the vector alone. The test is exact: no
// tolerance, so (2.0001, 4, 0, 0) stays.
void ReduceVector(TVector& v);
enum class ZoneRounding {
  kScaled,       // the components are scaled, not rounded
  kWholeIndices  // components below 0.001 in magnitude become 0 first, and the scaled ones are
                 // rounded to whole numbers, halves away from zero
};
// Rescales x, y, z (w untouched) so that they lie within 0.1 of small integers where a factor up
// to 20 allows it: (1, 1.5, 0) becomes (2, 3, 0). The one search for the zone nearest a direction,
// for the image and diffraction windows and for PrismolithX's view.
void SetNearestZone(TVector& v, ZoneRounding rounding = ZoneRounding::kScaled);
