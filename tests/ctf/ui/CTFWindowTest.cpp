// The one-dimensional CTF window on a document's record: the values shown and typed, the range
// dialog, the step buttons, the SVG picture file and the window closing with its record.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "ctf/ui/TCTFGraphOptionsWindow.h"
#include "ctf/ui/TCTFWindow.h"
#include "platform/ui/ColorPicker.h"
#include "ctf/ui/ContrastTransferCommands.h"
#include "document/TCTFDataObject.h"
#include "platform/Geometry.h"
#include "platform/TickClock.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PictureFile.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/RecordedPicture.h"
#include "platform/ui/SyntheticEvents.h"
#include "specimen/TMicroscope.h"
#include "tests/support/TestSupport.h"

namespace {

using platform::FourChar;

// Gives each test a fresh microscope, a record built from it and the window on that record. The
// record controls the window's life: tests reach the window through gCTFWindow and never delete it
// themselves.
class CTFWindows : public ::testing::Test {
protected:
  void SetUp() override {
    InstallContrastTransferCommands();
    // Set before the record is built, because the record takes its values from the microscope at
    // construction.
    mMicroscope.mFocus = -600;
    mData = std::make_unique<TCTFDataObject>(mMicroscope);
    ShowCTFWindow(mData.get());
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can dereference
    // gCTFWindow without checking it again.
    ASSERT_NE(gCTFWindow, nullptr);
  }
  void TearDown() override {
    mData.reset();  // closes the window
    platform::InstallModalResponder({});
    // Whatever is still queued is delivered here, so that it does not reach the next test's
    // window.
    platform::DeliverPostedEvents();
  }
  TMicroscope mMicroscope;
  std::unique_ptr<TCTFDataObject> mData;
};

// The texts are compared whole, which fixes the decimals too: three for items 4 and 5, none for
// items 3 and 7.
TEST_F(CTFWindows, ShowsTheRecordTakenFromTheMicroscope) {
  TCTFWindow& w = *gCTFWindow;
  EXPECT_EQ(w.GetDialogItemText(3).value_or(""), "-600");
  EXPECT_EQ(w.GetDialogItemText(4).value_or(""), "0.600");
  EXPECT_EQ(w.GetDialogItemText(5).value_or(""), "0.150");
  EXPECT_EQ(w.GetDialogItemText(7).value_or(""), "300");
  EXPECT_EQ(mData->mAutoRange, 1);
  EXPECT_FLOAT_EQ(mData->mMaxG, 1.0f);
  // A second 'dctf' brings the same window.
  TCTFWindow* first = gCTFWindow;
  ShowCTFWindow(mData.get());
  EXPECT_EQ(gCTFWindow, first);
}

TEST_F(CTFWindows, TypedValuesAndRefusedVoltage) {
  TCTFWindow& w = *gCTFWindow;
  w.SetDialogItemText(3, "-1000");
  // A voltage of 0 kV, or a cut exponent, is said once and nothing is taken: not even the defocus
  // typed beside it.
  qrvs::test_support::CapturedMessages captured;
  std::vector<std::string>& alerts = captured.messages;
  for (const char* refused : {"0", "1e"}) {
    // Emptied for each refused text, so the comparison with a one-element vector also fails on a
    // repeated message.
    alerts.clear();
    w.SetDialogItemText(7, refused);
    ASSERT_TRUE(w.HandleCommand(FourChar("ctfp")));
    EXPECT_EQ(alerts, std::vector<std::string>{std::string(refused) == "0"
                                                   ? "The voltage must be a number from 0.001 to 10000 kV"
                                                   : "\"1e\" is not a number"});
    EXPECT_FLOAT_EQ(mData->mDefocus, -600) << refused;
    EXPECT_FLOAT_EQ(mData->mVoltage, 300) << refused;
  }
  // The −1000 typed at the start is still in its field, so this one accepted voltage lets both
  // values through.
  w.SetDialogItemText(7, "200");
  ASSERT_TRUE(w.HandleCommand(FourChar("ctfp")));
  EXPECT_FLOAT_EQ(mData->mDefocus, -1000);
  EXPECT_FLOAT_EQ(mData->mVoltage, 200);
  // Without this check the loop below would also pass on an empty curve.
  EXPECT_GT(w.Curve().pointCount, 1);
  for (int k = 0; k < w.Curve().pointCount; ++k) ASSERT_TRUE(std::isfinite(w.Curve().damped[static_cast<std::size_t>(k)]));
  // The microscope is never written.
  EXPECT_FLOAT_EQ(mMicroscope.mFocus, -600);
}

TEST_F(CTFWindows, FixedRangeFromTheRangeDialog) {
  // The responder plays the user while HandleCommand runs: it sees the old maximum, turns item 3
  // off and item 4 on, types 2.0 and answers OK. It has to be installed before the command is
  // sent.
  platform::InstallModalResponder([](const platform::TModalQuestion& q) {
    EXPECT_EQ(q.window->GetControlText(platform::QrvsId(5)), "1.0");
    q.window->SetControlValue(platform::QrvsId(3), 0);
    q.window->SetControlValue(platform::QrvsId(4), 1);
    q.window->SetControlText(platform::QrvsId(5), "2.0");
    return platform::TModalAnswer{1, FourChar("ok  "), {}, 0};
  });
  ASSERT_TRUE(gCTFWindow->HandleCommand(FourChar("cscl")));
  EXPECT_EQ(mData->mAutoRange, 0);
  EXPECT_FLOAT_EQ(mData->mMaxG, 2.0f);
  EXPECT_EQ(gCTFWindow->Curve().pointCount, 500);
  // 500 points over a range of 2.0 lie 2.0 / 500 = 0.004 apart.
  EXPECT_NEAR(gCTFWindow->Curve().g[1], 0.004f, 1e-7);
}

TEST_F(CTFWindows, HeldDownButtonClampsTheConvergenceAtZero) {
  TCTFWindow& w = *gCTFWindow;
  // With the clock frozen, time passes only through AdvanceTicks, so the number of repeats does
  // not depend on the speed of the machine.
  platform::FreezeTickClock(true);
  w.SetDialogItemText(10, "0.1");
  const platform::Rect b = w.PlatformWindow()->ControlBounds(platform::QrvsId(18));
  platform::PostMouseDown(*w.PlatformWindow(), {(b.left + b.right) / 2, (b.top + b.bottom) / 2});
  platform::DeliverPostedEvents();
  // The press itself takes one step: 0.150 − 0.1 = 0.05. The next repeat would reach −0.05, so
  // from there on the value has to stay at 0.
  EXPECT_NEAR(mData->mConvergenceMrad, 0.05f, 1e-6);
  for (int i = 0; i < 3; ++i) {
    platform::AdvanceTicks(4);
    platform::DeliverPostedEvents();
  }
  // Released before the clock runs again, so that the held button cannot go on stepping in real
  // time. The release lies away from the button and must still end the hold.
  platform::PostMouseUp(*w.PlatformWindow(), {0, 0});
  platform::DeliverPostedEvents();
  platform::FreezeTickClock(false);
  EXPECT_EQ(mData->mConvergenceMrad, 0.0f);
  EXPECT_EQ(w.GetDialogItemText(5).value_or(""), "0.000");
}

// The file is read back through the SVG reader, so it must be parseable as well as present. Of the
// picture itself only the frame size is compared, with that of the window's canvas.
TEST_F(CTFWindows, PictureFileIsAnSvgOfThePlot) {
  const auto file = std::filesystem::temp_directory_path() / "qrvs_ctf_plot.svg";
  ASSERT_TRUE(gCTFWindow->SaveAsPictureFile(file));
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::string error;
  std::unique_ptr<platform::TRecordedPicture> picture = platform::PictureFromSvg(bytes.str(), &error);
  ASSERT_TRUE(picture) << error;
  EXPECT_EQ(picture->Frame().Width(), gCTFWindow->Canvas().Width());
  EXPECT_EQ(picture->Frame().Height(), gCTFWindow->Canvas().Height());
  std::filesystem::remove(file);
}

// The global pointer must be null once the record is gone. TearDown resets mData a second time,
// which does nothing on an empty unique_ptr.
TEST_F(CTFWindows, WindowClosesWithItsRecord) {
  mData.reset();
  EXPECT_EQ(gCTFWindow, nullptr);
}

}  // namespace

