#include "platform/ui/OpenPanelDialog.h"

#include "platform/FolderListing.h"
#include "platform/ui/ModalQuestions.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QDateTime>
#include <QHeaderView>
#include <QLocale>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTreeWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace platform {

namespace {

// What a name looks like on the screen: its UTF-8, with a replacement mark for each byte that
// is not. The list keeps the bytes themselves (kNameRole) for opening.
QString ShownName(const std::string& name) { return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())); }

constexpr int kNameRole = Qt::UserRole;
constexpr int kFolderRole = Qt::UserRole + 1;

// The patterns of a filter: the words between its last parentheses, else the whole text.
std::string FilterPatterns(const std::string& filter) {
  const auto open = filter.rfind('('), close = filter.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return filter;
  return filter.substr(open + 1, close - open - 1);
}

// The extension a pattern names, in lower case: ".at" for "*.[aA][tT]*"; nothing for "*".
std::string PatternExtension(const std::string& pattern) {
  const auto dot = pattern.find('.');
  if (dot == std::string::npos) return {};
  std::string extension = ".";
  for (std::size_t i = dot + 1; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c == '*' || c == '?') continue;
    if (c == '[') {  // a class of letters: its first stands for it
      const auto end = pattern.find(']', i);
      if (end == std::string::npos || end == i + 1) return {};
      c = pattern[i + 1];
      i = end;
    }
    extension += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return extension.size() > 1 ? extension : std::string();
}

// A line of text that never asks for more room than a few words: a longer text (a folder's path
// thousands of characters deep) is shown with its middle left out, whole in its tool tip, so that
// the panel keeps the width it has on the screen.
class TElidedText final : public QWidget {
public:
  explicit TElidedText(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed); }
  void SetText(const QString& text) {
    mText = text;
    setToolTip(text);
    updateGeometry();
    update();
  }
  const QString& Text() const { return mText; }
  QSize sizeHint() const override {
    return {std::min(fontMetrics().horizontalAdvance(mText), 40 * fontMetrics().averageCharWidth()),
            fontMetrics().height()};
  }
  QSize minimumSizeHint() const override { return {8 * fontMetrics().averageCharWidth(), fontMetrics().height()}; }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(mText, Qt::ElideMiddle, width()));
  }

private:
  QString mText;
};

class TFilePanelDialog final : public QDialog {
public:
  explicit TFilePanelDialog(const TFilePanelSetup& setup) : mMode(setup.mode), mProposed(setup.proposedName) {
    setWindowTitle(QString::fromStdString(setup.prompt));
    setObjectName(mMode == FilePanelMode::Open ? "qrvs_openPanel" : "qrvs_savePanel");
    MakeParts(setup);
    Connect();
    std::error_code error;
    ShowFolder(std::filesystem::is_directory(setup.folder, error) ? setup.folder
                                                                  : std::filesystem::current_path(error));
    if (mMode == FilePanelMode::Save) {
      mName->setText(ShownName(mProposed));
      mName->selectAll();
    }
    mName->setFocus();
    FitToScreen();
  }

  const std::optional<TFilePanelChoice>& Chosen() const { return mChosen; }

  // The names listed now, as the system gives them; a folder's with '/' after it.
  std::vector<std::string> Listed() const {
    std::vector<std::string> names;
    for (int row = 0; row < mList->topLevelItemCount(); ++row) {
      const QTreeWidgetItem* item = mList->topLevelItem(row);
      names.push_back(item->data(0, kNameRole).toByteArray().toStdString() +
                      (item->data(0, kFolderRole).toBool() ? "/" : ""));
    }
    return names;
  }

private:
  void MakeParts(const TFilePanelSetup& setup) {
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    mUp = new QPushButton("Up", this);
    mUp->setObjectName("up");
    // A click on Up leaves the keys where they were, in the name field.
    mUp->setFocusPolicy(Qt::TabFocus);
    mPlace = new TElidedText(this);
    mPlace->setObjectName("folder");
    top->addWidget(mUp);
    top->addWidget(mPlace, 1);
    layout->addLayout(top);
    mList = new QTreeWidget(this);
    mList->setObjectName("files");
    mList->setRootIsDecorated(false);
    mList->setUniformRowHeights(true);
    mList->setHeaderLabels({"Name", "Size", "Kind", "Date Modified"});
    // A stretched last column would hide how wide the columns really are.
    mList->header()->setStretchLastSection(false);
    mList->header()->resizeSection(0, 240);
    layout->addWidget(mList, 1);
    mName = new QLineEdit(this);
    mName->setObjectName("name");
    layout->addWidget(mName);
    mNote = new TElidedText(this);
    mNote->setObjectName("note");
    layout->addWidget(mNote);
    MakeKinds(setup);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(mKinds, 1);
    if (setup.options) {
      auto* options = new QPushButton(QStringLiteral("Options\u2026"), this);
      options->setObjectName("options");
      options->setAutoDefault(false);
      bottom->addWidget(options);
      connect(options, &QPushButton::clicked, this, [run = setup.options] { run(); });
    }
    mCancel = new QPushButton("Cancel", this);
    mCancel->setObjectName("cancel");
    mOpen = new QPushButton(mMode == FilePanelMode::Open ? "Open" : "Save", this);
    mOpen->setObjectName("open");
    mOpen->setDefault(true);
    bottom->addWidget(mCancel);
    bottom->addWidget(mOpen);
    layout->addLayout(bottom);
  }

