#include "platform/ui/OpenPanelDialog.h"

#include "platform/FolderListing.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QDateTime>
#include <QHeaderView>
#include <QLocale>
#include <QScreen>
#include <QScrollBar>
#include <QTreeWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <system_error>
#include <utility>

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

class TOpenPanelDialog final : public QDialog {
public:
  TOpenPanelDialog(const std::string& prompt, const std::filesystem::path& folder,
                   const std::vector<std::string>& nameFilters) {
    setWindowTitle(QString::fromStdString(prompt));
    setObjectName("qrvs_openPanel");
    resize(560, 420);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    mUp = new QPushButton("Up", this);
    mUp->setObjectName("up");
    mPlace = new QLabel(this);
    mPlace->setObjectName("folder");
    mPlace->setTextInteractionFlags(Qt::TextSelectableByMouse);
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
    mFilters = new QComboBox(this);
    mFilters->setObjectName("filters");
    for (const std::string& filter : nameFilters) {
      mFilters->addItem(QString::fromStdString(filter));
      mPatterns.push_back(FilterPatterns(filter));
    }
    if (nameFilters.empty()) {
      mFilters->addItem("All files (*)");
      mPatterns.emplace_back();
    }
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(mFilters, 1);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("cancel");
    mOpen = new QPushButton("Open", this);
    mOpen->setObjectName("open");
    mOpen->setDefault(true);
    bottom->addWidget(cancel);
    bottom->addWidget(mOpen);
    layout->addLayout(bottom);

    connect(mUp, &QPushButton::clicked, this, [this] { ShowFolder(mFolder.parent_path()); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(mOpen, &QPushButton::clicked, this, [this] { Open(); });
    // Return reaches the Open button, the panel's default; a double click opens the entry.
    connect(mList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { Activate(item); });
    connect(mList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
      if (item != nullptr) mName->setText(item->text(0));
    });
    connect(mFilters, &QComboBox::currentIndexChanged, this, [this] { ShowFolder(mFolder); });

    std::error_code error;
    ShowFolder(std::filesystem::is_directory(folder, error) ? folder : std::filesystem::current_path(error));
    mList->setFocus();
    // Wide enough, within the screen, for every column of the first folder.
    const QMargins margins = layout->contentsMargins();
    int width = mList->header()->length() + 2 * mList->frameWidth() + mList->verticalScrollBar()->sizeHint().width() +
                margins.left() + margins.right();
    if (const QScreen* shownOn = screen()) width = std::min(width, shownOn->availableGeometry().width());
    resize(std::max(width, 560), 420);
  }

  const std::optional<std::filesystem::path>& Chosen() const { return mChosen; }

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
  void ShowFolder(const std::filesystem::path& folder) {
    if (folder.empty()) return;
    mFolder = folder;
    mPlace->setText(ShownName(folder.string()));
    mUp->setEnabled(folder.has_relative_path());
    mList->clear();
    mName->clear();
    const std::string& patterns = mPatterns[static_cast<std::size_t>(std::max(0, mFilters->currentIndex()))];
    const auto entries = ListFolder(folder);
    if (!entries) {
      mPlace->setText(ShownName(folder.string()) + " (cannot be read)");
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
  }

  void Activate(QTreeWidgetItem* item) {
    if (item == nullptr) return;
    const std::filesystem::path path = mFolder / item->data(0, kNameRole).toByteArray().toStdString();
    if (item->data(0, kFolderRole).toBool()) {
      ShowFolder(path);
      return;
    }
    mChosen = path;
    accept();
  }

  // The entry selected, unless another name was typed: that name, taken from the folder shown
  // when it is not a whole path.
  void Open() {
    QTreeWidgetItem* item = mList->currentItem();
    if (item != nullptr && item->text(0) == mName->text()) {
      Activate(item);
      return;
    }
    const std::filesystem::path typed = QFile::encodeName(mName->text()).toStdString();
    if (typed.empty()) return;
    const std::filesystem::path path = typed.is_absolute() ? typed : mFolder / typed;
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
      ShowFolder(path);
    } else if (std::filesystem::exists(path, error)) {
      mChosen = path;
      accept();
    } else {
      mPlace->setText(ShownName(mFolder.string()) + " (no file " + mName->text() + " here)");
    }
  }

  std::filesystem::path mFolder;
  std::vector<std::string> mPatterns;  // each filter's
  QPushButton* mUp = nullptr;
  QPushButton* mOpen = nullptr;
  QLabel* mPlace = nullptr;
  QTreeWidget* mList = nullptr;
  QLineEdit* mName = nullptr;
  QComboBox* mFilters = nullptr;
  std::optional<std::filesystem::path> mChosen;
};

}  // namespace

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

std::optional<std::filesystem::path> RunOpenPanel(const std::string& prompt, const std::filesystem::path& folder,
                                                  const std::vector<std::string>& nameFilters,
                                                  const OpenPanelShown& shown) {
  TOpenPanelDialog dialog(prompt, folder, nameFilters);
  if (shown) QTimer::singleShot(0, &dialog, [&dialog, &shown] { shown(dialog, dialog.Listed()); });
  dialog.exec();
  return dialog.Chosen();
}

}  // namespace platform
