/*
 * Lets the user mark three areas on a series image and set a focus value for each image. Areas are
 * kept as fractions of the image, while the mouse works in window coordinates; Draw stores the
 * image's place in mDisplayRect, and AreaRect and SetArea convert through it, so mouse work
 * depends on an earlier drawing. Control 31 chooses the current area, numbered from 1, whereas the
 * arrays count from 0. Areas and focus edits stay in the window's own copies until
 * CollectDialogInput writes them to the record, but the custom-focus switch and a focus file reach
 * the record at once.
 */
#include "reconstruction/ui/TReconstructionAreaWindow.h"

#include "app/FieldNumber.h"
#include "app/UserMessages.h"
#include "app/ui/FilePanels.h"
#include "fileformats/FileUtilities.h"
#include "image/TImage.h"
#include "image/TImageStack.h"
#include "platform/ui/Events.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "reconstruction/ReconstructionArea.h"
#include "reconstruction/SeriesImages.h"
#include "reconstruction/TIERecord.h"
#include "numeric/Rounding.h"
#include "reconstruction/ui/SeriesImageView.h"
#include "reconstruction/ui/TCSelection.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <exception>

namespace {

// The constructor compares areas with this value exactly to decide whether they start as
// whole-image areas.
constexpr FRect kWholeImage{0, 0, 1, 1};
// Indexed like mAreas: red for reconstruction, yellow for alignment, green for normalization, with
// 16 bits per colour channel.
const platform::RGBColor kAreaColours[3] = {{65535, 0, 0}, {65535, 65535, 0}, {0, 65535, 0}};

// The widest focus the field takes [Å], and the widest area side [pixels].
constexpr double kLargestFocus = 1.0e9;
constexpr double kLargestSide = 1 << 20;
constexpr const char* kFocusMessage = "The focus must be a number of Å";

}  // namespace

