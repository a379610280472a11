// The document on the display window: opening through the application, the broadcast of
// commands and the window's own commands with their enabling, the erase mode, the window's place,
// the cursor read-out, and the slice-method and absorption dialogs driven by their controls.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "app/TListener.h"
#include "app/TObject.h"
#include "app/ui/TCursorWindow.h"
#include "app/ui/TStatusWindow.h"
#include "app/UserMessages.h"
#include "multislice/TSImage.h"
#include "multislice/ui/SimulationCalculationWindows.h"
#include "app/ui/TDisplayWindow.h"
#include "app/ui/TQuorvalisApp.h"
#include "crystal/TCrystal.h"
#include "specimen/TMicroscope.h"
#include "specimen/TSpecimen.h"
#include "crystal/ui/CrystalWindowHooks.h"
#include "platform/ui/Port.h"
#include "platform/TickClock.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/SyntheticEvents.h"
#include "numeric/TArray.h"
#include "document/TQuorvalisDataObject.h"
#include "multislice/TSImage.h"
#include "multislice/TSimulation.h"
#include "document/ui/SimulationDocumentHooks.h"
#include "document/ui/TAbsorptionDialog.h"
#include "document/ui/TSliceMethodDialog.h"
#include "multislice/ui/THKLDialog.h"
#include "platform/ui/ShownPixels.h"
#include "app/ui/TList.h"
#include "tests/app/ui/AppTestSupport.h"
#include "app/ui/TLogWindow.h"
#include "crystal/CrystalUserHooks.h"
#include "image/TImage.h"
#include "imagewindow/TImageWindow.h"
#include "image/ui/ImageWindowHooks.h"
#include "app/ui/TClipBoard.h"
#include "app/ui/TNibToolWindow.h"
#include "app/ui/VersionCheck.h"
#include "crystal/TAtomList.h"
#include "crystal/ui/AtomPalette.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/WebPage.h"
#include "crystal/ElementData.h"
#include "app/ui/TAtomWindow.h"
#include "multislice/TLayeredSimulation.h"
#include "tests/multislice/SimulationTestSupport.h"
#include "tests/platform/ui/WindowStacking.h"

namespace {

namespace fs = std::filesystem;
using platform::FourChar;

const fs::path kSilicon = fs::path(QRVS_TEST_DATA_DIR) / ".." / ".." / "examples" / "Si110.at";

// A listener that takes the commands it is given and records every command it hears.
class TProbe : public TListener {
public:
  TProbe(TCommander* commander, std::string name, std::vector<std::string>* heard, std::vector<std::uint32_t> takes)
      : TListener(commander), mName(std::move(name)), mHeard(heard), mTakes(std::move(takes)) {}
  void DoCommand(long id, bool* handled) override {
    mHeard->push_back(mName);
    for (const auto t : mTakes)
      if (t == static_cast<std::uint32_t>(id)) *handled = true;
  }

private:
  std::string mName;
  std::vector<std::string>* mHeard;
  std::vector<std::uint32_t> mTakes;
};

class DisplayWindow : public ::testing::Test {
protected:
  void SetUp() override {
    mApplication = std::make_unique<TQuorvalisApp>();
    gTheApp = mApplication.get();
    gDisplayWindow = new TDisplayWindow(platform::MakeRect(200, 120, 712, 632), nullptr);
    InstallSimulationDocumentHooks();
    LAYERED = 0;
  }
  void TearDown() override {
    mApplication.reset();
    gTheApp = nullptr;
    delete gDisplayWindow;
    gDisplayWindow = nullptr;
  }
  TQuorvalisDataObject* Document() const { return dynamic_cast<TQuorvalisDataObject*>(mApplication->Document()); }
  // The example structure copied into the scratch folder (its work files go beside it) and
  // opened, with the menu bar; true when it opened.
  bool OpenSiliconCopyWithMenus() {
    mApplication->SetupMenus();
    const fs::path file = mHome.Folder() / "Si110.at";
    fs::copy_file(kSilicon, file);
    mApplication->OpenStructureFile(file);
    return Document() != nullptr;
  }
  // The example opened with the menu bar and calculated from the menu: the last simulated image
  // the window shows, or null.
  TSImage* CalculatedSiliconImage() {
    if (!OpenSiliconCopyWithMenus()) return nullptr;
    InstallSimulationCalculationWindows();
    if (!platform::ChooseMenuCommand(FourChar("calc")) || gDisplayWindow->Objects().Count() == 0) return nullptr;
    return dynamic_cast<TSImage*>(gDisplayWindow->Objects().GetObject(gDisplayWindow->Objects().Count() - 1));
  }

  TScratchHome mHome{"DisplayWindow"};
  std::unique_ptr<TQuorvalisApp> mApplication;
};

TEST_F(DisplayWindow, AnOpenedStructureShowsItsSpecimenAndTakesTheCommands) {
  TQuestionRecorder questions;
  mApplication->OpenStructureFile(kSilicon);
  TQuorvalisDataObject* document = Document();
  ASSERT_NE(document, nullptr) << (questions.AlertTexts().empty() ? "" : questions.AlertTexts().front());
  EXPECT_EQ(gDisplayWindow->Document(), document);
  EXPECT_EQ(gDisplayWindow->Objects().Count(), 1);
  EXPECT_EQ(gDisplayWindow->CurrentObject(), static_cast<TObject*>(document->GetSpecimen()));
  EXPECT_EQ(gDisplayWindow->PlatformWindow()->Title(), "Si110");
  EXPECT_EQ(gCurrentSimulation, document->GetSimulation());
  // The specimen is drawn: the window holds more than its white background.
  {
    InstallCrystalWindowHooks();
    gDisplayWindow->DoUpdate();
    platform::TPort& port = gDisplayWindow->PlatformWindow()->Port();
    const platform::Rect bounds = port.Bounds();
    long drawn = 0;
    for (int v = bounds.top; v < bounds.bottom; v += 4)
      for (int h = bounds.left; h < bounds.right; h += 4)
        if (port.GetPixel({h, v}) != platform::RGBColor{65535, 65535, 65535}) ++drawn;
    EXPECT_GT(drawn, 100);
  }

  // 'mono' is the specimen's: it toggles the mono layer, and the window marks the document.
  bool enabled = false, checked = true;
  ASSERT_TRUE(gDisplayWindow->GetCommandStatus(FourChar("mono"), &enabled, &checked));
  EXPECT_TRUE(enabled);
  EXPECT_FALSE(checked);
  EXPECT_FALSE(document->IsDirty());
  EXPECT_TRUE(gDisplayWindow->HandleCommand(FourChar("mono")));
  EXPECT_TRUE(document->GetSpecimen()->mMonoLayer);
  EXPECT_TRUE(document->IsDirty());

  // Replacing the document erases the window first; a failed open leaves none.
  const fs::path bad = mHome.Folder() / "bad.at";
  std::ofstream(bad) << "T\n999\n";
  TQuestionRecorder answers([](const platform::TModalQuestion&) {
    platform::TModalAnswer a;
    a.command = FourChar("no  ");
    a.button = 2;
    return a;
  });
  mApplication->OpenFinderFile(bad);
  EXPECT_EQ(mApplication->Document(), nullptr);
  EXPECT_EQ(gDisplayWindow->Document(), nullptr);
  EXPECT_EQ(gDisplayWindow->Objects().Count(), 0);
  EXPECT_EQ(gCurrentSimulation, nullptr);
}

TEST_F(DisplayWindow, NewStructureRunsTheStructureDialogAndSavesWhatItGives) {
  const fs::path file = mHome.Folder() / "new.at";
  for (const char* answer : {"not!", "ok  "}) {
    TQuestionRecorder questions([&file, answer](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      if (q.kind == platform::QuestionKind::SavePanel) a.file = file;
      if (q.kind == platform::QuestionKind::Dialog) {
        EXPECT_EQ(q.layout, "Parameters");
        for (const int edge : {3, 4, 5}) q.window->SetControlText(platform::QrvsId(edge), "3.61");
        a.command = FourChar(answer);
      }
      return a;
    });
    mApplication->HandleCommand(FourChar("new "));
    if (std::string(answer) == "not!") {
      EXPECT_EQ(mApplication->Document(), nullptr);
      continue;
    }
    TQuorvalisDataObject* document = Document();
    ASSERT_NE(document, nullptr);
    EXPECT_FLOAT_EQ(document->mCrystal->mA, 3.61f);
    EXPECT_FLOAT_EQ(document->mCrystal->mC, 3.61f);
    EXPECT_FALSE(document->IsDirty());
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("\n225\n3.610000 3.610000 3.610000 "), std::string::npos) << text.str();
    EXPECT_EQ(gDisplayWindow->Objects().Count(), 1);
  }
}

