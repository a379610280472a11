/*
 * Clicks, keys and commands change mGraph, the magnification or the pan, and then ask the host
 * window to repaint, which comes back to Draw. Frame joins the plot rectangle, magnification and
 * pan into one value that both the drawing and the conversions between pixels and graph values
 * use, so a click lands on what was drawn. Operations that may replace the graph image unhook it
 * from the host first and link it again afterwards. The marker is built from one curve and the
 * view range of that moment, so code that changes either drops the marker first or rebuilds it.
 */
#include "graph/TGraphPane.h"

#include "app/FileSaving.h"
#include "app/UserMessages.h"
#include "app/ui/TClipBoard.h"
#include "app/ui/TCursorWindow.h"
#include "app/ui/ToolPalette.h"
#include "app/ui/TWindow.h"
#include "graph/GraphImageCommands.h"
#include "graph/GraphMouseTools.h"
#include "graph/GraphPlotDrawing.h"
#include "graph/TGraphMarker.h"
#include "graph/TGraphWindow.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "imagewindow/TImageWindow.h"
#include "imagewindow/TLineTrace.h"
#include "numeric/TArray.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/SystemBeep.h"
#include "app/StopRequests.h"

#include <algorithm>

using platform::FourChar;

namespace {

// The left and top edges belong to the rectangle, the right and bottom edges do not: with left 10
// and right 20, h from 10 to 19 is inside. A rectangle of zero width or height therefore contains
// no point.
bool PaneRectContains(const platform::Rect& r, platform::Point p) {
  return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom;
}

// A wheel notch is 48 in the zoom formula: one notch zooms by 10 %.
constexpr long kPaneWheelDeltaPerNotch = 48;

}  // namespace

// ---- Construction -----------------------------------------------------------------------------------

void TGraphPane::InitPane(const platform::Rect& paneRect, TWindow* host) {
  // Shared by the constructors that take a host; the copy constructor skips it and so leaves mHost
  // null. The host may be null or a window that is not a TObjectWindow, and in both cases the cast
  // leaves mWindow null.
  mObjectType = kPaneType;
  mPaneRect = paneRect;
  mHost = host;
  mObjectWindow = host;
  mWindow = dynamic_cast<TObjectWindow*>(host);
}

TGraphPane::TGraphPane(const platform::Rect& paneRect, TWindow* host) { InitPane(paneRect, host); }

TGraphPane::TGraphPane(const platform::Rect& paneRect, TImage* image, TWindow* host) {
  InitPane(paneRect, host);
  // Ownership of the raw image pointer passes to the graph here, so the caller must not delete it
  // afterwards.
  mGraph.BuildFromImage(std::unique_ptr<TImage>(image));
  LinkImageToHost();
}

TGraphPane::TGraphPane(const platform::Rect& paneRect, const TArray* array, TWindow* host) {
  InitPane(paneRect, host);
  // A null array is accepted and gives a pane without curves. The empty string is the title handed
  // to the graph.
  if (array != nullptr) mGraph.BuildFromArray(std::string(), *array);
  LinkImageToHost();
}

TGraphPane::TGraphPane(const platform::Rect& paneRect, const TArray* x, const TArray* y, const char* xLabel,
                       const char* yLabel, TWindow* host) {
  InitPane(paneRect, host);
  // Both arrays are needed: if either is null the pane stays empty instead of drawing half a pair.
  if (x != nullptr && y != nullptr) mGraph.BuildFromXY(*x, *y, xLabel, yLabel);
  LinkImageToHost();
}

TGraphPane::TGraphPane(const platform::Rect& paneRect, TLineTrace* trace, TWindow* host) {
  InitPane(paneRect, host);
  // Without a profile there is nothing to plot, so the pane stays empty and is not registered with
  // the trace.
  if (trace == nullptr || !trace->profile) return;
  const std::string name = trace->image != nullptr ? "LineTrace " + trace->image->mName : std::string("LineTrace");
  mGraph.BuildFromProfile(*trace->profile, trace->calibrationScale,
                          trace->image != nullptr ? trace->image->mXUnit : std::string("Pixels"), name);
  LinkImageToHost();
  // The pane follows the trace only when the trace has no graph of its own yet.
  if (trace->graphWindow == nullptr) {
    // The two pointers are set together, so that the trace can reach its graph and the pane can
    // tell the trace when it goes away. The destructor undoes the trace's side.
    trace->graphWindow = this;
    mLineTrace = trace;
  }
}

