/*
 * Keeps up to two iteration windows reachable by slot and refreshes them in place as new images
 * arrive. ShowIterationImage reuses a slot's window when the data counts agree and otherwise opens
 * another, whose constructor fills the slot.
 */
#include "reconstruction/ui/TIterationImageWindow.h"

#include "image/TImage.h"
#include "platform/ui/PlatformWindow.h"

namespace {

TIterationImageWindow* gIterationWindows[2] = {nullptr, nullptr};

}  // namespace

TIterationImageWindow::TIterationImageWindow(TImage* image, TIterationImageWindow** handle)
    : TImageWindow(image), mHandle(handle) {
  *mHandle = this;
}

TIterationImageWindow::~TIterationImageWindow() {
  // The slot may already point to a newer window, which the closing of an older one must not
  // clear.
  if (*mHandle == this) *mHandle = nullptr;
}

TIterationImageWindow* IterationImageWindow(int slot) { return slot == 0 || slot == 1 ? gIterationWindows[slot] : nullptr; }

void ShowIterationImage(int slot, std::unique_ptr<TImage> image, std::string_view text, int left, int top, float zoom) {
  if (slot < 0) {
    // A negative slot forgets both windows without closing them, so the next images open new ones.
    gIterationWindows[0] = gIterationWindows[1] = nullptr;
    return;
  }
  if (slot > 1 || !image) return;
  TIterationImageWindow* window = gIterationWindows[slot];
  if (window != nullptr && window->Image() != nullptr && window->Image()->mData->mCount == image->mData->mCount) {
    *window->Image()->mData = *image->mData;
    // The statistics belong to the values just overwritten.
    window->Image()->mData->ResetStatistics();
    if (window->PlatformWindow() != nullptr)
      window->PlatformWindow()->SetTitle(window->Image()->mName + " : " + std::string(text));
    window->UpdateImage(true);
    window->DoUpdate();
    return;
  }
  image->SetName(text);
  window = new TIterationImageWindow(image.release(), &gIterationWindows[slot]);  // the window owns the image
  window->SizeAndPosition(left, top, zoom);
}
