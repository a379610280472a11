// Where every reflection of a kinematical pattern lands on the screen, and what the draw shows:
// spots, rings, discs, Kikuchi and HOLZ lines, labels and the CBED spot pattern of the CBED
// parameter dialog; the beams of that pattern inside the image area.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "crystal/TCrystal.h"
#include "numeric/Rounding.h"
#include "diffraction/TRecipLattice.h"
#include "platform/NumberText.h"

// The count is 16 bits wide, so both writers below cap it at 32767 and keep the list at that
// length. LayoutCBEDSpotPattern sizes the list with blank vectors, and SetBeamsInImage fills it
// with the indices found in the area.
std::int16_t gNumCBEDBeamsInImage = 0;
std::vector<TVector> gCBEDBeamsInImage;

namespace {

constexpr platform::RGBColor kPatternBlack{0, 0, 0};
constexpr platform::RGBColor kPatternRed{65535, 0, 0};

std::int32_t Near(float v) { return static_cast<std::int32_t>(numeric::near(v)); }

// The clamp comes before the cast because converting an out-of-range double to 16 bits is
// undefined. An amplitude above mMaxAmplitude would otherwise send a negative level here.
platform::RGBColor Grey(double level) {
  const auto v = static_cast<std::uint16_t>(std::clamp(level, 0.0, 65535.0));
  return {v, v, v};
}

TPatternShape Label(std::string text, std::int32_t x, std::int32_t baseline,
                    platform::RGBColor color, std::int32_t layer = 0) {
  TPatternShape s;
  s.kind = TPatternShape::Kind::kLabel;
  s.text = std::move(text);
  s.x = x;
  s.y = baseline;
  s.color = color;
  s.layer = layer;
  return s;
}

TPatternShape Disc(TPatternShape::Kind kind, std::int32_t x, std::int32_t y, std::int32_t radius,
                   platform::RGBColor color) {
  TPatternShape s;
  s.kind = kind;
  s.x = x;
  s.y = y;
  s.radius = radius;
  s.color = color;
  return s;
}

// The indices run together without a separator, so 1 -1 0 reads "1-10".
std::string IndexText(const TReflection& r) {
  char text[48];
  std::snprintf(text, sizeof text, "%d%d%d", r.h, r.k, r.l);
  return text;
}

std::string CommaIndexText(const TReflection& r) {
  char text[48];
  std::snprintf(text, sizeof text, "%d,%d,%d", r.h, r.k, r.l);
  return text;
}

std::string Fixed2(float v) {
  char text[48];
  platform::FormatInto(text, sizeof text, "%.2f", v);
  return text;
}

// The zone law hu + kv + lw. For an integer zone axis the sum is the number of the Laue zone: with
// zone 0 0 1, the reflection 2 0 0 gives 0 and 1 1 1 gives 1.
float ZoneSum(const TReflection& r, const TVector& zone) {
  return r.h * zone.x + r.k * zone.y + r.l * zone.z;
}

TVector PatternPoint(const TMatrix& P, const TReflection& r) {
  return P * TVector(r.h, r.k, r.l, 0);
}

}  // namespace

// The matrix (A·R)ᵀ·G: the metric acts on the indices first, then the transposed axes and rotation
// bring the vector into the display frame. LayoutCBEDSpotPattern builds the same product from
// mOrientation.
TMatrix TRecipLattice::PatternTransform(const TMatrix& rotation) const {
  TMatrix t;
  TransposeMatrix(mCrystal->mTMatrix * rotation, t);
  return t * mRecipMetric;
}

// The y term is subtracted because window pixels count downwards. With the centre at (200, 200)
// and 150 pixels per 1/Å, the point (0.5, 0.2) lands at (275, 170).
platform::Point TRecipLattice::ScreenPoint(float x, float y) const {
  return {mCenter.h + Near(x * mScale), mCenter.v - Near(y * mScale)};
}

// The leading :: reaches the free function of the same name, which the member hides; this call
// adds the lattice's own wavelength.
bool TRecipLattice::ClipBraggLine(float x, float y, float z, float g2, float radius,
                                  TBraggLine& line) const {
  return ::ClipBraggLine(x, y, z, g2, radius, mWavelength, line);
}

