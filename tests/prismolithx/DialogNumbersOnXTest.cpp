// The number fields of PrismolithX's dialogs typed into through the X server under a window
// manager (the ctest entry PrismolithXDialogNumbersUnderWindowManager: xvfb-run,
// tests/with-window-manager, xdotool; xclip for a pasted text): as a person types over a field's
// selected text and presses OK. A text that is no number, or a number no crystal or view can
// take, is refused with the dialog's message, the dialog stays with the field selected, and
// nothing is built or changed.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "builder/Bonds.h"
#include "builder/TBuilderState.h"
#include "builder/ui/CrystalDialog.h"
#include "builder/ui/SplashWindow.h"
#include "builder/ui/TPrismolithApp.h"
#include "crystal/ElementData.h"
#include "platform/TickClock.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/ShownPixels.h"
#include "platform/ui/SyntheticEvents.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/builder/ui/MenuChoice.h"
#include "tests/platform/ui/WindowStacking.h"
#include "tests/prismolithx/OnAnXServer.h"

namespace qrvs::builder::dialog_numbers_on_x {
namespace {

namespace fs = std::filesystem;
using platform::FourChar;
using platform::ItemId;

// The layout of the window in which the program says its messages.
constexpr const char* kMessageLayout = "5000";
const fs::path kSiliconFile = fs::path(QRVS_TEST_DATA_DIR) / ".." / ".." / "examples" / "Si110.at";

// What a person does in one showing of a dialog: the field's text selected (or left as the
// dialog left it, to show that the dialog selected it), the text typed over it, then OK.
struct TTypedTurn {
  const char* what = "";
  int field = 0;
  const char* typed = "";
  bool selectFirst = true;
  bool paste = false;  // the text comes from the clipboard with Ctrl+V instead of keys
  std::function<void(platform::TPlatformWindow&)> before;  // fields set beside the typed one
  std::function<void(platform::TPlatformWindow&)> after;   // looks at the dialog before OK
};

// The text typed over the field's text, selected first.
TTypedTurn Typed(const char* what, int field, const char* typed) {
  TTypedTurn turn;
  turn.what = what, turn.field = field, turn.typed = typed;
  return turn;
}
// The text typed with no selecting first: over what the dialog left selected.
TTypedTurn TypedAgain(const char* what, int field, const char* typed) {
  TTypedTurn turn = Typed(what, field, typed);
  turn.selectFirst = false;
  return turn;
}

AtomRec CopperAt(float x, float y, float z) {
  AtomRec atom;
  atom.type = 1;
  atom.atomicNumber = 29;
  atom.symbol = ElementSymbol(29);
  atom.x = x, atom.y = y, atom.z = z;
  return atom;
}

class PrismolithXDialogNumbersOnX : public ::testing::Test {
protected:
  void SetUp() override {
    if (!RunsOnAnXServer()) GTEST_SKIP() << "needs an X server with a window manager (xvfb-run)";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is needed";
    // The basis editor stands in for its own dialog: copper's four atoms of the face-centred cell
    // in P 1.
    mEditors = InstallCrystalEditors(
        {[](TBuilderState&, Xtal& x) {
           x.basis = {CopperAt(0, 0, 0), CopperAt(0.5f, 0.5f, 0), CopperAt(0.5f, 0, 0.5f), CopperAt(0, 0.5f, 0.5f)};
           return true;
         },
         {},
         {}});
    mApp = std::make_unique<TPrismolithApp>();
    for (int k = 0; k < kSplashFrames; ++k) {
      platform::AdvanceTicks(kSplashFrameTicks);
      platform::DeliverPostedEvents();
    }
    mAnswers.emplace([this](const platform::TModalQuestion& q) { return Answer(q); });
  }
  void TearDown() override {
    mAnswers.reset();
    if (!mApp) return;
    mApp.reset();
    InstallCrystalEditors(mEditors);
  }

