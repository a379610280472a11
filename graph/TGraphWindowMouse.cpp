/*
 * Turns mouse, wheel and key input into changes of the view, the marker and the overlay objects. A
 * click goes through DoMouseDownInContent to the method of the current tool, which works on the
 * view limits and curves in mGraph and then redraws. Many actions drop the marker first, since it
 * belongs to the curves and view as they were. An open options window is told of view changes so
 * that its values keep up.
 */
#include "graph/TGraphWindow.h"

#include "app/UserMessages.h"
#include "app/ui/TClipBoard.h"
#include "app/ui/TCursorWindow.h"
#include "app/ui/ToolPalette.h"
#include "graph/GraphImageCommands.h"
#include "graph/GraphMouseTools.h"
#include "graph/TGraphMarker.h"
#include "graph/TGraphOptionsWindow.h"
#include "image/TImage.h"
#include "image/TStackImage.h"
#include "imagewindow/TLineTrace.h"
#include "platform/TickClock.h"
#include "platform/ui/Events.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/SystemBeep.h"
#include "app/StopRequests.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The left and top edges count as inside, the right and bottom ones do not: with left 10 and right
// 20, h = 10 is in and h = 20 is out.
bool GraphRectContains(const platform::Rect& r, platform::Point p) {
  return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom;
}

// A wheel notch is 48 in the zoom formula: one notch zooms by 10 %.
constexpr long kWheelDeltaPerNotch = 48;

}  // namespace

float TGraphWindow::WheelZoomFactor(long delta) {
  // A delta of 48 gives 1.1 and one of -48 gives 0.9. Without the clamp, -480 would give a factor
  // of 0 and larger negative deltas a negative one.
  const auto f = static_cast<float>(static_cast<double>(delta) / 480.0 + 1.0);
  return std::clamp(f, 0.5f, 2.0f);
}

void TGraphWindow::DeleteMarker() {
  if (!mMarker) return;
  mMarker.reset();
}

void TGraphWindow::NewMarker(platform::Point click) {
  DeleteMarker();
  // With no graphs the old marker is gone and no new one is made, so callers must test mMarker
  // afterwards.
  if (!mGraph.HasGraphs()) return;
  mMarker = std::make_unique<TGraphMarker>(this, click);
}

TGraphOptionsWindow* TGraphWindow::OpenOptionsWindow() {
  if (mOptionsWindow == nullptr) {
    mOptionsWindow = new TGraphOptionsWindow(this);
    // The graph index is set only on creation; a window already open goes on editing the graph it
    // has.
    mOptionsWindow->SetGraphIndex(mGraph.mSelectedGraph);
  }
  mOptionsWindow->Show();
  return mOptionsWindow;
}

bool TGraphWindow::DoMouseDownInContent(const platform::TMouseEvent& event) {
  gCurrentFrontGraphWindow = this;
  // A click on a window behind others only brings it forward and shows its image's info; the tool
  // is not applied. The window still becomes the current graph.
  if (!IsFrontDocumentWindow()) {
    Select();
    if (mGraph.mGraphImage) WriteObjectInfo(mGraph.mGraphImage.get());
    return false;
  }
  SetToolSection(ToolSection::kImageToolSection);
  const platform::Point p = event.where;
  switch (GetCurrentTool()) {
    case kPointerTool: DoPointerTool(p, event.modifiers); break;
    case kMagnifyingGlassTool: DoMagnifyingGlass(p, event.modifiers); break;
    case kLineTool:
    // These two tools have no use in a graph: the click only switches to the pointer tool and does
    // nothing else.
    case kSelectionTool: SetCurrentTool(kPointerTool); break;
    case kHandTool: DoHandTool(p); break;
    case kRulerTool: DoRulerTool(p); break;
    case kRotateTool:
      DeleteMarker();
      if (const auto& peaks = GraphPeakCommands(); peaks.rotateToolClick) peaks.rotateToolClick(*this, p);
      // Back to the pointer after one click, whether or not a hook is set.
      SetCurrentTool(kPointerTool);
      break;
    default: break;
  }
  return false;
}

