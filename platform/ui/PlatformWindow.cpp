#include "platform/ui/PlatformWindow.h"

#include "platform/FormatText.h"
#include "platform/ui/LayoutCheck.h"
#include "platform/ui/TLayoutLoader.h"

#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformInternal.h"
#include "platform/ui/PlatformWindowImpl.h"
#include "platform/FreePlaces.h"
#include "platform/Resources.h"
#include "platform/Str255.h"
#include "platform/TickClock.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QSignalBlocker>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QPen>
#include <QChildEvent>
#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QStandardItemModel>
#include <QTextEdit>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWindow>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

void TWindowHandler::CloseRequested(TPlatformWindow& window) { window.Hide(); }

QMargins FrameMargins(const QWidget& widget) {
  if (const QWindow* handle = widget.windowHandle(); handle != nullptr && !handle->frameMargins().isNull())
    return handle->frameMargins();
  const QRect outer = widget.frameGeometry(), inner = widget.geometry();
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}

std::vector<TPlatformWindow*>& WindowOrder() {
  static std::vector<TPlatformWindow*> order;
  return order;
}

namespace {

TPlatformWindow* gActiveWindow = nullptr;

void UpdateActivation();

}  // namespace

class TWindowEventFilter : public QObject {
public:
  explicit TWindowEventFilter(TPlatformWindow* window) : mWindow(window) {}
  void Detach() { mWindow = nullptr; }
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  bool ContentEvent(QEvent* event);
  bool FrameEvent(QEvent* event);
  bool ChildKeyEvent(QObject* watched, QEvent* event);
  TPlatformWindow* mWindow;
  bool mForwarding = false;
};

namespace {

std::string ObjectNameOf(ControlId id) {
  std::string signature = FourCharText(id.signature);
  for (char& c : signature) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return signature + "_" + std::to_string(id.number);
}

int QrvsNumberOf(const QObject* object) {
  for (; object; object = object->parent()) {
    const QString name = object->objectName();
    if (name.startsWith("qrvs_")) {
      bool ok = false;
      const int number = name.mid(5).toInt(&ok);
      if (ok) return number;
    }
  }
  return 0;
}

void ConnectCommands(TPlatformWindow::TImpl& impl) {
  auto self = impl.self;
  for (QWidget* widget : impl.content->findChildren<QWidget*>()) {
    // Controls that only show a state (the tool palette's buttons) leave their clicks to the
    // window, which hit-tests them itself.
    if (widget->property("passesClicks").toBool())
      widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QVariant property = widget->property("command");
    if (!property.isValid()) {
      // A numbered item of a classic dialog reports its number when clicked.
      const QString name = widget->objectName();
      auto* button = qobject_cast<QAbstractButton*>(widget);
      bool numbered = false;
      const int item = name.startsWith("item_") ? name.mid(5).toInt(&numbered) : 0;
      if (button && numbered) {
        QObject::connect(button, &QAbstractButton::clicked, button, [self, item] {
          if (*self && (*self)->Impl().handler) (*self)->Impl().handler->ItemHit(item);
        });
      }
      continue;
    }
    const auto id = ParseFourChar(property.toString().toStdString());
    if (!id) continue;
    auto send = [self, code = *id] {
      if (*self) SendCommandToWindow(**self, code);
    };
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
      QObject::connect(button, &QAbstractButton::clicked, button, send);
    else if (auto* combo = qobject_cast<QComboBox*>(widget))
      QObject::connect(combo, &QComboBox::activated, combo, send);
    else if (auto* slider = qobject_cast<QAbstractSlider*>(widget))
      // Live: every value the person drags the slider through (the program's own settings of
      // the value send nothing, see SetControlValue).
      QObject::connect(slider, &QAbstractSlider::valueChanged, slider, send);
  }
}

}  // namespace

int TitleBarWidth(const QWidget& frame) {
  return frame.fontMetrics().horizontalAdvance(frame.windowTitle()) + kTitleBarButtonsWidth;
}

int DialogTitleBarWidth(const QWidget& frame) {
  QFont bold = frame.font();
  bold.setBold(true);
  return QFontMetrics(bold).horizontalAdvance(frame.windowTitle()) + kDialogTitleBarButtonsWidth;
}

int PaletteWidth(const QWidget& frame, int width) {
  return frame.windowTitle().isEmpty() ? width : std::max(width, TitleBarWidth(frame));
}

namespace {

// A window that runs modally, or is modal to the window system, and is shown.
bool IsShownModal(TPlatformWindow& window) {
  return window.IsVisible() && (window.IsModal() || window.IsApplicationModal());
}

}  // namespace

void RaiseFloatingWindows() {
  const std::vector<TPlatformWindow*> order = WindowOrder();
  QWidget* panel = QApplication::activeModalWidget();
  if (panel == nullptr &&
      std::none_of(order.begin(), order.end(), [](TPlatformWindow* w) { return IsShownModal(*w); })) {
    for (auto w = order.rbegin(); w != order.rend(); ++w)
      if ((*w)->Layer() == WindowLayer::Floating && (*w)->IsVisible()) FrameWidget(**w)->raise();
    return;
  }
  // A modal window stays above the palettes: while one is up, the modal windows come to the
  // front instead, the front one last, and the toolkit's own modal panel (a file panel one of
  // them opened) above them.
  for (auto w = order.rbegin(); w != order.rend(); ++w)
    if (IsShownModal(**w)) FrameWidget(**w)->raise();
  if (panel != nullptr && WindowOfWidget(panel) == nullptr) panel->raise();
}

