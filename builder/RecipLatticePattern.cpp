/*
 * Turns a lattice's reflections into pattern shapes: spots, rings, Kikuchi lines and
 * double-diffraction spots, plus the arithmetic for turning patterns and dragging arrows over
 * them. A drawing builds the reflection table if needed, projects h,k,l through the view times the
 * reciprocal metric, appends shapes to the geometry and records in the reflections what was drawn
 * and where. Double diffraction, repainting and the dragging of a grabbed spot work from those
 * records, so the lattice must have been drawn first in the same frame. In the four-slot
 * superposition the order is therefore preparation, drawing, double diffraction, repainting.
 */
#include "builder/RecipLatticePattern.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "builder/CellGeometry.h"
#include "builder/CrystalView.h"
#include "builder/ViewBoxes.h"
#include "builder/Xtal.h"
#include "pattern/KinematicalAmplitudes.h"
#include "numeric/Rounding.h"
#include "platform/NumberText.h"

namespace qrvs::builder {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The undiffracted beam 000 has g = 0, so callers treat it apart wherever they divide by g, or
// where it would give no line or double spot.
bool IsBeam(const Reflection& r) { return r.h == 0 && r.k == 0 && r.l == 0; }

// Saturates instead of wrapping, because the reflections keep 16-bit pixels: 40000 becomes 32767,
// where a plain cast would give a negative position on the opposite side.
std::int16_t Pixel(long v) { return static_cast<std::int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

// The centre the hit tests use: trunc(xRes/2), trunc((yRes − 1) − yRes/2).
void StoreCentre(TBuilderRecipLattice& lattice, const TPatternFrame& frame) {
  // For an 800 by 600 frame the centre is (400, 299). TProjector puts g = 0 on the same pixel,
  // which keeps offsets measured from the centre consistent with the spots.
  lattice.centerH = Pixel(static_cast<long>(static_cast<float>(frame.xRes) * 0.5f));
  lattice.centerV = Pixel(static_cast<long>(static_cast<float>(frame.yRes - 1) - static_cast<float>(frame.yRes) * 0.5f));
}

// Maps reflection indices to pixels for one drawing. It copies the matrix, scale and half sizes,
// so later changes to the lattice or the frame do not reach a projector already built.
struct TProjector {
  float m[3][3];
  float scale, halfX, halfY;
  std::int32_t yRes;
  TProjector(const TMatrix& M, const TBuilderRecipLattice& lattice, const TPatternFrame& frame)
      : scale(lattice.scale), halfX(static_cast<float>(frame.xRes) * 0.5f),
        halfY(static_cast<float>(frame.yRes) * 0.5f), yRes(frame.yRes) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m[i][j] = M.m[i][j];
  }
  // Gives the reciprocal vector in view axes: x and y lie in the screen, z along the viewing
  // direction. No scale is applied, so the excitation error and the line clipping work in
  // reciprocal units; H and V apply the scale afterwards.
  void Vector(const Reflection& r, float& x, float& y, float& z) const {
    const float h = r.h, k = r.k, l = r.l;
    x = m[0][0] * h + m[0][1] * k + m[0][2] * l;
    y = m[1][0] * h + m[1][1] * k + m[1][2] * l;
    z = m[2][0] * h + m[2][1] * k + m[2][2] * l;
  }
  std::int32_t H(float X) const { return static_cast<std::int32_t>(numeric::near(X * scale + halfX)); }
  // Pixel rows grow downwards while Y grows upwards, hence the subtraction from yRes. With yRes
  // 600 and Y * scale = 50 the row is 600 - 350 - 1 = 249, which is 50 above the centre row 299.
  std::int32_t V(float Y) const { return yRes - static_cast<std::int32_t>(numeric::near(halfY + Y * scale)) - 1; }
};

TPatternShape Shape(TPatternShape::Kind kind, std::int32_t x, std::int32_t y, std::int32_t radius, std::int32_t color,
                    const Reflection& r, std::int32_t layer = 0) {
  TPatternShape s;
  s.kind = kind;
  s.x = x, s.y = y, s.radius = radius;
  s.colorTableIndex = color;
  s.layer = layer;
  s.h = r.h, s.k = r.k, s.l = r.l;
  return s;
}

std::string Format(const char* format, double value) {
  char text[64];
  platform::FormatInto(text, sizeof text, format, value);
  return text;
}

// The value label of a painted spot, or nothing when no value is chosen.
bool ValueLabel(const TBuilderRecipLattice& lattice, const Reflection& r, std::string& text) {
  // The first flag set wins, in the order potential, d spacing, length of g, so several flags
  // together still give one value.
  if (lattice.showPotential) {
    text = Format("%.2f", r.amplitude);
  } else if (lattice.showDSpacing) {
    // g2 is the squared length, so g2 = 0.25 gives d = 1 / 0.5 = 2.00. The beam gets no number
    // here because its d would be a division by zero.
    text = IsBeam(r) ? std::string() : Format("%.2f", 1.0 / std::sqrt(static_cast<double>(r.g2)));
  } else if (lattice.showGLength) {
    text = IsBeam(r) ? std::string("0.00") : Format("%.2f", std::sqrt(static_cast<double>(r.g2)));
  } else {
    return false;
  }
  return true;
}

// Indices go above the spot and the value below it, both offset by the radius R so that a large
// disc does not cover its own text. The two labels are independent: either can appear without the
// other.
void Labels(const TBuilderRecipLattice& lattice, const Reflection& r, std::int32_t H, std::int32_t V, std::int32_t R,
            TPatternGeometry& out) {
  if (lattice.showIndices) {
    char text[32];
    std::snprintf(text, sizeof text, "%d%d%d", r.h, r.k, r.l);
    TPatternShape s = Shape(TPatternShape::Kind::kLabel, H, V - R - 2, 0, lattice.spotColor, r);
    s.text = text;
    out.shapes.push_back(std::move(s));
  }
  std::string value;
  if (lattice.showValues && ValueLabel(lattice, r, value)) {
    TPatternShape s = Shape(TPatternShape::Kind::kLabel, H, V + R + 12, 0, lattice.spotColor, r);
    s.text = std::move(value);
    out.shapes.push_back(std::move(s));
  }
}

// sin(u)/u with its limit 1 near zero, where the quotient would become 0/0. The test has no
// absolute value, so u must not be negative: a negative u also yields 1.
float Sinc(float u) { return u >= 0.0001f ? std::sin(u) / u : 1.0f; }

}  // namespace

