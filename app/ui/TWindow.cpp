/*
 * Platform events enter through the nested handler, which runs them inside an event dispatch and
 * passes them to virtual operations for input, drawing, sizing, commands and closing. Menu ids and
 * numeric broadcasts meet in the same OnCommand methods. A window may exist without a platform
 * window, so the operations that use it test mPlatformWindow first and otherwise do nothing or
 * return an empty value. Zoom, pan, the selection and the offscreen world are shared state: the
 * offscreen world follows the port's size, and drawing and coordinate conversion read the rest.
 * Closing during an event only hides and queues the window, and the deletion runs after the
 * dispatch.
 */
#include "app/ui/TWindow.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/ui/ApplicationFunctions.h"
#include "app/ui/EventDispatch.h"
#include "app/ui/TCursorWindow.h"
#include "platform/Geometry.h"
#include "app/ui/TPrinter.h"
#include "app/ui/TSelection.h"
#include "app/ui/TWindowList.h"
#include "app/ui/ToolPalette.h"
#include "app/UserMessages.h"
#include "numeric/Rounding.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/Port.h"
#include "app/StopRequests.h"

namespace {

// Rounds halves away from zero after passing through single precision, as all integer
// coordinate conversions of the program do.
long RoundCoordinate(double value) { return numeric::near(static_cast<float>(value)); }

// Windows waiting to be deleted once the current event, or the computation that polls events,
// has returned.
std::vector<TWindow*>& PendingDeletions() {
  // The list does not own the windows. A window deleted by another route takes its own pointer out
  // in its destructor.
  static std::vector<TWindow*> windows;
  return windows;
}

// The list is emptied before the walk because each deletion makes the destructor erase from the
// same vector, which would upset a loop over it. If CloseWindow finds an event still in progress,
// the window simply goes into the fresh list again.
void DeletePendingWindows() {
  auto windows = std::exchange(PendingDeletions(), {});
  for (TWindow* window : windows) window->CloseWindow();
}

}  // namespace

// Turns the platform window's events into the window's virtual operations. Each callback is
// one event dispatch: work deferred during it runs when the outermost one returns.
class TWindow::TEvents : public platform::TWindowHandler {
public:
  explicit TEvents(TWindow& window) : mWindow(window) {}

  void CloseRequested(platform::TPlatformWindow&) override {
    // The window owns this handler, so deleting the window here would destroy the object whose
    // method is running. Inside the dispatch CloseWindow only queues the deletion, which keeps
    // both alive until the callback is done.
    RunEventHandler([&] { mWindow.DoGoAway(); });
  }
  void Activated(bool active) override {
    RunEventHandler([&] {
      if (active)
        mWindow.Activated();
      else
        mWindow.Deactivated();
    });
  }
  void Draw(platform::TPort&) override {
    // The port passed in is not used; the base drawing fetches it from mPlatformWindow.
    RunEventHandler([&] { mWindow.DoExpose(); });
  }
  void BoundsChanged(bool sizeChanged, bool originChanged) override {
    RunEventHandler([&] {
      // A change of both kinds, such as growth from the left edge, reports only Resized, so an
      // override that cares about position must look there too.
      if (sizeChanged)
        mWindow.Resized();
      else if (originChanged)
        mWindow.Moved();
    });
  }
  bool MouseDown(const platform::TMouseEvent& event) override {
    return RunEventHandler([&]() -> bool {
      // Set before the dispatch so that handlers can compare it with mPrevClickTime, which
      // DoMouseDown moves on only after the click is handled.
      mWindow.mClickTime = event.ticks;
      switch (event.button) {
        case platform::MouseButton::Primary:
          // A Control-click is also a right click, then an ordinary click.
          if (event.modifiers.control) mWindow.DoMouseRightClick(event);
          // The result of the right click is dropped; this one alone tells the platform whether a
          // Control-click was taken. The window is still here even if the right click closed it,
          // since deletion waits for the event.
          return mWindow.DoMouseDown(event);
        case platform::MouseButton::Secondary: return mWindow.DoMouseRightClick(event);
        default: return false;
      }
    });
  }
  void MouseMoved(platform::Point where) override {
    RunEventHandler([&] { mWindow.DoMouseMoved(where); });
  }
  void Wheel(platform::Point where, int delta) override {
    RunEventHandler([&] { mWindow.DoWheelEvent(where, delta); });
  }
  void KeyDown(const platform::TKeyEvent& key, int) override {
    RunEventHandler([&] { mWindow.DoKeyDown(key); });
  }
  void Idle() override {
    RunEventHandler([&] { mWindow.DoIdle(); });
  }
  bool HasStandardState() override { return mWindow.StandardState() != TStandardState::kNone; }
  void ZoomToStandardState(const platform::Rect& user) override {
    RunEventHandler([&] {
      // Must be recorded before the zoom, which may change all three values. The platform hands
      // back the old rectangle itself but knows nothing of zoom and pan.
      mUserZoom = {mWindow.mZoom, mWindow.mPanX, mWindow.mPanY};
      mWindow.ZoomToStandardState(user);
    });
  }
  void ZoomToUserState(const platform::Rect& user) override {
    RunEventHandler([&] { mWindow.ZoomToUserState(user, mUserZoom); });
  }
  bool HandleCommandEvent(platform::FourCharCode id, platform::CommandKind kind) override {
    return RunEventHandler([&]() -> bool {
      // Every kind other than Process is treated as a status query, which must not carry out the
      // command.
      return kind == platform::CommandKind::Process ? mWindow.HandleCommand(id) : mWindow.UpdateCommandStatus(id);
    });
  }

private:
  TWindow& mWindow;
  // Holds zoom 1 and pan 0 until the first ZoomToStandardState, so a user state requested before
  // that restores the unzoomed view.
  TUserZoom mUserZoom;
};