bool TRecipLattice::KikuchiLineOf(const TReflection& r, const TMatrix& P, const TVector& zone,
                                  TBraggLine& line) const {
  // The direct beam has g = 0 and so no Bragg line direction.
  if (r.h == 0 && r.k == 0 && r.l == 0) return false;
  // With an integer zone axis the sum is a whole number, so the tolerance merely absorbs rounding.
  if (!mAllKikuchi && std::fabs(ZoneSum(r, zone)) > 0.01f) return false;
  // Written as negated comparisons so that a NaN also fails. The amplitude test is strict: a
  // reflection exactly at mMinAmplitude is dropped.
  if (!(r.g2 < mGMax * mGMax) || !(r.amplitude > mMinAmplitude)) return false;
  const TVector p = PatternPoint(P, r);
  if (!(std::fabs(ExcitationError(p.x, p.y, p.z, mWavelength)) < mMaxExcitation)) return false;
  return ClipBraggLine(p.x, p.y, p.z, r.g2, mGMax, line);
}

bool TRecipLattice::HOLZLineOf(const TReflection& r, const TMatrix& P, const TVector& zone,
                               TBraggLine& line) const {
  if (r.h == 0 && r.k == 0 && r.l == 0) return false;
  // The absolute value takes the Laue zones on both sides of the zero layer, n = -1 as well as n =
  // 1.
  const float n = std::fabs(ZoneSum(r, zone));
  if (!(std::fabs(n - 1) < 0.1f) && !(std::fabs(n - 2) < 0.1f)) return false;
  if (!(r.g2 < mGMax * mGMax) || !(r.amplitude > mMinAmplitude)) return false;
  const TVector p = PatternPoint(P, r);
  const float e = ExcitationError(p.x, p.y, p.z, mWavelength);
  // The most the excitation error can change between the disc centre and its edge, |g in
  // plane|·ρ·λ. For 1 1/Å, ρ = 0.1 and λ = 0.025 it is 0.0025 1/Å, so a reflection with an error
  // of 0.002 at the centre has its line inside the disc, and one with 0.003 does not.
  const float q = std::sqrt(p.x * p.x + p.y * p.y) * mDiskRadius * mWavelength;
  // The line crosses the disc when zero lies strictly between e - q and e + q. A g along the beam
  // has q = 0 and gets no line.
  if (!((e - q < 0 && e + q > 0) || (e - q > 0 && e + q < 0))) return false;
  return ClipBraggLine(p.x, p.y, p.z, r.g2, mDiskRadius, line);
}

// Takes the error λq²/2 - z, the parabolic form of the Ewald sphere, at the two disc edges nearest
// to and farthest from the pattern centre. With λ = 0.025, ρ = 0.1 and q = 1, z = 0.0125 gives
// -0.002375 and 0.002625, which have opposite signs, so the answer is 0; z = 0 gives 0.010125 and
// 0.015125, so the answer is 0.010125.
float TRecipLattice::DiscExcitation(const TVector& p) const {
  const float rho = mDiskRadius;
  const float q = std::sqrt(p.x * p.x + p.y * p.y);
  const float e1 = 0.5f * mWavelength * (q - rho) * (q - rho) - p.z;
  const float e2 = 0.5f * mWavelength * (q + rho) * (q + rho) - p.z;
  return ((e1 < 0 && e2 > 0) || (e1 > 0 && e2 < 0)) ? 0.0f
                                                     : std::min(std::fabs(e1), std::fabs(e2));
}

namespace {
// The two screen end points of a clipped line.
void LineEnds(const TRecipLattice& lattice, const TBraggLine& line, platform::Point& a,
              platform::Point& b) {
  // A vertical line has no finite slope, so it comes as a fixed x0 with a half length t, and its
  // ends lie t above and t below the centre. Other lines are evaluated as y = m·x + b at the
  // clipped x1 and x2.
  if (line.vertical) {
    const std::int32_t X = Near(line.x0 * lattice.mScale + static_cast<float>(lattice.mCenter.h));
    a = {X, lattice.mCenter.v - Near(line.t * lattice.mScale)};
    b = {X, lattice.mCenter.v + Near(line.t * lattice.mScale)};
  } else {
    a = lattice.ScreenPoint(line.x1, line.m * line.x1 + line.b);
    b = lattice.ScreenPoint(line.x2, line.m * line.x2 + line.b);
  }
}

// A line segment of the reflection, and with labels its "h,k,l" at alternate ends (the second
// end first).
void AppendBraggSegment(TPatternGeometry& out, const TReflection& r, platform::Point a,
                        platform::Point b, platform::RGBColor color, std::int32_t layer,
                        bool label, bool& labelAtSecond) {
  // Disc serves here to fill in the first end and the colour; the radius is 0 and the second end
  // goes into x2, y2.
  TPatternShape seg = Disc(TPatternShape::Kind::kSegment, a.h, a.v, 0, color);
  seg.x2 = b.h;
  seg.y2 = b.v;
  seg.layer = layer;
  seg.h = r.h;
  seg.k = r.k;
  seg.l = r.l;
  out.shapes.push_back(seg);
  if (!label) return;
  const platform::Point at = labelAtSecond ? b : a;
  // The caller holds this flag across the whole pattern, so successive labelled lines take
  // opposite ends.
  labelAtSecond = !labelAtSecond;
  out.shapes.push_back(Label(CommaIndexText(r), at.h, at.v, kPatternBlack, layer));
}
}  // namespace

