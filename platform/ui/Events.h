#pragma once
// Input as the program's windows see it, and the polling calls that long computations and mouse
// tracking use.
//
// PollEvents serves what must not wait while a computation runs (mouse-downs, window updates,
// activations), drops every other input event (keys, mouse-ups, moves, wheel) and reports
// whether Command-period (Ctrl+period) was typed; it returns at once when nothing waits. A button
// pressed meanwhile (a progress window's Cancel) gets its release, so the click completes. Keys
// typed into a window that takes keys while busy (TPlatformWindow::SetTakesKeysWhileBusy) reach
// that window.
// TrackMouse runs a nested loop while the button stays down and returns the mouse's path.

#include "platform/EventRecords.h"
#include "platform/Geometry.h"
#include "platform/OptionKey.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class TPlatformWindow;

// True for Ctrl+period (main or keypad period).
bool IsAbortKey(const TKeyEvent& key);

// One round of event polling for a computation, see above. True when Ctrl+period was typed.
bool PollEvents();

// Runs until the mouse button is released and returns the mouse positions seen, in the window's
// local coordinates, ending with the place of the release. `onMove` is called with each position
// as it arrives. Returns at once (empty) when no button is down.
std::vector<Point> TrackMouse(TPlatformWindow& window,
                              const std::function<void(Point)>& onMove = {});

// For tools that take a series of clicks (a polygon's corners): follows the mouse while no
// button is down, calling `onMove` with each position (the window's local coordinates), until a
// button is pressed, and returns the place of the press. The press, and the moves and releases
// seen meanwhile, go to nobody else. Nothing when no press can come: on a run without a display
// (where nobody can click) once the events already queued are used up.
std::optional<Point> TrackMouseUntilClick(TPlatformWindow& window,
                                          const std::function<void(Point)>& onMove = {});

// How a series of clicks (a polygon's corners) goes on: a click of the primary button inside
// the area, the second click of a double click there, Return or Enter, Escape or Ctrl+period, a
// press anywhere else (another window, the menu bar, outside the area, another button), or no
// more input can come (a run without a display, once the events queued are used up).
enum class ClickTrackEnd { Click, DoubleClick, Return, Escape, Elsewhere, NoMore };
struct TClickTrack {
  ClickTrackEnd end = ClickTrackEnd::NoMore;
  Point where{};  // a click's place, the window's local coordinates
};

// Follows the mouse while no button is down, calling `onMove` with each position (the window's
// local coordinates), until one of the ends above; a click ends once its button is released.
// The clicks, moves and keys taken go to nobody else; a press elsewhere is served after the
// return, so that it does what it was aimed at (a menu opens, a palette takes the click).
TClickTrack TrackClicks(TPlatformWindow& window, const Rect& area, const std::function<void(Point)>& onMove = {});

// Lets the window system catch up with windows just closed, for code that then works a while
// without serving events: what they uncovered is painted again; no input is taken.
void ServeWindowUpdates();

// Takes the next key typed in any program window (other events are served meanwhile) for code
// that reads keystrokes itself. With `wait` it waits for one; nothing when none came (on a run
// without a display, where nobody can type, it never waits).
std::optional<TKeyEvent> GetNextKeyDown(bool wait);
// Drops the keys typed ahead that GetNextKeyDown has taken but not yet handed out.
void DiscardTypedKeys();

// For code that polls in its own loop: serves pending events, then answers whether the button
// is still down.
bool StillDown();

// The mouse position in the window's local coordinates (as of the last input event).
Point GetMouse(const TPlatformWindow& window);

// Which keys stand for Option in every click, drag and key from now on (OptionKey.h): the
// translation of the keyboard's modifiers into the program's is made here, for all input.
void SetOptionKey(OptionKey key);
OptionKey CurrentOptionKey();

// Keyboard and button state now, as the latest input events left it.
TModifiers ModifiersNow();
bool ShiftKeyDown();
bool OptionKeyDown();
bool CommandKeyDown();
bool ControlKeyDown();
bool SpaceKeyDown();
bool MouseButtonDown();
// The character of the lowest key held down (by key code) that types one, letters in lower
// case; 0 while none is held. Read from the program's own key presses and releases.
std::uint32_t LowestKeyHeld();

}  // namespace platform
