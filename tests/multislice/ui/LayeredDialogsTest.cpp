// The dialogs of a layered document driven through their items: the stacking dialog's deposit,
// insert and typed sequence with the specimen column it draws, and the layered parameter dialog
// with its stacking, its live thickness rule, its verification and the Cancel that puts
// everything back.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "app/UserMessages.h"
#include "app/TStructureDocument.h"
#include "crystal/TCrystal.h"
#include "specimen/TSpecimen.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "multislice/TLayeredSimulation.h"
#include "document/TQuorvalisDataObject.h"
#include "document/ui/SimulationDocumentCommands.h"
#include "document/ui/TLayerListDialog.h"
#include "document/ui/TLayeredStructureDialog.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/multislice/SimulationTestSupport.h"

namespace {

namespace fs = std::filesystem;
using platform::FourChar;

// Answers the number prompts with the given texts in turn (an empty text cancels the prompt);
// every other question goes to `other`.
class TPromptAnswers {
public:
  TPromptAnswers(std::vector<std::string> numbers, std::function<platform::TModalAnswer(const platform::TModalQuestion&)> other = {})
      : mNumbers(std::move(numbers)), mOther(std::move(other)) {
    mPrevious = platform::InstallModalResponder([this](const platform::TModalQuestion& q) {
      if (q.kind == platform::QuestionKind::Dialog && q.layout == "PromptNumber") {
        platform::TModalAnswer a;
        const std::string text = mNext < mNumbers.size() ? mNumbers[mNext++] : "";
        if (text.empty()) {
          a.command = FourChar("not!");
        } else {
          q.window->SetControlText(platform::QrvsId(3), text);
          a.command = FourChar("ok  ");
        }
        return a;
      }
      return mOther ? mOther(q) : platform::TModalAnswer{};
    });
  }
  ~TPromptAnswers() { platform::InstallModalResponder(std::move(mPrevious)); }

private:
  std::vector<std::string> mNumbers;
  std::size_t mNext = 0;
  std::function<platform::TModalAnswer(const platform::TModalQuestion&)> mOther;
  platform::ModalResponder mPrevious;
};

TLayerList TwoLayers(std::vector<std::int16_t> sequence) {
  TLayerList list;
  list.AddLayer({2.0f, "silicon", {}});
  list.AddLayer({3.0f, "gold", {}});
  list.SetSequence(std::move(sequence));
  return list;
}

TEST(LayerListDialog, InsertDrawsOneBandPerRunOfEqualLayers) {
  TSimulationMessages messages;
  TLayerListDialog dialog(TwoLayers({1, 1, 1, 1}));
  ASSERT_TRUE(dialog.Created());
  {
    // One slice of layer 2 at a depth of 3 Å goes below the second slice.
    TPromptAnswers answers({"2", "3", "3"});
    dialog.HitItem(3);
  }
  EXPECT_EQ(dialog.List().mSequence, (std::vector<std::int16_t>{1, 1, 2, 1, 1}));
  EXPECT_TRUE(dialog.Modified());
  platform::TPlatformWindow& window = *dialog.PlatformWindow();
  EXPECT_EQ(window.GetControlText(platform::ItemId(6)), "1,1,2,1,1");
  EXPECT_EQ(window.GetControlText(platform::ItemId(8)), "11.0");
  EXPECT_EQ(window.GetControlText(platform::ItemId(11 + 4)), "gold");
  EXPECT_EQ(window.GetControlText(platform::ItemId(12 + 4)), "3.00");

  // Bands of 4, 3 and 4 Å of the 11 Å column, top to bottom, each in its layer's colour.
  const auto bands = dialog.SpecimenBands();
  ASSERT_EQ(bands.size(), 3u);
  const platform::Rect column = window.ControlBounds(platform::ItemId(7));
  const double height = column.bottom - column.top - 2;
  const double expected[3] = {4, 3, 4};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(bands[i].first.bottom - bands[i].first.top, expected[i] / 11 * height, 1.0) << i;
    if (i > 0) {
      EXPECT_EQ(bands[i].first.top, bands[i - 1].first.bottom);
    }
  }
  EXPECT_EQ(bands[1].second, 2);
  EXPECT_LE(bands[2].first.bottom, column.bottom - 1);
  const platform::Rect middle = bands[1].first;
  const platform::RGBColor gold =
      window.Port().GetPixel({(middle.left + middle.right) / 2, (middle.top + middle.bottom) / 2});
  const platform::RGBColor silicon =
      window.Port().GetPixel({(middle.left + middle.right) / 2, bands[0].first.top + 2});
  EXPECT_NE(gold, silicon);
  EXPECT_NE(gold, (platform::RGBColor{65535, 65535, 65535}));

