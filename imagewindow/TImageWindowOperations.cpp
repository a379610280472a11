// The routes of an image operation: sections, stacks on disk and in memory, plain images in
// place or into a new window.

#include "imagewindow/TImageWindow.h"

#include "app/ui/TSelection.h"
#include "image/ImageDisplayHooks.h"
#include "image/ImageServices.h"
#include "image/TImage.h"
#include "image/TImageStack.h"
#include "image/TSectionImage.h"
#include "image/TStackImage.h"
#include "numeric/Rect.h"

#include <utility>

namespace {

TStackProcessModeQuestion& StackProcessModeQuestion() {
  static TStackProcessModeQuestion question;
  return question;
}

// A result shown in a window of its own, named after its source.
void ShowOperationResult(std::unique_ptr<TImage> result, const std::string& name) {
  // Statistics and name are set before the display call, which takes the image away from this
  // function.
  result->mData->ResetStatistics();
  result->mName = name;
  DisplayInNewWindow(std::move(result));
}

}  // namespace

// Returns the question that was installed before, so that a caller can restore it.
TStackProcessModeQuestion InstallStackProcessModeQuestion(TStackProcessModeQuestion question) {
  std::swap(StackProcessModeQuestion(), question);
  return question;
}

// False means do not proceed, and is also the result when no question is installed. wholeStack
// starts as true and the question may change it.
bool AskStackProcessMode(bool& wholeStack) {
  wholeStack = true;
  const TStackProcessModeQuestion& ask = StackProcessModeQuestion();
  return ask && ask(wholeStack);
}

// False only when the window has no image; a declined question or a failed operation still returns
// true. complexCopy matters only for a plain image processed into a new window.
bool TImageWindow::ApplyImageOperation(const std::function<bool(TImage&)>& imageOp,
                                       const std::function<bool(TImageStack&)>& stackOp,
                                       const std::string& prefix, bool complexCopy) {
  TImage* image = mImage.get();
  if (image == nullptr) return false;
  if (image->mObjectType == TSectionImage::kSectionType) return true;
  // Limits the copies made below. Operations on the original image or stack ignore it and cover
  // everything.
  std::optional<numeric::Rect> box;
  if (const TSelection* selection = Selection()) {
    const platform::Rect& r = selection->mSelectionRect;
    box = numeric::Rect{r.top, r.left, r.bottom, r.right};
  }
  auto* stackImage = dynamic_cast<TStackImage*>(image);
  TImageStack* stack = stackImage != nullptr ? stackImage->Stack() : nullptr;
  const std::string name = prefix + image->mName;

  // A stack on disk does not consult mProcessInPlace: the whole stack is processed itself, while a
  // single image always goes to a copy in a new window.
  if (stack != nullptr && stack->mFileBacked) {
    bool wholeStack = true;
    if (!AskStackProcessMode(wholeStack)) return true;
    if (wholeStack) {
      stackOp(*stack);
      return true;
    }
    auto copy = std::make_unique<TImage>(*image, box ? &*box : nullptr);
    if (imageOp(*copy)) ShowOperationResult(std::move(copy), name);
    return true;
  }

  if (stack != nullptr) {
    if (mProcessInPlace) {
      if (stackOp(*stack)) stack->Display();
      return true;
    }
    auto copy = std::make_unique<TImageStack>();
    for (std::int32_t k = 0; k < stack->ImageCount(); ++k) {
      const TImage* source = stack->GetImage(k);
      // One image that is absent or cannot be added abandons the whole copy, which the unique_ptr
      // frees.
      if (source == nullptr || !copy->AddImage(std::make_unique<TImage>(*source, box ? &*box : nullptr))) return true;
    }
    copy->mWorkingCopy = true;  // thrown away when stopped: nothing to put back
    if (!stackOp(*copy)) return true;
    // Cleared before display, so the flag is set only while the operation runs.
    copy->mWorkingCopy = false;
    // The new stack and the image it shows first carry the result's name.
    copy->mName = name;
    if (TImage* first = copy->GetImage(0)) first->mName = name;
    TImageStack::Display(copy);
    return true;
  }

  if (mProcessInPlace) {
    if (!imageOp(*image)) return true;
    image->mData->ResetStatistics();
    // Read before UpdateImage, so the choice between zooming out and a plain update does not
    // depend on what that call does to the flag.
    const bool resized = image->mSizeChanged;
    UpdateImage(!resized);
    if (resized)
      DoZoomOut();
    else
      DoUpdate();
    DrawImageDisplaySettings(image, true);
    return true;
  }
  std::unique_ptr<TImage> copy = complexCopy ? std::make_unique<TImage>(*image, TImage::TComplexPixels{}, box ? &*box : nullptr)
                                            : std::make_unique<TImage>(*image, box ? &*box : nullptr);
  // A failed operation shows nothing, and the copy is freed on return.
  if (imageOp(*copy)) ShowOperationResult(std::move(copy), name);
  return true;
}
