// The image window: construction and destruction, the window tag, the overlay lookups, the
// messages of the windows it follows, its commands, saving and closing.

#include "imagewindow/TImageWindow.h"
#include "imagewindow/ObjectPixels.h"

#include "app/TDisplayObjectList.h"
#include "app/TMessage.h"
#include "app/WindowTags.h"
#include "app/UserMessages.h"
#include "app/ui/ApplicationFunctions.h"
#include "app/ui/Prompts.h"
#include "app/ui/TClipBoard.h"
#include "app/ui/TCursorWindow.h"
#include "app/ui/TSelection.h"
#include "app/ui/TTextWindow.h"
#include "app/ui/TWindowList.h"
#include "app/ui/ToolPalette.h"
#include "image/ImageServices.h"
#include "image/TImage.h"
#include "image/TMask.h"
#include "imagewindow/ImageCommandTable.h"
#include "imagewindow/ImageMenuActions.h"
#include "imagewindow/TImageCalculator.h"
#include "imagewindow/ImageWindowGeometry.h"
#include "imagewindow/TLineTrace.h"
#include "numeric/TArray.h"
#include "platform/TickClock.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

bool TImageWindow::mProcessInPlace = false;
TImageWindow* gCurrentFrontImageWindow = nullptr;
const double gRadToDegree = 180.0 / std::numbers::pi;
const double gDegreeToRad = std::numbers::pi / 2 / 90.0;

namespace {

using platform::FourChar;
using platform::MakeRect;
using platform::Rect;

constexpr platform::FourCharCode kPeakListType = FourChar("pkLs");
constexpr platform::FourCharCode kLatticeType = FourChar("latt");
constexpr platform::FourCharCode kAnnotationType = FourChar("anot");
constexpr long kFollowSpectrum = static_cast<long>(FourChar("chFc"));
constexpr long kMasksChanged = static_cast<long>(FourChar("cMsk"));
constexpr long kFollowerCloses = static_cast<long>(FourChar("clos"));

// The window's magnification from the image's stored one (−1 for none).
double StoredMagnification(const TImage& image) {
  return image.mDisplayMagnification > 0 ? image.mDisplayMagnification : 1.0;
}

// The unzoomed size of the image as drawn: its picture's, an oblique real-space cell's shear
// included.
Rect ShearedWorld(const TImage& image) { return image.GetImageDisplayRect(); }

// The largest content the window may open with: the room beside the palettes for a new window,
// the screen less the zoom box's margins for one at its image's stored place.
platform::Point RoomFor(const TImage& image) {
  if (image.WindowPosition().h == -1) return platform::NewWindowLargestContent();
  const platform::Point screen = TImageWindow::ScreenSize();
  return {screen.h - 100, screen.v - 100};
}

// The content rectangle in global coordinates: the image's stored place, or the free place for a
// new window beside the palettes and the windows open, so that each window opened can be seen.
platform::TWindowSpec SpecFor(const TImage& image, int width, int height) {
  platform::TWindowSpec spec;
  spec.layer = platform::WindowLayer::Document;
  platform::Point at = image.WindowPosition();
  if (at.h == -1) {
    // The window opens at least as wide as its menu bar (WidenToMenuBar).
    const Rect place = platform::PlaceNewWindow(std::max({width, platform::MenuBarWidth(), 1}), std::max(height, 1));
    at = {place.left, place.top};
  }
  spec.bounds = MakeRect(at.h, at.v, at.h + std::max(width, 1), at.v + std::max(height, 1));
  return spec;
}

// Windows open at the size zooming out will give them, so that a large image never gets a back
// buffer of its full size only to shrink it at once.
platform::TWindowSpec ZoomedOutSpec(const TImage& image, const Rect& world) {
  const platform::Point room = RoomFor(image);
  const imagewindow::TWindowFit fit = imagewindow::OpeningFitWithin(
      std::max(world.Width(), 1), std::max(world.Height(), 1), StoredMagnification(image), room.h, room.v);
  return SpecFor(image, fit.width, fit.height);
}

}  // namespace

