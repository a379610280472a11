/*
 * Builds the geometry for drawing a crystal block of nx × ny × nz cells: its six faces, and the
 * polygon where the plane h·x + k·y + l·z = g cuts it. CreatePlane stores that polygon in the
 * Xtal, in block coordinates counted from the block's corner, and must run before ProjectPlane,
 * which reads it. Faces and plane take the same path to the screen: ToScreen first, then
 * ApplyPerspective. The matrix for the faces is passed in, while the plane uses the state's
 * current xyzToScreen.
 */
#include "builder/CellFaces.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qrvs::builder {
namespace {

using P3 = std::array<float, 3>;

// With perspective on, X and Y scaled about the centre of the area by (d + Z) / d.
void ApplyPerspective(const TBuilderState& state, P3& s) {
  if (!state.view.perspective) return;
  // ToScreen has already divided by the scale, so the perspective distance is divided by it too,
  // to be comparable with Z.
  const float d = state.view.amountPerspective / state.geometry.scale;
  // Z = 0 leaves a point in place and larger Z spreads points from the centre: with d = 1000 and Z
  // = 250, f is 1.25 and 100 pixels from the centre become 125. Z itself is not changed.
  const float f = (d + s[2]) / d;
  const float w2 = static_cast<float>(state.geometry.xRes / 2), h2 = static_cast<float>(state.geometry.yRes / 2);
  s[0] = f * (s[0] - w2) + w2;
  s[1] = f * (s[1] - h2) + h2;
}

// Screen position of a block point: (M·p) / scale + offsets.
P3 ToScreen(const TBuilderState& state, const TMatrix& m, const P3& p) {
  P3 s;
  for (int r = 0; r < 3; ++r)
    s[static_cast<std::size_t>(r)] =
        (m.m[r][0] * p[0] + m.m[r][1] * p[1] + m.m[r][2] * p[2]) / state.geometry.scale + m.m[r][3];
  return s;
}

float Distance2(const P3& a, const P3& b) {
  return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]);
}

// Orders the corners of a convex plane polygon around it, the first kept first and the nearer of
// its two neighbours second. (Chaining each point to the nearest one left can cross the polygon
// when it is long and thin.) The angles are taken about the centroid in the plane with normal n.
void ChainAroundCentre(std::vector<P3>& points, const P3& n) {
  P3 centre{0, 0, 0};
  for (const P3& p : points)
    for (std::size_t c = 0; c < 3; ++c) centre[c] += p[c] / static_cast<float>(points.size());
  P3 e1;
  for (std::size_t c = 0; c < 3; ++c) e1[c] = points[0][c] - centre[c];
  // e2 = n × e1 lies in the polygon's plane at right angles to e1. Neither is normalised: a longer
  // n stretches one axis, which alters the angles but not their order around the centre.
  const P3 e2{n[1] * e1[2] - n[2] * e1[1], n[2] * e1[0] - n[0] * e1[2], n[0] * e1[1] - n[1] * e1[0]};
  auto angle = [&](const P3& p) {
    const P3 d{p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]};
    const float a = std::atan2(d[0] * e2[0] + d[1] * e2[1] + d[2] * e2[2], d[0] * e1[0] + d[1] * e1[1] + d[2] * e1[2]);
    // Angles run from 0 to 2π starting at points[0], so sorting the others gives one full turn
    // from the first corner.
    return a < 0 ? a + 2 * std::numbers::pi_v<float> : a;
  };
  std::vector<std::pair<float, P3>> keyed;
  for (std::size_t i = 1; i < points.size(); ++i) keyed.emplace_back(angle(points[i]), points[i]);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 1; i < points.size(); ++i) points[i] = keyed[i - 1].second;
  // Reversing everything but the first point walks the same polygon the other way: A, B, C, D
  // becomes A, D, C, B.
  if (Distance2(points[0], points.back()) < Distance2(points[0], points[1]))
    std::reverse(points.begin() + 1, points.end());
}

}  // namespace

