// The propagate-columns window: from a script's table of column values, and from an image window
// with an exit wave and its peak list ('ApPk'), through its buttons.
#include "propagation/ui/TPropagateColumnsWindow.h"

#include "app/TMessage.h"
#include "app/UserMessages.h"
#include "image/TImage.h"
#include "image/ui/ImageWindowHooks.h"
#include "imagewindow/TImageWindow.h"
#include "peaks/TPeakList.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/TickClock.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/SyntheticEvents.h"
#include "app/ui/TNibToolWindow.h"
#include "app/ui/ToolPalette.h"
#include "propagation/TPropagateColumnsRecord.h"
#include "propagation/WaveFocus.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/script/ScriptTestSupport.h"
#include "tests/propagation/ColumnTable.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using platform::FourChar;

class PropagateColumnsWindowTest : public testing::Test {
protected:
  void SetUp() override {
    InstallImageWindowHooks();
    InstallPropagateColumnsCommands();
    mKept = gPropagateColumnsRecord;
  }
  void TearDown() override {
    while (TWindow* front = TWindow::FrontWindow()) delete front;
    gPropagateColumnsRecord = mKept;
  }
  // Steps near the Newton step for these circles; no log.
  static void Converging(TWindow* w) {
    w->SetDialogItemText(13, "20");
    w->SetDialogItemText(19, "1e-9");
    w->SetDialogItemText(12, "10000");
    w->SetControlValue(18, 0);
    w->HandleCommand(FourChar("dg18"));
  }
  qrvs::test_support::CapturedMessages mCaptured;
  TPropagateColumnsRecord mKept;
};

}  // namespace

TEST_F(PropagateColumnsWindowTest, TableMadeWindowFindsTheFocusOffsets) {
  TImage wave(48, 48, nullptr, 90.0f, ImageDataType::kComplex32);
  TPropagateColumnsWindow* w = AnalyzePropagatedColumns(Table(11), 2.0f, wave);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(gPropagateColumnsRecord.steps, 11);
  EXPECT_FLOAT_EQ(gPropagateColumnsRecord.focusStep, 2.0f);
  EXPECT_EQ(w->GetDialogItemText(6).value_or(""), "11");
  EXPECT_FALSE(w->PlatformWindow()->IsControlEnabled(platform::QrvsId(3)));
  Converging(w);
  ASSERT_TRUE(w->HandleCommand(FourChar("dg02")));
  EXPECT_TRUE(w->PlatformWindow()->IsControlEnabled(platform::QrvsId(3)));
  ASSERT_TRUE(w->HandleCommand(FourChar("dg03")));
  EXPECT_NEAR(w->Analysis().CommonX(), 1.0, 1e-3);
  EXPECT_NEAR(w->Analysis().CommonY(), 0.0, 1e-3);
  EXPECT_EQ(w->GetDialogItemText(29).value_or("").substr(0, 10), "xc = 1.000");
  ASSERT_TRUE(w->HandleCommand(FourChar("dg04")));
  ASSERT_TRUE(w->HandleCommand(FourChar("dg23")));
  for (long k = 0; k < 5; ++k) EXPECT_NEAR(w->Analysis().FocusOffsets()[k], kColumns[k].offset, 0.05) << k;
  EXPECT_TRUE(w->PlatformWindow()->IsControlEnabled(platform::QrvsId(31)));

  // Save Data through the save panel.
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("FocusPropagationData_ui_" + std::to_string(::getpid()) + ".txt");
  {
    TQuestionRecorder answer([&](const platform::TModalQuestion&) { return platform::TModalAnswer{1, 0, path, 0}; });
    ASSERT_TRUE(w->HandleCommand(FourChar("dg31")));
  }
  std::ifstream in(path);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "Fitted Data for 5 number of peaks and 11 focus values");
  in.close();
  std::filesystem::remove(path);
  // The focus plate needs positions: the table's column 0 gives them.
  ASSERT_TRUE(w->HandleCommand(FourChar("dg24")));
  auto* plate = dynamic_cast<TImageWindow*>(TWindow::FrontWindow());
  ASSERT_NE(plate, nullptr);
  EXPECT_EQ(plate->Image()->mName, "Focus Plate");
  EXPECT_NEAR(plate->Image()->Pixels()[30 + 30 * 48], 5.0, 0.05);
  EXPECT_TRUE(w->HandleCommand(FourChar("dg40")));
  // Fitting the circles again drops the antipode points: saving waits for new offsets.
  w->HandleCommand(FourChar("dg02"));
  EXPECT_FALSE(w->PlatformWindow()->IsControlEnabled(platform::QrvsId(31)));
}

