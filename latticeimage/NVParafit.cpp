/*
 * Smooths the lattice grid by fitting parabolas through its lines of nodes and putting new nodes
 * where the parabolas cross. Exec picks one of two modes from the old nodes, GetParam fits the two
 * families into mParabolaX and mParabolaY, and FindGrid empties the grid and writes the crossings
 * into it. In center mode Corners then extends the lines outward. The order is binding: the fits
 * and the mode test read nodes that FindGrid erases, and Corners measures its spacing on the nodes
 * FindGrid wrote.
 */
#include "latticeimage/NVParafit.h"

#include "latticeimage/NVGrid.h"
#include "latticeimage/NVSession.h"
#include "latticeimage/NuvarReport.h"
#include "latticeimage/TNuvarCanvas.h"
#include "numeric/LevenbergMarquardt.h"
#include "numeric/MedianSort.h"
#include "numeric/NumericAllocation.h"
#include "numeric/RootFinding.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// The third coefficient is stored divided by this factor, which brings it nearer in size to the
// others during the fit. A stored −0.1 means −0.000001 · t², or −1 pixel at t = 1000. Code that
// uses a[2] directly must apply the factor.
constexpr double kCurvatureScale = 1e-5;

double Evaluate(const NVParafit::TCoefficients& a, double t) { return a[0] + a[1] * t + a[2] * kCurvatureScale * t * t; }

// The abscissa t at which the parabola c0 + c1 s + c2' s² reaches v, the root
// (−c1 − √(c1² − 4 c2' (c0 − v))) / (2 c2'), or the straight line's when c2' is 0; nothing when
// there is no real solution.
std::optional<double> Inverse(const NVParafit::TCoefficients& c, double v) {
  const double c2 = c[2] * kCurvatureScale;
  if (c2 == 0) {
    if (c[1] == 0) return std::nullopt;
    return (v - c[0]) / c[1];
  }
  // On the root taken here the slope c1 + 2 · c2 · t equals −√disc; FindGrid's derivative of the
  // inverse relies on that choice.
  const double disc = c[1] * c[1] - 4 * c2 * (c[0] - v);
  if (!(disc >= 0)) return std::nullopt;
  return (-c[1] - std::sqrt(disc)) / (2 * c2);
}

}  // namespace

void NVParafit::Exec(int step) {
  NVGrid& grid = mSession->Grid();
  // Compares the x of two nodes two steps apart along j, each cut to whole pixels: 300.9 and 289.2
  // give 300 − 289 = 11, which selects center mode, while a difference of 10 does not.
  const bool centerMode = std::abs(static_cast<int>(grid.GetDataX(75, 75)) - static_cast<int>(grid.GetDataX(75, 77))) > 10;
  NuvarReport(centerMode ? "Center Mode\n" : "Normal Mode\n");
  mParabolaX.clear();
  mParabolaY.clear();
  // A step of 0 or less would keep the line loop in GetParam from advancing.
  GetParam(std::max(1, step));
  FindGrid(centerMode);
  if (centerMode) Corners();
}

