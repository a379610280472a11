// Layout windows run modally and answered by the test, the menu bar and its update-status, and
// the modal questions.

#include "PopUpMenuLayout.h"
#include "RecordingHandler.h"

#include "platform/ui/Menus.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/SyntheticEvents.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace platform_test;
using platform::FourChar;
using platform::QrvsId;

// Answers modal questions with the given function for as long as the object lives. The earlier
// responder comes back at the end of the scope, even when an ASSERT leaves the test early, so
// scopes may nest as long as the inner one ends first.
class TScopedResponder {
public:
  // Installing returns the responder that was in place, which is kept here for the destructor.
  explicit TScopedResponder(platform::ModalResponder responder)
      : mPrevious(platform::InstallModalResponder(std::move(responder))) {}
  ~TScopedResponder() { platform::InstallModalResponder(mPrevious); }

private:
  platform::ModalResponder mPrevious;
};

TEST(Layouts, AModalDialogAnsweredByTheTestReturnsItsResultAndFields) {
  auto dialog = platform::TPlatformWindow::FromNib("prompts", "Get2Numbers");
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->Kind(), 2001);
  ASSERT_TRUE(dialog->HasControl(QrvsId(3)));
  dialog->SetControlText(QrvsId(2), "Defocus range [nm]:");
  dialog->SetControlText(QrvsId(3), "0.00");
  dialog->SetControlText(QrvsId(4), "0.00");

  // One way to answer the dialog: the function acts on the window and returns a command, or zero
  // when it has already answered by other means, and `result` is what RunModal must then return.
  struct TCase {
    const char* name;
    std::function<platform::FourCharCode(platform::TPlatformWindow&)> answer;
    int result;
  };
  // The results seen here are 1 for accepting (by 'ok  ' or 'save'), 0 for cancelling and 2 for
  // the third answer.
  const std::vector<TCase> cases{
      {"OK button clicked", [](platform::TPlatformWindow& w) {
         w.ClickControl(QrvsId(1000));  // its `command` property sends 'ok  '
         return platform::FourCharCode{0};
       }, 1},
      {"cancel command", [](platform::TPlatformWindow&) { return FourChar("not!"); }, 0},
      {"third answer", [](platform::TPlatformWindow&) { return FourChar("no  "); }, 2},
      {"save command", [](platform::TPlatformWindow&) { return FourChar("save"); }, 1},
  };
  int field = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Gives each run its own text, "1.5" in the first case up to "4.5" in the last, so a value
    // left over from the run before cannot pass the check.
    ++field;
    std::vector<std::string> asked;
    // Called by RunModal while the dialog is up. It notes which layout asked, fills both fields as
    // a person would, and only then answers.
    TScopedResponder responder([&](const platform::TModalQuestion& q) {
      asked.push_back(q.nib + "/" + q.layout + " " + q.window->GetControlText(QrvsId(2)));
      q.window->SetControlText(QrvsId(3), std::to_string(field) + ".5");
      q.window->SetControlText(QrvsId(4), "-2");
      platform::TModalAnswer answer;
      answer.command = c.answer(*q.window);
      return answer;
    });
    EXPECT_EQ(dialog->RunModal(), c.result);
    // A single entry shows that one answer was enough to end the run. The same dialog object is
    // run again for the next case.
    EXPECT_EQ(asked, (std::vector<std::string>{"prompts/Get2Numbers Defocus range [nm]:"}));
    // Cancelled or not, the fields hold what was typed, for the caller to read or ignore.
    EXPECT_EQ(dialog->GetControlText(QrvsId(3)), std::to_string(field) + ".5");
    EXPECT_EQ(dialog->GetControlText(QrvsId(4)), "-2");
    EXPECT_FALSE(dialog->IsModal());
  }
}

