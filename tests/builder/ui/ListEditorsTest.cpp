// The crystal dialog's list editors as a person reaches them: the dialog of a defined crystal,
// its Basis…, Atoms… and Symop… buttons, and the editors answered through the platform's modal
// responder by typing into their items and clicking.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "builder/SpaceGroupCoding.h"
#include "builder/StructureReading.h"
#include "builder/StructureWriting.h"
#include "builder/SymmetryExpansion.h"
#include "builder/TBuilderState.h"
#include "builder/ui/CrystalDialog.h"
#include "crystal/ElementData.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/SyntheticEvents.h"
#include "platform/ui/SystemBeep.h"
#include "tests/builder/ui/ViewWindowTestSupport.h"

namespace qrvs::builder::test::editors {
using test::Answer;
using test::Click;
using test::Fill;

namespace {

std::string Item(platform::TPlatformWindow& w, int item) { return w.GetControlText(platform::ItemId(item)); }

Fill Press(int button) {
  return [button](platform::TPlatformWindow& w) { Click(w, button); };
}

AtomRec Atom(int z, float x, float y, float zz) {
  AtomRec a;
  a.type = 1;
  a.atomicNumber = z;
  a.symbol = ElementSymbol(z);
  a.x = x, a.y = y, a.z = zz;
  return a;
}

// Crystal C, defined by hand: a cubic cell of the group (origin choice 1) with the basis given,
// its unit cell generated, no unsaved changes.
class BuilderListEditors : public ::testing::Test {
protected:
  BuilderListEditors() : mHome("builder-editors") {
    state.hooks.putMessage = [this](std::string_view text) { messages.emplace_back(text); };
  }

  Xtal& Define(int group, float a, std::vector<AtomRec> basis) {
    Xtal& x = state.Slot(TCrystalId::C).xtal;
    x.a = x.b = x.c = a;
    x.alpha = x.beta = x.gamma = static_cast<float>(std::numbers::pi / 2);
    x.defined = 1;
    x.spaceGroup = static_cast<std::int16_t>(group);
    EXPECT_TRUE(AssembleSpacegroup(state, x, group));
    x.basis = std::move(basis);
    x.atoms.clear();
    if (!x.basis.empty()) {
      EXPECT_TRUE(ApplySymops(state, x));
    }
    state.Slot(TCrystalId::C).name = "C";
    state.Slot(TCrystalId::C).needsToBeSaved = false;
    return x;
  }

  // Runs the crystal dialog on C with the fills in turn: the first clicks `button`, the last
  // must be the crystal dialog's own answer.
  TDisplayResult Run(std::vector<Fill> fills) {
    TQuestionRecorder questions(Answer(std::move(fills), std::nullopt, asked));
    return DisplayCrystal(state, TCrystalId::C);
  }

  Xtal& C() { return state.Slot(TCrystalId::C).xtal; }

