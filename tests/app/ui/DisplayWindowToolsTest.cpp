// The display window driven by the mouse and keys as a user drives it (events posted through the
// platform layer): selecting, moving, duplicating and panning objects, editing them through the
// program clipboard, saving the window as a picture file and placing it again, and printing.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/ui/ClipboardTransfer.h"
#include "app/ui/TClipBoard.h"
#include "app/ui/TDisplayWindow.h"
#include "app/ui/TNibToolWindow.h"
#include "app/ui/TPicture.h"
#include "app/ui/TPrinter.h"
#include "app/ui/TSelection.h"
#include "app/ui/ToolPalette.h"
#include "app/UserMessages.h"
#include "tests/support/TestSupport.h"
#include "platform/TickClock.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PictureFile.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/SyntheticEvents.h"
#include "app/StopRequests.h"
#include "app/ui/EventDispatch.h"
#include "platform/ui/RecordedPicture.h"

namespace {

namespace fs = std::filesystem;
using platform::FourChar;
using platform::MakeRect;
using platform::Point;
using platform::Rect;

constexpr platform::RGBColor kTeal{0, 30069, 30069};

platform::TModifiers Keys(bool shift, bool option = false, bool command = false) {
  platform::TModifiers keys;
  keys.shift = shift;
  keys.option = option;
  keys.command = command;
  return keys;
}

class DisplayTools : public ::testing::Test {
protected:
  void SetUp() override {
    mClipBoard = std::make_unique<TClipBoard>(kClipBoardSize);
    gClipBoard = mClipBoard.get();
    mPalette = new TNibToolWindow();
    gToolWindow = mPalette;
    mWindow = new TDisplayWindow(MakeRect(200, 120, 712, 632), nullptr);
    mWindow->SetEraseMode(false);
    mWindow->Select();
    platform::DeliverPostedEvents();
  }
  void TearDown() override {
    DeleteWindow(mWindow);
    DeleteWindow(mPalette);
    gToolWindow = nullptr;
    gClipBoard = nullptr;
  }

  // A block of one colour on the window, unselected.
  TPicture* Block(const Rect& r, platform::RGBColor color) {
    platform::TOffscreenWorld world(MakeRect(0, 0, r.Width(), r.Height()), 32);
    world.Port().ForeColor(color);
    world.Port().PaintRect(world.Bounds());
    auto* block = new TPicture(world);
    block->PositionTopLeft(r.top, r.left);
    mWindow->PlaceObject(block);
    block->Select(false);
    return block;
  }
  // `keys` are held from the press on; `during` are pressed after it, while the mouse moves.
  void Drag(Point from, const std::vector<Point>& path, platform::TModifiers keys = {},
            platform::TModifiers during = {}) {
    platform::AdvanceTicks(platform::DoubleClickTicks() + 1);
    platform::TPlatformWindow& w = *mWindow->PlatformWindow();
    platform::PostMouseDown(w, from, platform::MouseButton::Primary, keys);
    if (during.shift) keys.shift = true;
    for (Point p : path) platform::PostMouseMove(w, p, keys);
    platform::PostMouseUp(w, path.empty() ? from : path.back(), platform::MouseButton::Primary, keys);
    platform::DeliverPostedEvents();
  }
  void Click(Point at, platform::TModifiers keys = {}) { Drag(at, {}, keys); }
  void Key(std::uint32_t code, platform::TModifiers keys = {}) {
    platform::PostKey(*mWindow->PlatformWindow(), code, keys);
    platform::DeliverPostedEvents();
  }
  int Count() const { return mWindow->Objects().Count(); }
  TObject* Object(int fromFront) const { return mWindow->Objects().GetObject(fromFront); }
  bool Enabled(const char* id) const {
    bool enabled = false, checked = false;
    mWindow->GetCommandStatus(FourChar(id), &enabled, &checked);
    return enabled;
  }

