// The reflection tables' windows offscreen: sorting by a column label, the saved text, and the
// angle search's dialog, method switching and messages.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "crystal/TCrystal.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "diffraction/TRecipLattice.h"
#include "diffraction/ui/ReflectionTableWindows.h"
#include "diffraction/ui/THKLCalculatorWindow.h"
#include "diffraction/TDPDataObject.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/diffraction/DiffractionTestSupport.h"

namespace {

using platform::FourChar;
using platform::QrvsId;

TAtomScatteringFactor TableWindowFactor(const TRecipLattice& lattice) {
  // The lattice is held by reference, so it must outlive whatever keeps the returned function.
  // Atom types count from 1 and the form factor's index from 0, hence the subtraction.
  return [&lattice](float g2, const TAtom& a) {
    return lattice.form(g2, a.atomicNumber, a.debyeWaller, a.type - 1);
  };
}

TEST(ReflectionTableWindows, ColumnLabelsSortAndTheTextIsSaved) {
  TDiffractionMessages quiet;
  const TDiffractionFixture f = LoadDiffractionFixture("rutile");
  TRecipLattice lattice(f.crystal.get(), kSADPattern);
  // The test owns the opened window through this pointer and deletes it at the end, before the
  // lattice its factor refers to, which was declared earlier.
  std::unique_ptr<TReciprocalSpaceTable> table(
      OpenReciprocalSpaceTable(*f.crystal, TableWindowFactor(lattice), 200, 1.0f));
  ASSERT_TRUE(table);
  // Rows count from 1. The table opens sorted by g, and 000 has g = 0, so it comes first.
  EXPECT_EQ(table->RowLabel(1), "  0  0  0");
  // The first column is d = 1/g, which has no value at g = 0; the cell shows zero instead of an
  // infinity.
  EXPECT_EQ(table->CellText({1, 1}), "0.00");
  table->ClickInColLabel(2);  // already sorted by g
  EXPECT_EQ(table->SortKey(), TReciprocalSortKey::kG);
  table->ClickInColLabel(3);
  const auto& rows = table->Rows();
  // Structure factors sort from the strongest down, and neighbours may be equal, as
  // symmetry-related reflections are; hence the comparison that allows equality.
  for (std::size_t i = 1; i < rows.size(); ++i)
    EXPECT_GE(rows[i - 1].structureFactor, rows[i].structureFactor);
  // The labels must move with the rows: label 1 belongs to element 0 of the sorted list.
  EXPECT_EQ(table->RowLabel(1), ReflectionLabel(rows[0].hkl));
  const auto file = std::filesystem::temp_directory_path() / "reciprocal_table_test.txt";
  ASSERT_TRUE(table->SaveContent(file));
  std::ifstream in(file);
  std::string header;
  std::getline(in, header);
  EXPECT_EQ(header, "Reflection\td[\u00C5]\tg[1/\u00C5]\tS.F.\tEx.[\u00C5]");
  std::filesystem::remove(file);
}

TEST(ReflectionTableWindows, AngleSearchDialogSwitchesMethodsAndSaysWhenNothingMatches) {
  TDiffractionMessages messages;
  TAngleSearchParameters p;
  {
    TAngleSearchDialog dialog(&p);
    platform::TPlatformWindow* w = dialog.PlatformWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetControlText(QrvsId(3)), "45.00");
    // Items 12, 13 and 14 are the three search methods, one of them on at a time; a key typed in a
    // field belonging to a method selects that method.
    EXPECT_EQ(w->GetControlValue(QrvsId(12)), 1);
    dialog.DoKeyDownInControl(5, platform::TKeyEvent{});
    EXPECT_EQ(w->GetControlValue(QrvsId(13)), 1);
    EXPECT_EQ(w->GetControlValue(QrvsId(12)), 0);
    dialog.DoKeyDownInControl(3, platform::TKeyEvent{});
    // Typing in field 3 leaves the second method on, whereas field 5 had switched away from the
    // first.
    EXPECT_EQ(w->GetControlValue(QrvsId(13)), 1);
    dialog.DoKeyDownInControl(9, platform::TKeyEvent{});
    EXPECT_EQ(w->GetControlValue(QrvsId(14)), 1);
    // Text that is no number is refused on OK, the field selected; a spacing of 0 is taken.
    w->SetControlText(QrvsId(7), "abc");
    // The result is the number of the refused field, or 0 when the numbers can be read. This check
    // concerns the form of the text, not whether the value makes sense for a search.
    EXPECT_EQ(dialog.RefuseMistypedNumbers(), 7);
    EXPECT_EQ(messages.messages.back(), "\"abc\" is not a number");
    w->SetControlText(QrvsId(7), "2,5");
    EXPECT_EQ(dialog.RefuseMistypedNumbers(), 7);
    EXPECT_EQ(messages.messages.back(), "\"2,5\" is not a number: type a decimal point (2.5)");
    w->SetControlText(QrvsId(7), "0");
    EXPECT_EQ(dialog.RefuseMistypedNumbers(), 0);
    // Collecting follows a check that returned 0, so what is written to the parameters has been
    // read as numbers.
    dialog.CollectDialogInput();
  }
  // The third method, item 14, is stored as 2.
  EXPECT_EQ(p.method, 2);
  EXPECT_EQ(p.spacing1, 0.0f);
  // A spacing of 0 matches nothing: the search says so and opens no table.
  auto cube = MakeDiffractionCrystal(4, 4, 4, 90, 90, 90, {{29, 0, 0, 0}});
  TRecipLattice lattice(cube.get(), kSADPattern);
  // The search's dialog starts from these shared parameters, so the zero spacing gets into it
  // without any typing.
  gAngleSearchParameters = p;
  {
    TQuestionRecorder answer([](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      // The responder just confirms. No field is touched, so the window itself is not needed here.
      if (q.kind == platform::QuestionKind::Dialog) a.command = FourChar("ok  ");
      return a;
    });
    EXPECT_EQ(SearchForReciprocalAngle(*cube, TableWindowFactor(lattice)), nullptr);
  }
  // The last message is read next, and reading it from an empty list would be undefined; the
  // assertion stops the test first.
  ASSERT_FALSE(messages.messages.empty());
  EXPECT_EQ(messages.messages.back(), "Failed to find a matching angle for the given data");
  // The parameters are global, so the defaults are put back for the tests that run afterwards.
  gAngleSearchParameters = TAngleSearchParameters();
}

}  // namespace

