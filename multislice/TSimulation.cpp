// Construction, refresh, the thickness and defocus series and the geometry operations.

#include "multislice/TSimulation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "app/UserMessages.h"
#include "specimen/CalculationSize.h"
#include "numeric/KeptWorkspaces.h"
#include "numeric/Rounding.h"
#include "crystal/TCrystal.h"
#include "specimen/TSpecimen.h"
#include "numeric/TArray.h"
#include "multislice/CalculationRecords.h"
#include "multislice/TSimulationDocument.h"
#include "platform/NumberText.h"

std::int32_t gThisImageNumber = 0;
std::int32_t gNumImagesToCalculate = 0;
float gExitWFResolution = 0;
bool gExitWFResolutionLimited = false;
bool gExitWavePhaseScaleZeroToTwoPi = false;
bool gHaveWarnedAboutIncompleteCell = false;

namespace {

// The output walk runs from start to end by step: it needs start ≤ end and a positive step, or a
// step of 0 for the single thickness `end`.
void AscendingSeries(float& start, float& end, float& step) {
  // After these three lines (100, 20, -10) has become (20, 100, 10). SeriesCount() and
  // OutputThisThickness() rely on a step that is not negative.
  if (end < start) std::swap(start, end);
  step = std::abs(step);
  if (start == end) step = 0;
}

// The exit waves of a newly set-up document are shown to its g-max.
void ShowExitWavesToGMax(float gMax) {
  gExitWFResolution = gMax;
  gExitWFResolutionLimited = false;
}

// Counts the values of a series from its start: 0 to 100 by 30 gives floor(3.33) + 1 = 4. The 1e-6
// keeps a quotient that rounds to just below a whole number from losing the last value. A
// descending defocus series works too, since the difference and the step are then both negative.
// The clamp keeps the count within 16 bits.
std::int16_t SeriesCount(float start, float end, float step) {
  if (step == 0) return 1;
  const double n = std::floor(double(end - start) / step + 1e-6) + 1;
  return static_cast<std::int16_t>(std::clamp(n, 1.0, 32767.0));
}

}  // namespace

TSimulation::TSimulation(const TSimulationSpecimen& specimen, const TSimulationMicroscope& microscope,
                         const std::filesystem::path& structureFile)
    : mSpecimen(specimen), mMicroscope(microscope) {
  SetFileSpec(structureFile);
  // SetNumSlices() is virtual, but a call from this constructor reaches the version of
  // TSimulation, so a derived class with its own slice count has to apply it after this
  // constructor has run.
  SetUpGeometry();
}

TSimulation::TSimulation(const TSimulationSettings& settings, const TSimulationSpecimen& specimen,
                         const TSimulationMicroscope& microscope, const std::filesystem::path& structureFile)
    : TSimulationSettings(settings), mSpecimen(specimen), mMicroscope(microscope) {
  // SetThickness() and ChooseCalculationSize() reach through the source into the specimen it
  // points to. With the pointers cleared, a worker changes only its own copies.
  mSpecimen.source = nullptr;
  mMicroscope.source = nullptr;
  // This flag is not part of TSimulationSettings, so the base copy does not bring it along. The
  // other geometry comes from the settings as it stands, which is why SetUpGeometry() is not
  // called.
  m3DPotential = mSpecimen.threeDPotential;
  SetFileSpec(structureFile);
}

TSimulation* gCurrentSimulation = nullptr;

TSimulation::TSimulation(TSimulationDocument* document)
    : mDocument(document),
      mSpecimen(SimulationSpecimenOf(*document->GetSpecimen())),
      mMicroscope(SimulationMicroscopeOf(*document->GetMicroscope())) {
  SetFileSpec(document->FileSpec());
  mLayered = document->IsLayered();
  mLinearImaging = document->UsesLinearImaging();
  SetUpGeometry();
  ShowExitWavesToGMax(mGMax);
  mCalculationState = document->CalculationState();
  // Centred on a display port of 512 × 384 until the display window gives its own.
  mDPData = TDPDataObject::ForDocument(platform::Rect{0, 0, 384, 512}, mMicroscope.convergenceRad);
  // A newly opened structure gets fresh probe defaults and a tilt series of its own.
  gSTEMRecord.defaultsApplied = false;
  // Gets the whole simulation, so it comes after the geometry and the state word have been set.
  gTiltSeriesRecord.Initialize(*this);
}