  qrvs::test_support::CapturedMessages mCaptured;
  std::vector<std::string>& mMessages = mCaptured.messages;
  std::unique_ptr<TClipBoard> mClipBoard;
  TNibToolWindow* mPalette = nullptr;
  TDisplayWindow* mWindow = nullptr;
};

TEST_F(DisplayTools, ShiftKeepsADragOnOneAxis) {
  struct TCase {
    int dx, dy;
    bool shift;
    int movedX, movedY;
  };
  const TCase cases[] = {{10, 3, true, 10, 0}, {3, 10, true, 0, 10}, {0, 7, true, 0, 7},
                         {-10, 9, true, -10, 0}, {10, 3, false, 10, 3}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << (c.shift ? " shift" : ""));
    TPicture* block = Block(MakeRect(100, 100, 140, 140), platform::kRed);
    Drag({120, 120}, {{120 + c.dx, 120 + c.dy}}, {}, Keys(c.shift));
    EXPECT_EQ(block->GetObjectRect(), MakeRect(100 + c.movedX, 100 + c.movedY, 140 + c.movedX, 140 + c.movedY));
    EXPECT_TRUE(block->IsSelected());
    mWindow->Erase();
  }
  // The constrained step does not carry over: the release where the drag ended moves nothing
  // more, and a second step goes from where the mouse was.
  TPicture* block = Block(MakeRect(100, 100, 140, 140), platform::kRed);
  Drag({120, 120}, {{130, 123}, {131, 133}}, {}, Keys(true));
  EXPECT_EQ(block->GetObjectRect(), MakeRect(110, 110, 150, 150));
  // Shift held at the press toggles the selection instead of moving.
  Drag({130, 130}, {{150, 135}}, Keys(true));
  EXPECT_EQ(block->GetObjectRect(), MakeRect(110, 110, 150, 150));
  EXPECT_FALSE(block->IsSelected());
}

TEST_F(DisplayTools, OptionDragDuplicatesTheSelectedObjects) {
  TPicture* first = Block(MakeRect(50, 50, 90, 90), platform::kRed);
  TPicture* second = Block(MakeRect(150, 50, 190, 90), kTeal);
  mWindow->SelectAllObjects();
  Drag({70, 70}, {{80, 75}, {100, 70}}, Keys(false, true));
  ASSERT_EQ(Count(), 4);
  EXPECT_EQ(first->GetObjectRect(), MakeRect(50, 50, 90, 90));
  EXPECT_EQ(second->GetObjectRect(), MakeRect(150, 50, 190, 90));
  EXPECT_FALSE(first->IsSelected());
  EXPECT_FALSE(second->IsSelected());
  std::vector<Rect> copies;
  for (int i = 0; i < Count(); ++i)
    if (TObject* o = Object(i); o != first && o != second) {
      EXPECT_TRUE(o->IsSelected());
      EXPECT_EQ(o->GetObjectType(), TPicture::kPictureType);
      copies.push_back(o->GetObjectRect());
    }
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_NE(std::find(copies.begin(), copies.end(), MakeRect(80, 50, 120, 90)), copies.end());
  EXPECT_NE(std::find(copies.begin(), copies.end(), MakeRect(180, 50, 220, 90)), copies.end());
}

TEST_F(DisplayTools, ClicksSelectAndARubberBandSelectsWhatItMeets) {
  TPicture* left = Block(MakeRect(50, 50, 90, 90), platform::kRed);
  TPicture* right = Block(MakeRect(150, 50, 190, 90), kTeal);
  Click({70, 70});
  EXPECT_TRUE(left->IsSelected());
  EXPECT_EQ(mWindow->CurrentObject(), left);
  // Shift adds an unselected object and takes a selected one away.
  Click({170, 70}, Keys(true));
  EXPECT_TRUE(left->IsSelected());
  EXPECT_TRUE(right->IsSelected());
  Click({70, 70}, Keys(true));
  EXPECT_FALSE(left->IsSelected());
  EXPECT_TRUE(right->IsSelected());
  // A plain click on an empty place deselects; a band from there selects what it meets.
  Click({300, 300});
  EXPECT_FALSE(right->IsSelected());
  Drag({300, 300}, {{200, 200}, {80, 80}});
  EXPECT_TRUE(left->IsSelected());
  EXPECT_TRUE(right->IsSelected());
  // The selection tool does the same once and hands the palette back to the pointer.
  mWindow->DeSelectAllObjects();
  SetCurrentTool(kSelectionTool);
  Drag({140, 40}, {{200, 100}});
  EXPECT_FALSE(left->IsSelected());
  EXPECT_TRUE(right->IsSelected());
  EXPECT_EQ(GetCurrentTool(), kPointerTool);
}

