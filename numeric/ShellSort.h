#pragma once
// Ascending in-place sort of floats by Shell's diminishing-increment method (D. L. Shell, Commun.
// ACM 2 (1959) 30), gaps count/2, count/4, … 1. It allocates nothing, and a not-a-number never
// compares greater, so it stays where the passes leave it instead of breaking the sort. The order
// of equal values is not kept.

namespace numeric {

void sort(float* values, long count);

}  // namespace numeric
