#pragma once
// The strain map of the grid: one length per complete cell (first corner node (i, j)), the
// median of every grid column j as a strain profile, and the mean and variance of every grid
// row i. Cells without a value hold −1.

#include <array>
#include <string>
#include <vector>

#include "latticeimage/NVGrid.h"

class NVSession;

// The strain map's colours span this strain either side of the median cell.
inline constexpr double kStrainScale = 0.05;
// The hue (as a fraction of the circle) of the scale's upper end: blue.
inline constexpr double kStrainScaleTopHue = 2.0 / 3.0;

class NVAspect {
public:
  explicit NVAspect(NVSession& session) : mSession(&session) {}

  // measure 0: |N(i+1, j) − N(i, j)|; 1: the diagonal |N(i+1, j+1) − N(i, j)|; 2: the step
  // projected on the diagonal. Writes "strain_c.map", "strain_c.dat", "strain_cn.dat",
  // "avg_c.dat" and "var_c.dat" (the map only when writeMap is set), draws the map's cells in the
  // colour of their strain with the key to the colours, and says in the log and the status line
  // what was written where.
  void Exec(int direction, int measure, int writeMap);
  void WriteToFile(const std::string& fixedName, const std::vector<double>& values) const;
  void WriteStddev(const std::string& averageName, const std::string& varianceName) const;
  double CellValue(int i, int j) const { return mCellValue[static_cast<std::size_t>(i) * kGridSize + static_cast<std::size_t>(j)]; }

private:
  void DrawCells() const;

  NVSession* mSession;
  std::vector<double> mCellValue = std::vector<double>(kGridSize * kGridSize, -1.0);
};
