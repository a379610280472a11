/*
 * Turns requests for mouse, wheel, key, close and help input into Qt events for a window's
 * widgets, and works the menus. Most functions only queue an event, so nothing has happened when
 * they return: the event loop or DeliverPostedEvents must run first. The mouse functions share one
 * record of the held buttons, so each press needs its release later, in the order a user would
 * make them. ClickMenuItem, OpenMenuBarMenu and ChooseMenuCommand act on the menus before they
 * return.
 */
#include "platform/ui/SyntheticEvents.h"

#include "platform/ui/Menus.h"
#include "platform/ui/TickTimer.h"
#include "platform/ui/PlatformInternal.h"

#include <QAction>
#include <QApplication>
#include <QThread>
#include <QCloseEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QToolTip>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QWheelEvent>

#include <functional>

namespace platform {

namespace {

// The program's command travels as Qt's Control and its control as Qt's Meta, so command here and
// ctrl in the overload below reach the widgets as the same modifier.
Qt::KeyboardModifiers ToQt(TModifiers m) {
  Qt::KeyboardModifiers result;
  if (m.shift) result |= Qt::ShiftModifier;
  if (m.command) result |= Qt::ControlModifier;
  if (m.option) result |= Qt::AltModifier;
  if (m.control) result |= Qt::MetaModifier;
  return result;
}

Qt::KeyboardModifiers ToQt(TKeyboardKeys keys) {
  Qt::KeyboardModifiers result;
  if (keys.shift) result |= Qt::ShiftModifier;
  if (keys.ctrl) result |= Qt::ControlModifier;
  if (keys.alt) result |= Qt::AltModifier;
  if (keys.super) result |= Qt::MetaModifier;  // the toolkit's name for it on X11
  return result;
}

// Any button that is neither primary nor secondary goes out as the middle one.
Qt::MouseButton ToQt(MouseButton button) {
  switch (button) {
    case MouseButton::Primary: return Qt::LeftButton;
    case MouseButton::Secondary: return Qt::RightButton;
    default: return Qt::MiddleButton;
  }
}

// The buttons held as the queued events will have left them; queued presses are not yet seen
// by the input state, so the posted events keep their own count.
Qt::MouseButtons& PostedButtons() {
  // One value for the whole process, shared by all windows: a button pressed in one window counts
  // as held in events posted to another until its release is posted.
  static Qt::MouseButtons buttons;
  return buttons;
}

// The count changes before the event is built, because Qt expects a press to list its own button
// among those held and a release to leave it out. Primary down, secondary down, primary up thus
// carry left, left and right, then right alone. The point is in the content's coordinates.
void PostMouse(TPlatformWindow& window, QEvent::Type type, Point where, Qt::MouseButton button,
               Qt::KeyboardModifiers modifiers) {
  QWidget* content = ContentWidget(window);
  const QPointF local(where.h, where.v);
  const QPointF global = content->mapToGlobal(local);
  if (type == QEvent::MouseButtonPress) PostedButtons() |= button;
  if (type == QEvent::MouseButtonRelease) PostedButtons() &= ~Qt::MouseButtons(button);
  // With no button held the window system hands a move to the widget under the mouse, which may
  // be a control or a pane of the layout; with one held, to the window that took the press.
  QWidget* target = content;
  QPointF at = local;
  if (type == QEvent::MouseMove && PostedButtons() == Qt::NoButton) {
    if (QWidget* child = content->childAt(local.toPoint())) {
      target = child;
      // The position is given in the child's own coordinates, while the second position of the
      // event stays relative to the content.
      at = child->mapFrom(content, local);
    }
  }
  // The event must come from new: the queue takes ownership and deletes it after delivery.
  QCoreApplication::postEvent(target, new QMouseEvent(type, at, local, global, button, PostedButtons(), modifiers));
}

// The point is in the control's own coordinates and the button is the left one. A control without
// a widget is left before the count is touched, so no button stays held for an event that was
// never posted.
void PostControlMouse(TPlatformWindow& window, ControlId control, QEvent::Type type, Point where) {
  QWidget* target = ControlWidget(window, control);
  if (!target) return;
  const QPointF local(where.h, where.v);
  if (type == QEvent::MouseButtonPress) PostedButtons() |= Qt::LeftButton;
  if (type == QEvent::MouseButtonRelease) PostedButtons() &= ~Qt::MouseButtons(Qt::LeftButton);
  QCoreApplication::postEvent(target, new QMouseEvent(type, local, local, target->mapToGlobal(local), Qt::LeftButton,
                                                      PostedButtons(), Qt::NoModifier));
}

Qt::Key KeyOf(std::uint32_t charCode) {
  switch (charCode) {
    case 3: return Qt::Key_Enter;
    case 8: return Qt::Key_Backspace;
    case 9: return Qt::Key_Tab;
    case 13: return Qt::Key_Return;
    case 27: return Qt::Key_Escape;
    case 127: return Qt::Key_Delete;
    case 1: return Qt::Key_Home;
    case 4: return Qt::Key_End;
    case 11: return Qt::Key_PageUp;
    case 12: return Qt::Key_PageDown;
    case 28: return Qt::Key_Left;
    case 29: return Qt::Key_Right;
    case 30: return Qt::Key_Up;
    case 31: return Qt::Key_Down;
    default:
      // Qt names letter keys by their capitals, so 'a' (97) becomes 65, which is Key_A. Other
      // codes pass unchanged, as '5' (53) is already Key_5. The case typed survives only in the
      // event's text.
      if (charCode >= 'a' && charCode <= 'z') return static_cast<Qt::Key>(charCode - 'a' + 'A');
      return static_cast<Qt::Key>(charCode);
  }
}

QWidget* KeyTarget(TPlatformWindow& window) {
  QWidget* content = ContentWidget(window);
  // The content remembers which child last took the focus even while the window is inactive, so
  // keys find their widget without the window being activated first.
  QWidget* focus = content->focusWidget();
  return focus ? focus : content;
}

void PostKey(TPlatformWindow& window, std::uint32_t charCode, Qt::KeyboardModifiers modifiers) {
  PostKeyToWidget(KeyTarget(window), charCode, modifiers);
}

}  // namespace

namespace {

void PostKeyEvent(QWidget* target, QEvent::Type type, std::uint32_t charCode, Qt::KeyboardModifiers modifiers) {
  QString text;
  // Only printable ASCII carries text, and not with Control or Meta held, so that a shortcut does
  // not type its letter: 'a' alone gives Key_A with the text "a", with Control the same key and no
  // text.
  if (charCode >= 0x20 && charCode < 0x7f && !(modifiers & (Qt::ControlModifier | Qt::MetaModifier)))
    text = QString(QChar(static_cast<char16_t>(charCode)));
  QCoreApplication::postEvent(target, new QKeyEvent(type, KeyOf(charCode), modifiers, text));
}

}  // namespace

// Both events go to the widget chosen beforehand, so the release follows the press even when the
// press moves the focus elsewhere.
void PostKeyToWidget(QWidget* target, std::uint32_t charCode, Qt::KeyboardModifiers modifiers) {
  PostKeyEvent(target, QEvent::KeyPress, charCode, modifiers);
  PostKeyEvent(target, QEvent::KeyRelease, charCode, modifiers);
}

void PostMouseDown(TPlatformWindow& window, Point where, MouseButton button, TModifiers modifiers) {
  PostMouse(window, QEvent::MouseButtonPress, where, ToQt(button), ToQt(modifiers));
}
void PostMouseDownWithKeys(TPlatformWindow& window, Point where, TKeyboardKeys keys) {
  PostMouse(window, QEvent::MouseButtonPress, where, Qt::LeftButton, ToQt(keys));
}
// A move names no button of its own; the buttons held during a drag come from the presses posted
// before it.
void PostMouseMove(TPlatformWindow& window, Point where, TModifiers modifiers) {
  PostMouse(window, QEvent::MouseMove, where, Qt::NoButton, ToQt(modifiers));
}
void PostMouseUp(TPlatformWindow& window, Point where, MouseButton button, TModifiers modifiers) {
  PostMouse(window, QEvent::MouseButtonRelease, where, ToQt(button), ToQt(modifiers));
}

void PostControlMouseDown(TPlatformWindow& window, ControlId control, Point where) {
  PostControlMouse(window, control, QEvent::MouseButtonPress, where);
}
void PostControlMouseUp(TPlatformWindow& window, ControlId control, Point where) {
  PostControlMouse(window, control, QEvent::MouseButtonRelease, where);
}

void PostWheel(TPlatformWindow& window, Point where, int notches, bool sideways) {
  QWidget* content = ContentWidget(window);
  const QPointF local(where.h, where.v);
  // Qt counts a wheel turn in eighths of a degree, 120 for a usual notch, so 3 notches give 360.
  // The sign of the count sets the direction.
  const QPoint turn = sideways ? QPoint(120 * notches, 0) : QPoint(0, 120 * notches);
  QCoreApplication::postEvent(content, new QWheelEvent(local, content->mapToGlobal(local), QPoint(), turn,
                                                       PostedButtons(), Qt::NoModifier, Qt::NoScrollPhase, false));
}

void ActivateAsTheWindowSystemDoes(TPlatformWindow& window) {
  QWidget* frame = FrameWidget(window);
  frame->raise();
  frame->activateWindow();
}

void PostKey(TPlatformWindow& window, std::uint32_t charCode, TModifiers modifiers) {
  PostKey(window, charCode, ToQt(modifiers));
}
void PostKeyWithKeys(TPlatformWindow& window, std::uint32_t charCode, TKeyboardKeys keys) {
  PostKey(window, charCode, ToQt(keys));
}

// Posts one half of a keystroke, so a key can stay down over other events; the caller posts the
// other half.
void PostKeyHeld(TPlatformWindow& window, std::uint32_t charCode, bool down) {
  PostKeyEvent(KeyTarget(window), down ? QEvent::KeyPress : QEvent::KeyRelease, charCode, Qt::NoModifier);
}

void PostModifierKeys(TPlatformWindow& window, TModifiers keys, bool down, bool space) {
  QWidget* target = KeyTarget(window);
  const QEvent::Type type = down ? QEvent::KeyPress : QEvent::KeyRelease;
  // As the window system reports them, a modifier key's event carries the state from before
  // the key changed (the toolkit's key event corrects it for the key itself), so each key is
  // posted with the keys that went before it in this call already pressed or released.
  Qt::KeyboardModifiers state = ToQt(ModifiersNow());
  const std::pair<bool, Qt::Key> modifierKeys[] = {{keys.shift, Qt::Key_Shift},
                                                   {keys.command, Qt::Key_Control},
                                                   {keys.option, Qt::Key_Alt},
                                                   {keys.control, Qt::Key_Meta}};
  // Kept in the same order as modifierKeys, since one index serves both.
  const Qt::KeyboardModifier flags[] = {Qt::ShiftModifier, Qt::ControlModifier,
                                        Qt::AltModifier, Qt::MetaModifier};
  for (int i = 0; i < 4; ++i) {
    if (!modifierKeys[i].first) continue;
    QCoreApplication::postEvent(target, new QKeyEvent(type, modifierKeys[i].second, state));
    // With nothing held, pressing shift and command posts Shift with no modifiers, then Control
    // with Shift; a space after them carries both.
    state.setFlag(flags[i], down);
  }
  // The space comes last in both directions, so on release it is posted with those modifiers
  // already gone.
  if (space) QCoreApplication::postEvent(target, new QKeyEvent(type, Qt::Key_Space, state, " "));
}

// The event is queued for the frame, not the content, so the window is still there when this
// returns.
void PostCloseBoxClick(TPlatformWindow& window) {
  QCoreApplication::postEvent(FrameWidget(window), new QCloseEvent());
}

// Asks for the help at once, without the rest of the mouse that normally brings it up.
void PostHelpRequest(TPlatformWindow& window, Point where) {
  QWidget* content = ContentWidget(window);
  const QPoint local(where.h, where.v);
  QCoreApplication::postEvent(content, new QHelpEvent(QEvent::ToolTip, local, content->mapToGlobal(local)));
}

// Qt gives an empty string when no tooltip is visible.
std::string ShownHelpText() { return QToolTip::text().toStdString(); }

void DeliverPostedEvents() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  // Outside any event loop (tests drive the events themselves) the toolkit would keep the
  // windows closed meanwhile until a loop starts; here they go as in the program's loop.
  if (QThread::currentThread()->loopLevel() == 0) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Due timers run last, after the queued input has been handled.
  FireDueTickTimers();
}