namespace {

class CTFMarkers : public CTFWindows {
protected:
  // Calls the window's handler directly instead of posting an event, so the marker can be checked
  // on the next line without delivering the queue.
  void Click(platform::Point where) {
    platform::TMouseEvent event;
    event.where = where;
    gCTFWindow->DoMouseDownInContent(event);
  }
  // Reads row by row and leaves out the right and bottom edges; two results can be compared only
  // when taken from the same rectangle.
  std::vector<platform::RGBColor> Pixels(const platform::Rect& r) {
    std::vector<platform::RGBColor> pixels;
    platform::TPort& port = gCTFWindow->PlatformWindow()->Port();
    for (int v = r.top; v < r.bottom; ++v)
      for (int h = r.left; h < r.right; ++h) pixels.push_back(port.GetPixel({h, v}));
    return pixels;
  }
};

TEST_F(CTFMarkers, ReadsTheCurveAndStaysInThePlot) {
  TCTFWindow& w = *gCTFWindow;
  const platform::Rect plot = w.PlotRect();
  const TCTFCurve& curve = w.Curve();
  ASSERT_GT(curve.pointCount, 1);
  Click({plot.left, (plot.top + plot.bottom) / 2});
  ASSERT_NE(w.Marker(), nullptr);
  TCTFMarker& marker = const_cast<TCTFMarker&>(*w.Marker());
  EXPECT_FLOAT_EQ(marker.G(), 0);
  // At g = 0 there is no reciprocal to show, so the label is the frequency alone. The two escaped
  // bytes are Å in UTF-8.
  EXPECT_EQ(marker.GLabel(), "0.000\xC3\x85-1");
  EXPECT_FLOAT_EQ(marker.Value(), curve.damped[0]);
  // One pixel right the reciprocal in Å shows.
  marker.MoveTo(plot.left + 1);
  const float gPerPixel = curve.range / static_cast<float>(plot.Width());
  // With more than 0.001 per pixel, the label's three decimals cannot read 0.000 one pixel from
  // the edge.
  ASSERT_GT(gPerPixel, 0.001f);
  EXPECT_NEAR(marker.G(), gPerPixel, 1e-6);
  char expected[64];
  std::snprintf(expected, sizeof expected, "%.3f\xC3\x85-1 (%.2f\xC3\x85)", marker.G(), 1.0 / marker.G());
  EXPECT_EQ(marker.GLabel(), expected);
  // Beyond the right edge it stays on the edge and reads the last sample.
  marker.MoveTo(plot.right + 50);
  EXPECT_EQ(marker.X(), plot.right);
  EXPECT_FLOAT_EQ(marker.G(), curve.range);
  EXPECT_FLOAT_EQ(marker.Value(), curve.damped[static_cast<std::size_t>(curve.pointCount - 1)]);
  // A halfway marker keeps its pixel when the range changes and reads the new curve there.
  marker.MoveTo((plot.left + plot.right) / 2);
  const int x = marker.X();
  // Writing to the record does not redraw anything here; ReplotCTF brings the curve and the marker
  // up to date. With the range at 2.0 the middle pixel then reads a g of about 1.0.
  mData->mAutoRange = 0;
  mData->mMaxG = 2.0f;
  w.ReplotCTF();
  EXPECT_EQ(w.Marker()->X(), x);
  EXPECT_NEAR(w.Marker()->G(), 2.0f * static_cast<float>(x - plot.left) / static_cast<float>(plot.Width()), 1e-5);
  // A click into the canvas outside the plot removes the marker.
  Click({w.Canvas().left + 1, w.Canvas().top + 1});
  EXPECT_EQ(w.Marker(), nullptr);
}

// Drawing the marker a second time in the same place must restore every pixel. An odd number of
// draws therefore leaves the line visible and an even number removes it, so an extra or a missing
// Draw would spoil the plot.
TEST_F(CTFMarkers, DrawingTwiceLeavesThePlotAsItWas) {
  TCTFWindow& w = *gCTFWindow;
  const platform::Rect plot = w.PlotRect();
  const auto before = Pixels(plot);
  Click({(plot.left + plot.right) / 3, plot.top + 10});
  ASSERT_NE(w.Marker(), nullptr);
  // Shows that the click drew something; otherwise the last comparison would prove nothing.
  EXPECT_NE(Pixels(plot), before);
  const_cast<TCTFMarker*>(w.Marker())->Draw();
  EXPECT_EQ(Pixels(plot), before);
}

}  // namespace

