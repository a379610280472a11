#pragma once
// Input made by code instead of a person: tests drive windows, drags, keys and menus through
// these, and the events take the same road as real ones (queued, then delivered by the event
// loop, PollEvents or TrackMouse). Points are in the window's local coordinates.

#include "platform/ui/Events.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/Geometry.h"

#include <string>

namespace platform {

class TPlatformWindow;

void PostMouseDown(TPlatformWindow& window, Point where, MouseButton button = MouseButton::Primary,
                   TModifiers modifiers = {});
// The keys of a PC keyboard held, as the window system reports them; the platform makes the
// program's modifiers of them by the Option key chosen (Events.h, OptionKey.h).
struct TKeyboardKeys {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool super = false;  // the Windows key
};
// A press of the primary button with those keys held (its release: PostMouseUp).
void PostMouseDownWithKeys(TPlatformWindow& window, Point where, TKeyboardKeys keys);
// A double click's second press, as the window system gives it: a press followed by the
// toolkit's double-click event, then the release (the first click: PostMouseDown, PostMouseUp).
void PostMouseDoubleClick(TPlatformWindow& window, Point where);
// Moves with the buttons that are down now.
void PostMouseMove(TPlatformWindow& window, Point where, TModifiers modifiers = {});
void PostMouseUp(TPlatformWindow& window, Point where, MouseButton button = MouseButton::Primary,
                 TModifiers modifiers = {});
// A press or release of the primary button on a control of a layout window, at a point in the
// control's own coordinates: it goes to the control as a person's click does.
void PostControlMouseDown(TPlatformWindow& window, ControlId control, Point where);
void PostControlMouseUp(TPlatformWindow& window, ControlId control, Point where);
// Turns of the mouse wheel over the content (positive away from the user); sideways, a tilt of
// the wheel or a sideways stroke on a touchpad (positive to the left).
void PostWheel(TPlatformWindow& window, Point where, int notches, bool sideways = false);
// The window system raises the window and makes it active, as many window managers do on a click
// in it, without the program's own Select.
void ActivateAsTheWindowSystemDoes(TPlatformWindow& window);
// A key press and its release. `charCode` as in Events.h (127 presses Delete, which arrives as 8);
// letters and digits type themselves.
void PostKey(TPlatformWindow& window, std::uint32_t charCode, TModifiers modifiers = {});
// A key typed with those keyboard keys held.
void PostKeyWithKeys(TPlatformWindow& window, std::uint32_t charCode, TKeyboardKeys keys);
// Presses (down = true) or releases one key, as a person who holds it down and lets it go later.
void PostKeyHeld(TPlatformWindow& window, std::uint32_t charCode, bool down);
// Presses (down = true) or releases the modifier keys given, and the space bar when `space`.
void PostModifierKeys(TPlatformWindow& window, TModifiers keys, bool down, bool space = false);
// The mouse resting over the point, as when a person waits for a control's help text.
void PostHelpRequest(TPlatformWindow& window, Point where);
// The help text shown now (a tool tip), empty when none is shown.
std::string ShownHelpText();
// A click in the window's close box.
void PostCloseBoxClick(TPlatformWindow& window);
// Delivers everything queued so far.
void DeliverPostedEvents();

// A press and release on the title of the menu in the window's own menu bar, as a person's click
// there; false when the window shows no such menu.
bool PostMenuBarClick(TPlatformWindow& window, const std::string& title);
// The title of the menu open now (a click on the menu bar opened it), empty when none is; and
// closes it, as Escape does.
std::string OpenMenuTitle();
void CloseOpenMenu();

// Opens and closes the menu of the menu bar with that title, as a click on its title does (the
// menu's items get their UpdateStatus first). False when there is no such menu.
bool OpenMenuBarMenu(const std::string& title);
// Opens the menu of the menu bar with that title (and the submenu that holds the item), moves the
// pointer onto the first item carrying the command and clicks it, as a person does; false when
// the menu has no such item. A dimmed item takes the click without running its command.
bool ClickMenuItem(const std::string& title, FourCharCode command);
// Chooses the first enabled item carrying the command; false when there is none.
bool ChooseMenuCommand(FourCharCode command);

}  // namespace platform
