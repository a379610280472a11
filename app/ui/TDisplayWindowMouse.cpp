// The display window's mouse and keys: the click goes to the palette's current tool, which
// selects, moves, duplicates, rotates, erases and pans the display objects or hands the click to
// the object under it; keys move and delete the selected objects.

#include "app/ui/TDisplayWindow.h"

#include <algorithm>
#include <cmath>

#include "app/TObject.h"
#include "app/UserMessages.h"
#include "app/ui/TSelection.h"
#include "app/ui/ToolPalette.h"
#include "image/ImageDisplayHooks.h"
#include "platform/EventRecords.h"
#include "platform/TickClock.h"
#include "platform/ui/Events.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "app/StopRequests.h"

namespace {

using platform::Point;
using platform::Rect;

// A wheel notch is a delta of 48 in the objects' zoom (10 % a notch).
constexpr long kDisplayWheelDeltaPerNotch = 48;

// Shift keeps a drag step on one axis: with q = dy / dx (truncated), a step with dx = 0 or
// |q| ≥ 1 moves only vertically, any other only horizontally.
void ConstrainDisplayDragStep(int& dx, int& dy) {
  // A dx of 0 is already a vertical step, and leaving here also keeps the division below from
  // dividing by zero.
  if (dx == 0) return;
  // Integer division drops the fraction: dx = 10, dy = 9 gives 0 and keeps the horizontal part, dx
  // = 10, dy = -10 gives -1 and keeps the vertical one.
  if (std::abs(dy / dx) < 1)
    dy = 0;
  else
    dx = 0;
}

// A pointer click that an object of these types handles counts as having opened a window, whatever
// gEventCreatedNewWindow says.
bool IsWindowOpeningType(platform::FourCharCode type) {
  return type == platform::FourChar("simg") || type == platform::FourChar("imag") ||
         type == platform::FourChar("crys");
}

// Takes the flag an object's click handling set when it opened a window of its own.
bool TakeEventCreatedNewWindow() {
  // Reading and clearing go together, so that a flag set by one click is not counted again for the
  // next.
  const bool opened = gEventCreatedNewWindow;
  gEventCreatedNewWindow = false;
  return opened;
}

}  // namespace

// ---- Placing and selecting -----------------------------------------------------------------

void TDisplayWindow::PlaceObject(TObject* object) {
  // A null object is ignored. Objects selected before stay selected, the new one joins them.
  if (object == nullptr) return;
  object->SetWindow(this);
  mObjects->AddObject(object);
  object->Select(true);
  Draw();
}

// An object that is not in the list is left alone. mCurrentObject is cleared first, so that it
// does not go on pointing to an object the list has let go.
void TDisplayWindow::RemoveObject(TObject* object) {
  if (object == nullptr || !mObjects->FindObject(object)) return;
  if (mCurrentObject == object) mCurrentObject = nullptr;
  // An object the list does not own (the document's specimen) only leaves the window.
  if (!object->mOwnedByList) object->SetWindow(nullptr);
  // The list deletes an object it owns here, so callers read the object's rectangle before this
  // call and do not touch the object after it.
  mObjects->RemoveObject(object);
}

// The result is a separate vector in list order. Callers rely on that: they add to or remove from
// mObjects while they loop over it.
std::vector<TObject*> TDisplayWindow::SelectedObjects() const {
  std::vector<TObject*> selected;
  for (int i = 0; i < mObjects->Count(); ++i)
    if (TObject* o = mObjects->GetObject(i); o != nullptr && o->IsSelected()) selected.push_back(o);
  return selected;
}

// An empty mChangedRect means that nothing has been gathered yet. The first rectangle then
// replaces it, so that the coordinates of the empty one do not enter the union. Methods that
// gather reset mChangedRect first.
void TDisplayWindow::JoinChanged(const Rect& r) {
  mChangedRect = mChangedRect.IsEmpty() ? r : platform::UnionRect(mChangedRect, r);
}

