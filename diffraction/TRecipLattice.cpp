// Construction, copying and the structure-factor table of the kinematical reciprocal lattice.

#include "diffraction/TRecipLattice.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/TObjectInfo.h"
#include "app/UserMessages.h"
#include "crystal/TCrystal.h"
#include "numeric/ElectronConstants.h"
#include "specimen/TMicroscope.h"
#include "platform/Resources.h"
#include "diffraction/CBEDRecord.h"
#include "platform/NumberText.h"

// Keeps a private copy of a crystal and a table with the structure-factor amplitude of each index
// triple in a box around the origin. The constructors set defaults with InitializeCommon and then
// call CreateReciprocalLattice, while the copying ones take settings and table from another
// lattice. CreateReciprocalLattice sizes the box from mGMax, loads the scattering fits and fills
// the table, setting mValid only when all of that worked. A change of mGMax therefore reaches the
// table only through ReCalculate.
TRecipLattice::TRecipLattice(const TCrystal* crystal, DiffractionPatternType type)
    : mCrystal(std::make_unique<TCrystal>(crystal)) {
  mScale = 150.0f;
  mCenter = {-1, -1};
  InitializeCommon(type);
  // Must stand between the two calls: InitializeCommon has just set 3.5 for this type, and
  // CreateReciprocalLattice sizes the table from mGMax.
  if (type == kCBEDSpotPattern) mGMax = 1.0f;
  mConvergenceMrad = 0.3f;
  CreateReciprocalLattice();
}

TRecipLattice::TRecipLattice(const TCrystal* crystal, const platform::Rect& rect,
                             DiffractionPatternType type)
    : mCrystal(std::make_unique<TCrystal>(crystal)) {
  InitializeCommon(type);
  mConvergenceMrad = 0.8f;
  mImageRect = rect;
  mCenter = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  // A rectangle of no width would give an infinite scale: keep the open-area scale then.
  if (rect.right > rect.left) {
    // The width spans the g-range on both sides of the centre: for mGMax = 2 and 512 pixels, one
    // pixel is 0.0078125 1/Å and the scale is 128 pixels per 1/Å.
    mPixelSize = 2 * mGMax / static_cast<float>(rect.right - rect.left);
    mScale = 1 / mPixelSize;
  }
  CreateReciprocalLattice();
}

TRecipLattice::TRecipLattice(const TRecipLattice* other)
    : TRecipLattice(other->mCrystal.get(), other) {}

// The reflection table, its index limits and the fits are copied rather than calculated, which
// makes a copy cheap; the cell data come from the crystal passed in.
TRecipLattice::TRecipLattice(const TCrystal* crystal, const TRecipLattice* other)
    : mCrystal(std::make_unique<TCrystal>(crystal)) {
  mObjectType = kRecipLatticeType;
  CopySettingsFrom(*other);
  // Has to follow CopySettingsFrom, which has just written the other lattice's mRecipMetric.
  SetReciprocalCell();
  mXrayPar = other->mXrayPar;
  mHMax = other->mHMax;
  mKMax = other->mKMax;
  mLMax = other->mLMax;
  mReflections = other->mReflections;
  mValid = other->mValid;
}

TRecipLattice::~TRecipLattice() = default;

// The caller owns the returned object. The info text is not among the copied settings, so it is
// passed on here when there is one.
TObject* TRecipLattice::Copy() const {
  auto* copy = new TRecipLattice(this);
  if (mInfo) copy->SetInfo(GetObjectInfoText());
  copy->SetObjectRect(GetObjectRect());
  return copy;
}

// Needs mCrystal already set, since the cell and the number of atom types are read from it.
// Constructors override single values afterwards, so whatever affects the table must be changed
// before it is built.
void TRecipLattice::InitializeCommon(DiffractionPatternType type) {
  mObjectType = kRecipLatticeType;
  SetObjectRect(platform::Rect{0, 0, 32767, 32767});
  SetInfo(type == kCBEDSpotPattern ? "CBED Spot Pattern" : "Diffraction Pattern");
  mPatternType = type;
  mIsRing = type == kRingPattern;
  mArcRings = false;
  mRingBothSides = mFillCenter = mDefaultTextMode = mRingRightHalf = true;
  mTiltX = mTiltY = 0;
  mZoneAxis = TVector(0, 0, 1, 0);
  mDiskRadius = 0.1f;
  mShowKikuchi = type == kSADPattern;
  // The g-range fixes the table's size, which grows with its cube: doubling mGMax gives about
  // eight times the entries.
  switch (type) {
    case kSADPattern: mGMax = 2.0f; break;
    case kRingPattern: mGMax = 1.5f; break;
    case kKCBEDPattern: mGMax = 4.0f; break;
    case kCBEDSpotPattern: mGMax = 3.5f; break;
  }
  mMinAmplitude = 0.1f;
  mMaxExcitation = 0.025f;
  // Voltage and wavelength are stored separately and belong together; whoever changes one must set
  // the other.
  mVoltage = 200.0f;
  mWavelength = 0.025078041f;
  mAllKikuchi = type == kCBEDSpotPattern;
  mSpotColor = {0, 0, 0};
  mLineColor = mIsRing ? platform::RGBColor{0, 0, 0} : platform::RGBColor{0, 65535, 0};
  mHOLZColor = {65535, 0, 0};
  mLabelColor = {0, 0, 0};
  SetReciprocalCell();
  mXrayPar.assign(static_cast<std::size_t>(std::max<int>(mCrystal->mNumTypes, 0)), TXrayFit{});
  UpdateOrientation();
}

