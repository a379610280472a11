#include "platform/ui/Events.h"

#include "platform/ui/PlatformInternal.h"
#include "platform/ui/TickTimer.h"
#include "platform/TickClock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <deque>
#include <map>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

namespace {

struct TInputState {
  TModifiers modifiers;
  bool spaceDown = false;
  // The keys held down that type a character, by key code: the character each types.
  std::map<int, std::uint32_t> heldKeys;
  Qt::MouseButtons buttons;
  Point globalMouse;
  // The last mouse-down, for counting multiple clicks.
  const TPlatformWindow* clickWindow = nullptr;
  Point clickWhere;
  std::uint32_t clickTicks = 0;
  int clickCount = 0;
};

TInputState& Input() {
  static TInputState state;
  return state;
}

// Temporarily watches every event of the application.
class TEventTap : public QObject {
public:
  explicit TEventTap(std::function<bool(QObject*, QEvent*)> tap) : mTap(std::move(tap)) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~TEventTap() override { QCoreApplication::instance()->removeEventFilter(this); }
  bool eventFilter(QObject* receiver, QEvent* event) override { return mTap(receiver, event); }

private:
  std::function<bool(QObject*, QEvent*)> mTap;
};

// Input that arrives after a tracking loop has seen its end, in the same pass over the queue
// (posted ahead, as tests do): it is held back and queued again, in order, once the loop has
// returned, so the window gets it after the handler that tracked the mouse, not inside it.
class TLaterInput {
public:
  TLaterInput() = default;
  TLaterInput(const TLaterInput&) = delete;
  TLaterInput& operator=(const TLaterInput&) = delete;
  ~TLaterInput() {
    for (auto& [receiver, event] : mEvents)
      if (receiver) QCoreApplication::postEvent(receiver, event.release());
  }
  // True (taken) for an input event, which is kept for later.
  bool Keep(QObject* receiver, QEvent* event) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Wheel:
        mEvents.emplace_back(QPointer<QObject>(receiver), std::unique_ptr<QEvent>(event->clone()));
        return true;
      default:
        return false;
    }
  }

private:
  std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> mEvents;
};

}  // namespace

namespace {

OptionKey gOptionKey = OptionKey::kAlt;

}  // namespace

void SetOptionKey(OptionKey key) { gOptionKey = key; }

OptionKey CurrentOptionKey() { return gOptionKey; }

TModifiers ModifiersFromQt(Qt::KeyboardModifiers modifiers) {
  // The toolkit calls the Super (Windows) key Meta on X11.
  const bool alt = modifiers & Qt::AltModifier, super = modifiers & Qt::MetaModifier;
  TModifiers result;
  result.shift = modifiers & Qt::ShiftModifier;
  result.command = modifiers & Qt::ControlModifier;
  result.option = alt;
  result.control = super && !(alt && gOptionKey == OptionKey::kSuperAlt);
  return result;
}

TKeyEvent KeyEventFromQt(const QKeyEvent& key) {
  TKeyEvent result;
  result.modifiers = ModifiersFromQt(key.modifiers());
  result.isRepeat = key.isAutoRepeat();
  result.text = key.text().toStdString();
  switch (key.key()) {
    case Qt::Key_Enter: result.charCode = 3; break;
    case Qt::Key_Return: result.charCode = 13; break;
    // Both keys that remove what is selected: Backspace, and Delete, which Linux users press for
    // it (the code of a forward delete, 127, would leave selections in place).
    case Qt::Key_Backspace:
    case Qt::Key_Delete: result.charCode = 8; break;
    case Qt::Key_Tab: result.charCode = 9; break;
    case Qt::Key_Escape: result.charCode = 27; break;
    case Qt::Key_Home: result.charCode = 1; break;
    case Qt::Key_End: result.charCode = 4; break;
    case Qt::Key_PageUp: result.charCode = 11; break;
    case Qt::Key_PageDown: result.charCode = 12; break;
    case Qt::Key_Left: result.charCode = 28; break;
    case Qt::Key_Right: result.charCode = 29; break;
    case Qt::Key_Up: result.charCode = 30; break;
    case Qt::Key_Down: result.charCode = 31; break;
    default: {
      // With Ctrl held the toolkit's text is a control character; the key itself is wanted.
      const int code = key.key();
      if (code >= 0x20 && code < 0x7f) {
        char c = static_cast<char>(code);
        if (c >= 'A' && c <= 'Z' && !result.modifiers.shift) c = static_cast<char>(c - 'A' + 'a');
        result.charCode = static_cast<unsigned char>(c);
      } else if (!key.text().isEmpty()) {
        result.charCode = key.text().at(0).unicode();
      }
    }
  }
  return result;
}

