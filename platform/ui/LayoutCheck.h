#pragma once
// A window's layout as the toolkit has laid it out, checked as a person would look at it: two
// controls that cover each other, a text cut off by its control or broken inside a word, a
// palette narrower than its title, a window that does not fit the smallest screen the programs
// are made for (kSmallestScreen, its title bar included). For the tests of the program's windows.

#include <string>
#include <vector>

namespace platform {

class TPlatformWindow;

// Every window of the programs, its title bar (at most kTitleBarAllowance high) included, fits a
// screen of this size [pixels].
inline constexpr int kSmallestScreenWidth = 1280, kSmallestScreenHeight = 800;
inline constexpr int kTitleBarAllowance = 32;

// One line per fault, naming the controls by their object names or texts; empty when the layout
// is sound. Only shown controls count.
std::vector<std::string> LayoutProblems(TPlatformWindow& window);

// How far a window's title bar was read from the screen.
enum class TitleBarReading {
  kNotFramed,   // no window manager has framed the window: there is no bar
  kUntitled,    // the window has no title to compare
  kNotGrabbed,  // the bar could not be grabbed whole from the screen, as shown or widened
  kCompared,    // the bar as shown was compared with the bar of the window widened
};

// What the window manager makes of the shown window, read from the screen: its title cut in the
// title bar (compared with the bar of the window widened for a moment), the window with its
// frame beyond the screen's usable area. No problems where no window manager has framed the
// window; `titleBar` says whether the title was checked at all.
struct TWindowManagerView {
  std::vector<std::string> problems;
  TitleBarReading titleBar = TitleBarReading::kNotFramed;
};
TWindowManagerView WindowManagerView(TPlatformWindow& window);

// The same for a window's menu bar: every menu's title lies inside the window, none folded
// behind the bar's extension button. Empty for a window without a menu bar.
std::vector<std::string> MenuBarProblems(TPlatformWindow& window);

}  // namespace platform