void TDisplayWindow::SelectAllObjects() {
  if (mObjectSelectionMode) {
    for (int i = 0; i < mObjects->Count(); ++i) mObjects->GetObject(i)->Select(true);
    Draw();
    return;
  }
  if (PlatformWindow() == nullptr) return;
  Rect bounds = PlatformWindow()->Port().Bounds();
  // The port's bounds are window coordinates, the selection is kept in object coordinates. At zoom
  // 2 without pan a port of 400 x 300 selects 200 x 150, the part that shows.
  ScreenToObject(bounds);
  SetSelection(std::make_unique<TSelection>(bounds, this));
  DoUpdate();
}

// Adds to the selection: objects outside the rectangle keep their state, so a caller that wants a
// fresh selection deselects first.
void TDisplayWindow::SelectObjectsInRect(const Rect& rect) {
  mChangedRect = Rect{};
  for (int i = 0; i < mObjects->Count(); ++i)
    if (TObject* o = mObjects->GetObject(i); o->InRect(rect)) {
      o->Select(true);
      JoinChanged(o->GetObjectRect());
    }
  Draw();
}

// Redraws the union of the rectangles of the objects it deselects, and nothing when none was
// selected.
void TDisplayWindow::DeselectAndRedraw() {
  mChangedRect = Rect{};
  for (TObject* o : SelectedObjects()) {
    JoinChanged(o->GetObjectRect());
    o->Select(false);
  }
  if (!mChangedRect.IsEmpty()) Update(mChangedRect);
}

// Changes the selection flags without redrawing, which is left to the caller.
void TDisplayWindow::DeSelectAllObjects() {
  for (int i = 0; i < mObjects->Count(); ++i) mObjects->GetObject(i)->Select(false);
}

bool TDisplayWindow::IsAnyObjectSelected() const { return !SelectedObjects().empty(); }

// With A, B and C selected in list order it returns C, makes A the current object and sets
// several. With none selected it returns null and leaves mCurrentObject as it was.
TObject* TDisplayWindow::GetSelectedObject(bool& several) {
  const std::vector<TObject*> selected = SelectedObjects();
  several = selected.size() > 1;
  if (selected.empty()) return nullptr;
  mCurrentObject = selected.front();
  return selected.back();
}

void TDisplayWindow::ShiftSelectedObjects(int dx, int dy) {
  if (dx == 0 && dy == 0) return;
  mChangedRect = Rect{};
  for (TObject* o : SelectedObjects()) {
    // The rectangle is joined before and after the shift, so that the old place is redrawn too: an
    // object spanning 0 to 10 and moved by 5 updates 0 to 15.
    JoinChanged(o->GetObjectRect());
    o->Shift(dx, dy);
    JoinChanged(o->GetObjectRect());
  }
  if (!mChangedRect.IsEmpty()) Update(mChangedRect);
}

void TDisplayWindow::DeleteSelectedObjects() {
  mChangedRect = Rect{};
  for (TObject* o : SelectedObjects()) {
    // The rectangle has to be read first, as RemoveObject may delete the object.
    JoinChanged(o->GetObjectRect());
    RemoveObject(o);
  }
  Update(mChangedRect);
}

// ---- The click -----------------------------------------------------------------------------

bool TDisplayWindow::DoMouseDown(const platform::TMouseEvent& event) {
  // The dispatch below keeps the click times itself: a click in an empty window is not one of a
  // double click.
  return DoMouseDownInContent(event);
}

// The limit is half the platform's double-click time and is itself excluded: with 30 ticks, a
// click 14 ticks after the last counts, one 15 ticks after does not.
bool TDisplayWindow::IsDoubleClick() const {
  return mClickTime - mPrevClickTime < platform::DoubleClickTicks() / 2;
}

