// The stack commands of the image menu (align, average, extract, save) and the command that makes
// the window's image the experimental image of comparisons and refinements.

#include "imagewindow/ImageMenuActions.h"

#include "app/FieldNumber.h"
#include "imagewindow/TCheckedNibDialog.h"
#include "app/UserMessages.h"
#include "app/ui/TNibDialog.h"
#include "app/ui/TSelection.h"
#include "image/ImageDisplayHooks.h"
#include "image/ImageServices.h"
#include "image/TImage.h"
#include "image/TImageStack.h"
#include "image/TStackImage.h"
#include "imagewindow/TImageWindow.h"
#include "numeric/Rect.h"
#include "numeric/TArray.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/FormatText.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <string>

namespace imagemenu {

namespace {

// A part of a stack larger than this is not copied out of a stack read from its file.
constexpr double kLargestExtractFromFile = 512.0 * 1024 * 1024;  // [bytes]

bool AddCroppedImage(TImageStack& stack, TImageStack& part, std::int32_t index, numeric::Rect box) {
  const TImage* source = stack.GetImage(index);
  if (source == nullptr) return false;
  return part.AddImage(std::make_unique<TImage>(*source, &box));
}

}  // namespace

bool StackMenuItem(TImageWindow& window, int item) {
  if (auto* view = dynamic_cast<TStackImage*>(window.Image())) view->DoImageStackMenuItem(item);
  return true;
}

bool ExtractStack(TImageWindow& window) {
  auto* view = dynamic_cast<TStackImage*>(window.Image());
  TImageStack* stack = view != nullptr ? view->Stack() : nullptr;
  if (stack == nullptr) return true;
  const long width = view->mData->mWidth, height = view->mData->mHeight;
  const std::int32_t count = stack->ImageCount();
  numeric::Rect box{0, 0, static_cast<std::int32_t>(height), static_cast<std::int32_t>(width)};
  long first = 1, last = count;
  if (const TSelection* selection = window.Selection()) {
    const platform::Rect& r = selection->mSelectionRect;
    box = numeric::Rect{r.top, r.left, r.bottom, r.right};
  } else {
    long x0 = 0, y0 = 0, x1 = 0, y1 = 0, n0 = 0, n1 = 0;
    const std::pair<int, long*> fields[] = {{3, &x0}, {4, &y0}, {7, &n0}, {5, &x1}, {6, &y1}, {8, &n1}};
    // An empty field is 0 (the first corner starts empty); other text must be a whole number.
    const auto read = [&fields](const TWindow& dialog) {
      for (const auto& [item, value] : fields) {
        const std::string text = dialog.GetDialogItemText(item).value_or("");
        *value = text.find_first_not_of(" \t") == std::string::npos ? 0 : DialogInteger(dialog, item);
      }
    };
    long left = 0, right = 0, top = 0, bottom = 0;
    const auto bounds = [&] {
      left = std::max(std::min(x0, x1), 0L), right = std::min(std::max(x0, x1), width);
      top = std::max(std::min(y0, y1), 0L), bottom = std::min(std::max(y0, y1), height);
    };
    {
      TCheckedNibDialog dialog("Processing2", "ExtractStack");
      dialog.SetDialogItemText(5, std::to_string(width));
      dialog.SetDialogItemText(6, std::to_string(height));
      dialog.SetDialogItemText(8, std::to_string(count));
      // A refusal keeps the dialog with what was typed.
      for (const auto& field : fields)
        dialog.RequireNumber({field.first, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                              static_cast<double>(std::numeric_limits<std::int32_t>::max()), true,
                              "The corners and the image numbers must be whole numbers", TBlankField::kKeepsValue});
      dialog.SetVerify([&] {
        read(dialog);
        bounds();
        const int refused = right - left <= 0 ? 3 : bottom - top <= 0 ? 4 : 0;
        if (refused != 0) {
          PutMessage(refused == 3 ? "Width must be greater than zero" : "Height must be greater than zero");
          dialog.SelectDialogItemText(refused);
          return static_cast<short>(refused);
        }
        // The numbers are clamped to the stack's; a range wholly outside it holds no image.
        if (std::max(std::min(n0, n1), 1L) <= std::min(std::max(n0, n1), static_cast<long>(count))) return short{0};
        PutMessage("The images must be numbered from 1 to " + std::to_string(count));
        dialog.SelectDialogItemText(7);
        return short{7};
      });
      if (dialog.DoModal() != 1) return true;
      read(dialog);
      bounds();
    }
    box = numeric::Rect{static_cast<std::int32_t>(top), static_cast<std::int32_t>(left),
                        static_cast<std::int32_t>(bottom), static_cast<std::int32_t>(right)};
    first = std::max(std::min(n0, n1), 1L);
    last = std::min(std::max(n0, n1), static_cast<long>(count));
  }
  if (stack->mFileBacked) {
    const double bytes = 4.0 * (box.right - box.left) * (box.bottom - box.top) * std::max(last - first + 1, 0L) *
                         (view->mIsComplex ? 2 : 1);
    if (bytes > kLargestExtractFromFile) {
      PutMessage("The part of the stack is too large to be held in memory (" +
                 platform::FormatText("%f", bytes / 1048576.0) + " MB); extract fewer images or a smaller area");
      return true;
    }
  }
  auto part = std::make_unique<TImageStack>();
  for (long n = first; n <= last; ++n)
    if (!AddCroppedImage(*stack, *part, static_cast<std::int32_t>(n - 1), box)) return true;
  // Reading from the file moved the stack's reusable image: the window shows its own again.
  if (stack->mFileBacked) stack->SetCurrentPosition(stack->mCurrentPosition);
  if (part->ImageCount() == 0) return true;
  part->mName = "Extracted Stack";
  if (TImage* current = part->GetImage(0)) current->mName = "Extracted Stack";
  gEventCreatedNewWindow = true;
  TImageStack::Display(part);
  return true;
}

bool UseAsExperimentalImage(TImageWindow& window) {
  TImage& image = *window.Image();
  // The previous experimental image simply stops being one; its window stays where it is.
  image.SetName("Experimental Image" + image.mName + "-");
  InstallExperimentalImage(&image);
  if (window.PlatformWindow() != nullptr) window.PlatformWindow()->SetTitle("Experimental Image");
  return true;
}

}  // namespace imagemenu

void TImageWindow::ExtractMotif(const std::vector<TMotifPoint>& peaks, const std::optional<TMotifLattice>& lattice,
                                const TMotifOptions& options) {
  if (!mImage) return;
  TMotifAverage motif = AverageMotif(*mImage, peaks, lattice, options);
  if (motif.average) new TImageWindow(motif.average.release());
  if (motif.sigma) new TImageWindow(motif.sigma.release());
}
