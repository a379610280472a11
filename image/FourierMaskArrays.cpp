#include "image/FourierMaskArrays.h"

#include "image/TImage.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/Rounding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr long kRowsPerBlock = 16;

struct Aliases {
  std::array<long, 2> value{};
  int count = 0;
};

// The offsets from the origin that element i of an FFT-ordered axis of n stands for, within
// |offset| ≤ n div 2: one, or two (±n/2) for the Nyquist element of an even axis.
Aliases FftOffsets(long i, long n) {
  Aliases a;
  if (i <= n / 2) a.value[static_cast<std::size_t>(a.count++)] = i;
  if (i - n >= -(n / 2) && i - n != i) a.value[static_cast<std::size_t>(a.count++)] = i - n;
  return a;
}

float Finish(int maskType, double pass) {
  if (maskType == kPassMask) return static_cast<float>(pass);
  if (maskType == kStopMask) return static_cast<float>(1.0 - pass);
  return 0.0f;
}

// Left unfilled: every mask writes each element once, in its parallel pass, so that the pages are
// first touched on the cores that fill them rather than cleared on one thread first.
TArray NewMaskArray(const MaskGrid& grid) {
  TArray a = TArray::Unfilled(std::max(grid.width, 0L), std::max(grid.height, 0L), kRealArray);
  a.mStorageMode = grid.fftOrder ? kReciprocalSpaceStorage : kRealSpaceStorage;
  return a;
}

// One row j of a mask (see BuildMask).
template <typename Own, typename Mate>
void FillMaskRow(const MaskGrid& grid, int maskType, const Own& own, const Mate& mate, bool withMate, long j,
                 float* row) {
  const long w = grid.width, h = grid.height, cx = grid.CenterX(), cy = grid.CenterY();
  if (grid.fftOrder) {
    const Aliases ks = FftOffsets(j, h);
    for (long i = 0; i < w; ++i) {
      const Aliases hs = FftOffsets(i, w);
      double v = 0;
      for (int p = 0; p < hs.count; ++p)
        for (int q = 0; q < ks.count; ++q) {
          const auto dh = static_cast<double>(hs.value[static_cast<std::size_t>(p)]);
          const auto dk = static_cast<double>(ks.value[static_cast<std::size_t>(q)]);
          v = std::max(v, own(dh, dk));
          // No pass value exceeds 1, so a full pass needs no mate.
          if (withMate && v < 1.0) v = std::max(v, mate(dh, dk));
        }
      row[i] = Finish(maskType, v);
    }
  } else {
    const long mateY = 2 * cy - j;
    const bool mateRow = mateY >= 0 && mateY < h;
    for (long i = 0; i < w; ++i) {
      const auto dh = static_cast<double>(i - cx), dk = static_cast<double>(j - cy);
      double v = own(dh, dk);
      const long mateX = 2 * cx - i;
      if (withMate && v < 1.0 && mateRow && mateX >= 0 && mateX < w) v = std::max(v, mate(dh, dk));
      row[i] = Finish(maskType, v);
    }
  }
}

// Fills the array from the pass value of the display offset (h, k): own(h, k) and, where a mate
// is written, mate(h, k) (the value that the point mirror of the marked set gives the offset).
// Centred storage takes the mate only where the mirrored pixel (2cx − x, 2cy − y) lies in the
// array; FFT order takes every offset the element stands for.
template <typename Own, typename Mate>
TArray BuildMask(const MaskGrid& grid, int maskType, Own own, Mate mate, bool withMate) {
  TArray a = NewMaskArray(grid);
  if (a.IsEmpty()) return a;
  float* data = a.mData;
  numeric::ForEachBlock(grid.height, kRowsPerBlock, [&](long, long first, long last) {
    for (long j = first; j < last; ++j) FillMaskRow(grid, maskType, own, mate, withMate, j, data + j * grid.width);
  });
  a.ResetStatistics();
  return a;
}

// The pass value of a disc of radius r with a cosine edge of width w at the distance² d2.
double DiscValue(double d2, double r, int w) {
  if (d2 <= r * r) return 1.0;
  if (w <= 0) return 0.0;
  const double d = std::sqrt(d2);
  if (d > r + w) return 0.0;
  const double g = std::numbers::pi / (2.0 * w);
  return std::clamp(std::cos(g * (d - r)), 0.0, 1.0);
}

