// Graph panes in a test host: drawing at the pane's own rectangle, transforms, new values from
// the host, the marker, commands and the copy.

#include "tests/imagewindow/ImageWindowTestSupport.h"

#include "app/UserMessages.h"
#include "graph/TGraphMarker.h"
#include "graph/TGraphPane.h"
#include "graph/TGraphWindow.h"
#include "image/TImage.h"
#include "numeric/TArray.h"

#include <cmath>

namespace {

using imagewindow_test::ImageWindows;
using platform::MakeRect;
using platform::Point;

// A window that draws a pane on a red background whenever it is asked to update.
class TPaneHost : public TWindow {
public:
  // The window is 400 by 300 pixels, so the pane rectangles used below, up to 400 by 250, fit
  // inside it.
  TPaneHost() : TWindow(platform::TWindowSpec{platform::WindowLayer::Document, "host", MakeRect(40, 40, 440, 340)}) {}
  void DoUpdate() override {
    // Counted before the early return, so a request to redraw shows in the count even when there
    // is no pane to draw.
    ++mUpdates;
    // The host opens and handles its first events before MakePane gives it a pane, so a null pane
    // has to be accepted here.
    if (mPane == nullptr || PlatformWindow() == nullptr) return;
    platform::TPort& port = PlatformWindow()->Port();
    platform::TPortSaver saver(&port);
    // Drawing a pane leaves the port clipped to the plot rectangle; without this the next red fill
    // would reach no further than that.
    port.ClipWideOpen();
    port.ForeColor(platform::kRed);
    port.PaintRect(port.Bounds());
    port.ForeColor(platform::kBlack);
    mPane->Draw();
  }
  void Draw() override { DoUpdate(); }
  TGraphPane* mPane = nullptr;
  int mUpdates = 0;
};

// The host is deleted through DeleteWindow and the pane is held by the unique_ptr; the host has a
// plain pointer to the pane, which MakePane sets and TearDown clears.
class GraphPanes : public ImageWindows {
protected:
  void SetUp() override {
    ImageWindows::SetUp();
    mHost = new TPaneHost;
    platform::DeliverPostedEvents();
  }
  void TearDown() override {
    // Cleared before the pane is destroyed, so an update arriving while the host closes cannot
    // draw through a dangling pointer.
    mHost->mPane = nullptr;
    mPane.reset();
    DeleteWindow(mHost);
    ImageWindows::TearDown();
  }
  // A pane of one row 0, 1, …, n − 1 in the rectangle.
  TGraphPane& MakePane(const platform::Rect& rect, long n = 11) {
    TArray row(n, 1);
    for (long i = 0; i < n; ++i) row.mData[i] = static_cast<float>(i);
    mPane = std::make_unique<TGraphPane>(rect, &row, mHost);
    mHost->mPane = mPane.get();
    return *mPane;
  }
  TPaneHost* mHost = nullptr;
  std::unique_ptr<TGraphPane> mPane;
};

TEST_F(GraphPanes, DrawsErasesAndClipsAtItsOwnRectangle) {
  TGraphPane& pane = MakePane(MakeRect(100, 50, 400, 250));
  // The plot is inset by a tenth on each side: 30 of the 300 pixels across and 20 of the 200 down.
  EXPECT_EQ(pane.PlotRect(), MakeRect(130, 70, 370, 230));
  mHost->DoUpdate();
  platform::TPort& port = mHost->PlatformWindow()->Port();
  EXPECT_EQ(port.GetPixel({50, 20}), platform::kRed);  // outside the pane
  EXPECT_EQ(port.GetPixel({250, 90}), platform::kWhite);  // inside, erased (above the bars)
  EXPECT_NE(port.GetPixel({250, 230}), platform::kWhite);  // the frame's bottom edge
  EXPECT_NE(port.GetPixel({130, 150}), platform::kWhite);  // the frame's left edge
  // The clip is still the plot rectangle after the host's port saver has gone out of scope.
  EXPECT_EQ(port.GetClip().Bounds(), pane.PlotRect());
  EXPECT_EQ(pane.GetObjectType(), TGraphPane::kPaneType);
  EXPECT_EQ(pane.Image()->GetWindow(), nullptr);  // the host is no object window
}

TEST_F(GraphPanes, TransformsFollowTheObjectMagnification) {
  TGraphPane& pane = MakePane(MakeRect(0, 0, 300, 200));
  TGraphData& g = pane.Graph();
  // The view is set by hand so the expected values are exact: the plot spans 30 to 270 across and
  // 20 to 180 down, which puts pixel (150, 100) at its centre.
  g.mViewMinX = 0, g.mViewMaxX = 10, g.mViewMinY = 0, g.mViewMaxY = 1;
  float x, y;
  pane.GetGraphXYFromPanePosition(150, 100, x, y);
  EXPECT_FLOAT_EQ(x, 5);
  EXPECT_FLOAT_EQ(y, 0.5f);
  // At magnification 2 the plot covers 480 by 320 pixels from the same corner (30, 20): 120 / 480
  // gives x 2.5, and 80 / 320 down from the top gives y 0.75.
  pane.SetMagnification(2);
  pane.GetGraphXYFromPanePosition(150, 100, x, y);
  EXPECT_FLOAT_EQ(x, 2.5f);
  EXPECT_FLOAT_EQ(y, 0.75f);
  std::int16_t h, v;
  // The inverse has to lead back to the pixel the values were read from, under the same
  // magnification.
  pane.GetPanePositionFromGraphXY(2.5f, 0.75f, h, v);
  EXPECT_EQ(h, 150);
  EXPECT_EQ(v, 100);
}

TEST_F(GraphPanes, HostValuesReplaceTheGraphAndDropTheMarker) {
  TGraphPane& pane = MakePane(MakeRect(0, 0, 300, 200), 3);
  mHost->DoUpdate();
  SetCurrentTool(kPointerTool);
  pane.DoPointerTool({150, 100}, {});
  ASSERT_NE(pane.Marker(), nullptr);
  const int before = mHost->mUpdates;
  TArray values(3, 1);
  values.mData[0] = 1, values.mData[1] = 2, values.mData[2] = 3;
  ASSERT_TRUE(pane.UpdateData(&values));
  EXPECT_EQ(pane.Marker(), nullptr);
  EXPECT_GT(mHost->mUpdates, before);
  EXPECT_FLOAT_EQ(pane.Graph().mMeanY, 2);
  // The deviation divides by the number of samples, not by one less: (1 + 0 + 1) / 3 for the
  // values 1, 2, 3.
  EXPECT_NEAR(pane.Graph().mStdvY, std::sqrt(2.0 / 3.0), 1e-6);
  // The view stays until asked to follow the data.
  const float top = pane.Graph().mViewMaxY;
  values.mData[2] = 100;
  ASSERT_TRUE(pane.UpdateData(&values));
  EXPECT_FLOAT_EQ(pane.Graph().mViewMaxY, top);
  // Passing true refits the view to the data, and with some headroom, since the top ends above the
  // largest value of 100.
  pane.DoUpdate(true);
  EXPECT_GT(pane.Graph().mViewMaxY, 100);
  // Two values cannot replace a row of three, so the update is refused.
  TArray few(2, 1);
  EXPECT_FALSE(pane.UpdateData(&few));
}

TEST_F(GraphPanes, MarkerReadsThePaneCurve) {
  TGraphPane& pane = MakePane(MakeRect(0, 0, 300, 200), 11);
  TGraphData& g = pane.Graph();
  g.mViewMinX = 0, g.mViewMaxX = 10, g.mViewMinY = 0, g.mViewMaxY = 10;
  mHost->DoUpdate();
  std::int16_t h, v;
  // The press is made at height 1, well off the curve, which is 4 at x = 4; the marker takes its y
  // from the curve and not from the mouse.
  pane.GetPanePositionFromGraphXY(4, 1, h, v);
  pane.DoPointerTool({h, v}, {});
  ASSERT_NE(pane.Marker(), nullptr);
  // One pixel is 10 / 240, about 0.042 units, so the tolerance allows little more than a pixel.
  EXPECT_NEAR(pane.Marker()->X(), 4, 0.05);
  EXPECT_FLOAT_EQ(pane.Marker()->Y(), 4);
}

TEST_F(GraphPanes, WheelAndMagnifierZoomAboutThePoint) {
  TGraphPane& pane = MakePane(MakeRect(0, 0, 300, 200), 11);
  TGraphData& g = pane.Graph();
  g.mViewMinX = 0, g.mViewMaxX = 10, g.mViewMinY = 0, g.mViewMaxY = 10;
  std::int16_t h, v;
  pane.GetPanePositionFromGraphXY(2, 3, h, v);
  ASSERT_TRUE(pane.DoWheelEvent({h, v}, 1));
  // The point under the mouse stays in place while the distances to both ends shrink by 1.1. At 24
  // pixels per unit x = 2 falls on a whole pixel, which permits the tight tolerance.
  EXPECT_NEAR(g.mViewMinX, 2 - 2 / 1.1, 1e-4);
  EXPECT_NEAR(g.mViewMaxX, 2 + 8 / 1.1, 1e-4);
  g.mViewMinX = 0, g.mViewMaxX = 10;
  pane.DoMagnifyingGlass({h, v}, imagewindow_test::Keys(true), false);
  // With the modifier the factor is 2: 2 − 2 / 2 = 1 and 2 + 8 / 2 = 6.
  EXPECT_NEAR(g.mViewMinX, 1, 1e-4);
  EXPECT_NEAR(g.mViewMaxX, 6, 1e-4);
  // The last argument asks for the reset, which goes back to the extents of the samples whatever
  // the zoom was.
  pane.DoMagnifyingGlass({h, v}, {}, true);
  EXPECT_FLOAT_EQ(g.mViewMinX, 0);
  EXPECT_FLOAT_EQ(g.mViewMaxX, 10);
}

TEST_F(GraphPanes, CommandsAnswerForWhatTheyDid) {
  TGraphPane& pane = MakePane(MakeRect(0, 0, 300, 200), 8);
  // The setting is static and shared with the other tests in the process, so its value is kept and
  // put back at the end.
  const bool inPlace = TImageWindow::mProcessInPlace;
  TImageWindow::mProcessInPlace = true;
  // The autocorrelation opens its own window and says it handled the command.
  TGraphWindow* before = gCurrentFrontGraphWindow;
  EXPECT_TRUE(pane.HandleCommand(platform::FourChar("acrl")));
  ASSERT_NE(gCurrentFrontGraphWindow, before);
  EXPECT_EQ(gCurrentFrontGraphWindow->Image()->mName.rfind("Autocorrelation of ", 0), 0u);
  // This window was opened by the command and is unknown to the fixture, so it is deleted here.
  DeleteWindow(gCurrentFrontGraphWindow);
  // A forward and inverse transform in place give the row back.
  EXPECT_TRUE(pane.HandleCommand(platform::FourChar("fft ")));
  EXPECT_FALSE(pane.Image()->mIsRealSpace);
  EXPECT_TRUE(pane.HandleCommand(platform::FourChar("ifft")));
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(pane.Graph().YRow(0)[i], i, 1e-5);
  // False tells the caller that the pane did not handle the command.
  EXPECT_FALSE(pane.HandleCommand(platform::FourChar("svas")));
  TImageWindow::mProcessInPlace = inPlace;
}

TEST_F(GraphPanes, EmptyPaneAndCopy) {
  TGraphPane empty(MakeRect(0, 0, 100, 100), mHost);
  const int before = mHost->mUpdates;
  empty.DoUpdate(true);
  // With no graph to show, even a refit must not make the host redraw.
  EXPECT_EQ(mHost->mUpdates, before);
  auto* image = new TImage(5, 1);
  image->SetName("Peak");
  TGraphPane pane(MakeRect(0, 0, 100, 100), image, mHost);
  TGraphPane copy(&pane);
  EXPECT_EQ(copy.Image()->mName, "Copy of Peak");
  // The copy starts without a host, so it is not tied to the window of the pane it came from.
  EXPECT_EQ(copy.Host(), nullptr);
  EXPECT_EQ(copy.Graph().mNumGraphs, 1);
}

}  // namespace
