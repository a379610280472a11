#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/ApplicationFunctions.h"
#include "app/ui/TQuorvalisApp.h"
#include "app/TStructureDocument.h"
#include "app/ui/TUserMicroscope.h"
#include "app/ui/TWindowList.h"
#include "crystal/StructureFileReaders.h"
#include "crystal/TCrystal.h"
#include "crystal/ui/CrystalWindowHooks.h"
#include "crystal/ui/TSymTransformDialog.h"
#include "numeric/Rounding.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "tests/app/ui/AppTestSupport.h"

namespace {

namespace fs = std::filesystem;
using platform::FourChar;
using platform::ItemId;
TObjectWindow* const kNoWindow = nullptr;

// Answers each dialog question with the next step (which fills and clicks the dialog), save
// panels with the next file, and records the alerts.
class TScript {
public:
  using Step = std::function<void(platform::TPlatformWindow&)>;
  TScript(std::vector<Step> dialogSteps, std::vector<fs::path> files = {})
      : mSteps(std::move(dialogSteps)), mFiles(std::move(files)) {
    mPrevious = platform::InstallModalResponder([this](const platform::TModalQuestion& q) {
      platform::TModalAnswer answer;
      switch (q.kind) {
        case platform::QuestionKind::Dialog:
          if (mStep < mSteps.size()) mSteps[mStep++](*q.window);
          break;
        case platform::QuestionKind::SavePanel:
          mDefaultNames.push_back(q.defaultName);
          if (mFile < mFiles.size()) answer.file = mFiles[mFile++];
          break;
        case platform::QuestionKind::Alert: alerts.push_back(q.text); break;
        default: break;
      }
      return answer;
    });
  }
  ~TScript() { platform::InstallModalResponder(mPrevious); }
  std::vector<std::string> alerts;
  std::vector<std::string> mDefaultNames;

private:
  std::vector<Step> mSteps;
  std::size_t mStep = 0;
  std::vector<fs::path> mFiles;
  std::size_t mFile = 0;
  platform::ModalResponder mPrevious;
};

TScript::Step Click(int item) {
  return [item](platform::TPlatformWindow& w) { w.ClickControl(ItemId(item)); };
}
TScript::Step Both(TScript::Step a, TScript::Step b) {
  return [a, b](platform::TPlatformWindow& w) { a(w), b(w); };
}

}  // namespace

namespace {

// The simulation document until the document holds its own crystal: a crystal and nothing else.
class TCrystalDocument : public TStructureDocument {
public:
  explicit TCrystalDocument(std::unique_ptr<TCrystal> crystal) : mCrystal(std::move(crystal)) {}
  bool IsOpen() const override { return true; }
  bool IsDirty() const override { return mDirty; }
  void SetDirty(bool dirty) override { mDirty = dirty; }
  const fs::path& FileSpec() const override { return mFile; }
  TCrystal* Crystal() const override { return mCrystal.get(); }
  bool Save() override { return false; }
  bool SaveAs(const fs::path&) override { return false; }

private:
  std::unique_ptr<TCrystal> mCrystal;
  bool mDirty = false;
  fs::path mFile = "Cu.at";
};

class SymmetryConversion : public ::testing::Test {
protected:
  void SetUp() override {
    mApplication = std::make_unique<TQuorvalisApp>();
    gTheApp = mApplication.get();
    InstallCrystalWindowHooks();
    fs::create_directories(mFolder);
  }
  void TearDown() override {
    gTheApp = nullptr;
    mApplication.reset();
    InstallSymmetryConversion({});
    fs::remove_all(mFolder);
  }
  bool Enabled(const char* command) {
    mApplication->UpdateCommandStatus(FourChar(command));
    return platform::IsMenuCommandEnabled(FourChar(command));
  }
  // Opens the window on the document's crystal through the menu command.
  TSymTransformDialog* Open() {
    EXPECT_TRUE(mApplication->HandleCommand(FourChar("sytc")));
    TWindowList* list = mApplication->WindowList();
    for (int i = 0; i < list->WindowCount(); ++i)
      if (auto* window = dynamic_cast<TSymTransformDialog*>(list->GetTWindow(i))) return window;
    return nullptr;
  }
  void SetTransform(TSymTransformDialog& window, const char* rows[3][4]) {
    const int items[3][4] = {{7, 8, 9, 16}, {10, 11, 12, 17}, {13, 14, 15, 18}};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 4; ++j) window.SetDialogItemText(items[i][j], rows[i][j]);
  }

  TScratchHome mHome{::testing::UnitTest::GetInstance()->current_test_info()->name()};
  fs::path mFolder = mHome.Folder() / "structures";
  std::unique_ptr<TQuorvalisApp> mApplication;
};

}  // namespace

