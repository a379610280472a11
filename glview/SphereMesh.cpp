/*
 * Picks a sphere tessellation for a size on the screen, and builds each mesh at its first request,
 * keeping it for the run.
 */
#include "glview/SphereMesh.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

int SphereMesh::DivisionsFor(float pixelRadius) {
  if (!(pixelRadius > 0)) return kMinDivisions;
  // A radius of 10.3 rounds up to 11 and gives 22 divisions. The cap of 1000 comes before the
  // cast, which a huge radius would overflow.
  const int n = 2 * static_cast<int>(std::ceil(std::min(pixelRadius, 1000.0f)));
  return std::clamp(n + (n & 1), kMinDivisions, kMaxDivisions);
}

const std::vector<float>& SphereMesh::Triangles(int divisions) {
  static std::map<int, std::vector<float>> meshes;
  divisions = std::clamp(divisions, kMinDivisions, kMaxDivisions);
  // A std::map leaves its elements in place as others are added, so references handed out earlier
  // stay valid.
  std::vector<float>& mesh = meshes[divisions];
  if (!mesh.empty()) return mesh;
  // Stacks from the south pole (z = -1) to the north pole, slices round z, as GLU lays them.
  const double pi = std::numbers::pi;
  auto vertex = [&](int stack, int slice) {
    const double theta = pi * stack / divisions, phi = 2 * pi * slice / divisions;
    const double r = std::sin(theta);
    mesh.push_back(static_cast<float>(r * std::sin(phi)));
    mesh.push_back(static_cast<float>(r * std::cos(phi)));
    mesh.push_back(static_cast<float>(-std::cos(theta)));
  };
  mesh.reserve(static_cast<std::size_t>(divisions) * divisions * 18);
  for (int i = 0; i < divisions; ++i)
    for (int j = 0; j < divisions; ++j) {
      // Counter-clockwise seen from outside.
      vertex(i, j), vertex(i + 1, j), vertex(i + 1, j + 1);
      vertex(i, j), vertex(i + 1, j + 1), vertex(i, j + 1);
    }
  return mesh;
}
