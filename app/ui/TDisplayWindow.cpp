/*
 * Shows a list of display objects in one window and routes menu commands among the parties that
 * may act on them. Objects are drawn into an offscreen world in object coordinates, and UpdateRect
 * copies the visible part to the port under the current zoom and pan. HandleCommand and
 * GetCommandStatus ask in the same order: the listeners, the selected object, the window's own
 * switch, then the document's hooks. mCurrentObject is a plain pointer beside the list that holds
 * the objects, so AddObject, Erase and ObjectDestroyed keep the two in step. On idle, the pixel
 * under the mouse is read out.
 */
#include "app/ui/TDisplayWindow.h"

#include "app/ui/EventDispatch.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/TObject.h"
#include "app/TStructureDocument.h"
#include "app/UserMessages.h"
#include "app/ui/TStatusWindow.h"
#include "app/ui/ClipboardTransfer.h"
#include "app/ui/TClipBoard.h"
#include "app/ui/TCursorWindow.h"
#include "app/ui/TNibDialog.h"
#include "app/ui/TQuorvalisApp.h"
#include "app/ui/ToolPalette.h"
#include "app/ui/VersionCheck.h"
#include "platform/FormatText.h"
#include "platform/ui/WebPage.h"
#include "image/TImage.h"
#include "numeric/TArray.h"
#include "platform/Geometry.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "app/StopRequests.h"

TDisplayWindow* gDisplayWindow = nullptr;

namespace {

platform::TWindowSpec DisplayWindowSpec(const platform::Rect& bounds) {
  platform::TWindowSpec spec;
  spec.title = "QuorvalisX";
  spec.bounds = bounds;
  spec.closeBox = false;
  return spec;
}

// Shared by SetWindowRect and DoZoomIn, so that a moved window and a zoomed one respect the same
// top-left corner.
constexpr int kDisplayWindowMinLeft = 122, kDisplayWindowMinTop = 92;

}  // namespace

TDisplayWindow::TDisplayWindow(const platform::Rect& bounds, TCommander* commander)
    : TWindow(DisplayWindowSpec(bounds), commander), mObjects(std::make_unique<TDisplayObjectList>()) {
  // The objects are drawn in an offscreen world over the port's bounds, in object coordinates;
  // the zoom and pan choose the part of it the window shows.
  if (PlatformWindow() != nullptr) {
    const platform::TPort& port = PlatformWindow()->Port();
    SetOffscreen(std::make_unique<platform::TOffscreenWorld>(port.Bounds(), port.Depth()));
  }
  Show();
}

TDisplayWindow::~TDisplayWindow() {
  // AddDisplayObject and DeselectText test this pointer, so clearing it turns them into no-ops
  // once the window is gone. Another window registered there is left alone.
  if (gDisplayWindow == this) gDisplayWindow = nullptr;
  // The objects the list does not own (the document's specimen) only leave the window.
  if (mObjects)
    for (int i = 0; i < mObjects->Count(); ++i)
      if (TObject* o = mObjects->GetObject(i)) o->SetWindow(nullptr);
  // reset() empties the pointer before it deletes the list, so an ObjectDestroyed call arriving
  // during the deletion sees no list and leaves it alone.
  mObjects.reset();
}

void TDisplayWindow::SetDocument(TStructureDocument* document, TDisplayDocumentHooks hooks) {
  mDocument = document;
  // Without a document the hooks are dropped even if some were passed. HandleCommand calls
  // starting and ended without looking at mDocument, so it relies on this.
  mHooks = document != nullptr ? std::move(hooks) : TDisplayDocumentHooks{};
}

namespace {

// With no structure open, an image on the clipboard is the application's to paste: it opens in a
// window of its own.
bool LeavesPasteToApplication(const TStructureDocument* document) {
  if (document != nullptr) return false;
  const TObject* first = GetClipBoardObject(0);
  const std::uint32_t type = first != nullptr ? first->GetObjectType() : 0;
  return type == platform::FourChar("imag") || type == platform::FourChar("simg");
}

}  // namespace