  // A cancelled prompt changes nothing; a layer number that does not exist is said.
  {
    TPromptAnswers answers({"1", ""});
    dialog.HitItem(2);
  }
  {
    TPromptAnswers answers({"3", "4"});
    dialog.HitItem(2);
  }
  EXPECT_EQ(dialog.List().mSequence.size(), 5u);
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0], "There is no phase grating 3: choose one from 1 to 2");
}

TEST(LayerListDialog, TypedSequencesAndReset) {
  TSimulationMessages messages;
  TLayerListDialog dialog(TwoLayers({1}));
  platform::TPlatformWindow& window = *dialog.PlatformWindow();
  window.SetControlText(platform::ItemId(6), "1,2,,2,,");
  dialog.HitItem(6);
  EXPECT_EQ(dialog.List().mSequence, (std::vector<std::int16_t>{1, 2, 2}));
  EXPECT_EQ(window.GetControlText(platform::ItemId(8)), "8.0");
  // A number that names no layer is refused and the field shows the sequence again.
  window.SetControlText(platform::ItemId(6), "1,7");
  dialog.HitItem(6);
  EXPECT_EQ(dialog.List().mSequence.size(), 3u);
  EXPECT_EQ(window.GetControlText(platform::ItemId(6)), "1,2,2");
  EXPECT_EQ(messages.messages.size(), 1u);
  dialog.HitItem(5);
  EXPECT_TRUE(dialog.List().mSequence.empty());
  EXPECT_TRUE(dialog.SpecimenBands().empty());

  // Without layers there is no dialog.
  TTemporaryFolder folder;
  TLayeredSimulation empty(BareSpecimen(1, 1, 1, 90, 1), MicroscopeAt(200), folder / "empty.at", TLayerList());
  EXPECT_FALSE(StackPhasegratings(empty));
  EXPECT_EQ(messages.messages.back(), "No Phasegratings have been defined");
}

class LayeredParameters : public ::testing::Test {
protected:
  void SetUp() override { LAYERED = 1; }
  void TearDown() override { LAYERED = 0; }
  std::unique_ptr<TQuorvalisDataObject> Document() {
    const fs::path file = mHome.Folder() / "stack.lay";
    std::ofstream(file) << "Quorvalis Layered Structure File\n1\n5.43 3.84 4 90 90 90\n2.5\n0 0 1\n2 4\n"
                           "2 silicon 0 -9999\n3 gold 0 -9999\n1 2 1 2 \n"
                           "LAB6 1.2 60 0.5\n200\n0 0\n10\nNO\n-600\n1.5\n 0 0 0 0\n7\n";
    auto document = std::make_unique<TQuorvalisDataObject>(file, nullptr);
    EXPECT_TRUE(document->IsOpen()) << (mMessages.messages.empty() ? "" : mMessages.messages.front());
    return document;
  }
  TScratchHome mHome{"LayeredParameters"};
  TSimulationMessages mMessages;
};

TEST_F(LayeredParameters, StackingThenCancelPutsTheSequenceBack) {
  auto document = Document();
  ASSERT_TRUE(document->IsOpen());
  // No exit waves lie beside the file: it opens with the layers' potentials only. As after its
  // exit waves were computed, the state is 7.
  EXPECT_EQ(document->mCalculationState, 3);
  document->SetCalculationState(7);
  const std::string before = document->StructureFileText();
  int round = 0;
  // The parameter dialog asks to stack; the stacking dialog deposits 6 Å of layer 1 and ends;
  // then the parameter dialog is cancelled.
  TPromptAnswers answers({"1", "6"}, [&](const platform::TModalQuestion& q) {
    platform::TModalAnswer a;
    if (q.layout == "8000") {
      q.window->ClickControl(platform::ItemId(2));
      q.window->ClickControl(platform::ItemId(1));
    } else if (q.layout == "Parameters") {
      if (round == 1) {
        EXPECT_EQ(q.window->GetControlText(platform::QrvsId(20)), "1,2,1,2,1,1,1");
        EXPECT_EQ(q.window->GetControlText(platform::QrvsId(34)), "16.0");
        EXPECT_EQ(q.window->GetControlText(platform::QrvsId(38)), "16.00");
        EXPECT_EQ(document->LayerList()->SequenceLength(), 7);
        EXPECT_EQ(document->mCalculationState, 3);
      }
      a.command = FourChar(round++ == 0 ? "dg22" : "not!");
    }
    return a;
  });
  EXPECT_FALSE(RunLayeredStructureDialog(*document));
  EXPECT_EQ(round, 2);
  EXPECT_EQ(document->LayerList()->mSequenceText, "1,2,1,2");
  EXPECT_EQ(document->GetSimulation()->mNumSlices, 4);
  EXPECT_EQ(document->mCalculationState, 7);
  EXPECT_FALSE(document->IsDirty());
  EXPECT_EQ(document->StructureFileText(), before);
}

