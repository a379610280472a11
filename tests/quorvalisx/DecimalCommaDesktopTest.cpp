// QuorvalisX in a desktop language that writes a decimal comma (the ctest entries
// DecimalCommaDesktopQuorvalisX*, on an X server under a window manager): the predefined
// microscopes keep their decimals, the example structure opens from the command line with its
// numbers as written and simulates, a dialog takes its own defaults on OK, and the structure is
// saved with the same bytes as in the C locale.

#include <cmath>

#include "app/ui/TUserMicroscope.h"
#include "multislice/TSimulation.h"
#include "platform/WholeFile.h"
#include "specimen/TMicroscope.h"
#include "tests/quorvalisx/WindowLayersFixture.h"
#include "tests/support/DecimalCommaDesktop.h"

using namespace qrvs::test_layers;
using qrvs::test_support::InTheCLocale;

class DecimalCommaDesktop : public WindowLayers {
protected:
  void SetUp() override {
    QRVS_REQUIRE_DECIMAL_COMMA_DESKTOP();
    WindowLayers::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Save panels are answered with mSaveAs; every other question as the layers' fixture does.
    platform::InstallModalResponder([this](const platform::TModalQuestion& q) {
      if (q.kind != platform::QuestionKind::SavePanel) return Answer(q);
      platform::TModalAnswer a;
      a.file = mSaveAs;
      return a;
    });
  }
  // The example opened as a file named on the command line is.
  TQuorvalisDataObject* OpenTheExample() {
    {
      TEventScope scope;
      mApplication->OpenDocuments({mHome.Folder() / "Si110.at"});
    }
    return dynamic_cast<TQuorvalisDataObject*>(mApplication->Document());
  }
  static std::string Bytes(const fs::path& file) { return platform::ReadWholeFile(file).value_or("(no file)"); }

  std::optional<fs::path> mSaveAs;
};

// resources/tables/Mcrs-1000.dat: the 200 kV LaB6 instrument has Cs 1.20 mm, a focus spread of
// 60 Å and a convergence of 0.50 mrad.
TEST_F(DecimalCommaDesktop, ThePredefinedMicroscopesKeepTheirDecimals) {
  int found = -1;
  for (int i = 0; i < TUserMicroscope::mNumUserMicroscopes; ++i)
    if (std::string(gUserMicroscope[i].mName) == "200 KV LAB6") found = i;
  ASSERT_GE(found, 0);
  EXPECT_FLOAT_EQ(gUserMicroscope[found].mVoltage, 200.0f);
  EXPECT_FLOAT_EQ(gUserMicroscope[found].mCsMm, 1.2f);
  EXPECT_FLOAT_EQ(gUserMicroscope[found].mFocusSpread, 60.0f);
  EXPECT_FLOAT_EQ(gUserMicroscope[found].mConvergenceMrad, 0.5f);
}

TEST_F(DecimalCommaDesktop, TheExampleOpensFromTheCommandLineAndSimulates) {
  TQuorvalisDataObject* document = OpenTheExample();
  EXPECT_EQ(mAlerts, std::vector<std::string>{});
  ASSERT_NE(document, nullptr);
  TSimulation* simulation = document->GetSimulation();
  ASSERT_NE(simulation, nullptr);
  // Silicon's cell edge and the file's microscope: Cs 1.2 mm, convergence 0.5 mrad.
  EXPECT_FLOAT_EQ(simulation->GetA(), 5.431f);
  ASSERT_NE(simulation->mMicroscope.source, nullptr);
  EXPECT_FLOAT_EQ(simulation->mMicroscope.source->mCsA, 1.2e7f);
  EXPECT_FLOAT_EQ(simulation->mMicroscope.source->mConvergenceRad, 5.0e-4f);
  Choose("calc");
  EXPECT_EQ(mAlerts, std::vector<std::string>{});
  EXPECT_EQ(simulation->mCalculationState, 15);
}

// The example (opened in the C locale, so that this checks the writing alone) saved in the
// session and in the C locale.
TEST_F(DecimalCommaDesktop, AStructureIsSavedAsInTheCLocale) {
  ASSERT_NE(InTheCLocale([this] { return OpenTheExample(); }), nullptr);
  mSaveAs = mHome.Folder() / "session.at";
  Choose("svas");
  mSaveAs = mHome.Folder() / "c-locale.at";
  InTheCLocale([this] {
    Choose("svas");
    return true;
  });
  EXPECT_EQ(mAlerts, std::vector<std::string>{});
  const std::string written = Bytes(mHome.Folder() / "session.at");
  EXPECT_NE(written.find("5.431000 5.431000 5.431000"), std::string::npos) << written.substr(0, 200);
  EXPECT_EQ(qrvs::test_support::FirstDifferingLine(written, Bytes(mHome.Folder() / "c-locale.at")), "");
}

// Simulation > Parameters… shows the document's values and takes them back on OK unchanged.
TEST_F(DecimalCommaDesktop, ADialogTakesItsOwnDefaultsOnOk) {
  TQuorvalisDataObject* document = InTheCLocale([this] { return OpenTheExample(); });
  ASSERT_NE(document, nullptr);
  bool shown = false;
  mLookAtDialog = [&](const std::string& layout, platform::TPlatformWindow& window) {
    if (layout.find("Parameters") == std::string::npos) return;
    shown = true;
    EXPECT_TRUE(SettleOnScreen(window));
    mDialogOk = true;
  };
  Choose("parm");
  EXPECT_TRUE(shown);
  EXPECT_EQ(mAlerts, std::vector<std::string>{});
  EXPECT_FLOAT_EQ(document->GetSimulation()->GetA(), 5.431f);
}
