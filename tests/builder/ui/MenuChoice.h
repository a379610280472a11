#pragma once
// Chooses a PrismolithX menu command as a person does: the item is brought up to date first, as
// opening its menu does (the application's UpdateStatus), and chosen when that leaves it enabled.
// The menu bar outlives the application objects of a test program, so an item chosen straight
// from the bar would show what the bar showed when a menu last opened, maybe for an earlier state
// or for the application of an earlier test.

#include "platform/Geometry.h"
#include "platform/ui/Commands.h"
#include "platform/ui/SyntheticEvents.h"

namespace qrvs::builder::test {

// False when the item is not enabled.
inline bool ChooseFromMenu(platform::FourCharCode command) {
  platform::SendCommand(command, platform::CommandKind::UpdateStatus);
  return platform::ChooseMenuCommand(command);
}

}  // namespace qrvs::builder::test
