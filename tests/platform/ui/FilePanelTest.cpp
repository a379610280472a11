// The program's own open and save panels, typed into as a person does: the keys go where the
// panel's focus is, from the moment it shows. Also on a 1280 × 800 screen under a window manager
// (FilePanelUnderWindowManager), where a folder thousands of characters deep must leave the panel
// and its Open button on the screen.

#include "platform/ui/ModalQuestions.h"
#include "platform/ui/OpenPanelDialog.h"
#include "tests/platform/ui/FilePanelColumns.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The character codes of the text, '\r' as Return.
std::vector<std::uint32_t> Keys(const std::string& text) {
  std::vector<std::uint32_t> keys;
  for (const char c : text) keys.push_back(c == '\r' ? 13u : static_cast<unsigned char>(c));
  return keys;
}

class FilePanel : public ::testing::Test {
protected:
  void SetUp() override {
    mFolder = fs::temp_directory_path() / ("qrvs-file-panel-" + std::to_string(::getpid()));
    fs::remove_all(mFolder);
    fs::create_directories(mFolder / "sub");
    for (const char* name : {"a.at", "beta.at", "x.txt", "sub/inner.at", "sub/caf\xE9\xFF.at"})
      std::ofstream(mFolder / name) << "1\n";
    mPrevious = platform::InstallModalResponder([this](const platform::TModalQuestion& q) {
      platform::TModalAnswer answer;
      if (q.kind == platform::QuestionKind::Alert) {
        mAlerts.push_back(q.text);
        answer.button = mAlertButton;
      }
      return answer;
    });
  }
  void TearDown() override {
    platform::InstallModalResponder(mPrevious);
    fs::remove_all(mFolder);
  }

  fs::path mFolder;
  int mAlertButton = 1;
  std::vector<std::string> mAlerts;
  platform::ModalResponder mPrevious;
};