void TPlatformWindow::TImpl::Build(const TWindowSpec& spec, QWidget* form) {
  layer = spec.layer;
  self = std::make_shared<TPlatformWindow*>(owner);
  Qt::WindowFlags flags = spec.layer == WindowLayer::Floating ? Qt::Tool : Qt::Window;
  if (!spec.closeBox) flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  frame = new QWidget(nullptr, flags);
  frame->setAttribute(Qt::WA_DeleteOnClose, false);
  if (spec.layer == WindowLayer::Floating) {
    frame->setAttribute(Qt::WA_ShowWithoutActivating);
    // A palette is never the active window, yet its buttons' help must show when the mouse rests.
    frame->setAttribute(Qt::WA_AlwaysShowToolTips);
    // Asked for before the window manager first sees the window.
    AskForPaletteTitleBar(*frame);
  }
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (spec.layer == WindowLayer::Document && spec.showsMenuBar) {
    menuBar = MakeWindowMenuBar(frame);
    if (menuBar) layout->setMenuBar(menuBar);
  }
  if (form) {
    form->setParent(frame, Qt::Widget);
    content = form;
  } else {
    content = new QWidget(frame);
    content->setFocusPolicy(Qt::StrongFocus);
    content->setAttribute(Qt::WA_OpaquePaintEvent);
  }
  content->setMouseTracking(true);
  layout->addWidget(content);
  frame->setWindowTitle(QString::fromStdString(CutToStr255(spec.title)));

  filter = new TWindowEventFilter(owner);
  filter->setParent(frame);
  frame->installEventFilter(filter);
  content->installEventFilter(filter);
  for (QWidget* child : content->findChildren<QWidget*>()) {
    child->installEventFilter(filter);
    // The toolkit drops a move with no button held at a widget that does not track the mouse;
    // tracked, the moves that a control leaves alone go on to the window (read-outs over panes).
    child->setMouseTracking(true);
  }

  port = MakePort(&backBuffer);
  auto weak = self;
  SetPortChangeNotifier(*port, [weak](const QRect& device) {
    // Drawing outside a draw event reaches the screen at the next turn of the event loop.
    if (!*weak) return;
    auto& impl = (*weak)->Impl();
    impl.bufferUsed = true;
    if (!impl.inPaint) impl.content->update(device);
  });
  if (form) {
    // A layout that gives no size of its own opens at the size its controls ask for.
    if (!form->testAttribute(Qt::WA_Resized) && form->layout() != nullptr) form->resize(form->sizeHint());
    frame->resize(form->size().expandedTo(QSize(1, 1)));
    // The controls take their places now, so that their bounds hold before the first show.
    if (frame->layout()) frame->layout()->activate();
    if (form->layout()) form->layout()->activate();
  } else {
    SetBoundsOf(spec.bounds);
  }
  if (!spec.resizable) frame->setFixedSize(frame->sizeHint().expandedTo(frame->size()));
  if (layer == WindowLayer::Floating && frame->width() < PaletteWidth(*frame, frame->width())) {
    const QSize wide(PaletteWidth(*frame, frame->width()), frame->height());
    // Controls the layout placed by hand (a column of tool buttons) move to the middle of the
    // widened palette, together.
    if (form && !form->layout()) {
      const QPoint shift((wide.width() - frame->width()) / 2, 0);
      for (QWidget* control : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        control->move(control->pos() + shift);
    }
    if (!spec.resizable) frame->setFixedSize(wide);
    else frame->resize(wide);
  }
  if (form) WidenForTitle();
  ResizeBackBuffer();
}

void TPlatformWindow::TImpl::WidenForTitle() {
  if (layer != WindowLayer::Document || frame->windowTitle().isEmpty()) return;
  const int width = DialogTitleBarWidth(*frame);
  if (frame->width() >= width) return;
  if (frame->minimumSize() == frame->maximumSize())
    frame->setFixedSize(width, frame->height());
  else
    frame->resize(width, frame->height());
  if (frame->layout()) frame->layout()->activate();
}

void TPlatformWindow::TImpl::SetBoundsOf(const Rect& bounds) {
  placed = true;
  sizeAsked = QSize(bounds.Width(), bounds.Height());
  // The bounds are the content's; the menu bar sits above it inside the frame.
  const int menuHeight = menuBar ? menuBar->sizeHint().height() : 0;
  // A palette is as wide as its title bar needs for the title and the window manager's buttons.
  const int width = std::max(1, layer == WindowLayer::Floating ? PaletteWidth(*frame, bounds.Width()) : bounds.Width());
  // A window the user may not resize still takes the sizes the program gives it.
  if (frame->minimumSize() == frame->maximumSize())
    frame->setFixedSize(width, std::max(1, bounds.Height()) + menuHeight);
  frame->setGeometry(bounds.left, bounds.top - menuHeight, width, std::max(1, bounds.Height()) + menuHeight);
  // A hidden window gets no resize event, so its layout would keep the content at the size it had
  // before: laid out anew, the content (and Bounds) take the size asked for at once.
  if (frame->layout()) {
    frame->layout()->invalidate();
    frame->layout()->activate();
  }
}

void TPlatformWindow::TImpl::ResizeBackBuffer() {
  const QSize size = content->size().expandedTo(QSize(1, 1));
  if (backBuffer.size() == size) return;
  QImage grown(size, QImage::Format_RGB32);
  grown.fill(qRgb(255, 255, 255));
  if (!backBuffer.isNull()) {
    QPainter painter(&grown);
    painter.drawImage(0, 0, backBuffer);
  }
  backBuffer = std::move(grown);
  SetPortImage(*port, &backBuffer);
  needsDraw = true;
}

void TPlatformWindow::TImpl::NoteFrameGeometry() {
  if (frame->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
  const QRect now = frame->geometry();
  if (now == frameNow) return;
  framePrevious = std::exchange(frameNow, now);
}

Rect TPlatformWindow::TImpl::ContentBoundsOfFrame(const QRect& frameGeometry) const {
  // The menu bar and the layout's margins keep their sizes: the content takes what the frame
  // gains or loses.
  const QWidget* shown = scroller != nullptr ? scroller : content;
  const QPoint offset = shown->mapTo(frame, QPoint(0, 0));
  const QSize extra = frame->size() - shown->size();
  return FromQRect(QRect(frameGeometry.topLeft() + offset, frameGeometry.size() - extra));
}

bool TPlatformWindow::TImpl::MaximizeRequested(Qt::WindowStates before) {
  if (zooming || !(frame->windowState() & Qt::WindowMaximized) || (before & Qt::WindowMaximized)) return false;
  if (handler == nullptr || !handler->HasStandardState()) return false;
  // The window manager may have given the window its maximized frame before it told of the new
  // state: the place the person left then is the one before.
  const QScreen* screen = frame->screen();
  const bool framedMaximized = screen != nullptr && frame->frameGeometry().size() == screen->availableGeometry().size();
  const QRect left =
      framedMaximized && frame->geometry() == frameNow && framePrevious.isValid() ? framePrevious : frameNow;
  const Rect user = ContentBoundsOfFrame(left.isValid() ? left : frame->geometry());
  zooming = true;
  auto alive = self;
  frame->setWindowState(frame->windowState() & ~Qt::WindowMaximized);
  const bool standard = zoomedFrom.has_value() && QSize(user.Width(), user.Height()) == zoomedSize;
  if (standard) {
    const Rect back = *std::exchange(zoomedFrom, std::nullopt);
    handler->ZoomToUserState(back);
  } else {
    handler->ZoomToStandardState(user);
    if (!*alive) return true;
    zoomedFrom = user;
    zoomedSize = sizeAsked;
  }
  if (*alive) zooming = false;
  return true;
}

void TPlatformWindow::TImpl::Paint() {
  if (needsDraw) {
    needsDraw = false;
    if (handler) {
      inPaint = true;
      auto alive = self;
      handler->Draw(*port);
      if (!*alive) return;
      inPaint = false;
    }
  }
  if (!nib.empty() && !bufferUsed) return;  // nothing drawn: the layout's own background
  QPainter painter(content);
  painter.drawImage(0, 0, backBuffer);
}

QWidget* TPlatformWindow::TImpl::Control(ControlId id) const {
  if (!content) return nullptr;
  return content->findChild<QWidget*>(QString::fromStdString(ObjectNameOf(id)));
}

namespace {

// True when the control of the content under `at` (content coordinates) has the focus, itself
// or through the part it hands the focus to (a text view's text area hands it to the view).
bool ControlUnderHasFocus(const QWidget& content, QPoint at) {
  const QWidget* control = content.childAt(at);
  return control != nullptr && control->hasFocus();
}

}  // namespace

bool TWindowEventFilter::eventFilter(QObject* watched, QEvent* event) {
  if (!mWindow) return false;
  auto& impl = mWindow->Impl();
  if (event->type() == QEvent::ChildAdded && watched == impl.content) {
    if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) {
      child->installEventFilter(this);
      child->setMouseTracking(true);
    }
    return false;
  }
  if (watched == impl.frame) return FrameEvent(event);
  if (watched == impl.content) return ContentEvent(event);
  return ChildKeyEvent(watched, event);
}

bool TWindowEventFilter::FrameEvent(QEvent* event) {
  auto& impl = mWindow->Impl();
  switch (event->type()) {
    case QEvent::Close: {
      event->ignore();
      if (impl.handler)
        impl.handler->CloseRequested(*mWindow);  // may delete the window
      else
        mWindow->Hide();
      return true;
    }
    case QEvent::Move:
      impl.NoteFrameGeometry();
      if (impl.handler) impl.handler->BoundsChanged(false, true);
      return false;
    case QEvent::WindowStateChange:
      return impl.MaximizeRequested(static_cast<QWindowStateChangeEvent*>(event)->oldState());
    case QEvent::Resize:
      impl.NoteFrameGeometry();
      // A dialog whose fields widened for their values after it showed stays on the screen.
      if (impl.layer == WindowLayer::Document && impl.shownOnce && impl.IsDialog()) impl.KeepOnScreen();
      return false;
    case QEvent::WindowActivate: {
      // The person clicked the window: it comes to the front of its layer, and the palettes stay
      // above it (the window system, which raised it, keeps no layers of ours).
      auto& order = WindowOrder();
      if (impl.layer == WindowLayer::Document && FrontNonFloatingWindow() != mWindow) {
        order.erase(std::find(order.begin(), order.end(), mWindow));
        order.insert(order.begin(), mWindow);
        UpdateActivation();
      }
      if (impl.layer == WindowLayer::Document) RaiseFloatingWindows();
      // A drawn window activated by its title bar takes the keys at once (the arrow keys of a
      // canvas), not only after a click in it: its drawing gets the focus where nothing of the
      // window had it.
      if (impl.nib.empty() && impl.content != nullptr && impl.content->focusPolicy() != Qt::NoFocus) {
        QWidget* focus = impl.frame->focusWidget();
        if (focus == nullptr || focus == impl.frame) impl.content->setFocus(Qt::ActiveWindowFocusReason);
      }
      return false;
    }
    default:
      return false;
  }
}

bool TWindowEventFilter::ContentEvent(QEvent* event) {
  auto& impl = mWindow->Impl();
  TWindowHandler* handler = impl.handler;
  switch (event->type()) {
    case QEvent::Paint:
      if (impl.nib.empty()) {
        impl.Paint();
        return true;
      }
      // The layout's own widgets paint themselves over the buffer.
      if (impl.bufferUsed || impl.needsDraw) impl.Paint();
      return false;
    case QEvent::Resize:
      impl.ResizeBackBuffer();
      if (handler) handler->BoundsChanged(true, false);
      return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      ObserveInputEvent(impl.content, event);
      // Many window managers raise a window clicked in: the palettes go above it again.
      if (impl.layer == WindowLayer::Document) RaiseFloatingWindows();
      if (!handler) return false;
      const auto* mouse = static_cast<QMouseEvent*>(event);
      TMouseEvent down;
      down.where = {static_cast<int>(mouse->position().x()), static_cast<int>(mouse->position().y())};
      down.globalWhere = GlobalMousePosition(impl.content, *mouse);
      down.button = mouse->button() == Qt::LeftButton    ? MouseButton::Primary
                    : mouse->button() == Qt::RightButton ? MouseButton::Secondary
                                                         : MouseButton::Other;
      down.modifiers = ModifiersFromQt(mouse->modifiers());
      down.ticks = TickCount();
      down.clickCount = ClickCountFor(mWindow, down.globalWhere, down.ticks);
      // A click in the layout's background gives the window the keys. A press that rose from a
      // control which took the focus on it (the middle button's paste in a text view, which the
      // view leaves to its release) leaves the focus there, or the keys typed next are lost.
      if (!impl.nib.empty() && !ControlUnderHasFocus(*impl.content, mouse->position().toPoint()))
        impl.content->setFocus(Qt::MouseFocusReason);
      handler->MouseDown(down);
      return true;
    }
    case QEvent::MouseMove: {
      ObserveInputEvent(impl.content, event);
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (handler)
        handler->MouseMoved({static_cast<int>(mouse->position().x()), static_cast<int>(mouse->position().y())});
      return true;
    }
    case QEvent::Wheel: {
      // A window shown scrolled scrolls with the wheel, as a person expects of it.
      if (impl.scroller != nullptr) {
        QCoreApplication::sendEvent(impl.scroller->viewport(), event);
        return true;
      }
      const auto* wheel = static_cast<QWheelEvent*>(event);
      const int delta = wheel->angleDelta().y() / 120;
      if (handler && delta != 0)
        handler->Wheel({static_cast<int>(wheel->position().x()), static_cast<int>(wheel->position().y())},
                       delta);
      return true;
    }
    case QEvent::KeyPress:
      // A key a control declined rises to here while it is forwarded to that control; the
      // forwarding tells the handler once, with the control's number.
      if (mForwarding) return true;
      ObserveInputEvent(impl.content, event);
      if (handler) handler->KeyDown(KeyEventFromQt(*static_cast<QKeyEvent*>(event)), 0);
      return true;
    case QEvent::ToolTip: {
      // Controls that pass their clicks to the window (the tool palette's buttons) take no
      // mouse events, so the toolkit never asks them for their help text: the window shows it.
      const auto* help = static_cast<QHelpEvent*>(event);
      for (QWidget* child : impl.content->findChildren<QWidget*>()) {
        if (!child->isVisible() || child->toolTip().isEmpty() ||
            !child->testAttribute(Qt::WA_TransparentForMouseEvents))
          continue;
        if (child->rect().contains(child->mapFrom(impl.content, help->pos()))) {
          QToolTip::showText(help->globalPos(), child->toolTip(), child);
          return true;
        }
      }
      const Point at{help->pos().x(), help->pos().y()};
      for (const auto& [area, text] : impl.helpAreas)
        if (area.Contains(at)) {
          QToolTip::showText(help->globalPos(), QString::fromStdString(text), impl.content, ToQRect(area));
          return true;
        }
      return false;
    }
    default:
      return false;
  }
}