TEST_F(LayeredParameters, ThicknessRuleAndVerification) {
  auto document = Document();
  ASSERT_TRUE(document->IsOpen());
  EXPECT_EQ(ShortSequenceText("1,2,1,2,1,2,12"), "1,2,1,2,1,2,12");
  EXPECT_EQ(ShortSequenceText("1,2,1,2,1,2,1,2"), "1,2,1,2,1,2,1,2...");
  EXPECT_EQ(ShortSequenceText("1,2,1,2,1,2,1,2,1"), "1,2,1,2,1,2,1,2...");
  TLayeredStructureDialog dialog(*document);
  // The stack is 10 Å thick: 11 is accepted, 11.5 is set back to the total.
  dialog.SetDialogItemText(38, "11");
  dialog.FieldTyped(38);
  EXPECT_EQ(dialog.GetDialogItemText(38).value_or(""), "11");
  dialog.SetDialogItemText(40, "11.5");
  dialog.FieldTyped(40);
  EXPECT_EQ(dialog.GetDialogItemText(40).value_or(""), "10.00");
  ASSERT_EQ(mMessages.messages.size(), 1u);
  EXPECT_EQ(mMessages.messages[0], "Specimen not defined past 10.00A");

  // A failed OK names its field and stores nothing, not even the fields before it.
  const std::string before = document->StructureFileText();
  struct Row {
    int item;
    const char* text;
    const char* message;
  };
  const Row rows[] = {{3, "0", "Improper Value for A"},
                      {4, "1001", "Improper Value for B"},
                      {8, "181", "Improper Value for Gamma"},
                      {36, "0", "Improper Value for G-max"},
                      {156, "20", "Improper Value for min intensity"}};
  for (const Row& row : rows) {
    TLayeredStructureDialog fresh(*document);
    fresh.SetDialogItemText(3, "6");
    fresh.SetDialogItemText(row.item, row.text);
    mMessages.messages.clear();
    EXPECT_EQ(fresh.VerifyInput(), row.item) << row.message;
    ASSERT_EQ(mMessages.messages.size(), 1u);
    EXPECT_EQ(mMessages.messages[0], row.message);
    EXPECT_EQ(document->StructureFileText(), before);
  }

  // OK stores the cell, keeps the zone [001] and the c of 3 Å, and asks for new exit waves
  // after a new voltage.
  document->SetCalculationState(15);
  TLayeredStructureDialog ok(*document);
  ok.SetDialogItemText(3, "5.5");
  ok.SetDialogItemText(59, "300");
  EXPECT_EQ(ok.VerifyInput(), 0);
  EXPECT_FLOAT_EQ(document->mCrystal->mA, 5.5f);
  EXPECT_EQ(document->mCalculationState, 1);
  EXPECT_TRUE(document->IsDirty());
}

// The display window's stacking command: the sequence deposited in the dialog becomes the
// simulation's slices and thickness, and the document is marked for a new calculation.
TEST_F(LayeredParameters, StackingCommandFollowsTheDialog) {
  auto document = Document();
  ASSERT_TRUE(document->IsOpen());
  const TDisplayDocumentHooks commands = DocumentCommandHooks(*document);
  bool enabled = false, checked = true;
  ASSERT_TRUE(commands.status(FourChar("stpg"), &enabled, &checked));
  EXPECT_TRUE(enabled);
  document->SetCalculationState(15);
  document->GetSimulation()->mCalculationState = 15;
  bool clickDeposit = true;
  TPromptAnswers answers({"1", "6", "1", "6"}, [&](const platform::TModalQuestion& q) {
    if (q.layout == "8000") {
      if (clickDeposit) q.window->ClickControl(platform::ItemId(2));
      q.window->ClickControl(platform::ItemId(1));
    }
    return platform::TModalAnswer{};
  });
  // OK without a change leaves the calculation alone.
  clickDeposit = false;
  EXPECT_TRUE(commands.command(FourChar("stpg")));
  EXPECT_EQ(document->mCalculationState, 15);
  EXPECT_FALSE(document->IsDirty());

  clickDeposit = true;
  EXPECT_TRUE(commands.command(FourChar("stpg")));
  const TSimulation& simulation = *document->GetSimulation();
  EXPECT_EQ(document->LayerList()->mSequenceText, "1,2,1,2,1,1,1");
  // 1,2,1,2 is 10 Å (2 + 3 Å per pair); three more passes of layer 1 add 6 Å.
  EXPECT_FLOAT_EQ(document->LayerList()->mTotalThickness, 16.0f);
  EXPECT_EQ(simulation.mNumSlices, 7);
  EXPECT_FLOAT_EQ(simulation.mThicknessEnd, 16.0f);
  EXPECT_EQ(simulation.mNumThickness, 1);
  EXPECT_EQ(simulation.mCalculationState, 3);
  EXPECT_EQ(document->mCalculationState, 3);
  EXPECT_TRUE(document->IsDirty());

  // The older menu's number stacks the same way.
  document->SetCalculationState(15);
  EXPECT_TRUE(commands.command(407));
  EXPECT_EQ(simulation.mNumSlices, 10);
  EXPECT_EQ(document->mCalculationState, 3);
}

