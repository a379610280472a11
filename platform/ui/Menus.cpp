/*
 * Keeps one loaded menu bar as the master of the program's menus and turns choices in it into
 * commands. LoadMenuBar comes first: it loads a layout whose hidden holder owns the menus, and
 * WireAction and WireMenu then give the items their command numbers and connect them to
 * SendCommand. Window bars share the master's actions, so a state set by command or through a
 * TMenu shows in them all. Wired menus ask for their items' status as they open. Pop-up menus
 * stand apart: a call loads its own layout and answers with an item number.
 */
#include "platform/ui/Menus.h"

#include "platform/ui/Commands.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformInternal.h"
#include "platform/Resources.h"
#include "platform/Str255.h"

#include <QAction>
#include <QFile>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QUiLoader>

#include <functional>
#include <memory>

namespace platform {

namespace {

// The dynamic property that ties an action to its command. MenuBarOnScreen.cpp spells the same
// name out, so the two must change together.
constexpr const char* kCommandProperty = "qrvsCommand";

// The pointers are guarded: one turns null when its widget is deleted, so a window's bar may go
// with its window while its entry stays in the list.
struct TMenuBarState {
  QPointer<QWidget> holder;  // the loaded layout, never shown; it owns the menus
  QPointer<QMenuBar> master;
  std::vector<QPointer<QMenuBar>> windowBars;
};

TMenuBarState& State() {
  static TMenuBarState state;
  return state;
}

// 0 stands for "no command": a null action, one without the property, or one whose code in the
// layout could not be parsed.
FourCharCode CommandOf(const QAction* action) {
  return action ? action->property(kCommandProperty).toUInt() : 0;
}

QMenu* SubmenuOfAction(const QAction* action) { return action ? action->menu<QMenu*>() : nullptr; }

// Declared ahead because WireAction and WireMenu call each other on the way down through the
// submenus.
void WireMenu(QMenu* menu);

std::function<void(FourCharCode)>& DimmedItemHandler() {
  static std::function<void(FourCharCode)> handler;
  return handler;
}

// Tells the program of the dimmed item under the pointer: once as the pointer comes onto it, and
// again on a click. The toolkit itself gives a dimmed item neither hover nor trigger.
class TDimmedItemWatch : public QObject {
public:
  explicit TDimmedItemWatch(QMenu* menu) : QObject(menu), mMenu(menu) {}

  // Only watches: each path returns false, so the menu still handles the event itself.
  bool eventFilter(QObject*, QEvent* event) override {
    const QEvent::Type type = event->type();
    // Forgetting the item here makes a return of the pointer to the same item count as coming onto
    // it anew.
    if (type == QEvent::Hide || type == QEvent::Leave) mUnder = nullptr;
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) return false;
    QAction* action = mMenu->actionAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    const bool newlyUnder = action != mUnder;
    mUnder = action;
    if (action == nullptr || action->isEnabled() || action->isSeparator() || CommandOf(action) == 0) return false;
    // Moves within one dimmed item leave newlyUnder false and tell nothing; a release tells again
    // even so.
    if ((type == QEvent::MouseButtonRelease || newlyUnder) && DimmedItemHandler())
      DimmedItemHandler()(CommandOf(action));
    return false;
  }

private:
  QMenu* mMenu;
  // Guarded, since the remembered item may be deleted while the pointer rests on it.
  QPointer<QAction> mUnder;
};

// Gives an action its command and its connection once. Without the "qrvsWired" mark a second pass
// would connect it again, and one choice would send its command twice.
void WireAction(QAction* action) {
  if (action->property("qrvsWired").toBool()) return;
  action->setProperty("qrvsWired", true);
  // An action from NewAction has its command already and keeps it; only the layout's actions are
  // looked up and parsed here.
  if (!action->property(kCommandProperty).isValid()) {
    // A submenu's item takes the command the layout gives the submenu.
    QVariant command = action->property("command");
    if (QMenu* submenu = SubmenuOfAction(action); submenu && !command.isValid())
      command = submenu->property("command");
    const auto code = ParseFourChar(command.toString().toStdString());
    action->setProperty(kCommandProperty, static_cast<uint>(code.value_or(0)));
  }
  // The command is read when the item is chosen, not when it is wired, so a later SetItemCommand
  // takes effect without new wiring.
  QObject::connect(action, &QAction::triggered, action, [action] {
    if (const FourCharCode command = CommandOf(action)) SendCommand(command, CommandKind::Process);
  });
  if (QMenu* submenu = SubmenuOfAction(action)) WireMenu(submenu);
}

void WireMenu(QMenu* menu) {
  if (menu->property("qrvsWired").toBool()) return;
  menu->setProperty("qrvsWired", true);
  // The program is asked for the items' status just before the menu is drawn, so they appear in
  // their current state. Submenus are wired alike and ask for their own items when they open.
  QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] { TMenu(std::make_shared<TMenu::TImpl>(TMenu::TImpl{menu})).UpdateStatus(); });
  // The watch is a child of the menu and is deleted with it.
  menu->installEventFilter(new TDimmedItemWatch(menu));
  for (QAction* action : menu->actions()) WireAction(action);
}

