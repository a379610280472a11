// The computed diffraction pattern: its table of beams, their placement and drawing, the rendered
// image, the reflection file and the mouse.

#include "multislice/TDiffractionPattern.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#include "app/FileSaving.h"
#include "app/UserMessages.h"
#include "image/ImageCorrelation.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "multislice/TSimulation.h"
#include "multislice/TSimulationSpecimen.h"
#include "platform/NumberText.h"

namespace {

// The static lives inside the function, so it is built at the first call and hooks can be
// installed while other globals are still being initialised.
TDiffractionPatternHooks& DPHooks() {
  static TDiffractionPatternHooks hooks;
  return hooks;
}

constexpr platform::RGBColor kDPBlack{0, 0, 0};
constexpr platform::RGBColor kDPRed{65535, 0, 0};
constexpr platform::RGBColor kDPGreen{0, 65535, 0};
constexpr platform::RGBColor kDPBlue{0, 0, 65535};

// Saturates instead of wrapping: 40000 becomes 32767, so a beam far off the screen stays far off
// rather than reappearing at a negative coordinate.
std::int16_t DPShort(long v) {
  return static_cast<std::int16_t>(std::clamp<long>(v, std::numeric_limits<std::int16_t>::min(),
                                                    std::numeric_limits<std::int16_t>::max()));
}

// Casting a float outside the integer's range is undefined in C++. The clamp stays a little inside
// the 32-bit limits, and infinities and NaN become 0.
std::int32_t DPTrunc(float v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<std::int32_t>(std::clamp(v, -2.0e9f, 2.0e9f));
}

TPatternShape DPShape(TPatternShape::Kind kind, std::int32_t x, std::int32_t y, std::int32_t r,
                      platform::RGBColor color) {
  TPatternShape s;
  s.kind = kind;
  s.x = x;
  s.y = y;
  s.radius = r;
  s.color = color;
  return s;
}

}  // namespace

// Gathers by value what a pattern needs, so the pattern does not refer to the simulation's
// specimen or microscope afterwards. The specimen tilt's x and y serve as the Laue centre and are
// later passed to Position as h and k, like the aperture centre and the optic axis.
TDPSimulationGeometry DPGeometryOf(const TSimulationSpecimen& s, const TSimulationMicroscope& m,
                                   bool structureFactors) {
  TDPSimulationGeometry g;
  g.aStar = static_cast<float>(s.aStar);
  g.bStar = static_cast<float>(s.bStar);
  g.cosGammaStar = static_cast<float>(s.cosGammaStar);
  g.gMax = s.gMax;
  g.indexMatrix = s.indexMatrix;
  g.wavelength = m.wavelength;
  g.laueCenter[0] = s.tilt.x;
  g.laueCenter[1] = s.tilt.y;
  g.apertureCenter[0] = m.apertureH;
  g.apertureCenter[1] = m.apertureK;
  g.opticAxis[0] = m.opticAxisH;
  g.opticAxis[1] = m.opticAxisK;
  g.innerAperture = m.innerAperture;
  g.outerAperture = m.outerAperture;
  g.structureFactors = structureFactors;
  return g;
}

TDiffractionPatternHooks InstallDiffractionPatternHooks(TDiffractionPatternHooks hooks) {
  TDiffractionPatternHooks old = std::move(DPHooks());
  DPHooks() = std::move(hooks);
  return old;
}

const TDiffractionPatternHooks& DiffractionPatternHooks() { return DPHooks(); }

TDiffractionPattern::TDiffractionPattern(const TArray& array, const TDPSimulationGeometry& g,
                                         const TDPDataObject& options, float magnification)
    : mOptions(options) {
  mObjectType = kDiffractionPatternType;
  mMagnification = magnification;
  mAStar = g.aStar;
  mBStar = g.bStar;
  mCosGammaStar = g.cosGammaStar;
  mSpecimenGMax = g.gMax;
  mIndexMatrix = g.indexMatrix;
  mWavelength = g.wavelength;
  for (int i = 0; i < 2; ++i) {
    mApertureCenter[i] = g.apertureCenter[i];
    mOpticAxis[i] = g.opticAxis[i];
    mLaueCenter[i] = g.laueCenter[i];
  }
  mInnerAperture = g.innerAperture;
  mOuterAperture = g.outerAperture;
  mStructureFactors = g.structureFactors;
  mNX = static_cast<std::int32_t>(array.mWidth);
  mNY = static_cast<std::int32_t>(array.mHeight);
  mHalfNX = mNX / 2;
  mHalfNY = mNY / 2;
  // While this is set, FinishLayout calls Size with the extent it found and then clears it. Later
  // layouts keep the centre of the rectangle and change only its extent.
  mNeedsSizing = true;
  mCenterH = mOptions.mCenter.h;
  mCenterV = mOptions.mCenter.v;
  mObjectRect = platform::MakeRect(0, 0, 32767, 32767);
  // Must stay after the assignments above: the beam table is built from the half sizes, the index
  // matrix and the cell constants.
  SetReflections(array);
}