bool IsAbortKey(const TKeyEvent& key) { return key.modifiers.command && key.charCode == '.'; }

Point GlobalMousePosition(QObject* receiver, const QMouseEvent& mouse) {
  // Mapped from the receiver: a queued event's own global position is not reliable, as the
  // toolkit shares it between events of one device.
  QPointF global = mouse.globalPosition();
  if (auto* widget = qobject_cast<QWidget*>(receiver)) global = widget->mapToGlobal(mouse.position());
  return {static_cast<int>(std::floor(global.x())), static_cast<int>(std::floor(global.y()))};
}

namespace {

// The key's code: the window system's own for a key it reports (it does not change with the
// modifiers, so a key's release matches its press), the toolkit's for a key made by code.
int KeyCode(const QKeyEvent& key) {
  return key.nativeScanCode() != 0 ? static_cast<int>(key.nativeScanCode()) : key.key();
}

void NoteHeldKey(const QKeyEvent& key, bool pressed) {
  auto& held = Input().heldKeys;
  if (!pressed) {
    held.erase(KeyCode(key));
    return;
  }
  std::uint32_t character = KeyEventFromQt(key).charCode;
  // The key's own character, as if no modifier were held.
  if (character >= 'A' && character <= 'Z') character += 'a' - 'A';
  if (character != 0) held[KeyCode(key)] = character;  // a modifier alone types nothing
}

}  // namespace

void ForgetHeldKeys() { Input().heldKeys.clear(); }

std::uint32_t LowestKeyHeld() {
  const auto& held = Input().heldKeys;
  return held.empty() ? 0 : held.begin()->second;
}

void ObserveInputEvent(QObject* receiver, QEvent* event) {
  auto& input = Input();
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      const auto* key = static_cast<QKeyEvent*>(event);
      input.modifiers = ModifiersFromQt(key->modifiers());
      if (key->key() == Qt::Key_Space && !key->isAutoRepeat())
        input.spaceDown = event->type() == QEvent::KeyPress;
      if (!key->isAutoRepeat()) NoteHeldKey(*key, event->type() == QEvent::KeyPress);
      break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      input.buttons = mouse->buttons();
      input.modifiers = ModifiersFromQt(mouse->modifiers());
      input.globalMouse = GlobalMousePosition(receiver, *mouse);
      break;
    }
    default:
      break;
  }
}

int ClickCountFor(const TPlatformWindow* window, Point global, std::uint32_t ticks) {
  auto& input = Input();
  const bool again = input.clickCount > 0 && window == input.clickWindow &&
                     ticks - input.clickTicks <= DoubleClickTicks() &&
                     std::abs(global.h - input.clickWhere.h) <= 4 &&
                     std::abs(global.v - input.clickWhere.v) <= 4;
  input.clickCount = again ? input.clickCount + 1 : 1;
  input.clickWindow = window;
  input.clickWhere = global;
  input.clickTicks = ticks;
  return input.clickCount;
}

namespace {

// A button pressed while a computation polls (a progress window's Cancel) needs its release to
// be clicked: the release, and the moves between, go to that button and to nobody else.
QPointer<QAbstractButton>& ButtonPressedWhilePolling() {
  static QPointer<QAbstractButton> button;
  return button;
}

bool GoesToPressedButton(QObject* receiver) {
  QAbstractButton* button = ButtonPressedWhilePolling();
  if (button == nullptr) return false;
  if (receiver == button) return true;
  // The window system hands the event to the button's top-level window first.
  return receiver->isWindowType() && receiver == button->window()->windowHandle();
}

}  // namespace

