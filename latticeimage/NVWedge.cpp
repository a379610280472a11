/*
 * Fits a smooth thickness surface to the angles of the nodes in three user-drawn stripes, then
 * turns the angles of the nodes with a signal into concentration values. The model is angle = s ·
 * T(i, j) + offset, where T blends four planes in the node indices and s is 1 in stripes 0 and 1
 * and the gamma ratio at the reference in stripe 2. It is linear in its 13 coefficients, so Exec
 * solves it in one step through the normal equations. FindLimits must run before a weight is
 * computed, and GetCon needs the coefficients that Exec stores.
 */
#include "latticeimage/NVWedge.h"

#include "latticeimage/NVEllfit.h"
#include "latticeimage/NVSession.h"
#include "latticeimage/NVVector.h"
#include "latticeimage/NuvarReport.h"
#include "latticeimage/TNuvarCanvas.h"
#include "numeric/LevenbergMarquardt.h"
#include "numeric/NumericAllocation.h"
#include "platform/NumberText.h"

#include <cmath>
#include <limits>

namespace {

constexpr int kParameters = 13;

double Sigmoid(double z) { return 1.0 / (1.0 + std::exp(-z)); }

}  // namespace

void NVWedge::MouseClick(const int points[4][2]) {
  if (mStripeCount >= 3) return;
  NuvarReport("Stripe %i is", mStripeCount);
  for (int k = 0; k < 4; ++k) {
    NuvarReport(" (%i,%i)", points[k][0], points[k][1]);
    mStripe[static_cast<std::size_t>(mStripeCount)][static_cast<std::size_t>(k)] = {points[k][0], points[k][1]};
  }
  NuvarReport("\n");
  ++mStripeCount;
}

bool NVWedge::HasSignal(int i, int j) const {
  NVEllfit* ellfit = mSession->Ellfit();
  // An angle or error of exactly 0 counts as no measurement. Without an ellfit object no node has
  // a signal.
  return ellfit && mSession->Grid().IsValid(i, j) && ellfit->GetAngle(i, j) != 0 && ellfit->GetAngleErr(i, j) != 0;
}

bool NVWedge::InStripe(int k, int i, int j) const {
  if (k >= mStripeCount) return false;
  NVGrid& grid = mSession->Grid();
  return InsideQuadrilateral(mStripe[static_cast<std::size_t>(k)], static_cast<int>(grid.GetDataX(i, j)),
                             static_cast<int>(grid.GetDataY(i, j)));
}

void NVWedge::FindLimits() {
  mIMin = 150;
  mIMax = -1;
  mJMin = -1;
  mJMax = -1;
  for (int j = 0; j < kGridSize; ++j)
    for (int i = 0; i < kGridSize; ++i) {
      if (!HasSignal(i, j)) continue;
      mIMin = std::min(mIMin, i);
      mIMax = std::max(mIMax, i);
      // Rows are scanned in ascending j, so the first hit is the minimum and the last one the
      // maximum.
      if (mJMin < 0) mJMin = j;
      mJMax = j;
    }
}

// Weight of plane d (1 to 4), each plane dominating near one corner of the index range: d = 1 at
// low i and low j, 2 at high i, 3 at high j, 4 at both high. The four weights add up to 1, and in
// the middle of the range each is 0.25.
double NVWedge::Fweigh(int i, int j, int d) const {
  const double w1 = Sigmoid((mIMax - i) / 5.0) * Sigmoid((mJMax - j) / 5.0);
  const double w2 = Sigmoid((i - mIMin) / 5.0) * Sigmoid((mJMax - j) / 5.0);
  const double w3 = Sigmoid((mIMax - i) / 5.0) * Sigmoid((j - mJMin) / 5.0);
  const double w4 = Sigmoid((i - mIMin) / 5.0) * Sigmoid((j - mJMin) / 5.0);
  const double w[4] = {w1, w2, w3, w4};
  return w[d - 1] / (w1 + w2 + w3 + w4);
}