// Every button on a table-made window of its own, after the steps it needs: the command is
// taken, does what shows of it (its controls, the analysis, a window it opens or its message, the
// plot it draws), and leaves the window otherwise than it found it, unless nothing of it shows.
TEST_F(PropagateColumnsWindowTest, EveryButtonDoesItsOwnThing) {
  using W = TPropagateColumnsWindow;
  struct TCase {
    const char* id;
    std::vector<const char*> steps;          // commands before it
    std::vector<std::pair<int, int>> boxes;  // control values set before it
    std::function<bool(W&)> check;           // null: only that the window changed
  };
  const auto enabled = [](W& w, int id) { return w.PlatformWindow()->IsControlEnabled(platform::QrvsId(id)); };
  const std::vector<const char*> kFit = {"dg02"}, kPoint = {"dg02", "dg03"}, kRefit = {"dg02", "dg03", "dg04"},
                                 kOffsets = {"dg02", "dg03", "dg04", "dg23"};
  const std::vector<TCase> kCases = {
      {"dg02", {}, {}, [&](W& w) { return w.Analysis().HasCircles() && enabled(w, 3); }},
      {"dg03", kFit, {}, [](W& w) { return std::abs(w.Analysis().CommonX() - 1) < 1e-3; }},
      {"dg04", kPoint, {}, [&](W& w) { return enabled(w, 23) && !enabled(w, 2); }},
      {"dg08", kFit, {{8, 1}}, nullptr},
      {"dg17", kPoint, {{17, 1}}, nullptr},
      {"dg23", kRefit, {}, [&](W& w) { return w.Analysis().FocusOffsets().size() == 5 && enabled(w, 31); }},
      {"dg24", kOffsets, {}, [](W&) {
         auto* plate = dynamic_cast<TImageWindow*>(TWindow::FrontWindow());
         return plate != nullptr && plate->Image()->mName == "Focus Plate";
       }},
      {"dg25", kOffsets, {{25, 0}}, nullptr},
      {"dg26", kFit, {{26, 0}}, nullptr},
      {"dg27", kFit, {{27, 1}}, [&](W& w) { return enabled(w, 30) && enabled(w, 35); }},
      {"dg30", kPoint, {}, [&](W& w) { return w.Analysis().CommonX() == -1 && enabled(w, 4); }},
      {"dg32", kFit, {}, [&](W& w) { return w.GetControlValue(33) == 1 && enabled(w, 34); }},
      {"dg33", {"dg02", "dg32"}, {{33, 0}}, nullptr},
      {"dg34", {"dg02", "dg32"}, {{34, 1}}, [](W& w) { return w.GetControlValue(25) == 0; }},
      {"dg35", kPoint, {{35, 0}}, nullptr},
      {"dg37", {}, {}, [](W& w) { return !w.Analysis().Separations().empty(); }},
      {"dg39", {}, {{39, 2}}, [](W&) { return gPropagateColumnsRecord.centred; }},
      {"dg41", kFit, {}, nullptr},
      {"dg42", kFit, {}, [](W& w) { return w.Analysis().CommonX() == 1 && w.GetControlValue(17) == 1; }},
      {"dg46", kFit, {{46, 1}}, nullptr},
      {"dg49", kFit, {{49, 1}}, [](W& w) { return w.Analysis().ColumnMeanOn(); }},
      {"dg50", kFit, {}, [&](W& w) { return !enabled(w, 31); }},
      {"dg51", kFit, {}, nullptr},
  };
  // Taken, with nothing that shows: a wave to propagate (the window is table-made), the plot drawn
  // again, settings of later fits and the log, and the cosine fits, which need separations fitted.
  // The estimate picked with the next click is not seen before that click.
  const std::vector<const char*> kUnseen = {"dg05", "dg09", "dg10", "dg18", "dg28", "dg38",
                                            "dg40", "dg44", "dg45", "dg47", "dg48"};
  const auto open = [&](const TCase& c) {
    TImage wave(48, 48, nullptr, 90.0f, ImageDataType::kComplex32);
    W* w = AnalyzePropagatedColumns(Table(11), 2.0f, wave);
    Converging(w);
    for (const char* step : c.steps) w->HandleCommand(FourChar(step));
    for (const auto& [control, value] : c.boxes) w->SetControlValue(control, value);
    w->DoUpdate();
    return w;
  };
  // The controls, texts, analysis and plot of the window, with the front window and what was said.
  const auto state = [&](W& w) {
    std::string text;
    for (int id = 2; id <= 51; ++id) text += std::to_string(enabled(w, id)) + std::to_string(w.GetControlValue(id));
    text += w.GetDialogItemText(29).value_or("") + "|" + w.GetDialogItemText(36).value_or("") + "|";
    const TColumnAnalysis& a = w.Analysis();
    text += std::to_string(a.Circles().size()) + " " + std::to_string(a.CommonX()) + " " + std::to_string(a.CommonY()) +
            " " + std::to_string(a.FocusOffsets().size()) + " " + std::to_string(a.Separations().size()) + " " +
            std::to_string(w.PlotWindow().xmin) + " " + std::to_string(w.PlotWindow().xmax) + "|";
    if (!a.Circles().empty()) text += std::to_string(a.Circles()[0].xo) + " " + std::to_string(a.Circles()[0].ro) + "|";
    w.DoUpdate();
    const platform::Rect r = w.PlotRect();
    std::uint64_t drawn = 1469598103934665603ull;
    for (int v = r.top; v < r.bottom; v += 2)
      for (int h = r.left; h < r.right; h += 2) {
        const platform::RGBColor c = w.PlatformWindow()->Port().GetPixel(platform::Point{h, v});
        drawn = (drawn ^ (std::uint64_t(c.red) << 32 | std::uint64_t(c.green) << 16 | c.blue)) * 1099511628211ull;
      }
    text += std::to_string(drawn) + "|" + TWindow::FrontWindow()->PlatformWindow()->Title() + "|" +
            std::to_string(gPropagateColumnsRecord.centred) + "|";
    return text + mCaptured.reported + (mCaptured.messages.empty() ? "" : mCaptured.messages.back());
  };
  const auto closeAll = [] {
    while (TWindow* front = TWindow::FrontWindow()) delete front;
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.id);
    W* w = open(c);
    const std::string before = state(*w);
    EXPECT_TRUE(w->HandleCommand(FourChar(c.id)));
    if (c.check) {
      EXPECT_TRUE(c.check(*w));
    }
    EXPECT_NE(state(*w), before);
    closeAll();
  }
  for (const char* id : kUnseen) {
    SCOPED_TRACE(id);
    W* w = open({id, {}, {}, nullptr});
    EXPECT_TRUE(w->HandleCommand(FourChar(id)));
    closeAll();
  }
}

