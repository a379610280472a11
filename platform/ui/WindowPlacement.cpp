// Where a window first shows: a document window beside the palettes and the other windows, a
// dialog or palette on the screen, and the frames the window manager will give them.

#include "platform/FreePlaces.h"
#include "platform/ui/LayoutCheck.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PlatformInternal.h"
#include "platform/ui/PlatformWindowImpl.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>

#include <algorithm>
#include <optional>
#include <vector>

namespace platform {

void TPlatformWindow::TImpl::PlaceOnScreen() {
  // A window the program did not place (a dialog from its layout) opens centred across the
  // screen's usable area and a third of the way down, its top-left corner never above or left
  // of that area, so that its title bar and first controls can be reached.
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  // Fields widened for their values count.
  if (content != nullptr && content->layout()) content->layout()->activate();
  if (frame->layout()) frame->layout()->activate();
  const QRect area = screen->availableGeometry();
  const QSize size = frame->frameGeometry().size().expandedTo(frame->size());
  const int left = std::max(area.left(), area.left() + (area.width() - size.width()) / 2);
  const int top = std::max(area.top(), area.top() + (area.height() - size.height()) / 3);
  frame->move(left, top);
}
Rect MainScreenBounds() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? FromQRect(screen->availableGeometry()) : Rect{};
}

namespace {

// The window manager's frame around a window's own area (the title bar above, the borders), as
// the window system reports it; nothing while the window manager has not framed the window (or
// where none runs).
std::optional<Rect> WindowManagerMargins(const TPlatformWindow& w) {
  if (!w.IsFramed()) return std::nullopt;
  const QMargins margins = FrameMargins(*w.Impl().frame);
  return MakeRect(margins.left(), margins.top(), margins.right(), margins.bottom());
}

// The window manager's frame of windows of the layer: as measured on a framed shown one (or on
// any framed shown window), else room for a title bar and borders. Windows opened one after the other before
// the program serves the window system's events are all still unframed: they get their title
// bars later, above where they were placed.
Rect WindowManagerMarginsOf(WindowLayer layer) {
  std::optional<Rect> other;
  for (TPlatformWindow* w : WindowOrder())
    if (w->IsVisible())
      if (const std::optional<Rect> margins = WindowManagerMargins(*w)) {
        if (w->Layer() == layer) return *margins;
        if (!other) other = margins;
      }
  // Below the window, many window managers draw a grip for resizing it besides the border
  // (openbox's default theme: 5 pixels in all).
  constexpr int kBorderAllowance = 4, kBottomAllowance = 8;
  return other.value_or(MakeRect(kBorderAllowance, kTitleBarAllowance, kBorderAllowance, kBottomAllowance));
}

// A shown window's frame as it will be seen: with the window manager's frame also while it has
// not framed the window yet.
Rect ExpectedFrame(const TPlatformWindow& w) {
  const Rect frame = w.StructureBounds();
  if (WindowManagerMargins(w)) return frame;
  const Rect m = WindowManagerMarginsOf(w.Layer());
  return MakeRect(frame.left - m.left, frame.top - m.top, frame.right + m.right, frame.bottom + m.bottom);
}

std::vector<Rect> PaletteFrames() {
  std::vector<Rect> palettes;
  for (TPlatformWindow* w : WindowOrder())
    if (w->IsVisible() && w->Layer() == WindowLayer::Floating) palettes.push_back(ExpectedFrame(*w));
  return palettes;
}

// How far a document window's frame reaches beyond its content on each side: its menu bar (as
// high as on a shown window; room for one when none is shown) and the window manager's frame.
Rect DocumentFrameMargins() {
  constexpr int kMenuBarAllowance = 24;
  int menuBar = kMenuBarAllowance;
  for (TPlatformWindow* w : WindowOrder())
    if (w->IsVisible() && w->Layer() == WindowLayer::Document && w->ShowsMenuBar()) {
      menuBar = std::max(0, w->Bounds().top - w->Impl().frame->geometry().top());
      break;
    }
  const Rect m = WindowManagerMarginsOf(WindowLayer::Document);
  return MakeRect(m.left, m.top + menuBar, m.right, m.bottom);
}

}  // namespace