bool TDisplayWindow::DoMouseDownInContent(const platform::TMouseEvent& event) {
  mClickTime = event.ticks;
  if (PlatformWindow() == nullptr) return false;
  // A click in a window that is not in front goes no further than Select; no tool gets it. Its
  // time is still kept for the next click.
  if (!IsFrontDocumentWindow()) {
    Select();
    mPrevClickTime = mClickTime;
    return false;
  }
  if (event.modifiers.control) {
    mPrevClickTime = mClickTime;
    return true;
  }
  mOpenedWindow = false;
  // A click elsewhere ends the typing of a text.
  const ToolType tool = GetCurrentTool();
  if (tool != kTextTool) DeactivateCurrentTextObject();
  Point where = event.where;
  ScreenToObject(where);
  // In an empty window the other tools stop here, before the switch, so a tool that would go back
  // to the pointer after use stays chosen.
  if (mObjects->Count() == 0 && tool != kTextTool) return false;
  bool result = false;
  switch (tool) {
    case kPointerTool:
      DoPointerTool(where);
      result = mOpenedWindow;
      break;
    case kTextTool: DoTextTool(where); break;
    case kMagnifyingGlassTool: DoMagnifyingGlass(where); break;
    case kLineTool:
      DoLineTool(where);
      // The line, selection, plot and histogram tools serve for one click and give way to the
      // pointer; the rest stay chosen.
      SetCurrentTool(kPointerTool);
      break;
    case kSelectionTool:
      if (mObjectSelectionMode)
        DoObjectSelectionTool(where);
      else
        DoBitMapSelectionTool(where);
      SetCurrentTool(kPointerTool);
      break;
    case kPlotTool:
      result = DoPlotTool(where);
      SetCurrentTool(kPointerTool);
      break;
    case kHandTool: DoHandTool(where); break;
    case kRotateTool: DoRotateTool(where); break;
    case kEraserTool: DoEraser(where); break;
    case kHistogramTool:
      DoHistogramTool(where);
      SetCurrentTool(kPointerTool);
      break;
    default: break;
  }
  // The pointer and the selection tool have settled the selection themselves (a rubber band
  // from an empty place selects what it encloses); a click of another tool on an empty place
  // deselects everything.
  mCurrentObject = mObjects->GetObject(where);
  if (mCurrentObject == nullptr && tool != kPointerTool && tool != kSelectionTool) DeSelectAllObjects();
  DoUpdate();
  // Stored after the tool has run, because IsDoubleClick, called by the tools, compares with the
  // click before this one.
  mPrevClickTime = mClickTime;
  return result;
}

// In object mode the click is tried in a fixed order: empty place, handle, the object's own
// handling, Shift, and last the drag. Each earlier case returns, so a drag starts only when none
// of them took the click.
void TDisplayWindow::DoPointerTool(Point where) {
  if (!mObjectSelectionMode) {
    // IsInside is asked in object coordinates, while the selection's DoMouseDown takes window
    // coordinates, hence the two points.
    TSelection* selection = Selection();
    Point screen = where;
    ObjectToScreen(screen);
    if (selection != nullptr && selection->IsInside(where))
      selection->DoMouseDown(screen);
    else if (selection != nullptr)
      SetSelection(nullptr);
    return;
  }
  // Duplicates add without removing anything.
  const bool savedEraseMode = mEraseMode;
  // The destructor of restore puts the mode back on each of the returns below, and also when an
  // exception leaves the method.
  mEraseMode = false;
  struct TRestore {
    bool& mode;
    bool saved;
    ~TRestore() { mode = saved; }
  } restore{mEraseMode, savedEraseMode};

  TObject* object = mObjects->GetObject(where);
  if (object == nullptr) {
    DeselectAndRedraw();
    DoObjectSelectionTool(where);
    return;
  }
  // Handles come before the object's own click handling. Without Shift the other objects are
  // deselected once the handle's work is done.
  if (object->InHandles(where)) {
    object->DoMouseDown(where);
    if (!platform::ShiftKeyDown())
      for (TObject* o : SelectedObjects())
        if (o != object) o->Select(false);
    object->Select(true);
    Draw();
    return;
  }
  // A true result means the object used the click itself, so no toggling or dragging follows.
  if (object->DoMouseDown(where, kPointerTool, IsDoubleClick())) {
    object->Select(true);
    Draw();
    // The flag is taken first on purpose: with the operands swapped, || would skip the call for
    // these types and the flag would stay set for a later click.
    mOpenedWindow = TakeEventCreatedNewWindow() || IsWindowOpeningType(object->GetObjectType());
    return;
  }
  if (platform::ShiftKeyDown()) {
    object->Select(!object->IsSelected());
    Update(object->GetObjectRect());
    return;
  }
  // An object that is already selected leaves the selection as it is, so that a group can be
  // dragged by any of its members.
  if (!object->IsSelected()) {
    DeselectAndRedraw();
    object->Select(true);
    Update(object->GetObjectRect());
    object->ShowInfo();
  }
  // The duplicates are selected and the originals are not, so the drag below moves the duplicates
  // and leaves the originals in place.
  if (platform::OptionKeyDown()) DuplicateSelectedObjects();
  DragSelectedObjects(where);
}