double NVWedge::Bfunc(int k, double s, int i, int j) const {
  if (k == kParameters) return 1.0;
  // Three basis functions belong to each plane, in the order i, j, constant. For k = 8, d is 7 / 3
  // + 1 = 3 and k % 3 is 2, so the result is s · w3 · j. Exec unpacks the solution in the same
  // order.
  const int d = (k - 1) / 3 + 1;
  const double w = Fweigh(i, j, d);
  switch (k % 3) {
    case 1: return s * w * i;
    case 2: return s * w * j;
    default: return s * w;
  }
}

// The fitted surface at s = 1 and without the offset; its blending must stay the same as in Bfunc,
// or the coefficients lose their meaning.
double NVWedge::Thickness(int i, int j) const {
  double t = 0;
  for (int d = 1; d <= 4; ++d)
    t += Fweigh(i, j, d) * (mCoefI[static_cast<std::size_t>(d - 1)] * i + mCoefJ[static_cast<std::size_t>(d - 1)] * j +
                            mCoefC[static_cast<std::size_t>(d - 1)]);
  return t;
}

void NVWedge::MarkStripes() {
  TNuvarCanvas& canvas = mSession->Canvas();
  for (int j = 0; j < kGridSize; ++j)
    for (int i = 0; i < kGridSize; ++i) {
      if (!HasSignal(i, j)) continue;
      if (InStripe(0, i, j)) canvas.ColorCell(i, j, 0, 1, 1.0);
      if (InStripe(1, i, j)) canvas.ColorCell(i, j, 0, 1, 1.0);
      if (InStripe(2, i, j)) canvas.ColorCell(i, j, 0, 1, 0.5);
    }
}

bool NVWedge::Exec() {
  NVEllfit* ellfit = mSession->Ellfit();
  if (!ellfit) {
    NuvarReport("No angle table\n");
    return false;
  }
  if (mStripeCount != 3) {
    NuvarReport("Define three stripes first\n");
    return false;
  }
  MarkStripes();
  FindLimits();
  const double gammaRef = 1 + kP1 * kReference + kP2 * kReference * kReference;
  NuvarReport("Corresponding gamma ratio: %lf\n", gammaRef);
  double** m = numeric::dmatrix(1, kParameters, 1, kParameters);
  double** b = numeric::dmatrix(1, kParameters, 1, 1);
  if (!m || !b) {
    numeric::free_dmatrix(m, 1, kParameters, 1, kParameters);
    numeric::free_dmatrix(b, 1, kParameters, 1, 1);
    return false;
  }
  for (int r = 1; r <= kParameters; ++r) {
    b[r][1] = 0;
    for (int c = 1; c <= kParameters; ++c) m[r][c] = 0;
  }
  int fitted = 0;
  for (int j = 0; j < kGridSize; ++j)
    for (int i = 0; i < kGridSize; ++i) {
      if (!HasSignal(i, j)) continue;
      const bool s0 = InStripe(0, i, j), s1 = InStripe(1, i, j), s2 = InStripe(2, i, j);
      if (!s0 && !s1 && !s2) continue;
      // A node in stripe 2 that also lies in stripe 0 or 1 is fitted with s = 1.
      const double s = (s0 || s1) ? 1.0 : gammaRef;
      const double a = ellfit->GetAngle(i, j);
      double basis[kParameters + 1];
      for (int k = 1; k <= kParameters; ++k) basis[k] = Bfunc(k, s, i, j);
      for (int k = 1; k <= kParameters; ++k) {
        // Only the upper triangle is summed, since the matrix is symmetric; it is mirrored before
        // the solver runs.
        for (int l = k; l <= kParameters; ++l) m[k][l] += basis[k] * basis[l];
        b[k][1] += basis[k] * a;
      }
      ++fitted;
    }
  TOutputFile matrix = mSession->CreateOutput("matrix.dat");
  const auto writeBlock = [&](bool end) {
    if (!matrix) return;
    for (int r = 1; r <= kParameters; ++r) {
      for (int c = 1; c <= kParameters; ++c) platform::PrintToFile(matrix.get(), "%lf ", m[c][r]);
      std::fputs("\n", matrix.get());
    }
    for (int r = 1; r <= kParameters; ++r) platform::PrintToFile(matrix.get(), "%lf ", b[r][1]);
    if (end) std::fputs("\n", matrix.get());
  };
  // The file gets the system twice, before and after mirroring. Both blocks must be written before
  // gaussj, which overwrites m and b.
  writeBlock(true);
  for (int k = 1; k <= kParameters; ++k)
    for (int l = k + 1; l <= kParameters; ++l) m[l][k] = m[k][l];
  writeBlock(false);
  matrix.reset();
  NuvarReport("inverting %ix%i matrix\n", kParameters, kParameters);
  // gaussj reports a singular matrix through this global, so an old value has to be cleared first.
  NR_ERROR = 0;
  if (fitted > 0) gaussj(m, kParameters, b, 1);
  const bool singular = fitted == 0 || NR_ERROR != 0;
  // The coefficients are replaced only after a successful solution, and they are copied out before
  // b is freed.
  if (!singular) {
    for (int d = 1; d <= 4; ++d) {
      mCoefI[static_cast<std::size_t>(d - 1)] = b[3 * d - 2][1];
      mCoefJ[static_cast<std::size_t>(d - 1)] = b[3 * d - 1][1];
      mCoefC[static_cast<std::size_t>(d - 1)] = b[3 * d][1];
    }
    mOffset = b[kParameters][1];
  }
  numeric::free_dmatrix(m, 1, kParameters, 1, kParameters);
  numeric::free_dmatrix(b, 1, kParameters, 1, 1);
  NR_ERROR = 0;
  if (singular) {
    NuvarReport("The stripes do not determine the thickness model (singular normal equations): no concentrations\n");
    return false;
  }
  GetCon();
  return true;
}

