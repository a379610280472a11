/*
 * Follows the wave's value at each peak through a series of focus steps, plots the resulting paths
 * in the complex plane and fits circles to them. A button arrives in HandleCommand, which finds
 * its row in the table of Commands, reads the fit fields if needed and runs the method. The usual
 * path is propagate, fit circles, find their common point, fit the circles to it, then find focus
 * offsets; each stage enables the controls of the next and dims those whose results have gone
 * stale. mAnalysis holds the numbers, mPlot the visible range that drawing and mouse tools share.
 * Highlights and removals are exchanged with the image's peak list by messages.
 */
#include "propagation/ui/TPropagateColumnsWindow.h"

#include "app/FieldNumber.h"
#include "app/TMessage.h"
#include "app/UserMessages.h"
#include "app/ui/FilePanels.h"
#include "app/ui/TNibDialog.h"
#include "app/ui/ToolPalette.h"
#include "graph/GraphColors.h"
#include "graph/GraphKernel.h"
#include "graph/GraphMouseTools.h"
#include "graph/TGraphCircleWindow.h"
#include "graph/TGraphWindow.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "image/ui/DialogFields.h"
#include "imagewindow/ImageCommandTable.h"
#include "imagewindow/TImageWindow.h"
#include "numeric/TArray.h"
#include "peaks/TPeakList.h"
#include "platform/TickClock.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "propagation/TPropagateColumnsRecord.h"
#include "script/BuiltinTable.h"
#include "script/TBuiltinCall.h"
#include "platform/FormatText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>

using platform::FourChar;
using platform::QrvsId;

namespace {

// Both messages carry a pointer to a long, an index in the image's peak list. That list runs
// opposite to the columns here, so index and column convert by n − 1 − value in either direction.
constexpr long kSelectPeak = FourChar("slPk");
constexpr long kDeletePeak = FourChar("dlPk");

std::string PointText(float x, float y) {
  char text[96];
  std::snprintf(text, sizeof text, "xc = %.3f , yc = %.3f", double(x), double(y));
  return text;
}

std::string ShiftText(float shift) {
  char text[64];
  std::snprintf(text, sizeof text, "Focus Shift = %.0f", double(shift));
  return text;
}

// Gives the sampling in Å per pixel: 0.02 nm becomes 0.2. A wave calibrated in neither unit takes
// the fallback.
float CalibratedSampling(const TImage& wave, float fallback) {
  if (wave.mCalibrationUnit == CalibrationUnit::kAngstrom) return wave.mXScale;
  if (wave.mCalibrationUnit == CalibrationUnit::kNanometre) return 10 * wave.mXScale;
  return fallback;
}

// The colour of column k of n: from the curve colour's hue, the hue advances by near(65535 / n)
// before each column.
platform::RGBColor ColumnColor(long k, long n) {
  constexpr platform::RGBColor kCurveColour{0, 0, 0x8C8C};
  THSVColor hsv = RGB2HSV(kCurveColour);
  // At least 1 is passed, so an empty set of columns cannot cause a division by zero. The hue is
  // rebuilt from the start on each call and so depends on k and n alone; after a removal the
  // remaining columns change colour.
  const std::uint16_t step = GraphHueStep(std::max(1L, n));
  for (long j = 0; j <= k; ++j) hsv.hue = NextGraphHue(hsv.hue, step);
  return HSV2RGB(hsv);
}

}  // namespace

// The window works on its own wave and peak list, so a removal here reaches the image's list only
// through a message.
TPropagateColumnsWindow::TPropagateColumnsWindow(const TImage& wave, const TPeakList& peaks)
    : TWindow("Reconstruction", "PropagateColumns"), mWave(std::make_unique<TImage>(wave)),
      mPeaks(std::make_unique<TPeakList>(&peaks)) {
  SetUp();
  // This must follow SetUp, which loads the sampling of the shared record; the wave's own
  // calibration then takes precedence over it.
  mSampling = CalibratedSampling(wave, gPropagateColumnsRecord.sampling);
  SetDialogItemText(15, platform::FormatText("%.0f", mVoltage));
  SetDialogItemText(16, platform::FormatText("%.5f", mSampling));
  // These controls wait for a result that does not exist yet. The command methods enable them as
  // the propagation and the fits succeed.
  for (const int id : {21, 3, 4, 23, 24, 30, 31, 41, 50, 51, 32, 33, 34, 35}) DisableControlByID(QrvsId(id));
  Messages().AddMessage(kSelectPeak);
  Messages().AddMessage(kDeletePeak);
  Show();
  DoUpdate();
}

// Starts from a finished table of column values instead of a propagation. mPeaks stays null and
// mTableMade set, which keeps PropagateFromStart from running; the controls that set up a
// propagation are dimmed for the same reason.
TPropagateColumnsWindow::TPropagateColumnsWindow(const TImage& table, float focusInterval, const TImage& wave)
    : TWindow("Reconstruction", "PropagateColumns"), mWave(std::make_unique<TImage>(wave)), mTableMade(true) {
  SetUp();
  mFocusStep = focusInterval;
  gPropagateColumnsRecord.focusStep = focusInterval;
  mAnalysis.FromTable(table, focusInterval);
  // The number of steps comes from the table, so it can be read only after FromTable. It also goes
  // into the shared record, where the next window finds it.
  mSteps = mAnalysis.FocusValues();
  gPropagateColumnsRecord.steps = static_cast<std::int32_t>(mSteps);
  SetFieldInteger(*this, 6, mSteps);
  SetDialogItemText(7, platform::FormatText("%.1f", mFocusStep));
  for (const int id : {20, 5, 6, 7, 15, 16, 39, 47, 48, 30, 31, 41, 32, 33, 34, 35, 3, 4, 23, 24, 51})
    DisableControlByID(QrvsId(id));
  SetControlValue(40, 0);
  // mExtents keeps the full range of the data for ResetPanAndZoom, while mPlot changes with
  // zooming and dragging.
  mPlot = mExtents = mAnalysis.PlotRange();
  Show();
  DoUpdate();
}

TPropagateColumnsWindow::~TPropagateColumnsWindow() = default;

// Loads the settings last used from gPropagateColumnsRecord and brings the controls into line with
// the members. Both constructors call it first and then override what they know better, so it must
// not run again later.
void TPropagateColumnsWindow::SetUp() {
  const TPropagateColumnsRecord& r = gPropagateColumnsRecord;
  mSteps = r.steps;
  mSampling = r.sampling;
  mVoltage = r.voltage;
  mFocusStep = r.focusStep;
  mCentred = r.centred;
  SetFieldInteger(*this, 6, mSteps);
  SetDialogItemText(7, platform::FormatText("%.1f", mFocusStep));
  SetFieldInteger(*this, 12, mIterationLimit);
  SetDialogItemText(13, platform::FormatText("%f", mStepFactor));
  SetDialogItemText(19, platform::FormatText("%f", mTolerance));
  SetDialogItemText(36, "Focus Shift = 0");
  SetControlValue(39, mCentred ? 2 : 1);
  SetControlValue(22, 1);
  SetControlValue(25, 1);
  SetControlValue(26, 1);
  SetControlValue(46, 0);
  SetControlValue(47, 0);
  SetControlValue(48, 0);
  SetControlValue(49, 0);
  SetControlValue(8, 5);
  SetControlValue(27, 0);
  SetControlValue(17, 0);
  SetControlValue(18, 1);
  SetControlValue(33, 0);
  SetControlValue(34, 0);
  SetControlValue(35, 1);
  SetFieldInteger(*this, 11, mSymbolSize);
  if (PlatformWindow() != nullptr) {
    const platform::Rect pane = PlatformWindow()->ControlBounds(QrvsId(1));
    // Rect takes top, left, bottom, right. The inset of one pixel leaves room for the border
    // DrawPlot puts just outside mPlotRect.
    mPlotRect = platform::Rect{pane.top + 1, pane.left + 1, pane.bottom - 1, pane.right - 1};
  }
}

