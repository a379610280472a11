// Windows and apertures in pixel units, the masks drawn on another image's window, and clearing
// the inside or outside of a polygon or oval selection.

#include "app/TObjectList.h"
#include "image/ImageServices.h"
#include "image/ImageTransforms.h"
#include "image/SelectionGeometry.h"
#include "image/TImage.h"
#include "image/TMask.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/Rounding.h"
#include "numeric/WrapIndex.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Multiplies every element by factor(x, y) (both parts of complex elements); a factor of exactly
// 0 clears the element. Blocks of rows on the machine's cores; factor must be safe to call from
// several threads at once.
template <typename Factor>
void MultiplyElements(TArray& a, Factor factor) {
  const long parts = a.mIsComplex ? 2 : 1;
  numeric::ForEachBlock(a.mHeight, numeric::RowsPerBlock(a.mWidth), [&](long, long firstRow, long lastRow) {
    for (long y = firstRow; y < lastRow; ++y)
      for (long x = 0; x < a.mWidth; ++x) {
        const float f = factor(x, y);
        if (f == 1.0f) continue;
        float* e = a.mData + (x + y * a.mWidth) * parts;
        for (long q = 0; q < parts; ++q) e[q] = f == 0.0f ? 0.0f : e[q] * f;
      }
  });
  a.ResetStatistics();
}

// Squared distance [pixels²] of element (x, y) from the array's origin.
float OriginDistance2(const TArray& a, long x, long y) {
  const auto i = static_cast<float>(SignedFrequency(x, a.mWidth, a.mStorageMode));
  const auto j = static_cast<float>(SignedFrequency(y, a.mHeight, a.mStorageMode));
  return i * i + j * j;
}

// Even-odd test of the point against the closed polygon (the pixel belongs to the shape when its
// centre lies inside, as the platform's regions fill polygons).
bool InsidePolygon(const std::vector<platform::Point>& polygon, float px, float py) {
  bool inside = false;
  const std::size_t n = polygon.size();
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const auto xi = static_cast<float>(polygon[i].h), yi = static_cast<float>(polygon[i].v);
    const auto xj = static_cast<float>(polygon[j].h), yj = static_cast<float>(polygon[j].v);
    if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

// The outline of the selection in the coordinates of the copy of its bounding rectangle, with
// whole-pixel vertices; empty for a kind that is neither polygon nor oval.
std::vector<platform::Point> Outline(const SelectionGeometry& sel) {
  std::vector<platform::Point> outline;
  const auto point = [](float x, float y) {
    return platform::Point{static_cast<std::int32_t>(numeric::near(x)), static_cast<std::int32_t>(numeric::near(y))};
  };
  const auto left = static_cast<float>(sel.rect.left);
  const auto top = static_cast<float>(sel.rect.top);
  if (sel.type == SelectionGeometry::kPolygonSelection) {
    for (const auto& v : sel.vertices) outline.push_back(point(v.x - left, v.y - top));
  } else if (sel.type == SelectionGeometry::kOvalSelection) {
    // 100 vertices of the rotated ellipse about the centre of the moved rectangle.
    const float cx = static_cast<float>(sel.rect.Width()) / 2;
    const float cy = static_cast<float>(sel.rect.Height()) / 2;
    const float theta = DegreeToRad(sel.angle);
    const float c = std::cos(theta), s = std::sin(theta);
    for (int k = 0; k < 100; ++k) {
      const float t = 2 * kPi * static_cast<float>(k) / 100;
      const float a = sel.semiAxisA * std::cos(t);
      const float b = sel.semiAxisB * std::sin(t);
      outline.push_back(point(cx + a * c - b * s, cy + a * s + b * c));
    }
  }
  return outline;
}

// Clears the elements whose pixels lie inside (clearInside) or outside the selection. A
// transform takes the selection as drawn on its centred view.
void ClearBySelection(TImage& image, const SelectionGeometry& sel, bool clearInside) {
  const std::vector<platform::Point> outline = Outline(sel);
  TArray& a = *image.mData;
  const long parts = a.mIsComplex ? 2 : 1;
  const long w = a.mWidth, h = a.mHeight;
  const bool byFrequency = !image.mIsRealSpace && a.mStorageMode == kReciprocalSpaceStorage;
  // Blocks of rows of pixels on the machine's cores (each pixel's element is its own).
  numeric::ForEachBlock(h, numeric::RowsPerBlock(w), [&](long, long firstRow, long lastRow) {
    for (long y = firstRow; y < lastRow; ++y)
      for (long x = 0; x < w; ++x) {
        const bool inside =
            outline.size() >= 3 && InsidePolygon(outline, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
        if (inside != clearInside) continue;
        const long n =
            byFrequency ? numeric::WrapIndex(x - w / 2, w) + numeric::WrapIndex(y - h / 2, h) * w : x + y * w;
        float* e = a.mData + n * parts;
        for (long q = 0; q < parts; ++q) e[q] = 0;
      }
  });
  a.ResetStatistics();
}

}  // namespace

void TImage::Mask(ImageMaskType kind, short radius, short edge) {
  TArray& a = *mData;
  if (a.IsEmpty()) return;
  const long w = a.mWidth, h = a.mHeight;
  switch (kind) {
    case ImageMaskType::kCosineMask: {
      // An axis of one pixel has no window along it.
      const auto window = [](long i, long n) {
        return n > 1 ? std::sin(kPi * static_cast<float>(i) / static_cast<float>(n - 1)) : 1.0f;
      };
      MultiplyElements(a, [&](long x, long y) { return window(x, w) * window(y, h); });
      break;
    }
    case ImageMaskType::kHanningMask: {
      const auto bracket = [](long i, long n) {
        return static_cast<float>(1.0 - std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n)));
      };
      MultiplyElements(a, [&](long x, long y) {
        return static_cast<float>(0.25 * static_cast<double>(bracket(x, w)) * static_cast<double>(bracket(y, h)));
      });
      break;
    }
    case ImageMaskType::kCircularMask: {
      const float r = radius;
      const float outer = static_cast<float>(radius + std::max<short>(edge, 0));
      MultiplyElements(a, [&](long x, long y) {
        const float d2 = OriginDistance2(a, x, y);
        if (d2 <= r * r) return 1.0f;
        if (d2 > outer * outer) return 0.0f;
        return CosSquared(kPi * (std::sqrt(d2) - r) / (2 * static_cast<float>(edge)));
      });
      break;
    }
  }
}