TEST_F(PropagateColumnsWindowTest, MessagesHighlightAndRemoveColumns) {
  TImage wave(48, 48, nullptr, 90.0f, ImageDataType::kComplex32);
  TPropagateColumnsWindow* w = AnalyzePropagatedColumns(Table(11), 1.0f, wave);
  ASSERT_NE(w, nullptr);
  const auto send = [&](const char* id, long i) {
    TMessage m{long(FourChar(id)), &i};
    return w->ListenToMessage(m);
  };
  EXPECT_TRUE(send("slPk", 0));
  EXPECT_EQ(w->HighlightedColumn(), 4);
  EXPECT_TRUE(send("slPk", -1));
  EXPECT_EQ(w->HighlightedColumn(), -1);
  // Indices outside the columns are ignored.
  EXPECT_TRUE(send("dlPk", 7));
  EXPECT_EQ(w->Analysis().Columns(), 5);
  EXPECT_TRUE(send("dlPk", 0));
  ASSERT_EQ(w->Analysis().Columns(), 4);
  EXPECT_FLOAT_EQ(w->Analysis().Position(3).real(), kColumns[3].x);
  // A highlighted column goes with the delete key.
  send("slPk", 3);  // window column 0
  ASSERT_EQ(w->HighlightedColumn(), 0);
  platform::TKeyEvent del;
  del.charCode = 8;
  w->DoKeyDown(del);
  ASSERT_EQ(w->Analysis().Columns(), 3);
  EXPECT_FLOAT_EQ(w->Analysis().Position(0).real(), kColumns[1].x);
  // The symbol size follows its field only for a positive number.
  w->SetDialogItemText(11, "7");
  platform::TKeyEvent digit;
  digit.charCode = '7';
  w->DoKeyDownInControl(11, digit);
  EXPECT_EQ(w->SymbolSize(), 7);
  w->SetDialogItemText(11, "0");
  w->DoKeyDownInControl(11, digit);
  EXPECT_EQ(w->SymbolSize(), 7);
}

