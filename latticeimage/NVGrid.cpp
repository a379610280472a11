/*
 * Assigns lattice indices (i, j) to peaks, keeping a position per node in two tables where 0 means
 * an empty node. Exec clears the tables and runs one of three searches from an origin and two
 * lattice vectors: Find snaps predicted positions to known peaks, FindDirect fits a new peak at
 * each prediction, and FindLin walks straight rows. The result can then be thinned by FillHoles,
 * cut by Crop or sheared by Warp, which rewrite the tables in place and so change the indices of
 * nodes. Find, FindLin and MouseClick need the peak map filled beforehand.
 */
#include "latticeimage/NVGrid.h"

#include "app/UserMessages.h"
#include "latticeimage/NVBlob.h"
#include "latticeimage/NVSession.h"
#include "latticeimage/NuvarReport.h"
#include "latticeimage/NuvarStore.h"
#include "latticeimage/TNuvarCanvas.h"
#include "latticeimage/WindowSpiral.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

NVGrid::NVGrid(NVSession& session) : mSession(&session) {}

void NVGrid::Clear() {
  mDataX.fill(0.0);
  mDataY.fill(0.0);
  mNodeCount = 0;
}

// Accepts indices outside the table and answers false, so callers may probe neighbours freely. An
// empty node fails because its position is 0.
bool NVGrid::IsValid(int i, int j) const {
  if (i < 0 || j < 0 || i >= kGridSize || j >= kGridSize) return false;
  const NVImage& image = mSession->WorkImage();
  const double x = GetDataX(i, j), y = GetDataY(i, j);
  return x > 0 && x <= image.GetSizeX() && y > 0 && y <= image.GetSizeY();
}

bool NVGrid::Store(std::FILE* file) const {
  return WriteLittleEndian(file, mDataX.data(), mDataX.size()) && WriteLittleEndian(file, mDataY.data(), mDataY.size());
}

bool NVGrid::Load(std::FILE* file) {
  constexpr std::size_t kNodes = kGridSize * kGridSize;
  std::vector<double> xs, ys;
  if (!ReadLittleEndian(file, kNodes, xs) || !ReadLittleEndian(file, kNodes, ys)) {
    PutMessage("The grid could not be loaded: the file holds fewer than the " + std::to_string(16 * kNodes) +
               " bytes of 150 x 150 node positions");
    return false;
  }
  // The tables are stored row by row, so entry 152 is node (1, 2). The checks come before the
  // copy, and a refused file leaves the present grid alone.
  for (std::size_t k = 0; k < kNodes; ++k)
    if (!IsStoredPosition(xs[k]) || !IsStoredPosition(ys[k])) {
      PutMessage("The grid could not be loaded: node (" + std::to_string(k / kGridSize) + ", " +
                 std::to_string(k % kGridSize) + ") lies at no pixel position");
      return false;
    }
  std::copy(xs.begin(), xs.end(), mDataX.begin());
  std::copy(ys.begin(), ys.end(), mDataY.begin());
  // The file holds no count. Nodes outside the present image stay in the tables but are not
  // counted.
  mNodeCount = 0;
  for (int i = 0; i < kGridSize; ++i)
    for (int j = 0; j < kGridSize; ++j) mNodeCount += IsValid(i, j) ? 1 : 0;
  mValid = true;
  return true;
}

void NVGrid::SetValid(bool valid) {
  mValid = valid;
  if (!valid) Clear();
}

// Turns k = 0 … 4·step − 1 into an offset in pixels and in indices, the first half along vector 1
// and the rest along vector 2. For step 2, k = 0 … 3 gives l = −2, −1, 1, 2; the 0 is left out
// because it would be the node itself.
void NVGrid::Neighbour(int k, const int points[4][2], int& dx, int& dy, int& di, int& dj) const {
  const int perVector = 2 * mStep;
  const int v = k < perVector ? 1 : 2;
  const int t = k % perVector;
  const int l = t < mStep ? t - mStep : t - mStep + 1;  // −step … −1, 1 … step
  const int ex = points[v][0] - points[0][0], ey = points[v][1] - points[0][1];
  // The given points lie mStep index steps from the origin. Multiplying first keeps the precision:
  // for ex = 41 and step 2, l = 1 gives 20 and l = 2 the full 41.
  dx = l * ex / mStep;
  dy = l * ey / mStep;
  di = v == 1 ? l : 0;
  dj = v == 2 ? l : 0;
}