// The product view * recipMetric, in that order: indices are first taken to Cartesian reciprocal
// space by the metric and then turned into the view. Reversing the factors would apply the view to
// bare indices.
TMatrix PatternMatrix(const TMatrix& view, const TBuilderRecipLattice& lattice) {
  TMatrix M(1.0f);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float s = 0;
      for (int k = 0; k < 3; ++k) s += view.m[i][k] * lattice.recipMetric.m[k][j];
      M.m[i][j] = s;
    }
  return M;
}

namespace {

// What every drawing starts with: the table, built when there is none, and the centre stored.
bool BeginDrawing(TBuilderRecipLattice& lattice, const Xtal& crystal, const TBuilderState& state, const TPatternFrame& frame,
                  TPatternGeometry& out) {
  // When no table can be had the drawing ends here, before the centre or the geometry is touched,
  // and the caller returns false.
  if (!lattice.EnsureReflections(crystal, state)) return false;
  StoreCentre(lattice, frame);
  out.center = {lattice.centerH, lattice.centerV};
  return true;
}

}  // namespace

// Reflections inside gmax are split by excitation error: those within the tolerance become spots
// sized by amplitude, the others become small marks if wanted. Shapes are appended to what the
// geometry already holds, so several lattices can share one. The shown flag is reset for each
// reflection before any test, so nothing from an earlier drawing survives as visible.
bool DrawLatticePattern(TBuilderRecipLattice& lattice, const Xtal& crystal, const TBuilderState& state,
                        const TPatternFrame& frame, TPatternGeometry& out, bool printing) {
  if (lattice.ringPattern) return DrawRingPattern(lattice, crystal, state, frame, out);
  if (!BeginDrawing(lattice, crystal, state, frame, out)) return false;
  // The member holds a value below zero until the loop is done, which double diffraction reads as
  // a lattice with nothing to contribute.
  lattice.maxAmplitude = -1.0e20f;
  const TProjector p(PatternMatrix(frame.view, lattice), lattice, frame);
  const float gmax2 = lattice.gmax * lattice.gmax;
  const float tolerance = lattice.excitationTolerance, lambda = lattice.wavelength;
  const float threshold = lattice.minAmplitude, size = 4 * lattice.spotSize;
  const bool labels = lattice.showIndices || lattice.showValues;
  const auto spot = lattice.hollowSpots ? TPatternShape::Kind::kFramedDisc : TPatternShape::Kind::kFilledDisc;
  float maxAmplitude = -1.0e20f;
  for (Reflection& r : lattice.reflections) {
    r.shown = false;
    if (r.g2 >= gmax2) continue;
    float x, y, z;
    p.Vector(r, x, y, z);
    const float e = ExcitationError(x, y, z, lambda);
    // Written as a negation so that an error that is not a number counts as unexcited instead of
    // passing as a spot.
    if (!(std::fabs(e) < tolerance)) {
      if (!lattice.showUnexcited) continue;
      const std::int32_t H = p.H(x), V = p.V(y);
      out.shapes.push_back(Shape(TPatternShape::Kind::kFramedDisc, H, V, 1, kUnexcitedColor, r));
      r.shown = true;
      r.screenH = Pixel(H), r.screenV = Pixel(V), r.radius = 1;
      r.drawnAmplitude = 0;  // a mark adds no double-diffraction spots
      continue;
    }
    // Taken before the threshold test, so the maximum covers the excited reflections within gmax,
    // including those too weak to be drawn.
    if (r.amplitude > maxAmplitude) maxAmplitude = r.amplitude;
    if (r.amplitude <= threshold) continue;
    // The disc's area, not its radius, grows with amplitude. With spotSize 4 and an amplitude four
    // times the threshold, R = sqrt(16 * 4) = 8; an amplitude sixteen times the threshold gives
    // 16. A radius that rounds to 0 draws nothing.
    const long R = numeric::near(std::sqrt(size * r.amplitude / threshold));
    if (R <= 0) continue;
    const std::int32_t H = p.H(x), V = p.V(y);
    out.shapes.push_back(Shape(spot, H, V, static_cast<std::int32_t>(R), lattice.spotColor, r));
    if (labels) Labels(lattice, r, H, V, static_cast<std::int32_t>(R), out);
    r.shown = true;
    r.screenH = Pixel(H), r.screenV = Pixel(V), r.radius = Pixel(R);
    r.drawnAmplitude = r.amplitude;
  }
  lattice.maxAmplitude = maxAmplitude;
  // Ring mode has already returned at the top, so this call cannot turn back into a ring drawing.
  // The lines come after the spots and leave the spots' records as they are.
  if (lattice.kikuchiLines) DrawKikuchiLines(lattice, crystal, state, frame, out, printing);
  return true;
}

