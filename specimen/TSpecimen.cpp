/*
 * Turns a parent crystal and a zone axis into a specimen cell with its own atom list, and keeps
 * what is derived from that cell in step. BuildCell searches for the cell, TakeCell stores it and
 * SortAtoms orders its atoms. Sorting empties the atom sites, so callers run CreateAtomSites after
 * BuildCell. The constructors, Update and SetZoneAxis wrap this chain with more or less of the
 * type list, scattering factors and view. The reflections of a zone go into global arrays shared
 * by all specimens.
 */
#include "specimen/TSpecimen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>

#include "app/TObjectWindow.h"
#include "app/UserMessages.h"
#include "crystal/SortAtoms.h"
#include "specimen/CalculationSize.h"
#include "crystal/CrystalUserHooks.h"
#include "crystal/ElementData.h"
#include "specimen/ProjectedPotential.h"
#include "specimen/SpecimenUserHooks.h"
#include "crystal/TCrystalInfo.h"
#include "specimen/TQuorvalisDataRec.h"
#include "numeric/Rounding.h"

// The two arrays run in parallel, and only their first gNumGVectors entries are valid. There is
// one set for the whole program, so the specimen that stored last owns the contents.
TVector gHKL[kMaxZoneReflections];
float gVectorsSquared[kMaxZoneReflections];
long gNumGVectors = 0;

namespace {

// The three placeholders take long values, so whoever formats this text must pass longs.
constexpr const char* kUpdateCellMessage = "Failed to find a suitable unit cell for the specified zoneaxis [%ld,%ld,%ld]!";
// Side of the square view used when there is no window to take the bounds from.
constexpr std::int16_t kWindowlessSpecimenView = 512;

TIndexVector SpecimenZoneIndices(const TVector& v) { return {v.x, v.y, v.z}; }

// Keeps the list where the contrast-transfer window finds it.
void StoreZoneReflections(const TIndexVector& zone, const TParentLattice& parent) {
  auto list = SetPerpendicularReflections(zone, parent);
  // Sorting comes before the cut at kMaxZoneReflections, so a list that is too long loses the tail
  // of the sorted order and not arbitrary entries.
  SortPerpendicularReflections(list);
  gNumGVectors = static_cast<long>(std::min<std::size_t>(list.size(), kMaxZoneReflections));
  for (long i = 0; i < gNumGVectors; ++i) {
    const auto& r = list[static_cast<std::size_t>(i)];
    gHKL[i] = TVector(static_cast<float>(r.hkl[0]), static_cast<float>(r.hkl[1]), static_cast<float>(r.hkl[2]), 0);
    gVectorsSquared[i] = r.lengthSquared;
  }
}

// Inverse of the upper-left 3x3 (rest of the identity); false when singular.
bool InvertCellTransform(const TMatrix& m, TMatrix& out) {
  const auto& a = m.m;
  // Expanded along the first row, in double, so that differences of nearly equal float products
  // keep their digits.
  const double det = double(a[0][0]) * (double(a[1][1]) * a[2][2] - double(a[1][2]) * a[2][1]) -
                     double(a[0][1]) * (double(a[1][0]) * a[2][2] - double(a[1][2]) * a[2][0]) +
                     double(a[0][2]) * (double(a[1][0]) * a[2][1] - double(a[1][1]) * a[2][0]);
  // On failure out is left as the caller passed it.
  if (std::abs(det) < 1e-12) return false;
  out = TMatrix(1.0f);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // The cyclic indices carry the cofactor signs with them, and taking rows from j and columns
      // from i gives the transpose an inverse needs. For i = 0, j = 1 the term is a[2][1]*a[0][2]
      // - a[2][2]*a[0][1], which already has its minus sign.
      const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
      out.m[i][j] = static_cast<float>((double(a[i1][j1]) * a[i2][j2] - double(a[i1][j2]) * a[i2][j1]) / det);
    }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction

void TSpecimen::TakeParent(TCrystal* parent) {
  mParentCrystal = parent;
  // mZoneAxis is the viewing direction and starts along c; the zone that the cell is built for is
  // mSpecimenZoneAxis.
  mZoneAxis = TVector(0, 0, 1, 0);
  mWindow = parent->GetWindow();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) mMonoLayerBounds.m[i][j] = 0.5f;
  // These sizes and the bounds above are starting values; the record constructor overwrites both.
  mBoundsSize = {parent->mA, parent->mB, parent->mC};
}

