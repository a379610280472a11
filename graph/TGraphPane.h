#pragma once
// A graph drawn inside a rectangle of another window, its host, instead of in a window of its
// own: the twin of the graph window with the same data, statistics, view, drawing, transforms,
// tools, commands and files (TGraphData and the shared tool and command code), but no platform
// window, tag or title. It draws into the host's port at its own rectangle; where a graph window
// would redraw itself, the pane asks its host to redraw (the host's DoUpdate draws the pane).
//
// The pane owns its graph image. Overlay objects and markers that its tools make live on the
// host window, in the host port's coordinates, like the pane's plot rectangle.

#include "app/TDisplayObjectList.h"
#include "app/TObject.h"
#include "graph/TGraphData.h"
#include "imagewindow/TGraphRuler.h"
#include "imagewindow/TLineTraceGraph.h"
#include "platform/EventRecords.h"

#include <filesystem>
#include <memory>

class TArray;
class TImage;
class TLineTrace;
class TGraphMarker;
class TWindow;

class TGraphPane : public TObject, public TLineTraceGraph, public TGraphRulerHost {
public:
  static constexpr platform::FourCharCode kPaneType = platform::FourChar("grfP");

  // An empty pane: no graphs until some are added.
  TGraphPane(const platform::Rect& paneRect, TWindow* host);
  // The rows of the image (owned from now on) by its display kind.
  TGraphPane(const platform::Rect& paneRect, TImage* image, TWindow* host);
  // The rows of the array (copied).
  TGraphPane(const platform::Rect& paneRect, const TArray* array, TWindow* host);
  TGraphPane(const platform::Rect& paneRect, const TArray* x, const TArray* y, const char* xLabel,
             const char* yLabel, TWindow* host);
  TGraphPane(const platform::Rect& paneRect, TLineTrace* trace, TWindow* host);
  // A copy on no host with an empty rectangle.
  explicit TGraphPane(const TGraphPane* source);
  ~TGraphPane() override;

  TWindow* Host() const { return mHost; }
  const platform::Rect& PaneRect() const { return mPaneRect; }
  platform::Rect PlotRect() const { return GraphPlotRect(mPaneRect); }
  TGraphFrame Frame() const;
  TGraphData& Graph() { return mGraph; }
  const TGraphData& Graph() const { return mGraph; }
  TImage* Image() const { return mGraph.mGraphImage.get(); }
  double PanX() const { return mPanOffsetX; }
  double PanY() const { return mPanOffsetY; }

  // ---- Data ------------------------------------------------------------------------------------
  bool AddGraph(const TImage* added);
  void UpdateData();
  // New y values for the pane's graph 0 (the host's line scans); fewer values than the graph's
  // points are refused with a message.
  bool UpdateData(const TArray* values);
  void SetOffsetAndCalibrationX(float offset, float calibration);
  void SetGraphColors(const TArray* colors);
  void OverlayFittedGaussians(const TArray* peaks, bool sum);
  void Update(TLineTrace* trace) override;
  void ForgetLineTrace(TLineTrace* trace) override;
  TLineTrace* LineTrace() const { return mLineTrace; }

  // ---- Drawing and coordinates -----------------------------------------------------------------
  // Draws into the current port at the pane's rectangle; the clip stays the plot rectangle.
  void Draw();
  void DoUpdate(bool recompute) override;
  void ResetPanAndZoom();
  void GetGraphXYFromPanePosition(std::int32_t h, std::int32_t v, float& x, float& y) const;
  void GetPanePositionFromGraphXY(float x, float y, std::int16_t& h, std::int16_t& v) const;
  void GetGraphXYDataFromPanePosition(std::int32_t h, std::int32_t v, float& x, float& y) const;

  // ---- What graph rulers ask of their graph (points in the host port's coordinates) ----------
  void RulerGraphToWindow(float x, float y, std::int16_t& h, std::int16_t& v) const override;
  void RulerWindowToGraph(std::int32_t h, std::int32_t v, float& x, float& y) const override;
  void RulerWindowToGraphData(std::int32_t h, std::int32_t v, float& x, float& y) const override;
  void RulerXDataRange(float& first, float& last) const override;
  void RulerYRange(float& ymin, float& ymax) const override;
  long RulerDataColumns() const override;
  TImage* RulerImage() const override;
  bool RulerHasLineTrace() const override;
  void RulerShowMarkers(float x1, float x2) override;
  void RulerRemoveMarkers() override;
  TWindow* RulerWindow() const override;
  platform::Rect RulerBounds() const override;
  void RulerRedrawNow() override;
  // The ruler tool: a ruler dragged from the click, kept when its ends differ.
  void DoRulerTool(platform::Point p);
  int NumGraphChosen(platform::Point p) const;

  // ---- Tools, keys and commands (points in the host port's coordinates) --------------------------
  bool DoMouseDownInContent(platform::Point p, const platform::TModifiers& keys, bool resetFlag);
  void DoPointerTool(platform::Point p, const platform::TModifiers& keys);
  void DoMagnifyingGlass(platform::Point p, const platform::TModifiers& keys, bool reset);
  void DoHandTool(platform::Point p);
  bool DoWheelEvent(platform::Point p, long delta);
  bool DoMouseRightClick(platform::Point p);
  bool DoKeyDown(const platform::TKeyEvent& key) override;
  bool UpdateCommandStatus(platform::FourCharCode cmd) override;
  bool HandleCommand(platform::FourCharCode cmd) override;
  void OnCommandPaste();

  // ---- Overlay objects and marker --------------------------------------------------------------------
  TDisplayObjectList& DisplayObjects() { return mDisplayObjects; }
  void DeSelectAllObjects();
  bool IsAnyObjectSelected() const;
  void DeleteSelectedObjects();
  void ShiftSelectedObjects(int dh, int dv);
  TGraphMarker* Marker() const { return mMarker.get(); }
  void DeleteMarker();

  // ---- Files -------------------------------------------------------------------------------------------
  void OnCommandSave();
  bool SaveGraphData(const std::filesystem::path& file);
  bool SaveContent(const std::filesystem::path& file);

private:
  void InitPane(const platform::Rect& paneRect, TWindow* host);
  void LinkImageToHost();
  void RequestRedraw();
  void NewMarker(platform::Point p);

  TGraphData mGraph;
  double mPanOffsetX = 0, mPanOffsetY = 0;
  TWindow* mHost = nullptr;          // not owned
  TWindow* mObjectWindow = nullptr;  // the window the tools' objects go on: the host
  platform::Rect mPaneRect;
  TDisplayObjectList mDisplayObjects;
  TLineTrace* mLineTrace = nullptr;  // not owned
  std::unique_ptr<TGraphMarker> mMarker;
};