// Every action of the bar in order, submenus right after their item, until `visit` says stop.
bool VisitActions(const QList<QAction*>& actions, const std::function<bool(QAction*, QWidget*)>& visit,
                  QWidget* owner) {
  for (QAction* action : actions) {
    if (visit(action, owner)) return true;
    if (QMenu* submenu = SubmenuOfAction(action))
      if (VisitActions(submenu->actions(), visit, submenu)) return true;
  }
  return false;
}

// Finds the first item in bar order that carries the command; questions about a command's state
// are answered from this one. `owner` receives the widget whose list holds the item: the master
// bar for a title, otherwise the menu around it. Left untouched when nothing is found.
QAction* FindAction(FourCharCode command, QWidget** owner = nullptr) {
  if (!State().master || command == 0) return nullptr;
  QAction* found = nullptr;
  VisitActions(
      State().master->actions(),
      [&](QAction* action, QWidget* menu) {
        if (CommandOf(action) != command) return false;
        found = action;
        if (owner) *owner = menu;
        return true;
      },
      State().master);
  return found;
}

// Every item that carries the command: a command has one state, whichever menu shows it (the
// Graph and Image menus share their Fourier and statistics commands).
void ForEachAction(FourCharCode command, const std::function<void(QAction*)>& apply) {
  if (!State().master || command == 0) return;
  VisitActions(
      State().master->actions(),
      [&](QAction* action, QWidget*) {
        if (CommandOf(action) == command) apply(action);
        // Never says stop, so the walk reaches the items that repeat the command in other menus.
        return false;
      },
      State().master);
}

// Marks the item as the classic menus do: it shows its box only while checked, so an item unchecked
// again looks like one never checked, with no empty box beside it.
void SetActionChecked(QAction* action, bool checked) {
  action->setCheckable(checked);
  action->setChecked(checked);
}

// Item numbers start at 1 and count separators. In a menu of three actions, 3 gives actions[2],
// while 0 and 4 give null, on which the TMenu methods change nothing or answer empty.
QAction* ItemAction(const TMenu::TImpl* impl, int item) {
  if (!impl || !impl->menu) return nullptr;
  const QList<QAction*> actions = impl->menu->actions();
  return (item >= 1 && item <= actions.size()) ? actions[item - 1] : nullptr;
}

QAction* NewAction(QMenu* menu, const std::string& text, FourCharCode command) {
  auto* action = new QAction(QString::fromStdString(CutToStr255(text)), menu);
  // Set before WireAction, which would otherwise look for a command from the layout and store 0.
  action->setProperty(kCommandProperty, static_cast<uint>(command));
  WireAction(action);
  return action;
}

}  // namespace

