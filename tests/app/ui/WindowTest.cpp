/*
 * Exercises TWindow alone and together with the window list, the application object, the menus and
 * posted events. Recording subclasses append a word to a shared journal string when a handler is
 * reached, so comparing the string proves both which handlers ran and in what order. Posted input
 * is only queued: DeliverPostedEvents has to run before its effect can be checked. The recording
 * windows show themselves on construction, so the one created last starts in front of its layer.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AppTestSupport.h"
#include "app/ui/TApplication.h"
#include "app/ui/TWindow.h"
#include "app/ui/TWindowList.h"
#include "app/UserMessages.h"
#include "platform/ui/Commands.h"
#include "platform/ui/Menus.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/Port.h"
#include "platform/ui/SyntheticEvents.h"
#include "app/StopRequests.h"

namespace {

using platform::FourChar;

TEST(WindowCoordinates, LongFormsRoundHalvesAwayFromZero) {
  TWindow window;
  window.SetZoomAndPan(2.0, 0.0, 0.0);
  // The L suffix picks the integer overload: 1 / 2.0 = 0.5 rounds to 1, and -0.5 to -1. The double
  // overload below returns the fraction unrounded.
  EXPECT_EQ(window.ScreenToObjectX(1L), 1);
  EXPECT_EQ(window.ScreenToObjectX(-1L), -1);
  EXPECT_DOUBLE_EQ(window.ScreenToObjectX(1.0), 0.5);
  EXPECT_DOUBLE_EQ(window.ScreenToObjectX(-1.0), -0.5);
  window.SetZoomAndPan(3.0, 0.0, 0.0);
  EXPECT_EQ(window.ScreenToObjectY(5L), 2);
  EXPECT_EQ(window.ScreenToObjectY(-5L), -2);
  EXPECT_NEAR(window.ScreenToObjectY(5.0), 1.6667, 1e-4);
  EXPECT_NEAR(window.ScreenToObjectY(-5.0), -1.6667, 1e-4);
}

TEST(WindowCoordinates, PanAndZoomMapBothWaysForEveryForm) {
  TWindow window;
  // Object to screen is value * zoom + pan, so x gives 3 * 4 + 10 = 22 and y gives 5 * 4 - 20 = 0.
  window.SetZoomAndPan(4.0, 10.0, -20.0);
  platform::Point point{3, 5};
  window.ObjectToScreen(point);
  EXPECT_EQ(point, (platform::Point{22, 0}));
  window.ScreenToObject(point);
  EXPECT_EQ(point, (platform::Point{3, 5}));

  platform::Rect rect = platform::MakeRect(1, 2, 3, 4);
  window.ObjectToScreen(rect);
  EXPECT_EQ(rect, platform::MakeRect(14, -12, 22, -4));

  // Float forms keep fractions.
  FPoint fpoint{0.5f, 0.25f};
  window.ObjectToScreen(fpoint);
  EXPECT_EQ(fpoint, (FPoint{12.0f, -19.0f}));
  window.ScreenToObject(fpoint);
  EXPECT_EQ(fpoint, (FPoint{0.5f, 0.25f}));
  FRect frect{1.0f, 1.0f, 2.0f, 2.0f};
  // The inverse subtracts the pan before dividing by the zoom: left is (1 - 10) / 4 = -2.25 and
  // top is (1 + 20) / 4 = 5.25.
  window.ScreenToObject(frect);
  EXPECT_FLOAT_EQ(frect.left, -2.25f);
  EXPECT_FLOAT_EQ(frect.top, 5.25f);

  window.ResetPanAndZoom();
  EXPECT_EQ(window.ObjectToScreenX(7L), 7);
}

TEST(WindowList, NewestFirstAndFoundByPlatformWindow) {
  TWindow a, b;
  TWindowList list;
  list.AddTWindow(&a);
  list.AddTWindow(&b);
  EXPECT_EQ(list.GetTWindow(0), &b);
  // Two windows fill indices 0 and 1; an index past either end yields null rather than an
  // out-of-range read.
  EXPECT_EQ(list.GetTWindow(2), nullptr);
  EXPECT_EQ(list.GetTWindow(-1), nullptr);
  EXPECT_EQ(list.GetTWindow(static_cast<const platform::TPlatformWindow*>(nullptr)), &b);
  list.RemoveTWindow(&b);
  // Removing a window that is no longer listed changes nothing, so the count stays at 1 for the
  // remaining window.
  list.RemoveTWindow(&b);
  EXPECT_EQ(list.WindowCount(), 1);
}

// A document window that records what reaches it and takes one command of its own.
class TTestWindow : public TWindow {
public:
  // Both pointers are borrowed and must outlive the window. The fixture owns the journal, which
  // therefore lasts longer than windows local to a test body.
  explicit TTestWindow(std::string* journal, bool* destroyed = nullptr)
      : TWindow(Spec()), mJournal(journal), mDestroyed(destroyed) {
    Show();
  }
  ~TTestWindow() override {
    if (mDestroyed != nullptr) *mDestroyed = true;
  }
  // The command is logged before it is decided, so the journal also shows commands this window
  // turns down. Returning false lets the command travel on to the application.
  bool HandleCommand(std::uint32_t cmd) override {
    *mJournal += "window:" + platform::FourCharText(cmd) + ";";
    if (cmd == FourChar("mine")) return true;
    return TWindow::HandleCommand(cmd);
  }
  int AskSaveContent() override {
    *mJournal += "ask;";
    return mAnswer;
  }
  bool HasContentToSave() const override { return true; }
  bool SaveContent(const std::filesystem::path& file) override {
    *mJournal += "write " + file.filename().string() + ";";
    return mWriteWorks;
  }

  // The reply AskSaveContent gives: 0 cancels, 1 saves, 2 closes without saving. The default
  // cancels, so a test that expects a close after the question must set it.
  int mAnswer = 0;
  bool mWriteWorks = true;

private:
  // Static because it runs while the base class argument is being built, before any member of this
  // class exists.
  static platform::TWindowSpec Spec() {
    platform::TWindowSpec spec;
    spec.title = "Test";
    return spec;
  }
  std::string* mJournal;
  bool* mDestroyed;
};

class TTestApplication : public TApplication {
public:
  explicit TTestApplication(std::string* journal) : mJournal(journal) {}
  // Takes 'appl' itself and leaves the rest to the base class; the short-circuit keeps 'appl' from
  // reaching the base.
  bool HandleCommand(std::uint32_t id) override {
    *mJournal += "app:" + platform::FourCharText(id) + ";";
    return id == FourChar("appl") || TApplication::HandleCommand(id);
  }

private:
  std::string* mJournal;
};

class WindowEvents : public ::testing::Test {
protected:
  void SetUp() override {
    platform::LoadMenuBar();
  }
  std::string mJournal;
};

TEST_F(WindowEvents, CommandsReachTheFocusedWindowThenTheApplication) {
  TTestApplication application(&mJournal);
  TTestWindow window(&mJournal);
  EXPECT_TRUE(platform::SendCommand(FourChar("mine")));
  EXPECT_EQ(mJournal, "window:mine;");
  mJournal.clear();
  EXPECT_TRUE(platform::SendCommand(FourChar("appl")));
  EXPECT_EQ(mJournal, "window:appl;app:appl;");
  mJournal.clear();
  // A command that neither side takes visits both and comes back as false.
  EXPECT_FALSE(platform::SendCommand(FourChar("none")));
  EXPECT_EQ(mJournal, "window:none;app:none;");
  // 'svwn' is taken by the window and does nothing.
  mJournal.clear();
  EXPECT_TRUE(platform::SendCommand(FourChar("svwn")));
  EXPECT_EQ(mJournal, "window:svwn;");
}

TEST_F(WindowEvents, MenuEnablingFollowsTheSameRoad) {
  TTestApplication application(&mJournal);
  TTestWindow window(&mJournal);
  // The menu items are first put into the opposite of the expected state, so the checks pass only
  // if the status update really changes them.
  platform::EnableMenuCommand(FourChar("clos"), false);
  platform::CheckMenuCommand(FourChar("clos"), true);
  platform::EnableMenuCommand(FourChar("abou"), false);
  platform::SendCommand(FourChar("clos"), platform::CommandKind::UpdateStatus);
  EXPECT_TRUE(platform::IsMenuCommandEnabled(FourChar("clos")));
  EXPECT_FALSE(platform::IsMenuCommandChecked(FourChar("clos")));
  // The item is tested only when the loaded menu bar has it, because the enabled check needs an
  // existing item.
  if (platform::HasMenuCommand(FourChar("abou"))) {
    EXPECT_TRUE(platform::SendCommand(FourChar("abou"), platform::CommandKind::UpdateStatus));
    EXPECT_TRUE(platform::IsMenuCommandEnabled(FourChar("abou")));
  }
}

TEST_F(WindowEvents, CloseBoxAsksAboutUnsavedContentAndCancelKeepsTheWindow) {
  bool destroyed = false;
  // Allocated with new because a successful close destroys the window. After the second delivery
  // the pointer dangles, so only the flag, which lives outside the window, is read.
  auto* window = new TTestWindow(&mJournal, &destroyed);
  window->SetContentChanged(true);
  window->mAnswer = 0;  // cancel
  platform::PostCloseBoxClick(*window->PlatformWindow());
  platform::DeliverPostedEvents();
  EXPECT_EQ(mJournal, "window:clos;ask;");
  EXPECT_FALSE(destroyed);
  EXPECT_TRUE(window->ContentChanged());
  EXPECT_TRUE(window->IsVisible());

  mJournal.clear();
  window->mAnswer = 2;  // do not save
  platform::PostCloseBoxClick(*window->PlatformWindow());
  platform::DeliverPostedEvents();
  // The journal holds no "write" entry: answer 2 discards the content and closes without calling
  // SaveContent.
  EXPECT_EQ(mJournal, "window:clos;ask;");
  EXPECT_TRUE(destroyed);
}

TEST_F(WindowEvents, SaveKeepsTheUnsavedMarkWhenTheWriteFails) {
  TScratchHome home("save");
  // The lambda holds home by reference, so home is declared first and is destroyed after the
  // recorder. Questions other than the save panel get a default answer.
  TQuestionRecorder questions([&](const platform::TModalQuestion& question) {
    platform::TModalAnswer answer;
    if (question.kind == platform::QuestionKind::SavePanel)
      answer.file = home.Folder() / question.defaultName;
    return answer;
  });
  TTestWindow window(&mJournal);
  window.SetContentChanged(true);
  window.mWriteWorks = false;
  EXPECT_FALSE(window.Save());
  EXPECT_TRUE(window.ContentChanged());
  // The panel's default name is the window title with .txt added, hence "Test" becomes Test.txt.
  EXPECT_EQ(mJournal, "write Test.txt;");
  ASSERT_EQ(questions.mQuestions.size(), 1u);
  EXPECT_EQ(questions.mQuestions[0].text, "Save");

  window.mWriteWorks = true;
  EXPECT_TRUE(window.SaveAs());
  // SaveAs writes successfully yet leaves the unsaved mark set; only the following Save clears it.
  EXPECT_TRUE(window.ContentChanged());
  EXPECT_TRUE(window.Save());
  EXPECT_FALSE(window.ContentChanged());
}

TEST_F(WindowEvents, CancelledSavePanelKeepsTheWindowOpen) {
  TQuestionRecorder questions;  // every panel cancelled
  TTestWindow window(&mJournal);
  window.SetContentChanged(true);
  window.mAnswer = 1;  // save
  // Choosing to save and then cancelling the panel leaves the content unwritten, so the close is
  // refused and the mark stays.
  EXPECT_FALSE(window.AttemptClose());
  EXPECT_TRUE(window.ContentChanged());
}

TEST_F(WindowEvents, ShiftClosesWithoutAsking) {
  TTestWindow window(&mJournal);
  window.SetContentChanged(true);
  // The key press has to be delivered before AttemptClose, which takes no modifiers as arguments.
  // Shift is released afterwards so that the test does not leave it held.
  platform::PostModifierKeys(*window.PlatformWindow(), {.shift = true}, true);
  platform::DeliverPostedEvents();
  EXPECT_TRUE(window.AttemptClose());
  platform::PostModifierKeys(*window.PlatformWindow(), {.shift = true}, false);
  platform::DeliverPostedEvents();
  EXPECT_EQ(mJournal.find("ask"), std::string::npos);
}

TEST_F(WindowEvents, ListenerSideAddressesTheWindowByItsNumber) {
  // The second window is shown later and covers this one. Once DoCommand has run the roles are
  // swapped: from then on `back` is the front window and `front` is behind it.
  TTestWindow back(&mJournal);
  TTestWindow front(&mJournal);
  bool handled = false;
  back.DoCommand(back.WindowNumber(), &handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(TWindow::FrontDocumentWindow(), &back);
  // Already in front: the flag is left as it was.
  handled = false;
  back.DoCommand(back.WindowNumber(), &handled);
  EXPECT_FALSE(handled);

  bool enabled = false, checked = false;
  EXPECT_TRUE(back.GetCommandStatus(back.WindowNumber(), &enabled, &checked));
  EXPECT_TRUE(enabled && checked);
  // A document window that is not in front leaves the menu alone.
  enabled = checked = false;
  // Returning false goes with leaving both flags untouched, which is why they are cleared just
  // before the call.
  EXPECT_FALSE(front.GetCommandStatus(4, &enabled, &checked));
  EXPECT_FALSE(enabled);
  EXPECT_TRUE(back.GetCommandStatus(2012, &enabled, &checked));
  EXPECT_TRUE(enabled);
}

TEST_F(WindowEvents, PrintingCentresTheContentOnThePage) {
  platform::TWindowSpec spec;
  spec.bounds = platform::MakeRect(50, 50, 450, 350);
  TWindow window(spec);
  platform::TPort& port = window.PlatformWindow()->Port();
  // The whole window is painted red so that any printed pixel stands out from the white page.
  port.ForeColor({65535, 0, 0});
  port.PaintRect(port.Bounds());
  platform::TOffscreenWorld page(platform::MakeRect(0, 0, 612, 792), 32);
  window.Print(page.Port().Bounds(), page.Port());
  // A 400 x 300 content on a 612 x 792 page lands at left 106, top 246.
  EXPECT_EQ(page.Port().GetPixel({106, 246}), (platform::RGBColor{65535, 0, 0}));
  EXPECT_EQ(page.Port().GetPixel({105, 246}), platform::kWhite);
  EXPECT_EQ(page.Port().GetPixel({106, 245}), platform::kWhite);
  // The last content pixel is 106 + 399 = 505 across and 246 + 299 = 545 down. The white
  // neighbours on each side would reveal a shift or a scaling by even one pixel.
  EXPECT_EQ(page.Port().GetPixel({505, 545}), (platform::RGBColor{65535, 0, 0}));
  EXPECT_EQ(page.Port().GetPixel({506, 545}), platform::kWhite);
}

// Records the mouse and key operations that reach it.
class TInputWindow : public TWindow {
public:
  TInputWindow(std::string* journal, platform::WindowLayer layer, TWindowLayerKind kind)
      : TWindow(Spec(layer)), mJournal(journal) {
    SetWindowLayer(kind);
    Show();
  }
  // Returning false lets a control-click carry on as an ordinary mouse down, which gives
  // "right;down;". A click of the secondary button ends here whatever is returned.
  bool DoMouseRightClick(const platform::TMouseEvent&) override {
    *mJournal += "right;";
    return false;
  }
  bool DoMouseDownInContent(const platform::TMouseEvent&) override {
    *mJournal += "down;";
    return true;
  }
  void DoIdle() override { *mJournal += "idle;"; }
  void DoKeyDownInControl(int, const platform::TKeyEvent&) override { *mJournal += "key;"; }

private:
  static platform::TWindowSpec Spec(platform::WindowLayer layer) {
    platform::TWindowSpec spec;
    spec.layer = layer;
    spec.bounds = platform::MakeRect(100, 100, 300, 250);
    return spec;
  }
  std::string* mJournal;
};

TEST_F(WindowEvents, ControlClickIsARightClickAndAClickSecondaryButtonOnlyARightClick) {
  TInputWindow window(&mJournal, platform::WindowLayer::Document, TWindowLayerKind::kDocument);
  platform::PostMouseDown(*window.PlatformWindow(), {5, 5}, platform::MouseButton::Primary,
                          {.control = true});
  platform::PostMouseUp(*window.PlatformWindow(), {5, 5});
  platform::DeliverPostedEvents();
  EXPECT_EQ(mJournal, "right;down;");
  mJournal.clear();
  platform::PostMouseDown(*window.PlatformWindow(), {5, 5}, platform::MouseButton::Secondary);
  platform::PostMouseUp(*window.PlatformWindow(), {5, 5}, platform::MouseButton::Secondary);
  platform::DeliverPostedEvents();
  EXPECT_EQ(mJournal, "right;");
}

TEST_F(WindowEvents, MouseMovesServeIdleWorkOfTheFrontWindowAndOfPalettes) {
  TInputWindow palette(&mJournal, platform::WindowLayer::Floating, TWindowLayerKind::kFloating);
  TInputWindow back(&mJournal, platform::WindowLayer::Document, TWindowLayerKind::kDocument);
  TInputWindow front(&mJournal, platform::WindowLayer::Document, TWindowLayerKind::kDocument);
  // `back` is a document window behind `front`, so a move over it triggers no idle work. The
  // palette is served although it is not the front document window.
  platform::PostMouseMove(*back.PlatformWindow(), {5, 5});
  platform::DeliverPostedEvents();
  EXPECT_EQ(mJournal, "");
  platform::PostMouseMove(*palette.PlatformWindow(), {5, 5});
  platform::PostMouseMove(*front.PlatformWindow(), {5, 5});
  platform::DeliverPostedEvents();
  EXPECT_EQ(mJournal, "idle;idle;");
}

TEST_F(WindowEvents, WindowThatTakesNoKeysStillTurnsCtrlPeriodIntoAStop) {
  TInputWindow window(&mJournal, platform::WindowLayer::Document, TWindowLayerKind::kNoKeys);
  // The scope is opened before the keys are sent, since the stop request is read back from it.
  TStopScope run;
  window.DoKeyDown(platform::TKeyEvent{'a', "a", {}, false});
  EXPECT_EQ(mJournal, "");
  EXPECT_FALSE(run.StopRequested());
  // The key text is empty here, so the stop has to be recognised from the character and the
  // command modifier.
  window.DoKeyDown(platform::TKeyEvent{'.', "", {.command = true}, false});
  EXPECT_TRUE(run.StopRequested());
}

TEST_F(WindowEvents, SetWindowRectKeepsTheWindowOnTheDesktop) {
  TInputWindow window(&mJournal, platform::WindowLayer::Floating, TWindowLayerKind::kFloating);
  // The window is moved, not cropped: 200 wide from -40 becomes 0 to 200. The second case does the
  // same vertically, with 100 high from -30 becoming 0 to 100.
  window.SetWindowRect(platform::MakeRect(-40, 200, 160, 260));
  EXPECT_EQ(window.GetWindowRect(), platform::MakeRect(0, 200, 200, 260));
  window.SetWindowRect(platform::MakeRect(50, -30, 150, 70));
  EXPECT_EQ(window.GetWindowRect(), platform::MakeRect(50, 0, 150, 100));
}

TEST_F(WindowEvents, ControlsAreReachedByTheirIdNumber) {
  TWindow dialog("prompts", "Get2Numbers");
  // A fatal check, because the platform window is dereferenced further down.
  ASSERT_NE(dialog.PlatformWindow(), nullptr);
  EXPECT_TRUE(dialog.GetControl(3));
  // Item text is limited to 255 characters; the longer string is cut, not rejected.
  dialog.SetDialogItemText(3, std::string(300, 'x'));
  EXPECT_EQ(dialog.GetDialogItemText(3)->size(), 255u);
  dialog.SetDialogItemText(4, "2.5");
  EXPECT_EQ(dialog.GetDialogItemText(4), "2.5");
  EXPECT_TRUE(dialog.DisableControlByID(platform::QrvsId(1000)));
  EXPECT_FALSE(dialog.PlatformWindow()->IsControlEnabled(platform::QrvsId(1000)));
  // Ids that no control carries: nothing happens and nothing is read.
  EXPECT_FALSE(dialog.GetControl(99));
  EXPECT_EQ(dialog.GetControlValue(99), 0);
  EXPECT_FALSE(dialog.GetDialogItemText(99));
  EXPECT_FALSE(dialog.EnableControlByID(platform::QrvsId(99)));
  dialog.SelectDialogItemText(99);
  dialog.SetControlValue(99, 3);
}

TEST_F(WindowEvents, MissingLayoutGivesAWindowWithoutPlatformWindow) {
  TWindow window("main", "NoSuchLayout");
  EXPECT_EQ(window.PlatformWindow(), nullptr);
  // With a null platform window, drawing and showing do nothing, the rectangle comes back empty
  // and a control lookup finds nothing.
  window.Draw();
  window.Show();
  EXPECT_EQ(window.GetWindowRect(), platform::Rect{});
  EXPECT_FALSE(window.GetControl(1));
}

}  // namespace
