// Graph windows driven through the platform layer as a person would drive them: tools, wheel,
// the options window, the marker, commands, printing, copying and the line-trace link.

#include "tests/imagewindow/ImageWindowTestSupport.h"

#include "app/UserMessages.h"
#include "tests/support/TestSupport.h"
#include "app/WindowTags.h"
#include "app/ui/TClipBoard.h"
#include "graph/GraphImageCommands.h"
#include "graph/GraphKernel.h"
#include "image/TKernel.h"
#include "graph/TGraphCircleWindow.h"
#include "graph/TGraphMarker.h"
#include "graph/TGraphOptionsWindow.h"
#include "graph/TGraphWindow.h"
#include "image/TImageStack.h"
#include "image/TStackImage.h"
#include "imagewindow/TLineTrace.h"
#include "numeric/TArray.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ColorPicker.h"
#include "platform/ui/SystemBeep.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using imagewindow_test::ImageWindows;
using platform::MakeRect;
using platform::Point;

// Windows listed in mGraphs are deleted in TearDown. A test that gets a window from a command has
// to add it to the list, and one that closes a window itself has to take it out first.
class GraphWindows : public ImageWindows {
protected:
  void SetUp() override {
    ImageWindows::SetUp();
    // The clipboard is a global that may already exist; the flag records that this fixture made
    // it, so TearDown leaves one made elsewhere alone.
    if (gClipBoard == nullptr) {
      gClipBoard = new TClipBoard(kClipBoardSize);
      mOwnClipBoard = true;
    }
  }
  void TearDown() override {
    // The windows go first, while the clipboard and whatever the base fixture set up are still
    // there.
    for (TGraphWindow* g : mGraphs) DeleteWindow(g);
    mGraphs.clear();
    if (mOwnClipBoard) {
      delete gClipBoard;
      gClipBoard = nullptr;
    }
    ImageWindows::TearDown();
  }
  // The window is listed before its opening events are delivered, so it is cleaned up even if a
  // later assertion ends the test.
  TGraphWindow* KeepGraph(TGraphWindow* g) {
    mGraphs.push_back(g);
    platform::DeliverPostedEvents();
    return g;
  }
  // A graph of one row of n samples, value f(i), x = i (pixels).
  template <typename F>
  TGraphWindow* OpenGraph(long n, F f, const std::string& name = "row") {
    auto* image = new TImage(n, 1);
    for (long i = 0; i < n; ++i) image->Pixels()[i] = f(i);
    image->SetName(name);
    image->SetDisplayType(ImageDisplayMode::kLineGraphDisplay);
    return KeepGraph(new TGraphWindow(image));
  }
  qrvs::test_support::CapturedMessages mCaptured;
  // A reference into mCaptured, which therefore has to be declared before it.
  std::vector<std::string>& mMessages = mCaptured.messages;

  std::vector<TGraphWindow*> mGraphs;
  bool mOwnClipBoard = false;
};

// The window pixel of a graph point.
Point PixelOf(const TGraphWindow& g, float x, float y) {
  // The position is rounded to whole pixels, so a value read back from it can be off by part of a
  // pixel; the tests that click through this function allow for that.
  std::int16_t h, v;
  g.GetWindowPositionFromGraphXY(x, y, h, v);
  return {h, v};
}

// Reads the whole port row by row, so that two pictures of the window can be compared pixel for
// pixel.
std::vector<platform::RGBColor> Pixels(TGraphWindow& g) {
  platform::TPort& port = g.PlatformWindow()->Port();
  std::vector<platform::RGBColor> pixels;
  const platform::Rect b = port.Bounds();
  for (std::int32_t v = b.top; v < b.bottom; ++v)
    for (std::int32_t h = b.left; h < b.right; ++h) pixels.push_back(port.GetPixel({h, v}));
  return pixels;
}

TEST_F(GraphWindows, OpensTaggedTitledAndDrawn) {
  TGraphWindow* g = OpenGraph(101, [](long i) { return float(i % 10); }, "spectrum");
  ASSERT_NE(g->PlatformWindow(), nullptr);
  EXPECT_EQ(g->PlatformWindow()->Title(), g->WindowTagText() + " : spectrum");
  EXPECT_EQ(g->Image()->mWindowTag, g->WindowTag());
  EXPECT_EQ(g->Image()->GetWindow(), g);
  EXPECT_EQ(gCurrentFrontGraphWindow, g);
  g->DoUpdate(false);
  // The frame lies along the plot rectangle.
  const platform::Rect plot = g->PlotRect();
  // The middle of the bottom edge, a point the frame must cover whatever size the window opened
  // with.
  const platform::RGBColor c = g->PlatformWindow()->Port().GetPixel({(plot.left + plot.right) / 2, plot.bottom});
  EXPECT_NE(c, platform::kWhite);
  // Another tag: the old one is free again and the title follows.
  const int first = g->WindowTag();
  g->SetWindowTag(321);
  EXPECT_EQ(g->WindowTag(), 321);
  EXPECT_FALSE(WindowTagInUse(first));
  EXPECT_EQ(g->PlatformWindow()->Title(), "A321 : spectrum");
  EXPECT_EQ(g->Image()->mWindowTag, 321);
  // Closing gives the tag back.
  const int tag = g->WindowTag();
  // Taken out of the list before the deletion, or TearDown would delete the window a second time.
  // The tag was read beforehand because the window is gone when it is checked.
  std::erase(mGraphs, g);
  DeleteWindow(g);
  EXPECT_FALSE(WindowTagInUse(tag));
}