double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// std::round (halves away from zero) without a call into the maths library, which processors
// without rounding instructions make for every pixel: the same value but for the sign of a zero.
double RoundHalfAway(double x) {
  if (!(std::fabs(x) < 0x1p52)) return std::round(x);  // whole already, infinite or NaN
  const auto whole = static_cast<double>(static_cast<long long>(x));  // toward zero
  const double rest = x - whole;                                      // exact
  if (rest >= 0.5) return whole + 1;
  if (rest <= -0.5) return whole - 1;
  return whole;
}

}  // namespace

MaskGrid MaskGridOf(const TImage& image) {
  MaskGrid grid;
  grid.width = image.mData->mWidth;
  grid.height = image.mData->mHeight;
  grid.fftOrder = image.mData->mStorageMode == kReciprocalSpaceStorage;
  return grid;
}

TArray SpotMaskArray(const MaskGrid& grid, int maskType, int edgeWidth, MaskVector u, float radius, bool oneSided) {
  const auto cx = static_cast<float>(grid.CenterX()), cy = static_cast<float>(grid.CenterY());
  const auto ph = static_cast<double>(numeric::near(cx + u.x) - grid.CenterX());
  const auto pk = static_cast<double>(numeric::near(cy + u.y) - grid.CenterY());
  const double r = std::max(0.0f, radius);
  const double reach = r + std::max(edgeWidth, 0);
  const auto disc = [=](double dh, double dk) {
    const double x = dh - ph, y = dk - pk;
    if (std::abs(x) > reach || std::abs(y) > reach) return 0.0;
    return DiscValue(x * x + y * y, r, edgeWidth);
  };
  const auto mate = [=](double dh, double dk) { return disc(-dh, -dk); };
  return BuildMask(grid, maskType, disc, mate, !oneSided);
}

TArray CircleMaskArray(const MaskGrid& grid, int maskType, int edgeWidth, float innerRadius, float outerRadius) {
  const double r1 = innerRadius < 3.0f ? 0.0 : innerRadius, r2 = outerRadius;
  const int w = edgeWidth;
  const double inner2 = r1 - w >= 0 ? (r1 - w) * (r1 - w) : 0.0;
  const double outer2 = (r2 + w) * (r2 + w);
  const double g = w > 0 ? std::numbers::pi / (2.0 * w) : 0.0;
  const auto band = [=](double dh, double dk) {
    const double d2 = dh * dh + dk * dk;
    if (d2 >= r1 * r1 && d2 <= r2 * r2) return 1.0;
    if (w <= 0) return 0.0;
    if (d2 > inner2 && d2 < r1 * r1) {
      const double c = std::cos(g * (r1 - std::sqrt(d2)));
      return c * c;
    }
    if (d2 > r2 * r2 && d2 < outer2) {
      const double c = std::cos(g * (std::sqrt(d2) - r2));
      return c * c;
    }
    return 0.0;
  };
  return BuildMask(grid, maskType, band, band, false);
}

bool LatticeCellsUsable(MaskVector a, MaskVector b) {
  const double area = std::abs(Cross(a.x, a.y, b.x, b.y));
  return std::isfinite(area) && area >= 1.0;
}