bool TWindowEventFilter::ChildKeyEvent(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || mForwarding) return false;
  // The control takes the key first, then the window's handler hears of it.
  auto* key = static_cast<QKeyEvent*>(event);
  TPlatformWindow* window = mWindow;
  auto alive = window->Impl().self;
  mForwarding = true;
  QCoreApplication::sendEvent(watched, event);
  mForwarding = false;
  if (!*alive) return true;
  auto& impl = window->Impl();
  const TKeyEvent typed = KeyEventFromQt(*key);
  if (typed.charCode == 13 || typed.charCode == 3) {
    for (auto* button : impl.content->findChildren<QPushButton*>())
      if (button->isDefault() && button->isEnabled() && button->isVisible()) {
        button->click();
        return true;
      }
  } else if (typed.charCode == 27 && impl.modal) {
    if (impl.cancelButton && impl.cancelButton->isEnabled()) {
      impl.cancelButton->click();
      return true;
    }
    for (auto* button : impl.content->findChildren<QAbstractButton*>()) {
      const QString command = button->property("command").toString();
      if ((command == "not!" || command == "clos") && button->isEnabled()) {
        button->click();
        return true;
      }
    }
  }
  if (impl.handler) impl.handler->KeyDown(typed, QrvsNumberOf(watched));
  return true;
}