TEST_F(DisplayTools, TheHandPansWithinTheWorldWhenZoomed) {
  mWindow->DoSizeWindow(400, 300);
  ASSERT_EQ(mWindow->PlatformWindow()->Port().Bounds(), MakeRect(0, 0, 400, 300));
  Block(MakeRect(10, 10, 50, 50), platform::kRed);
  mWindow->SetZoomAndPan(2, 0, 0);
  SetCurrentTool(kHandTool);
  // 100 by 60 window pixels to the left and up show 50 by 30 object pixels further on.
  Drag({300, 200}, {{250, 170}, {200, 140}});
  EXPECT_DOUBLE_EQ(mWindow->PanX(), -100);
  EXPECT_DOUBLE_EQ(mWindow->PanY(), -60);
  // The origin stays within 0 … 400 − 400/2 and 0 … 300 − 300/2.
  Drag({390, 290}, {{0, 0}, {-600, -600}});
  EXPECT_DOUBLE_EQ(mWindow->PanX(), -2 * 200);
  EXPECT_DOUBLE_EQ(mWindow->PanY(), -2 * 150);
  Drag({0, 0}, {{900, 900}});
  EXPECT_DOUBLE_EQ(mWindow->PanX(), 0);
  EXPECT_DOUBLE_EQ(mWindow->PanY(), 0);
  // At zoom 1 the hand moves the object instead.
  mWindow->SetZoomAndPan(1, 0, 0);
  Drag({30, 30}, {{40, 35}});
  EXPECT_EQ(Object(0)->GetObjectRect(), MakeRect(20, 15, 60, 55));
  EXPECT_DOUBLE_EQ(mWindow->PanX(), 0);
}

TEST_F(DisplayTools, KeysMoveAndDeleteTheSelectedObjects) {
  TPicture* block = Block(MakeRect(100, 100, 140, 140), platform::kRed);
  TPicture* other = Block(MakeRect(200, 100, 240, 140), kTeal);
  Click({120, 120});
  for (std::uint32_t arrow : {29u, 29u, 31u, 28u, 30u, 30u}) Key(arrow);
  EXPECT_EQ(block->GetObjectRect(), MakeRect(101, 99, 141, 139));
  EXPECT_EQ(other->GetObjectRect(), MakeRect(200, 100, 240, 140));
  // Command-period only stops the computation that polls events.
  {
    TPollingScope polling;
    TStopScope run;
    Key('.', Keys(false, false, true));
    EXPECT_TRUE(run.StopRequested());
  }
  EXPECT_EQ(Count(), 2);
  Key(8);
  ASSERT_EQ(Count(), 1);
  EXPECT_EQ(Object(0), other);
  EXPECT_EQ(mWindow->CurrentObject(), nullptr);
  // With nothing selected backspace deletes nothing.
  Key(8);
  EXPECT_EQ(Count(), 1);
  // The Delete key removes a selection as Backspace does.
  Click({220, 120});
  Key(127);
  EXPECT_EQ(Count(), 0);
}