// The other constructors delegate here. The event handler has to exist before
// InitWithPlatformWindow, which hands it to the platform window. Nothing is registered at this
// point.
TWindow::TWindow(TCommander* commander)
    : TListener(commander), mEvents(std::make_unique<TEvents>(*this)),
      mWindowType(platform::FourChar("wind")) {}

TWindow::TWindow(const platform::TWindowSpec& spec, TCommander* commander) : TWindow(commander) {
  InitWithPlatformWindow(std::make_unique<platform::TPlatformWindow>(spec));
  Register();
}

TWindow::TWindow(const std::string& nibFile, const std::string& windowName,
                 TCommander* commander, platform::WindowLayer layer)
    : TWindow(commander) {
  InitWithPlatformWindow(platform::TPlatformWindow::FromNib(nibFile, windowName, layer));
  Register();
}

TWindow::~TWindow() {
  // The Info palette forgets what it told of this window's objects.
  if (gCursorWindow != nullptr) gCursorWindow->WindowClosing(this);
  // A window deleted directly while it waits in the queue would otherwise leave a dangling pointer
  // for DeletePendingWindows.
  auto& pending = PendingDeletions();
  pending.erase(std::remove(pending.begin(), pending.end(), this), pending.end());
  mSelection.reset();
  mOffscreen.reset();
  // CloseWindow has already cleared mOwningList when it comes this way, so the removal here serves
  // the other routes, such as Close and DeleteWindow.
  if (mOwningList != nullptr) mOwningList->RemoveTWindow(this);
  // The handler is detached first so that no event raised while the platform window goes away
  // reaches this half-destroyed object.
  if (mPlatformWindow) mPlatformWindow->SetHandler(nullptr);
  mPlatformWindow.reset();
}

void TWindow::Register() { AddWindow(this); }

// Takes ownership of the platform window, which may be null, and puts the window state back to its
// defaults. A subclass must set its layer, offscreen world, selection and owning list after this
// call, or they are lost.
void TWindow::InitWithPlatformWindow(std::unique_ptr<platform::TPlatformWindow> window) {
  mPlatformWindow = std::move(window);
  if (mPlatformWindow) {
    // FromPlatformWindow reads this reference to get from the platform window back to the object.
    mPlatformWindow->SetReference(this);
    mPlatformWindow->SetHandler(mEvents.get());
  }
  mWindowPalette.clear();
  mPanX = mPanY = 0;
  mSelection.reset();
  mOffscreen.reset();
  mDrawEnabled = true;
  mZoom = 1.0;
  mCursorID = -1;
  mOwningList = nullptr;
  mWindowLayer = TWindowLayerKind::kDocument;
}

TWindow* TWindow::FromPlatformWindow(const platform::TPlatformWindow* window) {
  // The kind is tested before the cast because the reference of another kind of window need not
  // point to a TWindow.
  if (window == nullptr || window->Kind() != platform::kProgramWindowKind) return nullptr;
  return static_cast<TWindow*>(window->Reference());
}

TWindow* TWindow::FrontWindow() { return FromPlatformWindow(platform::FrontWindow()); }

TWindow* TWindow::FrontDocumentWindow() {
  return FromPlatformWindow(platform::FrontNonFloatingWindow());
}

bool TWindow::IsFrontWindow() const {
  // Without the first test, a window that has no platform window would count as front whenever
  // there is no front window, since both pointers would be null.
  return mPlatformWindow && platform::FrontWindow() == mPlatformWindow.get();
}

bool TWindow::IsFrontDocumentWindow() const {
  return mPlatformWindow && platform::FrontNonFloatingWindow() == mPlatformWindow.get();
}

