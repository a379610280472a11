/*
 * Turns arrow keys, typed numbers and 'dgNN' commands into changes of a TLiveValues, and tells the
 * caller which recomputation follows. Lens parameters are rows of one constant table, which
 * stepping, typing and formatting all search; beam tilt and thickness have no row and are handled
 * by explicit ids after the table lookup. The tilt is held twice, as components and as angle with
 * direction, so a change to one form must be followed by the conversion to the other. The sketch
 * is computed apart from these values, from its arguments only.
 */
#include "multislice/LiveMicroscopeControl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "numeric/Rounding.h"
#include "platform/Geometry.h"
#include "multislice/TSimulationSpecimen.h"
#include "platform/FormatText.h"

std::int16_t gLMSelectedControl = 2;

namespace {

constexpr double kLiveDegreesPerRadian = 180.0 / std::numbers::pi;

// A microscope parameter of the window: its indicator, field, the stored value (a field of the
// microscope or of its aberrations), the arrow keys' step on the stored value (the left arrow
// subtracts it), whether it stays at 0 or more, the factors from the stored value to the field's
// unit and back, and the field's format.
struct TLiveParameter {
  // Exactly one of value and aberration is non-null in a row, since Get and Set test value first
  // and otherwise go through aberration. The two factors must be reciprocal, or a displayed number
  // typed back would change the stored one.
  int indicator, field;
  float TSimulationMicroscope::* value;
  double TAberrations::* aberration;
  double step;
  bool notBelowZero;
  double shown, fromField;
  const char* format;

  double Get(const TSimulationMicroscope& m) const { return value ? double(m.*value) : m.aberrations.*aberration; }
  void Set(TSimulationMicroscope& m, double v) const {
    if (value)
      m.*value = float(v);
    else
      m.aberrations.*aberration = v;
  }
};

constexpr double kDegree = 1 / kLiveDegreesPerRadian;

// Cs and C5 are shown in mm, the convergence in mrad, azimuths in degrees.
constexpr TLiveParameter kLiveParameters[] = {
    {2, 4, &TSimulationMicroscope::focusStart, nullptr, -10, false, 1, 1, "%0.f"},  // the left arrow raises the defocus
    {5, 7, nullptr, &TAberrations::csA, 1e5, false, 1e-7, 1e7, "%0.3f"},
    {35, 37, nullptr, &TAberrations::c5A, 1e8, true, 1e-7, 1e7, "%0.1f"},
    {8, 10, &TSimulationMicroscope::convergenceRad, nullptr, 1e-5, true, 1e3, 1e-3, "%0.3f"},
    {11, 13, &TSimulationMicroscope::focusSpread, nullptr, 2, true, 1, 1, "%0.1f"},
    {14, 16, nullptr, &TAberrations::a1A, 20, true, 1, 1, "%0.f"},
    {32, 17, nullptr, &TAberrations::a1AngleRad, kDegree, false, kLiveDegreesPerRadian, kDegree, "%0.f"},
    {18, 20, nullptr, &TAberrations::a2A, 200, true, 1, 1, "%0.f"},
    {33, 21, nullptr, &TAberrations::a2AngleRad, kDegree, false, kLiveDegreesPerRadian, kDegree, "%0.f"},
    {22, 24, nullptr, &TAberrations::b2A, 200, true, 1, 1, "%0.f"},
    {34, 25, nullptr, &TAberrations::b2AngleRad, kDegree, false, kLiveDegreesPerRadian, kDegree, "%0.f"},
    {26, 27, &TSimulationMicroscope::vibrationX, nullptr, 0.05, true, 1, 1, "%0.2f"},
    {28, 29, &TSimulationMicroscope::vibrationY, nullptr, 0.05, true, 1, 1, "%0.2f"},
    {30, 31, &TSimulationMicroscope::vibrationAngle, nullptr, 1, false, 1, 1, "%0.f"},
    {62, 63, &TSimulationMicroscope::zeroBeamPhase, nullptr, 0.01, false, 1, 1, "%0.2f"},
};

// Callers search by one id and pass 0 for the other, which switches that test off. The result
// points into the constant table, so it stays valid; null means that the id has no row.
const TLiveParameter* LiveParameterOf(int indicator, int field) {
  for (const TLiveParameter& p : kLiveParameters)
    if ((indicator != 0 && p.indicator == indicator) || (field != 0 && p.field == field)) return &p;
  return nullptr;
}

}  // namespace

