// Refine ▸ Refine Structure as a user runs it: a structure document opened from its file, an
// experimental image (written by an outside library) of the same structure with one atom moved
// by 0.1 Å, the annealing settings and the progress window answered; the refined structure file
// opens as the document with the atom where the image has it. Cancelling leaves the document's
// simulation current; the settings dialog refuses what cannot run.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <algorithm>
#include <array>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/ui/ApplicationCommands.h"
#include "app/ui/CSelection.h"
#include "app/ui/TDisplayWindow.h"
#include "app/ui/TQuorvalisApp.h"
#include "document/TQuorvalisDataObject.h"
#include "document/ui/SimulationDocumentHooks.h"
#include "fileformats/ui/ImageFileHooks.h"
#include "image/ImageServices.h"
#include "image/TImage.h"
#include "image/ui/ImageWindowHooks.h"
#include "multislice/TSimulation.h"
#include "numeric/RandomNumbers.h"
#include "numeric/TArray.h"
#include "numeric/TVector.h"
#include "platform/TickClock.h"
#include "platform/ui/LayoutCheck.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/ShownPixels.h"
#include "platform/ui/SyntheticEvents.h"
#include "platform/ui/TickTimer.h"
#include "refinement/ui/RefinementToolIcons.h"
#include "crystal/ui/CCrystal.h"
#include "platform/FormatText.h"
#include "refinement/TParameterFittingRecord.h"
#include "refinement/TRefinementSimulation.h"
#include "refinement/TRelaxationParamRecord.h"
#include "refinement/ui/ImageMatchingCommands.h"
#include "refinement/ui/TAnnealingDialog.h"
#include "refinement/ui/CAtomRefinementDialog.h"
#include "refinement/ui/TFittingParametersDialog.h"
#include "refinement/ui/TRefinementWindow.h"
#include "refinement/ui/TStructureProgressWindow.h"
#include "specimen/RefinementState.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/refinement/ui/RefinementTestSupport.h"
#include "image/ImageMatching.h"

