/*
 * Hands an address to the installed opener if there is one, else to the desktop, and does nothing
 * on a headless platform without an opener.
 */
#include "platform/ui/WebPage.h"

#include "platform/ui/PlatformInternal.h"

#include <QDesktopServices>
#include <QUrl>

#include <utility>

namespace platform {

namespace {
TWebPageOpener& InstalledOpener() {
  static TWebPageOpener opener;
  return opener;
}
}  // namespace

void OpenWebPage(const std::string& address) {
  if (const TWebPageOpener& opener = InstalledOpener()) return opener(address);
  if (!IsHeadlessPlatform()) QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
}

TWebPageOpener InstallWebPageOpener(TWebPageOpener opener) {
  // The previous opener comes back to the caller, who can install it again afterwards.
  return std::exchange(InstalledOpener(), std::move(opener));
}

}  // namespace platform