void TRecipLattice::SetReciprocalCell() {
  const TCrystal& c = *mCrystal;
  InvertMatrix(c.mSMatrix, mRecipMetric);
  mReciprocal = c.ReciprocalCell();
  mVolume = c.mVolume;
}

// Lists the settings one by one, so a new setting is lost in copies until it gets a line here. The
// reflection table and its limits are left to the caller.
void TRecipLattice::CopySettingsFrom(const TRecipLattice& o) {
  SetObjectRect(o.GetObjectRect());
  mCenter = o.mCenter;
  mPatternType = o.mPatternType;
  mIsRing = o.mIsRing;
  mArcRings = o.mArcRings;
  mRingBothSides = o.mRingBothSides;
  mFillCenter = o.mFillCenter;
  mDefaultTextMode = o.mDefaultTextMode;
  mRingRightHalf = o.mRingRightHalf;
  mOrientation = o.mOrientation;
  mRotation = o.mRotation;
  mRecipMetric = o.mRecipMetric;
  mTiltX = o.mTiltX;
  mTiltY = o.mTiltY;
  mZoneAxis = o.mZoneAxis;
  mXDirection = o.mXDirection;
  mDiskRadius = o.mDiskRadius;
  mGMax = o.mGMax;
  mMinAmplitude = o.mMinAmplitude;
  mMaxAmplitude = o.mMaxAmplitude;
  mConvergenceMrad = o.mConvergenceMrad;
  mWavelength = o.mWavelength;
  mScale = o.mScale;
  mVoltage = o.mVoltage;
  mMaxExcitation = o.mMaxExcitation;
  mShowKikuchi = o.mShowKikuchi;
  mAllKikuchi = o.mAllKikuchi;
  mLabelKikuchi = o.mLabelKikuchi;
  mLabelHOLZ = o.mLabelHOLZ;
  mShowIndices = o.mShowIndices;
  mShowValues = o.mShowValues;
  mShowAmplitudes = o.mShowAmplitudes;
  mShowSpacings = o.mShowSpacings;
  mSpacingAsG = o.mSpacingAsG;
  mSpotColor = o.mSpotColor;
  mLineColor = o.mLineColor;
  mHOLZColor = o.mHOLZColor;
  mLabelColor = o.mLabelColor;
  mShadeSpots = o.mShadeSpots;
  mMakeImage = o.mMakeImage;
}

bool TRecipLattice::CreateReciprocalLattice() {
  // Marked invalid and emptied first, so each early return leaves a lattice that says it has no
  // usable table.
  mValid = false;
  mReflections.clear();
  const float aStar = mReciprocal.aStar, bStar = mReciprocal.bStar, cStar = mReciprocal.cStar;
  // Negated comparisons also refuse NaN, and the divisions below need values above zero.
  if (!(mGMax > 0) || !(aStar > 0) || !(bStar > 0) || !(cStar > 0)) {
    PutMessage("TRecipLattice: the reciprocal cell or the g-max is not valid");
    return false;
  }
  // The extra 1 makes up for the later truncation: mGMax = 2 and aStar = 0.25 give 9, so h runs
  // from -9 to 9.
  const double hMax = mGMax / aStar + 1, kMax = mGMax / bStar + 1, lMax = mGMax / cStar + 1;
  // The limits are stored as 16-bit integers, so this test must come before the casts.
  if (hMax > 32767 || kMax > 32767 || lMax > 32767) {
    PutMessage("TRecipLattice: the reflection table would be too large");
    return false;
  }
  mHMax = static_cast<std::int16_t>(hMax);
  mKMax = static_cast<std::int16_t>(kMax);
  mLMax = static_cast<std::int16_t>(lMax);
  // The first cast makes the whole product std::size_t, where int could overflow. Limits of 9 on
  // all axes give 19 × 19 × 19 = 6859 entries.
  const std::size_t count = static_cast<std::size_t>(2 * mHMax + 1) * (2 * mKMax + 1) *
                            static_cast<std::size_t>(2 * mLMax + 1);
  try {
    mReflections.assign(count, TReflection{});
  } catch (const std::bad_alloc&) {
    char text[96];
    std::snprintf(text, sizeof text, "TRecipLattice: Failed to allocate %lld bytes",
                  static_cast<long long>(count * sizeof(TReflection)));
    PutMessage(text);
    mReflections.clear();
    return false;
  } catch (const std::length_error&) {
    PutMessage("TRecipLattice: the reflection table would be too large");
    return false;
  }
  // Must succeed before the amplitudes are calculated, which rely on each element having a fit.
  if (!LoadScatteringFactors()) return false;
  CalculateScatteringFactors();
  mValid = true;
  return true;
}

