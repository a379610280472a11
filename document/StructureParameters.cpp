/*
 * Carries the structure parameters between the document's model objects and a plain record of
 * entries: the record is filled from the model, checked, and stored back. Storing also works out
 * how much of an earlier calculation stays valid, by clearing state bits for the potential, the
 * exit waves or the images according to what changed. Check and store run the same thickness
 * alignment, so a series is judged in the form in which it will be kept. The store tests no ranges
 * itself, so the entries have to pass the check first. Crystal, specimen and microscope must
 * exist, while the simulation may be absent.
 */
#include "document/StructureParameters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "crystal/TCrystal.h"
#include "crystal/TStructureRecord.h"
#include "specimen/TMicroscope.h"
#include "specimen/TPhasePlate.h"
#include "specimen/TSpecimen.h"
#include "numeric/Rounding.h"
#include "document/StructureFile.h"
#include "document/TQuorvalisDataObject.h"
#include "multislice/TSimulation.h"
#include "platform/FormatText.h"

namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

// More than one percent away from the new value (of the stored one for `byStored`).
bool ChangedByAPercent(float stored, float entered, bool byStored = false) {
  // Stored 5.00 against entered 5.04 is a change of 0.8 percent and does not count; 5.06 is 1.2
  // percent and does. With a reference of 0 no ratio exists, so there any difference counts.
  const double reference = std::fabs(byStored ? stored : entered);
  if (reference == 0) return stored != entered;
  return std::fabs(double(stored) - entered) / reference > 0.01;
}

// The nearest whole number of slices of thickness d, but at least one: a value of 0.3 with d = 2
// gives 1. d must be above 0.
long WholeSlices(float value, double d) { return std::max(1L, numeric::near(static_cast<float>(value / d))); }

// Whether an entry differs from the stored value by more than the dialog's rounding of it
// (`shownStep` is the last digit the field shows): the person typed it.
bool Retyped(float stored, float entered, double shownStep) {
  // With a shown step of 0.01, a stored 12.3456 comes back from its field as 12.35, off by 0.0044,
  // and is not taken as typed; 12.36, off by 0.0144, is. The small relative term absorbs float
  // error in large values.
  return std::fabs(double(stored) - entered) > 0.5 * shownStep + 1e-6 * std::fabs(stored);
}

// Storing a series keeps a step only with an end beyond the start (the thicknesses in whole
// slices): an end or a step the person typed that would be dropped is refused with the reason.
int RefuseDroppedThicknesses(const TQuorvalisDataObject& d, const TStructureEntries& e, std::string* message) {
  const TSpecimen& s = *d.GetSpecimen();
  // Formed as in ApplyStructureEntries, so that the series tested here is the one that would be
  // stored.
  const bool slicesInUse = e.slices > 1 && (e.subSlicing || s.mThreeDCalculation);
  const TThicknessSeries t = AlignedThicknesses(e.thicknessStart, e.thicknessStep, e.thicknessEnd, e.repeatDistance,
                                                e.slices, e.roundToRepeats, slicesInUse);
  // A step that survives the alignment means the series is kept, so there is nothing to refuse.
  if (t.step != 0) return 0;
  const bool endTyped = Retyped(s.mThickness.y, e.thicknessEnd, 0.01) && e.thicknessEnd != e.thicknessStart;
  const bool stepTyped = Retyped(s.mThickness.z, e.thicknessStep, 0.01) && e.thicknessStep > 0;
  // An end or step that merely repeats the stored value may be dropped silently, since the person
  // did not ask for it in this round.
  if (!endTyped && !stepTyped) return 0;
  // The number returned names the entry to correct, with the numbering of VerifyStructureEntries:
  // 39 is the step, 40 the end.
  if (e.thicknessStep == 0) {
    *message = platform::FormatText("A Final Thickness of %.2f needs an Incremental Thickness above 0", e.thicknessEnd);
    return 39;
  }
  if (e.thicknessEnd == e.thicknessStart) {
    *message = platform::FormatText("An Incremental Thickness of %.2f needs a Final Thickness above the Beg. Thickness",
                                    e.thicknessStep);
    return 40;
  }
  // What remains is a series lost in rounding. With a repeat of 10 in 5 slices, a slice is 2: a
  // step of 0.5 is a quarter of a slice and rounds to 0, which leaves one thickness. The message
  // quotes the unit the alignment used, a whole repeat or one slice.
  const double slice = e.roundToRepeats && slicesInUse ? e.repeatDistance : e.repeatDistance / std::max(1L, e.slices);
  *message =
      platform::FormatText("Thicknesses from %.2f to %.2f in steps of %.2f make no series in whole slices of %.2f",
                           e.thicknessStart, e.thicknessEnd, e.thicknessStep, slice);
  return 39;
}