// The beams are copied with their screen positions and drawn marks, so FindReflection gives the
// same answers on the copy. The object rectangle is reset to the wide starting one; Copy puts the
// real one back, while CreateTable uses this constructor directly.
TDiffractionPattern::TDiffractionPattern(const TDiffractionPattern* other)
    : TObject(static_cast<const TObject*>(other)),
      mReflections(other->mReflections),
      mAStar(other->mAStar),
      mBStar(other->mBStar),
      mCosGammaStar(other->mCosGammaStar),
      mSpecimenGMax(other->mSpecimenGMax),
      mWavelength(other->mWavelength),
      mInnerAperture(other->mInnerAperture),
      mOuterAperture(other->mOuterAperture),
      mStructureFactors(other->mStructureFactors),
      mIndexMatrix(other->mIndexMatrix),
      mHalfNX(other->mHalfNX),
      mHalfNY(other->mHalfNY),
      mNX(other->mNX),
      mNY(other->mNY),
      mOptions(other->mOptions) {
  for (int i = 0; i < 2; ++i) {
    mApertureCenter[i] = other->mApertureCenter[i];
    mOpticAxis[i] = other->mOpticAxis[i];
    mLaueCenter[i] = other->mLaueCenter[i];
  }
  mCenterH = other->mCenterH;
  mCenterV = other->mCenterV;
  mOriginH = other->mOriginH;
  mOriginV = other->mOriginV;
  mObjectType = kDiffractionPatternType;
  mObjectRect = platform::MakeRect(0, 0, 32767, 32767);
}

TDiffractionPattern::~TDiffractionPattern() = default;

TObject* TDiffractionPattern::Copy() const {
  auto* copy = new TDiffractionPattern(this);
  copy->mObjectRect = mObjectRect;
  return copy;
}

// Builds one entry for each beam with |h| < mHalfNX and |k| < mHalfNY. With mNX = 8 the half size
// is 4, so h runs from −3 to 3 and the index ±4 is left out. An empty or real array leaves the
// table empty. Pointers handed out by FindReflection do not survive this call.
void TDiffractionPattern::SetReflections(const TArray& array) {
  mReflections.clear();
  if (mHalfNX < 1 || mHalfNY < 1 || array.IsEmpty() || !array.mIsComplex) return;
  mReflections.reserve(static_cast<std::size_t>(2 * mHalfNX - 1) * (2 * mHalfNY - 1));
  for (std::int32_t hh = 0; hh < mHalfNX; ++hh)
    for (std::int32_t kk = 0; kk < mHalfNY; ++kk)
      for (std::int32_t hs = 0; hs < (hh == 0 ? 1 : 2); ++hs)
        for (std::int32_t ks = 0; ks < (kk == 0 ? 1 : 2); ++ks) {
          const std::int32_t h = hs == 0 ? -hh : hh;
          const std::int32_t k = ks == 0 ? -kk : kk;
          TDPReflection r;
          r.hk = TVector(static_cast<float>(h), static_cast<float>(k), 0, 0);
          r.hkl = mIndexMatrix * r.hk;
          // The position in reciprocal space is stored once per beam, so layouts only need to
          // shift and scale it.
          Position(r.hk.x, r.hk.y, &r.gx, &r.gy);
          const float* v = array.GetRealHK(h, k);
          r.re = v[0];
          r.im = v[1];
          mReflections.push_back(r);
        }
}

// The factor on the normalised intensity before its strength is taken. For structure factors the
// later square root turns 4 into 2 on the amplitude; otherwise a log scale of 4 multiplies by
// 10000.
float TDiffractionPattern::IntensityFactor() const {
  return mStructureFactors ? 4.0f : std::pow(10.0f, mOptions.mLogIntensityScale);
}

bool TDiffractionPattern::Shown(const TDPReflection& r, float* strength) const {
  const float invN = 1.0f / (static_cast<float>(mNX) * static_cast<float>(mNY));
  const float I = IntensityFactor() * (r.re * r.re + r.im * r.im) * invN * invN;
  // A zero beam is dropped before the logarithm, which would give minus infinity.
  if (I == 0 || !std::isfinite(I)) return false;
  const float K = mStructureFactors ? std::sqrt(I) : std::log10(I);
  // Written even when K is below 1 and the answer is false, so callers must look at the result
  // before using it.
  if (strength) *strength = K;
  return K >= 1;
}

// Needs r.x, r.y and r.radius from the current layout. The indices go above the spot and the
// spacing below it, since screen y grows downwards.
void TDiffractionPattern::AddLabels(TPatternGeometry& g, const TDPReflection& r, float rho,
                                    float gLength) const {
  char text[96];
  if (mOptions.mShowIndices) {
    if (mOptions.mThreeIndices)
      std::snprintf(text, sizeof text, "%ld %ld %ld", numeric::near(r.hkl.x),
                    numeric::near(r.hkl.y), numeric::near(r.hkl.z));
    else
      std::snprintf(text, sizeof text, "%ld %ld", numeric::near(r.hk.x), numeric::near(r.hk.y));
    TPatternShape s = DPShape(TPatternShape::Kind::kLabel, r.x, r.y - r.radius - 2, 0, kDPBlack);
    s.text = text;
    g.shapes.push_back(std::move(s));
  }
  if (mOptions.mShowSpacings) {
    // The direct beam has g = 0 and no finite spacing, so it is labelled 0.00. Otherwise g = 0.5
    // is shown as d = 2.00.
    const float value = mOptions.mSpacingAsD ? (gLength != 0 ? 1.0f / gLength : 0.0f) : gLength;
    platform::FormatInto(text, sizeof text, "%.2f", value);
    TPatternShape s =
        DPShape(TPatternShape::Kind::kLabel, r.x, DPTrunc(r.y + rho + 10), 0, kDPBlack);
    s.text = text;
    g.shapes.push_back(std::move(s));
  }
}

