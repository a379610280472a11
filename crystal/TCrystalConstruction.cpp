// How a crystal comes into being (the crystal of a new document, the crystal of a parameter
// record, the deep copy), the update after an edit and the change of space group.

#include "crystal/TCrystal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/TObjectWindow.h"
#include "app/UserMessages.h"
#include "crystal/ElementData.h"
#include "crystal/TCrystalInfo.h"
#include "crystal/TStructureRecord.h"
#include "numeric/Rounding.h"

namespace {

// Views on no window measure this many pixels each way.
constexpr std::int16_t kWindowlessViewSize = 512;

// Saturates instead of wrapping, so 40000 becomes 32767, where a plain cast would make it -25536.
std::int16_t ClampToInt16(std::int32_t v) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32768, 32767));
}

}  // namespace

// Fits the view to the window, or to a fixed square when there is none. SetScale and SetCenter
// read these sizes, so this has to run before SetTransformationMatrix, or the block is fitted to
// the old view.
void TCrystal::TakeWindowBounds(TObjectWindow* window) {
  if (window == nullptr) {
    mViewRect = platform::MakeRect(0, 0, kWindowlessViewSize, kWindowlessViewSize);
  } else {
    mViewRect = window->PortBounds();
  }
  mViewWidth = ClampToInt16(mViewRect.right - mViewRect.left);
  mViewHeight = ClampToInt16(mViewRect.bottom - mViewRect.top);
}

// Needs the slots allocated by CreateView and the bounds from TakeWindowBounds.
// SetTransformationMatrix fits the block to the view, and only then can CreateUnitCellViewAtoms
// turn cell positions into pixels. The title must be set too, as it goes into the info text.
void TCrystal::ShowNewView() {
  mMagnification = 1.0f;
  SetTransformationMatrix(mZoneAxis);
  CreateUnitCellViewAtoms();
  mDisplayRotation = TMatrix(1.0f);
  mModified = 1;
  SetInfo(std::make_unique<TCrystalInfo>(CrystalInfoText(mTitle.data(), mZoneAxis)));
}

// Delegates to the default constructor first, so the object counts as constructed and its
// destructor runs if this body throws.
TCrystal::TCrystal(TObjectWindow* window) : TCrystal() {
  mWindow = window;
  if (window != nullptr) mObjectRect = window->PortBounds();
  mVolume = mA * mB * mC;
  // Without the table the new document's crystal stays in P1; the table's absence was reported.
  if (AssembleSpacegroup(225)) mSpaceGroup = 225;
  SetAtomTypes();
  if (!ApplySymmops()) throw TOutOfMemory(TOutOfMemory::TAlreadyTold{});  // ApplySymmops said why
  SetReciprocalSpace();
  SetTMatrix();
  SetSMatrix();
  CreateView(1, 1, 1);
  TakeWindowBounds(window);
  mSpecimenZone = TVector(0, 0, 1, 0);
  mTitle[0] = '\0';
  ShowNewView();
}

TCrystal::TCrystal(const TStructureRecord& record, TObjectWindow* window) : TCrystal() {
  mWindow = window;
  if (window != nullptr) mObjectRect = window->PortBounds();
  gTestMultipleSite = true;

  mAlternateSetting = record.alternateSetting ? 1 : 0;
  mA = record.a;
  mB = record.b;
  mC = record.c;
  mAlpha = DegreeToRad(record.alpha);
  mBeta = DegreeToRad(record.beta);
  mGamma = DegreeToRad(record.gamma);
  mNumTypes = record.numTypes;
  mSpaceGroup = record.spaceGroup;
  mZoneAxis = TVector(0, 0, 1, 0);
  const int g = mSpaceGroup;
  // Groups 168 to 194 have hexagonal axes in either setting, the trigonal ones, 143 to 167, only
  // without the alternate setting. So 166 gives true, 166 with the alternate setting false, and
  // 194 true both times.
  mHexagonalAxes = (g >= 168 && g <= 194) || (g >= 143 && g <= 167 && !mAlternateSetting);
  mHasAlternateSetting = 0;
  mCentrosymmetric = 0;
  mNumAtoms = 0;
  mNumCellAtoms = 0;

  // The smaller of the declared count and the atoms present wins: a count of 10 with 8 atoms takes
  // 8, and a negative count takes none.
  const std::size_t numBasis = std::min<std::size_t>(
      static_cast<std::size_t>(std::max(record.numBasisAtoms, 0)), record.atoms.size());
  try {
    mBasisAtoms.assign(record.atoms.begin(), record.atoms.begin() + static_cast<long>(numBasis));
  } catch (const std::bad_alloc&) {
    Assert(nullptr);
  }
  mNumBasisAtoms = static_cast<std::int32_t>(numBasis);
  for (TAtom& atom : mBasisAtoms) {
    atom.SetElement(atom.atomicNumber);
    // The element tables stand in when SetAtomColorAndRadius returns false. They start at element
    // 1, hence the index minus one and the range test.
    if (!SetAtomColorAndRadius(&atom) && atom.atomicNumber >= 1 &&
        atom.atomicNumber <= kNumElements) {
      atom.radius = gCovRad[atom.atomicNumber - 1];
      atom.color = gColors[atom.atomicNumber - 1];
    }
  }
  SetAtomTypes();

  // The operators are the record's texts; the space-group table is not consulted.
  const std::size_t numOps = std::min<std::size_t>(
      {static_cast<std::size_t>(std::max<int>(record.numSymops, 0)), record.symopTexts.size(),
       static_cast<std::size_t>(kMaxSymops)});
  // The count stays 1 even if the record has no text or its first one cannot be decoded; slot 0
  // then keeps what the default constructor left there.
  mNumSymops = 1;
  for (std::size_t i = 0; i < numOps; ++i) {
    TMatrix op;
    // A copy, because the record is const and the text has to be terminated before it is decoded;
    // a text that fills the whole array loses its last character.
    std::array<char, kSymopTextSize> text = record.symopTexts[i];
    text.back() = '\0';
    // The first text that cannot be decoded ends the list, and the later ones are dropped with it:
    // a bad fourth text leaves three operators. The count is raised in each pass, so it is right
    // whenever the loop stops.
    if (!DecodeGeneralSymop(text.data(), &op)) break;
    mSymopText[i] = text;
    mSymops[i] = op;
    mNumSymops = static_cast<std::int16_t>(i + 1);
  }

  if (!ApplySymmops()) throw TOutOfMemory(TOutOfMemory::TAlreadyTold{});  // ApplySymmops said why
  UpdateUnitCellParameters();
  mSpecimenZone = TVector(0, 0, 1, 0);
  CreateView(1, 1, 1);
  TakeWindowBounds(window);
  SetActiveElements();
  mTitle[0] = '\0';
  ShowNewView();
}