  TScratchHome mHome;
  TBuilderState state;
  std::vector<std::string> messages;
  std::vector<std::string> asked;
};

// Silicon typed into the empty basis of Fd-3m (origin choice 1) at the origin: the eight atoms
// of the diamond cell, B 0.5 and occupancy 1 from the empty fields, and crystal C (not only A or
// B) marked as changed.
TEST_F(BuilderListEditors, SiliconTypedIntoTheBasisOfFd3mGivesTheDiamondCell) {
  Define(227, 5.431f, {});
  const TDisplayResult result = Run({Press(20),
                                     [](platform::TPlatformWindow& w) {
                                       // The empty rows are numbered for the atoms typed in.
                                       for (int row = 0; row < 15; ++row)
                                         EXPECT_EQ(Item(w, 10 + 7 * row), std::to_string(row + 1));
                                       w.SetControlText(platform::ItemId(11), "Si");
                                       w.SetControlText(platform::ItemId(12), "0");
                                       Click(w, 1);
                                     },
                                     Press(1)});
  EXPECT_EQ(result, TDisplayResult::kChanged);
  EXPECT_EQ(asked, (std::vector<std::string>{"129", "1007", "129"}));
  ASSERT_EQ(C().basis.size(), 1u);
  EXPECT_EQ(C().basis[0].atomicNumber, 14);
  EXPECT_EQ(C().basis[0].thermal, 0.5f);
  EXPECT_EQ(C().basis[0].occupancy, 1.0f);
  ASSERT_EQ(C().atoms.size(), 8u);
  // The diamond sites: (0,0,0) and (1/4,1/4,1/4) with the face centrings.
  int quarter = 0;
  for (const AtomRec& a : C().atoms)
    if (std::fabs(a.x - 0.25f) < 1e-5f || std::fabs(a.x - 0.75f) < 1e-5f) ++quarter;
  EXPECT_EQ(quarter, 4);
  EXPECT_TRUE(state.Slot(TCrystalId::C).needsToBeSaved);
  EXPECT_TRUE(messages.empty());
}

// Ten atoms of P1 at sixty-fourths of a 10 Å cell (they read back exactly from six decimals).
std::vector<AtomRec> Row(int n, float y = 0.25f) {
  std::vector<AtomRec> basis;
  for (int i = 0; i < n; ++i) basis.push_back(Atom(14, static_cast<float>(i) / 64.0f, y, 0.5f));
  return basis;
}

TEST_F(BuilderListEditors, OKUntouchedIsNoChangeUnlessAValueRoundsInItsField) {
  for (const float y : {0.25f, 0.1234567f}) {
    SCOPED_TRACE(y);
    Define(1, 10.0f, Row(3, y));
    const TDisplayResult result = Run({Press(20), Press(1), Press(1)});
    EXPECT_EQ(result, y == 0.25f ? TDisplayResult::kUnchanged : TDisplayResult::kChanged);
    EXPECT_EQ(C().basis[0].y, y == 0.25f ? 0.25f : 0.123457f);
  }
}

// Deleting rows 2 to 4 of 10 after refused ranges leaves 7 atoms, the former row 5 now row 2.
TEST_F(BuilderListEditors, DeletedRowsAreCheckedAndTheRestRenumbered) {
  Define(1, 10.0f, Row(10));
  auto range = [](const char* first, const char* last) {
    return [first, last](platform::TPlatformWindow& w) {
      w.SetControlText(platform::ItemId(5), first);
      w.SetControlText(platform::ItemId(6), last);
      Click(w, 1);
    };
  };
  const TDisplayResult result = Run({Press(20), Press(118), range("", ""), range("4", "2"), range("0", "3"),
                                     range("9", "11"), range("2", "4"),
                                     [](platform::TPlatformWindow& w) {
                                       EXPECT_EQ(Item(w, 17), "2");
                                       EXPECT_EQ(Item(w, 19), "0.062500");  // former row 5: 4/64
                                       EXPECT_EQ(Item(w, 10 + 7 * 7), "8");
                                       EXPECT_EQ(Item(w, 11 + 7 * 7), "");
                                       Click(w, 1);
                                     },
                                     Press(1)});
  EXPECT_EQ(result, TDisplayResult::kChanged);
  EXPECT_EQ(asked, (std::vector<std::string>{"129", "1007", "2003", "2003", "2003", "2003", "2003", "1007", "129"}));
  const std::string refusal = "Enter the rows to delete as numbers from 1 to 10, the first not above the last";
  EXPECT_EQ(messages, std::vector<std::string>(4, refusal));
  ASSERT_EQ(C().basis.size(), 7u);
  EXPECT_EQ(C().basis[1].x, 4.0f / 64.0f);
  EXPECT_EQ(C().atoms.size(), 7u);
}

// Paging to the blank page, typing a new atom and deleting others, then Cancel: the basis is
// exactly as it was when the editor opened.
TEST_F(BuilderListEditors, CancelAfterPagingAndDeletingRestoresTheBasis) {
  Define(1, 10.0f, Row(20));
  const Xtal before = C();
  const TDisplayResult result = Run({Press(20), Press(115),
                                     [](platform::TPlatformWindow& w) {
                                       EXPECT_EQ(Item(w, 10), "16");
                                       EXPECT_EQ(Item(w, 10 + 7 * 5), "21");
                                       EXPECT_EQ(Item(w, 11 + 7 * 5), "");
                                       w.SetControlText(platform::ItemId(11 + 7 * 5), "O");
                                       Click(w, 118);
                                     },
                                     [](platform::TPlatformWindow& w) {
                                       w.SetControlText(platform::ItemId(5), "1");
                                       w.SetControlText(platform::ItemId(6), "5");
                                       Click(w, 1);
                                     },
                                     Press(2), Press(1)});
  EXPECT_EQ(result, TDisplayResult::kUnchanged);
  ASSERT_EQ(C().basis.size(), before.basis.size());
  for (std::size_t i = 0; i < before.basis.size(); ++i) {
    EXPECT_EQ(C().basis[i].atomicNumber, before.basis[i].atomicNumber);
    EXPECT_EQ(C().basis[i].x, before.basis[i].x);
  }
  EXPECT_FALSE(state.Slot(TCrystalId::C).needsToBeSaved);
}

// 45 atoms: pages of 20, 20 and 5; no page after the last (a beep); page 9 is the page at 41.
TEST_F(BuilderListEditors, TheAtomListShowsPagesOfTwenty) {
  Define(1, 10.0f, {});
  Run({Press(21), Press(1)});
  EXPECT_EQ(messages,
            std::vector<std::string>{"You must enter the atoms in the basis before the atoms in the unit cell can be displayed"});
  messages.clear();
  asked.clear();

  std::vector<AtomRec> basis;
  for (int i = 0; i < 45; ++i) basis.push_back(Atom(6, static_cast<float>(i) / 45.0f, 0.5f, 0.5f));
  Define(1, 10.0f, basis);
  const std::uint64_t beeps = platform::BeepCount();
  auto first = [](platform::TPlatformWindow& w) { return Item(w, 20).substr(0, 3); };
  Run({Press(21),
       [&](platform::TPlatformWindow& w) {
         EXPECT_EQ(first(w), "1  ");
         EXPECT_NE(Item(w, 20).find("C"), std::string::npos);
         Click(w, 11);
         EXPECT_EQ(first(w), "21 ");
         Click(w, 11);
         EXPECT_EQ(first(w), "41 ");
         EXPECT_EQ(Item(w, 24).substr(0, 3), "45 ");
         EXPECT_EQ(Item(w, 25), "");
         Click(w, 11);
         EXPECT_EQ(platform::BeepCount(), beeps + 1);
         Click(w, 10);
         EXPECT_EQ(first(w), "21 ");
         Click(w, 12);
       },
       [](platform::TPlatformWindow& w) {
         EXPECT_EQ(Item(w, 2), "Display Which Page : ");
         w.SetControlText(platform::ItemId(3), "2.5");  // no page: refused, the dialog stays
         Click(w, 1);
       },
       [](platform::TPlatformWindow& w) {
         w.SetControlText(platform::ItemId(3), "9");
         Click(w, 1);
       },
       [&](platform::TPlatformWindow& w) {
         EXPECT_EQ(first(w), "41 ");
         Click(w, 1);
       },
       Press(2)});
  EXPECT_EQ(asked, (std::vector<std::string>{"129", "1011", "2002", "2002", "1011", "129"}));
  EXPECT_EQ(messages, std::vector<std::string>{"The page must be a whole number"});
}

TEST_F(BuilderListEditors, OperatorsAreTakenWhenEnteredAndRefusedNamingTheRow) {
  Define(1, 10.0f, {Atom(14, 0.1f, 0.2f, 0.3f)});
  // Untouched: no change. Clicked into a field and left by OK: the cell is generated again.
  EXPECT_EQ(Run({Press(22), Press(1), Press(1)}), TDisplayResult::kUnchanged);
  C().atoms.clear();
  EXPECT_EQ(Run({Press(22), [](platform::TPlatformWindow& w) {
                   w.FocusControl(platform::QrvsId(5));
                   Click(w, 1);
                 },
                 Press(1)}),
            TDisplayResult::kChanged);
  EXPECT_EQ(C().atoms.size(), 1u);

  // A text that does not decode and one over 39 characters are refused naming the row, the
  // editor staying open; the inversion typed then gives two atoms.
  messages.clear();
  const TDisplayResult result = Run({Press(22),
                                     [](platform::TPlatformWindow& w) {
                                       w.SetControlText(platform::QrvsId(7), "x,y");
                                       Click(w, 1);
                                     },
                                     [](platform::TPlatformWindow& w) {
                                       w.SetControlText(platform::QrvsId(7), "-x,-y,-z" + std::string(32, ' '));
                                       Click(w, 1);
                                     },
                                     [](platform::TPlatformWindow& w) {
                                       w.SetControlText(platform::QrvsId(7), "-x,-y,-z");
                                       Click(w, 1);
                                     },
                                     Press(1)});
  EXPECT_EQ(result, TDisplayResult::kChanged);
  EXPECT_EQ(messages, (std::vector<std::string>{"Row 2: \"x,y\" is not an operator",
                                                "Row 2: an operator has at most 39 characters"}));
  EXPECT_EQ(C().symopText, (std::vector<std::string>{"x,y,z", "-x,-y,-z"}));
  EXPECT_EQ(C().atoms.size(), 2u);
  EXPECT_TRUE(state.Slot(TCrystalId::C).needsToBeSaved);
}

// On a hexagonal cell (quartz's, γ = 120°) the editor refuses on OK, naming the row, each operator
// the structure files refuse: one of no whole numbers, and a shear of whole numbers and
// determinant 1 that keeps no length of the cell. The three-fold axis typed then is taken, and
// the crystal saved with it opens again with the same operators and atoms.
TEST_F(BuilderListEditors, OperatorsTheFilesRefuseAreRefusedAndAGoodOneIsSavedAndReadBack) {
  Xtal& x = Define(1, 4.9134f, {Atom(14, 0.4697f, 0.0f, 0.6667f)});
  x.c = 5.4052f;
  x.gamma = static_cast<float>(2 * std::numbers::pi / 3);
  const auto type = [](const std::string& text) {
    return [text](platform::TPlatformWindow& w) {
      w.SetControlText(platform::QrvsId(7), text);
      Click(w, 1);
    };
  };
  messages.clear();
  EXPECT_EQ(Run({Press(22), type("2.5x,y,z"), type("x+y,y,z"), type("-y,x-y,z"), Press(1)}), TDisplayResult::kChanged);
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "Row 2: \"2.5x,y,z\" is no symmetry operation: its rotation is not a matrix of whole numbers "
                          "with determinant 1 or -1",
                          "Row 2: \"x+y,y,z\" is no symmetry operation: its rotation does not keep the lengths and "
                          "angles of the cell"}));
  EXPECT_EQ(C().symopText, (std::vector<std::string>{"x,y,z", "-y,x-y,z"}));
  ASSERT_EQ(C().atoms.size(), 2u);

  const std::filesystem::path file = mHome.Folder() / "three-fold.at";
  state.hooks.chooseSaveFile = [&file](std::string_view, std::string_view) { return std::optional(file); };
  ASSERT_EQ(WriteXtalToFile(state, TCrystalId::C, false), TWriteResult::kSaved) << testing::PrintToString(messages);
  const std::optional<Xtal> back = ReadCrystalFile(state, file);
  ASSERT_TRUE(back.has_value()) << testing::PrintToString(messages);
  EXPECT_EQ(back->symopText, C().symopText);
  EXPECT_EQ(back->atoms.size(), 2u);
}

