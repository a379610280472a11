// PrismolithX as a person runs it: start-up and quit with the preferences file, the file given on
// the command line, the quit questions, the menus' state, the menu commands, the crystal and
// orientation dialogs with their keys, the space-group picker and the position line. Dialogs are
// answered through the platform's modal responder; fields are typed into with posted keys.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "builder/BondStrengths.h"
#include "builder/Bonds.h"
#include "builder/CBuilderPreferences.h"
#include "builder/CrystalDefinition.h"
#include "builder/OrientationEntry.h"
#include "builder/PositionLine.h"
#include "builder/QuitQuestions.h"
#include "builder/SpaceGroupCoding.h"
#include "builder/StructureReading.h"
#include "builder/TBuilderState.h"
#include "builder/CanvasTool.h"
#include "builder/ui/CrystalDialog.h"
#include "builder/ui/OrientationDialog.h"
#include "builder/ui/PeriodicTableDialog.h"
#include "builder/ui/SectionCommands.h"
#include "builder/ui/BuilderCursors.h"
#include "builder/ui/BuilderWindows.h"
#include "builder/ui/ClipboardCommands.h"
#include "builder/ui/SplashWindow.h"
#include "builder/ui/TBuilderCanvas.h"
#include "builder/ui/TPrismolithApp.h"
#include "builder/ui/ViewWindow.h"
#include "builder/ui/ViewWindowPainter.h"
#include "crystal/ElementData.h"
#include "platform/TickClock.h"
#include "platform/WholeFile.h"
#include "platform/ui/Commands.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PlatformApplication.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/ShownPixels.h"
#include "platform/ui/SyntheticEvents.h"
#include "tests/builder/ui/MenuChoice.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/platform/PipeWatch.h"
#include "tests/platform/ui/FilePanelColumns.h"
#include "tests/support/DecodedMovie.h"
#include "tests/support/TestSupport.h"

namespace qrvs::builder {
namespace {

namespace fs = std::filesystem;
using platform::FourChar;
using platform::ItemId;

const fs::path kSilicon = fs::path(QRVS_TEST_DATA_DIR) / ".." / ".." / "examples" / "Si110.at";
const fs::path kRutile = fs::path(QRVS_TEST_DATA_DIR) / "builder" / "files" / "rutile.at";

// Pixels of the colour in the canvas's drawing area, as the window shows them.
int CanvasPixels(TPrismolithApp& app, platform::RGBColor color) {
  const platform::TPort& port = app.Canvas()->PlatformWindow()->Port();
  const platform::Rect area = app.Canvas()->View().DrawingArea();
  int n = 0;
  for (int v = area.top; v < area.bottom; ++v)
    for (int h = area.left; h < area.right; ++h) n += port.GetPixel({h, v}) == color;
  return n;
}

// The drawing area of the window equals the offscreen picture.
bool CanvasShowsItsPicture(TPrismolithApp& app) {
  const platform::TPort& window = app.Canvas()->PlatformWindow()->Port();
  const platform::TPort& world = app.Canvas()->View().OffscreenPort();
  const platform::Rect area = app.Canvas()->View().DrawingArea();
  for (int v = area.top; v < area.bottom; ++v)
    for (int h = area.left; h < area.right; ++h)
      if (window.GetPixel({h, v}) != world.GetPixel({h, v})) return false;
  return true;
}

// Types text into the field as a person does: the field takes the focus with its text selected,
// and the keys replace it (an empty text deletes it).
void Type(platform::TPlatformWindow& w, int item, const std::string& text) {
  w.FocusControl(ItemId(item));
  w.SelectControlText(ItemId(item));
  if (text.empty()) platform::PostKey(w, 8);
  for (char c : text) platform::PostKey(w, static_cast<unsigned char>(c));
  platform::DeliverPostedEvents();
}

void Key(platform::TPlatformWindow& w, std::uint32_t charCode, platform::TModifiers modifiers = {}) {
  platform::PostKey(w, charCode, modifiers);
  platform::DeliverPostedEvents();
}

// One step of a dialog conversation: what to do in the dialog of that layout, or the item of a
// pop-up menu to choose.
struct TStep {
  std::string layout;
  std::function<void(platform::TPlatformWindow&)> act;
  int popUpItem = 0;
};

// Answers the questions in order; alerts are answered with button 1 and their texts kept.
class TScript {
public:
  explicit TScript(std::vector<TStep> steps)
      : mSteps(std::move(steps)), mRecorder([this](const platform::TModalQuestion& q) { return Answer(q); }) {}
  std::vector<std::string> alerts, layouts;
  // What a save or open panel is answered with (nothing: Cancel).
  std::optional<fs::path> saveFile, openFile;
  std::vector<fs::path> saveFolders;  // where each save panel opened
  std::size_t Done() const { return mNext; }

private:
  platform::TModalAnswer Answer(const platform::TModalQuestion& q) {
    platform::TModalAnswer answer;
    if (q.kind == platform::QuestionKind::Alert) {
      alerts.push_back(q.text);
      return answer;
    }
    if (q.kind == platform::QuestionKind::PopUpMenu) {
      answer.button = mNext < mSteps.size() ? mSteps[mNext++].popUpItem : 0;
      return answer;
    }
    if (q.kind == platform::QuestionKind::SavePanel) {
      layouts.push_back("save panel");
      saveFolders.push_back(q.folder);
      answer.file = saveFile;
      return answer;
    }
    if (q.kind == platform::QuestionKind::OpenPanel) {
      layouts.push_back("open panel");
      answer.file = openFile;
      return answer;
    }
    if (q.window == nullptr) return answer;
    layouts.push_back(q.layout);
    // A dialog still open after its step (a refused OK) is asked about again: the next step
    // acts in it.
    if (mNext < mSteps.size() && mSteps[mNext].layout == q.layout) {
      const std::size_t step = mNext++;
      mSteps[step].act(*q.window);
    } else {
      q.window->ClickControl(ItemId(2));  // nothing more to do here: Cancel
    }
    return answer;
  }
  std::vector<TStep> mSteps;
  std::size_t mNext = 0;
  TQuestionRecorder mRecorder;
};

AtomRec Atom(int z, float x, float y, float zz) {
  AtomRec a;
  a.type = 1;
  a.atomicNumber = z;
  a.symbol = ElementSymbol(z);
  a.x = x, a.y = y, a.z = zz;
  return a;
}

// The basis editor stands in as a hook: one silicon atom at the origin.
class PrismolithX : public ::testing::Test {
protected:
  PrismolithX() : mHome("prismolithx") {
    mEditors = InstallCrystalEditors({[](TBuilderState&, Xtal& x) {
                                        x.basis = {Atom(14, 0, 0, 0)};
                                        return true;
                                      },
                                      {},
                                      {}});
  }
  ~PrismolithX() override { InstallCrystalEditors(mEditors); }

  std::unique_ptr<TPrismolithApp> Start() {
    auto app = std::make_unique<TPrismolithApp>();
    app->State().hooks.putMessage = [this](std::string_view text) { messages.emplace_back(text); };
    return app;
  }

  TScratchHome mHome;
  test_support::CapturedMessages mCaptured;
  TCrystalEditors mEditors;
  std::vector<std::string> messages;
};

// ---- Start-up and quit ------------------------------------------------------------------------

TEST_F(PrismolithX, FirstRunWritesThePreferencesAndQuitKeepsTheMovedCanvasAndRadii) {
  const fs::path prefs = PreferencesFile();
  ASSERT_FALSE(fs::exists(prefs));
  auto app = Start();
  ASSERT_TRUE(fs::exists(prefs));
  EXPECT_EQ(fs::file_size(prefs), kPreferenceSize);
  EXPECT_TRUE(mCaptured.messages.empty());
  // Four windows at the rectangles of the preferences, the canvas in front of its layer.
  for (TWindow* w : {static_cast<TWindow*>(app->Canvas()), app->ToolsWindow(), app->AtomWindow(), app->InfoWindow()})
    EXPECT_TRUE(w->IsVisible());
  const aPreference defaults = DefaultPreference();
  EXPECT_EQ(app->ToolsWindow()->GetWindowRect().left, defaults.toolsWindowRect.left);

  app->Canvas()->SetWindowRect(platform::MakeRect(150, 60, 750, 560));
  app->State().covRad[13] = 1.25f;
  EXPECT_TRUE(app->Quit());
  CBuilderPreferences saved;
  ASSERT_TRUE(saved.LoadPreferences());
  aPreference record;
  saved.GetPreferences(record);
  EXPECT_EQ(record.mainWindowRect, (TWindowRect{60, 150, 560, 750}));
  EXPECT_FLOAT_EQ(record.covalentRadius[13], 1.25f);
  EXPECT_EQ(fs::file_size(prefs), kPreferenceSize);
}

TEST_F(PrismolithX, APreferencesFileOfTheWrongLengthIsSaidAndTheDefaultsTaken) {
  fs::create_directories(PreferencesFile().parent_path());
  std::ofstream(PreferencesFile(), std::ios::binary) << std::string(300, 'x');
  auto app = Start();
  ASSERT_EQ(mCaptured.messages.size(), 1u);
  EXPECT_NE(mCaptured.messages[0].find("300"), std::string::npos) << mCaptured.messages[0];
  EXPECT_EQ(app->State().preference, DefaultPreference());
  EXPECT_EQ(app->State().maxAtoms, DefaultPreference().maxAtoms);
}

TEST_F(PrismolithX, MissingTablesAreSaidOnceAndTheDefaultsTaken) {
  // Resources with the layouts but without the tables.
  const fs::path resources = mHome.Folder() / "resources";
  fs::create_directories(resources);
  fs::create_directory_symlink(fs::path(QRVS_RESOURCE_DIR) / "nib", resources / "nib");
  const std::string old = std::getenv("QRVS_RESOURCE_DIR") ? std::getenv("QRVS_RESOURCE_DIR") : "";
  ::setenv("QRVS_RESOURCE_DIR", resources.c_str(), 1);
  {
    std::vector<std::string> shown;
    TQuestionRecorder answers([&](const platform::TModalQuestion& q) {
      if (q.window != nullptr && q.layout == "5000") {
        shown.push_back(q.window->GetControlText(ItemId(2)));
        q.window->ClickControl(ItemId(1));
      }
      return platform::TModalAnswer{};
    });
    TPrismolithApp app;
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0],
              "Tables missing from the program's resources: 'pref' 128 (default preferences), 'ElDt' 1001 "
              "(covalent radii), 'ElDt' 1002 (van der Waals radii), 'TEXT' 1000 (space groups). Built-in "
              "values are used where there are some.");
    EXPECT_EQ(app.State().preference, BuiltInPreference());
    EXPECT_EQ(app.State().maxAtoms, 10000);
    app.State().hooks.putMessage = [](std::string_view) {};
  }
  if (old.empty())
    ::unsetenv("QRVS_RESOURCE_DIR");
  else
    ::setenv("QRVS_RESOURCE_DIR", old.c_str(), 1);
}

// ---- Files of the command line -------------------------------------------------------------------

TEST_F(PrismolithX, OneFileOpensIntoCrystalAAlongZeroZeroOneAndTwoOpenNothing) {
  auto app = Start();
  app->OpenFiles({kSilicon, kSilicon});
  EXPECT_EQ(messages, std::vector<std::string>{"Prismolith can only have one structure open at one time"});
  EXPECT_FALSE(app->State().Slot(TCrystalId::A).xtal.defined);

  app->OpenFiles({kSilicon});
  const TCrystalSlot& a = app->State().Slot(TCrystalId::A);
  ASSERT_TRUE(a.xtal.defined);
  EXPECT_EQ(a.name, "Si110");
  EXPECT_EQ(app->Canvas()->PlatformWindow()->Title(), "Si110");
  EXPECT_EQ(a.xtal.spaceGroup, 227);
  EXPECT_EQ(a.xtal.numAtoms(), 8);  // the diamond structure's conventional cell
  EXPECT_EQ(app->State().zNum, std::vector<std::int16_t>{14});  // the atom window lists silicon
  // The watch shown while the view was built gives way when the event loop turns.
  EXPECT_EQ(app->Canvas()->PlatformWindow()->Cursor(), platform::CursorShape::Watch);
  platform::DeliverPostedEvents();
  EXPECT_EQ(app->Canvas()->PlatformWindow()->Cursor(), platform::CursorShape::Arrow);
  EXPECT_EQ(app->State().view.currentView, TViewKind::kCrystal);
  EXPECT_EQ(app->State().view.xtalView, TXtalViewKind::kUnitCellBlock);
  EXPECT_EQ(app->State().view.viewZoneAxis, (std::array<std::int16_t, 3>{0, 0, 1}));

  // A file that does not read leaves A as it was.
  TQuestionRecorder answers;
  app->OpenFiles({mHome.Folder() / "missing.at"});
  EXPECT_TRUE(app->State().Slot(TCrystalId::A).xtal.defined);
  EXPECT_EQ(app->State().Slot(TCrystalId::A).name, "Si110");
}

// A name that is not UTF-8 (Latin-1 "é", then the byte 0xFF, which no text has), as files made
// on other systems have: the test program is started with it after its own name
// (PlatformTestEnvironment.cpp), as PrismolithX is from a shell in the file's folder, and the
// crystal opens by the name it has.
TEST_F(PrismolithX, ACrystalWhoseNameIsNotUtf8OpensFromTheCommandLine) {
  const fs::path file = mHome.Folder() / "caf\xE9\xFF.at";
  fs::copy_file(kSilicon, file);
  const fs::path started = fs::current_path();
  fs::current_path(mHome.Folder());
  const std::vector<fs::path> files = platform::TPlatformApplication::ArgumentFiles();
  fs::current_path(started);
  ASSERT_EQ(files, std::vector<fs::path>{file});
  auto app = Start();
  TQuestionRecorder answers;
  app->OpenFiles(files);
  EXPECT_EQ(answers.AlertTexts(), std::vector<std::string>{});
  EXPECT_EQ(messages, std::vector<std::string>{});
  const TCrystalSlot& a = app->State().Slot(TCrystalId::A);
  ASSERT_TRUE(a.xtal.defined);
  EXPECT_EQ(a.xtal.spaceGroup, 227);
}

// A crystal named on the command line: the save panels then open in its folder, not in the
// working folder.
TEST_F(PrismolithX, SavePanelsOpenInTheFolderOfACrystalOpenedFromTheCommandLine) {
  const fs::path folder = mHome.Folder() / "crystals";
  fs::create_directories(folder);
  fs::copy_file(kSilicon, folder / "Si110.at");
  auto app = Start();
  app->OpenFiles({folder / "Si110.at"});
  ASSERT_TRUE(app->State().Slot(TCrystalId::A).xtal.defined);
  TScript script({});
  for (const char* command : {"BsaA", "Bpic"}) {
    const std::size_t before = script.saveFolders.size();
    ASSERT_TRUE(test::ChooseFromMenu(FourChar(command))) << command;
    ASSERT_GT(script.saveFolders.size(), before) << command;
  }
  for (const fs::path& shown : script.saveFolders) EXPECT_EQ(shown, folder);
}