// ---- Commands -----------------------------------------------------------------------------

bool TWindow::HandleCommand(std::uint32_t cmd) {
  // True means taken, even where the OnCommand method called is an empty base version: 'undo' ends
  // here although nothing is undone. False leaves the command to whoever is asked next.
  switch (cmd) {
    case platform::FourChar("undo"): OnCommandUndo(); return true;
    case platform::FourChar("cut "): OnCommandCut(); return true;
    case platform::FourChar("copy"): OnCommandCopy(); return true;
    // 'past' is taken by the windows that paste; the others leave it to the application, which
    // pastes images into new windows.
    case platform::FourChar("clea"): OnCommandClear(); return true;
    case platform::FourChar("sall"): OnCommandSelectAll(); return true;
    case platform::FourChar("prnt"): OnCommandPrint(); return true;
    case platform::FourChar("save"):
      if (!HasContentToSave()) return false;
      OnCommandSave();
      return true;
    case platform::FourChar("svas"):
      if (!HasContentToSave()) return false;
      OnCommandSaveAs();
      return true;
    case platform::FourChar("clos"): OnCommandClose(); return true;
    // Reported as handled with no action.
    case platform::FourChar("svwn"): return true;
    default: return false;
  }
}

bool TWindow::UpdateCommandStatus(std::uint32_t cmd) {
  // Only the close item is answered here. A subclass that supports further commands has to enable
  // them in its override.
  if (cmd != platform::FourChar("clos")) return false;
  platform::EnableMenuCommand(cmd, true);
  platform::CheckMenuCommand(cmd, false);
  return true;
}

bool TWindow::UpdateSaveImageStatus(std::uint32_t cmd, bool hasImage) {
  // The item is dimmed whether or not there is an image, and true still claims the query.
  if (cmd == platform::FourChar("svas")) {
    platform::SetMenuCommandText(cmd, "Save As...");
    platform::EnableMenuCommand(cmd, false);
    platform::CheckMenuCommand(cmd, false);
    return true;
  }
  if (cmd != platform::FourChar("save")) return false;
  platform::SetMenuCommandText(cmd, "Save Image...");
  platform::EnableMenuCommand(cmd, hasImage);
  platform::CheckMenuCommand(cmd, false);
  return true;
}

void TWindow::DoCommand(long cmd, bool* handled) {
  // A broadcast can carry a window's own number instead of a command, which asks that window to
  // come forward. This is tested before the front test below because such a window is normally
  // behind.
  if (cmd == WindowNumber()) {
    // Both tests must hold to skip the selection: a document under a floating palette is the front
    // document but not the front window, so it is selected again.
    if (!(IsFrontWindow() && IsFrontDocumentWindow())) {
      Select();
      *handled = true;
    }
    return;
  }
  if (!IsFrontDocumentWindow() && !IsFrontWindow()) return;
  *handled = true;
  // The command counts as handled unless the default case takes that back. 101 and 102 are
  // accepted without any action.
  switch (cmd) {
    case 4: OnCommandClose(); break;
    case 5: OnCommandSave(); break;
    case 9: OnCommandPrint(); break;
    case 11: OnCommandUndo(); break;
    case 12: OnCommandCut(); break;
    case 13: OnCommandCopy(); break;
    case 14: OnCommandPaste(); break;
    case 15: OnCommandClear(); break;
    case 16: OnCommandSelectAll(); break;
    case 101:
    case 102: break;
    default: *handled = false;
  }
}

bool TWindow::GetCommandStatus(long cmd, bool* enabled, bool* checked) {
  if (GetMessages() != nullptr && GetMessages()->SupportsMessage(cmd)) {
    *enabled = true;
    return false;
  }
  if (cmd == WindowNumber()) {
    *enabled = true;
    if (IsFrontWindow() || IsFrontDocumentWindow()) *checked = true;
    return true;
  }
  // Only floating and document windows must be in front to answer. The kNoKeys and kDialog layers
  // pass both tests wherever they stand. On this early return the caller's flags stay untouched.
  if ((mWindowLayer == TWindowLayerKind::kFloating && !IsFrontWindow()) ||
      (mWindowLayer == TWindowLayerKind::kDocument && !IsFrontDocumentWindow()))
    return false;
  static constexpr long kSizes[] = {2009, 2010, 2012, 2014, 2018, 2024,
                                    2036, 2042, 2048, 2054, 2072};
  // The ranges include both ends: 810 is known, 811 is not. Of the numbers that DoCommand switches
  // on, only 4 is known here, so a subclass that wants the others enabled must answer for them
  // itself.
  const bool known = cmd == 4 || (cmd >= 801 && cmd <= 810) || (cmd >= 1001 && cmd <= 1006) ||
                     (cmd >= 2101 && cmd <= 2106) ||
                     std::find(std::begin(kSizes), std::end(kSizes), cmd) != std::end(kSizes);
  *enabled = known;
  return known;
}

