// The image window's mouse: the click that only brings the window forward, the dispatch on the
// tool palette's tool, the tools that make objects, the hand, eraser, histogram tool and the
// magnifying glass, the right click and the cursors; the keys and the pixel read-out.

#include "imagewindow/TImageWindow.h"
#include "imagewindow/ObjectPixels.h"

#include "app/TDisplayObjectList.h"
#include "app/TMessage.h"
#include "app/UserMessages.h"
#include "app/ui/ApplicationFunctions.h"
#include "app/ui/CSelection.h"
#include "app/ui/TCursorWindow.h"
#include "app/ui/TSelection.h"
#include "app/ui/ToolPalette.h"
#include "image/ImageDisplayHooks.h"
#include "image/ImageServices.h"
#include "image/TImage.h"
#include "imagewindow/FourierMaskTools.h"
#include "imagewindow/ImageWindowGeometry.h"
#include "imagewindow/TLine.h"
#include "imagewindow/TLineTrace.h"
#include "imagewindow/TOvalSelection.h"
#include "imagewindow/TPolygonSelection.h"
#include "imagewindow/TRuler.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "platform/TickClock.h"
#include "platform/ui/Events.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "app/StopRequests.h"

#include <algorithm>
#include <cmath>

namespace {

using platform::FourChar;
using platform::MakeRect;
using platform::Point;
using platform::Rect;

constexpr platform::RGBColor kYellow{65535, 65535, 0};

bool IsStackOrSection(const TImage& image) {
  return image.GetObjectType() == FourChar("stkI") || image.GetObjectType() == FourChar("sect");
}

}  // namespace

// The limit itself is excluded: with a limit of 30, clicks 29 apart are double and clicks 30 apart
// are not. DoPointerTool passes the full double-click time, the other tools here half of it.
bool TImageWindow::ClickIsDouble(std::uint32_t limit) const { return mClickTime - mPrevClickTime < limit; }

// ---- The click and the tools ---------------------------------------------------------------

namespace {
// A function-local static is built at its first use, so a handler can be installed during static
// initialisation of another source file.
TRotateToolClick& RotateToolClick() {
  static TRotateToolClick click;
  return click;
}
}  // namespace

// The swap leaves the previous handler in the parameter, so the caller gets it back and can
// reinstall it later.
TRotateToolClick InstallRotateToolClick(TRotateToolClick click) {
  std::swap(RotateToolClick(), click);
  return click;
}

// Returns true only after the plot tool has run; all other paths, including a click in a window
// that is not in front, return false.
bool TImageWindow::DoMouseDownInContent(const platform::TMouseEvent& event) {
  mCurrentObject = FirstSelectedObject();
  gCurrentFrontImageWindow = this;
  if (!mImage) return false;
  if (!IsFrontDocumentWindow()) {
    // The first click only brings the window forward.
    Select();
    SetToolSection(ToolSection::kImageToolSection);
    ShowSelectedInfo();
    DrawImageDisplaySettings(mImage.get(), true);
    SetCursor(GetToolIndex());
    DoIdle();
    // Set once more, so that the global names this window whatever Select and the calls after it
    // left there.
    gCurrentFrontImageWindow = this;
    return false;
  }
  // Kept in window coordinates because p is converted below. The selection, magnifying and pointer
  // tools start from this point.
  mLastClickWindowPoint = event.where;
  ShowSelectedInfo();
  DrawImageDisplaySettings(mImage.get(), true);
  const ToolType tool = GetCurrentTool();
  Point p = event.where;
  WindowToImagePoint(p);
  int width = 0, height = 0;
  GetImageSize(width, height);
  // Pixels 0 to width − 1: a press beyond the last pixel is off the image.
  if (p.h < 0 || p.h >= width || p.v < 0 || p.v >= height) return false;
  bool taken = false;
  switch (tool) {
    case kPointerTool: DoPointerTool(p); break;
    case kMagnifyingGlassTool: DoMagnifyingGlass(p); break;
    // The line, selection, plot, ruler and histogram tools work once and then hand back to the
    // pointer. The magnifying glass, hand, eraser, mask and rotate tools stay chosen for the next
    // click.
    case kLineTool:
      DoLineTool(p);
      SetCurrentTool(kPointerTool);
      break;
    case kSelectionTool:
      DoSelectionTool(p);
      SetCurrentTool(kPointerTool);
      break;
    case kPlotTool:
      DoPlotTool(p);
      SetCurrentTool(kPointerTool);
      taken = true;
      break;
    case kHandTool: DoHandTool(p); break;
    case kRulerTool:
      DoRulerTool(p);
      SetCurrentTool(kPointerTool);
      break;
    case kEraserTool: DoEraser(p); break;
    case kHistogramTool:
      DoHistogramTool(p);
      SetCurrentTool(kPointerTool);
      break;
    case kSpotMaskTool:
    case kLatticeMaskTool:
    case kCircleMaskTool:
    case kWedgeMaskTool:
    case kLineMaskTool: AddMaskForTool(*this, tool); break;
    case kRotateTool:
      // With no handler installed the rotate tool does nothing.
      if (const TRotateToolClick& click = RotateToolClick()) click(*this, p);
      break;
    default:
      // The text and picker tools take no clicks here; lattices come with their own part of
      // the program.
      break;
  }
  // Looked up again, since the tool may have added, removed or deselected objects. The image's own
  // information is written only if neither an object nor the area selection is selected.
  mCurrentObject = FirstSelectedObject();
  if (mCurrentObject == nullptr && !(Selection() != nullptr && Selection()->IsSelected()))
    WriteObjectInfo(mImage.get());
  return taken;
}

