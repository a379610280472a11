#pragma once
// The parabola grid fit: a parabola through every grid row (y over x) and every grid column
// (x over y), the grid rebuilt from their crossings, and in "Center Mode" the ends of each line
// filled by stepping outwards with its median node spacing. The third coefficient is stored
// scaled: the curvature is a3 · 1e-5.

#include <array>
#include <vector>

class NVSession;

class NVParafit {
public:
  using TCoefficients = std::array<double, 3>;

  explicit NVParafit(NVSession& session) : mSession(&session) {}

  // Fits every line (step 1) or every second line (step 2) and rebuilds the grid.
  void Exec(int step);
  void GetParam(int step);
  // Levenberg-Marquardt fit of a1 + a2 x + a3 1e-5 x² to the points; false when the fit failed.
  bool FitPara(TCoefficients& a, const std::vector<double>& x, const std::vector<double>& y) const;
  void FindGrid(bool centerMode);
  void Corners();

  int CountX() const { return static_cast<int>(mParabolaX.size()); }
  int CountY() const { return static_cast<int>(mParabolaY.size()); }
  const TCoefficients& ParabolaX(int k) const { return mParabolaX[static_cast<std::size_t>(k)]; }

private:
  NVSession* mSession;
  // At most one parabola per grid line (150 of each family).
  std::vector<TCoefficients> mParabolaX;
  std::vector<TCoefficients> mParabolaY;
};
