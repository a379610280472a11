#pragma once
// A four-sided image region bounded by four curves, mapped onto a rectangle of (nu + 1) ×
// (nv + 1) samples by a bilinearly blended Coons patch, and the resampling of boundary curves to
// evenly spaced points. The boundary runs top (top-left → top-right), right (→ bottom-right),
// bottom (→ bottom-left), left (→ top-left); image y grows downwards. Samples are the nearest
// pixels of the work image, positions clamped to it.

#include <array>
#include <cstdint>
#include <vector>

class NVImage;

struct Point2f {
  float x = 0;
  float y = 0;
};

struct Curve {
  std::vector<Point2f> pt;
  int npt() const { return static_cast<int>(pt.size()); }
};

using TBoundary = std::array<Curve, 4>;

// n points evenly spaced by arc length along the input (each 0.0001 px of arc before its ideal
// place, so that rounding never loses the last one). False, with an empty output, when the input
// has fewer than two points.
bool resample_uniform(const Curve& in, Curve& out, int n);
// Top and bottom resampled to nu1 points, right and left to nv1; false when a curve is refused.
bool boundary_resample(const TBoundary& in, TBoundary& out, int nu1, int nv1);
// Fills dest (row stride `stride`) from (col0, row0) with the patch's samples, in fixed point
// with 20 fractional bits. False when the curves do not pair up (bottom and top, left and right
// of equal length, at least two points each).
bool coons_warp(std::int32_t* dest, int stride, const TBoundary& boundary, int col0, int row0, const NVImage& image);