TSpecimen::TSpecimen(TCrystal* parent, const TQuorvalisDataRec& record) {
  TakeParent(parent);
  mTitle = parent->mTitle;
  mThickness = TVector(record.mThicknessStart, record.mThicknessEnd, record.mThicknessStep, 0);
  // The cell search works with the three-index zone, while the zone as written, possibly with four
  // indices, is kept beside it.
  mSpecimenZoneAxis = record.mZoneAxis3;
  mGivenZoneAxis = record.mZoneAxis;
  mFourIndexZone = record.mStructure.hexagonalAxes != 0;
  mBeamTilt = TVector(record.mLaueCenterH, record.mLaueCenterK, 0, 0);
  mAbsorptionType = record.mAbsorptionType;
  mAbsorptionPercent = record.mAbsorptionPercent;
  mAbsorptionParameters = record.mAbsorptionParameters;
  mInelasticAbsorption = record.mInelasticAbsorption != 0;
  // The slice settings must be in place before BuildCell, which passes them to the cell search.
  mSlicesPerCell = record.mSlicesPerCell;
  mThreeDCalculation = record.mSliceMethod != 0;
  mSubSlicing = record.mSubSlicing;
  mNonUniformSlices = record.mNonUniformSlices;
  mGMax = record.mGMax;
  mMonoLayer = record.mMonoLayer != 0;
  mMonoLayerBounds = record.mMonoLayerBounds;
  mCustomBoundsSize = record.mCustomBoundsSize != 0;
  mBoundsSize = record.mBoundsSize;
  mShowUnitCell = 1;
  mShowOrigin = 0;
  // A mono layer is built on the ordinary specimen cell; its flag and bounds are kept. It keeps
  // no stored reflections.
  mStoredAmplitudes = record.mStoredAmplitudes != 0 && !mMonoLayer;
  if (mStoredAmplitudes) {
    // The three lists are cut to the shortest one, so that each h has its k and l.
    const std::size_t n = std::min({record.mStoredH.size(), record.mStoredK.size(), record.mStoredL.size()});
    mStoredH.assign(record.mStoredH.begin(), record.mStoredH.begin() + static_cast<long>(n));
    mStoredK.assign(record.mStoredK.begin(), record.mStoredK.begin() + static_cast<long>(n));
    mStoredL.assign(record.mStoredL.begin(), record.mStoredL.begin() + static_cast<long>(n));
  }
  CopyTypesFromParent();
  BuildCell(CellBuild::kConstruct);
  // Runs after BuildCell because a failed search sets the zone back to [0,0,1]; the list then
  // belongs to the zone really in use. The info text below is made after the build for the same
  // reason.
  StoreZoneReflections(SpecimenZoneIndices(mSpecimenZoneAxis), ParentLatticeOf(*mParentCrystal));
  RefreshAtomTypeList(false);
  CreateAtomSites();
  if (mAtomTypes && mWindow != nullptr) UpdateAtomWindow(*this, mAtomTypes.get());
  LoadScatteringFactors();
  BuildView();
  mTitle[0] = '\0';
  char text[96];
  std::snprintf(text, sizeof text, "Specimen (Simulation) Cell [%d,%d,%d]", static_cast<int>(mSpecimenZoneAxis.x),
                static_cast<int>(mSpecimenZoneAxis.y), static_cast<int>(mSpecimenZoneAxis.z));
  SetInfo(std::make_unique<TCrystalInfo>(text));
  mUnitCellViewMode = 2;
  mZoneAxis = TVector(0, 0, 1, 0);
  if (mMonoLayer) DefineMonoLayer();
}

// Builds the cell with two slices per cell and the three-dimensional calculation on, then returns
// both settings to 1 and off. No view is made, so a caller that wants to draw the cell has to set
// one up.
TSpecimen::TSpecimen(TCrystal* parent, const TVector& zone) {
  TakeParent(parent);
  mSpecimenZoneAxis = zone;
  mSlicesPerCell = 2;
  mThreeDCalculation = true;
  mShowUnitCell = 0;
  mShowOrigin = 0;
  CopyTypesFromParent();
  BuildCell(CellBuild::kConstruct);
  StoreZoneReflections(SpecimenZoneIndices(mSpecimenZoneAxis), ParentLatticeOf(*mParentCrystal));
  // The zone is reset only after the cell and the reflections have been made from the one passed
  // in.
  mSpecimenZoneAxis.x = 0, mSpecimenZoneAxis.y = 0, mSpecimenZoneAxis.z = 1;
  mSlicesPerCell = 1;
  mThreeDCalculation = false;
  RefreshAtomTypeList(false);
  CreateAtomSites();
  if (mAtomTypes && mWindow != nullptr) UpdateAtomWindow(*this, mAtomTypes.get());
  LoadScatteringFactors();
}