namespace {

TEST_F(CTFWindows, CurveStyleWindowEditsTheDampedCurve) {
  TCTFWindow& w = *gCTFWindow;
  ASSERT_TRUE(w.HandleCommand(FourChar("Styl")));
  TCTFGraphOptionsWindow* options = w.OptionsWindow();
  ASSERT_NE(options, nullptr);
  ASSERT_TRUE(w.HandleCommand(FourChar("Styl")));  // a second one is not opened
  EXPECT_EQ(w.OptionsWindow(), options);
  // The control counts from 1 and the style constants from 0, hence the + 1 here and wherever item
  // 5 is set or read.
  EXPECT_EQ(options->GetControlValue(5), kGraphLines + 1);
  // Bars: every sample stands on the zero line, so the plot has more curve-coloured pixels.
  platform::TPort& port = w.PlatformWindow()->Port();
  const platform::Rect plot = w.PlotRect();
  // Looks up the curve's colour at each call, so the count stays meaningful after the colour has
  // been changed below. Only exact matches count.
  auto curvePixels = [&] {
    int n = 0;
    for (int v = plot.top; v < plot.bottom; ++v)
      for (int h = plot.left; h < plot.right; ++h) n += port.GetPixel({h, v}) == w.CurveProperties().mColor;
    return n;
  };
  const int lines = curvePixels();
  options->SetControlValue(5, kGraphBars + 1);
  ASSERT_TRUE(options->HandleCommand(FourChar("dg05")));
  EXPECT_EQ(w.CurveProperties().mStyle, kGraphBars);
  EXPECT_GT(curvePixels(), 2 * lines);
  // The colour picker: Cancel changes nothing, a colour is taken.
  platform::InstallColorResponder([](const platform::TColorRequest& r) -> std::optional<platform::RGBColor> {
    EXPECT_EQ(r.prompt, "Choose a graph Color");
    return std::nullopt;
  });
  // True means that the command was handled, not that a colour was chosen: it is expected after
  // Cancel as well.
  ASSERT_TRUE(options->HandleCommand(FourChar("dg07")));
  EXPECT_EQ(w.CurveProperties().mColor, (platform::RGBColor{0, 0, 35980}));
  platform::InstallColorResponder([](const platform::TColorRequest&) -> std::optional<platform::RGBColor> {
    return platform::RGBColor{0xFFFF, 0, 0};
  });
  ASSERT_TRUE(options->HandleCommand(FourChar("dg07")));
  // TearDown clears only the modal responder, so the colour responder has to be removed here.
  platform::InstallColorResponder({});
  EXPECT_EQ(w.CurveProperties().mColor, (platform::RGBColor{0xFFFF, 0, 0}));
  EXPECT_GT(curvePixels(), 0);
  // The grid flag follows the check box, and the window's Grid box with it.
  options->SetControlValue(6, 0);
  ASSERT_TRUE(options->HandleCommand(FourChar("dg06")));
  EXPECT_FALSE(w.CurveProperties().mShowGrid);
  EXPECT_EQ(w.GetControlValue(24), 0);
  // Closed, the next 'Styl' opens a fresh one showing the current style.
  DeleteWindow(options);
  // The options pointer must not be used after DeleteWindow; the owner's pointer is checked once
  // the queue has been delivered.
  platform::DeliverPostedEvents();
  EXPECT_EQ(w.OptionsWindow(), nullptr);
  ASSERT_TRUE(w.HandleCommand(FourChar("Styl")));
  ASSERT_NE(w.OptionsWindow(), nullptr);
  // The style is kept by the CTF window and not by the options window, so Bars survives the
  // closing.
  EXPECT_EQ(w.OptionsWindow()->GetControlValue(5), kGraphBars + 1);
}

}  // namespace

namespace {

// No simulation is opened in this test, so the command is handled but switches the box back off
// and leaves the list of bars empty.
TEST_F(CTFWindows, ReflectionBarsNeedASimulationInFront) {
  TCTFWindow& w = *gCTFWindow;
  EXPECT_TRUE(w.GetControl(25));
  w.SetControlValue(25, 1);
  ASSERT_TRUE(w.HandleCommand(FourChar("dg25")));
  EXPECT_EQ(w.GetControlValue(25), 0);
  EXPECT_TRUE(w.Bars().empty());
}

}  // namespace
