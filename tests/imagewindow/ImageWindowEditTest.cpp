// The Edit commands and keys of the image window: the program clipboard, cutting, clearing,
// pasting, selecting all, and the arrow and Delete keys on the selection and the objects.

#include "ImageWindowTestSupport.h"

#include "app/TDisplayObjectList.h"
#include "app/TListener.h"
#include "app/TMessage.h"
#include "app/ui/TClipBoard.h"
#include "app/ui/TSelection.h"
#include "imagewindow/TLine.h"
#include "imagewindow/TOvalSelection.h"

#include <memory>
#include <vector>

namespace {

using namespace imagewindow_test;
using platform::FourChar;

// Hears what a window tells those that follow it.
class TFollower : public TListener {
public:
  // The base constructor is given the window, and no test makes another call to link the two; the
  // window's messages then arrive in ListenToMessage.
  explicit TFollower(TCommander* window) : TListener(window) {}
  bool ListenToMessage(TMessage& message) override {
    // Only the id is kept, in order of arrival, so a test can compare the whole list or just its
    // last entry.
    heard.push_back(message.mId);
    return false;
  }
  using TListener::ListenToMessage;
  std::vector<long> heard;
};

class ImageWindowEdit : public ImageWindows {
protected:
  void SetUp() override {
    ImageWindows::SetUp();
    // gtest builds a new fixture object for each test, so the global gets a fresh clipboard each
    // time and nothing copied in one test shows up in the next.
    gClipBoard = &mClipBoard;
  }
  void TearDown() override {
    // Cleared before the member clipboard is destroyed, so the global never points to a dead
    // object between tests.
    gClipBoard = nullptr;
    ImageWindows::TearDown();
  }
  TLine* AddLine(TImageWindow& window, float x1, float y1, float x2, float y2) {
    auto* line = new TLine(x1, y1, x2, y2, nullptr, nullptr);
    window.AddDisplayObject(line);
    return line;
  }
  TClipBoard mClipBoard{kClipBoardSize};
};

TEST_F(ImageWindowEdit, CopiedObjectsArePastedSelectedAndMovedBy20) {
  TImageWindow* source = Open(100, 100, [](long, long) { return 0.0f; }, "source");
  TLine* a = AddLine(*source, 10, 10, 30, 10);
  TLine* b = AddLine(*source, 10, 40, 10, 60);
  a->Select(true);
  b->Select(true);
  source->OnCommandCopy();
  ASSERT_EQ(GetNumberOfClipBoardObjects(), 2);
  // The originals are selected at this moment, so the clipboard's copy does not simply repeat
  // their state.
  EXPECT_FALSE(GetClipBoardObject(0)->IsSelected());

  TImageWindow* target = Open(100, 100, [](long, long) { return 0.0f; }, "target");
  target->OnCommandPaste();
  ASSERT_EQ(target->DisplayObjects().Count(), 2);
  for (int i = 0; i < 2; ++i) {
    auto* pasted = dynamic_cast<TLine*>(target->DisplayObjects().GetObject(i));
    ASSERT_NE(pasted, nullptr);
    EXPECT_TRUE(pasted->IsSelected());
    // The order in the list is not assumed: a starts at y 10 and lands at 30, b starts at 40 and
    // lands at 60. Any y1 but 30 is compared with b and fails there unless it is 60.
    const TLine* original = pasted->y1 == 30 ? a : b;
    EXPECT_FLOAT_EQ(pasted->x1, original->x1 + 20);
    EXPECT_FLOAT_EQ(pasted->y1, original->y1 + 20);
  }
  EXPECT_EQ(source->DisplayObjects().Count(), 2);  // copying leaves them
}

TEST_F(ImageWindowEdit, CutPutsTheObjectsOnTheClipboardClearDoesNot) {
  TImageWindow* window = Open(100, 100, [](long, long) { return 0.0f; });
  AddLine(*window, 10, 10, 30, 10)->Select(true);
  window->OnCommandCut();
  EXPECT_EQ(window->DisplayObjects().Count(), 0);
  ASSERT_EQ(GetNumberOfClipBoardObjects(), 1);
  EXPECT_EQ(GetClipBoardObject(0)->GetObjectType(), TLine::kLineType);

  // The line cut above is still on the clipboard; without emptying it, the count of 0 below could
  // not show that clearing copies nothing.
  ClearClipBoard();
  AddLine(*window, 10, 10, 30, 10)->Select(true);
  window->OnCommandClear();
  EXPECT_EQ(window->DisplayObjects().Count(), 0);
  EXPECT_EQ(GetNumberOfClipBoardObjects(), 0);
}

TEST_F(ImageWindowEdit, CopyWithAnOvalSelectionCopiesItsBoxZeroOutside) {
  TImageWindow* window = Open(64, 64, [](long, long) { return 5.0f; });
  auto oval = std::make_unique<TOvalSelection>(MakeRect(10, 20, 30, 40), window);
  window->SetSelection(std::move(oval));
  window->OnCommandCopy();
  const auto* copy = dynamic_cast<const TImage*>(GetClipBoardObject(0));
  ASSERT_NE(copy, nullptr);
  const Rect box = window->Selection()->mSelectionRect;  // the box of the ellipse, about 20 × 20
  EXPECT_NEAR(box.Width(), 20, 1);
  EXPECT_EQ(copy->mWidth, box.Width());
  EXPECT_EQ(copy->mHeight, box.Height());
  EXPECT_FLOAT_EQ(copy->Pixels()[0], 0.0f);  // a corner: outside
  // The centre of the rectangle asked for is (20, 30). With the box at left 10, top 20 and 20
  // wide, the index is 10 + 10 · 20 = 210.
  EXPECT_FLOAT_EQ(copy->Pixels()[(20 - box.left) + (30 - box.top) * copy->mWidth], 5.0f);  // the centre
  // Pasted, an image opens in a window of its own, named "untitled".
  const std::size_t before = mWindows.size();
  window->OnCommandPaste();
  EXPECT_EQ(mWindows.size(), before);
  auto* opened = dynamic_cast<TImageWindow*>(TWindow::FrontDocumentWindow());
  ASSERT_NE(opened, nullptr);
  // Stops here if no new window came to the front, so that Keep below is not given the first
  // window again.
  ASSERT_NE(opened, window);
  EXPECT_EQ(opened->Image()->mName, "untitled");
  // The paste command made this window, not Open, and mWindows did not grow, so the test hands it
  // to the fixture itself.
  Keep(opened);
}

TEST_F(ImageWindowEdit, SelectAllWithoutObjectsSelectsTheWholeImage) {
  TImageWindow* window = Open(48, 32, [](long, long) { return 0.0f; });
  TFollower follower(window);
  window->OnCommandSelectAll();
  ASSERT_NE(window->Selection(), nullptr);
  EXPECT_EQ(window->Selection()->mSelectionRect, MakeRect(0, 0, 48, 32));
  // Comparing the whole list also rules out a second message for the one command.
  EXPECT_EQ(follower.heard, std::vector<long>{static_cast<long>(FourChar("chsl"))});
  // With objects, the objects are selected instead.
  TLine* line = AddLine(*window, 5, 5, 20, 5);
  // Deselected by hand so that only the command can make the check below pass.
  line->Select(false);
  window->OnCommandSelectAll();
  EXPECT_TRUE(line->IsSelected());
}

TEST_F(ImageWindowEdit, ArrowsMoveTheSelectionAndTheObjectsDeleteRemovesThem) {
  TImageWindow* window = Open(64, 64, [](long, long) { return 0.0f; });
  TFollower follower(window);
  auto selection = std::make_unique<TSelection>(MakeRect(10, 10, 20, 20), window);
  // Must come before the move, which leaves this pointer null.
  selection->Select(true);
  window->SetSelection(std::move(selection));
  TLine* line = AddLine(*window, 30, 30, 40, 30);
  platform::PostKey(*window->PlatformWindow(), 29);  // right
  // Posting only queues the key; the window has not reacted until the events are delivered.
  platform::DeliverPostedEvents();
  EXPECT_EQ(window->Selection()->mSelectionRect, MakeRect(11, 10, 21, 20));
  EXPECT_FLOAT_EQ(line->x1, 31.0f);
  ASSERT_FALSE(follower.heard.empty());
  // Only the last message counts here, so it does not matter what setting the selection sent
  // before the key.
  EXPECT_EQ(follower.heard.back(), static_cast<long>(FourChar("chsl")));

  platform::PostKey(*window->PlatformWindow(), 8);  // Delete: selection and objects
  platform::DeliverPostedEvents();
  EXPECT_EQ(window->Selection(), nullptr);
  EXPECT_EQ(window->DisplayObjects().Count(), 0);
}

}  // namespace
