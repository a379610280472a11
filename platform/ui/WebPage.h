#pragma once
// Web pages open in the desktop's browser, through an opener that tests may replace (they run
// without a desktop and record the address instead).

#include <functional>
#include <string>

namespace platform {

void OpenWebPage(const std::string& address);

using TWebPageOpener = std::function<void(const std::string& address)>;
// Installs the opener (empty for the desktop's browser) and returns the previous one.
TWebPageOpener InstallWebPageOpener(TWebPageOpener opener);

}  // namespace platform