  platform::TModalAnswer Answer(const platform::TModalQuestion& q) {
    platform::TModalAnswer answer;
    if (q.kind == platform::QuestionKind::Alert) {
      mAlerts.push_back(q.text);
      return answer;
    }
    if (q.kind != platform::QuestionKind::Dialog || q.window == nullptr) return answer;
    if (q.layout == kMessageLayout) {  // the program's message window: its text, then OK
      mAlerts.push_back(q.window->GetControlText(ItemId(2)));
      q.window->ClickControl(ItemId(1));
      return answer;
    }
    mShown.push_back(q.layout);
    if (mTurns.empty() || q.layout != mLayout) {
      q.window->ClickControl(ItemId(2));  // a dialog that stays after its turns is cancelled
      return answer;
    }
    const TTypedTurn turn = mTurns.front();
    mTurns.erase(mTurns.begin());
    if (mBetweenTurns) mBetweenTurns();
    Type(*q.window, turn);
    q.window->ClickControl(ItemId(1));
    return answer;
  }

  // The turn's text typed into the dialog through the X server, the dialog made active first.
  void Type(platform::TPlatformWindow& window, const TTypedTurn& turn) {
    SCOPED_TRACE(turn.what);
    ASSERT_TRUE(test_stacking::SettleOnScreen(window));
    ASSERT_TRUE(test_stacking::ServeUntil([&] { return window.IsActive(); }));
    if (turn.before) turn.before(window);
    const platform::ControlId field = ItemId(turn.field);
    if (turn.selectFirst) {
      window.FocusControl(field);
      window.SelectControlText(field);
    }
    const std::string typed = turn.typed;
    if (turn.paste) {
      const fs::path clip = mHome.Folder() / "pasted.txt";
      std::ofstream(clip, std::ios::binary) << typed;
      ASSERT_EQ(test_on_x::RunServingEvents({"xclip", "-selection", "clipboard", "-i", clip.string()}), 0);
      const std::string before = window.GetControlText(field);
      ASSERT_EQ(std::system("xdotool key --delay 30 ctrl+v >/dev/null 2>&1"), 0);
      // The field takes the text whole, its tab too: the number and the next cell of the row; a
      // longer text up to the 255 bytes a field holds.
      ASSERT_TRUE(test_stacking::ServeUntil([&] { return window.GetControlText(field) != before; }))
          << "the field holds \"" << window.GetControlText(field).substr(0, 80) << "\"";
      EXPECT_EQ(window.GetControlText(field), typed.substr(0, 255));
      // The clipboard taken back, so that xclip, which serves it in the background, ends.
      platform::PutClipboardText("");
      if (turn.after) turn.after(window);
      return;
    }
    const std::string keys =
        typed.empty() ? "xdotool key --delay 30 BackSpace" : "xdotool type --delay 30 -- '" + typed + "'";
    ASSERT_EQ(std::system((keys + " >/dev/null 2>&1").c_str()), 0);
    ASSERT_TRUE(test_stacking::ServeUntil([&] { return window.GetControlText(field) == typed; }))
        << "the field holds \"" << window.GetControlText(field) << "\"";
    if (turn.after) turn.after(window);
  }

  // Chooses the menu command; its dialog of that layout is given the turns one showing after
  // another (a refused OK shows it again), and cancelled once they are done.
  void TypeTurns(const char* command, const char* layout, std::vector<TTypedTurn> turns) {
    mAlerts.clear();
    mShown.clear();
    mLayout = layout;
    mTurns = std::move(turns);
    ASSERT_TRUE(test::ChooseFromMenu(FourChar(command)));
    EXPECT_TRUE(mTurns.empty()) << mTurns.size() << " turns were not taken";
    mTurns.clear();
    mBetweenTurns = {};
  }