// Adds the overlays, then settles the object's rectangle. maxX and maxY are the farthest spot
// edges from the centre; doubling them and adding 20 leaves 10 pixels on each side. Overlays can
// widen the rectangle but not shrink it.
void TDiffractionPattern::FinishLayout(TPatternGeometry& g, std::int32_t maxX,
                                       std::int32_t maxY) {
  const std::int32_t cx = mCenterH, cy = mCenterV;
  const float S = Scale();
  std::int32_t w = 2 * maxX + 20, h = 2 * maxY + 20;
  if (mOptions.mShowAperture) {
    float ax, ay;
    Position(mApertureCenter[0], mApertureCenter[1], &ax, &ay);
    // Reciprocal y points up and screen y down, hence the minus sign.
    const std::int32_t x = DPTrunc(cx + S * ax), y = DPTrunc(cy - S * ay);
    if (S * mInnerAperture > 0)
      g.shapes.push_back(
          DPShape(TPatternShape::Kind::kFramedDisc, x, y, DPTrunc(S * mInnerAperture), kDPGreen));
    g.shapes.push_back(
        DPShape(TPatternShape::Kind::kFramedDisc, x, y, DPTrunc(S * mOuterAperture), kDPGreen));
    w = std::max(w, DPTrunc(2 * (std::fabs(S * ax) + S * mOuterAperture + 8)));
    h = std::max(h, DPTrunc(2 * (S * mOuterAperture + std::fabs(S * ay) + 8)));
  }
  if (mOptions.mShowLaueCircle) {
    float lx, ly;
    Position(mLaueCenter[0], mLaueCenter[1], &lx, &ly);
    // The radius equals the distance from the pattern's centre to the circle's centre, so the
    // circle passes through the pattern's centre. With S = 10, a Laue centre at (0.3, 0.4) lies 3
    // right and 4 up and gets radius 5.
    const auto R = static_cast<std::int32_t>(numeric::near(S * std::sqrt(lx * lx + ly * ly)));
    g.shapes.push_back(DPShape(TPatternShape::Kind::kFramedDisc, DPTrunc(cx + S * lx),
                               DPTrunc(cy - S * ly), R, kDPBlue));
    w = std::max(w, DPTrunc(2 * (std::fabs(S * lx) + R + 8)));
    h = std::max(h, DPTrunc(2 * (R + std::fabs(S * ly) + 8)));
  }
  if (mNeedsSizing) {
    Size(w, h);
    mNeedsSizing = false;
  } else {
    const std::int32_t c1 = (mObjectRect.left + mObjectRect.right) / 2;
    const std::int32_t c2 = (mObjectRect.top + mObjectRect.bottom) / 2;
    // The halves are whole numbers, so an odd w loses a pixel: 101 gives 50 on each side.
    mObjectRect = platform::MakeRect(c1 - w / 2, c2 - h / 2, c1 + w / 2, c2 + h / 2);
  }
  g.bounds = mObjectRect;
  // The centre the shapes were placed about, as BeginLayout set it before the rectangle was
  // resized.
  g.center = {cx, cy};
}

// Has to run before any beam is placed. It puts the optic axis at the middle of the object's
// rectangle and records where g = 0 falls: with g0x = 0.1 and a scale of 200 the origin lies 20
// pixels left of the centre. DoMouseDown measures its drags from these stored points.
void TDiffractionPattern::BeginLayout(float* g0x, float* g0y) {
  mCenterH = (mObjectRect.left + mObjectRect.right) / 2;
  mCenterV = (mObjectRect.top + mObjectRect.bottom) / 2;
  Position(mOpticAxis[0], mOpticAxis[1], g0x, g0y);
  mOriginH = mCenterH + static_cast<std::int32_t>(numeric::near(-*g0x * Scale()));
  mOriginV = mCenterV + static_cast<std::int32_t>(numeric::near(*g0y * Scale()));
}

