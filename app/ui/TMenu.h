#pragma once
// A menu of the program tied to a table of 32-bit command numbers, one per item (items count
// from 1), so a chosen item becomes a command. Menus built by the program (fonts, result
// windows) are made so; the menu bar itself comes from its layout.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/Menus.h"

class TMenu {
public:
  // A new empty menu with that id. The 'Mcmd' table of the same id, when there is one (a
  // big-endian 16-bit count n, then n 32-bit commands), gives the command numbers.
  explicit TMenu(short menuID, const std::string& title = "");
  // Takes the platform menu (which it disposes of) with the id.
  TMenu(short menuID, platform::TMenu menu);
  ~TMenu();
  TMenu(const TMenu&) = delete;
  TMenu& operator=(const TMenu&) = delete;

  // Items 1 to count get first, first + 1, ...
  void SetCommandNumbers(short count, long first);
  void SetCommandNumber(short item, long command);
  // With item -1 the command and text go last; otherwise the new item becomes item `item`.
  // The text may hold several items in the menu metacharacters of insertmenuitem; the table
  // grows by one.
  void AddMenuItem(const char* text, short item, long command);
  // Removes the item and its command; nothing for an item beyond the table.
  void RemoveMenuItem(short item);

  short MenuID() const { return mMenuID; }
  short ItemCount() const { return static_cast<short>(mCommands.size()); }
  const std::vector<std::int32_t>& Commands() const { return mCommands; }
  // The item that carries the command (from 1), 0 when none does.
  short ItemOfCommand(long command) const;
  platform::TMenu& MenuRef() { return mMenuRef; }
  const platform::TMenu& MenuRef() const { return mMenuRef; }

private:
  platform::TMenu mMenuRef;
  short mMenuID;
  std::vector<std::int32_t> mCommands;
};
