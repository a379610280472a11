/*
 * Finds an entry by its platform window with a linear scan that skips null entries.
 */
#include "app/TWindowList.h"

#include "app/TWindow.h"

TWindow* TWindowList::GetTWindow(const platform::TPlatformWindow* window) const {
  for (int i = 0; i < Count(); ++i) {
    TWindow* entry = Get(i);
    if (entry != nullptr && entry->PlatformWindow() == window) return entry;
  }
  return nullptr;
}