TEST_F(DisplayWindow, ABroadcastStopsAtTheFirstTakerAndOnlyThenReachesTheWindow) {
  std::vector<std::string> heard;
  // Registered in the document's order: the last one hears first.
  TProbe crystal(gDisplayWindow, "crystal", &heard, {FourChar("crys")});
  TProbe specimen(gDisplayWindow, "specimen", &heard, {});
  TProbe microscope(gDisplayWindow, "microscope", &heard, {});
  TProbe simulation(gDisplayWindow, "simulation", &heard, {FourChar("calc")});
  EXPECT_TRUE(gDisplayWindow->HandleCommand(FourChar("calc")));
  EXPECT_EQ(heard, (std::vector<std::string>{"simulation"}));
  heard.clear();
  EXPECT_TRUE(gDisplayWindow->HandleCommand(FourChar("crys")));
  EXPECT_EQ(heard, (std::vector<std::string>{"simulation", "microscope", "specimen", "crystal"}));
  // Nobody's command: the window's own table, then back to the caller.
  const bool erase = gDisplayWindow->GetEraseMode();
  EXPECT_TRUE(gDisplayWindow->HandleCommand(FourChar("oera")));
  EXPECT_EQ(gDisplayWindow->GetEraseMode(), !erase);
  EXPECT_FALSE(gDisplayWindow->HandleCommand(FourChar("zzzz")));
}

TEST_F(DisplayWindow, EnablingFollowsTheDocument) {
  struct TCase {
    const char* id;
    bool withoutDocument, withDocument;
  };
  const std::vector<TCase> cases = {{"oera", true, true}, {"eras", false, true}, {"ovrl", false, true},
                                    {"slmt", false, true}, {"mono", false, true}, {"undo", false, false},
                                    {"parm", false, true}, {"bsis", false, true}, {"crds", false, true}, {"MsBn", false, false},
                                    {"phni", false, true}, {"cwpo", false, true}, {"indp", false, true},
                                    {"mont", false, true}, {"tilt", false, false}, {"dfpg", false, false},
                                    {"stpg", false, false}};
  auto enabled = [](const char* id) {
    bool e = true, c = true;
    gDisplayWindow->GetCommandStatus(FourChar(id), &e, &c);
    return e;
  };
  for (const auto& c : cases) EXPECT_EQ(enabled(c.id), c.withoutDocument) << c.id;
  TQuestionRecorder questions;
  mApplication->OpenStructureFile(kSilicon);
  ASSERT_NE(Document(), nullptr);
  for (const auto& c : cases) EXPECT_EQ(enabled(c.id), c.withDocument) << c.id;
  bool e = false, checked = false;
  gDisplayWindow->GetCommandStatus(FourChar("oera"), &e, &checked);
  EXPECT_TRUE(checked);  // the erase mode starts on
}

TEST_F(DisplayWindow, TheEraseModeDecidesWhetherAnAddedObjectReplacesTheOthers) {
  auto* first = new TObject();
  auto* second = new TObject();
  auto* third = new TObject();
  gDisplayWindow->AddObject(first);
  gDisplayWindow->AddObject(second);  // the first is deleted with the list that owned it
  EXPECT_EQ(gDisplayWindow->Objects().Count(), 1);
  EXPECT_EQ(gDisplayWindow->CurrentObject(), second);
  gDisplayWindow->SetEraseMode(false);
  gDisplayWindow->AddObject(third);
  ASSERT_EQ(gDisplayWindow->Objects().Count(), 2);
  EXPECT_EQ(gDisplayWindow->Objects().GetObject(0), third);
  EXPECT_TRUE(third->IsSelected());
  EXPECT_FALSE(second->IsSelected());
  EXPECT_TRUE(gDisplayWindow->HandleCommand(FourChar("eras")));
  EXPECT_EQ(gDisplayWindow->Objects().Count(), 0);
  EXPECT_EQ(gDisplayWindow->CurrentObject(), nullptr);
}

TEST_F(DisplayWindow, ThePlaceKeepsClearOfThePalettesAndOnTheScreen) {
  const platform::Rect screen = platform::MainScreenBounds();
  gDisplayWindow->SetWindowRect(platform::MakeRect(0, 0, 400, 300));
  EXPECT_EQ(gDisplayWindow->GetWindowRect(), platform::MakeRect(122, 92, 522, 392));
  gDisplayWindow->SetWindowRect(platform::MakeRect(-1000, 50, -600, 350));
  EXPECT_EQ(gDisplayWindow->GetWindowRect(), platform::MakeRect(122, 92, 522, 392));
  gDisplayWindow->SetWindowRect(platform::MakeRect(screen.right - 100, 200, screen.right + 300, 500));
  EXPECT_EQ(gDisplayWindow->GetWindowRect().right, screen.right);
  EXPECT_EQ(gDisplayWindow->GetWindowRect().Width(), 400);
}

TEST_F(DisplayWindow, TheReadOutNamesThePixelUnderTheCursor) {
  const platform::Rect drawn = platform::MakeRect(10, 10, 522, 522);
  int i = -1, j = -1;
  ASSERT_TRUE(TDisplayWindow::ImagePixelUnder({30, 10}, drawn, 256, 256, 90, &i, &j));
  EXPECT_EQ(i, 10);
  EXPECT_EQ(j, 0);
  ASSERT_TRUE(TDisplayWindow::ImagePixelUnder({521, 521}, drawn, 256, 256, 90, &i, &j));
  EXPECT_EQ(i, 255);
  EXPECT_FALSE(TDisplayWindow::ImagePixelUnder({522, 100}, drawn, 256, 256, 90, &i, &j));
  EXPECT_FALSE(TDisplayWindow::ImagePixelUnder({5, 100}, drawn, 256, 256, 90, &i, &j));
  // An oblique image of 60 degrees: half-way down, the row starts 256/tan 60° further right.
  ASSERT_TRUE(TDisplayWindow::ImagePixelUnder({266, 266}, drawn, 256, 256, 60, &i, &j));
  EXPECT_EQ(i, 128);
  EXPECT_EQ(j, 128);
  EXPECT_FALSE(TDisplayWindow::ImagePixelUnder({400, 266}, drawn, 256, 256, 60, &i, &j));
}

// The Info window follows the cursor over the current simulated image.
class DisplayReadOut : public DisplayWindow {
protected:
  void SetUp() override {
    DisplayWindow::SetUp();
    if (gCursorWindow == nullptr) mCursor = std::make_unique<TCursorWindow>();
    gCursorWindow = mCursor ? mCursor.get() : gCursorWindow;
  }
  void TearDown() override {
    if (mCursor) gCursorWindow = nullptr;
    mCursor.reset();
    DisplayWindow::TearDown();
  }
  // An image of the array placed at (10, 10) in a 512-pixel square, current on the window.
  TSImage* Show(const TArray& array, float gamma) {
    auto* image = new TSImage(&array, gamma);
    image->SetObjectRect(platform::MakeRect(10, 10, 522, 522));
    gDisplayWindow->AddObject(image);
    return image;
  }
  std::string Text() const { return gCursorWindow->CursorText(); }
  // 256 × 256 pixels whose value h + 1000 k names them.
  static TArray Ramp() {
    TArray array(256, 256);
    for (long k = 0; k < 256; ++k)
      for (long h = 0; h < 256; ++h) *array.GetRealHK(h, k) = static_cast<float>(h + 1000 * k);
    return array;
  }
  std::unique_ptr<TCursorWindow> mCursor;
};