void TDisplayWindow::DuplicateSelectedObjects() {
  // The loop runs over the selection as it was at the start; the copies added to mObjects are not
  // copied in turn.
  for (TObject* original : SelectedObjects()) {
    TObject* copy = original->Copy();
    original->Select(false);
    copy->SetWindow(this);
    mObjects->AddObject(copy);
    copy->Select(true);
    mCurrentObject = copy;
  }
  Draw();
}

void TDisplayWindow::DragSelectedObjects(Point start) {
  if (PlatformWindow() == nullptr) return;
  platform::TrackMouse(*PlatformWindow(), [&](Point mouse) {
    // Steps are measured in object coordinates: at zoom 2 a motion of 10 window pixels moves the
    // objects by 5.
    ScreenToObject(mouse);
    int dx = mouse.h - start.h, dy = mouse.v - start.v;
    if (platform::ShiftKeyDown()) ConstrainDisplayDragStep(dx, dy);
    // A step that moves nothing keeps the start, so that small motions add up.
    if (dx == 0 && dy == 0) return;
    ShiftSelectedObjects(dx, dy);
    // Each step counts from the last one: from 10 to 13 shifts by 3, then to 14 by 1. With Shift
    // the suppressed part is dropped for good, as start takes the full mouse position.
    start = mouse;
  });
}

// With Shift held the objects in the band are added to the selection; without it they replace it.
void TDisplayWindow::DoObjectSelectionTool(Point where) {
  if (!platform::ShiftKeyDown()) {
    DeselectAndRedraw();
  }
  SetSelection(nullptr);
  Point screen = where;
  ObjectToScreen(screen);
  Rect band;
  {
    // This selection only tracks the band and is never the window's own. Its rectangle is copied
    // out before the block ends, in window coordinates, and converted after it.
    TSelection rubber(this, nullptr);
    rubber.DoMouseDown(screen);
    band = rubber.mScreenRect;
  }
  ScreenToObject(band);
  SelectObjectsInRect(band);
}

void TDisplayWindow::DoBitMapSelectionTool(Point where) {
  Point screen = where;
  ObjectToScreen(screen);
  if (Selection() == nullptr) SetSelection(std::make_unique<TSelection>(this, nullptr));
  Selection()->DoMouseDown(screen);
  // A click that leaves no area removes the selection instead of keeping an empty one.
  if (Selection()->IsNullSelection()) SetSelection(nullptr);
}

void TDisplayWindow::DoLineTool(Point where) {
  const TDisplayLineTool& tool = DisplayLineTool();
  // Without a drag function the tool does nothing, and a null line from it places nothing.
  if (!tool.drag) return;
  if (TObject* line = tool.drag(*this, where)) PlaceObject(line);
}

void TDisplayWindow::DoTextTool(Point where) {
  // DoMouseDownInContent ends the typing for the other tools but not for this one, so it is done
  // here before the new click.
  DeactivateCurrentTextObject();
  if (const TDisplayTextTool& tool = DisplayTextTool(); tool.click) tool.click(*this, where);
}

void TDisplayWindow::DoMagnifyingGlass(Point where) {
  TObject* object = mObjects->GetObject(where);
  // An object that is not selected does not get the click.
  if (object != nullptr && object->IsSelected()) object->DoMouseDown(where, kMagnifyingGlassTool, IsDoubleClick());
  DoUpdate();
}