void SortFaces(std::array<UCellFace, 6>& faces) {
  // The sort is stable, so faces with equal keys keep their earlier order. It moves faces within
  // the array, so an index no longer tells which side of the block a face is.
  std::stable_sort(faces.begin(), faces.end(),
                   [](const UCellFace& a, const UCellFace& b) { return a.centre[2] < b.centre[2]; });
}

std::array<UCellFace, 6> SetUCellFaces(const TBuilderState& state, const Xtal& crystal, const TMatrix& m) {
  const float nx = crystal.nx, ny = crystal.ny, nz = crystal.nz;
  // Neighbouring entries share an edge, and in block coordinates the first edge crossed with the
  // second points out of the block; for the front face x × z = -y. Changing the order of a face's
  // corners can flip its normal.
  const std::array<std::array<P3, 4>, 6> corners = {{
      {{{0, 0, 0}, {0, ny, 0}, {nx, ny, 0}, {nx, 0, 0}}},      // bottom
      {{{0, 0, 0}, {nx, 0, 0}, {nx, 0, nz}, {0, 0, nz}}},      // front
      {{{0, 0, 0}, {0, 0, nz}, {0, ny, nz}, {0, ny, 0}}},      // left
      {{{0, 0, nz}, {nx, 0, nz}, {nx, ny, nz}, {0, ny, nz}}},  // top
      {{{nx, 0, 0}, {nx, ny, 0}, {nx, ny, nz}, {nx, 0, nz}}},  // right
      {{{nx, ny, 0}, {0, ny, 0}, {0, ny, nz}, {nx, ny, nz}}},  // back
  }};
  std::array<UCellFace, 6> faces;
  for (std::size_t f = 0; f < 6; ++f) {
    UCellFace& face = faces[f];
    for (std::size_t k = 0; k < 3; ++k)
      face.centre[k] = (corners[f][0][k] + corners[f][1][k] + corners[f][2][k] + corners[f][3][k]) / 4;
    for (std::size_t c = 0; c < 4; ++c) {
      face.corner[c] = ToScreen(state, m, corners[f][c]);
      ApplyPerspective(state, face.corner[c]);
    }
    // The normal is taken from the projected corners, after perspective, so it belongs to the face
    // as it appears on screen. Its length is not 1.
    P3 e1, e2;
    for (std::size_t k = 0; k < 3; ++k) {
      e1[k] = face.corner[1][k] - face.corner[0][k];
      e2[k] = face.corner[2][k] - face.corner[1][k];
    }
    face.normal = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
  }
  SortFaces(faces);
  return faces;
}

