/*
 * Shows a simulated image or exit wave, with optional atom circles on top, and lets it be
 * recalculated live from a private simulation. Circles and the live control window are reached
 * through replaceable hooks, and an empty hook skips its step. mFrameRect holds the place on
 * screen and is brought back in line with the base class's mObjectRect after moves and updates.
 * AttachLiveSimulation gives the image its simulation; the UpdateWithNew methods recalculate in it
 * and hand the outcome to TakeLiveResult, which swaps the data and restores units, zoom and place.
 * The image's name tells these methods which quantity is shown.
 */
#include "multislice/TSImage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "app/UserMessages.h"
#include "specimen/TSpecimen.h"
#include "image/ImageDisplayHooks.h"
#include "image/TExitWaveInfo.h"
#include "image/TImageInfo.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "multislice/TSimulationDocument.h"
#include "multislice/TSimulation.h"
#include "platform/NumberText.h"

namespace {

// A static inside a function is built on first use, so hooks can be installed even while other
// globals are still being initialised.
TSImageHooks& SImageHookTable() {
  static TSImageHooks hooks;
  return hooks;
}

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
std::int32_t NearPixel(double x) { return static_cast<std::int32_t>(std::lround(x)); }

// The projected cell of the simulation's specimen: width a·sin β and height b·sin α [Å].
void ProjectedCellOf(const TSimulation& simulation, float& width, float& height) {
  // The angles are in radians. At 90 degrees the sine is 1 and the size is the cell edge itself; a
  // = 4 with beta at 120 degrees gives about 3.46.
  width = float(simulation.mSpecimen.a * std::sin(simulation.mSpecimen.beta));
  height = float(simulation.mSpecimen.b * std::sin(simulation.mSpecimen.alpha));
}

}  // namespace

// The swap leaves the previous table in the argument, so the caller gets it back and can reinstall
// it later.
TSImageHooks InstallSImageHooks(TSImageHooks hooks) {
  std::swap(SImageHookTable(), hooks);
  return hooks;
}

const TSImageHooks& SImageHooks() { return SImageHookTable(); }

// Both counts start at 1 and are held to at least 1, so a missing hook or a zero from it still
// gives one unit. Either pointer may be null.
void GetNumberOfDisplayUnits(short* across, short* down) {
  short a = 1, d = 1;
  if (const auto& units = SImageHooks().numberOfDisplayUnits) units(&a, &d);
  if (across) *across = std::max<short>(1, a);
  if (down) *down = std::max<short>(1, d);
}

// Copies plain values, so the overlay can outlive the specimen it came from.
std::vector<TOverlayAtom> OverlayAtomsOf(const TSpecimen& specimen) {
  std::vector<TOverlayAtom> atoms;
  atoms.reserve(specimen.mGeneratedAtoms.size());
  for (const TAtom& atom : specimen.mGeneratedAtoms)
    atoms.push_back({atom.x, atom.y, atom.z, atom.radius, atom.occupancy, atom.color});
  return atoms;
}

