#pragma once
// The state of a platform window, shared by the sources of the window layer (PlatformWindow.cpp,
// WindowPlacement.cpp); never included outside platform/ui/.

#include "platform/ui/PlatformWindow.h"

#include <QAbstractButton>
#include <QImage>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QMenuBar;
class QScrollArea;

namespace platform {

class TWindowEventFilter;

// The window manager's frame around a top-level widget (title bar, borders). The widget keeps
// its own copy of the frame, renewed only when the window moves or is resized; a window manager
// that frames a window without moving it, or tells its frame only afterwards, leaves that copy
// at none. The window itself reads the frame afresh whenever the window manager changes it.
QMargins FrameMargins(const QWidget& widget);

// Front to back; hidden windows stay in the list at their place.
std::vector<TPlatformWindow*>& WindowOrder();

struct TPlatformWindow::TImpl {
  TPlatformWindow* owner = nullptr;
  std::shared_ptr<TPlatformWindow*> self;  // nulled on destruction, for queued callbacks
  QPointer<QWidget> frame;
  QWidget* content = nullptr;       // the drawing canvas or the layout's form
  QScrollArea* scroller = nullptr;  // holds the content where the room given is smaller
  QMenuBar* menuBar = nullptr;
  TWindowEventFilter* filter = nullptr;  // child of the frame
  QImage backBuffer;
  std::unique_ptr<TPort> port;
  TWindowHandler* handler = nullptr;
  void* reference = nullptr;
  WindowLayer layer = WindowLayer::Document;
  std::string nib, layoutName;
  bool active = false;
  bool needsDraw = true;
  bool bufferUsed = false;  // a layout window shows its buffer only once drawn into
  bool inPaint = false;
  bool modal = false;
  bool standardModal = false;
  bool placed = false;  // the program gave the window its place
  bool shownOnce = false;
  bool keysWhileBusy = false;
  bool reportsFieldEdits = false;
  bool wantsModal = false;   // MakeModal on a shown window: applied at its next show
  bool modalForRun = false;  // made modal by a modal run that showed it, until it is hidden
  std::optional<int> modalResult;
  QPointer<QAbstractButton> cancelButton;
  CursorShape cursor = CursorShape::Arrow;
  std::optional<TCursorBits> drawnCursor;
  std::vector<std::pair<Rect, std::string>> helpAreas;
  std::function<Rect()> shownPart;  // local; the whole content when unset
  // The zoom box: the frame's last two places while it was not maximized, and while the window
  // is in its standard state, the content's bounds and size before and in it.
  QRect frameNow, framePrevious;
  std::optional<Rect> zoomedFrom;
  QSize zoomedSize;
  QSize sizeAsked;  // the content size the program last gave
  bool zooming = false;

  void Build(const TWindowSpec& spec, QWidget* form);
  // A hidden window that a modal run made modal becomes modeless again.
  void EndModalForRun() {
    if (!modalForRun || frame->isVisible()) return;
    frame->setWindowModality(Qt::NonModal);
    modalForRun = false;
  }
  void SetBoundsOf(const Rect& bounds);
  // A layout window of the document layer as wide as its title bar needs to show its title.
  void WidenForTitle();
  void ResizeFrame(int width, int height);
  // Before the first show of a layout window that is no dialog.
  void AddMenuBar();
  void PlaceOnScreen();
  // At the first show: a document window lies on the screen clear of the palettes, sized to the
  // room they leave when it is larger; a dialog or palette lies on the screen.
  void PlaceForFirstShow();
  void KeepOnScreen();
  // Puts the content in a scroll area and returns the size of the part shown: as much of
  // `wanted` as `room` holds, with room for the scroll bars the content then needs.
  QSize ScrollContent(QSize wanted, QSize room);
  bool IsDialog() const;
  bool Shrinks() const;
  void ResizeBackBuffer();
  void NoteFrameGeometry();
  // The person asked the window manager to maximize the window; true when the handler zoomed it.
  bool MaximizeRequested(Qt::WindowStates before);
  Rect ContentBoundsOfFrame(const QRect& frameGeometry) const;
  void Paint();
  QWidget* Control(ControlId id) const;
};

}  // namespace platform
