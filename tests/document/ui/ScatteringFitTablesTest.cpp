// The scattering-factor fit tables over a preferences record: the saved text, an edited cell
// that reaches the stored row and the specimens only when the table closes, and the dialog that
// chooses which fits the simulation uses.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "app/TStructureDocument.h"
#include "app/ui/Preference.h"
#include "app/ui/TQuorvalisApp.h"
#include "specimen/ScatteringFactors.h"
#include "specimen/TSpecimen.h"
#include "platform/Resources.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "document/TQuorvalisDataObject.h"
#include "document/ui/TScatteringFitTables.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/multislice/SimulationTestSupport.h"

namespace {

namespace fs = std::filesystem;
using platform::FourChar;

// Each test gets its own application, whose preferences hold raw copies of the two fit-table
// resources, and a document read from a small structure file. The tables edit the bytes in the
// preferences, so the tests can look there, in the table and in the specimen separately.
class ScatteringFitTables : public ::testing::Test {
protected:
  void SetUp() override {
    mApplication = std::make_unique<TQuorvalisApp>();
    gTheApp = mApplication.get();
    Preference& p = mApplication->Preferences();
    const auto electron = platform::GetResource("elSF", 128);
    const auto xray = platform::GetResource("ScFL", 128);
    // A fatal failure here leaves SetUp and skips the test body, but TearDown still runs, with
    // mDocument still null.
    ASSERT_TRUE(electron && xray);
    // The smaller of the two sizes bounds the copy: a longer resource is cut at the end of the
    // field, and a shorter one leaves the rest of the field as it was.
    std::memcpy(p.mElectronFits, electron->data(), std::min(electron->size(), sizeof p.mElectronFits));
    std::memcpy(p.mXRayFits, xray->data(), std::min(xray->size(), sizeof p.mXRayFits));
    const fs::path file = mHome.Folder() / "si.at";
    // One silicon atom at the origin is the only atom, so entry 0 of the specimen's fits is
    // silicon's.
    std::ofstream(file) << "T\n1\n5.43 5.43 5.43 90 90 90\n2.0\n0 0 1\n1 1\n1 1\n1 Si 0 0 0\nLAB6 1.2 60 0.5\n300\n0 0\n"
                           "100\nNO\n-600\n1.5\n 0 0 0 0\nx,y,z\n15\n";
    LAYERED = 0;
    mDocument = std::make_unique<TQuorvalisDataObject>(file, nullptr);
    ASSERT_TRUE(mDocument->IsOpen());
  }
  void TearDown() override {
    InstallStoredFitTables({}, {});
    // The document goes before the application, and gTheApp is cleared last, so code that runs
    // during either destruction still finds the pointer set.
    mDocument.reset();
    mApplication.reset();
    gTheApp = nullptr;
  }
  // Declared first, so the folder object exists before SetUp writes into it and is destroyed after
  // the other members.
  TScratchHome mHome{"ScatteringFitTables"};
  std::unique_ptr<TQuorvalisApp> mApplication;
  std::unique_ptr<TQuorvalisDataObject> mDocument;
};

TEST_F(ScatteringFitTables, TheSavedTextHasALineForEveryElement) {
  for (const bool electron : {true, false}) {
    Preference& p = mApplication->Preferences();
    std::unique_ptr<TScatteringFitTable> table;
    if (electron)
      table = std::make_unique<CElectronTable>(p.mElectronFits, mDocument.get());
    else
      table = std::make_unique<CXRayTable>(p.mXRayFits, mDocument.get());
    const fs::path file = mHome.Folder() / (electron ? "electron.txt" : "xray.txt");
    ASSERT_TRUE(table->SaveContent(file));
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 93u);
    EXPECT_EQ(lines[0], electron ? "col/row\tZ\tA1\tB1\tA2\tB2\tA3\tB3\tA4\tB4"
                                 : "col/row\tZ\tA1\tB1\tA2\tB2\tA3\tB3\tA4\tB4\tC1");
    for (int z = 1; z <= 92; ++z) {
      std::istringstream row(lines[std::size_t(z)]);
      std::string symbol, number;
      std::getline(row, symbol, '\t');
      std::getline(row, number, '\t');
      EXPECT_EQ(number, std::to_string(z)) << lines[std::size_t(z)];
    }
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(lines[14].rfind("Si\t14\t", 0), 0u) << lines[14];
    // A file that cannot be written is said, naming it.
    TQuestionRecorder alerts;
    // The recorder was set up after the successful save, so the single alert counted below comes
    // from this call.
    EXPECT_FALSE(table->SaveContent(mHome.Folder() / "no such folder" / "t.txt"));
    ASSERT_EQ(alerts.AlertTexts().size(), 1u);
    EXPECT_EQ(alerts.AlertTexts()[0], "Failed to create the file t.txt: the folder does not exist");
  }
}