  TScratchHome mHome{"prismolithx-dialog-numbers"};
  TCrystalEditors mEditors;
  std::unique_ptr<TPrismolithApp> mApp;
  std::optional<TQuestionRecorder> mAnswers;
  std::string mLayout;
  std::vector<TTypedTurn> mTurns;
  std::function<void()> mBetweenTurns;  // looks at the program before each turn after the first
  std::vector<std::string> mAlerts, mShown;
};

// Crystal ▸ Crystal B ▸ Create…: an edge a with a decimal comma, a cut exponent, a word after
// it, nothing, or 10⁻³⁰ Å is refused with "No Entry for A"; the dialog stays with the field's
// text selected, so that the next text typed replaces it, and no crystal B is built. Copper's
// 3.615 Å then builds it, with the nearest-neighbour distance of fcc copper, a/√2 = 2.556 Å.
TEST_F(PrismolithXDialogNumbersOnX, CreateCrystalRefusesAnEdgeThatIsNoNumberOrNoLength) {
  const auto cubicRest = [](platform::TPlatformWindow& w) {
    for (const int item : {10, 11}) w.SetControlText(ItemId(item), "3.615");
    for (const int item : {15, 16, 17}) w.SetControlText(ItemId(item), "90");
    w.ClickControl(ItemId(20));  // the basis
  };
  TTypedTurn first = Typed("a decimal comma", 9, "3,615");
  first.before = cubicRest;
  const TBuilderState& state = mApp->State();
  mBetweenTurns = [&] { EXPECT_FALSE(state.Slot(TCrystalId::B).xtal.defined); };
  TypeTurns("BcrB", "129",
            {
                first,
                TypedAgain("a cut exponent", 9, "1.5e"),
                TypedAgain("a word after the number", 9, "4 x"),
                TypedAgain("nothing", 9, ""),
                TypedAgain("an edge of 1e-30 A", 9, "1e-30"),
                TypedAgain("copper's edge", 9, "3.615"),
            });
  EXPECT_EQ(mAlerts, std::vector<std::string>(5, "No Entry for A"));
  EXPECT_EQ(mShown, std::vector<std::string>(6, "129"));
  const TCrystalSlot& b = state.Slot(TCrystalId::B);
  ASSERT_TRUE(b.xtal.defined);
  EXPECT_FLOAT_EQ(b.xtal.a, 3.615f);
  // The distance from the corner to a face centre, (½, ½, 0), through the cell's metric.
  const double half[3] = {0.5, 0.5, 0};
  double square = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) square += half[i] * b.S.m[i][j] * half[j];
  EXPECT_NEAR(std::sqrt(square), 2.556, 5e-4);
}

// Crystal ▸ Crystal A ▸ Show Crystal A… on cubic silicon, whose edges b and c follow a: a page of
// a megabyte pasted into a is refused, and neither the paste, the edges copied from it nor the
// dialog shown again after the refusal widens the dialog; silicon's edge typed then is taken.
TEST_F(PrismolithXDialogNumbersOnX, APastedPageLeavesTheCrystalDialogItsWidth) {
  if (std::system("command -v xclip >/dev/null 2>&1") != 0) GTEST_SKIP() << "xclip is needed";
  mApp->OpenFiles({kSiliconFile});
  const TBuilderState& state = mApp->State();
  const std::string page(1 << 20, '7');
  std::vector<int> widths;
  const auto width = [&widths](platform::TPlatformWindow& w) {
    widths.push_back(w.Bounds().right - w.Bounds().left);
    for (const int item : {9, 10, 11})
      EXPECT_LE(w.ControlBounds(ItemId(item)).right, w.Bounds().right - w.Bounds().left);
  };
  TTypedTurn pasted = Typed("a pasted page", 9, page.c_str());
  pasted.paste = true;
  pasted.before = width;
  pasted.after = [&](platform::TPlatformWindow& w) {
    platform::DeliverPostedEvents();
    width(w);
    EXPECT_LE(w.GetControlText(ItemId(10)).size(), 255u);
  };
  TTypedTurn again = TypedAgain("shown again after the refusal", 9, "5.431");
  again.before = width;
  TypeTurns("BdcA", "129", {pasted, again});
  ASSERT_EQ(widths.size(), 3u);
  EXPECT_EQ(widths[1], widths[0]);
  EXPECT_EQ(widths[2], widths[0]);
  EXPECT_EQ(mAlerts.size(), 1u);
  EXPECT_FLOAT_EQ(state.Slot(TCrystalId::A).xtal.c, 5.431f);
}

// Option ▸ Interface Options…: a tilt with a decimal comma, a height with a cut exponent and a
// row of a table pasted into a shift are each refused saying what is no number, the dialog
// stays and the options keep their values; a tilt of 2.5° typed in full is taken.
TEST_F(PrismolithXDialogNumbersOnX, InterfaceOptionsRefuseTextsThatAreNoNumber) {
  const bool canPaste = std::system("command -v xclip >/dev/null 2>&1") == 0;
  mApp->OpenFiles({kSiliconFile});
  const TBuilderState& state = mApp->State();
  const TInterfaceSettings kept = state.interfaceSettings;
  const TVector keptShift = state.Slot(TCrystalId::A).xtal.shift;
  std::vector<TTypedTurn> turns{
      Typed("a tilt with a decimal comma", 15, "2,5"),
      Typed("a height with a cut exponent", 5, "1.5e"),
  };
  if (canPaste) {
    TTypedTurn pasted = Typed("a pasted row of a table", 7, "4\t283X");
    pasted.paste = true;
    turns.push_back(pasted);
  }
  for (const TTypedTurn& turn : std::vector<TTypedTurn>(turns)) {
    SCOPED_TRACE(turn.what);
    TypeTurns("Biop", "158", {turn});
    // A decimal comma is told to take a point.
    const std::string refusal = "\"" + std::string(turn.typed) + "\" is not a number";
    EXPECT_EQ(mAlerts, std::vector<std::string>{std::string(turn.typed) == "2,5"
                                                    ? refusal + ": type a decimal point (2.5)"
                                                    : refusal});
    EXPECT_EQ(mShown, (std::vector<std::string>{"158", "158"}));  // the dialog stayed, then Cancel
    EXPECT_EQ(state.interfaceSettings.rotationInterfaceX, kept.rotationInterfaceX);
    EXPECT_EQ(state.interfaceSettings.lowerBoundTop, kept.lowerBoundTop);
    EXPECT_EQ(state.Slot(TCrystalId::A).xtal.shift.x, keptShift.x);
  }
  TypeTurns("Biop", "158", {Typed("a tilt of 2.5 degrees", 15, "2.5")});
  EXPECT_TRUE(mAlerts.empty()) << mAlerts.front();
  EXPECT_EQ(mShown, std::vector<std::string>{"158"});
  EXPECT_FLOAT_EQ(state.interfaceSettings.rotationInterfaceX, 2.5f);
}

// Draw ▸ Draw Crystal A… on silicon: a zone index that is no number, has a decimal comma or is
// left empty, 10⁹ cells, cells with a decimal comma, and a width of the section that is no number
// or below 0 are refused (a text that is no number saying so, a number out of range with the
// dialog's message); the dialog stays with the refused field selected, so that the text typed
// next replaces it, and the view stays as it was. Typing into a field of a kind of view chooses
// that kind, and a width of 25 Å typed in full draws a section that wide.
TEST_F(PrismolithXDialogNumbersOnX, DrawCrystalRefusesIndicesCountsAndWidthsOutOfRange) {
  mApp->OpenFiles({kSiliconFile});
  const TBuilderState& state = mApp->State();
  const TViewState kept = state.view;
  const Xtal& silicon = state.Slot(TCrystalId::A).xtal;
  const std::int16_t keptCells = silicon.nx;
  const char* const zone = "Zone indices must be whole numbers between -999 and 999";
  const char* const cells = "The number of unit cells must be a whole number from 1 to 100";
  const char* const width = "The field of view must be greater than 0 Å and at most 100000 Å";
  const struct {
    TTypedTurn turn;
    const char* refusal;
  } rows[] = {
      {Typed("a zone index that is not a number", 5, "nan"), "\"nan\" is not a number"},
      {Typed("a zone index with a decimal comma", 6, "1,0"), "\"1,0\" is not a number: type a decimal point (1.0)"},
      {Typed("an empty zone index", 7, ""), zone},
      {Typed("a zone index of 1000", 7, "1000"), zone},
      {Typed("10^9 cells along a", 46, "1e9"), cells},
      {Typed("cells along b with a decimal comma", 47, "2,5"), "\"2,5\" is not a number: type a decimal point (2.5)"},
      {Typed("half a cell along c", 48, "0.5"), cells},
      {Typed("a width that is not a number", 9, "25 A"), "\"25 A\" is not a number"},
      {Typed("a width below 0", 9, "-5"), width},
      {Typed("a height of 0", 10, "0"), width},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.turn.what);
    // A letter typed over what the refusal left selected replaces it, and is refused in turn.
    TypeTurns("BdwA", "143", {row.turn, TypedAgain("typed over the selection", row.turn.field, "x")});
    EXPECT_EQ(mAlerts, (std::vector<std::string>{row.refusal, "\"x\" is not a number"}));
    EXPECT_EQ(mShown, std::vector<std::string>(3, "143"));
    EXPECT_EQ(state.view.viewZoneAxis, kept.viewZoneAxis);
    EXPECT_EQ(state.view.fieldOfViewX, kept.fieldOfViewX);
    EXPECT_EQ(state.view.xtalView, kept.xtalView);
    EXPECT_EQ(silicon.nx, keptCells);
  }
  TypeTurns("BdwA", "143", {Typed("a width of 25 A", 9, "25")});
  EXPECT_TRUE(mAlerts.empty()) << mAlerts.front();
  EXPECT_EQ(state.view.xtalView, TXtalViewKind::kSection);
  EXPECT_EQ(state.view.fieldOfViewX, 25.0f);
}