void TSimulation::Update() {
  if (!mDocument) return;
  // Both snapshots are made anew from the document, so values changed only in mSpecimen or
  // mMicroscope, such as a series given to ChangeFocus(), are replaced.
  Update(SimulationSpecimenOf(*mDocument->GetSpecimen()), SimulationMicroscopeOf(*mDocument->GetMicroscope()));
}

TSimulation::~TSimulation() {
  // What was kept for the next call of a shape is not kept past the document (a worker's copy,
  // which has none, leaves it for the next run).
  if (mDocument != nullptr) numeric::ReleaseKeptWorkspaces();
  mPotentialFile.Close();
  mExitWaveFile.Close();
  mImageFile.Close();
  mImagePlaneWaveFile.Close();
}

// Derives the calculation fields from the two snapshots, and the order counts. The g-max must be
// in mGMax before the sizes are chosen, and both slice numbers must be set before SetThickness(),
// which rounds thicknesses to slices and derives the slice thickness and slice count from them.
void TSimulation::SetUpGeometry() {
  mZoneAxis = mSpecimen.zoneAxis;
  mAbsorption = mSpecimen.absorption;
  mCrystalTilt = mSpecimen.tilt;
  mWavelength = mMicroscope.wavelength;
  m3DPotential = mSpecimen.threeDPotential;
  mGMax = mSpecimen.gMax;
  ChooseCalculationSize();
  mSlicesPerCell = std::max<std::int16_t>(1, mSpecimen.slicesPerCell);
  // Without a three-dimensional potential or sub-slicing one distinct slice serves the whole
  // depth, even when mSlicesPerCell cuts the cell into several steps of propagation.
  mNumPotentialSlices = (m3DPotential || mSpecimen.subSlicing) ? mSlicesPerCell : std::int16_t(1);
  SetThickness(mSpecimen.thicknessRange);
  SetFocus();
  RebuildStoredReflections();
}

bool TSimulation::ChooseCalculationSize() {
  // The document's specimen chooses (and keeps) the sizes and the g-max it used itself.
  const bool ok = mSpecimen.source ? mSpecimen.source->SetCalculationSize(&mGMax, &mNx, &mNy, &mNz)
                                   : SetCalculationSize(&mGMax, &mNx, &mNy, &mNz, mSpecimen.a, mSpecimen.b, mSpecimen.c);
  // The size choice may have altered mGMax. Keeping the specimen's value equal stops
  // ChangeMicroscope() from taking the difference for a new g-max and clearing the potential.
  if (ok) mSpecimen.gMax = mGMax;
  return ok;
}

// Amplitudes kept for an earlier list do not fit a new one, so the array is dropped even when
// storing stays on. Storing needs both the specimen's switch and at least one reflection.
void TSimulation::RebuildStoredReflections() {
  mStoredReflections.clear();
  mStoredAmplitudes.reset();
  mStoreAmplitudes = mSpecimen.storeAmplitudes && !mSpecimen.storedReflections.empty();
  if (!mStoreAmplitudes) {
    mNumStoredReflections = 0;
    return;
  }
  for (const auto& r : mSpecimen.storedReflections)
    mStoredReflections.emplace_back(float(r[0]), float(r[1]), float(r[2]), 0.0f);
  mNumStoredReflections = static_cast<std::int16_t>(mStoredReflections.size());
}

void TSimulation::Update(const TSimulationSpecimen& specimen, const TSimulationMicroscope& microscope) {
  mSpecimen = specimen;
  mMicroscope = microscope;
  SetUpGeometry();
  // The display limit is program-wide, so only the simulation of a document sets it; a copy
  // without a document leaves it alone.
  if (mDocument != nullptr) ShowExitWavesToGMax(mGMax);
}