// Draws a circle of radius |g| for each reflection that passes gmax and the amplitude threshold,
// without an excitation test, since rings do not depend on which reflections the present
// orientation excites. The maximum amplitude stays at its negative start value, which keeps ring
// patterns out of double diffraction.
bool DrawRingPattern(TBuilderRecipLattice& lattice, const Xtal& crystal, const TBuilderState& state,
                     const TPatternFrame& frame, TPatternGeometry& out) {
  if (!BeginDrawing(lattice, crystal, state, frame, out)) return false;
  lattice.maxAmplitude = -1.0e20f;
  const TProjector p(PatternMatrix(frame.view, lattice), lattice, frame);
  const float gmax2 = lattice.gmax * lattice.gmax;
  for (Reflection& r : lattice.reflections) {
    r.shown = false;
    if (r.g2 >= gmax2 || r.amplitude <= lattice.minAmplitude) continue;
    float x, y, z;
    p.Vector(r, x, y, z);
    // The full three-dimensional length is used, not its projection: |g| = 0.5 at scale 200 gives
    // a radius of 100 pixels even when the vector points along the viewing direction.
    const long R = numeric::near(std::sqrt(x * x + y * y + z * z) * lattice.scale);
    // The rings lie about the pattern centre, where the spots' 000 lies and the hit test looks.
    out.shapes.push_back(Shape(TPatternShape::Kind::kFramedDisc, lattice.centerH, lattice.centerV,
                               static_cast<std::int32_t>(R), lattice.spotColor, r));
    r.shown = true;
    r.screenH = lattice.centerH, r.screenV = lattice.centerV, r.radius = Pixel(R);
    r.drawnAmplitude = r.amplitude;
  }
  return true;
}