namespace {

// Four decimals, as the calculator's fields show: √2/4 = 0.35355 becomes "0.3536", so expected and
// shown texts can be compared directly.
std::string CalculatorText(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", v);
  return text;
}

TEST(HKLCalculatorWindow, StartsWithTheCubesFourRowsAndFollowsEdits) {
  TDiffractionMessages messages;
  auto cube = MakeDiffractionCrystal(4, 4, 4, 90, 90, 90, {{29, 0, 0, 0}});
  auto window = std::make_unique<THKLCalculatorWindow>(cube.get());
  platform::TPlatformWindow* w = window->PlatformWindow();
  ASSERT_NE(w, nullptr);
  // For (1 0 0) in a cube of edge 4, |g| is 1/4 = 0.25, and the field below holds its reciprocal,
  // 4.
  EXPECT_EQ(window->GetDialogItemText(38).value_or(""), "0.2500");
  EXPECT_EQ(window->GetDialogItemText(41).value_or(""), "4.0000");
  // The four rows are the sign choices of (±1 0 0) against (0 ±1 0), 2 × 2, all at right angles.
  ASSERT_EQ(window->Results().size(), 4u);
  for (const auto& r : window->Results()) EXPECT_FLOAT_EQ(r.angle, 90.0f);
  // "-" alone changes nothing; a new index renews |g| at once, the angles on 'dg50'.
  window->SetDialogItemText(33, "-");
  window->DoKeyDownInControl(33, platform::TKeyEvent{});
  EXPECT_EQ(window->P(), TVector(1, 0, 0, 0));
  window->SetDialogItemText(33, "1");
  window->DoKeyDownInControl(33, platform::TKeyEvent{});
  EXPECT_EQ(window->GetDialogItemText(38).value_or(""), CalculatorText(std::sqrt(2.0f) / 4));
  // The rows are still those of the old index: editing renews the length alone, and the pairs wait
  // for the command.
  EXPECT_EQ(window->Results().size(), 4u);
  window->HandleCommand(FourChar("dg50"));
  // The second index now has two signs as well, so there are 4 × 2 = 8 pairs.
  EXPECT_EQ(window->Results().size(), 8u);  // (±1 ±1 0) against (0 ±1 0)
  // A new cell renews |g|. An edge that is no number, or none the files keep, is said and its
  // text kept for mending, the cell as it was; angles that close no cell give the cell back.
  window->SetDialogItemText(6, "8");
  window->HandleCommand(FourChar("dg01"));
  EXPECT_NEAR(window->G(1), 0.25f, 1e-6);
  const struct {
    int field;
    const char* typed;
    const char* said;
    const char* kept;
  } refused[] = {
      {6, "3,615", "\"3,615\" is not a number: type a decimal point (3.615)", "3,615"},
      {6, "0", "The cell lengths and angles do not make a cell.", "0"},
      {7, "1e-30", "The cell lengths and angles do not make a cell.", "1e-30"},
      {9, "170", "The cell lengths and angles do not make a cell.", "90.00"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.typed);
    const char* cell[] = {"8", "4", "4", "90", "90", "90"};
    // The six cell fields are filled again for each case, because a refusal may leave its bad text
    // standing and would spoil the next one.
    for (int i = 0; i < 6; ++i) window->SetDialogItemText(6 + i, cell[i]);
    window->SetDialogItemText(r.field, r.typed);
    // One angle of 170° beside two right angles still closes a cell. Two of them do not, as 170 +
    // 170 + 90 = 430 exceeds 360, so the second angle is changed too.
    if (r.field == 9) window->SetDialogItemText(10, "170");
    messages.messages.clear();
    window->HandleCommand(FourChar("dg01"));
    // The whole list is compared, so a refusal must be reported exactly once, without a second
    // message following from the first.
    EXPECT_EQ(messages.messages, std::vector<std::string>{r.said});
    EXPECT_EQ(window->GetDialogItemText(r.field).value_or(""), r.kept);
    EXPECT_NEAR(window->G(1), 0.25f, 1e-6);
  }
  // The document's crystal is untouched.
  EXPECT_EQ(cube->mA, 4.0f);
  window->Close();
  static_cast<void>(window.release());  // Close deleted it
}

}  // namespace

