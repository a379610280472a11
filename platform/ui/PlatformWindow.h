#pragma once
// A window of the program: a top-level toolkit window with a content area backed by a pixel
// buffer, drawn through its port (Port.h), and a handler that receives its events.
//
// Every platform window has kind kProgramWindowKind and a back reference (the object that owns
// it, normally its TWindow). Windows lie in two layers: floating windows (palettes) always above
// document windows. The layer keeps its own front-to-back order: Show and Select bring a window
// to the front of its layer; the front non-floating window is the active one and has the user
// focus, so menu commands reach its handler first (Commands.h). Document windows show the menu
// bar of Menus.h above their content.
//
// Bounds are the content area in global (screen) coordinates; the window's local coordinates
// have (0, 0) at the content's top-left. A layout window whose controls need more room than a
// new window is given beside the palettes shows its content in a scroll area: its bounds are
// then the scroll area's (the view and its scroll bars), and local coordinates stay the
// content's, wherever it is scrolled to.
//
// Windows made from a layout (FromNib) hold the layout's controls; a control is found by its
// id: objectName "qrvs_<n>" for ControlId(n), "item_<n>" for ItemId(n). A button (or pop-up)
// whose dynamic property `command` holds four characters sends that command to its window when
// clicked (the road of Commands.h, starting at this window); a button "item_<n>" without a
// command tells the handler's ItemHit its number, as classic dialogs need. Texts are UTF-8,
// cut to 255 bytes.
// A control whose dynamic property `passesClicks` is true lets its clicks through to the window's
// MouseDown, for windows that hit-test their controls themselves.
//
// A handler may delete the window from inside any callback (Close does so): the toolkit window
// is released only after the event has been delivered.

#include "platform/ui/Commands.h"
#include "platform/ui/Events.h"
#include "platform/Geometry.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class TPort;
class TPlatformWindow;

inline constexpr int kProgramWindowKind = 2001;

enum class WindowLayer { Document, Floating };

// MarkSpot, ZoomIn and ZoomOut are drawn by the program: a ring with a cross hair for marking a
// spot, and a magnifying glass with a plus (zoom in) or a minus (zoom out). The two diagonals are
// double arrows from top-left to bottom-right (DiagonalDown) and from bottom-left to top-right
// (DiagonalUp), for the corners of a picture.
// Drawn is a cursor the program drew itself (SetCursor with TCursorBits).
enum class CursorShape {
  Arrow, Cross, IBeam, Watch, PointingHand, OpenHand, ClosedHand, SizeAll, MarkSpot, ZoomIn, ZoomOut,
  DiagonalDown, DiagonalUp, Drawn
};

// A 16 × 16 cursor: bit 15 of a row is its leftmost pixel. Pixels set in `image` are black, those
// set only in `mask` white, the others show what lies beneath. The hot spot is the pixel that
// points.
struct TCursorBits {
  std::array<std::uint16_t, 16> image{}, mask{};
  Point hotSpot;
  friend bool operator==(const TCursorBits&, const TCursorBits&) = default;
};

// The cursor of a picture the program drew (its top-left 16 × 16 pixels): every pixel that is not
// white is black in the cursor, and a one-pixel white rim around them keeps it visible on dark
// pictures.
TCursorBits CursorFromPicture(const TPort& picture, Point hotSpot);