void NVParafit::GetParam(int step) {
  NVGrid& grid = mSession->Grid();
  const int minPoints = mSession->Param().parabolaMinPoints;
  // With rows true, j is fixed and y is fitted as a function of x; otherwise i is fixed and x is
  // fitted as a function of y. Both families thus stay single-valued for their own direction.
  const auto fitLines = [&](bool rows) {
    TCoefficients a = {25.0, 0.0, -0.1};
    for (int line = 0; line < kGridSize; line += step) {
      std::vector<double> xs, ys;
      for (int k = 0; k < kGridSize; ++k) {
        const int i = rows ? k : line, j = rows ? line : k;
        if (grid.GetDataX(i, j) == 0) continue;
        xs.push_back(rows ? grid.GetDataX(i, j) : grid.GetDataY(i, j));
        ys.push_back(rows ? grid.GetDataY(i, j) : grid.GetDataX(i, j));
      }
      const int n = static_cast<int>(xs.size());
      // Three coefficients need at least three points, however low the parameter is set.
      if (n < minPoints || n < 3) continue;
      // The last successful fit is the starting guess for the next line; working on a copy keeps a
      // failed fit from spoiling it.
      TCoefficients trial = a;
      if (!FitPara(trial, xs, ys)) {
        NuvarReport("parabola fit of line %i failed: left out\n", line);
        continue;
      }
      a = trial;
      std::vector<TCoefficients>& family = rows ? mParabolaX : mParabolaY;
      NuvarReport(rows ? "parabola-x: #%2i y=%3i #point=%i:  " : "parabola-y: #%2i x=%3i #point=%i:  ",
                  static_cast<int>(family.size()), line, n);
      for (int k = 0; k < 3; ++k) NuvarReport("a[%i]=%12f  ", k + 1, a[static_cast<std::size_t>(k)]);
      NuvarReport("\n");
      // Skipped lines leave no gap, so an index into the family counts fitted parabolas and is not
      // the grid line number.
      family.push_back(a);
    }
  };
  fitLines(true);
  fitLines(false);
  NuvarReport("\n");
}

bool NVParafit::FitPara(TCoefficients& coefficients, const std::vector<double>& x, const std::vector<double>& y) const {
  const int n = static_cast<int>(x.size());
  // The fitting routine counts from 1, so element 0 of these arrays is padding. The equal sigma of
  // 0.1 weights all points alike and makes chisq 100 times the sum of squared residuals.
  std::vector<double> xs(static_cast<std::size_t>(n) + 1), ys(static_cast<std::size_t>(n) + 1), sig(static_cast<std::size_t>(n) + 1, 0.1);
  for (int i = 1; i <= n; ++i) {
    xs[static_cast<std::size_t>(i)] = x[static_cast<std::size_t>(i - 1)];
    ys[static_cast<std::size_t>(i)] = y[static_cast<std::size_t>(i - 1)];
  }
  double a[4] = {0, coefficients[0], coefficients[1], coefficients[2]};
  int lista[4] = {0, 1, 2, 3};
  double** covar = numeric::dmatrix(1, 3, 1, 3);
  double** alpha = numeric::dmatrix(1, 3, 1, 3);
  const TFitModel parabel = [](double t, double p[], double* value, double dyda[], int) {
    *value = p[1] + p[2] * t + p[3] * kCurvatureScale * t * t;
    dyda[1] = 1;
    dyda[2] = t;
    dyda[3] = kCurvatureScale * t * t;
  };
  bool failed = !covar || !alpha;
  if (!failed) {
    // A negative alamda tells mrqmin to initialise itself on the first call; the call with 0 after
    // the loop is its closing one.
    double alamda = -1, chisq = 0, previous = 0;
    int small = 0;
    for (int step = 0; step < 500 && small < 2; ++step) {
      mrqmin(xs.data(), ys.data(), sig.data(), n, a, 3, lista, 3, covar, alpha, &chisq, parabel, &alamda);
      if (NR_ERROR) {
        failed = true;
        break;
      }
      if (step > 0 && chisq > previous) small = 0;
      // Two changes below 0.01 end the loop. A rise in chisq restarts the count, but a larger drop
      // between two small changes does not.
      if (step > 0 && std::fabs(chisq - previous) < 0.01) ++small;
      previous = chisq;
    }
    alamda = 0;
    mrqmin(xs.data(), ys.data(), sig.data(), n, a, 3, lista, 3, covar, alpha, &chisq, parabel, &alamda);
  }
  numeric::free_dmatrix(covar, 1, 3, 1, 3);
  numeric::free_dmatrix(alpha, 1, 3, 1, 3);
  // The caller's coefficients are written only after a finite result, so on failure they keep
  // their values.
  if (failed || !std::isfinite(a[1]) || !std::isfinite(a[2]) || !std::isfinite(a[3])) return false;
  coefficients = {a[1], a[2], a[3]};
  return true;
}