std::vector<MaskVector> LatticeMaskPoints(const MaskGrid& grid, MaskVector a, MaskVector b, float reach) {
  std::vector<MaskVector> points;
  if (!LatticeCellsUsable(a, b) || grid.width <= 0 || grid.height <= 0) return points;
  const double cx = static_cast<double>(grid.CenterX()), cy = static_cast<double>(grid.CenterY());
  const double la = std::hypot(a.x, a.y), lb = std::hypot(b.x, b.y);
  const double cosG = (static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y) / (la * lb);
  const double sinG = std::sqrt(std::max(0.0, 1.0 - cosG * cosG));
  const double rho = std::hypot(cx, cy);
  // The rows of points needed to reach the corner, each way from the origin.
  const long nI = std::lround(rho / (la * sinG)), nJ = std::lround(rho / (lb * sinG));
  const double lo = reach;
  const double hiX = std::trunc(2 * cx - reach), hiY = std::trunc(2 * cy - reach);
  // For each i only the j whose point can lie inside: a.x i + b.x j ∈ (lo − cx, hiX − cx), and y.
  for (long i = -nI; i <= nI; ++i) {
    double jMin = static_cast<double>(-nJ), jMax = static_cast<double>(nJ);
    const auto limit = [&](double bc, double base, double low, double high) {
      if (bc == 0) {
        if (base <= low - 1 || base >= high + 1) jMax = jMin - 1;
        return;
      }
      double j1 = (low - 1 - base) / bc, j2 = (high + 1 - base) / bc;
      if (j1 > j2) std::swap(j1, j2);
      jMin = std::max(jMin, std::floor(j1));
      jMax = std::min(jMax, std::ceil(j2));
    };
    const auto di = static_cast<double>(i);
    limit(b.x, a.x * di, lo - cx, hiX - cx);
    limit(b.y, a.y * di, lo - cy, hiY - cy);
    for (double j = jMin; j <= jMax; ++j) {
      const auto fi = static_cast<float>(i), fj = static_cast<float>(j);
      // Offsets rounded half away from zero keep the set centrosymmetric.
      const double px = cx + static_cast<double>(numeric::near(a.x * fi + b.x * fj));
      const double py = cy + static_cast<double>(numeric::near(a.y * fi + b.y * fj));
      if (px > lo && px < hiX && py > lo && py < hiY)
        points.push_back({static_cast<float>(px), static_cast<float>(py)});
    }
  }
  return points;
}

TArray LatticeMaskArray(const MaskGrid& grid, int maskType, int edgeWidth, MaskVector a, MaskVector b, float radius) {
  TArray mask = NewMaskArray(grid);
  if (mask.IsEmpty()) return mask;
  const double r = std::max(0.0f, radius);
  const int w = std::max(edgeWidth, 0);
  const double reach = r + w;
  const long n = static_cast<long>(std::ceil(reach));
  const std::vector<MaskVector> points = LatticeMaskPoints(grid, a, b, static_cast<float>(n));
  const long width = grid.width, height = grid.height, cx = grid.CenterX(), cy = grid.CenterY();
  // The points whose square covers each display row.
  std::vector<std::vector<long>> rows(static_cast<std::size_t>(height));
  for (const MaskVector& p : points) {
    const long py = std::lround(p.y), px = std::lround(p.x);
    for (long y = std::max(0L, py - n); y <= std::min(height - 1, py + n); ++y)
      rows[static_cast<std::size_t>(y)].insert(rows[static_cast<std::size_t>(y)].end(), {px, py});
  }
  float* data = mask.mData;
  numeric::ForEachBlock(height, kRowsPerBlock, [&](long, long first, long last) {
    std::vector<double> pass(static_cast<std::size_t>(width));
    for (long j = first; j < last; ++j) {
      // The display row that element row j holds.
      long y = j;
      if (grid.fftOrder) y = (j <= height / 2 ? j : j - height) + cy;
      std::fill(pass.begin(), pass.end(), 0.0);
      if (y >= 0 && y < height) {
        const std::vector<long>& covering = rows[static_cast<std::size_t>(y)];
        for (std::size_t c = 0; c + 1 < covering.size(); c += 2) {
          const long px = covering[c], py = covering[c + 1];
          const auto dy = static_cast<double>(y - py);
          for (long x = std::max(0L, px - n); x <= std::min(width - 1, px + n); ++x) {
            const auto dx = static_cast<double>(x - px);
            double& v = pass[static_cast<std::size_t>(x)];
            v = std::max(v, DiscValue(dx * dx + dy * dy, r, w));
          }
        }
      }
      float* row = data + j * width;
      for (long x = 0; x < width; ++x) {
        const long i = grid.fftOrder ? ((x - cx) % width + width) % width : x;
        row[i] = Finish(maskType, pass[static_cast<std::size_t>(x)]);
      }
    }
  });
  mask.ResetStatistics();
  return mask;
}