TEST_F(DisplayReadOut, RealPixelsShowTheirColumnRowAndValue) {
  const TArray array = Ramp();
  Show(array, 90);
  // Two window pixels per image pixel: left + 20 is column 10.
  gDisplayWindow->ShowCursorReadOut({30, 51});
  EXPECT_EQ(Text(), "x = 10, y = 20\nval = 20010");
  // Outside the image the last read-out stays.
  gDisplayWindow->ShowCursorReadOut({600, 51});
  EXPECT_EQ(Text(), "x = 10, y = 20\nval = 20010");
  gDisplayWindow->ShowCursorReadOut({5, 51});
  EXPECT_EQ(Text(), "x = 10, y = 20\nval = 20010");
}

TEST_F(DisplayReadOut, AnObliqueImageFollowsItsSlantedRows) {
  const TArray array = Ramp();
  Show(array, 60);
  // Half-way down a 60° image the row starts 256/tan 60° ≈ 147.8 pixels to the right of the
  // left edge, and the drawn row is (512 − 295.6) wide for 256 pixels: x = 10 + 147.8 + 108.2
  // is column 128 of row 128.
  gDisplayWindow->ShowCursorReadOut({266, 266});
  EXPECT_EQ(Text(), "x = 128, y = 128\nval = 128128");
}

TEST_F(DisplayReadOut, ComplexPixelsShowAmplitudeAndPhaseInEitherLayout) {
  TArray direct(256, 256, kComplexArray);
  direct.GetRealHK(10, 20)[0] = 0;
  direct.GetRealHK(10, 20)[1] = -2;  // −2i: amplitude 2, phase −90°
  Show(direct, 90);
  gDisplayWindow->ShowCursorReadOut({30, 51});
  EXPECT_EQ(Text(), "x = 10, y = 20\namp = 2\nphs = -1.5708 (-90.00)");

  // A transform keeps zero frequency at (0, 0) but is shown centred: the pixel shown at
  // (130, 120) is the frequency (2, −8).
  TArray transform(256, 256, kComplexArray);
  transform.mStorageMode = kReciprocalSpaceStorage;
  transform.GetRealHK(2, 256 - 8)[0] = -3;
  transform.GetRealHK(2, 256 - 8)[1] = 0;  // amplitude 3, phase 180°
  Show(transform, 90);
  gDisplayWindow->ShowCursorReadOut({270, 251});
  EXPECT_EQ(Text(), "x = 130, y = 120\namp = 3\nphs = 3.1416 (180.00)");
}

TEST_F(DisplayReadOut, AnotherObjectClearsTheReadOut) {
  TArray array(256, 256);
  *array.GetRealHK(10, 20) = 7;
  Show(array, 90);
  gDisplayWindow->ShowCursorReadOut({30, 51});
  EXPECT_EQ(Text(), "x = 10, y = 20\nval = 7");
  auto* plain = new TObject();
  plain->SetObjectRect(platform::MakeRect(10, 10, 522, 522));
  gDisplayWindow->AddObject(plain);
  gDisplayWindow->ShowCursorReadOut({30, 51});
  EXPECT_NE(Text().find("val = 0.0000"), std::string::npos) << Text();
  gDisplayWindow->Erase();
  gDisplayWindow->ShowCursorReadOut({30, 51});
  EXPECT_NE(Text().find("val = 0.0000"), std::string::npos) << Text();
}

// Answers each dialog with the next step and then the command.
platform::ModalResponder Steps(std::vector<std::function<void(platform::TPlatformWindow&)>> steps,
                               std::vector<const char*> commands) {
  auto round = std::make_shared<std::size_t>(0);
  return [steps, commands, round](const platform::TModalQuestion& q) {
    platform::TModalAnswer answer;
    const std::size_t n = (*round)++;
    if (n < steps.size() && steps[n]) steps[n](*q.window);
    answer.command = FourChar(commands[std::min(n, commands.size() - 1)]);
    return answer;
  };
}

TEST_F(DisplayWindow, TheSliceMethodDialogSwitchesTheSpecimenAndResetsTheState) {
  TQuestionRecorder questions;
  mApplication->OpenStructureFile(kSilicon);
  TQuorvalisDataObject* document = Document();
  ASSERT_NE(document, nullptr);
  document->SetCalculationState(15);
  {
    // OK with the method unchanged changes nothing.
    TQuestionRecorder ok(Steps({}, {"ok  "}));
    EXPECT_TRUE(gDisplayWindow->HandleCommand(FourChar("slmt")));
    EXPECT_FALSE(document->IsDirty());
    EXPECT_EQ(document->mCalculationState, 15);
  }
  {
    TQuestionRecorder cancel(Steps({}, {"dg04", "not!"}));
    gDisplayWindow->HandleCommand(FourChar("slmt"));
    EXPECT_FALSE(document->GetSpecimen()->mThreeDCalculation);
  }
  TQuestionRecorder threeD(Steps({}, {"dg04", "ok  "}));
  gDisplayWindow->HandleCommand(FourChar("slmt"));
  EXPECT_TRUE(document->GetSpecimen()->mThreeDCalculation);
  EXPECT_EQ(document->GetSpecimen()->mSlicesPerCell, 2);  // it had two already
  EXPECT_EQ(document->mCalculationState, 1);
  EXPECT_EQ(document->GetSimulation()->mCalculationState, 1);
  EXPECT_TRUE(document->IsDirty());
}

TEST_F(DisplayWindow, TheAbsorptionDialogShowsAndAppliesTheChoice) {
  {
    TAbsorptionDialog dialog({2, 5, true});
    EXPECT_EQ(dialog.GetDialogItemText(5), "5.00");
    EXPECT_EQ(dialog.GetControlValue(4), 1);
    EXPECT_FALSE(dialog.PlatformWindow()->IsControlEnabled(platform::QrvsId(7)));
    dialog.DoDialogCommand(FourChar("dg05"));
    EXPECT_TRUE(dialog.PlatformWindow()->IsControlEnabled(platform::QrvsId(7)));
    // OK refuses a percentage that is no number or beyond 0 to 100, and keeps the dialog.
    for (const char* text : {"5,5", "5 %", "1e", "150", "-1"}) {
      dialog.SetDialogItemText(5, text);
      EXPECT_EQ(dialog.VerifyInput(), 5) << text;
    }
    dialog.SetDialogItemText(5, "12.5");
    EXPECT_EQ(dialog.VerifyInput(), 0);
    EXPECT_FLOAT_EQ(dialog.Choice({2, 5, true}).percent, 12.5f);
    dialog.SetDialogItemText(5, "");
    EXPECT_EQ(dialog.VerifyInput(), 0);
    const TAbsorptionChoice empty = dialog.Choice({2, 5, true});
    EXPECT_EQ(empty.type, 1);
    EXPECT_FLOAT_EQ(empty.percent, 0);
  }
  TQuestionRecorder questions;
  mApplication->OpenStructureFile(kSilicon);
  TQuorvalisDataObject* document = Document();
  ASSERT_NE(document, nullptr);
  TSpecimen& specimen = *document->GetSpecimen();
  struct TStep {
    std::function<void(platform::TPlatformWindow&)> fill;
    const char* command;
    std::int32_t type;
    float percent;
    bool changed;
  };
  const std::vector<TStep> steps = {
      {[](platform::TPlatformWindow& w) { w.SetControlText(platform::QrvsId(5), "10"); }, "dg05", 2, 10, true},
      {nullptr, "dg04", 2, 10, false},  // the same percentage again
      {nullptr, "dg03", 1, 10, true},   // off: the percentage is kept
      {nullptr, "dg06", 3, 10, true},
  };
  for (const auto& s : steps) {
    document->SetCalculationState(15);
    document->SetDirty(false);
    TQuestionRecorder run(Steps({s.fill}, {s.command, "ok  "}));
    EXPECT_EQ(RunAbsorptionDialog(*document), s.changed) << s.command;
    EXPECT_EQ(specimen.mAbsorptionType, s.type) << s.command;
    EXPECT_FLOAT_EQ(specimen.mAbsorptionPercent, s.percent) << s.command;
    // Any change of the absorption makes the potentials again.
    EXPECT_EQ(document->mCalculationState, s.changed ? 1 : 15) << s.command;
    EXPECT_EQ(document->IsDirty(), s.changed) << s.command;
  }
  // Cancel changes nothing.
  TQuestionRecorder cancel(Steps({}, {"dg03", "not!"}));
  EXPECT_FALSE(RunAbsorptionDialog(*document));
  EXPECT_EQ(specimen.mAbsorptionType, 3);
}

}  // namespace

