// The layers on a real X server under a window manager (the ctest entry
// WindowStackingUnderWindowManager: xvfb-run, tests/with-window-manager, xdotool): palettes float
// above document windows and below a modal dialog, whatever a person clicks and whichever file
// panel the dialog opens. On the offscreen platform there is no window manager and it skips.

#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/SyntheticEvents.h"
#include "tests/platform/ui/WindowStacking.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using platform::FourChar;
using platform::MakeRect;
using qrvs::test_stacking::Names;
using qrvs::test_stacking::PalettesOver;
using qrvs::test_stacking::Settle;
using qrvs::test_stacking::SettleOnScreen;

bool OnAnXServer() {
  const char* name = std::getenv("QT_QPA_PLATFORM");
  return name != nullptr && std::string(name) == "xcb" && std::getenv("DISPLAY") != nullptr;
}

// A click of a person's mouse at a point of the screen, through the X server.
bool ClickOnTheScreen(platform::Point where) {
  const std::string command = "xdotool mousemove --sync " + std::to_string(where.h) + " " + std::to_string(where.v) +
                              " click 1 >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

std::unique_ptr<platform::TPlatformWindow> Palette(const std::string& title, const platform::Rect& bounds) {
  platform::TWindowSpec spec;
  spec.layer = platform::WindowLayer::Floating;
  spec.title = title;
  spec.bounds = bounds;
  spec.resizable = false;
  auto palette = std::make_unique<platform::TPlatformWindow>(spec);
  palette->Show();
  return palette;
}

TEST(WindowStacking, PalettesStayBelowAModalDialogAndAboveTheDocumentWindows) {
  if (!OnAnXServer()) GTEST_SKIP() << "needs an X server with a window manager (xvfb-run)";
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is needed";
  platform::TWindowSpec documentSpec;
  documentSpec.title = "Document";
  documentSpec.bounds = MakeRect(100, 120, 700, 600);
  platform::TPlatformWindow document(documentSpec);
  document.Show();
  auto left = Palette("Left palette", MakeRect(150, 200, 350, 300));
  auto right = Palette("Right palette", MakeRect(500, 200, 700, 300));
  ASSERT_TRUE(SettleOnScreen(document));
  ASSERT_TRUE(SettleOnScreen(*left));
  ASSERT_TRUE(SettleOnScreen(*right));
  // Above the document window, also after a click in it.
  EXPECT_EQ(Names(PalettesOver(document)), "Left palette, Right palette");
  ASSERT_TRUE(ClickOnTheScreen(document.LocalToGlobal({300, 400})));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Names(PalettesOver(document)), "Left palette, Right palette");

  // A dialog over both palettes, run modally as the program's dialogs are.
  platform::TWindowSpec dialogSpec;
  dialogSpec.title = "Settings";
  dialogSpec.bounds = MakeRect(250, 150, 650, 450);
  dialogSpec.showsMenuBar = false;
  platform::TPlatformWindow dialog(dialogSpec);
  dialog.MakeModal();
  const auto steps = [&] {
    ASSERT_TRUE(SettleOnScreen(dialog));
    EXPECT_EQ(Names(PalettesOver(dialog)), "") << "when it opens";

    // Clicks on a palette and on the document window, which the window manager raises, and in
    // the dialog.
    ASSERT_TRUE(ClickOnTheScreen(left->LocalToGlobal({20, 50})));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Names(PalettesOver(dialog)), "") << "after a click on a palette";
    ASSERT_TRUE(ClickOnTheScreen(document.LocalToGlobal({40, 440})));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Names(PalettesOver(dialog)), "") << "after a click on the document window";
    ASSERT_TRUE(ClickOnTheScreen(dialog.LocalToGlobal({200, 20})));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Names(PalettesOver(dialog)), "") << "after a click in the dialog";
    // On its title bar, which the window manager draws: the program sees no click there.
    ASSERT_TRUE(
        ClickOnTheScreen({dialog.Bounds().left + 60, (dialog.StructureBounds().top + dialog.Bounds().top) / 2}));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Names(PalettesOver(dialog)), "") << "after a click on its title bar";

    // A file panel the dialog opens, shown by the toolkit and closed again.
    const platform::ModalResponder responder = platform::InstallModalResponder({});
    bool looked = false;
    platform::LookAtNextFilePanel([&](const platform::TFilePanelView&) { looked = Settle(); });
    platform::TSavePanel panel;
    panel.prompt = "Save the settings as:";
    panel.defaultName = "settings.txt";
    EXPECT_FALSE(platform::ChooseSaveFile(panel).has_value());
    platform::InstallModalResponder(responder);
    EXPECT_TRUE(looked);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Names(PalettesOver(dialog)), "") << "after a file panel";
  };
  int asked = 0;
  const platform::ModalResponder previous = platform::InstallModalResponder([&](const platform::TModalQuestion& q) {
    platform::TModalAnswer answer;
    if (q.kind == platform::QuestionKind::Dialog && q.window == &dialog && ++asked == 1) steps();
    answer.command = FourChar("not!");
    return answer;
  });
  EXPECT_EQ(dialog.RunModal(), 0);
  platform::InstallModalResponder(previous);
  EXPECT_EQ(asked, 1);

  // The dialog gone, the palettes float above the document window again.
  dialog.Hide();
  document.Select();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Names(PalettesOver(document)), "Left palette, Right palette");
}

}  // namespace