  void MakeKinds(const TFilePanelSetup& setup) {
    mKinds = new QComboBox(this);
    mKinds->setObjectName("filters");
    // A long kind is cut in the pop-up's box rather than widen the panel.
    mKinds->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    mKinds->setMinimumContentsLength(16);
    for (const std::string& kind : setup.kinds) {
      mKinds->addItem(QString::fromStdString(ShownKind(kind)));
      mPatterns.push_back(FilterPatterns(kind));
    }
    if (setup.kinds.empty()) {
      mKinds->addItem("All files");
      mPatterns.emplace_back();
    }
    if (setup.kind > 0 && setup.kind < mKinds->count()) mKinds->setCurrentIndex(setup.kind);
    mKindShown = mKinds->currentIndex();
  }

  void Connect() {
    connect(mUp, &QPushButton::clicked, this, [this] {
      ShowFolder(mFolder.parent_path());
      mName->setFocus();
    });
    connect(mCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Return reaches the Open button, the panel's default; a double click opens the entry.
    connect(mOpen, &QPushButton::clicked, this, [this] { Decide(); });
    connect(mList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { Activate(item); });
    connect(mList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
      // A file picked in the list is named in the field; a folder leaves a name being typed alone.
      if (item != nullptr && !mSelectingAsTyped && !item->data(0, kFolderRole).toBool()) mName->setText(item->text(0));
    });
    connect(mName, &QLineEdit::textEdited, this, [this](const QString& text) { SelectAsTyped(text); });
    connect(mKinds, &QComboBox::currentIndexChanged, this, [this](int kind) {
      if (mMode == FilePanelMode::Save) NameAfterKind(kind);
      mKindShown = kind;
      ShowFolder(mFolder);
    });
  }

  // A save panel's name follows the kind chosen: a name ending in an extension of the kind left
  // ends in the new kind's first one instead (a name with another ending is the person's own).
  void NameAfterKind(int kind) {
    const auto extensions = [this](int k) {
      std::vector<std::string> found;
      if (k < 0 || k >= static_cast<int>(mPatterns.size())) return found;
      std::istringstream words(mPatterns[static_cast<std::size_t>(k)]);
      for (std::string word; words >> word;)
        if (word.size() > 2 && word.rfind("*.", 0) == 0 && word.find_first_of("*?[", 2) == std::string::npos)
          found.push_back(word.substr(1));
      return found;
    };
    const std::vector<std::string> left = extensions(mKindShown), chosen = extensions(kind);
    if (chosen.empty()) return;
    const auto renamed = [&](const std::string& name) -> std::optional<std::string> {
      const std::size_t dot = name.rfind('.');
      if (dot == std::string::npos || dot == 0) return std::nullopt;
      const std::string ending = QString::fromStdString(name.substr(dot)).toLower().toStdString();
      if (std::find(left.begin(), left.end(), ending) == left.end()) return std::nullopt;
      return name.substr(0, dot) + chosen.front();
    };
    const bool asProposed = mName->text() == ShownName(mProposed);
    if (const auto name = renamed(asProposed ? mProposed : mName->text().toStdString())) {
      if (asProposed) mProposed = *name;
      mName->setText(ShownName(*name));
    }
  }

  // What the panel's width gives beside the folder list's columns: margins, frame, scroll bar.
  int ListChrome() const {
    const QMargins margins = layout()->contentsMargins();
    return 2 * mList->frameWidth() + mList->verticalScrollBar()->sizeHint().width() + margins.left() + margins.right();
  }