bool PollEvents() {
  if (!QCoreApplication::instance()) return false;
  bool abort = false;
  TEventTap tap([&abort](QObject* receiver, QEvent* event) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        ButtonPressedWhilePolling() = qobject_cast<QAbstractButton*>(receiver);
        return false;
      case QEvent::MouseButtonRelease:
      case QEvent::MouseMove:
        if (GoesToPressedButton(receiver)) {
          if (event->type() == QEvent::MouseButtonRelease && receiver->isWidgetType())
            ButtonPressedWhilePolling() = nullptr;
          return false;
        }
        ObserveInputEvent(receiver, event);
        return true;
      case QEvent::KeyPress: {
        ObserveInputEvent(receiver, event);
        if (IsAbortKey(KeyEventFromQt(*static_cast<QKeyEvent*>(event)))) {
          abort = true;
          return true;
        }
        const TPlatformWindow* window =
            receiver->isWidgetType() ? WindowOfWidget(static_cast<QWidget*>(receiver)) : nullptr;
        return window == nullptr || !window->TakesKeysWhileBusy();
      }
      case QEvent::KeyRelease: ObserveInputEvent(receiver, event); return true;
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::Wheel:
      case QEvent::HoverEnter:
      case QEvent::HoverLeave:
      case QEvent::HoverMove:
      case QEvent::TabletPress:
      case QEvent::TabletMove:
      case QEvent::TabletRelease:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
        return true;
      default:
        return false;  // mouse-downs, paints, activations and the toolkit's own work go through
    }
  });
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  FireDueTickTimers();
  return abort;
}

std::vector<Point> TrackMouse(TPlatformWindow& window, const std::function<void(Point)>& onMove) {
  std::vector<Point> path;
  if (!MouseButtonDown()) return path;
  bool released = false;
  TLaterInput later;
  TEventTap tap([&](QObject* receiver, QEvent* event) {
    if (released) return later.Keep(receiver, event);
    if (event->type() != QEvent::MouseMove && event->type() != QEvent::MouseButtonRelease) return false;
    ObserveInputEvent(receiver, event);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const Point local = window.GlobalToLocal(GlobalMousePosition(receiver, *mouse));
    path.push_back(local);
    if (onMove) onMove(local);
    if (event->type() == QEvent::MouseButtonRelease && mouse->buttons() == Qt::NoButton) released = true;
    return true;
  });
  while (!released && MouseButtonDown()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return path;
}

std::optional<Point> TrackMouseUntilClick(TPlatformWindow& window,
                                          const std::function<void(Point)>& onMove) {
  if (!QCoreApplication::instance()) return std::nullopt;
  std::optional<Point> press;
  TLaterInput later;
  TEventTap tap([&](QObject* receiver, QEvent* event) {
    if (press) return later.Keep(receiver, event);
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress &&
        type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
      return false;
    ObserveInputEvent(receiver, event);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const Point local = window.GlobalToLocal(GlobalMousePosition(receiver, *mouse));
    if (type == QEvent::MouseMove && mouse->buttons() == Qt::NoButton && onMove) onMove(local);
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) press = local;
    return true;
  });
  if (IsHeadlessPlatform()) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  } else {
    while (!press) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return press;
}

namespace {

// The program window an input event is for. The window system hands it to the toolkit's window
// object of the top-level window first, and the application's filter sees it there before the
// widget under the pointer does; an event posted to a widget (as tests post them) comes to the
// widget straight away.
const TPlatformWindow* WindowOfReceiver(QObject* receiver) {
  if (receiver->isWidgetType()) return WindowOfWidget(static_cast<QWidget*>(receiver));
  if (!receiver->isWindowType()) return nullptr;
  for (const QWidget* top : QApplication::topLevelWidgets())
    if (top->windowHandle() == receiver) return WindowOfWidget(top);
  return nullptr;
}

// What a key ends in a series of clicks: nothing for the other keys, which go on as they would.
std::optional<ClickTrackEnd> KeyEndingClicks(const QKeyEvent& key) {
  if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) return ClickTrackEnd::Return;
  if (key.key() == Qt::Key_Escape || IsAbortKey(KeyEventFromQt(key))) return ClickTrackEnd::Escape;
  return std::nullopt;
}

}  // namespace