namespace {

TEST_F(DisplayWindow, TheAtomShadingDialogSetsCrystalAndSpecimen) {
  TQuestionRecorder open;
  mApplication->OpenStructureFile(kSilicon);
  TQuorvalisDataObject* document = Document();
  ASSERT_NE(document, nullptr);
  for (const short item : {short(2), short(3)}) {
    int round = 0;
    TQuestionRecorder answers([&round, item](const platform::TModalQuestion& q) {
      // The radio, then OK.
      q.window->ClickControl(platform::ItemId(round++ == 0 ? item : 1));
      return platform::TModalAnswer{};
    });
    EXPECT_TRUE(gDisplayWindow->HandleCommand(311));
    EXPECT_EQ(document->mCrystal->mShadedAtoms, item == 3 ? 1 : 0);
    EXPECT_EQ(document->GetSpecimen()->mShadedAtoms, item == 3 ? 1 : 0);
  }
}

}  // namespace

namespace {

TEST_F(DisplayWindow, TheApplicationHandsTheDocumentCommandsToTheWindow) {
  TQuestionRecorder open;
  mApplication->OpenStructureFile(kSilicon);
  ASSERT_NE(Document(), nullptr);
  EXPECT_TRUE(mApplication->HandleCommand(FourChar("oera")));
  EXPECT_FALSE(gDisplayWindow->GetEraseMode());
  EXPECT_TRUE(mApplication->HandleCommand(FourChar("eras")));
  EXPECT_EQ(gDisplayWindow->Objects().Count(), 0);
  EXPECT_TRUE(mApplication->HandleCommand(FourChar("mono")));
  EXPECT_TRUE(Document()->GetSpecimen()->mMonoLayer);
  EXPECT_TRUE(Document()->IsDirty());
}

}  // namespace

namespace {

// The whole road of a user: the example structure opened, Simulate Images chosen from the menu
// bar, the potential, exit waves and images computed into work files beside the structure file
// that read back through the simulation's loaders.
TEST_F(DisplayWindow, SimulateImagesFromTheMenuBarMakesExitWavesAndImages) {
  TQuestionRecorder alerts;
  ASSERT_TRUE(OpenSiliconCopyWithMenus());
  TSimulation& simulation = *Document()->GetSimulation();
  EXPECT_EQ(simulation.mCalculationState, 1);
  InstallSimulationCalculationWindows();  // results reach the display window as in the program
  // Every status line on its way to the status window.
  std::vector<std::string> statuses;
  TMessageSinks kept = InstallMessageSinks({});
  TMessageSinks recording = kept;
  recording.writeStatus = [&](std::string_view text) {
    statuses.emplace_back(text);
    if (kept.writeStatus) kept.writeStatus(text);
  };
  ASSERT_TRUE(platform::OpenMenuBarMenu("Simulation"));
  InstallMessageSinks(recording);
  ASSERT_TRUE(platform::ChooseMenuCommand(FourChar("calc")));
  InstallMessageSinks(kept);
  EXPECT_TRUE(alerts.AlertTexts().empty()) << alerts.AlertTexts().front();
  EXPECT_EQ(simulation.mCalculationState, 15);
  // The status line named the run first and its slices as it went; at the end it says what was
  // made, and the first image is on the display window.
  ASSERT_GE(statuses.size(), 3u);
  EXPECT_EQ(statuses.front(), "Simulating images...");
  EXPECT_TRUE(std::any_of(statuses.begin(), statuses.end(),
                          [](const std::string& t) { return t.rfind("MSLICE: slice #", 0) == 0; }));
  const int images = std::max<int>(1, simulation.mNumThickness) * std::max<int>(1, simulation.mNumFocus);
  EXPECT_EQ(gStatusWindow->Text().rfind("Finished: " + std::to_string(images) + " image", 0), 0u)
      << gStatusWindow->Text();
  ASSERT_GT(gDisplayWindow->Objects().Count(), 0);
  auto* shown = dynamic_cast<TSImage*>(gDisplayWindow->Objects().GetObject(gDisplayWindow->Objects().Count() - 1));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->mName.rfind("Image # 1 ", 0), 0u) << shown->mName;
  for (int t = 0; t < simulation.mNumThickness; ++t)
    EXPECT_TRUE(simulation.ImageLoadExitWaveFunction(t, DisplayObjectType::kDisplayExitWaveComplex,
                                                     DataSpace::kRealSpace))
        << t;
  auto image = simulation.ImageLoadImage(0, DataSpace::kRealSpace);
  ASSERT_TRUE(image);
  // An image of a thin crystal: intensities about the incident 1, with contrast.
  EXPECT_NEAR(image->Mean(), 1.0, 0.3);
  float low = image->mData[0], high = image->mData[0];
  const long stride = image->mIsComplex ? 2 : 1;
  for (long i = 0; i < image->mCount; ++i) {
    low = std::min(low, image->mData[stride * i]);
    high = std::max(high, image->mData[stride * i]);
  }
  EXPECT_GT(high - low, 0.05f);
  for (const char* extension : {".pout", ".mout", ".iout"})
    EXPECT_TRUE(fs::exists(mHome.Folder() / (std::string("Si110") + extension))) << extension;
}

}  // namespace