// Repeats the atoms over the units shown and projects them to pixels. The loops run to across and
// down inclusive, so that an atom on the cell's origin also appears on the far edges. For one unit
// of 4 by 4 Å, an atom at (0, 0) gives four circles, while one at (0.5, 0.5) gives one, since its
// repeats at 6 Å fall outside.
std::vector<TOverlayCircle> OverlayCircles(const std::vector<TOverlayAtom>& atoms, const TVector& a, const TVector& b,
                                           const TVector& c, int across, int down, float physicalWidth,
                                           float physicalHeight, const platform::Rect& frame) {
  std::vector<TOverlayCircle> circles;
  if (physicalWidth <= 0 || physicalHeight <= 0) return circles;
  // Pixels per Å along each axis. The test above keeps a zero size out of these divisions.
  const double sx = double(frame.Width()) / physicalWidth;
  const double sy = double(frame.Height()) / physicalHeight;
  for (int i = 0; i <= across; ++i)
    for (int j = 0; j <= down; ++j)
      for (const TOverlayAtom& atom : atoms) {
        // Written as a negated comparison so that a NaN occupancy is skipped as well.
        if (!(atom.occupancy > 0)) continue;
        // Positions are fractions of the cell, so adding i and j moves by whole cells. The z term
        // shifts the atom sideways where the c vector is inclined.
        const double fx = atom.x + i, fy = atom.y + j;
        const double x = fx * a.x + fy * b.x + atom.z * c.x;
        const double y = fx * a.y + fy * b.y + atom.z * c.y;
        // Only the upper edges bound the overlay: atoms left of or below the cell's origin are
        // wrapped into the frame horizontally and kept.
        if (x > physicalWidth || y > physicalHeight) continue;
        // A position left of the origin comes in again from the right: in a frame 256 pixels wide,
        // -3 becomes 253. It must happen before frame.left is added, while px still counts from
        // the frame's own edge.
        std::int32_t px = NearPixel(x * sx);
        if (px < 0) px += frame.Width();
        px += frame.left;
        // Specimen y grows upwards and screen y downwards, so the distance is taken from the
        // bottom edge.
        const std::int32_t py = frame.bottom - NearPixel(y * sy);
        // Circles have half the atom's radius, rounded down: 1.5 Å at 10 pixels per Å gives 7.
        // Just the horizontal scale is used, which keeps them round when sx and sy differ.
        const auto radius = static_cast<std::int32_t>(std::floor(0.5 * atom.radius * sx));
        circles.push_back({{px, py}, radius, atom.color});
      }
  return circles;
}

// The order of the table decides, not the order of words in the title: the first entry found
// anywhere in it wins. No match returns the intensity type with *found false, so callers that care
// must test found, which may be null.
DisplayObjectType LiveExitWaveType(const std::string& title, bool* found) {
  struct Word {
    const char* word;
    DisplayObjectType type;
  };
  static constexpr Word kWords[] = {{"Complex", DisplayObjectType::kDisplayExitWaveComplex},
                                    {"Amplitude", DisplayObjectType::kDisplayExitWaveAmplitude},
                                    {"Phase", DisplayObjectType::kDisplayExitWavePhase},
                                    {"Intensity", DisplayObjectType::kDisplayExitWaveIntensity},
                                    {"ExitWave", DisplayObjectType::kDisplayExitWaveIntensity}};
  for (const Word& w : kWords)
    if (title.find(w.word) != std::string::npos) {
      if (found) *found = true;
      return w.type;
    }
  if (found) *found = false;
  return DisplayObjectType::kDisplayExitWaveIntensity;
}

// The two modes differ in strictness. "Image WF Phase # 2" is a phase either way, but a title with
// just the word "Phase" counts as one only when byLensTitle is false. Unmatched titles mean a
// plain image.
DisplayObjectType LiveImageWaveType(const std::string& title, bool byLensTitle) {
  if (byLensTitle) {
    // The lens update knows image-plane waves by their whole titles.
    if (title.find("Image WF Complex") != std::string::npos) return DisplayObjectType::kDisplayImageWaveComplex;
    if (title.find("Image WF Intensity") != std::string::npos) return DisplayObjectType::kDisplayImageWaveIntensity;
    if (title.find("Image WF Amplitude") != std::string::npos) return DisplayObjectType::kDisplayImageWaveAmplitude;
    if (title.find("Image WF Phase") != std::string::npos) return DisplayObjectType::kDisplayImageWavePhase;
    return DisplayObjectType::kDisplayImage;
  }
  if (title.find("Complex") != std::string::npos) return DisplayObjectType::kDisplayImageWaveComplex;
  if (title.find("Amplitude") != std::string::npos) return DisplayObjectType::kDisplayImageWaveAmplitude;
  if (title.find("Phase") != std::string::npos) return DisplayObjectType::kDisplayImageWavePhase;
  if (title.find("Intensity") != std::string::npos) return DisplayObjectType::kDisplayImageWaveIntensity;
  return DisplayObjectType::kDisplayImage;
}

// ---- Construction -------------------------------------------------------------------------------

TSImage::TSImage(const TArray* array, float gamma) : TImage(array, gamma) { CommonSetUp(); }

