// The randomisation settings dialog answered through the modal responder (the region choice, an
// emptied attempt field, the values kept for the next opening, a palette of twelve types, a
// refused negative value), and the user's road through the program: two structure files opened
// into crystals A and B, a cross-section of A from the Draw menu, the orientation relation taken,
// the interface cross-section from the Draw menu, then the randomise command from the Misc menu,
// and a stop of the command.

#include <gtest/gtest.h>

#include <algorithm>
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
#include "tests/builder/ui/ViewWindowTestSupport.h"

namespace qrvs::builder::test {
namespace {

namespace fs = std::filesystem;

std::string Text(platform::TPlatformWindow& w, int item) { return w.GetControlText(platform::ItemId(item)); }
int Value(platform::TPlatformWindow& w, int item) { return w.GetControlValue(platform::ItemId(item)); }

AtomRec TypeOf(int z) {
  AtomRec a;
  a.atomicNumber = z;
  a.symbol = ElementSymbol(z);
  return a;
}

class RandomizeDialog : public ::testing::Test {
protected:
  RandomizeDialog() : home("builder-randomize") {
    state.hooks.putMessage = [this](std::string_view text) { messages.emplace_back(text); };
    state.Slot(TCrystalId::A).xtal.typeList = {TypeOf(14), TypeOf(8)};
  }
  TScratchHome home;
  TBuilderState state;
  std::vector<std::string> messages;
  std::vector<std::string> asked;
};

TEST_F(RandomizeDialog, ValuesRegionChoiceAndTheNextOpening) {
  {
    TQuestionRecorder answers(Answer({[](platform::TPlatformWindow& w) {
                                        // No region: its choice cannot be made.
                                        EXPECT_FALSE(w.IsControlEnabled(platform::ItemId(86)));
                                        EXPECT_FALSE(w.IsControlEnabled(platform::ItemId(87)));
                                        EXPECT_EQ(Text(w, 63), "1.00");
                                        EXPECT_EQ(Text(w, 64), "2.20");
                                        EXPECT_EQ(Text(w, 74), "10");
                                        EXPECT_EQ(Value(w, 65), 1);
                                        EXPECT_EQ(Text(w, 13), "Si");
                                        EXPECT_EQ(Text(w, 14), "O");
                                        EXPECT_EQ(Text(w, 15), "");
                                        w.SetControlText(platform::ItemId(63), "0.75");
                                        w.SetControlText(platform::ItemId(64), "1.5");
                                        w.SetControlText(platform::ItemId(74), "");
                                        Click(w, 66);
                                        EXPECT_EQ(Value(w, 65), 0);
                                        Click(w, 1);
                                      }},
                                     std::nullopt, asked));
    ASSERT_TRUE(SetRandomize(state, false));
  }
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
                                        w.SetControlText(platform::ItemId(63), "9");
                                        Click(w, 2);
                                      }},
                                     std::nullopt, asked));
    EXPECT_FALSE(SetRandomize(state, true));
  }
  EXPECT_FLOAT_EQ(state.randomizeData.radius, 0.75f);
}