// Crystal ▸ Orientation Relation… with silicon as A and B: a plane index with a decimal comma,
// a direction that is no number, a normal index of 10⁵, a zone index of half a step or with a
// word after it, and a rotation about the zone of 10³⁰° are each refused (a text that is no
// number saying so, a number out of range with the field's message); the dialog stays with the
// refused field selected and no relation is defined. The twin relation (1 1 1) ∥ (1 1 1),
// [1 -1 0] ∥ [-1 1 0] is then taken: B turned 180° about [1 1 1].
TEST_F(PrismolithXDialogNumbersOnX, OrientationRelationRefusesIndicesThatAreNoNumberOrOutOfRange) {
  mApp->OpenFiles({kSiliconFile});
  TBuilderState& state = mApp->State();
  state.current = TCrystalId::B;
  ASSERT_TRUE(SetSameCrystal(state));
  state.current = TCrystalId::A;
  const auto twin = [](platform::TPlatformWindow& w) {
    const char* const entries[12] = {"1", "1", "1", "1", "1", "1", "1", "-1", "0", "-1", "1", "0"};
    for (int k = 0; k < 12; ++k) w.SetControlText(ItemId(10 + k), entries[k]);
    w.ClickControl(ItemId(4));  // by planes and directions
  };
  const char* const planes = "Invalid entry for || planes || dir.";
  const struct {
    TTypedTurn turn;
    const char* refusal;
  } rows[] = {
      {Typed("a plane index with a decimal comma", 11, "1,5"), "\"1,5\" is not a number: type a decimal point (1.5)"},
      {Typed("a direction that is no number", 16, "one"), "\"one\" is not a number"},
      {Typed("a plane index of 1e5", 10, "1e5"), planes},
      {Typed("a normal index of 1e5", 31, "1e5"), "Invalid entry for Interface plane normal"},
      {Typed("a zone index of half a step", 39, "0.5"), "Invalid entry for Zone Axis"},
      {Typed("a zone index with a word after it", 40, "1 x"), "\"1 x\" is not a number"},
      {Typed("a rotation about the zone of 1e30 degrees", 69, "1e30"),
       "The rotations about the zone must lie between -100000 and 100000 degrees"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.turn.what);
    TTypedTurn first = row.turn;
    first.before = twin;
    TypeTurns("Bori", "128", {first, TypedAgain("typed over the selection", row.turn.field, "x")});
    EXPECT_EQ(mAlerts, (std::vector<std::string>{row.refusal, "\"x\" is not a number"}));
    EXPECT_EQ(mShown, std::vector<std::string>(3, "128"));
    EXPECT_FALSE(state.orientation.orDefined);
  }
  TTypedTurn taken = Typed("the twin relation", 21, "0");
  taken.before = twin;
  TypeTurns("Bori", "128", {taken});
  EXPECT_TRUE(mAlerts.empty()) << mAlerts.front();
  ASSERT_TRUE(state.orientation.orDefined);
  // A turn of 180° about n = [1 1 1]/√3 keeps n and reverses [1 -1 0]: R = 2nnᵀ − 1, whose
  // diagonal is −1/3 and whose other entries are 2/3.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      EXPECT_NEAR(state.orientation.OR.m[i][j], i == j ? -1.0 / 3 : 2.0 / 3, 1e-5) << i << ", " << j;

  // A field of the defined relation emptied is refused with its group's message, the dialog
  // stays with the emptied field chosen for the index typed next, and its Cancel leaves the
  // twin relation as it was.
  const TMatrix twinned = state.orientation.OR;
  TypeTurns("Bori", "128",
            {Typed("an emptied plane index of B", 13, ""), TypedAgain("the index typed again", 13, "x")});
  EXPECT_EQ(mAlerts, (std::vector<std::string>{planes, "\"x\" is not a number"}));
  EXPECT_EQ(mShown, std::vector<std::string>(3, "128"));
  EXPECT_TRUE(state.orientation.orDefined);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(state.orientation.OR.m[i][j], twinned.m[i][j]);
}

