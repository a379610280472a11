#pragma once
// The image menu in one table. Each command id of the image window has one row: the rule that
// enables its menu item (with its check mark, and for a few its text) and the action that carries
// it out. TImageWindow::UpdateCommandStatus and TImageWindow::HandleCommand both read this table,
// so an item is enabled only when the window also takes its command.
//
// Actions that need a dialog of a layer above the image windows (rotation, scaling, kernels, the
// two-image choosers, graphs) are installed by that layer at start-up; a row without an action
// is disabled and not taken, as are the rows of the analyses that are not part of the program
// yet.

#include "platform/Geometry.h"

#include <functional>
#include <vector>

class TImageWindow;

// What a rule decides: whether the item is enabled and whether it carries a check mark.
struct TImageCommandState {
  bool enabled = false;
  bool checked = false;
};

using TImageCommandRule = TImageCommandState (*)(TImageWindow& window);
// Returns whether the command was taken (always true, except where the command says otherwise).
using TImageCommandAction = std::function<bool(TImageWindow& window)>;

struct TImageCommand {
  platform::FourCharCode id = 0;
  TImageCommandRule rule = nullptr;
  TImageCommandAction action;
  // Taken with nothing done (ids of the menu that have no command behind them).
  bool absorbed = false;
};

// The row of the id, or null when the image window does not know the id.
const TImageCommand* FindImageCommand(platform::FourCharCode id);
const std::vector<TImageCommand>& ImageCommands();
// Gives a row its action; returns the previous one (empty when none). Unknown ids are ignored.
TImageCommandAction InstallImageCommand(platform::FourCharCode id, TImageCommandAction action);
// The rule's decision for the window, with a row lacking an action disabled.
TImageCommandState ImageCommandState(const TImageCommand& command, TImageWindow& window);

// The in-place switch ('iplc') for the application, when no image window is in front.
void InstallProcessInPlaceCommand();