TSpecimen::TSpecimen(const TSpecimen* source) : TCrystal(source) {
  const TSpecimen& s = *source;
  mParentCrystal = s.mParentCrystal;
  // The copy belongs to no window, so RefreshAtomTypeList and the loading of factors below run
  // without one being updated.
  mWindow = nullptr;
  mSpecimenZoneAxis = s.mSpecimenZoneAxis;
  mGivenZoneAxis = s.mGivenZoneAxis;
  mFourIndexZone = s.mFourIndexZone;
  mThickness = s.mThickness;
  mBeamTilt = s.mBeamTilt;
  mMonoLayer = s.mMonoLayer;
  mReciprocalTransform = s.mReciprocalTransform;
  mAtomTransform = s.mAtomTransform;
  mCellTransform = s.mCellTransform;
  mUnitCellViewMode = s.mUnitCellViewMode;
  mAbsorptionType = s.mAbsorptionType;
  mAbsorptionPercent = s.mAbsorptionPercent;
  mAbsorptionParameters = s.mAbsorptionParameters;
  mInelasticAbsorption = s.mInelasticAbsorption;
  mGMax = s.mGMax;
  mCellAtomCount = s.mCellAtomCount;
  mNumAtoms = s.mNumAtoms;
  mNumCellAtoms = s.mNumCellAtoms;
  mSlicesPerCell = s.mSlicesPerCell;
  mTolerance = s.mTolerance;
  mSubSlicing = s.mSubSlicing;
  mNonUniformSlices = s.mNonUniformSlices;
  mCellVectorA = s.mCellVectorA, mCellVectorB = s.mCellVectorB, mCellVectorC = s.mCellVectorC;
  mMonoLayerBounds = s.mMonoLayerBounds;
  // Not carried by the copy in the original order of things; the source's values are the only
  // sensible ones to start from.
  mCustomBoundsSize = s.mCustomBoundsSize;
  mBoundsSize = s.mBoundsSize;
  mCurrentSlice = s.mCurrentSlice;
  mCalcSizeX = s.mCalcSizeX, mCalcSizeY = s.mCalcSizeY, mCalcSizeZ = s.mCalcSizeZ;
  mStructureFactors = s.mStructureFactors;
  // Only the two choices of table are taken over; the fits themselves are loaded again by the last
  // call, which needs the types copied first.
  mFits.useElectronFits = s.mFits.useElectronFits;
  mFits.useFiveParameterTable = s.mFits.useFiveParameterTable;
  mThreeDCalculation = false;
  mNumTypes = s.mNumTypes;
  mTypeZ = s.mTypeZ;
  mTypeSymbols = s.mTypeSymbols;
  CreateAtomSites();
  // Here a new entry starts where the type number changes, so two types of the same element stay
  // apart; the other callers go by element.
  RefreshAtomTypeList(true);
  LoadScatteringFactors();
}

TSpecimen::~TSpecimen() {
  // A sequence left running still owns the specimen's own atoms.
  RestoreFromSequence();
}

// The caller owns the result. With no parent, Update and SetZoneAxis return at once, so the copy
// keeps the cell it was made with.
TSpecimen* TSpecimen::Copy() const {
  auto* copy = new TSpecimen(this);
  copy->mParentCrystal = nullptr;
  return copy;
}

// Atoms taken from the parent keep their type numbers, so the specimen needs the parent's type
// tables in the same order.
void TSpecimen::CopyTypesFromParent() {
  mNumTypes = mParentCrystal->mNumTypes;
  mTypeZ = mParentCrystal->mTypeZ;
  mTypeSymbols = mParentCrystal->mTypeSymbols;
}

// ---------------------------------------------------------------------------------------------
// The cell build

bool TSpecimen::BuildCell(CellBuild kind) {
  const TParentLattice parent = ParentLatticeOf(*mParentCrystal);
  const TIndexVector zone = SpecimenZoneIndices(mSpecimenZoneAxis);
  const bool parentCell = IsParentCellZone(parent, zone);
  // Along such a zone the present cell is kept and counts as success.
  if (kind == CellBuild::kFull3D && parentCell) return true;
  const std::vector<TCellAtom> parentAtoms = ParentAtomsOf(*mParentCrystal);
  TSpecimenCellOptions options;
  options.slicesPerCell = mSlicesPerCell;
  options.threeDCalculation = mThreeDCalculation;
  options.subSlicing = mSubSlicing != 0;
  options.tolerance = mTolerance;
  const char* message = kind == CellBuild::kConstruct ? kProjectedCellMessage
                        : kind == CellBuild::kFull3D  ? nullptr
                                                      : kUpdateCellMessage;
  TSpecimenCell cell;
  const bool found = BuildSpecimenCell(parent, parentAtoms, zone, options, cell, message);
  // A failed search does not end the build: the zones fall back to [0,0,1], TakeCell still takes
  // what the search left in cell, and the result tells the caller.
  if (!found) {
    mZoneAxis = TVector(0, 0, 1, 0);
    mSpecimenZoneAxis = TVector(0, 0, 1, 0);
    mGivenZoneAxis = TVector(0, 0, 1, 0);
  }
  // With new lattice parameters along [001] only the cell changes; atoms and transforms stay.
  const bool latticeOnly = kind == CellBuild::kLatticeOnly && (parentCell || !found);
  TakeCell(cell, !latticeOnly);
  // When only the lattice changed, the atoms are already in order and are left alone.
  if (!latticeOnly) SortAtoms();
  return found;
}

