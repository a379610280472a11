#pragma once
// The road of a command. A command is a four-character id (menu items, buttons and scripts send
// them) of one of two kinds: Process (do it) or UpdateStatus (set the enabled state, check mark
// and text of the menu items that carry it, through Menus.h). Both kinds travel the same road:
// the window that has the user focus first (the front non-floating window, which is the modal
// dialog while one runs), then the application's target. The answer false means "not handled":
// nobody took the id, and for UpdateStatus the menu item keeps the state it had.

#include "platform/Geometry.h"

namespace platform {

class TPlatformWindow;

enum class CommandKind { Process = 1, UpdateStatus = 2 };

// Anything that takes commands: the application object and every window handler.
class TCommandTarget {
public:
  virtual ~TCommandTarget() = default;
  // True when the target took the id.
  virtual bool HandleCommandEvent(FourCharCode id, CommandKind kind) = 0;
};

// The application's target, the last stop of every command; null (the default) takes nothing.
// The target must outlive its installation.
void SetApplicationTarget(TCommandTarget* target);
TCommandTarget* ApplicationTarget();

// Sends the command down the road: the focused window, then the application.
bool SendCommand(FourCharCode id, CommandKind kind = CommandKind::Process);

// The same road, starting at the given window instead of the focused one (its buttons use it).
bool SendCommandToWindow(TPlatformWindow& window, FourCharCode id,
                         CommandKind kind = CommandKind::Process);

}  // namespace platform
