#pragma once
// What the reciprocal lattice asks of the windows, through hooks that the window code connects at
// start-up (tests install their own): its option dialog, the mouse tracked while a spot is
// dragged, and redraws of its window. Until connected the dialog is cancelled, a drag ends at
// once, and drawing and redraws do nothing.

#include <cstdint>
#include <functional>

#include "platform/Geometry.h"

class TRecipLattice;
namespace platform {
class TPort;
}

struct TRecipLatticeUserHooks {
  // Runs the option dialog of the pattern's type; true when the user confirmed it.
  std::function<bool(TRecipLattice&)> runOptionDialog;
  // Tracks the pointer until the button is released, calling step with each new position.
  std::function<void(TRecipLattice&, const std::function<void(platform::Point)>& step)> trackMouse;
  // Gives the menu item of the command the text.
  std::function<void(std::uint32_t command, const char* text)> setMenuText;
  // Lays the pattern out for the port and paints it.
  std::function<void(TRecipLattice&, platform::TPort&)> drawPattern;
  // Redraws the lattice's window over the area (empty: the whole window).
  std::function<void(TRecipLattice&, const platform::Rect& area)> updateWindow;
};

TRecipLatticeUserHooks InstallRecipLatticeUserHooks(TRecipLatticeUserHooks hooks);
const TRecipLatticeUserHooks& RecipLatticeUserHooks();