bool TRecipLattice::LoadScatteringFactors() {
  const TCrystal& c = *mCrystal;
  const int types = std::max<int>(c.mNumTypes, 0);
  mXrayPar.assign(static_cast<std::size_t>(types), TXrayFit{});
  std::vector<int> typeZ(static_cast<std::size_t>(types), 0);
  for (int i = 0; i < c.mNumBasisAtoms && i < static_cast<int>(c.mBasisAtoms.size()); ++i) {
    const TAtom& atom = c.mBasisAtoms[i];
    // Types count from 1, the arrays from 0. If basis atoms of one type differ in atomic number,
    // the last one decides.
    if (atom.type >= 1 && atom.type <= types) typeZ[atom.type - 1] = atom.atomicNumber;
  }
  const auto table = platform::GetResource("TEXT", 1001);
  if (!table) {
    PutMessage("Unable to load the ScatteringFactors");
    return false;
  }
  for (int t = 0; t < types; ++t) {
    // A type that no basis atom uses is still looked up, with atomic number 0. One missing record
    // fails the whole load.
    const auto fit = ReadScatteringFactorRecord(table->data(), table->size(), typeZ[t]);
    if (!fit) {
      char text[96];
      std::snprintf(text, sizeof text, "No scattering factors for atomic number %d", typeZ[t]);
      PutMessage(text);
      return false;
    }
    mXrayPar[t] = *fit;
  }
  return true;
}

// typeIndex counts from 0, unlike TAtom::type. An index outside the fits contributes nothing.
float TRecipLattice::form(float g2, short Z, float B, int typeIndex) const {
  if (typeIndex < 0 || typeIndex >= static_cast<int>(mXrayPar.size())) return 0;
  return MottBetheFactor(mXrayPar[typeIndex], g2, Z, B);
}

void TRecipLattice::CalculateScatteringFactors() {
  const TCrystal& c = *mCrystal;
  const float K = kAmplitudeVolts / mVolume;
  const float gMax2 = mGMax * mGMax;
  // Starts below any modulus, so the first reflection counted replaces it even when its amplitude
  // is 0.
  mMaxAmplitude = -1;
  const int atoms =
      std::min<int>(std::max<int>(c.mNumAtoms, 0), static_cast<int>(c.mGeneratedAtoms.size()));
  std::vector<TScatteringSite> list(static_cast<std::size_t>(atoms));
  for (int i = 0; i < atoms; ++i) {
    const TAtom& a = c.mGeneratedAtoms[i];
    list[i] = {a.atomicNumber, a.x, a.y, a.z, a.debyeWaller, a.occupancy};
  }
  // Fits by element from the table LoadScatteringFactors has checked.
  const auto table = platform::GetResource("TEXT", 1001);
  TStructureFactorSites sites;
  sites.Prepare(
      list,
      [&](int Z) -> std::optional<TXrayFit> {
        if (!table) return std::nullopt;
        return ReadScatteringFactorRecord(table->data(), table->size(), Z);
      },
      nullptr);
  char status[96];
  platform::FormatInto(status, sizeof status, "Calculating Structure Factors out to %.2f\xC3\x85-1...", mGMax);
  WriteStatus(status);
  std::size_t index = 0;
  for (int l = -mLMax; l <= mLMax; ++l) {
    for (int k = -mKMax; k <= mKMax; ++k) {
      // index advances in the loop header, so the continue below still moves on to the next entry.
      // h runs fastest, then k, then l; Reflection finds entries through TableIndex, which must
      // follow the same order.
      for (int h = -mHMax; h <= mHMax; ++h, ++index) {
        TReflection& r = mReflections[index];
        const float g2 = mReciprocal.G2(static_cast<float>(h), static_cast<float>(k), static_cast<float>(l));
        r.h = static_cast<std::int16_t>(h);
        r.k = static_cast<std::int16_t>(k);
        r.l = static_cast<std::int16_t>(l);
        r.g2 = g2;
        // Rounding can make g2 slightly negative near the origin, and the root would then be NaN.
        r.g = std::sqrt(std::max(g2, 0.0f));
        // Triples beyond the g-range keep their place, hidden and with amplitude 0, because lookup
        // by position needs a full box.
        if (g2 > gMax2) {
          r.visible = false;
          r.amplitude = 0;
          continue;
        }
        r.visible = true;
        r.amplitude = K * sites.Amplitude(h, k, l, g2);
        // Ring patterns leave 000 out of the maximum, so the direct beam does not set their
        // intensity reference; the other types count it.
        if ((!mIsRing || g2 > 0) && r.amplitude > mMaxAmplitude) mMaxAmplitude = r.amplitude;
      }
    }
    // Progress after each l layer: with mLMax = 9 the first layer gives 1/19, shown as 5, and the
    // last gives 100.
    const long percent = std::lround(100.0 * (l + mLMax + 1) / (2 * mLMax + 1));
    std::snprintf(status, sizeof status, "Calc. Struct. Factors %ld", percent);
    WriteStatus(status);
  }
  WriteStatus("IDLE");
}