Rect NewWindowArea() {
  const Rect screen = MainScreenBounds();
  const Rect free = LargestClearRect(screen, PaletteFrames());
  return free.Width() < 300 || free.Height() < 200 ? screen : free;
}

Point NewWindowLargestContent() {
  const Rect area = NewWindowArea(), margins = DocumentFrameMargins();
  return {std::max(1, area.Width() - margins.left - margins.right),
          std::max(1, area.Height() - margins.top - margins.bottom)};
}

// The weight of a window's title and menu bars, the rest going to what it shows below them. A
// window the program draws shows a document (an image, a graph, the crystal), which weighs most;
// a layout of controls and text (a report, an analysis, a panel) is worked through its menus as
// much as through its content.
constexpr double kDrawnWindowBarsWeight = 1.0 / 6, kLayoutWindowBarsWeight = 0.5;

Rect PlaceNewWindow(std::int32_t width, std::int32_t height) {
  const Rect margins = DocumentFrameMargins();
  std::vector<TShownWindow> windows;
  for (TPlatformWindow* w : WindowOrder()) {
    if (!w->IsVisible() || w->Layer() != WindowLayer::Document) continue;
    const Rect frame = ExpectedFrame(*w);
    // Its title bar and menu bar across the whole frame; below them the frame, or as far as the
    // far corner of what the window shows.
    const int barsEnd = std::clamp(w->Bounds().top, frame.top, frame.bottom);
    Rect shown = MakeRect(frame.left, barsEnd, frame.right, frame.bottom);
    if (const std::function<Rect()>& part = w->Impl().shownPart) {
      const Rect local = part();
      const Point corner = w->LocalToGlobal({local.right, local.bottom});
      shown.right = std::clamp(corner.h, frame.left, frame.right);
      shown.bottom = std::clamp(corner.v, barsEnd, frame.bottom);
    }
    windows.push_back({MakeRect(frame.left, frame.top, frame.right, barsEnd), shown,
                       w->Impl().nib.empty() ? kDrawnWindowBarsWeight : kLayoutWindowBarsWeight});
  }
  const std::vector<Rect> palettes = PaletteFrames();
  const int frameWidth = width + margins.left + margins.right, frameHeight = height + margins.top + margins.bottom;
  // Anywhere on the screen clear of the palettes; a window too large for any such place opens
  // where they cover least of it, and one too large for the screen at the top-left corner of the
  // largest room they leave (or of the whole screen).
  const Rect screen = MainScreenBounds();
  std::optional<Point> frame = FreestPlace(screen, frameWidth, frameHeight, palettes, windows);
  if (!frame && frameWidth <= screen.Width() && frameHeight <= screen.Height())
    frame = LeastCoveredPlace(screen, frameWidth, frameHeight, palettes);
  if (!frame) {
    const Rect room = NewWindowArea();
    frame = FreestPlace(room, frameWidth, frameHeight, {}, windows).value_or(Point{room.left, room.top});
  }
  const Point at{frame->h + margins.left, frame->v + margins.top};
  return MakeRect(at.h, at.v, at.h + width, at.v + height);
}

bool TPlatformWindow::TImpl::Shrinks() const {
  // A layout whose controls sit at fixed places cannot be made smaller without cutting them.
  return frame->minimumSize() != frame->maximumSize() && (nib.empty() || content->layout() != nullptr);
}