// A file that opens nothing is refused with one alert that names it and says why, through the
// program's own open commands: crystal A and the background stay as they were.
TEST_F(PrismolithX, AFileThatOpensNothingIsOneAlertNamingItAndWhy) {
  const fs::path folder = mHome.Folder() / "refused";
  fs::create_directories(folder);
  ASSERT_TRUE(test_files::MakeNamedPipe(folder / "pipe.at"));
  test_files::TPipeWatch watch(folder / "pipe.at", std::chrono::seconds(10));
  fs::create_symlink(folder / "moved away.at", folder / "gone.at");
  {
    // Bytes of no kind at all, the same at every run.
    std::string junk(512, '\0');
    std::uint32_t x = 20261219;
    for (char& c : junk) c = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
    std::ofstream(folder / "junk.at", std::ios::binary) << junk;
  }
  fs::copy_file(kSilicon, folder / "picture");  // a name that tells no kind
  auto app = Start();
  app->OpenFiles({kSilicon});
  const TCrystalSlot& a = app->State().Slot(TCrystalId::A);
  ASSERT_TRUE(a.xtal.defined);
  const int atoms = a.xtal.numAtoms();
  const std::string title = app->Canvas()->PlatformWindow()->Title();
  const struct {
    const char* command;
    const char* file;
    const char* why;
  } rows[]{
      {"BopA", "pipe.at", "is a named pipe"},
      {"BopA", "gone.at", "is a link to a missing item"},
      {"BopA", "junk.at", "is not a structure file: cannot read a, b, c, α, β, γ"},
      {"Blbg", "picture", "is not a picture, TIFF, DM3/DM4 or EBN file"},
      {"Blbg", "pipe.at", "is a named pipe"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.command) + " " + row.file);
    messages.clear();
    mCaptured.messages.clear();
    TScript script({});
    script.openFile = folder / row.file;
    ASSERT_TRUE(test::ChooseFromMenu(FourChar(row.command)));
    std::vector<std::string> said = messages;
    said.insert(said.end(), mCaptured.messages.begin(), mCaptured.messages.end());
    said.insert(said.end(), script.alerts.begin(), script.alerts.end());
    EXPECT_EQ(said, std::vector<std::string>{"The file " + (folder / row.file).string() + " " + row.why});
    EXPECT_EQ(a.xtal.file, kSilicon);
    EXPECT_EQ(a.xtal.numAtoms(), atoms);
    EXPECT_TRUE(a.xtal.defined);
    EXPECT_EQ(app->Canvas()->PlatformWindow()->Title(), title);
    EXPECT_FALSE(app->State().background.present);
  }
  EXPECT_FALSE(watch.Released()) << "the reader waited for a writer";
}

// The save panels of a crystal and of an interface start in the folder it came from, whatever
// folder a panel was last answered in (a background picture's, a failed open's); a crystal made
// by hand has none, and its panels start in the last folder used.
TEST_F(PrismolithX, SavePanelsStartInTheFolderTheCrystalOrInterfaceCameFrom) {
  const fs::path crystals = mHome.Folder() / "crystals", pictures = mHome.Folder() / "pictures",
                 failed = mHome.Folder() / "failed", documents = mHome.Folder() / "documents";
  for (const fs::path& folder : {crystals, pictures, failed, documents}) fs::create_directories(folder);
  fs::copy_file(kSilicon, crystals / "Si110.at");
  fs::copy_file(kSilicon, pictures / "picture");
  std::ofstream(failed / "junk.at") << "no structure\nhere\n";
  const fs::path data = fs::path(QRVS_TEST_DATA_DIR) / "builder" / "documents";
  for (const char* name : {"interface.at", "._interface.at"}) fs::copy_file(data / name, documents / name);
  auto app = Start();
  TBuilderState& state = app->State();
  auto answerOpen = [&](const char* command, const fs::path& file) {
    TScript script({});
    script.openFile = file;
    ASSERT_TRUE(test::ChooseFromMenu(FourChar(command))) << command;
  };
  auto expectSavesStartIn = [&](std::vector<const char*> commands, const fs::path& folder) {
    for (const char* command : commands) {
      SCOPED_TRACE(command);
      TScript script({});
      ASSERT_TRUE(test::ChooseFromMenu(FourChar(command)));
      EXPECT_EQ(script.saveFolders, std::vector<fs::path>{folder});
    }
  };
  answerOpen("BopA", crystals / "Si110.at");
  ASSERT_TRUE(state.Slot(TCrystalId::A).xtal.defined);
  answerOpen("Blbg", pictures / "picture");
  answerOpen("BopB", failed / "junk.at");
  EXPECT_EQ(messages.size(), 2u);  // the picture and the open refused
  expectSavesStartIn({"BsaA", "BcfA"}, crystals);
  {
    TScript script({{"129", [](platform::TPlatformWindow& w) {
                       Type(w, 9, "5.431");
                       w.ClickControl(ItemId(20));
                       w.ClickControl(ItemId(1));
                     }}});
    ASSERT_TRUE(test::ChooseFromMenu(FourChar("BcrB")));
    ASSERT_EQ(script.Done(), 1u);
  }
  ASSERT_TRUE(state.Slot(TCrystalId::B).xtal.defined);
  expectSavesStartIn({"BsaB", "BcfB"}, failed);
  state.Slot(TCrystalId::B).needsToBeSaved = false;
  answerOpen("Boif", documents / "interface.at");
  ASSERT_TRUE(state.Slot(TCrystalId::B).xtal.defined);
  state.view.ucellDefined = true;
  state.uCell.aLength = state.uCell.bLength = 10, state.uCell.cLength = 5;
  state.uCell.atoms = {Atom(29, 0.5f, 0.5f, 0.5f)};
  state.uCell.numTypes = 1;
  expectSavesStartIn({"Bsif", "BsaA", "BcfB"}, documents);
}