// Each row's keys end with Escape, which cancels a panel still open.
TEST_F(FilePanel, TypedNamesAndPaths) {
  constexpr std::uint32_t kUp = platform::kClickPanelUpButton;
  const std::string whole = mFolder.string();
  const std::string notUtf8 = "caf\xE9\xFF.at";
  struct Row {
    const char* what;
    bool save;
    const char* start;  // below the folder
    std::vector<std::uint32_t> keys;
    std::optional<std::string> chosen;  // below the folder
    int alertButton = 1;
    std::string proposed = "new.at";
    std::size_t alerts = 0;
  };
  const std::vector<Row> rows{
      {"open: a whole path", false, "", Keys(whole + "/a.at\r"), "a.at"},
      {"open: a relative path", false, "", Keys("sub/inner.at\r"), "sub/inner.at"},
      {"open: a folder, then a name", false, "", Keys("sub\rinner.at\r"), "sub/inner.at"},
      {"open: a folder with a slash, then first letters", false, "", Keys("sub/\rin\r"), "sub/inner.at"},
      {"open: a whole folder with a slash, then a name", false, "", Keys(whole + "/sub/\rinner.at\r"), "sub/inner.at"},
      {"open: a path through ..", false, "", Keys("sub/../beta.at\r"), "beta.at"},
      {"open: first letters, any case", false, "", Keys("BE\r"), "beta.at"},
      {"open: letters after Up", false, "sub",
       [&] {
         std::vector<std::uint32_t> k{kUp};
         for (const std::uint32_t c : Keys("be\r")) k.push_back(c);
         return k;
       }(),
       "beta.at"},
      {"open: a file that is not there", false, "", Keys("nothing.at\r"), std::nullopt},
      {"open: a file named as a folder", false, "", Keys("a.at/\r"), std::nullopt},
      {"save: the name proposed", true, "", Keys("\r"), "new.at"},
      {"save: a folder typed keeps the name proposed", true, "", Keys("sub/\r\r"), "sub/new.at"},
      {"save: a relative path", true, "", Keys("sub/other.at\r"), "sub/other.at"},
      {"save: a whole path", true, "sub", Keys(whole + "/other.at\r"), "other.at"},
      {"save: a name there already, replaced", true, "", Keys("a.at\r"), "a.at", 1, "new.at", 1},
      {"save: a name there already, kept", true, "", Keys("a.at\r"), std::nullopt, 2, "new.at", 1},
      {"save: a proposed name that is not UTF-8", true, "", Keys("\r"), notUtf8, 1, notUtf8},
      {"save: a proposed name that is not UTF-8, there already", true, "sub", Keys("\r"), "sub/" + notUtf8, 1, notUtf8,
       1},
      {"save: letters after Up", true, "sub",
       [&] {
         std::vector<std::uint32_t> k{kUp};
         for (const std::uint32_t c : Keys("up.at\r")) k.push_back(c);
         return k;
       }(),
       "up.at"},
      {"save: a folder that is not there", true, "", Keys("no/such/new.at\r"), std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    mAlerts.clear();
    mAlertButton = row.alertButton;
    std::vector<std::uint32_t> keys = row.keys;
    keys.push_back(27);
    platform::TypeIntoNextFilePanel(keys);
    std::optional<fs::path> chosen;
    if (row.save) {
      platform::TSavePanel panel;
      panel.prompt = "Save";
      panel.folder = mFolder / row.start;
      panel.defaultName = row.proposed;
      if (const auto choice = platform::ChooseSaveFile(panel)) chosen = choice->file;
    } else {
      platform::TOpenPanel panel;
      panel.prompt = "Open";
      panel.folder = mFolder / row.start;
      chosen = platform::ChooseOpenFile(panel);
    }
    if (row.chosen)
      EXPECT_EQ(chosen, mFolder / *row.chosen);
    else
      EXPECT_EQ(chosen, std::nullopt);
    EXPECT_EQ(mAlerts.size(), row.alerts);
  }
}

// A save panel lists the files of its kind only; the kinds show their extensions as they are.
TEST_F(FilePanel, KindsListTheirFilesAndShowTheirExtensions) {
  std::optional<platform::TFilePanelView> shown;
  platform::TypeIntoNextFilePanel({});
  platform::LookAtNextFilePanel([&shown](const platform::TFilePanelView& view) { shown = view; });
  platform::TSavePanel panel;
  panel.folder = mFolder;
  panel.defaultName = "new.at";
  panel.formats = {"Structure file"};
  panel.patterns = {"*.at"};
  EXPECT_EQ(platform::ChooseSaveFile(panel), std::nullopt);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->listed, (std::vector<std::string>{"a.at", "beta.at"}));

  const struct {
    const char* kind;
    const char* shown;
  } kinds[]{
      {"Structure files (*.[aA][tT]* *.[lL][aA][yY]* *.[xX][yY][zZ]* *.[cC][iI][fF]*)",
       "Structure files (.at, .lay, .xyz, .cif)"},
      {"Structure files (*.at* *.AT* *.lay *.LAY)", "Structure files (.at, .lay)"},
      {"Pictures (*.svg *.pct *.PCT *.pict *.PICT)", "Pictures (.svg, .pct, .pict)"},
      {"All files (*)", "All files"},
      {"Binary", "Binary"},
  };
  for (const auto& k : kinds) EXPECT_EQ(platform::ShownKind(k.kind), k.shown);
}

// The size, kind and date columns show whole, each as wide as its title and rows, in the folder a
// panel starts in and in one entered whose kinds are wider (a link round in a loop, a layered
// structure file); files are named by their kinds.
TEST_F(FilePanel, ColumnsStayWholeWhenAnotherFolderWidensThem) {
  const fs::path wide = mFolder / "wide";
  fs::create_directories(wide);
  std::ofstream(wide / "film.lay") << "1\n";
  fs::create_symlink(wide / "loop b", wide / "loop a");
  fs::create_symlink(wide / "loop a", wide / "loop b");
  const struct {
    const char* what;
    fs::path start;
    std::string typed;
  } rows[]{{"started in", wide, ""}, {"entered", mFolder, "wide\r"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    std::optional<platform::TFilePanelView> shown;
    platform::TypeIntoNextFilePanel(Keys(row.typed));
    platform::LookAtNextFilePanel([&shown](const platform::TFilePanelView& view) { shown = view; });
    platform::TOpenPanel panel;
    panel.folder = row.start;
    EXPECT_EQ(platform::ChooseOpenFile(panel), std::nullopt);
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->folder, wide.string());
    test_panels::ExpectColumnsWhole(*shown);
  }
}