TCrystal::TCrystal(const TCrystal* source)
    : TObject(source),
      mNumCellAtoms(source->mNumCellAtoms),
      mA(source->mA),
      mB(source->mB),
      mC(source->mC),
      mAlpha(source->mAlpha),
      mBeta(source->mBeta),
      mGamma(source->mGamma),
      mRecipAlpha(source->mRecipAlpha),
      mRecipBeta(source->mRecipBeta),
      mRecipGamma(source->mRecipGamma),
      mSymopText(kMaxSymops),
      mSymops(kMaxSymops) {
  const TCrystal& s = *source;
  mObjectType = kCrystalType;
  mOwnedByList = false;

  mAlternateSetting = s.mAlternateSetting;
  mHexagonalAxes = s.mHexagonalAxes;
  mHasAlternateSetting = s.mHasAlternateSetting;
  mCentrosymmetric = s.mCentrosymmetric;
  mShadedAtoms = s.mShadedAtoms;
  mAtomHighlight = s.mAtomHighlight;
  mZoneAxis = s.mZoneAxis;
  mVolume = s.mVolume;
  mCosAlpha = s.mCosAlpha, mCosBeta = s.mCosBeta, mCosGamma = s.mCosGamma;
  mSinAlpha = s.mSinAlpha, mSinBeta = s.mSinBeta, mSinGamma = s.mSinGamma;
  mRecipA = s.mRecipA, mRecipB = s.mRecipB, mRecipC = s.mRecipC;
  mSinRecipAlpha = s.mSinRecipAlpha, mCosRecipAlpha = s.mCosRecipAlpha;
  mCosRecipBeta = s.mCosRecipBeta, mSinRecipBeta = s.mSinRecipBeta;
  mCosRecipGamma = s.mCosRecipGamma, mSinRecipGamma = s.mSinRecipGamma;
  mRecipVolume = s.mRecipVolume;
  std::copy(std::begin(s.mLightDirection), std::end(s.mLightDirection), mLightDirection);
  mCellsU = s.mCellsU, mCellsV = s.mCellsV, mCellsW = s.mCellsW;
  mNumFaceAtoms = s.mNumFaceAtoms;
  mPanX = s.mPanX, mPanY = s.mPanY;
  mXSectionWidth = s.mXSectionWidth;
  mXSectionHeight = s.mXSectionHeight;
  mXSectionThickness = s.mXSectionThickness;
  mViewMode = s.mViewMode;
  mAtomSizeFactor = s.mAtomSizeFactor;
  mPercentWindowSize = s.mPercentWindowSize;
  mPerspectiveDistance = s.mPerspectiveDistance;
  mSpecimenZone = s.mSpecimenZone;
  mSpaceGroup = s.mSpaceGroup;
  mMagnification = s.mMagnification;
  mViewRect = s.mViewRect;
  mXSectionRect = s.mXSectionRect;
  mCenterV = s.mCenterV, mCenterH = s.mCenterH;
  mViewWidth = s.mViewWidth, mViewHeight = s.mViewHeight;
  std::copy(std::begin(s.mCellFaces), std::end(s.mCellFaces), mCellFaces);
  mAngstromPerPixel = s.mAngstromPerPixel;
  std::copy(std::begin(s.mXSectionCellRange), std::end(s.mXSectionCellRange),
            mXSectionCellRange);
  mTitle = s.mTitle;
  mShowUnitCell = s.mShowUnitCell, mShowOrigin = s.mShowOrigin, mShowBonds = s.mShowBonds;
  mNumBasisAtoms = s.mNumBasisAtoms;
  mNumAtoms = s.mNumAtoms;
  mNumSymops = s.mNumSymops;
  mNumScreenAtoms = s.mNumScreenAtoms;
  mXSectionShift = s.mXSectionShift;
  mViewMatrix = s.mViewMatrix;
  mDisplayRotation = s.mDisplayRotation;
  mTMatrix = s.mTMatrix;
  mSMatrix = s.mSMatrix;
  mSettingMatrix = s.mSettingMatrix;
  mSettingShift = s.mSettingShift;
  // A copy still describes the structure file of its source.
  mFileSpec = s.mFileSpec;
  mReadFromFile = s.mReadFromFile;
  mModified = s.mModified;

  try {
    mBasisAtoms = s.mBasisAtoms;
    mGeneratedAtoms = s.mGeneratedAtoms;
    mScreenAtoms = s.mScreenAtoms;
  } catch (const std::bad_alloc&) {
    Assert(nullptr);
  }
  mGeneratedCapacity = static_cast<std::int32_t>(mGeneratedAtoms.size());

  // The operators are decoded again from their texts.
  const int numOps = std::clamp<int>(mNumSymops, 0, kMaxSymops);
  for (int i = 0; i < numOps; ++i) {
    mSymopText[i] = s.mSymopText[i];
    // If a text does not decode, the source's matrix is taken, so that the text and the matrix of
    // one index still belong together.
    if (!DecodeGeneralSymop(mSymopText[i].data(), &mSymops[i])) mSymops[i] = s.mSymops[i];
  }
  if (numOps == 0) mSymops[0] = gIdentityMatrix;

  // Types by the rule of SetAtomTypes on the basis as it stands, one representative per type;
  // the palette is not told.
  const std::vector<TAtom> typeAtoms = NumberAtomTypes();
  auto types = std::make_unique<TAtomList>();
  types->atoms = typeAtoms;
  mAtomTypes = std::move(types);
  SetTypeArrays(typeAtoms);

  for (const TBondData& rule : s.mBondList.Bonds()) mBondList.AddBond(rule);

  SetInfo(std::make_unique<TCrystalInfo>(s.GetObjectInfoText()));
}

