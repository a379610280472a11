/*
 * Resamples boundary curves by arc length and fills a rectangle of samples from the region they
 * enclose. boundary_resample gives opposite sides equal point counts, which coons_warp requires.
 * coons_warp adds the surface ruled between top and bottom to the one ruled between left and
 * right, and subtracts the bilinear surface of the corners, which would otherwise count twice.
 */
#include "latticeimage/CoonsWarp.h"

#include "latticeimage/NVImage.h"
#include "latticeimage/NuvarReport.h"

#include <algorithm>
#include <cmath>

bool resample_uniform(const Curve& in, Curve& out, int n) {
  // Cleared before the input is read, so in and out must be different curves.
  out.pt.clear();
  if (in.npt() < 2) {
    NuvarReport("Only %d point in curve\n", in.npt());
    return false;
  }
  if (n < 1) return true;
  double d = 0;
  for (int k = 1; k < in.npt(); ++k) d += std::hypot(static_cast<double>(in.pt[static_cast<std::size_t>(k)].x) - in.pt[static_cast<std::size_t>(k - 1)].x,
                                                      static_cast<double>(in.pt[static_cast<std::size_t>(k)].y) - in.pt[static_cast<std::size_t>(k - 1)].y);
  const double s = n > 1 ? d / (n - 1) : d + 1;
  // g is the arc length from the next point to emit up to the end of the current segment. On one
  // segment of length 10 with n = 3, s is 5 and g runs 10.0001, 5.0001, 0.0001, giving points at
  // −0.0001, 4.9999 and 9.9999.
  double g = 0.0001;
  int emitted = 0;
  for (int k = 1; k < in.npt(); ++k) {
    const Point2f p = in.pt[static_cast<std::size_t>(k - 1)], q = in.pt[static_cast<std::size_t>(k)];
    const double l = std::hypot(static_cast<double>(q.x) - p.x, static_cast<double>(q.y) - p.y);
    g += l;
    // Repeated points are skipped: l is a divisor below, and on a curve without length s can be 0,
    // so the loop would not end.
    if (l <= 0) continue;
    while (g > 0) {
      if (emitted < n)
        out.pt.push_back({static_cast<float>(q.x - (q.x - p.x) * (g / l)), static_cast<float>(q.y - (q.y - p.y) * (g / l))});
      ++emitted;
      g -= s;
    }
  }
  if (emitted != n) NuvarReport("WARNING: requested %d points, created %d, d=%g\n", n, emitted, g);
  // A degenerate curve (no length) still yields n points, all at its start.
  while (out.npt() < n) out.pt.push_back(out.pt.empty() ? in.pt.front() : out.pt.back());
  return true;
}

bool boundary_resample(const TBoundary& in, TBoundary& out, int nu1, int nv1) {
  return resample_uniform(in[0], out[0], nu1) && resample_uniform(in[1], out[1], nv1) && resample_uniform(in[2], out[2], nu1) &&
         resample_uniform(in[3], out[3], nv1);
}

bool coons_warp(std::int32_t* dest, int stride, const TBoundary& boundary, int col0, int row0, const NVImage& image) {
  const Curve &top = boundary[0], &right = boundary[1], &bottom = boundary[2], &left = boundary[3];
  const int nu = top.npt() - 1, nv = right.npt() - 1;
  if (nu < 1 || nv < 1 || bottom.npt() != nu + 1 || left.npt() != nv + 1 || !image.IsValid()) return false;
  const auto T = [&](int u) { return top.pt[static_cast<std::size_t>(u)]; };
  // The boundary runs round the region, so bottom and left are read backwards to make u and v grow
  // as they do on top and right.
  const auto B = [&](int u) { return bottom.pt[static_cast<std::size_t>(nu - u)]; };
  const auto R = [&](int v) { return right.pt[static_cast<std::size_t>(v)]; };
  const auto L = [&](int v) { return left.pt[static_cast<std::size_t>(nv - v)]; };
  const auto mean = [](Point2f a, Point2f b) { return Point2f{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
  // Curve ends need not meet exactly: with T(0).x = 10 and L(0).x = 12 the corner is 11, and the
  // first sample falls at 10 + 12 − 11 = 11.
  const Point2f c00 = mean(T(0), L(0)), c10 = mean(T(nu), R(0)), c11 = mean(R(nv), B(nu)), c01 = mean(B(0), L(nv));
  constexpr double kOne = 1048576.0;
  // 64-bit fixed point: images wider than 2048 pixels do not overflow.
  const auto fixed = [](double v) { return static_cast<std::int64_t>(std::floor(v * kOne + 0.5)); };
  struct Ipoint {
    std::int64_t x, y, dx, dy;
  };
  std::vector<Ipoint> ip(static_cast<std::size_t>(nu) + 1);
  for (int u = 0; u <= nu; ++u)
    ip[static_cast<std::size_t>(u)] = {fixed(T(u).x), fixed(T(u).y), fixed((B(u).x - T(u).x) / nv), fixed((B(u).y - T(u).y) / nv)};
  const int w = image.GetSizeX(), h = image.GetSizeY();
  const float dt = 1.0f / static_cast<float>(nv);
  float t = 0;
  for (int v = 0; v <= nv; ++v, t += dt) {
    const float s1 = 1 - t;
    // The added 0.5 turns the floor made by the shift below into rounding to the nearest pixel.
    const std::int64_t x0 = fixed(L(v).x - c00.x * s1 - c01.x * t + 0.5f);
    const std::int64_t y0 = fixed(L(v).y - c00.y * s1 - c01.y * t + 0.5f);
    const std::int64_t xs = fixed((R(v).x - L(v).x - (c10.x - c00.x) * s1 - (c11.x - c01.x) * t) / nu);
    const std::int64_t ys = fixed((R(v).y - L(v).y - (c10.y - c00.y) * s1 - (c11.y - c01.y) * t) / nu);
    std::int32_t* out = dest + static_cast<long>(row0 + v) * stride + col0;
    for (int u = 0; u <= nu; ++u) {
      Ipoint& p = ip[static_cast<std::size_t>(u)];
      const int c = static_cast<int>(std::clamp<std::int64_t>((p.x + x0 + u * xs) >> 20, 0, w - 1));
      const int r = static_cast<int>(std::clamp<std::int64_t>((p.y + y0 + u * ys) >> 20, 0, h - 1));
      out[u] = image.At(c, r);
      // Moves this column one row on from top towards bottom, so the rows must be taken in order
      // from 0.
      p.x += p.dx;
      p.y += p.dy;
    }
  }
  return true;
}