TEST(Layouts, TheDialogsHandlerSeesItsButtonsFirstAndEndsTheRunItself) {
  TCommandLog log;
  // The list names the commands this handler takes for itself; taking 'ok  ' keeps the dialog's
  // own meaning of that command from ending the run.
  TRecordingHandler handler("dialog", log, {"ok  "});
  auto dialog = platform::TPlatformWindow::FromNib("prompts", "Get2Numbers", platform::WindowLayer::Document,
                                                   &handler);
  ASSERT_TRUE(dialog);
  int answers = 0;
  // The handler takes 'ok  ' (input refused, the dialog stays) until the third time.
  handler.onMouseDown = nullptr;
  TScopedResponder responder([&](const platform::TModalQuestion& q) {
    // The first two answers only send 'ok  ', which the handler takes, so the dialog stays and
    // asks again. On the third, EndModal has already set the result, so RunModal returns 7 and not
    // the 1 that 'ok  ' otherwise gives.
    if (++answers == 3) q.window->EndModal(7);
    platform::TModalAnswer answer;
    answer.command = FourChar("ok  ");
    return answer;
  });
  EXPECT_EQ(dialog->RunModal(), 7);
  EXPECT_EQ(answers, 3);
  EXPECT_EQ(log.entries.front(), "dialog:ok  :do");
}

TEST(Layouts, KeysGoToTheFocusedFieldThenTheHandlerAndReturnPressesTheDefaultButton) {
  TCommandLog log;
  TRecordingHandler handler("dialog", log);
  auto dialog = platform::TPlatformWindow::FromNib("prompts", "Get2Numbers", platform::WindowLayer::Document,
                                                   &handler);
  ASSERT_TRUE(dialog);
  // Return (13) must end the dialog with 1, as its OK button does, and Escape (27) with 0, as
  // cancelling does.
  for (const auto& [key, result] : {std::pair{std::uint32_t{13}, 1}, std::pair{std::uint32_t{27}, 0}}) {
    SCOPED_TRACE(key);
    dialog->SetControlText(QrvsId(3), "1");
    handler.keys.clear();
    handler.keyControls.clear();
    // The init capture makes an ordinary variable of the structured binding, which a lambda could
    // not capture by name before C++20.
    TScopedResponder responder([&, key = key](const platform::TModalQuestion& q) {
      q.window->FocusControl(QrvsId(3));
      platform::PostKey(*q.window, '4');
      platform::PostKey(*q.window, key);
      // The two keys are only queued at this point; they are delivered after this empty answer,
      // while the dialog is still running.
      return platform::TModalAnswer{};  // no command: the keys answer
    });
    EXPECT_EQ(dialog->RunModal(), result);
    // The '4' is added behind the "1" set above, and the key that ended the dialog leaves no
    // character in the field.
    EXPECT_EQ(dialog->GetControlText(QrvsId(3)), "14");
    ASSERT_FALSE(handler.keys.empty());
    // The handler is told of the '4' too, together with the number of the control that had the
    // focus, although the field has used the key.
    EXPECT_EQ(handler.keys.front().charCode, static_cast<std::uint32_t>('4'));
    EXPECT_EQ(handler.keyControls.front(), 3);
  }
}