// Answers true once someone has taken the command; false lets the caller pass it further. The
// order matters: a listener that handles an id keeps it from the selected object, the window's own
// commands and the document's hooks.
bool TDisplayWindow::HandleCommand(std::uint32_t id) {
  // Each command is a run of its own: a stop asked during an earlier one does not reach it.
  const TStopScope run;
  SetArrowCursor();
  // Copies: the document (and its hooks) may be replaced while the command runs.
  const auto starting = mHooks.starting;
  const auto ended = mHooks.ended;
  if (starting) starting(id);
  BroadCastMessage(static_cast<long>(id));
  const bool handled = MessageHandled();
  // Called whether or not a listener took the command, so that each starting call gets its ended
  // call before any of the returns below.
  if (ended) ended(id);
  if (handled) {
    // The specimen switched its mono layer: the document has changed.
    if (id == platform::FourChar("mono") && mDocument != nullptr) mDocument->SetDirty(true);
    return true;
  }
  // The selected object's own commands (a computed pattern's options).
  if (mCurrentObject != nullptr && mCurrentObject->IsSelected() && mCurrentObject->HandleCommand(id)) return true;
  if (OwnCommand(id)) return true;
  if (mDocument != nullptr && mHooks.command && mHooks.command(id)) return true;
  // Close goes on to the application, which closes the document (the window stays).
  if (id == platform::FourChar("clos")) return false;
  return TWindow::HandleCommand(id);
}

// An id can arrive as a four-character code or as a number, and paired case labels lead both to
// the same action. True means the id was dealt with here, even when there was nothing to do or the
// user cancelled; false sends it on to the document's hooks.
bool TDisplayWindow::OwnCommand(std::uint32_t id) {
  using platform::FourChar;
  // The edit commands change the program clipboard, which the system clipboard then offers.
  auto edit = [](void (TDisplayWindow::*command)(), TDisplayWindow* window) {
    (window->*command)();
    // Marks the program clipboard as not yet converted after the command has run, so that the new
    // contents are the ones offered to the system.
    SetClipBoardIsConverted(false);
    return true;
  };
  bool several = false;
  switch (id) {
    case FourChar("oera"):
    case 301: mEraseMode = !mEraseMode; return true;
    case FourChar("ovrl"):
    case 304: mOverlayShown = !mOverlayShown; return true;
    // These two ids are accepted without any effect, which also keeps them from reaching the
    // document's hooks.
    case 302:
    case 303: return true;
    case 317: mObjectSelectionMode = !mObjectSelectionMode; return true;
    case FourChar("eras"):
    case 401: Erase(); return true;
    case FourChar("undo"):
    case 11: return edit(&TDisplayWindow::OnCommandUndo, this);
    case FourChar("cut "):
    case 12: return edit(&TDisplayWindow::OnCommandCut, this);
    case FourChar("copy"):
    case 13: return edit(&TDisplayWindow::OnCommandCopy, this);
    case FourChar("past"):
    case 14:
      if (LeavesPasteToApplication(mDocument)) return false;
      return edit(&TDisplayWindow::OnCommandPaste, this);
    case FourChar("clea"):
    case 15: return edit(&TDisplayWindow::OnCommandClear, this);
    case FourChar("sall"):
    case 16: OnCommandSelectAll(); return true;
    case FourChar("prnt"):
    case 9: OnCommandPrint(); return true;
    case FourChar("svwn"):
    case 101:
    case 102: SaveAsPictFile(Selection()); return true;
    case FourChar("impc"):
    case 103: OpenPictFile(); return true;
    case FourChar("bkwd"):
    case FourChar("bwd-"):
    case FourChar("fwd "):
    case FourChar("fwd+"):
    case FourChar("obin"): {
      // GetSelectedObject gives the back-most selected object and makes the front-most one
      // current. With several selected, only the returned one is edited or moved in the order.
      // With none, the command still counts as handled.
      TObject* object = GetSelectedObject(several);
      if (object == nullptr) return true;
      if (id == FourChar("obin")) {
        object->Edit();
        return true;
      }
      if (id == FourChar("bkwd")) mObjects->SendBackward(object);
      if (id == FourChar("bwd-")) mObjects->SendToBack(object);
      if (id == FourChar("fwd ")) mObjects->BringForward(object);
      if (id == FourChar("fwd+")) mObjects->BringToFront(object);
      Update(object->GetObjectRect());
      return true;
    }
    default: return false;
  }
}