TReconstructionAreaWindow::TReconstructionAreaWindow(TIERecord* record)
    : TNibDialog("Reconstruction", "ImageReconstructionArea2"), mRecord(record) {
  mAreas[0] = record->reconstructionRect;
  mAreas[1] = record->alignmentRect;
  mAreas[2] = record->normalizationRect;
  mReconstructionIsWholeImage = mAreas[0] == kWholeImage;
  mComparisonIsWholeImage = mAreas[1] == kWholeImage;
  // At least one entry is kept, because image 0 is read and shown even when the record counts no
  // images.
  const int n = std::max<int>(1, record->numberOfImages);
  mFocusValues.assign(static_cast<std::size_t>(n), 0.0f);
  mFocusFixed.assign(static_cast<std::size_t>(n), false);
  // The record may hold fewer entries than images; the remaining images keep focus 0 and are not
  // fixed.
  for (int k = 0; k < n && static_cast<std::size_t>(k) < record->perImage.size(); ++k) {
    mFocusValues[static_cast<std::size_t>(k)] = record->perImage[static_cast<std::size_t>(k)].foundFocus;
    mFocusFixed[static_cast<std::size_t>(k)] = record->perImage[static_cast<std::size_t>(k)].focusLocked;
  }
  mImage = ReadImage(0);
  // The calls below look up the current area through this control, so it needs a valid choice
  // first.
  if (GetControlValue(31) < 1) SetControlValue(31, 1);
  ShowWholeRadios();
  ShowAreaOnlyBox();
  ShowSizes(mAreas[0]);
  SetControlValue(16, 1);
  SetControlValue(17, 0);
  DisableControlByID(platform::QrvsId(18));
  if (n <= 1) DisableControlByID(platform::QrvsId(19));
  DisableControlByID(platform::QrvsId(13));
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", mFocusValues[0]);
  SetDialogItemText(20, text);
  SetControlValue(21, record->useCustomFocii ? 1 : 0);
  if (!record->useCustomFocii) DisableControlByID(platform::QrvsId(20));
  SetControlValue(23, mFocusFixed[0] ? 1 : 0);
  SetDialogItemText(22, record->imageStack ? record->baseName + record->extension + " #" +
                                                 std::to_string(record->firstNumber + 1)
                                           : record->SeriesFileName(0));
  const platform::Rect pane = Pane();
  mDisplayCentre = platform::Point{(pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2};
  // Whole-image areas leave nothing to choose until the first click in the pane.
  if (CurrentWholeFlag()) {
    DisableControlByID(platform::QrvsId(5));
    DisableControlByID(platform::QrvsId(6));
  }
  SelectTool(0);
  RequireNumber(20, -kLargestFocus, kLargestFocus, kFocusMessage);
}

// Without a platform window the pane is an empty rectangle.
platform::Rect TReconstructionAreaWindow::Pane() const {
  return PlatformWindow() != nullptr ? PlatformWindow()->ControlBounds(platform::QrvsId(3)) : platform::Rect{};
}

namespace {

// The tools are 0 to adjust a rectangle, 1 to draw one, 2 to zoom and 3 to pan.
platform::CursorShape ToolCursor(int tool) {
  switch (tool) {
    case 0: return platform::CursorShape::SizeAll;
    case 1: return platform::CursorShape::Cross;
    case 2: return platform::CursorShape::ZoomIn;
    default: return platform::CursorShape::OpenHand;
  }
}

}  // namespace

void TReconstructionAreaWindow::SelectCursor() {
  platform::TPlatformWindow* w = PlatformWindow();
  if (w == nullptr) return;
  w->SetCursor(Pane().Contains(platform::GetMouse(*w)) ? ToolCursor(mTool) : platform::CursorShape::Arrow);
}

void TReconstructionAreaWindow::SelectTool(int tool) {
  mTool = std::clamp(tool, 0, 3);
  // Buttons 7 to 10 stand for tools 0 to 3, and exactly one of them is switched on.
  for (int t = 0; t < 4; ++t) SetControlValue(7 + t, t == mTool ? 1 : 0);
  if (PlatformWindow() != nullptr) PlatformWindow()->SetCursor(ToolCursor(mTool));
}

// Turns fractions into window coordinates, dropping any fraction of a pixel. With the image drawn
// from left 100 to right 500, fractions 0.25 and 0.75 give 200 and 400.
platform::Rect TReconstructionAreaWindow::AreaRect(const FRect& a) const {
  const float w = static_cast<float>(mDisplayRect.right - mDisplayRect.left);
  const float h = static_cast<float>(mDisplayRect.bottom - mDisplayRect.top);
  return platform::Rect{static_cast<int>(static_cast<float>(mDisplayRect.top) + h * a.top),
                        static_cast<int>(static_cast<float>(mDisplayRect.left) + w * a.left),
                        static_cast<int>(static_cast<float>(mDisplayRect.top) + h * a.bottom),
                        static_cast<int>(static_cast<float>(mDisplayRect.left) + w * a.right)};
}

// The reverse of AreaRect: a window rectangle becomes fractions of the drawn image, so the area
// stays in place on the image through zooming and panning. The area number must be 1 to 3, as it
// is not checked here.
void TReconstructionAreaWindow::SetArea(int which, const platform::Rect& selection) {
  mAreas[which - 1] = AreaFromSelection(numeric::Rect{selection.top, selection.left, selection.bottom, selection.right},
                                        numeric::Rect{mDisplayRect.top, mDisplayRect.left, mDisplayRect.bottom,
                                                      mDisplayRect.right});
  ShowSizes(mAreas[which - 1]);
}

bool TReconstructionAreaWindow::DoMouseDownInContent(const platform::TMouseEvent& event) {
  const platform::Rect pane = Pane();
  // Clicks outside the pane belong to the ordinary controls.
  if (!pane.Contains(event.where)) return TNibDialog::DoMouseDownInContent(event);
  DoMouseDownInImage(event.where, event.modifiers);
  if (mHasSelection[0]) {
    EnableControlByID(platform::QrvsId(5));
    EnableControlByID(platform::QrvsId(6));
  } else {
    DisableControlByID(platform::QrvsId(5));
  }
  return true;
}

void TReconstructionAreaWindow::DoMouseDownInImage(platform::Point point, const platform::TModifiers& keys) {
  // Without an image there is nothing to mark, zoom or pan.
  if (!mImage || mDisplayRect.IsEmpty()) return;
  const int which = GetControlValue(31);
  const platform::Rect pane = Pane();
  const platform::Rect inner{pane.top + 1, pane.left + 1, pane.bottom - 1, pane.right - 1};
  // Runs during a drag and converts a copy of the rectangle to image pixels for the two size
  // fields. The area itself changes only after the drag has ended.
  auto follow = [this](const platform::Rect& r) {
    platform::Rect image = r;
    ScreenToObject(image);
    SetDialogItemText(14, std::to_string(image.right - image.left));
    SetDialogItemText(15, std::to_string(image.bottom - image.top));
  };
  switch (mTool) {
    case 0: {
      // Adjusting needs a rectangle that already exists, and areas cannot be edited on the
      // transform.
      if (which < 1 || which > 3 || !mHasSelection[which - 1] || !mShowRealSpace) return;
      platform::Rect moved;
      {
        TCSelection selection(AreaRect(mAreas[which - 1]), this, kAreaColours[which - 1], follow);
        selection.Modify(point);
        moved = selection.SelectionRect();
      }
      SetArea(which, moved);
      DoUpdate();
      return;
    }
    case 1: {
      if (which < 1 || which > 3 || !mShowRealSpace) return;
      platform::Rect drawn;
      {
        // An existing rectangle is taken up again for changing; otherwise a new one is started,
        // clipped one pixel inside the pane.
        std::unique_ptr<TCSelection> selection =
            mHasSelection[which - 1]
                ? std::make_unique<TCSelection>(AreaRect(mAreas[which - 1]), this, kAreaColours[which - 1], follow)
                : std::make_unique<TCSelection>(this, inner, kAreaColours[which - 1], follow);
        selection->DoMouseDown(point, mHasSelection[which - 1] ? ToolType(4) : kPointerTool);
        drawn = selection->SelectionRect();
      }
      if (drawn.right - drawn.left <= 0 || drawn.bottom - drawn.top <= 0) {
        // A click without a drag: the reconstruction area is the whole image, the others the
        // centred fifth of it.
        mHasSelection[which - 1] = false;
        if (which == 1) {
          mAreas[0] = kWholeImage;
          mReconstructionIsWholeImage = true;
          SetControlValue(5, 0);
          SetControlValue(6, 1);
        } else {
          // Fractions 0.4 to 0.6 on an image 500 pixels wide cover pixels 200 to 300, and the
          // width field shows 100.
          mAreas[which - 1] = FRect{0.4f, 0.4f, 0.6f, 0.6f};
          if (which == 2) mComparisonIsWholeImage = false;
          SetControlValue(5, 1);
          SetControlValue(6, 0);
        }
        ShowSizes(mAreas[which - 1]);
      } else {
        mHasSelection[which - 1] = true;
        SetArea(which, drawn);
        SetControlValue(5, 1);
        SetControlValue(6, 0);
        // Only the first two areas have a whole-image flag to clear; the third has none.
        if (which == 1) mReconstructionIsWholeImage = false;
        if (which == 2) mComparisonIsWholeImage = false;
      }
      DoUpdate();
      return;
    }
    case 2: {
      // The magnification is divided by this factor, so a plain click enlarges by 1.1 and shift by
      // 2, while option reduces by 1.1 and option with shift by 2. From 1.0 a shift click gives 1
      // / 0.5 = 2.0.
      const float a = keys.option ? (keys.shift ? 2.0f : 1.1f) : (keys.shift ? 0.5f : 0.90909094f);
      mMagnification /= a;
      // The centre is worked out from the middle of the pane and the same factor; the clicked
      // point plays no part in it.
      mDisplayCentre.h = ZoomedDisplayCentre(mDisplayCentre.h, (pane.left + pane.right) / 2, a);
      mDisplayCentre.v = ZoomedDisplayCentre(mDisplayCentre.v, (pane.top + pane.bottom) / 2, a);
      DoUpdate();
      EnableControlByID(platform::QrvsId(13));
      return;
    }
    case 3: {
      platform::Point last = point;
      TrackMouseMoves(this, [&](platform::Point mouse) {
        // Each move adds only the distance since the last one: going from 10 to 14 and then to 13
        // adds 4 and then -1, a total of 3. Without a change of position there is no need to
        // redraw.
        if (mouse == last) return;
        mDisplayCentre.h += mouse.h - last.h;
        mDisplayCentre.v += mouse.v - last.v;
        last = mouse;
        DoUpdate();
      });
      // A drag that ends where it began has not moved the view, so it gives no reason to enable
      // the reset button.
      if (!(last == point)) EnableControlByID(platform::QrvsId(13));
      return;
    }
    default: return;
  }
}

TReconstructionAreaWindow::~TReconstructionAreaWindow() = default;

const FRect& TReconstructionAreaWindow::Area(int which) const { return mAreas[std::clamp(which, 1, 3) - 1]; }

// Returns a reference into mAreas, so assigning to the result changes the stored area. A control
// value outside 1 to 3 is held to the nearest valid area.
FRect& TReconstructionAreaWindow::CurrentArea() { return mAreas[std::clamp(GetControlValue(31), 1, 3) - 1]; }

// The vacuum area has no whole-image flag of its own and shares the comparison area's.
bool& TReconstructionAreaWindow::CurrentWholeFlag() {
  return GetControlValue(31) == 1 ? mReconstructionIsWholeImage : mComparisonIsWholeImage;
}

void TReconstructionAreaWindow::ShowSizes(const FRect& area) {
  if (!mImage) return;
  // Fractions are turned into whole pixels by rounding: 0.25 to 0.75 of a 512 pixel width shows
  // 256.
  SetDialogItemText(14, std::to_string(numeric::near(static_cast<float>(mImage->mWidth) * (area.right - area.left))));
  SetDialogItemText(15, std::to_string(numeric::near(static_cast<float>(mImage->mHeight) * (area.bottom - area.top))));
}

void TReconstructionAreaWindow::ShowWholeRadios() {
  const bool whole = CurrentWholeFlag();
  SetControlValue(5, whole ? 0 : 1);
  SetControlValue(6, whole ? 1 : 0);
}

void TReconstructionAreaWindow::ShowAreaOnlyBox() {
  // Control 34 can be used only while the reconstruction area is the current one.
  if (GetControlValue(31) == 1)
    EnableControlByID(platform::QrvsId(34));
  else
    DisableControlByID(platform::QrvsId(34));
}

// Gives the window an image of its own, or null after telling the user why. A stack image is
// copied, because the window's pointer deletes what it holds while the stack still needs its
// image.
std::unique_ptr<TImage> TReconstructionAreaWindow::ReadImage(int k) {
  if (mRecord->imageStack) {
    const int index = mRecord->firstNumber + k * mRecord->numberIncrement;
    TImage* image = index < mRecord->imageStack->ImageCount() ? mRecord->imageStack->GetImage(index) : nullptr;
    if (image == nullptr) {
      PutMessage("Failed to load image #" + std::to_string(index + 1));
      return nullptr;
    }
    return std::make_unique<TImage>(*image);
  }
  const std::string label = mRecord->SeriesFileName(k);
  if (!std::filesystem::exists(mRecord->SeriesFilePath(k))) {
    PutMessage("The file " + label + " does not exist!");
    return nullptr;
  }
  std::string reason;
  std::unique_ptr<TImage> image = LoadSeriesImage(*mRecord, k, reason);
  if (!image) PutMessage("Failed to load " + label + (reason.empty() ? "" : ": " + reason));
  return image;
}

void TReconstructionAreaWindow::Step(int by) {
  // The image's own focus is taken before another is shown: one that is no number is said, and
  // the image stays, so that what was typed is not lost.
  if (mRecord->useCustomFocii && !TypedNumber(*this, 20, -kLargestFocus, kLargestFocus, false, kFocusMessage)) return;
  if (mRecord->useCustomFocii) TakeTypedFocus();
  // Stored before mCurrentImage moves, since the box still describes the image being left.
  mFocusFixed[static_cast<std::size_t>(mCurrentImage)] = GetControlValue(23) != 0;
  const int n = static_cast<int>(mFocusValues.size());
  const int next = std::clamp(mCurrentImage + by, 0, n - 1);
  if (next != mCurrentImage) {
    // Image, transform, index and name change together, and only after a successful read. A failed
    // read leaves the present image selected, and the lines below merely refresh its buttons and
    // fields.
    if (std::unique_ptr<TImage> image = ReadImage(next)) {
      mImage = std::move(image);
      mTransform.reset();
      if (!mShowRealSpace) mTransform = mImage->FourierTransform();
      mCurrentImage = next;
      SetDialogItemText(22, mRecord->imageStack ? mRecord->baseName + mRecord->extension + " #" +
                                                      std::to_string(mRecord->firstNumber + next * mRecord->numberIncrement + 1)
                                                : mRecord->SeriesFileName(next));
    }
  }
  DisableControlByID(platform::QrvsId(13));
  if (mCurrentImage == 0) DisableControlByID(platform::QrvsId(18));
  else EnableControlByID(platform::QrvsId(18));
  if (mCurrentImage == n - 1) DisableControlByID(platform::QrvsId(19));
  else EnableControlByID(platform::QrvsId(19));
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", mFocusValues[static_cast<std::size_t>(mCurrentImage)]);
  SetDialogItemText(20, text);
  SetControlValue(23, mFocusFixed[static_cast<std::size_t>(mCurrentImage)] ? 1 : 0);
  DoUpdate();
}

bool TReconstructionAreaWindow::ReadFocusFile(const std::filesystem::path& path) {
  std::string tooLarge;
  const std::optional<std::string> text = ReadFileContent(path, kFocusFileKind, tooLarge);
  if (!text) {
    // An empty tooLarge means that the file could not be read at all; otherwise it already holds
    // the message to show.
    PutMessage(tooLarge.empty() ? "Unable to open the focus file " + path.string() : tooLarge);
    return false;
  }
  std::string error;
  // The whole text is parsed before any value is stored, so a faulty file changes neither the
  // window nor the record. The image count is passed in because the loop below uses each value's
  // position as the image's index.
  const std::optional<std::vector<float>> read = ReadFocusValues(*text, static_cast<int>(mFocusValues.size()), &error);
  if (!read) {
    PutMessage(error);
    return false;
  }
  const std::vector<float>& values = *read;
  for (std::size_t i = 0; i < values.size(); ++i) {
    mFocusValues[i] = values[i];
    if (i < mRecord->perImage.size()) mRecord->perImage[i].foundFocus = values[i];
  }
  // Loading a file also switches custom focus values on, so the box and the focus field are
  // brought into line.
  mRecord->useCustomFocii = true;
  SetControlValue(21, 1);
  EnableControlByID(platform::QrvsId(20));
  char shown[32];
  std::snprintf(shown, sizeof shown, "%.1f", mFocusValues[static_cast<std::size_t>(mCurrentImage)]);
  SetDialogItemText(20, shown);
  return true;
}

bool TReconstructionAreaWindow::DoDialogCommand(std::uint32_t cmd) {
  switch (cmd) {
    case platform::FourChar("dg05"):
      SetControlValue(6, 0);
      SetControlValue(5, 1);
      // The third area is left out because CurrentWholeFlag would hand back the comparison area's
      // flag for it.
      if (GetControlValue(31) != 3) CurrentWholeFlag() = false;
      ShowSizes(CurrentArea());
      DoUpdate();
      return true;
    case platform::FourChar("dg06"):
      SetControlValue(5, 0);
      SetControlValue(6, 1);
      // The former rectangle is overwritten, so choosing button 5 afterwards starts from the whole
      // image and does not bring the old area back.
      CurrentArea() = kWholeImage;
      if (GetControlValue(31) != 3) CurrentWholeFlag() = true;
      ShowSizes(CurrentArea());
      DoUpdate();
      return true;
    case platform::FourChar("dg16"):
      if (!mShowRealSpace) {
        mShowRealSpace = true;
        mTransform.reset();
        // Undoes what switching to the transform disabled: the rectangle tool, the area buttons
        // and the size fields.
        for (int id : {8, 5, 6, 14, 15}) EnableControlByID(platform::QrvsId(id));
        DoUpdate();
      }
      SetControlValue(16, 1);
      SetControlValue(17, 0);
      return true;
    case platform::FourChar("dg17"):
      // Without an image the mode does not change, and the radio buttons are set from the mode
      // below, so they fall back to real space.
      if (mShowRealSpace && mImage) {
        mShowRealSpace = false;
        mTransform = mImage->FourierTransform();
        // No areas on the transform: the rectangle tool cannot be chosen (one chosen stays).
        for (int id : {8, 5, 6, 14, 15}) DisableControlByID(platform::QrvsId(id));
        DoUpdate();
      }
      SetControlValue(16, mShowRealSpace ? 1 : 0);
      SetControlValue(17, mShowRealSpace ? 0 : 1);
      return true;
    case platform::FourChar("dg07"): SelectTool(0); return true;
    case platform::FourChar("dg08"): SelectTool(1); return true;
    case platform::FourChar("dg09"): SelectTool(2); return true;
    case platform::FourChar("dg10"): SelectTool(3); return true;
    case platform::FourChar("dg13"): {
      DisableControlByID(platform::QrvsId(13));
      // Restores the opening view: no magnification, with the image centred in the pane.
      mMagnification = 1.0f;
      const platform::Rect pane = Pane();
      mDisplayCentre = platform::Point{(pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2};
      DoUpdate();
      return true;
    }
    case platform::FourChar("dg18"): Step(-1); return true;
    case platform::FourChar("dg19"): Step(1); return true;
    case platform::FourChar("dg21"):
      mRecord->useCustomFocii = GetControlValue(21) != 0;
      if (mRecord->useCustomFocii) EnableControlByID(platform::QrvsId(20));
      else DisableControlByID(platform::QrvsId(20));
      return true;
    case platform::FourChar("dg23"):
      mFocusFixed[static_cast<std::size_t>(mCurrentImage)] = GetControlValue(23) != 0;
      return true;
    case platform::FourChar("dg24"):
      if (const auto path = ChooseOpenFile("Choose the focus values file")) ReadFocusFile(*path);
      return true;
    // The sizes, radio buttons and box 34 all describe the current area, and the drawing puts that
    // area on top, so a new choice refreshes all of them.
    case platform::FourChar("dg31"):
      ShowSizes(CurrentArea());
      ShowWholeRadios();
      ShowAreaOnlyBox();
      DoUpdate();
      return true;
    case platform::FourChar("dg33"):
      if (mImage) {
        // A side beyond the image is held to it, and one below a pixel to a pixel.
        const char* const message = "The width and height must be whole numbers of pixels";
        const std::optional<double> typedW = TypedNumber(*this, 14, 0, kLargestSide, true, message);
        // The command counts as handled even when a field is refused. Both fields are checked
        // before the area is touched, so a bad height does not leave a new width behind.
        if (!typedW) return true;
        const std::optional<double> typedH = TypedNumber(*this, 15, 0, kLargestSide, true, message);
        if (!typedH) return true;
        const auto w = static_cast<float>(*typedW), h = static_cast<float>(*typedH);
        const int which = std::clamp(GetControlValue(31), 1, 3);
        // Remembered here because the flag is cleared below, after the new area has been worked
        // out from it.
        const bool selected = mHasSelection[which - 1];
        CurrentArea() = AreaOfTypedSize(CurrentArea(), selected, w, h, mImage->mWidth, mImage->mHeight);
        // The rectangle is made anew from the fractions at the next drawing; without one the
        // fields keep what was typed.
        if (selected) ShowSizes(CurrentArea());
        mHasSelection[which - 1] = false;
        if (GetControlValue(31) != 3) CurrentWholeFlag() = false;
        SetControlValue(5, 1);
        SetControlValue(6, 0);
        DoUpdate();
      }
      return true;
    default: return TNibDialog::DoDialogCommand(cmd);
  }
}

void TReconstructionAreaWindow::DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) {
  // The base class handles the key first, so that the fields are read below with the key already
  // applied.
  TNibDialog::DoKeyDownInControl(controlId, key);
  // Typing a size means the area is no longer the whole image, but the area itself is not
  // recalculated until command dg33.
  if ((controlId == 14 || controlId == 15) && GetControlValue(31) != 3) CurrentWholeFlag() = false;
  if (controlId == 20) TakeTypedFocus();
}

// The focus field's number becomes the current image's; text that is no number keeps it.
void TReconstructionAreaWindow::TakeTypedFocus() {
  if (const std::optional<double> focus =
          ReadFieldNumber(GetDialogItemText(20).value_or(""), -kLargestFocus, kLargestFocus))
    mFocusValues[static_cast<std::size_t>(mCurrentImage)] = static_cast<float>(*focus);
}

// Writes the window's copies back to the record. A set whole-image flag wins over the stored
// rectangle, and the normalization area, having no flag, is written as it stands. The shown
// image's focus and fixed box are taken first, since they may not have been stored since the last
// step. Images beyond the record's own entries are skipped.
void TReconstructionAreaWindow::CollectDialogInput() {
  if (mRecord->useCustomFocii) TakeTypedFocus();
  mFocusFixed[static_cast<std::size_t>(mCurrentImage)] = GetControlValue(23) != 0;
  mRecord->alignmentRect = mComparisonIsWholeImage ? kWholeImage : mAreas[1];
  mRecord->reconstructionRect = mReconstructionIsWholeImage ? kWholeImage : mAreas[0];
  mRecord->normalizationRect = mAreas[2];
  for (std::size_t i = 0; i < mFocusValues.size() && i < mRecord->perImage.size(); ++i) {
    mRecord->perImage[i].foundFocus = mFocusValues[i];
    mRecord->perImage[i].focusLocked = mFocusFixed[i];
  }
}

void TReconstructionAreaWindow::Draw() {
  TNibDialog::Draw();
  TImage* shown = mShowRealSpace ? mImage.get() : mTransform.get();
  // Without an image (its file could not be read) there is nothing to draw.
  if (shown == nullptr || PlatformWindow() == nullptr) return;
  // Remembered for the mouse code and for AreaRect, which need to know where the image now lies,
  // so this must come before the areas are drawn.
  mDisplayRect = DrawSeriesImage(*this, *shown, 3, mMagnification, mDisplayCentre);
  platform::TPort& port = PlatformWindow()->Port();
  const int current = std::clamp(GetControlValue(31), 1, 3);
  if (mShowRealSpace) {
    const platform::TRegion kept = port.GetClip();
    // A zoomed or shifted image can carry its areas beyond the pane, so drawing is confined to it
    // and the former clip is put back afterwards.
    port.ClipRect(Pane());
    // The current area last, on top of the others, with its handles.
    for (const int which : {current % 3 + 1, (current + 1) % 3 + 1, current}) {
      // Once drawn, an area counts as having a rectangle, which the adjusting tool requires.
      mHasSelection[which - 1] = true;
      const platform::Rect r = AreaRect(mAreas[which - 1]);
      port.ForeColor(kAreaColours[which - 1]);
      port.FrameRect(r);
      if (which != current) continue;
      const int mh = (r.left + r.right) / 2, mv = (r.top + r.bottom) / 2;
      // Eight handles sit on the corners and the middles of the sides, each five pixels wide:
      // around 100 one reaches from 98 to 103.
      for (const platform::Point p : {platform::Point{r.left, r.top}, platform::Point{mh, r.top},
                                      platform::Point{r.right, r.top}, platform::Point{r.left, mv},
                                      platform::Point{r.right, mv}, platform::Point{r.left, r.bottom},
                                      platform::Point{mh, r.bottom}, platform::Point{r.right, r.bottom}})
        port.FrameRect(platform::Rect{p.v - 2, p.h - 2, p.v + 3, p.h + 3});
    }
    port.SetClip(kept);
  }
  const platform::Rect swatch = PlatformWindow()->ControlBounds(platform::QrvsId(30));
  // The swatch shows the current area's colour, also while the transform is displayed, and is
  // framed in black.
  port.ForeColor(kAreaColours[current - 1]);
  port.PaintRect(swatch);
  port.ForeColor({0, 0, 0});
  port.FrameRect(swatch);
}