// Can be called alone or from the spot drawing; it prepares the table and centre itself, and
// repeating that is harmless. Reflections pass the same gmax, amplitude and excitation tests as
// spots, then their Bragg line is clipped to the gmax range. A line that the clipping rejects is
// skipped.
bool DrawKikuchiLines(TBuilderRecipLattice& lattice, const Xtal& crystal, const TBuilderState& state,
                      const TPatternFrame& frame, TPatternGeometry& out, bool printing) {
  if (lattice.ringPattern) return DrawRingPattern(lattice, crystal, state, frame, out);
  if (!BeginDrawing(lattice, crystal, state, frame, out)) return false;
  const TProjector p(PatternMatrix(frame.view, lattice), lattice, frame);
  const float gmax2 = lattice.gmax * lattice.gmax;
  // The tolerance handed to the clipping for treating a line as vertical; it is much tighter when
  // printing, so more steep lines keep their slope form.
  const float vertical = printing ? 1.0e-10f : 0.0001f;
  for (const Reflection& r : lattice.reflections) {
    if (IsBeam(r) || r.g2 >= gmax2 || r.amplitude <= lattice.minAmplitude) continue;
    float x, y, z;
    p.Vector(r, x, y, z);
    if (!(std::fabs(ExcitationError(x, y, z, lattice.wavelength)) < lattice.excitationTolerance)) continue;
    TBraggLine line;
    if (!ClipBraggLine(x, y, z, r.g2, lattice.gmax, lattice.wavelength, line, vertical)) continue;
    float X1, Y1, X2, Y2;
    // A vertical line has no finite slope, so it is given by its x0 and the half height t; other
    // lines take their end heights from m * x + b. Both forms are still in reciprocal units until
    // H and V convert them.
    if (line.vertical) {
      X1 = X2 = line.x0, Y1 = line.t, Y2 = -line.t;
    } else {
      X1 = line.x1, X2 = line.x2;
      Y1 = line.m * X1 + line.b, Y2 = line.m * X2 + line.b;
    }
    // Segments go on layer 1, while spots, rings and labels keep the default layer 0.
    TPatternShape s = Shape(TPatternShape::Kind::kSegment, p.H(X1), p.V(Y1), 0, lattice.kikuchiColor, r, 1);
    s.x2 = p.H(X2), s.y2 = p.V(Y2);
    out.shapes.push_back(std::move(s));
  }
  return true;
}

