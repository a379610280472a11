// The constraint dialogs of the structure refinement offscreen: the active elements moved between
// their lists, bond-distance constraints added, loaded, replaced, deleted and capped at twenty,
// bond-valence rows stored with their defaults, and Cancel leaving every table as it was.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crystal/TCrystal.h"
#include "platform/ui/ModalQuestions.h"
#include "refinement/ConstraintRows.h"
#include "refinement/TRelaxationParamRecord.h"
#include "refinement/ui/TActiveElementsDialog.h"
#include "refinement/ui/TBondValenceDialog.h"
#include "refinement/ui/TChemicalBondDialog.h"
#include "refinement/ui/TStructureProgressWindow.h"
#include "refinement/ui/TTextList.h"
#include "platform/ui/PlatformWindow.h"
#include "specimen/RefinementState.h"
#include "tests/app/ui/AppTestSupport.h"

namespace {

using platform::FourChar;

// Atomic numbers. Their order sets the rows of the dialogs' element lists: silicon is row 0,
// oxygen row 1.
const std::vector<int> kSiliconOxygen{14, 8};

// The dialogs work on global tables. The fixture saves the active elements and resets the
// refinement state both before and after a test, so that no constraint is carried into the next
// one.
class ConstraintDialogs : public ::testing::Test {
protected:
  void SetUp() override {
    mActive = gActiveElementNumber;
    mActiveCount = gNumActiveElements;
    ResetRefinementState();
  }
  void TearDown() override {
    gActiveElementNumber = mActive;
    gNumActiveElements = mActiveCount;
    ResetRefinementState();
    gIncludeBondDistances = gIncludeBondValenceSum = false;
  }
  std::vector<std::int16_t> mActive;
  std::int16_t mActiveCount = 0;
  TQuestionRecorder mMessages;
};

TEST_F(ConstraintDialogs, ActiveElementsMoveBetweenTheLists) {
  // The table has to be filled before the dialog is built, because the dialog splits the given
  // elements by it: silicon is active, which leaves oxygen available.
  gActiveElementNumber = {14};
  gNumActiveElements = 1;
  TActiveElementsDialog dialog(kSiliconOxygen);
  ASSERT_NE(dialog.PlatformWindow(), nullptr);
  EXPECT_EQ(dialog.Available().Rows(), std::vector<std::string>{"O"});
  EXPECT_EQ(dialog.Active().Rows(), std::vector<std::string>{"Si"});
  // The first available row is already selected on opening, so dg07 can move oxygen at once.
  EXPECT_EQ(dialog.Available().Selected(), 0);
  dialog.DoDialogCommand(FourChar("dg07"));
  EXPECT_TRUE(dialog.Available().Rows().empty());
  EXPECT_EQ(dialog.Active().Rows(), (std::vector<std::string>{"Si", "O"}));
  // Nothing selected: the buttons do nothing.
  dialog.DoDialogCommand(FourChar("dg07"));
  EXPECT_EQ(dialog.Active().Rows().size(), 2u);
  // Cancel keeps the table.
  EXPECT_EQ(gNumActiveElements, 1);
  dialog.Active().Select(0);
  dialog.DoDialogCommand(FourChar("dg08"));
  dialog.CollectDialogInput();
  // One element went in and one went out, so the count alone would not show a change; the next
  // check shows that oxygen took silicon's place.
  EXPECT_EQ(gNumActiveElements, 1);
  EXPECT_EQ(gActiveElementNumber, std::vector<std::int16_t>{8});
}

TEST_F(ConstraintDialogs, BondDistancesAreEditedAndCapped) {
  // The method is 1 only while the dialog is built, which gives the weight its chi-square default
  // of 0.100. It then returns to 0, and the weight left blank below becomes 0.010.
  gRelaxationParamRecord.comparisonMethod = 1;
  TChemicalBondDialog dialog(kSiliconOxygen);
  ASSERT_NE(dialog.PlatformWindow(), nullptr);
  EXPECT_EQ(dialog.GetDialogItemText(8).value_or(""), "2.00");
  EXPECT_EQ(dialog.GetDialogItemText(10).value_or(""), "0.100");  // chi-square's weight
  gRelaxationParamRecord.comparisonMethod = 0;
  // Without a chosen pair nothing is added.
  dialog.DoDialogCommand(FourChar("dg15"));
  EXPECT_TRUE(dialog.Constraints().Rows().empty());
  dialog.First().Select(0);
  dialog.Second().Select(1);
  dialog.SetDialogItemText(8, "1.62");
  dialog.SetDialogItemText(10, "");
  // Control 18 chooses between 2d, when 0, and 3d, when 1, at the end of the row text.
  dialog.SetControlValue(18, 0);
  dialog.DoDialogCommand(FourChar("dg15"));
  ASSERT_EQ(dialog.Constraints().Rows().size(), 1u);
  EXPECT_EQ(dialog.Constraints().Rows()[0], "Si - O  : 1.62 : 0.010 : 2d");
  // The switch is on as soon as the row is added, before CollectDialogInput runs.
  EXPECT_TRUE(gIncludeBondDistances);
  // Loading the row back shows its values and elements.
  dialog.SetDialogItemText(8, "9");
  dialog.First().Select(1);
  dialog.Constraints().Select(0);
  dialog.DoDialogCommand(FourChar("dg14"));
  EXPECT_EQ(dialog.GetDialogItemText(8).value_or(""), "1.62");
  EXPECT_EQ(dialog.GetControlValue(18), 0);
  EXPECT_EQ(dialog.First().Selected(), 0);
  EXPECT_EQ(dialog.Second().Selected(), 1);
  dialog.SetDialogItemText(8, "1.70");
  dialog.SetControlValue(18, 1);
  // The loaded row is still selected, and dg17 overwrites it in place instead of adding another.
  dialog.DoDialogCommand(FourChar("dg17"));
  EXPECT_EQ(dialog.Constraints().Rows()[0], "Si - O  : 1.70 : 0.010 : 3d");
  // One row plus 24 additions would make 25; the list stops at 20. The fields stay the same, so
  // this also shows that equal constraints are accepted.
  for (int n = 1; n < 25; ++n) dialog.DoDialogCommand(FourChar("dg15"));
  EXPECT_EQ(dialog.Constraints().Rows().size(), 20u);
  // Row 19 is the last of the twenty, so deleting it leaves the edited row at the front for the
  // checks below.
  dialog.Constraints().Select(19);
  dialog.DoDialogCommand(FourChar("dg16"));
  EXPECT_EQ(dialog.Constraints().Rows().size(), 19u);
  dialog.CollectDialogInput();
  ASSERT_EQ(gChemicalBondData.size(), 19u);
  const TChemicalBondRecord& r = gChemicalBondData.front();
  EXPECT_EQ(r.z1, 14);
  EXPECT_EQ(r.z2, 8);
  EXPECT_FLOAT_EQ(r.d0, 1.70f);
  EXPECT_FLOAT_EQ(r.strength, 0.01f);
  EXPECT_EQ(r.threeD, 1);
}

TEST_F(ConstraintDialogs, BondValenceRowsTakeTheirDefaultsAndCancelRestores) {
  {
    TBondValenceDialog dialog(kSiliconOxygen);
    ASSERT_NE(dialog.PlatformWindow(), nullptr);
    EXPECT_EQ(dialog.GetDialogItemText(52).value_or(""), "0.0100");
    // Choosing the partner of row 1 (oxygen, pop-up item 2), then the evaluated element, enables it.
    const int b = TBondValenceDialog::Base(1);
    dialog.SetControlValue(b + 1, 2);
    dialog.DoDialogCommand(FourChar("dg21"));
    // The partner alone does not enable the row; both elements have to be chosen, in either order.
    EXPECT_EQ(dialog.GetControlValue(b - 1), 0);
    dialog.SetControlValue(b, 1);
    dialog.DoDialogCommand(FourChar("dg20"));
    EXPECT_EQ(dialog.GetControlValue(b - 1), 1);
    EXPECT_TRUE(gIncludeBondValenceSum);
    // Only r0 is typed in. The cutoff of 3, valence of 4 and weight of 1 checked below are
    // defaults filled in for the row.
    dialog.SetDialogItemText(b + 4, "1.624");
    dialog.CollectDialogInput();
  }
  EXPECT_TRUE(gCalculateBondStrengths);
  const TBondStrengthRecord& r = gBondStrengthData[1];
  EXPECT_TRUE(r.defined && r.used);
  EXPECT_EQ(r.cation, 13);  // element indices are Z − 1
  EXPECT_EQ(r.anion, 7);
  EXPECT_FLOAT_EQ(r.cutoff, 3.0f);
  EXPECT_FLOAT_EQ(r.valence, 4.0f);
  EXPECT_FLOAT_EQ(r.r0, 1.624f);
  EXPECT_FLOAT_EQ(r.weight, 1.0f);
  EXPECT_FALSE(gBondStrengthData[0].used);

  // Reopened, the used row shows its values; a cancelled edit puts rows and switches back.
  gIncludeBondValenceSum = false;
  // This callback plays the user while the dialog is open: it reads the stored r0, unticks row 1
  // and answers with the cancel command. Other kinds of question get a default answer.
  TQuestionRecorder cancel([](const platform::TModalQuestion& q) {
    platform::TModalAnswer a;
    if (q.kind == platform::QuestionKind::Dialog) {
      EXPECT_EQ(q.window->GetControlText(platform::QrvsId(TBondValenceDialog::Base(1) + 4)), "1.6240");
      q.window->SetControlValue(platform::QrvsId(TBondValenceDialog::Base(1) - 1), 0);
      a.command = FourChar("not!");
    }
    return a;
  });
  EXPECT_FALSE(GetBondValenceParameters());
  // The row is still used although its box was unticked before the cancel.
  EXPECT_TRUE(gBondStrengthData[1].used);
  EXPECT_TRUE(gCalculateBondStrengths);
  EXPECT_FALSE(gIncludeBondValenceSum);
}

TEST(ConstraintRowsText, RoundTrip) {
  // The row text writes the distance with two decimals and the weight with three, so these values
  // survive the trip unrounded. The two records also cover both 3d and 2d.
  for (const TChemicalBondRecord& r : {TChemicalBondRecord{14, 8, 1.62f, 0.01f, 1}, TChemicalBondRecord{26, 8, 2.0f, 0.25f, 0}}) {
    TChemicalBondRecord back;
    ASSERT_TRUE(ParseChemicalBondRow(ChemicalBondRowText(r), back));
    EXPECT_EQ(back.z1, r.z1);
    EXPECT_EQ(back.z2, r.z2);
    EXPECT_FLOAT_EQ(back.d0, r.d0);
    EXPECT_FLOAT_EQ(back.strength, r.strength);
    EXPECT_EQ(back.threeD, r.threeD);
  }
  TChemicalBondRecord none;
  // An unknown element symbol makes the whole row fail, even though the rest of it is well formed.
  EXPECT_FALSE(ParseChemicalBondRow("Xx - O : 1 : 1 : 3d", none));
  EXPECT_FALSE(ParseChemicalBondRow("", none));
}

}  // namespace

