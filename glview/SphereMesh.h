#pragma once
// Unit spheres as prepared triangle arrays (positions, which are also the normals), one per
// tessellation, so a crystal of many atoms draws each ball with one glDrawArrays. The number of
// slices and stacks follows the ball's size on the screen: 64 × 64 from a radius of 32 pixels
// up, as GLU's sphere of the same tessellation, fewer for smaller balls, where more cannot show.

#include <vector>

class SphereMesh {
public:
  static constexpr int kMaxDivisions = 64, kMinDivisions = 8;
  // Slices (= stacks) for a ball of this radius [pixels]: 2 per pixel of radius, even, within
  // [kMinDivisions, kMaxDivisions].
  static int DivisionsFor(float pixelRadius);
  // The unit sphere of n slices and n stacks: 3 floats per vertex, 3 vertices per triangle.
  static const std::vector<float>& Triangles(int divisions);
};