// ---- Events -------------------------------------------------------------------------------

bool TWindow::DoMouseDown(const platform::TMouseEvent& event) {
  // A window that closes itself on a click is deleted only after the event, so it is still
  // here to keep the click time.
  const bool taken = DoMouseDownInContent(event);
  // Moved on only after the handler has run. With clicks at ticks 100 and 120, the second handler
  // sees mClickTime 120 and mPrevClickTime 100, a gap of 20; an earlier update would make every
  // gap 0.
  mPrevClickTime = mClickTime;
  return taken;
}

bool TWindow::DoMouseDownInContent(const platform::TMouseEvent&) {
  // The click switches the tool section unless the window is both the front window and the front
  // document, so a document lying under a palette switches it too.
  if (!(IsFrontWindow() && IsFrontDocumentWindow()) && ApplicationExists())
    SetToolSection(ToolSection::kDisplayToolSection);
  return false;
}

void TWindow::DoMouseMoved(platform::Point where) {
  if (!mPlatformWindow) return;
  const bool front = IsFrontDocumentWindow();
  // A document window behind another gets the arrow and no idle call.
  if (mWindowLayer == TWindowLayerKind::kDocument && !front) {
    SetArrowCursor();
    return;
  }
  // Floating windows show the tool cursor without being the front document; any other layer must
  // be it. Outside the port's bounds the arrow is used, and mCursorID keeps the last tool.
  if ((front || mWindowLayer == TWindowLayerKind::kFloating) &&
      mPlatformWindow->Port().Bounds().Contains(where) && ApplicationExists())
    SetCursor(GetToolIndex());
  else
    SetArrowCursor();
  // Idle work also runs on mouse moves, so an override of DoIdle must be cheap enough to be called
  // often.
  DoIdle();
}

void TWindow::DoKeyDown(const platform::TKeyEvent& key) {
  // Tested before the layer, so the abort key works even in a kNoKeys window. Other Command
  // combinations are dropped here and never reach a control.
  if (key.modifiers.command) {
    if (platform::IsAbortKey(key)) RequestStop();
    return;
  }
  if (mWindowLayer == TWindowLayerKind::kNoKeys || !mPlatformWindow) return;
  // Zero means that no control has the focus, and the key is then ignored.
  if (const int control = mPlatformWindow->FocusedControl(); control != 0)
    DoKeyDownInControl(control, key);
}

void TWindow::SelectCursor() { SetArrowCursor(); }

void TWindow::SetArrowCursor() {
  if (mPlatformWindow) mPlatformWindow->SetCursor(platform::CursorShape::Arrow);
}

void TWindow::SetCursor(long id) {
  // The id is stored first because overrides of SelectCursor choose the shape from mCursorID.
  mCursorID = id;
  SelectCursor();
}

void TWindow::Activated() {
  // The flag changes before the hook runs, so an override of DoActivate already sees the new state
  // through IsActive.
  mIsActive = true;
  DoActivate(true);
}

void TWindow::Deactivated() {
  mIsActive = false;
  DoActivate(false);
}

void TWindow::Resized() {
  if (!mPlatformWindow) return;
  // The new offscreen world does not receive the old picture, so the whole content is invalidated
  // afterwards to have it drawn again.
  RebuildOffscreen();
  mPlatformWindow->InvalidateAll();
}

// Goes through the virtual HandleCommand, so a subclass that treats 'clos' in its own way covers
// the close box as well.
void TWindow::DoGoAway() { HandleCommand(platform::FourChar("clos")); }

// ---- Drawing ------------------------------------------------------------------------------

void TWindow::Draw() {
  if (!mPlatformWindow) return;
  // The base has no content of its own and draws just the selection; subclasses add their picture.
  if (mSelection) mSelection->DrawSelection(mPlatformWindow->Port(), false);
}

void TWindow::DoUpdate() { Draw(); }

void TWindow::Update(const platform::Rect& area) {
  if (!mPlatformWindow) return;
  platform::TPort& port = mPlatformWindow->Port();
  // The same rectangle serves as source and target, which relies on the offscreen world and the
  // port sharing one coordinate system.
  if (mOffscreen) {
    platform::CopyBits(mOffscreen->Port(), port, area, area, platform::TransferMode::Copy);
    return;
  }
  // Draw knows nothing of the area, so the clip confines it. The old clip must be put back, or
  // later drawing would stay confined to this area.
  const platform::TRegion clip = port.GetClip();
  port.ClipRect(area);
  Draw();
  port.SetClip(clip);
}

