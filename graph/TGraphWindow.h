#pragma once
// The document window that plots graphs (curves) of one-dimensional data: rows of images and
// arrays, x/y pairs, line-trace profiles and computed results, with axes, ticks, labels and
// units, zoom (magnifier, wheel), pan and axis stretching (hand), a value marker, the options
// window, overlay objects, text export, copy and printing.
//
// The data, statistics, view and transforms live in mGraph (TGraphData, shared with the graph
// pane); the window adds its platform window, tag and title, the tools and the commands.
//
// A graph may plot a line trace's profile; it then follows the trace as the trace is edited and
// keeps the last profile when the trace goes away.

#include "app/TDisplayObjectList.h"
#include "app/TObjectWindow.h"
#include "app/ui/TWindow.h"
#include "graph/TGraphData.h"
#include "imagewindow/TGraphRuler.h"
#include "imagewindow/TLineTraceGraph.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class TArray;
class TImage;
class TGraphMarker;
class TGraphOptionsWindow;

class TGraphWindow : public TWindow, public TObjectWindow, public TLineTraceGraph, public TGraphRulerHost {
public:
  static constexpr std::uint32_t kWindowType = platform::FourChar("igrf");

  // The rows of the image by its display kind; the window owns the image from now on.
  explicit TGraphWindow(TImage* image, TCommander* commander = nullptr);
  // The rows of the array (a copy is kept as the graph image, named after the title).
  TGraphWindow(const std::string& title, const TArray* array, TCommander* commander = nullptr);
  // Graphs from x and y arrays (or the data of x and y images) of equal width.
  TGraphWindow(const std::string& title, const TArray* x, const TArray* y, const char* xLabel,
               const char* yLabel, TCommander* commander = nullptr);
  TGraphWindow(const std::string& title, const TImage* x, const TImage* y, const char* xLabel,
               const char* yLabel, TCommander* commander = nullptr);
  // Plots the trace's profile, titled "LineTrace <name of the trace's image>".
  explicit TGraphWindow(TLineTrace* trace, TCommander* commander = nullptr);
  // A copy of another graph window (its overlay objects are not copied).
  explicit TGraphWindow(const TGraphWindow* source);
  ~TGraphWindow() override;

  // ---- Data ------------------------------------------------------------------------------------
  TGraphData& Graph() { return mGraph; }
  const TGraphData& Graph() const { return mGraph; }
  TImage* Image() const { return mGraph.mGraphImage.get(); }
  TImage* ShownImage() const override { return mGraph.mGraphImage.get(); }
  // Adds the rows of the image as further graphs (the image is only read).
  bool AddGraph(const TImage* added);
  // Rebuilds the graphs from the graph image after it was processed.
  void UpdateData();
  void SetOffsetAndCalibrationX(float offset, float calibration);
  void SetGraphColors(const TArray* colors);
  void OverlayFittedGaussians(const TArray* peaks, bool sum);
  int WindowTag() const { return mWindowTag; }
  // Moves the window to another tag (a negative one: any free tag) and retitles it; the old tag
  // is given back.
  void SetWindowTag(int tag);
  // The newest peak list and lattice among the overlay objects, or null.
  TObject* GetPeakList() const { return mDisplayObjects.GetObject(platform::FourChar("pkLs")); }
  TObject* GetLattice() const { return mDisplayObjects.GetObject(platform::FourChar("latt")); }
  std::string WindowTagText() const;

  // ---- Line trace ------------------------------------------------------------------------------
  using TWindow::Update;
  void Update(TLineTrace* trace) override;
  void ForgetLineTrace(TLineTrace* trace) override;
  TLineTrace* LineTrace() const { return mLineTrace; }
  void ShowMarkerPositionOnLineTrace(float position, float width);

  // ---- Drawing and coordinates -----------------------------------------------------------------
  // Redraws; with true the view first becomes the data extents with margins.
  void DoUpdate(bool recompute) override;
  void DoUpdate() override { DoUpdate(false); }
  void Draw() override;
  // Draws the whole plot into a port whose drawing rectangle is `bounds` (window or print).
  void DrawPlot(platform::TPort& port, const platform::Rect& bounds);
  void Print(const platform::Rect& page, platform::TPort& pagePort) override;
  platform::Rect PlotRect() const;
  TGraphFrame Frame() const;
  void GetGraphXYFromWindowPosition(std::int32_t h, std::int32_t v, float& x, float& y) const;
  void GetWindowPositionFromGraphXY(float x, float y, std::int16_t& h, std::int16_t& v) const;
  void GetWindowPositionFromGraphXYData(float x, float y, std::int16_t& h, std::int16_t& v) const {
    GetWindowPositionFromGraphXY(x, y, h, v);
  }
  void GetGraphXYDataFromWindowPosition(std::int32_t h, std::int32_t v, float& x, float& y) const;
  int NumGraphChosen(platform::Point p) const;

