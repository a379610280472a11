// The section view of a volume, and the drawing and showing of a volume through it.

#include "image/TSectionImage.h"

#include "app/TObjectInfo.h"
#include "app/UserMessages.h"
#include "image/ImageDisplayHooks.h"
#include "image/ImageServices.h"
#include "image/TImage3D.h"
#include "platform/EventRecords.h"
#include "numeric/Rounding.h"

#include <cstdio>
#include <stdexcept>
#include <utility>

// Passes no pixel data to the base: ShowVolumeSection later puts an array in place that borrows
// the voxels. The constructor does not enter the view in the volume's mSection either.
TSectionImage::TSectionImage(TImage3D* volume, long width, long height, ImageDataType type, float gamma)
    : TImage(width, height, nullptr, gamma, type), mVolume(volume) {
  mObjectType = kSectionType;
  TakeVolumeCalibration();
  char text[64];
  std::snprintf(text, sizeof text, "Image3D Section %ld", volume->mCurrentSection + 1);
  // Calls the base version because this class's own SetInfo drops the text while there is no info
  // record.
  TObject::SetInfo(std::string_view(text));
}

TSectionImage::~TSectionImage() {
  // Only the view the volume points to may clear these links. They are written before the reset
  // below, which may destroy that very volume.
  if (mVolume != nullptr && mVolume->mSection == this) {
    mVolume->mSection = nullptr;
    mVolume->mSectionShown = false;
  }
  // The pixel array borrows the voxels and leaves them alone; the volume goes with its view only
  // when this view owns it.
  mOwnedVolume.reset();
}

void TSectionImage::TakeVolumeCalibration() {
  if (mVolume == nullptr) return;
  mXScale = mVolume->mXScale;
  mYScale = mVolume->mYScale;
  mCalibrationUnit = mVolume->mCalibrationUnit;
  UpdateCalibrationUnitString();
}

void TSectionImage::ShowVolumeSection() {
  TImage3D& v = *mVolume;
  // mDisplayArray may point at the same array as mData. Replacing mData frees that array, so the
  // second pointer has to be dropped first.
  if (mDisplayArray == mData.get()) mDisplayArray = nullptr;
  if (!v.mData || v.mData->mCount == 0) {
    // A volume without voxels leaves its shown view one blank pixel of its own.
    mData = std::make_unique<TArray>(1, 1);
    Update(true);
    return;
  }
  // The new array holds the address of one section's voxels. It goes stale when the current
  // section changes or the volume gets another voxel block, and this method must then run again.
  mData = std::make_unique<TArray>(
      TArray::Borrowing(v.mData->Section(v.mCurrentSection), v.mWidth, v.mHeight, v.mIsComplex));
  // Borrowing is given only the address, the sizes and the complex flag, so the storage mode has
  // to be carried over separately.
  mData->mStorageMode = v.mData->mStorageMode;
  mIsComplex = v.mIsComplex;
  mGamma = v.mGamma;
  Update(true);  // takes the sizes and re-renders an existing picture
  TakeVolumeCalibration();
  char text[64];
  std::snprintf(text, sizeof text, "Image3D Section %ld", v.mCurrentSection + 1);
  SetInfo(std::string_view(text));
}

std::string TSectionImage::GetObjectInfoText() const {
  const long section = mVolume ? mVolume->mCurrentSection + 1 : 0;
  const long depth = mVolume ? mVolume->mDepth : 0;
  return "Image3D Section " + std::to_string(section) + ": \n" + mName + "\nWidth=" +
         std::to_string(mWidth) + "\nHeight=" + std::to_string(mHeight) + "\nDepth=" + std::to_string(depth);
}

void TSectionImage::SetInfo(std::string_view text) {
  if (mInfo) TObject::SetInfo(text);
}