// A profile of more samples than the screen has pixels opens inside the screen.
TEST_F(GraphWindows, LongProfileOpensNoWiderThanTheScreen) {
  const platform::Rect screen = platform::MainScreenBounds();
  ASSERT_GT(screen.Width(), 0);
  TGraphWindow* g = OpenGraph(4 * screen.Width(), [](long i) { return float(i); }, "profile");
  const platform::Rect bounds = g->PlatformWindow()->Bounds();
  EXPECT_LE(bounds.Width(), screen.Width());
  // The width alone would not be enough: a window that is narrow enough can still stick out past
  // the right edge.
  EXPECT_LE(bounds.right, screen.right);
}

TEST_F(GraphWindows, MagnifierZoomsAboutTheClickAndResetsOnADoubleClick) {
  TGraphWindow* g = OpenGraph(11, [](long i) { return float(i); });
  TGraphData& d = g->Graph();
  d.mViewMinX = 0, d.mViewMaxX = 10, d.mViewMinY = 0, d.mViewMaxY = 10;
  SetCurrentTool(kMagnifyingGlassTool);
  Click(*g, PixelOf(*g, 2, 5));
  // A plain click zooms by 1.1 about x = 2: 2 − 2 / 1.1 = 0.1818 and 2 + 8 / 1.1 = 9.2727. The
  // tolerance covers the rounding of the click to a pixel.
  EXPECT_NEAR(d.mViewMinX, 0.1818, 2e-2);
  EXPECT_NEAR(d.mViewMaxX, 9.2727, 2e-2);
  d.mViewMinX = 0, d.mViewMaxX = 10;
  // The modifier raises the factor to 2, giving 2 − 2 / 2 = 1 and 2 + 8 / 2 = 6.
  Click(*g, PixelOf(*g, 2, 5), imagewindow_test::Keys(true));
  EXPECT_NEAR(d.mViewMinX, 1, 2e-2);
  EXPECT_NEAR(d.mViewMaxX, 6, 2e-2);
  // A second click within half the double-click time: back to the bare data extents.
  Click(*g, PixelOf(*g, 3, 5), {}, true);
  EXPECT_FLOAT_EQ(d.mViewMinX, 0);
  EXPECT_FLOAT_EQ(d.mViewMaxX, 10);
  // The clicks before this zoomed y as well, and the reset has to undo that too, although the test
  // put back only x by hand.
  EXPECT_FLOAT_EQ(d.mViewMaxY, 10);
  // A drag larger than 8 pixels each way becomes the new view.
  const Point a = PixelOf(*g, 2, 8), b = PixelOf(*g, 6, 2);
  Drag(*g, a, {b});
  EXPECT_NEAR(d.mViewMinX, 2, 0.1);
  EXPECT_NEAR(d.mViewMaxX, 6, 0.1);
  EXPECT_NEAR(d.mViewMinY, 2, 0.1);
  EXPECT_NEAR(d.mViewMaxY, 8, 0.1);
}

TEST_F(GraphWindows, WheelNotchZoomsByATenth) {
  EXPECT_FLOAT_EQ(TGraphWindow::WheelZoomFactor(48), 1.1f);
  // Large negative turns stop at 0.5: −480 and a value ten times as large give the same factor, so
  // the factor cannot reach zero or change sign.
  EXPECT_FLOAT_EQ(TGraphWindow::WheelZoomFactor(-480), 0.5f);
  EXPECT_FLOAT_EQ(TGraphWindow::WheelZoomFactor(-4800), 0.5f);
  TGraphWindow* g = OpenGraph(11, [](long i) { return float(i); });
  TGraphData& d = g->Graph();
  d.mViewMinX = 0, d.mViewMaxX = 10, d.mViewMinY = 0, d.mViewMaxY = 10;
  platform::PostWheel(*g->PlatformWindow(), PixelOf(*g, 5, 5), 1);
  platform::DeliverPostedEvents();
  // The width of the view after a zoom does not depend on the pixel it was centred on, so this can
  // be checked more tightly than the ends.
  EXPECT_NEAR(d.mViewMaxX - d.mViewMinX, 10 / 1.1, 1e-3);
}