void TSimulation::SetThickness(const TVector& range) {
  float start = range.x, end = range.y, step = range.z;
  AscendingSeries(start, end, step);
  const double c = mSpecimen.c;
  if (mNumPotentialSlices > 1 && !gHaveWarnedAboutIncompleteCell && c > 0) {
    const double u = c / mNumPotentialSlices;
    bool incomplete = false;
    // Rounds a thickness to the nearest whole number of slices, at least one. With c = 4 Å and 4
    // slices, u is 1 Å and 10.3 becomes 10; because 10 is no multiple of 4, it ends inside a
    // repeat and is marked incomplete. The value is rounded to slices, not to whole repeats.
    const auto whole = [&](float value) {
      long k = numeric::near(static_cast<float>(value / u));
      if (k < 1) k = 1;
      if (k % mNumPotentialSlices != 0) incomplete = true;
      return static_cast<float>(k * u);
    };
    start = whole(start);
    if (step != 0) {
      step = whole(step);
      end = whole(end);
      // Rounding can bring both ends together: with slices of 1 Å, 10.2 and 10.4 both become 10.
      // The series is then a single thickness, which is written as a step of 0.
      if (end <= start) {
        end = start;
        step = 0;
      }
    }
    if (incomplete) {
      gHaveWarnedAboutIncompleteCell = true;
      PutMessage("One of the output thicknesses fall on an incomplete unit cell");
    }
    // Moves the end onto the nearest member of the series, which may lie beyond the end asked for:
    // 4 to 12 by 3 is 2.67 steps, rounded to 3, so the end becomes 13.
    if (step > 0) end = start + static_cast<float>(numeric::near((end - start) / step)) * step;
    mSpecimen.thicknessRange = TVector(start, end, step, 0);
    // The source specimen gets the rounded series as well, so that it and the simulation hold the
    // same values.
    if (mSpecimen.source) mSpecimen.source->mThickness = mSpecimen.thicknessRange;
    gHaveWarnedAboutIncompleteCell = true;
  }
  TakeThicknessSeries(start, end, step);
}

// SetNumSlices() reads the series, its count and the slice thickness, so it must come last.
void TSimulation::TakeThicknessSeries(float start, float end, float step) {
  mThicknessStart = start;
  mThicknessEnd = end;
  mThicknessStep = step;
  mNumThickness = SeriesCount(start, end, step);
  SetSliceThickness();
  SetNumSlices();
}

void TSimulation::SetSliceThickness() {
  mSliceThickness = static_cast<float>(mSpecimen.c / std::max<std::int16_t>(1, mSlicesPerCell));
}

void TSimulation::SetNumSlices() {
  long n = mSliceThickness > 0 ? numeric::near(mThicknessEnd / mSliceThickness) : 0;
  // The last thickness of the series decides the depth; every series thickness needs a slice.
  if (mNumThickness > 0) n = std::max<long>(n, OutputSliceOfThickness(mNumThickness - 1));
  if (n < 1) n = 1;
  const int perCell = mSpecimen.slicesPerCell;
  // An incomplete last repeat is only reported here and the count stays: with 4 slices per cell,
  // 10 slices leave a remainder of 2 and remain 10. The flag is shared with SetThickness(), so
  // what was reported there is not reported again.
  if ((m3DPotential || mSpecimen.subSlicing) && perCell > 1 && n % perCell != 0 && !gHaveWarnedAboutIncompleteCell) {
    gHaveWarnedAboutIncompleteCell = true;
    char text[160];
    platform::FormatInto(text, sizeof text,
                         "Output thicknesses fall on an incomplete unit cell. Repeat in Z-Direction = %.2f",
                         mSpecimen.c);
    PutMessage(text);
  }
  mNumSlices = static_cast<std::int16_t>(std::min<long>(n, 32767));
}

// Unlike thicknesses, a defocus series may descend; only the sign of its step is made to follow
// the direction. From -400 to -1000 with step 100 the step becomes -100 and the count 7.
void TSimulation::SetFocus() {
  float start = mMicroscope.focusStart, end = mMicroscope.focusEnd, step = mMicroscope.focusStep;
  if (start > end && step > 0) step = -step;
  if (end > start && step < 0) step = -step;
  mFocusStart = start;
  mFocusEnd = end;
  mFocusStep = step;
  mNumFocus = SeriesCount(start, end, step);
}

// Tells whether the depth t is an output thickness, within half a slice. With a step this is not a
// plain query: it records the thickness it accepts, so asking again for the same depth gives
// false.
bool TSimulation::OutputThisThickness(float t) {
  if (mThicknessStep == 0) return std::abs(t - mThicknessEnd) < mSliceThickness / 2;
  if (!(mThicknessStep > 0)) return false;
  for (int i = 0; i < mNumThickness; ++i) {
    const float l = mThicknessStart + static_cast<float>(i) * mThicknessStep;
    if (std::abs(t - l) <= mSliceThickness / 2) {
      // A thickness midway between two slices matches both of them. With slices of 2 Å and an
      // output at 21 Å, depth 20 is accepted and depth 22 is refused here, so the wave is not put
      // out twice.
      if (l == mLastOutputThickness) return false;
      mLastOutputThickness = l;
      return true;
    }
  }
  return false;
}

