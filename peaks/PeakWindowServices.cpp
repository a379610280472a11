/*
 * Routes window requests through one shared set of callbacks, answering 0, null or nothing when
 * the window is null or the callback is empty.
 */
#include "peaks/PeakWindowServices.h"

#include <utility>

namespace {
// Built on first use, so installation may run during static initialisation too.
TPeakWindowSinks& Sinks() {
  static TPeakWindowSinks sinks;
  return sinks;
}
}  // namespace

TPeakWindowSinks InstallPeakWindowSinks(TPeakWindowSinks sinks) { return std::exchange(Sinks(), std::move(sinks)); }

const TPeakWindowSinks& PeakWindowSinks() { return Sinks(); }

platform::FourCharCode PeakWindowKind(TObjectWindow* window) {
  if (window == nullptr || !Sinks().windowKind) return 0;
  return Sinks().windowKind(window);
}

TImage* PeakWindowImage(TObjectWindow* window) {
  if (window == nullptr || !Sinks().windowImage) return nullptr;
  return Sinks().windowImage(window);
}

void RedrawPeakWindow(TObjectWindow* window) {
  if (window != nullptr && Sinks().redraw) Sinks().redraw(window);
}