void TImageWindow::DeselectForNewObject() {
  DeSelectAllObjects();
}

// Takes ownership of the object: it is either added to the window or deleted. Rulers and line
// traces pass through here too, so they must derive from TLine, or the cast gives null and they
// are deleted. isValid is read straight after construction, so the constructor must have settled
// it.
void TImageWindow::KeepNewObject(TObject* object) {
  auto* line = dynamic_cast<TLine*>(object);
  if (line == nullptr || !line->isValid) {
    delete object;  // a click or a short drag makes nothing
    return;
  }
  AddDisplayObject(object);
}

void TImageWindow::DoLineTool(platform::Point& p) {
  DeselectForNewObject();
  KeepNewObject(new TLine(p, this, kYellow, nullptr));
}

void TImageWindow::DoRulerTool(platform::Point& p) {
  DeselectForNewObject();
  KeepNewObject(new TRuler(p, this, platform::kRed, nullptr));
}

void TImageWindow::DoPlotTool(platform::Point& p) {
  DeselectForNewObject();
  KeepNewObject(new TLineTrace(p, mImage.get(), nullptr, true));
}

// Ignores its point and starts from mLastClickWindowPoint, in window coordinates. Any earlier area
// selection is dropped and the image redrawn before the new one is tracked.
void TImageWindow::DoSelectionTool(platform::Point&) {
  DeSelectAllObjects();
  if (Selection() != nullptr) {
    SetSelection(nullptr);
    DrawImage();
  }
  std::unique_ptr<TSelection> selection;
  switch (GetSelectionType()) {
    case kOvalSelection: selection = std::make_unique<TOvalSelection>(this, nullptr); break;
    case kPolygonSelection: selection = std::make_unique<TPolygonSelection>(this, nullptr); break;
    default: selection = std::make_unique<TSelection>(this, nullptr); break;
  }
  // The move below empties the unique_ptr, so this raw pointer is kept to reach the selection. The
  // window owns it from then on, and it must not be used after SetSelection(nullptr).
  TSelection* drawn = selection.get();
  SetSelection(std::move(selection));
  drawn->DoMouseDown(mLastClickWindowPoint);
  if (drawn->IsNullSelection())
    SetSelection(nullptr);
  else
    drawn->ShowInfo();
  // Sent even when the new selection came out null, because listeners must also learn that the old
  // one has gone.
  TMessage message{kSelectionChanged, this};
  BroadCastMessage(message);
  Draw();
}

// Each move adds the distance since the previous mouse position. Going from 100 to 107 adds 7 to
// the horizontal pan and 7 to both side edges of mImageRect; the two must move together, since the
// read-out uses the pan and hit tests use the rectangle.
void TImageWindow::DoHandTool(platform::Point&) {
  if (PlatformWindow() == nullptr) return;
  Point previous = platform::GetMouse(*PlatformWindow());
  TrackMouseMoves(this, [&](Point mouse) {
    const int dh = mouse.h - previous.h, dv = mouse.v - previous.v;
    previous = mouse;
    SetZoomAndPan(Zoom(), PanX() + dh, PanY() + dv);
    mImageRect = MakeRect(mImageRect.left + dh, mImageRect.top + dv, mImageRect.right + dh, mImageRect.bottom + dv);
    // Only the scaled copy is redone: the world is unchanged.
    Draw();
    PlatformWindow()->UpdateNow();
  });
}