// ---- Construction and destruction ----------------------------------------------------------

TImageWindow::TImageWindow(const platform::Rect& rect, const std::string& title, TImage* image, TCommander* commander)
    : TWindow(ZoomedOutSpec(*image, rect), commander), mImage(image) {
  Initialise(MakeRect(0, 0, std::max(rect.Width(), 1), std::max(rect.Height(), 1)), title, true);
}

TImageWindow::TImageWindow(TImage* image, TCommander* commander)
    : TWindow(ZoomedOutSpec(*image, ShearedWorld(*image)), commander), mImage(image) {
  const Rect world = ShearedWorld(*image);
  Initialise(MakeRect(0, 0, std::max(world.Width(), 1), std::max(world.Height(), 1)),
             image->mName.empty() ? "untitled" : image->mName, false);
}

void TImageWindow::Initialise(const platform::Rect& world, const std::string& title, bool named) {
  SetWindowType(kWindowType);
  SetContentChanged(false);
  mDisplayObjects = std::make_unique<TDisplayObjectList>();
  SetZoomAndPan(StoredMagnification(*mImage), 0, 0);
  // The first click must not count as the second of a double click.
  mPrevClickTime = platform::TickCount() - platform::DoubleClickTicks() - 1;
  mWorldBounds = world;
  mImage->SetWindow(this);
  if (named) mImage->SetName(title);
  if (mImage->mName.empty()) mImage->mName = title;
  AssignWindowTag(mImage->mWindowTag);
  Retitle();
  mImageRect = imagewindow::ZoomedImageRect(world.Width(), world.Height(), Zoom(), 0, 0);
  MarkWorldChanged();
  SetSelection(nullptr);
  SetToolSection(ToolSection::kImageToolSection);
  WriteObjectInfo(mImage.get());
  const platform::Point room = RoomFor(*mImage);
  ZoomOutWithin(room.h, room.v, true);
  WidenToMenuBar();
  // The image lies at the top-left of a window widened to its menu bar: windows opened later
  // may cover the empty rest.
  if (PlatformWindow() != nullptr) PlatformWindow()->SetShownPart([this] { return mImageRect; });
  Show();
  DrawImageDisplaySettings(mImage.get(), true);
  gCurrentFrontImageWindow = this;
  TellImageCalculator(this, true);
}

TImageWindow::~TImageWindow() {
  // What the window shows is this window's to tell only while it lives.
  if (PlatformWindow() != nullptr) PlatformWindow()->SetShownPart({});
  // Windows that work on this window's image stop using it.
  TMessage closing{kFollowerCloses, nullptr};
  BroadCastMessage(closing);
  TellImageCalculator(this, false);
  NotifyCommandersOfRemoval();
  // A live spectrum that follows this image stops following.
  if (TListener* follower = GetListenerToMessage(kLiveSpectrum)) follower->Messages().RemoveMessage(kLiveSpectrum);
  // Mask option windows go while the window can still answer the activation their closing brings.
  TMask::CloseOptionsWindows(*mDisplayObjects);
  SetSelection(nullptr);
  mCurrentObject = nullptr;
  mDisplayObjects.reset();
  if (mTagNumber) ReleaseWindowTag(*mTagNumber);
  if (gCurrentFrontImageWindow == this) gCurrentFrontImageWindow = nullptr;
  if (mImage) {
    mImage->SetWindow(nullptr);
    mImage.reset();
  }
}

void TImageWindow::SetImage(std::unique_ptr<TImage> image) {
  if (mImage) mImage->SetWindow(nullptr);
  mImage = std::move(image);
  if (!mImage) return;
  mImage->SetWindow(this);
  mImage->mWindowTag = static_cast<std::int16_t>(mTagNumber.value_or(-1));
  for (int i = 0; i < mDisplayObjects->Count(); ++i)
    if (auto* trace = dynamic_cast<TLineTrace*>(mDisplayObjects->GetObject(i))) trace->SetImage(mImage.get());
  Retitle();
  MarkWorldChanged();
  DoUpdate();
}