// Receives the events of one window. Every callback has a default that does nothing (or answers
// "not handled"), so a handler overrides only what it needs.
class TWindowHandler : public TCommandTarget {
public:
  // The close box was clicked. The default hides the window.
  virtual void CloseRequested(TPlatformWindow& window);
  virtual void Activated(bool active) { (void)active; }
  // The content must be drawn (first show, growth, invalidation); draw all of it into the port.
  virtual void Draw(TPort& port) { (void)port; }
  virtual void BoundsChanged(bool sizeChanged, bool originChanged) {
    (void)sizeChanged;
    (void)originChanged;
  }
  // True when taken. Clicks on a layout's controls go to the controls, not here.
  virtual bool MouseDown(const TMouseEvent& event) { (void)event; return false; }
  // The mouse moved over the content, whether or not the window is in front.
  virtual void MouseMoved(Point where) { (void)where; }
  // delta: wheel notches, positive away from the user.
  virtual void Wheel(Point where, int delta) { (void)where; (void)delta; }
  // After the focused control (if any) has taken the key. `focusedControl` is its id number
  // (0 when no control with an id has the focus).
  virtual void KeyDown(const TKeyEvent& key, int focusedControl) {
    (void)key;
    (void)focusedControl;
  }
  // The zoom box. A person who asks the window manager to maximize the window (its button, a
  // double click on its title bar, its key) asks for the window's standard state when the
  // handler has one: ZoomToStandardState then sizes and places the window there itself, and the
  // window manager leaves it unmaximized. `user` is the content's bounds (global) before the
  // request. The next such request while the window keeps the standard size goes back:
  // ZoomToUserState with the same bounds. Without a standard state the window manager maximizes.
  virtual bool HasStandardState() { return false; }
  virtual void ZoomToStandardState(const Rect& user) { (void)user; }
  virtual void ZoomToUserState(const Rect& user) { (void)user; }
  // Called between events while the window runs modally.
  virtual void Idle() {}
  // A button of a layout named "item_<n>" that carries no command was clicked, or (in a window
  // that reports field edits) the person typed into the edit field "item_<n>".
  virtual void ItemHit(int item) { (void)item; }
  bool HandleCommandEvent(FourCharCode id, CommandKind kind) override {
    (void)id;
    (void)kind;
    return false;
  }
};

// A control's id: the signature 'qrvs' (objectName "qrvs_<n>") or the classic dialog item
// signature 'item' (objectName "item_<n>").
struct ControlId {
  FourCharCode signature = FourChar("qrvs");
  int number = 0;
};
inline ControlId QrvsId(int number) { return ControlId{FourChar("qrvs"), number}; }
inline ControlId ItemId(int number) { return ControlId{FourChar("item"), number}; }

struct TWindowSpec {
  WindowLayer layer = WindowLayer::Document;
  std::string title;
  Rect bounds = MakeRect(40, 60, 440, 360);
  bool resizable = true;
  bool closeBox = true;
  // Document windows show the menu bar unless this is false (dialogs).
  bool showsMenuBar = true;
};

class TPlatformWindow {
public:
  explicit TPlatformWindow(const TWindowSpec& spec, TWindowHandler* handler = nullptr);
  // The window of layout resources/nib/<nib>/<window>.ui, or null when the file is missing or
  // unreadable. The layout's own title and size are kept. A window that is not floating shows the
  // menu bar until it becomes a dialog (made modal, kept in front or run modally) before it shows.
  static std::unique_ptr<TPlatformWindow> FromNib(const std::string& nib,
                                                  const std::string& window,
                                                  WindowLayer layer = WindowLayer::Document,
                                                  TWindowHandler* handler = nullptr);
  ~TPlatformWindow();
  TPlatformWindow(const TPlatformWindow&) = delete;
  TPlatformWindow& operator=(const TPlatformWindow&) = delete;

  int Kind() const { return kProgramWindowKind; }
  void SetReference(void* owner);
  void* Reference() const;
  void SetHandler(TWindowHandler* handler);
  TWindowHandler* Handler() const;
  WindowLayer Layer() const;
  // The window name of a layout window; empty otherwise.
  const std::string& LayoutName() const;

  void SetTitle(const std::string& title);
  std::string Title() const;
  Rect Bounds() const;
  void SetBounds(const Rect& bounds);
  void MoveTo(std::int32_t left, std::int32_t top);
  void SetContentSize(std::int32_t width, std::int32_t height);
  // The whole window including the menu bar and frame, in global coordinates.
  Rect StructureBounds() const;

  void Show();  // shows, brings to the front of its layer and selects
  void Hide();
  void Select();  // brings to the front of its layer; a document window becomes active
  bool IsVisible() const;
  // Shown and exposed by the window system: mapped, with some of it on the screen.
  bool IsExposed() const;
  // Serves the window system's events until the shown window is exposed, `milliseconds` at
  // most: a window opened for work that starts at once (a progress window) is then on the screen
  // to show it. At once where no window system shows windows; false when it was not exposed.
  bool WaitUntilExposed(int milliseconds);
  // The window manager has framed the window: StructureBounds holds its title bar and borders.
  // False where no window manager runs.
  bool IsFramed() const;
  bool IsActive() const;