// The caller owns the returned image. Calibration is set by hand because the new image is built
// from bare pixels, and the name is left empty.
TImage* TSectionImage::Copy() const {
  auto* copy = new TImage(mWidth, mHeight, mData->mData, mGamma,
                          mIsComplex ? ImageDataType::kComplex32 : ImageDataType::kFloat32);
  copy->mCalibrationUnit = mCalibrationUnit;
  copy->mXScale = mXScale;
  copy->mYScale = mYScale;
  copy->UpdateCalibrationUnitString();
  copy->mName.clear();
  return copy;
}

// ---- Drawing ------------------------------------------------------------------------------------------

std::vector<platform::Point> TSectionImage::PeakMarks(const platform::Rect& destination) const {
  // Zero sizes leave here too, which keeps the two divisions below defined.
  std::vector<platform::Point> centres;
  if (mVolume == nullptr || !mVolume->mShowPeaks || !mVolume->mPeaks || mWidth == 0 || mHeight == 0)
    return centres;
  const double sx = static_cast<double>(destination.right - destination.left) / static_cast<double>(mWidth);
  const double sy = static_cast<double>(destination.bottom - destination.top) / static_cast<double>(mHeight);
  TListArray<TPeak3D>& peaks = *mVolume->mPeaks;
  for (long i = 0; i < peaks.GetCount(); ++i) {
    const TPeak3D* p = peaks.GetEntry(i);
    // Sections count from 0 here: a peak at z = 4.6 rounds to 5 and shows on the section that the
    // info text calls 6.
    if (mVolume->mPeaksOfSectionOnly && numeric::near(p->z) != mVolume->mCurrentSection) continue;
    const long x = numeric::near(p->x);
    const long y = numeric::near(p->y);
    // The half voxel moves the mark from the voxel's corner to its centre. With 100 voxels drawn
    // over 200 pixels from left = 10, a peak at x = 3.2 rounds to 3 and lands at 10 + 3.5 * 2 =
    // 17.
    centres.push_back({static_cast<std::int32_t>(destination.left + (static_cast<double>(x) + 0.5) * sx),
                       static_cast<std::int32_t>(destination.top + (static_cast<double>(y) + 0.5) * sy)});
  }
  return centres;
}

void TSectionImage::DrawPeaks(platform::TPort& port, const platform::Rect& destination) const {
  const auto& draw = ImageDisplayHooks().drawCrosses;
  if (!draw) return;
  const std::vector<platform::Point> centres = PeakMarks(destination);
  if (!centres.empty()) draw(port, centres, platform::kRed);
}

// The redraw argument is ignored and the base is always told to redraw. The crosses come after the
// picture, which would otherwise cover them.
void TSectionImage::Draw(platform::TPort& port, bool) {
  TImage::Draw(port, true);
  DrawPeaks(port, mObjectRect);
}

void TSectionImage::Draw(platform::TPort& port, const platform::Rect& destination, bool keepAspect) {
  TImage::Draw(port, destination, keepAspect);
  // The marks follow mObjectRect as it stands after the base has drawn, not the rectangle passed
  // in.
  DrawPeaks(port, mObjectRect);
}

void TSectionImage::Draw(platform::TPort& port, const platform::Rect& source,
                         const platform::Rect& destination, bool keepAspect) {
  TImage::Draw(port, source, destination, keepAspect);
  DrawPeaks(port, destination);
}

// Makes the view on first use. A view made here takes over the volume's window, if there is one,
// before it draws.
void TImage3D::Draw(platform::TPort& port, bool) {
  if (mSection == nullptr) {
    BuildSection("untitled", true);
    if (mSection == nullptr) return;
    if (mWindow != nullptr) mSection->SetWindow(mWindow);
  }
  mSection->Draw(port, true);
}

// ---- Showing ------------------------------------------------------------------------------------------