// PostMouse adds a button only on a press, so the double click carries the left button from the
// press before it, and the single release at the end takes it out.
void PostMouseDoubleClick(TPlatformWindow& window, Point where) {
  PostMouse(window, QEvent::MouseButtonPress, where, Qt::LeftButton, Qt::NoModifier);
  PostMouse(window, QEvent::MouseButtonDblClick, where, Qt::LeftButton, Qt::NoModifier);
  PostMouse(window, QEvent::MouseButtonRelease, where, Qt::LeftButton, Qt::NoModifier);
}

bool PostMenuBarClick(TPlatformWindow& window, const std::string& title) {
  auto* bar = FrameWidget(window)->findChild<QMenuBar*>();
  if (bar == nullptr) return false;
  for (QAction* action : bar->actions()) {
    // Titles are compared without the mnemonic mark, so "&File" matches "File".
    if (action->text().remove('&').toStdString() != title) continue;
    const QPointF at = QRectF(bar->actionGeometry(action)).center();
    const QPointF global = bar->mapToGlobal(at);
    // The held buttons are written out here, left for the press and none for the release, and the
    // shared count stays as it was. True means only that the title was found and the click queued.
    QCoreApplication::postEvent(
        bar, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(
        bar, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    return true;
  }
  return false;
}

// Empty when no popup is open or when the one open is not a menu.
std::string OpenMenuTitle() {
  const auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  return menu != nullptr ? menu->title().remove('&').toStdString() : std::string();
}

void CloseOpenMenu() {
  // A submenu open over its menu closes first; a few levels at most.
  for (int level = 0; level < 8 && QApplication::activePopupWidget() != nullptr; ++level)
    QApplication::activePopupWidget()->close();
  DeliverPostedEvents();
}

bool OpenMenuBarMenu(const std::string& title) {
  TMenu menu = TMenu::InMenuBar(title);
  if (!menu.IsValid()) return false;
  // Showing a menu emits aboutToShow, which runs the items' UpdateStatus.
  QMenu* qmenu = menu.Impl()->menu;
  // popup returns at once, where exec would wait for a choice, so the menu can be closed on the
  // next line.
  qmenu->popup(QPoint(0, 0));
  qmenu->close();
  return true;
}

bool ClickMenuItem(const std::string& title, FourCharCode command) {
  TMenu menu = TMenu::InMenuBar(title);
  if (!menu.IsValid()) return false;
  QMenu* top = menu.Impl()->menu;
  QMenu* holder = nullptr;
  QAction* item = nullptr;
  // Searches depth first, going into a submenu before the items after it. It is a std::function
  // because a lambda cannot otherwise call itself by name. Nothing has been shown yet when the
  // search fails.
  const std::function<bool(QMenu*)> find = [&](QMenu* m) {
    for (QAction* action : m->actions()) {
      if (action->property("qrvsCommand").toUInt() == command) {
        holder = m, item = action;
        return true;
      }
      if (QMenu* sub = action->menu<QMenu*>(); sub && find(sub)) return true;
    }
    return false;
  };
  if (!find(top)) return false;
  // The menus are opened before the item's position is worked out, since its point on the screen
  // depends on where its menu lies.
  top->popup(QPoint(0, 0));
  if (holder != top) holder->popup(QPoint(0, 0));
  const QPointF at = QRectF(holder->actionGeometry(item)).center();
  const QPointF global = holder->mapToGlobal(at);
  QMouseEvent move(QEvent::MouseMove, at, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  // These events live on the stack, so they are sent and handled at once instead of queued. The
  // move comes first to make the item current, as a mouse arriving over it would.
  QCoreApplication::sendEvent(holder, &move);
  QCoreApplication::sendEvent(holder, &press);
  QCoreApplication::sendEvent(holder, &release);
  DeliverPostedEvents();
  // Closes whatever the click left open, the submenu before its top menu, and the second delivery
  // handles what the closing queued.
  if (holder != top) holder->close();
  top->close();
  DeliverPostedEvents();
  return true;
}

bool ChooseMenuCommand(FourCharCode command) {
  QAction* action = FindMenuAction(command);
  // Triggers the action without showing its menu. The test lets the result tell a command that was
  // carried out from one that is missing or disabled.
  if (!action || !action->isEnabled()) return false;
  action->trigger();
  return true;
}

}  // namespace platform
