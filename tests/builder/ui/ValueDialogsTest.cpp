// The builder's value dialogs, the save questions before a crystal is replaced or the program
// quits, and the field of view, answered through the platform's modal responder with texts
// typed into their items.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "builder/TBuilderState.h"
#include "builder/ui/BuilderFileDialogs.h"
#include "builder/ui/FieldOfViewDialog.h"
#include "builder/ui/ValueDialogs.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/SyntheticEvents.h"
#include "tests/builder/ui/ViewWindowTestSupport.h"

namespace qrvs::builder::test {
namespace {

namespace fs = std::filesystem;

// Labels and titles are read the same way as edit fields: in the rotation prompt below, item 5 is
// the title, item 4 the label and item 3 the number.
std::string Item(platform::TPlatformWindow& w, int item) { return w.GetControlText(platform::ItemId(item)); }

// Types the text into the item as a person does: the field focused, its text selected, the keys
// posted (the dialog hears each key after the field has taken it).
void Type(platform::TPlatformWindow& w, int item, const std::string& text) {
  // The focus and the selection come before the keys so that the first key replaces the old text
  // instead of adding to it.
  w.FocusControl(platform::ItemId(item));
  w.SelectControlText(platform::ItemId(item));
  // The keys are still queued when this returns, so their effect is checked in the next step of
  // the answer list, not in the same one. The cast keeps a char above 127 from turning negative
  // where char is signed.
  for (char c : text) platform::PostKey(w, static_cast<unsigned char>(c));
}

// One dialog answered by typing `text` into `item` and clicking `button`.
Fill TypeAndClick(int item, std::string text, int button) {
  // The captures are copies because the step runs later, inside the dialog, when the arguments of
  // this call are gone.
  return [item, text, button](platform::TPlatformWindow& w) {
    w.SetControlText(platform::ItemId(item), text);
    Click(w, button);
  };
}

// An answer that leaves the items as the dialog filled them; button 1 accepts and 2 declines in
// the dialogs here, except that 2 in the save question is Don't Save and 3 is Cancel.
Fill Press(int button) {
  return [button](platform::TPlatformWindow& w) { Click(w, button); };
}

// Sets just the three edges and leaves the angles and the rest at their defaults, which is enough
// for a dialog that multiplies edge lengths.
Xtal Cell(float a, float b, float c) {
  Xtal x;
  x.a = a, x.b = b, x.c = c;
  return x;
}

// Item 3 is the multiplier along a and item 6 the length it gives; items 4 and 7 are the same pair
// along b, and item 8 is the length along c. Each edit is checked one step later, after the typed
// keys have been heard.
TEST(BuilderBoundingVolumeDialog, MultiplierAndLengthFollowEachOtherWhileTyping) {
  TScratchHome home("builder-values");
  TBuilderState state;
  const Xtal crystal = Cell(4.0f, 5.0f, 6.0f);
  std::vector<std::string> asked;
  TQuestionRecorder questions(Answer({[](platform::TPlatformWindow& w) {
                                        EXPECT_EQ(Item(w, 6), "4.0000");
                                        EXPECT_EQ(Item(w, 8), "6.0000");
                                        Type(w, 3, "2.5");
                                      },
                                      [](platform::TPlatformWindow& w) {
                                        // 2.5 cells of the 4 Å edge make 10 Å.
                                        EXPECT_EQ(Item(w, 6), "10.0000");
                                        Type(w, 6, "6");
                                      },
                                      [](platform::TPlatformWindow& w) {
                                        // The other direction: 6 Å over the 4 Å edge is 1.5, and
                                        // this is the multiplier that comes back in m[0].
                                        EXPECT_EQ(Item(w, 3), "1.5000");
                                        Click(w, 1);
                                      }},
                                     std::nullopt, asked));
  // Multipliers of 0 open as 1: the lengths first shown are the bare edges 4.0000 and 6.0000, and
  // the untouched b and c come back as 1.
  std::array<float, 3> m{0, 0, 0};
  EXPECT_TRUE(DoChangeBoundingVolume(state, crystal, m));
  EXPECT_EQ(m, (std::array<float, 3>{1.5f, 1.0f, 1.0f}));
}

// A multiplier is a number in (0, 100] (an empty field 1), an edge length one in (0, 100 edges];
// any other text is refused, and the dialog stays until a sound one is typed (here 2). "7,23"
// typed as a length is no length of 7 Å.
TEST(BuilderBoundingVolumeDialog, MultipliersAndLengthsOutsideTheRangeAreRefused) {
  const char* const range = "A multiplier must be a number greater than 0 and at most 100";
  struct Case {
    int item;
    const char* typed;
    float multiplier;  // 0: refused
    const char* message;
  };
  // Both items along b are tried: 4 takes the multiplier, 7 the length. 100 is on the upper bound
  // and passes, 101 is beyond it. With an edge of 4 Å the longest length is 100 × 4 = 400 Å, the
  // figure in the last message.
  for (const Case& c :
       {Case{4, "0", 0, range}, Case{4, "-2", 0, range}, Case{4, "101", 0, range},
        Case{4, "x", 0, "\"x\" is not a number"}, Case{4, "1,5", 0, "\"1,5\" is not a number: type a decimal point (1.5)"},
        Case{4, "nan", 0, "\"nan\" is not a number"}, Case{4, "", 1.0f, nullptr}, Case{4, "100", 100.0f, nullptr},
        Case{4, "0.5", 0.5f, nullptr}, Case{7, "7,23", 0, "\"7,23\" is not a number: type a decimal point (7.23)"},
        Case{7, "1e30", 0, "The length along b must be greater than 0 and at most 400.0000 Å (100 cells)"}}) {
    SCOPED_TRACE(c.typed);
    TScratchHome home("builder-values");
    TBuilderState state;
    std::vector<std::string> messages, asked;
    state.hooks.putMessage = [&](std::string_view text) { messages.emplace_back(text); };
    // The second step is reached when the first entry was refused and the dialog asks again; after
    // an accepted entry it stays unused.
    TQuestionRecorder questions(Answer({TypeAndClick(c.item, c.typed, 1),
                                        [](platform::TPlatformWindow& w) {
                                          // The refused text may stand in item 4 or item 7, so
                                          // both are overwritten, with values that agree: 2 cells
                                          // of 4 Å are 8 Å. Whichever of them the dialog reads,
                                          // the multiplier is 2.
                                          w.SetControlText(platform::ItemId(4), "2");
                                          w.SetControlText(platform::ItemId(7), "8");
                                          Click(w, 1);
                                        }},
                                       std::nullopt, asked));
    std::array<float, 3> m{0, 0, 0};
    EXPECT_TRUE(DoChangeBoundingVolume(state, Cell(4, 4, 4), m));
    EXPECT_EQ(m[1], c.multiplier == 0 ? 2.0f : c.multiplier);
    // One refusal gives exactly one message, and the sound entry after it gives none.
    EXPECT_EQ(messages, c.message != nullptr ? std::vector<std::string>{c.message} : std::vector<std::string>{});
  }
  TBuilderState state;
  std::vector<std::string> asked;
  TQuestionRecorder questions(Answer({TypeAndClick(3, "3", 2)}, std::nullopt, asked));
  // 7 is neither the typed 3 nor the default 1, so a cancelled dialog that wrote to the array
  // would show.
  std::array<float, 3> m{7, 7, 7};
  EXPECT_FALSE(DoChangeBoundingVolume(state, Cell(4, 4, 4), m));
  EXPECT_EQ(m, (std::array<float, 3>{7, 7, 7}));
}

// A repeat count is a whole number from 1 to 100 (an empty field 1); any other text is refused,
// and the dialog stays until a sound one is typed (here 2).
TEST(BuilderExtendCrystalDialog, CountsOutsideOneToHundredAreRefused) {
  struct Case {
    const char* typed;
    std::int16_t count;  // 0: refused
  };
  // "3.0" passes because its value is whole, while "2.7" does not; 70000 would not even fit the
  // 16-bit count.
  for (const Case& c : {Case{"0", 0}, Case{"101", 0}, Case{"2.7", 0}, Case{"-3", 0}, Case{"70000", 0}, Case{"3 x", 0},
                        Case{"", 1}, Case{"100", 100}, Case{"3.0", 3}}) {
    SCOPED_TRACE(c.typed);
    TScratchHome home("builder-values");
    TBuilderState state;
    std::vector<std::string> messages, asked;
    state.hooks.putMessage = [&](std::string_view text) { messages.emplace_back(text); };
    TQuestionRecorder questions(Answer({TypeAndClick(10, c.typed, 1), TypeAndClick(10, "2", 1)}, std::nullopt, asked));
    std::array<std::int16_t, 3> n{0, 0, 0};
    EXPECT_TRUE(DoExtendCrystal(state, n));
    // The dialog's number is recorded once for every time it asks: twice after a refusal, once
    // otherwise.
    EXPECT_EQ(asked, std::vector<std::string>(c.count == 0 ? 2 : 1, "174"));
    // Item 10 is the third count; the other two start at 0 and come back as 1. The 2 is spelled as
    // std::int16_t because a plain 2 would make the conditional an int, which the braces refuse to
    // narrow.
    EXPECT_EQ(n, (std::array<std::int16_t, 3>{1, 1, c.count == 0 ? std::int16_t{2} : c.count}));
    EXPECT_EQ(messages.size(), c.count == 0 ? 1u : 0u);
  }
}

TEST(BuilderValuePrompts, EmptiedFieldsKeepTheValueAndValuesBeyondTheirBoundsAreRefused) {
  TScratchHome home("builder-values");
  TBuilderState state;
  std::vector<std::string> asked;
  {
    // The block ends this recorder before the later ones are made. Its three steps serve the three
    // calls below in order: emptied, 7.5 accepted, 9 cancelled.
    TQuestionRecorder questions(Answer({[](platform::TPlatformWindow& w) {
                                         EXPECT_EQ(Item(w, 5), "Step of the rotation");
                                         EXPECT_EQ(Item(w, 4), "Degrees:");
                                         EXPECT_EQ(Item(w, 3), "0.250000");
                                         TypeAndClick(3, "", 1)(w);
                                       },
                                       TypeAndClick(3, "7.5", 1), TypeAndClick(3, "9", 2)},
                                      std::nullopt, asked));
    const TNumberField step{0, -360, 360, false, "The increment must lie from -360 to 360 degrees"};
    // The current value is passed anew in each call, so the third one returns 0.25 and neither the
    // cancelled 9 nor the 7.5 accepted before it.
    EXPECT_EQ(GetRealNumber(state, "Step of the rotation", "Degrees:", 0.25f, step), 0.25f);
    EXPECT_EQ(GetRealNumber(state, "Step of the rotation", "Degrees:", 0.25f, step), 7.5f);
    EXPECT_EQ(GetRealNumber(state, "Step of the rotation", "Degrees:", 0.25f, step), 0.25f);
  }
  std::vector<std::string> messages;
  state.hooks.putMessage = [&](std::string_view text) { messages.emplace_back(text); };
  // A tolerance beyond a tenth of the cell snaps every atom of a section onto its faces (1e30
  // left one atom of seventy); a refused one is asked again, and 0 is taken.
  const char* const tolerance = "The boundary tolerance must lie from 0 to 0.1 (a share of the cell edge)";
  for (const char* typed : {"-1", "1e30", "0,05"}) {
    SCOPED_TRACE(typed);
    messages.clear();
    // The start differs from 0, so the 0 found afterwards must come from the second entry. A
    // refused text that got through would leave another value.
    state.view.proximityToUnity = 0.001f;
    TQuestionRecorder questions(Answer({TypeAndClick(3, typed, 1), TypeAndClick(3, "0", 1)}, std::nullopt, asked));
    SetBoundaryToleranse(state);
    EXPECT_EQ(state.view.proximityToUnity, 0.0f);
    EXPECT_EQ(messages,
              std::vector<std::string>{std::string(typed) == "0,05" ? "\"0,05\" is not a number: type a decimal point (0.05)" : tolerance});
  }
  // Remove Close Atoms… of 1e30 Å left one atom in the view.
  messages.clear();
  bool accepted = false;
  // The first two steps belong to the first call, which refuses 1e30 and takes 2.5; the third
  // cancels the second call.
  TQuestionRecorder questions(
      Answer({TypeAndClick(3, "1e30", 1), TypeAndClick(3, "2.5", 1), TypeAndClick(3, "3", 2)}, std::nullopt, asked));
  EXPECT_EQ(GetNearestApproximity(state, 1.0f, accepted), 2.5f);
  EXPECT_TRUE(accepted);
  EXPECT_EQ(messages, std::vector<std::string>{"The closest distance must lie from 0 to 10 Å"});
  // accepted is still true from the call before, so the false below shows that a cancel writes the
  // flag. The typed 3 is dropped and the value passed in comes back.
  EXPECT_EQ(GetNearestApproximity(state, 1.0f, accepted), 1.0f);
  EXPECT_FALSE(accepted);
}

// Drawing sizes are divided by the radius: 0 and below are refused and asked again.
TEST(BuilderValuePrompts, ARadiusOfZeroOrLessIsRefused) {
  TScratchHome home("builder-values");
  TBuilderState state;
  std::vector<std::string> messages;
  state.hooks.putMessage = [&](std::string_view text) { messages.emplace_back(text); };
  std::vector<std::string> asked;
  TQuestionRecorder questions(Answer({[](platform::TPlatformWindow& w) {
                                        EXPECT_EQ(Item(w, 4), "Si");
                                        EXPECT_EQ(Item(w, 3), "1.11");
                                        TypeAndClick(3, "0", 1)(w);
                                      },
                                      TypeAndClick(3, "-0.5", 1), TypeAndClick(3, "1.2", 1)},
                                     std::nullopt, asked));
  // The index counts elements from 0: 13 is silicon, atomic number 14, as the "Si" in item 4
  // shows.
  EXPECT_FLOAT_EQ(GetNewRadius(state, 1.11f, 13), 1.2f);
  EXPECT_EQ(asked, (std::vector<std::string>{"136", "136", "136"}));
  // Both 0 and -0.5 fall below the lower bound of 0.01 and get the same message, so the dialog is
  // asked three times in all.
  EXPECT_EQ(messages, std::vector<std::string>(2, "The radius must lie from 0.01 to 10 Å"));
}

TEST(BuilderValuePrompts, DifferentDepthsAreShown) {
  TScratchHome home("builder-values");
  TBuilderState state;
  std::vector<std::string> asked;
  TQuestionRecorder questions(Answer({[](platform::TPlatformWindow& w) {
                                       EXPECT_EQ(Item(w, 2), "5.43");
                                       EXPECT_EQ(Item(w, 3), "3.84");
                                       Click(w, 1);
                                     }},
                                     std::nullopt, asked));
  // The depths are shown with two decimals: 5.431 appears as 5.43.
  AlertDifferentDepth(state, 5.431f, 3.840f);
  EXPECT_EQ(asked, std::vector<std::string>{"153"});
}

// A crystal with unsaved changes and the three answers of the save question: only a written file
// or Don't Save lets the caller go on; the mark goes only with a written file.
TEST(BuilderSaveQuestion, OnlyAWrittenFileOrDontSaveGoesOn) {
  // Button 1 is Save, 2 Don't Save, 3 Cancel. A save that ends without a file, by a cancelled
  // panel or a failed write, is reported as kCancel, so the caller stops as if the user had
  // cancelled.
  struct Case {
    const char* name;
    int button;
    bool panelAnswered;
    bool folderExists;
    TSaveAnswer answer;
    bool written;
  };
  const Case cases[] = {
      {"save", 1, true, true, TSaveAnswer::kSave, true},
      {"save, panel cancelled", 1, false, true, TSaveAnswer::kCancel, false},
      {"save, write fails", 1, true, false, TSaveAnswer::kCancel, false},
      {"don't save", 2, false, true, TSaveAnswer::kDontSave, false},
      {"cancel", 3, false, true, TSaveAnswer::kCancel, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TViewFixture f("Si.at");
    InstallBuilderFileHooks(f.state);
    f.state.Slot(TCrystalId::A).needsToBeSaved = true;
    // B is current while the question is about A: the name asked about, the file and the mark must
    // follow the id passed in, not the current crystal.
    f.state.current = TCrystalId::B;
    // Appending an empty path adds no folder, so the file lands in the scratch folder itself;
    // "missing" is never created, which makes the write fail.
    const fs::path file = f.home.Folder() / (c.folderExists ? "" : "missing") / "saved.at";
    std::vector<std::string> asked;
    TQuestionRecorder questions(Answer({[&](platform::TPlatformWindow& w) {
                                         EXPECT_EQ(Item(w, 4), "Save the changes to crystal A (Si)?");
                                         Click(w, c.button);
                                       }},
                                       c.panelAnswered ? std::optional<fs::path>(file) : std::nullopt, asked));
    EXPECT_EQ(AskSaveCrystal(f.state, TCrystalId::A), c.answer);
    EXPECT_EQ(asked[0], "150");
    // Save brings up the save panel as a second question, even when that panel is then cancelled.
    EXPECT_EQ(asked.size(), c.button == 1 ? 2u : 1u);
    EXPECT_EQ(fs::exists(file), c.written);
    EXPECT_EQ(f.state.Slot(TCrystalId::A).needsToBeSaved, !c.written);
    // The failed write is the one case that puts up a message; cancelling stays silent.
    EXPECT_EQ(f.messages.empty(), c.folderExists);
  }
}

// The quit asks about A and then B; Cancel on B stops it, and the next quit asks about both
// again, since nothing was saved.
TEST(BuilderSaveQuestion, CancelKeepsTheMarkSoTheNextQuitAsksAgain) {
  TViewFixture f("Si.at");
  f.state.Slot(TCrystalId::A).needsToBeSaved = true;
  f.state.Slot(TCrystalId::B).needsToBeSaved = true;
  f.state.Slot(TCrystalId::B).name = "quartz";
  std::vector<std::string> asked;
  // && stops at the first refusal: B is asked about only once the question on A lets the quit go
  // on.
  auto quit = [&] {
    return SaveAandQuit(f.state) && SaveBandQuit(f.state);
  };
  {
    TQuestionRecorder questions(Answer({Press(2), [](platform::TPlatformWindow& w) {
                                          EXPECT_EQ(Item(w, 4), "Save the changes to crystal B (quartz)?");
                                          EXPECT_EQ(w.Title(), "Save Crystal B");
                                          // Escape answers the question like Cancel.
                                          platform::PostKey(w, 27);
                                        }},
                                       std::nullopt, asked));
    EXPECT_FALSE(quit());
  }
  // Don't Save let the quit pass A but left A's mark, so the second quit has to ask about A again.
  EXPECT_TRUE(f.state.Slot(TCrystalId::A).needsToBeSaved);
  EXPECT_TRUE(f.state.Slot(TCrystalId::B).needsToBeSaved);
  TQuestionRecorder questions(Answer({Press(2), Press(2)}, std::nullopt, asked));
  EXPECT_TRUE(quit());
  // asked collects across both recorders: 150 is the question on A, 151 the one on B, once per
  // quit.
  EXPECT_EQ(asked, (std::vector<std::string>{"150", "151", "150", "151"}));
}

// Kind 0 opens dialog 130 and returns 0 in its cases. Kind 1 opens 131 and returns 1 unless the
// box is clicked or the size changes: 40 to 60 with the box off gives 0 and runs the callback that
// deletes annotations. An emptied width counts as unchanged, and a cancelled 60 is not stored.
TEST(BuilderFieldOfView, ResultsAfterTheCheckBoxAChangedSizeAndCancel) {
  struct Case {
    const char* name;
    std::int32_t kind;
    const char* width;  // typed into item 4, nullptr to leave it
    bool checkBox;
    int button;
    std::int32_t result, accepted;
    float storedWidth;
    bool annotationsDeleted;
  };
  const Case cases[] = {
      {"131 unchanged, box off", 1, nullptr, false, 1, 1, 1, 40.0f, false},
      {"131 unchanged, box on", 1, nullptr, true, 1, 0, 1, 40.0f, false},
      {"131 40 to 60", 1, "60", false, 1, 0, 1, 60.0f, true},
      {"131 emptied", 1, "", false, 1, 1, 1, 40.0f, false},
      {"131 cancelled", 1, "60", false, 2, 1, 0, 40.0f, false},
      {"130 unchanged", 0, nullptr, false, 1, 0, 1, 40.0f, false},
      {"130 cancelled", 0, nullptr, false, 2, 0, 0, 40.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TScratchHome home("builder-values");
    TBuilderState state;
    std::vector<std::string> asked;
    TQuestionRecorder questions(Answer({[&](platform::TPlatformWindow& w) {
                                         EXPECT_EQ(Item(w, 4), "40.0");
                                         EXPECT_EQ(Item(w, 5), "40.0");
                                         if (c.width != nullptr) w.SetControlText(platform::ItemId(4), c.width);
                                         if (c.checkBox) Click(w, 6);
                                         Click(w, c.button);
                                       }},
                                       std::nullopt, asked));
    bool deleted = false;
    // -1 is neither outcome, so the check below also proves that the flag is written on a cancel.
    std::int32_t accepted = -1;
    EXPECT_EQ(GetFieldOfView(state, accepted, c.kind, [&] { deleted = true; }), c.result);
    EXPECT_EQ(asked, std::vector<std::string>{c.kind == 0 ? "130" : "131"});
    EXPECT_EQ(accepted, c.accepted);
    EXPECT_EQ(state.interfaceSettings.width, c.storedWidth);
    EXPECT_EQ(state.interfaceSettings.height, 40.0f);
    EXPECT_EQ(deleted, c.annotationsDeleted);
  }
}

// The frame divides by both sizes: 0 or less is refused naming the field and asked again, and so
// is a field beyond any interface (1e30 was refused only after the dialog had closed).
TEST(BuilderFieldOfView, SizesOutOfRangeAreRefusedNamingTheField) {
  TScratchHome home("builder-values");
  TBuilderState state;
  std::vector<std::string> messages;
  state.hooks.putMessage = [&](std::string_view text) { messages.emplace_back(text); };
  state.interfaceSettings.width = 30.0f;
  state.interfaceSettings.height = 20.0f;
  std::vector<std::string> asked;
  // Four askings: width 0, width 1e30, height -3, then a sound height. The 35 typed in the third
  // step stays in its item through the refusal of the height, so the last step types just the 25
  // and both sizes are stored.
  TQuestionRecorder questions(Answer({[](platform::TPlatformWindow& w) {
                                        EXPECT_EQ(Item(w, 4), "30.0");
                                        TypeAndClick(4, "0", 1)(w);
                                      },
                                      TypeAndClick(4, "1e30", 1),
                                      [](platform::TPlatformWindow& w) {
                                        w.SetControlText(platform::ItemId(4), "35");
                                        TypeAndClick(5, "-3", 1)(w);
                                      },
                                      TypeAndClick(5, "25", 1)},
                                     std::nullopt, asked));
  std::int32_t accepted = 0;
  EXPECT_EQ(GetFieldOfView(state, accepted, 0), 0);
  EXPECT_EQ(accepted, 1);
  const std::string width = "The width of the field of view must be greater than 0 and at most 100000 Å";
  EXPECT_EQ(messages,
            (std::vector<std::string>{width, width,
                                      "The height of the field of view must be greater than 0 and at most 100000 Å"}));
  EXPECT_EQ(state.interfaceSettings.width, 35.0f);
  EXPECT_EQ(state.interfaceSettings.height, 25.0f);
}

}  // namespace
}  // namespace qrvs::builder::test