  Point GlobalToLocal(Point global) const;
  Point LocalToGlobal(Point local) const;
  // The part of the content (local coordinates) the window shows now: all of it, or of a window
  // shown scrolled the part scrolled into its view.
  Rect VisibleContent() const;

  // Help texts (tool tips) of areas of the content that the program draws itself (local
  // coordinates), shown while the pointer rests on one; they replace the ones given before.
  void SetHelpAreas(std::vector<std::pair<Rect, std::string>> areas);

  // The part of the content (local coordinates) that shows the window's document, for a window
  // larger than what it shows (an image at the top-left of a window as wide as its menu bar):
  // new windows open where they cover as little of it as they can (PlaceNewWindow). The whole
  // content until set; `local` answers for the window as it is at the time of asking.
  void SetShownPart(std::function<Rect()> local);

  // The cursor shown while the mouse is over the content.
  void SetCursor(CursorShape shape);
  // A drawn cursor; Cursor() then answers Drawn and DrawnCursor() these bits.
  void SetCursor(const TCursorBits& cursor);
  CursorShape Cursor() const;
  // The drawn cursor shown, or null while a standard shape is.
  const TCursorBits* DrawnCursor() const;

  // Drawing. The port draws into the back buffer; invalidation asks the handler to Draw.
  // A layout window shows its buffer beneath its controls once something was drawn into it.
  TPort& Port();
  void InvalidateAll();
  void InvalidateRect(const Rect& local);
  // Delivers a pending draw now instead of at the next turn of the event loop.
  void UpdateNow();

  // Controls of a layout window. Operations on a missing control do nothing; getters answer 0,
  // "" or false.
  bool HasControl(ControlId id) const;
  // Check boxes and radio buttons 0/1, pop-ups the item number from 1, sliders, spin boxes and
  // progress bars their value; 0 for controls without a value.
  int GetControlValue(ControlId id) const;
  void SetControlValue(ControlId id, int value);
  void SetControlMinimum(ControlId id, int minimum);
  void SetControlMaximum(ControlId id, int maximum);
  // A button's or group's title.
  std::string GetControlTitle(ControlId id) const;
  void SetControlTitle(ControlId id, const std::string& title);
  // An edit field's or static text's text (at most 255 bytes).
  std::string GetControlText(ControlId id) const;
  // An edit field given a text wider than itself widens (its layout makes room) so that the
  // whole value shows.
  void SetControlText(ControlId id, const std::string& text);
  // A text the person typed, shown in another edit field (an edge that follows the one typed):
  // the field keeps its width, as the typed one does, however long the text.
  void CopyTypedText(ControlId id, const std::string& text);
  // Whether the control shows its whole text (edit fields and static texts; true for others).
  bool ControlTextFits(ControlId id) const;
  void SelectControlText(ControlId id);
  // The control's rectangle in the window's local coordinates; empty for a missing control.
  Rect ControlBounds(ControlId id) const;
  void EnableControl(ControlId id, bool enabled);
  bool IsControlEnabled(ControlId id) const;
  void ShowControl(ControlId id, bool shown);
  bool IsControlShown(ControlId id) const;
  void FocusControl(ControlId id);
  // The 'qrvs' number of the control with the keyboard focus, 0 when none.
  int FocusedControl() const;
  // The items of a pop-up (replaces them; the value becomes 1 when there are items).
  void SetPopupItems(ControlId id, const std::vector<std::string>& items);
  // Dims or enables one item of a pop-up (items counted from 1); a dimmed item cannot be chosen.
  void EnablePopupItem(ControlId id, int item, bool enabled);
  bool IsPopupItemEnabled(ControlId id, int item) const;
  // The button that Return presses, and the one Escape presses while the window runs modally
  // (by default the button whose command is 'not!' or 'clos').
  void SetDefaultButton(ControlId id);
  void SetCancelButton(ControlId id);
  // Shows a picture file in an image control (a label); false when the file cannot be read.
  bool SetControlImage(ControlId id, const std::string& imageFile);
  // Clicks the control as a person would (buttons send their command).
  void ClickControl(ControlId id);

  // Every change a person makes to the text of an edit field "item_<n>" (a key typed, a cut or
  // a paste; not the program's SetControlText) then reports a hit of n, as a classic dialog
  // reports a keystroke in its text items.
  void ReportFieldEdits(bool reports);
  // Deletes the selected text of the edit field that has the keyboard focus, as the person's
  // Delete key would (the field reports the edit); nothing without such a field.
  void ClearFocusedFieldSelection();

