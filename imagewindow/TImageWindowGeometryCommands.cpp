// The geometry and size commands of the image menu: binning, oversampling, padding, quarter
// turns, flips and tiling.

#include "imagewindow/ImageMenuActions.h"

#include "app/FieldNumber.h"
#include "imagewindow/TCheckedNibDialog.h"
#include "app/UserMessages.h"
#include "app/ui/Prompts.h"
#include "app/ui/TNibDialog.h"
#include "app/ui/TSelection.h"
#include "image/ImageDisplayHooks.h"
#include "image/ImageServices.h"
#include "image/ImageTypes.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "image/TImageStack.h"
#include "image/TSectionImage.h"
#include "image/TStackImage.h"
#include "imagewindow/TImageWindow.h"
#include "numeric/Rect.h"
#include "numeric/TArray.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace imagemenu {

namespace {

// Null both for an image that is not part of a stack and for a stack image without its stack;
// callers then treat it as a single image.
TImageStack* StackShownIn(const TImage& image) {
  const auto* stackImage = dynamic_cast<const TStackImage*>(&image);
  return stackImage != nullptr ? stackImage->Stack() : nullptr;
}

bool IsSection(const TImage& image) { return image.GetObjectType() == TSectionImage::kSectionType; }

// A factor must be a whole number of at least 1 (0 would divide by zero).
constexpr long kLargestFactor = 4096;
// Shows the message itself, so a caller only has to stop. `what` is put into the sentence: 5000 as
// a binning size reads "The binning size must lie between 1 and 4096 (5000 was given)".
bool FactorAccepted(long n, const std::string& what) {
  if (n >= 1 && n <= kLargestFactor) return true;
  PutMessage("The " + what + " must lie between 1 and 4096 (" + std::to_string(n) + " was given)");
  return false;
}

// The factor typed into the prompt; a text that is no whole number from 1 to 4096 is refused
// there, the prompt staying. None when cancelled.
std::optional<long> AskedFactor(const std::string& prompt, const std::string& what) {
  // The cast below loses nothing, because the prompt lets through whole numbers only.
  const std::optional<double> n = PromptNumberField(
      prompt, "2", {0, 1, kLargestFactor, true, "The " + what + " must be a whole number from 1 to 4096"});
  if (!n) return std::nullopt;
  return static_cast<long>(*n);
}

// Takes ownership of the image. The statistics are reset before it is displayed, so the window
// does not start from figures that belong to the pixels before the operation.
void ShowNamed(std::unique_ptr<TImage> image, const std::string& name) {
  image->mName = name;
  image->mData->ResetStatistics();
  DisplayInNewWindow(std::move(image));
}

}  // namespace

// Returns true even when the factor is refused, the user cancels or nothing is produced: the
// command counts as handled. The factor is checked here because callers may pass one that no
// prompt has checked.
bool Bin(TImageWindow& window, int factor) {
  if (!FactorAccepted(factor, "binning size")) return true;
  const TImage& image = *window.Image();
  if (IsSection(image)) return true;
  const std::string n = std::to_string(factor);
  const std::string name = "Binned " + n + "x" + n + " " + image.mName;
  if (TImageStack* stack = StackShownIn(image)) {
    if (!stack->mFileBacked) {
      // Always a new stack, whatever the in-place switch says; the selection is not used.
      std::unique_ptr<TImageStack> binned;
      if (!stack->binImage(factor, &binned) || !binned) return true;
      binned->mName = name;
      for (std::int32_t k = 0; k < binned->ImageCount(); ++k)
        if (TImage* im = binned->GetImage(k)) im->mName = name;
      TImageStack::Display(binned);
      return true;
    }
    // For a stack on disk the user chooses between the whole stack and the image shown; cancelling
    // ends the command.
    bool wholeStack = true;
    if (!AskStackProcessMode(wholeStack)) return true;
    if (wholeStack) {
      // With no place given for a result, nothing comes back to be named or displayed here.
      stack->binImage(factor, nullptr);
      return true;
    }
  }
  // Reached by plain images and by the shown image of a stack on disk. The result goes to a new
  // window even when processing in place is on.
  if (std::unique_ptr<TImage> binned = image.bin(factor)) ShowNamed(std::move(binned), name);
  return true;
}

bool AskedBin(TImageWindow& window) {
  const std::optional<long> n = AskedFactor("Enter Binning Size:", "binning size");
  if (!n) return true;
  return Bin(window, static_cast<int>(*n));
}