TEST_F(PropagateColumnsWindowTest, PlotCoordinatesAndWheel) {
  TImage wave(48, 48, nullptr, 90.0f, ImageDataType::kComplex32);
  TPropagateColumnsWindow* w = AnalyzePropagatedColumns(Table(11), 1.0f, wave);
  ASSERT_NE(w, nullptr);
  const TArgandWindow start = w->PlotWindow();
  int h = 0, v = 0;
  w->GetWindowPositionFromGraphXY(start.xmin, start.ymax, h, v);
  float x = 0, y = 0;
  w->GetGraphXYFromWindowPosition(h, v, x, y);
  const float px = (start.xmax - start.xmin) / float(w->PlotRect().right - w->PlotRect().left);
  EXPECT_NEAR(x, start.xmin, 2 * px);
  EXPECT_NEAR(y, start.ymax, 2 * px);
  // Each column's values are drawn where the conversion puts them; outside the curves the plot
  // stays white.
  w->DoUpdate();
  const std::complex<float> value = w->Analysis().Value(2, 5);
  w->GetWindowPositionFromGraphXY(value.real(), value.imag(), h, v);
  const platform::RGBColor drawn = w->PlatformWindow()->Port().GetPixel(platform::Point{h, v});
  EXPECT_FALSE(drawn.red == 0xFFFF && drawn.green == 0xFFFF && drawn.blue == 0xFFFF);
  const platform::RGBColor empty = w->PlatformWindow()->Port().GetPixel(platform::Point{w->PlotRect().left + 3, w->PlotRect().bottom - 3});
  EXPECT_TRUE(empty.red == 0xFFFF && empty.green == 0xFFFF && empty.blue == 0xFFFF);
  // 48 units of the wheel magnify by 1.1 about the point under it; any turn keeps the window.
  const platform::Point centre{(w->PlotRect().left + w->PlotRect().right) / 2, (w->PlotRect().top + w->PlotRect().bottom) / 2};
  w->DoWheelEvent(centre, 48);
  EXPECT_NEAR(w->PlotWindow().xmax - w->PlotWindow().xmin, (start.xmax - start.xmin) / 1.1, 1e-4);
  w->DoWheelEvent(centre, -2000);
  EXPECT_GT(w->PlotWindow().xmax, w->PlotWindow().xmin);
  EXPECT_TRUE(std::isfinite(w->PlotWindow().xmax));
  w->ResetPanAndZoom();
  EXPECT_FLOAT_EQ(w->PlotWindow().xmin, start.xmin);
  // The hand drags the data with the mouse: 20 pixels right move the window left by as much.
  SetCurrentTool(kHandTool);
  platform::PostMouseDown(*w->PlatformWindow(), centre);
  platform::PostMouseMove(*w->PlatformWindow(), platform::Point{centre.h + 20, centre.v});
  platform::PostMouseUp(*w->PlatformWindow(), platform::Point{centre.h + 20, centre.v});
  platform::DeliverPostedEvents();
  SetCurrentTool(kPointerTool);
  const int x0 = int(w->PlotRect().left + 0.1 * (w->PlotRect().right - w->PlotRect().left));
  const int x1 = int(w->PlotRect().right - 0.05 * (w->PlotRect().right - w->PlotRect().left));
  EXPECT_NEAR(w->PlotWindow().xmin, start.xmin - (start.xmax - start.xmin) * 20 / (x1 - x0), 1e-4);
  EXPECT_NEAR(w->PlotWindow().xmax - w->PlotWindow().xmin, start.xmax - start.xmin, 1e-5);
}

