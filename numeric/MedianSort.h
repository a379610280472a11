#pragma once
// Heapsort and the median of doubles in the 1-based form of the lattice-image analysis
// (W. H. Press et al., Numerical Recipes in C, 1st ed. (Cambridge, 1988), §8.3 and §13.2):
// ra[1..n] is the array.

namespace numeric {

// Sorts ra[1..n] ascending by heapsort; n below 2 leaves it unchanged.
void heapsort(int n, double ra[]);

// Sorts x[1..n] ascending and returns the median: the middle element for odd n, the mean of the
// two middle ones for even n. One value is its own median; n below 1 gives not-a-number.
double mdian1(double x[], int n);

}  // namespace numeric