bool TPlatformWindow::TImpl::IsDialog() const {
  return modal || wantsModal || frame->windowModality() == Qt::ApplicationModal ||
         frame->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void TPlatformWindow::TImpl::PlaceForFirstShow() {
  if (layer == WindowLayer::Floating || IsDialog()) {
    if (!placed) PlaceOnScreen();
    if (layer == WindowLayer::Document) KeepOnScreen();
    return;
  }
  // The program gives its windows their places; a window it did not place (a layout of its own)
  // opens as a new window does: beside the palettes, no larger than the room they leave as far
  // as its controls allow. A layout whose controls need more opens at the size they need where
  // the screen holds it (over the palettes' places if need be), and shows them scrolled in the
  // room beside the palettes only where the screen is too small.
  if (placed) return;
  if (content->layout()) content->layout()->activate();
  if (frame->layout()) frame->layout()->activate();
  const Point room = NewWindowLargestContent();
  QSize size = content->size();
  if (Shrinks())
    size =
        size.boundedTo(QSize(room.h, room.v)).expandedTo(content->minimumSizeHint()).expandedTo(content->minimumSize());
  const Rect screen = MainScreenBounds(), margins = DocumentFrameMargins();
  const QSize onScreen(screen.Width() - margins.left - margins.right, screen.Height() - margins.top - margins.bottom);
  if (!nib.empty() && (size.width() > onScreen.width() || size.height() > onScreen.height()))
    size = ScrollContent(content->size(), QSize(room.h, room.v));
  const int width = std::max(size.width(), menuBar ? std::min(MenuBarWidth(), room.h) : 1);
  SetBoundsOf(PlaceNewWindow(width, std::max(size.height(), 1)));
}

QSize TPlatformWindow::TImpl::ScrollContent(QSize wanted, QSize room) {
  scroller = new QScrollArea(frame);
  scroller->setFrameShape(QFrame::NoFrame);
  // The keys stay with the controls and the drawing; a control reached with Tab scrolls into view.
  scroller->setFocusPolicy(Qt::NoFocus);
  // A layout grows with the window, down to the least size its controls take; controls placed by
  // hand keep their places.
  scroller->setWidgetResizable(content->layout() != nullptr);
  delete frame->layout()->replaceWidget(content, scroller);
  scroller->setWidget(content);
  // The frame may now be smaller than the content's least size.
  frame->layout()->activate();
  const QSize least =
      content->layout() ? content->minimumSizeHint().expandedTo(content->minimumSize()) : content->size();
  const int bar = scroller->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroller);
  const QSize view = wanted.boundedTo(room);
  // Each bar takes room from the view, which may then need the other bar too.
  int across = 0, down = 0;
  for (int round = 0; round < 2; ++round) {
    const int width = std::min(room.width(), view.width() + down) - down;
    const int height = std::min(room.height(), view.height() + across) - across;
    across = least.width() > width ? bar : 0;
    down = least.height() > height ? bar : 0;
  }
  return QSize(std::min(room.width(), view.width() + down), std::min(room.height(), view.height() + across));
}

void TPlatformWindow::TImpl::KeepOnScreen() {
  const Rect screen = MainScreenBounds();
  if (screen.IsEmpty()) return;
  Rect now = ExpectedFrame(*owner);
  // Larger than the screen: as large as it allows, when the person could resize it and its
  // controls rearrange.
  const int wider = std::max(0, now.Width() - screen.Width()), taller = std::max(0, now.Height() - screen.Height());
  if ((wider > 0 || taller > 0) && Shrinks()) {
    frame->resize((frame->size() - QSize(wider, taller)).expandedTo(frame->minimumSizeHint()));
    if (frame->layout()) frame->layout()->activate();
    now = ExpectedFrame(*owner);
  }
  const auto shift = [](int low, int high, int from, int to) {
    if (high > to) return std::max(from, low - (high - to)) - low;
    return low < from ? from - low : 0;
  };
  const int dx = shift(now.left, now.right, screen.left, screen.right);
  const int dy = shift(now.top, now.bottom, screen.top, screen.bottom);
  if (dx != 0 || dy != 0) frame->move(frame->pos() + QPoint(dx, dy));
}

}  // namespace platform