// ---------------------------------------------------------------------------------------------

namespace {

void UpdateActivation() {
  TPlatformWindow* front = FrontNonFloatingWindow();
  if (front == gActiveWindow) return;
  TPlatformWindow* previous = gActiveWindow;
  gActiveWindow = front;
  if (previous) {
    previous->Impl().active = false;
    if (previous->Impl().handler) previous->Impl().handler->Activated(false);
  }
  if (front && gActiveWindow == front) {
    front->Impl().active = true;
    if (front->Impl().handler) front->Impl().handler->Activated(true);
  }
}

void BringToFront(TPlatformWindow* window) {
  auto& order = WindowOrder();
  order.erase(std::find(order.begin(), order.end(), window));
  order.insert(order.begin(), window);
}

}  // namespace

TPlatformWindow::TPlatformWindow() : mImpl(std::make_unique<TImpl>()) {
  mImpl->owner = this;
  WindowOrder().push_back(this);
}

TPlatformWindow::TPlatformWindow(const TWindowSpec& spec, TWindowHandler* handler) : TPlatformWindow() {
  mImpl->handler = handler;
  mImpl->Build(spec, nullptr);
}

std::unique_ptr<TPlatformWindow> TPlatformWindow::FromNib(const std::string& nib, const std::string& window,
                                                          WindowLayer layer, TWindowHandler* handler) {
  const auto path = ResourceDirectory() / "nib" / nib / (window + ".ui");
  QFile file(ToQtPath(path));
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  TLayoutLoader loader;
  QWidget* form = loader.load(&file, nullptr);
  if (!form) return nullptr;
  std::unique_ptr<TPlatformWindow> result(new TPlatformWindow());
  auto& impl = *result->mImpl;
  impl.handler = handler;
  impl.nib = nib;
  impl.layoutName = window;
  TWindowSpec spec;
  spec.layer = layer;
  spec.title = form->windowTitle().toStdString();
  spec.showsMenuBar = false;
  impl.Build(spec, form);
  ConnectCommands(impl);
  return result;
}

TPlatformWindow::~TPlatformWindow() {
  *mImpl->self = nullptr;
  auto& order = WindowOrder();
  order.erase(std::find(order.begin(), order.end(), this));
  if (gActiveWindow == this) gActiveWindow = nullptr;
  if (mImpl->filter) mImpl->filter->Detach();
  if (mImpl->frame) {
    mImpl->frame->hide();
    // The toolkit may be delivering an event to this window right now.
    mImpl->frame->deleteLater();
  }
  UpdateActivation();
}

void TPlatformWindow::SetReference(void* owner) { mImpl->reference = owner; }
void* TPlatformWindow::Reference() const { return mImpl->reference; }
void TPlatformWindow::SetHandler(TWindowHandler* handler) { mImpl->handler = handler; }
TWindowHandler* TPlatformWindow::Handler() const { return mImpl->handler; }
WindowLayer TPlatformWindow::Layer() const { return mImpl->layer; }
const std::string& TPlatformWindow::LayoutName() const { return mImpl->layoutName; }

void TPlatformWindow::SetTitle(const std::string& title) {
  QWidget* frame = mImpl->frame;
  frame->setWindowTitle(QString::fromStdString(CutToStr255(title)));
  // A layout window and a palette stay as wide as their new titles need.
  if (mImpl->layer == WindowLayer::Document && !mImpl->nib.empty()) mImpl->WidenForTitle();
  if (mImpl->layer != WindowLayer::Floating) return;
  const int width = PaletteWidth(*frame, frame->width());
  if (width == frame->width()) return;
  if (frame->minimumSize() == frame->maximumSize())
    frame->setFixedSize(width, frame->height());
  else
    frame->resize(width, frame->height());
}
std::string TPlatformWindow::Title() const { return mImpl->frame->windowTitle().toStdString(); }

Rect TPlatformWindow::Bounds() const {
  // The content, or the scroll area (its view and scroll bars) that holds it.
  const QWidget* shown = mImpl->scroller != nullptr ? mImpl->scroller : mImpl->content;
  const QPoint topLeft = shown->mapTo(mImpl->frame, QPoint(0, 0)) + mImpl->frame->geometry().topLeft();
  return FromQRect(QRect(topLeft, shown->size()));
}

Rect TPlatformWindow::VisibleContent() const {
  const QWidget* content = mImpl->content;
  QRect shown = content->rect();
  if (const QScrollArea* scroller = mImpl->scroller)
    shown &= QRect(content->mapFrom(scroller->viewport(), QPoint(0, 0)), scroller->viewport()->size());
  return FromQRect(shown);
}

void TPlatformWindow::SetBounds(const Rect& bounds) { mImpl->SetBoundsOf(bounds); }

void TPlatformWindow::MoveTo(std::int32_t left, std::int32_t top) {
  const Rect b = Bounds();
  SetBounds(MakeRect(left, top, left + b.Width(), top + b.Height()));
}

void TPlatformWindow::SetContentSize(std::int32_t width, std::int32_t height) {
  const Rect b = Bounds();
  SetBounds(MakeRect(b.left, b.top, b.left + width, b.top + height));
}

Rect TPlatformWindow::StructureBounds() const {
  return FromQRect(mImpl->frame->geometry().marginsAdded(FrameMargins(*mImpl->frame)));
}

void TPlatformWindow::Show() {
  if (!mImpl->shownOnce) {
    // A layout window of the document layer is a window of its own (a report, an analysis, an
    // editor) and shows the menu bar as every document window does; a dialog (MakeModal,
    // KeepInFront, a modal run) goes without.
    if (!mImpl->nib.empty() && !mImpl->IsDialog()) mImpl->AddMenuBar();
    mImpl->PlaceForFirstShow();
  }
  mImpl->shownOnce = true;
  if (mImpl->wantsModal && !mImpl->frame->isVisible()) {
    mImpl->frame->setWindowModality(Qt::ApplicationModal);
    mImpl->wantsModal = false;
  }
  mImpl->frame->show();
  Select();
}

void TPlatformWindow::Hide() {
  mImpl->frame->hide();
  if (!mImpl->modal) mImpl->EndModalForRun();
  UpdateActivation();
}

void TPlatformWindow::Select() {
  BringToFront(this);
  if (mImpl->frame->isVisible()) {
    mImpl->frame->raise();
    if (mImpl->layer == WindowLayer::Document) {
      mImpl->frame->activateWindow();
      // The palettes float above every document window of the program, also above one that
      // opens or comes to the front after them (the window system keeps no layers of ours).
      RaiseFloatingWindows();
    }
  }
  UpdateActivation();
}

void TPlatformWindow::SetShownPart(std::function<Rect()> local) { mImpl->shownPart = std::move(local); }

void TPlatformWindow::SetHelpAreas(std::vector<std::pair<Rect, std::string>> areas) {
  mImpl->helpAreas = std::move(areas);
}