bool LoadMenuBar(const std::string& nib, const std::string& layout) {
  auto& state = State();
  // One bar serves the whole run: once it is loaded, further calls succeed without reading the
  // names they are given.
  if (state.master) return true;
  const auto path = ResourceDirectory() / "nib" / nib / (layout + ".ui");
  QFile file(ToQtPath(path));
  if (!file.open(QIODevice::ReadOnly)) return false;
  QUiLoader loader;
  QWidget* holder = loader.load(&file, nullptr);
  if (!holder) return false;
  QMenuBar* bar = nullptr;
  // A main window answers with a bar even if its layout has none (Qt makes an empty one); the
  // search below serves holders of other classes.
  if (auto* main = qobject_cast<QMainWindow*>(holder)) bar = main->menuBar();
  if (!bar) bar = holder->findChild<QMenuBar*>();
  if (!bar) {
    delete holder;
    return false;
  }
  holder->hide();
  // The holder must stay alive though it is never shown, because deleting it would delete the
  // menus that the window bars show.
  state.holder = holder;
  state.master = bar;
  for (QAction* action : bar->actions()) WireAction(action);
  return true;
}

bool MenuBarLoaded() { return State().master != nullptr; }

// Every window's bar holds the loaded bar's menus, in the same font and style.
int MenuBarWidth() { return State().master != nullptr ? State().master->sizeHint().width() : 0; }

QMenuBar* MakeWindowMenuBar(QWidget* parent) {
  auto& state = State();
  if (!state.master) return nullptr;
  auto* bar = new QMenuBar(parent);
  // Adds the same action objects, not copies, so text, enabling and check marks need no syncing
  // between windows. The list of titles is taken as it is now; InsertMenuInBar adds later ones.
  bar->addActions(state.master->actions());
  state.windowBars.emplace_back(bar);
  return bar;
}

// A shortcut works with its menu closed, when no aboutToShow has refreshed the item, and Qt does
// not trigger a disabled action by its key. So the status of the items with this key is asked for
// here; the walk goes on after a match, as several items may share the key.
void UpdateStatusForShortcut(const QKeyEvent& key) {
  if (!State().master) return;
  const QKeySequence typed(key.keyCombination());
  VisitActions(
      State().master->actions(),
      [&](QAction* action, QWidget*) {
        if (CommandOf(action) != 0 && !action->shortcut().isEmpty() && action->shortcut() == typed)
          SendCommand(CommandOf(action), CommandKind::UpdateStatus);
        return false;
      },
      State().master);
}

QAction* FindMenuAction(FourCharCode command) { return FindAction(command); }

void SetDimmedItemHandler(std::function<void(FourCharCode command)> handler) {
  DimmedItemHandler() = std::move(handler);
}

bool HasMenuCommand(FourCharCode command) { return FindAction(command) != nullptr; }

void EnableMenuCommand(FourCharCode command, bool enabled) {
  ForEachAction(command, [enabled](QAction* action) { action->setEnabled(enabled); });
}
bool IsMenuCommandEnabled(FourCharCode command) {
  QAction* action = FindAction(command);
  return action && action->isEnabled();
}
void CheckMenuCommand(FourCharCode command, bool checked) {
  ForEachAction(command, [checked](QAction* action) { SetActionChecked(action, checked); });
}
bool IsMenuCommandChecked(FourCharCode command) {
  QAction* action = FindAction(command);
  return action && action->isChecked();
}
// Asks about the box, not the mark: true as soon as one of the items with this command is
// checkable.
bool MenuCommandShowsCheckBox(FourCharCode command) {
  bool shown = false;
  ForEachAction(command, [&shown](QAction* action) { shown = shown || action->isCheckable(); });
  return shown;
}
void SetMenuCommandText(FourCharCode command, const std::string& text) {
  const QString shown = QString::fromStdString(CutToStr255(text));
  ForEachAction(command, [&shown](QAction* action) { action->setText(shown); });
}
std::string MenuCommandText(FourCharCode command) {
  QAction* action = FindAction(command);
  return action ? action->text().toStdString() : std::string();
}
// Takes away the first item found; others with the same command stay and can be removed by further
// calls.
bool RemoveMenuCommand(FourCharCode command) {
  QWidget* owner = nullptr;
  QAction* action = FindAction(command, &owner);
  if (!action) return false;
  if (owner) owner->removeAction(action);
  action->deleteLater();  // it may be the item being chosen right now
  return true;
}