// The same for the focus series, which keeps a step only with an end other than the start.
int RefuseDroppedFoci(const TQuorvalisDataObject& d, const TStructureEntries& e, std::string* message) {
  const TMicroscope& m = *d.GetMicroscope();
  // A focus step may be negative, so exactly 0 stands for no step. The shown step of 1 matches
  // fields in whole numbers: a stored 1000.4 shown as 1000 is not a new entry.
  if (e.focusStep == 0 && e.focusEnd != e.focus && Retyped(m.mFocusEnd, e.focusEnd, 1)) {
    *message = platform::FormatText("A Final Defocus of %.0f needs a Defocus Increment other than 0", e.focusEnd);
    return 68;
  }
  if (e.focusStep != 0 && e.focusEnd == e.focus && Retyped(m.mFocusStep, e.focusStep, 1)) {
    *message = platform::FormatText(
        "A Defocus Increment of %.0f needs a Final Defocus other than the Beginning Defocus", e.focusStep);
    return 69;
  }
  return 0;
}

// Everything the entries are stored into, to tell whether storing them changed the document.
std::vector<float> StoredValues(const TQuorvalisDataObject& d) {
  const TCrystal& c = *d.mCrystal;
  const TSpecimen& s = *d.GetSpecimen();
  const TMicroscope& m = *d.GetMicroscope();
  // Two of these lists are compared over their whole length, so the number of values must not
  // depend on the document; a missing simulation therefore still adds a 0. A new stored parameter
  // belongs here too, or a small change to it may leave the document unmarked.
  std::vector<float> v{c.mA, c.mB, c.mC, c.mAlpha, c.mBeta, c.mGamma, s.mGMax};
  v.insert(v.end(), {m.mVoltage, m.mCsA, m.mCs5A, m.mFocusSpread, m.mConvergenceRad, m.mInnerAperture, m.mAperture});
  v.insert(v.end(), {m.mFocus, m.mFocusEnd, m.mFocusStep, m.mApertureCenterH, m.mApertureCenterK, m.mOpticAxisH});
  v.insert(v.end(), {m.mOpticAxisK, m.mVibrationX, m.mVibrationY, m.mVibrationAngle, m.mAstigmatism2});
  v.insert(v.end(), {m.mAstigmatism2Angle, m.mAstigmatism3, m.mAstigmatism3Angle, m.mComa, m.mComaAngle});
  v.push_back(m.mLensIntensity);
  v.push_back(static_cast<float>(s.mSlicesPerCell));
  v.push_back(static_cast<float>(s.mSubSlicing));
  v.push_back(s.mFourIndexZone ? 1.0f : 0.0f);
  v.push_back(d.mThicknessRoundingOption ? 1.0f : 0.0f);
  v.push_back(d.GetSimulation() != nullptr && d.GetSimulation()->mLinearImaging ? 1.0f : 0.0f);
  for (const TVector* t :
       {&s.mGivenZoneAxis, &s.mSpecimenZoneAxis, &s.mThickness, &s.mBeamTilt, &m.mApertureCenter, &m.mOpticAxis})
    v.insert(v.end(), {t->x, t->y, t->z, t->w});
  return v;
}

// The calculation state while the entries are applied: reset, or the steps that must run again.
class TWorkingState {
public:
  TWorkingState(TQuorvalisDataObject& d, std::int16_t state) : mDocument(d), mState(state) {}
  // The value 1 has none of the done bits that ApplyStructureEntries sets: 2 for the potential, 4
  // for the exit waves, 8 for the images.
  void Reset() { mState = 1, mDocument.mModified = true; }
  // The mask removes bits 4, 8 and 16 and keeps the potential: state 15 becomes 3. ClearImages
  // removes 8 and 16, so 15 becomes 7 and the exit waves stay.
  void ClearExitWaves() { mState &= 0xffe3, mDocument.mModified = true; }
  void ClearImages() { mState &= 0xffe7, mDocument.mModified = true; }
  std::int16_t& State() { return mState; }

private:
  TQuorvalisDataObject& mDocument;
  // A working copy: the document gets the state at the end, through SetCalculationState, while
  // mModified is set at once.
  std::int16_t mState;
};

}  // namespace

