#pragma once
// The cell-pattern analysis: the image patch of every grid cell as a pattern of sizeX × sizeY
// values, three base patterns averaged over the cells inside three regions the user draws, and
// every cell's coordinates (a, b) in the plane of base 1 − base 0 and base 2 − base 0 (made
// orthogonal to the first). Sampling modes: 0 "warp" (Coons patch of the cell), 1 "bilinear",
// 2 "easy" (a fixed rectangle from the cell's first node).

#include <array>
#include <cstdint>
#include <vector>

#include "latticeimage/NVGrid.h"

class NVSession;

constexpr int kMaxPatternValues = 10000;

class NVVector {
public:
  explicit NVVector(NVSession& session);

  void CellSizeInit();
  void PolygonInit() { mPolygonCount = 0; }
  // Sets the pattern size; false (nothing changed, logged) unless 1 ≤ sizeX · sizeY ≤ 10,000.
  bool SetSize(int sizeX, int sizeY);
  // The pattern size from the distance of the grid nodes nearest the two clicks.
  void MouseCell(const int points[2][2]);
  // Replaces a pixel position by the indices of the first node less than 10 px away.
  bool CoorToGrid(int& x, int& y) const;
  void MousePolygon(const int points[4][2]);
  void Define(int k);
  void RecalcBase();
  // The pattern of cell (i, j) into pattern[0 .. sizeX·sizeY − 1]; false when the cell gives
  // none (an incomplete cell in warp mode, a patch reaching past the image).
  bool Get(int i, int j, std::int32_t* pattern) const;
  void Sym(std::int32_t* pattern) const;
  void Exec();
  void Cruncs();
  void WriteBack() const;
  void Render() {}

  int GetSizeX() const { return mSizeX; }
  int GetSizeY() const { return mSizeY; }
  int Mode() const { return mMode; }
  void SetMode(int mode) { mMode = mode; }
  bool Symmetrize() const { return mSymmetrize != 0; }
  void SetSymmetrize(bool on) { mSymmetrize = on ? 1 : 0; }
  bool SizeDefined() const { return mSizeDefined != 0; }
  int PolygonCount() const { return mPolygonCount; }
  const std::int32_t* Base(int k) const { return mBase[static_cast<std::size_t>(k)].data(); }
  double CellCoordinate(int i, int j) const { return mCellCoordinate[static_cast<std::size_t>(i) * kGridSize + static_cast<std::size_t>(j)]; }
  // Whether the node position lies inside region k by the even-odd rule in integer arithmetic.
  bool InRegion(int k, int x, int y) const;

private:
  NVSession* mSession;
  std::array<std::array<std::array<int, 2>, 4>, 3> mPolygon{};
  int mPolygonCount = 0;
  int mSizeX = 30;
  int mSizeY = 30;
  std::array<std::vector<std::int32_t>, 3> mBase;
  std::vector<double> mCellCoordinate = std::vector<double>(kGridSize * kGridSize, 0.0);
  int mMode = 0;
  int mSymmetrize = 0;
  int mSizeDefined = 0;
};

// The even-odd crossing rule over the edges p0–p3, p1–p0, p2–p1, p3–p2, in integer arithmetic.
bool InsideQuadrilateral(const std::array<std::array<int, 2>, 4>& p, int x, int y);