// ---- Window tag ----------------------------------------------------------------------------

void TImageWindow::AssignWindowTag(int tag) {
  if (mTagNumber) ReleaseWindowTag(*mTagNumber);
  mTagNumber = ::AssignWindowTag(tag);
  mWindowTag = mTagNumber ? ::WindowTagText(*mTagNumber) : std::string();
  if (mImage) mImage->mWindowTag = static_cast<std::int16_t>(mTagNumber.value_or(-1));
}

bool TImageWindow::SetWindowTag(int tag) {
  if (tag >= kWindowTagCount) {
    PutMessage("Please use a window tag in the range 0-499");
    return false;
  }
  if (tag >= 0 && tag != mTagNumber.value_or(-1) && WindowTagInUse(tag)) {
    PutMessage("The window tag " + ::WindowTagText(tag) + " is in use by another window");
    return false;
  }
  if (mTagNumber) ReleaseWindowTag(*mTagNumber);
  mTagNumber.reset();
  AssignWindowTag(tag);
  Retitle();
  return true;
}

void TImageWindow::Retitle() {
  if (PlatformWindow() == nullptr || !mImage) return;
  const std::string name = mImage->mName.empty() ? "untitled" : mImage->mName;
  PlatformWindow()->SetTitle(mWindowTag.empty() ? name : mWindowTag + " : " + name);
}

// ---- Overlay lookups -----------------------------------------------------------------------

namespace {

TObject* FirstOfType(const TDisplayObjectList& list, platform::FourCharCode type) {
  for (int i = 0; i < list.Count(); ++i)
    if (TObject* object = list.GetObject(i); object->GetObjectType() == type) return object;
  return nullptr;
}

}  // namespace

TObject* TImageWindow::GetPeakList() const { return FirstOfType(*mDisplayObjects, kPeakListType); }
TObject* TImageWindow::GetLattice() const { return FirstOfType(*mDisplayObjects, kLatticeType); }
TObject* TImageWindow::GetLineTrace() const { return FirstOfType(*mDisplayObjects, TLine::kTraceType); }

TObject* TImageWindow::GetNthAnnotation(long n) const {
  long seen = 0;
  for (int i = 0; i < mDisplayObjects->Count(); ++i)
    if (TObject* object = mDisplayObjects->GetObject(i); object->GetObjectType() == kAnnotationType)
      if (++seen == n) return object;
  return nullptr;
}

long TImageWindow::GetNumberOfAnnotations() const {
  long count = 0;
  for (int i = 0; i < mDisplayObjects->Count(); ++i)
    if (mDisplayObjects->GetObject(i)->GetObjectType() == kAnnotationType) ++count;
  return count;
}

TObject* TImageWindow::FirstSelectedObject() const {
  for (int i = 0; i < mDisplayObjects->Count(); ++i)
    if (TObject* object = mDisplayObjects->GetObject(i); object->IsSelected()) return object;
  return nullptr;
}

// ---- What the image and the objects need ---------------------------------------------------

platform::Rect TImageWindow::PortBounds() const { return GetDrawingBounds(); }

void TImageWindow::ObjectRenamed(TObject& object, std::string_view) {
  if (&object != mImage.get()) return;
  Retitle();
  // The Info palette names the front window's image: a new name (Save As) shows there at once.
  if (gCurrentFrontImageWindow == this) WriteObjectInfo(mImage.get());
}

void TImageWindow::DetachAndClose(TObject& object) {
  if (&object == mImage.get()) (void)mImage.release();
  Close();
}

void TImageWindow::ObjectDestroyed(TObject& object) {
  if (&object == mImage.get()) (void)mImage.release();
  if (&object == mCurrentObject) mCurrentObject = nullptr;
}

// ---- Activation ----------------------------------------------------------------------------

void TImageWindow::ShowSelectedInfo() {
  if (TObject* object = FirstSelectedObject())
    WriteObjectInfo(object);
  else if (Selection() != nullptr && Selection()->IsSelected())
    WriteObjectInfo(Selection());
  else
    WriteObjectInfo(mImage.get());
}

