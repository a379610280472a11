#pragma once
// The lattice grid: 150 × 150 nodes (i, j), each an x (column) and y (row) in work-image pixels;
// (0, 0) marks an empty node. The first clicked peak is node (75, 75); i counts steps along the
// first clicked lattice vector, j along the second.

#include <array>
#include <cstdint>
#include <cstdio>

class NVSession;

constexpr int kGridSize = 150;
constexpr int kGridOrigin = 75;

class NVGrid {
public:
  explicit NVGrid(NVSession& session);

  // The grid search from points[0] (origin), points[1] and points[2] (ends of the two lattice
  // vectors, each spanning `step` grid steps): type 1 snaps to existing peaks, 2 scans the
  // quadrant i, j ≥ 75 row by row, 3 fits a peak at every node. Other types find nothing. The
  // grid is valid afterwards.
  void Exec(int step, const int points[4][2], int type);
  // Snaps a click to a peak within 400 spiral points and marks it; false ("out of range!").
  bool MouseClick(int& x, int& y);
  // After a search with step 2: puts a node in every hole between found nodes, then keeps every
  // second node.
  void FillHoles();
  // The block of nodes between the nodes within 3 px of the two corners becomes the grid, its
  // top-left node (0, 0); false (grid unchanged) when a corner has no node.
  bool Crop(const int points[2][2]);
  // Index shear: node (r, c) takes node (r − c, c).
  void Warp();
  void Render();

  bool IsValid() const { return mValid; }
  bool IsValid(int i, int j) const;
  void SetValid(bool valid);
  double& GetDataX(int i, int j) { return mDataX[Index(i, j)]; }
  double& GetDataY(int i, int j) { return mDataY[Index(i, j)]; }
  double GetDataX(int i, int j) const { return mDataX[Index(i, j)]; }
  double GetDataY(int i, int j) const { return mDataY[Index(i, j)]; }
  int NodeCount() const { return mNodeCount; }
  void Clear();
  // The nodes raw: the 22,500 x positions (node (i, j) at i · 150 + j), then the 22,500 y
  // positions, little-endian doubles, 360,000 bytes. False when the stream took less.
  bool Store(std::FILE* file) const;
  // A grid so stored; valid afterwards. A stream that ends early or a position that is no number
  // of pixels leaves the grid as it was, said; false then.
  bool Load(std::FILE* file);

private:
  static std::size_t Index(int i, int j) { return static_cast<std::size_t>(i) * kGridSize + static_cast<std::size_t>(j); }
  void Find(int x, int y, const int points[4][2]);
  void FindLin(const int points[4][2]);
  void FindDirect(int x, int y, const int points[4][2]);
  // The neighbour offset number k (0 … 4·step − 1) in depth-first order, and its index change.
  void Neighbour(int k, const int points[4][2], int& dx, int& dy, int& di, int& dj) const;

  NVSession* mSession;
  bool mValid = false;
  int mNodeCount = 0;
  int mStep = 0;
  std::array<double, kGridSize * kGridSize> mDataX{};
  std::array<double, kGridSize * kGridSize> mDataY{};
};
