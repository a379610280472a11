#include "platform/ui/LayoutCheck.h"

#include "platform/ui/PlatformInternal.h"
#include "platform/ui/PlatformWindow.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>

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
  const QSize size = frame.frameGeometry().size().expandedTo(frame.size());
  // Where no window manager has framed the window yet, room for its title bar is kept.
  const int titleBar = frame.frameGeometry().height() > frame.height() ? 0 : kTitleBarAllowance;
  if (size.width() > kSmallestScreenWidth || size.height() + titleBar > kSmallestScreenHeight)
    problems.push_back("the window (" + std::to_string(size.width()) + " x " + std::to_string(size.height()) +
                       ") does not fit a " + std::to_string(kSmallestScreenWidth) + " x " +
                       std::to_string(kSmallestScreenHeight) + " screen");
  // A title bar holds the whole title and the window manager's buttons.
  if (!window.Title().empty() && frame.width() < PaletteWidth(frame, frame.width()))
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

}  // namespace platform