namespace {

// After a finished run the Structure Parameters dialog shows what is done; Cancel leaves the
// results as they are, an OK with the boxes as shown keeps them, and a cleared box has its
// results computed again.
TEST_F(DisplayWindow, StructureParametersShowTheFinishedRunAndCancelKeepsIt) {
  TQuestionRecorder alerts;
  ASSERT_TRUE(OpenSiliconCopyWithMenus());
  TSimulation& simulation = *Document()->GetSimulation();
  ASSERT_TRUE(platform::ChooseMenuCommand(FourChar("calc")));
  ASSERT_EQ(simulation.mCalculationState, 15);
  const bool dirty = Document()->IsDirty();

  struct TCase {
    const char* name;
    const char* answer;
    int clearedBox;  // 0: the boxes as shown
    std::int16_t state;
  };
  const TCase cases[] = {
      {"Cancel", "not!", 0, 15},
      {"OK as shown", "ok  ", 0, 15},
      {"OK with Images done cleared", "ok  ", 205, 7},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> shown;
    TQuestionRecorder answers([&](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      if (q.kind != platform::QuestionKind::Dialog || q.layout != "Parameters") return a;
      for (const int box : {203, 204, 205}) shown.push_back(q.window->GetControlValue(platform::QrvsId(box)));
      if (c.clearedBox != 0) q.window->SetControlValue(platform::QrvsId(c.clearedBox), 0);
      a.command = FourChar(c.answer);
      return a;
    });
    ASSERT_TRUE(platform::OpenMenuBarMenu("Structure"));
    ASSERT_TRUE(platform::ChooseMenuCommand(FourChar("parm")));
    EXPECT_EQ(shown, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(simulation.mCalculationState, c.state);
    EXPECT_EQ(Document()->mCalculationState, c.state);
    if (c.clearedBox == 0) {
      EXPECT_EQ(Document()->IsDirty(), dirty);
    }
    // The Simulation menu offers what is left to compute, no more.
    ASSERT_TRUE(platform::OpenMenuBarMenu("Simulation"));
    EXPECT_EQ(platform::IsMenuCommandEnabled(FourChar("clim")), c.state == 7);
  }
}

// Answers Structure Parameters… the first time with the texts typed key by key over their fields
// and Return, and Cancel after that; `rounds` counts the times it was asked.
platform::ModalResponder TypedIntoParametersOnce(std::vector<std::pair<int, const char*>> typed, int& rounds) {
  return [typed = std::move(typed), &rounds](const platform::TModalQuestion& q) {
    platform::TModalAnswer a;
    if (q.kind != platform::QuestionKind::Dialog || q.layout != "Parameters") return a;
    if (rounds++ > 0) {
      a.command = FourChar("not!");
      return a;
    }
    for (const auto& [id, text] : typed) {
      q.window->FocusControl(platform::QrvsId(id));
      q.window->SetControlText(platform::QrvsId(id), "");  // the field's text selected, to be typed over
      for (const char* p = text; *p != 0; ++p) platform::PostKey(*q.window, static_cast<unsigned char>(*p));
    }
    platform::PostKey(*q.window, 13);  // Return: OK
    return a;
  };
}

// Structure ▸ Structure Parameters… on the example (one thickness and one defocus), fields typed
// key by key as a person types over them and OK pressed with Return: a series typed in full is
// stored and marks the document; an end or a step typed alone, which storing would drop, is
// refused with its reason, the dialog stays open and Cancel leaves the document as it was.
TEST_F(DisplayWindow, StructureParametersStoreTypedSeriesAndRefuseWhatWouldBeDropped) {
  struct TCase {
    const char* name;
    std::vector<std::pair<int, const char*>> typed;
    const char* refusal;  // null: stored
  };
  // The refusals first: each leaves the document as it was for the next.
  const TCase cases[] = {
      {"thickness end alone", {{40, "200"}}, "A Final Thickness of 200.00 needs an Incremental Thickness above 0"},
      {"thickness step alone",
       {{39, "20"}},
       "An Incremental Thickness of 20.00 needs a Final Thickness above the Beg. Thickness"},
      {"defocus end alone", {{69, "-200"}}, "A Final Defocus of -200 needs a Defocus Increment other than 0"},
      {"defocus step alone",
       {{68, "50"}},
       "A Defocus Increment of 50 needs a Final Defocus other than the Beginning Defocus"},
      {"thickness series", {{40, "200"}, {39, "20"}}, nullptr},
      // Half a percent: too little to compute the exit waves again, but the file changes.
      {"thickness end moved a little", {{40, "201"}}, nullptr},
      {"defocus series", {{69, "-200"}, {68, "50"}}, nullptr},
  };
  ASSERT_TRUE(OpenSiliconCopyWithMenus());
  TQuorvalisDataObject& document = *Document();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    document.SetDirty(false);  // as after a save
    const std::string before = document.StructureFileText();
    int rounds = 0;
    TQuestionRecorder answers(TypedIntoParametersOnce(c.typed, rounds));
    ASSERT_TRUE(platform::OpenMenuBarMenu("Structure"));
    ASSERT_TRUE(platform::ChooseMenuCommand(FourChar("parm")));
    const TSpecimen& specimen = *document.GetSpecimen();
    const TMicroscope& microscope = *document.GetMicroscope();
    if (c.refusal == nullptr) {
      EXPECT_EQ(rounds, 1);
      EXPECT_TRUE(answers.AlertTexts().empty()) << answers.AlertTexts().front();
      EXPECT_TRUE(document.IsDirty());
      EXPECT_NE(document.StructureFileText(), before);
      const std::map<int, float> stored{{39, specimen.mThickness.z},
                                        {40, specimen.mThickness.y},
                                        {68, microscope.mFocusStep},
                                        {69, microscope.mFocusEnd}};
      for (const auto& [id, text] : c.typed) EXPECT_FLOAT_EQ(stored.at(id), std::stof(text)) << id;
    } else {
      EXPECT_EQ(rounds, 2);
      EXPECT_EQ(answers.AlertTexts(), std::vector<std::string>{c.refusal});
      EXPECT_FALSE(document.IsDirty());
      EXPECT_EQ(document.StructureFileText(), before);
    }
  }
}

// The rows of a list box as the window shows them (read back from the screen on an X server):
// for each of the first `rows` rows, whether anything but white lies inside it.
std::vector<bool> RowsDrawn(platform::TPlatformWindow& window, int control, int rows) {
  const platform::Rect list = window.ControlBounds(platform::QrvsId(control));
  std::vector<bool> drawn;
  for (int row = 0; row < rows; ++row) {
    const int top = list.top + row * TList::kCellHeight;
    bool ink = false;
    for (int v = top + 4; v <= top + 10 && !ink; v += 3)
      for (int h = list.left + 3; h < list.right - TList::kScrollBarWidth - 3 && !ink; h += 1) {
        const std::optional<platform::RGBColor> c =
            RunsOnAnXServer() ? platform::ShownPixel(window, {h, v}) : window.Port().GetPixel({h, v});
        ink = c && (c->red < 50000 || c->green < 50000 || c->blue < 50000);
      }
    drawn.push_back(ink);
  }
  return drawn;
}

// Structure ▸ Structure Parameters… ▸ Stored Reflections… on the example, clicked and typed into
// as a person does: each reflection added with Add… is drawn as a row of its own, a click
// selects the second, Delete removes it, and OK keeps the first.
TEST_F(DisplayWindow, StructureParametersStoredReflectionsListEveryRow) {
  // The splash at the start goes after its four seconds, before the user gets to the menus.
  platform::AdvanceTicks(240);
  platform::DeliverPostedEvents();
  ASSERT_TRUE(OpenSiliconCopyWithMenus());
  const TSpecimen& specimen = *Document()->GetSpecimen();
  ASSERT_FALSE(specimen.mStoredAmplitudes);
  const std::vector<std::vector<std::string>> added{{"1", "-1", "1"}, {"2", "-2", "0"}};
  int parameterRounds = 0, listRounds = 0, adds = 0;
  std::vector<std::vector<bool>> drawn;
  std::vector<int> counts, selected;
  const auto click = [](platform::TPlatformWindow& w, int id, platform::Point at) {
    platform::PostControlMouseDown(w, platform::QrvsId(id), at);
    platform::PostControlMouseUp(w, platform::QrvsId(id), at);
  };
  TQuestionRecorder answers([&](const platform::TModalQuestion& q) {
    platform::TModalAnswer a;
    if (q.kind != platform::QuestionKind::Dialog) return a;
    platform::TPlatformWindow& w = *q.window;
    if (q.layout == "Parameters") {
      if (parameterRounds++ == 0)
        click(w, 42, {5, 5});
      else
        a.command = FourChar("ok  ");
      return a;
    }
    if (q.layout == "SetHKL") {
      const std::vector<std::string>& hkl = added[std::size_t(std::min(adds++, 1))];
      for (int id = 1; id <= 3; ++id) {
        w.FocusControl(platform::QrvsId(id));
        w.SetControlText(platform::QrvsId(id), "");
        for (char c : hkl[std::size_t(id - 1)]) platform::PostKey(w, static_cast<unsigned char>(c));
      }
      platform::PostKey(w, 13);
      return a;
    }
    if (q.layout != "HKL") return a;
    auto* dialog = dynamic_cast<THKLDialog*>(TWindow::FromPlatformWindow(&w));
    if (dialog == nullptr) {
      a.command = FourChar("not!");
      return a;
    }
    if (listRounds > 0) {
      if (RunsOnAnXServer()) {
        EXPECT_TRUE(qrvs::test_stacking::SettleOnScreen(w));
      }
      drawn.push_back(RowsDrawn(w, 3, 4));
      counts.push_back(dialog->ListRowCount());
      selected.push_back(dialog->SelectedRow());
    }
    const platform::Rect list = w.ControlBounds(platform::QrvsId(3));
    switch (listRounds++) {
      case 0:
      case 1: click(w, 4, {5, 5}); break;  // Add…
      case 2: {                            // a click on the second row
        const platform::Point at{list.left + 20, list.top + TList::kCellHeight + 7};
        platform::PostMouseDown(w, at);
        platform::PostMouseUp(w, at);
        break;
      }
      case 3: click(w, 5, {5, 5}); break;  // Delete
      default: a.command = FourChar("ok  "); break;
    }
    return a;
  });
  ASSERT_TRUE(platform::OpenMenuBarMenu("Structure"));
  ASSERT_TRUE(platform::ChooseMenuCommand(FourChar("parm")));
  EXPECT_TRUE(answers.AlertTexts().empty()) << answers.AlertTexts().front();
  ASSERT_EQ(drawn.size(), 4u);
  // After each Add… one row more, the new one selected; after the click the second selected,
  // after Delete the first alone.
  EXPECT_EQ(counts, (std::vector<int>{1, 2, 2, 1}));
  EXPECT_EQ(selected, (std::vector<int>{0, 1, 1, 0}));
  EXPECT_EQ(drawn[0], (std::vector<bool>{true, false, false, false}));
  EXPECT_EQ(drawn[1], (std::vector<bool>{true, true, false, false}));
  EXPECT_EQ(drawn[2], (std::vector<bool>{true, true, false, false}));
  EXPECT_EQ(drawn[3], (std::vector<bool>{true, false, false, false}));
  EXPECT_TRUE(specimen.mStoredAmplitudes);
  ASSERT_EQ(specimen.mStoredH.size(), 1u);
  EXPECT_EQ(specimen.mStoredH[0], 1);
  EXPECT_EQ(specimen.mStoredK[0], -1);
  EXPECT_EQ(specimen.mStoredL[0], 1);
}

// Structure Parameters… with texts typed key by key that are no number, or a tilt beyond a right
// angle (which the Laue centre it is kept as cannot give back): each is refused with the field's
// own message, the dialog stays and the document is as it was. A tilt within it is stored.
TEST_F(DisplayWindow, StructureParametersRefuseTextsThatAreNoNumberAndTiltsBeyondARightAngle) {
  struct TCase {
    const char* name;
    int id;
    const char* text;
    const char* refusal;  // null: stored
  };
  const TCase cases[] = {
      {"voltage with a decimal comma", 59, "2,5", "Improper Value for the Voltage"},
      {"Cs with a cut exponent", 61, "1.5e", "Improper Value for Cs"},
      {"defocus with a word after it", 67, "4 x", "Improper Value for Beginning Defocus"},
      {"vibration left empty", 87, "", "Improper Value for Vibration"},
      {"crystal tilt of 1e30 mrad", 116, "1e30", "Improper Value for the Crystal Tilt"},
      {"aperture tilt of -1e30 mrad", 118, "-1e30", "Improper Value for Center of Aperture"},
      {"crystal tilt of 1600 mrad", 116, "1600", "Improper Value for the Crystal Tilt"},
      {"crystal tilt of 12.5 mrad", 116, "12.5", nullptr},
  };
  ASSERT_TRUE(OpenSiliconCopyWithMenus());
  TQuorvalisDataObject& document = *Document();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    document.SetDirty(false);
    const std::string before = document.StructureFileText();
    int rounds = 0;
    TQuestionRecorder answers(TypedIntoParametersOnce({{c.id, c.text}}, rounds));
    ASSERT_TRUE(platform::OpenMenuBarMenu("Structure"));
    ASSERT_TRUE(platform::ChooseMenuCommand(FourChar("parm")));
    if (c.refusal == nullptr) {
      EXPECT_EQ(rounds, 1);
      EXPECT_TRUE(answers.AlertTexts().empty()) << answers.AlertTexts().front();
      EXPECT_NEAR(document.GetSpecimen()->mBeamTilt.z, 0.0125f, 1e-6f);
    } else {
      EXPECT_EQ(rounds, 2);
      EXPECT_EQ(answers.AlertTexts(), std::vector<std::string>{c.refusal});
      EXPECT_FALSE(document.IsDirty());
      EXPECT_EQ(document.StructureFileText(), before);
    }
  }
}

