/*
 * Keeps the installed document makers and the image opener in function-local statics, built empty
 * on first use; installing swaps in a new value and hands back the old one.
 */
#include "app/ui/DocumentHooks.h"

#include <utility>

namespace {

TDocumentHooks& InstalledDocumentHooks() {
  static TDocumentHooks hooks;
  return hooks;
}

ImageFileOpener& ImageOpener() {
  static ImageFileOpener open;
  return open;
}

}  // namespace

TDocumentHooks InstallDocumentHooks(TDocumentHooks hooks) {
  return std::exchange(InstalledDocumentHooks(), std::move(hooks));
}

// The reference is to the live object, so a later install shows through it.
const TDocumentHooks& DocumentHooks() { return InstalledDocumentHooks(); }

ImageFileOpener InstallImageFileOpener(ImageFileOpener open) { return std::exchange(ImageOpener(), std::move(open)); }

const ImageFileOpener& InstalledImageFileOpener() { return ImageOpener(); }