bool TPlatformWindow::IsVisible() const { return mImpl->frame && mImpl->frame->isVisible(); }
bool TPlatformWindow::IsExposed() const {
  return IsVisible() && mImpl->frame->windowHandle() != nullptr && mImpl->frame->windowHandle()->isExposed();
}
bool TPlatformWindow::WaitUntilExposed(int milliseconds) {
  if (!IsVisible()) return false;
  if (IsHeadlessPlatform()) return true;
  QElapsedTimer waited;
  waited.start();
  while (!IsExposed() && waited.elapsed() < milliseconds)
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
  return IsExposed();
}
bool TPlatformWindow::IsFramed() const {
  return IsVisible() && !FrameMargins(*mImpl->frame).isNull();
}
bool TPlatformWindow::IsActive() const { return mImpl->active; }

Point TPlatformWindow::GlobalToLocal(Point global) const {
  const Point origin = LocalToGlobal({0, 0});
  return {global.h - origin.h, global.v - origin.v};
}
Point TPlatformWindow::LocalToGlobal(Point local) const {
  const QPoint origin = mImpl->content->mapTo(mImpl->frame, QPoint(0, 0)) + mImpl->frame->geometry().topLeft();
  return {local.h + origin.x(), local.v + origin.y()};
}

TPort& TPlatformWindow::Port() { return *mImpl->port; }

namespace {

// The program's own cursors, 16 × 16, drawn in black with a white outline so they show on any
// image. The hot spot is the ring's centre or the glass's centre.
QCursor ProgramCursor(CursorShape shape) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (const QColor& colour : {QColor(Qt::white), QColor(Qt::black)}) {
    painter.setPen(QPen(colour, colour == QColor(Qt::white) ? 3 : 1));
    painter.setBrush(Qt::NoBrush);
    if (shape == CursorShape::MarkSpot) {
      painter.drawEllipse(QRect(3, 3, 10, 10));
      painter.drawLine(8, 0, 8, 5);
      painter.drawLine(8, 11, 8, 15);
      painter.drawLine(0, 8, 5, 8);
      painter.drawLine(11, 8, 15, 8);
    } else {
      painter.drawEllipse(QRect(1, 1, 9, 9));
      painter.drawLine(9, 9, 14, 14);
      painter.drawLine(3, 6, 8, 6);
      if (shape == CursorShape::ZoomIn) painter.drawLine(6, 3, 6, 8);
    }
  }
  painter.end();
  return shape == CursorShape::MarkSpot ? QCursor(pixmap, 8, 8) : QCursor(pixmap, 6, 6);
}

}  // namespace

void TPlatformWindow::SetCursor(CursorShape shape) {
  static constexpr Qt::CursorShape kShapes[] = {
      Qt::ArrowCursor,    Qt::CrossCursor,       Qt::IBeamCursor,      Qt::WaitCursor,
      Qt::PointingHandCursor, Qt::OpenHandCursor, Qt::ClosedHandCursor, Qt::SizeAllCursor,
      Qt::ArrowCursor,    Qt::ArrowCursor,       Qt::ArrowCursor,      Qt::SizeFDiagCursor,
      Qt::SizeBDiagCursor};
  if (shape == CursorShape::Drawn) return;  // only SetCursor(TCursorBits) shows a drawn cursor
  mImpl->cursor = shape;
  mImpl->drawnCursor.reset();
  if (shape == CursorShape::MarkSpot || shape == CursorShape::ZoomIn || shape == CursorShape::ZoomOut)
    mImpl->content->setCursor(ProgramCursor(shape));
  else
    mImpl->content->setCursor(kShapes[static_cast<int>(shape)]);
}

void TPlatformWindow::SetCursor(const TCursorBits& cursor) {
  mImpl->cursor = CursorShape::Drawn;
  mImpl->drawnCursor = cursor;
  QImage picture(16, 16, QImage::Format_ARGB32);
  picture.fill(Qt::transparent);
  for (int v = 0; v < 16; ++v)
    for (int h = 0; h < 16; ++h) {
      const std::uint16_t bit = static_cast<std::uint16_t>(0x8000u >> h);
      if (cursor.image[v] & bit)
        picture.setPixel(h, v, qRgba(0, 0, 0, 255));
      else if (cursor.mask[v] & bit)
        picture.setPixel(h, v, qRgba(255, 255, 255, 255));
    }
  mImpl->content->setCursor(QCursor(QPixmap::fromImage(picture), std::clamp(cursor.hotSpot.h, 0, 15),
                                    std::clamp(cursor.hotSpot.v, 0, 15)));
}

CursorShape TPlatformWindow::Cursor() const { return mImpl->cursor; }

const TCursorBits* TPlatformWindow::DrawnCursor() const {
  return mImpl->drawnCursor ? &*mImpl->drawnCursor : nullptr;
}

TCursorBits CursorFromPicture(const TPort& picture, Point hotSpot) {
  TCursorBits bits;
  bits.hotSpot = hotSpot;
  const Rect area = picture.Bounds();
  for (int v = 0; v < 16; ++v)
    for (int h = 0; h < 16; ++h) {
      const Point p{area.left + h, area.top + v};
      if (p.h >= area.right || p.v >= area.bottom || picture.GetPixel(p) == kWhite) continue;
      bits.image[v] |= static_cast<std::uint16_t>(0x8000u >> h);
    }
  for (int v = 0; v < 16; ++v) {
    std::uint32_t rim = 0;
    for (int dv = -1; dv <= 1; ++dv) {
      if (v + dv < 0 || v + dv > 15) continue;
      const std::uint32_t row = bits.image[v + dv];
      rim |= row | (row << 1) | (row >> 1);
    }
    bits.mask[v] = static_cast<std::uint16_t>(rim & 0xFFFFu);
  }
  return bits;
}

void TPlatformWindow::ClearFocusedFieldSelection() {
  if (!mImpl->content) return;
  QWidget* focus = mImpl->frame ? mImpl->frame->focusWidget() : nullptr;
  auto* field = qobject_cast<QLineEdit*>(focus);
  if (field == nullptr || !mImpl->content->isAncestorOf(field) || !field->hasSelectedText()) return;
  field->del();
}

void TPlatformWindow::ReportFieldEdits(bool reports) {
  if (mImpl->reportsFieldEdits == reports) return;
  mImpl->reportsFieldEdits = reports;
  if (!reports || !mImpl->content) return;
  auto self = mImpl->self;
  for (QLineEdit* field : mImpl->content->findChildren<QLineEdit*>()) {
    const QString name = field->objectName();
    bool numbered = false;
    const int item = name.startsWith("item_") ? name.mid(5).toInt(&numbered) : 0;
    if (!numbered) continue;
    // textEdited: the person's changes only, never the program's own SetControlText.
    QObject::connect(field, &QLineEdit::textEdited, field, [self, item] {
      if (*self && (*self)->Impl().reportsFieldEdits && (*self)->Impl().handler)
        (*self)->Impl().handler->ItemHit(item);
    });
  }
}

void TPlatformWindow::InvalidateAll() {
  mImpl->needsDraw = true;
  mImpl->content->update();
}
void TPlatformWindow::InvalidateRect(const Rect& local) {
  mImpl->needsDraw = true;
  mImpl->content->update(ToQRect(local));
}
void TPlatformWindow::UpdateNow() {
  if (!IsVisible()) {
    // Nothing is on screen, but the buffer must hold the content for copies and tests.
    if (mImpl->needsDraw && mImpl->handler) {
      mImpl->needsDraw = false;
      mImpl->inPaint = true;
      mImpl->handler->Draw(*mImpl->port);
      mImpl->inPaint = false;
    }
    return;
  }
  mImpl->content->repaint();
}

