/*
 * Both routines compute a target rectangle, set it as the image's object rectangle, draw into the
 * window's port and flush it. They do nothing without an image, a window or its platform window.
 */
#include "image/ui/DisplayImageInWindow.h"

#include "app/ui/TWindow.h"
#include "image/ImageMatching.h"
#include "image/ImageTargetRect.h"
#include "image/TImage.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

void DisplayImageInWindow(TImage* image, TWindow* window, const platform::Rect& dest, bool keepAspect) {
  if (image == nullptr || window == nullptr || window->PlatformWindow() == nullptr) return;
  long w = 0, h = 0;
  // The target takes its proportions from w and h, which depend on mGamma as well as on the stored
  // width and height.
  ShownImageSize(image->mWidth, image->mHeight, image->mGamma, w, h);
  const platform::Rect target = ImageTargetRect(w, h, dest, keepAspect, gAspectRatio, true);
  platform::TPort& port = window->PlatformWindow()->Port();
  image->SetObjectRect(target);
  image->Draw(port, target, false);
  port.Flush();
}

void DisplayImageRectInWindowRect(TImage* image, const platform::Rect& source, TWindow* window,
                                  const platform::Rect& dest, bool keepAspect) {
  if (image == nullptr || window == nullptr || window->PlatformWindow() == nullptr) return;
  image->Update(true);
  // Here the proportions come from the source rectangle alone, so a 200 by 100 source is fitted as
  // 2:1 before any keepAspect scaling.
  const platform::Rect target = ImageTargetRect(source.Width(), source.Height(), dest, keepAspect, gAspectRatio, false);
  platform::TPort& port = window->PlatformWindow()->Port();
  image->SetObjectRect(target);
  image->Draw(port, source, target, false);
  port.Flush();
}