// ------------------------------------------------------------------------------- TMenu

TMenu::TMenu() = default;
TMenu::TMenu(std::shared_ptr<TImpl> impl) : mImpl(std::move(impl)) {}

// The new menu belongs to the holder but appears nowhere until InsertSubmenu or InsertMenuInBar
// places it. With no bar loaded it has no parent, and Dispose is what frees it.
TMenu TMenu::Create(const std::string& title) {
  auto* menu = new QMenu(QString::fromStdString(CutToStr255(title)), State().holder);
  WireMenu(menu);
  return TMenu(std::make_shared<TImpl>(TImpl{menu}));
}

TMenu TMenu::InMenuBar(const std::string& title) {
  if (!State().master) return TMenu();
  // Titles are compared exactly as the toolkit keeps them, a mnemonic's "&" included.
  for (QAction* action : State().master->actions())
    if (QMenu* menu = SubmenuOfAction(action); menu && menu->title().toStdString() == title)
      return TMenu(std::make_shared<TImpl>(TImpl{menu}));
  return TMenu();
}

TMenu TMenu::SubmenuOf(FourCharCode command) {
  QMenu* menu = SubmenuOfAction(FindAction(command));
  return menu ? TMenu(std::make_shared<TImpl>(TImpl{menu})) : TMenu();
}

bool TMenu::IsValid() const { return mImpl && mImpl->menu; }
std::string TMenu::Title() const { return IsValid() ? mImpl->menu->title().toStdString() : std::string(); }
int TMenu::ItemCount() const { return IsValid() ? static_cast<int>(mImpl->menu->actions().size()) : 0; }

void TMenu::AppendItem(const std::string& text, FourCharCode command) {
  if (IsValid()) mImpl->menu->addAction(NewAction(mImpl->menu, text, command));
}

void TMenu::InsertItem(int item, const std::string& text, FourCharCode command) {
  if (!IsValid()) return;
  // The new item takes the number given and the rest move down: at 2 of three items, the old
  // second becomes the third. A number out of range gives null, and Qt then appends.
  QAction* before = ItemAction(mImpl.get(), item);
  mImpl->menu->insertAction(before, NewAction(mImpl->menu, text, command));
}

void TMenu::AppendSeparator() {
  if (IsValid()) mImpl->menu->addSeparator();
}

void TMenu::RemoveItem(int item) {
  if (QAction* action = ItemAction(mImpl.get(), item)) {
    // The numbers of the items below drop by one at once, while the action itself lives until
    // control returns to the event loop, in case it is in use now.
    mImpl->menu->removeAction(action);
    action->deleteLater();
  }
}