TEST_F(DisplayTools, CopyAndPasteGoThroughTheProgramClipboard) {
  TPicture* back = Block(MakeRect(50, 50, 90, 90), platform::kRed);
  TPicture* front = Block(MakeRect(150, 60, 190, 100), kTeal);
  EXPECT_FALSE(Enabled("copy"));
  mWindow->SelectAllObjects();
  EXPECT_TRUE(Enabled("copy"));
  EXPECT_TRUE(mWindow->HandleCommand(FourChar("copy")));
  ASSERT_EQ(GetNumberOfClipBoardObjects(), 2);
  // The front object is copied first; the copies are unselected and belong to no window.
  EXPECT_EQ(GetClipBoardObject(0)->GetObjectRect(), front->GetObjectRect());
  EXPECT_EQ(GetClipBoardObject(1)->GetObjectRect(), back->GetObjectRect());
  EXPECT_FALSE(GetClipBoardObject(0)->IsSelected());
  EXPECT_EQ(GetClipBoardObject(0)->GetWindow(), nullptr);
  EXPECT_TRUE(Enabled("past"));

  // Each paste adds copies 20 right and down of the clipboard's objects, selected, and leaves
  // the clipboard as it was.
  for (int paste = 1; paste <= 2; ++paste) {
    EXPECT_TRUE(mWindow->HandleCommand(FourChar("past")));
    ASSERT_EQ(Count(), 2 + 2 * paste);
    EXPECT_FALSE(back->IsSelected());
    EXPECT_EQ(Object(0)->GetObjectRect(), MakeRect(70, 70, 110, 110));
    EXPECT_EQ(Object(1)->GetObjectRect(), MakeRect(170, 80, 210, 120));
    EXPECT_TRUE(Object(0)->IsSelected());
    EXPECT_EQ(GetNumberOfClipBoardObjects(), 2);
  }
  EXPECT_NE(Object(0), Object(2));

  // Cut takes the selected objects off the window onto the clipboard.
  mWindow->DeSelectAllObjects();
  front->Select(true);
  EXPECT_TRUE(mWindow->HandleCommand(FourChar("cut ")));
  EXPECT_EQ(Count(), 5);
  EXPECT_FALSE(mWindow->Objects().FindObject(front));
  ASSERT_EQ(GetNumberOfClipBoardObjects(), 1);
  EXPECT_EQ(GetClipBoardObject(0)->GetObjectRect(), MakeRect(150, 60, 190, 100));
  // Copy with nothing selected leaves the clipboard empty and Paste disabled.
  mWindow->DeSelectAllObjects();
  mWindow->OnCommandCopy();
  EXPECT_TRUE(IsClipBoardEmpty());
  EXPECT_FALSE(Enabled("past"));
}

TEST_F(DisplayTools, TheOrderCommandsMoveTheOneSelectedObject) {
  TPicture* back = Block(MakeRect(10, 10, 50, 50), platform::kRed);
  TPicture* middle = Block(MakeRect(30, 30, 70, 70), kTeal);
  TPicture* front = Block(MakeRect(50, 50, 90, 90), platform::kRed);
  middle->Select(true);
  for (const char* id : {"fwd+", "fwd ", "bkwd", "bwd-", "obin"}) EXPECT_EQ(Enabled(id), std::string(id) != "obin") << id;
  EXPECT_TRUE(mWindow->HandleCommand(FourChar("fwd+")));
  EXPECT_EQ(Object(0), middle);
  EXPECT_EQ(Object(1), front);
  EXPECT_FALSE(Enabled("fwd "));
  EXPECT_TRUE(Enabled("bkwd"));
  EXPECT_TRUE(mWindow->HandleCommand(FourChar("bwd-")));
  EXPECT_EQ(Object(2), middle);
  EXPECT_EQ(Object(0), back);
  EXPECT_FALSE(Enabled("bwd-"));
  EXPECT_TRUE(mWindow->HandleCommand(FourChar("fwd ")));
  EXPECT_EQ(Object(1), middle);
  // With two selected none of them applies.
  front->Select(true);
  for (const char* id : {"fwd+", "fwd ", "bkwd", "bwd-"}) EXPECT_FALSE(Enabled(id)) << id;
}

