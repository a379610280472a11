/*
 * Checks the way from the program's own clipboard, which holds picture objects, to the system
 * clipboard and back. Copying adds objects and promises a picture, which is drawn when someone
 * asks for it; CheckScrap then looks at the system clipboard and imports a picture or drawing that
 * another program put there. The tests share the global gClipBoard, which the fixture makes anew
 * for each of them. Rectangles are built as left, top, right, bottom, and pixels are addressed as
 * {h, v}.
 */
#include <gtest/gtest.h>

#include <memory>

#include "app/ui/ClipboardTransfer.h"
#include "app/ui/TClipBoard.h"
#include "app/ui/TPicture.h"
#include "app/ui/TWindow.h"
#include "platform/ui/Commands.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PictureFile.h"
#include "platform/ui/Port.h"

namespace {

using platform::MakeRect;
using platform::Rect;


// A picture object of the size with a red pixel at its top-left, placed at (left, top).
TPicture* RedCornerPicture(int width, int height, int left, int top) {
  platform::TOffscreenWorld world(MakeRect(0, 0, width, height), 32);
  world.Port().SetPixel({0, 0}, platform::kRed);
  auto* picture = new TPicture(world);
  // PositionTopLeft takes the vertical coordinate first, the reverse of this helper's own
  // parameters.
  picture->PositionTopLeft(top, left);
  return picture;
}

// The program clipboard for one test.
class Clipboard : public ::testing::Test {
protected:
  void SetUp() override { gClipBoard = new TClipBoard(2048); }
  void TearDown() override {
    // The free clipboard functions work on this global, so it goes back to null and no later code
    // meets a deleted clipboard.
    delete gClipBoard;
    gClipBoard = nullptr;
  }
};

// A picture object that counts how often it is drawn.
class TCountedPicture : public TPicture {
public:
  // The counter belongs to the test, which can read it without going through the picture.
  TCountedPicture(const platform::TOffscreenWorld& world, int* draws) : TPicture(world), mDraws(draws) {}
  void Draw(platform::TPort& port, bool redraw) override {
    ++*mDraws;
    TPicture::Draw(port, redraw);
  }

private:
  int* mDraws;
};

TEST_F(Clipboard, CopyPromisesAPictureDrawnOnlyWhenAskedFor) {
  int draws = 0;
  platform::TOffscreenWorld world(MakeRect(0, 0, 30, 20), 32);
  world.Port().SetPixel({0, 0}, platform::kRed);
  auto* picture = new TCountedPicture(world, &draws);
  picture->PositionTopLeft(40, 50);
  AddObjectToClipBoard(picture);
  // Marking the clipboard as not converted makes the promise at once, so the flag already reads
  // true on the next line although nothing has been drawn.
  SetClipBoardIsConverted(false);
  EXPECT_TRUE(ClipBoardIsConverted());
  EXPECT_EQ(draws, 0);
  EXPECT_TRUE(platform::ClipboardHasImage());
  EXPECT_TRUE(platform::ClipboardHoldsProgramObjects());

  const std::unique_ptr<platform::TOffscreenWorld> pasted = platform::ClipboardImage();
  ASSERT_NE(pasted, nullptr);
  // The questions about what the clipboard holds cost no drawing; fetching the image costs exactly
  // one.
  EXPECT_EQ(draws, 1);
  // The clipboard's bounding rectangle, moved to the origin.
  EXPECT_EQ(pasted->Bounds(), MakeRect(0, 0, 30, 20));
  // The picture lies at left 50, top 40, so its red corner pixel moves from (50, 40) to (0, 0).
  EXPECT_EQ(pasted->Port().GetPixel({0, 0}), platform::kRed);
  EXPECT_EQ(pasted->Port().GetPixel({1, 0}), platform::kWhite);

  // Seeing our own promise again does not replace the objects.
  CheckScrap();
  EXPECT_EQ(GetClipBoardObject(0), picture);
}

TEST_F(Clipboard, AnotherProgramsPictureReplacesTheProgramClipboard) {
  AddObjectToClipBoard(RedCornerPicture(5, 5, 0, 0));
  // The program's own promise goes out first, so the foreign image really takes the place of
  // something and CheckScrap has a change to notice.
  PromiseScrap();
  platform::TOffscreenWorld foreign(MakeRect(0, 0, 12, 7), 32);
  // In a 12 by 7 image (11, 6) is the last pixel, so finding it red after the import shows that
  // the picture was neither cut nor shifted.
  foreign.Port().SetPixel({11, 6}, platform::kRed);
  platform::PutClipboardImage(foreign);
  CheckScrap();
  TObject* imported = GetClipBoardObject(0);
  ASSERT_NE(imported, nullptr);
  EXPECT_EQ(GetClipBoardObject(1), nullptr);
  EXPECT_EQ(imported->GetObjectType(), TPicture::kPictureType);
  EXPECT_EQ(imported->GetObjectRect(), MakeRect(0, 0, 12, 7));
  EXPECT_EQ(static_cast<TPicture*>(imported)->Picture().Port().GetPixel({11, 6}), platform::kRed);
}

TEST_F(Clipboard, TextFromAnotherProgramLeavesTheProgramClipboard) {
  TPicture* picture = RedCornerPicture(5, 5, 0, 0);
  AddObjectToClipBoard(picture);
  PromiseScrap();
  platform::PutClipboardText("a line of text");
  // Text gives no picture to import, so the objects stay, although the system clipboard no longer
  // holds the program's promise.
  CheckScrap();
  EXPECT_EQ(GetClipBoardObject(0), picture);
}

TEST_F(Clipboard, AddingAnObjectReplacesTheContents) {
  EXPECT_TRUE(IsClipBoardEmpty());
  AddObjectToClipBoard(RedCornerPicture(5, 5, 0, 0));
  TPicture* second = RedCornerPicture(8, 8, 10, 10);
  // AddObjectToClipBoard drops what was there, while AddObjectsToClipBoard, used further down,
  // appends. The rectangle below therefore covers the second picture alone, 8 by 8 from (10, 10),
  // and is not joined with the first.
  AddObjectToClipBoard(second);
  EXPECT_EQ(GetClipBoardObject(0), second);
  EXPECT_EQ(GetClipBoardObject(1), nullptr);
  EXPECT_EQ(GetClipBoardRect(), MakeRect(10, 10, 18, 18));
  ClearClipBoard();
  EXPECT_TRUE(IsClipBoardEmpty());
}

// Colour channels run to 65535, so this is full blue.
constexpr platform::RGBColor kBlueColor{0, 0, 65535};

// A picture object of one colour over the rectangle.
TPicture* SolidPicture(const platform::Rect& r, platform::RGBColor color) {
  platform::TOffscreenWorld world(MakeRect(0, 0, r.Width(), r.Height()), 32);
  world.Port().ForeColor(color);
  world.Port().PaintRect(world.Bounds());
  auto* picture = new TPicture(world);
  picture->PositionTopLeft(r.top, r.left);
  return picture;
}

TEST_F(Clipboard, SeveralObjectsMakeOnePictureWithTheFirstAddedOnTop) {
  EXPECT_EQ(GetClipBoardRect(), Rect{});
  // (top, left, bottom, right) (10, 10, 50, 60) and (100, 0, 120, 20): the union is
  // (10, 0, 120, 60).
  AddObjectsToClipBoard(SolidPicture(MakeRect(10, 10, 60, 50), platform::kRed));
  AddObjectsToClipBoard(SolidPicture(MakeRect(0, 100, 20, 120), platform::kGreen));
  EXPECT_EQ(GetNumberOfClipBoardObjects(), 2);
  EXPECT_EQ(GetClipBoardRect(), MakeRect(0, 10, 60, 120));
  // A third overlaps the first; the first stays on top where they meet.
  AddObjectsToClipBoard(SolidPicture(MakeRect(40, 40, 80, 80), kBlueColor));
  EXPECT_EQ(GetNumberOfClipBoardObjects(), 3);
  // Objects are counted from 0, so three of them have the indices 0 to 2 and index 3 gives null.
  EXPECT_EQ(GetClipBoardObject(3), nullptr);
  const auto pixels = gClipBoard->Render();
  ASSERT_NE(pixels, nullptr);
  // Render keeps the coordinates of the objects. The point (45, 45) lies in the red picture, which
  // ends at 60 across and 50 down, and also in the blue one, which starts at 40; the first added
  // wins. (70, 70) is in the blue one alone.
  EXPECT_EQ(pixels->Port().GetPixel({45, 45}), platform::kRed);
  EXPECT_EQ(pixels->Port().GetPixel({70, 70}), kBlueColor);
  EXPECT_EQ(pixels->Port().GetPixel({5, 110}), platform::kGreen);

  // The system clipboard offers the drawing as SVG beside the PNG; both show the same.
  PromiseScrap();
  const std::string svg = platform::ClipboardSvg();
  ASSERT_FALSE(svg.empty());
  std::string error;
  const auto drawing = platform::PictureFromSvg(svg, &error);
  ASSERT_NE(drawing, nullptr) << error;
  const auto png = platform::ClipboardImage();
  ASSERT_NE(png, nullptr);
  ASSERT_EQ(drawing->Frame(), png->Bounds());
  platform::TOffscreenWorld replayed(png->Bounds(), 32);
  drawing->Draw(replayed.Port(), replayed.Bounds());
  // The drawing is replayed into a world of the same bounds, 60 by 110, and compared pixel by
  // pixel, so a wrong stacking order or offset in either form would show up here.
  int differing = 0;
  for (int v = 0; v < png->Bounds().bottom; ++v)
    for (int h = 0; h < png->Bounds().right; ++h)
      differing += replayed.Port().GetPixel({h, v}) != png->Port().GetPixel({h, v}) ? 1 : 0;
  EXPECT_EQ(differing, 0);
  // The image on the system clipboard starts at the corner of the union, (0, 10), so the point
  // (45, 45) checked above is found at (45, 35).
  EXPECT_EQ(png->Port().GetPixel({45 - 0, 45 - 10}), platform::kRed);
}

TEST_F(Clipboard, AnotherProgramsDrawingArrivesAsADrawing) {
  AddObjectToClipBoard(RedCornerPicture(5, 5, 0, 0));
  PromiseScrap();
  platform::PutClipboardSvg(
      "<svg xmlns='http://www.w3.org/2000/svg' width='40px' height='30px'>"
      "<rect x='10' y='5' width='20' height='10' fill='#ff0000'/></svg>");
  CheckScrap();
  auto* imported = dynamic_cast<TPicture*>(GetClipBoardObject(0));
  ASSERT_NE(imported, nullptr);
  EXPECT_EQ(GetClipBoardObject(1), nullptr);
  // A recorded drawing is kept beside the pixels; without it the picture could only be stretched
  // as an image.
  ASSERT_NE(imported->Recorded(), nullptr);
  EXPECT_EQ(imported->GetObjectRect(), MakeRect(0, 0, 40, 30));
  // The rectangle covers 10 to 30 across and 5 to 15 down, so (15, 8) is inside it and (5, 8) is
  // left of it.
  EXPECT_EQ(imported->Picture().Port().GetPixel({15, 8}), platform::kRed);
  EXPECT_EQ(imported->Picture().Port().GetPixel({5, 8}), platform::kWhite);
  // Drawn twice the size, the drawing scales as a drawing.
  platform::TOffscreenWorld big(MakeRect(0, 0, 80, 60), 32);
  imported->SetObjectRect(big.Bounds());
  imported->Draw(big.Port(), true);
  // At twice the size the rectangle covers 20 to 60 across and 10 to 30 down. The first two points
  // lie just inside opposite corners and the third just beyond the right edge, so a blurred or
  // misplaced edge would fail.
  EXPECT_EQ(big.Port().GetPixel({21, 11}), platform::kRed);
  EXPECT_EQ(big.Port().GetPixel({59, 29}), platform::kRed);
  EXPECT_EQ(big.Port().GetPixel({61, 29}), platform::kWhite);

  // A drawing far larger than the screen keeps its size; the pixels kept beside it do not
  // grow with it.
  platform::PutClipboardSvg("<svg xmlns='http://www.w3.org/2000/svg' width='30000' height='20000'/>");
  CheckScrap();
  auto* huge = dynamic_cast<TPicture*>(GetClipBoardObject(0));
  ASSERT_NE(huge, nullptr);
  EXPECT_EQ(huge->GetObjectRect(), MakeRect(0, 0, 30000, 20000));
  // The pixels are held to 2048 across and the height follows in proportion: 20000 * 2048 / 30000
  // = 1365.3, cut to 1365.
  EXPECT_EQ(huge->Picture().Bounds(), MakeRect(0, 0, 2048, 1365));
  EXPECT_EQ(huge->naturalWidth, 30000);
}

// A window whose Copy puts a picture of its content on the program clipboard, as the image and
// graph windows do.
class TCopyingWindow : public TWindow {
public:
  TCopyingWindow() : TWindow(platform::TWindowSpec{}) {}
  void OnCommandCopy() override {
    // The content is taken from the window's own port, so what was painted in the window is what
    // gets copied.
    platform::TPort& port = PlatformWindow()->Port();
    platform::TOffscreenWorld content(MakeRect(0, 0, 40, 30), 32);
    platform::CopyBits(port, content.Port(), MakeRect(0, 0, 40, 30), content.Bounds(),
                       platform::TransferMode::Copy);
    AddObjectToClipBoard(new TPicture(content));
    SetClipBoardIsConverted(false);
  }
};

TEST_F(Clipboard, CopyInAWindowPutsItsPictureOnTheSystemClipboard) {
  auto* window = new TCopyingWindow();
  window->Show();
  window->PlatformWindow()->Port().SetPixel({3, 4}, platform::kRed);
  // With text on the system clipboard beforehand, an image found there afterwards can only come
  // from this copy.
  platform::PutClipboardText("earlier text");
  ASSERT_TRUE(window->HandleCommand(platform::FourChar("copy")));
  const std::unique_ptr<platform::TOffscreenWorld> pasted = platform::ClipboardImage();
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(pasted->Bounds(), MakeRect(0, 0, 40, 30));
  EXPECT_EQ(pasted->Port().GetPixel({3, 4}), platform::kRed);
  DeleteWindow(window);
}

}  // namespace