  // Where the panel cannot grow as wide as the columns need, the names give up room (down to a
  // width that still shows a name's start), so that the size, kind and date show whole.
  void MakeRoomForColumns(int panelWidth) {
    constexpr int kLeastNameWidth = 120;
    QHeaderView* header = mList->header();
    const int missing = header->length() + ListChrome() - panelWidth;
    if (missing > 0) header->resizeSection(0, std::max(kLeastNameWidth, header->sectionSize(0) - missing));
  }

  // Another folder's rows widened the columns: the panel grows within the screen for them.
  void KeepColumnsInView() {
    if (!isVisible()) return;  // the first folder: FitToScreen sizes the panel for it
    const int wanted = mList->header()->length() + ListChrome();
    if (wanted <= width()) return;
    const int grown = std::min(wanted, maximumWidth());
    if (grown > width()) resize(grown, height());
    MakeRoomForColumns(grown);
  }

  // Wide enough for every column of the first folder, and never wider or taller than the screen.
  void FitToScreen() {
    int width = mList->header()->length() + ListChrome();
    int height = 420;
    if (const QScreen* shownOn = screen()) {
      const QRect room = shownOn->availableGeometry();
      // The window manager's frame takes a little of the room too.
      setMaximumSize(room.width() - 16, room.height() - 48);
      width = std::min(width, room.width() - 16);
      height = std::min(height, room.height() - 48);
    }
    width = std::max(width, std::min(560, maximumWidth()));
    resize(width, height);
    MakeRoomForColumns(width);
  }

  // While opening, the letters typed select the first entry whose name they begin.
  void SelectAsTyped(const QString& text) {
    mNote->SetText({});
    if (mMode != FilePanelMode::Open || text.isEmpty() || text.contains('/')) return;
    QTreeWidgetItem* found = nullptr;
    for (int row = 0; row < mList->topLevelItemCount() && found == nullptr; ++row)
      if (mList->topLevelItem(row)->text(0).startsWith(text, Qt::CaseInsensitive)) found = mList->topLevelItem(row);
    mSelectingAsTyped = true;
    mList->setCurrentItem(found);
    if (found != nullptr) mList->scrollToItem(found);
    mSelectingAsTyped = false;
  }

  void ShowFolder(const std::filesystem::path& folder) {
    if (folder.empty()) return;
    mFolder = folder;
    mPlace->SetText(ShownName(folder.string()));
    mNote->SetText({});
    mUp->setEnabled(folder.has_relative_path());
    mList->clear();
    if (mMode == FilePanelMode::Open) mName->clear();
    const std::string& patterns = mPatterns[static_cast<std::size_t>(std::max(0, mKinds->currentIndex()))];
    const auto entries = ListFolder(folder);
    if (!entries) {
      mNote->SetText(ShownName(folder.string()) + " cannot be read");
      return;
    }
    for (const TFolderEntry& entry : *entries) {
      if (!entry.folder && !NameMatchesPatterns(entry.name, patterns)) continue;
      auto* item = new QTreeWidgetItem(mList);
      item->setText(0, ShownName(entry.name) + (entry.folder ? "/" : ""));
      if (entry.kind == TFolderEntryKind::kFile)
        item->setText(1, QLocale::system().formattedDataSize(static_cast<qint64>(entry.size)));
      item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
      item->setText(2, ShownName(KindText(entry)));
      if (entry.modified != 0)
        item->setText(3, QLocale::system().toString(QDateTime::fromSecsSinceEpoch(entry.modified), QLocale::ShortFormat));
      item->setData(0, kNameRole, QByteArray::fromStdString(entry.name));
      item->setData(0, kFolderRole, entry.folder);
    }
    WidenFileColumns(*mList);
    KeepColumnsInView();
  }

  void Activate(QTreeWidgetItem* item) {
    if (item == nullptr) return;
    const std::filesystem::path path = mFolder / item->data(0, kNameRole).toByteArray().toStdString();
    if (item->data(0, kFolderRole).toBool()) {
      ShowFolder(path);
      return;
    }
    Choose(path);
  }

  // A save panel asks before it names a file that is there already.
  void Choose(const std::filesystem::path& file) {
    std::error_code error;
    if (mMode == FilePanelMode::Save && std::filesystem::exists(std::filesystem::symlink_status(file, error))) {
      TAlert alert;
      alert.kind = AlertKind::Caution;
      alert.text = "\"" + file.filename().string() + "\" already exists. Replace it?";
      alert.buttons = {"Replace", "Cancel"};
      alert.defaultButton = 2;
      if (ShowAlert(alert) != 1) return;
    }
    mChosen = TFilePanelChoice{file, std::max(0, mKinds->currentIndex())};
    accept();
  }