  // While a computation polls for events (PollEvents), keys typed into this window reach its
  // handler instead of being dropped (a progress window that stops its run on a key).
  void SetTakesKeysWhileBusy(bool takes);
  bool TakesKeysWhileBusy() const;

  // Modal runs. RunModalLoop serves events until done() is true, calling the handler's Idle
  // between them; the other windows take no input meanwhile. RunModal is the common case: the
  // commands 'ok  ' and 'save' end it with 1, 'not!' and 'clos' with 0, 'no  ' with 2, unless
  // the handler takes them first; the handler may also end it with EndModal. When a modal
  // responder is installed (ModalQuestions.h), it answers instead of a person.
  // A window that is shown already keeps its modality through the run: the toolkit gives a
  // window its modality only when it is mapped, and unmapping it to change that races with X11
  // window managers (the window can stay unmapped). Such a run holds back the person's input to
  // the other windows itself. A dialog is made modal before its first show (MakeModal).
  void RunModalLoop(const std::function<bool()>& done);
  int RunModal();
  void EndModal(int result);
  bool IsModal() const;
  // Makes the window application-modal while it is shown (a dialog that will run modally):
  // the window manager then keeps it above the program's other windows. Call it before the
  // first show; on a shown window it takes effect at its next show.
  void MakeModal();
  // Whether the window is modal to the window system (made so by MakeModal and shown since).
  bool IsApplicationModal() const;
  // Keeps the window above the program's other windows while it is shown, so that a click on
  // another window does not bury it (a progress window whose Cancel must stay in reach).
  void KeepInFront();
  // A layout window that is a document of its own (an editor, not a dialog) shows the menu bar
  // from its first show, as every other document window does.
  bool ShowsMenuBar() const;

  struct TImpl;
  TImpl& Impl() { return *mImpl; }
  const TImpl& Impl() const { return *mImpl; }

private:
  TPlatformWindow();
  std::unique_ptr<TImpl> mImpl;
};

// Window queries over all program windows that are shown.
TPlatformWindow* FrontWindow();             // the front window of the top layer
TPlatformWindow* FrontNonFloatingWindow();  // the active document window
TPlatformWindow* FocusWindow();             // the window that sees commands first
TPlatformWindow* WindowUnder(Point global); // the frontmost window whose frame holds the point
// The program's shown windows as the window manager stacks them on the screen, bottom to top
// (on an X server with a window manager; empty elsewhere), for checking the window system's
// own order against the layers.
std::vector<TPlatformWindow*> WindowManagerStacking();
// The shown window as the X server has it, for checking what the window system made of the
// places the program gave: the window manager's frame, and the strip a person finds the window's
// title bar and menu bar in (from the frame's top to the foot of the menu bar, across the whole
// frame), in screen coordinates. Nothing without an X server or for a window not shown.
struct TServerGeometry {
  Rect frame;
  Rect bars;
};
std::optional<TServerGeometry> ServerGeometry(const TPlatformWindow& window);
// Waits until the window manager has handled every request the program sent it so far (raises,
// moves, maps); false without a window manager or when it has not answered within `seconds`.
bool WindowManagerCaughtUp(int seconds);

// The main screen's usable area.
Rect MainScreenBounds();

// Where new document windows open, so that they hide no palette: the largest part of the main
// screen's usable area that no shown palette's frame meets, or the whole usable area when the
// palettes leave less than 300 × 200 pixels free.
Rect NewWindowArea();
// The largest content (width h, height v) that a new document window with the menu bar may have
// to lie inside NewWindowArea, its menu bar and the window manager's frame included (measured on
// a shown document window; none counted when there is none).
Point NewWindowLargestContent();
// The content bounds of a new document window with the menu bar whose content is width × height:
// on the main screen's usable area clear of the shown palettes' frames (in NewWindowArea, from
// its top-left corner, when no such place holds it), where it hides as little of the shown
// document windows as can be (of each its title bar and menu bar and the part of its content
// that shows its document, SetShownPart), the front ones first (FreestPlace), the highest and
// then leftmost such place. Windows opened one after the other thus lie side by side while
// there is room, and the latest stay in view when there is not.
Rect PlaceNewWindow(std::int32_t width, std::int32_t height);

}  // namespace platform