// The magnifier's rubber band becomes the plot window; a click zooms about its point; the axes
// carry tick labels in the margins; the cursor follows the tool over the plot.
TEST_F(PropagateColumnsWindowTest, MagnifierAxesAndCursor) {
  gToolWindow = new TNibToolWindow();
  TImage wave(48, 48, nullptr, 90.0f, ImageDataType::kComplex32);
  TPropagateColumnsWindow* w = AnalyzePropagatedColumns(Table(11), 1.0f, wave);
  ASSERT_NE(w, nullptr);
  platform::TPlatformWindow& pw = *w->PlatformWindow();
  w->DoUpdate();
  const platform::Rect r = w->PlotRect();
  const int x0 = int(r.left + 0.1 * (r.right - r.left)), y1 = int(r.bottom - 0.075 * (r.bottom - r.top));
  const auto dark = [&](int left, int top, int right, int bottom) {
    long count = 0;
    for (int v = top; v < bottom; ++v)
      for (int h = left; h < right; ++h)
        if (pw.Port().GetPixel(platform::Point{h, v}).red < 0x8000) ++count;
    return count;
  };
  EXPECT_GT(dark(r.left + 1, r.top + 4, x0 - 3, y1 - 4), 20) << "y labels";
  EXPECT_GT(dark(x0 + 4, y1 + 3, r.right - 4, r.bottom - 1), 20) << "x labels";

  const TArgandWindow start = w->PlotWindow();
  w->Select();
  platform::DeliverPostedEvents();
  SetCurrentTool(kMagnifyingGlassTool);
  const platform::Point a{x0 + 40, r.top + 60}, b{x0 + 140, r.top + 110};
  float ax, ay, bx, by;
  w->GetGraphXYFromWindowPosition(a.h, a.v, ax, ay);
  w->GetGraphXYFromWindowPosition(b.h, b.v, bx, by);
  platform::PostMouseDown(pw, a);
  platform::PostMouseMove(pw, platform::Point{a.h + 50, a.v + 20});
  platform::PostMouseMove(pw, b);
  platform::PostMouseUp(pw, b);
  platform::DeliverPostedEvents();
  EXPECT_FLOAT_EQ(w->PlotWindow().xmin, ax);
  EXPECT_FLOAT_EQ(w->PlotWindow().xmax, bx);
  EXPECT_FLOAT_EQ(w->PlotWindow().ymin, by);
  EXPECT_FLOAT_EQ(w->PlotWindow().ymax, ay);
  // A band of a few pixels is a click; a second click soon after the first restores the window
  // of the plot-range rule; later, a Shift click doubles the magnification about its point.
  const platform::Point c{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  platform::PostMouseDown(pw, c);
  platform::PostMouseUp(pw, c);
  platform::DeliverPostedEvents();
  EXPECT_FLOAT_EQ(w->PlotWindow().xmin, start.xmin);
  EXPECT_FLOAT_EQ(w->PlotWindow().ymax, start.ymax);
  platform::AdvanceTicks(platform::DoubleClickTicks());
  platform::TModifiers shift;
  shift.shift = true;
  float cx, cy;
  w->GetGraphXYFromWindowPosition(c.h, c.v, cx, cy);
  platform::PostMouseDown(pw, c, platform::MouseButton::Primary, shift);
  platform::PostMouseMove(pw, platform::Point{c.h + 3, c.v + 3}, shift);
  platform::PostMouseUp(pw, platform::Point{c.h + 3, c.v + 3}, platform::MouseButton::Primary, shift);
  platform::DeliverPostedEvents();
  EXPECT_NEAR(w->PlotWindow().xmax - w->PlotWindow().xmin, (start.xmax - start.xmin) / 2, 1e-5);
  EXPECT_NEAR(w->PlotWindow().xmin, cx - (cx - start.xmin) / 2, 1e-5);

  struct TCase {
    ToolType tool;
    bool option;
    platform::Point where;
    platform::CursorShape shape;
  };
  const TCase cases[] = {{kMagnifyingGlassTool, false, c, platform::CursorShape::ZoomIn},
                         {kMagnifyingGlassTool, true, c, platform::CursorShape::ZoomOut},
                         {kHandTool, false, c, platform::CursorShape::OpenHand},
                         {kSelectionTool, false, c, platform::CursorShape::Arrow},
                         {kHandTool, false, platform::Point{r.left - 5, r.top - 5}, platform::CursorShape::Arrow}};
  for (const TCase& k : cases) {
    platform::TModifiers modifiers;
    modifiers.option = k.option;
    platform::PostMouseMove(pw, k.where, modifiers);
    platform::DeliverPostedEvents();
    SetCurrentTool(k.tool);
    w->SelectCursor();
    EXPECT_EQ(pw.Cursor(), k.shape) << int(k.tool) << " " << k.option;
  }
  SetCurrentTool(kPointerTool);
  DeleteWindow(gToolWindow);
  gToolWindow = nullptr;
}

// Five Gaussian columns, each defocused by its own value of a plate, give their focus back.
TEST_F(PropagateColumnsWindowTest, PropagatedColumnsGiveBackTheirFocusPlate) {
  constexpr long W = 64;
  // Columns 0.8 Å wide stay near focus over the series (their focal depth 2π σ² / λ is 204 Å),
  // where the angle round the circle is nearly linear in focus.
  constexpr float kSampling = 0.2f, kSigma = 0.8f;  // Å
  const float plate[5] = {-10, -5, 0, 5, 10};
  const float centres[5][2] = {{12, 12}, {44, 14}, {30, 32}, {14, 50}, {50, 48}};
  auto* wave = new TImage(W, W, nullptr, 90.0f, ImageDataType::kComplex32);
  for (long i = 0; i < W * W; ++i) wave->Pixels()[2 * i] = 1;
  for (int k = 0; k < 5; ++k) {
    TImage column(W, W, nullptr, 90.0f, ImageDataType::kComplex32);
    for (long y = 0; y < W; ++y)
      for (long x = 0; x < W; ++x) {
        const double r2 = (std::pow(x - centres[k][0], 2) + std::pow(y - centres[k][1], 2)) * kSampling * kSampling;
        column.Pixels()[2 * (x + y * W) + 1] = float(0.4 * std::exp(-r2 / (2 * kSigma * kSigma)));
      }
    ShiftWaveFocus(&column, plate[k], 300, kSampling, kSampling);
    for (long i = 0; i < 2 * W * W; ++i) wave->Pixels()[i] += column.Pixels()[i];
  }
  wave->mCalibrationUnit = CalibrationUnit::kAngstrom;
  wave->mXScale = wave->mYScale = kSampling;
  auto imageWindow = std::make_unique<TImageWindow>(wave);
  auto* peaks = new TPeakList();
  for (int k = 0; k < 5; ++k) peaks->AddPeak(TPeak(centres[k][0], centres[k][1], 1));
  imageWindow->AddDisplayObject(peaks);
  ASSERT_TRUE(imageWindow->HandleCommand(FourChar("ApPk")));
  auto* w = dynamic_cast<TPropagateColumnsWindow*>(TWindow::FrontWindow());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->GetDialogItemText(16).value_or(""), "0.20000");
  w->SetDialogItemText(6, "10");
  w->SetDialogItemText(7, "2");
  w->SetControlValue(39, 2);
  w->HandleCommand(FourChar("dg39"));
  ASSERT_TRUE(w->HandleCommand(FourChar("dg05")));
  ASSERT_EQ(w->Analysis().FocusValues(), 21);
  EXPECT_EQ(w->GetDialogItemText(36).value_or(""), "Focus Shift = 19");
  Converging(w);
  w->HandleCommand(FourChar("dg02"));
  w->HandleCommand(FourChar("dg42"));  // the common point of a wave near 1: 1 + 0i
  w->HandleCommand(FourChar("dg04"));
  w->HandleCommand(FourChar("dg23"));
  // Window column k is the image list's peak 4 − k, which is centre k (added head first).
  const auto& offsets = w->Analysis().FocusOffsets();
  ASSERT_EQ(offsets.size(), 5u);
  for (int k = 0; k < 5; ++k) {
    // Column k is in focus where the series has undone its defocus: at −plate, step (21 − plate) / 2
    // of the series from −21 Å.
    // The reciprocal angle is only nearly linear in focus: a column far from the series' middle
    // comes out up to a step early, still well apart from its neighbours 2.5 steps away.
    const double expected = (21.0 - plate[k]) / 2.0;
    EXPECT_NEAR(offsets[std::size_t(k)], expected, 1.0) << k;
    if (k > 0) {
      EXPECT_LT(offsets[std::size_t(k)], offsets[std::size_t(k - 1)] - 1.5) << k;
    }
  }
  // Removing a column in the window removes the image's peak too.
  TMessage select{long(FourChar("slPk")), nullptr};
  long index = 2;
  select.mData = &index;
  w->ListenToMessage(select);
  platform::TKeyEvent del;
  del.charCode = 8;
  w->DoKeyDown(del);
  EXPECT_EQ(peaks->Count(), 4);
  EXPECT_EQ(w->Analysis().Columns(), 4);
}

