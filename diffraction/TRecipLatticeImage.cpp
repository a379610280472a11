// The kinematical pattern rendered into a 768 × 768 real image: spots, rings, or discs with
// Kikuchi and HOLZ lines, with the geometry of the screen drawing.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "crystal/TCrystal.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "numeric/Rounding.h"
#include "diffraction/TRecipLattice.h"

namespace {

// Side of the square raster in pixels. Bounds checks and row offsets rely on it, so the pixel
// vector must hold kSide * kSide floats before anything is drawn.
constexpr long kSide = TRecipLattice::kPatternImageSize;

class TPatternRaster {
public:
  explicit TPatternRaster(std::vector<float>& pixels) : mPixels(pixels) {}

  // Null stands for a point outside the image, so shapes may run over the edge and callers just
  // skip those pixels. Storage is row by row: x = 2, y = 1 is element 770.
  float* At(long x, long y) {
    if (x < 0 || y < 0 || x >= kSide || y >= kSide) return nullptr;
    return &mPixels[static_cast<std::size_t>(y * kSide + x)];
  }

  // A disc of radius r with a one-pixel soft rim: added, or raised to the value (so that spots of
  // one fixed value stay exactly that value inside wherever they overlap).
  void Disc(long X, long Y, long r, float value, bool add) {
    for (long dy = -(r + 1); dy <= r + 1; ++dy)
      for (long dx = -(r + 1); dx <= r + 1; ++dx) {
        const float d2 = static_cast<float>(dx * dx + dy * dy);
        // The rim weight falls linearly from 1 at distance r to 0 at r + 1. With r = 2 the offset
        // (2, 1) has d2 = 5 and e = 0.236, so it gets 0.764 of the value; with r = 0 just the
        // centre pixel passes.
        if (!(d2 < static_cast<float>((r + 1) * (r + 1)))) continue;
        float* p = At(X + dx, Y + dy);
        if (!p) continue;
        const float e = std::sqrt(d2) - static_cast<float>(r);
        const float v = e > 0 ? (1 - e) * value : value;
        *p = add ? *p + v : std::max(*p, v);
      }
  }

  // Walks a clipped line one pixel (1/scale) at a time and hands each pixel on.
  template <class Visit>
  void Line(const TBraggLine& line, float scale, float cx, float cy, Visit visit) {
    // The line is given in reciprocal units and scale is pixels per unit. Scale must be positive,
    // or the walk would move away from its end.
    const float step = 1 / scale;
    if (line.vertical) {
      for (float y = -line.t; y <= line.t; y += step)
        if (float* p = At(static_cast<long>(line.x0 * scale + cx),
                          static_cast<long>(cy - y * scale)))
          visit(*p);
    } else {
      for (float x = line.x1; x <= line.x2; x += step)
        if (float* p = At(static_cast<long>(x * scale + cx),
                          static_cast<long>(cy - (line.m * x + line.b) * scale)))
          visit(*p);
    }
  }

private:
  std::vector<float>& mPixels;
};

// Zero for a reflection in the plane through the origin normal to the zone axis: with zone
// [1,1,1], (1,-1,0) gives 0 and (1,1,-1) gives 1.
float ZoneLaw(const TReflection& r, const TVector& zone) {
  return r.h * zone.x + r.k * zone.y + r.l * zone.z;
}

}  // namespace