TSImage::TSImage(TObjectWindow* window, const TArray* array, float gamma) : TImage(window, array, gamma) {
  CommonSetUp();
}

TSImage::TSImage(long width, long height, const float* data) : TImage(width, height, data, 90.0f) { CommonSetUp(); }

// CommonSetUp must run first, since it resets the fields that are then taken from the other image.
// The specimen pointer, private simulation and microscope are not carried over.
TSImage::TSImage(const TSImage* other, numeric::Rect* rect) : TImage(other, rect) {
  CommonSetUp();
  mFrameRect = other->mFrameRect;
  mOverlayAtoms = other->mOverlayAtoms;
  mUnitsAcross = other->mUnitsAcross;
  mUnitsDown = other->mUnitsDown;
  mOverlayCell = other->mOverlayCell;
  mOverlayA = other->mOverlayA, mOverlayB = other->mOverlayB, mOverlayC = other->mOverlayC;
}

// Runs in the body of each constructor, after the TImage part is built, because the frame starts
// as the rectangle that part has set.
void TSImage::CommonSetUp() {
  mObjectType = kSImageType;
  mCalibrationUnit = CalibrationUnit::kAngstrom;
  mXUnit = mYUnit = "Angstrom";
  mUnitsAcross = mUnitsDown = 1;
  mAtomSpecimen = nullptr;
  mMicroscope = nullptr;
  const auto& overlay = SImageHooks().overlayAtoms;
  mOverlayAtoms = overlay ? overlay() : false;
  mFrameRect = mObjectRect;
}

// The hook runs first, while the image still has its simulation, so that listeners can let go of
// it. mMicroscope points into that simulation and is cleared before the simulation is freed.
TSImage::~TSImage() {
  if (const auto& destroyed = SImageHooks().imageDestroyed) destroyed(*this);
  mMicroscope = nullptr;
  mSimulation.reset();
}

TSImage& TSImage::operator=(const TSImage& other) {
  if (this == &other) return *this;
  TImage::operator=(other);
  mFrameRect = other.mFrameRect;
  mOverlayAtoms = other.mOverlayAtoms;
  mUnitsAcross = other.mUnitsAcross;
  mUnitsDown = other.mUnitsDown;
  mAtomSpecimen = other.mAtomSpecimen;
  mOverlayCell = other.mOverlayCell;
  mOverlayA = other.mOverlayA, mOverlayB = other.mOverlayB, mOverlayC = other.mOverlayC;
  mZoom = other.mZoom;
  // The private simulation stays with the image it was made for.
  mSimulation.reset();
  // It pointed into the simulation released above and would otherwise dangle.
  mMicroscope = nullptr;
  mLineTrace.reset();
  return *this;
}

// The caller owns the new image.
TSImage* TSImage::Copy() const { return new TSImage(this, nullptr); }

// Replaces the pixel data and clears whatever was derived from the old data. A null array changes
// nothing.
void TSImage::ResetImage(const TArray* array, float gamma) {
  if (array == nullptr) return;
  // Copied before anything is released: the array may be this image's own data, and if the
  // allocation throws, the image is still whole.
  auto data = std::make_unique<TArray>(*array);
  if (mOwnsDisplayArray) delete mDisplayArray;
  mOwnsDisplayArray = false;
  mDisplayArray = nullptr;
  mData = std::move(data);
  mWidth = mData->mWidth;
  mHeight = mData->mHeight;
  mGamma = gamma;
  SetObjectRect(platform::MakeRect(0, 0, std::int32_t(mWidth), std::int32_t(mHeight)));
  // The calibration is lost here, so a caller that knows the physical size must set the scales
  // again afterwards, as TakeLiveResult does.
  mXScale = mYScale = 1.0f;
  mIsComplex = mData->mIsComplex;
  mIsRealSpace = true;
  // Limits, range and histogram were measured on the old data and must not be applied to the new.
  mFixedLimits = false;
  mMinimum = mMaximum = 0;
  mBlackLimit = mWhiteLimit = 0;
  mDisplayRange = {};
  mDisplayHistogram = {};
  mSizeChanged = true;
  DisposePicture();
}

