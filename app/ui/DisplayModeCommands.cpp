/*
 * Answers the display mode commands for the front window: one function reports whether an item is
 * enabled and checked, another carries the command out. Both first reduce the window to a kind by
 * its type code and take the image it shows. The status depends on that kind and on the image's
 * present mode and values, while the change picks the new mode through ChosenMode. A change moves
 * the same TImage object from its old window to a new one, so nothing touches the front window
 * once its closing has begun.
 */
#include "app/ui/DisplayModeCommands.h"

#include <memory>
#include <optional>

#include "app/TObjectWindow.h"
#include "app/ui/TWindow.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "platform/Geometry.h"

namespace {

using platform::FourChar;

enum class TFrontKind { kOther, kImage, kGraph, kTable };

TFrontKind KindOf(const TWindow* window) {
  // Null counts as kOther, so callers need only compare the kind before they dereference the
  // window.
  if (window == nullptr) return TFrontKind::kOther;
  switch (window->WindowType()) {
    case FourChar("iwnd"): return TFrontKind::kImage;
    case FourChar("igrf"): return TFrontKind::kGraph;
    case FourChar("iTbl"): return TFrontKind::kTable;
    default: return TFrontKind::kOther;
  }
}

// A graph of one row of real values, or of one row of complex values.
bool IsRowGraph(const TImage* image) {
  return image != nullptr && ((image->mDisplayType == ImageDisplayMode::kLineGraphDisplay && !image->mIsComplex) ||
                              (image->mDisplayType == ImageDisplayMode::kComplexGraphDisplay && image->mIsComplex));
}

bool IsPairGraph(const TImage* image) {
  return image != nullptr && image->mDisplayType == ImageDisplayMode::kXYGraphDisplay;
}

// The mode the command gives the image of a window of the kind; none when the command does not
// serve that kind.
std::optional<ImageDisplayMode> ChosenMode(std::uint32_t id, TFrontKind kind, const TImage& image) {
  const bool image1 = kind == TFrontKind::kImage, graph = kind == TFrontKind::kGraph,
             table = kind == TFrontKind::kTable;
  switch (id) {
    case FourChar("dsT1"):
      // An image window gets no mode here, and a table window none under dsT5, so those commands
      // end without closing anything.
      if (graph || table) return ImageDisplayMode::kImageDisplay;
      break;
    case FourChar("dsT4"):
      if (image1 || graph || table)
        return image.mIsComplex ? ImageDisplayMode::kComplexGraphDisplay : ImageDisplayMode::kLineGraphDisplay;
      break;
    case FourChar("dsT5"):
      if (image1 || graph) return ImageDisplayMode::kTableDisplay;
      break;
    case FourChar("dsT6"):
      if (image1 || graph || table) return ImageDisplayMode::kXYGraphDisplay;
      break;
    default: break;
  }
  return std::nullopt;
}

}  // namespace

// dsT2 and dsT3 are recognised too; they then get the default status, disabled and unchecked, and
// ChosenMode has no mode for them.
bool IsDisplayModeCommand(std::uint32_t id) {
  switch (id) {
    case FourChar("dsT1"):
    case FourChar("dsT2"):
    case FourChar("dsT3"):
    case FourChar("dsT4"):
    case FourChar("dsT5"):
    case FourChar("dsT6"): return true;
    default: return false;
  }
}

TDisplayModeStatus DisplayModeCommandStatus(std::uint32_t id, const TWindow* front) {
  const TFrontKind kind = KindOf(front);
  const TImage* image = kind != TFrontKind::kOther ? front->ShownImage() : nullptr;
  const bool graph = kind == TFrontKind::kGraph;
  switch (id) {
    // A pair graph leaves this item and dsT5 disabled. IsRowGraph also wants the mode to match the
    // values: a line graph whose image is complex does not pass.
    case FourChar("dsT1"):
      return {kind == TFrontKind::kImage || kind == TFrontKind::kTable || (graph && IsRowGraph(image)),
              kind == TFrontKind::kImage};
    case FourChar("dsT4"):
      return {kind != TFrontKind::kOther, graph && image != nullptr &&
                                              (image->mDisplayType == ImageDisplayMode::kLineGraphDisplay ||
                                               image->mDisplayType == ImageDisplayMode::kComplexGraphDisplay)};
    case FourChar("dsT5"):
      return {kind == TFrontKind::kImage || kind == TFrontKind::kTable || (graph && IsRowGraph(image)),
              kind == TFrontKind::kTable};
    case FourChar("dsT6"):
      // An image of real values enables this only when it is already a pair graph; without an
      // image both flags are false.
      return {(image != nullptr && image->mIsComplex) || (graph && IsPairGraph(image)), graph && IsPairGraph(image)};
    default: return {};
  }
}

void ChangeDisplayMode(std::uint32_t id, TWindow* front) {
  const TFrontKind kind = KindOf(front);
  TImage* image = kind != TFrontKind::kOther ? front->ShownImage() : nullptr;
  // Only an image its window owns is handed to a new window.
  if (image == nullptr || image->GetWindow() != dynamic_cast<TObjectWindow*>(front)) return;
  const std::optional<ImageDisplayMode> mode = ChosenMode(id, kind, *image);
  if (!mode || *mode == image->mDisplayType) return;
  // A graph of rows stays one: only the kind of its values could differ.
  if (id == FourChar("dsT4") && (image->mDisplayType == ImageDisplayMode::kLineGraphDisplay ||
                                 image->mDisplayType == ImageDisplayMode::kComplexGraphDisplay))
    return;
  // The mode travels inside the image, because DisplayInNewWindow is given nothing else, so it
  // must be set before that call.
  image->SetDisplayType(*mode);
  image->CloseWindow();
  // The raw pointer has to outlive CloseWindow: ownership passes to the new window only here.
  DisplayInNewWindow(std::unique_ptr<TImage>(image));
}