void TWindow::SetPalette(const platform::ColorTable& colors, int count) {
  // The count is clamped to the table: 300 entries asked of a table of 256 give 256, and a
  // negative count gives an empty palette. Without this the copy below could run outside the
  // table.
  mPaletteEntries = std::clamp(count, 0, static_cast<int>(colors.size()));
  mWindowPalette.assign(colors.begin(), colors.begin() + mPaletteEntries);
}

platform::Rect TWindow::GetImageWindowRect() const { return GetDrawingBounds(); }

void TWindow::GetImageSize(int& width, int& height) const {
  const platform::Rect bounds = GetDrawingBounds();
  width = bounds.Width();
  height = bounds.Height();
}

platform::Rect TWindow::GetDrawingBounds() const {
  // The offscreen world takes precedence because its size may differ from the port's. With
  // neither, the rectangle is empty.
  if (mOffscreen) return mOffscreen->Bounds();
  if (mPlatformWindow) return mPlatformWindow->Port().Bounds();
  return {};
}

void TWindow::SetOffscreen(std::unique_ptr<platform::TOffscreenWorld> world) {
  mOffscreen = std::move(world);
}

void TWindow::RebuildOffscreen() {
  // Only replaces an existing world; a window without one stays without. The old picture is lost
  // and pointers obtained from Offscreen become invalid, so callers must draw again.
  if (!mOffscreen || !mPlatformWindow) return;
  const platform::TPort& port = mPlatformWindow->Port();
  mOffscreen = std::make_unique<platform::TOffscreenWorld>(port.Bounds(), port.Depth());
}

void TWindow::SetSelection(std::unique_ptr<TSelection> selection) {
  mSelection = std::move(selection);
}

// ---- Geometry -----------------------------------------------------------------------------

void TWindow::SetWindowRect(const platform::Rect& rect) {
  if (!mPlatformWindow) return;
  mPlatformWindow->SetBounds(rect);
  // Keeps the top-left corner from going negative while the size stays: a rectangle starting at
  // (-20, 30) ends up at (0, 30).
  mPlatformWindow->MoveTo(std::max(rect.left, 0), std::max(rect.top, 0));
  mPlatformWindow->Select();
  RebuildOffscreen();
}

platform::Rect TWindow::GetWindowRect() const {
  return mPlatformWindow ? mPlatformWindow->Bounds() : platform::Rect{};
}

void TWindow::DoSizeWindow(int width, int height) {
  if (!mPlatformWindow) return;
  // The size must change before the rebuild, which reads the port's bounds, and the drawing comes
  // last so that it meets a world of the new size.
  mPlatformWindow->SetContentSize(width, height);
  RebuildOffscreen();
  Draw();
}

void TWindow::ZoomToStandardState(const platform::Rect& user) {
  if (!mPlatformWindow) return;
  // DoZoomIn settles size and place itself, so none of the fitting below applies.
  if (StandardState() == TStandardState::kZoomIn) {
    DoZoomIn();
    return;
  }
  const platform::Point size = GetIdealSize();
  // A side of zero or less means that there is no ideal size, and the window stays as it is.
  if (size.h <= 0 || size.v <= 0) return;
  // The top-left corner stays, unless the frame would then leave the screen.
  const platform::Rect screen = platform::MainScreenBounds(), frame = mPlatformWindow->StructureBounds(),
                       content = mPlatformWindow->Bounds();
  // Works on one axis; before and after are the frame's widths on either side of the content. On a
  // screen from 0 to 800 with a 22 title bar and no lower border, content of 700 at 200 moves up
  // to 100. Content of 900 would need -100, but the outer max holds it at 22, so the title bar
  // stays visible and the far end runs off.
  const auto keep = [](int at, int length, int before, int after, int low, int high) {
    return std::max(low + before, std::min(at, high - after - length));
  };
  const int left =
      keep(user.left, size.h, content.left - frame.left, frame.right - content.right, screen.left, screen.right);
  const int top =
      keep(user.top, size.v, content.top - frame.top, frame.bottom - content.bottom, screen.top, screen.bottom);
  mPlatformWindow->SetBounds(platform::MakeRect(left, top, left + size.h, top + size.v));
  // Called directly so that the offscreen world and any subclass layout fit the new size before
  // DoUpdate draws.
  Resized();
  DoUpdate();
}

void TWindow::ZoomToUserState(const platform::Rect& user, const TUserZoom& zoom) {
  if (!mPlatformWindow) return;
  // Zoom and pan come back first because DoSizeWindow already draws with them.
  SetZoomAndPan(zoom.zoom, zoom.panX, zoom.panY);
  mPlatformWindow->SetBounds(user);
  DoSizeWindow(user.Width(), user.Height());
  DoUpdate();
}

