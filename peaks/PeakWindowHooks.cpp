/*
 * Keeps one shared set of window callbacks and forwards window queries to it; a null window or an
 * unset callback gives 0, null or no action.
 */
#include "peaks/PeakWindowHooks.h"

#include <utility>

namespace {
TPeakWindowHooks& Sinks() {
  static TPeakWindowHooks sinks;
  return sinks;
}
}  // namespace

// The previous set is handed back so that a caller can reinstall it later.
TPeakWindowHooks InstallPeakWindowHooks(TPeakWindowHooks sinks) { return std::exchange(Sinks(), std::move(sinks)); }

const TPeakWindowHooks& PeakWindowHooks() { return Sinks(); }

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
