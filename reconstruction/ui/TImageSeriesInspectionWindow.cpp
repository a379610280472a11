/*
 * Shows one image of a series at a time, or its Fourier transform, without altering the record.
 * Step and the two radio commands change mImage, mTransform and mShowRealSpace, and Draw picks
 * which of the two images to paint. A transform exists only while it is being shown, and is made
 * again from each new image. The record is used through a plain pointer, so it must outlive the
 * window.
 */
#include "reconstruction/ui/TImageSeriesInspectionWindow.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "image/TImageStack.h"
#include "platform/ui/PlatformWindow.h"
#include "reconstruction/ui/SeriesImageView.h"
#include "reconstruction/SeriesImages.h"
#include "reconstruction/TIERecord.h"

#include <algorithm>
#include <cstdio>
#include <exception>

TImageSeriesInspectionWindow::TImageSeriesInspectionWindow(TIERecord* record)
    : TNibDialog("Reconstruction", "ImageInspectionWindow"), mRecord(record) {
  // A failed read leaves mImage null; the window still opens, and the other images can be stepped
  // to.
  mImage = ReadImage(0);
  SetControlValue(16, 1);
  SetControlValue(17, 0);
  DisableControlByID(platform::QrvsId(18));
  if (record->numberOfImages <= 1) DisableControlByID(platform::QrvsId(19));
  DisableControlByID(platform::QrvsId(13));
  ShowFields();
}

TImageSeriesInspectionWindow::~TImageSeriesInspectionWindow() = default;

std::string TImageSeriesInspectionWindow::ImageLabel(int k) const {
  if (mRecord->imageStack) {
    // The stack is indexed from 0 and the label from 1: first number 0, increment 1 and k = 2 give
    // "#3".
    const int index = mRecord->firstNumber + k * mRecord->numberIncrement;
    return mRecord->baseName + mRecord->extension + " #" + std::to_string(index + 1);
  }
  return mRecord->SeriesFileName(k);
}

std::unique_ptr<TImage> TImageSeriesInspectionWindow::ReadImage(int k) {
  const std::string label = ImageLabel(k);
  if (mRecord->imageStack) {
    const int index = mRecord->firstNumber + k * mRecord->numberIncrement;
    TImage* image = index < mRecord->imageStack->ImageCount() ? mRecord->imageStack->GetImage(index) : nullptr;
    if (image == nullptr) {
      PutMessage("Failed to load " + label);
      return nullptr;
    }
    // The window's pointer deletes what it holds, so it gets a copy and the stack keeps its own
    // image.
    return std::make_unique<TImage>(*image);
  }
  if (!std::filesystem::exists(mRecord->SeriesFilePath(k))) {
    PutMessage("The file " + label + " does not exist!");
    return nullptr;
  }
  std::string reason;
  std::unique_ptr<TImage> image = LoadSeriesImage(*mRecord, k, reason);
  if (!image) PutMessage("Failed to load " + label + (reason.empty() ? "" : ": " + reason));
  return image;
}

void TImageSeriesInspectionWindow::ShowFields() {
  SetDialogItemText(22, ImageLabel(mCurrentImage));
  // An image without an entry in the record leaves the focus field as it was.
  if (static_cast<std::size_t>(mCurrentImage) < mRecord->perImage.size()) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", mRecord->perImage[static_cast<std::size_t>(mCurrentImage)].foundFocus);
    SetDialogItemText(20, text);
  }
}

void TImageSeriesInspectionWindow::Step(int by) {
  // Counting at least one image keeps the clamp's upper bound from falling below 0.
  const int n = std::max<int>(1, mRecord->numberOfImages);
  const int next = std::clamp(mCurrentImage + by, 0, n - 1);
  if (next != mCurrentImage) {
    // The new image is read before anything is replaced, so a failure keeps the present image, its
    // transform and its index together.
    if (std::unique_ptr<TImage> image = ReadImage(next)) {
      mImage = std::move(image);
      mTransform.reset();
      if (!mShowRealSpace) mTransform = mImage->FourierTransform();
      mCurrentImage = next;
    }
  }
  if (mCurrentImage == 0) DisableControlByID(platform::QrvsId(18));
  else EnableControlByID(platform::QrvsId(18));
  if (mCurrentImage == n - 1) DisableControlByID(platform::QrvsId(19));
  else EnableControlByID(platform::QrvsId(19));
  ShowFields();
  DoUpdate();
}

bool TImageSeriesInspectionWindow::DoDialogCommand(std::uint32_t cmd) {
  switch (cmd) {
    case platform::FourChar("dg16"):
      if (!mShowRealSpace) {
        mShowRealSpace = true;
        mTransform.reset();
        SetControlValue(17, 0);
        DoUpdate();
      }
      SetControlValue(16, 1);
      return true;
    case platform::FourChar("dg17"):
      // Without an image the mode stays real space, and the line below the block switches radio 17
      // off again. Transform mode therefore implies that mImage is set, which Step relies on.
      if (mShowRealSpace && mImage) {
        mShowRealSpace = false;
        mTransform = mImage->FourierTransform();
        SetControlValue(16, 0);
        DoUpdate();
      }
      SetControlValue(17, mShowRealSpace ? 0 : 1);
      return true;
    case platform::FourChar("dg18"): Step(-1); return true;
    case platform::FourChar("dg19"): Step(1); return true;
    default: return TNibDialog::DoDialogCommand(cmd);
  }
}

void TImageSeriesInspectionWindow::Draw() {
  TNibDialog::Draw();
  platform::TPlatformWindow* window = PlatformWindow();
  TImage* shown = mShowRealSpace ? mImage.get() : mTransform.get();
  // Without an image (its file could not be read) there is nothing to draw.
  if (window == nullptr || shown == nullptr || shown->mWidth < 1 || shown->mHeight < 1) return;
  DrawSeriesImageFitted(*this, *shown, 3);
}