namespace {

namespace fs = std::filesystem;
using platform::FourChar;
using platform::QrvsId;

constexpr int kMoved = 1;

// A press, moves and the release, delivered as the platform would.
void Drag(TWindow& w, platform::Point from, const std::vector<platform::Point>& path, platform::TModifiers keys = {}) {
  platform::TPlatformWindow& pw = *w.PlatformWindow();
  platform::AdvanceTicks(100);
  platform::PostMouseDown(pw, from, platform::MouseButton::Primary, keys);
  for (const platform::Point& p : path) platform::PostMouseMove(pw, p, keys);
  platform::PostMouseUp(pw, path.empty() ? from : path.back(), platform::MouseButton::Primary, keys);
  platform::DeliverPostedEvents();
}

platform::Point Centre(const platform::Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// The window points of the model pane's atoms.
std::vector<std::pair<int, platform::Point>> AtomPoints(const CCrystal& view, const platform::Rect& pane) {
  std::vector<std::pair<int, platform::Point>> points;
  for (const SAtom& atom : view.ViewAtoms())
    points.push_back({atom.atomIndex, {pane.left + atom.screenH, pane.top + pane.Height() - atom.screenV}});
  return points;
}

std::set<int> AtomsInside(const CCrystal& view, const platform::Rect& pane, const platform::Rect& r) {
  std::set<int> inside;
  for (const auto& [index, p] : AtomPoints(view, pane))
    if (p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom) inside.insert(index);
  return inside;
}

// The middle of the widest gap between neighbouring atom coordinates within [from, to).
int WidestGap(std::vector<int> values, int from, int to) {
  std::sort(values.begin(), values.end());
  int best = from, width = -1;
  for (std::size_t i = 0; i + 1 < values.size(); ++i)
    if (values[i] >= from && values[i + 1] < to && values[i + 1] - values[i] > width) {
      width = values[i + 1] - values[i];
      best = (values[i] + values[i + 1]) / 2;
    }
  return best;
}

std::string FileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class StructureRefinementCommand : public ::testing::Test {
protected:
  void SetUp() override {
    mApplication = std::make_unique<TQuorvalisApp>();
    gTheApp = mApplication.get();
    gDisplayWindow = new TDisplayWindow(platform::MakeRect(200, 120, 712, 632), nullptr);
    InstallSimulationDocumentHooks();
    InstallImageWindowHooks();
    InstallImageFileHooks();
    InstallImageMatchingCommands();
    fs::copy_file(SiliconExample(), mHome.Folder() / "Si110.at", fs::copy_options::overwrite_existing);
    TQuestionRecorder quiet;
    mApplication->OpenStructureFile(mHome.Folder() / "Si110.at");
    // A thin crystal, where the image follows a moved atom closely.
    if (gCurrentSimulation != nullptr) gCurrentSimulation->ChangeThickness(TVector(7.68f, 7.68f, 0, 0));
  }
  void TearDown() override {
    mApplication.reset();
    gTheApp = nullptr;
    delete gDisplayWindow;
    gDisplayWindow = nullptr;
    InstallExperimentalImage(nullptr);
    gRefinementList.clear();
    gRelaxationParamRecord = TRelaxationParamRecord();
    gParameterFittingRecord = TParameterFittingRecord();
  }
  TQuorvalisDataObject* Document() const { return dynamic_cast<TQuorvalisDataObject*>(mApplication->Document()); }

  // The image of the document's structure with atom kMoved moved by (dx, 0) Å, as a TIFF file
  // opened as the experimental image.
  bool LoadMovedExperiment(double dx) {
    TRefinementSimulation truth(*gCurrentSimulation, true);
    gRefinementList = {TRefinementStep{{kMoved}, {TRefinementStep::kMoveX}}};
    TImage image(1, 1);
    if (!truth.CalculateInitialPotential() ||
        !truth.CalculateNewPotential(0, static_cast<float>(dx / truth.GetA()), 0, 0, 0, 0) ||
        !truth.CalculateNewExitWaveFunction() || !truth.CalculateNewImage(&image))
      return false;
    const fs::path tiff = mHome.Folder() / "moved.tif";
    if (!WriteTiffWithTifffile(image, mHome.Folder(), "moved.tif", false)) return false;
    TQuestionRecorder answers([&](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      if (q.kind == platform::QuestionKind::OpenPanel) a.file = tiff;
      return a;
    });
    RunInstalledApplicationCommand(FourChar("lxim"));
    return gExperimentalImage != nullptr;
  }

  // Annealing settings that end a refinement in a few steps.
  static void QuickAnnealing(const platform::TModalQuestion& q) {
    q.window->SetControlText(QrvsId(3), "0.0001");
    q.window->SetControlText(QrvsId(4), "0.0000001");
    q.window->SetControlText(QrvsId(5), "0.6");
    q.window->SetControlText(QrvsId(8), "0.1");
  }

  // Answers a refinement's questions: the save panel with `file`, each dialog by `dialog` (which
  // sets the answer's command); the layouts asked, and "save panel", are recorded in order.
  static platform::ModalResponder RefinementAnswers(
      std::vector<std::string>& asked, const fs::path& file,
      std::function<void(const platform::TModalQuestion&, platform::TModalAnswer&)> dialog) {
    return [&asked, file, dialog](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      if (q.kind == platform::QuestionKind::SavePanel) {
        asked.push_back("save panel");
        a.file = file;
      } else if (q.kind == platform::QuestionKind::Dialog) {
        asked.push_back(q.layout);
        dialog(q, a);
      }
      return a;
    };
  }

  TScratchHome mHome{"StructureRefinement"};
  std::unique_ptr<TQuorvalisApp> mApplication;
};

TEST_F(StructureRefinementCommand, RefinedStructureOpensWithTheMovedAtom) {
  ASSERT_NE(Document(), nullptr);
  TSimulation* documentSimulation = gCurrentSimulation;
  const TPotentialAtom start = documentSimulation->mSpecimen.atoms.at(kMoved);
  const double a = documentSimulation->GetA(), b = documentSimulation->GetB();
  const std::size_t count = documentSimulation->mSpecimen.atoms.size();
  if (!LoadMovedExperiment(0.1)) GTEST_FAIL() << "python3 tifffile is missing (scripts/install-deps installs it)";
  EXPECT_TRUE(IsEnabledApplicationCommand(FourChar("rfst")));
  gRefinementList = {TRefinementStep{{kMoved}, {TRefinementStep::kMoveX | TRefinementStep::kMoveY}}};
  const std::string original = FileText(mHome.Folder() / "Si110.at");
  const fs::path refined = mHome.Folder() / "Refined Si110.at";
  SeedRandomNumberGenerator(-5);
  const double cellA = a, cellB = b;
  std::vector<std::string> asked;
  {
    TQuestionRecorder answers(
        RefinementAnswers(asked, refined, [&](const platform::TModalQuestion& q, platform::TModalAnswer& a) {
          if (q.layout == "RefineProgress1") {
            // The model pane shows the refined cell: the moved atom where the image has it, marked.
            auto* progress = dynamic_cast<TStructureProgressWindow*>(static_cast<TWindow*>(q.window->Reference()));
            EXPECT_TRUE(progress != nullptr && progress->CrystalView() != nullptr);
            if (progress != nullptr && progress->CrystalView() != nullptr) {
              const std::span<TAtom> shown = progress->CrystalView()->Atoms();
              EXPECT_EQ(shown.size(), count);
              if (shown.size() > std::size_t(kMoved)) {
                EXPECT_NEAR(std::remainder((shown[kMoved].x - start.x) * cellA, cellA), 0.1, 0.02);
                EXPECT_NEAR(std::remainder((shown[kMoved].y - start.y) * cellB, cellB), 0.0, 0.02);
                EXPECT_NE(shown[kMoved].refineState, 0);
              }
              const platform::Rect pane = q.window->ControlBounds(QrvsId(12));
              int inked = 0;
              for (int v = pane.top + 2; v < pane.bottom - 2; v += 2)
                for (int h = pane.left + 2; h < pane.right - 2; h += 2)
                  inked += !(q.window->Port().GetPixel({h, v}) == platform::kWhite);
              EXPECT_GT(inked, 50);
            }
          }
          if (q.layout == "Annealing") {
            QuickAnnealing(q);
            EXPECT_EQ(gCurrentSimulation, gRefinementSimulation);  // the document's simulation waits
          }
          a.command = FourChar("ok  ");
        }));
    // Chosen from the Refine menu, where the item is enabled now.
    mApplication->SetupMenus();
    ASSERT_TRUE(platform::OpenMenuBarMenu("Refine"));
    ASSERT_TRUE(platform::ChooseMenuCommand(FourChar("rfst")));
  }
  EXPECT_EQ(asked, (std::vector<std::string>{"Annealing", "RefineProgress1", "save panel"}));
  EXPECT_EQ(FileText(mHome.Folder() / "Si110.at"), original);
  ASSERT_TRUE(fs::exists(refined));
  // The refined file is the document now: P1 in the specimen's cell, the atom where the image
  // has it.
  ASSERT_NE(Document(), nullptr);
  EXPECT_EQ(Document()->FileSpec(), refined);
  ASSERT_NE(gCurrentSimulation, nullptr);
  EXPECT_EQ(gSavedSimulation, nullptr);
  const auto& atoms = gCurrentSimulation->mSpecimen.atoms;
  ASSERT_EQ(atoms.size(), count);
  double nearest = 1e9;
  for (const TPotentialAtom& atom : atoms) {
    double dx = std::remainder((atom.x - start.x) * a - 0.1, a), dy = std::remainder((atom.y - start.y) * b, b);
    nearest = std::min(nearest, std::hypot(dx, dy));
  }
  EXPECT_LT(nearest, 0.02);
}

// The refined file replaces the document as a file handed to the program does: unsaved changes
// of the open document are asked about first, and cancelling keeps it open.
TEST_F(StructureRefinementCommand, UnsavedChangesAreAskedAboutBeforeTheRefinedFileOpens) {
  ASSERT_NE(Document(), nullptr);
  if (!LoadMovedExperiment(0.1)) GTEST_FAIL() << "python3 tifffile is missing (scripts/install-deps installs it)";
  gRefinementList = {TRefinementStep{{kMoved}, {TRefinementStep::kMoveX}}};
  const fs::path refined = mHome.Folder() / "Refined Si110.at";
  Document()->SetDirty(true);
  SeedRandomNumberGenerator(-5);
  std::vector<std::string> asked;
  {
    TQuestionRecorder answers(
        RefinementAnswers(asked, refined, [&](const platform::TModalQuestion& q, platform::TModalAnswer& a) {
          if (q.layout == "Annealing") QuickAnnealing(q);
          a.command = FourChar(q.layout == "AskSave" ? "not!" : "ok  ");
        }));
    ASSERT_TRUE(RunInstalledApplicationCommand(FourChar("rfst")));
  }
  EXPECT_EQ(asked, (std::vector<std::string>{"Annealing", "RefineProgress1", "save panel", "AskSave"}));
  EXPECT_TRUE(fs::exists(refined));
  ASSERT_NE(Document(), nullptr);
  EXPECT_EQ(Document()->FileSpec(), mHome.Folder() / "Si110.at");
  EXPECT_TRUE(Document()->IsDirty());
}

TEST_F(StructureRefinementCommand, CancelKeepsTheDocumentSimulationAndTheDialogRefuses) {
  ASSERT_NE(Document(), nullptr);
  TSimulation* documentSimulation = gCurrentSimulation;
  if (!LoadMovedExperiment(0.1)) GTEST_FAIL() << "python3 tifffile is missing (scripts/install-deps installs it)";
  gRefinementList = {TRefinementStep{{kMoved}, {TRefinementStep::kMoveX | TRefinementStep::kMoveY}}};
  {
    TQuestionRecorder answers([](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      if (q.kind == platform::QuestionKind::Dialog) a.command = FourChar("not!");
      return a;
    });
    ASSERT_TRUE(RunInstalledApplicationCommand(FourChar("rfst")));
  }
  EXPECT_EQ(gCurrentSimulation, documentSimulation);
  EXPECT_EQ(gSavedSimulation, nullptr);

  TQuestionRecorder messages;
  TAnnealingDialog dialog;
  ASSERT_NE(dialog.PlatformWindow(), nullptr);
  struct Case {
    int item;
    const char* text;
  };
  for (const Case c : {Case{5, "1"}, Case{5, "0"}, Case{4, "0"}, Case{3, "0.00000001"}, Case{6, "0"}, Case{8, "0"}}) {
    TAnnealingDialog fresh;
    fresh.SetDialogItemText(c.item, c.text);
    EXPECT_NE(fresh.VerifyInput(), 0) << c.item << " " << c.text;
  }
  // Text that is not wholly a number, a count that is no whole number and a movie frame time
  // beyond its 16 bits are refused on OK, the field's message said and the dialog kept.
  struct Mistyped {
    int item;
    const char* text;
    const char* message;
  };
  for (const Mistyped& m : {Mistyped{3, "0,01", "\"0,01\" is not a number: type a decimal point (0.01)"},
                            Mistyped{5, "0.9x", "\"0.9x\" is not a number"},
                            Mistyped{6, "25.5", "The numbers of trials and acceptances must be at least 1"},
                            Mistyped{8, "nan", "\"nan\" is not a number"},
                            Mistyped{42, "40000", "The time between frames must be a whole number from 0 to 32767"}}) {
    SCOPED_TRACE(m.text);
    TAnnealingDialog fresh;
    fresh.SetDialogItemText(m.item, m.text);
    fresh.HandleCommand(FourChar("ok  "));
    EXPECT_FALSE(fresh.Done());
    EXPECT_EQ(fresh.Result(), m.item);
    ASSERT_FALSE(messages.AlertTexts().empty());
    EXPECT_EQ(messages.AlertTexts().back(), m.message);
  }
  EXPECT_EQ(dialog.VerifyInput(), 0);
  gRefinementList.clear();
  EXPECT_NE(dialog.VerifyInput(), 0);
  ASSERT_FALSE(messages.AlertTexts().empty());
  EXPECT_EQ(messages.AlertTexts().back(), "There are no atoms defined to be moved");
  // Choosing chi-square shows its temperatures.
  dialog.DoDialogCommand(FourChar("dg35"));
  EXPECT_EQ(dialog.GetDialogItemText(3).value_or(""), "0.10000");
  EXPECT_EQ(dialog.GetDialogItemText(4).value_or(""), "0.00100");
}

TEST_F(StructureRefinementCommand, RefinedParametersOpenWithTheImageDefocus) {
  ASSERT_NE(Document(), nullptr);
  TSimulation* documentSimulation = gCurrentSimulation;
  const float start = documentSimulation->mFocusStart;
  // The image of the document's structure 50 Å further from focus than the refinement starts.
  {
    TRefinementSimulation truth(*documentSimulation, false);
    TImage image(1, 1);
    truth.mCurrentFocus = start + 50;
    ASSERT_TRUE(truth.CalculateInitialPotential());
    ASSERT_TRUE(truth.CalculateInitialExitWaveFunction());
    ASSERT_TRUE(truth.CalculateNewImage(&image));
    const fs::path tiff = mHome.Folder() / "defocus.tif";
    if (!WriteTiffWithTifffile(image, mHome.Folder(), "defocus.tif", false))
      GTEST_FAIL() << "python3 tifffile is missing (scripts/install-deps installs it)";
    TQuestionRecorder answers([&](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      if (q.kind == platform::QuestionKind::OpenPanel) a.file = tiff;
      return a;
    });
    RunInstalledApplicationCommand(FourChar("lxim"));
    ASSERT_NE(gExperimentalImage, nullptr);
  }
  EXPECT_TRUE(IsEnabledApplicationCommand(FourChar("rfpr")));
  const std::string original = FileText(mHome.Folder() / "Si110.at");
  const fs::path refined = mHome.Folder() / "Refined Si110.at";
  SeedRandomNumberGenerator(-9);
  std::vector<std::string> asked;
  {
    TQuestionRecorder answers(
        RefinementAnswers(asked, refined, [&](const platform::TModalQuestion& q, platform::TModalAnswer& a) {
          if (q.layout == "RefineProgress2") {
            // The run's accepted energies are plotted, not only its start.
            auto* progress = dynamic_cast<TStructureProgressWindow*>(TWindow::FromPlatformWindow(q.window));
            EXPECT_NE(progress, nullptr);
            if (progress != nullptr) {
              EXPECT_GE(progress->Plot().Count(), 2);
            }
          }
          if (q.layout == "ParameterRefinement") {
            // The table's columns line up: start values, second values and steps each at one left,
            // and so do the five annealing fields above it.
            for (const auto& column :
                 {std::vector<int>{40, 44, 71, 74, 77, 80, 48, 52, 67}, std::vector<int>{49, 53, 68},
                  std::vector<int>{41, 45, 72, 75, 78, 81, 50, 54, 69}, std::vector<int>{3, 4, 5, 6, 7}})
              for (int id : column)
                EXPECT_EQ(q.window->ControlBounds(QrvsId(id)).left,
                          q.window->ControlBounds(QrvsId(column.front())).left)
                    << id;
            for (const std::string& problem : platform::LayoutProblems(*q.window)) ADD_FAILURE() << problem;
            // First use: the defaults.
            EXPECT_EQ(q.window->GetControlText(QrvsId(3)), "0.01000");
            EXPECT_EQ(q.window->GetControlText(QrvsId(4)), "0.00010");
            EXPECT_EQ(q.window->GetControlText(QrvsId(5)), "0.9000");
            EXPECT_EQ(q.window->GetControlText(QrvsId(6)), "25");
            EXPECT_EQ(q.window->GetControlText(QrvsId(7)), "5");
            q.window->SetControlText(QrvsId(3), "0.001");
            q.window->SetControlText(QrvsId(4), "0.0000001");
            q.window->SetControlText(QrvsId(5), "0.6");
            q.window->SetControlValue(QrvsId(43), 1);
            q.window->SetControlText(QrvsId(44), platform::FormatText("%.0f", start));
            q.window->SetControlText(QrvsId(45), "20");
            EXPECT_EQ(gCurrentSimulation, gRefinementSimulation);
          }
          a.command = FourChar("ok  ");
        }));
    ASSERT_TRUE(RunInstalledApplicationCommand(FourChar("rfpr")));
  }
  EXPECT_EQ(asked, (std::vector<std::string>{"ParameterRefinement", "RefineProgress2", "save panel"}));
  EXPECT_EQ(FileText(mHome.Folder() / "Si110.at"), original);
  ASSERT_TRUE(fs::exists(refined));
  ASSERT_NE(Document(), nullptr);
  EXPECT_EQ(Document()->FileSpec(), refined);
  ASSERT_NE(gCurrentSimulation, nullptr);
  EXPECT_EQ(gSavedSimulation, nullptr);
  EXPECT_NEAR(gCurrentSimulation->mFocusStart, start + 50, 20);
  EXPECT_EQ(gCurrentSimulation->mFocusStep, 0.0f);
  ASSERT_EQ(gParameterFittingRecord.count, 1);
  EXPECT_EQ(gParameterFittingRecord.parameters[0].code, kDefocus);
}

TEST_F(StructureRefinementCommand, FittingDialogFormatsAndRefusals) {
  ASSERT_NE(gCurrentSimulation, nullptr);
  TRefinementSimulation refinement(*gCurrentSimulation, false);
  gParameterFittingRecord.SetFirstUseDefaults();
  gParameterFittingRecord.count = 3;
  gParameterFittingRecord.parameters[0] = {70, kSphericalAberration, 0, 100, 150.3f, 0, 12.34f};
  gParameterFittingRecord.parameters[1] = {76, kDivergence, 0, 10, 0.5f, 0, 0.5f};
  gParameterFittingRecord.parameters[2] = {79, kBackground, 0, 1, 0.5f, 0, 0.25f};
  TQuestionRecorder messages;
  TFittingParametersDialog dialog(refinement);
  ASSERT_NE(dialog.PlatformWindow(), nullptr);
  EXPECT_EQ(dialog.GetControlValue(70), 1);
  EXPECT_EQ(dialog.GetDialogItemText(72).value_or(""), "12.3");  // the step
  EXPECT_EQ(dialog.GetDialogItemText(78).value_or(""), "0.50");
  EXPECT_EQ(dialog.GetDialogItemText(80).value_or(""), "0.50");  // the start, shown as stored
  EXPECT_EQ(dialog.GetDialogItemText(81).value_or(""), "0.25");
  dialog.DoDialogCommand(FourChar("dg32"));
  EXPECT_EQ(dialog.GetDialogItemText(3).value_or(""), "0.10000");
  EXPECT_EQ(dialog.GetDialogItemText(4).value_or(""), "0.00100");
  EXPECT_EQ(dialog.GetControlValue(31), 0);
  EXPECT_EQ(dialog.VerifyInput(), 0);
  for (const auto& [item, text] : {std::pair{5, "1"}, std::pair{4, "0"}, std::pair{3, "0.0001"}, std::pair{7, "0"}}) {
    TFittingParametersDialog fresh(refinement);
    fresh.SetDialogItemText(item, text);
    EXPECT_NE(fresh.VerifyInput(), 0) << item << " " << text;
  }
  // A tilt is kept as the centre of its Laue circle: OK refuses one beyond a right angle, which
  // would come back as a smaller one, and a tilt below it typed in full comes back as typed.
  for (const auto& [item, text] : {std::pair{48, "1e30"}, std::pair{48, "1600"}, std::pair{49, "400"}}) {
    TFittingParametersDialog fresh(refinement);
    fresh.SetDialogItemText(item, text);
    const std::size_t said = messages.AlertTexts().size();
    ASSERT_TRUE(fresh.HandleCommand(FourChar("ok  ")));
    EXPECT_FALSE(fresh.Done()) << text;
    EXPECT_EQ(fresh.Result(), item) << text;
    ASSERT_EQ(messages.AlertTexts().size(), said + 1) << text;
    EXPECT_EQ(messages.AlertTexts().back(), item == 48
                                                ? "The tilt must lie within 1570.8 mrad (a right angle) either way"
                                                : "The tilt direction must lie from -360 to 360 degrees");
  }
  {
    TFittingParametersDialog tilted(refinement);
    tilted.SetDialogItemText(48, "1500");
    tilted.SetDialogItemText(49, "30");
    ASSERT_TRUE(tilted.HandleCommand(FourChar("ok  ")));
    ASSERT_TRUE(tilted.Done());
    TFittingParametersDialog again(refinement);
    EXPECT_EQ(again.GetDialogItemText(48).value_or(""), "1500");
    EXPECT_EQ(again.GetDialogItemText(49).value_or(""), "30");
  }
  // OK keeps the chosen parameters in the order of the table.
  dialog.SetControlValue(43, 1);
  dialog.SetDialogItemText(45, "30");
  dialog.CollectDialogInput();
  ASSERT_EQ(gParameterFittingRecord.count, 4);
  EXPECT_EQ(gParameterFittingRecord.parameters[0].code, kDefocus);
  EXPECT_EQ(gParameterFittingRecord.parameters[0].step, 30.0f);
  EXPECT_EQ(gParameterFittingRecord.parameters[1].code, kSphericalAberration);
  // The start items show the simulation's current values (Cs in mm).
  EXPECT_NEAR(gParameterFittingRecord.parameters[1].start, refinement.mMicroscope.aberrations.csA * 1e-7, 0.005);
  EXPECT_EQ(gParameterFittingRecord.comparisonMethod, 1);
}

TEST_F(StructureRefinementCommand, RefinementWindowSetsAreaAtomsAndSymmetry) {
  ASSERT_NE(Document(), nullptr);
  if (!LoadMovedExperiment(0.1)) GTEST_FAIL() << "python3 tifffile is missing (scripts/install-deps installs it)";
  gRefinementList.clear();
  TRefinementWindow window(Document()->GetSpecimen());
  ASSERT_NE(window.PlatformWindow(), nullptr);
  ASSERT_NE(window.Crystal(), nullptr);
  EXPECT_EQ(window.GetDialogItemText(28).value_or(""), "Use tools to manipulate model and image");
  window.DoDialogCommand(FourChar("dg10"));
  EXPECT_EQ(window.CurrentTool(), 5);
  // The left half of the image, and a selection beyond its bottom right edge clamped to 1.
  const platform::Rect d = window.DisplayedImageRect();
  ASSERT_GT(d.Width(), 0);
  window.SetImageSelection(platform::MakeRect(d.left - 5, d.top, d.left + d.Width() / 2, d.bottom + 5));
  window.DoDialogCommand(FourChar("dg17"));
  EXPECT_EQ(window.ComparisonArea().left, 0.0f);
  EXPECT_EQ(window.ComparisonArea().top, 0.0f);
  EXPECT_NEAR(window.ComparisonArea().right, 0.5f, 0.01f);
  EXPECT_EQ(window.ComparisonArea().bottom, 1.0f);
  // Magnifying the image twice with no modifier key: 1.21, the image drawn that much larger.
  window.MagnifyImage(false, false);
  window.MagnifyImage(false, false);
  EXPECT_FLOAT_EQ(window.ImageZoom(), 1 / (0.9090909f * 0.9090909f));
  EXPECT_NEAR(window.DisplayedImageRect().Width(), 1.21 * d.Width(), 2);
  window.DoDialogCommand(FourChar("dg23"));
  EXPECT_EQ(window.DisplayedImageRect(), d);
  // Every atom of the model pane marked, then the list built at OK.
  window.SetModelSelection(window.PlatformWindow()->ControlBounds(QrvsId(4)));
  window.DoDialogCommand(FourChar("dg19"));
  EXPECT_TRUE(gRefinementList.empty());
  window.CollectDialogInput();
  EXPECT_FALSE(gRefinementList.empty());
  EXPECT_NEAR(gComparisonRect.right, 0.5f, 0.01f);
  EXPECT_TRUE(gRelaxationParamRecord.useComparisonArea);
  std::size_t marked = 0;
  for (const TRefinementStep& step : gRefinementList) marked += step.atoms.size();
  EXPECT_EQ(marked, gCurrentSimulation->mSpecimen.atoms.size());

  // The atom dialog: the x heading clears x everywhere, a click in a row's z column sets its z;
  // only OK writes the flags into the list.
  {
    CAtomRefinementDialog dialog(*window.Crystal(), gRefinementList);
    ASSERT_EQ(dialog.Rows(), static_cast<int>(marked));
    dialog.DoDialogCommand(FourChar("dg07"));
    dialog.SelectRow(0);
    dialog.ToggleAt(CAtomRefinementDialog::kClickLeft[2] + 3);
    EXPECT_EQ(dialog.Flags(0) & TRefinementStep::kMoveX, 0);
    EXPECT_NE(dialog.Flags(0) & TRefinementStep::kMoveZ, 0);
    EXPECT_NE(gRefinementList.front().flags.front() & TRefinementStep::kMoveX, 0);  // not yet
    dialog.GetAtomListData(gRefinementList);
    EXPECT_EQ(gRefinementList.front().flags.front() & TRefinementStep::kMoveX, 0);
    EXPECT_NE(gRefinementList.front().flags.front() & TRefinementStep::kMoveZ, 0);
  }

  // Symmetry-independent atoms: the question is answered, the list starts over, and the basis
  // under the operators gives the document's cell again.
  TQuestionRecorder yes([](const platform::TModalQuestion& q) {
    platform::TModalAnswer a;
    a.button = 1;
    a.command = FourChar("ok  ");
    (void)q;
    return a;
  });
  window.SetControlValue(35, 1);
  window.DoDialogCommand(FourChar("dg35"));
  EXPECT_TRUE(gUseSymmetryElements);
  EXPECT_TRUE(gRefinementList.empty());
  ASSERT_FALSE(gBasis.empty());
  EXPECT_LT(gBasis.size(), gCurrentSimulation->mSpecimen.atoms.size());
  TRefinementSimulation refinement(*gCurrentSimulation, true);
  ASSERT_TRUE(refinement.TakeRefinementBasis());
  const auto& cell = gCurrentSimulation->mSpecimen.atoms;
  ASSERT_EQ(refinement.mSpecimen.atoms.size(), cell.size());
  for (const TPotentialAtom& atom : refinement.mSpecimen.atoms) {
    double nearest = 1;
    for (const TPotentialAtom& other : cell)
      nearest = std::min(nearest, std::hypot(std::remainder(atom.x - other.x, 1.0), std::remainder(atom.y - other.y, 1.0)) +
                                      std::fabs(std::remainder(atom.z - other.z, 1.0)));
    EXPECT_LT(nearest, 1e-4);
  }
  gUseSymmetryElements = false;
  gBasis.clear();
  gSymOps.clear();
}

// '.' typed into the progress window, or Ctrl+period, while the run computes stops it at the last
// accepted state: the window says "Canceled !" and shows the structure the run started from;
// discarding it leaves the document's simulation current.
TEST_F(StructureRefinementCommand, PeriodKeysStopTheRunAtTheLastAcceptedState) {
  ASSERT_NE(Document(), nullptr);
  TSimulation* documentSimulation = gCurrentSimulation;
  const TPotentialAtom start = documentSimulation->mSpecimen.atoms.at(kMoved);
  if (!LoadMovedExperiment(0.1)) GTEST_FAIL() << "python3 tifffile is missing (scripts/install-deps installs it)";
  for (const bool ctrl : {false, true}) {
    SCOPED_TRACE(ctrl ? "Ctrl+period" : "period");
    gRefinementList = {TRefinementStep{{kMoved}, {TRefinementStep::kMoveX | TRefinementStep::kMoveY}}};
    SeedRandomNumberGenerator(-5);
    // Once the progress window is up (it takes the focus), the key goes to it.
    std::vector<std::unique_ptr<platform::TTickTimer>> timers;
    bool typed = false;
    std::function<void()> typeInProgressWindow = [&] {
      platform::TPlatformWindow* front = platform::FocusWindow();
      if (front != nullptr && front->LayoutName() == "RefineProgress1") {
        platform::TModifiers keys;
        keys.command = ctrl;
        platform::PostKey(*front, '.', keys);
        typed = true;
      } else {
        timers.push_back(std::make_unique<platform::TTickTimer>(platform::TickCount(), typeInProgressWindow));
      }
    };
    timers.push_back(std::make_unique<platform::TTickTimer>(platform::TickCount(), typeInProgressWindow));
    std::vector<std::string> asked;
    {
      TQuestionRecorder answers([&](const platform::TModalQuestion& q) {
        platform::TModalAnswer a;
        if (q.kind != platform::QuestionKind::Dialog) return a;
        asked.push_back(q.layout);
        a.command = FourChar("ok  ");
        if (q.layout == "Annealing") {
          q.window->SetControlText(QrvsId(3), "0.0001");
          q.window->SetControlText(QrvsId(4), "0.0000001");
        } else if (q.layout == "RefineProgress1") {
          EXPECT_EQ(q.window->GetControlText(QrvsId(10)), "Canceled !");
          auto* progress = dynamic_cast<TStructureProgressWindow*>(static_cast<TWindow*>(q.window->Reference()));
          if (progress != nullptr && progress->CrystalView() != nullptr) {
            const std::span<TAtom> shown = progress->CrystalView()->Atoms();
            EXPECT_FLOAT_EQ(shown[kMoved].x, float(start.x));
            EXPECT_FLOAT_EQ(shown[kMoved].y, float(start.y));
          }
          a.command = FourChar("not!");
        }
        return a;
      });
      ASSERT_TRUE(RunInstalledApplicationCommand(FourChar("rfst")));
    }
    timers.clear();
    EXPECT_TRUE(typed);
    EXPECT_EQ(asked, (std::vector<std::string>{"Annealing", "RefineProgress1"}));
    EXPECT_FALSE(gAbort);
    EXPECT_EQ(gCurrentSimulation, documentSimulation);
    EXPECT_EQ(Document()->FileSpec(), mHome.Folder() / "Si110.at");
  }
}

// The window as a user works it: the tools are icons (the current one inverted) chosen by a
// click; a selection drawn on the model keeps covering the same atoms while the model is
// magnified and moved, and a rotating drag turns it.
TEST_F(StructureRefinementCommand, RefinementWindowIconsAndAModelSelectionThatFollowsTheView) {
  ASSERT_NE(Document(), nullptr);
  gRefinementList.clear();
  TRefinementWindow window(Document()->GetSpecimen());
  platform::TPlatformWindow* pw = window.PlatformWindow();
  ASSERT_NE(pw, nullptr);
  pw->Show();
  platform::DeliverPostedEvents();
  window.Draw();
  TRefinementToolIcons icons;
  // Every icon at its control, drawn (not blank) and distinct; the current one inverted.
  auto shows = [&](int tool, bool inverted) {
    const platform::Rect b = pw->ControlBounds(QrvsId(tool + 5));
    EXPECT_EQ(b.Width(), TRefinementToolIcons::kSize);
    int differing = 0;
    for (int v = 1; v < b.Height() - 1; ++v)
      for (int h = 1; h < b.Width() - 1; ++h) {
        platform::RGBColor c = icons.Picture(tool).GetPixel({h, v});
        if (inverted) c = {std::uint16_t(65535 - c.red), std::uint16_t(65535 - c.green), std::uint16_t(65535 - c.blue)};
        const platform::RGBColor shown = pw->Port().GetPixel({b.left + h, b.top + v});
        differing += (c.red >> 8) != (shown.red >> 8) || (c.green >> 8) != (shown.green >> 8) ||
                     (c.blue >> 8) != (shown.blue >> 8);
      }
    return differing == 0;
  };
  for (int tool = 0; tool < TRefinementToolIcons::kCount; ++tool) {
    int inked = 0;
    for (int v = 0; v < 32; ++v)
      for (int h = 0; h < 32; ++h) inked += !(icons.Picture(tool).GetPixel({h, v}) == platform::kWhite);
    EXPECT_GT(inked, 20) << tool;
    if (tool > 0) {
      int same = 0;
      for (int v = 0; v < 32; ++v)
        for (int h = 0; h < 32; ++h)
          same += icons.Picture(tool).GetPixel({h, v}) == icons.Picture(tool - 1).GetPixel({h, v});
      EXPECT_LT(same, 32 * 32) << tool;
    }
    EXPECT_TRUE(shows(tool, tool == 0)) << tool;
  }
  // What the screen shows at the pointer icon's corner is its inverted white background.
  const platform::Rect pointer = pw->ControlBounds(QrvsId(5));
  if (auto shown = platform::ShownPixel(*pw, {pointer.left + 2, pointer.bottom - 3})) {
    EXPECT_LT(shown->red, 0x2000);
  }
  // A click on the select icon: the pointer's icon plotted normally again, the select icon
  // inverted, its help text.
  Drag(window, Centre(pw->ControlBounds(QrvsId(6))), {});
  EXPECT_EQ(window.CurrentTool(), 1);
  EXPECT_TRUE(shows(0, false));
  EXPECT_TRUE(shows(1, true));
  EXPECT_EQ(window.GetDialogItemText(28).value_or(""),
            "Select area for image comparison (image) and select atoms to move (model)");

  // A selection whose edges lie in the widest gaps between atoms in each half of the pane.
  const platform::Rect pane = pw->ControlBounds(QrvsId(4));
  CCrystal& view = *window.Crystal();
  std::vector<int> hs, vs;
  for (const auto& [index, p] : AtomPoints(view, pane)) {
    hs.push_back(p.h);
    vs.push_back(p.v);
  }
  const platform::Point mid = Centre(pane);
  const platform::Rect chosen = platform::MakeRect(WidestGap(hs, pane.left + 10, mid.h), WidestGap(vs, pane.top + 10, mid.v),
                                                   WidestGap(hs, mid.h, pane.right - 10), WidestGap(vs, mid.v, pane.bottom - 10));
  Drag(window, {chosen.left, chosen.top}, {{chosen.left + 20, chosen.top + 20}, {chosen.right, chosen.bottom}});
  ASSERT_NE(window.ModelSelection(), nullptr);
  EXPECT_EQ(view.selection, window.ModelSelection());
  EXPECT_TRUE(pw->IsControlEnabled(QrvsId(19)));
  const platform::Rect drawn = window.ModelSelection()->SelectionRect();
  const std::set<int> inside = AtomsInside(view, pane, drawn);
  ASSERT_FALSE(inside.empty());
  ASSERT_LT(inside.size(), view.ViewAtoms().size());
  // Magnify (no modifier key: 1.1 times larger), then move the model by (12, -9).
  window.DoDialogCommand(FourChar("dg09"));
  const float magnification = view.Magnification();
  Drag(window, Centre(pane), {});
  EXPECT_NEAR(view.Magnification(), magnification * 1.1f, 1e-4f);
  window.DoDialogCommand(FourChar("dg14"));
  Drag(window, Centre(pane), {{Centre(pane).h + 5, Centre(pane).v - 4}, {Centre(pane).h + 12, Centre(pane).v - 9}});
  const platform::Rect followed = window.ModelSelection()->SelectionRect();
  EXPECT_NEAR(followed.Width(), 1.1 * drawn.Width(), 1.5);
  EXPECT_NE(followed, drawn);
  EXPECT_EQ(AtomsInside(view, pane, followed), inside);
  // The selection is drawn over the model where it is now: half the pixels of its grey-patterned
  // top edge are inked.
  int inked = 0;
  for (int h = followed.left + 4; h < followed.right - 4; ++h)
    inked += !(pw->Port().GetPixel({h, followed.top}) == platform::kWhite);
  EXPECT_GT(inked, (followed.Width() - 8) / 3);
  // Marking from the selection takes exactly those atoms; the view forgets the deleted selection.
  window.DoDialogCommand(FourChar("dg19"));
  EXPECT_EQ(window.ModelSelection(), nullptr);
  EXPECT_EQ(view.selection, nullptr);
  std::set<int> marked;
  const std::span<TAtom> atoms = view.Atoms();
  for (const SAtom& atom : view.ViewAtoms())
    if (atom.atomIndex >= 0 && std::size_t(atom.atomIndex) < atoms.size() && atoms[std::size_t(atom.atomIndex)].refineState != 0)
      marked.insert(atom.atomIndex);
  EXPECT_EQ(marked, inside);
  // A rotating drag turns the model.
  window.DoDialogCommand(FourChar("dg07"));
  const std::vector<std::pair<int, platform::Point>> before = AtomPoints(view, pane);
  Drag(window, Centre(pane), {{Centre(pane).h + 10, Centre(pane).v}, {Centre(pane).h + 20, Centre(pane).v + 5}});
  EXPECT_NE(AtomPoints(view, pane), before);
  gRefinementList.clear();
}

// On the image a selection keeps framing the same part of the image while the image is
// magnified and moved, so the comparison area set from it is the part first framed. The cursor
// follows the tool over the panes.
TEST_F(StructureRefinementCommand, RefinementWindowImageSelectionFollowsMagnifyAndMove) {
  ASSERT_NE(Document(), nullptr);
  if (!LoadMovedExperiment(0.1)) GTEST_FAIL() << "python3 tifffile is missing (scripts/install-deps installs it)";
  gRefinementList.clear();
  TRefinementWindow window(Document()->GetSpecimen());
  platform::TPlatformWindow* pw = window.PlatformWindow();
  ASSERT_NE(pw, nullptr);
  pw->Show();
  platform::DeliverPostedEvents();
  const platform::Rect pane = pw->ControlBounds(QrvsId(3)), model = pw->ControlBounds(QrvsId(4));
  auto fractions = [&] {
    if (window.ImageSelection() == nullptr) return std::array<double, 4>{-1, -1, -1, -1};
    const platform::Rect d = window.DisplayedImageRect(), r = window.ImageSelection()->SelectionRect();
    return std::array<double, 4>{double(r.left - d.left) / d.Width(), double(r.top - d.top) / d.Height(),
                                 double(r.right - d.left) / d.Width(), double(r.bottom - d.top) / d.Height()};
  };
  auto expectNear = [](const std::array<double, 4>& a, const std::array<double, 4>& b) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i], b[i], 0.012) << i;
  };
  Drag(window, Centre(pw->ControlBounds(QrvsId(6))), {});  // select
  const platform::Rect d = window.DisplayedImageRect();
  const platform::Point from{d.left + d.Width() / 5, d.top + d.Height() / 4};
  const platform::Point to{d.left + d.Width() / 2, d.top + 2 * d.Height() / 3};
  Drag(window, from, {{from.h + 10, from.v + 10}, to});
  ASSERT_NE(window.ImageSelection(), nullptr);
  const std::array<double, 4> framed = fractions();
  EXPECT_NEAR(framed[0], 0.2, 0.02);
  EXPECT_NEAR(framed[3], 2.0 / 3, 0.02);
  // Magnified twice about a point off the centre, then moved by (-15, 12).
  Drag(window, Centre(pw->ControlBounds(QrvsId(9))), {});  // magnify
  Drag(window, {pane.left + 40, pane.top + 50}, {});
  Drag(window, {pane.left + 40, pane.top + 50}, {});
  EXPECT_NEAR(window.ImageZoom(), 1.21, 1e-5);
  expectNear(fractions(), framed);
  Drag(window, Centre(pw->ControlBounds(QrvsId(14))), {});  // move
  platform::PostMouseMove(*pw, Centre(pane));
  platform::DeliverPostedEvents();
  EXPECT_EQ(pw->Cursor(), platform::CursorShape::OpenHand);
  const platform::Point centre = Centre(window.DisplayedImageRect());
  Drag(window, Centre(pane), {{Centre(pane).h - 5, Centre(pane).v + 4}, {Centre(pane).h - 15, Centre(pane).v + 12}});
  EXPECT_EQ(Centre(window.DisplayedImageRect()).h, centre.h - 15);
  EXPECT_EQ(Centre(window.DisplayedImageRect()).v, centre.v + 12);
  expectNear(fractions(), framed);
  window.DoDialogCommand(FourChar("dg17"));
  EXPECT_EQ(window.ImageSelection(), nullptr);
  EXPECT_NEAR(window.ComparisonArea().left, framed[0], 0.012);
  EXPECT_NEAR(window.ComparisonArea().top, framed[1], 0.012);
  EXPECT_NEAR(window.ComparisonArea().right, framed[2], 0.012);
  EXPECT_NEAR(window.ComparisonArea().bottom, framed[3], 0.012);
  // The rotate tool: its cursor over the model, the arrow over the image.
  Drag(window, Centre(pw->ControlBounds(QrvsId(7))), {});
  platform::PostMouseMove(*pw, Centre(model));
  platform::DeliverPostedEvents();
  EXPECT_EQ(pw->Cursor(), platform::CursorShape::SizeAll);
  platform::PostMouseMove(*pw, Centre(pane));
  platform::DeliverPostedEvents();
  EXPECT_EQ(pw->Cursor(), platform::CursorShape::Arrow);
}

}  // namespace
