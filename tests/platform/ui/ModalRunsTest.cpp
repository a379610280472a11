// Modal runs and the window system: a window is modal from the moment it maps and is never
// unmapped and mapped again to change that (X11 window managers can lose such a quick pair and
// leave the window unmapped, with the program waiting on it).

#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformApplication.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/SyntheticEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::FourChar;

TEST(ModalRuns, AWindowIsModalFromItsFirstShowAndItsRunNeverUnmapsIt) {
  struct TCase {
    const char* name;
    bool makeModal;      // a dialog made modal before it is first shown
    bool shownBefore;    // shown by the program before its run (a dialog's constructor does)
    // Modal to the window system while it runs: a window shown before its run keeps what it
    // was (its run holds back the input to the other windows itself).
    bool modalInTheRun;
  };
  const TCase cases[] = {
      {"a dialog made modal, then shown", true, true, true},
      {"a modeless window shown, then run modally", false, true, false},
      {"a window first shown by its run", false, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto dialog = platform::TPlatformWindow::FromNib("prompts", "Get2Numbers");
    ASSERT_TRUE(dialog);
    if (c.makeModal) dialog->MakeModal();
    if (c.shownBefore) {
      dialog->Show();
      platform::DeliverPostedEvents();
      EXPECT_EQ(dialog->IsApplicationModal(), c.makeModal);
    }
    bool visibleThroughout = true, modalInRun = false;
    const platform::ModalResponder previous =
        platform::InstallModalResponder([&](const platform::TModalQuestion& q) {
          visibleThroughout = visibleThroughout && q.window->IsVisible();
          modalInRun = q.window->IsApplicationModal();
          platform::TModalAnswer answer;
          answer.command = FourChar("ok  ");
          return answer;
        });
    EXPECT_EQ(dialog->RunModal(), 1);
    platform::InstallModalResponder(previous);
    platform::DeliverPostedEvents();
    EXPECT_TRUE(visibleThroughout);
    EXPECT_EQ(modalInRun, c.modalInTheRun);
    EXPECT_TRUE(dialog->IsVisible());
    // Hidden by its caller and shown again, a window that only its run made modal is modeless.
    dialog->Hide();
    dialog->Show();
    EXPECT_EQ(dialog->IsApplicationModal(), c.makeModal);
  }
}

}  // namespace

// A name that is not UTF-8 comes from the command line byte for byte: Qt's strings would put
// U+FFFD in place of the bytes 0xE9 and 0xFF, naming a file that is not there.
TEST(ProgramArguments, ANameThatIsNotUtf8KeepsItsBytes) {
  EXPECT_EQ(platform::TPlatformApplication::Arguments(), std::vector<std::string>{"caf\xE9\xFF.at"});
}
