#include "platform/ui/ModalQuestions.h"

#include "platform/ui/OpenPanelDialog.h"
#include "platform/ui/PlatformInternal.h"
#include "platform/Str255.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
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

int ShowAlert(const TAlert& alert) {
  const std::string text = CutToStr255(alert.text);
  const int count = static_cast<int>(alert.buttons.size());
  if (HasModalResponder()) {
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

std::filesystem::path StartFolder(const std::filesystem::path& asked) {
  return asked.empty() ? LastPanelFolder() : asked;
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

struct TPanelTyping {
  std::vector<std::uint32_t> keys;
  std::function<void(const std::vector<std::string>& listed)> look;
};

// The keys a test types into the next panel of files; none is waiting when empty.
std::optional<TPanelTyping>& NextPanelTyping() {
  static std::optional<TPanelTyping> typing;
  return typing;
}

// Types the keys into the panel one after another, each into the part that has the focus when
// the key before it has been taken.
void TypeInto(QDialog& panel, std::vector<std::uint32_t> keys) {
  if (keys.empty()) return;
  QTimer::singleShot(0, &panel, [&panel, keys = std::move(keys)]() mutable {
    QWidget* focus = panel.focusWidget();
    PostKeyToWidget(focus != nullptr ? focus : &panel, keys.front());
    keys.erase(keys.begin());
    TypeInto(panel, std::move(keys));
  });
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
    OpenPanelShown shown;
    if (look) {
      shown = [&look](QDialog& dialog, const std::vector<std::string>& listed) {
        QCoreApplication::sendPostedEvents();
        TFilePanelView view;
        for (const std::string& name : listed)
          if (!name.empty() && name.back() != '/') view.listed.push_back(name);
        if (auto* list = dialog.findChild<QTreeView*>()) ViewOfFileList(*list, view);
        look(view);
        dialog.reject();
      };
    } else if (typing) {
      shown = [&typing](QDialog& dialog, const std::vector<std::string>& listed) {
        if (typing->look) typing->look(listed);
        TypeInto(dialog, std::move(typing->keys));
      };
    }
    chosen = RunOpenPanel(panel.prompt, StartFolder(panel.folder), panel.nameFilters, shown);
    if (look) return std::nullopt;
  }
  RememberFolder(chosen, panel.chooseFolder);
  return chosen;
}

void LookAtNextFilePanel(std::function<void(const TFilePanelView& shown)> look) { FilePanelLook() = std::move(look); }

namespace {

// The file a save panel gave, in the system's bytes. The toolkit's panel shows a name that is not
// UTF-8 with replacement marks and gives it back with them: where the panel gave back the folder
// it started in, or the name it proposed, those are taken as they were given.
std::filesystem::path SavePanelResult(const QString& chosen, const std::filesystem::path& folder,
                                      const std::string& proposed) {
  const std::filesystem::path file = FromQtPath(chosen);
  const auto asShown = [](const std::filesystem::path& path) { return FromQtPath(ToQtPath(path)); };
  if (file.parent_path() != asShown(folder)) return file;
  return folder / (file.filename() == asShown(proposed) ? std::filesystem::path(proposed) : file.filename());
}

}  // namespace

namespace {

// The Options button below the panel's own; the panel stays up while the options run.
void AddOptionsButton(QFileDialog& dialog, const std::function<void()>& options) {
  // A panel of the desktop's own would leave no room for the button.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
  if (grid == nullptr) return;
  auto* button = new QPushButton(QStringLiteral("Options\u2026"), &dialog);
  button->setAutoDefault(false);
  grid->addWidget(button, grid->rowCount(), 0);
  QObject::connect(button, &QPushButton::clicked, &dialog, [options] { options(); });
}

}  // namespace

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
  const std::filesystem::path folder = StartFolder(panel.folder);
  QFileDialog dialog(nullptr, QString::fromStdString(panel.prompt), ToQtPath(folder));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  KeepFileColumnsWhole(dialog);
  dialog.selectFile(ToQtPath(panel.defaultName));
  // The toolkit reads the words of a bare name as file patterns: each format carries its own.
  QStringList formats;
  for (std::size_t i = 0; i < panel.formats.size(); ++i) {
    const std::string patterns = i < panel.patterns.size() && !panel.patterns[i].empty() ? panel.patterns[i] : "*";
    formats << QString::fromStdString(panel.formats[i] + " (" + patterns + ")");
  }
  if (!formats.isEmpty()) {
    dialog.setNameFilters(formats);
    if (panel.format >= 0 && panel.format < formats.size()) dialog.selectNameFilter(formats[panel.format]);
  }
  if (panel.options) AddOptionsButton(dialog, panel.options);
  if (auto look = std::exchange(FilePanelLook(), {})) {
    LookAtFilePanel(dialog, std::move(look));
    dialog.exec();
    return std::nullopt;
  }
  if (typing) TypeInto(dialog, std::move(typing->keys));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  TSaveChoice choice;
  choice.file = SavePanelResult(dialog.selectedFiles().front(), folder, panel.defaultName);
  choice.format = std::max(0, static_cast<int>(formats.indexOf(dialog.selectedNameFilter())));
  RememberFolder(choice.file, false);
  return choice;
}

}  // namespace platform
