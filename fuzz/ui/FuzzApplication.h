#pragma once
// The toolkit's application that the targets drawing text or pictures need (for its fonts), on
// the offscreen platform with no display: made at the first call and kept for the run.

#include <cstdlib>

#include "platform/ui/PlatformApplication.h"

inline void StartFuzzApplication() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  static const platform::TPlatformApplication* application = new platform::TPlatformApplication(argc, argv);
  static_cast<void>(application);
}