// Reads what the fits need. The three numbers are stored only once all of them are valid, so a
// refused field leaves the earlier three together; the estimate method in control 22 is taken at
// once.
bool TPropagateColumnsWindow::ReadSettings() {
  mEstimateMethod = GetControlValue(22);
  constexpr double kFloat = std::numeric_limits<float>::max();
  const std::optional<double> limit = TypedNumber(*this, 12, 1, std::numeric_limits<std::int32_t>::max(), true,
                                                  "The iteration limit must be a whole number from 1 to 2147483647");
  if (!limit) return false;
  const std::optional<double> factor =
      TypedNumber(*this, 13, std::numeric_limits<float>::min(), kFloat, false, "The step factor must be above 0");
  if (!factor) return false;
  const std::optional<double> tolerance =
      TypedNumber(*this, 19, std::numeric_limits<float>::min(), kFloat, false, "The tolerance must be above 0");
  if (!tolerance) return false;
  mIterationLimit = static_cast<long>(*limit);
  mStepFactor = static_cast<float>(*factor);
  mTolerance = static_cast<float>(*tolerance);
  return true;
}

// Bundles the members as they stand and reads no field. A command that uses it needs fits set in
// its row of the table, so that ReadSettings has run first.
TColumnFitSettings TPropagateColumnsWindow::Settings() const {
  TColumnFitSettings s;
  s.iterationLimit = mIterationLimit;
  s.stepFactor = mStepFactor;
  s.tolerance = mTolerance;
  s.estimateMethod = mEstimateMethod;
  s.report = mReport;
  return s;
}

// Checks the peaks and the four fields, then propagates the wave and resets the view. It returns
// false after a message, and the caller then leaves the controls as they are. No field is stored
// before all four are valid.
bool TPropagateColumnsWindow::PropagateWave() {
  if (mPeaks == nullptr || mPeaks->Count() == 0) {
    PutMessage("The columns to follow are the peaks of the image's peak list; it has none.");
    return false;
  }
  // Each focus value is a propagation of the whole wave; a step beyond 10 um leaves the range
  // of any focus series.
  const std::optional<double> steps =
      TypedNumber(*this, 6, 1, 10000, true, "The number of focus steps must be a whole number from 1 to 10000");
  if (!steps) return false;
  const char* const stepMessage = "The focus step must be a number other than 0 of at most 100000 Å either way";
  std::optional<double> focusStep = TypedNumber(*this, 7, -100000, 100000, false, stepMessage);
  if (!focusStep) return false;
  // Zero lies inside the range given to TypedNumber, so it needs its own test: a series with step
  // 0 would repeat one focus value.
  if (*focusStep == 0) {
    PutMessage(stepMessage);
    SelectDialogItemText(7);
    return false;
  }
  const std::optional<double> voltage = TypedNumber(*this, 15, std::numeric_limits<float>::min(), 10000, false,
                                                    "The voltage must be greater than 0 kV and at most 10000 kV");
  if (!voltage) return false;
  const std::optional<double> sampling =
      TypedNumber(*this, 16, std::numeric_limits<float>::min(), std::numeric_limits<float>::max(), false,
                  "The sampling must be above 0 Å per pixel");
  if (!sampling) return false;
  mSteps = static_cast<long>(*steps);
  mFocusStep = static_cast<float>(*focusStep);
  mVoltage = static_cast<float>(*voltage);
  mSampling = static_cast<float>(*sampling);
  // The shared record is updated too, so the next window opens with these values.
  gPropagateColumnsRecord.steps = static_cast<std::int32_t>(mSteps);
  gPropagateColumnsRecord.focusStep = mFocusStep;
  gPropagateColumnsRecord.voltage = mVoltage;
  gPropagateColumnsRecord.sampling = mSampling;
  std::vector<std::complex<float>> positions;
  for (long k = 0; k < mPeaks->Count(); ++k) {
    const TPeak* p = mPeaks->GetPeak(k);
    // A peak's x and y travel as the real and imaginary parts. Column k is built from peak k, the
    // pairing RemoveColumn depends on.
    positions.emplace_back(p->x, p->y);
  }
  TColumnPropagation p;
  p.steps = mSteps;
  p.focusStep = mFocusStep;
  p.voltage = mVoltage;
  p.sampling = mSampling;
  p.centred = mCentred;
  p.fitModulusPeak = mFitModulusPeak;
  p.fitPhasePeak = mFitPhasePeak;
  // The old highlight may point at a column that the new series does not have.
  mHighlighted = -1;
  SetDialogItemText(36, "Focus Shift = 0");
  // The callback gets each focus shift and shows it in item 36, which serves as the progress
  // display.
  if (!mAnalysis.Propagate(*mWave, positions, p, [this](float shift, const TImage&) { SetDialogItemText(36, ShiftText(shift)); })) {
    PutMessage("The columns are followed through focus in a complex exit wave.");
    return false;
  }
  // The new data need a new range, and the window's own zoom and pan must go back to neutral with
  // it, since both enter the conversion to pixels.
  mPlot = mExtents = mAnalysis.PlotRange();
  SetZoomAndPan(1, 0, 0);
  EnableControlByID(QrvsId(21));
  return true;
}

// Drops column k from the analysis and from the window's own peak list, so that equal indices keep
// meaning the same column and a later propagation leaves it out. An index out of range is ignored;
// a window made from a table has no peak list to change.
void TPropagateColumnsWindow::RemoveColumn(long k) {
  if (k < 0 || k >= mAnalysis.Columns()) return;
  if (mPeaks != nullptr) mPeaks->RemovePeak(k);
  mAnalysis.RemoveColumn(k);
}

void TPropagateColumnsWindow::ShowPoint(float x, float y) {
  // The pair (−1, −1) marks a point that is not set, here and in the estimate members, and clears
  // the text.
  SetDialogItemText(29, (x == -1 && y == -1) ? std::string() : PointText(x, y));
}

// One button of the window: its command and what it does, or the setting its check box holds.
struct TPropagateColumnsWindow::TCommand {
  std::uint32_t id;
  void (TPropagateColumnsWindow::*run)();  // null for a check box, or a command that does nothing
  bool TPropagateColumnsWindow::*setting;  // the check box's setting, or null
  int checkBox;                            // the check box's control
  bool redraw;                             // the plot is drawn again after the check box
  bool fits = false;                       // the command fits with the iteration limit, step factor and tolerance
};