TEST_F(GraphWindows, HandPansTheView) {
  TGraphWindow* g = OpenGraph(11, [](long i) { return float(i); });
  TGraphData& d = g->Graph();
  d.mViewMinX = 0, d.mViewMaxX = 10, d.mViewMinY = 0, d.mViewMaxY = 10;
  SetCurrentTool(kHandTool);
  const Point from = PixelOf(*g, 5, 5);
  const platform::Rect plot = g->PlotRect();
  const std::int32_t w = plot.right - plot.left;
  // A tenth of the plot's width is one unit of the view. The data follow the hand to the right, so
  // the view's range moves down, from 0…10 to −1…9.
  Drag(*g, from, {{from.h + w / 10, from.v}});
  EXPECT_NEAR(d.mViewMinX, -1, 1e-4);
  EXPECT_NEAR(d.mViewMaxX, 9, 1e-4);
  EXPECT_FLOAT_EQ(d.mViewMinY, 0);
  // Along the bottom edge the hand stretches x: the left end stays, the right end follows.
  d.mViewMinX = 0, d.mViewMaxX = 10;
  // Three pixels above the bottom edge, close enough to the axis to count as a grab of the axis
  // rather than of the plot.
  const Point edge{(plot.left + plot.right) / 2, plot.bottom - 3};
  Drag(*g, edge, {{edge.h - 20, edge.v}});
  EXPECT_FLOAT_EQ(d.mViewMinX, 0);
  // Pulling the axis to the left squeezes the data together, so more of x has to fit and the right
  // end grows beyond 10.
  EXPECT_GT(d.mViewMaxX, 10);
  EXPECT_FLOAT_EQ(d.mViewMaxY, 10);
}

TEST_F(GraphWindows, RightClickOpensTheOptionsWhichEditLive) {
  TGraphWindow* g = OpenGraph(11, [](long i) { return float(i); });
  TGraphData& d = g->Graph();
  d.mViewMinX = 0, d.mViewMaxX = 10, d.mViewMinY = 0, d.mViewMaxY = 10;
  // Press and release are both posted before delivery, so the window sees a complete click of the
  // secondary button.
  platform::PostMouseDown(*g->PlatformWindow(), {100, 100}, platform::MouseButton::Secondary);
  platform::PostMouseUp(*g->PlatformWindow(), {100, 100}, platform::MouseButton::Secondary);
  platform::DeliverPostedEvents();
  TGraphOptionsWindow* options = g->OptionsWindow();
  ASSERT_NE(options, nullptr);
  ASSERT_NE(options->PlatformWindow(), nullptr);
  // Item 2 holds the x maximum and is filled from the view when the window opens.
  EXPECT_EQ(options->GetDialogItemText(2).value_or(""), "10");
  // Typing into the x minimum applies it at once.
  options->PlatformWindow()->FocusControl(platform::QrvsId(1));
  // A lone minus sign is put in first, so that the single key makes the text \"-2\"; the new value
  // has to arrive through the typing itself, without a command.
  options->SetDialogItemText(1, "-");
  platform::PostKey(*options->PlatformWindow(), '2');
  platform::DeliverPostedEvents();
  EXPECT_FLOAT_EQ(d.mViewMinX, -2);
  // A text that is no number, though it begins with one, changes nothing.
  for (const char* text : {"-5,5", "-5e", "-5 x"}) {
    options->SetDialogItemText(1, text);
    options->HandleCommand(platform::FourChar("dg01"));
    EXPECT_FLOAT_EQ(d.mViewMinX, -2) << text;
  }
  // A new range wholly above the old one is half applied at first.
  options->SetDialogItemText(1, "20");
  options->SetDialogItemText(2, "30");
  options->HandleCommand(platform::FourChar("dg01"));
  // The minimum of 20 is refused because it lies above the old maximum of 10, while the maximum of
  // 30 is accepted. The field keeps its text, so the next pass finds 20 below 30 and applies it.
  EXPECT_FLOAT_EQ(d.mViewMinX, -2);
  EXPECT_FLOAT_EQ(d.mViewMaxX, 30);
  EXPECT_EQ(options->GetDialogItemText(1).value_or(""), "20");
  options->HandleCommand(platform::FourChar("dg01"));
  EXPECT_FLOAT_EQ(d.mViewMinX, 20);
  // Curve properties; a symbol size of 0 or text is ignored.
  options->SetControlValue(5, kGraphSymbols + 1);
  options->HandleCommand(platform::FourChar("dg05"));
  EXPECT_EQ(d.mGraphProperties[0].mStyle, kGraphSymbols);
  // Zero, negative numbers, fractions and texts with anything after the number leave the size at
  // 4.
  for (const char* text : {"0", "-3", "abc", "0.5", "7,5", "7 px"}) {
    options->SetDialogItemText(9, text);
    options->HandleCommand(platform::FourChar("dg09"));
    EXPECT_EQ(d.mGraphProperties[0].mSymbolSize, 4);
  }
  // The colour picker: cancelled changes nothing, a choice changes swatch and curve.
  platform::InstallColorResponder([](const platform::TColorRequest&) { return std::nullopt; });
  const platform::RGBColor before = d.mGraphColors[0];
  options->HandleCommand(platform::FourChar("dg07"));
  EXPECT_EQ(d.mGraphColors[0], before);
  platform::InstallColorResponder([](const platform::TColorRequest& r) {
    EXPECT_EQ(r.prompt, "Choose a graph Color");
    return std::optional<platform::RGBColor>(platform::RGBColor{65535, 0, 0});
  });
  options->HandleCommand(platform::FourChar("dg07"));
  // An empty responder is put back, so the red choice does not answer a later test.
  platform::InstallColorResponder({});
  EXPECT_EQ(d.mGraphColors[0], (platform::RGBColor{65535, 0, 0}));
  EXPECT_EQ(d.mGraphProperties[0].mColor, (platform::RGBColor{65535, 0, 0}));
  // The first close request closes only the options window.
  EXPECT_FALSE(g->AttemptClose());
  platform::DeliverPostedEvents();
  EXPECT_EQ(g->OptionsWindow(), nullptr);
  EXPECT_TRUE(g->AttemptClose());
}