// Quit asks about every unsaved computed image as closing its window would; with several, one
// question first: review them one by one, discard them all, or stay. Each sequence ends with the
// one answer that quits (the program stays quit after it).
struct TQuitStep {
  const char* name;
  int review;                       // the button of the first question (0: none asked)
  std::vector<const char*> closes;  // the answers to the save questions, in turn
  std::size_t saveQuestions;
  bool quits;
};

void QuitWithUnsavedImages(TQuorvalisApp& application, int unsaved, const std::vector<TQuitStep>& steps) {
  application.SetupMenus();
  std::vector<std::unique_ptr<TImageWindow>> windows;
  for (int i = 0; i <= unsaved; ++i) {
    auto* image = new TImage(8L, 8L);
    image->SetName(i == 0 ? "saved" : "Phase " + std::to_string(i));
    image->mModified = i > 0;
    windows.push_back(std::make_unique<TImageWindow>(image));
  }
  for (const TQuitStep& c : steps) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> alerts, saveQuestions;
    std::size_t answered = 0;
    TQuestionRecorder answers([&](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      if (q.kind == platform::QuestionKind::Alert) {
        alerts.push_back(q.text);
        EXPECT_EQ(q.buttons, (std::vector<std::string>{"Review\u2026", "Discard All", "Cancel"}));
        a.button = c.review;
      } else if (q.kind == platform::QuestionKind::Dialog) {
        saveQuestions.push_back(q.window->GetControlText(platform::QrvsId(4)));
        a.command = answered < c.closes.size() ? FourChar(c.closes[answered++]) : FourChar("not!");
      }
      return a;
    });
    ASSERT_TRUE(platform::ChooseMenuCommand(FourChar("quit")));
    ASSERT_EQ(alerts.size(), c.review != 0 ? 1u : 0u);
    if (!alerts.empty()) {
      EXPECT_NE(alerts.front().find(std::to_string(unsaved) + " windows"), std::string::npos);
    }
    ASSERT_EQ(saveQuestions.size(), c.saveQuestions);
    // One question for each unsaved image, front window first; none for the saved one.
    for (const std::string& question : saveQuestions)
      EXPECT_NE(question.find("\"Phase "), std::string::npos) << question;
    EXPECT_EQ(std::set<std::string>(saveQuestions.begin(), saveQuestions.end()).size(), saveQuestions.size());
    EXPECT_EQ(application.QuitRequested(), c.quits);
  }
}

TEST_F(DisplayWindow, QuitAsksAboutTheOneUnsavedImageAsClosingItsWindowWould) {
  QuitWithUnsavedImages(*mApplication, 1,
                        {{"Cancel", 0, {"not!"}, 1, false}, {"Don't Save", 0, {"no  "}, 1, true}});
}

TEST_F(DisplayWindow, QuitWithSeveralUnsavedImagesAsksOnceFirstThenEachOnReview) {
  QuitWithUnsavedImages(*mApplication, 3,
                        {{"Cancel", 3, {}, 0, false},
                         {"Review, Cancel on the second", 1, {"no  ", "not!"}, 2, false},
                         {"Review, Don't Save each", 1, {"no  ", "no  ", "no  "}, 3, true}});
}

TEST_F(DisplayWindow, QuitWithSeveralUnsavedImagesDiscardsThemAllAtOnce) {
  QuitWithUnsavedImages(*mApplication, 3, {{"Discard All", 2, {}, 0, true}});
}