// A new button needs one row here. A method that calls Settings() must have fits set, or it would
// run with the values read last time. A row with neither method nor setting, such as dg40,
// swallows its command instead of passing it on.
std::span<const TPropagateColumnsWindow::TCommand> TPropagateColumnsWindow::Commands() {
  using W = TPropagateColumnsWindow;
  // clang-format off
  static constexpr TCommand kCommands[] = {
    {FourChar("dg02"), &W::FitCircles, nullptr, 0, false, true},
    {FourChar("dg03"), &W::FindCommonPoint, nullptr, 0, false, true},
    {FourChar("dg04"), &W::FitToCommonPoint, nullptr, 0, false, true},
    {FourChar("dg05"), &W::PropagateFromStart, nullptr, 0, false},
    {FourChar("dg08"), &W::ChooseCurveStyle, nullptr, 0, false},
    {FourChar("dg09"), &W::DoUpdate, nullptr, 0, false},
    {FourChar("dg10"), &W::DoUpdate, nullptr, 0, false},
    {FourChar("dg17"), nullptr, &W::mShowEstimate, 17, true},
    {FourChar("dg18"), nullptr, &W::mReport, 18, false},
    {FourChar("dg23"), &W::FindFocusOffsets, nullptr, 0, false, true},
    {FourChar("dg24"), &W::GenerateSurfacePlot, nullptr, 0, false},
    {FourChar("dg25"), nullptr, &W::mDrawLines, 25, true},
    {FourChar("dg26"), nullptr, &W::mDrawCircles, 26, true},
    {FourChar("dg27"), &W::UseSpecifiedEstimate, nullptr, 0, false},
    {FourChar("dg28"), &W::PickEstimate, nullptr, 0, false},
    {FourChar("dg30"), &W::SetSpecifiedCommonPoint, nullptr, 0, false},
    {FourChar("dg31"), &W::SaveFittedData, nullptr, 0, false},
    {FourChar("dg32"), &W::FitCircleToCentres, nullptr, 0, false, true},
    {FourChar("dg33"), nullptr, &W::mCentreCircle, 33, true},
    {FourChar("dg34"), &W::ShowCentreCircleOnly, nullptr, 0, false},
    {FourChar("dg35"), nullptr, &W::mShowCommonPoint, 35, true},
    {FourChar("dg37"), &W::FindSeparations, nullptr, 0, false},
    {FourChar("dg38"), &W::FitSeparationsToCosines, nullptr, 0, false, true},
    {FourChar("dg39"), &W::ChooseCentred, nullptr, 0, false},
    {FourChar("dg40"), nullptr, nullptr, 0, false},
    {FourChar("dg41"), &W::CreateHistogramOfRadii, nullptr, 0, false},
    {FourChar("dg42"), &W::CommonPointAtOne, nullptr, 0, false},
    {FourChar("dg44"), &W::FitCommonPointToCosinePeaks, nullptr, 0, false},
    {FourChar("dg45"), &W::FitCosinePeaksToCommonPoint, nullptr, 0, false, true},
    {FourChar("dg46"), &W::ShowPartialTrajectories, nullptr, 0, false},
    {FourChar("dg47"), nullptr, &W::mFitModulusPeak, 47, false},
    {FourChar("dg48"), nullptr, &W::mFitPhasePeak, 48, false},
    {FourChar("dg49"), &W::UseColumnMean, nullptr, 0, false},
    {FourChar("dg50"), &W::CentreCircles, nullptr, 0, false},
    {FourChar("dg51"), &W::ExportCircles, nullptr, 0, false},
  };
  // clang-format on
  return kCommands;
}

bool TPropagateColumnsWindow::HandleCommand(std::uint32_t cmd) {
  const std::span<const TCommand> commands = Commands();
  const auto row = std::find_if(commands.begin(), commands.end(), [cmd](const TCommand& c) { return c.id == cmd; });
  // Commands not in the table belong to the base class.
  if (row == commands.end()) return TWindow::HandleCommand(cmd);
  // A fit takes the three fields as they read now; one that holds no number in range is said and
  // nothing is fitted.
  if (row->fits && !ReadSettings()) return true;
  if (row->setting != nullptr) {
    // The check box has already changed when the command arrives, so the member copies its state
    // instead of flipping.
    this->*row->setting = GetControlValue(row->checkBox) != 0;
    if (row->redraw) DoUpdate();
  }
  if (row->run != nullptr) (this->*row->run)();
  return true;
}

void TPropagateColumnsWindow::FitCircles() {
  if (!mAnalysis.HasTable()) return;
  mAnalysis.FitCircles(Settings());
  // New circles make the earlier estimates of the common point meaningless, so both pairs go back
  // to the unset mark.
  mAutoX = mAutoY = mSpecifiedX = mSpecifiedY = -1;
  // The fit drops the antipode points: the file waits for new focus offsets.
  for (const int id : {23, 24, 4, 31}) DisableControlByID(QrvsId(id));
  // Style 1 draws lines alone, 3 symbols alone and 4 both. The fitted circles are shown with
  // symbols alone, which is entry 2 of pop-up 8.
  mCurveStyle = 3;
  SetControlValue(8, 2);
  SetDialogItemText(29, "");
  // These actions need circles, which exist from here on.
  for (const int id : {3, 32, 41, 50, 51}) EnableControlByID(QrvsId(id));
  DoUpdate();
}

// Finds the point the circles share, starting from the picked estimate if that is in use and
// otherwise from one computed from the circles; holding Option selects the second way of
// estimating. Without circles, or when the fit fails, the controls stay as they are.
void TPropagateColumnsWindow::FindCommonPoint() {
  if (!mAnalysis.HasCircles()) return;
  float x = mSpecifiedX, y = mSpecifiedY;
  if (!mUseSpecifiedEstimate) {
    const bool option = platform::ModifiersNow().option;
    if (!(option ? mAnalysis.EstimateCommonPoint2(x, y) : mAnalysis.EstimateCommonPoint(x, y))) {
      PutMessage("The circles give no estimate of their common point.");
      return;
    }
  }
  // The computed estimate is kept before the fit starts, so it is there for ShowPoint and for the
  // cross in DrawPlot.
  if (!mUseSpecifiedEstimate) mAutoX = x, mAutoY = y;
  if (!mAnalysis.FindCommonPoint(x, y, Settings())) return;
  ShowPoint(mAnalysis.CommonX(), mAnalysis.CommonY());
  // Focus offsets and saving have to wait until the circles have been fitted to the new point,
  // which control 4 now allows.
  DisableControlByID(QrvsId(23));
  DisableControlByID(QrvsId(31));
  EnableControlByID(QrvsId(4));
  EnableControlByID(QrvsId(35));
  DoUpdate();
}

// Fits the circles again with the common point held in the analysis. On success, controls 2 and 3
// are dimmed, so circles and point cannot be fitted again until PropagateFromStart enables control
// 2; control 23, the focus offsets, is the next stage.
void TPropagateColumnsWindow::FitToCommonPoint() {
  if (!mAnalysis.FitToCommonPoint(Settings())) return;
  mAutoX = mAutoY = mSpecifiedX = mSpecifiedY = -1;
  for (const int id : {2, 3, 30, 31}) DisableControlByID(QrvsId(id));
  EnableControlByID(QrvsId(23));
  SetControlValue(27, 0);
  // The estimates were cleared above, so the use of a picked one is switched off in the member as
  // well as in control 27.
  mUseSpecifiedEstimate = false;
  mCentreCircle = mCentreCircleOnly = false;
  SetControlValue(33, 0);
  SetControlValue(34, 0);
  DisableControlByID(QrvsId(33));
  DisableControlByID(QrvsId(34));
  DoUpdate();
}

// Runs the series from the fields. A window made from a table stops before PropagateWave, as does
// a refused input, and nothing is dimmed then. After success, the controls of later stages go back
// to dimmed and circle fitting opens.
void TPropagateColumnsWindow::PropagateFromStart() {
  if (mTableMade || !PropagateWave()) return;
  for (const int id : {3, 35, 4, 23, 24, 34, 32, 33, 31, 51}) DisableControlByID(QrvsId(id));
  EnableControlByID(QrvsId(2));
  mCentreCircle = mCentreCircleOnly = false;
  SetControlValue(33, 0);
  SetControlValue(34, 0);
  mAutoX = mAutoY = mSpecifiedX = mSpecifiedY = -1;
  DoUpdate();
}

// Pop-up entries 1, 2 and 3 mean styles 1, 3 and 4. Another value keeps the style and just
// redraws.
void TPropagateColumnsWindow::ChooseCurveStyle() {
  const int v = GetControlValue(8);
  if (v == 1) mCurveStyle = 1;
  else if (v == 2) mCurveStyle = 3;
  else if (v == 3) mCurveStyle = 4;
  DoUpdate();
}

