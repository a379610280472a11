#pragma once
// The application's list of the menus it built, the most recently added first. It owns them;
// items are added and removed through it by menu id or by command number.

#include <memory>
#include <vector>

#include "app/ui/TMenu.h"

class TMenuList {
public:
  TMenuList() = default;
  ~TMenuList() = default;
  TMenuList(const TMenuList&) = delete;
  TMenuList& operator=(const TMenuList&) = delete;

  // Puts the menu into the menu bar before the menu titled `beforeTitle` (at the end when
  // empty) and at the head of the list.
  void AddMenu(std::unique_ptr<TMenu> menu, const std::string& beforeTitle = "");
  TMenu* GetMenu(short menuID) const;
  TMenu* GetMenu(const platform::TMenu& menu) const;
  // Counted from the head (the menu added last); null past the end.
  TMenu* GetMenuEntry(short index) const;
  short Count() const { return static_cast<short>(mMenus.size()); }

  void AddMenuItem(TMenu* menu, const char* text, short item, long command);
  void AddMenuItem(short menuID, const char* text, short item, long command);
  // The first item of the menu that carries the command; false when there is none.
  bool RemoveMenuItem(short menuID, long command);
  // The first item carrying the command in the first menu, from the head, that holds it.
  bool RemoveMenuItem(long command);
  // Deletes the menu; a menu not in the list changes nothing.
  void RemoveMenu(TMenu* menu);

private:
  std::vector<std::unique_ptr<TMenu>> mMenus;  // head first
};
