// Kinematical patterns and the diffraction tools on the display window: the simulation's pattern
// commands place a pattern of the opened structure there, the window draws it and hands it
// clicks, double clicks and the wheel, 'obin' reopens its dialog, and the reflection-tool
// commands reach the document's crystal and its simulation's pattern defaults.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/TObject.h"
#include "app/ui/TClipBoard.h"
#include "app/ui/TDisplayWindow.h"
#include "app/ui/TQuorvalisApp.h"
#include "specimen/TMicroscope.h"
#include "platform/EventRecords.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "diffraction/RecipLatticeUserHooks.h"
#include "multislice/SimulationDisplayHooks.h"
#include "document/TQuorvalisDataObject.h"
#include "diffraction/TRecipLattice.h"
#include "image/TImage.h"
#include "multislice/TSimulation.h"
#include "diffraction/ui/RecipLatticeWindows.h"
#include "document/ui/SimulationDisplayConnections.h"
#include "document/ui/SimulationDocumentHooks.h"
#include "tests/app/ui/AppTestSupport.h"

namespace {

namespace fs = std::filesystem;
using platform::FourChar;

const fs::path kSiliconStructure = fs::path(QRVS_TEST_DATA_DIR) / ".." / ".." / "examples" / "Si110.at";

// Confirms (or cancels) every dialog, clicking the given items first; counts the dialogs by layout.
struct TDialogAnswers {
  std::string command = "ok  ";
  std::vector<int> clicks;
  std::vector<std::string> layouts;
  platform::ModalResponder Responder() {
    return [this](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      if (q.kind == platform::QuestionKind::Dialog && q.window) {
        layouts.push_back(q.layout);
        for (int item : clicks) q.window->ClickControl(platform::QrvsId(item));
        a.command = FourChar(command.c_str());
      }
      return a;
    };
  }
};

class DisplayPatterns : public ::testing::Test {
protected:
  void SetUp() override {
    mApplication = std::make_unique<TQuorvalisApp>();
    gTheApp = mApplication.get();
    gDisplayWindow = new TDisplayWindow(platform::MakeRect(200, 120, 712, 632), nullptr);
    InstallSimulationDocumentHooks();
    mPreviousLattice = InstallRecipLatticeUserHooks({});
    InstallRecipLatticeWindowHooks();
    mPreviousDisplay = InstallSimulationDisplayHooks({});
    InstallSimulationDisplayConnections();
    LAYERED = 0;
    TQuestionRecorder quiet;
    mApplication->OpenStructureFile(kSiliconStructure);
  }
  void TearDown() override {
    mApplication.reset();
    gTheApp = nullptr;
    delete gDisplayWindow;
    gDisplayWindow = nullptr;
    InstallSimulationDisplayHooks(std::move(mPreviousDisplay));
    InstallRecipLatticeUserHooks(std::move(mPreviousLattice));
  }
  TQuorvalisDataObject* Document() const { return dynamic_cast<TQuorvalisDataObject*>(mApplication->Document()); }
  TRecipLattice* Pattern() const { return dynamic_cast<TRecipLattice*>(gDisplayWindow->CurrentObject()); }
  static bool Enabled(const char* id) {
    bool enabled = false, checked = false;
    gDisplayWindow->GetCommandStatus(FourChar(id), &enabled, &checked);
    return enabled;
  }
  static platform::TMouseEvent Click(platform::Point where, int count) {
    platform::TMouseEvent e;
    e.where = where;
    e.clickCount = count;
    return e;
  }