TEST_F(GraphWindows, MarkerSnapsToDataAndErasesItself) {
  TGraphWindow* g = OpenGraph(101, [](long i) { return float(i * i) / 100.0f; });
  // Drawn completely first, so the pixels saved next are the finished picture that deleting the
  // marker has to bring back.
  g->Draw();
  const std::vector<platform::RGBColor> before = Pixels(*g);
  SetCurrentTool(kPointerTool);
  const Point at = PixelOf(*g, 40.3f, 0);
  Click(*g, at);
  TGraphMarker* marker = g->Marker();
  ASSERT_NE(marker, nullptr);
  // Snapped to the data point of the nearest x, and whole sample numbers show as integers.
  EXPECT_FLOAT_EQ(marker->X(), 40);
  EXPECT_FLOAT_EQ(marker->Y(), 16);
  EXPECT_TRUE(marker->IntegerX());
  EXPECT_EQ(marker->XText(), "40");
  EXPECT_EQ(marker->YText(), "16.0000");
  EXPECT_NE(Pixels(*g), before);
  g->DeleteMarker();
  // Compares the whole window, so a leftover of the marker's line or of its texts would show up
  // here.
  EXPECT_EQ(Pixels(*g), before);
  // Dragging past the right edge stays on the plot's last column.
  Click(*g, at);
  ASSERT_NE(g->Marker(), nullptr);
  // The drag ends 40 pixels beyond the plot; the marker is held at the last sample, x = 100, and
  // is not removed.
  Drag(*g, PixelOf(*g, 60, 0), {{g->PlotRect().right + 40, 100}});
  ASSERT_NE(g->Marker(), nullptr);
  EXPECT_FLOAT_EQ(g->Marker()->X(), 100);
  // A click outside the plot takes the marker away.
  Click(*g, {2, 2});
  EXPECT_EQ(g->Marker(), nullptr);
}

TEST_F(GraphWindows, FourierTransformInPlaceAndBack) {
  const bool inPlace = TImageWindow::mProcessInPlace;
  TImageWindow::mProcessInPlace = true;
  // A sine on a rising ramp has no symmetry, so a reversed or shifted result of the round trip
  // would be noticed.
  TGraphWindow* g = OpenGraph(64, [](long i) { return std::sin(0.3f * float(i)) + 0.1f * float(i); });
  // A copy is needed because the transform in place overwrites the row that YRow points to.
  const std::vector<float> original(g->Graph().YRow(0), g->Graph().YRow(0) + 64);
  ASSERT_TRUE(g->HandleCommand(platform::FourChar("fft ")));
  EXPECT_FALSE(g->Image()->mIsRealSpace);
  ASSERT_TRUE(g->HandleCommand(platform::FourChar("ifft")));
  EXPECT_TRUE(g->Image()->mIsRealSpace);
  for (long i = 0; i < 64; ++i) EXPECT_NEAR(g->Graph().YRow(0)[i], original[static_cast<std::size_t>(i)], 1e-5) << i;
  // The x row must be back as well: the last of 64 samples sits at 63 again.
  EXPECT_FLOAT_EQ(g->Graph().XRow(0)[63], 63);
  TImageWindow::mProcessInPlace = inPlace;
}

TEST_F(GraphWindows, CommandsOnACopyOpenANewWindow) {
  const bool inPlace = TImageWindow::mProcessInPlace;
  TImageWindow::mProcessInPlace = false;
  TGraphWindow* g = OpenGraph(16, [](long i) { return float(i); }, "ramp");
  TGraphWindow* before = gCurrentFrontGraphWindow;
  ASSERT_TRUE(g->HandleCommand(platform::FourChar("fft ")));
  TGraphWindow* copy = gCurrentFrontGraphWindow;
  // Checked before the window is listed; without a new window the list would get g twice and
  // TearDown would delete it twice.
  ASSERT_NE(copy, before);
  mGraphs.push_back(copy);
  EXPECT_EQ(copy->Image()->mName, "FFT of ramp");
  EXPECT_TRUE(g->Image()->mIsRealSpace);
  ASSERT_TRUE(copy->HandleCommand(platform::FourChar("ifft")));
  mGraphs.push_back(gCurrentFrontGraphWindow);
  // The inverse uses the same prefix as the forward transform, and it is put before the name the
  // copy already had.
  EXPECT_EQ(gCurrentFrontGraphWindow->Image()->mName, "FFT of FFT of ramp");
  TImageWindow::mProcessInPlace = inPlace;
}