bool TRecipLattice::RenderPattern(std::vector<float>& pixels) {
  if (!mValid) return false;
  // The reflection table is built on first need; if that fails, the caller's vector is left
  // untouched.
  if (mReflections.empty() && !CreateReciprocalLattice()) return false;
  pixels.assign(static_cast<std::size_t>(kSide * kSide), 0.0f);
  if (mPatternType == kCBEDSpotPattern) return true;
  TPatternRaster raster(pixels);
  const platform::Point previousCenter = mCenter;
  mCenter = {static_cast<std::int32_t>(kSide * 0.5), static_cast<std::int32_t>(kSide * 0.5)};
  const float cx = static_cast<float>(mCenter.h), cy = static_cast<float>(mCenter.v);
  const TMatrix P = PatternTransform(mCrystal->mDisplayRotation);
  const float gMax2 = mGMax * mGMax;

  auto kikuchi = [&] {
    if (!mShowKikuchi) return;
    TVector zone;
    GetCurrentZoneAxis(zone);
    // Line brightness is half the centre pixel, so this must run after the spots or discs are
    // drawn. It is read once, before the first line, so lines through the centre do not brighten
    // the later ones.
    const float value = 0.5f * pixels[static_cast<std::size_t>(mCenter.v * kSide + mCenter.h)];
    for (const TReflection& r : mReflections) {
      TBraggLine line;
      if (KikuchiLineOf(r, P, zone, line))
        raster.Line(line, mScale, cx, cy, [&](float& v) { v += value; });
    }
  };

  if (mPatternType == kSADPattern) {
    for (TReflection& r : mReflections) {
      if (!(r.g2 < gMax2) || !(r.amplitude > mMinAmplitude)) continue;
      const TVector p = P * TVector(r.h, r.k, r.l, 0);
      // Excitation error: the distance of the reflection from the Ewald sphere, with the sphere
      // approximated by a parabola. It is 0 for the direct beam.
      const float s = 0.5f * mWavelength * (p.x * p.x + p.y * p.y) - p.z;
      if (!(std::fabs(s) < mMaxExcitation)) continue;
      // Radius at exact excitation. With a convergence of 1 and an amplitude nine times the
      // minimum it is sqrt(36) = 6 pixels; a spot that rounds to 0 here is dropped.
      const long r0 = numeric::near(std::sqrt(4 * mConvergenceMrad * r.amplitude / mMinAmplitude));
      if (r0 <= 0) continue;
      // Falls from 1 at s = 0 to 1/4 at the excitation limit and scales both brightness and
      // radius. At half the limit it is 0.571, so a 6 pixel spot shrinks to 3.
      const float a = 1 / (1 + 3 * s * s / (mMaxExcitation * mMaxExcitation));
      r.intensity = a * r.amplitude;
      const long radius = numeric::near(a * static_cast<float>(r0));
      const long X = mCenter.h + numeric::near(p.x * mScale);
      const long Y = mCenter.v - numeric::near(p.y * mScale);
      if (mShadeSpots)
        raster.Disc(X, Y, radius, r.intensity, true);
      else
        raster.Disc(X, Y, radius, 255.0f, false);
    }
    kikuchi();
  } else if (mPatternType == kRingPattern) {
    std::vector<long> radii;
    for (int l = mLMax; l >= -mLMax; --l)
      for (int k = mKMax; k >= -mKMax; --k)
        for (int h = mHMax; h >= -mHMax; --h) {
          TReflection& r = mReflections[TableIndex(h, k, l)];
          if (!(r.g2 > 0) || !(r.g2 < gMax2) || !(r.amplitude > mMinAmplitude)) continue;
          const long R = numeric::near(mScale * r.g);
          // Reflections whose radii round to the same pixel share one ring, and the first one met
          // sets its strength. The downward order of l, k and h therefore decides which amplitude
          // is used.
          if (std::find(radii.begin(), radii.end(), R) != radii.end()) continue;
          radii.push_back(R);
          r.intensity = r.amplitude;
          // The strongest reflection gets 7 strokes, one of half its amplitude 4. Each stroke lies
          // half a pixel further in, so 7 strokes span 3 pixels.
          const long pen = std::clamp<long>(numeric::near(r.amplitude * 6 / mMaxAmplitude + 1), 1, 7);
          std::vector<std::pair<int, int>> ranges;
          if (!mArcRings)
            ranges = {{0, 360}};
          else if (mRingBothSides)
            ranges = {{-75, 75}, {105, 255}};
          else if (mRingRightHalf)
            ranges = {{-90, 90}};
          else
            ranges = {{90, 270}};
          for (long w = 0; w < pen; ++w) {
            const float radius = static_cast<float>(R) - 0.5f * static_cast<float>(w);
            for (auto [from, to] : ranges)
              for (int step = from * 4; step < to * 4; ++step) {
                const float theta = static_cast<float>(step) * 0.25f * std::numbers::pi_v<float> / 180.0f;
                const float px = cx + radius * std::cos(theta);
                const float py = cy - radius * std::sin(theta);
                // Tested before the cast, which would turn -0.3 into pixel 0.
                if (px < 0 || py < 0) continue;
                const long J = static_cast<long>(px), L = static_cast<long>(py);
                // Leaves room for the neighbours J + 1 and L + 1, so At cannot return null for the
                // four pixels written below.
                if (J > kSide - 2 || L > kSide - 2) continue;
                const float fx = px - static_cast<float>(J), fy = py - static_cast<float>(L);
                // Each step is shared among the four surrounding pixels by 1 minus the distance. A
                // point midway between them gives each 0.293; a point exactly on a pixel gives
                // that one everything.
                const float d[4] = {std::sqrt(fx * fx + fy * fy),
                                    std::sqrt((1 - fx) * (1 - fx) + fy * fy),
                                    std::sqrt(fx * fx + (1 - fy) * (1 - fy)),
                                    std::sqrt((1 - fx) * (1 - fx) + (1 - fy) * (1 - fy))};
                const long xs[4] = {J, J + 1, J, J + 1}, ys[4] = {L, L, L + 1, L + 1};
                for (int c = 0; c < 4; ++c)
                  if (d[c] < 1) *raster.At(xs[c], ys[c]) += (1 - d[c]) * r.intensity;
              }
          }
        }
  } else if (mPatternType == kKCBEDPattern) {
    const long rd = static_cast<long>(mDiskRadius * mScale);
    TVector zone;
    GetCurrentZoneAxis(zone);
    for (const TReflection& r : mReflections) {
      // Keeps the discs of the zero-order Laue zone; the tolerance absorbs rounding in the float
      // zone axis.
      if (!(std::fabs(ZoneLaw(r, zone)) < 0.1f) || !(r.g2 < gMax2)) continue;
      const TVector p = P * TVector(r.h, r.k, r.l, 0);
      if (!(DiscExcitation(p) < mMaxExcitation) || !(r.amplitude > mMinAmplitude)) continue;
      raster.Disc(mCenter.h + numeric::near(p.x * mScale), mCenter.v - numeric::near(p.y * mScale),
                  rd, r.amplitude, true);
    }
    kikuchi();
    // HOLZ lines of the untilted pattern darken the central disc.
    for (const TReflection& r : mReflections) {
      TBraggLine line;
      if (HOLZLineOf(r, P, zone, line))
        raster.Line(line, mScale, cx, cy, [](float& v) { v *= 0.35f; });
    }
    mCenter = previousCenter;
  }
  return true;
}

std::unique_ptr<TImage> TRecipLattice::CreateImage() {
  std::vector<float> pixels;
  if (!RenderPattern(pixels)) return nullptr;
  auto image = std::make_unique<TImage>(kSide, kSide, pixels.data(), 90.0f, ImageDataType::kFloat32);
  // Set only once an image exists; a failed rendering returns null and leaves the flag alone.
  gEventCreatedNewWindow = true;
  return image;
}