// Works in two stages: lengths, angles and reciprocal lengths are taken on every call, the
// transforms and atoms only when atoms is true. The search gives angles in degrees; the crystal
// keeps radians.
void TSpecimen::TakeCell(const TSpecimenCell& cell, bool atoms) {
  mA = static_cast<float>(cell.a);
  mB = static_cast<float>(cell.b);
  mC = static_cast<float>(cell.c);
  mAlpha = DegreeToRad(static_cast<float>(cell.alpha));
  mBeta = DegreeToRad(static_cast<float>(cell.beta));
  mGamma = DegreeToRad(static_cast<float>(cell.gamma));
  // The viewing direction is carried across the parameter update, so that a new cell does not turn
  // the view.
  const TVector keptView = mZoneAxis;
  UpdateUnitCellParameters();
  mZoneAxis = keptView;
  // The reciprocal lengths of the search: the projected cell's a* and b* are those of the
  // reflections it was found from.
  mRecipA = static_cast<float>(cell.aStar);
  mRecipB = static_cast<float>(cell.bStar);
  mRecipC = static_cast<float>(cell.cStar);
  // Needs the new lengths and the sines and cosines of the angles, so it follows the parameter
  // update.
  SetCartesianAxes();
  if (!atoms) return;

  mReciprocalTransform = TMatrix(1.0f);
  mCellTransform = TMatrix(1.0f);
  for (int i = 0; i < 3; ++i) {
    // Columns g1, g2, t; rows a', b', c'.
    mReciprocalTransform.m[i][0] = static_cast<float>(cell.recipA[i]);
    mReciprocalTransform.m[i][1] = static_cast<float>(cell.recipB[i]);
    mReciprocalTransform.m[i][2] = static_cast<float>(cell.recipC[i]);
    mCellTransform.m[0][i] = static_cast<float>(cell.cellA[i]);
    mCellTransform.m[1][i] = static_cast<float>(cell.cellB[i]);
    mCellTransform.m[2][i] = static_cast<float>(cell.cellC[i]);
  }
  TMatrix inverse;
  // Cell vectors and coordinates transform oppositely, hence the inverse transpose. Doubling a
  // gives a cell transform with 2, 1, 1 on its diagonal and an atom transform with 0.5, 1, 1: an
  // atom at x = 0.5 in the parent lies at 0.25 in the new cell. A singular transform leaves
  // mAtomTransform as it was.
  if (InvertCellTransform(mCellTransform, inverse)) TransposeMatrix(inverse, mAtomTransform);
  // No negative zeros in what the print file shows.
  for (TMatrix* m : {&mReciprocalTransform, &mCellTransform, &mAtomTransform})
    for (auto& row : m->m)
      for (float& v : row) v += 0.0f;

  const auto& parentAtoms = mParentCrystal->mGeneratedAtoms;
  mGeneratedAtoms.clear();
  mGeneratedAtoms.reserve(cell.atoms.size());
  for (const TCellAtom& a : cell.atoms) {
    TAtom atom;
    // A parent index in range brings the whole parent atom along, type and thermal factor
    // included, and just the position is replaced below. Any other index leaves the element as the
    // one thing to set.
    if (a.parentIndex >= 0 && static_cast<std::size_t>(a.parentIndex) < parentAtoms.size())
      atom = parentAtoms[static_cast<std::size_t>(a.parentIndex)];
    else
      atom.SetElement(a.atomicNumber);
    atom.x = static_cast<float>(a.x);
    atom.y = static_cast<float>(a.y);
    atom.z = static_cast<float>(a.z);
    mGeneratedAtoms.push_back(atom);
  }
  // The counts have to agree with the list: CellAtoms, SortAtoms and SaveAtoms work on the smaller
  // of mNumAtoms and the list's size.
  mCellAtomCount = static_cast<long>(mGeneratedAtoms.size());
  mNumAtoms = mNumCellAtoms = static_cast<std::int32_t>(mCellAtomCount);
  mGeneratedCapacity = mNumAtoms;
  // The specimen cell is its own P1 structure.
  mBasisAtoms = mGeneratedAtoms;
  mNumBasisAtoms = mNumAtoms;
  mNumSymops = 1;
  mCentrosymmetric = 0;
  mAtomSites.clear();
}