int LiveSelectionOfCommand(std::uint32_t command) {
  // Each indicator and its field select the indicator.
  static constexpr int kPairs[][2] = {{2, 4},   {5, 7},   {35, 37}, {8, 10},  {11, 13}, {14, 16},
                                      {32, 17}, {18, 20}, {33, 21}, {22, 24}, {34, 25}, {26, 27},
                                      {28, 29}, {30, 31}, {53, 55}, {54, 56}, {60, 61}, {62, 63}};
  for (const auto& pair : kPairs)
    for (int id : pair) {
      // Four characters and the terminator fit exactly, so ids must stay below 100. The zero
      // padding matters: indicator 2 answers to 'dg02', and 'dg17' gives 32, the indicator paired
      // with field 17.
      char text[5];
      std::snprintf(text, sizeof text, "dg%02d", id);
      if (command == platform::FourChar(text)) return pair[0];
    }
  return 0;
}

void TiltComponentsFromAngle(TVector& tilt, double wavelength, const TSimulationSpecimen& s) {
  // The angle is stored in radians but the conversion takes mrad, hence the factor 1000; the
  // direction is passed in degrees unchanged.
  const auto [h, k] = LaueCentreOfTilt(s.Metric(), wavelength, {double(tilt.z) * 1000, double(tilt.w)});
  tilt.x = float(h);
  tilt.y = float(k);
}

void TiltAngleFromComponents(TVector& tilt, double wavelength, const TSimulationSpecimen& s) {
  const TBeamTilt angle = TiltOfLaueCentre(s.Metric(), wavelength, tilt.x, tilt.y);
  tilt.z = float(angle.mrad * 0.001);
  tilt.w = float(angle.degrees);
}

TLiveUpdate StepLiveParameter(int selection, bool left, TLiveValues& values, double wavelength,
                              const TSimulationSpecimen& specimen) {
  // Without a microscope a lens selection falls through to kNone, because the ids tested below
  // have no row in the table.
  if (const TLiveParameter* p = LiveParameterOf(selection, 0); p && values.microscope) {
    double next = p->Get(*values.microscope) + (left ? -p->step : p->step);
    if (p->notBelowZero) next = std::max(0.0, next);
    p->Set(*values.microscope, next);
    return TLiveUpdate::kMicroscope;
  }
  if (selection == 53 || selection == 54) {
    // One press changes the angle by 0.1 mrad, stopping at 0, or the direction by one degree,
    // which is not wrapped.
    if (selection == 53)
      values.tilt.z = float(std::max(0.0, double(values.tilt.z) + (left ? -1e-4 : 1e-4)));
    else
      values.tilt.w += left ? -1.0f : 1.0f;
    // Renews x and y, which would otherwise still describe the tilt before the step.
    TiltComponentsFromAngle(values.tilt, wavelength, specimen);
    return TLiveUpdate::kTilt;
  }
  if (selection == 60) {
    const float s = values.sliceThickness;
    // Never steps below one slice: with slices of 4 Å, a thickness of 10 goes to 6, then 4, and
    // stays there.
    values.thickness = left ? std::max(values.thickness - s, s) : values.thickness + s;
    return TLiveUpdate::kThickness;
  }
  return TLiveUpdate::kNone;
}