// ------------------------------------------------------------------------------- controls

bool TPlatformWindow::HasControl(ControlId id) const { return mImpl->Control(id) != nullptr; }

Rect TPlatformWindow::ControlBounds(ControlId id) const {
  QWidget* w = mImpl->Control(id);
  if (!w) return {};
  const QPoint topLeft = w->mapTo(mImpl->content, QPoint(0, 0));
  return MakeRect(topLeft.x(), topLeft.y(), topLeft.x() + w->width(), topLeft.y() + w->height());
}

int TPlatformWindow::GetControlValue(ControlId id) const {
  QWidget* w = mImpl->Control(id);
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->isChecked() ? 1 : 0;
  if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentIndex() + 1;
  if (auto* slider = qobject_cast<QAbstractSlider*>(w)) return slider->value();
  if (auto* spin = qobject_cast<QSpinBox*>(w)) return spin->value();
  if (auto* progress = qobject_cast<QProgressBar*>(w)) return progress->value();
  if (auto* group = qobject_cast<QGroupBox*>(w)) return group->isChecked() ? 1 : 0;
  return 0;
}

void TPlatformWindow::SetControlValue(ControlId id, int value) {
  QWidget* w = mImpl->Control(id);
  if (auto* button = qobject_cast<QAbstractButton*>(w)) button->setChecked(value != 0);
  else if (auto* combo = qobject_cast<QComboBox*>(w)) combo->setCurrentIndex(value - 1);
  else if (auto* slider = qobject_cast<QAbstractSlider*>(w)) {
    const QSignalBlocker quiet(slider);
    slider->setValue(value);
    slider->update();
  } else if (auto* spin = qobject_cast<QSpinBox*>(w)) spin->setValue(value);
  else if (auto* progress = qobject_cast<QProgressBar*>(w)) progress->setValue(value);
  else if (auto* group = qobject_cast<QGroupBox*>(w)) group->setChecked(value != 0);
}

void TPlatformWindow::SetControlMinimum(ControlId id, int minimum) {
  QWidget* w = mImpl->Control(id);
  if (auto* slider = qobject_cast<QAbstractSlider*>(w)) slider->setMinimum(minimum);
  else if (auto* spin = qobject_cast<QSpinBox*>(w)) spin->setMinimum(minimum);
  else if (auto* progress = qobject_cast<QProgressBar*>(w)) progress->setMinimum(minimum);
}

void TPlatformWindow::SetControlMaximum(ControlId id, int maximum) {
  QWidget* w = mImpl->Control(id);
  if (auto* slider = qobject_cast<QAbstractSlider*>(w)) slider->setMaximum(maximum);
  else if (auto* spin = qobject_cast<QSpinBox*>(w)) spin->setMaximum(maximum);
  else if (auto* progress = qobject_cast<QProgressBar*>(w)) progress->setMaximum(maximum);
}

std::string TPlatformWindow::GetControlTitle(ControlId id) const {
  QWidget* w = mImpl->Control(id);
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text().toStdString();
  if (auto* group = qobject_cast<QGroupBox*>(w)) return group->title().toStdString();
  if (auto* label = qobject_cast<QLabel*>(w)) return label->text().toStdString();
  return {};
}

void TPlatformWindow::SetControlTitle(ControlId id, const std::string& title) {
  QWidget* w = mImpl->Control(id);
  const QString text = QString::fromStdString(CutToStr255(title));
  if (auto* button = qobject_cast<QAbstractButton*>(w)) button->setText(text);
  else if (auto* group = qobject_cast<QGroupBox*>(w)) group->setTitle(text);
  else if (auto* label = qobject_cast<QLabel*>(w)) label->setText(text);
}

std::string TPlatformWindow::GetControlText(ControlId id) const {
  QWidget* w = mImpl->Control(id);
  QString text;
  if (auto* edit = qobject_cast<QLineEdit*>(w)) text = edit->text();
  else if (auto* label = qobject_cast<QLabel*>(w)) text = label->text();
  else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) text = plain->toPlainText();
  else if (auto* rich = qobject_cast<QTextEdit*>(w)) text = rich->toPlainText();
  else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) text = spin->text();
  else if (auto* combo = qobject_cast<QComboBox*>(w)) text = combo->currentText();
  else return GetControlTitle(id);
  return CutToStr255(text.toStdString());
}

namespace {

// The width an edit field needs to show the text whole: the text, the field's frame and the
// margins the toolkit keeps on both sides of it.
int FieldWidthFor(const QLineEdit& edit, const QString& text) {
  const QMargins margins = edit.textMargins();
  const int frame = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &edit) : 0;
  return edit.fontMetrics().horizontalAdvance(text) + margins.left() + margins.right() + 2 * frame + 6;
}

}  // namespace

bool TPlatformWindow::ControlTextFits(ControlId id) const {
  QWidget* w = mImpl->Control(id);
  if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->width() >= FieldWidthFor(*edit, edit->text());
  if (auto* label = qobject_cast<QLabel*>(w)) {
    // A wrapping text needs the height of its lines at the label's width.
    if (label->wordWrap()) return label->text().isEmpty() || label->heightForWidth(label->width()) <= label->height();
    if (label->text().contains('\n')) return true;
    return label->contentsRect().width() >= label->fontMetrics().horizontalAdvance(label->text());
  }
  return true;
}

namespace {

// A wrapping text (a message) may need more lines than the layout gave its label: the window
// grows by the height missing, so that none is cut.
void SetLabelText(QWidget* frame, QLabel& label, const QString& text) {
  label.setText(text);
  if (!label.wordWrap() || frame == nullptr || frame->layout() == nullptr) return;
  // The layouts place the label now, also in a window not shown yet.
  const auto settle = [&] {
    frame->layout()->invalidate();
    frame->layout()->activate();
    std::vector<QLayout*> inner;
    for (QWidget* w = label.parentWidget(); w != nullptr && w != frame; w = w->parentWidget())
      if (w->layout() != nullptr) inner.insert(inner.begin(), w->layout());
    for (QLayout* layout : inner) {
      layout->invalidate();
      layout->activate();
    }
  };
  settle();
  const int missing = label.heightForWidth(label.width()) - label.height();
  if (missing <= 0) return;
  const QSize size(frame->width(), frame->height() + missing);
  if (frame->minimumSize() == frame->maximumSize())
    frame->setFixedSize(size);
  else
    frame->resize(size);
  settle();
}

}  // namespace

void TPlatformWindow::SetControlText(ControlId id, const std::string& value) {
  QWidget* w = mImpl->Control(id);
  // A value that rounds to zero shows as zero, not "-0.00".
  const QString text = QString::fromStdString(CutToStr255(WithoutNegativeZero(value)));
  if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    edit->setText(text);
    const int needed = FieldWidthFor(*edit, text);
    if (edit->minimumWidth() < needed) edit->setMinimumWidth(needed);
    if (edit->maximumWidth() < needed) edit->setMaximumWidth(needed);
  } else if (auto* label = qobject_cast<QLabel*>(w))
    SetLabelText(mImpl->frame, *label, text);
  else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) plain->setPlainText(text);
  else if (auto* rich = qobject_cast<QTextEdit*>(w)) rich->setPlainText(text);
  else if (auto* spin = qobject_cast<QDoubleSpinBox*>(w)) spin->setValue(text.toDouble());
  else if (auto* ispin = qobject_cast<QSpinBox*>(w)) ispin->setValue(text.toInt());
  else SetControlTitle(id, value);
}