// The return value says whether the id belongs to the edit group; the state itself goes into
// enabled, which is untouched when the answer is false. Reordering and editing need exactly one
// selected object, so with two selected those items are dimmed while Cut and Clear stay available.
bool TDisplayWindow::EditCommandStatus(std::uint32_t id, bool* enabled) {
  using platform::FourChar;
  const std::vector<TObject*> selected = SelectedObjects();
  TObject* one = selected.size() == 1 ? selected.front() : nullptr;
  switch (id) {
    case FourChar("cut "):
    case FourChar("clea"): *enabled = !selected.empty(); return true;
    // In bitmap mode Copy takes the pixels of the bitmap selection.
    case FourChar("copy"): *enabled = !selected.empty() || (!mObjectSelectionMode && Selection() != nullptr); return true;
    case FourChar("past"):
      // Without a document the hooks are not asked either, so unless a listener or the selected
      // object speaks for Paste, GetCommandStatus ends in false and UpdateCommandStatus hands the
      // item to TWindow.
      if (LeavesPasteToApplication(mDocument)) return false;
      *enabled = !IsClipBoardEmpty();
      return true;
    case FourChar("sall"):
    case FourChar("svwn"):
    case FourChar("impc"): *enabled = true; return true;
    case FourChar("bkwd"):
    case FourChar("bwd-"): *enabled = one != nullptr && !mObjects->IsBack(one); return true;
    case FourChar("fwd "):
    case FourChar("fwd+"): *enabled = one != nullptr && !mObjects->IsFront(one); return true;
    case FourChar("obin"): *enabled = one != nullptr && one->IsEditable(); return true;
    default: return false;
  }
}

bool TDisplayWindow::SelectedObjectCommandStatus(std::uint32_t id, bool* enabled) {
  if (mCurrentObject == nullptr || !mCurrentObject->IsSelected()) return false;
  // An object that decides the item may set it itself, and what it dims stays dimmed (a graph
  // pane refuses Save As); one that only answers leaves it offered. An item the object does not
  // speak to is left as it was, for the window's own rules.
  const bool shown = platform::HasMenuCommand(id);
  const bool before = shown && platform::IsMenuCommandEnabled(id);
  // Enabled beforehand so that a dimmed item after the call can only be the object's doing. For an
  // item that was dimmed, an object that merely answers true leaves it enabled, while one that
  // answers false gets the old state put back.
  if (shown) platform::EnableMenuCommand(id, true);
  if (!mCurrentObject->UpdateCommandStatus(id)) {
    if (shown) platform::EnableMenuCommand(id, before);
    return false;
  }
  *enabled = !shown || platform::IsMenuCommandEnabled(id);
  return true;
}

bool TDisplayWindow::OwnCommandStatus(std::uint32_t id, bool* enabled, bool* checked) {
  const bool layered = LAYERED != 0;
  *checked = false;
  if (EditCommandStatus(id, enabled)) return true;
  switch (id) {
    case platform::FourChar("oera"):
      *enabled = true, *checked = mEraseMode;
      return true;
    case platform::FourChar("ovrl"):
      *enabled = mDocument != nullptr && !layered, *checked = mOverlayShown;
      return true;
    case platform::FourChar("eras"):
    // Close is given its state here although HandleCommand lets the command itself go on to the
    // application.
    case platform::FourChar("clos"):
      *enabled = mDocument != nullptr;
      return true;
    case platform::FourChar("redo"):
    case platform::FourChar("undo"):
      *enabled = false;
      return true;
    default: return false;
  }
}

