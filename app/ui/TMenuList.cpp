/*
 * Holds the menus in one vector, newest first, and searches it from the front by id, platform menu
 * or command. Adding hands ownership to the vector; lookups lend plain pointers, valid until the
 * menu is removed or the list destroyed.
 */
#include "app/ui/TMenuList.h"

#include <algorithm>

void TMenuList::AddMenu(std::unique_ptr<TMenu> menu, const std::string& beforeTitle) {
  if (!menu) return;
  // The bar takes the platform menu first, because the move below leaves `menu` null.
  platform::InsertMenuInBar(menu->MenuRef(), beforeTitle);
  mMenus.insert(mMenus.begin(), std::move(menu));
}

TMenu* TMenuList::GetMenu(short menuID) const {
  for (const auto& menu : mMenus)
    if (menu->MenuID() == menuID) return menu.get();
  return nullptr;
}

TMenu* TMenuList::GetMenu(const platform::TMenu& ref) const {
  // Two references match when they share one implementation object, whatever their ids.
  for (const auto& menu : mMenus)
    if (menu->MenuRef().Impl() == ref.Impl()) return menu.get();
  return nullptr;
}

TMenu* TMenuList::GetMenuEntry(short index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return mMenus[static_cast<std::size_t>(index)].get();
}

void TMenuList::AddMenuItem(TMenu* menu, const char* text, short item, long command) {
  if (menu != nullptr) menu->AddMenuItem(text, item, command);
}

void TMenuList::AddMenuItem(short menuID, const char* text, short item, long command) {
  AddMenuItem(GetMenu(menuID), text, item, command);
}

bool TMenuList::RemoveMenuItem(short menuID, long command) {
  TMenu* menu = GetMenu(menuID);
  if (menu == nullptr) return false;
  const short item = menu->ItemOfCommand(command);
  if (item == 0) return false;
  menu->RemoveMenuItem(item);
  return true;
}

bool TMenuList::RemoveMenuItem(long command) {
  for (const auto& menu : mMenus) {
    if (const short item = menu->ItemOfCommand(command); item != 0) {
      menu->RemoveMenuItem(item);
      return true;
    }
  }
  return false;
}

void TMenuList::RemoveMenu(TMenu* menu) {
  const auto found = std::find_if(mMenus.begin(), mMenus.end(),
                                  [menu](const auto& entry) { return entry.get() == menu; });
  // Erasing the entry deletes the TMenu, whose destructor disposes of the platform menu, so the
  // caller's pointer must not be used afterwards.
  if (found != mMenus.end()) mMenus.erase(found);
}