// Treats each drawn spot of the first lattice as a new beam for the second: a spot appears at the
// first spot's place plus the second spot's offset from its centre. Both lattices must have been
// drawn in the current frame, because the positions and amplitudes are those of the last drawing.
// Passing the same lattice twice is allowed.
void DrawDoubleDiffraction(const TBuilderRecipLattice& lattice, const TBuilderRecipLattice& other, float exponent,
                           platform::RGBColor color, std::int32_t colorIndex, TPatternGeometry& out) {
  if (!lattice.HasReflections() || !other.HasReflections()) return;
  // A lattice without an excited amplitude in its last drawing (rings, or nothing) adds nothing.
  if (!(lattice.maxAmplitude > 0) || !(other.maxAmplitude > 0)) return;
  const float t = lattice.thickness, lambda = lattice.wavelength;
  // Reflections take part while lambda * g2 / 2 stays below 1 / t, so a thicker crystal admits
  // fewer of them. The first lattice's thickness and wavelength serve for both partners.
  const float limit = 1.0f / t;
  struct TPartner {
    std::int32_t h, v;
    float weight;
  };
  auto weight = [&](const Reflection& r, float maxAmplitude) {
    // The amplitude relative to its lattice's maximum, damped by the thickness: half the maximum
    // with a sinc of 1 weighs 0.5. Marks of unexcited reflections have a drawn amplitude of 0 and
    // so weigh nothing.
    return r.drawnAmplitude / maxAmplitude * std::fabs(Sinc(kPi * t * std::sqrt(r.g2)));
  };
  // Collected once as offsets from the other lattice's own centre, so the pair loop below needs
  // neither the filter nor the sinc again for the second lattice.
  std::vector<TPartner> partners;
  for (const Reflection& r : other.reflections)
    if (r.shown && !IsBeam(r) && 0.5f * lambda * r.g2 < limit)
      partners.push_back({r.screenH - other.centerH, r.screenV - other.centerV, weight(r, other.maxAmplitude)});
  const float threshold = lattice.minAmplitude;
  const float scale = std::pow(10.0f, exponent);
  for (const Reflection& r : lattice.reflections) {
    if (!r.shown || IsBeam(r) || !(0.5f * lambda * r.g2 < limit)) continue;
    const float I1 = scale * weight(r, lattice.maxAmplitude);
    for (const TPartner& q : partners) {
      const float I = I1 * q.weight;
      if (!(I > threshold)) continue;
      // The radius is truncated and must reach 2, so a product below four times the threshold is
      // not drawn: nine times gives radius 3, three times gives 1 and is dropped.
      const auto R = static_cast<std::int32_t>(std::sqrt(I / threshold));
      if (R <= 1) continue;
      TPatternShape s = Shape(TPatternShape::Kind::kFilledDisc, r.screenH + q.h, r.screenV + q.v, R, colorIndex, r);
      s.color = color;
      out.shapes.push_back(std::move(s));
    }
  }
}

// Repaints from the stored positions and radii without projecting again, so the discs land exactly
// on those of the last drawing. Labels and Kikuchi lines are not repeated.
void RedrawLatticePattern(const TBuilderRecipLattice& lattice, TPatternGeometry& out) {
  const auto kind = lattice.ringPattern || lattice.hollowSpots ? TPatternShape::Kind::kFramedDisc
                                                               : TPatternShape::Kind::kFilledDisc;
  for (const Reflection& r : lattice.reflections)
    if (r.shown) out.shapes.push_back(Shape(kind, r.screenH, r.screenV, r.radius, lattice.spotColor, r));
}

// In the interface view crystals A and B are oriented by the interface box, not by their own
// transform. The box-to-lattice matrix is inverted to give the view; if it is absent or cannot be
// inverted, the crystal's transform serves instead, as it does for the other views and slots.
TMatrix LatticeViewMatrix(const TBuilderState& state, TCrystalId id) {
  const Xtal& crystal = state.Slot(id).xtal;
  if (state.view.currentView == TViewKind::kInterface && (id == TCrystalId::A || id == TCrystalId::B)) {
    const TInterfaceSettings& s = state.interfaceSettings;
    const bool a = id == TCrystalId::A;
    const auto toLattice =
        BoxToLattice(a ? state.orientation.IA : state.orientation.IB, a ? s.rotationA : s.rotationB, s.rotationInterfaceX);
    TMatrix view;
    if (toLattice && InvertMatrix(*toLattice, view)) return view;
  }
  return crystal.transform;
}

TPatternFrame LatticeFrame(const TBuilderState& state, TCrystalId id) {
  TPatternFrame frame;
  frame.xRes = state.geometry.xRes;
  frame.yRes = state.geometry.yRes;
  frame.view = LatticeViewMatrix(state, id);
  return frame;
}

