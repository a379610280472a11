#pragma once
// PrismolithX's menus in one table. Every item of the menu bar that carries a command id
// (resources/nib/builder/MainMenu.ui) has one row: its start text, the rule that enables it and
// names it from the program state, and the action that carries it out. UpdateCommandStatus and
// HandleCommand of the application read this table, so an item is usable exactly when its action
// may run.
//
// A rule sees the program state and the few inputs below and says what it decides; what it leaves
// open keeps the item's last state (an item once enabled stays so until a rule disables it). Check
// marks and a few texts (the clipboard item, the lattice item) are set by the actions themselves.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "platform/Geometry.h"

namespace qrvs::builder {

class TBuilderState;
class TPrismolithApp;

// What the rules read besides the program state.
struct TMenuInputs {
  bool optionDown = false;
  bool roiSet = false;          // a selection exists
  bool clipHoldsAtoms = false;  // the program's clipboard holds a picture (and maybe atoms)
  bool hasPicture = false;      // a background picture is loaded
};

// What a rule decides for its item: enabled or disabled (or left as it is), and its text (empty:
// left as it is).
struct TMenuDecision {
  std::optional<bool> enabled;
  std::string text;
};
using TMenuRule = TMenuDecision (*)(const TBuilderState& state, const TMenuInputs& inputs);
using TMenuAction = void (*)(TPrismolithApp& app);

struct TPrismolithCommand {
  platform::FourCharCode id = 0;
  const char* text = "";     // the text at start-up
  TMenuRule rule = nullptr;  // null: nothing in the state changes the item
  // Null for the items that only open a submenu, and for the items that have no command behind
  // them yet (these stay disabled and are not taken).
  TMenuAction action = nullptr;
  bool opensSubmenu = false;
};

// Every row, in menu order.
std::span<const TPrismolithCommand> PrismolithCommands();
// The row of an id, or null for an id of no PrismolithX menu item.
const TPrismolithCommand* FindPrismolithCommand(platform::FourCharCode id);

struct TMenuItemState {
  bool enabled = true;
  bool checked = false;
  std::string text;
};

// The state the menus show, by command id.
class TMenuItems {
public:
  // Every item with its start text, enabled, and the check marks of a fresh start (Outline,
  // Real-Time Rotation, Real Lattice).
  TMenuItems();

  TMenuItemState& At(platform::FourCharCode id) { return mItems[id]; }
  const TMenuItemState& At(platform::FourCharCode id) const;
  void Enable(platform::FourCharCode id, bool enabled) { At(id).enabled = enabled; }
  void Check(platform::FourCharCode id, bool checked) { At(id).checked = checked; }
  void SetText(platform::FourCharCode id, const std::string& text) { At(id).text = text; }
  // Enabled by its rule, and an action or a submenu behind it.
  bool Usable(platform::FourCharCode id) const;

private:
  std::map<platform::FourCharCode, TMenuItemState> mItems;
};

// Every row's rule applied to the items.
void SetMenuItems(const TBuilderState& state, const TMenuInputs& inputs, TMenuItems& items);

// The start check marks that follow the state: 3-D Balls, Constrain to Atoms, Draw Bonds Out of
// Layer, Draw Atoms Not in Layer, Highlight Atoms and Active Bond Strengths.
void CheckStartItems(const TBuilderState& state, TMenuItems& items);

}  // namespace qrvs::builder
