#pragma once
// The commands of the menu bar as it stands, the application's windows, and the answers to the
// dialogs the commands ask, for the tests that walk the menus.

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/ui/EventDispatch.h"
#include "app/ui/TApplication.h"
#include "app/ui/TWindow.h"
#include "app/ui/TWindowList.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/SyntheticEvents.h"

namespace qrvs::test_quorvalisx {

// "open" for 'open'.
inline std::string CommandName(platform::FourCharCode id) {
  std::string text(4, ' ');
  for (int k = 0; k < 4; ++k) text[std::size_t(k)] = char((id >> (8 * (3 - k))) & 0xff);
  return text;
}

struct TMenuCommand {
  platform::FourCharCode id = 0;
  std::string path;  // "File > Open…"
};

// Every item of the menu and its submenus that carries a command, in menu order.
inline void CollectCommands(const platform::TMenu& menu, const std::string& path, std::vector<TMenuCommand>& out) {
  menu.UpdateStatus();
  for (int item = 1; item <= menu.ItemCount(); ++item) {
    const std::string where = path + " > " + menu.ItemText(item);
    if (const platform::TMenu submenu = menu.ItemSubmenu(item); submenu.IsValid()) {
      CollectCommands(submenu, where, out);
      continue;
    }
    if (const platform::FourCharCode id = menu.ItemCommand(item); id != 0) out.push_back({id, where});
  }
}

// The menu bar as it stands, with each command once (the first item that carries it).
inline std::vector<TMenuCommand> MenuBarCommands() {
  std::vector<TMenuCommand> all;
  for (const platform::TMenu& menu : platform::MenuBarMenus()) CollectCommands(menu, menu.Title(), all);
  std::vector<TMenuCommand> once;
  std::set<platform::FourCharCode> seen;
  for (TMenuCommand& c : all)
    if (seen.insert(c.id).second) once.push_back(std::move(c));
  return once;
}

// The application's open windows, in the order of its window list.
inline std::vector<TWindow*> ApplicationWindows(const TApplication& application) {
  std::vector<TWindow*> windows;
  if (TWindowList* list = application.WindowList())
    for (int k = 0; k < list->WindowCount(); ++k) windows.push_back(list->GetTWindow(k));
  return windows;
}

// Closes the windows that are not among `kept`, as their close boxes would without asking; stops
// at a window that stays open.
inline void CloseWindowsBut(const TApplication& application, const std::vector<TWindow*>& kept) {
  for (;;) {
    const std::vector<TWindow*> now = ApplicationWindows(application);
    const auto extra = std::find_if(now.begin(), now.end(),
                                    [&](TWindow* w) { return std::find(kept.begin(), kept.end(), w) == kept.end(); });
    if (extra == now.end()) return;
    TWindow* window = *extra;
    {
      TEventScope scope;
      window->Close();
    }
    const std::vector<TWindow*> after = ApplicationWindows(application);
    if (std::find(after.begin(), after.end(), window) != after.end()) return;
  }
}

// How the dialog of each layout is filled and ended, once each.
using TDialogSteps = std::map<std::string, std::function<platform::FourCharCode(platform::TPlatformWindow&)>>;

// The command that ends the dialog: its step's, which is then used up, or Cancel's.
inline platform::FourCharCode AnswerDialog(TDialogSteps& steps, const platform::TModalQuestion& q) {
  const auto step = steps.find(q.layout);
  if (step == steps.end() || q.window == nullptr) return platform::FourChar("not!");
  auto fill = std::move(step->second);
  steps.erase(step);
  return fill(*q.window);
}

// Types the text into the window's field in place of what it held, as keys a person presses.
inline void TypeInto(platform::TPlatformWindow& window, int field, const std::string& text) {
  window.FocusControl(platform::QrvsId(field));
  window.SetControlText(platform::QrvsId(field), "");
  for (char c : text) platform::PostKey(window, static_cast<unsigned char>(c));
  platform::DeliverPostedEvents();
}

}  // namespace qrvs::test_quorvalisx
