#include "platform/ui/ModalQuestions.h"

#include "platform/ui/OpenPanelDialog.h"
#include "platform/ui/PlatformInternal.h"
#include "platform/Str255.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QWindow>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScreen>
#include <QSpacerItem>
#include <QTimer>
#include <QTreeView>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>

namespace platform {

namespace {

ModalResponder& Responder() {
  static ModalResponder responder;
  return responder;
}

}  // namespace

bool IsHeadlessPlatform() {
  const QString name = QGuiApplication::platformName();
  return name == "offscreen" || name == "minimal";
}

ModalResponder InstallModalResponder(ModalResponder responder) {
  std::swap(Responder(), responder);
  return responder;
}

bool HasModalResponder() { return static_cast<bool>(Responder()); }

TModalAnswer AskModalResponder(const TModalQuestion& question) {
  // A copy: the responder may install another one while it answers.
  ModalResponder responder = Responder();
  return responder ? responder(question) : TModalAnswer{};
}

namespace {

std::function<void(const TAlertView&)>& AlertLook() {
  static std::function<void(const TAlertView&)> look;
  return look;
}

void WaitUntilPlaced(QDialog& dialog);
Rect GlobalRect(const QRect& rect);

// The alert is looked at once the window manager has placed it, then answered with its default
// button.
void LookAtAlert(QMessageBox& box, std::function<void(const TAlertView&)> look) {
  QTimer::singleShot(0, &box, [&box, look = std::move(look)] {
    WaitUntilPlaced(box);
    TAlertView view;
    view.title = box.windowTitle().toStdString();
    view.frame = GlobalRect(box.frameGeometry());
    view.problems = FrameView(box).problems;
    for (std::string& problem : TextProblems(box)) view.problems.push_back(std::move(problem));
    look(view);
    if (QPushButton* button = box.defaultButton())
      button->click();
    else
      box.reject();
  });
}

// The alert as wide as its title bar needs to show its title whole: the box takes the least
// width its parts ask for, which a strut across its grid raises.
void WidenForTitle(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) return;
  grid->addItem(new QSpacerItem(DialogTitleBarWidth(box), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
}

}  // namespace

void LookAtNextAlert(std::function<void(const TAlertView& shown)> look) { AlertLook() = std::move(look); }

int ShowAlert(const TAlert& alert) {
  const std::string text = CutToStr255(alert.text);
  const int count = static_cast<int>(alert.buttons.size());
  std::function<void(const TAlertView&)> look = std::exchange(AlertLook(), {});
  if (HasModalResponder() && !look) {
    TModalQuestion question;
    question.kind = QuestionKind::Alert;
    question.text = text;
    question.buttons = alert.buttons;
    question.alertKind = alert.kind;
    const int button = AskModalResponder(question).button;
    return (button >= 1 && button <= std::max(1, count)) ? button : alert.defaultButton;
  }
  if (IsHeadlessPlatform()) {
    std::fprintf(stderr, "alert with nobody to answer it: %s\n", text.c_str());
    return alert.defaultButton;
  }
  QMessageBox box(alert.kind == AlertKind::Stop      ? QMessageBox::Critical
                  : alert.kind == AlertKind::Caution ? QMessageBox::Warning
                                                     : QMessageBox::Information,
                  QGuiApplication::applicationDisplayName(), QString::fromStdString(text));
  std::vector<QPushButton*> buttons;
  for (const auto& title : alert.buttons)
    buttons.push_back(box.addButton(QString::fromStdString(title), QMessageBox::AcceptRole));
  if (buttons.empty()) buttons.push_back(box.addButton(QMessageBox::Ok));
  if (alert.defaultButton >= 1 && alert.defaultButton <= static_cast<int>(buttons.size()))
    box.setDefaultButton(buttons[alert.defaultButton - 1]);
  WidenForTitle(box);
  if (look) LookAtAlert(box, std::move(look));
  box.exec();
  for (std::size_t i = 0; i < buttons.size(); ++i)
    if (box.clickedButton() == buttons[i]) return static_cast<int>(i) + 1;
  return alert.defaultButton;
}

namespace {

// The folder of the last file (or the last folder) a panel gave: a panel told no folder of its
// own starts there, as people expect of a program's next Open.
std::filesystem::path& LastPanelFolder() {
  static std::filesystem::path folder;
  return folder;
}

// The folder the program was started from, taken before anything changes the working folder:
// panels start there until one has been used.
const std::filesystem::path gLaunchFolder = [] {
  std::error_code error;
  return std::filesystem::current_path(error);
}();

std::filesystem::path StartFolder(const std::filesystem::path& asked) {
  if (!asked.empty()) return asked;
  return LastPanelFolder().empty() ? gLaunchFolder : LastPanelFolder();
}

void RememberFolder(const std::optional<std::filesystem::path>& chosen, bool isFolder) {
  if (chosen && !chosen->empty()) LastPanelFolder() = isFolder ? *chosen : chosen->parent_path();
}

// The folder list's columns after the names (size, kind, date) as wide as their titles and the
// rows shown need, where the toolkit gives them fixed widths that cut both; the panel then grows,
// within the screen, until they all show. Nothing for the system's own panel.
void FitFileColumns(QFileDialog& dialog) {
  auto* view = dialog.findChild<QTreeView*>();
  if (view == nullptr) return;
  WidenFileColumns(*view);
  const int missing = view->header()->length() - view->viewport()->width();
  if (missing <= 0) return;
  int width = dialog.width() + missing;
  if (const QScreen* screen = dialog.screen()) width = std::min(width, screen->availableGeometry().width());
  if (width > dialog.width()) dialog.resize(width, dialog.height());
}

// The columns are fitted whenever the rows change (a folder read, another folder shown), once
// the toolkit has placed them.
void KeepFileColumnsWhole(QFileDialog& dialog) {
  auto* view = dialog.findChild<QTreeView*>();
  auto* model = dialog.findChild<QFileSystemModel*>();
  if (view == nullptr || model == nullptr) return;
  // A stretched last column would hide how wide the columns really are.
  view->header()->setStretchLastSection(false);
  auto pending = std::make_shared<bool>(false);
  const auto fitSoon = [&dialog, pending] {
    if (*pending) return;
    *pending = true;
    QTimer::singleShot(0, &dialog, [&dialog, pending] {
      *pending = false;
      FitFileColumns(dialog);
    });
  };
  QObject::connect(model, &QFileSystemModel::directoryLoaded, &dialog, fitSoon);
  QObject::connect(model, &QAbstractItemModel::rowsInserted, &dialog, fitSoon);
  QObject::connect(model, &QAbstractItemModel::layoutChanged, &dialog, fitSoon);
  fitSoon();
}

std::function<void(const TFilePanelView&)>& FilePanelLook() {
  static std::function<void(const TFilePanelView&)> look;
  return look;
}

// The columns of a panel's folder list after the names, as it shows them.
void ViewOfFileList(const QTreeView& view, TFilePanelView& shown) {
  if (!view.isVisible() || view.model() == nullptr) return;
  const QHeaderView* header = view.header();
  shown.visibleWidth = view.viewport()->width();
  for (int section = 1; section < header->count(); ++section) {
    if (header->isSectionHidden(section)) continue;
    TFilePanelColumn column;
    column.title = view.model()->headerData(section, Qt::Horizontal).toString().toStdString();
    column.width = header->sectionSize(section);
    column.titleWidth = header->sectionSizeHint(section);
    column.contentWidth = static_cast<const QAbstractItemView&>(view).sizeHintForColumn(section);
    column.left = header->sectionViewportPosition(section);
    column.right = column.left + column.width;
    shown.columns.push_back(column);
  }
}

// What the toolkit's panel shows: the files it lists in its folder and its folder list's columns.
TFilePanelView ViewOfFilePanel(QFileDialog& dialog, QFileSystemModel& model, const QString& folder) {
  TFilePanelView shown;
  const QModelIndex root = model.index(folder);
  for (int row = 0; row < model.rowCount(root); ++row) {
    const QModelIndex entry = model.index(row, 0, root);
    if (!model.isDir(entry)) shown.listed.push_back(model.fileName(entry).toStdString());
  }
  if (auto* view = dialog.findChild<QTreeView*>()) ViewOfFileList(*view, shown);
  return shown;
}

// The panel is looked at once its model has read the folder and the rows it gave were placed
// (the columns fitted to them before), then cancelled.
void LookAtFilePanel(QFileDialog& dialog, std::function<void(const TFilePanelView&)> look) {
  auto* model = dialog.findChild<QFileSystemModel*>();
  if (model == nullptr) {
    QTimer::singleShot(0, &dialog, &QDialog::reject);
    return;
  }
  auto done = std::make_shared<bool>(false);
  const auto report = [&dialog, model, look, done](const QString& folder) {
    if (*done || QDir(folder) != dialog.directory()) return;
    *done = true;
    QCoreApplication::sendPostedEvents();
    look(ViewOfFilePanel(dialog, *model, folder));
    dialog.reject();
  };
  // After the toolkit has placed the rows the folder gave.
  QObject::connect(model, &QFileSystemModel::directoryLoaded, &dialog,
                   [&dialog, report](const QString& folder) { QTimer::singleShot(0, &dialog, [report, folder] { report(folder); }); });
  // A folder read before the connection was made; the folder is read on a thread of the toolkit's,
  // so an empty listing here may only mean it is not read yet: the signal then tells, and a folder
  // that never signals is reported as it stands after a while.
  QTimer::singleShot(0, &dialog, [report, model, &dialog] {
    const QString folder = dialog.directory().absolutePath();
    if (model->rowCount(model->index(folder)) > 0) report(folder);
  });
  QTimer::singleShot(10000, &dialog, [report, &dialog] { report(dialog.directory().absolutePath()); });
}

}  // namespace

void RememberOpenedFile(const std::filesystem::path& file) {
  std::error_code error;
  const std::filesystem::path whole = std::filesystem::absolute(file, error);
  RememberFolder(error ? file : whole, false);
}

namespace {

// Serves events until the window manager has placed and framed the panel (a while at most).
void WaitUntilPlaced(QDialog& dialog) {
  if (IsHeadlessPlatform()) return;
  QElapsedTimer waited;
  waited.start();
  while ((dialog.windowHandle() == nullptr || !dialog.windowHandle()->isExposed()) && waited.elapsed() < 60000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  WindowManagerCaughtUp(30);
  QCoreApplication::processEvents();
}

Rect GlobalRect(const QRect& rect) { return Rect{rect.top(), rect.left(), rect.bottom() + 1, rect.right() + 1}; }

// What the program's own panel shows, and where it lies.
TFilePanelView ViewOfOwnPanel(QDialog& dialog) {
  QCoreApplication::sendPostedEvents();
  WaitUntilPlaced(dialog);
  TFilePanelView view;
  if (auto* list = dialog.findChild<QTreeWidget*>("files")) {
    for (int row = 0; row < list->topLevelItemCount(); ++row)
      if (!list->topLevelItem(row)->text(0).endsWith('/'))
        // The list keeps each name's bytes beside the text it shows.
        view.listed.push_back(list->topLevelItem(row)->data(0, Qt::UserRole).toByteArray().toStdString());
    ViewOfFileList(*list, view);
  }
  if (const QScreen* screen = dialog.screen()) view.screen = GlobalRect(screen->availableGeometry());
  view.frame = GlobalRect(dialog.frameGeometry());
  if (auto* open = dialog.findChild<QPushButton*>("open"))
    view.openButton = GlobalRect(QRect(open->mapToGlobal(QPoint(0, 0)), open->size()));
  if (auto* folder = dialog.findChild<QWidget*>("folder")) view.folder = FromQtPath(folder->toolTip()).string();
  if (auto* note = dialog.findChild<QWidget*>("note")) view.note = note->toolTip().toStdString();
  return view;
}

struct TPanelTyping {
  std::vector<std::uint32_t> keys;
  std::function<void(const std::vector<std::string>& listed)> look;
};

// The keys a test types into the next panel of files; none is waiting when empty.
std::optional<TPanelTyping>& NextPanelTyping() {
  static std::optional<TPanelTyping> typing;
  return typing;
}

// A press and release of the mouse in the middle of the widget, as a person's click.
void PostClickToWidget(QWidget& target) {
  const QPointF middle(target.width() / 2.0, target.height() / 2.0);
  const QPointF global = target.mapToGlobal(middle);
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
    QCoreApplication::postEvent(
        &target, new QMouseEvent(type, middle, global, Qt::LeftButton,
                                 type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
}

// Types the keys into the panel one after another, each into the part that has the focus when
// the key before it has been taken; then `done`.
void TypeInto(QDialog& panel, std::vector<std::uint32_t> keys, std::function<void()> done = {}) {
  QTimer::singleShot(0, &panel, [&panel, keys = std::move(keys), done = std::move(done)]() mutable {
    if (keys.empty()) {
      if (done) done();
      return;
    }
    QWidget* focus = panel.focusWidget();
    auto* up = panel.findChild<QPushButton*>("up");
    if (keys.front() == kClickPanelUpButton && up != nullptr)
      PostClickToWidget(*up);
    else
      PostKeyToWidget(focus != nullptr ? focus : &panel, keys.front());
    keys.erase(keys.begin());
    TypeInto(panel, std::move(keys), std::move(done));
  });
}

// What the program's own panel does once it shows: a look at it for a test, which then cancels
// it, or the keys a test types into it.
OpenPanelShown PanelShown(const std::function<void(const TFilePanelView&)>& look, std::optional<TPanelTyping>& typing) {
  const auto lookNow = [&look](QDialog& dialog) {
    look(ViewOfOwnPanel(dialog));
    dialog.reject();
  };
  if (typing) {
    return [&typing, &look, lookNow](QDialog& dialog, const std::vector<std::string>& listed) {
      if (typing->look) typing->look(listed);
      std::function<void()> done;
      if (look) done = [&dialog, lookNow] { lookNow(dialog); };
      TypeInto(dialog, std::move(typing->keys), std::move(done));
    };
  }
  if (look) return [lookNow](QDialog& dialog, const std::vector<std::string>&) { lookNow(dialog); };
  return {};
}

}  // namespace

void TypeIntoNextFilePanel(std::vector<std::uint32_t> keys,
                           std::function<void(const std::vector<std::string>& listed)> look) {
  NextPanelTyping() = TPanelTyping{std::move(keys), std::move(look)};
}

std::optional<std::filesystem::path> ChooseOpenFile(const TOpenPanel& panel) {
  std::optional<TPanelTyping> typing = std::exchange(NextPanelTyping(), std::nullopt);
  if (HasModalResponder() && !typing) {
    TModalQuestion question;
    question.kind = panel.chooseFolder ? QuestionKind::FolderPanel : QuestionKind::OpenPanel;
    question.text = panel.prompt;
    question.folder = StartFolder(panel.folder);
    const std::optional<std::filesystem::path> file = AskModalResponder(question).file;
    RememberFolder(file, panel.chooseFolder);
    return file;
  }
  if (IsHeadlessPlatform() && !typing) {
    std::fprintf(stderr, "open panel with nobody to answer it: %s\n", panel.prompt.c_str());
    return std::nullopt;
  }
  std::function<void(const TFilePanelView&)> look = std::exchange(FilePanelLook(), {});
  std::optional<std::filesystem::path> chosen;
  if (panel.chooseFolder) {
    QFileDialog dialog(nullptr, QString::fromStdString(panel.prompt), ToQtPath(StartFolder(panel.folder)));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    KeepFileColumnsWhole(dialog);
    if (look) {
      LookAtFilePanel(dialog, std::move(look));
      dialog.exec();
      return std::nullopt;
    }
    if (typing) TypeInto(dialog, std::move(typing->keys));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() &&
        !dialog.selectedFiles().front().isEmpty())
      chosen = FromQtPath(dialog.selectedFiles().front());
  } else {
    // The program's own panel: the toolkit's leaves out the files whose names are not UTF-8.
    TFilePanelSetup setup;
    setup.prompt = panel.prompt;
    setup.folder = StartFolder(panel.folder);
    setup.kinds = panel.nameFilters;
    const std::optional<TFilePanelChoice> choice = RunFilePanel(setup, PanelShown(look, typing));
    if (look) return std::nullopt;
    if (choice) chosen = choice->file;
  }
  RememberFolder(chosen, panel.chooseFolder);
  return chosen;
}

void LookAtNextFilePanel(std::function<void(const TFilePanelView& shown)> look) { FilePanelLook() = std::move(look); }

std::optional<TSaveChoice> ChooseSaveFile(const TSavePanel& panel) {
  std::optional<TPanelTyping> typing = std::exchange(NextPanelTyping(), std::nullopt);
  if (HasModalResponder() && !typing) {
    TModalQuestion question;
    question.kind = QuestionKind::SavePanel;
    question.text = panel.prompt;
    question.defaultName = panel.defaultName;
    question.formats = panel.formats;
    question.format = panel.format;
    question.folder = StartFolder(panel.folder);
    question.options = static_cast<bool>(panel.options);
    TModalAnswer answer = AskModalResponder(question);
    // Each press of Options runs them with the panel still up; a responder that never stops
    // pressing is cut off as if it had cancelled.
    for (int presses = 0; answer.options && panel.options; ++presses) {
      if (presses == 100) return std::nullopt;
      panel.options();
      answer = AskModalResponder(question);
    }
    if (!answer.file) return std::nullopt;
    RememberFolder(answer.file, false);
    return TSaveChoice{*answer.file, answer.format};
  }
  if (IsHeadlessPlatform() && !typing) {
    std::fprintf(stderr, "save panel with nobody to answer it: %s\n", panel.prompt.c_str());
    return std::nullopt;
  }
  // Each format lists the files its patterns name (all files where it gives none).
  TFilePanelSetup setup;
  setup.mode = FilePanelMode::Save;
  setup.prompt = panel.prompt;
  setup.folder = StartFolder(panel.folder);
  setup.proposedName = panel.defaultName;
  for (std::size_t i = 0; i < panel.formats.size(); ++i) {
    const std::string patterns = i < panel.patterns.size() && !panel.patterns[i].empty() ? panel.patterns[i] : "*";
    setup.kinds.push_back(panel.formats[i] + " (" + patterns + ")");
  }
  setup.kind = panel.format;
  setup.options = panel.options;
  const std::function<void(const TFilePanelView&)> look = std::exchange(FilePanelLook(), {});
  const std::optional<TFilePanelChoice> chosen = RunFilePanel(setup, PanelShown(look, typing));
  if (look || !chosen) return std::nullopt;
  RememberFolder(chosen->file, false);
  return TSaveChoice{chosen->file, chosen->kind};
}

}  // namespace platform
