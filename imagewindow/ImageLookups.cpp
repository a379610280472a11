/*
 * Finds an image by walking a window list and testing each window that shows an image. The public
 * searches fold their search text once and hand a test to one shared walk, which stops at the
 * first match. The pointer returned is the one the window reports, not a copy.
 */
#include "imagewindow/ImageLookups.h"

#include "app/WindowTags.h"
#include "app/ui/ApplicationFunctions.h"
#include "app/ui/TWindow.h"
#include "app/ui/TWindowList.h"
#include "image/TImage.h"
#include "platform/AsciiCase.h"
#include "platform/ui/PlatformWindow.h"

#include <algorithm>
#include <cctype>
#include <functional>

namespace {

// Other kinds of window are skipped before ShownImage is asked.
bool ShowsImages(const TWindow& window) {
  const platform::FourCharCode kind = window.WindowType();
  return kind == platform::FourChar("iwnd") || kind == platform::FourChar("igrf") || kind == platform::FourChar("iTbl");
}

// The test gets window and image together because a title belongs to the window, while tag and
// name belong to the image.
TImage* FirstImage(const TWindowList* windows, const std::function<bool(const TWindow&, const TImage&)>& matches) {
  const TWindowList* list = windows != nullptr ? windows : GetApplicationWindowList();
  if (list == nullptr) return nullptr;
  for (int i = 0; i < list->WindowCount(); ++i) {
    const TWindow* window = list->GetTWindow(i);
    if (window == nullptr || !ShowsImages(*window)) continue;
    TImage* image = window->ShownImage();
    if (image != nullptr && matches(*window, *image)) return image;
  }
  return nullptr;
}

}  // namespace

TImage* FindImageWithWindowTag(const std::string& tag, const TWindowList* windows) {
  // Only the first seven characters count, and WindowTagText is compared unfolded, so only the
  // wanted side is upper-cased.
  const std::string wanted = platform::AsciiUpper(tag.substr(0, 7));
  return FirstImage(windows, [&](const TWindow&, const TImage& image) {
    return image.mWindowTag >= 0 && WindowTagText(image.mWindowTag) == wanted;
  });
}

TImage* FindImageWithWindowName(const std::string& name, const TWindowList* windows) {
  const std::string wanted = platform::AsciiLower(name);
  return FirstImage(windows, [&](const TWindow&, const TImage& image) { return platform::AsciiLower(image.mName) == wanted; });
}

TImage* FindImageWithFullWindowName(const std::string& title, const TWindowList* windows) {
  const std::string wanted = platform::AsciiLower(title);
  return FirstImage(windows, [&](const TWindow& window, const TImage&) {
    // A window without a platform window has no title to compare and is passed over.
    return window.PlatformWindow() != nullptr && platform::AsciiLower(window.PlatformWindow()->Title()) == wanted;
  });
}