void NVGrid::Exec(int step, const int points[4][2], int type) {
  NuvarReport("Looking for grid...\n");
  mValid = false;
  // Neighbour divides by the step, so it must be at least 1.
  mStep = std::max(1, step);
  // Both walks take a filled node for one already visited; old nodes would stop them at once.
  Clear();
  NVParam& param = mSession->Param();
  if (param.gridSnap == 0) {
    NuvarReport("GRID_SNAP set...");
    // The replacement is written to the session's parameters and holds for later searches too.
    param.gridSnap = 15;
  }
  switch (type) {
    case 1: Find(points[0][0], points[0][1], points); break;
    case 2: FindLin(points); break;
    case 3: FindDirect(points[0][0], points[0][1], points); break;
    default: break;
  }
  NuvarReport("%i grid points found.", mNodeCount);
  mSession->Canvas().Flush();
  // The grid counts as valid even when the search found no node.
  mValid = true;
}

// The depth-first walk of the snapping search, on an explicit stack: a frame is a node being
// visited and the next of its neighbours to try, so the order is exactly that of a recursion
// that visits vector 1's multiples −step … step and then vector 2's.
void NVGrid::Find(int x0, int y0, const int points[4][2]) {
  struct Frame {
    int x, y, i, j, next;
  };
  NVBlob& blob = mSession->Blob();
  const NVImage& image = mSession->WorkImage();
  const NVSpiral& spiral = mSession->Spiral();
  TNuvarCanvas& canvas = mSession->Canvas();
  // The number of spiral pixels tried around a prediction, held to the spiral's length.
  const int snap = std::min(mSession->Param().gridSnap, spiral.Count());
  const int neighbours = 4 * mStep;
  std::vector<Frame> stack;
  stack.reserve(1024);
  // The walk goes both ways along each vector, so it starts at kGridOrigin and not at the table's
  // edge. A next of −1 means the node has not been visited yet.
  stack.push_back({x0, y0, kGridOrigin, kGridOrigin, -1});
  while (!stack.empty()) {
    // This reference dies when push_back makes the stack grow, so the child is built from f before
    // the push and f is not touched after it.
    Frame& f = stack.back();
    if (f.next < 0) {
      // The test for a filled node ends the walk: a node is entered once, by the first path that
      // reaches it, and later paths to it turn back here.
      if (f.i < 0 || f.i >= kGridSize || f.j < 0 || f.j >= kGridSize || f.x < 0 || f.y < 0 || f.x >= image.GetSizeX() ||
          f.y >= image.GetSizeY() || GetDataX(f.i, f.j) > 0 || GetDataY(f.i, f.j) > 0) {
        stack.pop_back();
        continue;
      }
      const int n = blob.BlobXY(f.x, f.y);
      // A start pixel that holds no peak (an origin that did not snap) gives no node.
      if (n == 0) {
        stack.pop_back();
        continue;
      }
      GetDataX(f.i, f.j) = blob.GetCoorX(n);
      GetDataY(f.i, f.j) = blob.GetCoorY(n);
      ++mNodeCount;
      f.next = 0;
    }
    if (f.next >= neighbours) {
      stack.pop_back();
      continue;
    }
    int dx, dy, di, dj;
    // next moves on before the child is pushed, so the walk resumes with the following neighbour
    // when this frame is on top again.
    Neighbour(f.next++, points, dx, dy, di, dj);
    const int px = f.x + dx, py = f.y + dy;
    // The first marked pixel in spiral order is taken. Without one within snap pixels the
    // neighbour is left out, though another path may still reach it.
    for (int t = 0; t < snap; ++t) {
      const int qx = px + spiral.GetX(t) - kWindowSpiralCentre, qy = py + spiral.GetY(t) - kWindowSpiralCentre;
      if (blob.BlobXY(qx, qy) == 0) continue;
      canvas.Line(f.x, f.y, qx, qy);
      const Frame child{qx, qy, f.i + di, f.j + dj, -1};
      stack.push_back(child);
      break;
    }
  }
}