// An object that counts the right clicks and wheel turns it gets and may cut something of its
// own when offered the key 'x'.
class TProbeObject : public TObject {
public:
  TProbeObject(const Rect& r, bool cutsItself) : mCutsItself(cutsItself) { SetObjectRect(r); }
  bool DoKeyDown(const platform::TKeyEvent& key) override {
    if (key.charCode == 'x' && mCutsItself) ++cuts;
    return key.charCode == 'x' && mCutsItself;
  }
  bool DoMouseRightClick(const Point&, ToolType) override {
    ++rightClicks;
    return false;
  }
  bool DoWheelEvent(const Point&, long delta) override {
    wheel += delta;
    return true;
  }
  int cuts = 0, rightClicks = 0;
  long wheel = 0;

private:
  bool mCutsItself;
};

TEST_F(DisplayTools, RightClicksWheelsAndCutsReachTheObject) {
  auto* plain = new TProbeObject(MakeRect(200, 200, 260, 260), false);
  auto* probe = new TProbeObject(MakeRect(50, 50, 150, 150), true);
  mWindow->PlaceObject(plain);
  mWindow->PlaceObject(probe);
  mWindow->DeSelectAllObjects();
  platform::PostMouseDown(*mWindow->PlatformWindow(), {60, 60}, platform::MouseButton::Secondary);
  platform::PostMouseUp(*mWindow->PlatformWindow(), {60, 60}, platform::MouseButton::Secondary);
  platform::DeliverPostedEvents();
  EXPECT_EQ(probe->rightClicks, 1);
  EXPECT_TRUE(probe->IsSelected());
  EXPECT_EQ(mWindow->CurrentObject(), probe);
  // The wheel goes to the selected current object, a notch a delta of 48.
  platform::PostWheel(*mWindow->PlatformWindow(), {230, 230}, 2);
  platform::DeliverPostedEvents();
  EXPECT_EQ(probe->wheel, 96);
  EXPECT_EQ(plain->wheel, 0);
  // An object that cuts something of its own stays, and so does the clipboard's content.
  AddObjectToClipBoard(new TObject());
  plain->Select(true);
  EXPECT_TRUE(mWindow->HandleCommand(FourChar("cut ")));
  EXPECT_EQ(probe->cuts, 1);
  EXPECT_EQ(Count(), 2);
  EXPECT_TRUE(IsClipBoardEmpty());
}

TEST_F(DisplayTools, InBitmapModeTheSelectionAndCopyTakePixels) {
  Block(MakeRect(20, 20, 120, 120), platform::kRed);
  EXPECT_TRUE(mWindow->HandleCommand(317));
  SetCurrentTool(kSelectionTool);
  Drag({10, 10}, {{50, 40}, {70, 60}});
  ASSERT_NE(mWindow->Selection(), nullptr);
  EXPECT_EQ(mWindow->Selection()->mSelectionRect, MakeRect(10, 10, 70, 60));
  EXPECT_TRUE(Enabled("copy"));
  EXPECT_TRUE(mWindow->HandleCommand(FourChar("copy")));
  EXPECT_EQ(mWindow->Selection(), nullptr);
  ASSERT_EQ(GetNumberOfClipBoardObjects(), 1);
  auto* copied = dynamic_cast<TPicture*>(GetClipBoardObject(0));
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->GetObjectRect(), MakeRect(10, 10, 70, 60));
  EXPECT_EQ(copied->Picture().Port().GetPixel({5, 5}), platform::kWhite);
  EXPECT_EQ(copied->Picture().Port().GetPixel({15, 15}), platform::kRed);
  // Select All covers the window; a pointer click outside the selection drops it.
  mWindow->HandleCommand(FourChar("sall"));
  ASSERT_NE(mWindow->Selection(), nullptr);
  EXPECT_EQ(mWindow->Selection()->mSelectionRect, mWindow->PlatformWindow()->Port().Bounds());
  mWindow->Selection()->mSelectionRect = MakeRect(0, 0, 10, 10);
  Click({300, 300});
  EXPECT_EQ(mWindow->Selection(), nullptr);
}