// ---- Drawing and the mouse --------------------------------------------------------------------------

void TSImage::Draw(platform::TPort& port, bool redraw) {
  // An image without a picture builds one first and takes its frame from the resulting rectangle.
  // After that the frame decides where the base class draws, and the circles come last so that
  // they lie on top.
  if (!HasPicture()) {
    CreateGWorld(true, false);
    mFrameRect = mObjectRect;
  }
  SetObjectRect(mFrameRect);
  TImage::Draw(port, redraw);
  if (mOverlayAtoms)
    if (const auto& draw = SImageHooks().drawCircles) draw(port, OverLayAtoms());
}

std::vector<TOverlayCircle> TSImage::OverLayAtoms() {
  // Zero means the counts are not known yet.
  if (mUnitsAcross == 0) GetNumberOfDisplayUnits(&mUnitsAcross, &mUnitsDown);
  // The specimen is looked up on first need from the current simulation and then kept, so a later
  // change of current simulation doesn't alter this image's atoms.
  if (mAtomSpecimen == nullptr && gCurrentSimulation != nullptr && gCurrentSimulation->mDocument != nullptr)
    mAtomSpecimen = gCurrentSimulation->mDocument->GetSpecimen();
  std::vector<TOverlayCircle> circles;
  // The atoms stored in the image itself serve when there is no specimen to ask.
  if (mAtomSpecimen != nullptr)
    circles = OverlayCircles(OverlayAtomsOf(*mAtomSpecimen), mAtomSpecimen->mCellVectorA, mAtomSpecimen->mCellVectorB,
                             mAtomSpecimen->mCellVectorC, mUnitsAcross, mUnitsDown, PhysicalWidth(), PhysicalHeight(),
                             mFrameRect);
  else
    circles = OverlayCircles(mOverlayCell, mOverlayA, mOverlayB, mOverlayC, mUnitsAcross, mUnitsDown, PhysicalWidth(),
                             PhysicalHeight(), mFrameRect);
  SetObjectRect(mFrameRect);
  return circles;
}

// The base class moves its own rectangle; the frame must move by the same amount, or the next Draw
// would put the image back.
void TSImage::Shift(int dh, int dv) {
  TImage::Shift(dh, dv);
  mFrameRect = platform::MakeRect(mFrameRect.left + dh, mFrameRect.top + dv, mFrameRect.right + dh,
                                  mFrameRect.bottom + dv);
}

void TSImage::DoMouseDown(const platform::Point& p) {
  TImage::DoMouseDown(p);
  mFrameRect = mObjectRect;
}

// Scales the frame about its centre: 0 to 100 with a factor of 1.5 becomes -25 to 125. r refers to
// mFrameRect itself, so the centre and size are worked out before the frame is overwritten.
void TSImage::ChangeMagnification(float factor) {
  mMagnification *= factor;
  const platform::Rect& r = mFrameRect;
  const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  const double w = double(r.Width()) * factor, h = double(r.Height()) * factor;
  mFrameRect = platform::MakeRect(NearPixel(cx - w / 2), NearPixel(cy - h / 2), NearPixel(cx + w / 2),
                                  NearPixel(cy + h / 2));
  SetObjectRect(mFrameRect);
}

// A delta of 120 enlarges by 1.25, and -120 shrinks to 0.75.
bool TSImage::DoWheelEvent(const platform::Point&, long delta) {
  ChangeMagnification(1.0f + float(delta) / 480.0f);
  return true;
}