// The source must not be null, since its graph is copied before any test could run. With mHost
// left null, RequestRedraw does nothing and NewMarker makes no marker, so the copy can hold data
// but not interact.
TGraphPane::TGraphPane(const TGraphPane* source) : mGraph(source->mGraph) {
  mObjectType = kPaneType;
  if (mGraph.mGraphImage) {
    const std::string name = source->mGraph.mGraphImage ? source->mGraph.mGraphImage->mName : std::string();
    mGraph.mGraphImage->SetName("Copy of " + name);
    // The copied image must not go on naming the source's window as its own.
    mGraph.mGraphImage->SetWindow(nullptr);
  }
}

TGraphPane::~TGraphPane() {
  // The marker goes before the graph image whose curve it was given.
  mMarker.reset();
  if (mGraph.mGraphImage) {
    // The image is unhooked from the host before it is destroyed, so it holds no window pointer
    // while it goes.
    mGraph.mGraphImage->SetWindow(nullptr);
    mGraph.mGraphImage.reset();
  }
  // The trace may meanwhile belong to another graph, because Update stores a trace without
  // claiming its graphWindow. Only a pointer that still names this pane is cleared; clearing
  // another graph's would cut that one off.
  if (mLineTrace != nullptr && mLineTrace->graphWindow == this) mLineTrace->graphWindow = nullptr;
  mDisplayObjects.RemoveAllObjects();
}

// Must run again after any step that can put a new image in mGraph. A host that is not a
// TObjectWindow makes the cast null, and the image then has no window.
void TGraphPane::LinkImageToHost() {
  if (mGraph.mGraphImage) mGraph.mGraphImage->SetWindow(dynamic_cast<TObjectWindow*>(mHost));
}

void TGraphPane::RequestRedraw() {
  // A pane without a host, such as a fresh copy, changes its data silently.
  if (mHost != nullptr) mHost->DoUpdate();
}

// Built afresh on each call, so a caller that changes the magnification or pan must call it again
// to see the new values.
TGraphFrame TGraphPane::Frame() const {
  TGraphFrame frame;
  frame.plot = PlotRect();
  frame.magnification = mMagnification;
  frame.panX = mPanOffsetX;
  frame.panY = mPanOffsetY;
  frame.singlePrecisionMagnification = true;
  return frame;
}

// ---- Data -----------------------------------------------------------------------------------------------

bool TGraphPane::AddGraph(const TImage* added) {
  if (added == nullptr) return false;
  DeleteMarker();
  // The old image lets go of the host before AddGraph can replace it. The link is made again
  // whether or not the addition succeeds, so a refused graph leaves the pane as usable as before.
  if (mGraph.mGraphImage) mGraph.mGraphImage->SetWindow(nullptr);
  const bool done = mGraph.AddGraph(*added);
  LinkImageToHost();
  if (done) RequestRedraw();
  return done;
}

void TGraphPane::UpdateData() {
  if (!mGraph.mGraphImage) return;
  // The marker keeps no data of a pane's curves once they are rebuilt.
  DeleteMarker();
  LinkImageToHost();
  if (mGraph.UpdateData()) RequestRedraw();
}

bool TGraphPane::UpdateData(const TArray* values) {
  // The marker goes even when the values are then refused, and in that case no redraw is requested
  // here.
  DeleteMarker();
  if (values == nullptr || !mGraph.UpdateGraphValues(*values)) return false;
  RequestRedraw();
  return true;
}

void TGraphPane::SetOffsetAndCalibrationX(float offset, float calibration) {
  DeleteMarker();
  if (mGraph.SetOffsetAndCalibrationX(offset, calibration)) RequestRedraw();
}

void TGraphPane::SetGraphColors(const TArray* colors) {
  if (colors == nullptr) return;
  mGraph.SetGraphColors(*colors);
  RequestRedraw();
}

void TGraphPane::OverlayFittedGaussians(const TArray* peaks, bool sum) {
  if (peaks == nullptr) return;
  DeleteMarker();
  if (mGraph.mGraphImage) mGraph.mGraphImage->SetWindow(nullptr);
  const bool done = mGraph.OverlayFittedGaussians(*peaks, sum);
  LinkImageToHost();
  if (done) RequestRedraw();
}