// The little arrows of a layout: the upper arrow adds the step, the lower one subtracts it,
// within the range; each change the person makes sends the control's command, a held arrow
// repeats until it is let go, and values the program sets send nothing.
TEST(Layouts, LittleArrowsStepTheirValueAndSendTheirCommand) {
  TCommandLog log;
  TRecordingHandler handler("arrows", log);
  auto window = platform::TPlatformWindow::FromNib("Reconstruction", "PhasePlate", platform::WindowLayer::Document,
                                                   &handler);
  ASSERT_TRUE(window);
  ASSERT_TRUE(window->HasControl(QrvsId(212)));
  window->Show();
  const auto r = window->ControlBounds(QrvsId(212));
  // Points are relative to the control, so only its size counts. For one 14 wide and 20 high, the
  // upper point is {7, 2} and the lower one {7, 17}, each well inside its own arrow.
  const platform::Point upper{(r.right - r.left) / 2, 2}, lower{(r.right - r.left) / 2, r.bottom - r.top - 3};
  EXPECT_EQ(window->GetControlValue(QrvsId(212)), 10);
  // Press and release are queued together and then delivered, so the arrow is not held long enough
  // to repeat.
  const auto click = [&](platform::ControlId id, platform::Point where) {
    platform::PostControlMouseDown(*window, id, where);
    platform::PostControlMouseUp(*window, id, where);
    platform::DeliverPostedEvents();
  };
  click(QrvsId(212), upper);
  EXPECT_EQ(window->GetControlValue(QrvsId(212)), 11);
  click(QrvsId(212), lower);
  click(QrvsId(212), lower);
  EXPECT_EQ(window->GetControlValue(QrvsId(212)), 9);
  // The value went from 10 to 11, back to 10 and on to 9: three changes, and one command for each.
  EXPECT_EQ(log.entries, (std::vector<std::string>(3, "arrows:d212:do")));

  // At the end of the range a click changes nothing and sends nothing.
  log.entries.clear();
  // 1 is the low end of this control's range. The log stays empty below, which covers both this
  // setting by the program and the click that cannot go lower.
  window->SetControlValue(QrvsId(212), 1);
  click(QrvsId(212), lower);
  EXPECT_EQ(window->GetControlValue(QrvsId(212)), 1);
  EXPECT_TRUE(log.entries.empty());

  // Held, the arrow repeats; let go, it stops. The repeats come at the toolkit's pace, which a
  // busy machine slows: the arrow is held until four have come (or a generous limit passed).
  platform::PostControlMouseDown(*window, QrvsId(212), upper);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Starting from 1, the loop ends at 5, after four steps. Events must be delivered in each turn,
  // because the repeats arrive through them.
  while (window->GetControlValue(QrvsId(212)) <= 4 && std::chrono::steady_clock::now() < limit) {
    platform::DeliverPostedEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  platform::PostControlMouseUp(*window, QrvsId(212), upper);
  platform::DeliverPostedEvents();
  const int held = window->GetControlValue(QrvsId(212));
  // A value of 4 is enough here, so a run that reached the time limit one step short of the loop's
  // goal still passes.
  EXPECT_GT(held, 3);
  // Leaves time for a repeat that was still running to come due; delivering afterwards would then
  // change the value.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  platform::DeliverPostedEvents();
  EXPECT_EQ(window->GetControlValue(QrvsId(212)), held);
}

TEST(Layouts, ControlsByIdAndMissingLayouts) {
  // An unknown window in a known nib and an unknown nib both give a null pointer, which callers
  // have to check before use.
  EXPECT_EQ(platform::TPlatformWindow::FromNib("prompts", "NoSuchWindow"), nullptr);
  EXPECT_EQ(platform::TPlatformWindow::FromNib("nosuchnib", "Get2Numbers"), nullptr);
  auto dialog = platform::TPlatformWindow::FromNib("prompts", "Get2Numbers");
  ASSERT_TRUE(dialog);
  // An edit field's text is cut at 255 characters: of the 300 set here, the last 45 are lost
  // without any error.
  dialog->SetControlText(QrvsId(3), std::string(300, '7'));
  EXPECT_EQ(dialog->GetControlText(QrvsId(3)).size(), 255u);
  EXPECT_EQ(dialog->GetControlTitle(QrvsId(1000)), "OK");
  dialog->SetControlTitle(QrvsId(1001), "Don't");
  EXPECT_EQ(dialog->GetControlTitle(QrvsId(1001)), "Don't");
  dialog->EnableControl(QrvsId(4), false);
  EXPECT_FALSE(dialog->IsControlEnabled(QrvsId(4)));
  dialog->ShowControl(QrvsId(4), false);
  EXPECT_FALSE(dialog->IsControlShown(QrvsId(4)));
  dialog->Show();
  dialog->FocusControl(QrvsId(3));
  platform::DeliverPostedEvents();
  // Only the number of the focused control is returned, not the full id made by QrvsId.
  EXPECT_EQ(dialog->FocusedControl(), 3);
  // Missing controls: nothing happens and getters answer nothing.
  EXPECT_FALSE(dialog->HasControl(QrvsId(99)));
  EXPECT_EQ(dialog->GetControlValue(QrvsId(99)), 0);
  // The number 3 alone does not find the field: QrvsId(3) holds 255 characters at this point, yet
  // the id made by ItemId is a different one and finds no control.
  EXPECT_EQ(dialog->GetControlText(platform::ItemId(3)), "");
  // No check follows, as setting the text of a control that is not there simply has to return.
  dialog->SetControlText(QrvsId(99), "ignored");
}

// A dialog the program does not place opens centred across the screen's usable area, and an
// edit field widens for a value longer than it is.
TEST(Layouts, ADialogOpensOnTheScreenAndItsFieldsShowTheirValues) {
  auto dialog = platform::TPlatformWindow::FromNib("prompts", "Get2Numbers");
  ASSERT_TRUE(dialog);
  dialog->MakeModal();  // as the program makes every dialog before it shows
  EXPECT_FALSE(dialog->ShowsMenuBar());
  const std::string value = "-1234567.0000000000000000000000000001";
  dialog->SetControlText(QrvsId(3), value);
  dialog->Show();
  platform::DeliverPostedEvents();
  const platform::Rect area = platform::MainScreenBounds();
  const platform::Rect frame = dialog->StructureBounds();
  EXPECT_GE(frame.top, area.top);
  EXPECT_LE(frame.bottom, area.bottom);
  // Centred means equal margins left and right. On an area from 0 to 1280, a frame from 442 to 840
  // has margins of 442 and 440, and the difference of 2 is within the tolerance.
  EXPECT_NEAR(frame.left - area.left, area.right - frame.right, 4);  // the frame's border
  // The field must hold the long value unchanged, and the next check asks whether it is also wide
  // enough to show it whole.
  EXPECT_EQ(dialog->GetControlText(QrvsId(3)), value);
  EXPECT_TRUE(dialog->ControlTextFits(QrvsId(3)));
  EXPECT_TRUE(dialog->ControlTextFits(QrvsId(4)));
}

TEST(Menus, UpdateStatusBeforeAMenuShowsEnablesAndChecksItems) {
  ASSERT_TRUE(platform::LoadMenuBar());
  TCommandLog log;
  // The target knows only these three commands. Any other, such as 'stem', is offered to it but
  // not taken.
  TRecordingTarget application("app", log, {"calc", "iplc", "abou"});
  application.onCommand = [](platform::FourCharCode id, platform::CommandKind kind) {
    // The same callback also receives the command itself when an item is chosen, and that must not
    // change the menu.
    if (kind != platform::CommandKind::UpdateStatus) return;
    if (id == FourChar("calc")) platform::EnableMenuCommand(id, false);
    if (id == FourChar("iplc")) platform::CheckMenuCommand(id, true);
  };
  TScopedApplicationTarget installed(&application);
  ASSERT_TRUE(platform::HasMenuCommand(FourChar("calc")));
  // Installing the target changes nothing yet: the items keep their state until a menu that
  // contains them is opened.
  EXPECT_TRUE(platform::IsMenuCommandEnabled(FourChar("calc")));
  EXPECT_FALSE(platform::IsMenuCommandChecked(FourChar("iplc")));

  ASSERT_TRUE(platform::OpenMenuBarMenu("Simulation"));
  EXPECT_FALSE(platform::IsMenuCommandEnabled(FourChar("calc")));
  EXPECT_TRUE(platform::IsMenuCommandEnabled(FourChar("stem")));  // nobody knows it: left as it was
  // The target was asked about 'stem' as well, so its item stayed enabled because nobody answered,
  // not because nobody was asked.
  EXPECT_NE(std::find(log.entries.begin(), log.entries.end(), "app:stem:status"), log.entries.end());
  ASSERT_TRUE(platform::OpenMenuBarMenu("Edit"));
  // 'iplc' is brought up to date by opening the Edit menu.
  EXPECT_TRUE(platform::IsMenuCommandChecked(FourChar("iplc")));

  // Choosing an item sends its command down the road; a disabled item cannot be chosen.
  log.entries.clear();
  EXPECT_TRUE(platform::ChooseMenuCommand(FourChar("abou")));
  EXPECT_EQ(log.entries, (std::vector<std::string>{"app:abou:do"}));
  EXPECT_FALSE(platform::ChooseMenuCommand(FourChar("calc")));
}

TEST(Menus, ItemsAreRenamedRemovedAndSubmenusInserted) {
  ASSERT_TRUE(platform::LoadMenuBar());
  platform::SetMenuCommandText(FourChar("past"), "Paste Into");
  EXPECT_EQ(platform::MenuCommandText(FourChar("past")), "Paste Into");

  EXPECT_TRUE(platform::RemoveMenuCommand(FourChar("TstW")));
  EXPECT_FALSE(platform::HasMenuCommand(FourChar("TstW")));
  // Removing a command that is already gone reports false and does no harm.
  EXPECT_FALSE(platform::RemoveMenuCommand(FourChar("TstW")));

  // The font menu: fonts appended under the 'font' item with numbered commands.
  auto fonts = platform::TMenu::SubmenuOf(FourChar("font"));
  ASSERT_TRUE(fonts.IsValid());
  // The submenu starts out empty, as the count of 3 below shows, and its items get the commands
  // 4001, 4002 and 4003.
  for (int k = 1; k <= 3; ++k) fonts.AppendItem("Font " + std::to_string(k), 4000 + k);
  EXPECT_EQ(fonts.ItemCount(), 3);
  EXPECT_EQ(fonts.ItemCommand(2), 4002u);
  // Positions count from 1 and the new item takes the place named: the commands now run 4001, 77,
  // 4002, 4003. Removing item 2 closes the gap again, so item 3 below is 4003.
  fonts.InsertItem(2, "Inserted", 77);
  EXPECT_EQ(fonts.ItemCommand(2), 77u);
  EXPECT_EQ(fonts.ItemCommand(3), 4002u);
  fonts.RemoveItem(2);
  EXPECT_EQ(fonts.ItemCommand(2), 4002u);
  fonts.CheckItem(3, true);
  EXPECT_TRUE(platform::IsMenuCommandChecked(4003));

  // A menu made by the program hung under an item.
  auto groups = platform::TMenu::Create("Space Groups");
  groups.AppendItem("P 1", 9001);
  ASSERT_TRUE(platform::InsertSubmenu(FourChar("slmt"), groups));
  // The submenu is looked up again through its parent command, which shows that it really hangs in
  // the menu bar; the check after it finds its item by command alone.
  EXPECT_EQ(platform::TMenu::SubmenuOf(FourChar("slmt")).ItemCommand(1), 9001u);
  EXPECT_TRUE(platform::HasMenuCommand(9001));
}

TEST(ModalQuestions, AlertsAndFilePanelsAreAnsweredByTheTest) {
  std::vector<platform::QuestionKind> asked;
  TScopedResponder responder([&](const platform::TModalQuestion& q) {
    asked.push_back(q.kind);
    platform::TModalAnswer answer;
    switch (q.kind) {
      case platform::QuestionKind::Alert:
        // The three-button question gets its last button, Cancel, and any other alert its first,
        // so the two alerts below return 3 and 1.
        answer.button = q.buttons.size() == 3 ? 3 : 1;
        break;
      case platform::QuestionKind::SavePanel:
        // The file is answered only if the proposed name has come through to the question
        // unchanged; without a file the panel would count as cancelled.
        if (q.defaultName == "untitled.at") answer.file = "/tmp/structure.at";
        answer.format = 2;
        break;
      default:
        break;  // cancel
    }
    return answer;
  });
  platform::TAlert question;
  question.text = "Save changes?";
  question.buttons = {"Save", "Don't Save", "Cancel"};
  EXPECT_EQ(platform::ShowAlert(question), 3);
  EXPECT_EQ(platform::ShowAlert(platform::TAlert{platform::AlertKind::Stop, "Out of Memory"}), 1);

  platform::TSavePanel save;
  save.defaultName = "untitled.at";
  const auto choice = platform::ChooseSaveFile(save);
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->file, "/tmp/structure.at");
  EXPECT_EQ(choice->format, 2);
  EXPECT_FALSE(platform::ChooseOpenFile(platform::TOpenPanel{}));
  // Each call asked exactly one question, in the order of the calls, and the cancelled open panel
  // is among them.
  EXPECT_EQ(asked, (std::vector<platform::QuestionKind>{platform::QuestionKind::Alert, platform::QuestionKind::Alert,
                                                        platform::QuestionKind::SavePanel,
                                                        platform::QuestionKind::OpenPanel}));
}

