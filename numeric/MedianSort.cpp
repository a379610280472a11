/*
 * Heapsorts 1-based arrays in place and reads the median from the middle of the sorted result.
 */
#include "numeric/MedianSort.h"

#include <limits>

namespace numeric {

void heapsort(int n, double ra[]) {
  if (n < 2) return;
  int l = (n >> 1) + 1;
  int ir = n;
  for (;;) {
    double rra;
    // While l > 1 the heap is still being built from the last parent down; afterwards each pass
    // moves the maximum to ra[ir] and re-sifts the displaced value.
    if (l > 1) {
      rra = ra[--l];
    } else {
      rra = ra[ir];
      ra[ir] = ra[1];
      if (--ir == 1) {
        ra[1] = rra;
        return;
      }
    }
    int i = l;
    int j = l << 1;
    while (j <= ir) {
      if (j < ir && ra[j] < ra[j + 1]) ++j;
      if (rra < ra[j]) {
        ra[i] = ra[j];
        i = j;
        j += i;
      } else {
        j = ir + 1;
      }
    }
    ra[i] = rra;
  }
}

double mdian1(double x[], int n) {
  if (n < 1) return std::numeric_limits<double>::quiet_NaN();
  heapsort(n, x);
  const int n2 = n / 2;
  if (n % 2 == 1) return x[n2 + 1];
  return 0.5 * (x[n2] + x[n2 + 1]);
}

}  // namespace numeric
