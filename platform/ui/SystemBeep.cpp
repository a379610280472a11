/*
 * Counts each beep request, then sounds it through QApplication unless the platform is headless or
 * no application object exists.
 */
#include "platform/ui/SystemBeep.h"

#include "platform/ui/PlatformInternal.h"

#include <QApplication>

#include <atomic>

namespace platform {

namespace {
std::atomic<std::uint64_t> gBeeps{0};
}  // namespace

void Beep() {
  ++gBeeps;
  if (!IsHeadlessPlatform() && QApplication::instance() != nullptr) QApplication::beep();
}

std::uint64_t BeepCount() { return gBeeps.load(); }

}  // namespace platform
