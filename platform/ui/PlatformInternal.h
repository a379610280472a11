#pragma once
// Shared by the Qt-side sources of the platform layer only; never included outside platform/.

#include "platform/ui/Events.h"
#include "platform/ui/LayoutCheck.h"
#include "platform/ui/Menus.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/RecordedPicture.h"
#include "platform/ui/Region.h"

#include <QFile>
#include <QFont>
#include <QMenu>
#include <QPicture>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QMenuBar;
class QPagedPaintDevice;
class QEvent;
class QKeyEvent;
class QMouseEvent;

namespace platform {

// Paths between the system and Qt: a file name is bytes, not always UTF-8 (a name made on another
// system), and goes through Qt's own file-name conversion both ways, never through UTF-8 text.
inline QString ToQtPath(const std::filesystem::path& path) {
  return QFile::decodeName(QByteArray::fromStdString(path.native()));
}
inline std::filesystem::path FromQtPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

struct TMenu::TImpl {
  QPointer<QMenu> menu;
};

struct TRegion::TImpl {
  QRegion region;
};

// A recorded picture is the toolkit's picture (drawing commands in the recording port's local
// coordinates) with the frame it was opened with. A recording also keeps the drawing for documents read at any scale (SVG): there, lines, frames
// and ovals drawn in one colour wholly inside the clip are the vector elements they are instead
// of the pixels they set. A picture read from a document has no such second form.
struct TRecordedPicture::TImpl {
  QPicture picture;
  Rect frame{};
  QPicture vectors;
  bool hasVectors = false;
  const QPicture& ForDocuments() const { return hasVectors ? vectors : picture; }
};

inline QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }
inline Rect FromQRect(const QRect& r) {
  return MakeRect(r.x(), r.y(), r.x() + r.width(), r.y() + r.height());
}
inline QRgb ToQRgb(RGBColor c) { return qRgb(c.red >> 8, c.green >> 8, c.blue >> 8); }
inline RGBColor FromQRgb(QRgb c) {
  return RGBColor{static_cast<std::uint16_t>(qRed(c) * 257), static_cast<std::uint16_t>(qGreen(c) * 257),
                  static_cast<std::uint16_t>(qBlue(c) * 257)};
}

// The Not modes are the plain ones with the source (pattern or pixels) inverted.
inline bool IsInvertedTransfer(TransferMode mode) {
  return mode == TransferMode::NotCopy || mode == TransferMode::NotOr || mode == TransferMode::NotXor ||
         mode == TransferMode::NotBic;
}
inline TransferMode PlainTransfer(TransferMode mode) {
  switch (mode) {
    case TransferMode::NotCopy: return TransferMode::Copy;
    case TransferMode::NotOr: return TransferMode::Or;
    case TransferMode::NotXor: return TransferMode::Xor;
    case TransferMode::NotBic: return TransferMode::Bic;
    default: return mode;
  }
}

// The pixels of the oval inscribed in the rectangle (whose centres lie inside it).
QRegion OvalRegion(const Rect& rect);

// A port over an image it does not own. `changed` is told the device rectangle that drawing
// touched (windows schedule a repaint).
std::unique_ptr<TPort> MakePort(QImage* image, Point origin = {});
void SetPortImage(TPort& port, QImage* image);
void SetPortChangeNotifier(TPort& port, std::function<void(const QRect&)> changed);
QImage& PortImage(TPort& port);
const QImage& PortImage(const TPort& port);
// The destination clip in device coordinates (clip and bounds together).
QRegion PortDeviceClip(const TPort& port);
void NotifyPortChanged(TPort& port, const QRect& device);

// Picture recording (RecordedPicture.cpp): the recorder open on a port, null when none. The
// drawing primitives tell it what they changed, in the port's local coordinates.
struct TPictureRecorder;
std::shared_ptr<TPictureRecorder>& PortPictureRecorder(TPort& port);
const std::shared_ptr<TPictureRecorder>& PortPictureRecorder(const TPort& port);
// A pen shape whose pixels a fill sets: a line between two points with a square pen hanging
// right and down from each, a rectangle's or an oval's inside border as wide as the pen, or a
// painted oval.
struct TVectorShape {
  enum class Kind { kLine, kFrameRect, kFrameOval, kPaintOval } kind;
  Point from{}, to{};  // kLine
  Rect rect{};         // the others
  Point pen{};
};
// The region grown by dh to both sides and dv up and down (both non-negative), its grown
// rectangles united in pairs, level by level (Region.cpp). The rectangles of the unions made are
// added to `rectsMade` where given: the work it took.
QRegion GrownRegion(const QRegion& region, int dh, int dv, std::uint64_t* rectsMade = nullptr);
// The region one pixel wider on every side: where a vector element's smoothed edges may reach.
inline QRegion GrownByAPixel(const QRegion& region) { return GrownRegion(region, 1, 1); }
// The pixels of `local` took the pattern in the mode (bits 1 fore, 0 back). `shape`, when given,
// is the pen shape those pixels are, all of it and its smoothed edges inside the clip.
void RecordPatternFill(TPort& port, const QRegion& local, TransferMode mode, const TPattern& pattern,
                       RGBColor fore, RGBColor back, const TVectorShape* shape = nullptr);