TEST_F(RandomizeDialog, NegativeValuesAreRefusedNamingTheField) {
  TQuestionRecorder answers(Answer({[](platform::TPlatformWindow& w) {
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
  EXPECT_EQ(messages, (std::vector<std::string>{"The minimum separation must be 0 Å or more",
                                                "The number of attempts must be 0 or more"}));
  EXPECT_EQ(state.randomizeData.attemptLimit, 4);
  EXPECT_FLOAT_EQ(state.randomizeData.minSeparation, 2.0f);
}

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
  struct TStep {
    std::string layout;
    std::function<void(platform::TPlatformWindow&)> act;
  };
  TRoad(std::vector<TStep> steps, std::vector<fs::path> files)
      : mSteps(std::move(steps)), mFiles(std::move(files)), mRecorder([this](const platform::TModalQuestion& q) {
          platform::TModalAnswer answer;
          if (q.kind == platform::QuestionKind::OpenPanel) {
            if (mNextFile < mFiles.size()) answer.file = mFiles[mNextFile++];
            return answer;
          }
          if (q.window == nullptr) return answer;
          layouts.push_back(q.layout);
          if (mNext < mSteps.size() && mSteps[mNext].layout == q.layout)
            mSteps[mNext++].act(*q.window);
          else
            q.window->ClickControl(platform::ItemId(2));
          return answer;
        }) {}
  std::vector<std::string> layouts;
  std::size_t Done() const { return mNext; }

private:
  std::vector<TStep> mSteps;
  std::vector<fs::path> mFiles;
  std::size_t mNext = 0, mNextFile = 0;
  TQuestionRecorder mRecorder;
};

platform::FourCharCode Command(const char* id) {
  return static_cast<platform::FourCharCode>(id[0]) << 24 | static_cast<platform::FourCharCode>(id[1]) << 16 |
         static_cast<platform::FourCharCode>(id[2]) << 8 | static_cast<platform::FourCharCode>(id[3]);
}

std::set<std::array<float, 3>> Places(const TBuilderState& state) {
  std::set<std::array<float, 3>> places;
  for (const ScreenAtomRec& a : state.screenAtoms) places.insert({a.rx, a.ry, a.rz});
  return places;
}

TEST(SectionRoad, TwoFilesInterfaceCrossSectionThenRandomise) {
  TScratchHome home("builder-section-road");
  TPrismolithApp app;
  TBuilderState& state = app.State();
  state.view.threeDBalls = false;  // flat balls show each element in its own colour
  std::vector<std::string> messages;
  state.hooks.putMessage = [&](std::string_view text) { messages.emplace_back(text); };
  {
    TRoad road({}, {kFiles / "Si.at", kFiles / "NaCl.at"});
    ASSERT_TRUE(platform::ChooseMenuCommand(Command("BopA")));
    ASSERT_TRUE(platform::ChooseMenuCommand(Command("BopB")));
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
    ASSERT_TRUE(platform::ChooseMenuCommand(Command("BdwA")));
    EXPECT_EQ(road.Done(), 1u);
  }
  EXPECT_EQ(state.view.currentView, 2);
  EXPECT_EQ(state.view.xtalView, 2);
  ASSERT_FALSE(state.screenAtoms.empty());
  for (const ScreenAtomRec& a : state.screenAtoms) {
    EXPECT_EQ(a.atomicNumber, 14);
    EXPECT_TRUE(a.rx >= 0 && a.rx <= 30 && a.ry >= -10 && a.ry <= 10) << a.rx << " " << a.ry;
  }
  EXPECT_FALSE(state.layers.layers.empty());
  EXPECT_GT(CountPixels(view.Window().Port(), view.DrawingArea(), ViewElementColor(state, 14)), 0);
  // (1 1 1) ∥ (1 1 1), [1 −1 0] ∥ [1 −1 0], the interface (0 0 1) seen along [1 0 0].
  TOrientationEntry e;
  e.planesAndDirections = {"1", "1", "1", "1", "1", "1", "1", "-1", "0", "1", "-1", "0"};
  e.normal = {"0", "0", "1"};
  e.zone = {"1", "0", "0"};
  ASSERT_EQ(VerifyOrientationRelation(state, e).item, 0);

  {
    TRoad road({{"130", [](platform::TPlatformWindow& w) {
                   w.SetControlText(platform::ItemId(4), "30");
                   w.SetControlText(platform::ItemId(5), "24");
                   w.ClickControl(platform::ItemId(1));
                 }}},
               {});
    ASSERT_TRUE(platform::ChooseMenuCommand(Command("Bxsc")));
    EXPECT_EQ(road.Done(), 1u);
  }
  ASSERT_EQ(state.view.currentView, 1) << (messages.empty() ? "" : messages.front());
  EXPECT_EQ(state.view.xtalView, 2);
  std::size_t si = 0, nacl = 0;
  for (const ScreenAtomRec& a : state.screenAtoms) {
    if (a.atomicNumber == 14) {
      ++si;
      EXPECT_GE(a.ry, 0.0f);
    }
    if (a.atomicNumber == 11 || a.atomicNumber == 17) {
      ++nacl;
      EXPECT_LE(a.ry, 0.0f);
    }
  }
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
    ASSERT_TRUE(platform::ChooseMenuCommand(Command("Brnd")));
    EXPECT_EQ(road.Done(), 1u);
  }
  const auto after = Places(state);
  ASSERT_EQ(after.size(), before.size());
  for (const auto& p : after) EXPECT_EQ(before.count(p), 0u);
  for (std::size_t i = 1; i < state.screenAtoms.size(); ++i)
    EXPECT_LE(state.screenAtoms[i - 1].depth, state.screenAtoms[i].depth);
  EXPECT_NE(WindowPixels(view), pixelsBefore);

  // A stop of the command (what Ctrl+period asks of the run) stops the displacement before its
  // first try: the atoms stay where they were, sorted, and the picture is painted from them.
  const auto kept = Places(state);
  {
    TStopScope command;
    command.RequestStop();
    TRoad road({{"155", [](platform::TPlatformWindow& w) { w.ClickControl(platform::ItemId(1)); }}}, {});
    EXPECT_TRUE(RandomizeInWindow(state, view, nullptr));
  }
  EXPECT_EQ(Places(state), kept);
  EXPECT_EQ(WindowPixels(view), WorldPixels(view));
}

}  // namespace
}  // namespace qrvs::builder::test