void TPropagateColumnsWindow::FindFocusOffsets() {
  const bool report = mReport;
  // Reporting is forced on for this fit. The user's setting is put back before the early return,
  // so a failed fit cannot leave it changed.
  mReport = true;
  const bool done = mAnalysis.FindFocusOffsets(Settings());
  mReport = report;
  if (!done) return;
  // The lines are switched on because DrawPlot uses them to join the common point to the antipode
  // points. A view of the centre circle alone is ended so that the columns show as well.
  mDrawLines = true;
  SetControlValue(25, 1);
  mCentreCircleOnly = false;
  SetControlValue(34, 0);
  EnableControlByID(QrvsId(24));
  // With offsets found, the common point can no longer be changed from these controls; a new
  // propagation starts the sequence again.
  for (const int id : {3, 4, 30}) DisableControlByID(QrvsId(id));
  EnableControlByID(QrvsId(31));
  DoUpdate();
}

void TPropagateColumnsWindow::UseSpecifiedEstimate() {
  mUseSpecifiedEstimate = GetControlValue(27) != 0;
  // Each branch shows the point that is now in force. One not yet set is (−1, −1) and leaves the
  // text empty.
  if (mUseSpecifiedEstimate) {
    EnableControlByID(QrvsId(30));
    ShowPoint(mSpecifiedX, mSpecifiedY);
  } else {
    DisableControlByID(QrvsId(30));
    ShowPoint(mAutoX, mAutoY);
  }
  EnableControlByID(QrvsId(35));
  DoUpdate();
}

// Arms the next click in the plot. DoMouseDownInContent takes that click as the estimate, whatever
// the current tool, then releases control 28 and clears the flag.
void TPropagateColumnsWindow::PickEstimate() {
  SetControlValue(28, 1);
  mPickEstimate = true;
}

// Makes the picked point the common point without a fit. Results that rest on an earlier point are
// dimmed, and fitting the circles to this one is opened.
void TPropagateColumnsWindow::SetSpecifiedCommonPoint() {
  mAnalysis.SetCommonPoint(mSpecifiedX, mSpecifiedY);
  DisableControlByID(QrvsId(23));
  DisableControlByID(QrvsId(24));
  EnableControlByID(QrvsId(4));
  DoUpdate();
}

void TPropagateColumnsWindow::SaveFittedData() {
  const auto path = ChooseSaveFile("Save Fitted Data to:", "FocusPropagationData.txt", FourChar("TEXT"), FourChar("ttxt"));
  if (path) SaveDataToFile(path->string());
}

// Fits one circle to the centres of the column circles and shows it at once. Its two check boxes
// become usable here, since there was no such circle to show before.
void TPropagateColumnsWindow::FitCircleToCentres() {
  if (!mAnalysis.FitCircleToCenters(Settings())) return;
  mCentreCircle = true;
  SetControlValue(33, 1);
  EnableControlByID(QrvsId(33));
  mCentreCircleOnly = false;
  SetControlValue(34, 0);
  EnableControlByID(QrvsId(34));
  DoUpdate();
}

void TPropagateColumnsWindow::ShowCentreCircleOnly() {
  mCentreCircleOnly = GetControlValue(34) != 0;
  // Showing the centre circle alone also switches off the lines to the antipode points. Clearing
  // the box brings the columns back but not the lines.
  if (mCentreCircleOnly) {
    mDrawLines = false;
    SetControlValue(25, 0);
  }
  DoUpdate();
}

void TPropagateColumnsWindow::FindSeparations() {
  if (!mAnalysis.FindPropagatedPeakSeparations()) return;
  // The separations open in a graph window of their own; the redraw below updates this plot.
  ShowSeparations();
  EnableControlByID(QrvsId(24));
  EnableControlByID(QrvsId(31));
  DoUpdate();
}

void TPropagateColumnsWindow::FitSeparationsToCosines() {
  mAnalysis.FitPeakSeparationsToCosines(Settings());
  DoUpdate();
}

void TPropagateColumnsWindow::ChooseCentred() {
  // Pop-up 39 holds 1 for not centred and 2 for centred, as SetUp wrote it. The choice takes
  // effect at the next propagation, so nothing is redrawn here.
  mCentred = GetControlValue(39) != 1;
  gPropagateColumnsRecord.centred = mCentred;
}

// Uses the value 1 + 0i as both the picked estimate and the common point, with no fit. The
// members, the check boxes and the displayed text are set together so that they agree, and control
// 4 opens the fit of the circles to this point.
void TPropagateColumnsWindow::CommonPointAtOne() {
  mSpecifiedX = 1, mSpecifiedY = 0;
  mAnalysis.SetCommonPoint(1, 0);
  SetControlValue(17, 1);
  SetControlValue(27, 1);
  EnableControlByID(QrvsId(30));
  EnableControlByID(QrvsId(4));
  ShowPoint(1, 0);
  mShowEstimate = mUseSpecifiedEstimate = true;
  DoUpdate();
}

void TPropagateColumnsWindow::FitCommonPointToCosinePeaks() {
  mAnalysis.FitCommonPointToCosineFittedPeaks();
  DoUpdate();
}

void TPropagateColumnsWindow::FitCosinePeaksToCommonPoint() {
  mAnalysis.FitCosineFittedPeaksToCommonPoint(Settings());
  DoUpdate();
}

void TPropagateColumnsWindow::ShowPartialTrajectories() {
  mPartialTrajectories = GetControlValue(46) != 0;
  SetControlValue(46, mPartialTrajectories ? 1 : 0);
  DoUpdate();
}

void TPropagateColumnsWindow::UseColumnMean() {
  mAnalysis.SetColumnMean(GetControlValue(49) != 0);
  DoUpdate();
}

void TPropagateColumnsWindow::CentreCircles() {
  mAnalysis.CenterCircles();
  DisableControlByID(QrvsId(31));
  // Centring changes where the data lie, so the range is taken afresh; an earlier zoom made by
  // changing mPlot is lost.
  if (mAnalysis.HasTable()) mPlot = mExtents = mAnalysis.PlotRange();
  DoUpdate();
}

bool TPropagateColumnsWindow::UpdateCommandStatus(std::uint32_t cmd) {
  if (cmd == FourChar("clos") || cmd == FourChar("prnt")) {
    platform::EnableMenuCommand(cmd, true);
    return true;
  }
  return TWindow::UpdateCommandStatus(cmd);
}

bool TPropagateColumnsWindow::SaveDataToFile(const std::string& path) {
  // why is filled by SaveData when it fails and exists just for this statement, which is all the
  // message needs.
  if (std::string why; !mAnalysis.SaveData(path, &why)) {
    PutMessage("The fitted data could not be written to " + path + ": " + why);
    return false;
  }
  return true;
}

// Handles highlights and removals announced by the image's peak list and passes other messages to
// the base class. Nothing is broadcast from here, so the two sides cannot answer each other
// endlessly.
bool TPropagateColumnsWindow::ListenToMessage(TMessage& message) {
  if (message.mId != kSelectPeak && message.mId != kDeletePeak) return TWindow::ListenToMessage(message);
  // Before a propagation there are no columns yet, so the peaks are counted instead. With n = 5,
  // index 0 of the list is column 4 and index 4 is column 0; a message without data gives −1 and
  // clears the highlight.
  const long n = mAnalysis.HasTable() ? mAnalysis.Columns() : (mPeaks ? mPeaks->Count() : 0);
  const long i = message.mData != nullptr ? *static_cast<const long*>(message.mData) : -1;
  // Indices of the image's list; anything outside the columns is ignored.
  const long k = (i >= 0 && i < n) ? n - 1 - i : -1;
  if (message.mId == kSelectPeak) {
    mHighlighted = k;
  } else {
    mHighlighted = -1;
    if (k >= 0) {
      // RemoveColumn takes the peak out as well. Without a table it would ignore the index, so the
      // peak is then removed directly.
      if (mAnalysis.HasTable()) RemoveColumn(k);
      else if (mPeaks) mPeaks->RemovePeak(k);
    }
  }
  DoUpdate();
  return true;
}