// A node whose quotient has no real concentration (δ/T below 1 − p1²/(4 p2), or T = 0) gets no
// value: it is counted in the log, left out of "conc.dat" and not painted.
void NVWedge::GetCon() {
  TOutputFile conc = mSession->CreateOutput("conc.dat");
  double lo = 100.0, hi = -100.0;
  int missing = 0;
  NVEllfit* ellfit = mSession->Ellfit();
  // Not-a-number marks a node without a value, so results of an earlier run cannot show through.
  std::fill(mConcentration.begin(), mConcentration.end(), std::numeric_limits<double>::quiet_NaN());
  for (int j = 0; j < kGridSize; ++j) {
    for (int i = 0; i < kGridSize; ++i) {
      if (!HasSignal(i, j)) continue;
      const double delta = ellfit->GetAngle(i, j) - mOffset;
      const double t = Thickness(i, j);
      // Discriminant of p2 c² + p1 c + 1 - δ/T = 0, which is the gamma ratio 1 + p1 c + p2 c² set
      // equal to δ/T. A zero t makes it infinite or not a number; the test below is written as
      // !(q2 >= 0) so that it also catches the latter.
      const double q2 = kP1 * kP1 + 4 * kP2 * (delta / t - 1);
      if (t == 0 || !(q2 >= 0)) {
        ++missing;
        continue;
      }
      const double c = (std::sqrt(q2) - kP1) / (2 * kP2);
      // Maps the concentration linearly: c = 0 gives 1, half the reference gives 0 and the full
      // reference gives -1.
      const double v = 1 - 2 * c / kReference;
      mConcentration[static_cast<std::size_t>(i) * kGridSize + static_cast<std::size_t>(j)] = v;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
      if (conc) platform::PrintToFile(conc.get(), "%lf ", v);
    }
    // One line per row j. Nodes left out leave no placeholder, so a value's place in the line does
    // not tell its i.
    if (conc) std::fputs("\n", conc.get());
  }
  conc.reset();
  if (missing > 0) NuvarReport("%i nodes have no real concentration: left out\n", missing);
  TNuvarCanvas& canvas = mSession->Canvas();
  // Painting needs the final lo and hi, hence a second pass over the grid.
  for (int j = 0; j < kGridSize; ++j)
    for (int i = 0; i < kGridSize; ++i) {
      const double v = Concentration(i, j);
      if (HasSignal(i, j) && std::isfinite(v) && v != -1.0) canvas.ColorCell(i, j, lo, hi, v);
    }
}