void TWindow::GetWindowSize(long* width, long* height) const {
  const platform::Rect rect = GetWindowRect();
  *width = rect.Width();
  *height = rect.Height();
}

void TWindow::SetWindowSize(long width, long height) {
  if (!mPlatformWindow) return;
  DoSizeWindow(static_cast<int>(width), static_cast<int>(height));
}

void TWindow::GetWindowPosition(long* left, long* top) const {
  const platform::Rect rect = GetWindowRect();
  *left = rect.left;
  *top = rect.top;
}

void TWindow::SetWindowPosition(long left, long top) {
  if (!mPlatformWindow) return;
  mPlatformWindow->MoveTo(static_cast<int>(left), static_cast<int>(top));
  // Placing a window also brings it forward, unlike MoveTopLeftOfContentTo. Negative coordinates
  // are passed on, unlike in SetWindowRect.
  mPlatformWindow->Select();
}

void TWindow::MoveTopLeftOfContentTo(int h, int v) {
  if (mPlatformWindow) mPlatformWindow->MoveTo(h, v);
}

void TWindow::SetContentSize(int width, int height) {
  // Changes just the platform window's size; DoSizeWindow also rebuilds the offscreen world and
  // draws.
  if (mPlatformWindow) mPlatformWindow->SetContentSize(width, height);
}

void TWindow::InvalidateArea(const platform::Rect& area) {
  if (mPlatformWindow) mPlatformWindow->InvalidateRect(area);
}

void TWindow::UpdateNow() {
  if (mPlatformWindow) mPlatformWindow->UpdateNow();
}

// ---- Zoom and pan -------------------------------------------------------------------------

void TWindow::SetZoomAndPan(double zoom, double panX, double panY) {
  // Stores the values without drawing, so the caller decides when to redraw. The zoom must not be
  // 0, since the conversions to object coordinates divide by it.
  mZoom = zoom;
  mPanX = panX;
  mPanY = panY;
}

void TWindow::ResetPanAndZoom() {
  SetZoomAndPan(1.0, 0.0, 0.0);
  Draw();
}

// The exact inverse of the object-to-screen formula: with zoom 2 and pan 10, window 50 gives
// object 20, and 20 * 2 + 10 is 50 again.
double TWindow::ScreenToObjectX(double x) const { return (x - mPanX) / mZoom; }
double TWindow::ScreenToObjectY(double y) const { return (y - mPanY) / mZoom; }
double TWindow::ObjectToScreenX(double x) const { return x * mZoom + mPanX; }
double TWindow::ObjectToScreenY(double y) const { return y * mZoom + mPanY; }

long TWindow::ScreenToObjectX(long x) const {
  // The cast picks the double overload, so a subclass that overrides that one changes this form
  // too. With zoom 2 and pan 0, window 5 gives 2.5 and rounds to 3, and -5 gives -3. Going back
  // yields 6, so an integer round trip need not return the starting value.
  return RoundCoordinate(ScreenToObjectX(static_cast<double>(x)));
}
long TWindow::ScreenToObjectY(long y) const {
  return RoundCoordinate(ScreenToObjectY(static_cast<double>(y)));
}
long TWindow::ObjectToScreenX(long x) const {
  return RoundCoordinate(ObjectToScreenX(static_cast<double>(x)));
}
long TWindow::ObjectToScreenY(long y) const {
  return RoundCoordinate(ObjectToScreenY(static_cast<double>(y)));
}

void TWindow::ScreenToObject(platform::Point& point) const {
  // The cast to long is needed: a 32-bit integer would convert equally well to long or double, and
  // the call would be ambiguous.
  point.h = static_cast<std::int32_t>(ScreenToObjectX(static_cast<long>(point.h)));
  point.v = static_cast<std::int32_t>(ScreenToObjectY(static_cast<long>(point.v)));
}

void TWindow::ObjectToScreen(platform::Point& point) const {
  point.h = static_cast<std::int32_t>(ObjectToScreenX(static_cast<long>(point.h)));
  point.v = static_cast<std::int32_t>(ObjectToScreenY(static_cast<long>(point.v)));
}

void TWindow::ScreenToObject(platform::Rect& rect) const {
  // Each edge is rounded by itself, so a width is not simply scaled. With zoom 2 and pan 0, edges
  // 1 and 4 become 1 and 2, a width of 1 where 3 / 2 would be 1.5.
  rect.left = static_cast<std::int32_t>(ScreenToObjectX(static_cast<long>(rect.left)));
  rect.right = static_cast<std::int32_t>(ScreenToObjectX(static_cast<long>(rect.right)));
  rect.top = static_cast<std::int32_t>(ScreenToObjectY(static_cast<long>(rect.top)));
  rect.bottom = static_cast<std::int32_t>(ScreenToObjectY(static_cast<long>(rect.bottom)));
}