// Backspace or Command-X removes the highlighted column and tells the image's list.
void TPropagateColumnsWindow::DoKeyDown(const platform::TKeyEvent& key) {
  const bool remove = key.charCode == 8 || (key.modifiers.command && (key.charCode == 'x' || key.charCode == 'X'));
  if (!remove || mHighlighted < 0) return;
  const long k = mHighlighted;
  // The count is taken before the removal, because the listener still has its full list when the
  // message arrives: with 5 columns, column 1 is reported as index 3.
  const long n = mAnalysis.Columns();
  mHighlighted = -1;
  RemoveColumn(k);
  DoUpdate();
  long index = n - 1 - k;
  // The message points at a local variable, so a listener must read the index during the broadcast
  // and not keep the pointer.
  TMessage m{kDeletePeak, &index};
  BroadCastMessage(m);
}

void TPropagateColumnsWindow::DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) {
  if (controlId != 11) return;
  const std::uint32_t c = key.charCode;
  if (c == 8 || c == 13 || c == 36 || c == 48 || c == 76 || (c >= '0' && c <= '9')) {
    // A text that is not yet a size of 1 to 100 pixels leaves the symbols as they are.
    const double size = ReadFieldNumber(GetDialogItemText(11).value_or(""), 1, 100).value_or(0);
    // The size is cut to whole pixels: 7.9 counts as 7. An unchanged size causes no redraw.
    if (size > 0 && static_cast<int>(size) != mSymbolSize) {
      mSymbolSize = static_cast<int>(size);
      DoUpdate();
    }
  }
}

// Computes the axis frame inside the plot rectangle: 10 % free on the left, 5 % on the right and
// 7.5 % above and below. DrawAxes gives the plotting kernel the same layout as 0.1, 0.075 and
// 0.85; change both together, or the axes no longer fit the data.
void TPropagateColumnsWindow::Frame(int& x0, int& y0, int& x1, int& y1) const {
  const int w = mPlotRect.right - mPlotRect.left, h = mPlotRect.bottom - mPlotRect.top;
  x0 = static_cast<int>(mPlotRect.left + 0.1 * w);
  x1 = static_cast<int>(mPlotRect.right - 0.05 * w);
  y0 = static_cast<int>(mPlotRect.top + 0.075 * h);
  y1 = static_cast<int>(mPlotRect.bottom - 0.075 * h);
}

// The inverse of GetWindowPositionFromGraphXY. Pixel v grows downward and y upward, so y is
// measured from ymax. For a frame 340 pixels wide and x from 0 to 2, a pixel 170 right of x0 gives
// 1 at zoom 1 and 0.5 at zoom 2, with no pan.
void TPropagateColumnsWindow::GetGraphXYFromWindowPosition(int h, int v, float& x, float& y) const {
  int x0, y0, x1, y1;
  Frame(x0, y0, x1, y1);
  const double z = Zoom();
  x = static_cast<float>(mPlot.xmin + ((h - x0 - PanX()) / (z * (x1 - x0))) * (mPlot.xmax - mPlot.xmin));
  y = static_cast<float>(mPlot.ymax - ((v - y0 - PanY()) / (z * (y1 - y0))) * (mPlot.ymax - mPlot.ymin));
}

// Divides by the width and height of mPlot, which must therefore not be empty; DrawPlot checks
// that before it converts a point. Points outside the range get positions outside the frame, and
// clipping deals with them.
void TPropagateColumnsWindow::GetWindowPositionFromGraphXY(float x, float y, int& h, int& v) const {
  int x0, y0, x1, y1;
  Frame(x0, y0, x1, y1);
  const double z = Zoom();
  h = static_cast<int>(std::lround((x - mPlot.xmin) / (mPlot.xmax - mPlot.xmin) * z * (x1 - x0) + PanX() + x0));
  v = static_cast<int>(std::lround((mPlot.ymax - y) / (mPlot.ymax - mPlot.ymin) * (y1 - y0) * z + PanY() + y0));
}

void TPropagateColumnsWindow::ResetPanAndZoom() {
  // Two zooms exist side by side, the window's own and the range in mPlot; both have to be reset
  // to see the full data.
  SetZoomAndPan(1, 0, 0);
  mPlot = mExtents;
  DoUpdate();
}

void TPropagateColumnsWindow::DoWheelEvent(platform::Point where, long delta) {
  // A factor that stays positive for any turn of the wheel: 1.1 for every 48 units.
  const float u = static_cast<float>(std::pow(1.1, double(delta) / 48.0));
  float gx, gy;
  GetGraphXYFromWindowPosition(where.h, where.v, gx, gy);
  // The point under the mouse stays in place, because distances from it to the limits shrink by
  // the same factor. With gx = 1, x from 0 to 4 and u = 2, the range becomes 0.5 to 2.5, and gx is
  // still a quarter of the way along.
  mPlot.xmin = gx - (gx - mPlot.xmin) / u;
  mPlot.xmax = gx + (mPlot.xmax - gx) / u;
  mPlot.ymax = gy + (mPlot.ymax - gy) / u;
  mPlot.ymin = gy - (gy - mPlot.ymin) / u;
  DoUpdate();
}

// Highlights the column that has a point near the click. A miss clears the highlight in this
// window without a message; a click on the column already highlighted changes nothing.
bool TPropagateColumnsWindow::DoPointerTool(platform::Point where) {
  const long n = mAnalysis.HasTable() ? mAnalysis.Columns() : 0;
  long found = -1;
  // Columns are searched in order and the first hit ends the search, so where paths cross the
  // lower index wins. Focus values count from 1.
  for (long k = 0; k < n && found < 0; ++k)
    for (long j = 1; j <= mAnalysis.FocusValues(); ++j) {
      int h, v;
      GetWindowPositionFromGraphXY(mAnalysis.Value(k, j).real(), mAnalysis.Value(k, j).imag(), h, v);
      // A hit lies less than 4 pixels away: an offset of 3 and 2 gives 13 and counts, 4 and 0
      // gives 16 and does not.
      if ((h - where.h) * (h - where.h) + (v - where.v) * (v - where.v) < 16) {
        found = k;
        break;
      }
    }
  if (found < 0) {
    mHighlighted = -1;
    DoUpdate();
    return true;
  }
  if (found == mHighlighted) return true;
  // The member is set before the broadcast, so the highlight is already in place if a listener
  // makes this window redraw.
  mHighlighted = found;
  const std::complex<float> p = mAnalysis.Position(found);
  char text[64];
  std::snprintf(text, sizeof text, "Peak at %.2f, %.2f", double(p.real()), double(p.imag()));
  WriteStatus(text);
  // The image's list runs the other way: column 0 of 5 is reported as index 4.
  long index = n - 1 - found;
  TMessage m{kSelectPeak, &index};
  BroadCastMessage(m);
  DoUpdate();
  return true;
}

