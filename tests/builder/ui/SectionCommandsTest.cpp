// The randomisation settings dialog answered through the modal responder (the region choice, an
// emptied attempt field, the values kept for the next opening, a palette of twelve types, a
// refused negative value), and the user's road through the program: two structure files opened
// into crystals A and B, a cross-section of A from the Draw menu, the orientation relation taken,
// the interface cross-section from the Draw menu, then the randomise command from the Misc menu,
// and a stop of the command.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/StopRequests.h"
#include "builder/OrientationEntry.h"
#include "builder/SectionEdits.h"
#include "builder/TBuilderState.h"
#include "builder/ui/RandomizeDialog.h"
#include "builder/ui/SectionCommands.h"
#include "builder/ui/TBuilderCanvas.h"
#include "builder/ui/TPrismolithApp.h"
#include "builder/ui/ViewWindowPainter.h"
#include "crystal/ElementData.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/SyntheticEvents.h"
#include "tests/builder/ui/MenuChoice.h"
#include "tests/builder/ui/CanvasTestSupport.h"
#include "tests/builder/ui/ViewWindowTestSupport.h"

namespace qrvs::builder::test {
namespace {

namespace fs = std::filesystem;

// The item numbers are those of the dialog's layout, so a test reads a field by the same number
// that a click on it uses.
std::string Text(platform::TPlatformWindow& w, int item) { return w.GetControlText(platform::ItemId(item)); }
int Value(platform::TPlatformWindow& w, int item) { return w.GetControlValue(platform::ItemId(item)); }

// Only the number and the symbol are set. The dialog's palette shows the symbol, which is what the
// tests read back from items 13 onward.
AtomRec TypeOf(int z) {
  AtomRec a;
  a.atomicNumber = z;
  a.symbol = ElementSymbol(z);
  return a;
}

// Crystal A holds silicon and oxygen, and the texts the program would put before the user gather
// in messages, so a refusal can be compared word for word. The layouts of the dialogs that come up
// gather in asked.
class RandomizeDialog : public ::testing::Test {
protected:
  RandomizeDialog() : home("builder-randomize") {
    state.hooks.putMessage = [this](std::string_view text) { messages.emplace_back(text); };
    state.Slot(TCrystalId::A).xtal.typeList = {TypeOf(14), TypeOf(8)};
  }
  // The scratch home is declared before the state, so it is made first and removed last, and the
  // state never outlives it.
  TScratchHome home;
  TBuilderState state;
  std::vector<std::string> messages;
  std::vector<std::string> asked;
};

// Three openings on one state: each starts from what the one before left in randomizeData, so the
// blocks depend on their order. Each block has its own recorder, which goes away at the closing
// brace before the next one answers.
TEST_F(RandomizeDialog, ValuesRegionChoiceAndTheNextOpening) {
  {
    TQuestionRecorder answers(Answer({[](platform::TPlatformWindow& w) {
                                        // No region: its choice cannot be made.
                                        EXPECT_FALSE(w.IsControlEnabled(platform::ItemId(86)));
                                        EXPECT_FALSE(w.IsControlEnabled(platform::ItemId(87)));
                                        // These are the values of a fresh state. Numbers in Å are
                                        // shown with two decimals, which is why the 1.5 typed
                                        // below comes back as 1.50 at the next opening.
                                        EXPECT_EQ(Text(w, 63), "1.00");
                                        EXPECT_EQ(Text(w, 64), "2.20");
                                        EXPECT_EQ(Text(w, 74), "10");
                                        EXPECT_EQ(Value(w, 65), 1);
                                        EXPECT_EQ(Text(w, 13), "Si");
                                        EXPECT_EQ(Text(w, 14), "O");
                                        EXPECT_EQ(Text(w, 15), "");
                                        w.SetControlText(platform::ItemId(63), "0.75");
                                        w.SetControlText(platform::ItemId(64), "1.5");
                                        // An emptied attempt field is accepted and read as 0; it
                                        // neither brings a refusal nor leaves the 10 in place.
                                        w.SetControlText(platform::ItemId(74), "");
                                        // Items 65 and 66 exclude each other: turning 66 on clears
                                        // 65, and OK then stores optionPair as 0.
                                        Click(w, 66);
                                        EXPECT_EQ(Value(w, 65), 0);
                                        Click(w, 1);
                                      }},
                                     std::nullopt, asked));
    // The second argument says whether a region is marked. With false, items 86 and 87 are both
    // disabled; the result is true because the dialog ended with OK.
    ASSERT_TRUE(SetRandomize(state, false));
  }
  // One entry means the dialog came up once, so none of the values, the empty field included, was
  // sent back for correction.
  EXPECT_EQ(asked, std::vector<std::string>{"155"});
  EXPECT_FLOAT_EQ(state.randomizeData.radius, 0.75f);
  EXPECT_FLOAT_EQ(state.randomizeData.minSeparation, 1.5f);
  EXPECT_EQ(state.randomizeData.attemptLimit, 0);  // the emptied field
  EXPECT_EQ(state.randomizeData.optionPair, 0);
  // Reopened with a region marked: the values of last time, item 86 on.
  {
    TQuestionRecorder answers(Answer({[](platform::TPlatformWindow& w) {
                                        EXPECT_EQ(Text(w, 63), "0.75");
                                        EXPECT_EQ(Text(w, 64), "1.50");
                                        EXPECT_EQ(Text(w, 74), "0");
                                        EXPECT_EQ(Value(w, 65), 0);
                                        EXPECT_EQ(Value(w, 66), 1);
                                        EXPECT_TRUE(w.IsControlEnabled(platform::ItemId(86)));
                                        EXPECT_EQ(Value(w, 86), 1);
                                        EXPECT_EQ(Value(w, 87), 0);
                                        // With a region marked the choice starts on 86. Moving it
                                        // to 87 is stored as regionMode 0, checked after the
                                        // block.
                                        Click(w, 87);
                                        Click(w, 1);
                                      }},
                                     std::nullopt, asked));
    ASSERT_TRUE(SetRandomize(state, true));
  }
  EXPECT_EQ(state.randomizeData.regionMode, 0);
  // Cancel keeps everything.
  {
    TQuestionRecorder answers(Answer({[](platform::TPlatformWindow& w) {
                                        // 9 lies within the allowed 0 to 10 Å, so it is Cancel
                                        // that keeps it out of the state and not the range check;
                                        // the radius must still be 0.75 afterwards.
                                        w.SetControlText(platform::ItemId(63), "9");
                                        Click(w, 2);
                                      }},
                                     std::nullopt, asked));
    EXPECT_FALSE(SetRandomize(state, true));
  }
  EXPECT_FLOAT_EQ(state.randomizeData.radius, 0.75f);
}

// Each function answers one showing of the dialog. After a refusal the dialog is there again with
// what was typed, so the next function corrects the refused field and breaks the following one.
// The fourth touches the attempts alone, and the 2 typed in the third round still reaches
// minSeparation.
TEST_F(RandomizeDialog, ValuesOutOfRangeAreRefusedNamingTheField) {
  TQuestionRecorder answers(Answer({[](platform::TPlatformWindow& w) {
                                      // 1e30 is a number a float can hold, so it is the upper
                                      // limit of 10 Å that refuses it and not the reading of the
                                      // text.
                                      w.SetControlText(platform::ItemId(63), "1e30");
                                      Click(w, 1);
                                    },
                                    [](platform::TPlatformWindow& w) {
                                      // The radius has to be put right first: the fields are
                                      // checked in turn and the first bad one is named, so a bad
                                      // radius would hide the -1 in the separation.
                                      w.SetControlText(platform::ItemId(63), "0.5");
                                      w.SetControlText(platform::ItemId(64), "-1");
                                      Click(w, 1);
                                    },
                                    [](platform::TPlatformWindow& w) {
                                      w.SetControlText(platform::ItemId(64), "2");
                                      w.SetControlText(platform::ItemId(74), "-3");
                                      Click(w, 1);
                                    },
                                    [](platform::TPlatformWindow& w) {
                                      w.SetControlText(platform::ItemId(74), "4");
                                      Click(w, 1);
                                    }},
                                   std::nullopt, asked));
  ASSERT_TRUE(SetRandomize(state, false));
  // Three refusals give exactly three messages, in the order of the fields; the accepted fourth
  // round adds none.
  EXPECT_EQ(messages, (std::vector<std::string>{"The displacement radius must lie from 0 to 10 Å",
                                                "The minimum separation must lie from 0 to 1000 Å",
                                                "The number of attempts must be a whole number from 0 to 2000000000"}));
  EXPECT_EQ(state.randomizeData.attemptLimit, 4);
  EXPECT_FLOAT_EQ(state.randomizeData.minSeparation, 2.0f);
}

// The palette has ten places, items 13 to 22, for types 0 to 9. An eleventh symbol would go to 13
// + 10 = 23, which is already a check box, so the list must be cut at ten.
TEST_F(RandomizeDialog, TwelveTypesShowTen) {
  std::vector<AtomRec> types;
  for (int z = 1; z <= 12; ++z) types.push_back(TypeOf(z));
  state.Slot(TCrystalId::A).xtal.typeList = types;
  TQuestionRecorder answers(Answer({[](platform::TPlatformWindow& w) {
                                      for (int t = 0; t < 10; ++t) EXPECT_EQ(Text(w, 13 + t), ElementSymbol(t + 1));
                                      // The check boxes after the palette are untouched.
                                      for (int item = 23; item <= 30; ++item) {
                                        EXPECT_EQ(Text(w, item), "");
                                        EXPECT_EQ(Value(w, item), 0);
                                      }
                                      // A row button sets its check box; a check box toggles.
                                      Click(w, 55);
                                      EXPECT_EQ(Value(w, 23), 1);
                                      // A second click on the row button leaves the box at 1; a
                                      // toggle would bring it back to 0.
                                      Click(w, 55);
                                      EXPECT_EQ(Value(w, 23), 1);
                                      Click(w, 1);
                                    }},
                                   std::nullopt, asked));
  EXPECT_TRUE(SetRandomize(state, false));
}

// ---- The user's road --------------------------------------------------------------------------------

const fs::path kFiles = fs::path(QRVS_TEST_DATA_DIR) / "builder" / "files";

// Answers dialogs by layout in order; open panels get the files in turn; other dialogs Cancel.
class TRoad {
public:
  // A step is used when a dialog of its layout comes up while the step is next in line; act then
  // works the controls and has to end the dialog itself, as the steps here do by clicking item 1.
  struct TStep {
    std::string layout;
    std::function<void(platform::TPlatformWindow&)> act;
  };
  // The recorder's function holds this, so a road must stay where it was built. The lists and
  // counters are declared before mRecorder: they are ready before the first question can arrive,
  // and the recorder is destroyed before them.
  TRoad(std::vector<TStep> steps, std::vector<fs::path> files)
      : mSteps(std::move(steps)), mFiles(std::move(files)), mRecorder([this](const platform::TModalQuestion& q) {
          platform::TModalAnswer answer;
          if (q.kind == platform::QuestionKind::OpenPanel) {
            // When the files have run out, the answer goes back with no file set.
            if (mNextFile < mFiles.size()) answer.file = mFiles[mNextFile++];
            return answer;
          }
          // A question without a window has no controls to work. It gets the plain answer and is
          // left out of layouts.
          if (q.window == nullptr) return answer;
          layouts.push_back(q.layout);
          // Only the next step is compared, with no search further down the list. A dialog out of
          // turn is cancelled through item 2 and mNext stays put, so Done() falls short and the
          // test shows it.
          if (mNext < mSteps.size() && mSteps[mNext].layout == q.layout)
            mSteps[mNext++].act(*q.window);
          else
            q.window->ClickControl(platform::ItemId(2));
          return answer;
        }) {}
  // Each dialog that had a window, in the order of appearance, the cancelled ones included.
  std::vector<std::string> layouts;
  // The number of steps used so far. Checking it tells a dialog that was answered from one that
  // never came up.
  std::size_t Done() const { return mNext; }

private:
  std::vector<TStep> mSteps;
  std::vector<fs::path> mFiles;
  std::size_t mNext = 0, mNextFile = 0;
  TQuestionRecorder mRecorder;
};

// Packs four characters into a command code, the first in the highest byte: "BopA" gives
// 0x426F7041. The text must have at least four characters, and plain ASCII ones, since a negative
// char would spread its sign over the bytes above it.
platform::FourCharCode Command(const char* id) {
  return static_cast<platform::FourCharCode>(id[0]) << 24 | static_cast<platform::FourCharCode>(id[1]) << 16 |
         static_cast<platform::FourCharCode>(id[2]) << 8 | static_cast<platform::FourCharCode>(id[3]);
}

// The places are compared as exact floats and without regard to order, so sorting the atoms by
// depth changes nothing here. Two atoms at one place count once.
std::set<std::array<float, 3>> Places(const TBuilderState& state) {
  std::set<std::array<float, 3>> places;
  for (const ScreenAtomRec& a : state.screenAtoms) places.insert({a.rx, a.ry, a.rz});
  return places;
}

// One program run in which each step needs the state left by the one before: the two crystals, the
// section of A, the relation, the interface made from it, and then the displacement of that
// interface's atoms.
TEST(SectionRoad, TwoFilesInterfaceCrossSectionThenRandomise) {
  TScratchHome home("builder-section-road");
  TPrismolithApp app;
  TBuilderState& state = app.State();
  state.view.threeDBalls = false;  // flat balls show each element in its own colour
  std::vector<std::string> messages;
  state.hooks.putMessage = [&](std::string_view text) { messages.emplace_back(text); };
  {
    // The panels take the files in turn, so the first command puts silicon into A and the second
    // puts rock salt into B. The order decides which element is expected on which side of the
    // interface later.
    TRoad road({}, {kFiles / "Si.at", kFiles / "NaCl.at"});
    ASSERT_TRUE(test::ChooseFromMenu(Command("BopA")));
    ASSERT_TRUE(test::ChooseFromMenu(Command("BopB")));
  }
  ASSERT_TRUE(state.Slot(TCrystalId::A).xtal.defined && state.Slot(TCrystalId::B).xtal.defined);
  TViewWindow& view = app.Canvas()->View();

  // Draw ▸ Draw Crystal A as a cross-section 30 × 20 Å down [1 1 0].
  {
    TRoad road({{"143", [](platform::TPlatformWindow& w) {
                   w.ClickControl(platform::ItemId(4));
                   w.SetControlText(platform::ItemId(5), "1");
                   w.SetControlText(platform::ItemId(6), "1");
                   w.SetControlText(platform::ItemId(7), "0");
                   w.SetControlText(platform::ItemId(9), "30");
                   w.SetControlText(platform::ItemId(10), "20");
                   w.ClickControl(platform::ItemId(1));
                 }}},
               {});
    ASSERT_TRUE(test::ChooseFromMenu(Command("BdwA")));
    // Without this check a dialog of another layout would be cancelled quietly and the test would
    // go on with no section drawn.
    EXPECT_EQ(road.Done(), 1u);
  }
  EXPECT_EQ(state.view.currentView, TViewKind::kCrystal);
  EXPECT_EQ(state.view.xtalView, TXtalViewKind::kSection);
  ASSERT_FALSE(state.screenAtoms.empty());
  for (const ScreenAtomRec& a : state.screenAtoms) {
    EXPECT_EQ(a.atomicNumber, 14);
    // The section's x runs from its left edge, 0 to 30, while y is measured from the middle: a
    // height of 20 Å gives -10 to 10.
    EXPECT_TRUE(a.rx >= 0 && a.rx <= 30 && a.ry >= -10 && a.ry <= 10) << a.rx << " " << a.ry;
  }
  EXPECT_FALSE(state.layers.layers.empty());
  // Counts pixels of exactly the element's colour, which works because the balls are flat; shading
  // would spread the colour over many values.
  EXPECT_GT(CountPixels(view.Window().Port(), view.DrawingArea(), ViewElementColor(state, 14)), 0);
  // (1 1 1) ∥ (1 1 1), [1 −1 0] ∥ [1 −1 0], the interface (0 0 1) seen along [1 0 0].
  TOrientationEntry e;
  // The twelve fields are the plane of A, the plane of B, the direction of A and the direction of
  // B, three indices each. Each direction must lie in its plane: 1·1 + 1·(-1) + 1·0 = 0.
  e.planesAndDirections = {"1", "1", "1", "1", "1", "1", "1", "-1", "0", "1", "-1", "0"};
  e.normal = {"0", "0", "1"};
  e.zone = {"1", "0", "0"};
  // Item 0 means that no field was refused. The call also stores the relation in the state, where
  // the interface command below finds it, so it has to come first.
  ASSERT_EQ(VerifyOrientationRelation(state, e).item, 0);

  {
    TRoad road({{"130", [](platform::TPlatformWindow& w) {
                   w.SetControlText(platform::ItemId(4), "30");
                   w.SetControlText(platform::ItemId(5), "24");
                   w.ClickControl(platform::ItemId(1));
                 }}},
               {});
    ASSERT_TRUE(test::ChooseFromMenu(Command("Bxsc")));
    EXPECT_EQ(road.Done(), 1u);
  }
  // The interface view needs both the relation and the crystals; if it was not reached, the first
  // message the program put is printed as the reason.
  ASSERT_EQ(state.view.currentView, TViewKind::kInterface) << (messages.empty() ? "" : messages.front());
  EXPECT_EQ(state.view.xtalView, TXtalViewKind::kSection);
  std::size_t si = 0, nacl = 0;
  for (const ScreenAtomRec& a : state.screenAtoms) {
    // The interface lies at y = 0 with A above and B below. Atoms exactly on it are allowed on
    // both sides, hence the bounds that include 0.
    if (a.atomicNumber == 14) {
      ++si;
      EXPECT_GE(a.ry, 0.0f);
    }
    if (a.atomicNumber == 11 || a.atomicNumber == 17) {
      ++nacl;
      EXPECT_LE(a.ry, 0.0f);
    }
  }
  // The loop above passes for a list without atoms, so both sides are also required to have some.
  EXPECT_GT(si, 0u);
  EXPECT_GT(nacl, 0u);
  EXPECT_GT(CountPixels(view.Window().Port(), view.DrawingArea(), ViewElementColor(state, 14)), 0);
  EXPECT_GT(CountPixels(view.Window().Port(), view.DrawingArea(), ViewElementColor(state, 17)), 0);

  // Misc ▸ Randomize: every atom moves 0.3 Å, none tested against another.
  const auto before = Places(state);
  const auto pixelsBefore = WindowPixels(view);
  {
    TRoad road({{"155", [](platform::TPlatformWindow& w) {
                   w.SetControlText(platform::ItemId(63), "0.3");
                   w.SetControlText(platform::ItemId(64), "0");
                   w.ClickControl(platform::ItemId(1));
                 }}},
               {});
    ASSERT_TRUE(test::ChooseFromMenu(Command("Brnd")));
    EXPECT_EQ(road.Done(), 1u);
  }
  const auto after = Places(state);
  // Equal counts of distinct places show that no atom was lost and that no two ended on the same
  // spot; the loop after it shows that not one old place is still taken.
  ASSERT_EQ(after.size(), before.size());
  for (const auto& p : after) EXPECT_EQ(before.count(p), 0u);
  // The displacement changes depths too, so the list has to be sorted again: the balls are painted
  // in list order, and a nearer atom must come after those it covers.
  for (std::size_t i = 1; i < state.screenAtoms.size(); ++i)
    EXPECT_LE(state.screenAtoms[i - 1].depth, state.screenAtoms[i].depth);
  EXPECT_NE(WindowPixels(view), pixelsBefore);

  // A stop of the command (what Ctrl+period asks of the run) stops the displacement before its
  // first try: the atoms stay where they were, sorted, and the picture is painted from them.
  const auto kept = Places(state);
  {
    // The stop is asked for before the command starts, so it is already waiting when the
    // displacement begins. The scope ends with the block.
    TStopScope command;
    command.RequestStop();
    // OK takes the values kept from the last opening, radius 0.3 and separation 0. Without the
    // stop the atoms would move again, so unchanged places do show that it worked.
    TRoad road({{"155", [](platform::TPlatformWindow& w) { w.ClickControl(platform::ItemId(1)); }}}, {});
    EXPECT_TRUE(RandomizeInWindow(state, view, nullptr));
  }
  EXPECT_EQ(Places(state), kept);
  // The window and the offscreen picture must agree, so the stopped command has still brought its
  // painting to the screen.
  EXPECT_EQ(WindowPixels(view), WorldPixels(view));
}

// ---- Interface views that follow what the user changed ------------------------------------------

// Silicon as A and rutile as B, (1 1 1) ∥ (1 0 1) with [1 −1 0] ∥ [0 1 0], the interface (1 1 1)
// of A seen down [1 −1 0] of A.
class InterfaceViews : public TCanvasFixture {
protected:
  InterfaceViews() { state().view.threeDBalls = false; }