namespace {

TEST(ReflectionToolCommands, EnableWithADocumentAndEditTheDefaults) {
  TDiffractionMessages quiet;
  const TCrystal* shown = nullptr;
  TDPDataObject defaults;
  TReflectionToolCommands::TSource source;
  // Both sources are asked through functions instead of being handed over as values, so the
  // commands can follow a document that opens or closes later. The captured locals must outlive
  // the commands.
  source.crystal = [&] { return shown; };
  source.patternDefaults = [&] { return &defaults; };
  TReflectionToolCommands commands(source);
  bool enabled = true;
  // The result says whether the command is known here, the flag whether it can be used now.
  // Without a crystal it is known but disabled, and the flag starts true so that it has to be
  // written.
  EXPECT_TRUE(commands.GetCommandStatus(FourChar("sran"), &enabled, nullptr));
  EXPECT_FALSE(enabled);
  EXPECT_TRUE(commands.GetCommandStatus(701, &enabled, nullptr));
  EXPECT_FALSE(enabled);
  // A command that is not one of these returns false, which leaves it to another handler.
  EXPECT_FALSE(commands.GetCommandStatus(FourChar("calc"), &enabled, nullptr));
  EXPECT_TRUE(commands.GetCommandStatus(FourChar("opdp"), &enabled, nullptr));
  // Editing the defaults needs no crystal, so this command stays available when no document is
  // shown.
  EXPECT_TRUE(enabled);
  {
    TQuestionRecorder answer([](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      if (q.kind == platform::QuestionKind::Dialog && q.window) {
        q.window->SetControlText(QrvsId(12), "700");
        a.command = FourChar("ok  ");
      }
      return a;
    });
    bool handled = false;
    commands.DoCommand(309, &handled);
    EXPECT_TRUE(handled);
  }
  // The dialog's OK wrote to the object the source returned, not to a copy of it.
  EXPECT_FLOAT_EQ(defaults.mCameraLength, 700.0f);
}

}  // namespace