  TScratchHome mHome{"DisplayPatterns"};
  std::unique_ptr<TQuorvalisApp> mApplication;
  TRecipLatticeUserHooks mPreviousLattice;
  TSimulationDisplayHooks mPreviousDisplay;
};

TEST_F(DisplayPatterns, DiffractionPatternIsPlacedDrawnAndHandled) {
  ASSERT_NE(Document(), nullptr);
  EXPECT_TRUE(Enabled("sadp"));
  EXPECT_TRUE(Enabled("ring"));
  EXPECT_TRUE(Enabled("kcbd"));
  TDialogAnswers answers;
  {
    TQuestionRecorder recorder(answers.Responder());
    EXPECT_TRUE(gDisplayWindow->HandleCommand(FourChar("sadp")));
  }
  ASSERT_EQ(answers.layouts, (std::vector<std::string>{"SADPattern"}));
  TRecipLattice* pattern = Pattern();
  ASSERT_NE(pattern, nullptr);
  // The document's zone and microscope; the erase mode took the specimen off the window.
  EXPECT_EQ(pattern->mZoneAxis, TVector(1, 1, 0, 0));
  EXPECT_FLOAT_EQ(pattern->mVoltage, Document()->GetMicroscope()->mVoltage);
  EXPECT_EQ(gDisplayWindow->Objects().Count(), 1);
  EXPECT_TRUE(pattern->IsSelected());
  EXPECT_TRUE(pattern->mShowKikuchi);

  // Drawn by the window: the direct beam at the pattern's centre, Kikuchi lines in green.
  gDisplayWindow->DoUpdate();
  platform::TPort& port = gDisplayWindow->PlatformWindow()->Port();
  const platform::Point centre = pattern->mCenter;
  EXPECT_EQ(port.GetPixel(centre), (platform::RGBColor{0, 0, 0}));
  long green = 0;
  for (int v = 0; v < port.Bounds().bottom; v += 2)
    for (int h = 0; h < port.Bounds().right; h += 2)
      if (port.GetPixel({h, v}) == platform::RGBColor{0, 65535, 0}) ++green;
  EXPECT_GT(green, 50);

  // A wheel notch over the pattern zooms it by 10 %.
  const float scale = pattern->mScale;
  gDisplayWindow->DoWheelEvent(centre, 1);
  EXPECT_NEAR(pattern->mScale, scale * 1.1f, scale * 1e-5f);

  // A double click and 'obin' reopen the options; a click beside it deselects, and 'obin' is off.
  {
    TQuestionRecorder recorder(answers.Responder());
    gDisplayWindow->DoMouseDownInContent(Click(centre, 2));
    EXPECT_TRUE(Enabled("obin"));
    EXPECT_TRUE(gDisplayWindow->HandleCommand(FourChar("obin")));
  }
  EXPECT_EQ(answers.layouts.size(), 3u);
  EXPECT_EQ(answers.layouts.back(), "SADPattern");
  gDisplayWindow->DoMouseDownInContent(Click({2, 2}, 1));
  EXPECT_FALSE(pattern->IsSelected());
  EXPECT_FALSE(Enabled("obin"));
  EXPECT_EQ(Pattern(), nullptr);
}

// A pattern that is no longer selected leaves Object Info to the object that is: with an image
// pasted beside the pattern (and selected in its place), the item is offered for the image, and
// choosing it opens no pattern settings.
TEST_F(DisplayPatterns, AnUnselectedPatternLeavesObjectInfoToTheSelectedObject) {
  ASSERT_NE(Document(), nullptr);
  TDialogAnswers answers;
  {
    TQuestionRecorder recorder(answers.Responder());
    EXPECT_TRUE(gDisplayWindow->HandleCommand(FourChar("sadp")));
  }
  TRecipLattice* pattern = Pattern();
  ASSERT_NE(pattern, nullptr);
  ClearClipBoard();
  AddObjectToClipBoard(new TImage(16, 16, nullptr, 90.0f, ImageDataType::kFloat32));
  EXPECT_TRUE(gDisplayWindow->HandleCommand(FourChar("past")));
  ClearClipBoard();
  ASSERT_EQ(gDisplayWindow->Objects().Count(), 2);
  EXPECT_FALSE(pattern->IsSelected());
  ASSERT_NE(gDisplayWindow->CurrentObject(), pattern);
  EXPECT_TRUE(Enabled("obin"));
  {
    TQuestionRecorder recorder(answers.Responder());
    EXPECT_TRUE(gDisplayWindow->HandleCommand(FourChar("obin")));
  }
  EXPECT_EQ(answers.layouts, (std::vector<std::string>{"SADPattern"}));
}

TEST_F(DisplayPatterns, CancelledOrRenderedPatternsLeaveTheWindowAlone) {
  ASSERT_NE(Document(), nullptr);
  TObject* specimen = gDisplayWindow->CurrentObject();
  TDialogAnswers cancel;
  cancel.command = "not!";
  {
    TQuestionRecorder recorder(cancel.Responder());
    EXPECT_TRUE(gDisplayWindow->HandleCommand(FourChar("ring")));
  }
  EXPECT_EQ(cancel.layouts, (std::vector<std::string>{"RingPattern"}));
  EXPECT_EQ(gDisplayWindow->CurrentObject(), specimen);
  TDialogAnswers asImage;
  asImage.clicks = {35};
  {
    TQuestionRecorder recorder(asImage.Responder());
    EXPECT_TRUE(gDisplayWindow->HandleCommand(FourChar("kcbd")));
  }
  EXPECT_EQ(asImage.layouts, (std::vector<std::string>{"KinematicalCBEDPattern"}));
  EXPECT_EQ(gDisplayWindow->CurrentObject(), specimen);
  EXPECT_EQ(gDisplayWindow->Objects().Count(), 1);
}

TEST_F(DisplayPatterns, ReflectionToolsAndPatternDefaultsFollowTheDocument) {
  ASSERT_NE(Document(), nullptr);
  TSimulation* simulation = Document()->GetSimulation();
  ASSERT_NE(simulation, nullptr);
  // The defaults are centred on the window's port, their spot size the beam divergence in mrad.
  const platform::Rect port = gDisplayWindow->PortBounds();
  EXPECT_EQ(simulation->mDPData.mCenter.h, (port.left + port.right) / 2);
  EXPECT_EQ(simulation->mDPData.mCenter.v, (port.top + port.bottom) / 2);
  EXPECT_FLOAT_EQ(simulation->mDPData.mSpotSize, 1000.0f * simulation->mMicroscope.convergenceRad);
  for (const char* id : {"antb", "rstb", "sran", "plcl", "opdp"}) EXPECT_TRUE(Enabled(id)) << id;
  TQuestionRecorder recorder([](const platform::TModalQuestion& q) {
    platform::TModalAnswer a;
    if (q.kind == platform::QuestionKind::Dialog && q.window) {
      q.window->SetControlText(platform::QrvsId(12), "640");
      a.command = FourChar("ok  ");
    }
    return a;
  });
  EXPECT_TRUE(gDisplayWindow->HandleCommand(FourChar("opdp")));
  EXPECT_FLOAT_EQ(simulation->mDPData.mCameraLength, 640.0f);
}

}  // namespace