// Puts c along z and a in the x-z plane; b then follows from its angles with both. With alpha and
// beta 90 degrees, gamma 120 degrees and b = 4 Å, b becomes (-2, 3.464, 0). The sine of beta must
// not be 0.
void TSpecimen::SetCartesianAxes() {
  mCellVectorC = TVector(0, 0, mC, 0);
  mCellVectorA = TVector(mA * mSinBeta, 0, mA * mCosBeta, 0);
  const double x = mB * (double(mCosGamma) - double(mCosAlpha) * mCosBeta) / mSinBeta;
  // Rounding can push the difference slightly below zero for a flat cell; the clamp keeps the
  // square root from giving NaN.
  const double y = mB * std::sqrt(std::max(0.0, double(mSinAlpha) * mSinAlpha - x * x / (double(mB) * mB)));
  mCellVectorB = TVector(static_cast<float>(x), static_cast<float>(y), mB * mCosAlpha, 0);
}

void TSpecimen::SortAtoms() {
  // A negative count is raised to 0 before the conversion, since as an unsigned number it would be
  // huge and the whole list would be sorted.
  const long n = static_cast<long>(std::min<std::size_t>(mGeneratedAtoms.size(), std::size_t(std::max(mNumAtoms, 0))));
  ::SortAtoms(mGeneratedAtoms.data(), n);
  // The basis list repeats the generated atoms and has to keep the same order.
  mBasisAtoms = mGeneratedAtoms;
  // The sites name atoms by their place in the list: they are built again when next needed.
  mAtomSites.clear();
}

// Makes one entry for each run of like neighbours, so it relies on SortAtoms having brought like
// atoms together. Cu, Cu, O gives two entries, whereas Cu, O, Cu would give three.
void TSpecimen::RefreshAtomTypeList(bool byTypeIndex) {
  auto list = std::make_unique<TAtomList>();
  const std::size_t n = mGeneratedAtoms.size();
  for (std::size_t i = 0; i < n; ++i) {
    const TAtom& a = mGeneratedAtoms[i];
    const bool starts = i == 0 || (byTypeIndex ? a.type != mGeneratedAtoms[i - 1].type
                                               : a.atomicNumber != mGeneratedAtoms[i - 1].atomicNumber);
    if (!starts) continue;
    TAtom entry = a;
    // When no style is set for the atom, the element tables supply one. They start with element 1
    // at index 0, so the range is tested before 1 is subtracted.
    if (!SetAtomColorAndRadius(&entry) && entry.atomicNumber >= 1 && entry.atomicNumber <= kNumElements) {
      entry.radius = gCovRad[entry.atomicNumber - 1];
      entry.color = gColors[entry.atomicNumber - 1];
    }
    list->atoms.push_back(entry);
  }
  // The window's list is withdrawn while the old object still exists; the move on the next line
  // destroys it.
  if (mAtomTypes) RemoveAtomWindowList(mAtomTypes.get());
  mAtomTypes = std::move(list);
}

void TSpecimen::BuildView() {
  if (mWindow != nullptr) {
    mViewRect = mWindow->PortBounds();
  } else {
    mViewRect = platform::MakeRect(0, 0, kWindowlessSpecimenView, kWindowlessSpecimenView);
  }
  // The sizes are 16-bit: a width of 40000 is held at 32767, and a rectangle with its edges
  // reversed gives 0 instead of a negative size.
  mViewWidth = static_cast<std::int16_t>(std::clamp(mViewRect.right - mViewRect.left, 0, 32767));
  mViewHeight = static_cast<std::int16_t>(std::clamp(mViewRect.bottom - mViewRect.top, 0, 32767));
  SetObjectRect(mViewRect);
  CreateView(1, 1, 1);
  SetTMatrix();
  SetSMatrix();
  SetTransformationMatrix(mZoneAxis);
  CreateUnitCellViewAtoms();
  // Any rotation made by the user is dropped, so the new view starts straight along mZoneAxis.
  mDisplayRotation = TMatrix(1.0f);
}