// Takes over a new profile from the trace while keeping the image's name and, if the length is
// unchanged, the current zoom. A null trace or one without a profile drops the marker but leaves
// the curve and the remembered trace alone.
void TGraphPane::Update(TLineTrace* trace) {
  DeleteMarker();
  if (trace == nullptr || !trace->profile) return;
  mLineTrace = trace;
  // The name is saved first because UpdateProfile may put a new image in place of the one that
  // carries it.
  const std::string name = mGraph.mGraphImage ? mGraph.mGraphImage->mName : std::string("LineTrace");
  if (mGraph.mGraphImage) mGraph.mGraphImage->SetWindow(nullptr);
  const bool lengthChanged = mGraph.UpdateProfile(*trace->profile, trace->calibrationScale,
                                                  trace->image != nullptr ? trace->image->mXUnit : std::string("Pixels"));
  if (mGraph.mGraphImage) mGraph.mGraphImage->mName = name;
  LinkImageToHost();
  // With another number of points the old zoom and pan would frame the wrong stretch of the curve,
  // so the view starts again from the whole data. When the length stays the same, the user's view
  // survives a trace that is being dragged.
  if (lengthChanged) {
    mMagnification = 1.0f;
    mPanOffsetX = mPanOffsetY = 0;
    mGraph.SetViewToData();
  }
  RequestRedraw();
}

void TGraphPane::ForgetLineTrace(TLineTrace* trace) {
  // The comparison keeps a late call about an earlier trace from cutting the link to the current
  // one.
  if (mLineTrace == trace) mLineTrace = nullptr;
}

// ---- Drawing and coordinates ---------------------------------------------------------------------------

void TGraphPane::Draw() {
  platform::TPort* port = platform::CurrentPort();
  if (port == nullptr) return;
  // The kernel draws from the port's origin: the origin moves to the pane's corner while it draws.
  const platform::Point origin = port->Origin();
  // The drawing code gets the pane's size with its corner at 0, 0. For a pane at left 100, top 50
  // and a port origin of 0, 0, the origin becomes -100, -50, so local 0, 0 falls on host position
  // 100, 50.
  const platform::Rect local = platform::MakeRect(0, 0, mPaneRect.right - mPaneRect.left,
                                                  mPaneRect.bottom - mPaneRect.top);
  port->SetOrigin(origin.h - mPaneRect.left, origin.v - mPaneRect.top);
  TGraphFrame frame = Frame();
  DrawGraphPlot(mGraph, *port, local, frame);
  // The origin goes back before the clip is set, because PlotRect, the overlay objects and the
  // marker are all in the host's coordinates. Left shifted, they would appear displaced by the
  // pane's position.
  port->SetOrigin(origin.h, origin.v);
  port->ClipRect(PlotRect());
  mDisplayObjects.DrawObjects(*port);
  if (mMarker) mMarker->Draw();
}

// With recompute set, the view range is fitted to the data again, and the marker, which was given
// the old range, has to go. Without it the pane is only repainted.
void TGraphPane::DoUpdate(bool recompute) {
  if (!mGraph.mGraphImage) return;
  if (recompute) {
    mGraph.SetViewWithMargins();
    if (mMarker) DeleteMarker();
  }
  RequestRedraw();
}

void TGraphPane::ResetPanAndZoom() {
  mMagnification = 1.0f;
  mPanOffsetX = mPanOffsetY = 0;
  mGraph.SetViewToData();
  RequestRedraw();
}

void TGraphPane::GetGraphXYFromPanePosition(std::int32_t h, std::int32_t v, float& x, float& y) const {
  mGraph.PixelToGraph(Frame(), h, v, x, y);
}

void TGraphPane::GetPanePositionFromGraphXY(float x, float y, std::int16_t& h, std::int16_t& v) const {
  mGraph.GraphToPixel(Frame(), x, y, h, v);
}

// The vertical position plays no part: the column h alone selects the data point, and y comes back
// as that point's value.
void TGraphPane::GetGraphXYDataFromPanePosition(std::int32_t h, std::int32_t v, float& x, float& y) const {
  (void)v;
  mGraph.PixelToDataPoint(Frame(), h, x, y);
}

int TGraphPane::NumGraphChosen(platform::Point p) const { return mGraph.NumGraphChosen(Frame(), p); }

// ---- Tools -----------------------------------------------------------------------------------------------

void TGraphPane::DeleteMarker() { mMarker.reset(); }

