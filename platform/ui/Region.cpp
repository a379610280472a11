#include "platform/ui/Region.h"

#include "platform/ui/PlatformInternal.h"

#include <QPolygon>

#include <cmath>
#include <utility>
#include <vector>

namespace platform {

TRegion::TRegion() : mImpl(std::make_unique<TImpl>()) {}
TRegion::~TRegion() = default;
TRegion::TRegion(const TRegion& other) : mImpl(std::make_unique<TImpl>(*other.mImpl)) {}
TRegion& TRegion::operator=(const TRegion& other) {
  if (this != &other) *mImpl = *other.mImpl;
  return *this;
}
TRegion::TRegion(TRegion&& other) noexcept : mImpl(std::make_unique<TImpl>()) {
  std::swap(mImpl, other.mImpl);
}
TRegion& TRegion::operator=(TRegion&& other) noexcept {
  std::swap(mImpl, other.mImpl);
  return *this;
}

namespace {

TRegion Wrap(QRegion region) {
  TRegion result;
  result.Impl().region = std::move(region);
  return result;
}

}  // namespace

TRegion TRegion::FromRect(const Rect& rect) {
  if (rect.IsEmpty()) return TRegion();
  return Wrap(QRegion(ToQRect(rect)));
}

QRegion OvalRegion(const Rect& rect) {
  if (rect.IsEmpty()) return {};
  // Each row holds the pixels whose centres lie inside the ellipse; the spans are made mirror
  // images of each other so the oval is symmetric on both axes.
  const double cx = (rect.left + rect.right) / 2.0, cy = (rect.top + rect.bottom) / 2.0;
  const double a = rect.Width() / 2.0, b = rect.Height() / 2.0;
  QList<QRect> rows;
  for (int v = rect.top; v < rect.bottom; ++v) {
    const double dy = (v + 0.5 - cy) / b;
    if (dy * dy > 1.0) continue;
    const double half = a * std::sqrt(1.0 - dy * dy);
    const int left = static_cast<int>(std::ceil(cx - half - 0.5));
    const int right = rect.left + rect.right - 1 - left;
    if (right >= left) rows << QRect(left, v, right - left + 1, 1);
  }
  QRegion region;
  region.setRects(rows.constData(), static_cast<int>(rows.size()));
  return region;
}

TRegion TRegion::FromOval(const Rect& rect) { return Wrap(OvalRegion(rect)); }

TRegion TRegion::FromPolygon(const std::vector<Point>& polygon) {
  if (polygon.size() < 3) return TRegion();
  QPolygon points;
  points.reserve(static_cast<int>(polygon.size()));
  for (const Point& p : polygon) points << QPoint(p.h, p.v);
  return Wrap(QRegion(points, Qt::OddEvenFill));
}

bool TRegion::IsEmpty() const { return mImpl->region.isEmpty(); }
Rect TRegion::Bounds() const { return FromQRect(mImpl->region.boundingRect()); }
bool TRegion::Contains(Point pixel) const { return mImpl->region.contains(QPoint(pixel.h, pixel.v)); }

std::vector<Rect> TRegion::Rects() const {
  std::vector<Rect> rects;
  for (const QRect& r : mImpl->region) rects.push_back(FromQRect(r));
  return rects;
}

TRegion TRegion::United(const TRegion& other) const { return Wrap(mImpl->region.united(other.mImpl->region)); }
TRegion TRegion::Intersected(const TRegion& other) const {
  return Wrap(mImpl->region.intersected(other.mImpl->region));
}
TRegion TRegion::Subtracted(const TRegion& other) const { return Wrap(mImpl->region.subtracted(other.mImpl->region)); }
TRegion TRegion::Translated(std::int32_t dh, std::int32_t dv) const {
  return Wrap(mImpl->region.translated(dh, dv));
}

namespace {

// The union of the parts, merged in pairs level by level: each rectangle takes part in about
// log2(n) unions of n parts. Adding the parts one at a time to the growing union went through
// all of it again for each part: n² for the n rows of a tall round rectangle or oval. The
// rectangles of every union made are added to `made`.
QRegion UnionOf(std::vector<QRegion> parts, std::uint64_t& made) {
  if (parts.empty()) return {};
  while (parts.size() > 1) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < parts.size(); i += 2, ++kept) {
      if (i + 1 == parts.size()) {
        parts[kept] = std::move(parts[i]);
        continue;
      }
      parts[kept] = parts[i].united(parts[i + 1]);
      made += static_cast<std::uint64_t>(parts[kept].rectCount());
    }
    parts.resize(kept);
  }
  return std::move(parts.front());
}

// Keeps the pixels whose neighbourhood of dh to both sides and dv up and down lies wholly in the
// region (both non-negative): the complement of the grown complement.
QRegion Shrunk(const QRegion& region, int dh, int dv, std::uint64_t* rectsMade) {
  if (dh == 0 && dv == 0) return region;
  const QRect frame = region.boundingRect().adjusted(-dh - 1, -dv - 1, dh + 1, dv + 1);
  return region.subtracted(GrownRegion(QRegion(frame).subtracted(region), dh, dv, rectsMade));
}

// One axis at a time, so a mixed inset shrinks along one axis and grows along the other.
QRegion InsetAxis(const QRegion& region, int dh, int dv, std::uint64_t* rectsMade) {
  const int h = dh < 0 ? -dh : dh, v = dv < 0 ? -dv : dv;
  return (dh < 0 || dv < 0) ? GrownRegion(region, h, v, rectsMade) : Shrunk(region, h, v, rectsMade);
}

}  // namespace

QRegion GrownRegion(const QRegion& region, int dh, int dv, std::uint64_t* rectsMade) {
  if (dh == 0 && dv == 0) return region;
  std::vector<QRegion> parts;
  parts.reserve(static_cast<std::size_t>(region.rectCount()));
  for (const QRect& r : region) parts.emplace_back(r.adjusted(-dh, -dv, dh, dv));
  std::uint64_t made = 0;
  QRegion grown = UnionOf(std::move(parts), made);
  if (rectsMade != nullptr) *rectsMade += made;
  return grown;
}

TRegion TRegion::Inset(std::int32_t dh, std::int32_t dv, std::uint64_t* rectsMade) const {
  return Wrap(InsetAxis(InsetAxis(mImpl->region, dh, 0, rectsMade), 0, dv, rectsMade));
}

bool operator==(const TRegion& a, const TRegion& b) { return a.mImpl->region == b.mImpl->region; }

}  // namespace platform