// The interface view draws A first and B over it; other views draw the current crystal alone.
// Slots without a defined crystal or without a lattice are passed over silently.
void DrawShownLattices(TBuilderState& state, TPatternGeometry& out, bool printing) {
  auto draw = [&](TCrystalId id) {
    Xtal& x = state.Slot(id).xtal;
    if (x.defined && x.recipLattice) DrawLatticePattern(*x.recipLattice, x, state, LatticeFrame(state, id), out, printing);
  };
  if (state.view.currentView == TViewKind::kInterface) {
    draw(TCrystalId::A);
    draw(TCrystalId::B);
  } else {
    draw(state.current);
  }
}

// Must run before the superposition is drawn: it clears the show flag of slots that cannot be
// shown and copies the common scale, tolerance and threshold into the lattices. A flag other than
// 1 becomes 0.
void PrepareMatrixPrecipitateLattices(TBuilderState& state, const std::array<bool, 4>& reload) {
  MatrixPrecipitateStruct& r = state.matrixPrecipitate;
  for (std::size_t k = 0; k < 4; ++k) {
    Xtal& x = state.Slot(static_cast<TCrystalId>(k)).xtal;
    if (!x.defined || !x.recipLattice || r.showPattern[k] != 1) {
      r.showPattern[k] = 0;
      continue;
    }
    TBuilderRecipLattice* lattice = x.recipLattice.get();
    lattice->scale = r.patternScale;
    lattice->excitationTolerance = r.excitationTolerance;
    lattice->minAmplitude = r.minAmplitude;
    if (lattice->HasReflections() && reload[k]) {
      // The copy is made after the common settings were written, so it carries them. The
      // assignment lets go of the object that lattice points to, so the code goes on through
      // x.recipLattice.
      x.recipLattice = std::make_unique<TBuilderRecipLattice>(*lattice);  // the options, a table of its own
      x.recipLattice->CreateReciprocalLattice(x, state);
    } else if (!lattice->HasReflections() && lattice->enabled) {
      lattice->CreateReciprocalLattice(x, state);
    }
  }
}

// The lattices are drawn first, because double diffraction needs their positions and maximum
// amplitudes. The pairs follow, and the primary spots are repainted last so that
// double-diffraction spots do not hide them.
void DrawMatrixPrecipitateSuperposition(TBuilderState& state, const platform::ColorTable& colors,
                                        TPatternGeometry& out, bool printing) {
  const MatrixPrecipitateStruct& r = state.matrixPrecipitate;
  std::vector<std::size_t> shown;
  for (std::size_t k = 0; k < 4; ++k) {
    Xtal& x = state.Slot(static_cast<TCrystalId>(k)).xtal;
    if (r.showPattern[k] != 1 || !x.recipLattice) continue;
    TPatternFrame frame;
    frame.xRes = state.geometry.xRes, frame.yRes = state.geometry.yRes;
    frame.view = x.transform;
    DrawLatticePattern(*x.recipLattice, x, state, frame, out, printing);
    shown.push_back(k);
  }
  if (r.showDoubleDiffraction != 1) return;
  auto lattice = [&](std::size_t k) -> TBuilderRecipLattice& { return *state.Slot(static_cast<TCrystalId>(k)).xtal.recipLattice; };
  // An index outside the colour table, negative ones included, gives black instead of reading
  // beyond the table.
  auto color = [&](std::int16_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < colors.size() ? colors[static_cast<std::size_t>(index)]
                                                                           : platform::kBlack;
  };
  for (const std::size_t k : shown) {
    TBuilderRecipLattice& a = lattice(k);
    auto pair = [&](const TBuilderRecipLattice& b) {
      if (printing) {
        // In print the spots take the first lattice's own colour and table index; on screen they
        // take the mean of both colours with index -1, as a mixture has no table entry.
        DrawDoubleDiffraction(a, b, r.doubleDiffractionExponent, color(a.spotColor), a.spotColor, out);
        return;
      }
      const platform::RGBColor c1 = color(a.spotColor), c2 = color(b.spotColor);
      // The sums are formed as int, so two full channels do not overflow 16 bits before halving:
      // 65535 and 0 give 32767.
      const platform::RGBColor mean{static_cast<std::uint16_t>((c1.red + c2.red) / 2),
                                    static_cast<std::uint16_t>((c1.green + c2.green) / 2),
                                    static_cast<std::uint16_t>((c1.blue + c2.blue) / 2)};
      DrawDoubleDiffraction(a, b, r.doubleDiffractionExponent, mean, -1, out);
    };
    // The lattice is also paired with itself. With the loop below, two different lattices meet in
    // both orders, since which one diffracts first decides the thickness, the threshold and the
    // colour.
    pair(a);
    for (const std::size_t j : shown)
      if (j != k) pair(lattice(j));
  }
  for (const std::size_t k : shown) RedrawLatticePattern(lattice(k), out);
}