int TSimulation::OutputSliceOfThickness(int i) const {
  const float t = mThicknessStep != 0 ? mThicknessStart + static_cast<float>(i) * mThicknessStep : mThicknessEnd;
  long n = mSliceThickness > 0 ? numeric::near(t / mSliceThickness) : 1;
  // A thickness of less than half a slice still gets slice 1. With slices of 2 Å, 21.4 Å is 10.7
  // slices and gives slice 11.
  return static_cast<int>(std::clamp<long>(n, 1, 32767));
}

void TSimulation::ChangeThickness(const TVector& range) {
  // The slice potentials do not depend on the depth, so only the results from the exit waves
  // onwards become stale.
  mCalculationState = calcstate::Cleared(mCalculationState, calcstate::kExitWaves);
  // Taken as given, but the series must still walk upwards; its count follows it.
  float start = range.x, end = range.y, step = range.z;
  AscendingSeries(start, end, step);
  // Goes past SetThickness(), so nothing is rounded to slices and mSpecimen.thicknessRange keeps
  // its old values; the next SetUpGeometry() returns to that range.
  TakeThicknessSeries(start, end, step);
}

void TSimulation::ChangeFocus(const TVector& range) {
  mCalculationState = calcstate::Cleared(mCalculationState, calcstate::kImages);
  mMicroscope.focusStart = range.x;
  mMicroscope.focusEnd = range.y;
  mMicroscope.focusStep = range.z;
  SetFocus();
  // SetFocus() may have turned the sign of the step. Writing it back keeps the microscope in
  // agreement with the series.
  mMicroscope.focusStep = mFocusStep;
}

void TSimulation::ChangeMicroscope(const TSimulationMicroscope& microscope) {
  // Compared before the fields below are overwritten. A new wavelength or tilt changes the wave
  // inside the specimen; other lens values act only after it, so the exit waves can stay and just
  // the images are cleared.
  const bool newWave = microscope.wavelength != mWavelength || mSpecimen.tilt != mCrystalTilt;
  mCalculationState = calcstate::Cleared(mCalculationState, newWave ? calcstate::kExitWaves : calcstate::kImages);
  mMicroscope = microscope;
  mAbsorption = mSpecimen.absorption;
  mCrystalTilt = mSpecimen.tilt;
  mWavelength = microscope.wavelength;
  // Another g-max can change the array sizes, so even the slice potentials no longer fit and have
  // to be computed again.
  if (mSpecimen.gMax != mGMax) {
    mGMax = mSpecimen.gMax;
    ChooseCalculationSize();
    mCalculationState = calcstate::Cleared(mCalculationState, calcstate::kPotential);
  }
}

// mCrystalTilt holds the Laue-circle centre in x and y, the angle in radians in z and the
// direction in degrees in w; 25 mrad is stored as z = 0.025. Only this field changes, so
// SetUpGeometry() and ChangeMicroscope() put the specimen's own tilt back.
void TSimulation::SetCrystalTiltAngle(float mrad) {
  const double theta = mrad * 0.001;
  const auto [x, y] = LaueCentreOfTilt(mSpecimen.Metric(), mMicroscope.wavelength, {double(mrad), mCrystalTilt.w});
  mCrystalTilt = TVector(float(x), float(y), float(theta), mCrystalTilt.w);
}

void TSimulation::SetCrystalTiltDirection(float degrees) {
  const auto [x, y] =
      LaueCentreOfTilt(mSpecimen.Metric(), mMicroscope.wavelength, {mCrystalTilt.z * 1000.0, double(degrees)});
  mCrystalTilt = TVector(float(x), float(y), mCrystalTilt.z, degrees);
}

// Calculated from the Laue-circle centre, not read from z, so the answer also holds for a tilt of
// which only x and y were set. GetCrystalTiltDirection() does the same.
float TSimulation::GetCrystalTiltAngle() const {
  return float(TiltOfLaueCentre(mSpecimen.Metric(), mMicroscope.wavelength, mCrystalTilt.x, mCrystalTilt.y).mrad);
}

float TSimulation::GetCrystalTiltDirection() const {
  return float(TiltOfLaueCentre(mSpecimen.Metric(), mMicroscope.wavelength, mCrystalTilt.x, mCrystalTilt.y).degrees);
}

