#pragma once
// Web pages open in the desktop's browser. Each address asked for is kept, so tests (which run
// without a desktop and open nothing) can see what would have opened.

#include <string>

namespace platform {

void OpenWebPage(const std::string& address);
// The last address asked for in this run; empty before any.
std::string LastWebPageAsked();

}  // namespace platform