void CreatePlane(Xtal& crystal) {
  // Clearing the count first means that zero indices, or a plane that misses the block, leave no
  // polygon from an earlier call.
  crystal.numPlaneVertices = 0;
  const int h = crystal.planeH, k = crystal.planeK, l = crystal.planeL;
  if (h == 0 && k == 0 && l == 0) return;
  auto lo = [](int n) { return -(n / 2); };
  // The origin sits at the block's middle, rounded to a whole cell: n = 3 runs from -1 to 2, n = 2
  // from -1 to 1.
  auto hi = [](int n) { return n - n / 2; };
  const float lx = lo(crystal.nx), ly = lo(crystal.ny), lz = lo(crystal.nz);
  const float hx = hi(crystal.nx), hy = hi(crystal.ny), hz = hi(crystal.nz);
  // The plane through the origin is tried first, then its neighbours. For one cell and indices (1,
  // 1, 1), g = 0 touches only the corner (0, 0, 0), while g = 1 cuts a triangle and is used.
  for (const int g : {0, 1, -1}) {
    std::vector<P3> points;
    auto take = [&](float x, float y, float z) {
      if (x < lx || x > hx || y < ly || y > hy || z < lz || z > hz) return;
      const P3 p{x, y, z};
      // A plane through a box corner meets several edges at that same point; it is kept once, so
      // that it counts once towards the three points needed.
      if (std::find(points.begin(), points.end(), p) == points.end()) points.push_back(p);
    };
    const float gf = static_cast<float>(g);
    // Each nonzero index solves for its coordinate on the four box edges parallel to that axis. A
    // zero index means that the plane runs parallel to those edges, and dividing by it must be
    // avoided.
    if (h != 0)
      for (const auto& [y, z] : {std::pair{ly, lz}, {hy, lz}, {ly, hz}, {hy, hz}}) take((gf - k * y - l * z) / h, y, z);
    if (k != 0)
      for (const auto& [x, z] : {std::pair{lx, lz}, {hx, lz}, {lx, hz}, {hx, hz}}) take(x, (gf - h * x - l * z) / k, z);
    if (l != 0)
      for (const auto& [x, y] : {std::pair{lx, ly}, {hx, ly}, {lx, hy}, {hx, hy}}) take(x, y, (gf - h * x - k * y) / l);
    if (points.size() < 3) continue;
    // At most six points are distinct on a box's edges.
    points.resize(std::min<std::size_t>(points.size(), kMaxPlaneVertices));
    // The stored vertices count from the block's low corner, so the plane's constant shifts with
    // them. For 2 × 2 × 2 cells, indices (1, 1, 1) and g = 0 it becomes 3: the point (0, 1, -1) is
    // stored as (1, 2, 0).
    crystal.planeIndex = static_cast<std::int16_t>(g - h * lo(crystal.nx) - k * lo(crystal.ny) - l * lo(crystal.nz));
    for (P3& p : points) p = {p[0] - lx, p[1] - ly, p[2] - lz};
    ChainAroundCentre(points, {static_cast<float>(h), static_cast<float>(k), static_cast<float>(l)});
    crystal.numPlaneVertices = static_cast<std::int16_t>(points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
      crystal.planeVertices[i] = TVector(points[i][0], points[i][1], points[i][2], 0);
    return;
  }
}

TPlaneOnScreen ProjectPlane(const TBuilderState& state, Xtal& crystal) {
  TPlaneOnScreen out;
  // The matrix used is kept in the crystal, so this call changes the Xtal even when it has no
  // plane vertices.
  crystal.planeMatrix = state.geometry.xyzToScreen;
  const TMatrix& m = crystal.planeMatrix;
  for (int i = 0; i < crystal.numPlaneVertices; ++i) {
    const TVector& v = crystal.planeVertices[static_cast<std::size_t>(i)];
    out.vertices.push_back(ToScreen(state, m, {v.x, v.y, v.z}));
  }
  if (out.vertices.size() >= 3) {
    const P3& p0 = out.vertices[0];
    const P3& p1 = out.vertices[1];
    const P3& p2 = out.vertices[2];
    const float det = p0[0] * (p1[1] * p2[2] - p1[2] * p2[1]) - p0[1] * (p1[0] * p2[2] - p1[2] * p2[0]) +
                      p0[2] * (p1[0] * p2[1] - p1[1] * p2[0]);
    // The equation holds a, b, c with a·x + b·y + c·z = 1, solved from the first three vertices; a
    // plane at Z = 5 gives (0, 0, 0.2). A determinant of 0, as for a plane through the screen
    // origin, has no such form and leaves the equation at its initial value.
    if (det != 0) {
      out.equation = {((p1[1] * p2[2] - p2[1] * p1[2]) + (p2[1] * p0[2] - p0[1] * p2[2]) + (p0[1] * p1[2] - p1[1] * p0[2])) / det,
                      ((p2[0] * p1[2] - p1[0] * p2[2]) + (p0[0] * p2[2] - p2[0] * p0[2]) + (p1[0] * p0[2] - p0[0] * p1[2])) / det,
                      ((p1[0] * p2[1] - p2[0] * p1[1]) + (p2[0] * p0[1] - p0[0] * p2[1]) + (p0[0] * p1[1] - p1[0] * p0[1])) / det};
    }
  }
  // Perspective comes last, so the equation describes the plane before perspective while the
  // returned vertices include it.
  for (P3& p : out.vertices) ApplyPerspective(state, p);
  return out;
}

}  // namespace qrvs::builder