// A selected object is removed at once. An unselected one gets the click with the eraser tool and
// decides for itself; its area is redrawn if it reports true. The image is never erased, even if
// the list returns it.
void TImageWindow::DoEraser(platform::Point& p) {
  TObject* object = mDisplayObjects->GetObject(p);
  if (object == nullptr || object == mImage.get()) return;
  // Taken before the removal, because the object may not be used after it and the area still has
  // to be redrawn.
  const Rect area = object->GetObjectRect();
  if (object->IsSelected()) {
    // Cleared first, so that mCurrentObject does not keep pointing at a removed object.
    if (object == mCurrentObject) mCurrentObject = nullptr;
    mDisplayObjects->RemoveObject(object);
    Update(area);
    return;
  }
  if (object->DoMouseDown(p, kEraserTool, ClickIsDouble(platform::DoubleClickTicks() / 2))) Update(area);
}

void TImageWindow::DoHistogramTool(platform::Point& p) {
  // Only a click on the bare image goes to the image.
  if (mDisplayObjects->GetObject(p) != nullptr) return;
  mImage->DoMouseDown(p, kHistogramTool, ClickIsDouble(platform::DoubleClickTicks() / 2));
  Draw();
}

// A selected object under the mouse takes the click in window coordinates; otherwise the image
// takes it in global coordinates, also when an unselected object lies there. The result says
// whether a new window was created.
bool TImageWindow::DoMouseRightClick(const platform::TMouseEvent& event) {
  if (!mImage) return false;
  Point p = event.where;
  WindowToImagePoint(p);
  TObject* object = mDisplayObjects->GetObject(p);
  if (object != nullptr && object->IsSelected()) return object->DoMouseRightClick(event.where, kPointerTool);
  // Cleared before the image handles the click, so that a value left by an earlier event is not
  // taken for this one. If a window was created, this one is not refreshed.
  gEventCreatedNewWindow = false;
  if (mImage->DoMouseRightClick(event.globalWhere, kPointerTool) && !gEventCreatedNewWindow) {
    mImage->Update(true);
    DrawImageDisplaySettings(mImage.get(), true);
    DoUpdate();
  }
  return gEventCreatedNewWindow;
}

// Leaves the cursor alone for tool numbers above 9 and when the mouse is outside the window's
// port. Inside the port but off the image it is the arrow, whatever the tool.
void TImageWindow::SelectCursor() {
  const long tool = CursorID();
  if (tool > 9 || PlatformWindow() == nullptr) return;
  const Point mouse = platform::GetMouse(*PlatformWindow());
  if (!PlatformWindow()->Port().Bounds().Contains(mouse)) return;
  platform::CursorShape shape = platform::CursorShape::Arrow;
  if (mImageRect.Contains(mouse)) {
    switch (tool) {
      case kTextTool: shape = platform::CursorShape::IBeam; break;
      case kMagnifyingGlassTool:
      case kSelectionTool:
      case kPlotTool:
      case kRulerTool:
      case kRotateTool: shape = platform::CursorShape::Cross; break;
      case kPickerTool: shape = platform::CursorShape::PointingHand; break;
      case kHandTool: shape = platform::CursorShape::OpenHand; break;
      default: break;
    }
  }
  PlatformWindow()->SetCursor(shape);
}

// ---- Magnifying glass ----------------------------------------------------------------------