// The order of the tests sets who gets the click: other tools, then a line trace under the
// pointer, then a double click, then the control key. A plain click returns false even though it
// may select the image in the live control.
bool TSImage::DoMouseDown(const platform::Point& p, ToolType tool, bool doubleClick) {
  if (tool != kPointerTool) {
    const bool handled = TImage::DoMouseDown(p, tool, doubleClick);
    mFrameRect = mObjectRect;
    return handled;
  }
  if (mLineTrace && mLineTrace->InObject(p)) return TImage::DoMouseDown(p, tool, doubleClick);
  // A click beside the trace deselects it before the image acts on the click.
  if (mLineTrace) mLineTrace->Select(false);
  if (doubleClick) {
    std::unique_ptr<TSImage> copy(Copy());
    // The copy shows the atoms of its own specimen, which the document may change or close.
    if (mOverlayAtoms && mAtomSpecimen != nullptr) {
      copy->mOverlayCell = OverlayAtomsOf(*mAtomSpecimen);
      copy->mOverlayA = mAtomSpecimen->mCellVectorA;
      copy->mOverlayB = mAtomSpecimen->mCellVectorB;
      copy->mOverlayC = mAtomSpecimen->mCellVectorC;
    }
    copy->SetName(mName);
    DisplayInNewWindow(std::move(copy));
    gEventCreatedNewWindow = true;
    return true;
  }
  const auto& hooks = SImageHooks();
  if (hooks.controlKeyDown && hooks.controlKeyDown()) {
    OpenLiveControlFromClick();
    return true;
  }
  if (mSimulation && hooks.selectInLiveControl) hooks.selectInLiveControl(*this);
  return false;
}

// The activation is tried only when the image has no simulation yet, and may attach one. If it
// fails, no control is shown.
void TSImage::OpenLiveControlFromClick() {
  const auto& hooks = SImageHooks();
  // A live image opens its control at once; another only once a live control window is active.
  if ((mSimulation != nullptr || ActivateLiveControlWindow()) && hooks.showLiveControl)
    hooks.showLiveControl(*this, true);
}

bool TSImage::DoMouseRightClick(const platform::Point& where, ToolType tool) {
  if (tool != kPointerTool || mData->mIsComplex) return TImage::DoMouseRightClick(where, tool);
  OpenLiveControlFromClick();
  return true;
}

// The base update can change the object's rectangle, so the frame takes it over.
void TSImage::Update(bool recompute) {
  TImage::Update(recompute);
  mFrameRect = mObjectRect;
}

// Remembered only when the base class accepts it, because TakeLiveResult applies the stored zoom
// again to each new result.
bool TSImage::AdjustZoom(float factor) {
  if (!TImage::AdjustZoom(factor)) return false;
  mZoom = factor;
  return true;
}

// The stored counts serve twice: TakeLiveResult repeats the new data by them, and OverLayAtoms
// repeats the atoms to match.
bool TSImage::AdjustNumberOfUnits(short across, short down) {
  if (!TImage::AdjustNumberOfUnits(across, down)) return false;
  mUnitsAcross = across;
  mUnitsDown = down;
  return true;
}

// ---- Live control -------------------------------------------------------------------------------------

namespace {

// Just these two kinds carry what AttachLiveSimulation needs: an image number or an exit-wave
// thickness.
bool LiveControlApplies(const TObjectInfo* info) {
  return info != nullptr && (info->mInfoKind == TObjectInfo::kExitWaveInfo || info->mInfoKind == TObjectInfo::kImageInfo);
}

}  // namespace

// Here the image must also be selected, while OwnWindowCommandEnabled asks only for the right kind
// of info.
bool TSImage::UpdateCommandStatus(platform::FourCharCode command) {
  if (command != platform::FourChar("lvmc")) return TImage::UpdateCommandStatus(command);
  return mSelected && LiveControlApplies(mInfo.get());
}

std::optional<bool> TSImage::OwnWindowCommandEnabled(platform::FourCharCode command) const {
  if (command != platform::FourChar("lvmc")) return TImage::OwnWindowCommandEnabled(command);
  return LiveControlApplies(mInfo.get());
}

// The command counts as handled even if no control could be opened.
bool TSImage::HandleCommand(platform::FourCharCode command) {
  if (command != platform::FourChar("lvmc")) return TImage::HandleCommand(command);
  ActivateLiveControlWindow();
  return true;
}

// On first use the image gets a worker copy of the current simulation, which it owns from then on.
// Later calls find mSimulation set and just show the control.
bool TSImage::ActivateLiveControlWindow() {
  if (!mSimulation) {
    if (gCurrentSimulation == nullptr) {
      PutMessage("There is no simulation to control this image with");
      return false;
    }
    if (!AttachLiveSimulation(gCurrentSimulation->WorkerCopy())) return false;
  }
  if (const auto& show = SImageHooks().showLiveControl) show(*this, false);
  return true;
}

