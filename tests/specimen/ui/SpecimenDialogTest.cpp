// The specimen's and the microscope's dialogs, run offscreen through the platform layer: the
// minimum beam intensity reached by 'lint', the unit-cell drawing reached by 'ucel' (all three
// views), and the slicing direction.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "specimen/SpecimenUserHooks.h"
#include "crystal/TCrystal.h"
#include "specimen/TMicroscope.h"
#include "specimen/TQuorvalisDataRec.h"
#include "specimen/TSpecimen.h"
#include "specimen/ui/SpecimenDialogs.h"
#include "specimen/ui/TDrawUnitCellDialog.h"
#include "specimen/ui/TDefineMicroscopeDialog.h"
#include "specimen/ui/TLensIntensityDialog.h"
#include "specimen/ui/TMicroscopeListDialog.h"
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include "specimen/ui/TSliceCellDialog.h"
#include "tests/support/TestSupport.h"
#include "platform/FileReplace.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"

namespace {

using platform::FourChar;
using platform::QrvsId;

// Answers each dialog by letting the step fill its window and then pressing the command.
class TDialogAnswers {
public:
  using Fill = std::function<void(platform::TPlatformWindow&)>;
  // Installs a responder for the object's lifetime. The lambda holds `this`, so the object must
  // stay where it was built while dialogs run. Questions of other kinds get a default answer and
  // are not counted.
  TDialogAnswers(const char* command, Fill fill) {
    mPrevious = platform::InstallModalResponder([this, command, fill](const platform::TModalQuestion& q) {
      platform::TModalAnswer answer;
      if (q.kind != platform::QuestionKind::Dialog) return answer;
      // Counted once per asking, so an OK that the dialog refuses raises this again and runs the
      // fill again on the same window.
      ++asked;
      // A fill passed as {} or nullptr is an empty std::function; calling one would throw, so such
      // tests press the command on the fields as shown.
      if (fill) fill(*q.window);
      answer.command = FourChar(command);
      return answer;
    });
  }
  // Puts back the responder found at construction, so scopes that overlap must end in reverse
  // order of their making.
  ~TDialogAnswers() { platform::InstallModalResponder(mPrevious); }
  int asked = 0;

private:
  platform::ModalResponder mPrevious;
};

// Connects the dialogs for one test and the calculation state it changes.
class TSpecimenDialogScope {
public:
  // Installing hooks returns the set that was there before. The first call saves the caller's
  // hooks and leaves an empty set, InstallSpecimenDialogs fills it, and the second call takes that
  // filled set out again. Two members are then replaced by recorders and the set goes back in, so
  // the real dialogs run while state changes and display requests are only noted.
  TSpecimenDialogScope() {
    mPrevious = InstallSpecimenUserHooks({});
    InstallSpecimenDialogs();
    TSpecimenUserHooks hooks = InstallSpecimenUserHooks({});
    // Masks accumulate by AND, so a cleared bit stays cleared until the test sets state again.
    hooks.maskCalculationState = [this](std::uint16_t mask) { state &= mask; };
    // Keeps plain addresses for comparison; a test clears the list before the step whose display
    // request it checks.
    hooks.showOnDisplay = [this](TCrystal& c) { shown.push_back(&c); };
    InstallSpecimenUserHooks(hooks);
  }
  ~TSpecimenDialogScope() { InstallSpecimenUserHooks(mPrevious); }
  // Five bits set at the start; a bit missing afterwards was cleared by a mask passed to the hook.
  std::uint16_t state = 0x1f;
  std::vector<TCrystal*> shown;

private:
  TSpecimenUserHooks mPrevious;
};

// One copper atom in a 4 Å cube, with its metric.
void MakeCopperCube(TCrystal& crystal) {
  // Sets neither cell nor atoms: they are those the crystal was constructed with. A failed
  // assertion here leaves this helper, not the test that called it.
  crystal.UpdateUnitCellParameters();
  ASSERT_TRUE(crystal.ApplySymmops());
}

TEST(SpecimenDialogs, LensIntensityThroughTheMicroscopeCommand) {
  TSpecimenDialogScope scope;
  TMicroscope microscope;
  std::string shownText;
  int focused = 0;
  {
    // Reads the text and the focus before typing, since the checks below are about the dialog as
    // it opened.
    TDialogAnswers answers("ok  ", [&](platform::TPlatformWindow& w) {
      shownText = w.GetControlText(QrvsId(3));
      focused = w.FocusedControl();
      w.SetControlText(QrvsId(3), "10.5");
    });
    bool handled = false;
    microscope.DoCommand(FourChar("lint"), &handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(answers.asked, 1);
  }
  EXPECT_EQ(shownText, "8.0");
  EXPECT_EQ(focused, 3);
  EXPECT_EQ(microscope.mLensIntensity, 10.5f);
  // 0x1f & mask = 0x07: the change cleared bits 0x08 and 0x10 and kept the three low ones.
  EXPECT_EQ(scope.state, 0x07);  // images and image-plane waves to compute again
  {
    // Back to full, as the 0x07 left by the first change would hide a mask applied on Cancel.
    scope.state = 0x1f;
    TDialogAnswers cancel("not!", [](platform::TPlatformWindow& w) { w.SetControlText(QrvsId(3), "3"); });
    bool handled = false;
    microscope.DoCommand(310, &handled);
    EXPECT_TRUE(handled);
  }
  EXPECT_EQ(microscope.mLensIntensity, 10.5f);
  EXPECT_EQ(scope.state, 0x1f);
  {
    // With no fill, OK returns the text shown for 10.5, which one decimal place holds exactly, so
    // the value read back equals the stored one.
    TDialogAnswers same("ok  ", {});
    microscope.DoCommand(FourChar("lint"), nullptr);
  }
  EXPECT_EQ(scope.state, 0x1f);  // an unchanged value recomputes nothing
}

TEST(SpecimenDialogs, DrawUnitCellDialogFieldsAndRadioButtons) {
  TUnitCellDrawing drawing;
  drawing.mViewMode = 1;
  // The fraction of 1.7 separates cutting from rounding: the field must show "1", where rounding
  // would give "2". It also shows below that a typed fraction survives.
  drawing.mDirection = TVector(1.7f, -2, 3, 0);
  drawing.mWidth = 25.4f;
  drawing.mThickness = 6;
  TDrawUnitCellDialog dialog(drawing);
  // The radio items do not follow the mode numbers: item 3 is mode 0, item 5 is mode 1 and item 4
  // is mode 2.
  EXPECT_EQ(dialog.GetControlValue(5), 1);
  EXPECT_EQ(dialog.GetControlValue(3), 0);
  EXPECT_EQ(dialog.GetDialogItemText(8).value_or(""), "1");
  EXPECT_EQ(dialog.GetDialogItemText(9).value_or(""), "-2");
  EXPECT_EQ(dialog.GetDialogItemText(6).value_or(""), "25");
  EXPECT_EQ(dialog.GetDialogItemText(7).value_or(""), "6");
  dialog.SetControlValue(3, 1);
  // The command of a radio button switches the others off, so item 5, on since construction, is
  // now 0. Item 7 is a text field and its command is not taken.
  EXPECT_TRUE(dialog.DoDialogCommand(FourChar("dg03")));
  EXPECT_EQ(dialog.GetControlValue(5), 0);
  EXPECT_FALSE(dialog.DoDialogCommand(FourChar("dg07")));
  // Typed again because the field holds the shortened "1"; OK reads the fields.
  dialog.SetDialogItemText(8, "1.7");
  dialog.SetDialogItemText(7, "abc");
  // A thickness that is no number is refused and the dialog stays; typed again, it is taken.
  int rounds = 0;
  // Round 1 leaves "abc" in place and presses OK, which is refused; round 2 types 6.5. Had the
  // first OK been taken, rounds would stay 1.
  TDialogAnswers ok("ok  ", [&rounds](platform::TPlatformWindow& w) {
    if (++rounds == 2) w.SetControlText(QrvsId(7), "6.5");
  });
  ASSERT_EQ(dialog.DoModal(), 1);
  EXPECT_EQ(rounds, 2);
  EXPECT_EQ(dialog.Drawing().mViewMode, 0);
  EXPECT_FLOAT_EQ(dialog.Drawing().mDirection.x, 1.7f);  // kept as typed
  EXPECT_FLOAT_EQ(dialog.Drawing().mThickness, 6.5f);
}

TEST(SpecimenDialogs, UnitCellCommandShowsEachView) {
  TSpecimenDialogScope scope;
  TCrystal crystal;
  MakeCopperCube(crystal);
  TSpecimen specimen(&crystal, TQuorvalisDataRec());
  struct Case {
    int radio;
    long mode;
    TCrystal* shown;
  };
  // Modes 0 and 1 put the parent crystal on display, mode 2 the specimen itself, which the pointer
  // comparison below tells apart.
  for (const Case c : {Case{3, 0, &crystal}, {5, 1, &crystal}, {4, 2, &specimen}}) {
    TDialogAnswers answers("ok  ", [&](platform::TPlatformWindow& w) {
      // Writes all three buttons, so exactly one is on whatever mode the pass before left in the
      // specimen.
      for (int item : {3, 4, 5}) w.SetControlValue(QrvsId(item), item == c.radio ? 1 : 0);
      w.SetControlText(QrvsId(8), "1");
      w.SetControlText(QrvsId(9), "1");
      w.SetControlText(QrvsId(10), "0");
      w.SetControlText(QrvsId(6), "12");
      w.SetControlText(QrvsId(7), "4");
    });
    bool handled = false;
    // Emptied per pass, so a size of 1 means this command asked for one display.
    scope.shown.clear();
    specimen.DoCommand(TSpecimen::kUnitCellCommand, &handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(specimen.mUnitCellViewMode, c.mode);
    ASSERT_EQ(scope.shown.size(), 1u);
    EXPECT_EQ(scope.shown[0], c.shown);
    // The same typed direction 1, 1, 0 ends in different places: in the parent's info text for
    // mode 0, and in the specimen's own zone axis for mode 2.
    if (c.mode == 0) {
      EXPECT_EQ(crystal.GetObjectInfoText(), "Crystal Unit Cell [1,1,0]");
    }
    if (c.mode == 1) {
      EXPECT_EQ(crystal.mViewMode, 1);  // the parent's cross-section
      EXPECT_EQ(crystal.mXSectionWidth, 12.0f);
    }
    if (c.mode == 2) {
      EXPECT_EQ(specimen.mZoneAxis, TVector(1, 1, 0, 0));
    }
  }
  // Cancel changes nothing.
  TDialogAnswers cancel("not!", [](platform::TPlatformWindow& w) { w.SetControlValue(QrvsId(3), 1); });
  scope.shown.clear();
  specimen.DoCommand(TSpecimen::kUnitCellCommand, nullptr);
  EXPECT_EQ(specimen.mUnitCellViewMode, 2);
  EXPECT_TRUE(scope.shown.empty());
}

TEST(SpecimenDialogs, SlicingParameters) {
  TSpecimenDialogScope scope;
  TCrystal crystal;
  MakeCopperCube(crystal);
  TQuorvalisDataRec record;
  record.mMonoLayer = 1;
  TSpecimen specimen(&crystal, record);
  TVector direction(1, 1, 0, 0);
  std::int16_t count = 7;
  bool potentials = false;
  bool dimmed = false;
  std::string shown;
  {
    // A count that is no number is refused and the dialog stays; 0 typed then is taken.
    int rounds = 0;
    // Round 1 records the opening state, then types a good z, a bad count and the check mark.
    // Round 2 corrects just the count; 2.5 and the check mark are still in the window from round
    // 1.
    TDialogAnswers answers("ok  ", [&](platform::TPlatformWindow& w) {
      // Returns early so that shown keeps the opening texts; read again here, the count field
      // would no longer hold them.
      if (++rounds == 2) {
        w.SetControlText(QrvsId(6), "0");
        return;
      }
      dimmed = !w.IsControlEnabled(QrvsId(3));
      shown = w.GetControlText(QrvsId(4)) + " " + w.GetControlText(QrvsId(6));
      w.SetControlText(QrvsId(5), "2.5");
      w.SetControlText(QrvsId(6), "x");
      w.SetControlValue(QrvsId(12), 1);
    });
    ASSERT_TRUE(specimen.GetSlicingParameters(direction, &count, &potentials));
    EXPECT_EQ(rounds, 2);
  }
  EXPECT_TRUE(dimmed);
  // The second "1" is the count field: it opens with 1 although the caller's count is 7, so that
  // argument carries the result out but does not fill the field.
  EXPECT_EQ(shown, "1 1");
  EXPECT_FLOAT_EQ(direction.z, 2.5f);
  EXPECT_EQ(count, 0);  // as typed; the caller decides
  EXPECT_TRUE(potentials);
  TDialogAnswers cancel("not!", [](platform::TPlatformWindow& w) { w.SetControlText(QrvsId(6), "9"); });
  // On Cancel the result is false and the arguments keep the values of the accepted run, despite
  // the 9 typed.
  EXPECT_FALSE(specimen.GetSlicingParameters(direction, &count, &potentials));
  EXPECT_EQ(count, 0);
  EXPECT_FLOAT_EQ(direction.z, 2.5f);
}

TEST(MicroscopeDialogs, DefineAddsAndEditComparesTexts) {
  // The microscope list and the changed flag are globals shared by the tests; an empty text
  // empties the list, here and again at the end.
  ReadUserMicroscopes({});
  gChangedMicroscope = false;
  {
    // An empty name gives "Untitled".
    TDialogAnswers answers("ok  ", [](platform::TPlatformWindow& w) {
      // Item 6 is the voltage; the name is item 4, left empty on purpose.
      EXPECT_EQ(w.GetControlText(QrvsId(6)), "");
      w.SetControlText(QrvsId(6), "300");
      w.SetControlText(QrvsId(8), "1.2");
      w.SetControlText(QrvsId(10), "30");
      w.SetControlText(QrvsId(12), "0.5");
    });
    EXPECT_TRUE(TDefineMicroscopeDialog::DefineMicroscope());
  }
  ASSERT_EQ(TUserMicroscope::mNumUserMicroscopes, 1);
  EXPECT_STREQ(gUserMicroscope[0].mName, "Untitled");
  EXPECT_FLOAT_EQ(gUserMicroscope[0].mCsMm, 1.2f);
  EXPECT_TRUE(gChangedMicroscope);
  // Cleared so that the check after the next dialog speaks for that dialog alone.
  gChangedMicroscope = false;
  {
    // Shown as "%.0f" and "%.2f"; OK without a change changes nothing.
    std::string shown[5];
    TDialogAnswers answers("ok  ", [&](platform::TPlatformWindow& w) {
      int i = 0;
      for (int item : {4, 6, 8, 10, 12}) shown[i++] = w.GetControlText(QrvsId(item));
      EXPECT_EQ(w.FocusedControl(), 4);
    });
    // The result tells whether the entry changed, not which button was pressed: OK on untouched
    // fields gives false, as Cancel does below.
    EXPECT_FALSE(TDefineMicroscopeDialog::ShowSelectedMicroscope(0));
    EXPECT_EQ(shown[1], "300");
    EXPECT_EQ(shown[2], "1.20");
    EXPECT_EQ(shown[3], "30.00");
    EXPECT_EQ(shown[4], "0.50");
    EXPECT_FALSE(gChangedMicroscope);
  }
  {
    // Cancel keeps the entry whatever was typed.
    TDialogAnswers cancel("not!", [](platform::TPlatformWindow& w) { w.SetControlText(QrvsId(4), "OTHER"); });
    EXPECT_FALSE(TDefineMicroscopeDialog::ShowSelectedMicroscope(0));
    EXPECT_STREQ(gUserMicroscope[0].mName, "Untitled");
  }
  {
    // An emptied name becomes "200CX".
    TDialogAnswers answers("ok  ", [](platform::TPlatformWindow& w) { w.SetControlText(QrvsId(4), ""); });
    EXPECT_TRUE(TDefineMicroscopeDialog::ShowSelectedMicroscope(0));
    EXPECT_STREQ(gUserMicroscope[0].mName, "200CX");
    EXPECT_TRUE(gChangedMicroscope);
  }
  // A full list refuses a new entry before asking.
  for (int i = 1; i < kMaxUserMicroscopes; ++i) ASSERT_TRUE(AddUserMicroscope("M", 200, 1, 2, 3));
  {
    TDialogAnswers answers("ok  ", nullptr);
    EXPECT_FALSE(TDefineMicroscopeDialog::DefineMicroscope());
    EXPECT_EQ(answers.asked, 0);
  }
  ReadUserMicroscopes({});
  gChangedMicroscope = false;
}

// The four numbers of an entry are read whole: "2OO" (letters O) was 2 kV and "abc" 0 kV, and went
// into the preferences and every microscope pop-up. Each is refused on OK with the field's
// message, the field selected, and the list keeps no entry.
TEST(MicroscopeDialogs, DefineRefusesNumbersThatAreNoneOrBeyondAMicroscope) {
  ReadUserMicroscopes({});
  // An empty voltage gets the range message, just as "0" does, rather than the one for text that
  // is no number. A comma has its own message, which suggests the point.
  const struct {
    int item;
    const char* typed;
    const char* message;
  } cases[] = {
      {6, "2OO", "\"2OO\" is not a number"},
      {6, "abc", "\"abc\" is not a number"},
      {6, "0", "The voltage must be greater than 0 kV and at most 10000 kV"},
      {6, "", "The voltage must be greater than 0 kV and at most 10000 kV"},
      {8, "1,2", "\"1,2\" is not a number: type a decimal point (1.2)"},
      {8, "1e30", "The spherical aberration must lie from -1000 to 1000 mm"},
      {10, "-5", "The spread of focus must lie from 0 to 100000 \u00c5"},
      {12, "2000", "The convergence must lie from 0 to 1000 mrad"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    qrvs::test_support::CapturedMessages captured;
    int focused = 0;
    int asked = 0;
    // Written out instead of using TDialogAnswers because the two rounds need different commands:
    // OK first, then Cancel to leave the dialog that stayed open.
    auto previous = platform::InstallModalResponder([&](const platform::TModalQuestion& q) {
      platform::TModalAnswer answer;
      if (q.kind != platform::QuestionKind::Dialog) return answer;
      // Fills the four fields with valid numbers and then spoils one, so the message and the focus
      // can come from that field alone.
      if (asked++ == 0) {
        for (const auto& [item, text] :
             {std::pair{6, "200"}, std::pair{8, "1.2"}, std::pair{10, "40"}, std::pair{12, "0.5"}})
          q.window->SetControlText(QrvsId(item), text);
        q.window->SetControlText(QrvsId(c.item), c.typed);
        answer.command = FourChar("ok  ");
      } else {
        focused = q.window->FocusedControl();
        answer.command = FourChar("not!");
      }
      return answer;
    });
    EXPECT_FALSE(TDefineMicroscopeDialog::DefineMicroscope());
    // Must come before the pass ends, since the responder refers to its local counters.
    platform::InstallModalResponder(previous);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(focused, c.item);
    EXPECT_EQ(captured.messages, std::vector<std::string>{c.message});
    EXPECT_EQ(TUserMicroscope::mNumUserMicroscopes, 0);
  }
}

TEST(MicroscopeDialogs, ListDeleteAddCancelRestoresAndOkWritesTheUserFile) {
  const std::filesystem::path home = std::filesystem::temp_directory_path() / "qrvs_microscope_list_dialog";
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home);
  const char* previous = std::getenv("XDG_CONFIG_HOME");
  // Copied before setenv, which may invalidate the text getenv points to. Afterwards previous
  // serves just to tell an unset variable from an empty one.
  const std::string kept = previous != nullptr ? previous : "";
  setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  ReadUserMicroscopes({});
  ASSERT_TRUE(AddUserMicroscope("A", 100, 1, 2, 3));
  ASSERT_TRUE(AddUserMicroscope("B", 200, 1, 2, 3));
  // Inside the list dialog: delete the first row, add one, then Cancel.
  auto run = [](const char* finalCommand) {
    int depth = 0;
    auto previousResponder = platform::InstallModalResponder([&](const platform::TModalQuestion& q) {
      platform::TModalAnswer answer;
      if (q.kind != platform::QuestionKind::Dialog) return answer;
      // The responder is re-entered: the add command opens the entry dialog while the list dialog
      // is still being answered. Raising depth before those commands run sends the inner dialog to
      // the else branch.
      if (depth++ == 0) {
        // The list dialog: its own commands, run from here, then the final answer.
        auto* dialog = dynamic_cast<TMicroscopeListDialog*>(TWindow::FromPlatformWindow(q.window));
        if (dialog != nullptr) {
          EXPECT_EQ(dialog->SelectedRow(), 0);
          // Deletes the selected row, then adds: A, B becomes B and then B, NEW. The order
          // matters, since the delete relies on row 0 being selected as the dialog opened.
          dialog->DoDialogCommand(FourChar("dg05"));
          dialog->DoDialogCommand(FourChar("dg04"));
        }
        answer.command = FourChar(finalCommand);
      } else {
        q.window->SetControlText(QrvsId(4), "NEW");
        for (const auto& [item, text] :
             {std::pair{6, "200"}, std::pair{8, "1.2"}, std::pair{10, "40"}, std::pair{12, "0.5"}})
          q.window->SetControlText(QrvsId(item), text);
        answer.command = FourChar("ok  ");
      }
      return answer;
    });
    const bool written = TMicroscopeListDialog::ShowUserMicroscopes();
    platform::InstallModalResponder(previousResponder);
    return written;
  };
  // Cancel brings back A and B although both commands had already run, and writes no file.
  EXPECT_FALSE(run("not!"));
  ASSERT_EQ(TUserMicroscope::mNumUserMicroscopes, 2);
  EXPECT_STREQ(gUserMicroscope[0].mName, "A");
  EXPECT_FALSE(std::filesystem::exists(UserMicroscopesFile()));
  EXPECT_TRUE(run("ok  "));
  ASSERT_EQ(TUserMicroscope::mNumUserMicroscopes, 2);
  EXPECT_STREQ(gUserMicroscope[0].mName, "B");
  EXPECT_STREQ(gUserMicroscope[1].mName, "NEW");
  ASSERT_TRUE(std::filesystem::exists(UserMicroscopesFile()));
  // Empties the list in memory first, so the two entries found next must have come from the file.
  ReadUserMicroscopes({});
  GetUserMicroscopes();
  EXPECT_EQ(TUserMicroscope::mNumUserMicroscopes, 2);
  EXPECT_STREQ(gUserMicroscope[1].mName, "NEW");
  {
    // A list that cannot be written says why, once, and the file keeps the list it had.
    qrvs::test_support::CapturedMessages captured;
    // Makes the file replacement fail with a read-only error until it is reset to 0, which is done
    // before the list is read back.
    platform::InjectFileErrorForTests(EROFS);
    EXPECT_FALSE(run("ok  "));
    platform::InjectFileErrorForTests(0);
    EXPECT_EQ(captured.messages,
              std::vector<std::string>{"The microscope list could not be saved: read-only file system"});
    ReadUserMicroscopes({});
    GetUserMicroscopes();
    ASSERT_EQ(TUserMicroscope::mNumUserMicroscopes, 2);
    // The refused run had turned B, NEW into NEW, NEW in the dialog; finding B first shows the
    // file kept its earlier contents.
    EXPECT_STREQ(gUserMicroscope[0].mName, "B");
  }
  if (previous != nullptr)
    setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  std::filesystem::remove_all(home);
  ReadUserMicroscopes({});
}

}  // namespace