// The window's pixels.
std::vector<platform::RGBColor> PixelsOf(TDisplayWindow& window) {
  platform::TPort& port = window.PlatformWindow()->Port();
  const Rect r = port.Bounds();
  std::vector<platform::RGBColor> pixels;
  for (int v = r.top; v < r.bottom; ++v)
    for (int h = r.left; h < r.right; ++h) pixels.push_back(port.GetPixel({h, v}));
  return pixels;
}

// Answers save and open panels with the file.
platform::ModalResponder FileAnswer(const fs::path& file) {
  return [file](const platform::TModalQuestion& q) {
    platform::TModalAnswer answer;
    if (q.kind == platform::QuestionKind::SavePanel || q.kind == platform::QuestionKind::OpenPanel) answer.file = file;
    return answer;
  };
}

TEST_F(DisplayTools, ASavedPictureOpensAsOnePictureDrawnAsTheWindowWas) {
  TScratchHome home("display-picture");
  Block(MakeRect(20, 30, 120, 90), platform::kRed);
  Block(MakeRect(100, 60, 300, 200), kTeal);
  mWindow->Draw();
  const std::vector<platform::RGBColor> before = PixelsOf(*mWindow);
  const fs::path file = home.Folder() / "window.svg";
  {
    TQuestionRecorder answers(FileAnswer(file));
    EXPECT_TRUE(mWindow->HandleCommand(FourChar("svwn")));
  }
  mWindow->Erase();
  {
    TQuestionRecorder answers(FileAnswer(file));
    EXPECT_TRUE(mWindow->HandleCommand(FourChar("impc")));
  }
  EXPECT_TRUE(mMessages.empty());
  ASSERT_EQ(Count(), 1);
  auto* picture = dynamic_cast<TPicture*>(Object(0));
  ASSERT_NE(picture, nullptr);
  EXPECT_NE(picture->Recorded(), nullptr);
  EXPECT_EQ(picture->GetObjectRect(), mWindow->PlatformWindow()->Port().Bounds());
  EXPECT_TRUE(picture->IsSelected());
  picture->Select(false);
  mWindow->Draw();
  const std::vector<platform::RGBColor> after = PixelsOf(*mWindow);
  ASSERT_EQ(after.size(), before.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < before.size(); ++i) differing += before[i] != after[i] ? 1 : 0;
  EXPECT_EQ(differing, 0u);

  // A picture that cannot be written is said, naming the file.
  {
    TQuestionRecorder answers(FileAnswer(home.Folder() / "no such folder" / "lost.svg"));
    EXPECT_FALSE(mWindow->SaveAsPictFile(nullptr));
  }
  EXPECT_EQ(mMessages, std::vector<std::string>{"The picture file lost.svg could not be written: the folder does not exist"});

  // The picture of a bitmap selection holds its area only.
  mWindow->HandleCommand(317);
  ASSERT_FALSE(mWindow->ObjectSelectionMode());
  mWindow->SetSelection(std::make_unique<TSelection>(MakeRect(100, 60, 140, 100), mWindow));
  const auto area = mWindow->PictureOfWindow(mWindow->Selection());
  ASSERT_TRUE(area);
  EXPECT_EQ(area->Frame(), MakeRect(100, 60, 140, 100));
}