  // A failed ASSERT inside a helper ends the helper and not the test that called it, so the tests
  // also check the state they need afterwards.
  void Open(const char* command, const fs::path& file) {
    TRoad road({}, {file});
    ASSERT_TRUE(test::ChooseFromMenu(Command(command)));
  }
  // The fields run as plane of A, plane of B, direction of A, direction of B. The zone [1 -1 0]
  // lies in the interface (1 1 1), as 1 - 1 + 0 = 0, and [0 1 0] lies in (1 0 1).
  static TOrientationEntry SiRutile() {
    TOrientationEntry e;
    e.planesAndDirections = {"1", "1", "1", "1", "0", "1", "1", "-1", "0", "0", "1", "0"};
    e.normal = {"1", "1", "1"};
    e.zone = {"1", "-1", "0"};
    return e;
  }
  void OpenSiAndRutile() {
    // Both crystals must be open before the relation is verified, since it joins the two cells.
    Open("BopA", kFiles / "Si.at");
    Open("BopB", kFiles / "rutile.at");
    ASSERT_EQ(VerifyOrientationRelation(state(), SiRutile()).item, 0);
  }
  // Draw ▸ Interface Cross-Section or Overlapping Lattices, the field of view 30 × 24 Å.
  void Draw(const char* command) {
    TRoad road({{"130",
                 [](platform::TPlatformWindow& w) {
                   w.SetControlText(platform::ItemId(4), "30");
                   w.SetControlText(platform::ItemId(5), "24");
                   w.ClickControl(platform::ItemId(1));
                 }}},
               {});
    ASSERT_TRUE(test::ChooseFromMenu(Command(command)));
  }
  // Rutile with its c edge made 4.0 Å.
  fs::path LongRutile() {
    std::ifstream in(kFiles / "rutile.at");
    // The changed copy goes into the scratch home, so the shared test data stays as it is.
    const fs::path out = home.Folder() / "rutile4.at";
    std::ofstream file(out);
    std::string line;
    // Lines count from 0, so n == 2 is the third line, the one with the three edges and three
    // angles; the others are copied as they are. The stream closes on return, so the file is
    // complete when the caller opens it.
    for (int n = 0; std::getline(in, line); ++n)
      file << (n == 2 ? "4.593700 4.593700 4.000000 90 90 90" : line) << "\n";
    return out;
  }
  // One row for each atom, the atomic number first and then x, y, z. Sorting makes two drawings
  // comparable row by row, whatever order the atoms were found in.
  static std::vector<std::array<float, 4>> Atoms(const TBuilderState& s) {
    std::vector<std::array<float, 4>> atoms;
    for (const ScreenAtomRec& a : s.screenAtoms)
      atoms.push_back({static_cast<float>(a.atomicNumber), a.rx, a.ry, a.rz});
    std::sort(atoms.begin(), atoms.end());
    return atoms;
  }
};

TEST_F(InterfaceViews, AnotherCellForBGivesTheInterfaceOfTheReconfirmedRelation) {
  OpenSiAndRutile();
  Draw("Bxsc");
  ASSERT_EQ(state().view.currentView, TViewKind::kInterface) << (messages.empty() ? "" : messages.front());
  // The same rutile with c = 4.0 Å opened into B: (1 1 1) of A is still parallel to (1 0 1) of B.
  Open("BopB", LongRutile());
  // Confirms that the edited line was read as the cell; with the old c the rest of the test would
  // prove nothing.
  ASSERT_FLOAT_EQ(state().Slot(TCrystalId::B).xtal.c, 4.0f);
  // A copy, because confirming the relation further down writes state().orientation again.
  const TOrientation opened = state().orientation;
  // The normal is given in the plane indices of B: (1 1 1) of A is (1 0 1) there, so y vanishes
  // and x equals z whatever the edges are. Its length is not fixed, so the tolerance on x and z
  // scales with x. The zone is [0 1 0] of B, which leaves only y.
  EXPECT_NEAR(opened.interfaceNormal.y, 0.0f, 1e-5);
  EXPECT_NEAR(opened.interfaceNormal.x, opened.interfaceNormal.z, 1e-4 * std::fabs(opened.interfaceNormal.x));
  EXPECT_NEAR(opened.zoneAxis.x, 0.0f, 1e-5);
  EXPECT_NEAR(opened.zoneAxis.z, 0.0f, 1e-5);
  Draw("Bxsc");
  const auto afterOpen = Atoms(state());
  ASSERT_FALSE(afterOpen.empty());

  // Confirming the dialog again as it shows the relation gives the same interface.
  ASSERT_EQ(VerifyOrientationRelation(state(), OrientationEntryFromState(state())).item, 0);
  const TOrientation confirmed = state().orientation;
  ExpectMatrixNear(opened.OR, confirmed.OR, 1e-6);
  for (const auto& [got, want] :
       {std::pair{opened.interfaceNormal, confirmed.interfaceNormal}, std::pair{opened.zoneAxis, confirmed.zoneAxis},
        std::pair{opened.zoneA, confirmed.zoneA}}) {
    EXPECT_NEAR(got.x, want.x, 1e-5);
    EXPECT_NEAR(got.y, want.y, 1e-5);
    EXPECT_NEAR(got.z, want.z, 1e-5);
  }
  Draw("Bxsc");
  const auto afterConfirm = Atoms(state());
  // The sizes must agree before the loop, which indexes both lists by the length of the first.
  ASSERT_EQ(afterConfirm.size(), afterOpen.size());
  for (std::size_t i = 0; i < afterOpen.size(); ++i)
    for (int k = 0; k < 4; ++k) ASSERT_NEAR(afterOpen[i][k], afterConfirm[i][k], 1e-3) << i;
}

TEST_F(InterfaceViews, OkInTheOrientationDialogDrawsTheInterfaceAgain) {
  OpenSiAndRutile();
  Draw("Bxsc");
  const auto before = Atoms(state());
  const auto pixels = WindowPixels(view());
  // Crystal A turned 90° about the zone: its atoms move in the view without Draw ▸ Redraw.
  {
    TRoad road({{"128",
                 [](platform::TPlatformWindow& w) {
                   // Item 69 is the rotation of crystal A in degrees; it arrives in
                   // interfaceSettings.rotationA, checked below.
                   w.SetControlText(platform::ItemId(69), "90");
                   w.ClickControl(platform::ItemId(1));
                 }}},
               {});
    ASSERT_TRUE(test::ChooseFromMenu(Command("Bori")));
    EXPECT_EQ(road.Done(), 1u);
  }
  EXPECT_FLOAT_EQ(state().interfaceSettings.rotationA, 90.0f);
  // No draw command is chosen after the dialog, so new atoms and new pixels can only come from its
  // OK.
  EXPECT_NE(Atoms(state()), before);
  EXPECT_NE(WindowPixels(view()), pixels);
  EXPECT_EQ(WindowPixels(view()), WorldPixels(view()));
}

TEST_F(InterfaceViews, EveryLatticeModeDrawsBothInterfaceViewsWithTheirTitles) {
  OpenSiAndRutile();
  struct TCase {
    const char* lattice;
    const char* draw;
    const char* title;
  };
  for (const TCase c : {TCase{"Blt1", "Bxsc", "Interface Cross-Section:  Si/rutile"},
                        TCase{"Blt2", "Bxsc", "Interface Cross-Section:  Si/rutile"},
                        TCase{"Blt3", "Bxsc", "Interface Cross-Section:  Si/rutile"},
                        TCase{"Blt1", "Bovl", "Overlapping Lattices:  Si/rutile"},
                        TCase{"Blt2", "Bovl", "Overlapping Lattices:  Si/rutile"},
                        TCase{"Blt3", "Bovl", "Overlapping Lattices:  Si/rutile"}}) {
    SCOPED_TRACE(std::string(c.lattice) + " " + c.draw);
    // View and title are put back to something wrong before each case; otherwise what the previous
    // case left would satisfy the checks below.
    state().view.currentView = TViewKind::kNothing;
    window().SetTitle("Si");
    {
      TRoad road({}, {});
      ASSERT_TRUE(test::ChooseFromMenu(Command(c.lattice)));
    }
    // The area is wiped to white so that ink found later belongs to this case. The back colour is
    // set first because erasing paints with it.
    port().BackColor(platform::kWhite);
    port().EraseRect(view().DrawingArea());
    Draw(c.draw);
    EXPECT_EQ(state().view.currentView, TViewKind::kInterface);
    EXPECT_EQ(window().Title(), c.title);
    EXPECT_TRUE(HasInk(port(), view().DrawingArea()));
    // The 000 spot of the reciprocal lattices sits at the canvas centre.
    if (state().view.drawRecLattice) {
      const platform::Rect area = view().DrawingArea();
      // Canvas heights count upward and pixel rows downward, so the middle height H / 2 lies in
      // row H - 1 - H / 2: for 180 rows that is 89.
      EXPECT_NE(port().GetPixel({area.Width() / 2, area.Height() - 1 - area.Height() / 2}), platform::kWhite);
    }
  }
}

TEST_F(InterfaceViews, OpeningOrCopyingACrystalUnturnsThePatterns) {
  // The order matters: opening A first means there is a crystal to copy when the second command
  // runs.
  for (const char* command : {"BopA", "BcpB", "BopB"}) {
    // Four non-zero angles are set anew for each command, so each must clear all four itself and
    // cannot pass on the zeros of the one before.
    state().matrixPrecipitate.rotationAngle = {10, 20, 30, 40};
    // The second letter tells the commands apart: the two that open need a file for their panel,
    // and the copy is chosen without one.
    if (command[1] == 'o')
      Open(command, kFiles / "Si.at");
    else
      ASSERT_TRUE(test::ChooseFromMenu(Command(command)));
    EXPECT_EQ(state().matrixPrecipitate.rotationAngle, (std::array<float, 4>{0, 0, 0, 0})) << command;
  }
}

}  // namespace
}  // namespace qrvs::builder::test