TEST_F(PropagateColumnsWindowTest, ScriptOpensTheTableMadeWindow) {
  const TScriptOutcome o = RunCaptured(
      "image tr = exprsize(12, 5, 0.9 + 0.1*cos(0.5*icol + irow))\n"
      "image ti = exprsize(12, 5, 0.1*sin(0.5*icol + irow))\n"
      "compleximage t = complex(tr, ti)\n"
      "compleximage w = complex(exprsize(32, 32, 1), exprsize(32, 32, 0))\n"
      "analyzepropagatedcolumns(t, 2.5, w)\n");
  EXPECT_TRUE(o.messages.empty()) << o.messages.front();
  auto* w = dynamic_cast<TPropagateColumnsWindow*>(TWindow::FrontWindow());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Analysis().Columns(), 5);
  EXPECT_EQ(w->Analysis().FocusValues(), 11);
  EXPECT_FLOAT_EQ(gPropagateColumnsRecord.focusStep, 2.5f);
  // Table column 0 is a position, not a value: the values alone set the plot.
  EXPECT_NEAR(w->PlotWindow().xmax - w->PlotWindow().xmin, 0.4, 0.01);
  // Too few arguments stop the script with its message.
  const TScriptOutcome bad = RunCaptured("compleximage t = complex(exprsize(4, 2, 1), exprsize(4, 2, 0))\nanalyzepropagatedcolumns(t)\n");
  EXPECT_FALSE(bad.messages.empty());
}