void TImageWindow::Activated() {
  SetToolSection(ToolSection::kImageToolSection);
  TWindow::Activated();
  gCurrentFrontImageWindow = this;
}

void TImageWindow::DoActivate(bool active) {
  if (!active || !mImage) return;
  mCurrentObject = FirstSelectedObject();
  SetToolSection(ToolSection::kImageToolSection);
  ShowSelectedInfo();
  DrawImageDisplaySettings(mImage.get(), true);
}

void TImageWindow::Select() {
  if (PlatformWindow() != nullptr) PlatformWindow()->Select();
  DoActivate(true);
}

// ---- Messages of the windows this one follows ----------------------------------------------

std::unique_ptr<TImage> TImageWindow::LiveSpectrum() const {
  if (!mImage) return nullptr;
  numeric::Rect area{0, 0, static_cast<std::int32_t>(mImage->mHeight), static_cast<std::int32_t>(mImage->mWidth)};
  if (const TSelection* selection = Selection()) {
    const Rect& r = selection->mSelectionRect;
    area = numeric::Rect{r.top, r.left, r.bottom, r.right};
  }
  // The cut itself is transformed, made complex as it is cut (as 'fft ' transforms a copy of it).
  const bool ofReal = mImage->mIsRealSpace && !mImage->mIsComplex;
  auto cut = std::make_unique<TImage>(*mImage, TImage::TComplexPixels{}, &area);
  if (cut->mWidth < 1 || cut->mHeight < 1 || !imagemenu::ForwardTransformWithBookkeeping(*cut, ofReal)) return nullptr;
  return cut;
}

void TImageWindow::FeedLiveSpectrum() {
  if (!IsAnyoneListeningToMessage(kLiveSpectrum)) return;
  std::unique_ptr<TImage> spectrum = LiveSpectrum();
  if (!spectrum) return;
  // The spectrum is made for this step alone: a follower that is the only listener takes its
  // pixels instead of copying them.
  TMessage message{kLiveSpectrum, spectrum.get(), Listeners().Count() == 1};
  BroadCastMessage(message);
}

void TImageWindow::TakeOverImage(TImage& incoming, bool mayTake) {
  // The same size takes the new pixels; any other size replaces the image.
  if (incoming.mData->mWidth == mImage->mData->mWidth && incoming.mData->mHeight == mImage->mData->mHeight) {
    if (mayTake && !incoming.mData->mBorrowed && !mImage->mData->mBorrowed)
      mImage->mData->Swap(*incoming.mData);  // the same array, its block and bookkeeping the new ones
    else
      *mImage->mData = *incoming.mData;  // into the block it has
    mImage->mIsComplex = mImage->mData->mIsComplex;
    mImage->mData->ResetStatistics();
  } else {
    auto copy = std::make_unique<TImage>(incoming);
    copy->mName = mImage->mName;
    SetImage(std::move(copy));
  }
  UpdateImage(true);
}

bool TImageWindow::ListenToMessage(TMessage& message) {
  const long id = message.mId;
  if (id != kFollowerCloses) {
    bool enabled = false, checked = false;
    GetCommandStatus(id, &enabled, &checked);
    if (!enabled) return false;
  }
  auto* incoming = static_cast<TImage*>(message.mData);
  if (id == kLiveSpectrum) {
    if (incoming == nullptr) {
      Messages().RemoveMessage(kLiveSpectrum);
      return false;
    }
    if (!mImage) return false;
    TakeOverImage(*incoming, message.mDataMayBeTaken);
    DoUpdate();
    FeedLiveSpectrum();
  } else if (id == kFollowSpectrum) {
    if (incoming == nullptr) {
      Messages().RemoveMessage(kFollowSpectrum);
      return false;
    }
    if (!mImage) return false;
    TakeOverImage(*incoming, message.mDataMayBeTaken);
    DoUpdate();
  } else if (id == kMasksChanged) {
    DoUpdate();
    if (!mImage || !IsAnyoneListeningToMessage(kLiveSpectrum)) return false;
    // The masked spectrum, transformed back, goes to the image it was made from.
    TImage copy(*mImage);
    TMask::ApplyCombinedMasks(*mDisplayObjects, copy);
    std::unique_ptr<TImage> back = copy.InverseFourierTransform();
    if (!back) return false;
    TMessage forward{kLiveSpectrum, back.get()};
    BroadCastMessage(forward);
  }
  // 'clos': a follower's own destruction already detached it from this window.
  return false;
}

