#pragma once
// Atom columns of an exit wave followed through focus. Opened on a complex wave and its peak list
// (the columns), the window propagates the wave through a focus series, samples it at every
// column and plots each column's values in the Argand plane; or it is opened on a ready table of
// values (a script's), with no propagation. Its buttons fit the circles, find their common point,
// refit them through it, turn each column's place on its circle into a focus offset, measure the
// separations between focus steps, and save or export the results; the focus plate shows the
// offsets on the image.
//
// The window and the image's peak list listen to each other for 'slPk' (highlight) and 'dlPk'
// (remove), whose data point to a long index in the image's list; the window's column k is the
// image list's peak n − 1 − k.

#include "app/TCommander.h"
#include "app/ui/TWindow.h"
#include "propagation/TColumnAnalysis.h"

#include <memory>
#include <span>

class TImage;
class TPeakList;

class TPropagateColumnsWindow : public TWindow, public TCommander {
public:
  // On a copy of the wave and of the list; the caller keeps its own.
  TPropagateColumnsWindow(const TImage& wave, const TPeakList& peaks);
  // On a table (row k: position, then the values at the focus values) made `focusInterval` [Å]
  // apart, and a copy of the wave.
  TPropagateColumnsWindow(const TImage& table, float focusInterval, const TImage& wave);
  ~TPropagateColumnsWindow() override;

  bool HandleCommand(std::uint32_t cmd) override;
  bool UpdateCommandStatus(std::uint32_t cmd) override;
  bool ListenToMessage(TMessage& message) override;
  void DoKeyDown(const platform::TKeyEvent& key) override;
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  void DoWheelEvent(platform::Point where, long delta) override;
  void ResetPanAndZoom() override;
  void Draw() override;
  void SelectCursor() override;

  const TColumnAnalysis& Analysis() const { return mAnalysis; }
  long HighlightedColumn() const { return mHighlighted; }
  const TArgandWindow& PlotWindow() const { return mPlot; }
  const platform::Rect& PlotRect() const { return mPlotRect; }
  int SymbolSize() const { return mSymbolSize; }
  // Window pixels ↔ data coordinates of the plot.
  void GetGraphXYFromWindowPosition(int h, int v, float& x, float& y) const;
  void GetWindowPositionFromGraphXY(float x, float y, int& h, int& v) const;
  // The file of SaveDataToFile; false when it could not be written (said).
  bool SaveDataToFile(const std::string& path);

private:
  // The buttons: one row each in the command table (TPropagateColumnsWindow.cpp).
  struct TCommand;
  static std::span<const TCommand> Commands();
  void FitCircles();
  void FindCommonPoint();
  void FitToCommonPoint();
  void PropagateFromStart();
  void ChooseCurveStyle();
  void FindFocusOffsets();
  void UseSpecifiedEstimate();
  void PickEstimate();
  void SetSpecifiedCommonPoint();
  void SaveFittedData();
  void FitCircleToCentres();
  void ShowCentreCircleOnly();
  void FindSeparations();
  void FitSeparationsToCosines();
  void ChooseCentred();
  void CommonPointAtOne();
  void FitCommonPointToCosinePeaks();
  void FitCosinePeaksToCommonPoint();
  void ShowPartialTrajectories();
  void UseColumnMean();
  void CentreCircles();

  void SetUp();
  // The iteration limit, step factor and tolerance of the fits; false (said) when a field holds
  // no number in range.
  bool ReadSettings();
  TColumnFitSettings Settings() const;
  // The table of the columns through the focus series the fields give; false, with nothing
  // changed, when it was not made (said).
  bool PropagateWave();
  void RemoveColumn(long k);
  void ShowPoint(float x, float y);
  void ExportCircles();
  void GenerateSurfacePlot();
  void CreateHistogramOfRadii();
  void ShowSeparations();
  void DrawPlot();
  // The plot's axes: with ticks, labels and the grid before the curves, bare after them.
  void DrawAxes(bool ticks);
  bool DoPointerTool(platform::Point where);
  void DoHandTool(platform::Point where);
  void Frame(int& x0, int& y0, int& x1, int& y1) const;

  TColumnAnalysis mAnalysis;
  std::unique_ptr<TImage> mWave;
  std::unique_ptr<TPeakList> mPeaks;  // null in the table-made window
  bool mTableMade = false;
  platform::Rect mPlotRect;
  TArgandWindow mPlot;
  TArgandWindow mExtents;
  long mIterationLimit = 1000000;
  float mStepFactor = 1e-4f;
  float mTolerance = 1e-5f;
  int mEstimateMethod = 1;
  float mSampling = 0.2f, mVoltage = 300, mFocusStep = 1;
  long mSteps = 10;
  bool mCentred = false;
  bool mShowEstimate = false, mUseSpecifiedEstimate = false, mDrawCircles = true, mDrawLines = true;
  bool mCentreCircle = false, mCentreCircleOnly = false, mReport = true, mShowCommonPoint = true;
  bool mPartialTrajectories = false, mFitModulusPeak = false, mFitPhasePeak = false;
  bool mPickEstimate = false;
  int mSymbolSize = 4;
  int mCurveStyle = 4;
  bool mShowGrid = true;  // the curve properties' label byte
  long mHighlighted = -1;
  float mAutoX = -1, mAutoY = -1, mSpecifiedX = -1, mSpecifiedY = -1;
};

// 'ApPk' of an image window: the window on the image and its peak list, paired for 'slPk' and
// 'dlPk'. Nothing without a complex image and a peak list (said).
void InstallPropagateColumnsCommands();
// The script's table-made window; null when the table cannot be read.
TPropagateColumnsWindow* AnalyzePropagatedColumns(const TImage& table, float focusInterval, const TImage& wave);