TDPDrawing TDiffractionPattern::DrawFilledCircles() {
  TDPDrawing drawing;
  TPatternGeometry& g = drawing.geometry;
  float g0x, g0y;
  BeginLayout(&g0x, &g0y);
  const std::int32_t cx = mCenterH, cy = mCenterV;
  const float S = Scale(), u = SpotUnit(), G = Limit();
  std::int32_t maxX = 0, maxY = 0;
  for (TDPReflection& r : mReflections) {
    float K = 0;
    // Written as a negated "less than" so that a NaN position is rejected as well.
    if (!(r.gx * r.gx + r.gy * r.gy < G * G) || !Shown(r, &K)) continue;
    const std::int32_t dx = DPTrunc((r.gx - g0x) * S), dy = DPTrunc(-(r.gy - g0y) * S);
    // The radius grows with the square root of the strength, so the disc's area is proportional to
    // K: K = 4 gives twice the radius of K = 1. The lower limit of one pixel keeps weak beams
    // visible.
    const float rho = u * std::sqrt(K);
    const long radius = std::max(1L, numeric::near(rho));
    // The screen position, the radius and the mark are kept in the beam because FindReflection
    // tests mouse points against them.
    r.x = DPShort(cx + static_cast<long>(dx));
    r.y = DPShort(cy + static_cast<long>(dy));
    r.radius = DPShort(radius);
    r.drawn = true;
    TPatternShape disc = DPShape(TPatternShape::Kind::kFilledDisc, r.x, r.y, r.radius, kDPBlack);
    disc.h = static_cast<std::int16_t>(numeric::near(r.hkl.x));
    disc.k = static_cast<std::int16_t>(numeric::near(r.hkl.y));
    disc.l = static_cast<std::int16_t>(numeric::near(r.hkl.z));
    g.shapes.push_back(disc);
    // Taken from the unsaturated offset, so the extent covers the whole spot including its radius.
    maxX = std::max(maxX, static_cast<std::int32_t>(std::abs(dx) + r.radius));
    maxY = std::max(maxY, static_cast<std::int32_t>(std::abs(dy) + r.radius));
    AddLabels(g, r, rho, std::sqrt(r.gx * r.gx + r.gy * r.gy));
  }
  if (mSelected) {
    // Marks the centre of a selected pattern; DoMouseDown treats the 4 pixels around this point
    // apart.
    TPatternShape frame = DPShape(TPatternShape::Kind::kFramedSquare, cx, cy, 4, kDPRed);
    g.shapes.push_back(frame);
  }
  FinishLayout(g, maxX, maxY);
  return drawing;
}

// Lays the pattern out in a given rectangle so that gRadius reaches half its width. Unlike the two
// drawing methods it changes neither the beams' screen positions nor the object's rectangle, so it
// can run beside a pattern shown in a window. An empty rectangle, or a radius or wavelength that
// is not positive, gives the bounds without shapes.
TPatternGeometry TDiffractionPattern::LayoutInRect(const platform::Rect& rect, float gRadius) const {
  TPatternGeometry g;
  const platform::Rect L{rect.top + 1, rect.left + 1, rect.bottom - 1, rect.right - 1};
  g.bounds = L;
  if (L.IsEmpty() || !(gRadius > 0) || !(mWavelength > 0)) return g;
  const std::int32_t half = L.Width() / 2;
  const std::int32_t cx = L.left + half, cy = L.top + L.Height() / 2;
  g.center = {cx, cy};
  const float Q = static_cast<float>(half) / gRadius;
  // The spot unit in pixels. With λ = 0.02 and the smaller axis 0.2, 0.3 × 0.02 × 0.2 = 0.0012 is
  // capped at 0.0005; half = 100 and gRadius = 2 then give 0.0005 × 100 / 0.04 = 1.25. A beam with
  // K = 16 gets radius 5.
  const float v = std::min(0.3f * mWavelength * std::min(mAStar, mBStar), 0.0005f) *
                  static_cast<float>(half) / (mWavelength * gRadius);
  float g0x, g0y;
  Position(mOpticAxis[0], mOpticAxis[1], &g0x, &g0y);
  const float invN = 1.0f / (static_cast<float>(mNX) * static_cast<float>(mNY));
  for (const TDPReflection& r : mReflections) {
    const float dx = r.gx - g0x, dy = r.gy - g0y;
    if (!(dx * dx + dy * dy < gRadius * gRadius)) continue;
    // The factor is fixed here, so the user's log intensity scale has no effect on this layout.
    const float I = 10000.0f * (r.re * r.re + r.im * r.im) * invN * invN;
    if (I == 0 || !std::isfinite(I)) continue;
    const float K = mStructureFactors ? std::sqrt(I) : std::log10(I);
    if (!(K >= 1)) continue;
    const long radius = std::max(1L, numeric::near(v * std::sqrt(K)));
    TPatternShape disc = DPShape(TPatternShape::Kind::kFilledDisc, cx + DPTrunc(dx * Q), cy + DPTrunc(-dy * Q),
                                 static_cast<std::int32_t>(radius), kDPBlack);
    disc.h = static_cast<std::int16_t>(numeric::near(r.hkl.x));
    disc.k = static_cast<std::int16_t>(numeric::near(r.hkl.y));
    disc.l = static_cast<std::int16_t>(numeric::near(r.hkl.z));
    g.shapes.push_back(disc);
  }
  float lx, ly;
  Position(mLaueCenter[0], mLaueCenter[1], &lx, &ly);
  g.shapes.push_back(DPShape(TPatternShape::Kind::kFramedDisc, DPTrunc(cx + Q * lx), DPTrunc(cy - Q * ly),
                             static_cast<std::int32_t>(numeric::near(Q * std::sqrt(lx * lx + ly * ly))), kDPBlue));
  return g;
}