  // The path the name field gives: the bytes proposed while its text is the one proposed, else
  // the text typed, in the system's file-name bytes, taken from the folder shown when relative.
  std::filesystem::path TypedPath() const {
    const bool asProposed = mMode == FilePanelMode::Save && mName->text() == ShownName(mProposed);
    const std::filesystem::path typed = asProposed
                                            ? std::filesystem::path(mProposed)
                                            : std::filesystem::path(QFile::encodeName(mName->text()).toStdString());
    return (typed.is_absolute() ? typed : mFolder / typed).lexically_normal();
  }

  // The entry selected when the list has the keys or its name is the one in the field, or the
  // file or folder the field names; while opening, the entry the letters typed selected.
  void Decide() {
    QTreeWidgetItem* item = mList->currentItem();
    const QString text = mName->text();
    if (item != nullptr && (mList->hasFocus() || text == item->text(0))) {
      Activate(item);
      return;
    }
    if (text.isEmpty()) return;
    std::filesystem::path path = TypedPath();
    const bool folderTyped = !path.has_filename();
    if (folderTyped) path = path.parent_path();
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
      ShowFolder(path);
      // A save panel goes on proposing its name there.
      if (mMode == FilePanelMode::Save) {
        mName->setText(ShownName(mProposed));
        mName->selectAll();
      }
      mName->setFocus();
      return;
    }
    // A file there to open, or a name in a folder there to save in.
    const bool choosable = mMode == FilePanelMode::Open ? std::filesystem::exists(path, error)
                                                        : std::filesystem::is_directory(path.parent_path(), error);
    if (!folderTyped && choosable) {
      Choose(path);
    } else if (!folderTyped && mMode == FilePanelMode::Open && item != nullptr) {
      Activate(item);  // the entry the letters typed begin
    } else {
      mNote->SetText((folderTyped ? "There is no folder " : "There is no file ") + text);
    }
  }

  FilePanelMode mMode;
  std::string mProposed;
  std::filesystem::path mFolder;
  std::vector<std::string> mPatterns;  // each kind's
  int mKindShown = 0;                  // the kind whose files the list shows
  QPushButton* mUp = nullptr;
  QPushButton* mOpen = nullptr;
  QPushButton* mCancel = nullptr;
  TElidedText* mPlace = nullptr;
  TElidedText* mNote = nullptr;
  QTreeWidget* mList = nullptr;
  QLineEdit* mName = nullptr;
  QComboBox* mKinds = nullptr;
  bool mSelectingAsTyped = false;
  std::optional<TFilePanelChoice> mChosen;
};

}  // namespace

std::string ShownKind(const std::string& kind) {
  const std::string patterns = FilterPatterns(kind);
  if (patterns == kind) return kind;
  std::string name = kind.substr(0, kind.rfind('('));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  std::vector<std::string> extensions;
  std::size_t start = 0;
  while (start < patterns.size()) {
    std::size_t end = patterns.find(' ', start);
    if (end == std::string::npos) end = patterns.size();
    const std::string extension = PatternExtension(patterns.substr(start, end - start));
    if (!extension.empty() && std::find(extensions.begin(), extensions.end(), extension) == extensions.end())
      extensions.push_back(extension);
    start = end + 1;
  }
  if (extensions.empty()) return name;
  std::string shown = name + " (";
  for (std::size_t i = 0; i < extensions.size(); ++i) shown += (i == 0 ? "" : ", ") + extensions[i];
  return shown + ")";
}

void WidenFileColumns(QTreeView& list) {
  list.doItemsLayout();
  QHeaderView* header = list.header();
  for (int section = 1; section < header->count(); ++section) {
    if (header->isSectionHidden(section)) continue;
    const int needed =
        std::max(header->sectionSizeHint(section), static_cast<const QAbstractItemView&>(list).sizeHintForColumn(section));
    if (header->sectionSize(section) < needed) header->resizeSection(section, needed);
  }
}

std::optional<TFilePanelChoice> RunFilePanel(const TFilePanelSetup& setup, const OpenPanelShown& shown) {
  TFilePanelDialog dialog(setup);
  if (shown) QTimer::singleShot(0, &dialog, [&dialog, &shown] { shown(dialog, dialog.Listed()); });
  dialog.exec();
  return dialog.Chosen();
}

}  // namespace platform