void TImageWindow::DoMagnifyingGlass(platform::Point& p) {
  if (PlatformWindow() == nullptr) return;
  const platform::Rect port = PlatformWindow()->Port().Bounds();
  const int pw = port.Width(), ph = port.Height();
  const Rect world = GetDrawingBounds();
  Rect zoomRect;
  {
    // This selection serves only as a rubber band: it is never given to SetSelection, so the
    // window's own area selection survives. Its rectangle is copied out before the block destroys
    // it.
    TSelection band(this, nullptr);
    band.DoMouseDown(mLastClickWindowPoint);
    zoomRect = band.IsNullSelection() ? Rect{} : band.mSelectionRect;
  }
  // Both sides must exceed 8; anything smaller counts as a click and zooms by a step.
  if (zoomRect.Width() > 8 && zoomRect.Height() > 8) {
    // Whole factors when the rectangle fits the window; a rectangle larger than the window
    // (zoomed out) would give 0, so its exact fit is taken instead.
    double fx = pw / zoomRect.Width(), fy = ph / zoomRect.Height();
    if (fx < 1 || fy < 1) {
      fx = static_cast<double>(pw) / zoomRect.Width();
      fy = static_cast<double>(ph) / zoomRect.Height();
    }
    double m = 0, panX = 0, panY = 0;
    // The smaller factor wins, so the whole rectangle stays visible. Its own axis starts at the
    // window edge and the other is centred. In an 800 by 600 window, a rectangle from 100 to 400
    // across and 50 to 250 down gives fx = 2 and fy = 3, so m = 2, panX = -200 and panY = (600 -
    // 300 * 2) / 2 = 0; the rectangle then fills rows 100 to 500.
    if (fy <= fx) {
      m = fy;
      panY = -zoomRect.top * fy;
      panX = (pw - (zoomRect.right + zoomRect.left) * fy) / 2;
    } else {
      m = fx;
      panX = -zoomRect.left * fx;
      panY = (ph - (zoomRect.bottom + zoomRect.top) * fx) / 2;
    }
    SetZoomAndPan(m, panX, panY);
  } else {
    Point w = p;
    ImageToWindowPoint(w);
    if (ClickIsDouble(platform::DoubleClickTicks() / 2)) {
      mImageRect = world;
      ResetPanAndZoom();
      return;
    }
    // A plain click enlarges by 1.1 and Option undoes that step; Shift doubles and Shift with
    // Option halves.
    const bool shift = platform::ShiftKeyDown(), option = platform::OptionKeyDown();
    float factor = 1.1f;
    if (option && shift)
      factor = 0.5f;
    else if (shift)
      factor = 2.0f;
    else if (option)
      factor = 1.0f / 1.1f;
    // The floor keeps the zoom above zero however often the image is reduced, as later code
    // divides by it.
    const double m = std::max(Zoom() * factor, 1.0 / 1024);
    // With Control the clicked pixel goes to the middle of the window instead of staying under the
    // mouse.
    if (platform::ControlKeyDown()) w = {pw / 2, ph / 2};
    // Solves window = pixel * m + pan for the pan. For pixel 100 shown at 150 and m = 2 the pan is
    // -50, and 100 * 2 - 50 is 150 again, so the pixel stays put.
    SetZoomAndPan(m, w.h - p.h * m, w.v - p.v * m);
  }
  // Computed from the new zoom and pan, so it has to follow SetZoomAndPan.
  mImageRect = imagewindow::ZoomedImageRect(world.Width(), world.Height(), Zoom(), PanX(), PanY());
  Draw();
  PlatformWindow()->UpdateNow();
}

// ---- Keys ----------------------------------------------------------------------------------

void TImageWindow::DoKeyDown(const platform::TKeyEvent& key) {
  // Command keys end here: the abort key requests a stop, even in a window without an image, and
  // the rest are ignored.
  if (key.modifiers.command) {
    if (platform::IsAbortKey(key)) RequestStop();
    return;
  }
  if (!mImage) return;
  const std::uint32_t c = key.charCode;
  // Codes 28 to 31 are left, right, up and down, as the steps below show.
  const bool arrow = c >= 28 && c <= 31;
  bool used = false;
  if (arrow) {
    const int dh = c == 28 ? -1 : c == 29 ? 1 : 0;
    const int dv = c == 30 ? -1 : c == 31 ? 1 : 0;
    // The area selection and the selected objects both react to the same key. Only if neither is
    // selected does the key go on to the image.
    if (TSelection* selection = Selection(); selection != nullptr && selection->IsSelected()) {
      selection->Shift(dh, dv);
      Draw();
      TMessage message{kSelectionChanged, this};
      BroadCastMessage(message);
      FeedLiveSpectrum();
      used = true;
    }
    if (TObject* object = FirstSelectedObject()) {
      mCurrentObject = object;
      ShiftSelectedObjects(dh, dv);
      return;
    }
    mCurrentObject = nullptr;
    if (used) return;
  } else if (c == 8) {
    if (TSelection* selection = Selection(); selection != nullptr && selection->IsSelected()) {
      DeleteSelection();
      TMessage message{kSelectionChanged, this};
      BroadCastMessage(message);
      // The message with a null payload is sent only when someone listens for the live spectrum,
      // now that its area is gone.
      if (IsAnyoneListeningToMessage(kLiveSpectrum)) {
        TMessage stop{kLiveSpectrum, nullptr};
        BroadCastMessage(stop);
      }
      used = true;
    }
    if (TObject* object = FirstSelectedObject()) {
      mCurrentObject = object;
      DeleteSelectedObjects();
      return;
    }
    mCurrentObject = nullptr;
    if (used) return;
  } else if (c == 'x') {
    if (TObject* object = FirstSelectedObject()) {
      mCurrentObject = object;
      DeleteSelectedObjects();
      return;
    }
    mCurrentObject = nullptr;
  }
  if (mImage->DoKeyDown(key)) {
    // The image moved or deleted its own line trace, or showed another image of its stack.
    MarkWorldChanged();
    Draw();
  }
  // An arrow may have brought up another image of the stack, so the spectrum is fed anew, whatever
  // the image's DoKeyDown returned.
  if (arrow && IsStackOrSection(*mImage)) FeedLiveSpectrum();
}