// The structure window's menu commands that had no way in but a click: the crystal view, Close,
// the hint of the dimmed Tilt Series, and the Window menu's list of open windows.
TEST_F(DisplayWindow, TheStructureWindowsMenuCommandsAreThereWhereTheyApply) {
  std::vector<const TCrystal*> opened;
  TCrystalUserHooks hooks = InstallCrystalUserHooks({});
  TCrystalUserHooks withView = hooks;
  withView.openCrystalWindow = [&opened](TCrystal& crystal) {
    opened.push_back(&crystal);
    return true;
  };
  InstallCrystalUserHooks(withView);
  mApplication->SetupMenus();
  gDisplayWindow->Select();
  // No structure: nothing to view or close.
  ASSERT_TRUE(platform::OpenMenuBarMenu("Image"));
  EXPECT_FALSE(platform::IsMenuCommandEnabled(FourChar("OpGL")));
  ASSERT_TRUE(platform::OpenMenuBarMenu("File"));
  EXPECT_FALSE(platform::IsMenuCommandEnabled(FourChar("clos")));

  TQuestionRecorder opening;
  mApplication->OpenStructureFile(kSilicon);
  ASSERT_NE(Document(), nullptr);
  gDisplayWindow->Select();
  ASSERT_TRUE(platform::OpenMenuBarMenu("Image"));
  ASSERT_TRUE(platform::ChooseMenuCommand(FourChar("OpGL")));
  EXPECT_EQ(opened, (std::vector<const TCrystal*>{Document()->mCrystal.get()}));

  // Tilt Series waits for the mono layer. Opening the menu leaves what an earlier run wrote on
  // the status line; a click on the dimmed item says why it is dimmed, also over that line.
  WriteStatus("Finished: 25 images");
  ASSERT_TRUE(platform::OpenMenuBarMenu("Simulation"));
  EXPECT_FALSE(platform::IsMenuCommandEnabled(FourChar("tilt")));
  EXPECT_EQ(gStatusWindow->Text(), "Finished: 25 images");
  ASSERT_TRUE(platform::ClickMenuItem("Simulation", FourChar("tilt")));
  EXPECT_NE(gStatusWindow->Text().find("Mono Layer"), std::string::npos) << gStatusWindow->Text();
  ASSERT_TRUE(platform::OpenMenuBarMenu("Structure"));
  ASSERT_TRUE(platform::ChooseMenuCommand(FourChar("mono")));
  ASSERT_TRUE(platform::OpenMenuBarMenu("Simulation"));
  EXPECT_TRUE(platform::IsMenuCommandEnabled(FourChar("tilt")));

  // The Window menu names the open windows, the front one checked; choosing one brings it up.
  mApplication->HandleCommand(FourChar("olgw"));
  ASSERT_NE(gLogWindow, nullptr);
  ASSERT_TRUE(platform::OpenMenuBarMenu("Window"));
  platform::TMenu windows = platform::TMenu::InMenuBar("Window");
  std::vector<std::string> titles;
  std::string checked;
  int structureItem = 0;
  for (int item = 1; item <= windows.ItemCount(); ++item) {
    titles.push_back(windows.ItemText(item));
    if (windows.IsItemChecked(item)) checked = windows.ItemText(item);
    if (windows.ItemText(item) == "Si110") structureItem = item;
  }
  EXPECT_NE(std::find(titles.begin(), titles.end(), gLogWindow->PlatformWindow()->Title()), titles.end());
  EXPECT_EQ(checked, gLogWindow->PlatformWindow()->Title());
  ASSERT_NE(structureItem, 0) << ::testing::PrintToString(titles);
  ASSERT_TRUE(platform::ChooseMenuCommand(windows.ItemCommand(structureItem)));
  EXPECT_EQ(platform::FrontNonFloatingWindow(), gDisplayWindow->PlatformWindow());

  // Close on the structure window asks about the changed structure; Cancel keeps it, Don't Save
  // closes it and leaves the window empty.
  for (const char* answer : {"not!", "dg03"}) {
    SCOPED_TRACE(answer);
    std::vector<std::string> asked;
    TQuestionRecorder answers([&](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      if (q.kind == platform::QuestionKind::Dialog) asked.push_back(q.layout);
      a.command = FourChar(answer);
      return a;
    });
    ASSERT_TRUE(platform::OpenMenuBarMenu("File"));
    ASSERT_TRUE(platform::ChooseMenuCommand(FourChar("clos")));
    EXPECT_EQ(asked, (std::vector<std::string>{"AskSave"}));
  }
  EXPECT_EQ(mApplication->Document(), nullptr);
  EXPECT_EQ(gDisplayWindow->Objects().Count(), 0);
  EXPECT_TRUE(gDisplayWindow->IsVisible());
  InstallCrystalUserHooks(hooks);
}