// Asks in the order HandleCommand acts, so that an item's state comes from the party that would
// receive the command. An id nobody knows gets both flags false and the answer false.
bool TDisplayWindow::GetCommandStatus(long id, bool* enabled, bool* checked) {
  if (GetListenerCommandStatus(id, enabled, checked)) return true;
  const auto cmd = static_cast<std::uint32_t>(id);
  if (SelectedObjectCommandStatus(cmd, enabled)) {
    *checked = false;
    return true;
  }
  if (OwnCommandStatus(cmd, enabled, checked)) return true;
  if (mDocument != nullptr && mHooks.status && mHooks.status(cmd, enabled, checked)) return true;
  *enabled = false, *checked = false;
  return false;
}

bool TDisplayWindow::UpdateCommandStatus(std::uint32_t id) {
  bool enabled = false, checked = false;
  // False means that nobody here knows the id, so the item is left to the base class instead of
  // being dimmed with the false flags.
  if (!GetCommandStatus(static_cast<long>(id), &enabled, &checked)) return TWindow::UpdateCommandStatus(id);
  platform::EnableMenuCommand(id, enabled);
  platform::CheckMenuCommand(id, checked);
  return true;
}

void TDisplayWindow::ExplainDisabled(std::uint32_t id) const {
  // Nothing is written unless a document is open, its hooks can explain, and the explanation is
  // not empty, so the status line is not blanked for an item without a hint.
  if (mDocument == nullptr || !mHooks.whyDisabled) return;
  const std::string why = mHooks.whyDisabled(id);
  if (why.empty()) return;
  // Whatever an earlier run left on the status line, the person reaching for the dimmed item
  // needs the hint now; only a run still at work keeps its line.
  if (IsComputationPolling()) return;
  WriteStatus(why);
}

void TDisplayWindow::AddObject(TObject* object) {
  if (object == nullptr) return;
  if (!mObjects) mObjects = std::make_unique<TDisplayObjectList>();
  for (int i = 0; i < mObjects->Count(); ++i)
    if (TObject* o = mObjects->GetObject(i)) o->Select(false);
  // In erase mode the new object replaces the earlier ones. Objects the list does not own are
  // detached first because they outlive it and would otherwise keep pointing at this window; those
  // it owns go with the old list.
  if (mEraseMode) {
    for (int i = 0; i < mObjects->Count(); ++i)
      if (TObject* o = mObjects->GetObject(i); o != nullptr && !o->mOwnedByList) o->SetWindow(nullptr);
    mObjects = std::make_unique<TDisplayObjectList>();
    mCurrentObject = nullptr;
  }
  object->SetWindow(this);
  mObjects->AddObject(object);
  // Made current and selected only after the old list is gone, so that the final Draw shows the
  // new object with its selection.
  mCurrentObject = object;
  object->Select(true);
  Draw();
}

void AddDisplayObject(TObject* object) {
  if (gDisplayWindow != nullptr) gDisplayWindow->AddObject(object);
}

void TDisplayWindow::Erase() {
  if (mObjects)
    for (int i = 0; i < mObjects->Count(); ++i)
      if (TObject* o = mObjects->GetObject(i); o != nullptr && !o->mOwnedByList) o->SetWindow(nullptr);
  // The new empty list is in place before the old one is deleted, so an ObjectDestroyed call from
  // an object being deleted searches the empty list and finds nothing to remove.
  mObjects = std::make_unique<TDisplayObjectList>();
  mCurrentObject = nullptr;
  if (PlatformWindow() == nullptr) return;
  platform::TPort& port = PlatformWindow()->Port();
  // The offscreen world is cleared along with the port; otherwise a later UpdateRect would copy
  // the erased drawing back onto the window.
  if (platform::TOffscreenWorld* world = Offscreen()) world->Port().EraseRect(port.Bounds());
  port.EraseRect(port.Bounds());
}