void NVParafit::FindGrid(bool centerMode) {
  NuvarReport("New Parabola GRID\n");
  NVGrid& grid = mSession->Grid();
  grid.Clear();
  TNuvarCanvas& canvas = mSession->Canvas();
  canvas.SetColor(1, 1, 0);
  const NVImage& image = mSession->WorkImage();
  const double w = image.GetSizeX(), h = image.GetSizeY();
  const int offset = mSession->Param().parabolaMinPoints;
  const double border = mSession->Param().extremumRadius;
  for (int cx = 0; cx < CountX(); ++cx)
    for (int cy = 0; cy < CountY(); ++cy) {
      const TCoefficients& row = mParabolaX[static_cast<std::size_t>(cx)];
      const TCoefficients& column = mParabolaY[static_cast<std::size_t>(cy)];
      double x = 0, y = 0;
      if (!centerMode) {
        // Alternates between the two curves, starting from the column's x at y = 0. For y = 50 +
        // 0.1x and x = 20 + 0.1y it goes from (20, 52) to (25.2, 52.52) and (25.252, 52.5252), and
        // settles on the third pass. After 100 passes the last point is used even if unsettled.
        x = column[0];
        y = Evaluate(row, x);
        for (int it = 0; it < 100; ++it) {
          const double x1 = Evaluate(column, y), y1 = Evaluate(row, x1);
          const bool settled = std::fabs(x1 - x) < 0.001 && std::fabs(y1 - y) < 0.001;
          x = x1;
          y = y1;
          if (settled) break;
        }
      } else {
        // The difference at x = t between the column's y, found by inverting its parabola, and the
        // row's y; it is zero at the crossing. The derivative divides by √disc, hence the strict
        // disc > 0.
        const auto crossing = [&](double t, double* f, double* df) {
          const double c2 = column[2] * kCurvatureScale;
          const double disc = column[1] * column[1] - 4 * c2 * (column[0] - t);
          const std::optional<double> yc = Inverse(column, t);
          if (!yc || c2 == 0 || !(disc > 0)) {
            *f = *df = std::nan("");
            return;
          }
          *f = *yc - Evaluate(row, t);
          *df = -1 / std::sqrt(disc) - row[1] - 2 * row[2] * kCurvatureScale * t;
        };
        // The search interval is the range of x the column covers between y = 0 and y = h. The two
        // ends are not enough if the parabola turns inside the image: 100 − 0.2y + 0.001y² with h
        // = 200 is 100 at both ends but 90 at its vertex, y = 100.
        double lo = std::min(Evaluate(column, 0), Evaluate(column, h)), hi = std::max(Evaluate(column, 0), Evaluate(column, h));
        const double c2 = column[2] * kCurvatureScale;
        if (c2 != 0) {
          const double vertex = -column[1] / (2 * c2);
          if (vertex > 0 && vertex < h) {
            lo = std::min(lo, Evaluate(column, vertex));
            hi = std::max(hi, Evaluate(column, vertex));
          }
        }
        const std::optional<double> root = numeric::rtsafe(crossing, lo, hi, 0.001);
        if (!root) continue;
        x = static_cast<float>(*root);
        y = Evaluate(row, x);
      }
      // Written negated so that a NaN coordinate is dropped as well as a point in the border
      // strip.
      if (!(x > border && x < w - border && y > border && y < h - border)) continue;
      // Parabola numbers become grid indices shifted by parabolaMinPoints, and the families swap
      // places: with an offset of 10, cx = 3 and cy = 2 give node (12, 13).
      const int i = offset + cy, j = offset + cx;
      if (i >= kGridSize || j >= kGridSize) continue;
      grid.GetDataX(i, j) = x;
      grid.GetDataY(i, j) = y;
      canvas.DrawPoint(static_cast<int>(x), static_cast<int>(y));
    }
  canvas.Flush();
}