void TGraphPane::NewMarker(platform::Point p) {
  DeleteMarker();
  // Besides sparing an empty pane a useless marker, this keeps the clamp below valid, since with
  // no graphs its upper bound would be -1.
  if (!mGraph.HasGraphs() || mHost == nullptr) return;
  // The selected index may be out of range after a click that chose no curve or a change of data.
  // With three graphs, -1 becomes 0 and 5 becomes 2.
  const int g = std::clamp(mGraph.mSelectedGraph, 0, mGraph.mNumGraphs - 1);
  mMarker = std::make_unique<TGraphMarker>(mHost, p, PlotRect(), mGraph.YRow(g),
                                           mGraph.mGraphLengths[static_cast<std::size_t>(g)], mGraph.mViewMinX,
                                           mGraph.mViewMaxX, mGraph.mViewMinY, mGraph.mViewMaxY, 1.0f,
                                           mGraph.mXLabel.c_str(), mGraph.mYLabel.c_str());
}

// Sends the click to the current tool. The result is false whatever the tool did, so it does not
// tell the caller whether the click was used.
bool TGraphPane::DoMouseDownInContent(platform::Point p, const platform::TModifiers& keys, bool resetFlag) {
  switch (GetCurrentTool()) {
    case kPointerTool: DoPointerTool(p, keys); break;
    case kMagnifyingGlassTool: DoMagnifyingGlass(p, keys, resetFlag); break;
    case kHandTool: DoHandTool(p); break;
    case kRulerTool: DoRulerTool(p); break;
    // These tools have no action in a pane, so a click with either just brings back the pointer.
    case kLineTool:
    case kSelectionTool: SetCurrentTool(kPointerTool); break;
    case kRotateTool:
      DeleteMarker();
      // The peak commands are an optional hook: if none is installed, the click only drops the
      // marker and returns to the pointer.
      if (const auto& peaks = GraphPeakCommands(); peaks.paneRotateToolClick) peaks.paneRotateToolClick(*this, p);
      SetCurrentTool(kPointerTool);
      break;
    default: break;
  }
  return false;
}

// An option click picks the curve under the pointer and puts a new marker on it. A plain click
// tries the overlay objects first, then the marker inside the plot; a click elsewhere removes the
// marker. Graphs of x and y pairs get no marker from either path.
void TGraphPane::DoPointerTool(platform::Point p, const platform::TModifiers& keys) {
  const bool pairs = mGraph.mGraphImage && mGraph.mGraphImage->mDisplayType == ImageDisplayMode::kXYGraphDisplay;
  if (keys.option) {
    mGraph.mSelectedGraph = NumGraphChosen(p);
    if (pairs) return;
    NewMarker(p);
    RequestRedraw();
    return;
  }
  TObject* hit = mDisplayObjects.GetSelectedObject();
  // The object already selected wins if the click is inside it, so that it can be dragged even
  // where another object overlaps it. Only otherwise is the list searched.
  if (hit == nullptr || !hit->InObject(p)) hit = mDisplayObjects.GetObject(p);
  if (hit != nullptr) {
    DeleteMarker();
    hit->DoMouseDown(p, kPointerTool, false);
    DeSelectAllObjects();
    hit->Select(true);
    RequestRedraw();
    WriteObjectInfo(hit);
    return;
  }
  DeSelectAllObjects();
  if (pairs) return;
  if (PaneRectContains(PlotRect(), p)) {
    if (mLineTrace != nullptr) mLineTrace->RemoveMarkerPosition();
    // A click inside the existing marker's box keeps that marker, so it can be moved; a click
    // outside starts a new one at the pointer.
    if (!mMarker || !PaneRectContains(mMarker->Box(), p)) {
      NewMarker(p);
      RequestRedraw();
    }
    // Tested again because NewMarker returns without a marker when there are no graphs or no host.
    // The same press goes on to the marker, so one gesture can both place and drag it.
    if (mMarker) mMarker->DoMouseDown(p);
  } else if (mMarker) {
    DeleteMarker();
    RequestRedraw();
  }
}

void TGraphPane::DoMagnifyingGlass(platform::Point p, const platform::TModifiers& keys, bool reset) {
  DeleteMarker();
  if (!mGraph.HasGraphs() || mHost == nullptr || mHost->PlatformWindow() == nullptr) return;
  const platform::Rect dragged = TrackGraphRubberBand(*mHost->PlatformWindow(), PlotRect(), p);
  // Frame is taken before the reset, so the dragged rectangle is read at the magnification the
  // user saw. On a true result the magnification and pan go back to neutral, or the old zoom would
  // be applied on top of the new view.
  if (ApplyMagnifier(mGraph, Frame(), dragged, p, keys, reset)) {
    mMagnification = 1.0f;
    mPanOffsetX = mPanOffsetY = 0;
  }
  RequestRedraw();
}

