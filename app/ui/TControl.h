#pragma once
// A button drawn by its window rather than by the toolkit: a rectangle in window coordinates with
// a title, a selected (highlighted) state and the function it calls with its window when clicked.
// The results palette is made of such buttons.

#include <string>

#include "platform/Geometry.h"

namespace platform {
class TPort;
}
class TWindow;

class TControl {
public:
  using Callback = void (*)(TWindow*);

  TControl(const platform::Rect& bounds, const std::string& title, Callback callback);
  virtual ~TControl() = default;

  // A shadow 2 pixels right and down, then the erased face, the title at size 9 centred with its
  // baseline at the middle + 4, and the frame; selected, white on black.
  virtual void Draw(platform::TPort& port);
  // Stores a changed state and redraws in the port when one is given; the same state does nothing.
  void Select(bool on, platform::TPort* port);
  bool Contains(const platform::Point& p) const { return bounds.Contains(p); }
  void Call(TWindow* window) const {
    if (callback != nullptr) callback(window);
  }

  std::string title;  // at most 255 bytes
  platform::Rect bounds;
  bool selected = false;
  Callback callback = nullptr;
};