// Only takes the object out of the window's records; the object itself is not deleted here.
void TDisplayWindow::DetachAndClose(TObject& object) { ObjectDestroyed(object); }

void TDisplayWindow::ObjectDestroyed(TObject& object) {
  // Done before the list is consulted, so the pointer is dropped even when the object is not in
  // the list.
  if (mCurrentObject == &object) mCurrentObject = nullptr;
  if (mObjects && mObjects->FindObject(&object)) {
    const bool owned = object.mOwnedByList;
    object.mOwnedByList = false;  // leaving the list must not delete it a second time
    mObjects->RemoveObject(&object);
    object.mOwnedByList = owned;
  }
}

platform::Rect TDisplayWindow::PortBounds() const {
  return PlatformWindow() != nullptr ? PlatformWindow()->Port().Bounds() : platform::Rect{};
}

// Moves the rectangle without changing its size, since width and height are taken once at the
// start. On a screen of 1920 × 1080, a request for 400 × 300 at (50, 40) is moved to (122, 92),
// and one at (2000, 200) lies wholly to the right and is brought back to left 1520.
void TDisplayWindow::SetWindowRect(const platform::Rect& requested) {
  const platform::Rect screen = platform::MainScreenBounds();
  platform::Rect r = requested;
  const int w = r.Width(), h = r.Height();
  auto place = [&r, w, h](int left, int top) {
    r.left = left, r.top = top, r.right = left + w, r.bottom = top + h;
  };
  // Wholly off the screen: brought back onto it.
  if (r.bottom <= screen.top) place(r.left, screen.top);
  if (r.right <= screen.left) place(screen.left, r.top);
  if (r.left >= screen.right) place(screen.right - w, r.top);
  if (r.top >= screen.bottom) place(r.left, screen.bottom - h);
  // Clear of the menu bar and the palettes on the left, and not beyond the screen's far edges.
  if (r.top < kDisplayWindowMinTop) place(r.left, kDisplayWindowMinTop);
  if (r.left < kDisplayWindowMinLeft) place(kDisplayWindowMinLeft, r.top);
  if (r.bottom > screen.bottom) place(r.left, screen.bottom - h);
  if (r.right > screen.right) place(screen.right - w, r.top);
  TWindow::SetWindowRect(r);
}

// The standard size puts the right and bottom edges at 122 + 902 = 1024 and 92 + 676 = 768. The
// offscreen world is rebuilt after the bounds change and before drawing, since Draw renders into
// it.
void TDisplayWindow::DoZoomIn() {
  if (PlatformWindow() == nullptr) return;
  constexpr int kStandardWidth = 902, kStandardHeight = 676;
  PlatformWindow()->SetBounds(platform::MakeRect(kDisplayWindowMinLeft, kDisplayWindowMinTop,
                                                 kDisplayWindowMinLeft + kStandardWidth,
                                                 kDisplayWindowMinTop + kStandardHeight));
  RebuildOffscreen();
  Draw();
}

void TDisplayWindow::Draw() {
  if (PlatformWindow() == nullptr || !mDrawEnabled) return;
  platform::TPort& port = PlatformWindow()->Port();
  platform::TOffscreenWorld* world = Offscreen();
  if (world == nullptr) {
    port.EraseRect(port.Bounds());
    if (mObjects) mObjects->DrawObjects(port);
  } else {
    world->Port().EraseRect(world->Bounds());
    if (mObjects) mObjects->DrawObjects(world->Port());
    // At another zoom the copied part need not cover the whole port, so what was shown around it
    // before is cleared. At 1.0 this is skipped and the copy alone replaces the pixels.
    if (Zoom() != 1.0) port.EraseRect(port.Bounds());
    // The port's bounds turned into object coordinates give the part of the world that the window
    // shows, which is what UpdateRect expects.
    platform::Rect shown = port.Bounds();
    ScreenToObject(shown);
    UpdateRect(shown);
  }
  TWindow::Draw();
}