// The fitting search on the same explicit stack: a node whose fit fails keeps its predicted
// position, is marked, and is not followed.
void NVGrid::FindDirect(int x0, int y0, const int points[4][2]) {
  struct Frame {
    int x, y, i, j, next;
  };
  NVBlob& blob = mSession->Blob();
  const NVImage& image = mSession->WorkImage();
  TNuvarCanvas& canvas = mSession->Canvas();
  const int w = image.GetSizeX(), h = image.GetSizeY();
  const int neighbours = 4 * mStep;
  std::vector<Frame> stack;
  stack.reserve(1024);
  stack.push_back({x0, y0, kGridOrigin, kGridOrigin, -1});
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next < 0) {
      // A fit needs room for its sample window, so predictions closer than 15 pixels to an edge
      // are dropped, a wider border than in Find.
      if (f.i < 0 || f.i >= kGridSize || f.j < 0 || f.j >= kGridSize || f.x <= 14 || f.y <= 14 || f.x >= w - 15 ||
          f.y >= h - 15 || GetDataX(f.i, f.j) > 0 || GetDataY(f.i, f.j) > 0) {
        stack.pop_back();
        continue;
      }
      // Fits the cone model. An accepted peak joins the peak list, so this search needs no earlier
      // peak search.
      const int n = blob.ExecSingle(f.x, f.y, 2);
      if (n < 1) {
        // The kept position marks the node as filled, so no other path fits it again. It is not
        // added to mNodeCount.
        GetDataX(f.i, f.j) = f.x;
        GetDataY(f.i, f.j) = f.y;
        canvas.MarkPoint(f.x, f.y);
        stack.pop_back();
        continue;
      }
      GetDataX(f.i, f.j) = blob.GetCoorX(n);
      GetDataY(f.i, f.j) = blob.GetCoorY(n);
      ++mNodeCount;
      // Predictions start from the fitted position.
      f.x = static_cast<int>(blob.GetCoorX(n));
      f.y = static_cast<int>(blob.GetCoorY(n));
      f.next = 0;
    }
    if (f.next >= neighbours) {
      stack.pop_back();
      continue;
    }
    int dx, dy, di, dj;
    Neighbour(f.next++, points, dx, dy, di, dj);
    canvas.Line(f.x, f.y, f.x + dx, f.y + dy);
    const Frame child{f.x + dx, f.y + dy, f.i + di, f.j + dj, -1};
    stack.push_back(child);
  }
}

// Fills the quarter of the table from kGridOrigin upwards, i along vector 1 and j along vector 2.
// Each vector counts as one index step here, whatever mStep is.
void NVGrid::FindLin(const int points[4][2]) {
  NVBlob& blob = mSession->Blob();
  const NVImage& image = mSession->WorkImage();
  const NVSpiral& spiral = mSession->Spiral();
  TNuvarCanvas& canvas = mSession->Canvas();
  const int w = image.GetSizeX(), h = image.GetSizeY();
  const int e1x = points[1][0] - points[0][0], e1y = points[1][1] - points[0][1];
  const int e2x = points[2][0] - points[0][0], e2y = points[2][1] - points[0][1];
  // Moves (x, y) to the first peak in spiral order and returns its place in the spiral; without a
  // peak it returns −1 and leaves (x, y) as it was.
  const auto snapTo = [&](int& x, int& y, int n) {
    n = std::min(n, spiral.Count());
    for (int t = 0; t < n; ++t) {
      const int qx = x + spiral.GetX(t) - kWindowSpiralCentre, qy = y + spiral.GetY(t) - kWindowSpiralCentre;
      if (blob.BlobXY(qx, qy) != 0) {
        x = qx;
        y = qy;
        return t;
      }
    }
    return -1;
  };
  const auto inside = [&](int x, int y) { return x > 0 && x < w && y > 0 && y < h; };
  int sx = points[0][0], sy = points[0][1];
  for (int i = kGridOrigin; i < kGridSize; ++i) {
    if (!inside(sx, sy)) break;
    // The next row starts from this snapped position plus vector 1, so small errors of the vector
    // do not add up from row to row.
    const int found = snapTo(sx, sy, 50);
    NuvarReport("Spiral x %i %i c %i\n", sx, sy, found);
    int cx = sx, cy = sy;
    for (int j = kGridOrigin; j < kGridSize; ++j) {
      if (!inside(cx, cy)) break;
      const int b = snapTo(cx, cy, 35);
      NuvarReport("%i ", b);
      // A miss leaves the node empty but does not end the row: the walk steps on from the
      // predicted position until it leaves the image.
      if (b >= 0) {
        ++mNodeCount;
        canvas.MarkPoint(cx, cy);
        const int n = blob.BlobXY(cx, cy);
        GetDataX(i, j) = blob.GetCoorX(n);
        GetDataY(i, j) = blob.GetCoorY(n);
      } else {
        canvas.DrawPoint(cx, cy);
      }
      cx += e2x;
      cy += e2y;
    }
    sx += e1x;
    sy += e1y;
  }
}

