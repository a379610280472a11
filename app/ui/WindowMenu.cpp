/*
 * Rebuilds the window part of a menu and turns a chosen item back into a window. UpdateWindowMenu
 * records the windows it lists, in item order, and puts each one's place into the item's command;
 * SelectWindowFromMenu looks the place up in that same record. The record holds plain pointers
 * that may outlive their windows, so a pointer is checked against the current list before use.
 */
#include "app/ui/WindowMenu.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/ui/TWindow.h"
#include "app/ui/TWindowList.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PlatformWindow.h"

namespace {

// The window items carry 'Wn' and the item's place in the list shown.
constexpr std::uint32_t kWindowItemPrefix = (std::uint32_t{'W'} << 24) | (std::uint32_t{'n'} << 16);
// Places fill the low 16 bits of the command, so the largest, 0xfffe, can't spill into the prefix.
constexpr std::uint32_t kMaxWindowItems = 0xffff;
// The last item of the menu's own ones.
constexpr char kLastOwnItem[] = "olgw";

std::vector<TWindow*>& ListedWindows() {
  static std::vector<TWindow*> listed;
  return listed;
}

// Compares addresses only, so it can be asked about a window that is already gone.
bool InList(const TWindowList& windows, const TWindow* window) {
  for (int i = 0; i < windows.WindowCount(); ++i)
    if (windows.GetTWindow(i) == window) return true;
  return false;
}

}  // namespace

bool IsWindowMenuCommand(std::uint32_t id) { return (id & 0xffff0000u) == kWindowItemPrefix; }

void UpdateWindowMenu(const TWindowList& windows) {
  platform::TMenu menu;
  for (const platform::TMenu& m : platform::MenuBarMenus())
    for (int item = 1; item <= m.ItemCount(); ++item)
      if (m.ItemCommand(item) == platform::FourChar(kLastOwnItem)) menu = m;
  if (!menu.IsValid()) return;
  // What follows the last own item, the old separator included, is removed from the end, so the
  // numbers of the remaining items don't shift.
  int own = 0;
  for (int item = 1; item <= menu.ItemCount(); ++item)
    if (menu.ItemCommand(item) == platform::FourChar(kLastOwnItem)) own = item;
  while (menu.ItemCount() > own) menu.RemoveItem(menu.ItemCount());

  std::vector<TWindow*>& listed = ListedWindows();
  listed.clear();
  const platform::TPlatformWindow* front = platform::FrontNonFloatingWindow();
  for (int i = 0; i < windows.WindowCount() && listed.size() < kMaxWindowItems; ++i) {
    TWindow* window = windows.GetTWindow(i);
    if (window == nullptr || window->PlatformWindow() == nullptr || !window->IsVisible()) continue;
    if (window->WindowLayer() == TWindowLayerKind::kDialog) continue;
    const std::string title = window->PlatformWindow()->Title();
    if (title.empty()) continue;
    // Appended with the first listed window, so a menu that lists none gets no separator.
    if (listed.empty()) menu.AppendSeparator();
    const auto id = kWindowItemPrefix | static_cast<std::uint32_t>(listed.size());
    listed.push_back(window);
    menu.AppendItem(title, id);
    menu.CheckItem(menu.ItemCount(), window->PlatformWindow() == front);
  }
}

bool SelectWindowFromMenu(const TWindowList& windows, std::uint32_t id) {
  if (!IsWindowMenuCommand(id)) return false;
  const std::vector<TWindow*>& listed = ListedWindows();
  const std::size_t index = id & 0xffffu;
  if (index >= listed.size() || !InList(windows, listed[index])) return false;
  listed[index]->Select();
  return true;
}