namespace {

// Distances across the lines: the offset along the lines' normal of a pixel t = h·nx + k·ny and
// the step between neighbouring lines along it.
struct LineFrame {
  double nx = 1, ny = 0;  // unit normal of the lines (x across vertical lines)
  double step = 0;        // between neighbouring lines along the normal, signed
};

LineFrame LineFrameOf(MaskVector direction, MaskVector spacingVector, int lineCount) {
  LineFrame f;
  const double count = std::max(lineCount, 1);
  if (direction.x == 0.0f) {
    f.nx = 1, f.ny = 0;
  } else if (direction.y == 0.0f) {
    f.nx = 0, f.ny = 1;
  } else {
    const double len = std::hypot(direction.x, direction.y);
    f.nx = -direction.y / len, f.ny = direction.x / len;
  }
  f.step = (spacingVector.x * f.nx + spacingVector.y * f.ny) / count;
  return f;
}

}  // namespace

long LineMaskLineIndexLimit(const MaskGrid& grid, MaskVector direction, MaskVector spacingVector, int lineCount,
                            float lineWidth) {
  const double cx = static_cast<double>(grid.CenterX()), cy = static_cast<double>(grid.CenterY());
  const double rho = std::hypot(cx, cy);
  const double spacing = std::hypot(spacingVector.x, spacingVector.y) / std::max(lineCount, 1);
  const LineFrame f = LineFrameOf(direction, spacingVector, lineCount);
  if (!(spacing > 0) || !(std::abs(f.step) > 0)) return 0;
  const double wanted = std::floor(rho / spacing + 1 + 0.5);
  const double crossing = std::floor((rho + std::abs(lineWidth) / 2 + 1) / std::abs(f.step)) + 1;
  const double n = std::min({wanted, crossing, 1.0e9});
  return std::isfinite(n) ? static_cast<long>(n) : 0;
}