float TSimulation::GetImageThickness(short n) const {
  const int foci = std::max<int>(1, mNumFocus);
  // Integer division gives the thickness index: with 3 foci, image 7 has thickness index 2 and, in
  // GetImageFocus(), focus index 7 % 3 = 1.
  return static_cast<float>(n / foci) * mThicknessStep + mThicknessStart;
}

float TSimulation::GetImageFocus(short n) const {
  const int foci = std::max<int>(1, mNumFocus);
  return static_cast<float>(n % foci) * mFocusStep + mFocusStart;
}

namespace {

float SnapCellAngle(double radians) {
  const float degrees = static_cast<float>(radians * 180.0 / std::numbers::pi);
  // The conversion from radians leaves rounding errors, so angles this close to 90° or 120° are
  // returned exactly: 89.9995 becomes 90.
  if (std::abs(degrees - 90.0f) < 0.001f) return 90.0f;
  if (std::abs(degrees - 120.0f) < 0.001f) return 120.0f;
  return degrees;
}

}  // namespace

float TSimulation::GetAlpha() const { return SnapCellAngle(mSpecimen.alpha); }
float TSimulation::GetBeta() const { return SnapCellAngle(mSpecimen.beta); }

namespace {

// Recomputes the two-dimensional reciprocal cell from a, b and γ.
void RecomputeReciprocalCell(TSimulationSpecimen& s) {
  // The sine cannot be zero for a gamma set through SetLatticeParameter(), which refuses 0° and
  // 180°. For a = 4 Å and γ = 120°, a* is 1 / (4 · 0.866) = 0.289 1/Å and cos γ* is 0.5. The copy
  // in potentialCell must change along with these fields.
  const double sg = std::sin(s.gamma);
  s.aStar = 1.0 / (s.a * sg);
  s.bStar = 1.0 / (s.b * sg);
  s.cosGammaStar = -std::cos(s.gamma);
  s.potentialCell.aStar = s.aStar;
  s.potentialCell.bStar = s.bStar;
  s.potentialCell.cosGamma = std::cos(s.gamma);
  s.potentialCell.sinGamma = sg;
  s.potentialCell.volume = s.a * s.b * s.c * sg;
}

// In the order of the `which` index of SetLatticeParameter(): 0 to 2 are edges, 3 to 5 angles.
const char* const kLatticeParameterNames[] = {"a", "b", "c", "alpha", "beta", "gamma"};

}  // namespace

// With a document the microscope is taken again too; with only a source specimen the simulation
// keeps its own microscope.
void TSimulation::RefreshFromSourceSpecimen() {
  if (mDocument) {
    Update();
  } else if (mSpecimen.source) {
    Update(SimulationSpecimenOf(*mSpecimen.source), mMicroscope);
  }
}

bool TSimulation::SetLatticeParameter(int which, float value) {
  const bool edge = which < 3;
  // The tests are negated so that a NaN, which fails every comparison, is refused as well. An
  // infinite angle already fails the upper bound, so only edges need isfinite().
  if (edge ? !(value > 0 && std::isfinite(value)) : !(value > 0 && value < 180)) {
    char text[160];
    platform::FormatInto(text, sizeof text,
                         edge ? "The lattice parameter %s must be a positive length in \u00C5, not %g"
                              : "The lattice parameter %s must lie between 0\u00B0 and 180\u00B0, not %g\u00B0",
                         kLatticeParameterNames[which], double(value));
    PutMessage(text);
    return false;
  }
  TCrystal* crystal = mSpecimen.source ? mSpecimen.source->mParentCrystal : nullptr;
  if (!crystal) {
    // No crystal behind this simulation: the specimen cell itself changes.
    const double rad = double(value) * std::numbers::pi / 180.0;
    switch (which) {
      case 0: mSpecimen.a = value; break;
      case 1: mSpecimen.b = value; break;
      case 2: mSpecimen.c = value; break;
      case 3: mSpecimen.alpha = rad; break;
      case 4: mSpecimen.beta = rad; break;
      default: mSpecimen.gamma = rad; break;
    }
    RecomputeReciprocalCell(mSpecimen);
    SetUpGeometry();
    mCalculationState = calcstate::kSetUp;
    return true;
  }
  const int group = crystal->mSpaceGroup;
  // The number of the space group tells which edges are tied: above 194 (cubic) all three, above
  // 74 a and b. The trigonal groups 143 to 167 also have three equal edges when described on
  // rhombohedral axes. In group 225 a new a therefore sets b and c; in group 194 it sets b alone.
  const bool cubic = group > 194;
  const bool rhombohedral = group >= 143 && group <= 167 && crystal->mHexagonalAxes == 0;
  switch (which) {
    case 0:
    case 1:
      (which == 0 ? crystal->mA : crystal->mB) = value;
      if (group > 74) crystal->mA = crystal->mB = value;
      if (cubic || rhombohedral) crystal->mC = value;
      break;
    case 2:
      crystal->mC = value;
      if (cubic || rhombohedral) crystal->mA = crystal->mB = value;
      break;
    default: {
      const float rad = static_cast<float>(double(value) * std::numbers::pi / 180.0);
      (which == 3 ? crystal->mAlpha : which == 4 ? crystal->mBeta : crystal->mGamma) = rad;
      break;
    }
  }
  crystal->mModified = 1;
  // The change travels in this order: the crystal, the specimen cut from it, then the snapshot of
  // this simulation. The state word is reset separately because Update() leaves it alone.
  crystal->Update();
  mSpecimen.source->UpdateLatticeParameters(crystal);
  RefreshFromSourceSpecimen();
  mCalculationState = calcstate::kSetUp;
  return true;
}

