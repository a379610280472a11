#include "app/ui/DocumentHooks.h"

#include <utility>

namespace {

TDocumentHooks& InstalledDocumentHooks() {
  static TDocumentHooks hooks;
  return hooks;
}

}  // namespace

TDocumentHooks InstallDocumentHooks(TDocumentHooks hooks) {
  return std::exchange(InstalledDocumentHooks(), std::move(hooks));
}

const TDocumentHooks& DocumentHooks() { return InstalledDocumentHooks(); }