TArray LineMaskArray(const MaskGrid& grid, int maskType, MaskVector direction, MaskVector spacingVector, int lineCount,
                     float lineWidth) {
  const LineFrame f = LineFrameOf(direction, spacingVector, lineCount);
  const auto limit = static_cast<double>(LineMaskLineIndexLimit(grid, direction, spacingVector, lineCount, lineWidth));
  const double half2 = static_cast<double>(lineWidth) * lineWidth * 0.25;
  const auto onLine = [=](double dh, double dk) {
    const double t = dh * f.nx + dk * f.ny;
    double d = t;
    if (limit > 0) {
      // The nearest line; round() takes halves away from zero, as the line set is symmetric.
      // (A zero's sign is lost in d² below.)
      const double j = std::clamp(RoundHalfAway(t / f.step), -limit, limit);
      d = t - j * f.step;
    }
    return d * d <= half2 ? 1.0 : 0.0;
  };
  // Row by row: an element farther than `reach` along the normal from every line is off, so a
  // row is filled with the off value and only the elements near the lines that cross it are
  // asked about, with the question above (the same values as asking every element). A row most
  // of whose elements lie near a line (lines along the rows, or dense or wide ones) is asked
  // about whole.
  const double reach = std::sqrt(half2) + 1e-3;
  if (!std::isfinite(reach) || !(std::abs(f.nx) > 0) || !(limit == 0 || std::abs(f.step) > 0))
    return BuildMask(grid, maskType, onLine, onLine, false);
  TArray a = NewMaskArray(grid);
  if (a.IsEmpty()) return a;
  const long w = grid.width, h = grid.height, cy = grid.CenterY();
  const long dhLow = grid.fftOrder ? -(w / 2) : -grid.CenterX();
  const long dhHigh = grid.fftOrder ? w / 2 : w - 1 - grid.CenterX();
  const float off = Finish(maskType, 0.0), on = Finish(maskType, 1.0);
  const double spacing = std::abs(f.step);
  struct TSpan {
    double dk;
    long first, last;  // offsets dh
  };
  // The spans of offsets near the lines in the row of offset dk, added to `spans`; false when
  // they hold more than half the row.
  const auto nearLines = [&](double dk, std::vector<TSpan>& spans, long& count) {
    const double t0 = dk * f.ny;
    const double ta = static_cast<double>(dhLow) * f.nx + t0, tb = static_cast<double>(dhHigh) * f.nx + t0;
    double mFirst = 0, mLast = 0;  // the lines m · spacing, |m| ≤ limit, that may come near
    if (limit > 0) {
      mFirst = std::max(-limit, std::ceil((std::min(ta, tb) - reach) / spacing));
      mLast = std::min(limit, std::floor((std::max(ta, tb) + reach) / spacing));
      if (mLast - mFirst >= static_cast<double>(w)) return false;  // lines denser than the elements
    }
    for (double m = mFirst; m <= mLast; ++m) {
      const double a1 = (m * spacing - t0 - reach) / f.nx, a2 = (m * spacing - t0 + reach) / f.nx;
      const double first = std::max(static_cast<double>(dhLow), std::ceil(std::min(a1, a2)));
      const double last = std::min(static_cast<double>(dhHigh), std::floor(std::max(a1, a2)));
      if (first > last) continue;
      count += static_cast<long>(last - first) + 1;
      if (2 * count > w) return false;
      spans.push_back({dk, static_cast<long>(first), static_cast<long>(last)});
    }
    return true;
  };
  float* data = a.mData;
  numeric::ForEachBlock(h, kRowsPerBlock, [&](long, long firstRow, long lastRow) {
    std::vector<TSpan> spans;
    for (long j = firstRow; j < lastRow; ++j) {
      float* row = data + j * w;
      Aliases ks;
      if (grid.fftOrder)
        ks = FftOffsets(j, h);
      else
        ks.value[static_cast<std::size_t>(ks.count++)] = j - cy;
      spans.clear();
      long count = 0;
      bool sparse = true;
      for (int q = 0; sparse && q < ks.count; ++q)
        sparse = nearLines(static_cast<double>(ks.value[static_cast<std::size_t>(q)]), spans, count);
      if (!sparse) {
        FillMaskRow(grid, maskType, onLine, onLine, false, j, row);
        continue;
      }
      std::fill(row, row + w, off);
      for (const TSpan& span : spans)
        for (long dh = span.first; dh <= span.last; ++dh)
          if (onLine(static_cast<double>(dh), span.dk) != 0)
            row[grid.fftOrder ? (dh < 0 ? dh + w : dh) : dh + grid.CenterX()] = on;
    }
  });
  a.ResetStatistics();
  return a;
}

namespace {

// The sector between two arms, its constants formed once for the millions of pixels it is asked
// about; the same arithmetic as a single question.
class TWedgeSector {
public:
  TWedgeSector(MaskVector arm1, MaskVector arm2)
      : mAx(arm1.x), mAy(arm1.y), mBx(arm2.x), mBy(arm2.y), mCross(Cross(mAx, mAy, mBx, mBy)),
        mSign(mCross > 0 ? 1.0 : -1.0),
        mEmpty((mAx == 0 && mAy == 0) || (mBx == 0 && mBy == 0)), mOpposite(mAx * mBx + mAy * mBy < 0) {}

  bool Contains(double dx, double dy) const {
    if (dx == 0 && dy == 0) return false;
    if (mEmpty) return false;
    if (mCross == 0) {
      if (mOpposite) return true;  // opposite arms: a half turn each way
      return Cross(mAx, mAy, dx, dy) == 0 && mAx * dx + mAy * dy > 0;
    }
    return mSign * Cross(mAx, mAy, dx, dy) >= 0 && mSign * Cross(dx, dy, mBx, mBy) >= 0;
  }

private:
  double mAx, mAy, mBx, mBy, mCross, mSign;
  bool mEmpty, mOpposite;
};

}  // namespace

TArray WedgeMaskArray(const MaskGrid& grid, int maskType, MaskVector arm1, MaskVector arm2) {
  const TWedgeSector sector(arm1, arm2);
  const auto own = [&](double dh, double dk) { return sector.Contains(dh, dk) ? 1.0 : 0.0; };
  const auto mate = [&](double dh, double dk) { return sector.Contains(-dh, -dk) ? 1.0 : 0.0; };
  return BuildMask(grid, maskType, own, mate, true);
}