void TSectionImage::Display(TObjectWindow* window, const platform::Rect* rect) {
  if (mVolume != nullptr) {
    mWindowTag = mVolume->mWindowTag;
    mVolume->SetCurrentPosition(mVolume->mCurrentSection);
  }
  // Without a window and without owning the volume, a new window would show a view that does not
  // keep its volume alive. TImage3D::Display hands the volume over first, so it is the way to open
  // one.
  if (window == nullptr && GetWindow() == nullptr && !mOwnedVolume) {
    PutMessage("A section of a volume is shown through its volume");
    return;
  }
  TImage::Display(window, rect);
  if (mVolume != nullptr && GetWindow() != nullptr) mVolume->mWindow = GetWindow();
}

// True means that the view now owns the volume and the caller's pointer is empty. False leaves the
// pointer with the caller, and does not always mean failure: a volume that is already shown, or is
// shown in a given window, returns false as well.
bool TImage3D::Display(std::unique_ptr<TImage3D>& volume, TObjectWindow* window) {
  // The raw pointer is needed because `volume` is empty after the move below, while the volume
  // lives on inside the view.
  TImage3D* v = volume.get();
  if (v == nullptr) return false;
  if (!v->mData || v->mData->mCount == 0) {
    PutMessage("The volume '" + v->mName + "' has no voxels to show");
    return false;
  }
  if (v->mSection == nullptr) v->BuildSection("untitled", true);
  TSectionImage* section = v->mSection;
  section->mWindowTag = v->mWindowTag;
  section->SetSurveyMode(v->mSurveyMode);
  v->SetCurrentPosition(v->mCurrentSection);
  if (v->mSectionShown || window != nullptr || section->GetWindow() != nullptr) {
    section->Display(window, nullptr);
    return false;
  }
  // Ownership moves before the window opens, so a window that takes the view gets one that already
  // holds its volume.
  section->mOwnedVolume = std::move(volume);
  v->mSectionShown = true;
  // An exception is reported and goes no further, so the test below still runs and can hand the
  // volume back.
  try {
    // The qualified call skips this class's own Display, whose window tag and position steps were
    // done above.
    section->TImage::Display(nullptr, nullptr);
  } catch (const std::exception& e) {
    PutMessage(e.what());
  }
  if (section->GetWindow() == nullptr) {
    // No window took the view: the volume stays with the caller and keeps its view.
    volume = std::move(section->mOwnedVolume);
    v->mSectionShown = false;
    return false;
  }
  v->mWindow = section->GetWindow();
  return true;
}

void TImage3D::SetWindow(TObjectWindow* window) {
  TObject::SetWindow(window);
  if (mSection != nullptr) mSection->SetWindow(window);
}

// ---- Keys and the context menu ----------------------------------------------------------------------

bool TSectionImage::DoKeyDown(const platform::TKeyEvent& key) {
  // Codes 28 and 31 step back, 29 and 30 forward; other keys go to the base class.
  const bool back = key.charCode == 28 || key.charCode == 31;
  const bool forward = key.charCode == 29 || key.charCode == 30;
  if (!back && !forward) return TImage::DoKeyDown(key);
  // A depth of 0 must not reach the remainder below. The key still counts as handled.
  if (mVolume == nullptr || mVolume->mDepth == 0) return true;
  const long depth = mVolume->mDepth;
  // Adding depth before subtracting 1 keeps the operand from going negative: with 10 sections,
  // back from 0 gives 9 % 10 = 9, and forward from 9 gives 10 % 10 = 0.
  const long next = back ? (mVolume->mCurrentSection + depth - 1) % depth : (mVolume->mCurrentSection + 1) % depth;
  mVolume->SetCurrentPosition(next);
  if (const auto& redraw = ImageDisplayHooks().updateWindow; redraw && GetWindow() != nullptr) redraw(*this);
  DrawImageDisplaySettings(this, true);
  return true;
}