namespace {

// What every pattern type's layout reads: the lattice, its centre [pixels], its transform and
// the squared limit of g.
struct TLayoutFrame {
  // Not const, because the layout functions write each record's placement and visibility back into
  // the table.
  TRecipLattice& lattice;
  std::int32_t cx, cy;
  TMatrix P;
  float gMax2;
  bool labels;
};

// The value label of a reflection: amplitude, or g, or the spacing 1/g; false when none is shown.
bool ValueText(const TRecipLattice& lattice, const TReflection& r, std::string& text) {
  // mShowValues is the master switch. Amplitudes win over spacings, and mSpacingAsG matters just
  // when spacings are chosen: g = 0.5 then reads "0.50" instead of "2.00". The tests for g² = 0
  // keep 1/g from dividing by zero.
  if (!lattice.mShowValues) return false;
  if (lattice.mShowAmplitudes) {
    text = Fixed2(r.amplitude);
  } else if (lattice.mShowSpacings) {
    if (lattice.mSpacingAsG)
      text = r.g2 == 0 ? "0.00" : Fixed2(r.g);
    else
      text = r.g2 == 0 ? "" : Fixed2(1 / r.g);
  } else {
    return false;
  }
  return true;
}

// The red square at the centre of a selected pattern.
void SelectedMark(const TLayoutFrame& f, TPatternGeometry& out) {
  if (f.lattice.IsSelected())
    out.shapes.push_back(Disc(TPatternShape::Kind::kFramedSquare, f.cx, f.cy, 4, kPatternRed));
}

// The selected-area pattern: a disc for each excited reflection, smaller the further it is from
// its Bragg condition.
void LayoutSpots(const TLayoutFrame& f, TPatternGeometry& out) {
  TRecipLattice& l = f.lattice;
  // The start value cancels the margin of 10 in the bounds below, so a pattern without spots gets
  // exactly the g-max square.
  float largest = -10;
  for (TReflection& r : l.mReflections) {
    // Cleared before the tests, so a reflection rejected now does not keep its visibility from an
    // earlier draw, although its old x and y remain.
    r.visible = false;
    if (!(r.g2 < f.gMax2)) continue;
    const TVector p = PatternPoint(f.P, r);
    // The excitation error with the Ewald sphere taken as a parabola. A zero-layer reflection with
    // z = 0 and g = 1 at λ = 0.025 has s = 0.0125 1/Å, half of the default mMaxExcitation.
    const float s = 0.5f * l.mWavelength * (p.x * p.x + p.y * p.y) - p.z;
    if (!(std::fabs(s) < l.mMaxExcitation) || !(r.amplitude > l.mMinAmplitude)) continue;
    // The radius goes with the square root, so the spot area is proportional to the amplitude.
    // With a convergence of 0.3 mrad and a threshold of 0.1 V, an amplitude of 1 V gives √12,
    // which rounds to 3 pixels.
    const std::int32_t r0 = Near(std::sqrt(4 * l.mConvergenceMrad * r.amplitude / l.mMinAmplitude));
    if (r0 < 1) continue;  // too small to show: not placed
    // A bell-shaped falloff: 1 at the exact Bragg condition and 1/4 at the limit mMaxExcitation.
    // It scales both the shown intensity and the radius.
    const float a = 1 / (1 + 3 * s * s / (l.mMaxExcitation * l.mMaxExcitation));
    r.intensity = a * r.amplitude;
    const std::int32_t radius = Near(a * static_cast<float>(r0));
    const platform::Point at = l.ScreenPoint(p.x, p.y);
    r.visible = true;
    r.x = at.h;
    r.y = at.v;
    r.radius = static_cast<float>(radius);
    largest = std::max(largest, r.radius);
    // Shaded spots darken with intensity: the strongest amplitude at its Bragg condition becomes
    // black and the weakest approach white.
    const platform::RGBColor color = l.mShadeSpots ? Grey((1 - r.intensity / l.mMaxAmplitude) * 65535.0) : l.mSpotColor;
    TPatternShape spot = Disc(TPatternShape::Kind::kFilledDisc, at.h, at.v, radius, color);
    spot.h = r.h;
    spot.k = r.k;
    spot.l = r.l;
    out.shapes.push_back(spot);
    if (f.labels) {
      if (l.mShowIndices) out.shapes.push_back(Label(IndexText(r), at.h, at.v - radius - 2, l.mLabelColor));
      std::string value;
      if (ValueText(l, r, value)) out.shapes.push_back(Label(value, at.h, at.v + radius + 12, l.mLabelColor));
    }
  }
  if (l.mShowKikuchi) l.LayoutKikuchiLines(out);
  SelectedMark(f, out);
  // The rectangle is symmetric about the centre. Layout reads the centre back from the middle of
  // the object rectangle at the next draw, so unequal margins would make the pattern creep.
  const std::int32_t d = Near(l.mGMax * l.mScale + largest + 10);
  out.bounds = {f.cy - d, f.cx - d, f.cy + d, f.cx + d};
}

// The arcs of one ring of radius R with the pen and colour of reflection r, as the ring options
// ask (whole, both sides, right or left half); answers the shift of its labels.
int RingArcs(const TLayoutFrame& f, const TReflection& r, std::int32_t R, TPatternGeometry& out) {
  const TRecipLattice& l = f.lattice;
  // The pen runs from 1 to 7 pixels with the amplitude; half the largest amplitude gives 4. The
  // clamp below holds it there when the ratio falls outside 0 to 1.
  const std::int32_t pen = Near(r.amplitude * 6 / l.mMaxAmplitude + 1);
  const platform::RGBColor color = l.mShadeSpots ? Grey((1 - r.amplitude / l.mMaxAmplitude) * 65535.0) : l.mLineColor;
  // Angles count clockwise from the top: a sweep from 0 by 180 is the right half, and a negative
  // sweep runs down the left side.
  auto arc = [&](float start, float sweep) {
    TPatternShape s = Disc(TPatternShape::Kind::kArc, f.cx, f.cy, R, color);
    s.h = r.h;
    s.k = r.k;
    s.l = r.l;
    s.penWidth = std::clamp(pen, 1, 7);
    s.startAngle = start;
    s.arcAngle = sweep;
    out.shapes.push_back(s);
  };
  if (!l.mArcRings) {
    arc(0, 360);
  } else if (l.mRingBothSides) {
    // Two arcs of 150 degrees leave gaps of 30 degrees at the top and bottom, where the labels
    // stand.
    arc(15, 150);
    arc(-15, -150);
  } else if (l.mRingRightHalf) {
    arc(0, 180);
    // The labels move 30 pixels to the side without an arc, left here and right for the left half.
    return -30;
  } else {
    arc(0, -180);
    return 30;
  }
  return 0;
}

// The ring pattern: one ring for each radius of the reflections above the threshold, carrying
// the indices of the first reflection met at it.
void LayoutRings(const TLayoutFrame& f, TPatternGeometry& out) {
  TRecipLattice& l = f.lattice;
  const std::int32_t cx = f.cx, cy = f.cy;
  std::vector<std::int32_t> radii;
  std::int32_t largest = -1;
  // The loops run downwards with l outermost, which decides whose indices label a ring shared by
  // several reflections. In a cubic crystal the {100} ring is met first at 0 0 1 and is labelled
  // [0,0,1].
  for (int il = l.mLMax; il >= -l.mLMax; --il)
    for (int k = l.mKMax; k >= -l.mKMax; --k)
      for (int h = l.mHMax; h >= -l.mHMax; --h) {
        TReflection& r = l.mReflections[l.TableIndex(h, k, il)];
        r.visible = false;
        if (!(r.g2 < f.gMax2)) continue;
        // The centre is placed whatever its amplitude, and it leaves largest alone, so a pattern
        // without rings keeps an empty rectangle at the centre.
        if (r.g2 == 0) {
          r.visible = true;
          r.x = cx;
          r.y = cy;
          r.radius = 4;
          if (l.mFillCenter) out.shapes.push_back(Disc(TPatternShape::Kind::kFilledSquare, cx, cy, 4, l.mLineColor));
          SelectedMark(f, out);
          continue;
        }
        if (!(r.amplitude > l.mMinAmplitude)) continue;
        // Rings are told apart by their radius in whole pixels, so which ones merge depends on the
        // scale: at 150 pixels per 1/Å, g = 0.500 and g = 0.502 both give 75.
        const std::int32_t R = Near(l.mScale * r.g);
        // Set before the duplicate test, so reflections that share a ring have their intensity
        // too, even though they stay invisible.
        r.intensity = r.amplitude;
        // A ring already drawn at this radius carries the first reflection's indices; this
        // one is not placed.
        if (std::find(radii.begin(), radii.end(), R) != radii.end()) continue;
        radii.push_back(R);
        const int labelShift = RingArcs(f, r, R, out);
        if (f.labels) {
          char text[64];
          if (l.mShowIndices) {
            std::snprintf(text, sizeof text, "[%d,%d,%d]", r.h, r.k, r.l);
            TPatternShape s = Label(text, cx + labelShift, cy - R + 6, l.mLabelColor);
            s.copyTextMode = !l.mDefaultTextMode;
            out.shapes.push_back(s);
          }
          std::string value;
          if (ValueText(l, r, value)) {
            TPatternShape s = Label(value, cx + labelShift, cy + R + 2, l.mLabelColor);
            s.copyTextMode = !l.mDefaultTextMode;
            out.shapes.push_back(s);
          }
        }
        r.visible = true;
        // A ring's record holds the pattern centre as its position; the ring itself is known from
        // the radius.
        r.x = cx;
        r.y = cy;
        r.radius = static_cast<float>(R);
        largest = std::max(largest, R);
      }
  out.bounds = largest >= 0 ? platform::Rect{cy - largest - 10, cx - largest - 10, cy + largest + 10, cx + largest + 10}
                            : platform::Rect{cy, cx, cy, cx};
}

// The kinematical convergent-beam pattern: a disc for each zone reflection whose disc the Ewald
// sphere crosses, with Kikuchi and HOLZ lines.
void LayoutKinematicalCBED(const TLayoutFrame& f, TPatternGeometry& out) {
  TRecipLattice& l = f.lattice;
  const std::int32_t rd = static_cast<std::int32_t>(l.mDiskRadius * l.mScale);
  TVector zone;
  // The zone comes from the current orientation and not from mZoneAxis, so the choice of discs
  // follows a rotated crystal.
  l.GetCurrentZoneAxis(zone);
  for (TReflection& r : l.mReflections) {
    r.visible = false;
    // Discs come from the zero Laue zone alone; the first and second zones enter through the HOLZ
    // lines below.
    if (!(std::fabs(ZoneSum(r, zone)) < 0.1f) || !(r.g2 < f.gMax2)) continue;
    const TVector p = PatternPoint(f.P, r);
    if (!(l.DiscExcitation(p) < l.mMaxExcitation) || !(r.amplitude > l.mMinAmplitude)) continue;
    const platform::Point at = l.ScreenPoint(p.x, p.y);
    r.visible = true;
    r.x = at.h;
    r.y = at.v;
    r.radius = static_cast<float>(rd);
    r.intensity = r.amplitude;
    // Unlike the shaded spots, a stronger disc is lighter here, up to 41120 of 65535 for the
    // largest amplitude.
    if (l.mShadeSpots)
      out.shapes.push_back(
          Disc(TPatternShape::Kind::kFilledDisc, at.h, at.v, rd, Grey(r.amplitude * 41120.0 / l.mMaxAmplitude)));
    else
      out.shapes.push_back(Disc(TPatternShape::Kind::kFramedDisc, at.h, at.v, rd, l.mSpotColor));
    // The central disc gets neither the centre dot nor labels.
    if (r.g2 != 0) {
      out.shapes.push_back(Disc(TPatternShape::Kind::kFilledDisc, at.h, at.v, 3, l.mSpotColor));
      if (l.mShowIndices) out.shapes.push_back(Label(IndexText(r), at.h, at.v - 4, l.mLabelColor));
      std::string value;
      if (ValueText(l, r, value)) out.shapes.push_back(Label(value, at.h, at.v + 14, l.mLabelColor));
    }
  }
  if (l.mShowKikuchi) l.LayoutKikuchiLines(out);
  // HOLZ lines are laid out whatever mShowKikuchi says; that flag governs the Kikuchi lines alone.
  l.LayoutHOLZLines(out);
  SelectedMark(f, out);
  const std::int32_t d = Near(l.mGMax * l.mScale + static_cast<float>(rd) + 10);
  out.bounds = {f.cy - d, f.cx - d, f.cy + d, f.cx + d};
}

}  // namespace