void TRecipLattice::ReCalculate() {
  mReflections.clear();
  CreateReciprocalLattice();
}

// The convergence arrives in radians and is kept in milliradians. The reflection table is not
// recalculated here.
void TRecipLattice::SetMicroscope(float kilovolts, float wavelength, float convergenceRadians) {
  mVoltage = kilovolts;
  mWavelength = wavelength;
  mConvergenceMrad = 1000.0f * convergenceRadians;
}

void TRecipLattice::SetMicroscope(const TMicroscope* microscope, float convergenceRadians) {
  if (microscope) SetMicroscope(microscope->mVoltage, microscope->mWavelength, convergenceRadians);
}

const TReflection* TRecipLattice::Reflection(int h, int k, int l) const {
  // Without this test an index beyond its limit would land on another reflection's entry. The size
  // test below covers an empty table. The returned pointer is good only until the table is
  // rebuilt.
  if (std::abs(h) > mHMax || std::abs(k) > mKMax || std::abs(l) > mLMax) return nullptr;
  const std::size_t i = TableIndex(h, k, l);
  return i < mReflections.size() ? &mReflections[i] : nullptr;
}

// Sets the scale twice: first from the g-range, then from the record's dialog width once the table
// and zone axis are done. The record is read without a null test, so the caller must supply one.
TRecipLattice::TRecipLattice(const TCrystal* crystal, const CBEDRecord* record,
                             const platform::Rect& rect)
    : mCrystal(std::make_unique<TCrystal>(crystal)) {
  InitializeCommon(kCBEDSpotPattern);
  mConvergenceMrad = 0.8f;
  mImageRect = rect;
  mCenter = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  const float W = static_cast<float>(rect.right - rect.left);
  if (W > 0) {
    mPixelSize = 2 * mGMax / W;
    mScale = 1 / mPixelSize;
  }
  mVoltage = record->voltage;
  // Replaces the 200 kV wavelength from InitializeCommon with the one for the record's voltage.
  mWavelength = static_cast<float>(ElectronWavelength(mVoltage));
  // The image area in pixels, y downwards: the record's y runs upwards, so its top edge is the
  // top-left corner's y.
  const float halfWidth = record->dialogHalfWidth > 0 ? record->dialogHalfWidth : 1.0f;
  // Pixels per unit of the record. With W = 512, a half-width of 2 and the centre at 256, k is
  // 128, and a corner at x = -1, y = 1 lands on pixel 128 both ways.
  const float k = W / (2 * halfWidth);
  const float* c = record->imageCorners;
  mSnapRect = {mCenter.v - static_cast<std::int32_t>(std::lround(k * c[1])),
               mCenter.h + static_cast<std::int32_t>(std::lround(k * c[0])),
               mCenter.v - static_cast<std::int32_t>(std::lround(k * c[5])),
               mCenter.h + static_cast<std::int32_t>(std::lround(k * c[2]))};
  CreateReciprocalLattice();
  SetZoneAxis(record->zoneAxis);
  // mScale becomes W / (2 × halfWidth), the same factor k that placed mSnapRect, so pattern and
  // image area agree.
  if (W > 0) {
    mPixelSize = 2 * halfWidth / W;
    mScale = 1 / mPixelSize;
  }
  mLaueCenter = record->laueCentre;
  if (record->fixedDiscRadius) {
    // Half the shortest g makes discs that far apart just touch: 0.5 gives a radius of 0.25.
    mDiskRadius = 0.5f * mShortestG;
    char text[48];
    platform::FormatInto(text, sizeof text, "Rad = %.2f", mDiskRadius);
    WriteStatus(text);
  }
}