void TDisplayWindow::UpdateRect(const platform::Rect& area) {
  platform::TOffscreenWorld* world = Offscreen();
  if (PlatformWindow() == nullptr || world == nullptr) return;
  // The area is clipped to the world before the destination is derived from it. Clipping later
  // would leave the two rectangles covering different parts and stretch the copy.
  const platform::Rect source = platform::SectRect(area, world->Bounds());
  platform::Rect destination = source;
  ObjectToScreen(destination);
  if (destination.Width() <= 0 || destination.Height() <= 0) return;
  platform::CopyBits(world->Port(), PlatformWindow()->Port(), source, destination, platform::TransferMode::Copy);
}

// The area is ignored and the whole window redrawn, so callers such as the reordering commands
// need not work out which overlapping objects are affected.
void TDisplayWindow::Update(const platform::Rect&) { Draw(); }

void TDisplayWindow::DoUpdate() { Draw(); }

void TDisplayWindow::Resized() {
  TWindow::Resized();
  Draw();
}

void TDisplayWindow::Activated() {
  TWindow::Activated();
  SetToolSection(ToolSection::kDisplayToolSection);
  // Another program may have put a picture on the system clipboard while we were behind it.
  CheckScrap();
  if (mDocument != nullptr && mHooks.activated) mHooks.activated();
}

// Column and row are written only when the answer is true. For an upright image of 100 × 50 pixels
// drawn 200 × 100 at (10, 20), the point (60, 40) gives dx 50 and dy 20, hence column 50 * 100 /
// 200 = 25 and row 20 * 50 / 100 = 10.
bool TDisplayWindow::ImagePixelUnder(platform::Point where, const platform::Rect& drawn, int width, int height,
                                     double angleDegrees, int* column, int* row) {
  const long dx = where.h - drawn.left, dy = where.v - drawn.top;
  const long spanX = drawn.right - drawn.left, spanY = drawn.bottom - drawn.top;
  if (spanX <= 0 || spanY <= 0 || width <= 0 || height <= 0) return false;
  long i = 0, j = 0;
  if (angleDegrees == 90) {
    i = dx * width / spanX;
    j = dy * height / spanY;
  } else {
    const double t = std::tan(angleDegrees * std::numbers::pi / 180.0);
    // Subtracting the slant from the box's width leaves the length of one row, and dy / t is how
    // far the row at dy is shifted. At 45 degrees, a box of 300 × 100 has rows 200 long; for 100
    // columns, dx 150 and dy 50 give 100 * (150 - 50) / 200 = column 50.
    const double denominator = spanX - spanY / t;
    if (t == 0 || denominator == 0) return false;
    i = std::lround(width * (dx - dy / t) / denominator);
    j = std::lround(double(height) * dy / spanY);
  }
  // dx and dy are tested as well because integer division rounds toward zero: one unit left of the
  // image, -1 * 100 / 200 is 0 and would pass as column 0. Rounding in the slanted case can also
  // reach width or height, one past the last pixel.
  if (dx < 0 || dy < 0 || i < 0 || i >= width || j < 0 || j >= height) return false;
  *column = static_cast<int>(i);
  *row = static_cast<int>(j);
  return true;
}