bool TGraphPane::DoWheelEvent(platform::Point p, long delta) {
  DeleteMarker();
  float x, y;
  // The graph point under the pointer is found before the zoom and used as its centre, so it is
  // the fixed point of the change. A delta of 1 enters the zoom formula as 48, and -2 as -96.
  GetGraphXYFromPanePosition(p.h, p.v, x, y);
  mGraph.ZoomAbout(x, y, TGraphWindow::WheelZoomFactor(delta * kPaneWheelDeltaPerNotch));
  RequestRedraw();
  return true;
}

void TGraphPane::DoHandTool(platform::Point p) {
  DeleteMarker();
  if (!mGraph.HasGraphs() || mHost == nullptr || mHost->PlatformWindow() == nullptr) return;
  // The callback asks the host to repaint during tracking, so the graph can follow the hand.
  TrackGraphHand(*mHost->PlatformWindow(), mGraph, Frame(), p, [this] { RequestRedraw(); });
}

bool TGraphPane::DoMouseRightClick(platform::Point p) {
  // The hit test uses host coordinates, but the object is given a point relative to the pane. With
  // the pane at left 100, top 50, a click at 130, 80 is passed on as 30, 30. An unselected object
  // is not told of the click.
  const platform::Point relative{p.h - mPaneRect.left, p.v - mPaneRect.top};
  TObject* hit = mDisplayObjects.GetObject(p);
  if (hit != nullptr && hit->IsSelected()) return hit->DoMouseRightClick(relative, kPointerTool);
  return true;
}

// Command keys are settled in the first block and do not reach the objects or the image. Other
// keys act on selected overlay objects if there are any, and what is left goes to the graph image.
bool TGraphPane::DoKeyDown(const platform::TKeyEvent& key) {
  if (key.modifiers.command) {
    if (platform::IsAbortKey(key)) {
      RequestStop();
      return true;
    }
    if (key.modifiers.option && (key.charCode == 0xC3 || key.charCode == 'v' || key.charCode == 'V')) {
      TObject* object = GetClipBoardObject(0);
      if (object == nullptr) return false;
      if (object->GetObjectType() != TImage::kImageType) return true;
      const auto* image = static_cast<const TImage*>(object);
      const ImageDisplayMode kind = image->mDisplayType;
      // Only images displayed as graphs can be added as curves. Other kinds are ignored without a
      // beep, yet still count as handled.
      if (kind != ImageDisplayMode::kLineGraphDisplay && kind != ImageDisplayMode::kXYGraphDisplay &&
          kind != ImageDisplayMode::kComplexGraphDisplay)
        return true;
      if (mLineTrace != nullptr) {
        WriteStatus("Cannot Paste Graph into an active line trace");
        platform::Beep();
        return false;
      }
      // Curves in real space and in reciprocal space do not share an x axis, so both images must
      // be of the same kind. A pane without an image has nothing to match and also refuses.
      if (mGraph.mGraphImage && image->mIsRealSpace == mGraph.mGraphImage->mIsRealSpace) {
        AddGraph(image);
        return true;
      }
      platform::Beep();
      return false;
    }
    return true;
  }
  if (IsAnyObjectSelected()) {
    switch (key.charCode) {
      case 8:
      case 'x': DeleteSelectedObjects(); return true;
      case 28:
      case 29:
        DeleteMarker();
        // Each key press moves the selected objects by one unit: code 28 gives -1 and code 29
        // gives 1 horizontally, as 30 and 31 do vertically.
        ShiftSelectedObjects(key.charCode == 28 ? -1 : 1, 0);
        return true;
      case 30:
      case 31: ShiftSelectedObjects(0, key.charCode == 30 ? -1 : 1); return true;
      default: break;
    }
  }
  return mGraph.mGraphImage ? mGraph.mGraphImage->DoKeyDown(key) : false;
}

bool TGraphPane::UpdateCommandStatus(platform::FourCharCode cmd) {
  bool enabled = false;
  // The peak commands are asked first and can settle the state of a command before the shared
  // tables see it.
  if (const auto& peaks = GraphPeakCommands(); peaks.paneStatus && peaks.paneStatus(*this, cmd, enabled)) {
    platform::EnableMenuCommand(cmd, enabled);
    return true;
  }
  // The second table is asked only when the first does not know the command, and the pane's own
  // cases only when neither does. An unknown command returns false with its menu item untouched.
  if (!GraphImageCommandStatus(cmd, mGraph.mGraphImage.get(), enabled) &&
      !GraphCommonCommandStatus(cmd, mDisplayObjects.Count(), enabled)) {
    if (cmd == FourChar("clos"))
      enabled = true;
    else if (cmd == FourChar("obin"))
      enabled = false;  // a pane has no options window
    else
      return false;
  }
  platform::EnableMenuCommand(cmd, enabled);
  return true;
}

