#pragma once
// The per-node table of angles and their errors that the wedge analysis reads; 0 means no value.
// Nothing in the program fills it yet: a new table holds 0 everywhere.

#include <vector>

#include "latticeimage/NVGrid.h"

class NVEllfit {
public:
  double& GetAngle(int i, int j) { return mAngle[Index(i, j)]; }
  double& GetAngleErr(int i, int j) { return mAngleError[Index(i, j)]; }
  // The window's commands 601 to 610 choose a table entry kind; nothing depends on it yet.
  void Select(int kind) { mSelected = kind; }

private:
  static std::size_t Index(int i, int j) { return static_cast<std::size_t>(i) * kGridSize + static_cast<std::size_t>(j); }
  std::vector<double> mAngle = std::vector<double>(kGridSize * kGridSize, 0.0);
  std::vector<double> mAngleError = std::vector<double>(kGridSize * kGridSize, 0.0);
  int mSelected = 0;
};