void TGraphWindow::DoPointerTool(platform::Point p, const platform::TModifiers& keys) {
  // Graphs of x/y pairs get no marker, but their curves can still be chosen and their overlay
  // objects clicked.
  const bool pairs = mGraph.mGraphImage && mGraph.mGraphImage->mDisplayType == ImageDisplayMode::kXYGraphDisplay;
  if (keys.option) {
    // Option-click chooses the curve under work, and an open options window switches to it before
    // the marker is renewed.
    mGraph.mSelectedGraph = NumGraphChosen(p);
    if (mOptionsWindow != nullptr) mOptionsWindow->SetGraphIndex(mGraph.mSelectedGraph);
    if (pairs) return;
    DeleteMarker();
    Redraw();
    NewMarker(p);
    return;
  }
  // The selected object is tried first, so where objects overlap a click keeps hold of it instead
  // of taking the one the plain lookup finds.
  TObject* hit = mDisplayObjects.GetSelectedObject();
  if (hit == nullptr || !hit->InObject(p)) hit = mDisplayObjects.GetObject(p);
  if (hit != nullptr) {
    DeleteMarker();
    const bool doubleClick = mClickTime - mPrevClickTime < platform::DoubleClickTicks();
    hit->DoMouseDown(p, kPointerTool, doubleClick);
    // Clearing all before selecting the hit leaves exactly one object selected.
    DeSelectAllObjects();
    hit->Select(true);
    Redraw();
    WriteObjectInfo(hit);
    return;
  }
  if (IsAnyObjectSelected()) {
    DeSelectAllObjects();
    Redraw();
  }
  if (pairs) return;
  if (GraphRectContains(PlotRect(), p)) {
    if (mLineTrace != nullptr) mLineTrace->RemoveMarkerPosition();
    // A click inside the marker's box goes to the existing marker; one elsewhere in the plot
    // replaces it. A click outside the plot removes it.
    if (!mMarker || !GraphRectContains(mMarker->Box(), p)) NewMarker(p);
    if (mMarker) mMarker->DoMouseDown(p);
  } else if (mMarker) {
    DeleteMarker();
  }
}

void TGraphWindow::DoMagnifyingGlass(platform::Point p, const platform::TModifiers& keys) {
  DeleteMarker();
  if (!mGraph.HasGraphs() || PlatformWindow() == nullptr) return;
  const platform::Rect dragged = TrackGraphRubberBand(*PlatformWindow(), PlotRect(), p);
  // Needs a quicker second click than the pointer tool does: if the double-click time were 30
  // ticks, the gap would have to be under 15.
  const bool reset = mClickTime - mPrevClickTime < platform::DoubleClickTicks() / 2;
  if (ApplyMagnifier(mGraph, Frame(), dragged, p, keys, reset)) SetZoomAndPan(1.0, 0.0, 0.0);
  Redraw();
  if (mOptionsWindow != nullptr) mOptionsWindow->Update();
}

void TGraphWindow::DoWheelEvent(platform::Point where, long delta) {
  DeleteMarker();
  float x, y;
  // The point under the cursor is found in graph coordinates before the limits change, since the
  // zoom is taken about it.
  GetGraphXYFromWindowPosition(where.h, where.v, x, y);
  // A delta of 1 becomes 48 and zooms by 1.1; from 10 notches up the factor stays at 2, and from
  // -5 down at 0.5.
  mGraph.ZoomAbout(x, y, WheelZoomFactor(delta * kWheelDeltaPerNotch));
  if (mOptionsWindow != nullptr) mOptionsWindow->Update();
  DoUpdate(false);
}

void TGraphWindow::DoHandTool(platform::Point p) {
  DeleteMarker();
  if (!mGraph.HasGraphs() || PlatformWindow() == nullptr) return;
  // The callback redraws the plot and refreshes the options window as the tracking calls it; the
  // frame passed in is the one from before the drag.
  TrackGraphHand(*PlatformWindow(), mGraph, Frame(), p, [this] {
    Redraw();
    if (mOptionsWindow != nullptr) mOptionsWindow->Update();
  });
}

bool TGraphWindow::DoMouseRightClick(const platform::TMouseEvent& event) {
  platform::Point p = event.where;
  TObject* hit = mDisplayObjects.GetObject(p);
  // Only an object already selected takes the right click; over an unselected one the options
  // window opens.
  if (hit != nullptr && hit->IsSelected()) return hit->DoMouseRightClick(p, kPointerTool);
  const bool made = mOptionsWindow == nullptr;
  TGraphOptionsWindow* options = OpenOptionsWindow();
  // Placed at the click only when just made, so a window already open stays where the user put it.
  if (made) options->SetWindowPosition(event.globalWhere.h, event.globalWhere.v);
  return true;
}

void TGraphWindow::DoKeyDown(const platform::TKeyEvent& key) {
  if (platform::IsAbortKey(key)) {
    RequestStop();
    return;
  }
  if (key.modifiers.command) {
    // Option can change the character a key sends, so code 0xC3 is accepted beside the letter.
    // Other command keys end here without reaching the image.
    if (key.modifiers.option && (key.charCode == 0xC3 || key.charCode == 'v' || key.charCode == 'V')) {
      TObject* object = GetClipBoardObject(0);
      if (object != nullptr && object->GetObjectType() == TImage::kImageType)
        PasteGraph(static_cast<const TImage*>(object));
    }
    return;
  }
  const bool selected = IsAnyObjectSelected();
  switch (key.charCode) {
    // The editing keys act on selected overlay objects; with none selected they go on to the graph
    // image, which is how the arrows can step a stack.
    case 8:
    case 'x':
      if (selected) {
        DeleteSelectedObjects();
        return;
      }
      break;
    case 28:
    case 29:
      if (selected) {
        DeleteMarker();
        ShiftSelectedObjects(key.charCode == 28 ? -1 : 1, 0);
        return;
      }
      break;
    case 30:
    case 31:
      if (selected) {
        ShiftSelectedObjects(0, key.charCode == 30 ? -1 : 1);
        return;
      }
      break;
    default: break;
  }
  if (!mGraph.mGraphImage) return;
  const bool stack = mGraph.mGraphImage->GetObjectType() == TStackImage::kStackImageType;
  const bool handled = mGraph.mGraphImage->DoKeyDown(key);
  // A stack's view stepped to another image: its graphs follow, the axes too unless Option
  // is down.
  if (stack && handled) ShowStackStep(key.modifiers.option);
}