// A folder thousands of characters deep, started in or entered, and an everyday path of 146
// characters: the panel's frame and its Open button lie on the screen, and the folder it shows
// is the one entered.
TEST_F(FilePanel, StaysOnTheScreenInADeepFolder) {
  fs::path deep = mFolder;
  for (int k = 0; deep.string().size() < 3000; ++k) deep /= "D" + std::to_string(k) + std::string(250, 'y');
  fs::path everyday = mFolder / "Users-data" / "microscopy-projects" / "2026-12-18_run" / "specimen-SrTiO3-film";
  const std::size_t rest = 146 - everyday.string().size() - 1;
  ASSERT_GT(rest, 8u);
  everyday /= "focal-series-" + std::string(rest - 13, 'x');
  ASSERT_EQ(everyday.string().size(), 146u);
  for (const fs::path& folder : {deep, everyday}) fs::create_directories(folder);
  const struct {
    const char* what;
    bool save;
    fs::path start;
    std::string typed;
    fs::path shows;
  } rows[]{
      {"started 3,000 characters deep", false, deep, "", deep},
      {"entered 3,000 characters deep", false, deep.parent_path(), deep.filename().string() + "\r", deep},
      {"entered at 146 characters", false, everyday.parent_path(), everyday.filename().string() + "\r", everyday},
      {"entered at 146 characters, saving", true, everyday.parent_path(), everyday.filename().string() + "\r",
       everyday},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    std::optional<platform::TFilePanelView> shown;
    platform::TypeIntoNextFilePanel(Keys(row.typed));
    platform::LookAtNextFilePanel([&shown](const platform::TFilePanelView& view) { shown = view; });
    if (row.save) {
      platform::TSavePanel panel;
      panel.folder = row.start;
      panel.defaultName = "untitled.at";
      EXPECT_EQ(platform::ChooseSaveFile(panel), std::nullopt);
    } else {
      platform::TOpenPanel panel;
      panel.folder = row.start;
      EXPECT_EQ(platform::ChooseOpenFile(panel), std::nullopt);
    }
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->folder, row.shows.string());
    const platform::Rect& screen = shown->screen;
    ASSERT_FALSE(screen.IsEmpty());
    for (const platform::Rect& part : {shown->frame, shown->openButton}) {
      EXPECT_FALSE(part.IsEmpty());
      EXPECT_GE(part.left, screen.left);
      EXPECT_GE(part.top, screen.top);
      EXPECT_LE(part.right, screen.right);
      EXPECT_LE(part.bottom, screen.bottom);
    }
  }
}

}  // namespace

// A save panel's name follows the kind chosen in its pop-up: a name proposed with the extension of
// the kind shown takes that of the kind chosen, and the file chosen is named so; a name of
// another ending is the person's own and stays.
TEST_F(FilePanel, SaveNameFollowsTheKindChosen) {
  const struct {
    const char* proposed;
    const char* chosen;
  } rows[]{{"wave.tif", "wave.mrc"}, {"wave.TIFF", "wave.mrc"}, {"df -50.5 nm", "df -50.5 nm"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.proposed);
    platform::TFilePanelSetup setup;
    setup.mode = platform::FilePanelMode::Save;
    setup.folder = mFolder;
    setup.kinds = {"Floating Point TIFF (*.tif *.tiff)", "MRC File (*.mrc)"};
    setup.proposedName = row.proposed;
    std::string shown;
    const auto choice = platform::RunFilePanel(setup, [&shown](QDialog& panel, const std::vector<std::string>&) {
      auto* kinds = panel.findChild<QComboBox*>("filters");
      auto* name = panel.findChild<QLineEdit*>("name");
      auto* save = panel.findChild<QPushButton*>("open");
      ASSERT_TRUE(kinds != nullptr && name != nullptr && save != nullptr);
      kinds->setCurrentIndex(1);
      shown = name->text().toStdString();
      save->click();
    });
    EXPECT_EQ(shown, row.chosen);
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->file, mFolder / row.chosen);
    EXPECT_EQ(choice->kind, 1);
  }
}