TEST_F(GraphWindows, StatisticsAndSaveCommands) {
  TGraphWindow* g = OpenGraph(3, [](long i) { return float(i + 1); });
  // Emptied first, so the text compared below comes from this command alone.
  mCaptured.reported.clear();
  ASSERT_TRUE(g->HandleCommand(platform::FourChar("mndv")));
  // The values are 1, 2, 3: mean 2 and deviation √(2 / 3) = 0.816497, divided by the number of
  // samples.
  EXPECT_EQ(mCaptured.reported, "Mean = 2.000000\nStd Dev = 0.816497\n");
  const auto dir = std::filesystem::temp_directory_path() / "graph_window_test";
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(g->SaveGraphData(dir / "data.txt"));
  std::ifstream in(dir / "data.txt");
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  // Under the fixed heading a line holds the sample's x and then its value, with a tab between and
  // six decimals.
  EXPECT_EQ(text, "Real\tImaginary\n0.000000\t1.000000\n1.000000\t2.000000\n2.000000\t3.000000\n");
  // Saving does not create the missing folder; it fails and reports the file's name without its
  // path.
  EXPECT_FALSE(g->SaveGraphData(dir / "missing" / "data.txt"));
  ASSERT_FALSE(mMessages.empty());
  EXPECT_EQ(mMessages.back(), "Unable to create data.txt: the folder does not exist");
  std::filesystem::remove_all(dir);
}

TEST_F(GraphWindows, PrintsToPdfAndCopiesAPicture) {
  TGraphWindow* g = OpenGraph(50, [](long i) { return float(i); });
  const auto pdf = std::filesystem::temp_directory_path() / "graph_window_print.pdf";
  // A file left from an earlier run would make the check for its existence pass without printing.
  std::filesystem::remove(pdf);
  platform::ModalResponder previous = platform::InstallModalResponder([&](const platform::TModalQuestion& q) {
    platform::TModalAnswer answer;
    // The print dialog alone gets a file; other questions receive the default answer. The
    // responder refers to the local path, so it has to be replaced before the test ends.
    if (q.kind == platform::QuestionKind::PrintDialog) answer.file = pdf;
    return answer;
  });
  g->HandleCommand(platform::FourChar("prnt"));
  platform::InstallModalResponder(previous);
  ASSERT_TRUE(std::filesystem::exists(pdf));
  // The size tells a page with content from a file that was merely created.
  EXPECT_GT(std::filesystem::file_size(pdf), 500u);
  std::filesystem::remove(pdf);
  g->HandleCommand(platform::FourChar("copy"));
  // One command fills two clipboards: the platform's with a picture and the program's own with an
  // image object that can be pasted as a graph.
  EXPECT_TRUE(platform::ClipboardHasImage());
  ASSERT_NE(GetClipBoardObject(0), nullptr);
  EXPECT_EQ(GetClipBoardObject(0)->GetObjectType(), TImage::kImageType);
}

