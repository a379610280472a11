#pragma once
// What the crystal model asks of the windows, reached through hooks that the application connects
// at start-up (tests install their own): the atoms palette shows a crystal's atom kinds, the
// duplicate-site alert lets the user go on or stop the site checks, and the save panel names the
// files the crystal writes. Until connected, the palette calls do nothing, the alert answers
// "go on" and the save panel is cancelled.

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/Geometry.h"

class TAtomList;
class TCrystal;
namespace platform {
class TPort;
}

// A mark drawn over a crystal view by the inquiry and measuring operations: a cross at `a`, a
// line from `a` to `b`, or a ring of `radius` pixels about `a` (window coordinates), clipped to
// `clip`. Marks go with the next redraw.
struct TCrystalMark {
  enum class Kind { kCross, kLine, kRing } kind = Kind::kCross;
  platform::Point a, b;
  std::int32_t radius = 0;
  platform::RGBColor color{0, 0, 0};
  platform::Rect clip;
};

// The crystal's list dialogs.
enum class TCrystalDialog { kAtomsInUnitCell, kSymmetryOperators, kBasis };

struct TCrystalUserHooks {
  // Show the crystal's atom kinds in the atoms palette (the palette decides whether this
  // crystal is shown in a window at all).
  std::function<void(const TCrystal&, TAtomList*)> updateAtomWindow;
  // The list is being destroyed: the palette must stop showing it.
  std::function<void(TAtomList*)> removeAtomWindowList;
  // Modal alert with the text; true when the checks are to go on (OK or No), false when the user
  // cancelled or closed it.
  std::function<bool(std::string_view)> alertMultipleSite;
  // The save panel with the prompt and default name: the file chosen, nothing on Cancel.
  std::function<std::optional<std::filesystem::path>(std::string_view prompt,
                                                     std::string_view defaultName)>
      chooseSaveFile;
  // Draws the crystal's picture into the port.
  std::function<void(TCrystal&, platform::TPort&)> drawCrystal;
  // Draws a mark over the crystal's view.
  std::function<void(const TCrystal&, const TCrystalMark&)> drawMark;
  // Redraws the crystal's picture (marks drawn before are gone).
  std::function<void(TCrystal&)> redrawCrystal;
  // The system beep.
  std::function<void()> beep;
  // Modifier keys held now.
  std::function<bool()> shiftKeyDown, optionKeyDown;
  // Opens a crystal window on the crystal; true when one was opened.
  std::function<bool(TCrystal&)> openCrystalWindow;
  // Follows the mouse in the crystal's window while the button stays down, from `start` (the
  // mouse's place now when none), calling step(from, to) for every movement; returns at the
  // release.
  std::function<void(TCrystal&, std::optional<platform::Point> start,
                     const std::function<void(platform::Point, platform::Point)>& step)>
      trackDrag;
  // One frame of a drag: the view erased, the whole picture drawn and shown in one step. With
  // `scene` an OpenGL window draws its scene instead.
  std::function<void(TCrystal&, bool scene)> redrawDrag;
  // Runs the dialog on the crystal modally.
  std::function<void(TCrystal&, TCrystalDialog)> openDialog;
};

// Installs new hooks and returns the previous ones.
TCrystalUserHooks InstallCrystalUserHooks(TCrystalUserHooks hooks);

void UpdateAtomWindow(const TCrystal& crystal, TAtomList* list);
void RemoveAtomWindowList(TAtomList* list);
bool AlertMultipleSite(std::string_view text);
// Nothing (as for Cancel) until a save panel is connected.
std::optional<std::filesystem::path> ChooseCrystalSaveFile(std::string_view prompt,
                                                           std::string_view defaultName);
// Nothing until connected (no beep, no keys held, no window opened).
void DrawCrystalMark(const TCrystal& crystal, const TCrystalMark& mark);
void RedrawCrystal(TCrystal& crystal);
void CrystalBeep();
bool CrystalShiftKeyDown();
bool CrystalOptionKeyDown();
bool OpenCrystalWindow(TCrystal& crystal);
// Nothing until connected.
void DrawCrystalPicture(TCrystal& crystal, platform::TPort& port);
// Nothing until connected (no drag can be followed without a window).
void TrackCrystalDrag(TCrystal& crystal, std::optional<platform::Point> start,
                      const std::function<void(platform::Point, platform::Point)>& step);
void RedrawCrystalDrag(TCrystal& crystal, bool scene);
// Nothing until connected.
void OpenCrystalDialog(TCrystal& crystal, TCrystalDialog dialog);
