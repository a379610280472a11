#pragma once
// PrismolithX's application object: start-up (preferences, menus, the canvas with its offscreen
// world and the tools, atom and info windows at the rectangles of the preferences), the menu
// commands of the thirteen menus with their state set before a menu shows or a shortcut fires,
// the position line, the file given on the command line, and the quit with its questions.
//
// It owns the program state and every window, and wires them: each window is given the state
// and what else it works on when it is made (the canvas this application as its owner, the
// tools and atom windows the canvas's view, the atom window the cursors), and the state's window
// hooks (status, info, busy, toolChanged, elementsChanged) reach the windows that show them.
// Nothing finds the application through a global.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/ui/TApplication.h"
#include "builder/TBuilderState.h"
#include "builder/ui/BuilderCursors.h"
#include "builder/ui/PrismolithCommands.h"
#include "builder/ui/TBuilderCanvas.h"
#include "platform/ui/Port.h"

class TWindow;
namespace platform {
class TTickTimer;
}

namespace qrvs::builder {

class TClipboardWindow;
class TInfoWindow;
class TSplash;
class TToolsWindow;

class TPrismolithApp : public TApplication, private TCanvasOwner {
public:
  // Reads the preferences (a missing file is made from the defaults; a damaged one is said and
  // the defaults taken), loads the menu bar and starts the program (Initialize).
  TPrismolithApp();
  ~TPrismolithApp() override;

  // The start-up: the splash, the colours, the canvas fitted to the screen and the tools, atom and
  // info windows at their saved places, the canvas's controls and pictures, the tool buttons and
  // cursors, the pen patterns and the atom data. False when the program cannot run (the pictures
  // could not be had; said already).
  bool Initialize();
  bool Initialized() const { return mInitialized; }
  // The start-up splash and the About box while they run (null otherwise).
  TSplash* Splash() const { return mSplash.get(); }
  TSplash* About() const { return mAbout.get(); }
  // The About box, until a click.
  void DoAdvertise();
  const TToolCursors& Cursors() const { return mCursors; }

  bool HandleCommand(std::uint32_t id) override;
  bool UpdateCommandStatus(std::uint32_t id) override;
  // Going behind another program hands the clip buffer's picture to the system clipboard (once
  // per picture); coming to the front takes in an image another program copied meanwhile.
  void DoActivate(bool active) override;
  // The quit questions, then the preferences saved and the loop ended; false when a question
  // stopped the quit.
  bool Quit();

  // The files of the command line: one opens into crystal A, shown along [0 0 1]; more than one
  // is refused with a message and none opens.
  void OpenFiles(const std::vector<std::filesystem::path>& files);
  void OpenFinderFile(const std::filesystem::path& file) override;

  // The view of a crystal just defined, read or copied: the unit-cell block along [0 0 1].
  void ShowNewCrystal(TCrystalId id);
  // Draws the current view again into the canvas; with `rebuild` the sections are built anew
  // from the crystals, otherwise their screen atoms are only scaled to the canvas as it is now.
  void RedrawView(bool rebuild = true);
  // The atom window lists the elements of crystals A and B again.
  void ShowAtomTypes();

  // The mouse over the canvas: cursor and position line (only when it moved). Called on every
  // mouse move and, between events, every quarter second for the mouse where it is.
  void SelectCursor(int h, int v);
  // The watch until the event loop turns again (then the arrow).
  void SetWatchCursor();

  TBuilderState& State() { return mState; }
  TBuilderCanvas* Canvas() const { return mCanvas.get(); }
  TWindow* ToolsWindow() const;
  TToolsWindow* Tools() const { return mTools.get(); }
  TWindow* AtomWindow() const { return mAtoms.get(); }
  TWindow* InfoWindow() const;
  TInfoWindow* Info() const { return mInfo.get(); }
  // The clipboard viewer, once Show Clipboard made it.
  TClipboardWindow* ClipboardWindow() const { return mClipboardWindow.get(); }

private:
  // The menu table's actions work on the application's own parts.
  friend std::span<const TPrismolithCommand> PrismolithCommands();
  friend struct TPrismolithCommandRows;

  // The canvas's owner.
  void CanvasResized() override;
  void CanvasMouseMoved(platform::Point where) override;
  void CanvasClosed() override;
  // The state's hooks that reach the windows.
  void InstallWindowHooks();
  // The tool's button highlighted and its cursor over the canvas and the atom window.
  void ShowTool(TCanvasTool tool);

  // Save Crystal (kind 0), Save Crystal As (1), Save Crystal As CIF (2); in the one-crystal view
  // with Option held the crystal as displayed (P1).
  void SaveCrystal(TCrystalId id, int kind);
  // Open Interface: the document replaces both crystals, each unsaved one asked about first.
  void OpenInterface();
  // Show Crystal: the crystal display dialog; a changed crystal is shown anew.
  void ShowCrystal(TCrystalId id);
  enum class TReplacement { kOpen, kCreate, kCopy };
  // The items of the crystal submenus: open a file into the crystal, create it, or make it a copy
  // of the other one; the crystal is then shown along [0 0 1].
  void ReplaceCrystal(TCrystalId id, TReplacement how);
  // The save question (dialog 150 for A, 151 for B) before the crystal is replaced, when it has
  // unsaved changes. False when the replacement must not happen. After Don't Save the mark is
  // cleared for the replacement (the reader would ask again) and `dropped` says so.
  bool SettleBeforeReplacing(TCrystalId id, bool& dropped);
  void DrawCrystal(TCrystalId id);
  // Draw ▸ Interface Cross-Section, or Overlapping Lattices.
  void DrawInterface(bool overlapping);
  // After a save: the title that named the crystal as `old` names it as it is now called.
  void ShowSavedName(TCrystalId id, const std::string& old);
  // Flips the switch, checks the item by it and draws the view again.
  void ToggleAndRedraw(platform::FourCharCode item, bool& on);
  // The lattice submenu: 0 real, 1 reciprocal, 2 both.
  void ChooseLattice(int kind);
  // The unit-cell view drawn again with a new outline or perspective.
  void RedrawUnitCellView();
  // Bounding Volume (or with `extend` Extend Crystal): the larger crystal shown with its real
  // lattice.
  void ResizeCrystal(bool extend);
  // Show Clipboard or Hide Clipboard, and the item's text after it.
  void ShowClipboard();
  void SavePreferencesAtQuit();
  // One message naming the bundled tables that cannot be read.
  void SayMissingTables() const;
  void SetMenuState();

  TBuilderState mState;
  TMenuItems mMenuItems;
  std::unique_ptr<TBuilderCanvas> mCanvas;
  std::unique_ptr<TToolsWindow> mTools;
  std::unique_ptr<TWindow> mAtoms;
  std::unique_ptr<TInfoWindow> mInfo;
  std::unique_ptr<TClipboardWindow> mClipboardWindow;
  std::unique_ptr<TSplash> mSplash, mAbout;
  std::array<platform::TPattern, 8> mPatterns{};
  TToolCursors mCursors;
  bool mInitialized = false;
  std::unique_ptr<platform::TTickTimer> mWatchEnd;
  // The idle refresh of the cursor and position line: two one-shot timers, each arming the
  // other, so that no timer is replaced while its own action runs.
  std::unique_ptr<platform::TTickTimer> mIdle[2];
  void ArmIdle(int slot);
  std::string mPositionText;
  int mLastH = -1, mLastV = -1;
  bool mQuitting = false;
};

}  // namespace qrvs::builder