// No responder is installed in this test. An alert then takes its default button, a file panel
// counts as cancelled and a modal dialog returns 0, the result of cancelling.
TEST(ModalQuestions, WithNobodyToAnswerADisplayLessRunNeverWaits) {
  platform::TAlert alert;
  alert.buttons = {"OK", "Cancel"};
  alert.defaultButton = 2;
  EXPECT_EQ(platform::ShowAlert(alert), 2);
  EXPECT_FALSE(platform::ChooseOpenFile(platform::TOpenPanel{}));
  auto dialog = platform::TPlatformWindow::FromNib("prompts", "Get2Numbers");
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->RunModal(), 0);
}

}  // namespace

namespace {

// A layout of four items, the third a separator.
class PopUpMenus : public ::testing::Test {
protected:
  platform_test::TPopUpMenuLayout mLayout{"test", "Shapes", {"Square", "Circle", "", "Star"}};
};

TEST_F(PopUpMenus, TheResponderSeesTheItemsAndTheCheckAndItsChoiceIsReturned) {
  // Keeps a copy of the last question, so that it can be examined after the menu has been
  // answered.
  platform::TModalQuestion asked;
  // The responder reads this by reference, so one responder serves all the rows as the loop
  // changes it.
  int answer = 0;
  TScopedResponder responder([&](const platform::TModalQuestion& q) {
    asked = q;
    platform::TModalAnswer a;
    a.button = answer;
    return a;
  });
  struct TCase { int answer; int result; };
  // A separator, no choice or an item past the end choose nothing.
  for (const TCase c : {TCase{4, 4}, TCase{1, 1}, TCase{3, 0}, TCase{0, 0}, TCase{5, 0}}) {
    // Item numbers count from 1 and include the separator, so "Star" is 4. Answering 3 hits the
    // separator and 5 lies past the end, and both come back as 0.
    answer = c.answer;
    EXPECT_EQ(platform::PopUpMenu("test", "Shapes", 2, {10, 20}), c.result) << c.answer;
  }
  EXPECT_EQ(asked.kind, platform::QuestionKind::PopUpMenu);
  EXPECT_EQ(asked.buttons, (std::vector<std::string>{"Square", "Circle", "", "Star"}));
  // For a pop-up menu this field carries the number of the checked item, the 2 passed in above.
  EXPECT_EQ(asked.format, 2);
}

TEST_F(PopUpMenus, AMenuThatIsNotInTheLayoutsCannotBeMade) {
  TScopedResponder responder([](const platform::TModalQuestion&) {
    ADD_FAILURE() << "no menu to ask about";
    return platform::TModalAnswer{};
  });
  // A menu that cannot be made gives -1, apart from the 0 of a menu shown with nothing chosen. The
  // responder must not be called at all, whether the menu or the whole nib is unknown.
  EXPECT_EQ(platform::PopUpMenu("test", "Colours", 1, {0, 0}), -1);
  EXPECT_EQ(platform::PopUpMenu("nowhere", "Shapes", 1, {0, 0}), -1);
}

TEST_F(PopUpMenus, WithNobodyToAnswerADisplayLessRunChoosesNothing) {
  EXPECT_EQ(platform::PopUpMenu("test", "Shapes", 1, {0, 0}), 0);
}

}  // namespace

namespace {

// The complex-image context menu the program ships: display choices 1-5, a separator at 6 and
// the new-image choices 7-11, the item numbers the image code acts on.
TEST(BundledPopUpMenus, ComplexDisplayHasItsElevenItems) {
  platform::TModalQuestion asked;
  TScopedResponder responder([&](const platform::TModalQuestion& q) {
    asked = q;
    platform::TModalAnswer a;
    a.button = 8;
    return a;
  });
  // 8 lies behind the separator and comes back unchanged, so the separator keeps its own number
  // and the items after it are not renumbered.
  EXPECT_EQ(platform::PopUpMenu("main", "ComplexDisplay", 1, {0, 0}), 8);
  ASSERT_EQ(asked.buttons.size(), 11u);
  // Index 5 is item 6, since the list counts from 0 and the menu from 1. The loop below makes sure
  // that no other item is a separator.
  EXPECT_TRUE(asked.buttons[5].empty());
  for (std::size_t i = 0; i < asked.buttons.size(); ++i) {
    if (i != 5) {
      EXPECT_FALSE(asked.buttons[i].empty()) << i;
    }
  }
}

}  // namespace