// Rounds a thickness series to what whole slices or whole repeats can give. Without roundToRepeats
// the unit is one slice, d; with it, and with slices in use, the unit is the repeat distance. With
// rounding to repeats but no slices in use, the values stay as entered apart from the matching of
// step and end.
TThicknessSeries AlignedThicknesses(float start, float step, float end, float repeatDistance, long slices,
                                    bool roundToRepeats, bool slicesInUse) {
  TThicknessSeries t{start, step, end, false};
  const double L = repeatDistance > 0 ? repeatDistance : 0;
  const long n = std::max(1L, slices);
  // A repeat distance of 0 or below makes d 0, which switches the rounding off and also avoids
  // dividing by it.
  const double d = L / n;
  if (d > 0 && !roundToRepeats) {
    // With a repeat of 10 in 4 slices, d is 2.5: start 11 becomes 4 slices or 10, step 6 becomes 2
    // slices or 5, end 31 becomes 12 slices or 30.
    t.start = static_cast<float>(WholeSlices(t.start, d) * d);
    // Unlike start and end, the step may round to 0; a step under half a slice thus ends as a
    // single thickness.
    t.step = static_cast<float>(numeric::near(static_cast<float>(t.step / d)) * d);
    t.end = static_cast<float>(WholeSlices(t.end, d) * d);
  }
  // A step of 0 and an end equal to the start both mean a single thickness; these two lines make
  // one follow from the other.
  if (t.step == 0) t.end = t.start;
  if (t.end == t.start) t.step = 0;
  if (!slicesInUse || !(d > 0)) return t;
  if (!roundToRepeats) {
    // The lengths are turned back into slice counts, because the test for incomplete repeats needs
    // whole numbers.
    const long ns = WholeSlices(t.start, d);
    t.start = static_cast<float>(ns * d);
    if (t.step == 0) {
      t.end = t.start;
      // The remainder is the number of slices past the last whole repeat: 6 slices at 4 per repeat
      // leave 2, half a repeat.
      t.incompleteRepeat = ns % n != 0;
    } else {
      const long np = WholeSlices(t.step, d), ne = WholeSlices(t.end, d);
      t.step = static_cast<float>(np * d);
      t.end = static_cast<float>(ne * d);
      t.incompleteRepeat = ns % n != 0 || np % n != 0 || ne % n != 0;
      if (t.end == t.start) t.step = 0;
    }
  } else {
    // Whole repeats leave no remainder, so incompleteRepeat stays false in this branch.
    t.end = static_cast<float>(WholeSlices(t.end, L) * L);
    t.start = static_cast<float>(WholeSlices(t.start, L) * L);
    if (t.end == t.start) {
      t.step = 0;
    } else if (t.step != 0) {
      t.step = static_cast<float>(WholeSlices(t.step, L) * L);
      // Moves the end onto a step counted from the start: start 10, step 30 and end 80 give 70 /
      // 30, rounded to 2 steps, and an end of 70.
      t.end = t.start + static_cast<float>(numeric::near((t.end - t.start) / t.step)) * t.step;
    }
  }
  return t;
}

