#include "platform/ui/LayoutCheck.h"

#include "platform/ui/PlatformInternal.h"
#include "platform/ui/PlatformWindow.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <map>
#include <optional>

namespace platform {

namespace {

// Widgets that only hold others; the controls inside them are checked, not their parts.
bool IsContainer(const QWidget* w) {
  const QMetaObject* m = w->metaObject();
  return m == &QWidget::staticMetaObject || m == &QFrame::staticMetaObject || qobject_cast<const QGroupBox*>(w) ||
         qobject_cast<const QStackedWidget*>(w) || qobject_cast<const QTabWidget*>(w);
}

std::string NameOf(const QWidget* w) {
  if (!w->objectName().isEmpty()) return w->objectName().toStdString();
  if (auto* label = qobject_cast<const QLabel*>(w)) return "\"" + label->text().toStdString() + "\"";
  if (auto* button = qobject_cast<const QAbstractButton*>(w)) return "\"" + button->text().toStdString() + "\"";
  if (auto* box = qobject_cast<const QGroupBox*>(w)) return "\"" + box->title().toStdString() + "\"";
  return w->metaObject()->className();
}

QString WithoutMnemonic(QString text) { return text.replace("&&", "\x01").remove('&').replace('\x01', '&'); }

// The shown controls of the content: widgets whose every holder below the content is a container.
std::vector<QWidget*> Controls(QWidget* content) {
  std::vector<QWidget*> controls;
  for (QWidget* w : content->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(content) || w->isWindow() || w->width() <= 0 || w->height() <= 0) continue;
    bool held = true;
    for (QWidget* p = w->parentWidget(); p != nullptr && p != content; p = p->parentWidget())
      if (!IsContainer(p)) held = false;
    if (held) controls.push_back(w);
  }
  return controls;
}

// A group box or a framed panel drawn around controls that lie over it (siblings of it in the
// layout) holds them as a parent would.
bool Surrounds(const QWidget* box, const QRect& boxRect, const QRect& other) {
  const auto* frame = qobject_cast<const QFrame*>(box);
  const bool drawsBox = qobject_cast<const QGroupBox*>(box) != nullptr || (frame != nullptr && frame->frameShape() != QFrame::NoFrame);
  return drawsBox && boxRect.contains(other);
}

bool Holds(const QWidget* outer, const QWidget* inner) {
  for (const QWidget* p = inner->parentWidget(); p != nullptr; p = p->parentWidget())
    if (p == outer) return true;
  return false;
}

// What of the text a control shows does not fit it, or nothing.
std::string TextProblem(const QWidget* w) {
  if (auto* label = qobject_cast<const QLabel*>(w)) {
    const QString text = label->text();
    if (text.isEmpty() || label->textFormat() == Qt::RichText || Qt::mightBeRichText(text)) return {};
    const int room = label->contentsRect().width() - 2 * label->margin() - label->indent() * (label->indent() > 0);
    const QFontMetrics metrics = label->fontMetrics();
    if (!label->wordWrap()) {
      for (const QString& line : text.split('\n'))
        if (metrics.horizontalAdvance(line) > room) return "text cut off at " + std::to_string(room) + " px";
      return {};
    }
    // A wrapping text may break between words, never inside one, and its label is as tall as the
    // lines it breaks into.
    for (const QString& word : text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
      if (metrics.horizontalAdvance(word) > room) return "\"" + word.toStdString() + "\" broken inside the word";
    if (const int tall = label->heightForWidth(label->width()); label->height() < tall)
      return "text cut off below (" + std::to_string(label->height()) + " of " + std::to_string(tall) + " px high)";
    return {};
  }
  if (auto* button = qobject_cast<const QAbstractButton*>(w)) {
    if (button->text().isEmpty()) return {};
    if (auto* tool = qobject_cast<const QToolButton*>(w); tool != nullptr && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
      return {};  // the text is the tool's tip
    const int needed = qobject_cast<const QPushButton*>(w)
                           ? button->fontMetrics().horizontalAdvance(WithoutMnemonic(button->text())) + 8
                           : button->sizeHint().width();
    if (button->width() < needed) return "title cut off (" + std::to_string(button->width()) + " of " + std::to_string(needed) + " px)";
    return {};
  }
  if (auto* box = qobject_cast<const QGroupBox*>(w)) {
    const int needed = box->fontMetrics().horizontalAdvance(WithoutMnemonic(box->title())) + 16;
    if (!box->title().isEmpty() && box->width() < needed) return "title cut off";
  }
  return {};
}

}  // namespace

std::vector<std::string> LayoutProblems(TPlatformWindow& window) {
  std::vector<std::string> problems;
  QWidget* content = ContentWidget(window);
  if (content == nullptr) return problems;
  const std::vector<QWidget*> controls = Controls(content);
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const QWidget* a = controls[i];
    const QRect ra(a->mapTo(content, QPoint(0, 0)), a->size());
    if (!content->rect().contains(ra)) problems.push_back(NameOf(a) + " lies outside the window");
    for (std::size_t j = i + 1; j < controls.size(); ++j) {
      const QWidget* b = controls[j];
      if (Holds(a, b) || Holds(b, a)) continue;
      const QRect rb(b->mapTo(content, QPoint(0, 0)), b->size());
      if (Surrounds(a, ra, rb) || Surrounds(b, rb, ra)) continue;
      if (ra.intersects(rb)) problems.push_back(NameOf(a) + " overlaps " + NameOf(b));
    }
    if (const std::string text = TextProblem(a); !text.empty()) problems.push_back(NameOf(a) + ": " + text);
  }
  // The whole window on the smallest screen, so that its buttons can be reached.
  const QWidget& frame = *FrameWidget(window);
  QSize size = frame.frameGeometry().size().expandedTo(frame.size());
  // A window shown scrolled would need the rest of its content too.
  if (const auto* scroller = frame.findChild<const QScrollArea*>(QString(), Qt::FindDirectChildrenOnly))
    size += (content->size() - scroller->viewport()->size()).expandedTo(QSize(0, 0));
  // Where no window manager has framed the window yet, room for its title bar is kept.
  const int titleBar = frame.frameGeometry().height() > frame.height() ? 0 : kTitleBarAllowance;
  if (size.width() > kSmallestScreenWidth || size.height() + titleBar > kSmallestScreenHeight)
    problems.push_back("the window (" + std::to_string(size.width()) + " x " + std::to_string(size.height()) +
                       ") does not fit a " + std::to_string(kSmallestScreenWidth) + " x " +
                       std::to_string(kSmallestScreenHeight) + " screen");
  // A title bar holds the whole title and the window manager's buttons (a layout window's those
  // of a dialog).
  const bool dialog = window.Layer() == WindowLayer::Document && !window.LayoutName().empty();
  const int titleWidth = dialog ? DialogTitleBarWidth(frame) : PaletteWidth(frame, frame.width());
  if (!window.Title().empty() && frame.width() < titleWidth)
    problems.push_back("the window is narrower than its title");
  return problems;
}

std::vector<std::string> MenuBarProblems(TPlatformWindow& window) {
  std::vector<std::string> problems;
  const QWidget& frame = *FrameWidget(window);
  const auto* bar = frame.findChild<const QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
  if (bar == nullptr) return problems;
  // The toolkit's name for the button that holds the titles beyond the bar's width.
  const auto* more = bar->findChild<const QWidget*>("qt_menubar_ext_button");
  if (more != nullptr && more->isVisibleTo(&frame))
    problems.push_back("the menu bar folds titles behind its extension button");
  const QRect inside = QRect(bar->mapTo(&frame, QPoint(0, 0)), bar->size()).intersected(frame.rect());
  for (QAction* action : bar->actions()) {
    if (!action->isVisible() || action->isSeparator()) continue;
    const QRect title = bar->actionGeometry(action).translated(bar->mapTo(&frame, QPoint(0, 0)));
    if (title.isEmpty() || !inside.contains(title))
      problems.push_back("the menu title \"" + WithoutMnemonic(action->text()).toStdString() +
                         "\" lies outside the window");
  }
  return problems;
}

namespace {

// Serves events until the window manager has given the frame the width asked for and handled
// every request before (a while at most).
void WaitForFrameWidth(const QWidget& frame, int width) {
  QElapsedTimer waited;
  waited.start();
  while (frame.width() != width && waited.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  WindowManagerAnsweredProbe(30);
  QCoreApplication::processEvents();
}

// Whether two colours of the screen differ by more than the blending of a text's edges.
bool Differs(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 48;
}

// How many columns of the window manager's title bar above the window hold anything drawn on the
// bar's ground (the title, the icon, the buttons, the borders), as the screen shows them;
// nothing when the bar cannot be read.
std::optional<int> DrawnTitleBarColumns(const QWidget& frame) {
  const QRect outer = frame.frameGeometry(), inner = frame.geometry();
  const int height = inner.top() - outer.top();
  QScreen* screen = frame.screen();
  if (height <= 0 || screen == nullptr) return std::nullopt;
  const QPoint at = outer.topLeft() - screen->geometry().topLeft();
  const QImage bar = screen->grabWindow(0, at.x(), at.y(), outer.width(), height).toImage();
  if (bar.width() != outer.width() || bar.height() != height) return std::nullopt;
  std::vector<bool> drawn(static_cast<std::size_t>(bar.width()), false);
  for (int y = 0; y < bar.height(); ++y) {
    // The ground of a row is its commonest colour (the bar's shading runs from top to bottom).
    std::map<QRgb, int> counts;
    for (int x = 0; x < bar.width(); ++x) ++counts[bar.pixel(x, y)];
    const QRgb ground = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                          return a.second < b.second;
                        })->first;
    for (int x = 0; x < bar.width(); ++x)
      if (Differs(bar.pixel(x, y), ground)) drawn[static_cast<std::size_t>(x)] = true;
  }
  return static_cast<int>(std::count(drawn.begin(), drawn.end(), true));
}

// The frame resized, its least and largest sizes with it, and moved left as far as the screen
// needs to show all of it; once the window manager has framed it again.
void Reframe(QWidget& frame, const QRect& geometry, const QSize& least, const QSize& largest) {
  frame.setMinimumSize(least);
  frame.setMaximumSize(largest);
  frame.setGeometry(geometry);
  WaitForFrameWidth(frame, geometry.width());
}

}  // namespace