// Drags the data when the press is inside the frame and stretches an axis when it is near an edge.
// The edge strip reaches from 8 pixels inside the frame to 16 outside, and the inner area is
// tested first.
void TPropagateColumnsWindow::DoHandTool(platform::Point where) {
  if (PlatformWindow() == nullptr) return;
  int x0, y0, x1, y1;
  Frame(x0, y0, x1, y1);
  float gx, gy;
  GetGraphXYFromWindowPosition(where.h, where.v, gx, gy);
  platform::Point last = where;
  const platform::Rect inner{y0 + 8, x0 + 8, y1 - 8, x1 - 8}, outer{y0 - 16, x0 - 16, y1 + 16, x1 + 16};
  if (inner.Contains(where)) {
    // Drag the data with the mouse.
    platform::TrackMouse(*PlatformWindow(), [&](platform::Point q) {
      // Each mouse step is turned into graph units: 34 pixels of a frame 340 wide are a tenth of
      // the range. The range moves against the mouse in x, so the data move with it; dy is added
      // since v grows downward.
      const float dx = (mPlot.xmax - mPlot.xmin) * float(q.h - last.h) / float(x1 - x0);
      const float dy = (mPlot.ymax - mPlot.ymin) * float(q.v - last.v) / float(y1 - y0);
      mPlot.xmin -= dx, mPlot.xmax -= dx;
      mPlot.ymin += dy, mPlot.ymax += dy;
      last = q;
      DoUpdate();
    });
  } else if (outer.Contains(where)) {
    const int h = where.h, v = where.v;
    // The 10 pixels next to the corners are left out, so a press there cannot be taken for the
    // wrong axis. This also keeps h away from x1, the zero of the divisor below.
    if (h > x0 + 10 && h < x1 - 10 && (v > y1 - 16 || v < y0 + 16) && h != x1) {
      // Stretch the x axis about its minimum.
      const float f = (mPlot.xmax - gx) / float(x1 - h);
      platform::TrackMouse(*PlatformWindow(), [&](platform::Point q) {
        // The scale f is fixed when the drag begins, so the rate stays even while the range
        // changes. Dragging right lowers xmax and widens the data; a step that would bring xmax
        // down to xmin is skipped, as the range must stay positive.
        if (mPlot.xmax - float(q.h - last.h) * f > mPlot.xmin) mPlot.xmax -= float(q.h - last.h) * f;
        last = q;
        DoUpdate();
      });
    } else if (v > y0 + 10 && v < y1 - 10 && (h < x0 + 16 || h > x1 - 16) && v != y0) {
      // Stretch the y axis about its minimum.
      const float f = (mPlot.ymax - gy) / float(y0 - v);
      platform::TrackMouse(*PlatformWindow(), [&](platform::Point q) {
        // Here f is negative, because v lies below y0. Dragging down therefore raises ymax and
        // flattens the data, and dragging up stretches them.
        if (mPlot.ymax - float(q.v - last.v) * f > mPlot.ymin) mPlot.ymax -= float(q.v - last.v) * f;
        last = q;
        DoUpdate();
      });
    }
  }
}

bool TPropagateColumnsWindow::DoMouseDownInContent(const platform::TMouseEvent& event) {
  // The first click on a window behind others just brings it forward; it does not reach the plot
  // or count towards a double click.
  if (!IsFrontDocumentWindow()) {
    Select();
    SetToolSection(ToolSection::kImageToolSection);
    return true;
  }
  mClickTime = event.ticks;
  const platform::Point p = event.where;
  bool handled = false;
  if (mPlotRect.Contains(p)) {
    handled = true;
    // A pending pick takes the click before the tools see it. The members and control values for
    // showing and using the estimate are set together, and the pick ends after this one click.
    if (mPickEstimate) {
      GetGraphXYFromWindowPosition(p.h, p.v, mSpecifiedX, mSpecifiedY);
      SetControlValue(17, 1);
      SetControlValue(27, 1);
      SetControlValue(28, 0);
      mPickEstimate = false;
      EnableControlByID(QrvsId(30));
      ShowPoint(mSpecifiedX, mSpecifiedY);
      mShowEstimate = mUseSpecifiedEstimate = true;
      DoUpdate();
    } else {
      switch (GetCurrentTool()) {
        // The pointer does two jobs with one press: it selects the column first, then follows the
        // mouse as the hand tool does.
        case kPointerTool:
          DoPointerTool(p);
          DoHandTool(p);
          break;
        case kHandTool: DoHandTool(p); break;
        case kMagnifyingGlassTool: {
          // A rubber band wider and taller than 8 pixels becomes the plot window.
          int x0, y0, x1, y1;
          Frame(x0, y0, x1, y1);
          // Without a platform window the band is empty, which sends the click on to the tests
          // below.
          const platform::Rect band = PlatformWindow() ? TrackGraphRubberBand(*PlatformWindow(), platform::Rect{y0, x0, y1, x1}, p) : platform::Rect{};
          if (band.right - band.left > 8 && band.bottom - band.top > 8) {
            float left, top, right, bottom;
            GetGraphXYFromWindowPosition(band.left, band.top, left, top);
            GetGraphXYFromWindowPosition(band.right, band.bottom, right, bottom);
            // The band's top edge holds the larger y, since y grows upward, so top becomes ymax
            // and bottom ymin.
            mPlot.xmin = left, mPlot.xmax = right, mPlot.ymin = bottom, mPlot.ymax = top;
            DoUpdate();
            break;
          }
          // Two presses closer together than half the system's double-click time reset the view.
          // The band is tested first, so a drag is not taken for the second press.
          if (mClickTime - mPrevClickTime < platform::DoubleClickTicks() / 2) {
            ResetPanAndZoom();
            break;
          }
          float gx, gy;
          GetGraphXYFromWindowPosition(p.h, p.v, gx, gy);
          const float f = MagnifierZoomFactor(event.modifiers);
          // As with the wheel, the clicked point keeps its place while the range around it is
          // divided by f.
          mPlot.xmin = gx - (gx - mPlot.xmin) / f, mPlot.xmax = gx + (mPlot.xmax - gx) / f;
          mPlot.ymin = gy - (gy - mPlot.ymin) / f, mPlot.ymax = gy + (mPlot.ymax - gy) / f;
          DoUpdate();
          break;
        }
        case kLineTool:
        case kSelectionTool:
        case kRulerTool:
        // These tools have no action in this window, so the pointer is selected in their place.
        case kRotateTool: SetCurrentTool(kPointerTool); break;
        default: break;
      }
    }
  }
  // Stored last, so that the test above compares with the previous press and not with this one.
  mPrevClickTime = mClickTime;
  return handled;
}