TEST_F(DisplayTools, ADamagedPictureFileIsReportedAndAddsNothing) {
  TScratchHome home("display-picture-damaged");
  const struct {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"empty.svg", "", "Error Reading Picture File"},
      {"text.svg", "not a picture at all", "Error Reading Picture File"},
      {"huge.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='100000' height='10'/>", "Error Reading Picture File"},
      {"missing.svg", "", "Error Opening Picture File"},
      // Larger than any picture the program takes: refused from its size, unread.
      {"large.svg", "", "The file large.svg is too large to be a picture (67108865 bytes)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = home.Folder() / c.name;
    if (std::string(c.name) != "missing.svg") std::ofstream(file, std::ios::binary) << c.bytes;
    if (std::string(c.name) == "large.svg") fs::resize_file(file, platform::kMaxPictureFileBytes + 1);  // sparse
    TQuestionRecorder answers(FileAnswer(file));
    mMessages.clear();
    EXPECT_FALSE(mWindow->OpenPictFile());
    EXPECT_EQ(mMessages, std::vector<std::string>{c.message});
    EXPECT_EQ(Count(), 0);
  }
}

// The selection's area of 50 × 50 pixels is centred on the page at its own size, wherever it lies
// in the window; without a selection the window's whole area is, its right edge included.
TEST_F(DisplayTools, PrintingABitmapSelectionPrintsOnlyItsAreaAndDropsIt) {
  Block(MakeRect(20, 20, 200, 200), platform::kRed);
  Block(MakeRect(440, 300, 512, 340), kTeal);
  mWindow->SetSelection(std::make_unique<TSelection>(MakeRect(50, 50, 100, 100), mWindow));
  {
    platform::TOffscreenWorld page(MakeRect(0, 0, 523, 770), 32);
    mWindow->Print(page.Bounds(), page.Port());
    const int left = 523 / 2 - 25, top = 770 / 2 - 25;
    for (const Point inside : {Point{left, top}, Point{left + 49, top + 49}})
      EXPECT_EQ(page.Port().GetPixel(inside), platform::kRed) << inside.h << " " << inside.v;
    for (const Point outside :
         {Point{left - 1, top}, Point{left + 50, top}, Point{left, top - 1}, Point{left, top + 50}, Point{60, 60}})
      EXPECT_EQ(page.Port().GetPixel(outside), platform::kWhite) << outside.h << " " << outside.v;
  }
  {
    // The selection placed right of the page's width still prints its area.
    mWindow->SetSelection(std::make_unique<TSelection>(MakeRect(450, 310, 500, 330), mWindow));
    platform::TOffscreenWorld page(MakeRect(0, 0, 300, 400), 32);
    mWindow->Print(page.Bounds(), page.Port());
    EXPECT_EQ(page.Port().GetPixel({150, 200}), kTeal);
    EXPECT_EQ(page.Port().GetPixel({150 - 26, 200}), platform::kWhite);
  }
  {
    mWindow->SetSelection(nullptr);
    const Rect area = mWindow->PlatformWindow()->Port().Bounds();
    ASSERT_EQ(area.Width(), 512);
    // A page narrower than the window: the whole window scaled to its width, the block at the
    // window's right edge at the page's.
    platform::TOffscreenWorld page(MakeRect(0, 0, 256, 770), 32);
    mWindow->Print(page.Bounds(), page.Port());
    const int top = 770 / 2 - area.Height() / 2 / 2;
    EXPECT_EQ(page.Port().GetPixel({254, top + 160}), kTeal);
    EXPECT_EQ(page.Port().GetPixel({50, top + 50}), platform::kRed);
    EXPECT_EQ(page.Port().GetPixel({150, top + 50}), platform::kWhite);
  }

  TScratchHome home("display-print");
  const fs::path pdf = home.Folder() / "display.pdf";
  gHasPageSetup = true;
  TQuestionRecorder answers([&pdf](const platform::TModalQuestion& q) {
    platform::TModalAnswer answer;
    if (q.kind == platform::QuestionKind::PrintDialog) answer.file = pdf;
    return answer;
  });
  EXPECT_TRUE(mWindow->HandleCommand(FourChar("prnt")));
  gHasPageSetup = false;
  EXPECT_TRUE(fs::exists(pdf));
  EXPECT_EQ(mWindow->Selection(), nullptr);
}

}  // namespace