// Modes 0 and 1 draw the parent, as a cell or as a cross section, and do nothing without one; mode
// 2 draws the specimen cell. The window fraction is passed on first, before the picture is made
// with it.
void TSpecimen::FollowViewMode() {
  switch (mUnitCellViewMode) {
    case 1:
      if (mParentCrystal == nullptr) return;
      mParentCrystal->SetPercentWindowSize(mPercentWindowSize);
      mParentCrystal->CreateXtalXSection(mZoneAxis, mXSectionWidth, mXSectionThickness);
      break;
    case 2:
      SetPercentWindowSize(mPercentWindowSize);
      SetViewingDirection(mZoneAxis);
      break;
    case 0:
      if (mParentCrystal == nullptr) return;
      mParentCrystal->SetPercentWindowSize(mPercentWindowSize);
      mParentCrystal->SetViewingDirection(mZoneAxis);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// Rebuilding

void TSpecimen::Update(TCrystal* parent) {
  // The order matters from here on: types and cell first, then the sites and the type list made
  // from the sorted atoms, then the scattering factors for the new types.
  if (parent == nullptr) return;
  mParentCrystal = parent;
  mWindow = parent->GetWindow();
  // The fits belong to the old types and are emptied, so that loading starts from the parent's
  // present ones.
  mFits.electronFits.clear();
  mFits.xrayFits.clear();
  CopyTypesFromParent();
  BuildCell(CellBuild::kUpdate);
  CreateAtomSites();
  RefreshAtomTypeList(false);
  if (mAtomTypes && mWindow != nullptr) UpdateAtomWindow(*this, mAtomTypes.get());
  LoadScatteringFactors();
  if (mMonoLayer) {
    DefineMonoLayer();
    return;
  }
  // Without a window the data are complete at this point, and only the view is skipped.
  if (mWindow == nullptr) return;
  mZoneAxis = TVector(0, 0, 1, 0);
  BuildView();
  FollowViewMode();
}

void TSpecimen::Set3DCalculation(bool on) {
  // The flag is set first because the rebuild reads it. Without a parent just the flag changes.
  mThreeDCalculation = on;
  Update(mParentCrystal);
}

// Rebuilds cell, sites and view for another zone. The type tables and scattering factors stay,
// since a new zone moves and repeats the parent's atoms but brings no new types.
void TSpecimen::SetZoneAxis(const TVector& zone) {
  if (mParentCrystal == nullptr) return;
  mSpecimenZoneAxis = zone;
  mWindow = mParentCrystal->GetWindow();
  // Bounds that go with a custom size survive the change of zone; otherwise they return to 0.5.
  if (!mCustomBoundsSize)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) mMonoLayerBounds.m[i][j] = 0.5f;
  BuildCell(CellBuild::kUpdate);
  CreateAtomSites();
  if (mMonoLayer) {
    DefineMonoLayer();
    return;
  }
  if (mWindow == nullptr) return;
  mZoneAxis = TVector(0, 0, 1, 0);
  BuildView();
  FollowViewMode();
}

void TSpecimen::UpdateLatticeParameters(TCrystal* parent) {
  if (parent == nullptr) return;
  mParentCrystal = parent;
  mWindow = parent->GetWindow();
  // Along a zone that uses the parent's own cell the atoms keep their coordinates and only the
  // lattice is replaced. For other zones the whole cell is built again, because the projected cell
  // depends on the lattice.
  BuildCell(CellBuild::kLatticeOnly);
  CreateAtomSites();
  if (mMonoLayer) DefineMonoLayer();
}

void TSpecimen::MakeFull3DUnitCell(bool on) {
  // The flag is kept even when one of the returns below is taken, so the next BuildCell still
  // follows it.
  mSubSlicing = on ? 1 : 0;
  if (mMonoLayer || mParentCrystal == nullptr) return;
  if (IsParentCellZone(ParentLatticeOf(*mParentCrystal), SpecimenZoneIndices(mSpecimenZoneAxis))) return;
  BuildCell(CellBuild::kFull3D);
  CreateAtomSites();
}

// Gives the angle between the projections of a and b on the plane normal to c, which differs from
// mGamma when alpha or beta is not 90 degrees. It needs the vectors from SetCartesianAxes.
float TSpecimen::GetSpecimenGamma() const {
  const double gamma = std::atan2(double(mCellVectorB.y), double(mCellVectorB.x)) * 180.0 / std::numbers::pi;
  // Values within 0.001 degrees are snapped, so callers can compare with 90 and 120 exactly:
  // 119.9995 becomes 120, while 119.99 stays.
  if (std::abs(gamma - 90.0) < 0.001) return 90.0f;
  if (std::abs(gamma - 120.0) < 0.001) return 120.0f;
  return static_cast<float>(gamma);
}

bool TSpecimen::DefineLayeredParameters() {
  mC = 3.0f;
  mAlpha = mBeta = DegreeToRad(90.0f);
  // Set as exact numbers, because the cosine of a float near pi/2 is a tiny nonzero value. The
  // reciprocal cell is computed last, from the finished set; a, b and gamma keep their values.
  mCosAlpha = mCosBeta = 0.0f;
  mSinAlpha = mSinBeta = 1.0f;
  mSinGamma = std::sin(mGamma);
  mCosGamma = std::cos(mGamma);
  SetReciprocalSpace();
  return true;
}

bool TSpecimen::ChangeTolerance(const char* text) {
  PutMessage(text != nullptr ? text : "");
  return false;
}

// ---------------------------------------------------------------------------------------------
// Commands

void TSpecimen::DoCommand(long id, bool* handled) {
  if (id == kMonoLayerCommand || id == kMonoLayerLegacyCommand) {
    // The flag is flipped before Update, which reads it. Update builds the ordinary cell in both
    // cases and adds the mono layer only when the flag is on, so switching off brings the plain
    // cell back.
    mMonoLayer = !mMonoLayer;
    Update(mParentCrystal);
    RedrawCrystal(*this);
  } else if (id == kUnitCellCommand || id == kUnitCellLegacyCommand) {
    OnCommandDrawUnitCell();
  } else if (id == kSaveCifCommand) {
    // The file is written from the parent crystal, not from the specimen cell. The command counts
    // as handled even when there is no parent.
    if (mParentCrystal != nullptr) mParentCrystal->CreateCifFile();
  } else {
    return;
  }
  if (handled != nullptr) *handled = true;
}

bool TSpecimen::GetCommandStatus(long /*id*/, bool* /*enabled*/, bool* /*checked*/) { return false; }

// ---------------------------------------------------------------------------------------------
// Calculation size

bool TSpecimen::SetCalculationSize(float* gMax, long* sizeX, long* sizeY, long* sizeZ) {
  // The sizes and gMax go in by pointer, and the members take what stands there after the call. A
  // false result leaves the members as they were.
  if (!::SetCalculationSize(gMax, sizeX, sizeY, sizeZ, mA, mB, mC)) return false;
  mCalcSizeX = *sizeX, mCalcSizeY = *sizeY, mCalcSizeZ = *sizeZ;
  mGMax = *gMax;
  return true;
}

bool TSpecimen::GetSlicingParameters(TVector& direction, std::int16_t* count, bool* potentials) const {
  // The dialog works on local copies, so a cancel leaves the caller's values alone. The direction
  // passed in is the starting value; count and potentials start at 1 and false whatever the caller
  // holds.
  TVector chosenDirection = direction;
  std::int16_t chosenCount = 1;
  bool chosenPotentials = false;
  if (!AskSlicingParameters(*this, chosenDirection, chosenCount, chosenPotentials)) return false;
  direction = chosenDirection;
  if (count != nullptr) *count = chosenCount;
  if (potentials != nullptr) *potentials = chosenPotentials;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Atoms

std::vector<TCellAtom> TSpecimen::CellAtoms() const {
  std::vector<TCellAtom> atoms;
  const std::size_t n = std::min<std::size_t>(mGeneratedAtoms.size(), std::size_t(std::max(mNumAtoms, 0)));
  atoms.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const TAtom& a = mGeneratedAtoms[i];
    // A null symbol becomes an empty string, since a string cannot be built from null. The index i
    // is the place in mGeneratedAtoms, by which the sites refer back to their atoms.
    atoms.push_back({a.x, a.y, a.z, a.atomicNumber, a.debyeWaller, a.occupancy, a.symbol ? a.symbol : "", int(i), a.type});
  }
  return atoms;
}

// Has to run again after the atoms are sorted or replaced, because the sites hold positions in the
// list.
void TSpecimen::CreateAtomSites() { mAtomSites = ::CreateAtomSites(CellAtoms()); }

bool TSpecimen::HasPartialOccupancy() const { return ::HasPartialOccupancy(CellAtoms()); }

void TSpecimen::SaveAtoms() {
  const std::size_t n = std::min<std::size_t>(mGeneratedAtoms.size(), std::size_t(std::max(mNumAtoms, 0)));
  mSavedAtoms.assign(mGeneratedAtoms.begin(), mGeneratedAtoms.begin() + static_cast<long>(n));
}

// Copies back by position, so it is correct only while the list has not been sorted or rebuilt
// since SaveAtoms. With nothing saved it changes nothing.
void TSpecimen::RestoreAtoms() {
  const std::size_t n = std::min(mSavedAtoms.size(), mGeneratedAtoms.size());
  std::copy(mSavedAtoms.begin(), mSavedAtoms.begin() + static_cast<long>(n), mGeneratedAtoms.begin());
}

// Starts from the current positions, so a caller who wants independent displacements saves the
// atoms once and restores them before each new call.
void TSpecimen::CreateGaussianAtomDisplacements() {
  std::vector<TCellAtom> atoms = CellAtoms();
  ::CreateGaussianAtomDisplacements(atoms, mA, mB, mC);
  // CellAtoms took the atoms from the front of the list in order, so the same index fits both
  // lists. Only the positions are written back.
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    mGeneratedAtoms[i].x = static_cast<float>(atoms[i].x);
    mGeneratedAtoms[i].y = static_cast<float>(atoms[i].y);
    mGeneratedAtoms[i].z = static_cast<float>(atoms[i].z);
  }
}