// Takes ownership of the simulation in every case. An image of the wrong kind keeps the live
// simulation it had, but a failed initialisation drops that one too, along with the microscope
// pointer into it.
bool TSImage::AttachLiveSimulation(std::unique_ptr<TSimulation> simulation) {
  if (!simulation) return false;
  TLiveImageInfo info;
  if (mInfo && mInfo->mInfoKind == TObjectInfo::kImageInfo) {
    info.kind = DisplayObjectType::kDisplayImage;
    // The cast relies on mInfoKind, tested just before, to name the real type.
    info.number = static_cast<const TImageInfo&>(*mInfo).mNumber;
  } else if (mInfo && mInfo->mInfoKind == TObjectInfo::kExitWaveInfo) {
    info.kind = DisplayObjectType::kDisplayExitWaveComplex;
    info.thickness = static_cast<const TExitWaveInfo&>(*mInfo).mThickness;
  } else {
    PutMessage("Live control needs a simulated image or exit wave");
    return false;
  }
  if (!simulation->InitializeLiveMicroscopeControl(info)) {
    mSimulation.reset();
    mMicroscope = nullptr;
    return false;
  }
  mSimulation = std::move(simulation);
  // Points into the object mSimulation owns, so both must be replaced or cleared together.
  mMicroscope = &mSimulation->mMicroscope;
  return true;
}

// Puts the simulation's latest image into this one and repeats the display steps that ResetImage
// has undone. Without a simulation or a result, the old picture stays.
void TSImage::TakeLiveResult(const platform::Rect& keptRect) {
  if (!mSimulation || !mSimulation->mImage) return;
  ResetImage(mSimulation->mImage.get(), float(mSimulation->mSpecimen.GammaDegrees()));
  float width = 0, height = 0;
  ProjectedCellOf(*mSimulation, width, height);
  // Å per pixel: a cell 4 Å wide on 256 pixels gives 0.015625. An empty size falls back to 1 and
  // avoids a division by zero.
  mXScale = mWidth > 0 ? width / float(mWidth) : 1.0f;
  mYScale = mHeight > 0 ? height / float(mHeight) : 1.0f;
  mCalibrationUnit = CalibrationUnit::kAngstrom;
  mXUnit = mYUnit = "Angstrom";
  // Held in locals because the two Adjust calls below write these same members.
  const short across = mUnitsAcross, down = mUnitsDown;
  const float zoom = mZoom;
  if (zoom >= 1) {
    AdjustNumberOfUnits(across, down);
    AdjustZoom(zoom);
  } else {
    AdjustZoom(zoom);
    AdjustNumberOfUnits(across, down);
  }
  AdjustAngle();
  AdjustSampling();
  FlipVertical();
  // The steps above may have changed the rectangle; the kept one is put back so the image stays
  // where the user had it. It has to precede Update, which copies mObjectRect into the frame.
  SetObjectRect(keptRect);
  mFrameRect = keptRect;
  Update(true);
  if (const auto& update = ImageDisplayHooks().updateWindow) update(*this);
}

// Expects the new lens values to be in the simulation's microscope already, for example set
// through mMicroscope.
void TSImage::UpdateWithNewMicroscopeParameters() {
  if (!mSimulation) return;
  const platform::Rect kept = mObjectRect;
  mSimulation->UpdateLiveMicroscopeImage(LiveImageWaveType(mName, true));
  if (mInfo && mInfo->mInfoKind == TObjectInfo::kImageInfo) {
    auto& info = static_cast<TImageInfo&>(*mInfo);
    // The focus comes from the microscope while the thickness stays as recorded. Number 3 at focus
    // -400 and thickness 50 is titled "Image # 3 F = -400A, T = 50A".
    info.mFocus = mSimulation->mMicroscope.focusStart;
    char name[120];
    platform::FormatInto(name, sizeof name, "Image # %ld F = %.0fA, T = %.0fA", long(info.mNumber), double(info.mFocus),
                         double(info.mThickness));
    SetName(name);
  }
  TakeLiveResult(kept);
}