// The propagation reads its four fields and a fit its three when the button is pressed: a text
// that is no number, or a number out of range, is said with the field's message, and no table,
// fit or record changes. The symbol size follows only a typed size of 1 to 100 pixels.
TEST_F(PropagateColumnsWindowTest, ButtonsRefuseFieldsThatHoldNoNumber) {
  auto* wave = new TImage(32, 32, nullptr, 90.0f, ImageDataType::kComplex32);
  for (long i = 0; i < 32 * 32; ++i) wave->Pixels()[2 * i] = 1;
  auto imageWindow = std::make_unique<TImageWindow>(wave);
  auto* peaks = new TPeakList();
  for (const float x : {8.0f, 16.0f, 24.0f}) peaks->AddPeak(TPeak(x, 12, 1));
  imageWindow->AddDisplayObject(peaks);
  ASSERT_TRUE(imageWindow->HandleCommand(FourChar("ApPk")));
  auto* w = dynamic_cast<TPropagateColumnsWindow*>(TWindow::FrontWindow());
  ASSERT_NE(w, nullptr);
  const TPropagateColumnsRecord before = gPropagateColumnsRecord;
  const struct {
    int field;
    const char* text;
    const char* message;
  } propagations[] = {
      {6, "10,5", "\"10,5\" is not a number: type a decimal point (10.5)"},
      {6, "0", "The number of focus steps must be a whole number from 1 to 10000"},
      {6, "2.5", "The number of focus steps must be a whole number from 1 to 10000"},
      {7, "0", "The focus step must be a number other than 0 of at most 100000 Å either way"},
      {7, "1e30", "The focus step must be a number other than 0 of at most 100000 Å either way"},
      {15, "", "The voltage must be greater than 0 kV and at most 10000 kV"},
      {16, "0.2 A", "\"0.2 A\" is not a number"},
  };
  for (const auto& row : propagations) {
    SCOPED_TRACE(std::string(row.text) + " in " + std::to_string(row.field));
    const std::string kept = w->GetDialogItemText(row.field).value_or("");
    w->SetDialogItemText(row.field, row.text);
    mCaptured.messages.clear();
    EXPECT_TRUE(w->HandleCommand(FourChar("dg05")));
    EXPECT_EQ(mCaptured.messages, std::vector<std::string>{row.message});
    EXPECT_FALSE(w->Analysis().HasTable());
    EXPECT_EQ(gPropagateColumnsRecord.steps, before.steps);
    EXPECT_EQ(gPropagateColumnsRecord.focusStep, before.focusStep);
    w->SetDialogItemText(row.field, kept);
  }
  w->SetDialogItemText(6, "4");
  mCaptured.messages.clear();
  ASSERT_TRUE(w->HandleCommand(FourChar("dg05")));
  EXPECT_TRUE(mCaptured.messages.empty());
  ASSERT_TRUE(w->Analysis().HasTable());
  EXPECT_EQ(w->Analysis().FocusValues(), 5);
  EXPECT_EQ(gPropagateColumnsRecord.steps, 4);

  const struct {
    int field;
    const char* text;
    const char* message;
  } fits[] = {
      {12, "2.5", "The iteration limit must be a whole number from 1 to 2147483647"},
      {13, "", "The step factor must be above 0"},
      {19, "1e-5x", "\"1e-5x\" is not a number"},
  };
  for (const auto& row : fits) {
    SCOPED_TRACE(std::string(row.text) + " in " + std::to_string(row.field));
    const std::string kept = w->GetDialogItemText(row.field).value_or("");
    w->SetDialogItemText(row.field, row.text);
    mCaptured.messages.clear();
    EXPECT_TRUE(w->HandleCommand(FourChar("dg02")));
    EXPECT_EQ(mCaptured.messages, std::vector<std::string>{row.message});
    EXPECT_FALSE(w->Analysis().HasCircles());
    // A check box that takes no field goes on as before.
    mCaptured.messages.clear();
    EXPECT_TRUE(w->HandleCommand(FourChar("dg25")));
    EXPECT_TRUE(mCaptured.messages.empty());
    w->SetDialogItemText(row.field, kept);
  }

  ASSERT_NE(w->PlatformWindow(), nullptr);
  platform::TKeyEvent digit;
  digit.charCode = '7';
  for (const char* text : {"7", "1e9", "7x", "0"}) {
    w->SetDialogItemText(11, text);
    w->DoKeyDownInControl(11, digit);
    EXPECT_EQ(w->SymbolSize(), 7) << text;
  }
}