// Renders each spot into a byte buffer the size of B and cuts a tile out of it per beam. Beams are
// placed and marked as in DrawFilledCircles, and the same labels and overlays follow.
TDPDrawing TDiffractionPattern::DrawGaussianSpots(const platform::Rect& B) {
  TDPDrawing drawing;
  TPatternGeometry& g = drawing.geometry;
  float g0x, g0y;
  BeginLayout(&g0x, &g0y);
  const std::int32_t cx = mCenterH, cy = mCenterV;
  const float S = Scale(), u = SpotUnit(), G = Limit();
  // The offscreen world of the port, one byte a pixel, erased once.
  const std::int32_t bw = std::max(0, B.Width()), bh = std::max(0, B.Height());
  std::vector<std::uint8_t> world(static_cast<std::size_t>(bw) * bh, 0);
  const auto inside = [&](long px, long py) {
    return px >= B.left && px < B.right && py >= B.top && py < B.bottom;
  };
  std::int32_t maxX = 0, maxY = 0;
  for (TDPReflection& r : mReflections) {
    float K = 0;
    const float ex = r.gx - g0x, ey = r.gy - g0y;
    if (!(ex * ex + ey * ey < G * G) || !Shown(r, &K)) continue;
    const std::int32_t dx = DPTrunc(ex * S), dy = DPTrunc(-ey * S);
    const float rho = u * std::sqrt(K);
    const long radius = std::max(1L, numeric::near(rho));
    const long x = cx + static_cast<long>(dx), y = cy + static_cast<long>(dy);
    r.x = DPShort(x);
    r.y = DPShort(y);
    r.radius = DPShort(radius);
    r.drawn = true;
    maxX = std::max(maxX, static_cast<std::int32_t>(std::abs(dx) + radius));
    maxY = std::max(maxY, static_cast<std::int32_t>(std::abs(dy) + radius));
    // A spot whose box does not lie wholly within B gets no tile and no label, but it has already
    // counted towards the extent and can still be hit by the mouse.
    if (!inside(x - radius, y - radius) || !inside(x + radius, y + radius)) continue;
    const float R2 = u * u * K;
    for (long py = y - radius + 1; py <= y + radius - 1; ++py) {
      // What remains of R² on this row is the square of the half chord, so the inner loop visits
      // only pixels inside the circle.
      const float q = R2 - static_cast<float>((py - y) * (py - y));
      if (q <= 0) continue;
      const float sq = std::sqrt(q);
      for (long px = DPTrunc(x - sq) + 1; px < DPTrunc(x + sq); ++px) {
        if (!inside(px, py)) continue;
        // A paraboloid that falls from 50 K at the centre to 0 at radius u√K. K = 2 peaks at 100;
        // K = 3 would reach 150 and is cut to 127. Where spots overlap, the later one replaces the
        // earlier values.
        const float v = 50.0f *
                        (R2 - static_cast<float>((px - x) * (px - x)) -
                         static_cast<float>((py - y) * (py - y))) /
                        (u * u);
        world[static_cast<std::size_t>(py - B.top) * bw + (px - B.left)] =
            static_cast<std::uint8_t>(std::clamp(DPTrunc(v), 0, 127));
      }
    }
    TDPSpotTile tile;
    tile.rect = platform::MakeRect(static_cast<std::int32_t>(x - radius),
                                   static_cast<std::int32_t>(y - radius),
                                   static_cast<std::int32_t>(x + radius),
                                   static_cast<std::int32_t>(y + radius));
    tile.selectedFrame = mSelected;
    const std::int32_t tw = tile.rect.Width(), th = tile.rect.Height();
    tile.bytes.resize(static_cast<std::size_t>(tw) * th);
    // The tile is read back from the shared buffer, so it also holds the parts of earlier spots
    // that reach into its box.
    for (std::int32_t j = 0; j < th; ++j)
      for (std::int32_t i = 0; i < tw; ++i) {
        const long px = tile.rect.left + i, py = tile.rect.top + j;
        if (inside(px, py))
          tile.bytes[static_cast<std::size_t>(j) * tw + i] =
              world[static_cast<std::size_t>(py - B.top) * bw + (px - B.left)];
      }
    drawing.tiles.push_back(std::move(tile));
    AddLabels(g, r, rho, std::sqrt(ex * ex + ey * ey));
  }
  FinishLayout(g, maxX, maxY);
  return drawing;
}

// Drawing belongs to the connected hook; without one nothing appears. The redraw flag is not used.
void TDiffractionPattern::Draw(platform::TPort& port, bool /*redraw*/) {
  if (const auto& draw = DPHooks().drawPattern) draw(*this, port);
}