// There are two quiet outcomes: without a simulated image that has data the cursor line is
// cleared, while a point outside such an image returns early and leaves the last reading standing.
void TDisplayWindow::ShowCursorReadOut(platform::Point where) {
  if (gCursorWindow == nullptr) return;
  // Simulated images carry this type; their pixels and cell angle are the image's own.
  constexpr platform::FourCharCode kSimulatedImageType = platform::FourChar("simg");
  const auto* image = mCurrentObject != nullptr && mCurrentObject->GetObjectType() == kSimulatedImageType
                          ? dynamic_cast<const TImage*>(mCurrentObject)
                          : nullptr;
  if (image == nullptr || image->mData == nullptr || image->mData->IsEmpty()) {
    gCursorWindow->WriteCursorInfo();
    return;
  }
  const TArray& array = *image->mData;
  int i = 0, j = 0;
  if (!ImagePixelUnder(where, image->GetObjectRect(), static_cast<int>(array.mWidth),
                       static_cast<int>(array.mHeight), image->mGamma, &i, &j))
    return;
  if (!array.mIsComplex) {
    gCursorWindow->WriteCursorInfo(static_cast<short>(i), static_cast<short>(j), *array.GetRealHK(i, j));
    return;
  }
  // A transform's array keeps zero frequency at (0, 0) while the image shows it centred.
  const float* z = array.mStorageMode == kRealSpaceStorage
                       ? array.GetRealHK(i, j)
                       : array.GetRealHK(i - array.mWidth / 2, j - array.mHeight / 2);
  // The two floats at z are the real and imaginary parts, shown as amplitude and as phase in
  // radians, from -pi to pi.
  gCursorWindow->WriteCursorInfo(static_cast<short>(i), static_cast<short>(j), std::hypot(z[0], z[1]),
                                 std::atan2(z[1], z[0]));
}

void TDisplayWindow::OfferNewerVersion() {
  if (!gHasLaterVersion || gHasNotifiedVersionUpdate) return;
  // Set before the dialog opens, so that an idle call during it cannot open a second one, and
  // declining is not followed by the same question on the next idle.
  gHasNotifiedVersionUpdate = true;
  TNibDialog dialog("main", "UpdateApplication");
  const TVersionNumber running = RunningVersion();
  dialog.SetDialogItemText(3, platform::FormatText("%d.%d.%d", running.mMajor, running.mMinor, running.mIncremental));
  dialog.SetDialogItemText(4, platform::FormatText("%d.%d.%d", gCurrentVersionNumberMajor, gCurrentVersionNumberMinor,
                                                   gCurrentVersionNumberIncremental));
  if (dialog.DoModal() == 0) return;
  if (const auto page = UpdatePageAddress()) platform::OpenWebPage(*page);
}

void TDisplayWindow::DoIdle() {
  // Comes before the window test, so the offer does not depend on this object having a platform
  // window.
  OfferNewerVersion();
  if (PlatformWindow() == nullptr) return;
  platform::Point where = platform::GetMouse(*PlatformWindow());
  // The mouse position is converted first because object rectangles are in object coordinates; at
  // any other zoom or pan the raw point would name the wrong pixel.
  ScreenToObject(where);
  ShowCursorReadOut(where);
}

// ---- The text and line tools ----------------------------------------------------------------

namespace {

// A function-local static is built on first use, so a tool can be installed from other start-up
// code whatever the order in which globals are initialised.
TDisplayTextTool& InstalledDisplayTextTool() {
  static TDisplayTextTool tool;
  return tool;
}

TDisplayLineTool& InstalledDisplayLineTool() {
  static TDisplayLineTool tool;
  return tool;
}

}  // namespace

// The swap leaves the previous tool in the parameter, which is returned, so a caller can put it
// back later.
TDisplayTextTool InstallDisplayTextTool(TDisplayTextTool tool) {
  std::swap(InstalledDisplayTextTool(), tool);
  return tool;
}

TDisplayLineTool InstallDisplayLineTool(TDisplayLineTool tool) {
  std::swap(InstalledDisplayLineTool(), tool);
  return tool;
}

const TDisplayTextTool& DisplayTextTool() { return InstalledDisplayTextTool(); }
const TDisplayLineTool& DisplayLineTool() { return InstalledDisplayLineTool(); }

void TDisplayWindow::DeactivateCurrentTextObject() {
  // An empty std::function throws when called, so finish is tested first; with no text tool
  // installed this does nothing.
  if (const TDisplayTextTool& tool = DisplayTextTool(); tool.finish) tool.finish(*this);
}

void DeselectText() {
  if (gDisplayWindow != nullptr) gDisplayWindow->DeactivateCurrentTextObject();
}