bool TGraphPane::HandleCommand(platform::FourCharCode cmd) {
  if (const auto& peaks = GraphPeakCommands(); peaks.paneHandle && peaks.paneHandle(*this, cmd)) return true;
  if (const std::optional<TGraphImageCommand> command = GraphImageCommand(cmd)) {
    TImage* image = mGraph.mGraphImage.get();
    // The command is recognised, so it counts as handled even with no image to work on.
    if (image == nullptr) return true;
    // Processing in place changes the pane's own image, unless the command insists on a copy. The
    // curves are then rebuilt from the changed image before the view is fitted to them; the other
    // way round, the view would fit the old values.
    if (TImageWindow::mProcessInPlace && !command->alwaysCopy) {
      DeleteMarker();
      if (command->apply(*image)) {
        UpdateData();
        DoUpdate(true);
      }
    } else {
      ShowProcessedCopy(*image, *command);
    }
    // Every handled command answers true, the autocorrelation included.
    return true;
  }
  if (ReportGraphStatistics(cmd, mGraph)) return true;
  switch (cmd) {
    case FourChar("past"): OnCommandPaste(); return true;
    case FourChar("conv"): return true;  // the kernel dialog was cancelled
    case FourChar("save"): OnCommandSave(); return true;
    case FourChar("sall"):
      for (int i = 0; i < mDisplayObjects.Count(); ++i) mDisplayObjects.GetObject(i)->Select(true);
      RequestRedraw();
      return true;
    case FourChar("clos"): return true;
    default: return false;
  }
}

void TGraphPane::OnCommandPaste() {
  TObject* object = GetClipBoardObject(0);
  if (object == nullptr || object->GetObjectType() != TImage::kImageType) return;
  // The clipboard keeps its object and the new window gets a copy of its own. This differs from
  // the option paste in DoKeyDown, which adds the curves to this pane.
  std::unique_ptr<TImage> copy(static_cast<const TImage*>(object)->Copy());
  copy->SetName("untitled");
  DisplayInNewWindow(std::move(copy));
}

// ---- Overlay objects --------------------------------------------------------------------------------------

void TGraphPane::DeSelectAllObjects() {
  for (int i = 0; i < mDisplayObjects.Count(); ++i) mDisplayObjects.GetObject(i)->Select(false);
}

bool TGraphPane::IsAnyObjectSelected() const {
  for (int i = 0; i < mDisplayObjects.Count(); ++i)
    if (mDisplayObjects.GetObject(i)->IsSelected()) return true;
  return false;
}

void TGraphPane::DeleteSelectedObjects() {
  // Counting down matters: removing an entry moves the later ones forward, and an upward loop
  // would skip the object after each one removed.
  for (int i = mDisplayObjects.Count() - 1; i >= 0; --i) {
    TObject* object = mDisplayObjects.GetObject(i);
    if (object != nullptr && object->IsSelected()) mDisplayObjects.RemoveObject(object);
  }
  Draw();
}

void TGraphPane::ShiftSelectedObjects(int dh, int dv) {
  if (dh == 0 && dv == 0) return;
  for (int i = 0; i < mDisplayObjects.Count(); ++i)
    if (mDisplayObjects.GetObject(i)->IsSelected()) mDisplayObjects.GetObject(i)->Shift(dh, dv);
  Draw();
}

// ---- Files -------------------------------------------------------------------------------------------------

void TGraphPane::OnCommandSave() {
  platform::TSavePanel panel;
  panel.prompt = "Save Graph Data as Text File:";
  panel.defaultName = "graph_data.txt";
  // A cancelled panel returns no choice, and then nothing is written.
  if (const std::optional<platform::TSaveChoice> choice = platform::ChooseSaveFile(panel)) SaveGraphData(choice->file);
}

bool TGraphPane::SaveGraphData(const std::filesystem::path& file) {
  return SaveWholeFile(file, mGraph.SaveText(), "Unable to create " + file.filename().string());
}

bool TGraphPane::SaveContent(const std::filesystem::path& file) {
  return SaveWholeFile(file, mGraph.SaveContentText(), "Failed to create the file");
}
