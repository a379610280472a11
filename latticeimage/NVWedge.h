#pragma once
// The concentration analysis across a wedge: the per-node angle signal of NVEllfit is fitted
// inside three vertical stripes (0 and 1 of concentration 0, 2 of the reference concentration
// 0.3) by s · T(i, j) + offset, T a blend of four linear thickness functions; every node's
// quotient (angle − offset)/T then gives its concentration through γ(c) = 1 + p1 c + p2 c².

#include <array>
#include <vector>

#include "latticeimage/NVGrid.h"

class NVSession;

class NVWedge {
public:
  static constexpr double kP1 = 0.919;
  static constexpr double kP2 = 0.47;
  static constexpr double kReference = 0.3;

  explicit NVWedge(NVSession& session) : mSession(&session) {}

  void MouseClick(const int points[4][2]);
  // False (logged) when there is no angle table, fewer than three stripes, or the normal
  // equations are singular.
  bool Exec();
  void MarkStripes();
  void FindLimits();
  double Fweigh(int i, int j, int d) const;
  double Bfunc(int k, double s, int i, int j) const;
  void GetCon();

  int StripeCount() const { return mStripeCount; }
  bool HasSignal(int i, int j) const;
  bool InStripe(int k, int i, int j) const;
  // The node's value 1 − 2c/0.3 (1 at c = 0, −1 at c = 0.3); NaN when it has none.
  double Concentration(int i, int j) const { return mConcentration[static_cast<std::size_t>(i) * kGridSize + static_cast<std::size_t>(j)]; }
  double Offset() const { return mOffset; }
  // T(i, j) with the fitted coefficients.
  double Thickness(int i, int j) const;
  void SetLimits(int iMin, int iMax, int jMin, int jMax) {
    mIMin = iMin;
    mIMax = iMax;
    mJMin = jMin;
    mJMax = jMax;
  }

private:
  NVSession* mSession;
  std::array<std::array<std::array<int, 2>, 4>, 3> mStripe{};
  int mStripeCount = 0;
  std::array<double, 4> mCoefI{}, mCoefJ{}, mCoefC{};
  double mOffset = 0;
  std::vector<double> mConcentration = std::vector<double>(kGridSize * kGridSize, 0.0);
  int mIMin = 150, mIMax = -1, mJMin = -1, mJMax = -1;
};
