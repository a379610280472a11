/*
 * Settles the size along a first, sizes b with the frequency that leaves, then c with the
 * frequency left after b.
 */
#include "specimen/CalculationSize.h"

#include <algorithm>
#include <cmath>

#include "app/UserMessages.h"
#include "numeric/Rounding.h"

namespace {

float Log2OfSize(double x) { return static_cast<float>(std::log(x) / std::log(2.0)); }

// The cap at 30 keeps the shift within a 32-bit long.
long PowerOfTwo(long exponent) { return exponent <= 0 ? 1 : 1L << std::min(exponent, 30L); }

}  // namespace

bool SetCalculationSize(float* gMax, long* sizeX, long* sizeY, long* sizeZ, double a, double b, double c) {
  const double s = *gMax;
  auto usable = [](double v) { return v > 0 && std::isfinite(v); };
  if (!usable(s)) return PutMessage("Improper Value for the maximum spatial frequency: it must be above 0."), false;
  if (!usable(a) || !usable(b) || !usable(c))
    return PutMessage("Improper cell for the calculation size: an edge of the specimen cell is zero."), false;
  const float fourSA = static_cast<float>(4 * s * a);
  long na = PowerOfTwo(long(std::trunc(Log2OfSize(fourSA))));
  long nb = PowerOfTwo(long(std::trunc(Log2OfSize(static_cast<float>(4 * s * b)))));
  double sa = s;
  // For a = 5, s = 1.7 gives 34, 6 percent above 32: 32 stays and s drops to 1.6. s = 2 gives 40,
  // 25 percent above, so the size becomes 64.
  if ((fourSA - na) / double(na) > 0.1) {
    na *= 2;
  } else {
    sa = na / (4 * a);
    // The lowered frequency can bring 4 s b under the power of two found before.
    nb = PowerOfTwo(long(std::trunc(Log2OfSize(static_cast<float>(4 * sa * b)))));
  }
  const float gb = static_cast<float>(4 * sa * b);
  double sPrime = sa;
  if ((gb - nb) / double(nb) > 0.1)
    nb *= 2;
  else
    sPrime = std::min(sa, nb / (4 * b));
  const long nc = PowerOfTwo(numeric::near(Log2OfSize(static_cast<float>(4 * sPrime * c))));
  *sizeX = na, *sizeY = nb, *sizeZ = nc;
  *gMax = static_cast<float>(sPrime);
  return true;
}