  // ---- What graph rulers ask of their graph ---------------------------------------------------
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

  // ---- Events and tools -------------------------------------------------------------------------
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  bool DoMouseRightClick(const platform::TMouseEvent& event) override;
  void DoWheelEvent(platform::Point where, long delta) override;
  // Keys the window does not take go to the graph image: the arrows of a stack's view step
  // through the stack.
  void DoKeyDown(const platform::TKeyEvent& key) override;
  // The graphs of the stack image now shown; the axes recomputed unless kept.
  void ShowStackStep(bool keepAxes);
  void DoSizeWindow(int width, int height) override;
  void ResetPanAndZoom() override;
  void DoActivate(bool active) override;
  void Activated() override;
  void SelectCursor() override;
  bool AttemptClose() override;
  virtual void DoPointerTool(platform::Point p, const platform::TModifiers& keys);
  virtual void DoMagnifyingGlass(platform::Point p, const platform::TModifiers& keys);
  virtual void DoHandTool(platform::Point p);
  // The zoom factor of a wheel delta: 1 + delta/480, kept within 0.5 … 2.
  static float WheelZoomFactor(long delta);

  // ---- Overlay objects --------------------------------------------------------------------------
  TDisplayObjectList& DisplayObjects() { return mDisplayObjects; }
  void SelectAllObjects();
  void DeSelectAllObjects();
  bool IsAnyObjectSelected() const;
  void ShiftSelectedObjects(int dh, int dv);
  void DeleteSelectedObjects();

  // ---- Marker and options --------------------------------------------------------------------------
  TGraphMarker* Marker() const { return mMarker.get(); }
  void DeleteMarker();
  // Replaces the marker by a new one at the click.
  void NewMarker(platform::Point click);
  TGraphOptionsWindow* OptionsWindow() const { return mOptionsWindow; }
  // Makes the options window if there is none (editing the selected graph) and shows it.
  TGraphOptionsWindow* OpenOptionsWindow();
  void OptionsWindowClosed() { mOptionsWindow = nullptr; }

  // ---- Commands and files -----------------------------------------------------------------------
  bool HandleCommand(std::uint32_t cmd) override;
  bool UpdateCommandStatus(std::uint32_t cmd) override;
  void OnCommandCopy() override;
  void OnCommandPaste() override;
  // Adds a graph image from the clipboard as further graphs: refused with a beep for a graph
  // that follows a line trace (saying so) and for a graph of the other space.
  void PasteGraph(const TImage* image);
  void OnCommandSelectAll() override { SelectAllObjects(); }
  void OnCommandPrint() override;
  void OnCommandSave() override;
  void OnCommandSaveAs() override {}
  // "Save Graph Data…": blocks of "Real\tImaginary" and "%f\t%f" lines; false, reported, when
  // the file cannot be written.
  bool SaveGraphData(const std::filesystem::path& file);
  bool SaveContent(const std::filesystem::path& file) override;

  // ---- Object window ------------------------------------------------------------------------------
  platform::Rect PortBounds() const override;
  void ObjectRenamed(TObject& object, std::string_view name) override;
  void DetachAndClose(TObject& object) override;
  void ObjectDestroyed(TObject& object) override;

protected:
  // A new graph window's bounds: as wide as the graph (500 to 1600 pixels), 300 high, each new
  // window 10 pixels right of and below the last.
  static platform::TWindowSpec GraphWindowSpec(long graphWidth);
  // For subclasses that fill the data themselves.
  TGraphWindow(const platform::TWindowSpec& spec, TCommander* commander);
  // Tag, title and front-graph bookkeeping after the data were built.
  void FinishWindow(const std::string& name, bool makeFront = true);
  // Redraws now with the window's port current.
  void Redraw();
  // Runs a processing command of the graph image (in place, or on a copy in a new window, as
  // the process-in-place mode says); false when the code is not one.
  bool ProcessImage(std::uint32_t cmd);
  // The graph image was replaced inside mGraph: link it to this window.
  void AdoptGraphImage();

  TGraphData mGraph;
  TDisplayObjectList mDisplayObjects;
  std::unique_ptr<TGraphMarker> mMarker;
  TGraphOptionsWindow* mOptionsWindow = nullptr;  // owned; deleted with the window
  TLineTrace* mLineTrace = nullptr;                // not owned
  int mWindowTag = -1;
  std::string mName;
};

// The graph window that last took a mouse-down in its content (scripts use it as the current
// graph); cleared when that window goes.
extern TGraphWindow* gCurrentFrontGraphWindow;