// ---- Read-out ------------------------------------------------------------------------------

void TImageWindow::DoIdle() {
  if (!mImage || PlatformWindow() == nullptr || gCursorWindow == nullptr) return;
  const Point mouse = platform::GetMouse(*PlatformWindow());
  if (!PlatformWindow()->Port().Bounds().Contains(mouse)) return;
  const TArray& a = *mImage->mData;
  const long nx = a.mWidth, ny = a.mHeight;
  const double m = Zoom();
  long column = 0, row = 0;
  // At 90 degrees the pixel follows directly from pan and zoom: mouse 150 with pan 50 and zoom 2
  // is column 50.
  if (mImage->mGamma == 90.0f) {
    column = numeric::near(static_cast<float>((mouse.h - PanX()) / m));
    row = numeric::near(static_cast<float>((mouse.v - PanY()) / m));
  } else {
    const float gamma = DegreeToRad(mImage->mGamma);
    const auto fx = static_cast<float>((mouse.h - PanX()) / m), fy = static_cast<float>((mouse.v - PanY()) / m);
    const long x = numeric::near(fx), y = numeric::near(fy);
    const long right = numeric::near(static_cast<float>(ny) * std::cos(gamma) + static_cast<float>(nx));
    const long bottom = numeric::near(static_cast<float>(ny) * std::sin(gamma));
    if (x < 0 || x >= right || y < 0 || y >= bottom) return;
    // Undoes the slant of the drawn rows, where x = column + row * cos(gamma) and y = row *
    // sin(gamma). At 60 degrees, column 10 of row 20 lies at x = 20, y = 17.32; back again, 17.32
    // / 0.866 = 20 and 20 - 17.32 / 1.732 = 10.
    row = numeric::near(fy / std::sin(gamma));
    column = numeric::near(fx - fy / std::tan(gamma));
  }
  // Needed after the slanted case too, since the slanted image does not fill its enclosing box.
  if (column < 0 || column >= nx || row < 0 || row >= ny) return;
  const auto h = static_cast<short>(column), v = static_cast<short>(row);
  if (!a.mIsComplex) {
    // GetDataHK counts from the centre, so half the size is subtracted: with nx = 256, column 128
    // becomes 0. Other real data is read row by row from the buffer.
    const bool fourierOrder = !mImage->mIsRealSpace && a.mStorageMode == kReciprocalSpaceStorage;
    const float value = fourierOrder ? *a.GetDataHK(column - nx / 2, row - ny / 2) : a.mData[row * nx + column];
    gCursorWindow->WriteCursorInfo(h, v, value);
    return;
  }
  // Complex pixels take two floats each, hence the factor 2 in the offset.
  const float* z = mImage->mIsRealSpace ? a.mData + 2 * (row * nx + column) : a.GetRealHK(column - nx / 2, row - ny / 2);
  // Shown as amplitude and phase in radians: the pair 3, 4 reads 5 and about 0.927.
  gCursorWindow->WriteCursorInfo(h, v, std::hypot(z[0], z[1]), std::atan2(z[1], z[0]));
}