TLiveUpdate TypeLiveParameter(int field, double value, TLiveValues& values) {
  const TLiveParameter* p = LiveParameterOf(0, field);
  if (!p || !values.microscope) return TLiveUpdate::kNone;
  // Converts from the field's unit to the stored one: 1.2 typed into field 7 is stored as 1.2e7 Å.
  p->Set(*values.microscope, value * p->fromField);
  return TLiveUpdate::kMicroscope;
}

int LiveFieldOfSelection(int selection) {
  if (const TLiveParameter* p = LiveParameterOf(selection, 0)) return p->field;
  if (selection == 53) return 55;
  if (selection == 54) return 56;
  if (selection == 60) return 61;
  return 0;
}

std::string LiveFieldText(int field, const TLiveValues& values) {
  // A lens field without a microscope reaches the switch, matches no case and gives an empty text.
  if (const TLiveParameter* p = LiveParameterOf(0, field); p && values.microscope)
    return platform::FormatText(p->format, p->Get(*values.microscope) * p->shown);
  switch (field) {
    case 55: return platform::FormatText("%0.2f", double(values.tilt.z) * 1000);
    case 56: return platform::FormatText("%0.2f", double(values.tilt.w));
    case 57: return platform::FormatText("%0.2f", double(values.tilt.x));
    case 58: return platform::FormatText("%0.2f", double(values.tilt.y));
    case 61: return platform::FormatText("%0.2f", double(values.thickness));
    default: return {};
  }
}

TPatternGeometry LiveTiltSketch(const platform::Rect& frame, double tiltAngle, double wavelength,
                                double patternRadius) {
  TPatternGeometry g;
  g.bounds = frame;
  // The returned pointer refers into the shapes vector, so it may be used only until the next
  // shape is added.
  auto shape = [&](TPatternShape::Kind kind, std::int32_t x, std::int32_t y, std::int32_t x2, std::int32_t y2,
                   platform::RGBColor color) {
    TPatternShape s;
    s.kind = kind;
    s.x = x;
    s.y = y;
    s.x2 = x2;
    s.y2 = y2;
    s.color = color;
    g.shapes.push_back(s);
    return &g.shapes.back();
  };
  const std::int32_t cx = (frame.left + frame.right) / 2, hw = (frame.right - frame.left) / 2;
  const std::int32_t y0 = frame.bottom - 14;
  g.center = {cx, y0};
  const platform::RGBColor black{0, 0, 0};
  shape(TPatternShape::Kind::kSegment, cx - hw + 4, y0 - 3, cx + hw - 7, y0 - 3, black)->penWidth = 3;
  shape(TPatternShape::Kind::kSegment, cx, frame.top + 8, cx, y0, black);
  // Keeps zero divisors and a non-finite angle out of the integer conversions; the sketch then has
  // just the specimen, axis and frame.
  if (hw > 0 && patternRadius > 0 && wavelength > 0 && std::isfinite(tiltAngle)) {
    const double s = hw / patternRadius;
    // For a frame 200 pixels wide and patternRadius 2, s is 50; a tilt of 0.01 rad at wavelength
    // 0.025 Å gives dx = 20 and dy = 100.
    const auto dx = static_cast<std::int32_t>(numeric::near(std::sin(tiltAngle) / wavelength * s));
    const auto dy = static_cast<std::int32_t>(numeric::near(2 * s * std::cos(tiltAngle)));
    shape(TPatternShape::Kind::kSegment, cx, y0, cx + dx, y0 - dy, platform::RGBColor{65535, 0, 0});
    TPatternShape* sphere = shape(TPatternShape::Kind::kFramedDisc, cx + dx, y0 - dy, 0, 0, platform::RGBColor{0, 0, 65535});
    // The radius is the length of the drawn beam, so the circle passes through the origin on the
    // specimen: 102 pixels for dx = 20, dy = 100.
    sphere->radius = static_cast<std::int32_t>(numeric::near(std::sqrt(double(dx) * dx + double(dy) * dy)));
  }
  shape(TPatternShape::Kind::kFrameRect, frame.left, frame.top, frame.right, frame.bottom, black);
  return g;
}