TEST_F(GraphWindows, PasteIntoALineTraceGraphIsRefused) {
  TImageWindow* window = Open(64, 64, [](long x, long) { return float(x); });
  // Zoom 1 without panning is set so that the drag below covers a known stretch of the image.
  window->SetZoomAndPan(1.0, 0, 0);
  SetCurrentTool(kPlotTool);
  Drag(*window, {10, 5}, {{15, 5}, {20, 5}});
  auto* trace = dynamic_cast<TLineTrace*>(window->GetLineTrace());
  ASSERT_NE(trace, nullptr);
  auto* graph = dynamic_cast<TGraphWindow*>(trace->graphWindow);
  ASSERT_NE(graph, nullptr);
  // The graph was opened by the trace tool, not by OpenGraph, so it has to be listed here to be
  // deleted.
  mGraphs.push_back(graph);
  EXPECT_EQ(graph->PlatformWindow()->Title(), graph->WindowTagText() + " : LineTrace test");
  EXPECT_EQ(graph->Graph().mGraphLengths[0], trace->SampleCount());
  // The marker shows its place on the trace, in samples of the trace.
  graph->Select();
  platform::DeliverPostedEvents();
  SetCurrentTool(kPointerTool);
  const TGraphData& d = graph->Graph();
  Click(*graph, PixelOf(*graph, d.XRow(0)[3], (d.mViewMinY + d.mViewMaxY) / 2));
  ASSERT_NE(graph->Marker(), nullptr);
  EXPECT_TRUE(trace->markerShown);
  // The graph's x is in calibrated units; dividing by the scale turns it back into samples along
  // the trace.
  EXPECT_FLOAT_EQ(trace->markerPosition, d.XRow(0)[3] / trace->calibrationScale);
  graph->DeleteMarker();
  // Deleting the marker in the graph also hides its counterpart on the trace in the image window.
  EXPECT_FALSE(trace->markerShown);
  // A graph on the clipboard, pasted with Option: refused with a beep.
  auto* clip = new TImage(10, 1);
  clip->SetDisplayType(ImageDisplayMode::kLineGraphDisplay);
  AddObjectToClipBoard(clip);
  const auto beeps = platform::BeepCount();
  platform::PostKey(*graph->PlatformWindow(), 'v', platform::TModifiers{false, true, true, false});
  platform::DeliverPostedEvents();
  EXPECT_EQ(platform::BeepCount(), beeps + 1);
  EXPECT_EQ(mCaptured.LastStatus(), "Cannot Paste Graph into an active line trace");
  EXPECT_EQ(graph->Graph().mNumGraphs, 1);
  // The trace moves: the same length keeps the user's view, a new length resets it.
  graph->Graph().mViewMinX = -7;
  trace->Shift(0, 3);
  EXPECT_FLOAT_EQ(graph->Graph().mViewMinX, -7);
  // A profile of another length resets the view to the bare data extents.
  auto longer = std::make_unique<TArray>(30, 2);
  // The first 30 values are the x row and the next 30 the y row, so the largest y is 2 · 29 = 58.
  for (long i = 0; i < 30; ++i) longer->mData[i] = static_cast<float>(i), longer->mData[30 + i] = 2.0f * i;
  trace->profile = std::move(longer);
  graph->Update(trace);
  EXPECT_EQ(graph->Graph().Width(), 30);
  EXPECT_FLOAT_EQ(graph->Graph().mViewMinX, 0);
  EXPECT_FLOAT_EQ(graph->Graph().mViewMaxY, 58);
  // Without its trace the graph keeps its last profile.
  window->DeSelectAllObjects();
  trace->Select(true);
  window->DeleteSelectedObjects();
  // The graph drops its link when the trace is deleted, rather than keeping a pointer to an object
  // that is gone.
  EXPECT_EQ(graph->LineTrace(), nullptr);
  EXPECT_EQ(graph->Graph().mNumGraphs, 1);
}

TEST_F(GraphWindows, OptionPasteAddsAGraphOfTheSameSpace) {
  TGraphWindow* g = OpenGraph(20, [](long i) { return float(i); });
  auto* clip = new TImage(20, 1);
  clip->SetDisplayType(ImageDisplayMode::kLineGraphDisplay);
  // The graph is in real space and this clip is not, so pasting them together must be refused
  // although their lengths match.
  clip->mIsRealSpace = false;
  AddObjectToClipBoard(clip);
  const auto beeps = platform::BeepCount();
  platform::PostKey(*g->PlatformWindow(), 'v', platform::TModifiers{false, true, true, false});
  platform::DeliverPostedEvents();
  EXPECT_EQ(platform::BeepCount(), beeps + 1);
  EXPECT_EQ(g->Graph().mNumGraphs, 1);
  // This clip has the same space and length, so it is added as a second curve. Its constant 100
  // lies above the first curve's 19 and so shows that the overall maximum was worked out again.
  clip = new TImage(20, 1);
  clip->SetDisplayType(ImageDisplayMode::kLineGraphDisplay);
  for (int i = 0; i < 20; ++i) clip->Pixels()[i] = 100.0f;
  AddObjectToClipBoard(clip);
  platform::PostKey(*g->PlatformWindow(), 'v', platform::TModifiers{false, true, true, false});
  platform::DeliverPostedEvents();
  EXPECT_EQ(g->Graph().mNumGraphs, 2);
  EXPECT_FLOAT_EQ(g->Graph().mMaxY, 100);
  EXPECT_EQ(g->Image()->GetWindow(), g);
}

}  // namespace