TWindowManagerView FrameView(QWidget& frame) {
  TWindowManagerView view;
  std::vector<std::string>& problems = view.problems;
  const QRect outer = frame.frameGeometry();
  // Only a window the window manager has framed.
  if (outer.size() == frame.size()) return view;
  const auto text = [](const QRect& r) {
    return std::to_string(r.left()) + ", " + std::to_string(r.top()) + " – " + std::to_string(r.right() + 1) + ", " +
           std::to_string(r.bottom() + 1);
  };
  if (const QScreen* screen = frame.screen(); screen != nullptr && !screen->availableGeometry().contains(outer))
    problems.push_back("the window (" + text(outer) + ") lies beyond the screen (" + text(screen->availableGeometry()) +
                       ")");
  view.titleBar = TitleBarReading::kUntitled;
  if (frame.windowTitle().isEmpty()) return view;
  // The bar drawn as the window is (once the window manager has done what it was asked before),
  // and again on the window widened by room for its whole title: a title shown whole is drawn
  // alike on both. The widened window lies on the screen, moved left as far as it needs; one
  // that the screen leaves less room to widen has room for its title anyway.
  // Both on the active window: the window manager draws an inactive one's title fainter.
  frame.activateWindow();
  QElapsedTimer waited;
  waited.start();
  while (!frame.isActiveWindow() && waited.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  WindowManagerAnsweredProbe(30);
  QCoreApplication::processEvents();
  // Just after a move or a resize the window manager may not have framed the window again yet
  // (no bar above it, or part of it still off the screen): read the bar once it has.
  const auto drawnBar = [&frame] {
    std::optional<int> columns = DrawnTitleBarColumns(frame);
    for (int tries = 0; !columns && tries < 100; ++tries) {
      WindowManagerAnsweredProbe(30);
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      columns = DrawnTitleBarColumns(frame);
    }
    return columns;
  };
  const std::optional<int> shown = drawnBar();
  const QRect geometry = frame.geometry();
  const QSize least = frame.minimumSize(), largest = frame.maximumSize();
  const int left = geometry.left() - outer.left(), right = outer.right() - geometry.right();
  QRect widened(geometry.topLeft(), QSize(geometry.width() + DialogTitleBarWidth(frame), geometry.height()));
  if (const QScreen* screen = frame.screen()) {
    const QRect area = screen->availableGeometry();
    widened.setWidth(std::min(widened.width(), area.width() - left - right));
    const int beyond = widened.right() + right - area.right();
    if (beyond > 0) widened.moveLeft(std::max(area.left() + left, widened.left() - beyond));
  }
  const int wider = widened.width();
  // A window the person may widen stays one (the window manager gives it the buttons to).
  const bool fixedWidth = least.width() == largest.width();
  Reframe(frame, widened, QSize(wider, least.height()),
          QSize(fixedWidth ? wider : std::max(largest.width(), wider + 1), largest.height()));
  const std::optional<int> whole = drawnBar();
  Reframe(frame, geometry, least, largest);
  // A bar that cannot be grabbed whole from the screen tells nothing of the title either way.
  view.titleBar = shown && whole ? TitleBarReading::kCompared : TitleBarReading::kNotGrabbed;
  if (!shown || !whole) return view;
  // A cut title draws fewer columns than the whole one; more on the window as it is only says
  // that the widened bar was read before the window manager had drawn it at full strength.
  if (*shown < *whole)
    problems.push_back("the window manager cuts the title \"" + frame.windowTitle().toStdString() + "\" (" +
                       std::to_string(*shown) + " columns of its bar drawn, " + std::to_string(*whole) +
                       " on the window widened)");
  return view;
}

std::vector<std::string> TextProblems(QWidget& window) {
  std::vector<std::string> problems;
  for (const QWidget* control : Controls(&window))
    if (const std::string text = TextProblem(control); !text.empty()) problems.push_back(NameOf(control) + ": " + text);
  return problems;
}

TWindowManagerView WindowManagerView(TPlatformWindow& window) { return FrameView(*FrameWidget(window)); }

}  // namespace platform