// Fills the record in the units of the entries: degrees, mm for the two Cs values, mrad for
// convergence and tilts. The repeat distance and the force and done flags are not filled here; the
// caller has to set them before checking or storing.
TStructureEntries StructureEntriesOf(const TQuorvalisDataObject& d) {
  TStructureEntries e;
  const TCrystal& c = *d.mCrystal;
  const TSpecimen& s = *d.GetSpecimen();
  const TMicroscope& m = *d.GetMicroscope();
  e.a = c.mA, e.b = c.mB, e.c = c.mC;
  e.alpha = RadToDegree(c.mAlpha), e.beta = RadToDegree(c.mBeta), e.gamma = RadToDegree(c.mGamma);
  e.gMax = s.mGMax;
  e.slices = s.mSlicesPerCell;
  e.subSlicing = s.mSubSlicing != 0;
  e.roundToRepeats = d.mThicknessRoundingOption;
  e.voltage = m.mVoltage;
  // 1 mm is 1e7 Å, so a stored 5e6 reads 0.5 mm; ApplyStructureEntries multiplies by 1e7 to go
  // back.
  e.csMm = m.mCsA * 1e-7f, e.cs5Mm = m.mCs5A * 1e-7f;
  e.focusSpread = m.mFocusSpread;
  e.convergenceMrad = m.mConvergenceRad * 1000.0f;
  e.hexagonalAxes = c.mHexagonalAxes != 0;
  // On hexagonal axes the entries carry the three-index zone, which the specimen holds in
  // mSpecimenZoneAxis; mGivenZoneAxis then has the four-index form.
  const TVector& zone = e.hexagonalAxes ? s.mSpecimenZoneAxis : s.mGivenZoneAxis;
  e.zone[0] = zone.x, e.zone[1] = zone.y, e.zone[2] = zone.z;
  // The vector keeps start, end and step in that order, whereas AlignedThicknesses takes the step
  // before the end.
  e.thicknessStart = s.mThickness.x, e.thicknessEnd = s.mThickness.y, e.thicknessStep = s.mThickness.z;
  e.innerAperture = m.mInnerAperture, e.aperture = m.mAperture;
  e.focus = m.mFocus, e.focusEnd = m.mFocusEnd, e.focusStep = m.mFocusStep;
  // Tilt vectors hold the position in x and y, the angle in radians in z and the direction in w.
  e.laueH = s.mBeamTilt.x, e.laueK = s.mBeamTilt.y, e.tiltMrad = s.mBeamTilt.z * 1000, e.tiltDirection = s.mBeamTilt.w;
  e.apertureH = m.mApertureCenterH, e.apertureK = m.mApertureCenterK;
  e.apertureTiltMrad = m.mApertureCenter.z * 1000, e.apertureDirection = m.mApertureCenter.w;
  e.opticH = m.mOpticAxisH, e.opticK = m.mOpticAxisK;
  e.opticTiltMrad = m.mOpticAxis.z * 1000, e.opticDirection = m.mOpticAxis.w;
  e.vibrationX = m.mVibrationX, e.vibrationY = m.mVibrationY, e.vibrationAngle = m.mVibrationAngle;
  e.astigmatism2 = m.mAstigmatism2, e.astigmatism2Angle = m.mAstigmatism2Angle;
  e.astigmatism3 = m.mAstigmatism3, e.astigmatism3Angle = m.mAstigmatism3Angle;
  e.coma = m.mComa, e.comaAngle = m.mComaAngle;
  e.lensIntensity = m.mLensIntensity;
  e.linearImaging = d.GetSimulation() != nullptr && d.GetSimulation()->mLinearImaging;
  return e;
}

namespace {
// A right angle [mrad], the largest tilt sin θ keeps apart from a smaller one.
constexpr double kLargestTiltMrad = 500.0 * std::numbers::pi;
}  // namespace