int PatternUnder(const TBuilderState& state, platform::Point p) {
  // Searches against the drawing order, so where spots overlap, the pattern painted last is found
  // first.
  for (int k = 3; k >= 0; --k) {
    const Xtal& x = state.Slot(static_cast<TCrystalId>(k)).xtal;
    if (x.defined && x.recipLattice && x.recipLattice->FindReflection(p)) return k;
  }
  return -1;
}

// The signed angle in radians from p0 to p1 about c. Rows grow downwards, so a clockwise move on
// screen is negative: from 10 right of c to 10 below it, k = 100 and the result is -pi/2. The
// arcsine limits the size to pi/2. If either point lies on c there is no direction, and the result
// is 0.
float InPlaneAngle(platform::Point c, platform::Point p0, platform::Point p1) {
  const float ah = static_cast<float>(p0.h - c.h), av = static_cast<float>(p0.v - c.v);
  const float bh = static_cast<float>(p1.h - c.h), bv = static_cast<float>(p1.v - c.v);
  const float la = std::sqrt(ah * ah + av * av), lb = std::sqrt(bh * bh + bv * bv);
  if (la == 0 || lb == 0) return 0;
  const float k = ah * bv - av * bh;
  // Rounding can push the quotient slightly past 1, where asin would return a value that is not a
  // number; the clamp prevents that.
  const float phi = std::fabs(std::asin(std::fmax(-1.0f, std::fmin(1.0f, k / (la * lb)))));
  return k > 0 ? -phi : phi;
}

// Drops whole turns and keeps the sign: 370 becomes 10 and -370 becomes -10, so the result lies
// strictly between -360 and 360.
float FoldDegrees(float degrees) { return degrees - 360.0f * std::trunc(degrees / 360.0f); }

namespace {

// Rebuilds the crystal's transform from the slot's display and transformation matrices. It has to
// follow a change of the display matrix, because the patterns are drawn from the transform.
void SetTransform(TBuilderState& state, std::size_t k) {
  MatrixPrecipitateStruct& r = state.matrixPrecipitate;
  MultiplyMatrix(r.displayMatrix[k], r.transfMatrix[k], state.Slot(static_cast<TCrystalId>(k)).xtal.transform);
}

}  // namespace

// Turns one slot about the screen normal and leaves the others alone. The matrix and the recorded
// angle both take -phi, the matrix in radians and the angle in degrees; changing one sign without
// the other would make them disagree.
void TurnPattern(TBuilderState& state, int k, float phi) {
  MatrixPrecipitateStruct& r = state.matrixPrecipitate;
  const auto i = static_cast<std::size_t>(k);
  state.geometry.whichRotAxis = 2;
  SetDisRotMatrix(r.displayMatrix[i], TypeRotAxis::kZAxis, -phi);
  r.rotationAngle[i] = FoldDegrees(r.rotationAngle[i] - RadToDegree(phi));
  SetTransform(state, i);
}