// The pixels of `local` took the copy of the source rectangle of `from` (whose top-left pixel
// has the coordinates sourceOrigin) scaled onto destinationRect in the mode, as CopyBits does.
void RecordImageCopy(TPort& destination, const QImage& from, Point sourceOrigin, const Rect& sourceRect,
                     const Rect& destinationRect, const QRegion& local, TransferMode mode);

// The string drawn with its baseline starting at `pen` in the text mode and colours, recorded as
// text (in copy mode its box of the back colour first: `width` wide, `height` high from the
// font's ascent above the baseline). Only where that box lies wholly inside the port's clip,
// which a reader of the picture may ignore, and the mode draws plain glyphs; false when not
// recorded.
bool RecordText(TPort& port, Point pen, int height, int width, const QString& text, const QFont& font,
                TransferMode mode, RGBColor fore, RGBColor back);

// The toolkit font for a family name and style bits at a pixel size.
QFont FontFor(const std::string& family, int pixels, std::uint8_t styleBits);

// Input state, kept from every input event the application sees.
void ObserveInputEvent(QObject* receiver, QEvent* event);
// Keys released while the program is in the background are never reported to it: the keys held
// are forgotten when it goes there.
void ForgetHeldKeys();
Point GlobalMousePosition(QObject* receiver, const QMouseEvent& mouse);
TModifiers ModifiersFromQt(Qt::KeyboardModifiers modifiers);
TKeyEvent KeyEventFromQt(const QKeyEvent& key);
int ClickCountFor(const TPlatformWindow* window, Point global, std::uint32_t ticks);

// The width a palette's title bar needs for its title and the window manager's own parts beside
// it. A palette asks the window manager to decorate it as a toolbar (AskForPaletteTitleBar):
// openbox's default theme then draws the window icon and the close button only, which with the
// margins take 50 to 54 pixels besides the title (measured for the palettes' titles; its bold
// title font runs up to 3 pixels wider than ours).
inline constexpr int kTitleBarButtonsWidth = 58;
int TitleBarWidth(const QWidget& frame);
// The width a dialog's title bar needs for its title and the window manager's parts beside it:
// openbox's default theme draws a dialog's title in a bold face, beside the window icon and its
// buttons, which with the margins and the window's border take 105 pixels besides the title in
// our bold face (measured on an alert of a fixed size).
inline constexpr int kDialogTitleBarButtonsWidth = 112;
int DialogTitleBarWidth(const QWidget& frame);
// The width a palette of the width asked for is given: wide enough for its title bar. An
// untitled one keeps its width.
int PaletteWidth(const QWidget& frame, int width);
// The checks of LayoutCheck.h for any of the toolkit's top-level windows (an alert): what the
// window manager makes of it (WindowManagerView), and each text cut by its control.
TWindowManagerView FrameView(QWidget& frame);
std::vector<std::string> TextProblems(QWidget& window);
// Asks the window manager to decorate the palette's frame as a toolbar torn off the program's
// window: a title and a close box, without the buttons that iconify or maximize a document
// window, which leave no room for a short palette's title. Only on an X server; called again
// whenever the toolkit made the frame's native window anew (nothing on other platforms).
void AskForPaletteTitleBar(QWidget& frame);
// The native windows the window manager manages, bottom to top, as it lists them on the X
// server's root window; empty elsewhere.
std::vector<WId> WindowManagerStackingIds();
// Where the X server has a native window and the window manager's frame around it, in root
// coordinates: the frame (the window's outermost ancestor below the root, borders included) and
// the window itself. Nothing elsewhere or for a window the server does not know.
std::optional<std::pair<Rect, Rect>> ServerFrameAndWindow(WId id);
// Asks the window manager about a window it does not manage and waits up to `seconds` for its
// answer; false without an X window manager or without an answer.
bool WindowManagerAnsweredProbe(int seconds);

// Window bookkeeping.
// Brings the shown palettes above the document windows, the front palette last; while a modal
// window is shown, brings the modal windows to the front instead, which stay above the palettes.
void RaiseFloatingWindows();
TPlatformWindow* WindowOfWidget(const QWidget* widget);
QWidget* ContentWidget(TPlatformWindow& window);
QWidget* FrameWidget(TPlatformWindow& window);
// The window's own menu bar, or null when it shows none.
QMenuBar* WindowMenuBar(TPlatformWindow& window);
// The widget of a layout window's control, or null.
QWidget* ControlWidget(TPlatformWindow& window, ControlId id);
bool DispatchCommand(TPlatformWindow* window, FourCharCode id, CommandKind kind);

// Menus: a menu bar for a document window, mirroring the loaded main menu bar.
QMenuBar* MakeWindowMenuBar(QWidget* parent);
QAction* FindMenuAction(FourCharCode command);
void UpdateStatusForShortcut(const QKeyEvent& key);

bool IsHeadlessPlatform();

// The plain text edit of a layout's text control (TLayoutLoader): every insertion of outside text
// into it is TTextView's guarded one.
QWidget* NewGuardedTextEdit(QWidget* parent);

// A key press and its release posted to the widget, `charCode` as in Events.h (SyntheticEvents.h).
void PostKeyToWidget(QWidget* target, std::uint32_t charCode, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// The print dialog (or the responder's PDF file), then `print` on the printer it works on, with
// the page format of the run and every page of the document; false when it was cancelled.
bool PrintPages(const std::string& title, const std::function<bool(QPagedPaintDevice&)>& print);

}  // namespace platform