// Returns 0 when the entries pass, otherwise the item number of the first one refused, with the
// reason in message, which must not be null. Nothing in the document is changed. The order
// matters: the cell is tested before it is used for the symmetry operators, and G-max before the
// apertures that are limited by it.
int VerifyStructureEntries(const TQuorvalisDataObject& d, const TStructureEntries& e, std::string* message) {
  auto fail = [message](int item, std::string text) {
    *message = std::move(text);
    return item;
  };
  auto within = [](float v, double low, double high) { return std::isfinite(v) && v >= low && v <= high; };
  // Lengths and angles that make a cell: an edge shorter than the structure files hold or an
  // angle of 0 or 180 degrees makes none.
  auto positive = [](float v, double high) { return std::isfinite(v) && v > 0 && v <= high; };
  if (!within(e.a, kMinCellEdge, 10000)) return fail(3, "Improper Value for A");
  if (!within(e.b, kMinCellEdge, 10000)) return fail(4, "Improper Value for B");
  if (!within(e.c, kMinCellEdge, 10000)) return fail(5, "Improper Value for C");
  auto angle = [](float v) { return std::isfinite(v) && v > 0 && v < 180; };
  if (!angle(e.alpha)) return fail(6, "Improper Value for Alpha");
  if (!angle(e.beta)) return fail(7, "Improper Value for Beta");
  if (!angle(e.gamma)) return fail(8, "Improper Value for Gamma");
  // A cell its operators do not keep would be saved in a file that is refused when read again.
  const TCrystal& crystal = *d.mCrystal;
  const TUnitCell cell(e.a, e.b, e.c, DegreeToRad(e.alpha), DegreeToRad(e.beta), DegreeToRad(e.gamma));
  // The smallest of the three counts bounds the loop, so neither the operators nor their texts are
  // indexed past their end; a negative count is taken as 0.
  const std::size_t operators = std::min(
      {std::size_t(std::max<std::int16_t>(crystal.mNumSymops, 0)), crystal.mSymops.size(), crystal.mSymopText.size()});
  for (std::size_t i = 0; i < operators; ++i)
    if (const auto why = SymmetryOperationRefusal(crystal.mSymops[i], cell))
      return fail(3, "Symmetry operator #" + std::to_string(i + 1) + " '" + crystal.mSymopText[i].data() +
                         "' is no symmetry operation of this cell: " + *why);
  if (!positive(e.gMax, 20)) return fail(36, "Improper Value for G-max");
  // The upper limit also keeps the count within the 16 bits to which ApplyStructureEntries narrows
  // it.
  if (e.slices < 1 || e.slices > 5000) return fail(34, "Improper Value for number of sub-slices");
  if (!positive(e.voltage, 10000)) return fail(59, "Improper Value for the Voltage");
  if (!within(e.csMm, -100, 100)) return fail(61, "Improper Value for Cs");
  if (!std::isfinite(e.cs5Mm)) return fail(125, "Improper Value for Cs5");
  if (!within(e.focusSpread, 0, 1000)) return fail(65, "Improper Value for Spread of Defocus");
  if (!within(e.convergenceMrad, 0, 50)) return fail(63, "Improper Value for Divergence");
  // For a mono layer the zone indices need to be finite but are not held to the range of -100 to
  // 100.
  const bool mono = d.GetSpecimen()->mMonoLayer;
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(e.zone[i]) || (!mono && !within(e.zone[i], -100, 100)))
      return fail(29 + i, "Improper Value for the Zone Axis");
  if (e.zone[0] == 0 && e.zone[1] == 0 && e.zone[2] == 0) return fail(31, "The Zone Axis [000] is not allowed");

  if (!within(e.thicknessStart, 0.01, 1e9))
    return fail(38, platform::FormatText("Improper Value - %.2f - for Beg. Thickness", e.thicknessStart));
  if (!std::isfinite(e.thicknessStep) || e.thicknessStep < 0 || e.thicknessStep > e.thicknessEnd)
    return fail(39, platform::FormatText("Improper Value - %.2f - for Incremental Thickness", e.thicknessStep));
  // The end is judged against the start as entered: a start rounded up to whole slices must not
  // make the single thickness of an equal end fail.
  if (!std::isfinite(e.thicknessEnd) || e.thicknessEnd < e.thicknessStart || e.thicknessEnd > 1e9)
    return fail(40, platform::FormatText("Improper Value - %.2f - for Final Thickness", e.thicknessEnd));
  // Placed after the range tests, so that finite numbers reach the rounding to whole slices.
  if (const int item = RefuseDroppedThicknesses(d, e, message)) return item;

  if (!std::isfinite(e.innerAperture) || e.innerAperture < 0) return fail(154, "Use Positive Value for Inner Lens Aperture");
  if (e.innerAperture > e.gMax) return fail(154, "Please Use Min Aperture Size of 0.0\x81-1");
  if (!std::isfinite(e.aperture) || e.aperture < 0) return fail(71, "Use Positive Value for Aperture Size");
  if (e.aperture < e.innerAperture || e.aperture > e.gMax)
    return fail(
        71, platform::FormatText("Please Use Max Aperture Size between %.2f and  %.2f\x81-1", e.innerAperture, e.gMax));
  if (!within(e.focus, -100000, 100000)) return fail(67, "Improper Value for Beginning Defocus");
  if (!within(e.focusEnd, -100000, 100000)) return fail(69, "Improper Value for Final Defocus");
  // The step has to point from the start to the end: from -200 to -800 it must be negative. Where
  // both ends are equal either sign passes here, and RefuseDroppedFoci judges a step that was
  // typed.
  if (!std::isfinite(e.focusStep) || (e.focusStep < 0 && e.focusEnd > e.focus) || (e.focusStep > 0 && e.focus > e.focusEnd))
    return fail(68, "Improper Value for Defocus Increment");
  if (const int item = RefuseDroppedFoci(d, e, message)) return item;
  if (!within(e.laueH, -1000, 1000)) return fail(46, "Improper Value for Center of Ewald Sphere");
  if (!within(e.laueK, -1000, 1000)) return fail(48, "Improper Value for Center of Ewald Sphere");
  // A tilt is kept as the centre of the Laue circle, sin θ / λ: beyond a right angle the centre
  // stands for a smaller tilt, and the tilt shown on reopening would not be the one typed.
  auto tilt = [](float mrad) { return std::isfinite(mrad) && std::fabs(mrad) <= kLargestTiltMrad; };
  if (!tilt(e.tiltMrad) || !std::isfinite(e.tiltDirection)) return fail(116, "Improper Value for the Crystal Tilt");
  if (!within(e.apertureH, -1000, 1000)) return fail(73, "Improper Value for Center of Aperture");
  if (!within(e.apertureK, -1000, 1000)) return fail(74, "Improper Value for Center of Aperture");
  if (!tilt(e.apertureTiltMrad) || !std::isfinite(e.apertureDirection))
    return fail(118, "Improper Value for Center of Aperture");
  if (!within(e.opticH, -1000, 1000)) return fail(76, "Improper Value for Center of Optic Axis");
  if (!within(e.opticK, -1000, 1000)) return fail(77, "Improper Value for Center of Optic Axis");
  if (!tilt(e.opticTiltMrad) || !std::isfinite(e.opticDirection))
    return fail(120, "Improper Value for Center of Optic Axis");
  if (!within(e.vibrationX, 0, 10)) return fail(87, "Improper Value for Vibration");
  if (!within(e.vibrationY, 0, 10)) return fail(88, "Improper Value for Vibration");
  if (!within(e.vibrationAngle, -360, 360)) return fail(90, "Improper Value for Vibration");
  if (!within(e.astigmatism2, 0, 1e7)) return fail(81, "Improper Value for 2-fold astigmatism");
  if (!within(e.astigmatism2Angle, -360, 360)) return fail(82, "Improper Value for 2-fold astigmatism");
  if (!within(e.astigmatism3, 0, 1e7)) return fail(84, "Improper Value for 3-fold astigmatism");
  if (!within(e.astigmatism3Angle, -360, 360)) return fail(85, "Improper Value for 3-fold astigmatism");
  if (!within(e.coma, 0, 1e7)) return fail(150, "Improper Value Coma");
  if (!within(e.comaAngle, -360, 360)) return fail(151, "Improper Value Coma");
  if (!within(e.lensIntensity, kMinLensIntensity, kMaxLensIntensity)) return fail(156, "Improper Value for min intensity");
  return 0;
}