// False means the command was not handled here; a cancelled prompt still returns true, so that
// nobody else takes it up.
bool OversampleCommand(TImageWindow& window) {
  TImage& image = *window.Image();
  TImageStack* stack = StackShownIn(image);
  // Sections and stacks in memory are left to the application.
  if (IsSection(image) || (stack != nullptr && !stack->mFileBacked)) return false;
  const std::optional<long> n = AskedFactor("Enter oversampling factor (2,3,4..):", "oversampling factor");
  if (!n) return true;
  const int factor = static_cast<int>(*n);
  const std::string name = "Oversampled (*" + std::to_string(factor) + ") " + image.mName;
  if (stack != nullptr) {
    bool wholeStack = true;
    if (!AskStackProcessMode(wholeStack)) return true;
    if (wholeStack) {
      stack->Oversample(factor);
      return true;
    }
    // The box is declared outside the branch because boxPointer must stay valid until the copy is
    // made. Without a selection the pointer stays null.
    numeric::Rect box{};
    numeric::Rect* boxPointer = nullptr;
    if (const TSelection* selection = window.Selection()) {
      const platform::Rect& r = selection->mSelectionRect;
      box = numeric::Rect{r.top, r.left, r.bottom, r.right};
      boxPointer = &box;
    }
    auto copy = std::make_unique<TImage>(image, boxPointer);
    copy->Oversample(factor);
    ShowNamed(std::move(copy), name);
    return true;
  }
  // In place the image grows under its window, 512 pixels becoming 1024 at a factor of 2. The
  // statistics are reset before the window is updated, and DoZoomOut then fits the window to the
  // new size.
  if (TImageWindow::mProcessInPlace) {
    image.Oversample(factor);
    image.mData->ResetStatistics();
    window.UpdateImage(true);
    window.DoZoomOut();
    DrawImageDisplaySettings(&image, true);
    return true;
  }
  // The whole image, whatever the selection.
  auto copy = std::make_unique<TImage>(image);
  copy->Oversample(factor);
  copy->mName = name;
  copy->mData->ResetStatistics();
  // The window is handed the released image, so the name and the statistics have to be set before
  // this.
  new TImageWindow(copy.release());
  return true;
}

// Asks for the new size and the fill value, then pads centred through ApplyImageOperation. The
// dialog has its own scope, so it is gone before the padding starts, and its fields are read
// before that scope ends.
bool PadCommand(TImageWindow& window) {
  TImage& image = *window.Image();
  const platform::Rect area = WorkingRect(window);
  // The size to exceed is that of what gets padded: the selection's copy in a new window, the
  // whole image (or stack) otherwise.
  const TImageStack* stack = StackShownIn(image);
  // With a 100 by 80 selection on a 512 by 512 image, a new window needs at least 100 by 80, but
  // in-place processing needs 512 by 512. The proposed size is 200 by 160 in both cases, as it
  // comes from the selection.
  const bool paddingCopyOfSelection =
      window.Selection() != nullptr && !TImageWindow::mProcessInPlace && (stack == nullptr || !stack->mFileBacked);
  const long minWidth = paddingCopyOfSelection ? area.Width() : image.mData->mWidth;
  const long minHeight = paddingCopyOfSelection ? area.Height() : image.mData->mHeight;
  long width = 0, height = 0;
  bool ownValue = false;
  double value = 0;
  {
    TCheckedNibDialog dialog("Processing1", "NewPaddedImage");
    dialog.SetDialogItemText(1, std::to_string(2L * area.Width()));
    dialog.SetDialogItemText(2, std::to_string(2L * area.Height()));
    // Each size a whole number up to 65536 and no smaller than what gets padded; an empty field
    // is a size of none, and so too small. The value is read only with its box on.
    for (const int item : {1, 2})
      dialog.RequireNumber({item, static_cast<double>(std::numeric_limits<std::int32_t>::min()), 65536, true,
                            "New Dimensions must not exceed 65536 pixels", TBlankField::kKeepsValue});
    // Returns 0 to accept, or the number of the field at fault. The blank test comes first, so
    // that an empty field is refused whatever number it would read as.
    dialog.SetVerify([&dialog, minWidth, minHeight] {
      for (const auto& [item, least] : {std::pair{1, minWidth}, std::pair{2, minHeight}}) {
        if (!BlankFieldText(dialog.GetDialogItemText(item).value_or("")) && DialogInteger(dialog, item) >= least)
          continue;
        PutMessage("New Dimensions must be greater than the original image dimension");
        return static_cast<short>(item);
      }
      if (dialog.GetControlValue(3) != 1) return short{0};
      // The value is later cast to float, so anything beyond a float's range has to be stopped
      // here.
      constexpr double kFloat = std::numeric_limits<float>::max();
      return TypedNumber(dialog, 4, -kFloat, kFloat, false, "The padding value must lie within the range of a float")
                 ? short{0}
                 : short{4};
    });
    if (dialog.DoModal() != 1) return true;
    width = DialogInteger(dialog, 1);
    height = DialogInteger(dialog, 2);
    ownValue = dialog.GetControlValue(3) == 1;
    if (ownValue) value = ReadFieldNumber(dialog.GetDialogItemText(4).value_or("")).value_or(0);
  }
  if (IsSection(image)) return true;
  if (!ownValue) {
    // The mean comes from the source image, not from the selection's copy, and every image of a
    // stack gets this same fill. It is also stored in the image's mMean.
    value = image.mData->Mean(nullptr);
    image.mMean = value;
  }
  const auto fill = static_cast<float>(value);
  return window.ApplyImageOperation(
      [=](TImage& im) {
        // Success is judged by the size reached: if the image does not have exactly the requested
        // width and height, the operation reports failure.
        im.PadWithConstant(width, height, PaddingOption::kPadCentred, fill, 0.0f);
        return im.mData->mWidth == width && im.mData->mHeight == height;
      },
      [=](TImageStack& s) { return s.PadWithConstant(width, height, PaddingOption::kPadCentred, fill, 0.0f); },
      "Padded ");
}

