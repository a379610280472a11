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
#include <memory>
#include <sstream>
#include <string>

#include "app/ui/ApplicationCommands.h"
#include "app/ui/TDisplayWindow.h"
#include "app/ui/TQuorvalisApp.h"
#include "document/TQuorvalisDataObject.h"
#include "document/ui/SimulationDocumentServices.h"
#include "fileformats/ui/ImageFileServices.h"
#include "image/ImageServices.h"
#include "image/TImage.h"
#include "image/ui/ImageWindowServices.h"
#include "multislice/TSimulation.h"
#include "numeric/RandomNumbers.h"
#include "numeric/TArray.h"
#include "numeric/TVector.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "refinement/TRefinementSimulation.h"
#include "refinement/TRelaxationParamRecord.h"
#include "refinement/ui/ImageMatchingCommands.h"
#include "refinement/ui/TAnnealingDialog.h"
#include "specimen/RefinementState.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/refinement/ui/RefinementTestSupport.h"

namespace {

namespace fs = std::filesystem;
using platform::FourChar;
using platform::QrvsId;

constexpr int kMoved = 1;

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
    InstallSimulationDocumentServices();
    InstallImageWindowServices();
    InstallImageFileServices();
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

  TScratchHome mHome{"StructureRefinement"};
  std::unique_ptr<TQuorvalisApp> mApplication;
};

TEST_F(StructureRefinementCommand, RefinedStructureOpensWithTheMovedAtom) {
  ASSERT_NE(Document(), nullptr);
  TSimulation* documentSimulation = gCurrentSimulation;
  const TPotentialAtom start = documentSimulation->mSpecimen.atoms.at(kMoved);
  const double a = documentSimulation->GetA(), b = documentSimulation->GetB();
  const std::size_t count = documentSimulation->mSpecimen.atoms.size();
  if (!LoadMovedExperiment(0.1)) GTEST_SKIP() << "python3 tifffile is not installed";
  EXPECT_TRUE(IsEnabledApplicationCommand(FourChar("rfst")));
  gRefinementList = {TRefinementStep{{kMoved}, {TRefinementStep::kMoveX | TRefinementStep::kMoveY}}};
  const std::string original = FileText(mHome.Folder() / "Si110.at");
  const fs::path refined = mHome.Folder() / "Refined Si110.at";
  SeedRandomNumberGenerator(-5);
  std::vector<std::string> asked;
  {
    TQuestionRecorder answers([&](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      if (q.kind == platform::QuestionKind::SavePanel) {
        asked.push_back("save panel");
        a.file = refined;
      } else if (q.kind == platform::QuestionKind::Dialog) {
        asked.push_back(q.layout);
        if (q.layout == "Annealing") {
          q.window->SetControlText(QrvsId(3), "0.0001");
          q.window->SetControlText(QrvsId(4), "0.0000001");
          q.window->SetControlText(QrvsId(5), "0.6");
          q.window->SetControlText(QrvsId(8), "0.1");
          EXPECT_EQ(gCurrentSimulation, gRefinementSimulation);  // the document's simulation waits
        }
        a.command = FourChar("ok  ");
      }
      return a;
    });
    ASSERT_TRUE(RunInstalledApplicationCommand(FourChar("rfst")));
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

TEST_F(StructureRefinementCommand, CancelKeepsTheDocumentSimulationAndTheDialogRefuses) {
  ASSERT_NE(Document(), nullptr);
  TSimulation* documentSimulation = gCurrentSimulation;
  if (!LoadMovedExperiment(0.1)) GTEST_SKIP() << "python3 tifffile is not installed";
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

}  // namespace