// ---- Commands ------------------------------------------------------------------------------

bool TImageWindow::HandleCommand(std::uint32_t cmd) {
  mCurrentObject = FirstSelectedObject();
  if (mCurrentObject != nullptr && mCurrentObject->HandleCommand(cmd)) return true;
  if (mImage && mImage->HandleCommand(cmd)) return true;
  const TImageCommand* command = FindImageCommand(cmd);
  if (command == nullptr) return TWindow::HandleCommand(cmd);
  // A row whose action is not installed is not taken: the application decides.
  if (!command->action || !mImage) return false;
  const TImageCommandAction action = command->action;  // the action may install others
  return action(*this);
}

bool TImageWindow::UpdateCommandStatus(std::uint32_t cmd) {
  mCurrentObject = FirstSelectedObject();
  if (mCurrentObject != nullptr && mCurrentObject->UpdateCommandStatus(cmd)) return true;
  if (const std::optional<bool> enabled = mImage ? mImage->OwnWindowCommandEnabled(cmd) : std::nullopt) {
    platform::EnableMenuCommand(cmd, *enabled);
    platform::CheckMenuCommand(cmd, false);
    return true;
  }
  if (mImage && mImage->UpdateCommandStatus(cmd)) return true;
  const TImageCommand* command = FindImageCommand(cmd);
  if (command == nullptr) {
    if (cmd == FourChar("undo")) {
      platform::EnableMenuCommand(cmd, false);
      return true;
    }
    return TWindow::UpdateCommandStatus(cmd);
  }
  if (command->rule == nullptr) return false;
  const TImageCommandState state = ImageCommandState(*command, *this);
  platform::EnableMenuCommand(cmd, state.enabled);
  platform::CheckMenuCommand(cmd, state.checked);
  return true;
}

// ---- Saving and closing --------------------------------------------------------------------

bool TImageWindow::Save() { return mImage && mImage->Save(); }
bool TImageWindow::SaveAs() { return mImage && mImage->SaveAs(); }
void TImageWindow::OnCommandSave() { Save(); }
void TImageWindow::OnCommandSaveAs() { SaveAs(); }

bool TImageWindow::HasUnsavedWork() const { return mImage && mImage->mModified; }

bool TImageWindow::AttemptClose() {
  mCurrentObject = FirstSelectedObject();
  // Every mask's options window goes with the window.
  TMask::CloseOptionsWindows(*mDisplayObjects);
  if (!mImage || !mImage->mModified) return true;
  switch (SaveDialog("Do you want to save the image \"" + mImage->mName + "\" before closing it?")) {
    case SaveAnswer::kSave: return Save();  // a failed save keeps the window and the image
    case SaveAnswer::kDontSave: return true;
    default: return false;
  }
}

void TImageWindow::OnCommandClose() {
  const bool option = platform::OptionKeyDown(), shift = platform::ShiftKeyDown();
  if (option && shift) {
    // Every other image window closes without a question, then this one.
    std::vector<TWindow*> others;
    if (const TWindowList* list = GetApplicationWindowList())
      for (int i = 0; i < list->WindowCount(); ++i)
        if (TWindow* w = list->GetTWindow(i); w != this && w->WindowType() == kWindowType) others.push_back(w);
    for (TWindow* w : others) w->CloseWindow();
    CloseWindow();
    return;
  }
  if (option) {
    CloseWindow();
    return;
  }
  if (AttemptClose()) CloseWindow();
}