namespace {

TEST_F(GraphWindows, CircleWindowFitsItsCircles) {
  // One circle at the origin of radius 1; two of radius 0 at one height.
  TImage one(3, 1);
  // A row holds the centre's x, its y and the radius. The view then runs from centre − radius to
  // centre + radius, here −1 to 1 both ways.
  one.Pixels()[2] = 1;
  auto* circles = new TGraphCircleWindow(&one);
  mGraphs.push_back(circles);
  platform::DeliverPostedEvents();
  const TGraphData& g = circles->Graph();
  EXPECT_FLOAT_EQ(g.mViewMinX, -1);
  EXPECT_FLOAT_EQ(g.mViewMaxX, 1);
  EXPECT_FLOAT_EQ(g.mViewMinY, -1);
  EXPECT_FLOAT_EQ(g.mViewMaxY, 1);
  EXPECT_EQ(circles->PlatformWindow()->Title(), circles->WindowTagText() + " : Untitled");
  // The circle is drawn: its top lies on the plot's top edge, its left on the left edge, and the
  // centre stays white.
  circles->Draw();
  platform::TPort& port = circles->PlatformWindow()->Port();
  const Point centre = PixelOf(*circles, 0, 0);
  // A white centre shows that the circle is drawn as an outline and not filled.
  EXPECT_EQ(port.GetPixel(centre), platform::kWhite);
  const Point right = PixelOf(*circles, 1, 0);
  bool onCircle = false;
  // A few neighbouring columns are tried because rounding and the width of the pen can shift the
  // edge by a pixel or two.
  for (int dh = -2; dh <= 1; ++dh) onCircle = onCircle || port.GetPixel({right.h + dh, right.v}) != platform::kWhite;
  EXPECT_TRUE(onCircle);
  // Clicks with any tool change nothing.
  SetCurrentTool(kMagnifyingGlassTool);
  Click(*circles, centre);
  EXPECT_FLOAT_EQ(g.mViewMaxX, 1);

  TImage flat(3, 2);
  // The centres are (0, 2) and (4, 2). Both lie at height 2 with no radius, so the y range would
  // be empty; it is widened by 0.1 each way to 1.9…2.1.
  flat.Pixels()[0] = 0, flat.Pixels()[1] = 2, flat.Pixels()[3] = 4, flat.Pixels()[4] = 2;
  auto* level = new TGraphCircleWindow(&flat);
  mGraphs.push_back(level);
  EXPECT_FLOAT_EQ(level->Graph().mViewMinY, 1.9f);
  EXPECT_FLOAT_EQ(level->Graph().mViewMaxY, 2.1f);
  EXPECT_FLOAT_EQ(level->Graph().mViewMinX, 0);
  EXPECT_FLOAT_EQ(level->Graph().mViewMaxX, 4);
}

}  // namespace

