#pragma once
// PrismolithX's menus by number: menu 128 (the program), 229 File, 1002 Edit, 1003 Crystal with
// the submenus 200 (crystal A) and 201 (crystal B), 1004 Orientation, 1005 Draw, 1006 Option with
// the lattice submenu 203, 1007 Misc and 1008 Bond. Each item has its four-character command id
// (resources/nib/builder/MainMenu.ui carries the same ids); separators fill the numbers between.
//
// TMenuItems is the state the menus show (enabled, checked, text); SetMenuItems brings it up to
// date from the program state just before a menu shows or a shortcut fires.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>

namespace qrvs::builder {

class TBuilderState;

inline constexpr int kAppleMenu = 128, kFileMenu = 229, kEditMenu = 1002, kCrystalMenu = 1003;
inline constexpr int kDefCrystMenuA = 200, kDefCrystMenuB = 201, kOrientationMenu = 1004;
inline constexpr int kDrawMenu = 1005, kOptionMenu = 1006, kLatticeMenu = 203, kMiscMenu = 1007;
inline constexpr int kBondMenu = 1008;

struct TMenuCommand {
  int menu = 0, item = 0;
  std::uint32_t command = 0;
  const char* text = "";
  // False for items whose windows and dialogs come later: they stay disabled whatever the rules.
  bool built = false;
};

// Every item of every menu, by menu and item.
std::span<const TMenuCommand> MenuCommands();
// The item of a command id, or nothing for an id of no builder menu.
const TMenuCommand* MenuCommandOf(std::uint32_t command);
// The command id of an item, 0 for a separator or an unknown item.
std::uint32_t CommandOfMenuItem(int menu, int item);

// What SetMenuItems reads besides the program state.
struct TMenuInputs {
  bool optionDown = false;
  bool roiSet = false;         // a selection exists
  bool clipHoldsAtoms = false; // the program's clipboard holds a picture (and maybe atoms)
  bool hasPicture = false;     // a background picture is loaded
};

struct TMenuItemState {
  bool enabled = true;
  bool checked = false;
  std::string text;
};

class TMenuItems {
public:
  // Every item with its text, enabled, and the check marks of a fresh start.
  TMenuItems();

  TMenuItemState& At(int menu, int item) { return mItems[{menu, item}]; }
  const TMenuItemState& At(int menu, int item) const;
  void Enable(int menu, int item, bool enabled) { At(menu, item).enabled = enabled; }
  void Check(int menu, int item, bool checked) { At(menu, item).checked = checked; }
  void SetText(int menu, int item, const std::string& text) { At(menu, item).text = text; }
  // Enabled by the rules and built.
  bool Usable(int menu, int item) const;

private:
  std::map<std::pair<int, int>, TMenuItemState> mItems;
};

// The rules, in order (a later rule may undo an earlier one for the same item): Edit item texts
// by view and Option, clipboard, selection, picture, crystals A and B defined (with the File
// save texts, P1 texts in the one-crystal view with Option held), interface defined, user cell,
// view, bonds.
void SetMenuItems(const TBuilderState& state, const TMenuInputs& inputs, TMenuItems& items);

// The start check marks that follow the state: Option 3 (3-D balls), 15, 16, 17, 19, Bond 4.
void CheckStartItems(const TBuilderState& state, TMenuItems& items);

}  // namespace qrvs::builder