// Turns the four slots together, so their mutual orientation is kept. Without shift the drag tilts
// them, with shift it rotates them in the plane about c. The recorded rotation angles are not
// changed here.
void TurnAllPatterns(TBuilderState& state, platform::Point c, platform::Point p0, platform::Point p1, bool shift) {
  MatrixPrecipitateStruct& r = state.matrixPrecipitate;
  auto turnAll = [&](TypeRotAxis axis, float radians) {
    state.geometry.whichRotAxis = static_cast<std::int32_t>(axis);
    for (TMatrix& d : r.displayMatrix) SetDisRotMatrix(d, axis, radians);
  };
  if (!shift) {
    // Half a degree per pixel: a drag of 40 pixels to the right turns by 20 degrees. The y turn
    // comes before the x turn, and since rotations do not commute, swapping them would change the
    // result of a diagonal drag.
    const float alpha = static_cast<float>(p1.h - p0.h) * 0.5f;
    if (alpha != 0) turnAll(TypeRotAxis::kYAxis, DegreeToRad(alpha));
    const float beta = static_cast<float>(p1.v - p0.v) * 0.5f;
    if (beta != 0) turnAll(TypeRotAxis::kXAxis, DegreeToRad(beta));
  } else {
    turnAll(TypeRotAxis::kZAxis, InPlaneAngle(c, p0, p1));
  }
  SetTransform(state, 0);
  // The display matrices of undefined slots were turned as well, which keeps them in step, but
  // their transforms are left untouched.
  for (std::size_t k = 1; k < 4; ++k)
    if (state.Slot(static_cast<TCrystalId>(k)).xtal.defined) SetTransform(state, k);
}

std::string ReflectionInfoText(const Reflection& r) {
  char text[160];
  platform::FormatInto(text, sizeof text, " h,k,l:\n (%d,%d,%d) \n V = %.2f Volt \n g = %.2f Å-1", r.h, r.k, r.l,
                       static_cast<double>(r.amplitude), std::sqrt(static_cast<double>(r.g2)));
  return text;
}

std::string ReflectionAngleText(const Reflection& a, const Reflection& b, float degrees) {
  char text[160];
  platform::FormatInto(text, sizeof text, "Angle between\n(%d,%d,%d)-\n(%d,%d,%d)\nTheta = %.2f ", a.h, a.k, a.l, b.h,
                       b.k, b.l, static_cast<double>(degrees));
  return text;
}

float ReflectionAngle(const Xtal& crystal, const Reflection& a, const Reflection& b) {
  return FindAngleBetweenReflections(TVector(a.h, a.k, a.l, 0), TVector(b.h, b.k, b.l, 0), crystal);
}

// Turns the pointer position q into a new spot size or pattern scale. Dragging the beam sets the
// size in any view; for other spots the view decides. True means the drag applies in this view,
// even if the value was too small to be taken.
bool ArrowDragStep(TBuilderRecipLattice& lattice, const Reflection& grabbed, float f, platform::Point c, platform::Point q,
                   TViewKind currentView) {
  auto distance = [](platform::Point a, float h, float v) {
    const float dh = static_cast<float>(a.h) - h, dv = static_cast<float>(a.v) - v;
    return std::sqrt(dh * dh + dv * dv);
  };
  float size = 0;
  if (IsBeam(grabbed)) {
    size = f * distance(q, static_cast<float>(c.h), static_cast<float>(c.v));
  } else if (currentView == TViewKind::kInterface || currentView == TViewKind::kMatrixPrecipitate) {
    size = f * distance(q, grabbed.screenH, grabbed.screenV);
  } else if (currentView == TViewKind::kCrystal) {
    // Picks the scale at which the grabbed reflection's |g| spans the pointer's distance from the
    // centre: 100 pixels at |g| = 0.5 gives 200.
    if (grabbed.g2 > 0) lattice.scale = distance(q, static_cast<float>(c.h), static_cast<float>(c.v)) / std::sqrt(grabbed.g2);
    return true;
  } else {
    return false;
  }
  // A size near zero is ignored and the former one kept, so a drag onto the reference point does
  // not make the spots vanish.
  if (size > 0.0001f) lattice.spotSize = size;
  return true;
}

}  // namespace qrvs::builder
