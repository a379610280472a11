#include "platform/ui/WebPage.h"

#include "platform/ui/PlatformInternal.h"

#include <QDesktopServices>
#include <QUrl>

namespace platform {

namespace {
std::string gLastAsked;
}  // namespace

void OpenWebPage(const std::string& address) {
  gLastAsked = address;
  if (!IsHeadlessPlatform()) QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
}

std::string LastWebPageAsked() { return gLastAsked; }

}  // namespace platform
