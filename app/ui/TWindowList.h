#pragma once
// The application's list of its windows, newest first. It holds entries, not the windows.

#include "app/TNewestFirstList.h"

namespace platform {
class TPlatformWindow;
}
class TWindow;

class TWindowList : public TNewestFirstList<TWindow*> {
public:
  void AddTWindow(TWindow* window) { Add(window); }
  void RemoveTWindow(TWindow* window) { Remove(window); }
  // The window at a position counted from the newest; null outside 0 to count - 1.
  TWindow* GetTWindow(int index) const { return Get(index); }
  // The newest window that owns the platform window; null when none does.
  TWindow* GetTWindow(const platform::TPlatformWindow* window) const;
  int WindowCount() const { return Count(); }
};