// Stores entries that have passed VerifyStructureEntries. The percent tests decide in several
// places whether results are dropped, while exact comparisons serve the rest. notice may be null;
// otherwise it receives the warning about incomplete repeats.
void ApplyStructureEntries(TQuorvalisDataObject& d, const TStructureEntries& e, std::string* notice) {
  TCrystal& c = *d.mCrystal;
  TSpecimen& s = *d.GetSpecimen();
  TMicroscope& m = *d.GetMicroscope();
  TSimulation* sim = d.GetSimulation();
  d.mTitle = "Quorvalis Structure File";
  TWorkingState w(d, sim != nullptr ? sim->mCalculationState : d.mCalculationState);
  // Has to be taken before the first parameter is stored, as it is the reference for the
  // comparison at the end.
  const std::vector<float> before = StoredValues(d);

  // The cell.
  float* edges[3] = {&c.mA, &c.mB, &c.mC};
  // An edge is written just when it differs by more than a percent; the angles below are written
  // in any case, and the percent decides merely about the reset.
  const float newEdges[3] = {e.a, e.b, e.c};
  for (int i = 0; i < 3; ++i)
    if (ChangedByAPercent(*edges[i], newEdges[i])) {
      *edges[i] = newEdges[i];
      c.mModified = 1;
      w.Reset();
    }
  float* angles[3] = {&c.mAlpha, &c.mBeta, &c.mGamma};
  const float newAngles[3] = {e.alpha, e.beta, e.gamma};
  for (int i = 0; i < 3; ++i) {
    if (ChangedByAPercent(RadToDegree(*angles[i]), newAngles[i])) {
      c.mModified = 1;
      w.Reset();
    }
    *angles[i] = static_cast<float>(newAngles[i] * kRadiansPerDegree);
  }
  if (ChangedByAPercent(s.mGMax, e.gMax, true)) {
    s.mGMax = e.gMax;
    w.Reset();
  }
  const bool threeD = s.mThreeDCalculation;
  // With sub-slicing or a three-dimensional calculation a new slice count discards the potential
  // as well; otherwise the potential is kept and the exit waves go.
  if (e.slices != s.mSlicesPerCell) {
    if (e.subSlicing || threeD)
      w.Reset();
    else
      w.ClearExitWaves();
    s.mSlicesPerCell = static_cast<std::int16_t>(e.slices);
  }
  // Relies on the slice count stored just above. With a single slice the sub-slicing choice is not
  // taken over, and the flag keeps its value.
  if (s.mSlicesPerCell > 1 && e.subSlicing != (s.mSubSlicing != 0)) {
    c.mModified = 1;
    w.Reset();
    s.mSubSlicing = e.subSlicing ? 1 : 0;
  }
  // The microscope.
  if (ChangedByAPercent(m.mVoltage, e.voltage, true)) {
    m.SetVoltage(e.voltage);
    w.ClearExitWaves();
  }
  // Aberrations, focus spread and convergence act when the image is formed, after the wave has
  // left the crystal, so the exit waves remain usable.
  if (ChangedByAPercent(m.mCsA, e.csMm * 1e7f)) m.mCsA = e.csMm * 1e7f, w.ClearImages();
  if (ChangedByAPercent(m.mCs5A, e.cs5Mm * 1e7f)) m.mCs5A = e.cs5Mm * 1e7f, w.ClearImages();
  if (ChangedByAPercent(m.mFocusSpread, e.focusSpread)) m.mFocusSpread = e.focusSpread, w.ClearImages();
  if (ChangedByAPercent(m.mConvergenceRad, e.convergenceMrad * 0.001f)) m.mConvergenceRad = e.convergenceMrad * 0.001f, w.ClearImages();

  // The zone.
  TVector& stored = e.hexagonalAxes ? s.mSpecimenZoneAxis : s.mGivenZoneAxis;
  // stored is a reference into the specimen, so the old indices must be copied before the next
  // line overwrites them.
  const float old[3] = {stored.x, stored.y, stored.z};
  stored = TVector(e.zone[0], e.zone[1], e.zone[2], 0);
  if (old[0] != e.zone[0] || old[1] != e.zone[1] || old[2] != e.zone[2]) {
    s.mStoredAmplitudes = false;
    c.mModified = 1;
    w.Reset();
    // Bounds drawn for the old zone mean nothing along the new one.
    s.ResetMonoLayerBounds();
  }
  if (e.hexagonalAxes) {
    // Converts three indices to four, where the third is minus the sum of the first two: [1 1 0]
    // gives u = v = 1/3 and -2/3, the direction [1 1 -2 0].
    const float u = (2 * e.zone[0] - e.zone[1]) / 3, v = (2 * e.zone[1] - e.zone[0]) / 3;
    s.mGivenZoneAxis = TVector(u, v, e.zone[2], -(u + v));
    s.mFourIndexZone = true;
  } else {
    s.mSpecimenZoneAxis = s.mGivenZoneAxis;
    s.mFourIndexZone = false;
  }

  // The thicknesses.
  const bool slicesInUse = s.mSlicesPerCell > 1 && (e.subSlicing || threeD);
  const TThicknessSeries t = AlignedThicknesses(e.thicknessStart, e.thicknessStep, e.thicknessEnd, e.repeatDistance,
                                                e.slices, e.roundToRepeats, slicesInUse);
  // The aligned values are compared, not the typed ones: a start of 11 that rounds to the stored
  // 10 discards nothing. A real change also allows the warning below to appear again.
  if (ChangedByAPercent(s.mThickness.x, t.start) || ChangedByAPercent(s.mThickness.y, t.end) ||
      ChangedByAPercent(s.mThickness.z, t.step)) {
    w.ClearExitWaves();
    gHaveWarnedAboutIncompleteCell = false;
  }
  s.mThickness = TVector(t.start, t.end, t.step, 0);
  // The flag is global, so the warning is given once and then held back until the thicknesses
  // change again.
  if (t.incompleteRepeat && !gHaveWarnedAboutIncompleteCell) {
    gHaveWarnedAboutIncompleteCell = true;
    if (notice != nullptr)
      *notice = "Be aware that one or more of the output thickness values correspond to an incomplete repeat distance";
  }

  // Apertures, focus, centres, vibration, aberrations, intensity.
  auto always = [&w](float& field, float value) {
    // No percent margin here: the slightest difference discards the images.
    if (field != value) w.ClearImages();
    field = value;
  };
  always(m.mInnerAperture, e.innerAperture);
  always(m.mAperture, e.aperture);
  always(m.mFocus, e.focus);
  // Without a step there is no series, so the end follows the start, whatever the end entry says.
  const float end = e.focusStep == 0 ? e.focus : e.focusEnd;
  if (m.mFocusStep != e.focusStep || m.mFocusEnd != end) w.ClearImages();
  m.mFocusStep = e.focusStep;
  m.mFocusEnd = end;
  if (m.mFocusEnd == m.mFocus) m.mFocusStep = 0;
  // The position alone decides about the exit waves. Angle and direction are stored beside it
  // without conversion, so the caller must have brought them into agreement.
  if (s.mBeamTilt.x != e.laueH || s.mBeamTilt.y != e.laueK) w.ClearExitWaves();
  s.mBeamTilt = TVector(e.laueH, e.laueK, e.tiltMrad * 0.001f, e.tiltDirection);
  always(m.mApertureCenterH, e.apertureH);
  always(m.mApertureCenterK, e.apertureK);
  // The centre is held twice, in the H and K fields and in this vector, so both have to be written
  // together; the optic axis below is kept the same way.
  m.mApertureCenter = TVector(e.apertureH, e.apertureK, e.apertureTiltMrad * 0.001f, e.apertureDirection);
  always(m.mOpticAxisH, e.opticH);
  always(m.mOpticAxisK, e.opticK);
  m.mOpticAxis = TVector(e.opticH, e.opticK, e.opticTiltMrad * 0.001f, e.opticDirection);
  always(m.mVibrationX, e.vibrationX);
  always(m.mVibrationY, e.vibrationY);
  always(m.mVibrationAngle, e.vibrationAngle);
  always(m.mAstigmatism2, e.astigmatism2);
  always(m.mAstigmatism2Angle, e.astigmatism2Angle);
  always(m.mAstigmatism3, e.astigmatism3);
  always(m.mAstigmatism3Angle, e.astigmatism3Angle);
  always(m.mComa, e.coma);
  always(m.mComaAngle, e.comaAngle);
  always(m.mLensIntensity, e.lensIntensity);
  if (sim != nullptr) {
    if (sim->mLinearImaging != e.linearImaging) w.ClearImages();
    sim->mLinearImaging = e.linearImaging;
  }
  // The strongest request wins, as dropping the potential includes what the weaker ones would
  // drop.
  if (e.forceFromPotential)
    w.Reset();
  else if (e.forceFromExitWaves)
    w.ClearExitWaves();
  else if (e.forceImages)
    w.ClearImages();
  // Done flags are applied after the clearing, so they outrank it. Their values include the
  // earlier steps: 6 is potential and exit waves, 14 adds the images. After a reset, doneExitWaves
  // turns 1 into 7.
  std::int16_t state = w.State();
  if (e.donePotential) state |= 2, d.mModified = true;
  if (e.doneExitWaves) state |= 6, d.mModified = true;
  if (e.doneImages) state |= 14, d.mModified = true;
  d.mThicknessRoundingOption = e.roundToRepeats;
  if (sim != nullptr) {
    sim->Update();
    sim->SetThickness(s.mThickness);
  }
  // Set after the simulation has been updated and given its thicknesses, so that the state worked
  // out here is the one that stands.
  d.SetCalculationState(state);
  // A change too small to compute anything again is still a change of what the file holds.
  const std::vector<float> after = StoredValues(d);
  // Compares bytes rather than numbers, so a 0 that became -0 also marks the document as modified.
  if (std::memcmp(before.data(), after.data(), before.size() * sizeof(float)) != 0) d.mModified = true;
}