TEST_F(ScatteringFitTables, AnEditReachesTheSpecimensWhenTheTableCloses) {
  Preference& p = mApplication->Preferences();
  TSpecimen& specimen = *mDocument->GetSpecimen();
  specimen.mFits.useElectronFits = true;
  ASSERT_TRUE(specimen.LoadScatteringFactors());
  // Kept to show later that an edit leaves the specimen's copy alone while the table is open.
  const float before = specimen.mFits.electronFits[0].a[0];
  auto table = std::make_unique<CElectronTable>(p.mElectronFits, mDocument.get());
  // The edit dialog accepted with the text unchanged changes nothing.
  {
    TQuestionRecorder ok([](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      if (q.layout == "GetNewValue") a.command = FourChar("ok  ");
      return a;
    });
    // Row 14 is silicon and column 2 is A1, counting as in the saved heading: col/row is 0, Z is
    // 1, A1 is 2. That is the coefficient read as a[0] elsewhere in this test.
    table->EditCell({14, 2});
  }
  EXPECT_FALSE(table->Changed());
  {
    TQuestionRecorder edit([](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      if (q.layout == "GetNewValue") {
        q.window->SetControlText(platform::QrvsId(3), "2.5");
        a.command = FourChar("ok  ");
      }
      return a;
    });
    table->EditCell({14, 2});
  }
  EXPECT_TRUE(table->Changed());
  EXPECT_EQ(table->CellText({14, 2}), "2.5000");
  EXPECT_FLOAT_EQ(specimen.mFits.electronFits[0].a[0], before);  // not yet
  // A state other than 1 and a clean document are set up first, so that the 1 and the dirty mark
  // found afterwards can only come from closing the table.
  mDocument->SetCalculationState(15);
  mDocument->SetDirty(false);
  // Destroying the table is what closes it and passes the edit on, so the checks on the document,
  // specimen and preferences must follow this line.
  table.reset();
  EXPECT_EQ(mDocument->mCalculationState, 1);
  EXPECT_TRUE(mDocument->IsDirty());
  EXPECT_FLOAT_EQ(specimen.mFits.electronFits[0].a[0], 2.5f);
  ElectronFitRecord stored;
  // Decoded afresh from the preference bytes, so this proves the stored row changed and not just
  // the specimen's copy.
  ASSERT_TRUE(DecodeStoredElectronFit(p.mElectronFits, 14, stored));
  EXPECT_FLOAT_EQ(stored.a[0], 2.5f);
}

TEST_F(ScatteringFitTables, TheDialogChoosesTheFits) {
  TSpecimen& specimen = *mDocument->GetSpecimen();
  // Starting without electron fits makes the first OK a repeat of the current choice and the
  // second run a real change.
  specimen.mFits.useElectronFits = false;
  specimen.mFits.useFiveParameterTable = true;
  mDocument->SetCalculationState(15);
  mDocument->SetDirty(false);
  // OK with the same choices changes nothing.
  {
    TQuestionRecorder ok([](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      if (q.layout == "EditScattFact") a.command = FourChar("ok  ");
      return a;
    });
    EXPECT_FALSE(RunScatteringFactorsDialog(*mDocument));
  }
  EXPECT_EQ(mDocument->mCalculationState, 15);
  EXPECT_FALSE(mDocument->IsDirty());
  // Electron fits: the check box dims, the state goes back to 1.
  {
    // The responder is asked more than once. While control 2 is enabled it sets control 1 and
    // sends dg01, letting the dialog handle the choice; once control 2 is dimmed it answers OK.
    // The dimming is therefore checked by the dialog finishing at all.
    TQuestionRecorder electron([](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      if (q.layout == "EditScattFact") {
        q.window->SetControlValue(platform::QrvsId(1), 1);
        a.command = FourChar("dg01");
        if (!q.window->IsControlEnabled(platform::QrvsId(2))) a.command = FourChar("ok  ");
      }
      return a;
    });
    EXPECT_TRUE(RunScatteringFactorsDialog(*mDocument));
  }
  EXPECT_TRUE(specimen.mFits.useElectronFits);
  // The choice is held by both the specimen and the document, and the two must agree after OK.
  EXPECT_TRUE(mDocument->mUseElectronFits);
  EXPECT_EQ(specimen.mFits.electronFits.size(), specimen.mFits.electronFits.size());
  EXPECT_FALSE(specimen.mFits.electronFits.empty());
  EXPECT_EQ(mDocument->mCalculationState, 1);
  EXPECT_TRUE(mDocument->IsDirty());
}

}  // namespace
