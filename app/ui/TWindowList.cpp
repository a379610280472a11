/*
 * Scans from the newest entry and skips null ones, so the newest match wins.
 */
#include "app/ui/TWindowList.h"

#include "app/ui/TWindow.h"

TWindow* TWindowList::GetTWindow(const platform::TPlatformWindow* window) const {
  for (int i = 0; i < Count(); ++i) {
    TWindow* entry = Get(i);
    if (entry != nullptr && entry->PlatformWindow() == window) return entry;
  }
  return nullptr;
}