// Lines whose parabola was not fitted (index outside the tables) are skipped, and so are
// positions where the parabola has no real point.
void NVParafit::Corners() {
  NuvarReport("ParaCorners\n");
  NVGrid& grid = mSession->Grid();
  TNuvarCanvas& canvas = mSession->Canvas();
  canvas.SetColor(0, 1, 0);
  const int offset = mSession->Param().parabolaMinPoints;
  // Filled from index 1 for mdian1; a line of 150 nodes has at most 149 gaps.
  std::vector<double> diffs(kGridSize + 1);
  // The second pass also sees the nodes the first one added, so they count in its gaps and
  // medians.
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) NuvarReport("C and B.\n");
    for (int line = 0; line < kGridSize; ++line) {
      // Returns references into the grid, so assigning through them in fill changes the node
      // itself.
      const auto node = [&](int k) -> std::pair<double&, double&> {
        return pass == 0 ? std::pair<double&, double&>(grid.GetDataX(k, line), grid.GetDataY(k, line))
                         : std::pair<double&, double&>(grid.GetDataX(line, k), grid.GetDataY(line, k));
      };
      int n = 0, k0 = -1, k1 = -1;
      for (int k = 0; k < kGridSize - 1; ++k) {
        // A gap counts only between two filled neighbours. k0 becomes the first node of the first
        // such pair and k1 the first node of the last, so node k1 + 1 is already filled.
        if (node(k).first == 0 || node(k + 1).first == 0) continue;
        diffs[static_cast<std::size_t>(++n)] = node(k + 1).first - node(k).first;
        if (k0 < 0) k0 = k;
        k1 = k;
      }
      if (pass == 0 ? n <= 5 : n < 2) continue;
      const int index = line - offset;
      const std::vector<TCoefficients>& family = pass == 0 ? mParabolaY : mParabolaX;
      if (index < 0 || index >= static_cast<int>(family.size())) continue;
      const TCoefficients& c = family[static_cast<std::size_t>(index)];
      if (pass == 1) NuvarReport("c=%i\n", n);
      const double x0 = node(k0).first;
      // The median keeps a single odd gap from shifting the spacing. Nodes at x = 100, 120, 141,
      // 161 have gaps 20, 21, 20, so m = 20 and the node before the first is expected at 80.
      const double m = numeric::mdian1(diffs.data(), n);
      NuvarReport("median: %i median=%f  first=%f  last=%f\n", line, m, x0, node(k1).first);
      const auto fill = [&](int k, const char* label) {
        auto [x, y] = node(k);
        // A node that is already filled stays as it is and the walk goes on past it.
        if (x != 0) return true;
        const double nx = x0 + (k - k0) * m;
        std::optional<double> ny;
        if (pass == 0)
          ny = Inverse(c, nx);
        else
          ny = Evaluate(c, nx);
        if (!ny) return false;
        x = nx;
        y = *ny;
        const int i = pass == 0 ? k : line, j = pass == 0 ? line : k;
        // The position is written before the check, so a refusal must put back (0, 0), the mark of
        // an empty node.
        if (!grid.IsValid(i, j)) {
          x = y = 0;
          return false;
        }
        NuvarReport(label, x, y);
        canvas.DrawPoint(static_cast<int>(x), static_cast<int>(y));
        return true;
      };
      // Walks outward from the first pair, then from the last; the first position that cannot be
      // filled ends that side only.
      for (int k = k0 - 1; k >= 1; --k)
        if (!fill(k, pass == 0 ? "new A: %f %f\n" : "new C: %f %f\n")) break;
      for (int k = k1 + 1; k < kGridSize; ++k)
        if (!fill(k, pass == 0 ? "new D: %f %f\n" : "new B: %f %f\n")) break;
    }
  }
  canvas.Flush();
}
