/*
 * Works out where menu titles and shown menu items lie by asking the toolkit's widgets for an
 * action's rectangle and mapping its centre to the screen. Items are matched by the number in
 * their "qrvsCommand" property, which Menus.cpp writes when it wires an action.
 */
#include "platform/ui/MenuBarOnScreen.h"

#include "platform/ui/PlatformInternal.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

namespace platform {

std::optional<Point> MenuTitleOnScreen(TPlatformWindow& window, const std::string& title) {
  QMenuBar* bar = WindowMenuBar(window);
  if (bar == nullptr) return std::nullopt;
  for (QAction* action : bar->actions()) {
    const QMenu* menu = action->menu<QMenu*>();
    if (menu == nullptr || menu->title().toStdString() != title) continue;
    const QRect geometry = bar->actionGeometry(action);
    if (geometry.isEmpty()) return std::nullopt;  // folded behind the bar's extension button
    const QPoint centre = bar->mapToGlobal(geometry.center());
    return Point{centre.x(), centre.y()};
  }
  return std::nullopt;
}

namespace {

// Looks through submenus at every depth, open or not. Pass a command other than 0: an item without
// the property reads as 0 too.
bool MenuHolds(const QMenu& menu, FourCharCode command) {
  for (const QAction* action : menu.actions()) {
    if (action->property("qrvsCommand").toUInt() == command) return true;
    if (const QMenu* sub = action->menu<QMenu*>(); sub != nullptr && MenuHolds(*sub, command)) return true;
  }
  return false;
}

}  // namespace

std::optional<TShownMenuItem> ShownMenuItem(FourCharCode command) {
  std::optional<TShownMenuItem> way;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* menu = qobject_cast<QMenu*>(widget);
    if (menu == nullptr || !menu->isVisible()) continue;
    for (QAction* action : menu->actions()) {
      const QPoint centre = menu->mapToGlobal(menu->actionGeometry(action).center());
      if (action->property("qrvsCommand").toUInt() == command) return TShownMenuItem{{centre.x(), centre.y()}, false};
      // Only a fallback, so the search goes on: a menu visited later may show the item itself. The
      // first such submenu is kept.
      if (const QMenu* sub = action->menu<QMenu*>(); sub != nullptr && !way && MenuHolds(*sub, command))
        way = TShownMenuItem{{centre.x(), centre.y()}, true};
    }
  }
  return way;
}

}  // namespace platform