TPatternGeometry TRecipLattice::Layout(const platform::Rect& portBounds) {
  TPatternGeometry out;
  if (!mValid) return out;
  // The table is built at the first layout that needs it. If that fails, the empty geometry is
  // returned and the centre and object rectangle stay as they were.
  if (mReflections.empty() && !CreateReciprocalLattice()) return out;
  if (mPatternType == kCBEDSpotPattern) return out;

  // A horizontal centre of -1 marks a pattern not yet placed, which goes to the middle of the
  // port. Afterwards the object rectangle decides, so moving that rectangle moves the pattern.
  if (mCenter.h == -1) {
    mCenter = {static_cast<std::int32_t>(portBounds.Width() * 0.5),
               static_cast<std::int32_t>(portBounds.Height() * 0.5)};
  } else {
    const platform::Rect& r = GetObjectRect();
    mCenter = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  out.center = mCenter;
  const TLayoutFrame frame{*this,         mCenter.h,
                           mCenter.v,     PatternTransform(mCrystal->mDisplayRotation),
                           mGMax * mGMax, mShowIndices || mShowValues};
  if (mPatternType == kSADPattern)
    LayoutSpots(frame, out);
  else if (mPatternType == kRingPattern)
    LayoutRings(frame, out);
  else if (mPatternType == kKCBEDPattern)
    LayoutKinematicalCBED(frame, out);
  // Stores the new bounds for the next draw, which takes its centre from them.
  SetObjectRect(out.bounds);
  return out;
}

void TRecipLattice::LayoutKikuchiLines(TPatternGeometry& out) {
  if (!mValid) return;
  if (mReflections.empty() && !CreateReciprocalLattice()) return;
  // With mMakeImage set, no line shapes are added to the geometry.
  if (mMakeImage) return;
  const TMatrix P = PatternTransform(mCrystal->mDisplayRotation);
  TVector zone;
  GetCurrentZoneAxis(zone);
  bool labelAtSecond = true;
  for (const TReflection& r : mReflections) {
    TBraggLine line;
    if (!KikuchiLineOf(r, P, zone, line)) continue;
    platform::Point a, b;
    LineEnds(*this, line, a, b);
    AppendBraggSegment(out, r, a, b, mLineColor, 1, mLabelKikuchi, labelAtSecond);
  }
}

void TRecipLattice::LayoutHOLZLines(TPatternGeometry& out) {
  if (!mValid) return;
  if (mReflections.empty() && !CreateReciprocalLattice()) return;
  float angleY = 0, angleX = 0;
  // The Laue-circle centre is turned into crystal tilts, so that each reflection's z, and with it
  // the excitation error in HOLZLineOf, refers to the tilted beam. A centre at 0 0 0 should leave
  // the rotation as it is.
  CalculateTiltAngles(mLaueCenter, angleY, angleX);
  // The crystal turned as Rotate turns it for the pattern options' tilts about x and y.
  TMatrix tilted = mCrystal->mDisplayRotation;
  ::SetDisplayRotationMatrix(tilted, TypeRotAxis::kXAxis, -angleY * std::numbers::pi_v<float> / 180.0f);
  ::SetDisplayRotationMatrix(tilted, TypeRotAxis::kYAxis, -angleX * std::numbers::pi_v<float> / 180.0f);
  const TMatrix P = PatternTransform(tilted);
  TVector zone;
  // The zone stays that of the untilted crystal, because the Laue-zone number of a reflection must
  // not change with the beam tilt.
  GetCurrentZoneAxis(zone);
  bool labelAtSecond = true;
  for (const TReflection& r : mReflections) {
    TBraggLine line;
    if (!HOLZLineOf(r, P, zone, line)) continue;
    platform::Point a, b;
    LineEnds(*this, line, a, b);
    // A line whose ends round to the same pixel is dropped before its label, so it does not
    // disturb the alternation of label ends.
    if (a == b) continue;
    // Shaded lines take half the grey level of a disc of the same amplitude in the kinematical
    // CBED pattern, so they stand out dark against it.
    const platform::RGBColor color =
        mShadeSpots ? Grey(r.amplitude * 41120.0 / mMaxAmplitude * 0.5) : mHOLZColor;
    AppendBraggSegment(out, r, a, b, color, 2, mLabelHOLZ, labelAtSecond);
  }
}

TPatternGeometry TRecipLattice::LayoutCBEDSpotPattern(const platform::Rect& rect) {
  TPatternGeometry out;
  if (!mValid || mPatternType != kCBEDSpotPattern) return out;
  if (mReflections.empty() && !CreateReciprocalLattice()) return out;
  // Kept because GetCBEDImageRect measures mSnapRect from the middle of this rectangle.
  mImageRect = rect;
  mCenter = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  out.center = mCenter;
  const float cx = static_cast<float>(mCenter.h), cy = static_cast<float>(mCenter.v);
  // Built on the lattice's own mRotation, while LayoutHOLZLines reads the display rotation of the
  // crystal copy. The two must agree, or the lines will not fit the discs.
  const TMatrix P = mOrientation * mRecipMetric;
  mShowIndices = true;
  const std::int32_t rd = mPixelSize > 0 ? Near(mDiskRadius / mPixelSize) : 0;
  // Reset for this layout and left at 1e20 when no in-zone disc besides 000 is placed. mXDirection
  // is not reset: it keeps its earlier value when no spot qualifies.
  mShortestG = 1e20f;
  float best = 1e20f;
  std::int32_t count = 0;
  const TCrystal& crystal = *mCrystal;
  const TVector Z(mZoneAxis.x, mZoneAxis.y, mZoneAxis.z, 0);
  const float zLength = crystal.LengthOfRecipVector(Z);
  // The wave vector along the zone axis, of length 1/λ. The zero-length test avoids a division by
  // zero for a zone of 0 0 0.
  const TVector K = zLength > 0 ? Z * (1 / (zLength * mWavelength)) : Z;
  const float zz = crystal.ReciprocalDotProduct(Z, Z);
  const float gMax2 = mGMax * mGMax;
  const float span = mMaxAmplitude - mMinAmplitude;
  for (TReflection& r : mReflections) {
    r.visible = false;
    // Keeps the zero Laue zone and the first zone on either side of it.
    if (std::fabs(ZoneSum(r, mZoneAxis)) > 1 || !(r.g2 < gMax2)) continue;
    const TVector p = PatternPoint(P, r);
    const float Xf = cx + p.x * mScale, Yf = cy - p.y * mScale;
    const std::int32_t X = Near(Xf), Y = Near(Yf);
    const TVector g(r.h, r.k, r.l, 0);
    // Splits g into its part along the zone, g·Z/|Z|² times Z, and the remainder in the zone
    // plane. The Laue-circle centre is compared with the in-plane part.
    const TVector gPar = zz > 0 ? Z * (crystal.ReciprocalDotProduct(g, Z) / zz) : TVector();
    const TVector gPerp = g - gPar;
    const float a = crystal.LengthOfRecipVector(K - gPar);
    const TVector laue(mLaueCenter.x, mLaueCenter.y, mLaueCenter.z, 0);
    const float b = crystal.LengthOfRecipVector(laue - gPerp);
    const float rho = mDiskRadius, k = 1 / mWavelength;
    // The distances of the two disc edges from the Ewald sphere, here with the full square root
    // and not the parabola. With 1/λ = 40, a = 40 and ρ = 0.1, b = 1 gives 0.0151 and 0.0101,
    // which passes the limit of 0.02 below; b = 1.4 gives 0.0281 and 0.0211, which fails.
    const float e1 = std::sqrt(a * a + (b + rho) * (b + rho)) - k;
    const float e2 = std::sqrt(a * a + (b - rho) * (b - rho)) - k;
    const bool excited = (e1 <= 0 && e2 >= 0) || (e2 <= 0 && e1 >= 0) ||
                         std::min(std::fabs(e1), std::fabs(e2)) < 0.02f;
    if (!excited || !(r.amplitude > mMinAmplitude)) continue;
    // Entries 1 (weakest) to 128 (strongest) of the colour table; a lattice whose amplitudes
    // do not spread takes the strongest.
    std::int32_t entry = span > 0 ? Near((r.amplitude - mMinAmplitude) * 128 / span) : 128;
    // An amplitude just above the threshold rounds to 0, and the clamp lifts it to entry 1. With a
    // range from 0.1 to 10.1 V, 5.1 V gives entry 64.
    entry = std::clamp(entry, 1, 128);
    TPatternShape disc = Disc(TPatternShape::Kind::kFilledDisc, X, Y, rd, kPatternBlack);
    disc.colorTableIndex = entry;
    out.shapes.push_back(disc);
    if (r.g2 == 0) out.shapes.push_back(Disc(TPatternShape::Kind::kFilledDisc, X, Y, rd, kPatternBlack));
    out.shapes.push_back(Label(IndexText(r), X, Y + 4, kPatternBlack));
    if (r.g2 != 0 && ZoneSum(r, mZoneAxis) == 0) {
      mShortestG = std::min(mShortestG, r.g);
      // The x direction is the shortest in-zone reflection drawn to the right of the centre and
      // less than 2 pixels off its horizontal. Among equal lengths the last one in the table wins.
      if (std::fabs(Yf - cy) < 2 && Xf > cx && !(r.g > best)) {
        best = r.g;
        mXDirection = TVector(r.h, r.k, r.l, 0);
      }
    }
    std::string value;
    // The three flags are read here without mShowValues, and mSpacingAsG is a choice of its own,
    // not a variant of mShowSpacings as in ValueText.
    if (mShowAmplitudes)
      value = Fixed2(r.amplitude);
    else if (mShowSpacings)
      value = r.g2 == 0 ? "" : Fixed2(1 / r.g);
    else if (mSpacingAsG)
      value = r.g2 == 0 ? "0.00" : Fixed2(r.g);
    if (mShowAmplitudes || mShowSpacings || mSpacingAsG)
      out.shapes.push_back(Label(value, X, Y + rd + 12, kPatternBlack));
    r.visible = true;
    r.x = X;
    r.y = Y;
    r.radius = static_cast<float>(rd);
    ++count;
  }
  LayoutHOLZLines(out);
  // The new entries are blank and hold no indices until SetBeamsInImage is called. When the count
  // is unchanged, the old entries stay.
  if (count != gNumCBEDBeamsInImage) {
    gNumCBEDBeamsInImage = static_cast<std::int16_t>(std::min<std::int32_t>(count, 32767));
    gCBEDBeamsInImage.assign(static_cast<std::size_t>(gNumCBEDBeamsInImage), TVector());
  }
  TPatternShape frame;
  frame.kind = TPatternShape::Kind::kFrameRect;
  frame.x = rect.left;
  frame.y = rect.top;
  frame.x2 = rect.right;
  frame.y2 = rect.bottom;
  out.shapes.push_back(frame);
  out.bounds = rect;
  return out;
}

// Relies on the visible flags and screen positions left by LayoutCBEDSpotPattern, so that layout
// must run first.
void TRecipLattice::SetBeamsInImage(bool grow) {
  platform::Rect area = mSnapRect;
  if (grow && mPixelSize > 0) {
    // Growing by the disc radius in pixels also takes beams whose centre lies outside the area but
    // whose disc may reach into it. A radius of 0.1 at 0.005 1/Å per pixel adds 20 pixels on each
    // side.
    const std::int32_t d = Near(mDiskRadius / mPixelSize);
    area = {area.top - d, area.left - d, area.bottom + d, area.right + d};
  }
  // The list grows with what it finds, whatever the last preview placed.
  std::vector<TVector> beams;
  for (const TReflection& r : mReflections) {
    if (!r.visible) continue;
    // The left and top edges belong to the area, the right and bottom edges do not.
    if (r.x >= area.left && r.x < area.right && r.y >= area.top && r.y < area.bottom)
      beams.emplace_back(r.h, r.k, r.l, 0);
  }
  if (beams.size() > 32767) beams.resize(32767);
  gCBEDBeamsInImage = std::move(beams);
  gNumCBEDBeamsInImage = static_cast<std::int16_t>(gCBEDBeamsInImage.size());
}

void TRecipLattice::GetCBEDImageRect(CBEDImageRect& rect) const {
  const float cx = (mImageRect.left + mImageRect.right) * 0.5f;
  const float cy = (mImageRect.top + mImageRect.bottom) * 0.5f;
  const float L = static_cast<float>(mSnapRect.left), T = static_cast<float>(mSnapRect.top);
  const float R = static_cast<float>(mSnapRect.right), B = static_cast<float>(mSnapRect.bottom);
  // Offsets from the image centre divided by the scale, with y reversed to point up. For a centre
  // of (100, 100), a scale of 100 and a snap rectangle from 50 to 150 both ways, the top-left
  // corner is (-0.5, 0.5) and the bottom-right (0.5, -0.5).
  const float c[8] = {(L - cx) / mScale, (cy - T) / mScale, (R - cx) / mScale, (cy - T) / mScale,
                      (L - cx) / mScale, (cy - B) / mScale, (R - cx) / mScale, (cy - B) / mScale};
  std::copy(c, c + 8, rect.corners);
}