// Structure > Symmetry Conversion... on the new document's copper: the primitive cell, exported
// as a structure file that reads back.
TEST_F(SymmetryConversion, ConvertsTheDocumentsCrystalAndExportsIt) {
  EXPECT_FALSE(Enabled("sytc"));
  mApplication->SetDocument(
      std::make_unique<TCrystalDocument>(std::make_unique<TCrystal>(kNoWindow)));
  EXPECT_TRUE(Enabled("sytc"));
  TSymTransformDialog* window = Open();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetControlValue(2), 6);  // cubic
  EXPECT_EQ(window->GetDialogItemText(7), "1.000");
  EXPECT_EQ(window->GetDialogItemText(16), "0.000");
  EXPECT_EQ(window->ListRows(0).size(), 192u);
  EXPECT_EQ(window->ListRows(2), (std::vector<std::string>{"Cu 0.000,0.000,0.000"}));
  EXPECT_EQ(window->ListRows(4).size(), 4u);

  // The window keeps its own copies: the document may go.
  mApplication->SetDocument(nullptr);
  const char* primitive[3][4] = {{"0", "0.5", "0.5", "0"}, {".5", "0", "0.5", "0"},
                                 {"0.5", "0.5", "0", "0"}};
  SetTransform(*window, primitive);
  window->HandleCommand(FourChar("dg01"));
  EXPECT_EQ(window->ListRows(1).size(), 48u);
  EXPECT_EQ(window->ListRows(5), (std::vector<std::string>{"Cu 0.000,0.000,0.000"}));

  // "Cu" becomes "Cu.at"; a taken "Cu.at" is asked about in the panel again.
  std::ofstream(mFolder / "Cu.at") << "an older structure";
  gWhichMicroscope = 0;
  {
    TScript script({}, {mFolder / "Cu", mFolder / "Cu2"});
    window->HandleCommand(FourChar("dg30"));
    EXPECT_EQ(script.mDefaultNames, (std::vector<std::string>{"untitled.at", "Cu.at"}));
    EXPECT_TRUE(script.alerts.empty());
  }
  std::string old;
  std::getline(std::ifstream(mFolder / "Cu.at") >> std::ws, old);
  EXPECT_EQ(old, "an older structure");
  const auto back = ReadFromStructFile(mFolder / "Cu2.at");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->mSpaceGroup, 225);
  EXPECT_EQ(back->mNumAtoms, 1);
  EXPECT_NEAR(back->mA, 4 / std::sqrt(2.0f), 1e-5f);  // the new document's 4 Å cube
  EXPECT_NEAR(back->mGamma, DegreeToRad(60.0f), 1e-5f);

  // Axes that are no lattice vectors: refused with the reason; the lists stay.
  const char* bad[3][4] = {{"0.5", "0", "0", "0"}, {"0", "1", "0", "0"}, {"0", "0", "1", "0"}};
  SetTransform(*window, bad);
  {
    TScript script({});
    window->HandleCommand(FourChar("dg01"));
    ASSERT_EQ(script.alerts.size(), 1u);
    EXPECT_NE(script.alerts[0].find("Error in converting set! The new axis a' = (0.5, 0, 0)"),
              std::string::npos)
        << script.alerts[0];
  }
  EXPECT_EQ(window->ListRows(1).size(), 48u);

  // An entry that is no number, or one no cell keeps, is refused as every number field refuses
  // it, before anything is converted; the lists stay.
  const struct {
    const char* typed;
    const char* refusal;
  } entries[] = {{"0,5", "\"0,5\" is not a number: type a decimal point (0.5)"},
                 {"1e7", "The entries of the transformation must lie between -1000000 and 1000000"}};
  for (const auto& entry : entries) {
    SCOPED_TRACE(entry.typed);
    SetTransform(*window, primitive);
    window->SetDialogItemText(8, entry.typed);
    TScript script({});
    window->HandleCommand(FourChar("dg01"));
    EXPECT_EQ(script.alerts, std::vector<std::string>{entry.refusal});
    EXPECT_EQ(window->PlatformWindow()->FocusedControl(), 8);
    EXPECT_EQ(window->ListRows(1).size(), 48u);
  }

  window->HandleCommand(FourChar("clos"));
  EXPECT_EQ(Open(), nullptr);
}

// Choosing another group and setting rebuilds the old set from the table; the new set waits for
// the next conversion.
TEST_F(SymmetryConversion, ChoosingTheSpaceGroupRebuildsTheOldSet) {
  auto crystal = std::make_unique<TCrystal>(kNoWindow);
  mApplication->SetDocument(std::make_unique<TCrystalDocument>(std::move(crystal)));
  TSymTransformDialog* window = Open();
  ASSERT_NE(window, nullptr);
  {
    // Fd-3m (item 227 - 195 + 4 = 36) in origin choice 2.
    TScript script({Both(Click(36), Click(41)), Click(1)});
    window->HandleCommand(FourChar("dg02"));
  }
  EXPECT_EQ(window->Transformation().mSpaceGroup, 227);
  EXPECT_EQ(window->Transformation().mAlternateSetting, 1);
  ASSERT_EQ(window->ListRows(0).size(), 192u);
  EXPECT_EQ(window->ListRows(0)[1], window->Transformation().mOldSymopText[1]);
  EXPECT_EQ(window->ListRows(4).size(), window->Transformation().mOldAtoms.size());
  EXPECT_EQ(window->ListRows(1).size(), 192u);  // still the crystal's own set
  {
    // Cancel changes nothing.
    TScript script({Click(2)});
    window->HandleCommand(FourChar("dg02"));
  }
  EXPECT_EQ(window->Transformation().mSpaceGroup, 227);
  window->HandleCommand(FourChar("clos"));
}