// The picture changes only if the recalculation succeeds. An exit wave whose title names no known
// type is left as it is, though the simulation has already taken the new tilt.
void TSImage::UpdateWithNewTiltParameters(const TVector& tilt) {
  if (!mSimulation || !mInfo) return;
  const platform::Rect kept = mObjectRect;
  mSimulation->mCrystalTilt = tilt;
  bool ok = false;
  if (mInfo->mInfoKind == TObjectInfo::kImageInfo) {
    ok = mSimulation->UpdateLiveTiltImage(DisplayObjectType::kDisplayImage);
  } else if (mInfo->mInfoKind == TObjectInfo::kExitWaveInfo) {
    bool found = false;
    const DisplayObjectType type = LiveExitWaveType(mName, &found);
    if (found) ok = mSimulation->UpdateLiveTiltImage(type);
  }
  if (ok) TakeLiveResult(kept);
}

// Reads the shown quantity from the name, recalculates, then writes a new name. A failed
// calculation returns before the name, the info or the picture is touched.
void TSImage::UpdateWithNewThickness(float thickness) {
  if (!mSimulation || !mInfo) return;
  const platform::Rect kept = mObjectRect;
  mSimulation->mCurrentThickness = thickness;
  char name[160];
  if (mInfo->mInfoKind == TObjectInfo::kImageInfo) {
    const DisplayObjectType type = LiveImageWaveType(mName, false);
    if (!mSimulation->UpdateLiveThicknessImage(type)) return;
    auto& info = static_cast<TImageInfo&>(*mInfo);
    info.mFocus = mSimulation->mMicroscope.focusStart;
    // Read back from the simulation, so that info and title give the thickness it holds after the
    // calculation.
    info.mThickness = mSimulation->mCurrentThickness;
    // Each format must keep the word that LiveImageWaveType looks for, since the next thickness
    // change reads the type from this name. "Image WF Phase # 2, F = -400A, T = 80A" is found as a
    // phase again.
    const char* format = "Image # %ld, F = %.0fA, T = %.0fA";
    if (type == DisplayObjectType::kDisplayImageWaveComplex) format = "Image WF Complex # %ld, F = %.0fA, T = %.0fA";
    if (type == DisplayObjectType::kDisplayImageWaveIntensity) format = "Image WF Intensity # %ld, F = %.0fA, T = %.0fA";
    if (type == DisplayObjectType::kDisplayImageWaveAmplitude) format = "Image WF Amplitude # %ld, F = %.0fA, T = %.0fA";
    if (type == DisplayObjectType::kDisplayImageWavePhase) format = "Image WF Phase # %ld, F = %.0fA, T = %.0fA";
    platform::FormatInto(name, sizeof name, format, long(info.mNumber), double(info.mFocus), double(info.mThickness));
  } else if (mInfo->mInfoKind == TObjectInfo::kExitWaveInfo) {
    bool found = false;
    const DisplayObjectType type = LiveExitWaveType(mName, &found);
    if (!found || !mSimulation->UpdateLiveThicknessImage(type)) return;
    static_cast<TExitWaveInfo&>(*mInfo).mThickness = thickness;
    // The same rule holds for LiveExitWaveType. A title with just "ExitWave" maps to intensity and
    // becomes, for example, "XWF Intensity at 52.5A".
    const char* format = "XWF Intensity at %.1fA";
    if (type == DisplayObjectType::kDisplayExitWaveComplex) format = "XWF Complex at %.1fA";
    if (type == DisplayObjectType::kDisplayExitWaveAmplitude) format = "XWF Amplitude at %.1fA";
    if (type == DisplayObjectType::kDisplayExitWavePhase) format = "XWF Phase at %.1fA";
    platform::FormatInto(name, sizeof name, format, double(thickness));
  } else {
    // Must return here, since name has not been filled for other kinds of info.
    return;
  }
  SetName(name);
  TakeLiveResult(kept);
}
