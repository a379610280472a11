#pragma once
// An area of pixels: a union of rectangles, built from rectangles, ovals and polygons (filled
// even-odd), combined with set operations, hit-tested and used as a clip or mask. A pixel (h, v)
// is the unit square whose top-left corner is the point (h, v).

#include "platform/Geometry.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class TRegion {
public:
  TRegion();  // empty
  ~TRegion();
  TRegion(const TRegion& other);
  TRegion& operator=(const TRegion& other);
  TRegion(TRegion&&) noexcept;
  TRegion& operator=(TRegion&&) noexcept;

  static TRegion FromRect(const Rect& rect);
  // The pixels of the oval inscribed in the rectangle.
  static TRegion FromOval(const Rect& rect);
  // The pixels whose centres lie inside the closed polygon under the even-odd rule, so a
  // self-intersecting star leaves its central pentagon out.
  static TRegion FromPolygon(const std::vector<Point>& polygon);

  bool IsEmpty() const;
  Rect Bounds() const;
  bool Contains(Point pixel) const;
  std::vector<Rect> Rects() const;  // disjoint rectangles covering the region, top to bottom

  TRegion United(const TRegion& other) const;
  TRegion Intersected(const TRegion& other) const;
  TRegion Subtracted(const TRegion& other) const;
  TRegion Translated(std::int32_t dh, std::int32_t dv) const;
  // The region with its outline moved inwards by dh pixels horizontally and dv vertically
  // (negative values move it outwards): shrinking removes every pixel closer than that to the
  // outside, growing adds every pixel within that distance (a square neighbourhood). Parts
  // narrower than twice the inset vanish. Hit tests use a grown and a shrunk copy to make a band
  // around an outline.
  // The rectangles of the unions it makes are added to rectsMade where given: its work, which
  // grows with the region's rows times the logarithm of their number.
  TRegion Inset(std::int32_t dh, std::int32_t dv, std::uint64_t* rectsMade = nullptr) const;

  friend bool operator==(const TRegion& a, const TRegion& b);

  struct TImpl;
  const TImpl& Impl() const { return *mImpl; }
  TImpl& Impl() { return *mImpl; }

private:
  std::unique_ptr<TImpl> mImpl;
};

}  // namespace platform