// ---------------------------------------------------------------------------------------------
// Scattering factors

std::vector<TAtomTypeKey> TSpecimen::TypeKeys() const {
  std::vector<TAtomTypeKey> keys;
  const std::size_t n = std::min(mTypeZ.size(), mTypeSymbols.size());
  // Stops at the shorter table or at mNumTypes, whichever is less; a negative count gives an empty
  // list. Each symbol is read up to its terminating zero.
  for (std::size_t t = 0; t < n && t < std::size_t(std::max<int>(mNumTypes, 0)); ++t)
    keys.push_back({std::string(mTypeSymbols[t].data()), mTypeZ[t]});
  return keys;
}

// Works from the specimen's type tables, so these must be copied before the call.
bool TSpecimen::LoadScatteringFactors() { return mFits.LoadScatteringFactors(TypeKeys()); }

float TSpecimen::ScatteringFactor(float g2, short type, short z, float thermal) const {
  return mFits.ScatteringFactor(g2, type, z, thermal);
}

std::vector<TPotentialAtom> TSpecimen::PotentialAtoms() const {
  std::vector<TPotentialAtom> atoms;
  for (const TCellAtom& a : CellAtoms())
    atoms.push_back({a.x, a.y, a.z, static_cast<short>(a.type), static_cast<short>(a.atomicNumber), a.thermal,
                     a.occupancy});
  return atoms;
}