// Brings the view into line with edited data and keeps the block of cells if it can be allocated
// again. False means that not even one cell could be shown, and the view is then empty.
bool TCrystal::Update() {
  UpdateUnitCellParameters();
  bool viewMade = CreateView(mCellsU, mCellsV, mCellsW);
  TakeWindowBounds(mWindow);
  SetObjectRect(mViewRect);
  SetAtomTypes();
  mMagnification = 1.0f;
  SetTransformationMatrix(mZoneAxis);
  if (!viewMade) {
    // The old screen atoms may name atoms that no longer exist: show one cell, or nothing.
    viewMade = CreateView(1, 1, 1);
    if (!viewMade) {
      // With no slots left AddViewAtom returns at once, so the refill below adds nothing.
      mScreenAtoms.clear();
      mNumScreenAtoms = 0;
    }
  }
  CreateUnitCellViewAtoms();
  mDisplayRotation = TMatrix(1.0f);
  mModified = 0;
  return viewMade;
}

// Tries the new group on the crystal itself and puts the old values back if the operators cannot
// be assembled or applied. Any further member that AssembleSpacegroup comes to change has to be
// added to both the saved values and restore.
bool TCrystal::SetSpacegroup(short number, bool alternate) {
  const std::int16_t oldGroup = mSpaceGroup;
  const std::uint8_t oldAlternate = mAlternateSetting;
  const std::uint8_t oldHasAlternate = mHasAlternateSetting;
  const std::uint8_t oldCentro = mCentrosymmetric;
  const std::int16_t oldCount = mNumSymops;
  // Real copies of the arrays, made before anything changes, so running out of memory here leaves
  // the crystal as it was.
  const auto oldTexts = mSymopText;
  const auto oldOps = mSymops;
  auto restore = [&] {
    mSpaceGroup = oldGroup;
    mAlternateSetting = oldAlternate;
    mHasAlternateSetting = oldHasAlternate;
    mCentrosymmetric = oldCentro;
    mNumSymops = oldCount;
    mSymopText = oldTexts;
    mSymops = oldOps;
  };

  // The setting is no argument of AssembleSpacegroup, so it has to be in the member before the
  // call.
  mSpaceGroup = number;
  mAlternateSetting = alternate ? 1 : 0;
  if (!AssembleSpacegroup(number) || !ApplySymmops()) {
    restore();
    return false;
  }
  // A group that generates more atoms can need more slots than a view may hold, so a single cell
  // is the second try. If both fail, the new group still stands and the view is empty.
  if (!CreateView(mCellsU, mCellsV, mCellsW) && !CreateView(1, 1, 1)) {
    mScreenAtoms.clear();
    mNumScreenAtoms = 0;
  }
  CreateUnitCellViewAtoms();
  mDisplayRotation = TMatrix(1.0f);
  return true;
}