TClickTrack TrackClicks(TPlatformWindow& window, const Rect& area, const std::function<void(Point)>& onMove) {
  TClickTrack track;
  if (!QCoreApplication::instance()) return track;
  bool done = false, pressed = false;
  TLaterInput later;
  TEventTap tap([&](QObject* receiver, QEvent* event) {
    if (done) return later.Keep(receiver, event);
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
      const std::optional<ClickTrackEnd> end = KeyEndingClicks(*static_cast<QKeyEvent*>(event));
      if (!end) return false;
      ObserveInputEvent(receiver, event);
      if (type == QEvent::KeyPress && !pressed) {
        track.end = *end;
        done = true;
      }
      return true;
    }
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
      return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const Point local = window.GlobalToLocal(GlobalMousePosition(receiver, *mouse));
    const bool down = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    const bool inside =
        WindowOfReceiver(receiver) == &window && area.Contains(local) && mouse->button() == Qt::LeftButton;
    if (down && !pressed && !inside) {
      // Served once the tracking has ended: the menu opens, the other window takes the click.
      track.end = ClickTrackEnd::Elsewhere;
      done = true;
      return later.Keep(receiver, event);
    }
    ObserveInputEvent(receiver, event);
    if (type == QEvent::MouseMove && !pressed && mouse->buttons() == Qt::NoButton && onMove) onMove(local);
    if (down) {
      // The toolkit follows a double click's second press with a double-click event of its own.
      if (!pressed || type == QEvent::MouseButtonDblClick)
        track = {type == QEvent::MouseButtonDblClick ? ClickTrackEnd::DoubleClick : ClickTrackEnd::Click, local};
      pressed = true;
    }
    if (type == QEvent::MouseButtonRelease && pressed && mouse->buttons() == Qt::NoButton) done = true;
    return true;
  });
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (!IsHeadlessPlatform())
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  // On a run without a display a click already begun ends with its queued release, or not at all.
  if (!done) track.end = ClickTrackEnd::NoMore;
  return track;
}

void ServeWindowUpdates() {
  if (!QCoreApplication::instance()) return;
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // The window manager unmaps and the X server exposes what lay beneath in answers of their own.
  if (!IsHeadlessPlatform() && WindowManagerCaughtUp(5))
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

namespace {

// Keys that arrived together (typed ahead, or posted by a test) wait here for the next call.
std::deque<TKeyEvent>& TypedAhead() {
  static std::deque<TKeyEvent> keys;
  return keys;
}

}  // namespace

void DiscardTypedKeys() { TypedAhead().clear(); }

std::optional<TKeyEvent> GetNextKeyDown(bool wait) {
  if (!QCoreApplication::instance()) return std::nullopt;
  std::deque<TKeyEvent>& typedAhead = TypedAhead();
  if (typedAhead.empty()) {
    TEventTap tap([&typedAhead](QObject* receiver, QEvent* event) {
      if (event->type() != QEvent::KeyPress) return false;
      ObserveInputEvent(receiver, event);
      const TKeyEvent key = KeyEventFromQt(*static_cast<QKeyEvent*>(event));
      if (key.charCode == 0) return false;  // a modifier alone types nothing
      typedAhead.push_back(key);
      return true;
    });
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    const bool canWait = wait && !IsHeadlessPlatform();
    while (typedAhead.empty() && canWait)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  if (typedAhead.empty()) return std::nullopt;
  TKeyEvent key = typedAhead.front();
  typedAhead.pop_front();
  return key;
}

bool StillDown() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
  return MouseButtonDown();
}

Point GetMouse(const TPlatformWindow& window) { return window.GlobalToLocal(Input().globalMouse); }

TModifiers ModifiersNow() { return Input().modifiers; }
bool ShiftKeyDown() { return Input().modifiers.shift; }
bool OptionKeyDown() { return Input().modifiers.option; }
bool CommandKeyDown() { return Input().modifiers.command; }
bool ControlKeyDown() { return Input().modifiers.control; }
bool SpaceKeyDown() { return Input().spaceDown; }
bool MouseButtonDown() { return Input().buttons != Qt::NoButton; }

}  // namespace platform