// Replaces the click by the first peak in spiral order around it. x and y keep their values when
// the answer is false.
bool NVGrid::MouseClick(int& x, int& y) {
  NuvarReport("X: %i, Y: %i\n", x, y);
  NVBlob& blob = mSession->Blob();
  const NVSpiral& spiral = mSession->Spiral();
  const int n = std::min(kWindowSpiralPoints, spiral.Count());
  for (int t = 0; t < n; ++t) {
    const int qx = x + spiral.GetX(t) - kWindowSpiralCentre, qy = y + spiral.GetY(t) - kWindowSpiralCentre;
    if (blob.BlobXY(qx, qy) == 0) continue;
    x = qx;
    y = qy;
    TNuvarCanvas& canvas = mSession->Canvas();
    canvas.MarkPoint(x, y);
    canvas.Flush();
    return true;
  }
  NuvarReport("out of range!");
  return false;
}

// A grid searched with step 2 holds nodes at even (i, j) and at the odd positions between them
// that its lattice vectors reached. A hole at (i, j) of a centred lattice lies half way back from
// its neighbour A = (i + 1, j) along the row of B = (i, j + 1) and C = (i + 2, j + 1).
void NVGrid::FillHoles() {
  if (mStep < 2) return;
  TNuvarCanvas& canvas = mSession->Canvas();
  NuvarReport("filling holes\n");
  for (int j = 0; j <= 148; j += 2) {
    for (int i = 0; i <= 148; i += 2) {
      if (IsValid(i, j) || i + 1 > 149) continue;
      if (!IsValid(i + 1, j) || !IsValid(i, j + 1)) continue;
      if (i + 2 > 149 || !IsValid(i + 2, j + 1)) continue;
      const double dx = GetDataX(i + 2, j + 1) - GetDataX(i, j + 1);
      const double dy = GetDataY(i + 2, j + 1) - GetDataY(i, j + 1);
      // With B at x = 100, C at 140 and A at 125, the hole lies at 125 − 40/2 = 105.
      GetDataX(i, j) = GetDataX(i + 1, j) - dx / 2;
      GetDataY(i, j) = GetDataY(i + 1, j) - dy / 2;
      canvas.MarkPoint(static_cast<int>(GetDataX(i, j)), static_cast<int>(GetDataY(i, j)));
    }
    NuvarReport("\n");
  }
  // The nodes at multiples of the step now close up: for step 2, node (2m, 2n) moves to (m, n) and
  // 75 rows and columns remain. Holes must be filled first, since their even indices are gone
  // afterwards.
  const int kept = kGridSize / mStep;
  for (int m = 0; m < kept; ++m)
    for (int n = 0; n < kept; ++n) {
      // Working in place is sound because a source never lies before its target, so no node is
      // overwritten before it has been read.
      GetDataX(m, n) = GetDataX(mStep * m, mStep * n);
      GetDataY(m, n) = GetDataY(mStep * m, mStep * n);
    }
  // Clears what lies beyond the kept block, or the old nodes there would remain as second copies.
  for (int m = 0; m < kGridSize; ++m)
    for (int n = 0; n < kGridSize; ++n)
      if (m >= kept || n >= kept) GetDataX(m, n) = GetDataY(m, n) = 0;
}