void TImage::ApplyAnnularMask(short inner, short outer, short edge, bool opaque, bool keepMean) {
  TArray& a = *mData;
  if (a.IsEmpty()) return;
  const long parts = a.mIsComplex ? 2 : 1;
  const long origin = OriginElement(a) * parts;
  const float saved[2] = {a.mData[origin], parts == 2 ? a.mData[origin + 1] : 0.0f};
  const float ra = inner, rb = outer;
  const float e = std::max<short>(edge, 0);
  const float u = rb + e;                    // outer limit of the outer edge
  const float v = std::max(ra - e, 0.0f);    // inner limit of the inner edge
  // The edges fall from 1 at the ring to 0 at distance e, as the circular mask's edge does.
  const float g = e > 0 ? kPi / (2 * e) : 0.0f;
  MultiplyElements(a, [&](long x, long y) {
    const float d2 = OriginDistance2(a, x, y);
    if (!opaque) {
      if (d2 >= ra * ra && d2 <= rb * rb) return 1.0f;
      if (e == 0 || d2 > u * u || d2 < v * v) return 0.0f;
      const float d = std::sqrt(d2);
      return d > rb ? CosSquared(g * (d - rb)) : CosSquared(g * (ra - d));
    }
    if (d2 > ra * ra && d2 < rb * rb) return 0.0f;
    if (e == 0 || d2 >= u * u || d2 <= v * v) return 1.0f;
    const float d = std::sqrt(d2);
    return d >= rb ? 1 - CosSquared(g * (d - rb)) : 1 - CosSquared(g * (ra - d));
  });
  if (keepMean) {
    a.mData[origin] = saved[0];
    if (parts == 2) a.mData[origin + 1] = saved[1];
  }
}

void TImage::ApplyMasksFromImage(const TImage* other) {
  if (other == nullptr || other->mWindow == nullptr) return;
  const TObjectList* objects = DisplayObjectsOf(other);
  if (objects == nullptr) return;
  std::unique_ptr<TArray> sum;
  for (int i = 0; i < objects->Count(); ++i) {
    const auto* mask = dynamic_cast<const TMask*>(objects->GetObject(i));
    if (mask == nullptr || mask->GetObjectType() != TMask::kMaskType) continue;
    std::unique_ptr<TArray> factors = mask->GetMask(*this);
    if (!factors) continue;
    // Overlapping masks add up; they are not combined by their maximum.
    if (!sum)
      sum = std::move(factors);
    else
      *sum += *factors;
  }
  if (!sum) return;
  *mData *= *sum;
  mData->ResetStatistics();
}

void TImage::ZeroInsideSelection(const SelectionGeometry& selection) { ClearBySelection(*this, selection, true); }

void TImage::ZeroOutsideSelection(const SelectionGeometry& selection) { ClearBySelection(*this, selection, false); }