// Renders the pattern as a square image: a map of flat discs, one per visible beam, convolved with
// a Gaussian. A size of 0 takes the one from the options. Returns null after a message when the
// options or the size are refused, and null when the convolution gives no image.
std::unique_ptr<TImage> TDiffractionPattern::CreateImage(long size, const TVector* direction) const {
  const long n = size != 0 ? size : mOptions.mImageSize;
  const std::string problem = CheckDPOptions(mOptions);
  if (n < 1 || n > 8192 || !problem.empty()) {
    PutMessage(!problem.empty() ? problem : "The image size must lie between 1 and 8192 pixels.");
    return nullptr;
  }
  // The size check above bounds the buffers allocated below to 8192 × 8192 floats each.
  const long W = n, H = n;
  // mImageGMax lies at the middle of the edge of the image rendered, whatever its size.
  const float Q = static_cast<float>(n / 2) / mOptions.mImageGMax;
  // The Gaussian's width in pixels: 512 pixels with a g-max of 2 give Q = 128, and a spot size of
  // 0.5 then gives 6.4. t is its square, as the exponent needs it.
  const float spot = Q * mOptions.mSpotSize * 0.1f;
  const float t = spot * spot;
  const float invN = 1.0f / (static_cast<float>(mNX) * static_cast<float>(mNY));
  const float F = IntensityFactor() * invN * invN;
  double c = 1, s = 0;
  if (direction) {
    TMatrix inverse;
    InvertMatrix(mIndexMatrix, inverse);
    // The direction is given in three indices and brought back to the pattern's own h, k. Its
    // angle theta is then used to turn all beams by −theta, so the direction points to the right
    // in the image.
    const TVector w = inverse * *direction;
    const TReciprocalCell2D<double> cell{mAStar, mBStar, mCosGammaStar};
    const auto [x, y] = cell.ImageVector(double(w.x), double(w.y));
    const double theta = std::atan2(y, x);
    c = std::cos(theta);
    s = std::sin(theta);
  }
  // The Gaussian kernel about pixel (0, 0), wrapped, and cut where it would reach round the
  // image onto itself.
  std::vector<float> kernel(static_cast<std::size_t>(W * H), 0.0f);
  const long D = std::max(1L, numeric::near(std::sqrt(t)));
  const long iLow = -(W / 2), iHigh = W - W / 2 - 1, jLow = -(H / 2), jHigh = H - H / 2 - 1;
  for (long j = std::max(-3 * D, jLow); j <= std::min(3 * D, jHigh); ++j)
    for (long i = std::max(-3 * D, iLow); i <= std::min(3 * D, iHigh); ++i) {
      const float r2 = static_cast<float>(i * i + j * j);
      // Cut at r² = 3t, where the Gaussian has fallen to e⁻³, about 0.05 of its peak.
      if (r2 > 3 * t) continue;
      // Negative offsets wrap to the far edge: i = −1 in a 512-pixel row goes to column 511. With
      // its peak at pixel (0, 0) the kernel does not shift the spots in a cyclic convolution.
      const long col = i < 0 ? i + W : i, row = j < 0 ? j + H : j;
      kernel[static_cast<std::size_t>(row * W + col)] = std::exp(-r2 / t);
    }
  std::vector<float> spots(static_cast<std::size_t>(W * H), 0.0f);
  const float limit2 = mOptions.mImageGMax * mOptions.mImageGMax;
  float g0x, g0y;
  Position(mOpticAxis[0], mOpticAxis[1], &g0x, &g0y);
  for (const TDPReflection& r : mReflections) {
    const double dx = r.gx - g0x, dy = r.gy - g0y;
    // The position along the chosen direction and, below, across it. Without a direction c = 1 and
    // s = 0 leave the beam where it is.
    const auto p = static_cast<float>(c * dx + s * dy);
    const auto q = static_cast<float>(-s * dx + c * dy);
    if (!(p * p + q * q < limit2)) continue;
    const float M = r.re * r.re + r.im * r.im;
    const float X = F * M;
    if (X == 0 || !std::isfinite(X)) continue;
    const float Kx = mStructureFactors ? std::sqrt(X) : std::log10(X);
    // The threshold uses the normalised strength, as in Shown, while the logarithmic value drawn
    // is taken from the raw M.
    if (Kx < 1) continue;
    const float omega = mStructureFactors ? std::sqrt(Kx) : std::log10(M);
    const long px = W / 2 + DPTrunc(Q * p), py = H / 2 + DPTrunc(-Q * q);
    // A beam whose centre falls outside the image is dropped whole; one near the edge is clipped
    // pixel by pixel below.
    if (px < 0 || px > W - 1 || py < 0 || py > H - 1) continue;
    // The disc grows with the square root of omega: t = 36 and omega = 4 give 2 × 12 / 3 = 8
    // pixels.
    const long rho = std::max(1L, numeric::near(2 * std::sqrt(t * omega) / 3));
    for (long j = -rho; j <= rho; ++j)
      for (long i = -rho; i <= rho; ++i) {
        if (i * i + j * j > rho * rho) continue;
        const long x = px + i, y = py + j;
        if (x < 0 || x >= W || y < 0 || y >= H) continue;
        // Assigned, not added, so overlapping discs do not build up; the later beam wins.
        spots[static_cast<std::size_t>(y * W + x)] = omega;
      }
  }
  const TImage spotImage(W, H, spots.data(), 90.0f, ImageDataType::kFloat32);
  const TImage kernelImage(W, H, kernel.data(), 90.0f, ImageDataType::kFloat32);
  auto result = Convolve(&spotImage, &kernelImage, false);
  if (result) {
    // A picture of reciprocal space: 1/Q of a reciprocal Ångström per pixel.
    result->mCalibrationUnit = CalibrationUnit::kReciprocalAngstrom;
    result->UpdateCalibrationUnitString();
    // With Q = 128 a pixel covers about 0.0078 reciprocal Å.
    result->mXScale = result->mYScale = 1.0f / Q;
  }
  gEventCreatedNewWindow = true;
  return result;
}