namespace {

TEST(RefinementProgress, EnergyPlotRescalesNearTheBottomAndWraps) {
  TStructureProgressWindow window;
  ASSERT_NE(window.PlatformWindow(), nullptr);
  // The scale starts at 1.1 times the first energy, with its bottom at 0. The pen starts one pixel
  // inside the control's left edge.
  window.StartPlot(1.0f);
  EXPECT_FLOAT_EQ(window.Plot().Maximum(), 1.1f);
  EXPECT_FLOAT_EQ(window.Plot().Minimum(), 0.0f);
  const platform::Rect bounds = window.PlatformWindow()->ControlBounds(platform::QrvsId(4));
  EXPECT_EQ(window.Plot().Pen().h, bounds.left + 1);
  window.PlotEnergy(0.5f);
  EXPECT_FLOAT_EQ(window.Plot().Maximum(), 1.1f);
  // Near the bottom the scale shrinks to 1.2 E.
  window.PlotEnergy(0.01f);
  // 1.2 × 0.01 = 0.012.
  EXPECT_FLOAT_EQ(window.Plot().Maximum(), 0.012f);
  // The pen moves one pixel per plotted energy, so two points take it from left + 1 to left + 3.
  EXPECT_EQ(window.Plot().Pen().h, bounds.left + 3);
  // A negative energy: 10 E … 0.8 E once it reaches the bottom.
  window.PlotEnergy(-0.05f);
  // Ten times the energy: 10 × −0.05 = −0.5.
  EXPECT_FLOAT_EQ(window.Plot().Minimum(), -0.5f);
  // After as many points as the plot is wide the pen is back at the left edge.
  const int width = bounds.Width() - 2;
  // Starting at Count() allows for the points already plotted, so the total comes to exactly the
  // inner width, which leaves out one pixel at each side. One point more or fewer would leave the
  // pen elsewhere.
  for (long n = window.Plot().Count(); n < width; ++n) window.PlotEnergy(-0.05f);
  EXPECT_EQ(window.Plot().Pen().h, bounds.left + 1);
}

}  // namespace