// Live Microscope Control from the menu on a selected simulated image of the window.
TEST_F(DisplayWindow, LiveMicroscopeControlIsAMenuCommandOnASelectedSimulatedImage) {
  TQuestionRecorder alerts;
  TSImage* image = CalculatedSiliconImage();
  ASSERT_NE(image, nullptr);
  const platform::Rect r = image->GetObjectRect();
  gDisplayWindow->Select();
  // A click beside the image leaves nothing selected: nothing to control.
  const platform::Rect content = gDisplayWindow->PlatformWindow()->Port().Bounds();
  ASSERT_LT(r.bottom + 2, content.bottom) << r.bottom;
  platform::PostMouseDown(*gDisplayWindow->PlatformWindow(), {r.left + 1, r.bottom + 2});
  platform::PostMouseUp(*gDisplayWindow->PlatformWindow(), {r.left + 1, r.bottom + 2});
  platform::DeliverPostedEvents();
  ASSERT_FALSE(image->IsSelected());
  ASSERT_TRUE(platform::OpenMenuBarMenu("Image"));
  EXPECT_FALSE(platform::IsMenuCommandEnabled(FourChar("lvmc")));
  platform::AdvanceTicks(platform::DoubleClickTicks() + 1);
  platform::PostMouseDown(*gDisplayWindow->PlatformWindow(), {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  platform::PostMouseUp(*gDisplayWindow->PlatformWindow(), {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  platform::DeliverPostedEvents();
  ASSERT_TRUE(image->IsSelected());
  ASSERT_TRUE(platform::OpenMenuBarMenu("Image"));
  EXPECT_TRUE(platform::IsMenuCommandEnabled(FourChar("lvmc")));
  ASSERT_TRUE(platform::ChooseMenuCommand(FourChar("lvmc")));
  EXPECT_NE(image->LiveSimulation(), nullptr);
  EXPECT_TRUE(alerts.AlertTexts().empty()) << alerts.AlertTexts().front();
}

// A simulated image double-clicked into a window of its own offers Live Microscope Control from
// the menu there too, and the command opens live control on that window's image.
TEST_F(DisplayWindow, LiveMicroscopeControlIsAMenuCommandInTheImagesOwnWindow) {
  TQuestionRecorder alerts;
  InstallImageWindowHooks();
  TSImage* image = CalculatedSiliconImage();
  ASSERT_NE(image, nullptr);
  const platform::Rect r = image->GetObjectRect();
  gDisplayWindow->Select();
  gCurrentFrontImageWindow = nullptr;
  const platform::Point middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  platform::AdvanceTicks(platform::DoubleClickTicks() + 1);
  for (int click = 0; click < 2; ++click) {
    platform::PostMouseDown(*gDisplayWindow->PlatformWindow(), middle);
    platform::PostMouseUp(*gDisplayWindow->PlatformWindow(), middle);
    platform::DeliverPostedEvents();
  }
  TImageWindow* window = gCurrentFrontImageWindow;
  ASSERT_NE(window, nullptr);
  auto* own = dynamic_cast<TSImage*>(window->Image());
  ASSERT_NE(own, nullptr);
  ASSERT_NE(own, image);
  window->Select();
  platform::DeliverPostedEvents();
  ASSERT_TRUE(platform::OpenMenuBarMenu("Image"));
  EXPECT_TRUE(platform::IsMenuCommandEnabled(FourChar("lvmc")));
  ASSERT_TRUE(platform::ChooseMenuCommand(FourChar("lvmc")));
  EXPECT_NE(own->LiveSimulation(), nullptr);
  EXPECT_TRUE(alerts.AlertTexts().empty()) << alerts.AlertTexts().front();
  window->CloseWindow();
}

// The window's picture and the order of its objects are reached from the menu bar.
TEST_F(DisplayWindow, TheMenuBarSavesTheWindowAsAPicture) {
  mApplication->SetupMenus();
  TQuestionRecorder open;
  mApplication->OpenStructureFile(kSilicon);
  ASSERT_NE(Document(), nullptr);
  gDisplayWindow->Select();
  const fs::path file = mHome.Folder() / "window.svg";
  TQuestionRecorder answers([&file](const platform::TModalQuestion& q) {
    platform::TModalAnswer a;
    if (q.kind == platform::QuestionKind::SavePanel) a.file = file;
    return a;
  });
  ASSERT_TRUE(platform::OpenMenuBarMenu("File"));
  ASSERT_TRUE(platform::ChooseMenuCommand(FourChar("svwn")));
  std::ifstream in(file, std::ios::binary);
  std::stringstream svg;
  svg << in.rdbuf();
  EXPECT_NE(svg.str().find("<svg width=\"512\" height=\"512\""), std::string::npos) << svg.str().substr(0, 300);
  // One object: nothing to put in front of or behind it.
  ASSERT_TRUE(platform::OpenMenuBarMenu("Edit"));
  EXPECT_FALSE(platform::ChooseMenuCommand(FourChar("fwd+")));
}

// However the display window comes back in front of an image window (a click in it, the Window
// menu, the window system activating it, the image window closing), the tool palette shows the
// display tools again, a picture another program copied meanwhile becomes the program
// clipboard's, and the atoms palette shows the document's atom kinds. Under a window manager
// each step waits until the window manager has done what it was asked.
TEST_F(DisplayWindow, ComingToTheFrontRestoresToolsClipboardAndAtomKinds) {
  InstallCrystalWindowHooks();
  InstallImageWindowHooks();
  TQuestionRecorder questions;
  ASSERT_TRUE(OpenSiliconCopyWithMenus());
  TSpecimen& specimen = *Document()->GetSpecimen();
  ASSERT_TRUE(specimen.mAtomTypes);
  ASSERT_NE(gToolWindow, nullptr);
  enum class Way { kClick, kWindowMenu, kWindowSystem, kCloseImageWindow };
  const std::pair<const char*, Way> ways[] = {{"click", Way::kClick},
                                              {"Window menu", Way::kWindowMenu},
                                              {"window system", Way::kWindowSystem},
                                              {"image window closed", Way::kCloseImageWindow}};
  for (const auto& [name, way] : ways) {
    SCOPED_TRACE(name);
    auto window = std::make_unique<TImageWindow>(new TImage(8L, 8L));
    window->Select();
    qrvs::test_stacking::Settle();
    ASSERT_TRUE(qrvs::test_stacking::ServeUntil([&window] {
      return TWindow::FrontDocumentWindow() == window.get() && gToolWindow->Section() == ToolSection::kImageToolSection;
    }));
    SetAtomInfo(nullptr);
    platform::TOffscreenWorld foreign(platform::MakeRect(0, 0, 12, 7), 32);
    platform::PutClipboardImage(foreign);

    switch (way) {
      case Way::kClick: {
        const platform::Point corner{3, 3};
        platform::PostMouseDown(*gDisplayWindow->PlatformWindow(), corner);
        platform::PostMouseUp(*gDisplayWindow->PlatformWindow(), corner);
        break;
      }
      case Way::kWindowMenu: gDisplayWindow->Select(); break;
      case Way::kWindowSystem: platform::ActivateAsTheWindowSystemDoes(*gDisplayWindow->PlatformWindow()); break;
      case Way::kCloseImageWindow: window.reset(); break;
    }
    qrvs::test_stacking::Settle();
    const auto pasted = [] {
      const TObject* object = GetClipBoardObject(0);
      return object != nullptr && object->GetObjectRect() == platform::MakeRect(0, 0, 12, 7);
    };
    EXPECT_TRUE(qrvs::test_stacking::ServeUntil([&] {
      return TWindow::FrontDocumentWindow() == gDisplayWindow && pasted() &&
             gToolWindow->Section() == ToolSection::kDisplayToolSection &&
             ShownAtomKinds() == specimen.mAtomTypes.get();
    }));
    EXPECT_EQ(TWindow::FrontDocumentWindow(), gDisplayWindow);
    EXPECT_EQ(gToolWindow->Section(), ToolSection::kDisplayToolSection);
    EXPECT_TRUE(pasted());
    EXPECT_EQ(ShownAtomKinds(), specimen.mAtomTypes.get());
    EXPECT_EQ(ShownKindCount(), 1);  // silicon alone
  }
}

// The start-up check found a later version: the first idle moment of the display window offers
// it, with the running and the newest version; the offer is made once a run. Accepting opens
// the folder of the downloads.
TEST_F(DisplayWindow, ANewerVersionIsOfferedOnceOnIdle) {
  struct TSaved {
    bool later = gHasLaterVersion, notified = gHasNotifiedVersionUpdate;
    int major = gCurrentVersionNumberMajor, minor = gCurrentVersionNumberMinor,
        incremental = gCurrentVersionNumberIncremental;
    ~TSaved() {
      gHasLaterVersion = later, gHasNotifiedVersionUpdate = notified;
      gCurrentVersionNumberMajor = major, gCurrentVersionNumberMinor = minor,
      gCurrentVersionNumberIncremental = incremental;
      unsetenv("QUORVALIS_UPDATE_URL");
    }
  } saved;
  const TVersionNumber running = RunningVersion();
  for (const bool accept : {false, true}) {
    SCOPED_TRACE(accept ? "Download" : "Later");
    gHasLaterVersion = true;
    gHasNotifiedVersionUpdate = false;
    gCurrentVersionNumberMajor = running.mMajor;
    gCurrentVersionNumberMinor = running.mMinor + 1;
    gCurrentVersionNumberIncremental = 0;
    setenv("QUORVALIS_UPDATE_URL", "http://example.invalid/download/quorvalis.txt", 1);
    std::vector<std::string> versions;
    TQuestionRecorder answers([&](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      if (q.kind != platform::QuestionKind::Dialog) return a;
      EXPECT_EQ(q.layout, "UpdateApplication");
      versions = {q.window->GetControlText(platform::QrvsId(3)), q.window->GetControlText(platform::QrvsId(4))};
      a.command = FourChar(accept ? "ok  " : "not!");
      return a;
    });
    std::vector<std::string> opened;
    const platform::TWebPageOpener previous =
        platform::InstallWebPageOpener([&opened](const std::string& address) { opened.push_back(address); });
    gDisplayWindow->DoIdle();
    gDisplayWindow->DoIdle();
    EXPECT_EQ(answers.mQuestions.size(), 1u);
    EXPECT_EQ(versions, (std::vector<std::string>{
                            std::to_string(running.mMajor) + "." + std::to_string(running.mMinor) + "." +
                                std::to_string(running.mIncremental),
                            std::to_string(running.mMajor) + "." + std::to_string(running.mMinor + 1) + ".0"}));
    platform::InstallWebPageOpener(previous);
    EXPECT_EQ(opened,
              accept ? std::vector<std::string>{"http://example.invalid/download/"} : std::vector<std::string>{});
  }
  // Without a later version nothing is asked.
  gHasLaterVersion = false;
  gHasNotifiedVersionUpdate = false;
  TQuestionRecorder none;
  gDisplayWindow->DoIdle();
  EXPECT_TRUE(none.mQuestions.empty());
}

// The atoms palette shows the kinds of the current simulation's crystal; while a simulation of
// stacked layers is current it stays blank and takes no click. A radius set there restyles the
// specimen's atoms.
TEST_F(DisplayWindow, TheAtomsPaletteIsBlankAndDeafWhileALayeredSimulationIsCurrent) {
  InstallCrystalWindowHooks();
  TQuestionRecorder questions;
  ASSERT_TRUE(OpenSiliconCopyWithMenus());
  ASSERT_NE(gAtomWindow, nullptr);
  TSpecimen& specimen = *Document()->GetSpecimen();
  const float keptRadius = gCovRad[13];
  UpdateAtomWindow(specimen, specimen.mAtomTypes.get());
  platform::TPort& port = gAtomWindow->PlatformWindow()->Port();
  const auto drawn = [&port] {
    const platform::Rect bounds = port.Bounds();
    long count = 0;
    for (int v = bounds.top; v < bounds.bottom; ++v)
      for (int h = bounds.left; h < bounds.right; ++h)
        if (port.GetPixel({h, v}) != platform::kWhite) ++count;
    return count;
  };
  // A double click on the silicon column: two clicks within half the double-click time.
  const auto doubleClick = [] {
    platform::TMouseEvent e;
    e.where = {35, 14};
    e.ticks = platform::TickCount() + 10000;
    gAtomWindow->DoMouseDownInContent(e);
    e.ticks += 1;
    return gAtomWindow->DoMouseDownInContent(e);
  };
  TQuestionRecorder radius([](const platform::TModalQuestion& q) {
    platform::TModalAnswer a;
    if (q.kind != platform::QuestionKind::Dialog) return a;
    q.window->SetControlText(platform::QrvsId(3), "1.9");
    a.command = FourChar("ok  ");
    return a;
  });

  TSimulation* const document = gCurrentSimulation;
  TTemporaryFolder folder;
  TLayeredSimulation layered(BareSpecimen(4, 4, 2, 90, 1.0f), MicroscopeAt(200), folder / "stack.lay", TLayerList{});
  gCurrentSimulation = &layered;
  gAtomWindow->DoUpdate();
  EXPECT_EQ(drawn(), 0);
  EXPECT_FALSE(doubleClick());
  EXPECT_TRUE(radius.mQuestions.empty());

  gCurrentSimulation = document;
  gAtomWindow->DoUpdate();
  EXPECT_GT(drawn(), 50);
  EXPECT_TRUE(doubleClick());
  EXPECT_EQ(radius.mQuestions.size(), 1u);
  ASSERT_FALSE(specimen.mBasisAtoms.empty());
  EXPECT_FLOAT_EQ(specimen.mBasisAtoms[0].radius, 1.9f);
  gCovRad[13] = keptRadius;
}

}  // namespace
