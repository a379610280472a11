// The Info window: the texts of its writes and when each area is drawn again.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/ui/TCursorWindow.h"
#include "app/TObject.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

namespace {

// Marks painted where no text of these tests reaches, in the cursor and the object area.
const platform::Rect kCursorMark = platform::MakeRect(110, 28, 118, 36);
const platform::Rect kObjectMark = platform::MakeRect(110, 88, 118, 96);

class CursorWindow : public ::testing::Test {
protected:
  void SetUp() override { mWindow = std::make_unique<TCursorWindow>(); }
  platform::TPort& Port() { return mWindow->PlatformWindow()->Port(); }
  void Mark(const platform::Rect& r) {
    Port().ForeColor(platform::kRed);
    Port().PaintRect(r);
    Port().ForeColor(platform::kBlack);
  }
  bool Marked(const platform::Rect& r) { return Port().GetPixel({r.left + 2, r.top + 2}) == platform::kRed; }
  // The rows of the area that hold dark text pixels.
  std::pair<int, int> InkRows(int top, int bottom) {
    int first = -1, last = -1;
    for (int v = top; v < bottom; ++v)
      for (int h = 0; h < 100; ++h)
        if (Port().GetPixel({h, v}).green < 20000) {
          if (first < 0) first = v;
          last = v;
          break;
        }
    return {first, last};
  }
  std::unique_ptr<TCursorWindow> mWindow;
};

TEST_F(CursorWindow, PixelAndLineTextsFollowTheirUnits) {
  mWindow->WriteCursorInfo(10, 20, 3.0f);
  EXPECT_EQ(mWindow->CursorText(), "x = 10, y = 20\nval = 3");
  // 1 + i: amplitude √2, phase π/4 = 45°.
  mWindow->WriteCursorInfo(4, 5, 1.41421356f, 0.78539816f);
  EXPECT_EQ(mWindow->CursorText(), "x = 4, y = 5\namp = 1.4142\nphs = 0.7854 (45.00)");

  struct TCase {
    CalibrationUnit unit;
    float scale;
    const char* text;
  };
  for (const TCase& c : {
           TCase{CalibrationUnit::kPixels, 1.0f, "L=100.0 Angle = 45.00"},
           TCase{CalibrationUnit::kNanometre, 0.2f, "L=20.0nm (100.0Px) \nAngle = 45.00"},
           TCase{CalibrationUnit::kAngstrom, 0.5f, "L=50.0Å (100.0Px) \nAngle = 45.00"},
           TCase{CalibrationUnit::kReciprocalNanometre, 0.01f, "L=1.00 1/nm (100.0Px) \nAngle = 45.00"},
           TCase{CalibrationUnit::kReciprocalPixels, 0.001f, "L=0.10 1/Px (100.0Px) \nAngle = 45.00"},
       }) {
    mWindow->WriteLineInfo(100.0f, 45.0f, c.scale, c.unit);
    EXPECT_EQ(mWindow->ObjectText(), c.text);
  }
  // A unit without a length text leaves the last one.
  mWindow->WriteLineInfo(7.0f, 1.0f, 1.0f, CalibrationUnit::kSpectrum);
  EXPECT_EQ(mWindow->ObjectText(), "L=0.10 1/Px (100.0Px) \nAngle = 45.00");

  mWindow->WriteRectInfo(64, 32);
  EXPECT_EQ(mWindow->ObjectText(), "W=64 H=32");
}

TEST_F(CursorWindow, AnUnchangedCursorTextIsNotDrawnAgainButRectanglesAndStatisticsAre) {
  mWindow->WriteCursorInfo(10, 20, 3.0f);
  // Two lines from the baseline at 12, 12 pixels apart: ink above row 8 and below row 16.
  const auto [first, last] = InkRows(0, 38);
  EXPECT_GE(first, 0);
  EXPECT_LT(first, 8);
  EXPECT_GT(last, 16);

  Mark(kCursorMark);
  mWindow->WriteCursorInfo(10, 20, 3.0f);
  EXPECT_TRUE(Marked(kCursorMark));
  mWindow->WriteCursorInfo(11, 20, 3.0f);
  EXPECT_FALSE(Marked(kCursorMark));

  mWindow->WriteRectInfo(64, 32);
  Mark(kObjectMark);
  mWindow->WriteRectInfo(64, 32);
  EXPECT_FALSE(Marked(kObjectMark));
  Mark(kObjectMark);
  mWindow->WriteImageStatistics("W=64 H=32");
  EXPECT_FALSE(Marked(kObjectMark));
  // The same length twice is drawn once; erasing the object area leaves the cursor area alone.
  mWindow->WriteLineInfo(100.0f, 45.0f, 1.0f, CalibrationUnit::kPixels);
  Mark(kObjectMark);
  Mark(kCursorMark);
  mWindow->WriteLineInfo(100.0f, 45.0f, 1.0f, CalibrationUnit::kPixels);
  EXPECT_TRUE(Marked(kObjectMark));
  mWindow->WriteLineInfo(100.0f, 46.0f, 1.0f, CalibrationUnit::kPixels);
  EXPECT_FALSE(Marked(kObjectMark));
  EXPECT_TRUE(Marked(kCursorMark));
}

TEST_F(CursorWindow, ObjectInfoIsShownOnlyForObjectsWithAnInfoRecord) {
  gCursorWindow = mWindow.get();
  mWindow->WriteRectInfo(3, 4);
  TObject plain;
  WriteObjectInfo(&plain);
  EXPECT_EQ(mWindow->ObjectText(), "W=3 H=4");
  TObject described;
  described.SetInfo("Gold, 4 unit cells");
  WriteObjectInfo(&described);
  EXPECT_EQ(mWindow->ObjectText(), described.GetObjectInfoText());
  WriteImageStatistics("mean = 2");
  EXPECT_EQ(mWindow->ObjectText(), "mean = 2");
  mWindow.reset();
  EXPECT_EQ(gCursorWindow, nullptr);
  // Without an Info window the free functions do nothing.
  WriteImageStatistics("mean = 3");
  WriteObjectInfo(&described);
}

}  // namespace

// A stack's information has five lines; the object area holds them all, its last line as whole as
// its first (both have capitals and descenders).
TEST_F(CursorWindow, FiveLinesOfAStackFitTheObjectArea) {
  mWindow->WriteImageStatistics("ImageStack Position 1: \nstack.mrc\nWidth=64\nHeight=64\nDepth=4");
  std::vector<std::pair<int, int>> bands;
  for (int v = 42; v < 100;) {
    const auto [first, last] = InkRows(v, 100);
    if (first < 0) break;
    int end = first;
    while (end + 1 < 100 && InkRows(end + 1, end + 2).first >= 0) ++end;
    bands.emplace_back(first, end);
    v = end + 1;
  }
  ASSERT_EQ(bands.size(), 5u);
  EXPECT_EQ(bands.back().second - bands.back().first, bands.front().second - bands.front().first);
  EXPECT_LT(bands.back().second, 99);
}