// Draws from back to front: axes with ticks, columns or partial paths, separation points, circles,
// centre circle, estimate and common point, then the axes again. Until there is a table it shows
// the wave instead. Draw has made sure that there is a platform window.
void TPropagateColumnsWindow::DrawPlot() {
  platform::TPort& port = PlatformWindow()->Port();
  port.EraseRect(mPlotRect);
  port.ForeColor({0, 0, 0});
  port.FrameRect(platform::Rect{mPlotRect.top - 1, mPlotRect.left - 1, mPlotRect.bottom + 1, mPlotRect.right + 1});
  if (!mAnalysis.HasTable()) {
    if (mWave) mWave->Draw(port, mPlotRect, true);
    return;
  }
  // An empty range would make the conversion to pixels divide by zero; written this way, the test
  // stops NaN as well.
  if (!(mPlot.xmax > mPlot.xmin) || !(mPlot.ymax > mPlot.ymin)) return;
  int x0, y0, x1, y1;
  Frame(x0, y0, x1, y1);
  port.FrameRect(platform::Rect{y0, x0, y1, x1});
  port.FrameRect(platform::Rect{y0 - 2, x0 - 2, y1 + 2, x1 + 2});
  DrawAxes(true);
  // From here on data outside the visible range are cut off at the frame.
  port.ClipRect(platform::Rect{y0, x0, y1, x1});
  const long n = mAnalysis.Columns();
  const auto point = [this](std::complex<float> z) {
    int h, v;
    GetWindowPositionFromGraphXY(z.real(), z.imag(), h, v);
    return platform::Point{h, v};
  };
  if (!mCentreCircleOnly && !mPartialTrajectories) {
    for (long k = 0; k < n; ++k) {
      port.ForeColor(k == mHighlighted ? platform::RGBColor{0, 0, 0} : ColumnColor(k, n));
      for (long j = 1; j <= mAnalysis.FocusValues(); ++j) {
        const platform::Point q = point(mAnalysis.Value(k, j));
        // A symbol of size 5 runs from 2 pixels before the point to 3 after it, the far edge not
        // being included, so it is centred on the point.
        if (mCurveStyle != 1) port.FrameRect(platform::Rect{q.v - mSymbolSize / 2, q.h - mSymbolSize / 2, q.v + mSymbolSize / 2 + 1, q.h + mSymbolSize / 2 + 1});
        if (mCurveStyle != 3) {
          // The pen moves to the first point without drawing; otherwise a line would run in from
          // the column before.
          if (j == 1) port.MoveTo(q.h, q.v);
          else port.LineTo(q.h, q.v);
        }
      }
    }
  } else if (mPartialTrajectories) {
    for (long k = 0; k < static_cast<long>(mAnalysis.PartialTrajectories().size()); ++k) {
      port.ForeColor(ColumnColor(k, n));
      const auto& part = mAnalysis.PartialTrajectories()[static_cast<std::size_t>(k)];
      for (std::size_t j = 0; j < part.size(); ++j) {
        const platform::Point q = point(part[j]);
        if (j == 0) port.MoveTo(q.h, q.v);
        else port.LineTo(q.h, q.v);
      }
    }
  }
  // Takes centre and radius in graph units and converts two opposite corners, so the circle
  // appears as an oval when the axes are scaled differently.
  const auto circle = [&](float xo, float yo, float ro) {
    const platform::Point a = point({xo - ro, yo + ro}), b = point({xo + ro, yo - ro});
    port.FrameOval(platform::Rect{a.v, a.h, b.v, b.h});
  };
  // Each column's point of largest separation: a circle of 0.02 in its colour, pen 2.
  if (!mAnalysis.MaximumSeparationPoints().empty()) {
    port.PenSize(2, 2);
    for (long k = 0; k < static_cast<long>(mAnalysis.MaximumSeparationPoints().size()); ++k) {
      const std::complex<float> c = mAnalysis.MaximumSeparationPoints()[static_cast<std::size_t>(k)];
      port.ForeColor(ColumnColor(k, n));
      circle(c.real(), c.imag(), 0.02f);
    }
    port.PenNormal();
  }
  // The arms are 4 pixels long at any zoom, unlike the circles.
  const auto cross = [&](float x, float y) {
    const platform::Point c = point({x, y});
    port.MoveTo(c.h - 4, c.v);
    port.LineTo(c.h + 4, c.v);
    port.MoveTo(c.h, c.v - 4);
    port.LineTo(c.h, c.v + 4);
  };
  if (mAnalysis.HasCircles()) {
    if (mDrawCircles)
      for (long k = 0; k < static_cast<long>(mAnalysis.Circles().size()); ++k) {
        const TColumnCircle& c = mAnalysis.Circles()[static_cast<std::size_t>(k)];
        port.ForeColor(ColumnColor(k, n));
        // With the centre circle alone in view the column circles are left out, but their centres
        // stay as crosses, since that circle was fitted to them.
        if (!mCentreCircleOnly) circle(c.xo, c.yo, c.ro);
        cross(c.xo, c.yo);
      }
    port.ForeColor({0, 0, 0});
    if (mCentreCircle || mCentreCircleOnly) {
      const TColumnCircle& c = mAnalysis.CentreCircle();
      port.PenSize(3, 3);
      port.PenPattern(platform::kGrayPattern);  // dashed
      circle(c.xo, c.yo, c.ro);
      cross(c.xo, c.yo);
      port.PenNormal();
    }
    if (mUseSpecifiedEstimate && !(mSpecifiedX == -1 && mSpecifiedY == -1)) {
      const platform::Point c = point({mSpecifiedX, mSpecifiedY});
      port.ForeColor({0, 0xCCCC, 0});
      port.PaintOval(platform::Rect{c.v - 6, c.h - 6, c.v + 6, c.h + 6});
      port.ForeColor({0, 0, 0});
      port.FrameOval(platform::Rect{c.v - 6, c.h - 6, c.v + 6, c.h + 6});
    }
    if (mAnalysis.CommonPointSet() && mShowCommonPoint) {
      const platform::Point c = point({mAnalysis.CommonX(), mAnalysis.CommonY()});
      port.ForeColor({0xFFFF, 0xFFFF, 0});
      port.PaintOval(platform::Rect{c.v - 6, c.h - 6, c.v + 6, c.h + 6});
      port.ForeColor({0, 0, 0});
      port.PenSize(2, 2);
      port.FrameOval(platform::Rect{c.v - 6, c.h - 6, c.v + 6, c.h + 6});
      port.PenNormal();
      // The estimate's cross is drawn only together with the common point, so the two can be
      // compared.
      if (mShowEstimate) {
        // A thin cross for the estimate picked by hand, a heavy one for the automatic estimate.
        port.PenSize(mUseSpecifiedEstimate ? 1 : 4, mUseSpecifiedEstimate ? 1 : 4);
        cross(mUseSpecifiedEstimate ? mSpecifiedX : mAutoX, mUseSpecifiedEstimate ? mSpecifiedY : mAutoY);
        port.PenNormal();
      }
      if (mDrawLines)
        for (const std::complex<float>& a : mAnalysis.AntipodePoints()) {
          const platform::Point q = point(a);
          port.MoveTo(c.h, c.v);
          port.LineTo(q.h, q.v);
        }
    }
  }
  // The clip has to be opened before the second DrawAxes, which draws over data that touched the
  // frame and reaches beyond it.
  port.ClipWideOpen();
  DrawAxes(false);
}

void TPropagateColumnsWindow::DrawAxes(bool ticks) {
  platform::TPort& port = PlatformWindow()->Port();
  int x0, y0, x1, y1;
  Frame(x0, y0, x1, y1);
  const double z = Zoom(), w = x1 - x0, h = y1 - y0, dx = mPlot.xmax - mPlot.xmin, dy = mPlot.ymax - mPlot.ymin;
  // These are divisors in the limits below; a plot rectangle too small to hold a frame is skipped.
  if (!(w > 0) || !(h > 0) || !(z > 0)) return;
  // The plot window as the zoom and pan show it: the axes label what is seen.
  const float left = static_cast<float>(mPlot.xmin - PanX() * dx / (z * w));
  const float right = static_cast<float>(mPlot.xmin + (w - PanX()) * dx / (z * w));
  const float bottom = static_cast<float>(mPlot.ymax - (h - PanY()) * dy / (z * h));
  const float top = static_cast<float>(mPlot.ymax + PanY() * dy / (z * h));
  // The kernel's device is the plot rectangle: its top-left pixel becomes the origin.
  const platform::Point origin = port.Origin();
  platform::TPortSaver saver(&port);
  port.SetOrigin(origin.h - mPlotRect.left, origin.v - mPlotRect.top);
  port.ForeColor({0, 0, 0});
  plot::SetDisplayLimits(static_cast<short>(mPlotRect.right - mPlotRect.left), static_cast<short>(mPlotRect.bottom - mPlotRect.top));
  // The margins repeat those of Frame: 0.1 on the left leaves 0.85 with 0.05 on the right, and
  // 0.075 below leaves 0.85 with 0.075 above.
  plot::physor(0.1f, 0.075f);
  plot::area2d(0.85f, 0.85f);
  plot::solid();
  plot::black();
  if (ticks) plot::graph2d(left, right, bottom, top, mShowGrid, mShowGrid);
  else plot::axes(false, false);
  port.SetOrigin(origin.h, origin.v);
}