bool TSimulation::SetLatticeParameterA(float v) { return SetLatticeParameter(0, v); }
bool TSimulation::SetLatticeParameterB(float v) { return SetLatticeParameter(1, v); }
bool TSimulation::SetLatticeParameterC(float v) { return SetLatticeParameter(2, v); }
bool TSimulation::SetLatticeParameterAlpha(float v) { return SetLatticeParameter(3, v); }
bool TSimulation::SetLatticeParameterBeta(float v) { return SetLatticeParameter(4, v); }
bool TSimulation::SetLatticeParameterGamma(float v) { return SetLatticeParameter(5, v); }

namespace {

const TCrystal* ParentCrystalOf(const TSimulationSpecimen& s) {
  return s.source ? s.source->mParentCrystal : nullptr;
}

// The pointer to member chooses the angle, which the crystal stores in radians; without a crystal
// the result is 0.
float CrystalAngleDegrees(const TCrystal* c, float TCrystal::*angle) {
  return c ? static_cast<float>(double(c->*angle) * 180.0 / std::numbers::pi) : 0.0f;
}

}  // namespace

float TSimulation::GetLatticeParameterA() const { const TCrystal* c = ParentCrystalOf(mSpecimen); return c ? c->mA : 0; }
float TSimulation::GetLatticeParameterB() const { const TCrystal* c = ParentCrystalOf(mSpecimen); return c ? c->mB : 0; }
float TSimulation::GetLatticeParameterC() const { const TCrystal* c = ParentCrystalOf(mSpecimen); return c ? c->mC : 0; }
float TSimulation::GetLatticeParameterAlpha() const { return CrystalAngleDegrees(ParentCrystalOf(mSpecimen), &TCrystal::mAlpha); }
float TSimulation::GetLatticeParameterBeta() const { return CrystalAngleDegrees(ParentCrystalOf(mSpecimen), &TCrystal::mBeta); }
float TSimulation::GetLatticeParameterGamma() const { return CrystalAngleDegrees(ParentCrystalOf(mSpecimen), &TCrystal::mGamma); }

void TSimulation::SetZoneAxis(const TVector& uvw) {
  TSpecimen* specimen = mSpecimen.source;
  if (!specimen) return;
  if (specimen->mParentCrystal) specimen->mParentCrystal->Update();
  specimen->SetZoneAxis(uvw);
  const TSimulationMicroscope microscope = mMicroscope;
  // Update() sets the defocus series again from the microscope, so the present one is saved here
  // and put back afterwards with its count.
  const float focusStart = mFocusStart, focusEnd = mFocusEnd, focusStep = mFocusStep;
  const std::int16_t foci = mNumFocus;
  Update(SimulationSpecimenOf(*specimen), microscope);
  mFocusStart = focusStart, mFocusEnd = focusEnd, mFocusStep = focusStep, mNumFocus = foci;
}

void TSimulation::ChangeZoneAxis(const TVector& uvw) {
  // The zone is only noted here; the specimen is not turned and mZoneAxis stays. The sizes are
  // chosen afresh from the specimen's g-max.
  mCurrentZoneAxis = uvw;
  mCalculationState = calcstate::Cleared(mCalculationState, calcstate::kExitWaves);
  mGMax = mSpecimen.gMax;
  ChooseCalculationSize();
}