// A crystal whose operators no longer fit its cell (a three-fold axis after the cell was made
// cubic) is not written: its file could not be opened again.
TEST_F(BuilderListEditors, ACrystalTheReadersWouldRefuseIsNotSaved) {
  Xtal& x = Define(1, 5.0f, {Atom(14, 0.1f, 0.2f, 0.3f)});
  x.symopText = {"x,y,z", "-y,x-y,z"};
  const std::filesystem::path file = mHome.Folder() / "unreadable.at";
  state.hooks.chooseSaveFile = [&file](std::string_view, std::string_view) { return std::optional(file); };
  messages.clear();
  EXPECT_EQ(WriteXtalToFile(state, TCrystalId::C, false), TWriteResult::kFailed);
  EXPECT_FALSE(std::filesystem::exists(file));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0],
            "The crystal is not saved, for its file could not be read again: symmetry operator #2 '-y,x-y,z' is no "
            "symmetry operation: its rotation does not keep the lengths and angles of the cell");
}

// A page pasted into the cell edge is cut to what a field holds, and the dialog keeps its width.
TEST_F(BuilderListEditors, APastedPageKeepsTheDialogsWidth) {
  Define(227, 5.431f, {});
  int before = 0, after = 0;
  const std::string page(1 << 20, '7');
  const TDisplayResult result = Run({[&](platform::TPlatformWindow& w) {
    before = w.Bounds().right - w.Bounds().left;
    platform::PutClipboardText(page);
    w.FocusControl(platform::ItemId(9));
    w.SelectControlText(platform::ItemId(9));
    platform::PostKey(w, 'v', platform::TModifiers{.command = true});
    platform::DeliverPostedEvents();
    after = w.Bounds().right - w.Bounds().left;
    EXPECT_LE(Item(w, 9).size(), 255u);
    Click(w, 2);
  }});
  EXPECT_EQ(result, TDisplayResult::kCancelled);
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace qrvs::builder::test::editors