// The image's own turn gives no result to test, so the lambda reports success; for a stack, the
// stack's result is passed on. The right turn and the flips follow the same pattern.
bool RotateLeftCommand(TImageWindow& window) {
  return window.ApplyImageOperation([](TImage& im) { im.RotateLeft(); return true; },
                                    [](TImageStack& s) { return s.RotateLeft(); }, "Rotated ");
}

bool RotateRightCommand(TImageWindow& window) {
  return window.ApplyImageOperation([](TImage& im) { im.RotateRight(); return true; },
                                    [](TImageStack& s) { return s.RotateRight(); }, "Rotated ");
}

// Swapping left and right amounts to a half turn about the vertical axis, hence the name prefix.
bool FlipHorizontalCommand(TImageWindow& window) {
  return window.ApplyImageOperation([](TImage& im) { im.FlipHorizontal(); return true; },
                                    [](TImageStack& s) { return s.FlipHorizontal(); },
                                    "Rotated around Vertical Axis - ");
}

bool FlipVerticalCommand(TImageWindow& window) {
  return window.ApplyImageOperation([](TImage& im) { im.FlipVertical(); return true; },
                                    [](TImageStack& s) { return s.FlipVertical(); },
                                    "Rotated around Horizontal Axis - ");
}

// Repeats the image `across` times horizontally and `down` times vertically. Sections are handled
// apart, because there the whole volume has to be repeated.
bool RepeatCommand(TImageWindow& window) {
  long across = 0, down = 0;
  {
    TCheckedNibDialog dialog("Processing1", "Repeat");
    // The dialog's own check allows the full 32-bit range, so a whole number such as 5000 gets to
    // the check below and its message naming the limits.
    for (int item : {1, 2})
      dialog.RequireWholeNumber(item, std::numeric_limits<std::int32_t>::min(),
                                std::numeric_limits<std::int32_t>::max(),
                                "The numbers of repeats must be whole numbers");
    dialog.SetVerify([&dialog] {
      for (const auto& [item, what] :
           {std::pair{1, "number of horizontal repeats"}, std::pair{2, "number of vertical repeats"}})
        if (!FactorAccepted(DialogInteger(dialog, item), what)) {
          // Selects the text at fault so it can be typed over; returning its number keeps the
          // dialog from being accepted.
          dialog.SelectDialogItemText(item);
          return static_cast<short>(item);
        }
      return short{0};
    });
    if (dialog.DoModal() != 1) return true;
    across = DialogInteger(dialog, 1);
    down = DialogInteger(dialog, 2);
  }
  TImage& image = *window.Image();
  const auto nx = static_cast<int>(across), ny = static_cast<int>(down);
  if (auto* section = dynamic_cast<TSectionImage*>(&image)) {
    TImage3D* volume = section->Volume();
    if (volume == nullptr) return true;
    // In place the volume itself is repeated, not just the section on the screen. The depth factor
    // is 1, so the number of sections is not multiplied.
    if (TImageWindow::mProcessInPlace) {
      volume->Repeat(nx, ny, 1);
      window.UpdateImage(true);
      window.DoZoomOut();
      DrawImageDisplaySettings(&image, true);
      return true;
    }
    // A copy that does not fit ends the command at its event scope, which says so.
    auto copy = std::make_unique<TImage3D>(*volume, nullptr);
    copy->mName = volume->mName;
    // The copy is displayed only if the repeat succeeds; otherwise it is discarded and the source
    // volume is unchanged.
    if (copy->Repeat(nx, ny, 1)) TImage3D::Display(copy, nullptr);
    return true;
  }
  return window.ApplyImageOperation([nx, ny](TImage& im) { im.Repeat(nx, ny); return true; },
                                    [nx, ny](TImageStack& s) { return s.Repeat(nx, ny); }, "Repeated ");
}

}  // namespace imagemenu