// Misc ▸ Randomize… on silicon's section: a radius of -1 is refused and the dialog shows again;
// there a person drags the dialog larger, which moves the palette and the rows: each swatch then
// shows once, at its new place, and nothing is left where they were; 0.5 Å is then taken.
TEST_F(PrismolithXDialogNumbersOnX, RandomizeDrawsItsSwatchesOnceAfterARefusalAndAResize) {
  mApp->OpenFiles({kSiliconFile});
  TypeTurns("BdwA", "143", {Typed("a section 25 A wide", 9, "25")});
  const auto shown = [](platform::TPlatformWindow& w, platform::Point at) {
    test_stacking::Settle();
    return platform::ShownPixel(w, at).value_or(platform::RGBColor{1, 2, 3});
  };
  const platform::RGBColor white{0xffff, 0xffff, 0xffff};
  TTypedTurn again = TypedAgain("0.5 A after the refusal", 63, "0.5");
  again.before = [&](platform::TPlatformWindow& w) {
    // No separation to keep and one attempt an atom: the run after OK is short.
    w.SetControlText(ItemId(64), "0");
    w.SetControlText(ItemId(74), "1");
    const platform::Rect place = w.ControlBounds(ItemId(3)), swatch = w.ControlBounds(ItemId(31));
    w.SetContentSize(w.Bounds().Width() + 200, w.Bounds().Height() + 100);
    const platform::Rect movedPlace = w.ControlBounds(ItemId(3)), moved = w.ControlBounds(ItemId(31));
    ASSERT_NE(moved.left, swatch.left) << "the resize moved no swatch";
    ASSERT_NE(movedPlace.top, place.top);
    EXPECT_EQ(shown(w, {moved.left, moved.top}), platform::kBlack) << "no frame at the swatch's new place";
    EXPECT_EQ(shown(w, {movedPlace.left, movedPlace.top}), platform::kBlack) << "no frame at the type's new place";
    EXPECT_EQ(shown(w, {swatch.left, swatch.top}), white) << "a frame left at the swatch's old place";
    EXPECT_EQ(shown(w, {place.left, place.top}), white) << "a frame left at the type's old place";
  };
  TypeTurns("Brnd", "155", {Typed("a radius of -1 A", 63, "-1"), again});
  ASSERT_FALSE(mAlerts.empty());
  EXPECT_EQ(mAlerts.front(), "The displacement radius must lie from 0 to 10 \u00c5");
  EXPECT_EQ(mShown, (std::vector<std::string>{"155", "155"}));
  EXPECT_FLOAT_EQ(mApp->State().randomizeData.radius, 0.5f);
}

}  // namespace
}  // namespace qrvs::builder::dialog_numbers_on_x
