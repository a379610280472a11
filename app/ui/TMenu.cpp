/*
 * Keeps a platform menu and a table of command numbers in step, so that the command at index n - 1
 * belongs to item n. The table is filled from a resource, as a run of consecutive numbers or item
 * by item; insertion and removal change both sides together.
 */
#include "app/ui/TMenu.h"

#include <algorithm>

#include "app/ui/PascalStrings.h"
#include "platform/Resources.h"

TMenu::TMenu(short menuID, const std::string& title)
    : TMenu(menuID, platform::TMenu::Create(title)) {
  const auto table = platform::GetResource("Mcmd", menuID);
  if (!table || table->size() < 2) return;
  const auto& bytes = *table;
  // The cast keeps the sign: 0xFFFF reads as -1, and the loop below then adds nothing.
  const int count = static_cast<std::int16_t>((bytes[0] << 8) | bytes[1]);
  // A count beyond the table's bytes takes only the commands that are there.
  const int stored = std::min<int>(count, static_cast<int>((bytes.size() - 2) / 4));
  // With a count of 3 in a 10-byte table, (10 - 2) / 4 allows 2 commands, read at offsets 2 and 6.
  for (int i = 0; i < stored; ++i) {
    const std::size_t at = 2 + 4 * static_cast<std::size_t>(i);
    mCommands.push_back(static_cast<std::int32_t>(
        (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
        (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3]));
  }
}

TMenu::TMenu(short menuID, platform::TMenu menu) : mMenuRef(std::move(menu)), mMenuID(menuID) {}

TMenu::~TMenu() { mMenuRef.Dispose(); }

void TMenu::SetCommandNumbers(short count, long first) {
  mCommands.clear();
  for (short i = 0; i < count; ++i) mCommands.push_back(static_cast<std::int32_t>(first + i));
}

void TMenu::SetCommandNumber(short item, long command) {
  if (item >= 1 && item <= ItemCount()) mCommands[static_cast<std::size_t>(item - 1)] = static_cast<std::int32_t>(command);
}

void TMenu::AddMenuItem(const char* text, short item, long command) {
  if (item == -1 || item > ItemCount()) {
    mCommands.push_back(static_cast<std::int32_t>(command));
    insertmenuitem(mMenuRef, text, static_cast<short>(mMenuRef.ItemCount()));
    return;
  }
  // Item 0 goes to the front like item 1. For item 3 the command goes in at index 2 and the text
  // after item 2, so both land third.
  const short at = std::max<short>(item, 1);
  mCommands.insert(mCommands.begin() + (at - 1), static_cast<std::int32_t>(command));
  insertmenuitem(mMenuRef, text, static_cast<short>(at - 1));
}

void TMenu::RemoveMenuItem(short item) {
  if (item < 1 || item > ItemCount()) return;
  mMenuRef.RemoveItem(item);
  mCommands.erase(mCommands.begin() + (item - 1));
}

short TMenu::ItemOfCommand(long command) const {
  const auto found = std::find(mCommands.begin(), mCommands.end(), command);
  return found == mCommands.end() ? 0 : static_cast<short>(found - mCommands.begin() + 1);
}