// Lists the beams within the g limit, one tab-separated row each. Shown is not asked, so beams too
// weak to be drawn are listed too.
std::string TDiffractionPattern::FileText(const TDPFileOptions& o) const {
  std::string text = "h\tk\tl\t";
  text += o.intensity ? "Intensity" : "Amplitude";
  text += o.degrees ? "\tPhase[Degrees]\n" : "\tPhase[\u03C0]\n";
  const float G = Limit();
  const float N = static_cast<float>(mNX) * static_cast<float>(mNY);
  const float scale = mStructureFactors ? 4.0f : std::sqrt(std::pow(10.0f, mOptions.mLogIntensityScale));
  char row[160];
  for (const TDPReflection& r : mReflections) {
    if (!(r.gx * r.gx + r.gy * r.gy < G * G)) continue;
    float a = std::sqrt(r.re * r.re + r.im * r.im) / N;
    // Scaled as an amplitude before the squaring. On a log scale of 4 the amplitude is multiplied
    // by 100, so 0.05 becomes 5 and its intensity 25, which is 10000 × 0.0025.
    if (o.scaledIntegers) a *= scale;
    if (o.intensity) a *= a;
    double phi = std::atan2(static_cast<double>(r.im), static_cast<double>(r.re));
    if (o.degrees) phi *= 180.0 / std::numbers::pi;
    const TVector& v = o.threeIndices ? r.hkl : r.hk;
    // Indices to the nearest whole number, as the labels show them.
    const int h = DPShort(numeric::near(v.x)), k = DPShort(numeric::near(v.y));
    // With two indices the column stays in the row and holds 0, matching the header line.
    const int l = o.threeIndices ? DPShort(numeric::near(v.z)) : 0;
    if (!o.scaledIntegers)
      platform::FormatInto(row, sizeof row, "%d\t%d\t%d\t%9.6f\t%9.6f\n", h, k, l, a, phi);
    else if (o.degrees)
      std::snprintf(row, sizeof row, "%d\t%d\t%d\t%ld\t%ld\n", h, k, l, numeric::near(a),
                    std::lround(phi));
    else
      platform::FormatInto(row, sizeof row, "%d\t%d\t%d\t%ld\t%9.6f\n", h, k, l, numeric::near(a), phi);
    text += row;
  }
  return text;
}

bool TDiffractionPattern::DoFile(const std::filesystem::path& file, const TDPFileOptions& o) const {
  return SaveWholeFile(file, FileText(o), "Unable to open " + file.filename().string());
}

// Works on a copy, so beams can be zeroed for the table without touching this pattern. The rows
// stay in place and only their values become 0. The copy passes to the hook, or is deleted here
// when none is connected.
void TDiffractionPattern::CreateTable() {
  auto copy = std::make_unique<TDiffractionPattern>(this);
  const float G = Limit();
  for (TDPReflection& r : copy->mReflections)
    if (!(r.gx * r.gx + r.gy * r.gy < G * G) || !Shown(r, nullptr)) r.re = r.im = 0;
  if (const auto& show = DPHooks().showTable) show(std::move(copy));
  gEventCreatedNewWindow = true;
}

// Returns the first hit in table order, not the nearest, with 3 pixels of tolerance around the
// disc. The pointer refers into mReflections.
const TDPReflection* TDiffractionPattern::FindReflection(platform::Point where) const {
  for (const TDPReflection& r : mReflections) {
    if (!r.drawn) continue;
    const float dh = static_cast<float>(where.h - r.x), dv = static_cast<float>(where.v - r.y);
    if (std::sqrt(dh * dh + dv * dv) < static_cast<float>(r.radius) + 3) return &r;
  }
  return nullptr;
}

// Only the spots count as the object; a click between them misses even inside the object's
// rectangle.
bool TDiffractionPattern::InObject(const platform::Point& where) const {
  return FindReflection(where) != nullptr;
}

void TDiffractionPattern::Redraw() {
  if (const auto& update = DPHooks().updateWindow) update(*this, platform::Rect{});
}

bool TDiffractionPattern::DoWheelEvent(const platform::Point&, long delta) {
  // A long turn towards the user would make the factor 0 or negative: it shrinks tenfold at most.
  const double factor = std::max(static_cast<double>(delta) / 480.0 + 1.0, 0.1);
  mOptions.mCameraLength = static_cast<float>(mOptions.mCameraLength * factor);
  Redraw();
  return true;
}

bool TDiffractionPattern::DoMouseRightClick(const platform::Point&, ToolType) {
  Edit();
  return true;
}