std::string TMenu::ItemText(int item) const {
  QAction* action = ItemAction(mImpl.get(), item);
  return action ? action->text().toStdString() : std::string();
}
void TMenu::SetItemText(int item, const std::string& text) {
  if (QAction* action = ItemAction(mImpl.get(), item))
    action->setText(QString::fromStdString(CutToStr255(text)));
}
FourCharCode TMenu::ItemCommand(int item) const { return CommandOf(ItemAction(mImpl.get(), item)); }
void TMenu::SetItemCommand(int item, FourCharCode command) {
  if (QAction* action = ItemAction(mImpl.get(), item)) action->setProperty(kCommandProperty, static_cast<uint>(command));
}
void TMenu::EnableItem(int item, bool enabled) {
  if (QAction* action = ItemAction(mImpl.get(), item)) action->setEnabled(enabled);
}
bool TMenu::IsItemEnabled(int item) const {
  QAction* action = ItemAction(mImpl.get(), item);
  return action && action->isEnabled();
}
void TMenu::CheckItem(int item, bool checked) {
  if (QAction* action = ItemAction(mImpl.get(), item)) SetActionChecked(action, checked);
}
bool TMenu::IsItemChecked(int item) const {
  QAction* action = ItemAction(mImpl.get(), item);
  return action && action->isChecked();
}
void TMenu::SetItemFont(int item, const std::string& family, std::uint8_t styleBits) {
  if (QAction* action = ItemAction(mImpl.get(), item)) {
    // Family and style change but the size stays. QFontInfo gives the size in pixels even where
    // the action's font was set in points.
    QFont font = FontFor(family, QFontInfo(action->font()).pixelSize(), styleBits);
    font.setStyleStrategy(QFont::PreferDefault);
    action->setFont(font);
  }
}
TMenu TMenu::ItemSubmenu(int item) const {
  if (!IsValid()) return TMenu();
  QMenu* menu = SubmenuOfAction(ItemAction(mImpl.get(), item));
  return menu ? TMenu(std::make_shared<TImpl>(TImpl{menu})) : TMenu();
}

void TMenu::UpdateStatus() const {
  if (!IsValid()) return;
  // Separators and items without a command are passed over. The loop runs over its own copy of the
  // list, so items that a handler adds meanwhile are not visited.
  for (QAction* action : mImpl->menu->actions())
    if (const FourCharCode command = CommandOf(action)) SendCommand(command, CommandKind::UpdateStatus);
}

void TMenu::Dispose() {
  if (IsValid()) delete mImpl->menu.data();
}

bool InsertSubmenu(FourCharCode parentCommand, const TMenu& submenu) {
  QAction* action = FindAction(parentCommand);
  if (!action || !submenu.IsValid()) return false;
  action->setMenu(submenu.Impl()->menu.data());
  // The parent item is normally wired already, and WireAction would stop at its mark, so the
  // submenu is wired directly.
  WireMenu(submenu.Impl()->menu);
  return true;
}

void InsertMenuInBar(const TMenu& menu, const std::string& beforeTitle) {
  auto& state = State();
  if (!state.master || !menu.IsValid()) return;
  // Stays null when no title matches, and Qt then puts the menu at the end of the bar.
  QAction* before = nullptr;
  for (QAction* action : state.master->actions())
    if (action->text().toStdString() == beforeTitle) before = action;
  QAction* entry = menu.Impl()->menu->menuAction();
  state.master->insertAction(before, entry);
  // Bars made earlier took their titles from the master at that time, so each one still alive
  // needs the new title too.
  for (auto& bar : state.windowBars)
    if (bar) bar->insertAction(before, entry);
}

std::vector<TMenu> MenuBarMenus() {
  std::vector<TMenu> menus;
  if (!State().master) return menus;
  for (QAction* action : State().master->actions())
    if (QMenu* menu = SubmenuOfAction(action)) menus.emplace_back(std::make_shared<TMenu::TImpl>(TMenu::TImpl{menu}));
  return menus;
}

namespace {

// The layout resources/nib/<nib>/<menu>.ui and its menu named `menu` (null when either is
// missing); the menu lives as long as the holder.
QMenu* LoadMenuLayout(const std::string& nib, const std::string& menu,
                      std::unique_ptr<QWidget>& holder) {
  const auto path = ResourceDirectory() / "nib" / nib / (menu + ".ui");
  QFile file(ToQtPath(path));
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  QUiLoader loader;
  holder.reset(loader.load(&file, nullptr));
  if (!holder) return nullptr;
  auto* popUp = qobject_cast<QMenu*>(holder.get());
  // The menu may be the layout's root or lie inside it; findChild does not consider the root
  // itself, hence the test before.
  if (!popUp || popUp->objectName().toStdString() != menu)
    popUp = holder->findChild<QMenu*>(QString::fromStdString(menu));
  return popUp;
}

}  // namespace