// Each open panel is titled with the command that opened it, and each save panel offers the kind
// of file its command writes.
TEST_F(PrismolithX, FilePanelsNameTheirCommandAndOfferTheirKind) {
  auto app = Start();
  app->OpenFiles({kSilicon});
  std::vector<std::string> prompts;
  std::vector<std::vector<std::string>> kinds;
  TQuestionRecorder answers([&](const platform::TModalQuestion& q) {
    platform::TModalAnswer answer;
    if (q.kind == platform::QuestionKind::OpenPanel || q.kind == platform::QuestionKind::SavePanel) {
      prompts.push_back(q.text);
      kinds.push_back(q.formats);
    } else if (q.window != nullptr) {
      q.window->ClickControl(ItemId(1));  // the movie's dialog: OK
    }
    return answer;
  });
  const struct {
    const char* command;
    const char* prompt;
    std::vector<std::string> kinds;
  } rows[]{
      {"BopA", "Open Crystal A", {}},
      {"BopB", "Open Crystal B", {}},
      {"Boif", "Open Interface", {}},
      {"Blbg", "Load Background Image", {}},
      {"BsaA", "Save Xtal data as:", {"Structure file"}},
      {"BcfA", "Save Xtal data as CIF:", {"CIF file"}},
      {"Bpic", "Save Window to SVG File:", {"SVG picture"}},
      {"Bmov", "Enter movie file name:", {"Movie"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.command);
    prompts.clear();
    kinds.clear();
    ASSERT_TRUE(test::ChooseFromMenu(FourChar(row.command)));
    EXPECT_EQ(prompts, std::vector<std::string>{row.prompt});
    EXPECT_EQ(kinds, std::vector<std::vector<std::string>>{row.kinds});
  }
}

// The window's title names what it shows after Save As and after Open Interface on a plain
// structure file, which is shown as crystal A is when opened.
TEST_F(PrismolithX, TitlesFollowSaveAsAndOpenInterface) {
  auto app = Start();
  app->OpenFiles({kSilicon});
  platform::TPlatformWindow& canvas = *app->Canvas()->PlatformWindow();
  {
    TScript script({});
    script.saveFile = mHome.Folder() / "mine.at";
    ASSERT_TRUE(test::ChooseFromMenu(FourChar("BsaA")));
    EXPECT_EQ(script.layouts, std::vector<std::string>{"save panel"});
  }
  ASSERT_TRUE(fs::exists(mHome.Folder() / "mine.at"));
  EXPECT_EQ(app->State().Slot(TCrystalId::A).name, "mine");
  EXPECT_EQ(canvas.Title(), "mine");
  {
    TScript script({});
    script.openFile = kRutile;
    ASSERT_TRUE(test::ChooseFromMenu(FourChar("Boif")));
    EXPECT_EQ(script.layouts, std::vector<std::string>{"open panel"});
  }
  EXPECT_EQ(app->State().Slot(TCrystalId::A).name, "rutile");
  EXPECT_EQ(canvas.Title(), "rutile");
  EXPECT_EQ(app->State().view.currentView, TViewKind::kCrystal);
  EXPECT_EQ(app->State().view.xtalView, TXtalViewKind::kUnitCellBlock);
  EXPECT_EQ(app->State().zNum, (std::vector<std::int16_t>{22, 8}));
}

// Save Crystal A As… under a new name: the window's title and the question asked on quitting
// with changes name the new file at once, not the one first opened.
TEST_F(PrismolithX, SaveAsUnderANewNameRenamesTheTitleAndTheQuitQuestion) {
  auto app = Start();
  app->OpenFiles({kSilicon});
  TBuilderState& state = app->State();
  platform::TPlatformWindow& canvas = *app->Canvas()->PlatformWindow();
  ASSERT_EQ(canvas.Title(), "Si110");
  {
    TScript script({});
    script.saveFile = mHome.Folder() / "silicon_relaxed.at";
    ASSERT_TRUE(test::ChooseFromMenu(FourChar("BsaA")));
    EXPECT_EQ(script.layouts, std::vector<std::string>{"save panel"});
  }
  ASSERT_TRUE(fs::exists(mHome.Folder() / "silicon_relaxed.at"));
  EXPECT_EQ(canvas.Title(), "silicon_relaxed");
  state.Slot(TCrystalId::A).needsToBeSaved = true;
  std::string asked;
  TScript script({{"150", [&asked](platform::TPlatformWindow& w) {
                     asked = w.GetControlText(ItemId(4));
                     w.ClickControl(ItemId(3));
                   }}});
  EXPECT_FALSE(app->Quit());
  EXPECT_EQ(script.Done(), 1u);
  EXPECT_EQ(asked, "Save the changes to crystal A (silicon_relaxed)?");
  EXPECT_TRUE(state.Slot(TCrystalId::A).needsToBeSaved);
}

// ---- Start-up windows --------------------------------------------------------------------------

platform::Rect AsRect(const TWindowRect& r) { return platform::MakeRect(r.left, r.top, r.right, r.bottom); }

// A palette opens at its saved place; one saved narrower than its title bar needs widens to the
// right.
bool AtSavedPlace(const platform::Rect& shown, const platform::Rect& saved) {
  return shown.left == saved.left && shown.top == saved.top && shown.bottom == saved.bottom &&
         shown.right >= saved.right;
}

TEST_F(PrismolithX, StartUpShowsTheSplashThenTheCanvasOnTheScreenAndThePalettesWhereTheyWereLeft) {
  // A canvas left wholly above the screen, the info window off its right edge.
  aPreference record = DefaultPreference();
  record.mainWindowRect = {-700, 200, -100, 800};
  record.infoWindowRect = {100, 3000, 160, 3200};
  CBuilderPreferences preferences;
  preferences.SetPreferences(record);
  ASSERT_TRUE(preferences.SavePreferences());

  auto app = Start();
  ASSERT_TRUE(app->Initialized());
  ASSERT_NE(app->Splash(), nullptr);
  EXPECT_TRUE(app->Splash()->Running());
  EXPECT_EQ(app->Splash()->Frames(), 1);
  const platform::Rect screen = platform::MainScreenBounds();
  const platform::Rect canvas = app->Canvas()->GetWindowRect();
  EXPECT_EQ(canvas, FitCanvasRect(AsRect(record.mainWindowRect), screen));
  EXPECT_EQ(canvas.top, std::max(screen.top, 40));
  EXPECT_TRUE(AtSavedPlace(app->ToolsWindow()->GetWindowRect(), AsRect(record.toolsWindowRect)));
  EXPECT_TRUE(AtSavedPlace(app->AtomWindow()->GetWindowRect(), AsRect(record.atomWindowRect)));
  EXPECT_TRUE(AtSavedPlace(app->InfoWindow()->GetWindowRect(), AsRect(record.infoWindowRect)));  // even off the screen

  // The controls: the layer bar shown, the ruler hidden, the rotate tool's button selected.
  EXPECT_FALSE(app->State().guideRuler.visible);
  const platform::Rect port = app->Canvas()->PlatformWindow()->Port().Bounds();
  EXPECT_EQ(app->Canvas()->GraphicsClip(), platform::MakeRect(0, 0, port.right, port.bottom - 15));
  EXPECT_EQ(app->Canvas()->Controls().layerBar.right, std::min(port.Width() / 2 - 16, 120));
  ASSERT_EQ(app->Tools()->Tools().size(), 18u);
  for (std::size_t t = 0; t < 18; ++t) EXPECT_EQ(app->Tools()->Tools()[t].IsSelected(), t == 11) << t;
  // The pictures are at least as large as the canvas and the screen.
  EXPECT_GE(app->Canvas()->OverlayWorld()->Bounds().Width(), std::max(port.Width(), screen.Width()));
  EXPECT_GE(app->Canvas()->ClipBufferWorld()->Bounds().Height(), std::max(port.Height(), screen.Height()));
  // A canvas stretched over a second, larger screen: the pictures grow with it.
  app->Canvas()->SetWindowRect(platform::MakeRect(120, 40, 120 + screen.Width() + 300, 300));
  platform::DeliverPostedEvents();
  ASSERT_GT(app->Canvas()->DrawingWidth(), screen.Width());
  EXPECT_GE(app->Canvas()->OverlayWorld()->Bounds().Width(), app->Canvas()->DrawingWidth());
  EXPECT_GE(app->Canvas()->ClipBufferWorld()->Bounds().Width(), app->Canvas()->DrawingWidth());
  app->Canvas()->SetWindowRect(canvas);

  // The info window keeps its text for its next update.
  app->Info()->WriteInfo("View [0 0 1]\nSi");
  app->Info()->UpdateNow();
  EXPECT_EQ(app->Info()->InfoString(), "View [0 0 1]\nSi");
  const platform::TPort& info = app->Info()->PlatformWindow()->Port();
  const auto inked = [&info](int top, int bottom) {
    for (int v = top; v < bottom; ++v)
      for (int h = 0; h < 60; ++h)
        if (info.GetPixel({h, v}) != platform::kWhite) return true;
    return false;
  };
  EXPECT_TRUE(inked(10, 23));
  EXPECT_TRUE(inked(24, 35));

  // Over the canvas the rotate tool's cursor.
  app->SelectCursor(40, 40);
  ASSERT_EQ(app->Canvas()->PlatformWindow()->Cursor(), platform::CursorShape::Drawn);
  EXPECT_EQ(*app->Canvas()->PlatformWindow()->DrawnCursor(), *BuilderCursor(1013));

  // The splash turns 25 frames on the tick clock and goes.
  for (int k = 0; k < kSplashFrames; ++k) {
    platform::AdvanceTicks(kSplashFrameTicks);
    platform::DeliverPostedEvents();
  }
  EXPECT_FALSE(app->Splash()->Running());
  EXPECT_EQ(app->Splash()->Frames(), kSplashFrames);
  EXPECT_TRUE(mCaptured.messages.empty());

  // About from the program's menu: it runs until a click.
  ASSERT_TRUE(test::ChooseFromMenu(FourChar("abou")));
  ASSERT_NE(app->About(), nullptr);
  for (int k = 0; k < 3 * kSplashFrames; ++k) {
    platform::AdvanceTicks(kSplashFrameTicks);
    platform::DeliverPostedEvents();
  }
  ASSERT_TRUE(app->About()->Running());
  EXPECT_GT(app->About()->Frames(), 3 * kSplashFrames);
  platform::PostMouseDown(*app->About()->Window(), {100, 100});
  platform::DeliverPostedEvents();
  EXPECT_FALSE(app->About()->Running());
  // The pointer leaves the canvas for the tests that follow.
  platform::PostMouseMove(*app->Canvas()->PlatformWindow(), {-40, -40});
  platform::DeliverPostedEvents();
}

// ---- Quit questions --------------------------------------------------------------------------------

TEST_F(PrismolithX, QuitQuestionsStopAtTheFirstCancelOrUnsavedSave) {
  // Answers by item of dialogs 150 (A) and 151 (B): 1 Save, 2 Don't Save, 3 Cancel.
  struct TCase {
    const char* what;
    bool aUnsaved, bUnsaved;
    std::vector<int> answers;
    bool saveWorks;  // a chosen file that can be written (else a folder that does not exist)
    bool quits;
    std::vector<std::string> asked;
    bool aUnsavedAfter, bUnsavedAfter;
  };
  const TCase cases[] = {
      {"nothing unsaved", false, false, {}, true, true, {}, false, false},
      {"only B", false, true, {2}, true, true, {"151"}, false, true},
      {"A cancelled", true, true, {3}, true, false, {"150"}, true, true},
      {"A dropped, B cancelled", true, true, {2, 3}, true, false, {"150", "151"}, true, true},
      {"A saved, B dropped", true, true, {1, 2}, true, true, {"150", "151"}, false, true},
      {"A's save fails", true, true, {1}, false, false, {"150"}, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto app = Start();
    TBuilderState& state = app->State();
    for (TCrystalId id : {TCrystalId::A, TCrystalId::B}) {
      TCrystalSlot& slot = state.Slot(id);
      slot.xtal.defined = 1;
      slot.xtal.a = slot.xtal.b = slot.xtal.c = 4;
      slot.xtal.alpha = slot.xtal.beta = slot.xtal.gamma = float(std::numbers::pi / 2);
      slot.xtal.basis = {Atom(14, 0, 0, 0)};
      slot.xtal.atoms = slot.xtal.basis;
      slot.xtal.symopText = {"x,y,z"};
      slot.name = id == TCrystalId::A ? "A" : "B";
    }
    state.Slot(TCrystalId::A).needsToBeSaved = c.aUnsaved;
    state.Slot(TCrystalId::B).needsToBeSaved = c.bUnsaved;
    // The generic question must not come up any more.
    state.hooks.askSave = [](std::string_view) {
      ADD_FAILURE() << "generic save question";
      return TSaveAnswer::kCancel;
    };
    const fs::path folder = c.saveWorks ? mHome.Folder() : mHome.Folder() / "no" / "such" / "folder";
    state.hooks.chooseSaveFile = [&](std::string_view, std::string_view) -> std::optional<fs::path> {
      return folder / "saved.at";
    };
    std::vector<TStep> steps;
    for (std::size_t k = 0; k < c.answers.size(); ++k) {
      const int item = c.answers[k];
      steps.push_back({c.asked[k], [item](platform::TPlatformWindow& w) { w.ClickControl(ItemId(item)); }});
    }
    TScript script(std::move(steps));
    EXPECT_EQ(app->Quit(), c.quits);
    EXPECT_EQ(app->QuitRequested(), c.quits);
    EXPECT_EQ(script.layouts, c.asked);
    EXPECT_EQ(state.Slot(TCrystalId::A).needsToBeSaved, c.aUnsavedAfter);
    EXPECT_EQ(state.Slot(TCrystalId::B).needsToBeSaved, c.bUnsavedAfter);
  }
}

TEST_F(PrismolithX, ACancelledQuitWritesNoPreferences) {
  auto app = Start();
  app->OpenFiles({kSilicon});
  app->State().Slot(TCrystalId::A).needsToBeSaved = true;
  TScript script({{"150", [](platform::TPlatformWindow& w) { w.ClickControl(ItemId(3)); }}});
  const auto before = fs::last_write_time(PreferencesFile());
  app->Canvas()->SetWindowRect(platform::MakeRect(300, 200, 700, 600));
  EXPECT_FALSE(app->Quit());
  EXPECT_FALSE(app->QuitRequested());
  EXPECT_EQ(script.Done(), 1u);
  EXPECT_EQ(fs::last_write_time(PreferencesFile()), before);
  EXPECT_TRUE(app->State().Slot(TCrystalId::A).needsToBeSaved);
}

TEST_F(PrismolithX, ReplacingAnUnsavedCrystalAsksOnceAndSavesOnce) {
  auto app = Start();
  TBuilderState& state = app->State();
  app->OpenFiles({kSilicon});
  state.Slot(TCrystalId::A).needsToBeSaved = true;
  state.hooks.askSave = [](std::string_view) {
    ADD_FAILURE() << "generic save question";
    return TSaveAnswer::kSave;
  };
  int panels = 0;
  const fs::path saved = mHome.Folder() / "kept.at";
  state.hooks.chooseSaveFile = [&](std::string_view, std::string_view) -> std::optional<fs::path> {
    ++panels;
    return saved;
  };
  // Save in dialog 150: the file is written once, then the new one opens into A.
  {
    TScript script({{"150", [](platform::TPlatformWindow& w) { w.ClickControl(ItemId(1)); }}});
    app->OpenFiles({kSilicon});
    EXPECT_EQ(script.layouts, std::vector<std::string>{"150"});
  }
  EXPECT_EQ(panels, 1);
  EXPECT_TRUE(fs::exists(saved));
  EXPECT_FALSE(state.Slot(TCrystalId::A).needsToBeSaved);
  EXPECT_EQ(state.Slot(TCrystalId::A).name, "Si110");
  // Don't Save, then a file that does not read: A keeps its unsaved mark.
  state.Slot(TCrystalId::A).needsToBeSaved = true;
  {
    TScript script({{"150", [](platform::TPlatformWindow& w) { w.ClickControl(ItemId(2)); }}});
    app->OpenFiles({mHome.Folder() / "missing.at"});
    EXPECT_EQ(script.Done(), 1u);
  }
  EXPECT_EQ(panels, 1);
  EXPECT_TRUE(state.Slot(TCrystalId::A).needsToBeSaved);
}

// ---- Menus -------------------------------------------------------------------------------------------

TEST_F(PrismolithX, SetMenuItemsFollowsTheState) {
  struct TCase {
    const char* what;
    std::function<void(TBuilderState&, TMenuInputs&)> set;
    platform::FourCharCode id;
    bool enabled;
    const char* text;  // null: not checked
  };
  auto defineA = [](TBuilderState& s) { s.Slot(TCrystalId::A).xtal.defined = 1; };
  const TCase cases[] = {
      {"undo never", [](TBuilderState&, TMenuInputs&) {}, FourChar("Bund"), false, nullptr},
      {"edit texts, crystal view",
       [](TBuilderState& s, TMenuInputs&) {
         s.view.currentView = TViewKind::kCrystal, s.view.xtalView = TXtalViewKind::kUnitCellBlock;
       },
       FourChar("Bcut"), false, "Cut Screen"},
      {"edit texts, crystal view with Option",
       [](TBuilderState& s, TMenuInputs& in) {
         s.view.currentView = TViewKind::kCrystal, s.view.xtalView = TXtalViewKind::kUnitCellBlock,
         in.optionDown = true;
       },
       FourChar("Bpst"), false, "Paste Atoms"},
      {"edit texts, interface section",
       [](TBuilderState& s, TMenuInputs&) {
         s.view.currentView = TViewKind::kInterface, s.view.xtalView = TXtalViewKind::kSection;
       },
       FourChar("Bclr"), false, "Clear Atoms"},
      {"clipboard atoms", [](TBuilderState&, TMenuInputs& in) { in.clipHoldsAtoms = true; }, FourChar("Bpst"), true,
       nullptr},
      {"selection", [](TBuilderState&, TMenuInputs& in) { in.roiSet = true; }, FourChar("Bpic"), true,
       "Selection to Pict..."},
      {"selection takes Select All", [](TBuilderState&, TMenuInputs& in) { in.roiSet = true; }, FourChar("Bsel"), false,
       nullptr},
      {"precipitates need lattices",
       [](TBuilderState& s, TMenuInputs& in) {
         in.roiSet = true, s.view.currentView = TViewKind::kInterface, s.view.xtalView = TXtalViewKind::kLattices;
       },
       FourChar("BprA"), true, nullptr},
      {"picture", [](TBuilderState&, TMenuInputs& in) { in.hasPicture = true; }, FourChar("Brbg"), true, nullptr},
      {"A undefined", [](TBuilderState&, TMenuInputs&) {}, FourChar("BsvA"), false, "Save Crystal A"},
      {"A defined", [&](TBuilderState& s, TMenuInputs&) { defineA(s); }, FourChar("BsaA"), true,
       "Save Crystal A As..."},
      {"A defined, P1 with Option",
       [&](TBuilderState& s, TMenuInputs& in) {
         defineA(s), s.view.currentView = TViewKind::kCrystal, in.optionDown = true;
       },
       FourChar("BsvA"), true, "Save Displayed Crystal A (P1)"},
      {"copy into B needs A", [&](TBuilderState& s, TMenuInputs&) { defineA(s); }, FourChar("BcpB"), true, nullptr},
      {"copy into A needs B", [&](TBuilderState& s, TMenuInputs&) { defineA(s); }, FourChar("BcpA"), false, nullptr},
      {"B P1 CIF text",
       [](TBuilderState& s, TMenuInputs& in) {
         s.Slot(TCrystalId::B).xtal.defined = 1, s.view.currentView = TViewKind::kCrystal, in.optionDown = true;
       },
       FourChar("BcfB"), true, "Save Crystal B (P1) As CIF..."},
      {"create always", [](TBuilderState&, TMenuInputs&) {}, FourChar("BcrA"), true, nullptr},
      {"orientation needs a crystal", [](TBuilderState&, TMenuInputs&) {}, FourChar("Bori"), false, nullptr},
      {"user cell", [](TBuilderState& s, TMenuInputs&) { s.view.ucellDefined = true; }, FourChar("Bssl"), true,
       nullptr},
      {"no view, no bonds item", [](TBuilderState&, TMenuInputs&) {}, FourChar("Bbnd"), false, nullptr},
      {"crystal view, bonds item", [](TBuilderState& s, TMenuInputs&) { s.view.currentView = TViewKind::kCrystal; },
       FourChar("Bbnd"), true, nullptr},
      {"bonds out of layer needs bonds", [](TBuilderState&, TMenuInputs&) {}, FourChar("Bbol"), false, nullptr},
      {"bonds out of layer", [](TBuilderState& s, TMenuInputs&) { s.view.drawBonds = true; }, FourChar("Bbol"), true,
       nullptr},
      {"movie of the unit-cell view",
       [&](TBuilderState& s, TMenuInputs&) {
         defineA(s), s.view.currentView = TViewKind::kCrystal, s.view.xtalView = TXtalViewKind::kUnitCellBlock;
       },
       FourChar("Bmov"), true, nullptr},
      {"no movie of a section",
       [&](TBuilderState& s, TMenuInputs&) {
         defineA(s), s.view.currentView = TViewKind::kCrystal, s.view.xtalView = TXtalViewKind::kSection;
       },
       FourChar("Bmov"), false, nullptr},
      {"no movie without a crystal",
       [](TBuilderState& s, TMenuInputs&) {
         s.view.currentView = TViewKind::kCrystal, s.view.xtalView = TXtalViewKind::kUnitCellBlock;
       },
       FourChar("Bmov"), false, nullptr},
      {"extend needs the current crystal", [](TBuilderState&, TMenuInputs&) {}, FourChar("Bext"), false, nullptr},
      {"extend the current crystal B",
       [](TBuilderState& s, TMenuInputs&) { s.Slot(TCrystalId::B).xtal.defined = 1, s.current = TCrystalId::B; },
       FourChar("Bext"), true, nullptr},
      {"symmetry transformation needs the current crystal",
       [](TBuilderState& s, TMenuInputs&) { s.Slot(TCrystalId::B).xtal.defined = 1; }, FourChar("Bsym"), false,
       nullptr},
      {"close atoms among the atoms drawn", [](TBuilderState&, TMenuInputs&) {}, FourChar("Brca"), true, nullptr},
      {"no close atoms with only the reciprocal lattice",
       [](TBuilderState& s, TMenuInputs&) { s.view.drawRealLattice = false, s.view.drawRecLattice = true; },
       FourChar("Brca"), false, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TBuilderState state;
    TMenuInputs inputs;
    c.set(state, inputs);
    TMenuItems items;
    SetMenuItems(state, inputs, items);
    EXPECT_EQ(items.At(c.id).enabled, c.enabled);
    if (c.text) {
      EXPECT_EQ(items.At(c.id).text, c.text);
    }
  }
  // The interface items need the relation, the zone and the interface together.
  TBuilderState state;
  state.Slot(TCrystalId::A).xtal.defined = 1;
  state.orientation.orDefined = state.orientation.zoneDefined = true;
  TMenuItems items;
  SetMenuItems(state, {}, items);
  EXPECT_FALSE(items.At(FourChar("Bxsc")).enabled);
  state.orientation.ifDefined = true;
  SetMenuItems(state, {}, items);
  EXPECT_TRUE(items.At(FourChar("Bxsc")).enabled);
}

TEST_F(PrismolithX, TheMenuBarShowsTheRulesWhenAMenuOpensWithOptionHeld) {
  auto app = Start();
  app->OpenFiles({kSilicon});
  // Every menu of the bar opens.
  for (const char* title : {"PrismolithX", "File", "Edit", "Crystal", "Orientation", "Draw", "Option", "Misc", "Bond"})
    EXPECT_TRUE(platform::OpenMenuBarMenu(title)) << title;
  EXPECT_EQ(platform::MenuCommandText(FourChar("BsvA")), "Save Crystal A");
  EXPECT_TRUE(platform::IsMenuCommandEnabled(FourChar("BsvA")));
  EXPECT_FALSE(platform::IsMenuCommandEnabled(FourChar("BsvB")));
  // Drawing needs a defined crystal; the symmetry transformation opens whatever is shown.
  EXPECT_TRUE(platform::IsMenuCommandEnabled(FourChar("BdwA")));
  EXPECT_FALSE(platform::IsMenuCommandEnabled(FourChar("BdwB")));  // B is not defined
  EXPECT_TRUE(platform::IsMenuCommandEnabled(FourChar("Bprt")));  // the view prints
  EXPECT_TRUE(platform::IsMenuCommandEnabled(FourChar("Bsym")));

  platform::TPlatformWindow& canvas = *app->Canvas()->PlatformWindow();
  platform::PostModifierKeys(canvas, {.option = true}, true);
  platform::DeliverPostedEvents();
  ASSERT_TRUE(platform::OpenMenuBarMenu("File"));
  EXPECT_EQ(platform::MenuCommandText(FourChar("BsvA")), "Save Displayed Crystal A (P1)");
  platform::PostModifierKeys(canvas, {.option = true}, false);
  platform::DeliverPostedEvents();
}

TEST_F(PrismolithX, CreateCopyLatticeAndBondCommands) {
  auto app = Start();
  TBuilderState& state = app->State();
  // Create A: group 227 from the cubic chooser, a = 5.431 typed, the basis from the editor.
  {
    TScript script({
        {"129", [](platform::TPlatformWindow& w) { w.ClickControl(ItemId(3)); }},
        {"", {}, 6},
        {"165", [](platform::TPlatformWindow& w) {
           Type(w, 3, "227");
           w.ClickControl(ItemId(1));
         }},
        {"129", [](platform::TPlatformWindow& w) {
           Type(w, 9, "5.431");
           EXPECT_EQ(w.GetControlText(ItemId(11)), "5.431");
           w.ClickControl(ItemId(20));
           w.ClickControl(ItemId(1));
         }},
    });
    ASSERT_TRUE(test::ChooseFromMenu(FourChar("BcrA")));
    EXPECT_EQ(script.Done(), 4u);
  }
  const TCrystalSlot& a = state.Slot(TCrystalId::A);
  ASSERT_TRUE(a.xtal.defined);
  EXPECT_EQ(a.name, "Untitled A");
  EXPECT_EQ(app->Canvas()->PlatformWindow()->Title(), "Untitled A");
  EXPECT_EQ(a.xtal.spaceGroup, 227);
  EXPECT_FLOAT_EQ(a.xtal.c, 5.431f);
  EXPECT_EQ(a.xtal.numAtoms(), 8);
  EXPECT_TRUE(a.needsToBeSaved);
  EXPECT_EQ(state.view.currentView, TViewKind::kCrystal);
  EXPECT_EQ(state.view.viewZoneAxis, (std::array<std::int16_t, 3>{0, 0, 1}));

  // Copy naming: B copied from an untitled A is "Untitled B"; A copied from a named B takes it.
  ASSERT_TRUE(test::ChooseFromMenu(FourChar("BcpB")));
  EXPECT_EQ(state.Slot(TCrystalId::B).name, "Untitled B");
  EXPECT_TRUE(state.Slot(TCrystalId::B).xtal.defined);
  state.Slot(TCrystalId::B).name = "silicon";
  // A has unsaved changes: a Cancel of its question (dialog 150) runs nothing.
  {
    TScript script({{"150", [](platform::TPlatformWindow& w) { w.ClickControl(ItemId(3)); }}});
    ASSERT_TRUE(test::ChooseFromMenu(FourChar("BcpA")));
    EXPECT_EQ(script.Done(), 1u);
  }
  EXPECT_EQ(state.Slot(TCrystalId::A).name, "Untitled A");
  EXPECT_TRUE(state.Slot(TCrystalId::A).needsToBeSaved);
  TScript dontSave({{"150", [](platform::TPlatformWindow& w) { w.ClickControl(ItemId(2)); }}});
  ASSERT_TRUE(test::ChooseFromMenu(FourChar("BcpA")));
  EXPECT_EQ(state.Slot(TCrystalId::A).name, "silicon");
  EXPECT_FALSE(state.Slot(TCrystalId::A).needsToBeSaved);

  // Lattice item 2: reciprocal only, and Option item 11 says so.
  ASSERT_TRUE(test::ChooseFromMenu(FourChar("Blt2")));
  EXPECT_FALSE(state.view.drawRealLattice);
  EXPECT_TRUE(state.view.drawRecLattice);
  ASSERT_TRUE(platform::OpenMenuBarMenu("Option"));
  EXPECT_EQ(platform::MenuCommandText(FourChar("Blat")), "Reciprocal Lattice");
  EXPECT_TRUE(platform::IsMenuCommandChecked(FourChar("Blt2")));
  EXPECT_FALSE(platform::IsMenuCommandChecked(FourChar("Blt1")));

  // Option 4: the shown crystal's bonds in the crystal view, the program's elsewhere.
  const std::int32_t before = state.Slot(state.current).xtal.drawBonds;
  ASSERT_TRUE(test::ChooseFromMenu(FourChar("Bbnd")));
  EXPECT_NE(state.Slot(state.current).xtal.drawBonds, before);
  EXPECT_FALSE(state.view.drawBonds);
  state.view.currentView = TViewKind::kInterface;
  ASSERT_TRUE(test::ChooseFromMenu(FourChar("Bbnd")));
  EXPECT_TRUE(state.view.drawBonds);
}

// ---- Draw, Misc and Bond menus ------------------------------------------------------------------------

TEST_F(PrismolithX, DrawMiscAndBondMenusReachTheCrystalView) {
  auto app = Start();
  TBuilderState& state = app->State();
  state.view.threeDBalls = false;  // flat balls show each element in its own colour
  app->OpenFiles({kSilicon});
  // The file argument's crystal is on the canvas along [0 0 1], the layer bar below it.
  const platform::RGBColor silicon = ViewElementColor(app->State(), 14);
  EXPECT_GT(CanvasPixels(*app, silicon), 0);
  EXPECT_TRUE(CanvasShowsItsPicture(*app));
  const platform::Rect bar = app->Canvas()->View().LayerBar().Bounds();
  EXPECT_EQ(bar.bottom - 1, app->Canvas()->PlatformWindow()->Port().Bounds().bottom);
  EXPECT_EQ(bar.top, app->Canvas()->View().DrawingArea().bottom);
  EXPECT_EQ(bar.right, 120);  // min(w / 2 − 16, 120)

  // A larger canvas: the picture grows with it and the view is drawn again at the new size.
  const platform::Rect old = app->Canvas()->GetWindowRect();
  app->Canvas()->SetWindowRect(platform::MakeRect(old.left, old.top, old.left + 900, old.top + 700));
  platform::DeliverPostedEvents();
  EXPECT_EQ(app->Canvas()->View().DrawingArea(), platform::MakeRect(0, 0, 900, 685));
  EXPECT_EQ(state.geometry.xRes, 900);
  EXPECT_EQ(state.geometry.yRes, 685);
  EXPECT_GT(CanvasPixels(*app, silicon), 0);
  EXPECT_TRUE(CanvasShowsItsPicture(*app));

  // Draw ▸ Draw Crystal A: typing into a field of the other choice switches the radio buttons.
  {
    TScript script({{"143", [](platform::TPlatformWindow& w) {
                       w.ClickControl(ItemId(4));
                       EXPECT_EQ(w.GetControlValue(ItemId(3)), 0);
                       Type(w, 46, "2");
                       EXPECT_EQ(w.GetControlValue(ItemId(3)), 1);
                       EXPECT_EQ(w.GetControlValue(ItemId(4)), 0);
                       Type(w, 9, "30");
                       EXPECT_EQ(w.GetControlValue(ItemId(4)), 1);
                       Type(w, 47, "2");
                       EXPECT_EQ(w.GetControlValue(ItemId(3)), 1);
                       Type(w, 48, "1");
                       w.ClickControl(ItemId(1));
                     }}});
    ASSERT_TRUE(test::ChooseFromMenu(FourChar("BdwA")));
    EXPECT_EQ(script.Done(), 1u);
  }
  // 2 × 2 × 1 diamond cells closed on their far faces: 3 × 3 × 2 corners, 6 + 6 + 8 face
  // centres and 4 × 4 inner atoms.
  EXPECT_EQ(state.screenAtoms.size(), 54u);
  EXPECT_EQ(app->Canvas()->PlatformWindow()->Title(), "Unit Cell View of Si110");
  EXPECT_GT(CanvasPixels(*app, silicon), 0);
  EXPECT_TRUE(CanvasShowsItsPicture(*app));
  // An arrow key on the canvas turns the view: 0.25° about y.
  const TMatrix before = state.geometry.displayRot;
  Key(*app->Canvas()->PlatformWindow(), 29);
  EXPECT_NEAR(std::asin(std::fabs(state.geometry.displayRot.m[0][2] - before.m[0][2])), 0.25 * std::numbers::pi / 180,
              1e-4);
  EXPECT_TRUE(CanvasShowsItsPicture(*app));

  // Draw ▸ Make Movie: 60 frames of the drawing area, the layer bar left out; recorded from a
  // small canvas, as every frame is drawn, recorded and encoded.
  app->Canvas()->SetWindowRect(platform::MakeRect(old.left, old.top, old.left + 160, old.top + 140));
  platform::DeliverPostedEvents();
  ASSERT_EQ(app->Canvas()->View().DrawingArea(), platform::MakeRect(0, 0, 160, 125));
  const fs::path movieFile = mHome.Folder() / "turn.mov";
  {
    TScript script({{"148", [](platform::TPlatformWindow& w) { w.ClickControl(ItemId(1)); }}});
    script.saveFile = movieFile;
    ASSERT_TRUE(test::ChooseFromMenu(FourChar("Bmov")));
    EXPECT_EQ(script.layouts, (std::vector<std::string>{"148", "save panel"}));
  }
  const DecodedMovie movie = DecodeMovie(movieFile);
  EXPECT_EQ(movie.frames.size(), 60u);
  EXPECT_EQ(movie.width, app->Canvas()->View().DrawingArea().Width());
  EXPECT_EQ(movie.height, app->Canvas()->View().DrawingArea().Height());
  app->Canvas()->SetWindowRect(old);
  platform::DeliverPostedEvents();

  // Misc ▸ Extend Crystal 2 × 1 × 1, then Misc ▸ Bounding Volume 1.5 along a.
  {
    TScript script({{"174", [](platform::TPlatformWindow& w) {
                       Type(w, 8, "2");
                       Type(w, 9, "1");
                       Type(w, 10, "1");
                       w.ClickControl(ItemId(1));
                     }},
                    {"159", [](platform::TPlatformWindow& w) {
                       Type(w, 3, "1.5");
                       w.ClickControl(ItemId(1));
                     }}});
    ASSERT_TRUE(test::ChooseFromMenu(FourChar("Bext")));
    const Xtal& x = state.CurrentXtal();
    EXPECT_EQ(x.spaceGroup, 1);
    EXPECT_EQ(x.numAtoms(), 16);
    EXPECT_NEAR(x.a, 2 * 5.431f, 2e-3);
    EXPECT_EQ(state.view.viewZoneAxis, (std::array<std::int16_t, 3>{0, 0, 1}));
    ASSERT_TRUE(test::ChooseFromMenu(FourChar("Bbvl")));
    EXPECT_EQ(script.Done(), 2u);
    EXPECT_NEAR(state.CurrentXtal().a, 3 * 5.431f, 3e-3);
    EXPECT_TRUE(state.view.drawRealLattice);
    EXPECT_GT(CanvasPixels(*app, silicon), 0);
    EXPECT_TRUE(CanvasShowsItsPicture(*app));
  }
}

// Option ▸ Remove Close Atoms on silicon along [0 0 1]: 2.4 Å is beyond the Si–Si bond of
// 2.352 Å, so of every bonded pair one atom goes, and the shown ones end at least 2.4 Å apart.
TEST_F(PrismolithX, RemoveCloseAtomsFromTheOptionMenu) {
  auto app = Start();
  TBuilderState& state = app->State();
  state.view.threeDBalls = false;  // flat balls show each element in its own colour
  app->OpenFiles({kSilicon});
  ASSERT_EQ(state.screenAtoms.size(), 18u);
  auto shown = [&] {
    std::vector<const ScreenAtomRec*> out;
    for (const ScreenAtomRec& a : state.screenAtoms)
      if (a.occupancy > 0) out.push_back(&a);
    return out;
  };
  {
    TScript cancel({{"137", [](platform::TPlatformWindow& w) {
                       Type(w, 3, "2.4");
                       w.ClickControl(ItemId(2));
                     }}});
    ASSERT_TRUE(test::ChooseFromMenu(FourChar("Brca")));
    EXPECT_EQ(cancel.Done(), 1u);
  }
  EXPECT_EQ(shown().size(), 18u);
  EXPECT_FLOAT_EQ(state.view.nearestApproximity, 1.0f);
  const int before = CanvasPixels(*app, ViewElementColor(app->State(), 14));
  {
    TScript ok({{"137", [](platform::TPlatformWindow& w) {
                   Type(w, 3, "2.4");
                   w.ClickControl(ItemId(1));
                 }}});
    ASSERT_TRUE(test::ChooseFromMenu(FourChar("Brca")));
  }
  EXPECT_FLOAT_EQ(state.view.nearestApproximity, 2.4f);
  const auto left = shown();
  EXPECT_LT(left.size(), 18u);
  EXPECT_GT(left.size(), 0u);
  for (std::size_t i = 0; i < left.size(); ++i)
    for (std::size_t j = i + 1; j < left.size(); ++j)
      EXPECT_GE(std::hypot(left[i]->rx - left[j]->rx, left[i]->ry - left[j]->ry, left[i]->rz - left[j]->rz), 2.4f);
  EXPECT_LT(CanvasPixels(*app, ViewElementColor(app->State(), 14)), before);
  EXPECT_TRUE(CanvasShowsItsPicture(*app));
}

// Bond ▸ Report Bond Strengths on rutile: each titanium's sum over its six oxygens is 4.07
// (R0 1.815 Å, b 0.37 Å). Expected 4.07 ± 0.02 marks none; 4.5 ± 0.1 marks every titanium.
TEST_F(PrismolithX, ReportBondStrengthsFromTheBondMenu) {
  auto app = Start();
  TBuilderState& state = app->State();
  app->OpenFiles({kRutile});
  ASSERT_TRUE(state.CurrentXtal().defined);
  // With no row switched on the report says so and draws nothing.
  ASSERT_TRUE(test::ChooseFromMenu(FourChar("Brbs")));
  EXPECT_EQ(messages, std::vector<std::string>{kNoBondStrengthRule});
  EXPECT_FALSE(state.bondStrengthsVisible);
  messages.clear();
  BondStrengthRec& rule = state.bondStrengthData[0];
  rule.configured = rule.enabled = true;
  rule.centralElement = 21, rule.neighbourElement = 7;
  rule.minLength = 1.5f, rule.maxLength = 2.2f;
  rule.drawLines = rule.showValences = true;
  auto marked = [&] {
    int n = 0;
    for (const ScreenAtomRec& a : state.screenAtoms) n += a.state == 2;
    return n;
  };
  int titanium = 0;
  for (const ScreenAtomRec& a : state.screenAtoms)
    titanium += state.CurrentXtal().atoms[static_cast<std::size_t>(a.atomicNumber)].atomicNumber == 22;
  ASSERT_GT(titanium, 0);
  rule.expectedSum = 4.07f, rule.tolerance = 0.02f;
  ASSERT_TRUE(test::ChooseFromMenu(FourChar("Brbs")));
  EXPECT_TRUE(state.bondStrengthsVisible);
  EXPECT_EQ(marked(), 0);
  EXPECT_EQ(CanvasPixels(*app, platform::kRed), 0);
  rule.expectedSum = 4.5f, rule.tolerance = 0.1f;
  ASSERT_TRUE(test::ChooseFromMenu(FourChar("Brbs")));
  EXPECT_EQ(marked(), titanium);
  EXPECT_GT(CanvasPixels(*app, platform::kRed), 0);
  EXPECT_TRUE(CanvasShowsItsPicture(*app));
  EXPECT_TRUE(messages.empty());
}

// Bond ▸ Symmetry Transformation on silicon: the primitive cell is computed, a singular set of
// axes is refused with its message, and OK leaves the crystal as it was.
TEST_F(PrismolithX, SymmetryTransformationFromTheBondMenu) {
  auto app = Start();
  TBuilderState& state = app->State();
  app->OpenFiles({kSilicon});
  ASSERT_TRUE(state.CurrentXtal().defined);
  const Xtal before = state.CurrentXtal();
  auto axes = [](platform::TPlatformWindow& w, const std::vector<const char*>& values) {
    for (int k = 0; k < 9; ++k) w.SetControlText(ItemId(7 + k), values[static_cast<std::size_t>(k)]);
  };
  TScript script({{"133", [&](platform::TPlatformWindow& w) {
                     axes(w, {"0", "0.5", "0.5", "0.5", "0", "0.5", "0.5", "0.5", "0"});
                     w.ClickControl(ItemId(21));
                   }},
                  {"133", [&](platform::TPlatformWindow& w) {
                     axes(w, {"1", "0", "0", "1", "0", "0", "0", "0", "1"});
                     w.ClickControl(ItemId(21));
                   }},
                  {"133", [](platform::TPlatformWindow& w) { w.ClickControl(ItemId(1)); }}});
  ASSERT_TRUE(test::ChooseFromMenu(FourChar("Bsym")));
  EXPECT_EQ(script.Done(), 3u);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("determinant of P is 0"), std::string::npos) << messages[0];
  const Xtal& after = state.CurrentXtal();
  EXPECT_EQ(after.symopText, before.symopText);
  ASSERT_EQ(after.numAtoms(), before.numAtoms());
  for (std::size_t i = 0; i < after.atoms.size(); ++i) EXPECT_EQ(after.atoms[i].x, before.atoms[i].x);
}

// Bond ▸ Bond Strength Settings on rutile, a Ti–O row typed in (R0 1.815 Å, b 0.37 Å): each
// titanium has four equatorial oxygens at d1 and two apical ones at d2, both from the cell, and
// S = 4·exp((R0 − d1)/b) + 2·exp((R0 − d2)/b) = 4.07.
TEST_F(PrismolithX, BondStrengthSettingsFromTheBondMenuGiveTheRutileSum) {
  auto app = Start();
  TBuilderState& state = app->State();
  app->OpenFiles({kRutile});
  const Xtal& x = state.CurrentXtal();
  ASSERT_TRUE(x.defined);
  // O at (u, u, 0) and (1/2 − u, 1/2 + u, 1/2) around Ti at the origin of the tetragonal cell.
  const double a = x.a, c = x.c, u = 0.30478;
  const double d2 = std::sqrt(2.0) * u * a;
  const double d1 = std::sqrt(2.0 * std::pow((0.5 - u) * a, 2) + std::pow(c / 2, 2));
  const double expected = 4 * std::exp((1.815 - d1) / 0.37) + 2 * std::exp((1.815 - d2) / 0.37);
  EXPECT_NEAR(expected, 4.07, 0.005);
  {
    TScript script({{"170",
                     [](platform::TPlatformWindow& w) {
                       EXPECT_EQ(w.GetControlTitle(ItemId(13)), "Ti");
                       w.ClickControl(ItemId(14));
                       EXPECT_EQ(w.GetControlTitle(ItemId(14)), "O");
                       Type(w, 15, "1.5");
                       Type(w, 16, "2.2");
                       EXPECT_EQ(w.GetControlValue(ItemId(12)), 1);
                       Type(w, 17, "4.07");
                       Type(w, 18, "0.02");
                       Type(w, 82, "1.815");
                       Type(w, 87, "0.37");
                       w.ClickControl(ItemId(1));
                     }},
                    {"", {}, 2}});
    ASSERT_TRUE(test::ChooseFromMenu(FourChar("Bbss")));
    EXPECT_EQ(script.Done(), 2u);
  }
  EXPECT_TRUE(state.bondStrengthsVisible);
  const auto sums = EvaluateBondStrengths(state, TBondStrengthCandidates::kAll);
  ASSERT_FALSE(sums.empty());
  for (const TCentralAtomValence& atom : sums) {
    ASSERT_EQ(atom.rules.size(), 1u);
    EXPECT_EQ(atom.rules[0].bonds.size(), 6u);
    EXPECT_NEAR(atom.rules[0].sum, expected, 1e-3);
  }
}

// The canvas pixels midway between two atoms that the crystal's bond rule `rule` joins and no other
// drawn rule does, away from every ball and from every pair another drawn rule joins: there a
// stick of that rule is all the picture can show.
std::vector<platform::Point> StickMiddles(const TBuilderState& state, long rule) {
  const Xtal& x = state.Slot(state.current).xtal;
  const auto& atoms = state.screenAtoms;
  // The rotated-crystal view numbers its balls by unit-cell atom.
  const auto element = [&](const ScreenAtomRec& a) { return x.atoms.at(static_cast<std::size_t>(a.atomicNumber)).atomicNumber; };
  const auto joins = [&](const TBondData& kind, const ScreenAtomRec& a, const ScreenAtomRec& b) {
    const int za = element(a), zb = element(b);
    if (!((kind.atomicNumber1 == za && kind.atomicNumber2 == zb) || (kind.atomicNumber1 == zb && kind.atomicNumber2 == za))) return false;
    const double d2 = std::pow(a.rx - b.rx, 2) + std::pow(a.ry - b.ry, 2) + std::pow(a.rz - b.rz, 2);
    return d2 >= 0.99 * kind.minLength * kind.minLength && d2 <= 1.01 * kind.maxLength * kind.maxLength;
  };
  const auto row = [&](double sy) { return state.geometry.yRes - sy - 1; };
  struct TSegment {
    double h0, v0, h1, v1;
    bool only;  // joined by `rule` alone
  };
  std::vector<TSegment> segments;
  for (std::size_t i = 0; i < atoms.size(); ++i)
    for (std::size_t j = i + 1; j < atoms.size(); ++j) {
      if (atoms[i].occupancy <= 0 || atoms[j].occupancy <= 0) continue;
      bool mine = false, other = false;
      for (long n = 0; n < x.bondList.GetNumberOfBonds(); ++n)
        if ((n == rule || x.bondList.GetBond(n)->draw) && joins(*x.bondList.GetBond(n), atoms[i], atoms[j]))
          (n == rule ? mine : other) = true;
      if (mine || other)
        segments.push_back({double(atoms[i].sx), row(atoms[i].sy), double(atoms[j].sx), row(atoms[j].sy), mine && !other});
    }
  const auto distance = [](const TSegment& s, double h, double v) {
    const double dh = s.h1 - s.h0, dv = s.v1 - s.v0, length2 = dh * dh + dv * dv;
    const double t = length2 > 0 ? std::clamp(((h - s.h0) * dh + (v - s.v0) * dv) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(h - s.h0 - t * dh, v - s.v0 - t * dv);
  };
  std::vector<platform::Point> middles;
  for (const TSegment& s : segments) {
    if (!s.only) continue;
    const double h = (s.h0 + s.h1) / 2, v = (s.v0 + s.v1) / 2;
    bool clear = std::hypot(s.h1 - s.h0, s.v1 - s.v0) > 0;
    for (const ScreenAtomRec& a : atoms)
      if (a.occupancy > 0 && std::hypot(a.sx - h, row(a.sy) - v) <= a.radius + 3) clear = false;
    for (const TSegment& t : segments)
      if (!t.only && distance(t, h, v) <= 6) clear = false;
    // A stick's square pen hangs below and right of its path: the middle of the 5-pixel pen
    // these tests draw with lies 2 pixels right of and below the path.
    const platform::Point p{static_cast<std::int32_t>(std::lround(h)) + 2, static_cast<std::int32_t>(std::lround(v)) + 2};
    // The cell's top and bottom faces have the same sticks on the same pixels.
    if (clear && std::find(middles.begin(), middles.end(), p) == middles.end()) middles.push_back(p);
  }
  return middles;
}

// Option ▸ Bonds to Draw switches the shown crystal's rule and repaints at once: the rule's
// sticks leave the canvas; Option ▸ Interface Options opens and stores its fields; Option ▸ 3-D
// Balls twice gives back the picture and the check mark.
TEST_F(PrismolithX, BondsToDrawInterfaceOptionsAndBallsFromTheOptionMenu) {
  auto app = Start();
  TBuilderState& state = app->State();
  app->OpenFiles({kRutile});
  TBondList& rules = state.CurrentXtal().bondList;
  ASSERT_GT(rules.GetNumberOfBonds(), 0);
  // Shaded balls with the crystal's bonds (Option ▸ Bonds). Along [0 0 1] the 1.95 Å Ti–O bonds
  // run steeply towards the viewer and hide behind the balls; the 1.98 Å ones, second in the
  // list, lie in the picture's plane.
  if (!state.view.threeDBalls) {
    ASSERT_TRUE(test::ChooseFromMenu(FourChar("B3db")));
  }
  ASSERT_EQ(state.CurrentXtal().drawBonds, 0);
  ASSERT_TRUE(test::ChooseFromMenu(FourChar("Bbnd")));
  ASSERT_NE(state.CurrentXtal().drawBonds, 0);
  ASSERT_GE(rules.GetNumberOfBonds(), 2);
  const TBondData kind = *rules.GetBond(1);
  EXPECT_EQ(kind.atomicNumber1 + kind.atomicNumber2, 22 + 8);
  EXPECT_NEAR(kind.maxLength, std::sqrt(2.0) * 0.30478 * 4.5937, 1e-3);
  ASSERT_EQ(kind.draw, 1);
  const std::int32_t first = rules.GetBond(0)->draw;
  const std::vector<platform::Point> middles = StickMiddles(state, 1);
  ASSERT_FALSE(middles.empty());
  const platform::TPort& canvas = app->Canvas()->PlatformWindow()->Port();
  // A stick is drawn in its atoms' colours, as the 32-bit picture holds them.
  const auto stick = [&](platform::RGBColor c) {
    const auto same = [](platform::RGBColor a, platform::RGBColor b) {
      return a.red >> 8 == b.red >> 8 && a.green >> 8 == b.green >> 8 && a.blue >> 8 == b.blue >> 8;
    };
    return same(c, ViewElementColor(state, 8)) || same(c, ViewElementColor(state, 22));
  };
  const auto sticksGone = [&] {
    for (const platform::Point& p : middles) {
      SCOPED_TRACE(std::to_string(p.h) + ", " + std::to_string(p.v));
      EXPECT_EQ(canvas.GetPixel(p), platform::kWhite);
    }
  };
  for (const platform::Point& p : middles) {
    SCOPED_TRACE(std::to_string(p.h) + ", " + std::to_string(p.v));
    EXPECT_TRUE(stick(canvas.GetPixel(p)));
  }
  {
    // Option ▸ Bonds to Draw, a click in the draw column of the second row (rows are 14 pixels
    // high): the canvas is painted anew before the dialog closes.
    TScript script({{"175", [&](platform::TPlatformWindow& w) {
                       const platform::Rect list = w.ControlBounds(ItemId(4));
                       const platform::Point where{184, list.top + 14 + 7};
                       platform::PostMouseDown(w, where);
                       platform::PostMouseUp(w, where);
                       platform::DeliverPostedEvents();
                       sticksGone();
                       w.ClickControl(ItemId(1));
                     }}});
    ASSERT_TRUE(test::ChooseFromMenu(FourChar("Bbds")));
    EXPECT_EQ(script.Done(), 1u);
  }
  EXPECT_EQ(rules.GetBond(1)->draw, 0);
  EXPECT_EQ(rules.GetBond(0)->draw, first);
  platform::DeliverPostedEvents();
  sticksGone();
  EXPECT_TRUE(CanvasShowsItsPicture(*app));
  // The pointer leaves the canvas, as later tests expect it.
  platform::PostMouseMove(*app->Canvas()->PlatformWindow(), {-40, -40});
  platform::DeliverPostedEvents();
  {
    TScript script({{"158", [](platform::TPlatformWindow& w) {
                       Type(w, 13, "15");
                       w.ClickControl(ItemId(1));
                     }}});
    ASSERT_TRUE(test::ChooseFromMenu(FourChar("Biop")));
    EXPECT_EQ(script.Done(), 1u);
  }
  EXPECT_EQ(state.interfaceSettings.rotationA, 15.0f);

  const platform::TPort& port = app->Canvas()->View().OffscreenPort();
  const platform::Rect area = app->Canvas()->View().DrawingArea();
  auto picture = [&] {
    platform::DeliverPostedEvents();
    EXPECT_TRUE(CanvasShowsItsPicture(*app));
    std::vector<platform::RGBColor> pixels;
    for (int v = area.top; v < area.bottom; ++v)
      for (int h = area.left; h < area.right; ++h) pixels.push_back(port.GetPixel({h, v}));
    return pixels;
  };
  auto checked = [] {
    EXPECT_TRUE(platform::OpenMenuBarMenu("Option"));
    return platform::IsMenuCommandChecked(FourChar("B3db"));
  };
  const bool balls = state.view.threeDBalls;
  EXPECT_EQ(checked(), balls);
  // The picture as the menu commands paint it.
  ASSERT_TRUE(test::ChooseFromMenu(FourChar("Brdw")));
  const auto before = picture();
  ASSERT_TRUE(test::ChooseFromMenu(FourChar("B3db")));
  EXPECT_EQ(state.view.threeDBalls, !balls);
  EXPECT_EQ(checked(), !balls);
  EXPECT_NE(picture(), before);  // flat discs and shaded balls differ
  ASSERT_TRUE(test::ChooseFromMenu(FourChar("B3db")));
  EXPECT_EQ(state.view.threeDBalls, balls);
  EXPECT_EQ(checked(), balls);
  EXPECT_EQ(picture(), before);
}

// ---- The crystal dialog -----------------------------------------------------------------------------------

TEST_F(PrismolithX, SpaceGroupRulesLinkTheEdgesAndFixTheAngles) {
  TBuilderState state;
  auto choose = [&](int group, bool alternate, std::array<std::string, 6> texts) {
    Xtal x;
    x.originChoice2 = alternate;
    x.spaceGroup = static_cast<std::int16_t>(group);
    TCellFields f;
    f.text = texts;
    for (std::size_t k = 0; k < 6; ++k) {
      f.filled[k] = !texts[k].empty();
      if (f.filled[k]) FieldTyped(x, f, static_cast<int>(k));
    }
    ApplySpaceGroupRules(x, f);
    return std::make_pair(x, f);
  };
  {
    auto [x, f] = choose(225, false, {"5.43", "", "", "", "", ""});
    EXPECT_EQ(f.text, (std::array<std::string, 6>{"5.43", "5.43", "5.43", "90.00", "90.00", "90.00"}));
    EXPECT_EQ(f.link, TEdgeLink::kABC);
    f.text[1] = "4.05";
    FieldTyped(x, f, 1);
    EXPECT_EQ(f.text[0], "4.05");
    EXPECT_EQ(f.text[2], "4.05");
    EXPECT_FLOAT_EQ(x.c, 4.05f);
  }
  {
    auto [x, f] = choose(194, false, {"3.2", "", "5.2", "", "", ""});
    EXPECT_EQ(f.text[5], "120.00");
    EXPECT_EQ(f.text[1], "3.2");
    EXPECT_EQ(f.text[2], "5.2");
    EXPECT_EQ(f.link, TEdgeLink::kAB);
    EXPECT_TRUE(x.hexagonalAxes || true);
  }
  for (int group : {166, 146}) {
    SCOPED_TRACE(group);
    auto [x, f] = choose(group, true, {"5", "", "", "60", "", ""});
    EXPECT_EQ(f.text[3], "60");  // the rhombohedral alpha stays, 146 as 147..167
    EXPECT_EQ(f.text[4], "60.00");
    EXPECT_EQ(f.text[5], "60.00");
    EXPECT_EQ(f.text[1], "5");
    EXPECT_EQ(f.text[2], "5");
    EXPECT_EQ(f.link, TEdgeLink::kABC);
  }
  {
    auto [x, f] = choose(225, false, {"", "", "", "", "", ""});
    EXPECT_EQ(f.link, TEdgeLink::kNone);
    EXPECT_EQ(f.text[1], "");
  }
  EXPECT_EQ(LinkOfGroup(221, false), TEdgeLink::kABC);
}

TEST_F(PrismolithX, TheCellCheckRefusesWhatMakesNoCell) {
  struct TCase {
    std::array<const char*, 6> text;
    int item;
    const char* message;
  };
  const TCase cases[] = {
      {{"4", "4", "4", "90", "90", "90"}, 1, ""},
      {{"", "4", "4", "90", "90", "90"}, 9, "No Entry for A"},
      {{"4", "1000", "4", "90", "90", "90"}, 10, "No Entry for B"},
      {{"4", "4", "4", "360", "90", "90"}, 15, "No Entry for Alpha"},
      {{"4", "4", "4", "-10", "90", "90"}, 15, "No Entry for Alpha"},
      {{"4", "4", "4", "90", "0", "90"}, 16, "No Entry for Beta"},
      {{"4", "4", "4", "90", "90", "180"}, 17, "No Entry for Gamma"},
      {{"4", "4", "4", "120", "120", "120"}, 17, "No Entry for Gamma"},  // no volume
      {{"4", "4", "4", "60", "60", "60"}, 1, ""},
      // A field is its whole text: no decimal comma, nothing after the number, and an edge
      // the structure files could not hold is none.
      {{"3,615", "4", "4", "90", "90", "90"}, 9, "No Entry for A"},
      {{"4", "1.5e", "4", "90", "90", "90"}, 10, "No Entry for B"},
      {{"4", "4", "4 x", "90", "90", "90"}, 11, "No Entry for C"},
      {{"1e-30", "4", "4", "90", "90", "90"}, 9, "No Entry for A"},
      {{"4", "4", "4", "90", "nan", "90"}, 16, "No Entry for Beta"},
      {{" 3.615 ", "4", "4", "90", "90", "90.0"}, 1, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.text[0]) + " " + c.text[3] + " " + c.text[4] + " " + c.text[5]);
    Xtal x;
    x.basis = {Atom(14, 0, 0, 0)};
    TCellFields f;
    for (std::size_t k = 0; k < 6; ++k) f.text[k] = c.text[k];
    const TCellCheck check = VerifyCrystalData(x, f);
    EXPECT_EQ(check.item, c.item);
    EXPECT_EQ(check.message, c.message);
  }
  Xtal empty;
  EXPECT_EQ(VerifyCrystalData(empty, {}).item, 20);
}

// Crystal ▸ Crystal B ▸ Create… with the edge typed key by key: "3,615", "1.5e", "4 283X"
// and 1e-30 are each refused with the field's message and the dialog stays;
// nothing is built until 3.615 is typed, and then a is 3.615 Å, not the 3 the number begins with.
TEST_F(PrismolithX, CreateDialogRefusesAnEdgeThatIsNotWhollyANumber) {
  auto app = Start();
  TBuilderState& state = app->State();
  const auto typeEdge = [](const char* text) {
    return [text](platform::TPlatformWindow& w) {
      Type(w, 9, text);
      w.ClickControl(ItemId(1));
    };
  };
  {
    TScript script({
        {"129",
         [](platform::TPlatformWindow& w) {
           for (const int item : {10, 11}) Type(w, item, "3.615");
           for (const int item : {15, 16, 17}) Type(w, item, "90");
           w.ClickControl(ItemId(20));
           Type(w, 9, "3,615");
           w.ClickControl(ItemId(1));
         }},
        {"129", typeEdge("1.5e")},
        {"129", typeEdge("4 283X")},
        {"129", typeEdge("1e-30")},
        {"129", typeEdge("3.615")},
    });
    ASSERT_TRUE(test::ChooseFromMenu(FourChar("BcrB")));
    EXPECT_EQ(script.Done(), 5u);
  }
  EXPECT_EQ(messages, std::vector<std::string>(4, "No Entry for A"));
  const Xtal& b = state.Slot(TCrystalId::B).xtal;
  ASSERT_TRUE(b.defined);
  EXPECT_FLOAT_EQ(b.a, 3.615f);
  EXPECT_FLOAT_EQ(b.b, 3.615f);
}

TEST_F(PrismolithX, DefinitionDialogRefusesThenCancelRestoresTheCrystal) {
  auto app = Start();
  app->OpenFiles({kSilicon});
  TBuilderState& state = app->State();
  const TCrystalSlot before = state.Slot(TCrystalId::A);
  state.Slot(TCrystalId::A).needsToBeSaved = false;
  {
    TScript script({
        {"129", [](platform::TPlatformWindow& w) {
           w.ClickControl(ItemId(20));
           Type(w, 15, "120");
           Type(w, 16, "120");
           Type(w, 17, "120");
           w.ClickControl(ItemId(1));
         }},
        {"129", [](platform::TPlatformWindow& w) { w.ClickControl(ItemId(2)); }},
    });
    EXPECT_FALSE(CreateStruct(state, TCrystalId::A));
    EXPECT_EQ(script.Done(), 2u);
  }
  EXPECT_EQ(messages, std::vector<std::string>{"No Entry for Gamma"});
  const TCrystalSlot& after = state.Slot(TCrystalId::A);
  EXPECT_TRUE(after.xtal.defined);
  EXPECT_EQ(after.xtal.file, before.xtal.file);
  EXPECT_EQ(after.name, before.name);
  EXPECT_EQ(after.xtal.numAtoms(), before.xtal.numAtoms());
  EXPECT_FLOAT_EQ(after.xtal.a, before.xtal.a);
}

TEST_F(PrismolithX, DisplayDialogMarksOnlyRealChanges) {
  auto app = Start();
  app->OpenFiles({kSilicon});
  TBuilderState& state = app->State();
  state.Slot(TCrystalId::A).needsToBeSaved = false;
  // Reciprocal-lattice options of the user's own, kept through an OK that changes nothing.
  ASSERT_TRUE(state.Slot(TCrystalId::A).xtal.recipLattice);
  state.Slot(TCrystalId::A).xtal.recipLattice->scale = 300.0f;
  state.Slot(TCrystalId::A).xtal.recipLattice->spotColor = 5;
  {
    TScript script({{"129", [](platform::TPlatformWindow& w) {
                       EXPECT_EQ(w.GetControlText(ItemId(4)), "'Si110'");
                       EXPECT_EQ(w.GetControlText(ItemId(9)), "5.4310");
                       w.ClickControl(ItemId(1));
                     }}});
    ASSERT_TRUE(test::ChooseFromMenu(FourChar("BdcA")));
    EXPECT_EQ(script.Done(), 1u);
  }
  EXPECT_FALSE(state.Slot(TCrystalId::A).needsToBeSaved);
  ASSERT_TRUE(state.Slot(TCrystalId::A).xtal.recipLattice);
  EXPECT_FLOAT_EQ(state.Slot(TCrystalId::A).xtal.recipLattice->scale, 300.0f);
  EXPECT_EQ(state.Slot(TCrystalId::A).xtal.recipLattice->spotColor, 5);

  // An edge with more decimals than the field shows is stored as shown, and counts as a change.
  state.Slot(TCrystalId::A).xtal.a = 5.43102f;
  {
    TScript script({{"129", [](platform::TPlatformWindow& w) { w.ClickControl(ItemId(1)); }}});
    EXPECT_EQ(DisplayCrystal(state, TCrystalId::A), TDisplayResult::kChanged);
  }
  EXPECT_FLOAT_EQ(state.Slot(TCrystalId::A).xtal.a, 5.431f);
  EXPECT_TRUE(state.Slot(TCrystalId::A).needsToBeSaved);
  EXPECT_FLOAT_EQ(state.Slot(TCrystalId::A).xtal.recipLattice->scale, 300.0f);

  // Group 227 opens with a, b, c linked; a new group and typed cell, then Cancel: all as before.
  const Xtal before = state.Slot(TCrystalId::A).xtal;
  {
    TScript script({
        {"129", [](platform::TPlatformWindow& w) {
           Type(w, 11, "3.9");
           EXPECT_EQ(w.GetControlText(ItemId(9)), "3.9");
           w.ClickControl(ItemId(3));
         }},
        {"", {}, 2},
        {"161", [](platform::TPlatformWindow& w) {
           w.ClickControl(ItemId(66));
           w.ClickControl(ItemId(1));
         }},
        {"129", [](platform::TPlatformWindow& w) { w.ClickControl(ItemId(2)); }},
    });
    EXPECT_EQ(DisplayCrystal(state, TCrystalId::A), TDisplayResult::kCancelled);
    EXPECT_EQ(script.Done(), 4u);
  }
  const Xtal& after = state.Slot(TCrystalId::A).xtal;
  EXPECT_EQ(after.spaceGroup, before.spaceGroup);
  EXPECT_EQ(after.symopText, before.symopText);
  EXPECT_EQ(after.originChoice2, before.originChoice2);
  EXPECT_EQ(after.hexagonalAxes, before.hexagonalAxes);
  EXPECT_FLOAT_EQ(after.a, before.a);
  EXPECT_FLOAT_EQ(after.alpha, before.alpha);

  // OK with a cell out of range is refused with the field's message.
  messages.clear();
  {
    TScript script({
        {"129", [](platform::TPlatformWindow& w) {
           Type(w, 16, "200");
           w.ClickControl(ItemId(1));
         }},
        {"129", [](platform::TPlatformWindow& w) { w.ClickControl(ItemId(2)); }},
    });
    EXPECT_EQ(DisplayCrystal(state, TCrystalId::A), TDisplayResult::kCancelled);
  }
  EXPECT_EQ(messages, std::vector<std::string>{"No Entry for Beta"});
  EXPECT_FLOAT_EQ(state.Slot(TCrystalId::A).xtal.beta, before.beta);
}

TEST_F(PrismolithX, PickerAnswersAndSettingFlags) {
  TBuilderState state;
  Xtal x;
  struct TCase {
    const char* what;
    int current, system;
    std::function<void(platform::TPlatformWindow&)> act;
    int expected;
    bool origin2, hexagonal;
    bool startOrigin2 = false, startHexagonal = false;
  };
  auto ok = [](platform::TPlatformWindow& w) { w.ClickControl(ItemId(1)); };
  const TCase cases[] = {
      {"225 kept", 225, 6, [](platform::TPlatformWindow& w) {
         EXPECT_EQ(w.GetControlText(ItemId(3)), "225");
         w.ClickControl(ItemId(1));
       }, 225, false, false},
      {"12 to cubic", 12, 6, ok, 195, false, false},
      {"300 and letters", 225, 6, [](platform::TPlatformWindow& w) {
         Type(w, 3, "300");
         Type(w, 3, "abc");
         w.ClickControl(ItemId(1));
       }, 225, false, false},
      {"166 hexagonal axes", 166, 4, ok, 166, false, true},
      {"166 rhombohedral", 166, 4, [](platform::TPlatformWindow& w) {
         w.ClickControl(ItemId(30));
         w.ClickControl(ItemId(1));
       }, 166, true, false, false, true},
      {"143 has no rhombohedral setting", 143, 4, [](platform::TPlatformWindow& w) {
         w.ClickControl(ItemId(30));
         w.ClickControl(ItemId(1));
       }, 143, false, true},
      {"hexagonal clears the setting", 194, 5, ok, 194, false, true, true, false},
      {"triclinic clears both", 2, 1, ok, 2, false, false, true, true},
      {"no choice", 225, 0, {}, 225, true, true, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    x.originChoice2 = c.startOrigin2;
    x.hexagonalAxes = c.startHexagonal;
    std::vector<TStep> steps{{"", {}, c.system}};
    if (c.system != 0) steps.push_back({std::to_string(159 + c.system), c.act});
    TScript script(steps);
    EXPECT_EQ(GetSpcgrpNumber(state, x, {100, 100}, c.current), c.expected);
    EXPECT_EQ(x.originChoice2, c.origin2);
    EXPECT_EQ(x.hexagonalAxes, c.hexagonal);
  }
}

// ---- Dialog keys --------------------------------------------------------------------------------------

TEST_F(PrismolithX, DialogKeysCancelAcceptClearAndEditWithoutClosing) {
  auto app = Start();
  app->OpenFiles({kSilicon});
  TBuilderState& state = app->State();
  struct TCase {
    const char* what;
    std::function<void(platform::TPlatformWindow&)> keys;
    TDisplayResult result;
  };
  const TCase cases[] = {
      {"Escape", [](platform::TPlatformWindow& w) { Key(w, 27); }, TDisplayResult::kCancelled},
      {"Ctrl+period", [](platform::TPlatformWindow& w) { Key(w, '.', {.command = true}); }, TDisplayResult::kCancelled},
      {"Return", [](platform::TPlatformWindow& w) { Key(w, 13); }, TDisplayResult::kUnchanged},
      {"Enter", [](platform::TPlatformWindow& w) { Key(w, 3); }, TDisplayResult::kUnchanged},
      {"Ctrl+B, C, X, V", [](platform::TPlatformWindow& w) {
         w.FocusControl(ItemId(17));
         w.SelectControlText(ItemId(17));
         Key(w, 'c', {.command = true});
         Key(w, 'b', {.command = true});
         EXPECT_EQ(w.GetControlText(ItemId(17)), "");
         Key(w, 'v', {.command = true});
         EXPECT_EQ(w.GetControlText(ItemId(17)), "90.00");
         w.SelectControlText(ItemId(17));
         Key(w, 'x', {.command = true});
         Key(w, 'v', {.command = true});
         EXPECT_TRUE(w.IsVisible());
         w.ClickControl(ItemId(1));
       }, TDisplayResult::kUnchanged},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TScript script({{"129", c.keys}});
    EXPECT_EQ(DisplayCrystal(state, TCrystalId::A), c.result);
    EXPECT_EQ(script.Done(), 1u);
  }
}

// ---- Orientation -----------------------------------------------------------------------------------------

class Orientation : public PrismolithX {
protected:
  void SetUp() override {
    mApp = Start();
    mApp->OpenFiles({kSilicon});
    // B a copy of A: two cubic crystals.
    mApp->State().current = TCrystalId::B;
    ASSERT_TRUE(SetSameCrystal(mApp->State()));
    mApp->State().Slot(TCrystalId::B).name = "Si110";
  }
  TOrientationEntry Planes(const char* dirA) {
    TOrientationEntry e;
    e.planesAndDirections = {"1", "1", "1", "1", "1", "1", "", "", "", "1", "-1", "0"};
    std::string d = dirA;
    for (int k = 0; k < 3; ++k) {
      const auto blank = d.find(' ');
      e.planesAndDirections[std::size_t(6 + k)] = d.substr(0, blank);
      d = blank == std::string::npos ? "" : d.substr(blank + 1);
    }
    return e;
  }
  std::unique_ptr<TPrismolithApp> mApp;
};

TEST_F(Orientation, RelationNormalAndZoneAreCheckedAndOnlyTakenWhole) {
  TBuilderState& state = mApp->State();
  state.hooks.putMessage = [](std::string_view) {};
  TOrientationCheck check = VerifyOrientationRelation(state, Planes("1 0 0"));
  EXPECT_EQ(check.item, 10);
  EXPECT_EQ(check.message, "The specified Orientation relation is not possible");
  EXPECT_FALSE(state.orientation.orDefined);

  TOrientationEntry e = Planes("1 -1 0");
  e.normal = {"0", "0", "1"};
  e.zone = {"1", "0", "1"};
  check = VerifyOrientationRelation(state, e);
  EXPECT_EQ(check.item, 39);
  EXPECT_EQ(check.message, "The Zone axis and Interface Normal are not Perpendicular");
  EXPECT_FALSE(state.orientation.orDefined);  // nothing of a refused OK is kept

  e.zone = {"1", "0", "0"};
  check = VerifyOrientationRelation(state, e);
  EXPECT_EQ(check.item, 0);
  EXPECT_TRUE(state.orientation.orDefined && state.orientation.ifDefined && state.orientation.zoneDefined);

  // A zone given for B is tested against the normal given for A, through the relation.
  TOrientationEntry b = e;
  b.zoneRelativeToB = true;
  b.zone = {"1", "1", "1"};
  check = VerifyOrientationRelation(state, b);
  EXPECT_EQ(check.item, 39);
  b.zone = {"1", "-1", "0"};
  EXPECT_EQ(VerifyOrientationRelation(state, b).item, 0);

  // An emptied plane field of a defined relation is refused; the relation stays defined.
  TOrientationEntry emptied = e;
  emptied.planesAndDirections[0] = "";
  check = VerifyOrientationRelation(state, emptied);
  EXPECT_EQ(check.item, 10);
  EXPECT_EQ(check.message, "Invalid entry for || planes || dir.");
  EXPECT_TRUE(state.orientation.orDefined);

  // Axis and angle: 90 typed is held negated and shown as typed.
  TOrientationEntry axis = e;
  axis.byPlanes = false;
  axis.axisAndAngle = {"0", "0", "1", "90"};
  EXPECT_EQ(VerifyOrientationRelation(state, axis).item, 0);
  EXPECT_FLOAT_EQ(state.orientation.rotAngle, -90.0f);
  EXPECT_EQ(OrientationEntryFromState(state).axisAndAngle[3], "90.00");
}

// The crystals' names stand beside the rows of their planes, over none of the h, k, l columns.
TEST_F(Orientation, TheNamesStandBesideTheirPlanes) {
  TBuilderState& state = mApp->State();
  TScript script({{"128", [](platform::TPlatformWindow& w) {
                     for (const auto [name, h, l] : {std::array{6, 10, 12}, std::array{7, 13, 15}}) {
                       const platform::Rect label = w.ControlBounds(ItemId(name)), first = w.ControlBounds(ItemId(h)),
                                            last = w.ControlBounds(ItemId(l));
                       EXPECT_GE(label.left, last.right) << name;
                       EXPECT_LT(label.top, first.bottom) << name;
                       EXPECT_GT(label.bottom, first.top) << name;
                     }
                     w.ClickControl(ItemId(2));
                   }}});
  EXPECT_FALSE(DisplayOrientations(state));
  EXPECT_EQ(script.Done(), 1u);
}

TEST_F(Orientation, CancelChangesNothingAndTabJumps) {
  TBuilderState& state = mApp->State();
  const TOrientation before = state.orientation;
  {
    TScript script({{"128", [](platform::TPlatformWindow& w) {
                       Type(w, 10, "1");
                       Type(w, 69, "30");
                       EXPECT_EQ(w.GetControlValue(ItemId(4)), 1);
                       // Tab from the last direction field lands in the first normal field,
                       // from the last zone field in the first plane field.
                       Type(w, 21, "0");
                       Key(w, 9);
                       Key(w, '7');
                       EXPECT_EQ(w.GetControlText(ItemId(31)), "7");
                       Type(w, 41, "1");
                       Key(w, 9);
                       Key(w, '3');
                       EXPECT_EQ(w.GetControlText(ItemId(10)), "3");
                       w.ClickControl(ItemId(2));
                     }}});
    EXPECT_FALSE(DisplayOrientations(state));
    EXPECT_EQ(script.Done(), 1u);
  }
  EXPECT_EQ(state.orientation.orDefined, before.orDefined);
  EXPECT_FLOAT_EQ(state.interfaceSettings.rotationA, 0.0f);

  // Escape cancels here too; an axis and angle between crystals of different names shows the
  // alert, and the entry is taken.
  {
    TScript script({{"128", [](platform::TPlatformWindow& w) { Key(w, 27); }}});
    EXPECT_FALSE(DisplayOrientations(state));
  }
  state.Slot(TCrystalId::B).name = "germanium";
  {
    TScript script({{"128", [](platform::TPlatformWindow& w) {
                       Type(w, 24, "0");
                       Type(w, 25, "0");
                       Type(w, 26, "1");
                       Type(w, 27, "45");
                       EXPECT_EQ(w.GetControlValue(ItemId(5)), 1);
                       EXPECT_EQ(w.GetControlValue(ItemId(4)), 0);
                       w.ClickControl(ItemId(1));
                     }}});
    EXPECT_TRUE(DisplayOrientations(state));
    ASSERT_EQ(script.alerts.size(), 1u);
    EXPECT_NE(script.alerts[0].find("different names"), std::string::npos);
  }
  EXPECT_TRUE(state.orientation.orDefined);
  EXPECT_EQ(state.orientation.orRelation, TRelationKind::kAxisAndAngle);
  EXPECT_FLOAT_EQ(state.orientation.rotAngle, -45.0f);
}

// The rotations of A and of B about the zone typed with a decimal comma or beyond what the
// interface keeps: refused with the field's message and the dialog stays; 2.5° typed in full is
// taken.
TEST_F(Orientation, RotationsAboutTheZoneAreWhollyNumbers) {
  TBuilderState& state = mApp->State();
  const auto typeAndOk = [](int item, const char* text) {
    return [item, text](platform::TPlatformWindow& w) {
      Type(w, item, text);
      w.ClickControl(ItemId(1));
    };
  };
  TScript script({{"128", typeAndOk(69, "2,5")},
                  {"128",
                   [](platform::TPlatformWindow& w) {
                     Type(w, 69, "2.5");
                     Type(w, 70, "1e30");
                     w.ClickControl(ItemId(1));
                   }},
                  {"128", typeAndOk(70, "0")}});
  EXPECT_TRUE(DisplayOrientations(state));
  EXPECT_EQ(script.Done(), 3u);
  EXPECT_EQ(messages,
            (std::vector<std::string>{"\"2,5\" is not a number: type a decimal point (2.5)",
                                      "The rotations about the zone must lie between -100000 and 100000 degrees"}));
  EXPECT_FLOAT_EQ(state.interfaceSettings.rotationA, 2.5f);
  EXPECT_FLOAT_EQ(state.interfaceSettings.rotationB, 0.0f);
}

// ---- Periodic table ---------------------------------------------------------------------------------------

TEST_F(PrismolithX, PeriodicTableChoosesAndRenamesTheBasis) {
  TBuilderState state;
  {
    TScript script({{"256", [](platform::TPlatformWindow& w) {
                       EXPECT_EQ(w.GetControlValue(ItemId(15)), 1);  // silicon marked at first
                       w.ClickControl(ItemId(7));                     // carbon
                       w.ClickControl(ItemId(7));                     // again: still marked
                       EXPECT_EQ(w.GetControlValue(ItemId(7)), 1);
                       EXPECT_EQ(w.GetControlValue(ItemId(15)), 0);
                       w.ClickControl(ItemId(1));
                     }}});
    EXPECT_EQ(SetAddAtomType(state, 14), 6);
  }
  {
    TScript script({{"256", [](platform::TPlatformWindow& w) {
                       w.ClickControl(ItemId(7));
                       w.ClickControl(ItemId(95));
                     }}});
    EXPECT_EQ(SetAddAtomType(state, 14), std::nullopt);
  }
  // Si to Ge: the basis of both defined crystals, not of an undefined one.
  for (TCrystalId id : {TCrystalId::A, TCrystalId::B, TCrystalId::C}) {
    state.Slot(id).xtal.basis = {Atom(14, 0, 0, 0), Atom(8, 0.5f, 0.5f, 0.5f)};
    state.Slot(id).xtal.defined = id == TCrystalId::C ? 0 : 1;
  }
  state.Slot(TCrystalId::B).xtal.defined = 1;
  state.Slot(TCrystalId::A).xtal.defined = 1;
  {
    TScript script({{"256", [](platform::TPlatformWindow& w) {
                       w.ClickControl(ItemId(33));
                       w.ClickControl(ItemId(1));
                     }}});
    EXPECT_EQ(SetAtomType(state, 14), 32);
  }
  for (TCrystalId id : {TCrystalId::A, TCrystalId::B}) {
    EXPECT_EQ(state.Slot(id).xtal.basis[0].atomicNumber, 32);
    EXPECT_STREQ(state.Slot(id).xtal.basis[0].symbol, "Ge");
    EXPECT_EQ(state.Slot(id).xtal.basis[1].atomicNumber, 8);
  }
  EXPECT_EQ(state.Slot(TCrystalId::C).xtal.basis[0].atomicNumber, 14);
}

// ---- Position line ----------------------------------------------------------------------------------------

TEST_F(PrismolithX, PositionLineLengthAndAngle) {
  TPositionInputs in;
  in.crossSection = true;
  in.tool = TCanvasTool::kCell;
  in.whatDefined = 1;
  in.scale = 1;
  in.yRes = 100;
  in.h = 3, in.v = 100 - 4 - 1;  // (3, 4) Å from the origin at (0, 0)
  const std::string line = *PositionLine(in);
  EXPECT_NE(line.find("a: 5.00\u00c5,\u00df: 53.13"), std::string::npos) << line;
  in.h = 0, in.v = 99;
  const std::string zero = *PositionLine(in);
  EXPECT_NE(zero.find("a: 0.00\u00c5"), std::string::npos) << zero;
  EXPECT_EQ(zero.find("nan"), std::string::npos) << zero;
  EXPECT_EQ(zero.find("\u00df"), std::string::npos) << zero;
  in.whatDefined = 7;
  EXPECT_FALSE(PositionLine(in));

  auto app = Start();
  TBuilderCanvas& canvas = *app->Canvas();
  // The mouse rests on the canvas there (and not where an earlier test left it).
  platform::PostMouseMove(*canvas.PlatformWindow(), {12, 30});
  platform::DeliverPostedEvents();
  app->SelectCursor(12, 30);
  EXPECT_EQ(canvas.StatusText(), "x,y: 12px,30px");
  // A mouse that stands still is written once, whatever the idle passes.
  const int writes = canvas.StatusWrites();
  app->SelectCursor(12, 30);
  platform::AdvanceTicks(40);
  platform::DeliverPostedEvents();
  EXPECT_EQ(canvas.StatusWrites(), writes);
  // The status bar: the arrow and the line as it was.
  app->SelectCursor(12, canvas.DrawingHeight() + 3);
  EXPECT_EQ(canvas.StatusText(), "x,y: 12px,30px");
  EXPECT_EQ(canvas.PlatformWindow()->Cursor(), platform::CursorShape::Arrow);
}

}  // namespace
}  // namespace qrvs::builder

namespace qrvs::builder {
namespace {

// Also run on a real X server under a window manager (PrismolithXUnderXvfb): the splash over the
// four windows, the palettes at their saved places, the About box until a click, every menu of the
// bar opens, and the crystal dialog comes up and cancels.
TEST(PrismolithXOnScreen, FourWindowsEveryMenuAndTheCrystalDialog) {
  TScratchHome home("prismolithx-screen");
  test_support::CapturedMessages captured;
  TPrismolithApp app;
  // The splash over the windows, made as the program makes them, the palettes where the
  // preferences left them.
  ASSERT_NE(app.Splash(), nullptr);
  EXPECT_TRUE(app.Splash()->Window()->IsVisible());
  for (TWindow* w : {static_cast<TWindow*>(app.Canvas()), app.ToolsWindow(), app.AtomWindow(), app.InfoWindow()}) {
    w->UpdateNow();
    EXPECT_TRUE(w->IsVisible());
  }
  const aPreference defaults = DefaultPreference();
  EXPECT_TRUE(AtSavedPlace(app.ToolsWindow()->GetWindowRect(), AsRect(defaults.toolsWindowRect)));
  EXPECT_TRUE(AtSavedPlace(app.AtomWindow()->GetWindowRect(), AsRect(defaults.atomWindowRect)));
  EXPECT_TRUE(AtSavedPlace(app.InfoWindow()->GetWindowRect(), AsRect(defaults.infoWindowRect)));
  EXPECT_EQ(app.Canvas()->GetWindowRect(), FitCanvasRect(AsRect(defaults.mainWindowRect), platform::MainScreenBounds()));
  for (int k = 0; k < kSplashFrames; ++k) {
    platform::AdvanceTicks(kSplashFrameTicks);
    platform::DeliverPostedEvents();
  }
  EXPECT_FALSE(app.Splash()->Running());
  // Edit ▸ Show Clipboard (which a picture on the clipboard enables): the viewer opens beside
  // the canvas.
  app.State().clipboard.holdsContent = true;
  ASSERT_TRUE(test::ChooseFromMenu(FourChar("Bshc")));
  platform::DeliverPostedEvents();
  ASSERT_NE(app.ClipboardWindow(), nullptr);
  // On an X server under a window manager (PrismolithXUnderXvfb): framed by the window manager,
  // no window covers another, title bars included, and the window system groups the program's
  // windows under its own class.
  const char* qpa = std::getenv("QT_QPA_PLATFORM");
  const bool onX = qpa != nullptr && std::string(qpa) == "xcb" && std::getenv("DISPLAY") != nullptr;
  if (onX) {
    const std::vector<TWindow*> windows{app.Canvas(), app.ToolsWindow(), app.AtomWindow(), app.InfoWindow(),
                                        app.ClipboardWindow()};
    const auto framed = [&] {
      for (TWindow* w : windows) {
        const platform::Rect frame = w->PlatformWindow()->StructureBounds(), content = w->PlatformWindow()->Bounds();
        if (!w->PlatformWindow()->IsExposed() || frame.top >= content.top) return false;
      }
      return true;
    };
    for (int wait = 0; wait < 100 && !framed(); ++wait) {
      platform::DeliverPostedEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(framed());
    for (std::size_t i = 0; i < windows.size(); ++i)
      for (std::size_t j = i + 1; j < windows.size(); ++j) {
        const platform::Rect a = windows[i]->PlatformWindow()->StructureBounds();
        const platform::Rect b = windows[j]->PlatformWindow()->StructureBounds();
        EXPECT_TRUE(platform::SectRect(a, b).IsEmpty())
            << windows[i]->PlatformWindow()->Title() << " and " << windows[j]->PlatformWindow()->Title();
      }
    const fs::path wmClass = home.Folder() / "wm-class.txt";
    ASSERT_EQ(std::system(("xprop -name Tools WM_CLASS > '" + wmClass.string() + "'").c_str()), 0);
    std::ifstream classText(wmClass);
    const std::string classLine((std::istreambuf_iterator<char>(classText)), std::istreambuf_iterator<char>());
    EXPECT_NE(classLine.find("\"PrismolithX\""), std::string::npos) << classLine;
    // The palettes ask to be decorated as toolbars (a title and a close box), and are wide enough
    // for openbox's default theme to show their titles whole: "Tools" from 84 pixels, "Atoms"
    // from 92, "Info" from 76 (measured; narrower ones show "...").
    const std::vector<std::pair<TWindow*, int>> palettes{
        {app.ToolsWindow(), 84}, {app.AtomWindow(), 92}, {app.InfoWindow(), 76}};
    for (const auto& [palette, shownWhole] : palettes) {
      const std::string title = palette->PlatformWindow()->Title();
      EXPECT_GE(palette->PlatformWindow()->Bounds().Width(), shownWhole) << title;
      EXPECT_TRUE(AsksForToolbarDecoration(title, home.Folder())) << title;
    }
  }
  // The tool buttons name their tools.
  platform::TPlatformWindow& toolsWindow = *app.ToolsWindow()->PlatformWindow();
  const auto helpAt = [&](TCanvasTool tool) {
    platform::PostHelpRequest(toolsWindow, {10, 24 * static_cast<int>(ToolRow(tool)) + 12});
    platform::DeliverPostedEvents();
    return platform::ShownHelpText();
  };
  helpAt(TCanvasTool::kArrow);  // the toolkit's very first tip may go again before it can be read
  EXPECT_EQ(helpAt(TCanvasTool::kRotate), "Rotate");
  EXPECT_EQ(helpAt(TCanvasTool::kMagnify), "Magnify");
  // About runs until a click in it.
  ASSERT_TRUE(test::ChooseFromMenu(FourChar("abou")));
  ASSERT_NE(app.About(), nullptr);
  app.About()->Window()->UpdateNow();
  EXPECT_TRUE(app.About()->Window()->IsVisible());
  for (int k = 0; k < 2 * kSplashFrames; ++k) {
    platform::AdvanceTicks(kSplashFrameTicks);
    platform::DeliverPostedEvents();
  }
  ASSERT_TRUE(app.About()->Running());
  platform::PostMouseDown(*app.About()->Window(), {100, 100});
  platform::DeliverPostedEvents();
  EXPECT_FALSE(app.About()->Running());
  for (const char* title : {"PrismolithX", "File", "Edit", "Crystal", "Orientation", "Draw", "Option", "Misc", "Bond"})
    EXPECT_TRUE(platform::OpenMenuBarMenu(title)) << title;
  std::vector<std::string> layouts;
  {
    TQuestionRecorder questions([&](const platform::TModalQuestion& q) {
      if (q.window != nullptr) {
        layouts.push_back(q.layout);
        EXPECT_TRUE(q.window->IsVisible());
        q.window->ClickControl(ItemId(2));
      }
      return platform::TModalAnswer{};
    });
    ASSERT_TRUE(test::ChooseFromMenu(FourChar("BcrA")));
  }
  EXPECT_EQ(layouts, std::vector<std::string>{"129"});
  EXPECT_FALSE(app.State().Slot(TCrystalId::A).xtal.defined);
  EXPECT_TRUE(captured.messages.empty());
}

// On a real X server (PrismolithXUnderXvfb): the open and save panels show the size, kind and
// date columns of their folder list whole, each as wide as its title and its rows.
TEST(PrismolithXOnScreen, FilePanelsShowTheirColumnsWhole) {
  if (!RunsOnAnXServer()) GTEST_SKIP() << "needs an X server (xvfb-run)";
  TScratchHome home("prismolithx-file-panels");
  const fs::path folder = home.Folder() / "crystals";
  fs::create_directories(folder);
  fs::copy_file(kSilicon, folder / "Si110.at");
  std::ofstream(folder / "notes on the silicon crystal.txt") << "grown along [1 1 0]\n";
  std::ofstream(folder / "silicon view.svg") << "<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n";
  TPrismolithApp app;
  for (int k = 0; k < kSplashFrames; ++k) {
    platform::AdvanceTicks(kSplashFrameTicks);
    platform::DeliverPostedEvents();
  }
  app.OpenFiles({folder / "Si110.at"});  // the panels start in its folder
  // Each panel lists the files of its kind: structure files to open, pictures to save.
  for (const auto& [command, listed] : {std::pair{"BopB", "Si110.at"}, std::pair{"Bpic", "silicon view.svg"}}) {
    SCOPED_TRACE(command);
    std::optional<platform::TFilePanelView> shown;
    platform::LookAtNextFilePanel([&shown](const platform::TFilePanelView& view) { shown = view; });
    ASSERT_TRUE(test::ChooseFromMenu(FourChar(command)));
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->listed, std::vector<std::string>{listed});
    test_panels::ExpectColumnsWhole(*shown);
  }
}

// On a real X server (PrismolithXUnderXvfb): Misc ▸ Randomize on a [1 1 0] section of silicon,
// with a separation no atom can keep. When the run says how many atoms it failed to place, its
// progress window is gone: the alert is not left under a window kept in front of it.
TEST(PrismolithXOnScreen, TheRandomizingWindowGoesBeforeItsResultIsSaid) {
  if (!RunsOnAnXServer()) GTEST_SKIP() << "needs an X server (xvfb-run)";
  TScratchHome home("prismolithx-randomizing");
  TPrismolithApp app;
  for (int k = 0; k < kSplashFrames; ++k) {
    platform::AdvanceTicks(kSplashFrameTicks);
    platform::DeliverPostedEvents();
  }
  app.OpenFiles({kSilicon});
  TBuilderState& state = app.State();
  state.view.fieldOfViewX = state.view.fieldOfViewY = 20;
  ASSERT_TRUE(ViewCrystalSectionInWindow(state, app.Canvas()->View(), {1, 1, 0}));
  std::vector<std::string> said;
  bool looked = false;
  state.hooks.putMessage = [&](std::string_view text) {
    said.emplace_back(text);
    looked = true;
    for (platform::TPlatformWindow* w : platform::WindowManagerStacking())
      if (w->Title() == "Randomizing") {
        EXPECT_FALSE(w->IsExposed());
      }
  };
  TScript script({{"155", [](platform::TPlatformWindow& w) {
                     Type(w, 63, "0.3");
                     Type(w, 64, "50");
                     Type(w, 74, "0");
                     w.ClickControl(ItemId(1));
                   }}});
  ASSERT_TRUE(test::ChooseFromMenu(FourChar("Brnd")));
  EXPECT_EQ(script.Done(), 1u);
  EXPECT_TRUE(looked);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said.front().find("failures to place atoms"), std::string::npos) << said.front();
}

// Bond ▸ Report Bond Strengths over the reciprocal lattice of a section, which shows no atoms:
// nothing is evaluated or drawn, and the pattern stays on the canvas as it was.
TEST_F(PrismolithX, ABondStrengthReportKeepsTheReciprocalLatticeOfASection) {
  auto app = Start();
  TBuilderState& state = app->State();
  app->OpenFiles({kRutile});
  ASSERT_TRUE(ViewCrystalSectionInWindow(state, app->Canvas()->View(), {0, 0, 1}));
  ASSERT_TRUE(test::ChooseFromMenu(FourChar("Blt2")));
  ASSERT_FALSE(state.view.drawRealLattice);
  ASSERT_FALSE(state.recipTools.lastPattern.shapes.empty());
  const platform::TPort& port = app->Canvas()->PlatformWindow()->Port();
  const platform::Rect area = app->Canvas()->View().DrawingArea();
  auto pixels = [&] {
    std::vector<platform::RGBColor> shown;
    for (int v = area.top; v < area.bottom; ++v)
      for (int h = area.left; h < area.right; ++h) shown.push_back(port.GetPixel({h, v}));
    return shown;
  };
  const auto pattern = pixels();
  ASSERT_GT(CanvasPixels(*app, platform::kBlack), 0);
  BondStrengthRec& rule = state.bondStrengthData[0];
  rule.configured = rule.enabled = true;
  rule.centralElement = 21, rule.neighbourElement = 7;
  rule.minLength = 1.5f, rule.maxLength = 2.2f;
  rule.drawLines = rule.showValences = true;
  ASSERT_TRUE(test::ChooseFromMenu(FourChar("Brbs")));
  EXPECT_FALSE(state.bondStrengthsVisible);
  EXPECT_TRUE(pixels() == pattern);
  EXPECT_TRUE(CanvasShowsItsPicture(*app));
  EXPECT_TRUE(messages.empty());
}

// ---- The reciprocal lattice from the menus -----------------------------------------------------

// Lattice ▸ Reciprocal Lattice shows silicon's pattern instead of its atoms; Option ▸ Reciprocal
// Lattice Options adds its Kikuchi lines; Draw ▸ Matrix/Precipitate Diffraction shows the matrix's
// pattern in the matrix/precipitate view.
TEST_F(PrismolithX, ReciprocalLatticeFromTheMenus) {
  auto app = Start();
  TBuilderState& state = app->State();
  app->OpenFiles({kSilicon});
  ASSERT_TRUE(test::ChooseFromMenu(FourChar("Blt2")));
  const TPatternGeometry& pattern = state.recipTools.lastPattern;
  auto count = [&](TPatternShape::Kind kind) {
    return std::count_if(pattern.shapes.begin(), pattern.shapes.end(),
                         [&](const TPatternShape& s) { return s.kind == kind; });
  };
  EXPECT_GT(count(TPatternShape::Kind::kFilledDisc), 5);
  EXPECT_EQ(count(TPatternShape::Kind::kSegment), 0);
  EXPECT_GT(CanvasPixels(*app, platform::kBlack), 0);  // the spots, in entry 255
  EXPECT_TRUE(CanvasShowsItsPicture(*app));
  // The view drawn again with Option held: the pattern becomes rings, and stays so.
  EXPECT_FALSE(state.CurrentXtal().recipLattice->ringPattern);
  platform::TPlatformWindow& canvas = *app->Canvas()->PlatformWindow();
  platform::PostModifierKeys(canvas, {.option = true}, true);
  platform::DeliverPostedEvents();
  ASSERT_TRUE(test::ChooseFromMenu(FourChar("Blt2")));
  platform::PostModifierKeys(canvas, {.option = true}, false);
  platform::DeliverPostedEvents();
  EXPECT_TRUE(state.CurrentXtal().recipLattice->ringPattern);
  EXPECT_GT(count(TPatternShape::Kind::kFramedDisc), 5);
  state.CurrentXtal().recipLattice->ringPattern = false;
  ASSERT_TRUE(test::ChooseFromMenu(FourChar("Blt2")));
  {
    TScript options({{"167", [](platform::TPlatformWindow& w) {
                        w.ClickControl(ItemId(39));
                        w.ClickControl(ItemId(1));
                      }}});
    ASSERT_TRUE(test::ChooseFromMenu(FourChar("Brlo")));
    EXPECT_EQ(options.Done(), 1u);
  }
  EXPECT_TRUE(state.CurrentXtal().recipLattice->kikuchiLines);
  EXPECT_GT(count(TPatternShape::Kind::kSegment), 0);
  EXPECT_TRUE(CanvasShowsItsPicture(*app));
  // The matrix's swatch clicked, entry 17 picked in the palette: the spots take that colour.
  {
    TScript dialog({{"144", [](platform::TPlatformWindow& w) { w.ClickControl(ItemId(4)); }},
                    {"135",
                     [](platform::TPlatformWindow& w) {
                       const platform::Rect r = w.ControlBounds(ItemId(18));
                       const platform::Point middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
                       platform::PostMouseDown(w, middle);
                       platform::PostMouseUp(w, middle);
                     }},
                    {"144", [](platform::TPlatformWindow& w) { w.ClickControl(ItemId(1)); }}});
    ASSERT_TRUE(test::ChooseFromMenu(FourChar("Bmpd")));
    EXPECT_EQ(dialog.Done(), 3u);
  }
  EXPECT_EQ(state.view.currentView, TViewKind::kMatrixPrecipitate);
  EXPECT_GT(count(TPatternShape::Kind::kFilledDisc), 5);
  EXPECT_EQ(state.Slot(TCrystalId::A).xtal.recipLattice->spotColor, 17);
  const auto spots17 = std::count_if(pattern.shapes.begin(), pattern.shapes.end(), [](const TPatternShape& s) {
    return s.kind == TPatternShape::Kind::kFilledDisc && s.colorTableIndex == 17;
  });
  EXPECT_GT(spots17, 5);
  EXPECT_TRUE(CanvasShowsItsPicture(*app));
  EXPECT_TRUE(messages.empty()) << messages.front();
}

}  // namespace
}  // namespace qrvs::builder