void TPlatformWindow::CopyTypedText(ControlId id, const std::string& text) {
  if (auto* edit = qobject_cast<QLineEdit*>(mImpl->Control(id)))
    edit->setText(QString::fromStdString(CutToStr255(text)));
  else
    SetControlText(id, text);
}

void TPlatformWindow::SelectControlText(ControlId id) {
  if (auto* edit = qobject_cast<QLineEdit*>(mImpl->Control(id))) edit->selectAll();
  else if (auto* plain = qobject_cast<QPlainTextEdit*>(mImpl->Control(id))) plain->selectAll();
}

void TPlatformWindow::EnableControl(ControlId id, bool enabled) {
  if (QWidget* w = mImpl->Control(id)) w->setEnabled(enabled);
}
bool TPlatformWindow::IsControlEnabled(ControlId id) const {
  QWidget* w = mImpl->Control(id);
  return w && w->isEnabled();
}
void TPlatformWindow::ShowControl(ControlId id, bool shown) {
  if (QWidget* w = mImpl->Control(id)) w->setVisible(shown);
}
bool TPlatformWindow::IsControlShown(ControlId id) const {
  QWidget* w = mImpl->Control(id);
  return w && !w->isHidden();
}
void TPlatformWindow::FocusControl(ControlId id) {
  if (QWidget* w = mImpl->Control(id)) w->setFocus(Qt::OtherFocusReason);
}
int TPlatformWindow::FocusedControl() const {
  QWidget* focus = QApplication::focusWidget();
  if (!focus || !mImpl->content->isAncestorOf(focus)) focus = mImpl->content->focusWidget();
  return focus ? QrvsNumberOf(focus) : 0;
}

void TPlatformWindow::SetPopupItems(ControlId id, const std::vector<std::string>& items) {
  auto* combo = qobject_cast<QComboBox*>(mImpl->Control(id));
  if (!combo) return;
  combo->clear();
  for (const auto& item : items) combo->addItem(QString::fromStdString(CutToStr255(item)));
  if (!items.empty()) combo->setCurrentIndex(0);
}

void TPlatformWindow::EnablePopupItem(ControlId id, int item, bool enabled) {
  auto* combo = qobject_cast<QComboBox*>(mImpl->Control(id));
  auto* model = combo ? qobject_cast<QStandardItemModel*>(combo->model()) : nullptr;
  if (!model || item < 1 || item > model->rowCount()) return;
  if (QStandardItem* entry = model->item(item - 1)) entry->setEnabled(enabled);
}

bool TPlatformWindow::IsPopupItemEnabled(ControlId id, int item) const {
  auto* combo = qobject_cast<QComboBox*>(mImpl->Control(id));
  auto* model = combo ? qobject_cast<QStandardItemModel*>(combo->model()) : nullptr;
  if (!model || item < 1 || item > model->rowCount()) return false;
  const QStandardItem* entry = model->item(item - 1);
  return entry != nullptr && entry->isEnabled();
}

void TPlatformWindow::SetDefaultButton(ControlId id) {
  auto* chosen = qobject_cast<QPushButton*>(mImpl->Control(id));
  if (!chosen) return;
  for (auto* button : mImpl->content->findChildren<QPushButton*>()) button->setDefault(button == chosen);
}

void TPlatformWindow::SetCancelButton(ControlId id) {
  mImpl->cancelButton = qobject_cast<QAbstractButton*>(mImpl->Control(id));
}

bool TPlatformWindow::SetControlImage(ControlId id, const std::string& imageFile) {
  auto* label = qobject_cast<QLabel*>(mImpl->Control(id));
  if (!label) return false;
  QPixmap picture;
  if (!picture.load(ToQtPath(imageFile))) return false;
  label->setPixmap(picture);
  return true;
}

void TPlatformWindow::ClickControl(ControlId id) {
  if (auto* button = qobject_cast<QAbstractButton*>(mImpl->Control(id)))
    if (button->isEnabled()) button->click();
}

// ------------------------------------------------------------------------------- modal runs

namespace {

// Holds back the person's clicks, keys and wheel turns from every window but one (and the
// pop-ups it opens) while that window runs modally without being modal to the window system.
// Input made by code (tests, the program itself) is not spontaneous and passes.
class TModalInputBlock : public QObject {
public:
  explicit TModalInputBlock(QWidget* modal) : mModal(modal) { qApp->installEventFilter(this); }
  ~TModalInputBlock() override { qApp->removeEventFilter(this); }
  TModalInputBlock(const TModalInputBlock&) = delete;
  TModalInputBlock& operator=(const TModalInputBlock&) = delete;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!event->spontaneous() || !watched->isWidgetType()) return false;
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Wheel:
      case QEvent::Close:
        break;
      default:
        return false;
    }
    const auto* widget = static_cast<const QWidget*>(watched);
    if (mModal.isNull()) return false;
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
      if (w == mModal) return false;
      if (w->isWindow() && (w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip)) return false;
    }
    if (event->type() == QEvent::Close) event->ignore();
    return true;
  }

private:
  QPointer<QWidget> mModal;
};

}  // namespace

void TPlatformWindow::MakeModal() {
  if (mImpl->frame->isVisible())
    mImpl->wantsModal = true;
  else
    mImpl->frame->setWindowModality(Qt::ApplicationModal);
}

void TPlatformWindow::KeepInFront() {
  QWidget* frame = mImpl->frame;
  if (frame->windowFlags() & Qt::WindowStaysOnTopHint) return;
  // The toolkit hides a window whose flags change; one that was shown is shown again.
  const bool shown = frame->isVisible();
  frame->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  if (mImpl->layer == WindowLayer::Floating) AskForPaletteTitleBar(*frame);
  if (shown) frame->show();
}

void TPlatformWindow::TImpl::ResizeFrame(int width, int height) {
  if (frame->minimumSize() == frame->maximumSize())
    frame->setFixedSize(width, height);
  else
    frame->resize(width, height);
  frame->layout()->activate();
}

void TPlatformWindow::TImpl::AddMenuBar() {
  if (menuBar || layer != WindowLayer::Document || !frame->layout()) return;
  menuBar = MakeWindowMenuBar(frame);
  if (!menuBar) return;
  // The content keeps its height; the frame grows by the menu bar above it, and widens to show
  // every menu's title. Content the program placed keeps its place, and widens as far as the
  // menu bar needs.
  std::optional<Rect> bounds = placed ? std::optional(owner->Bounds()) : std::nullopt;
  const QSize shown = content->size();
  frame->layout()->setMenuBar(menuBar);
  ResizeFrame(std::max(shown.width(), MenuBarWidth()), shown.height() + menuBar->sizeHint().height());
  if (!bounds) return;
  bounds->right = std::max(bounds->right, bounds->left + MenuBarWidth());
  SetBoundsOf(*bounds);
}

bool TPlatformWindow::ShowsMenuBar() const { return mImpl->menuBar != nullptr; }