std::vector<std::string> MenuLayoutItems(const std::string& nib, const std::string& menu) {
  std::unique_ptr<QWidget> holder;
  QMenu* layout = LoadMenuLayout(nib, menu, holder);
  std::vector<std::string> items;
  if (!layout) return items;
  for (QAction* action : layout->actions())
    items.push_back(action->isSeparator() ? std::string() : action->text().toStdString());
  return items;
}

int PopUpMenu(const std::string& nib, const std::string& menu, int checkedItem, Point where) {
  std::vector<TPopUpItemState> states;
  if (checkedItem >= 1) {
    // For item 3 this makes three states with the last one checked; for 0 the list stays empty and
    // the layout's own states hold.
    states.resize(static_cast<std::size_t>(checkedItem));
    states.back().checked = true;
  }
  return PopUpMenu(nib, menu, states, checkedItem, where);
}

int PopUpMenu(const std::string& nib, const std::string& menu, const std::vector<TPopUpItemState>& states,
              int underItem, Point where) {
  return PopUpMenu(nib, menu, {}, states, underItem, where);
}

// Returns the number of the item chosen, 0 for none and -1 when the layout cannot be loaded.
// Appended texts are numbered on from the layout's items: after five of those, the first is item
// 6.
int PopUpMenu(const std::string& nib, const std::string& menu, const std::vector<std::string>& appended,
              const std::vector<TPopUpItemState>& states, int underItem, Point where) {
  std::unique_ptr<QWidget> holder;
  QMenu* popUp = LoadMenuLayout(nib, menu, holder);
  if (!popUp) return -1;
  for (const std::string& text : appended) popUp->addAction(QString::fromStdString(text));
  // The layout's items carry no command: the caller acts on the number chosen, not the road.
  const QList<QAction*> actions = popUp->actions();
  const int count = static_cast<int>(actions.size());
  // Stops at the shorter of the two lists: items beyond `states` stay as the layout has them, and
  // surplus states are ignored.
  for (int i = 0; i < count && i < static_cast<int>(states.size()); ++i) {
    QAction* action = actions[i];
    if (action->isSeparator()) continue;
    action->setEnabled(states[static_cast<std::size_t>(i)].enabled);
    // Only adds a mark; a state that is not checked leaves one set in the layout alone.
    if (states[static_cast<std::size_t>(i)].checked) {
      action->setCheckable(true);
      action->setChecked(true);
    }
  }
  QAction* under = (underItem >= 1 && underItem <= count) ? actions[underItem - 1] : nullptr;
  // Both ways of choosing pass through this test, so a separator, a disabled item or a number out
  // of range comes back as 0.
  auto usable = [&](int item) {
    return item >= 1 && item <= count && !actions[item - 1]->isSeparator() && actions[item - 1]->isEnabled();
  };
  // Asked before the headless test, so that a responder can choose on a run without a display too.
  if (HasModalResponder()) {
    TModalQuestion question;
    question.kind = QuestionKind::PopUpMenu;
    question.nib = nib;
    question.layout = menu;
    for (QAction* action : actions)
      question.buttons.push_back(action->isSeparator() ? std::string() : action->text().toStdString());
    // Carries the number of the checked item only if that is the one to lie under the pointer;
    // otherwise 0.
    question.format = under && under->isChecked() ? underItem : 0;
    const int item = AskModalResponder(question).button;
    return usable(item) ? item : 0;
  }
  // Nobody can choose on a display-less run, and exec would wait for ever.
  if (IsHeadlessPlatform()) return 0;
  QAction* chosen = popUp->exec(QPoint(where.h, where.v), under);
  // A menu closed without a choice gives null, whose index is -1; index + 1 is then 0, which is
  // not usable, and the answer is 0.
  const int index = static_cast<int>(actions.indexOf(chosen));
  return usable(index + 1) ? index + 1 : 0;
}

}  // namespace platform