bool TDiffractionPattern::DoMouseDown(const platform::Point& where, ToolType tool,
                                      bool doubleClick) {
  const std::uint32_t keys = DPHooks().modifiers ? DPHooks().modifiers() : 0;
  if (tool == kMagnifyingGlassTool) {
    const bool shift = (keys & kDPShiftKey) != 0, option = (keys & kDPOptionKey) != 0;
    // Option shrinks and Shift takes the larger step: 1.1 or 2 to enlarge, 1 / 1.1 or 0.5 to
    // reduce.
    const double factor = option ? (shift ? 0.5 : 1.0 / 1.1) : (shift ? 2.0 : 1.1);
    mOptions.mCameraLength = static_cast<float>(mOptions.mCameraLength * factor);
    Redraw();
    return true;
  }
  if (tool != kPointerTool) return false;
  if (doubleClick) {
    Edit();
    return true;
  }
  const auto distance = [](platform::Point a, std::int32_t h, std::int32_t v) {
    const float dh = static_cast<float>(a.h - h), dv = static_cast<float>(a.v - v);
    return std::sqrt(dh * dh + dv * dv);
  };
  const float d0 = distance(where, mCenterH, mCenterV);
  const TDPReflection* hit = FindReflection(where);
  if (!hit) {
    // A click on the centre mark keeps the selection; any other miss clears it.
    if (d0 < 4) return false;
    Select(false);
    Redraw();
    return false;
  }
  const float g = std::sqrt(hit->gx * hit->gx + hit->gy * hit->gy);
  if (g != 0) {
    // d0 divides the drag distance below, so a start too close to the centre is refused.
    if (d0 < 4) return false;
    char status[128];
    platform::FormatInto(status, sizeof status, " [%ld,%ld,%ld] g=%.2f \u00C5-1", numeric::near(hit->hkl.x),
                         numeric::near(hit->hkl.y), numeric::near(hit->hkl.z), g);
    WriteStatus(status);
    const float L0 = mOptions.mCameraLength;
    if (const auto& track = DPHooks().trackMouse)
      track(*this, [&](platform::Point p) {
        // The camera length follows the ratio of distances from the centre: a drag from 100 to 150
        // pixels multiplies it by 1.5. The callback captures locals by reference, so the hook may
        // call it only until it returns.
        const float L = distance(p, mCenterH, mCenterV) * L0 / d0;
        if (L > 0) mOptions.mCameraLength = L;
        Redraw();
      });
  } else {
    if (distance(where, hit->x, hit->y) < 4) return false;
    // Pixels to spot size, fixed at the start of the drag. A size of 0.5 drawn with radius 5 gives
    // 0.1 per pixel, so dragging the direct beam's edge to 8 pixels sets 0.8. Drawn beams have a
    // radius of at least 1, so the division is defined.
    const float ratio = mOptions.mSpotSize / static_cast<float>(hit->radius);
    if (const auto& track = DPHooks().trackMouse)
      track(*this, [&](platform::Point p) {
        const float e = ratio * distance(p, mOriginH, mOriginV);
        // Keeps the spot size above zero when the mouse crosses the origin.
        if (e > 0.0001f) mOptions.mSpotSize = e;
        Redraw();
      });
  }
  Select(true);
  Redraw();
  return false;
}

// Runs the options dialog on the pattern's own options and then does one thing: makes an image,
// makes a table, or updates the window. An image request takes precedence. Without a dialog hook,
// or when it returns false, nothing follows.
void TDiffractionPattern::SetOptions() {
  const auto& run = DPHooks().runEditDialog;
  if (!run || !run(mOptions)) return;
  if (mOptions.mMakeImage) {
    // A one-time request: cleared before the work so that the next run of the dialog does not
    // start with it set.
    mOptions.mMakeImage = false;
    if (auto image = CreateImage(0, nullptr)) {
      if (const auto& show = DPHooks().showImage) {
        show(std::move(image), "Diffraction Pattern");
      } else {
        image->SetName("Diffraction Pattern");
        image->Display(nullptr, nullptr);
        // The window that opened for it owns it from now on.
        if (image->GetWindow()) static_cast<void>(image.release());
      }
    }
  } else if (mOptions.mMakeTable) {
    mOptions.mMakeTable = false;
    CreateTable();
  } else {
    if (const auto& update = DPHooks().updateWindow) update(*this, mObjectRect);
  }
}

void TDiffractionPattern::DoCommand(long command, bool* handled) {
  // Compared as 32 unsigned bits, because long may be 32 bits wide and a code with its top bit set
  // would then be negative.
  if (static_cast<std::uint32_t>(command) == platform::FourChar("lvmc")) {
    // A live copy of the current simulation recomputes the pattern from now on.
    if (gCurrentSimulation != nullptr) ActivateLiveControlWindow(*gCurrentSimulation);
    // Reported as handled even when there is no current simulation to act on.
    if (handled) *handled = true;
    return;
  }
  if (static_cast<std::uint32_t>(command) != kOptionsCommand) return;
  SetOptions();
  if (handled) *handled = true;
}

// Answers for the options command alone and enables it while the pattern is selected. Asking also
// renames the menu item through the hook.
bool TDiffractionPattern::GetCommandStatus(long command, bool* enabled, bool*) {
  if (static_cast<std::uint32_t>(command) != kOptionsCommand) return false;
  if (const auto& rename = DPHooks().setMenuText) rename(kOptionsCommand, "SAD Pattern Settings...");
  if (enabled) *enabled = mSelected;
  return true;
}

bool TDiffractionPattern::UpdateCommandStatus(platform::FourCharCode command) {
  bool enabled = false;
  return GetCommandStatus(static_cast<long>(command), &enabled, nullptr) && enabled;
}

// Starts from false because DoCommand writes the flag only for commands it knows.
bool TDiffractionPattern::HandleCommand(platform::FourCharCode command) {
  bool handled = false;
  DoCommand(static_cast<long>(command), &handled);
  return handled;
}
