// The bond-drawing list, the bond-strength settings and the interface options, answered through
// the platform's modal responder: clicks posted into the list, texts typed into the fields,
// pop-up menus answered with an item or dismissed.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "builder/TBuilderState.h"
#include "builder/ui/BondDialogs.h"
#include "builder/ui/InterfaceOptionsDialog.h"
#include "builder/ui/TBondListBox.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/SyntheticEvents.h"
#include "tests/app/ui/AppTestSupport.h"

namespace qrvs::builder::test {
namespace {

using Step = std::function<void(platform::TPlatformWindow&)>;

// Answers each dialog question with the next step and each pop-up menu with the next choice
// (0: dismissed); records the layouts asked.
class TConversation {
public:
  TConversation(std::vector<Step> steps, std::deque<int> popUps = {})
      : mSteps(std::move(steps)), mPopUps(std::move(popUps)), mRecorder([this](const platform::TModalQuestion& q) {
          platform::TModalAnswer answer;
          if (q.kind == platform::QuestionKind::PopUpMenu) {
            answer.button = mPopUps.empty() ? 0 : mPopUps.front();
            if (!mPopUps.empty()) mPopUps.pop_front();
            return answer;
          }
          if (q.window == nullptr) return answer;
          asked.push_back(q.layout);
          if (mNext < mSteps.size())
            mSteps[mNext++](*q.window);
          else
            q.window->ClickControl(platform::ItemId(2));
          return answer;
        }) {}
  std::vector<std::string> asked;
  std::size_t Done() const { return mNext; }

private:
  std::vector<Step> mSteps;
  std::deque<int> mPopUps;
  std::size_t mNext = 0;
  TQuestionRecorder mRecorder;
};

std::string Item(platform::TPlatformWindow& w, int item) { return w.GetControlText(platform::ItemId(item)); }
int Value(platform::TPlatformWindow& w, int item) { return w.GetControlValue(platform::ItemId(item)); }
void Click(platform::TPlatformWindow& w, int item) { w.ClickControl(platform::ItemId(item)); }

// Types into the field as a person does: focused, its text selected, the keys posted (an empty
// text deletes it).
void Type(platform::TPlatformWindow& w, int item, const std::string& text) {
  w.FocusControl(platform::ItemId(item));
  w.SelectControlText(platform::ItemId(item));
  if (text.empty()) platform::PostKey(w, 8);
  for (char c : text) platform::PostKey(w, static_cast<unsigned char>(c));
  platform::DeliverPostedEvents();
}

// Leaves the field holding `text` through one edit: the text with a digit more is put in, and
// that digit deleted with the caret at the end (typing key by key would pass through every
// prefix of the text).
void EditTo(platform::TPlatformWindow& w, int item, const std::string& text) {
  w.SetControlText(platform::ItemId(item), text + "0");
  w.FocusControl(platform::ItemId(item));
  w.SelectControlText(platform::ItemId(item));
  platform::PostKey(w, 29);
  platform::PostKey(w, 8);
  platform::DeliverPostedEvents();
  EXPECT_EQ(w.GetControlText(platform::ItemId(item)), text);
}

// ---- The bond-drawing list ----------------------------------------------------------------------

TBondData Rule(int z1, int z2, float length) {
  TBondData b;
  b.atomicNumber1 = static_cast<std::int16_t>(z1), b.atomicNumber2 = static_cast<std::int16_t>(z2);
  b.minLength = b.maxLength = length;
  b.draw = 1;
  return b;
}

// A click on row `row` of the list at `h` pixels from the window's left edge.
Step ClickRow(int row, int h) {
  return [row, h](platform::TPlatformWindow& w) {
    const platform::Rect list = w.ControlBounds(platform::ItemId(4));
    const platform::Point where{h, list.top + row * TList::kCellHeight + TList::kCellHeight / 2};
    platform::PostMouseDown(w, where);
    platform::PostMouseUp(w, where);
  };
}

std::vector<std::int32_t> DrawFlags(const TBondList& list) {
  std::vector<std::int32_t> flags;
  for (const TBondData& b : list.Bonds()) flags.push_back(b.draw);
  return flags;
}

struct TBondListFixture {
  TBondListFixture() : home("builder-bond-dialogs") {
    for (TBondList* list : {&state.Slot(TCrystalId::A).xtal.bondList, &state.globalBondList}) {
      list->AddBond(Rule(8, 14, 1.61f));
      list->AddBond(Rule(14, 14, 2.35f));
      list->AddBond(Rule(8, 8, 2.63f));
    }
    state.hooks.putMessage = [this](std::string_view text) { messages.emplace_back(text); };
  }
  TScratchHome home;
  TBuilderState state;
  std::vector<std::string> messages;
};

// In the single-crystal view the crystal's own rules switch, in the interface view the shared
// ones; each click in the draw column repaints at once, a click left of it only selects, and
// Cancel keeps what the clicks did.
TEST(BuilderBondList, TheDrawColumnSwitchesTheViewsRulesAndCancelKeepsThem) {
  for (const TViewKind view : {TViewKind::kCrystal, TViewKind::kInterface}) {
    SCOPED_TRACE(view == TViewKind::kCrystal ? "one crystal" : "interface");
    TBondListFixture f;
    f.state.view.currentView = view;
    TBondList& own = f.state.Slot(TCrystalId::A).xtal.bondList;
    TBondList& shown = view == TViewKind::kCrystal ? own : f.state.globalBondList;
    const TBondList& other = view == TViewKind::kCrystal ? f.state.globalBondList : own;
    int repaints = 0;
    TConversation talk({ClickRow(1, 184), ClickRow(2, 100),
                        [&](platform::TPlatformWindow& w) {
                          EXPECT_EQ(DrawFlags(shown), (std::vector<std::int32_t>{1, 0, 1}));
                          EXPECT_EQ(repaints, 1);
                          ClickRow(0, 170)(w);
                        },
                        ClickRow(1, 203),
                        [](platform::TPlatformWindow& w) { Click(w, 2); }});
    GetDrawBondData(f.state, [&] { ++repaints; });
    EXPECT_EQ(DrawFlags(shown), (std::vector<std::int32_t>{0, 1, 1}));
    EXPECT_EQ(DrawFlags(other), (std::vector<std::int32_t>{1, 1, 1}));
    EXPECT_EQ(repaints, 3);
    EXPECT_EQ(talk.asked.front(), "175");
  }
}

// ---- The bond-strength settings ----------------------------------------------------------------

struct TStrengthFixture : TBondListFixture {
  TStrengthFixture() { state.zNum = {22, 8}; }
};

// A maximum distance from 0 up to but not including 1000 switches its row on as it is typed.
TEST(BuilderBondStrengthSettings, TypingAMaximumDistanceSwitchesTheRowOn) {
  struct Case {
    const char* typed;
    int checked;
  };
  for (const Case& c : {Case{"3.2", 1}, Case{"0", 1}, Case{"999.9", 1}, Case{"1000", 0}, Case{"-1", 0}}) {
    SCOPED_TRACE(c.typed);
    TStrengthFixture f;
    TConversation talk({[&](platform::TPlatformWindow& w) {
      EXPECT_EQ(Value(w, 12), 0);
      EditTo(w, 16, c.typed);
      EXPECT_EQ(Value(w, 12), c.checked);
      // Row 2 listens to its own field only.
      EXPECT_EQ(Value(w, 19), 0);
      Click(w, 2);
    }});
    GetBondStrengthCalculationSettings(f.state, {});
    EXPECT_EQ(talk.Done(), 1u);
  }
}

// A Ti–O row on OK: the types from the pop-ups (a dismissed pop-up keeps its type), a cleared
// maximum distance stored as 0, an emptied R0 keeping the stored one, and the report run once.
TEST(BuilderBondStrengthSettings, OkStoresTheRowsCancelRestoresThem) {
  TStrengthFixture f;
  f.state.bondStrengthData[0].r0 = 1.9f;
  int reports = 0;
  {
    // Pop-ups: the neighbour of row 1 dismissed, then O chosen (item 2 of Ti, O).
    TConversation talk({[](platform::TPlatformWindow& w) {
                          EXPECT_EQ(w.GetControlTitle(platform::ItemId(13)), "Ti");
                          EXPECT_EQ(w.GetControlTitle(platform::ItemId(14)), "Ti");
                          EXPECT_EQ(w.GetControlTitle(platform::ItemId(20)), "");
                          Click(w, 14);
                          EXPECT_EQ(w.GetControlTitle(platform::ItemId(14)), "Ti");
                          Click(w, 14);
                          EXPECT_EQ(w.GetControlTitle(platform::ItemId(14)), "O");
                          Type(w, 16, "2.2");
                          Type(w, 16, "");
                          Type(w, 15, "1.5");
                          Type(w, 82, "");
                          Type(w, 87, "0.37");
                          Type(w, 17, "4.07");
                          Type(w, 18, "0.02");
                          Click(w, 52);
                          Click(w, 1);
                        }},
                       {0, 2});
    GetBondStrengthCalculationSettings(f.state, [&] { ++reports; });
    EXPECT_EQ(talk.Done(), 1u);
  }
  EXPECT_EQ(reports, 1);
  const BondStrengthRec& r = f.state.bondStrengthData[0];
  EXPECT_TRUE(r.configured);
  EXPECT_TRUE(r.enabled);
  EXPECT_EQ(r.centralElement, 21);
  EXPECT_EQ(r.neighbourElement, 7);
  EXPECT_EQ(r.maxLength, 0.0f);
  EXPECT_EQ(r.minLength, 1.5f);
  EXPECT_EQ(r.r0, 1.9f);
  EXPECT_EQ(r.bParameter, 0.37f);
  EXPECT_EQ(r.expectedSum, 4.07f);
  EXPECT_EQ(r.tolerance, 0.02f);
  EXPECT_TRUE(r.showValences);
  EXPECT_FALSE(r.drawLines);
  EXPECT_FALSE(f.state.bondStrengthData[1].configured);

  // Cancel after edits and a pop-up choice restores every row and runs no report.
  const TBondStrengthRules before = f.state.bondStrengthData;
  {
    TConversation talk({[](platform::TPlatformWindow& w) {
                          Click(w, 13);
                          Type(w, 15, "0.5");
                          Click(w, 12);
                          Click(w, 2);
                        }},
                       {2});
    GetBondStrengthCalculationSettings(f.state, [&] { ++reports; });
  }
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(f.state.bondStrengthData[0].centralElement, before[0].centralElement);
  EXPECT_EQ(f.state.bondStrengthData[0].minLength, before[0].minLength);
  EXPECT_EQ(f.state.bondStrengthData[0].enabled, before[0].enabled);
}

// A row switched on once stays defined: switched off, its values and types are shown again.
TEST(BuilderBondStrengthSettings, ADefinedRowStaysDefined) {
  TStrengthFixture f;
  BondStrengthRec& r = f.state.bondStrengthData[1];
  r.configured = r.enabled = true;
  r.centralElement = 7, r.neighbourElement = 21;
  r.minLength = 1.25f, r.maxLength = 2.5f, r.expectedSum = 2.0f, r.tolerance = 0.25f;
  r.r0 = 1.815f, r.bParameter = 0.37f;
  TConversation talk({[](platform::TPlatformWindow& w) {
                        EXPECT_EQ(Value(w, 19), 1);
                        Click(w, 19);
                        Click(w, 1);
                      },
                      [](platform::TPlatformWindow& w) {
                        EXPECT_EQ(Value(w, 19), 0);
                        EXPECT_EQ(w.GetControlTitle(platform::ItemId(20)), "O");
                        EXPECT_EQ(w.GetControlTitle(platform::ItemId(21)), "Ti");
                        EXPECT_EQ(Item(w, 22), "1.25");
                        EXPECT_EQ(Item(w, 23), "2.50");
                        EXPECT_EQ(Item(w, 25), "0.25");
                        EXPECT_EQ(Item(w, 83), "1.815");
                        EXPECT_EQ(Item(w, 88), "0.370");
                        Click(w, 2);
                      }});
  GetBondStrengthCalculationSettings(f.state, {});
  EXPECT_TRUE(r.configured);
  EXPECT_FALSE(r.enabled);
  GetBondStrengthCalculationSettings(f.state, {});
  EXPECT_EQ(talk.Done(), 2u);
}

// A Min d typed "1,5" was kept as 0.00 without a word, and a length of 1e30 Å taken: each is
// refused with the field's message and the dialog stays; Cancel then keeps the rows.
TEST(BuilderBondStrengthSettings, LengthsThatAreNoNumberOrNoBondAreRefused) {
  const struct {
    int item;
    const char* typed;
    const char* message;
  } cases[] = {
      {15, "1,5", "\"1,5\" is not a number: type a decimal point (1.5)"},
      {16, "1e30", "The bond lengths must lie from 0 to 1000 Å"},
      {17, "-1", "The expected valence sum must lie from 0 to 1000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    TStrengthFixture f;
    const BondStrengthRec before = f.state.bondStrengthData[0];
    TConversation talk({[&c](platform::TPlatformWindow& w) {
                          Type(w, c.item, c.typed);
                          Click(w, 1);
                        },
                        [&c](platform::TPlatformWindow& w) {
                          EXPECT_EQ(Item(w, c.item), c.typed);
                          Click(w, 2);
                        }});
    GetBondStrengthCalculationSettings(f.state, {});
    EXPECT_EQ(talk.Done(), 2u);
    EXPECT_EQ(f.messages, std::vector<std::string>{c.message});
    EXPECT_EQ(f.state.bondStrengthData[0].minLength, before.minLength);
    EXPECT_EQ(f.state.bondStrengthData[0].maxLength, before.maxLength);
  }
}

// Each bond counts exp((R0 − d)/b): a row switched on with b ≤ 0 is refused naming the row and
// the dialog stays; a row that is off may keep any b.
TEST(BuilderBondStrengthSettings, ABParameterOfZeroOrLessIsRefusedForRowsSwitchedOn) {
  TStrengthFixture f;
  TConversation talk({[](platform::TPlatformWindow& w) {
                        Click(w, 19);
                        Type(w, 88, "0");
                        Type(w, 89, "-1");
                        Click(w, 1);
                      },
                      [](platform::TPlatformWindow& w) {
                        Type(w, 88, "-0.2");
                        Click(w, 1);
                      },
                      [](platform::TPlatformWindow& w) {
                        Type(w, 88, "0.4");
                        Click(w, 1);
                      }});
  int reports = 0;
  GetBondStrengthCalculationSettings(f.state, [&] { ++reports; });
  EXPECT_EQ(talk.Done(), 3u);
  EXPECT_EQ(f.messages, (std::vector<std::string>(2, "The b parameter of row 2 must be greater than 0 Å")));
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(f.state.bondStrengthData[1].bParameter, 0.4f);
  EXPECT_TRUE(f.state.bondStrengthData[1].configured);
  EXPECT_EQ(f.state.bondStrengthData[2].bParameter, -1.0f);
  EXPECT_FALSE(f.state.bondStrengthData[2].enabled);
}

// Without atom types there is no element to name: no symbol, and no row can be switched on.
TEST(BuilderBondStrengthSettings, WithoutAtomTypesTheRowsStayOff) {
  TBondListFixture f;
  TConversation talk({[](platform::TPlatformWindow& w) {
    EXPECT_EQ(w.GetControlTitle(platform::ItemId(13)), "");
    EXPECT_EQ(w.GetControlTitle(platform::ItemId(14)), "");
    EXPECT_FALSE(w.IsControlEnabled(platform::ItemId(12)));
    Type(w, 16, "3.2");
    EXPECT_EQ(Value(w, 12), 0);
    Click(w, 1);
  }});
  GetBondStrengthCalculationSettings(f.state, {});
  EXPECT_EQ(talk.Done(), 1u);
  for (const BondStrengthRec& r : f.state.bondStrengthData) EXPECT_FALSE(r.enabled || r.configured);
}

// ---- The interface options ------------------------------------------------------------------------

struct TInterfaceFixture : TBondListFixture {
  TInterfaceFixture() {
    state.Slot(TCrystalId::A).name = "rutile";
    state.Slot(TCrystalId::B).name = "anatase";
    state.Slot(TCrystalId::A).xtal.defined = state.Slot(TCrystalId::B).xtal.defined = 1;
    state.interfaceSettings.lowerBoundTop = 1.0f;
    state.interfaceSettings.rotationB = 30.0f;
    state.Slot(TCrystalId::B).xtal.shift = TVector(0.5f, 0, -0.25f, 0);
    state.view.currentView = TViewKind::kInterface;
  }
};

// The options are shown with three decimals, so a change of 0.0004 is no change: stored, not
// repainted. Real changes repaint the interface view only; elsewhere they are just stored.
TEST(BuilderInterfaceOptions, OnlyRealChangesInTheInterfaceViewRepaint) {
  struct Case {
    const char* name;
    TViewKind view;
    Step act;
    int repaints;
  };
  constexpr TViewKind kInterface = TViewKind::kInterface, kCrystal = TViewKind::kCrystal;
  const Case cases[] = {
      {"0.0004", kInterface, [](platform::TPlatformWindow& w) { Type(w, 5, "1.0004"); }, 0},
      {"0.001", kInterface, [](platform::TPlatformWindow& w) { Type(w, 5, "1.001"); }, 1},
      {"B on top", kInterface, [](platform::TPlatformWindow& w) { Click(w, 4); }, 1},
      {"fixed depth", kInterface, [](platform::TPlatformWindow& w) { Type(w, 16, "3.5"), Click(w, 17); }, 1},
      {"single crystal", kCrystal, [](platform::TPlatformWindow& w) { Type(w, 5, "2"); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TInterfaceFixture f;
    f.state.view.currentView = c.view;
    TConversation talk({[&](platform::TPlatformWindow& w) {
      EXPECT_EQ(w.GetControlTitle(platform::ItemId(3)), "rutile");
      EXPECT_EQ(w.GetControlTitle(platform::ItemId(4)), "anatase");
      EXPECT_EQ(Item(w, 29), "anatase");
      EXPECT_EQ(Value(w, 3), 1);
      EXPECT_EQ(Item(w, 5), "1.000");
      EXPECT_EQ(Item(w, 10), "0.500");
      EXPECT_EQ(Item(w, 12), "-0.250");
      EXPECT_EQ(Item(w, 14), "30.000");
      c.act(w);
      Click(w, 1);
    }});
    int repaints = 0;
    GetInterfaceOptions(f.state, [&] { ++repaints; });
    EXPECT_EQ(talk.Done(), 1u);
    EXPECT_EQ(repaints, c.repaints);
  }
  // What was typed is what is stored.
  TInterfaceFixture f;
  TConversation talk({[](platform::TPlatformWindow& w) {
    Type(w, 5, "1.0004");
    Type(w, 11, "");
    Type(w, 15, "12.5");
    Click(w, 4);
    Click(w, 1);
  }});
  GetInterfaceOptions(f.state, {});
  EXPECT_EQ(f.state.interfaceSettings.lowerBoundTop, 1.0004f);
  EXPECT_EQ(f.state.Slot(TCrystalId::B).xtal.shift.x, 0.5f);
  EXPECT_EQ(f.state.Slot(TCrystalId::B).xtal.shift.y, 0.0f);
  EXPECT_EQ(f.state.interfaceSettings.rotationInterfaceX, 12.5f);
  EXPECT_FALSE(f.state.view.topIsA);
}

// With crystal A alone, B's button says B is not defined (in full) and cannot be chosen: A stays
// on top, also when B was on top before.
TEST(BuilderInterfaceOptions, WithCrystalAAloneOnlyACanBeOnTop) {
  TInterfaceFixture f;
  f.state.Slot(TCrystalId::B) = TCrystalSlot{};
  f.state.view.topIsA = false;
  TConversation talk({[](platform::TPlatformWindow& w) {
    EXPECT_EQ(w.GetControlTitle(platform::ItemId(3)), "rutile");
    EXPECT_EQ(w.GetControlTitle(platform::ItemId(4)), "Crystal B (not defined)");
    EXPECT_EQ(Item(w, 29), "Crystal B (not defined)");
    // The names are shown whole, where they stand beside a button or a row of fields.
    for (const int item : {3, 4, 24, 25, 29, 30}) EXPECT_TRUE(w.ControlTextFits(platform::ItemId(item))) << item;
    EXPECT_TRUE(w.IsControlEnabled(platform::ItemId(3)));
    EXPECT_FALSE(w.IsControlEnabled(platform::ItemId(4)));
    EXPECT_EQ(Value(w, 3), 1);
    Click(w, 4);
    EXPECT_EQ(Value(w, 4), 0);
    Click(w, 1);
  }});
  GetInterfaceOptions(f.state, {});
  EXPECT_EQ(talk.Done(), 1u);
  EXPECT_TRUE(f.state.view.topIsA);
}

// Crystal names of forty characters were cut at about twenty-eight: the radio buttons and the
// labels beside the shift and rotation fields show them whole.
TEST(BuilderInterfaceOptions, LongCrystalNamesAreShownWhole) {
  TInterfaceFixture f;
  f.state.Slot(TCrystalId::A).name = "SrTiO3_001_relaxed_surface_4x4_slab_v2";
  f.state.Slot(TCrystalId::B).name = "LaAlO3_001_strained_film_on_STO_cell_v3";
  TConversation talk({[](platform::TPlatformWindow& w) {
    for (const int item : {3, 4, 24, 25, 29, 30}) {
      SCOPED_TRACE(item);
      EXPECT_TRUE(w.ControlTextFits(platform::ItemId(item)));
    }
    Click(w, 2);
  }});
  GetInterfaceOptions(f.state, {});
  EXPECT_EQ(talk.Done(), 1u);
}

// Interface Options… with a tilt of "2,5", a height of "1.5e" or a shift of "4 283X" typed:
// each is refused saying what is no number, the dialog stays and nothing is stored until the
// numbers are sound; a value beyond any interface is refused too.
TEST(BuilderInterfaceOptions, TextsThatAreNoNumberAreRefusedAndNothingIsStored) {
  TInterfaceFixture f;
  int repaints = 0;
  const auto typeAndOk = [](int item, const char* text) {
    return [item, text](platform::TPlatformWindow& w) {
      Type(w, item, text);
      Click(w, 1);
    };
  };
  // Each turn mends the field refused before and types the next.
  const auto mendAndType = [](int mended, const char* sound, int item, const char* text) {
    return [=](platform::TPlatformWindow& w) {
      Type(w, mended, sound);
      Type(w, item, text);
      Click(w, 1);
    };
  };
  TConversation talk({typeAndOk(15, "2,5"), mendAndType(15, "2.5", 5, "1.5e"), mendAndType(5, "1.5", 7, "4 283X"),
                      typeAndOk(7, "1e30"),
                      // A page pasted in: refused by the start of it, in words that fit an alert.
                      [](platform::TPlatformWindow& w) {
                        w.SetControlText(platform::ItemId(7), std::string(1 << 20, 'x'));
                        Click(w, 1);
                      },
                      typeAndOk(7, "4")});
  GetInterfaceOptions(f.state, [&] { ++repaints; });
  EXPECT_EQ(talk.Done(), 6u);
  EXPECT_EQ(f.messages, (std::vector<std::string>{"\"2,5\" is not a number: type a decimal point (2.5)", "\"1.5e\" is not a number",
                                                  "\"4 283X\" is not a number",
                                                  "The interface options must lie between -100000 and 100000",
                                                  "\"" + std::string(40, 'x') + "\u2026\" is not a number"}));
  EXPECT_EQ(f.state.interfaceSettings.rotationInterfaceX, 2.5f);
  EXPECT_EQ(f.state.interfaceSettings.lowerBoundTop, 1.5f);
  EXPECT_EQ(f.state.Slot(TCrystalId::A).xtal.shift.x, 4.0f);
  EXPECT_EQ(repaints, 1);
}

// A fixed slab depth of 0 or less with its box checked leaves no slab: refused naming the
// field, the dialog stays; the box off, the number is just kept. Cancel changes nothing.
TEST(BuilderInterfaceOptions, AFixedDepthOfZeroOrLessIsRefusedWhenItsBoxIsChecked) {
  TInterfaceFixture f;
  int repaints = 0;
  TConversation talk({[](platform::TPlatformWindow& w) {
                        Click(w, 17);
                        Type(w, 16, "0");
                        Click(w, 1);
                      },
                      [](platform::TPlatformWindow& w) {
                        Type(w, 16, "1e-30");  // blanked the view and came back as "0.00"
                        Click(w, 1);
                      },
                      [](platform::TPlatformWindow& w) {
                        Type(w, 16, "-2");
                        Click(w, 1);
                      },
                      [](platform::TPlatformWindow& w) {
                        Click(w, 17);
                        Click(w, 1);
                      },
                      [](platform::TPlatformWindow& w) {
                        Type(w, 5, "7");
                        Click(w, 17);
                        Click(w, 2);
                      }});
  GetInterfaceOptions(f.state, [&] { ++repaints; });
  EXPECT_EQ(f.messages, (std::vector<std::string>(3, "The fixed slab depth must lie from 0.01 to 100000 Å")));
  EXPECT_FALSE(f.state.view.absoluteCSet);
  EXPECT_EQ(f.state.view.absoluteC, -2.0f);
  EXPECT_EQ(repaints, 1);
  GetInterfaceOptions(f.state, [&] { ++repaints; });
  EXPECT_EQ(talk.Done(), 5u);
  EXPECT_EQ(f.state.interfaceSettings.lowerBoundTop, 1.0f);
  EXPECT_FALSE(f.state.view.absoluteCSet);
  EXPECT_EQ(repaints, 1);
}

}  // namespace
}  // namespace qrvs::builder::test