void TGraphWindow::ShowStackStep(bool keepAxes) {
  // The limits are saved before the rebuild, which may set new ones; they are put back only when
  // the axes are kept.
  const float left = mGraph.mViewMinX, right = mGraph.mViewMaxX;
  const float bottom = mGraph.mViewMinY, top = mGraph.mViewMaxY;
  if (!mGraph.UpdateData()) return;
  if (keepAxes) {
    mGraph.mViewMinX = left;
    mGraph.mViewMaxX = right;
    mGraph.mViewMinY = bottom;
    mGraph.mViewMaxY = top;
  }
  // The marker survives a step and is refreshed from the new curves, unlike in-place processing,
  // which deletes it.
  if (mMarker) mMarker->Update();
  if (mOptionsWindow != nullptr) mOptionsWindow->Update();
  Redraw();
}

void TGraphWindow::DoSizeWindow(int width, int height) {
  DeleteMarker();
  TWindow::DoSizeWindow(width, height);
  Redraw();
}

void TGraphWindow::ResetPanAndZoom() {
  // Zoom lives in two places, the window's own zoom and pan and the graph's view limits; both must
  // be reset to show all the data.
  SetZoomAndPan(1.0, 0.0, 0.0);
  mGraph.SetViewToData();
  if (mOptionsWindow != nullptr) mOptionsWindow->Update();
  Redraw();
}

void TGraphWindow::DoActivate(bool active) {
  if (active && mGraph.mGraphImage) WriteObjectInfo(mGraph.mGraphImage.get());
}

void TGraphWindow::Activated() {
  TWindow::Activated();
  SetToolSection(ToolSection::kImageToolSection);
}

void TGraphWindow::SelectCursor() {
  if (PlatformWindow() == nullptr) return;
  platform::CursorShape shape;
  switch (CursorID()) {
    case kPointerTool:
    case kLineTool: shape = platform::CursorShape::Arrow; break;
    case kMagnifyingGlassTool:
    case kSelectionTool:
    case kRulerTool:
    case kRotateTool: shape = platform::CursorShape::Cross; break;
    case kHandTool: shape = platform::CursorShape::OpenHand; break;
    default: return;  // other tools leave the cursor as it is
  }
  PlatformWindow()->SetCursor(shape);
}

// With the options window open, the first request closes only that window and refuses to close the
// graph; a second request then goes through.
bool TGraphWindow::AttemptClose() {
  if (mOptionsWindow != nullptr) {
    TGraphOptionsWindow* options = mOptionsWindow;
    // Both links are cut before the options window closes, so neither window reaches the other
    // through its pointer meanwhile.
    mOptionsWindow = nullptr;
    options->ForgetGraphWindow();
    options->CloseWindow();
    return false;
  }
  return true;
}

// ---- Overlay objects ----------------------------------------------------------------------------------

void TGraphWindow::SelectAllObjects() {
  for (int i = 0; i < mDisplayObjects.Count(); ++i) mDisplayObjects.GetObject(i)->Select(true);
  Redraw();
}

// Does not redraw; the callers here do so once they have finished changing the selection.
void TGraphWindow::DeSelectAllObjects() {
  for (int i = 0; i < mDisplayObjects.Count(); ++i) mDisplayObjects.GetObject(i)->Select(false);
}

bool TGraphWindow::IsAnyObjectSelected() const {
  for (int i = 0; i < mDisplayObjects.Count(); ++i)
    if (mDisplayObjects.GetObject(i)->IsSelected()) return true;
  return false;
}

void TGraphWindow::ShiftSelectedObjects(int dh, int dv) {
  if (dh == 0 && dv == 0) return;
  for (int i = 0; i < mDisplayObjects.Count(); ++i)
    if (mDisplayObjects.GetObject(i)->IsSelected()) mDisplayObjects.GetObject(i)->Shift(dh, dv);
  Redraw();
}

void TGraphWindow::DeleteSelectedObjects() {
  // Runs backwards because a removal moves the later objects down: after removing index 2, index 1
  // is still the next one to look at.
  for (int i = mDisplayObjects.Count() - 1; i >= 0; --i) {
    TObject* object = mDisplayObjects.GetObject(i);
    if (object != nullptr && object->IsSelected()) mDisplayObjects.RemoveObject(object);
  }
  Redraw();
}