// A new layered structure gets its layers from its parameter dialog: "Define Layers..." opens
// the layer dialog, the potential file added there gives the cell, g-max and layer count the
// dialog then shows, and OK stores that cell. Layers added are kept even when the dialog is
// cancelled, and the document asks to be saved.
TEST_F(LayeredParameters, DefineLayersGivesTheCellOfTheFirstLayer) {
  // The layer: the potential of an empty oblique cell of 4.5 × 4.2 Å at 120°; its file keeps the
  // g-max its sampling allowed (2/3 of the Nyquist frequency: 1.78/Å).
  TSimulation layer(BareSpecimen(4.5, 4.2, 3.0, 120, 2.0f), MicroscopeAt(200), mHome.Folder() / "oblique.at");
  ASSERT_TRUE(layer.CalculatePotential(false));
  ASSERT_NEAR(layer.mGMax, 1.78f, 0.005f);
  const fs::path pout = mHome.Folder() / "oblique.pout";
  ASSERT_TRUE(fs::exists(pout));

  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    const fs::path file = mHome.Folder() / (ok ? "new.lay" : "cancelled.lay");
    auto document = std::make_unique<TQuorvalisDataObject>(TQuorvalisDataObject::NewStructure{true}, file, nullptr);
    ASSERT_TRUE(document->IsOpen());
    ASSERT_EQ(document->LayerList()->NumberOfLayers(), 0);
    int round = 0, stackRounds = 0;
    bool defineEnabled = false;
    std::vector<std::string> shown, asked;
    TQuestionRecorder answers([&](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      if (q.kind == platform::QuestionKind::OpenPanel) {
        a.file = pout;
        return a;
      }
      if (q.kind != platform::QuestionKind::Dialog) return a;
      asked.push_back(q.layout);
      if (q.layout == "NewStackPG") {
        // Add one layer, then close the dialog.
        a.command = FourChar(stackRounds++ == 0 ? "dg05" : "ok  ");
      } else if (q.layout == "InfoLay") {
        a.command = FourChar("ok  ");
      } else if (q.layout == "Parameters") {
        if (round++ == 0) {
          defineEnabled = q.window->IsControlEnabled(platform::QrvsId(21));
          a.command = FourChar("dg21");
        } else {
          for (const int item : {3, 4, 8, 36, 18}) shown.push_back(q.window->GetControlText(platform::QrvsId(item)));
          a.command = FourChar(ok ? "ok  " : "not!");
        }
      }
      return a;
    });
    EXPECT_EQ(RunLayeredStructureDialog(*document), ok);
    EXPECT_TRUE(defineEnabled);
    EXPECT_EQ(asked, (std::vector<std::string>{"Parameters", "NewStackPG", "InfoLay", "NewStackPG", "Parameters"}));
    EXPECT_EQ(shown, (std::vector<std::string>{"4.5000", "4.2000", "120.00", "1.78", "1"}));
    ASSERT_EQ(document->LayerList()->NumberOfLayers(), 1);
    EXPECT_EQ(document->LayerList()->mLayers[0].name, "oblique");
    EXPECT_TRUE(document->IsDirty());
    if (ok) {
      EXPECT_FLOAT_EQ(document->mCrystal->mA, 4.5f);
      EXPECT_FLOAT_EQ(document->mCrystal->mB, 4.2f);
      EXPECT_NEAR(document->mCrystal->mGamma, 120 * std::numbers::pi / 180, 1e-5);
      EXPECT_NEAR(document->GetSpecimen()->mGMax, 1.78f, 0.005f);
    }
  }
}

}  // namespace