// Items are numbered from 1. Each case checks its hook and its peaks again, so the method can be
// called without going through the menu.
bool TSectionImage::DoImage3DMenuItem(int item) {
  if (mVolume == nullptr) return false;
  TImage3D& v = *mVolume;
  const bool hasPeaks = v.mPeaks != nullptr;
  auto redraw = [this] {
    if (const auto& update = ImageDisplayHooks().updateWindow; update && GetWindow() != nullptr) update(*this);
  };
  switch (item) {
    case 1: {
      const auto& ask = ImageDisplayHooks().askSavePath;
      if (!ask) return false;
      // A cancelled dialog gives no path, which makes the result false just as a failed save does.
      const auto path = ask("Save Volume as MRC File:", (v.mName.empty() ? std::string("untitled") : v.mName) + ".mrc");
      return path && v.Save(*path);
    }
    case 3:
      if (!hasPeaks) return false;
      v.mShowPeaks = !v.mShowPeaks;
      redraw();
      return true;
    case 4:
      if (!hasPeaks) return false;
      v.mPeaksOfSectionOnly = !v.mPeaksOfSectionOnly;
      redraw();
      return true;
    case 5: {
      const auto& showTable = ImageDisplayHooks().showTable;
      if (!hasPeaks || v.mPeaks->GetCount() == 0 || !showTable) return false;
      const long n = v.mPeaks->GetCount();
      // One row of four floats for each peak: peak i starts at float 4 * i, so the second peak
      // fills floats 4 to 7.
      TImage table(4, n);
      std::vector<std::string> rows;
      for (long i = 0; i < n; ++i) {
        const TPeak3D* p = v.mPeaks->GetEntry(i);
        float* row = table.Pixels() + 4 * i;
        row[0] = p->x;
        row[1] = p->y;
        row[2] = p->z;
        row[3] = p->value;
        rows.push_back(std::to_string(i + 1));
      }
      table.SetName("Peak List");
      // The table and the row names are local and end with this call, so the hook must copy what
      // it wants to keep.
      showTable(table, "Peak List", rows, {"X", "Y", "Z", "Value"});
      // DoMouseRightClick returns this flag to its caller, so an item that opens a window has to
      // set it.
      gEventCreatedNewWindow = true;
      return true;
    }
    case 6: {
      const auto& histogram = ImageDisplayHooks().peakHistogram;
      if (!hasPeaks || v.mPeaks->GetCount() == 0 || !histogram) return false;
      histogram(*v.mPeaks);
      gEventCreatedNewWindow = true;
      return true;
    }
    case 8:
      if (!hasPeaks) return false;
      v.DeletePeaks();
      redraw();
      return true;
    default:
      return false;
  }
}

// The result tells whether a new window was made, not whether an item ran: toggling the peaks
// returns false. The flag is cleared first so that an earlier event cannot show through.
bool TSectionImage::DoMouseRightClick(const platform::Point& where, ToolType) {
  gEventCreatedNewWindow = false;
  const auto& popUp = ImageDisplayHooks().popUpMenuItems;
  if (!popUp || mVolume == nullptr) return false;
  const bool hasPeaks = mVolume->mPeaks != nullptr;
  std::vector<TMenuItemState> items(8);
  items[0].enabled = static_cast<bool>(ImageDisplayHooks().askSavePath);
  // Items 2 and 7 have no case in DoImage3DMenuItem. Entry i of the vector belongs to item i + 1.
  items[1].enabled = items[6].enabled = false;
  items[2] = {hasPeaks, hasPeaks && mVolume->mShowPeaks};
  items[3] = {hasPeaks, hasPeaks && mVolume->mPeaksOfSectionOnly};
  items[4].enabled = hasPeaks;
  items[5].enabled = hasPeaks && mVolume->mPeaks->GetCount() > 0 && static_cast<bool>(ImageDisplayHooks().peakHistogram);
  items[7].enabled = hasPeaks;
  const int item = popUp("Processing2", "Image3D", items, 1, where);
  DoImage3DMenuItem(item);
  return gEventCreatedNewWindow;
}