bool TDisplayWindow::DoPlotTool(Point where) {
  // Unlike the magnifying glass and the histogram tool, this one passes the click on whether the
  // object is selected or not.
  if (TObject* object = mObjects->GetObject(where)) object->DoMouseDown(where, kPlotTool, IsDoubleClick());
  Draw();
  mOpenedWindow = TakeEventCreatedNewWindow();
  return mOpenedWindow;
}

void TDisplayWindow::DoHistogramTool(Point where) {
  TObject* object = mObjects->GetObject(where);
  if (object != nullptr && object->IsSelected()) object->DoMouseDown(where, kHistogramTool, IsDoubleClick());
  Draw();
}

void TDisplayWindow::DoEraser(Point where) {
  TObject* object = mObjects->GetObject(where);
  if (object == nullptr) return;
  // Saved first, because the object may be gone after RemoveObject, and its own erasing may change
  // its rectangle.
  const Rect former = object->GetObjectRect();
  // A selected object is removed whole; one that is not selected is asked to erase by itself and
  // is redrawn if it did.
  if (object->IsSelected()) {
    RemoveObject(object);
    Update(former);
  } else if (object->DoMouseDown(where, kEraserTool, IsDoubleClick())) {
    Update(former);
  }
}

void TDisplayWindow::DoRotateTool(Point where) {
  TObject* object = mObjects->GetObject(where);
  if (object == nullptr || PlatformWindow() == nullptr) return;
  object->Select(true);
  // Rotation steps are window pixels, independent of the zoom, so the start is read from the mouse
  // and not from where, which is in object coordinates.
  Point last = platform::GetMouse(*PlatformWindow());
  platform::TrackMouse(*PlatformWindow(), [&](Point mouse) {
    const int dh = mouse.h - last.h, dv = mouse.v - last.v;
    if (dh == 0 && dv == 0) return;
    last = mouse;
    object->Rotate(dh, dv, platform::ShiftKeyDown());
    Draw();
    object->ShowInfo();
  });
}

void TDisplayWindow::DoHandTool(Point where) {
  if (PlatformWindow() == nullptr) return;
  // At zoom 1 the hand moves the selected objects, with the one under it added to them; at other
  // zooms it pans the view.
  if (Zoom() == 1.0) {
    if (TObject* object = mObjects->GetObject(where)) object->Select(true);
    DragSelectedObjects(where);
    return;
  }
  const Rect port = PlatformWindow()->Port().Bounds();
  const double zoom = Zoom();
  // The largest origin that keeps the view within the port's area: 400 wide at zoom 2 shows 200,
  // so the origin runs from 0 to 200. Below zoom 1 this is negative, and the std::max further down
  // holds the origin at 0.
  const double maxH = port.Width() - port.Width() / zoom, maxV = port.Height() - port.Height() / zoom;
  // The object coordinates shown at the window's top-left.
  double originH = -PanX() / zoom, originV = -PanY() / zoom;
  Point start = platform::GetMouse(*PlatformWindow());
  platform::TrackMouse(*PlatformWindow(), [&](Point mouse) {
    // Negative, as dragging right brings in what lies to the left. Fractions are cut: at zoom 4 a
    // motion of 3 pixels gives 0 and keeps start, so that it adds up with the next.
    const auto stepH = static_cast<int>(-(mouse.h - start.h) / zoom);
    const auto stepV = static_cast<int>(-(mouse.v - start.v) / zoom);
    if (stepH == 0 && stepV == 0) return;
    start = mouse;
    originH = std::clamp(originH + stepH, 0.0, std::max(maxH, 0.0));
    originV = std::clamp(originV + stepV, 0.0, std::max(maxV, 0.0));
    SetZoomAndPan(zoom, -originH * zoom, -originV * zoom);
    const int left = static_cast<int>(std::lround(originH)), top = static_cast<int>(std::lround(originV));
    UpdateRect(platform::MakeRect(left, top, left + static_cast<int>(port.Width() / zoom),
                                  top + static_cast<int>(port.Height() / zoom)));
  });
}