void TWindow::ObjectToScreen(platform::Rect& rect) const {
  rect.left = static_cast<std::int32_t>(ObjectToScreenX(static_cast<long>(rect.left)));
  rect.right = static_cast<std::int32_t>(ObjectToScreenX(static_cast<long>(rect.right)));
  rect.top = static_cast<std::int32_t>(ObjectToScreenY(static_cast<long>(rect.top)));
  rect.bottom = static_cast<std::int32_t>(ObjectToScreenY(static_cast<long>(rect.bottom)));
}

void TWindow::ScreenToObject(FPoint& point) const {
  // Uses the unrounded form, so fractions survive: window 5 at zoom 2 and pan 0 stays 2.5.
  point.h = static_cast<float>(ScreenToObjectX(static_cast<double>(point.h)));
  point.v = static_cast<float>(ScreenToObjectY(static_cast<double>(point.v)));
}

void TWindow::ObjectToScreen(FPoint& point) const {
  point.h = static_cast<float>(ObjectToScreenX(static_cast<double>(point.h)));
  point.v = static_cast<float>(ObjectToScreenY(static_cast<double>(point.v)));
}

void TWindow::ScreenToObject(FRect& rect) const {
  rect.left = static_cast<float>(ScreenToObjectX(static_cast<double>(rect.left)));
  rect.right = static_cast<float>(ScreenToObjectX(static_cast<double>(rect.right)));
  rect.top = static_cast<float>(ScreenToObjectY(static_cast<double>(rect.top)));
  rect.bottom = static_cast<float>(ScreenToObjectY(static_cast<double>(rect.bottom)));
}

void TWindow::ObjectToScreen(FRect& rect) const {
  rect.left = static_cast<float>(ObjectToScreenX(static_cast<double>(rect.left)));
  rect.right = static_cast<float>(ObjectToScreenX(static_cast<double>(rect.right)));
  rect.top = static_cast<float>(ObjectToScreenY(static_cast<double>(rect.top)));
  rect.bottom = static_cast<float>(ObjectToScreenY(static_cast<double>(rect.bottom)));
}

// ---- Saving and closing -------------------------------------------------------------------

bool TWindow::Save() {
  // SaveAs asks for a file every time. Called on its own it leaves mContentChanged as it was.
  if (!SaveAs()) return false;
  mContentChanged = false;
  return true;
}

bool TWindow::SaveAs() {
  if (!HasContentToSave()) return false;
  const std::string title = mPlatformWindow ? mPlatformWindow->Title() : std::string();
  platform::TSavePanel panel;
  panel.prompt = SavePanelTitle();
  panel.defaultName = title + ".txt";
  const auto choice = platform::ChooseSaveFile(panel);
  // No choice means that the panel was cancelled; it returns false just as a failed write does, so
  // callers cannot tell the two apart.
  return choice && SaveContent(choice->file);
}

bool TWindow::AttemptClose() {
  if (!mContentChanged) return true;
  // Shift lets the window close but leaves the changed mark set, whereas the answer 2 below clears
  // it.
  if (platform::ShiftKeyDown()) return true;
  switch (AskSaveContent()) {
    // A cancelled or failed save returns false, which keeps the window open with its content.
    case 1: return Save();
    case 2: mContentChanged = false; return true;
    default: return false;
  }
}

void TWindow::OnCommandClose() {
  // Outside an event the object is gone when this returns, so nothing may touch the window
  // afterwards.
  if (AttemptClose()) CloseWindow();
}

bool TWindow::QueueDeletion() {
  auto& pending = PendingDeletions();
  // True only for the first request, so that closing a window twice in one event schedules its
  // deletion once. Two windows closed in one event schedule two runs, and the second finds the
  // list empty.
  if (std::find(pending.begin(), pending.end(), this) != pending.end()) return false;
  pending.push_back(this);
  return true;
}

void TWindow::CloseWindow() {
  if (IsHandlingEvent()) {
    // The window goes once the event has been handled: its own handler may still be running,
    // and a computation started from some window, polling events, may be using this one.
    Hide();
    if (QueueDeletion()) RunAfterEvent(DeletePendingWindows);
    return;
  }
  if (mOwningList != nullptr) {
    RemoveWindow(this);
    // Cleared so that the destructor does not remove the window from the list a second time.
    mOwningList = nullptr;
  }
  // Windows must therefore be created with new, and no member may be used after this line.
  delete this;
}