namespace {

// A stack of spectra shows in a graph window: the arrows step through its images, the axes
// following unless Option is down, and Average Stack opens the mean of its graphs.
TEST_F(GraphWindows, StackOfSpectraStepsAndAverages) {
  auto stack = std::make_unique<TImageStack>();
  for (float v : {1.0f, 2.0f, 6.0f}) {
    auto image = std::make_unique<TImage>(8, 1);
    for (long i = 0; i < 8; ++i) image->Pixels()[i] = v * float(i);
    image->SetDisplayType(ImageDisplayMode::kLineGraphDisplay);
    stack->AddImage(std::move(image));
  }
  stack->mName = "spectra";
  // The plain pointer is taken before Display receives the unique_ptr, and the test uses the stack
  // through it from here on.
  TImageStack* s = stack.get();
  ASSERT_TRUE(TImageStack::Display(stack));
  auto* g = dynamic_cast<TGraphWindow*>(s->View()->GetWindow());
  ASSERT_NE(g, nullptr);
  KeepGraph(g);
  // The last sample identifies the spectrum on show: 7 for the first, 14 for the second and 42 for
  // the third.
  EXPECT_FLOAT_EQ(g->Graph().YRow(0)[7], 7.0f);
  platform::TKeyEvent right;
  right.charCode = 29;
  g->DoKeyDown(right);
  EXPECT_EQ(s->mCurrentPosition, 1);
  EXPECT_FLOAT_EQ(g->Graph().YRow(0)[7], 14.0f);
  const float top = g->Graph().mViewMaxY;
  // Without Option the view is fitted to the new spectrum, with some room above its maximum of 14.
  EXPECT_GT(top, 14.0f);
  right.modifiers.option = true;
  g->DoKeyDown(right);
  EXPECT_FLOAT_EQ(g->Graph().YRow(0)[7], 42.0f);
  // The third spectrum reaches 42 and so runs out of the view, which stays exactly as it was for
  // the second.
  EXPECT_EQ(g->Graph().mViewMaxY, top);  // Option keeps the axes

  bool enabled = false;
  ASSERT_TRUE(GraphImageCommandStatus(platform::FourChar("avST"), g->Image(), enabled));
  EXPECT_TRUE(enabled);
  TGraphWindow* before = gCurrentFrontGraphWindow;
  ASSERT_TRUE(g->HandleCommand(platform::FourChar("avST")));
  platform::DeliverPostedEvents();
  TGraphWindow* average = gCurrentFrontGraphWindow;
  // If no window opened, the last message the program gave is printed with the failure.
  ASSERT_NE(average, before) << (mMessages.empty() ? "" : mMessages.back());
  KeepGraph(average);
  EXPECT_EQ(average->Image()->mName, "Average Graph From spectra");
  EXPECT_FLOAT_EQ(average->Graph().YRow(0)[7], 21.0f);  // 7 · (1 + 2 + 6) / 3
  // The stack's window still shows its third spectrum.
  EXPECT_EQ(s->mCurrentPosition, 2);
  EXPECT_FLOAT_EQ(g->Graph().YRow(0)[7], 42.0f);
}

TEST_F(GraphWindows, GraphMenuFollowsTheGraphImage) {
  // The menu bar belongs to the whole process, so it is loaded only if an earlier test has not
  // done so.
  if (!platform::MenuBarLoaded()) {
    ASSERT_TRUE(platform::LoadMenuBar());
  }
  TGraphWindow* g = OpenGraph(16, [](long i) { return float(i); });
  // The data are in real space, and for them the forward transform is offered while the inverse is
  // not.
  const struct {
    const char* command;
    bool enabled;
  } cases[] = {{"fft ", true}, {"ifft", false}, {"cvmo", false}, {"acrl", true}, {"stat", true},
               {"fpks", false}, {"svas", false}, {"save", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const platform::FourCharCode code = platform::FourChar(c.command);
    // The item must exist first: for a command with no menu item, the expected \"disabled\" would
    // prove nothing.
    ASSERT_TRUE(platform::HasMenuCommand(code));
    ASSERT_TRUE(g->UpdateCommandStatus(code));
    EXPECT_EQ(platform::IsMenuCommandEnabled(code), c.enabled);
  }
  EXPECT_EQ(platform::MenuCommandText(platform::FourChar("save")), "Save Graph Data...");
}

}  // namespace

namespace {

TEST_F(GraphWindows, ConvolutionWithAChosenKernel) {
  const bool inPlace = TImageWindow::mProcessInPlace;
  TImageWindow::mProcessInPlace = true;
  // A single spike of 3 in a row of zeros makes the result of the convolution show the kernel's
  // shape directly.
  TGraphWindow* g = OpenGraph(8, [](long i) { return i == 4 ? 3.0f : 0.0f; });
  // Cancelled: handled, nothing changes.
  TGraphKernelChooser previous = InstallGraphKernelChooser([] { return std::unique_ptr<TKernel>(); });
  EXPECT_TRUE(g->HandleCommand(platform::FourChar("conv")));
  EXPECT_FLOAT_EQ(g->Graph().YRow(0)[4], 3);
  // Three equal weights: a running mean, divided by the weights' sum.
  InstallGraphKernelChooser([] {
    auto kernel = std::make_unique<TKernel>(3, 1);
    for (int j = 0; j < 3; ++j) kernel->weights[0][j] = 1;
    return kernel;
  });
  EXPECT_TRUE(g->HandleCommand(platform::FourChar("conv")));
  InstallGraphKernelChooser(std::move(previous));
  // The spike is spread over three samples, 3 · 1 / 3 = 1 in each; without the division by the sum
  // of the weights they would be 3.
  for (long i : {3, 4, 5}) EXPECT_FLOAT_EQ(g->Graph().YRow(0)[i], 1) << i;
  EXPECT_FLOAT_EQ(g->Graph().YRow(0)[2], 0);
  TImageWindow::mProcessInPlace = inPlace;
}

}  // namespace

namespace {

TEST_F(GraphWindows, OptionClickChoosesTheCurveTheOptionsEdit) {
  // Two rows: 0 everywhere and 10 everywhere.
  auto* image = new TImage(11, 2);
  // The pixels lie row by row, so the second row of 11 starts at index 11.
  for (long i = 0; i < 11; ++i) image->Pixels()[11 + i] = 10;
  image->SetName("two");
  image->SetDisplayType(ImageDisplayMode::kLineGraphDisplay);
  TGraphWindow* g = KeepGraph(new TGraphWindow(image));
  // The second curve gets a style and a size of its own, so the options window can show these
  // values only after it has switched to that curve.
  g->Graph().mGraphProperties[1].mStyle = kGraphSymbols;
  g->Graph().mGraphProperties[1].mSymbolSize = 7;
  TGraphOptionsWindow* options = g->OpenOptionsWindow();
  platform::DeliverPostedEvents();
  // The options window was opened last, so the graph is brought to the front before it is clicked.
  g->Select();
  SetCurrentTool(kPointerTool);
  // At height 9 the click is 1 away from the curve at 10 and 9 away from the one at 0, so the
  // second curve, index 1, is chosen.
  Click(*g, PixelOf(*g, 5, 9), imagewindow_test::Keys(false, true));
  EXPECT_EQ(g->Graph().mSelectedGraph, 1);
  EXPECT_EQ(options->GraphIndex(), 1);
  EXPECT_EQ(options->GetControlValue(5), kGraphSymbols + 1);
  EXPECT_EQ(options->GetDialogItemText(9).value_or(""), "7");
  // A copy of the window keeps the graphs and shows the bare extents.
  auto* copy = KeepGraph(new TGraphWindow(g));
  EXPECT_EQ(copy->Graph().mNumGraphs, 2);
  EXPECT_EQ(copy->Graph().mGraphProperties[1].mSymbolSize, 7);
  EXPECT_FLOAT_EQ(copy->Graph().mViewMaxY, 10);
  // The copy's name is made from the full title of the first window, tag included, and not from
  // the image's name alone.
  EXPECT_EQ(copy->PlatformWindow()->Title(),
            copy->WindowTagText() + " : Copy of " + g->PlatformWindow()->Title());
  // The copy has an image that points to its own window, not to the window it was copied from.
  EXPECT_EQ(copy->Image()->GetWindow(), copy);
}

}  // namespace
