#pragma once
// The menu bar and menus. The menu bar is the layout resources/nib/main/MainMenu.ui: a main
// window whose menu bar holds the menus; each item (action) carries its command in the dynamic
// property `command` (four characters). Every document window shows this one menu bar; choosing
// an item sends its command down the command road (Commands.h). Just before a menu shows, an
// UpdateStatus command is sent for each of its items, and the handlers set the items' state
// through the functions below.
//
// Enabling, check marks and texts set by command apply to every item that carries the command;
// the other functions by command act on the first such item (in menu bar order, submenus
// included). Menu items are numbered from 1. Texts are UTF-8, cut to 255 bytes.

#include "platform/Geometry.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Loads the menu bar layout; true when it was read. Windows made before it show no menu bar.
bool LoadMenuBar(const std::string& nib = "main", const std::string& layout = "MainMenu");
bool MenuBarLoaded();
// The width [pixels] a window's menu bar needs to show every menu's title, without the button
// that folds the titles beyond the window's edge; 0 while no menu bar is loaded.
int MenuBarWidth();

// Called with the command of a dimmed item of the menu bar's menus when the pointer comes onto it
// or it is clicked, so that the program can say why it is dimmed; empty for none.
void SetDimmedItemHandler(std::function<void(FourCharCode command)> handler);

bool HasMenuCommand(FourCharCode command);
void EnableMenuCommand(FourCharCode command, bool enabled);
bool IsMenuCommandEnabled(FourCharCode command);
void CheckMenuCommand(FourCharCode command, bool checked);
bool IsMenuCommandChecked(FourCharCode command);
// Whether an item of the command shows a check box beside it, checked or empty.
bool MenuCommandShowsCheckBox(FourCharCode command);
void SetMenuCommandText(FourCharCode command, const std::string& text);
std::string MenuCommandText(FourCharCode command);
// Removes the first item that carries the command; false when none does.
bool RemoveMenuCommand(FourCharCode command);

// A menu of the menu bar, a submenu, or a menu made by the program. A handle: copies refer to the
// same menu; a handle whose menu is gone is not valid and every operation on it does nothing.
class TMenu {
public:
  TMenu();
  // A new, empty menu owned by the layer until Dispose (or the end of the program).
  static TMenu Create(const std::string& title);
  // The menu of the menu bar with that title, or an invalid handle.
  static TMenu InMenuBar(const std::string& title);
  // The submenu of the first item that carries the command ('font' -> the font menu).
  static TMenu SubmenuOf(FourCharCode command);

  bool IsValid() const;
  std::string Title() const;
  int ItemCount() const;
  void AppendItem(const std::string& text, FourCharCode command);
  // Inserts so that the new item becomes item `item` (an item past the end appends).
  void InsertItem(int item, const std::string& text, FourCharCode command);
  void AppendSeparator();
  void RemoveItem(int item);
  std::string ItemText(int item) const;
  void SetItemText(int item, const std::string& text);
  FourCharCode ItemCommand(int item) const;
  void SetItemCommand(int item, FourCharCode command);
  void EnableItem(int item, bool enabled);
  bool IsItemEnabled(int item) const;
  void CheckItem(int item, bool checked);
  bool IsItemChecked(int item) const;
  // Shows the item's text in the font family and style bits (the font and style menus do).
  void SetItemFont(int item, const std::string& family, std::uint8_t styleBits);
  // The submenu hanging under the item, or an invalid handle when it has none.
  TMenu ItemSubmenu(int item) const;
  // Sends UpdateStatus for every item, as happens just before the menu shows.
  void UpdateStatus() const;
  void Dispose();

  struct TImpl;
  explicit TMenu(std::shared_ptr<TImpl> impl);
  const std::shared_ptr<TImpl>& Impl() const { return mImpl; }

private:
  std::shared_ptr<TImpl> mImpl;
};

// Hangs a menu under the first item that carries the command; false when none does.
bool InsertSubmenu(FourCharCode parentCommand, const TMenu& submenu);
// Adds a menu to the menu bar before the menu with that title (at the end when none has it).
void InsertMenuInBar(const TMenu& menu, const std::string& beforeTitle = "");
std::vector<TMenu> MenuBarMenus();

// Pops up the menu named `menu` of the layout resources/nib/<nib>/<menu>.ui at the screen point
// (global coordinates), with a check mark on item `checkedItem` and that item under the pointer,
// and waits for the choice. Returns the item chosen (from 1, separators counted), 0 when none
// was chosen, and -1 when the menu cannot be made. Tests answer it through the modal responder.
int PopUpMenu(const std::string& nib, const std::string& menu, int checkedItem, Point where);
// The item texts of that menu layout in order (a separator as an empty text); none when the
// layout cannot be read.
std::vector<std::string> MenuLayoutItems(const std::string& nib, const std::string& menu);

// The state of one item of a pop-up menu.
struct TPopUpItemState {
  bool enabled = true;
  bool checked = false;
};
// As above, with item n (from 1) enabled and checked as states[n − 1] says (items beyond the
// list stay enabled and unchecked) and item underItem under the pointer. A disabled item is
// never returned.
int PopUpMenu(const std::string& nib, const std::string& menu, const std::vector<TPopUpItemState>& states,
              int underItem, Point where);
// As above, with `appended` added as items after those of the layout (for menus whose items the
// program fills, such as a list of named entries).
int PopUpMenu(const std::string& nib, const std::string& menu, const std::vector<std::string>& appended,
              const std::vector<TPopUpItemState>& states, int underItem, Point where);

}  // namespace platform