// Looks for the nodes at the rectangle's smallest and largest corner, within 3 pixels on each
// axis, and keeps the index block between them. Without both nodes it returns false and the grid
// is unchanged.
bool NVGrid::Crop(const int points[2][2]) {
  const int lox = std::min(points[0][0], points[1][0]), loy = std::min(points[0][1], points[1][1]);
  const int hix = std::max(points[0][0], points[1][0]), hiy = std::max(points[0][1], points[1][1]);
  const auto near = [](double v, int c) { return std::fabs(static_cast<float>(v) - static_cast<float>(c)) <= 3.0f; };
  int ai = -1, aj = -1, bi = -1, bj = -1;
  for (int j = 0; j < kGridSize && (ai < 0 || bi < 0); ++j)
    for (int i = 0; i < kGridSize && (ai < 0 || bi < 0); ++i) {
      const double x = GetDataX(i, j), y = GetDataY(i, j);
      if (x == 0 && y == 0) continue;
      if (ai < 0 && near(x, lox) && near(y, loy)) {
        ai = i;
        aj = j;
      } else if (bi < 0 && near(x, hix) && near(y, hiy)) {
        bi = i;
        bj = j;
      }
    }
  if (ai < 0 || bi < 0) return false;
  // A lattice vector may point left or up, so the smaller pixel corner can have the larger index;
  // each index is therefore ordered by itself.
  const int i0 = std::min(ai, bi), i1 = std::max(ai, bi), j0 = std::min(aj, bj), j1 = std::max(aj, bj);
  NuvarReport("crop: %i %i %i %i\n", i0, j0, i1, j1);
  // Copies, because Clear empties the tables that the loop below still has to read.
  auto x = mDataX;
  auto y = mDataY;
  Clear();
  for (int r = 0; r <= i1 - i0; ++r)
    for (int c = 0; c <= j1 - j0; ++c) {
      // The block's first node (i0, j0) becomes (0, 0), so the origin no longer sits at
      // kGridOrigin.
      mDataX[Index(r, c)] = x[Index(i0 + r, j0 + c)];
      mDataY[Index(r, c)] = y[Index(i0 + r, j0 + c)];
      if (mDataX[Index(r, c)] > 0 || mDataY[Index(r, c)] > 0) ++mNodeCount;
    }
  return true;
}

// Shears the table by moving row s of column c to row s + c: node (3, 2) goes to (5, 2). Rows from
// 1 on take part, and nodes pushed past the last row drop out.
void NVGrid::Warp() {
  auto x = mDataX;
  auto y = mDataY;
  mDataX.fill(0.0);
  mDataY.fill(0.0);
  for (int r = 0; r < kGridSize; ++r)
    for (int c = 0; c < kGridSize; ++c) {
      const int s = r - c;
      if (s < 1 || s > 149) continue;
      mDataX[Index(r, c)] = x[Index(s, c)];
      mDataY[Index(r, c)] = y[Index(s, c)];
    }
}

void NVGrid::Render() {
  TNuvarCanvas& canvas = mSession->Canvas();
  canvas.SetColor(1, 0, 0);
  // Positions are cut to whole pixels for drawing.
  const auto line = [&](int i, int j, int k, int l) {
    canvas.Line(static_cast<int>(GetDataX(i, j)), static_cast<int>(GetDataY(i, j)), static_cast<int>(GetDataX(k, l)),
                static_cast<int>(GetDataY(k, l)));
  };
  // Joins each node to the next along i, or to the one after it when the next is empty, so a
  // single gap does not break the line. The second pair of loops does the same along j.
  for (int i = 0; i <= 148; ++i)
    for (int j = 0; j < kGridSize; ++j) {
      if (!IsValid(i, j)) continue;
      if (IsValid(i + 1, j))
        line(i, j, i + 1, j);
      else if (i + 2 <= 149 && IsValid(i + 2, j))
        line(i, j, i + 2, j);
    }
  for (int i = 0; i < kGridSize; ++i)
    for (int j = 0; j <= 148; ++j) {
      if (!IsValid(i, j)) continue;
      if (IsValid(i, j + 1))
        line(i, j, i, j + 1);
      else if (j + 2 <= 149 && IsValid(i, j + 2))
        line(i, j, i, j + 2);
    }
  canvas.SetColor(0, 0, 0);
  canvas.Flush();
}