bool TPlatformWindow::IsApplicationModal() const {
  return mImpl->frame->isVisible() && mImpl->frame->windowModality() == Qt::ApplicationModal;
}

void TPlatformWindow::RunModalLoop(const std::function<bool()>& done) {
  auto alive = mImpl->self;
  const bool wasModal = mImpl->modal;
  mImpl->modal = true;
  // A window not yet shown becomes modal to the window system as it maps; one that is shown
  // already keeps its modality, and its run holds back the input to the others itself.
  if (!mImpl->frame->isVisible() && mImpl->frame->windowModality() != Qt::ApplicationModal) {
    mImpl->frame->setWindowModality(Qt::ApplicationModal);
    mImpl->modalForRun = true;
  }
  Show();
  std::optional<TModalInputBlock> block;
  if (mImpl->frame->windowModality() != Qt::ApplicationModal) block.emplace(mImpl->frame.data());
  constexpr int kMaxAnswers = 100;  // a responder that never ends the dialog must not hang tests
  int answers = 0;
  QTimer idle;
  idle.setInterval(1000 / static_cast<int>(kTicksPerSecond) * 3);
  QObject::connect(&idle, &QTimer::timeout, [alive] {
    if (*alive && (*alive)->Impl().handler) (*alive)->Impl().handler->Idle();
  });
  idle.start();
  QCoreApplication::processEvents();
  while (*alive && !done()) {
    if (HasModalResponder()) {
      TModalQuestion question;
      question.kind = QuestionKind::Dialog;
      question.window = this;
      question.nib = mImpl->nib;
      question.layout = mImpl->layoutName;
      const TModalAnswer answer = AskModalResponder(question);
      if (!*alive) break;
      if (answer.command != 0) SendCommandToWindow(*this, answer.command);
      QCoreApplication::processEvents();
      if (++answers >= kMaxAnswers) {
        std::fprintf(stderr, "modal window \"%s\": the responder never ended it\n", Title().c_str());
        if (*alive && mImpl->standardModal && !mImpl->modalResult) mImpl->modalResult = 0;
        break;
      }
    } else if (IsHeadlessPlatform()) {
      // Nobody can answer on a display-less run: the dialog counts as cancelled.
      std::fprintf(stderr, "modal window \"%s\" with nobody to answer it\n", Title().c_str());
      if (mImpl->standardModal && !mImpl->modalResult) mImpl->modalResult = 0;
      break;
    } else {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
  }
  if (!*alive) return;
  mImpl->modal = wasModal;
  if (!mImpl->frame->isVisible()) mImpl->EndModalForRun();
}

int TPlatformWindow::RunModal() {
  mImpl->standardModal = true;
  mImpl->modalResult.reset();
  auto alive = mImpl->self;
  RunModalLoop([this] { return mImpl->modalResult.has_value(); });
  if (!*alive) return 0;
  mImpl->standardModal = false;
  return mImpl->modalResult.value_or(0);
}

void TPlatformWindow::EndModal(int result) { mImpl->modalResult = result; }
bool TPlatformWindow::IsModal() const { return mImpl->modal; }

// ------------------------------------------------------------------------------- queries

TPlatformWindow* FrontWindow() {
  for (TPlatformWindow* w : WindowOrder())
    if (w->IsVisible() && w->Layer() == WindowLayer::Floating) return w;
  return FrontNonFloatingWindow();
}

TPlatformWindow* FrontNonFloatingWindow() {
  for (TPlatformWindow* w : WindowOrder())
    if (w->IsVisible() && w->Layer() == WindowLayer::Document) return w;
  return nullptr;
}

TPlatformWindow* FocusWindow() { return FrontNonFloatingWindow(); }

TPlatformWindow* WindowUnder(Point global) {
  for (WindowLayer layer : {WindowLayer::Floating, WindowLayer::Document})
    for (TPlatformWindow* w : WindowOrder())
      if (w->IsVisible() && w->Layer() == layer && w->StructureBounds().Contains(global)) return w;
  return nullptr;
}

std::vector<TPlatformWindow*> WindowManagerStacking() {
  std::vector<TPlatformWindow*> stacking;
  for (const WId id : WindowManagerStackingIds())
    for (TPlatformWindow* w : WindowOrder())
      if (w->IsVisible() && FrameWidget(*w)->internalWinId() == id) stacking.push_back(w);
  return stacking;
}

std::optional<TServerGeometry> ServerGeometry(const TPlatformWindow& window) {
  if (!window.IsVisible()) return std::nullopt;
  const QWidget* frame = window.Impl().frame;
  const auto server = ServerFrameAndWindow(frame->internalWinId());
  if (!server) return std::nullopt;
  // The menu bar lies at the top of the native window, above the content.
  const int menuBar = std::max(0, window.Bounds().top - frame->geometry().top());
  const Rect& outer = server->first;
  return TServerGeometry{outer, MakeRect(outer.left, outer.top, outer.right, server->second.top + menuBar)};
}

bool WindowManagerCaughtUp(int seconds) { return WindowManagerAnsweredProbe(seconds); }

TPlatformWindow* WindowOfWidget(const QWidget* widget) {
  if (!widget) return nullptr;
  const QWidget* top = widget->window();
  for (TPlatformWindow* w : WindowOrder())
    if (w->Impl().frame == top) return w;
  return nullptr;
}

void TPlatformWindow::SetTakesKeysWhileBusy(bool takes) { mImpl->keysWhileBusy = takes; }
bool TPlatformWindow::TakesKeysWhileBusy() const { return mImpl->keysWhileBusy; }

QWidget* ContentWidget(TPlatformWindow& window) { return window.Impl().content; }
QWidget* FrameWidget(TPlatformWindow& window) { return window.Impl().frame; }
QMenuBar* WindowMenuBar(TPlatformWindow& window) { return window.Impl().menuBar; }
QWidget* ControlWidget(TPlatformWindow& window, ControlId id) { return window.Impl().Control(id); }

// ------------------------------------------------------------------------------- commands

namespace {

TCommandTarget* gApplicationTarget = nullptr;

std::optional<int> StandardModalResult(FourCharCode id) {
  if (id == FourChar("ok  ") || id == FourChar("save")) return 1;
  if (id == FourChar("not!") || id == FourChar("clos")) return 0;
  if (id == FourChar("no  ")) return 2;
  return std::nullopt;
}

}  // namespace

void SetApplicationTarget(TCommandTarget* target) { gApplicationTarget = target; }
TCommandTarget* ApplicationTarget() { return gApplicationTarget; }

bool DispatchCommand(TPlatformWindow* window, FourCharCode id, CommandKind kind) {
  if (window) {
    auto alive = window->Impl().self;
    if (window->Impl().handler && window->Impl().handler->HandleCommandEvent(id, kind)) return true;
    if (*alive && kind == CommandKind::Process && window->Impl().standardModal) {
      if (auto result = StandardModalResult(id)) {
        window->EndModal(*result);
        return true;
      }
    }
  }
  return gApplicationTarget && gApplicationTarget->HandleCommandEvent(id, kind);
}

bool SendCommand(FourCharCode id, CommandKind kind) { return DispatchCommand(FocusWindow(), id, kind); }

bool SendCommandToWindow(TPlatformWindow& window, FourCharCode id, CommandKind kind) {
  return DispatchCommand(&window, id, kind);
}

}  // namespace platform