// ---------------------------------------------------------------------------------------------
// View

void TSpecimen::CreateUnitCellViewAtoms() {
  if (!mMonoLayer) {
    TCrystal::CreateUnitCellViewAtoms();
    return;
  }
  // A mono layer shows its atoms once: no copies on the upper faces.
  FillCellView(static_cast<std::size_t>(std::max(mNumAtoms, 0)), false);
}

void TSpecimen::UpdateAtomStyles() {
  TCrystal::UpdateAtomStyles();
  // The parent is restyled too, since it is the crystal on display in the view modes that draw it.
  if (mParentCrystal != nullptr) mParentCrystal->UpdateAtomStyles();
}

void TSpecimen::OnCommandDrawUnitCell() {
  TUnitCellDrawing current;
  current.mViewMode = static_cast<std::int32_t>(mUnitCellViewMode);
  current.mDirection = mZoneAxis;
  current.mWidth = mXSectionWidth;
  current.mThickness = mXSectionThickness;
  current.mPerspectiveDistance = mPerspectiveDistance;
  current.mWindowFraction = mPercentWindowSize;
  const auto chosen = EditUnitCellDrawing(*this, current);
  // Up to here only a local copy has been filled, so a cancelled dialog changes nothing.
  if (!chosen) return;
  mUnitCellViewMode = chosen->mViewMode;
  mPerspectiveDistance = chosen->mPerspectiveDistance;
  // Both crystals get the distance because either may be the one drawn.
  if (mParentCrystal != nullptr) mParentCrystal->mPerspectiveDistance = chosen->mPerspectiveDistance;
  mZoneAxis = chosen->mDirection;
  mPercentWindowSize = chosen->mWindowFraction;
  switch (chosen->mViewMode) {
    case 1:
      if (mParentCrystal == nullptr) return;
      mParentCrystal->SetPercentWindowSize(chosen->mWindowFraction);
      mParentCrystal->CreateXtalXSection(chosen->mDirection, chosen->mWidth, chosen->mThickness);
      ShowOnDisplay(*mParentCrystal);
      break;
    case 2:
      mXSectionWidth = chosen->mWidth;
      mXSectionThickness = chosen->mThickness;
      SetPercentWindowSize(chosen->mWindowFraction);
      SetViewingDirection(chosen->mDirection);
      ShowOnDisplay(*this);
      break;
    // Every mode other than 1 and 2 shows the parent's cell, whereas FollowViewMode ignores modes
    // it does not know.
    default: {
      if (mParentCrystal == nullptr) return;
      mParentCrystal->SetPercentWindowSize(chosen->mWindowFraction);
      mParentCrystal->SetViewingDirection(chosen->mDirection);
      char text[96];
      // The label shows whole numbers: a direction component of 0.5 is cut to 0 in the text but
      // used in full for the view.
      std::snprintf(text, sizeof text, "Crystal Unit Cell [%d,%d,%d]", static_cast<int>(chosen->mDirection.x),
                    static_cast<int>(chosen->mDirection.y), static_cast<int>(chosen->mDirection.z));
      mParentCrystal->SetInfo(std::string_view(text));
      ShowOnDisplay(*mParentCrystal);
      break;
    }
  }
}

// Fills the shared arrays again for this specimen, for instance after another one has overwritten
// them. Update and SetZoneAxis do not do this themselves. Without a parent the arrays keep their
// contents.
void SetZoneReflections(const TSpecimen& specimen) {
  if (specimen.mParentCrystal == nullptr) return;
  StoreZoneReflections(SpecimenZoneIndices(specimen.mSpecimenZoneAxis), ParentLatticeOf(*specimen.mParentCrystal));
}