void TPropagateColumnsWindow::SelectCursor() {
  platform::TPlatformWindow* w = PlatformWindow();
  if (w == nullptr) return;
  // While an estimate is being picked the arrow shows even over the plot, as the current tool will
  // not get the click.
  if (mPickEstimate || !mPlotRect.Contains(platform::GetMouse(*w))) return w->SetCursor(platform::CursorShape::Arrow);
  switch (GetCurrentTool()) {
    case kMagnifyingGlassTool:
      return w->SetCursor(platform::OptionKeyDown() ? platform::CursorShape::ZoomOut : platform::CursorShape::ZoomIn);
    case kHandTool: return w->SetCursor(platform::CursorShape::OpenHand);
    default:
      if (static_cast<int>(GetCurrentTool()) <= 9) w->SetCursor(platform::CursorShape::Arrow);
      return;
  }
}

void TPropagateColumnsWindow::Draw() {
  // The base class draws first, because DrawPlot erases and repaints its own rectangle on top.
  TWindow::Draw();
  if (PlatformWindow() == nullptr) return;
  DrawPlot();
}

// Opens the column values as an x-y graph with the fitted circles laid over them. Both a table and
// circles are needed; otherwise nothing happens.
void TPropagateColumnsWindow::ExportCircles() {
  if (!mAnalysis.HasTable() || !mAnalysis.HasCircles()) return;
  const long v = mAnalysis.FocusValues();
  std::vector<long> columns;
  // The highlighted column goes alone; failing that, column 0 when the column mean is on, and
  // otherwise every column.
  if (mHighlighted >= 0) columns.push_back(mHighlighted);
  else if (mAnalysis.ColumnMeanOn()) columns.push_back(0);
  else
    for (long k = 0; k < mAnalysis.Columns(); ++k) columns.push_back(k);
  auto* image = new TImage(v, static_cast<long>(columns.size()), nullptr, 90.0f, ImageDataType::kComplex32);
  for (std::size_t r = 0; r < columns.size(); ++r)
    for (long j = 1; j <= v; ++j) {
      const std::complex<float> z = mAnalysis.Value(columns[r], j);
      // Each exported column is one row of complex pixels, stored as pairs of floats. With v = 10,
      // the first value of the second row is written to 20 and 21; j counts from 1, hence the − 1.
      image->Pixels()[2 * (static_cast<long>(r) * v + j - 1)] = z.real();
      image->Pixels()[2 * (static_cast<long>(r) * v + j - 1) + 1] = z.imag();
    }
  image->SetName(columns.size() == 1 && (mHighlighted >= 0 || mAnalysis.ColumnMeanOn()) ? "Propagated Circle" : "Propagated Circles");
  image->SetDisplayType(ImageDisplayMode::kXYGraphDisplay);
  auto* graph = new TGraphWindow(image);
  for (const long k : columns) {
    const TColumnCircle& c = mAnalysis.Circles()[static_cast<std::size_t>(k)];
    auto* object = new TGraphCircle(c.xo, c.yo, c.ro, platform::RGBColor{0, 0, 0});
    // The circle is added to the graph before it is told its window, and the graph is shown once
    // all of them are in place.
    graph->DisplayObjects().AddObject(object);
    object->SetWindow(graph);
  }
  graph->SetWindowSize(600, 600);
  graph->Show();
  graph->DoUpdate(false);
}

void TPropagateColumnsWindow::GenerateSurfacePlot() {
  // The plate has the size and sampling of the wave, which is why a window made from a table is
  // given a wave too. No plate means no new window.
  std::unique_ptr<TImage> plate = mAnalysis.FocusPlate(mWave->mWidth, mWave->mHeight, mSampling);
  if (plate) DisplayInNewWindow(std::move(plate));
}

void TPropagateColumnsWindow::CreateHistogramOfRadii() {
  if (mAnalysis.Columns() < 10) PutMessage("Number of peaks must be greater than 5");
  std::vector<float> x, counts;
  if (!mAnalysis.HistogramOfRadii(x, counts)) return;
  TArray xs(static_cast<long>(x.size()), 1, kRealArray, x.data());
  TArray ys(static_cast<long>(counts.size()), 1, kRealArray, counts.data());
  auto* graph = new TGraphWindow("Histogram of Radii", &xs, &ys, nullptr, nullptr);
  graph->Show();
  graph->Select();
}

// Makes one row per set of separations, with focus along x, and opens it as a line graph. The
// width is that of the first row, so the other rows must be at least as long.
void TPropagateColumnsWindow::ShowSeparations() {
  const auto& s = mAnalysis.Separations();
  if (s.empty() || s.front().empty()) return;
  const long w = static_cast<long>(s.front().size()), h = static_cast<long>(s.size());
  TArray a(w, h);
  for (long k = 0; k < h; ++k)
    for (long j = 0; j < w; ++j) a.mData[j + k * w] = s[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)];
  auto* image = new TImage(&a, 90.0f);
  image->SetName("Propagated Peak Separations vs focus");
  image->SetDisplayType(ImageDisplayMode::kLineGraphDisplay);
  auto* graph = new TGraphWindow(image);
  graph->Show();
}

TPropagateColumnsWindow* AnalyzePropagatedColumns(const TImage& table, float focusInterval, const TImage& wave) {
  // The smallest table accepted is 2 wide and 1 high. The refusal is shown to the user and
  // reported to the caller as null.
  if (table.mData->mWidth < 2 || table.mData->mHeight < 1) {
    PutMessage("The table of column values needs a position and at least one value per row.");
    return nullptr;
  }
  return new TPropagateColumnsWindow(table, focusInterval, wave);
}

namespace {

// AnalyzePropagatedColumns(Image peaks, number focusInterval, Image wave)
bool call_AnalyzePropagatedColumns(qrvs::script::TBuiltinCall& call) {
  // The arguments are fetched and counted before the typed reads below. The new window is not
  // returned to the script, which gets nothing back whether or not one was opened.
  call.Fetch(3);
  call.ExpectCount(3, "Wrong number of arguments to AnalyzePropagatedColumns(Image peaks, number focusInterval, Image wave)");
  const TImage& table = call.ImageArgument(0, "AnalyzePropagatedColumns");
  const float interval = call.Number(1);
  const TImage& wave = call.ImageArgument(2, "AnalyzePropagatedColumns");
  AnalyzePropagatedColumns(table, interval, wave);
  return call.ReturnNothing();
}

}  // namespace

// Makes the window reachable in two ways: from scripts with a table, and from an image window's
// command with a complex wave and its peaks.
void InstallPropagateColumnsCommands() {
  qrvs::script::InstallBuiltinHandler("analyzepropagatedcolumns", call_AnalyzePropagatedColumns);
  InstallImageCommand(FourChar("ApPk"), [](TImageWindow& window) {
    auto* peaks = dynamic_cast<TPeakList*>(window.GetPeakList());
    // The command returns true even when refused, since the message has dealt with it. A missing
    // peak list, or one of another type, comes out of the cast as null.
    if (window.Image() == nullptr || peaks == nullptr || !window.Image()->mIsComplex) {
      PutMessage("Propagate Columns needs a complex exit wave with a peak list.");
      return true;
    }
    auto* columns = new TPropagateColumnsWindow(*window.Image(), *peaks);
    // Each hears the other's highlights and removals.
    columns->AttachToCommander(peaks);
    peaks->AttachToCommander(columns);
    return true;
  });
}