// ---- Right click, wheel, keys, cursor --------------------------------------------------------

bool TDisplayWindow::DoMouseRightClick(const platform::TMouseEvent& event) {
  mOpenedWindow = false;
  mClickTime = event.ticks;
  Point where = event.where;
  ScreenToObject(where);
  TObject* hit = mObjects->GetObject(where);
  if (hit != nullptr) {
    if (hit->DoMouseRightClick(event.globalWhere, GetCurrentTool())) mOpenedWindow = TakeEventCreatedNewWindow();
    // Only the former current object is deselected; others keep their selection. FindObject comes
    // first because the object may have left the list.
    if (mCurrentObject != nullptr && mCurrentObject != hit && mObjects->FindObject(mCurrentObject))
      mCurrentObject->Select(false);
    mCurrentObject = hit;
    hit->Select(true);
    Draw();
  }
  mPrevClickTime = mClickTime;
  return mOpenedWindow;
}

void TDisplayWindow::DoWheelEvent(Point where, long notches) {
  ScreenToObject(where);
  const long delta = kDisplayWheelDeltaPerNotch * notches;
  bool handled = false;
  // A selected current object gets the wheel wherever the mouse is. Otherwise the object under the
  // mouse gets it, if selected, and becomes current.
  if (mCurrentObject != nullptr && mCurrentObject->IsSelected()) {
    handled = mCurrentObject->DoWheelEvent(where, delta);
  } else if (TObject* object = mObjects->GetObject(where); object != nullptr && object->IsSelected()) {
    handled = object->DoWheelEvent(where, delta);
    if (mCurrentObject != nullptr && mCurrentObject != object) mCurrentObject->Select(false);
    mCurrentObject = object;
    object->Select(true);
  }
  if (handled) DoUpdate();
}

// Keys are offered in turn to the text tool, to the selected objects in list order until one takes
// the key, and last to the window's own moving and deleting.
void TDisplayWindow::DoKeyDown(const platform::TKeyEvent& key) {
  if (key.modifiers.command) {
    if (platform::IsAbortKey(key)) RequestStop();
    return;
  }
  // The text tool keeps the key even without a key function, so Backspace does not delete selected
  // objects while it is chosen.
  if (GetCurrentTool() == kTextTool) {
    if (const TDisplayTextTool& tool = DisplayTextTool(); tool.key) tool.key(*this, key);
    return;
  }
  for (TObject* o : SelectedObjects()) {
    if (o->GetObjectType() == platform::FourChar("text")) continue;
    const Rect before = o->GetObjectRect();
    if (o->DoKeyDown(key)) {
      Update(platform::UnionRect(before, o->GetObjectRect()));
      return;
    }
  }
  // 8 is Backspace, 28 to 31 are the left, right, up and down arrows. A press moves by one object
  // unit, which is two window pixels at zoom 2.
  switch (key.charCode) {
    case 8:
      DeleteSelectedObjects();
      mCurrentObject = nullptr;
      break;
    case 28: ShiftSelectedObjects(-1, 0); break;
    case 29: ShiftSelectedObjects(1, 0); break;
    case 30: ShiftSelectedObjects(0, -1); break;
    case 31: ShiftSelectedObjects(0, 1); break;
    default: break;
  }
}

void TDisplayWindow::SelectCursor() {
  if (PlatformWindow() == nullptr) return;
  platform::CursorShape shape = platform::CursorShape::Arrow;
  switch (CursorID()) {
    case 1: shape = platform::CursorShape::IBeam; break;
    case 2:
    case 4:
    case 5:
    case 8:
    case 9: shape = platform::CursorShape::Cross; break;
    case 7: shape = platform::CursorShape::OpenHand; break;
    default:
      // Numbers above 9 leave the cursor unchanged; the remaining ones, such as 0, 3 and 6, get
      // the arrow.
      if (CursorID() > 9) return;
      break;
  }
  PlatformWindow()->SetCursor(shape);
}