void TWindow::Close() {
  // Hides first in either case. A deferred deletion ends in CloseWindow, not here; a direct one
  // leaves the removal from the owning list to the destructor.
  Hide();
  if (IsHandlingEvent()) {
    if (QueueDeletion()) RunAfterEvent(DeletePendingWindows);
    return;
  }
  delete this;
}

void TWindow::Show() {
  if (!mPlatformWindow) return;
  mPlatformWindow->Show();
  // Draws at once instead of waiting for the platform to ask for the content.
  Draw();
}

void TWindow::Hide() {
  if (mPlatformWindow) mPlatformWindow->Hide();
}

void TWindow::Select() {
  if (ApplicationExists()) SetToolSection(ToolSection::kDisplayToolSection);
  if (mPlatformWindow) mPlatformWindow->Select();
}

bool TWindow::IsVisible() const { return mPlatformWindow && mPlatformWindow->IsVisible(); }

// ---- Printing -----------------------------------------------------------------------------

void TWindow::OnCommandPrint() {
  // Printing ends the area selection, and it is not put back afterwards.
  mSelection.reset();
  TPrinter printer;
  printer.Print(this);
}

void TWindow::Print(const platform::Rect& page, platform::TPort& pagePort) {
  if (!mPlatformWindow) return;
  // Every window keeps its picture in a back buffer, so printing copies it as an offscreen
  // world would be copied: centred, and scaled down to fit whole when it is larger than the page.
  const platform::TPort& source = mOffscreen ? mOffscreen->Port() : mPlatformWindow->Port();
  PrintFitted(source, source.Bounds(), pagePort, page);
}

// ---- Controls -----------------------------------------------------------------------------

bool TWindow::GetControl(int number) const {
  // The numbered operations map their number through QrvsId, while the ByID ones take the
  // platform's id as it is. The two must not be mixed.
  return mPlatformWindow && mPlatformWindow->HasControl(platform::QrvsId(number));
}

void TWindow::SetControlValue(int number, int value) {
  if (mPlatformWindow) mPlatformWindow->SetControlValue(platform::QrvsId(number), value);
}

int TWindow::GetControlValue(int number) const {
  // A missing window also gives 0, which looks like a control set to 0; GetControl tells them
  // apart.
  return mPlatformWindow ? mPlatformWindow->GetControlValue(platform::QrvsId(number)) : 0;
}

void TWindow::SetControlTitle(int number, const std::string& title) {
  if (mPlatformWindow) mPlatformWindow->SetControlTitle(platform::QrvsId(number), title);
}

std::optional<std::string> TWindow::GetDialogItemText(int number) const {
  // GetControl is true only when there is a platform window, which is why the next line needs no
  // test of its own.
  if (!GetControl(number)) return std::nullopt;
  return mPlatformWindow->GetControlText(platform::QrvsId(number));
}

void TWindow::SetDialogItemText(int number, const std::string& text) {
  if (mPlatformWindow) mPlatformWindow->SetControlText(platform::QrvsId(number), text);
}

void TWindow::SelectDialogItemText(int number) {
  if (mPlatformWindow) mPlatformWindow->SelectControlText(platform::QrvsId(number));
}

bool TWindow::EnableControlByID(platform::ControlId id) {
  // The result says whether the control exists, not whether its state changed. ShowControlByID and
  // HideControlByID give no such answer.
  if (!mPlatformWindow || !mPlatformWindow->HasControl(id)) return false;
  mPlatformWindow->EnableControl(id, true);
  return true;
}

bool TWindow::DisableControlByID(platform::ControlId id) {
  if (!mPlatformWindow || !mPlatformWindow->HasControl(id)) return false;
  mPlatformWindow->EnableControl(id, false);
  return true;
}

void TWindow::ShowControlByID(platform::ControlId id) {
  if (mPlatformWindow) mPlatformWindow->ShowControl(id, true);
}

void TWindow::HideControlByID(platform::ControlId id) {
  if (mPlatformWindow) mPlatformWindow->ShowControl(id, false);
}

// Deletes at once, even during an event, where CloseWindow would wait. It must not be used on a
// window whose own handler is running.
void DeleteWindow(TWindow* window) { delete window; }

platform::TWindowSpec FloatingWindowSpec(const std::string& title, int width, int height) {
  platform::TWindowSpec spec;
  // This is the platform's layer only. The TWindow built from the spec still starts as kDocument
  // and needs SetWindowLayer to behave as a palette.
  spec.layer = platform::WindowLayer::Floating;
  spec.title = title;
  // Only the size counts here; the palette has to be placed separately, for instance with
  // SetWindowPosition.
  spec.bounds = platform::MakeRect(0, 0, width, height);
  spec.resizable = false;
  spec.closeBox = false;
  spec.showsMenuBar = false;
  return spec;
}
