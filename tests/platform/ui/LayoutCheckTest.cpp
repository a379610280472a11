// Every window layout the program ships, laid out offscreen as the toolkit lays it out for a
// person: no two controls cover each other, every text fits its control and every dialog fits a
// 1280 x 800 screen; a wrapped text is as tall as its lines and a title fits its title bar. Under
// a window manager (the ctest entry LayoutsUnderWindowManager) also as it frames each window: the
// title shown whole in its title bar, the window on the screen. A title bar is read from the
// screen, which now and then cannot be grabbed whole; the check holds only where it read the bars
// of nine titled windows in ten, and names those it did not read.

#include "platform/Resources.h"
#include "platform/ui/LayoutCheck.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/SyntheticEvents.h"
#include "tests/platform/ui/WindowStacking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

TEST(LayoutCheck, EveryShippedLayoutIsSound) {
  const std::filesystem::path nibs = platform::ResourceDirectory() / "nib";
  std::vector<std::filesystem::path> layouts;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(nibs))
    if (entry.path().extension() == ".ui") layouts.push_back(entry.path());
  std::sort(layouts.begin(), layouts.end());
  ASSERT_FALSE(layouts.empty());
  // A window manager that runs (tests/with-window-manager has waited until it did) answers at once.
  const bool framed = platform::WindowManagerCaughtUp(3);
  int checked = 0, titled = 0, compared = 0;
  std::vector<std::string> notRead;
  for (const std::filesystem::path& layout : layouts) {
    const std::string nib = layout.parent_path().filename().string(), name = layout.stem().string();
    if (name == "MainMenu") continue;  // the menu bars of the two programs, not windows
    SCOPED_TRACE(nib + "/" + name);
    // The layouts of "control" are the palettes, shown in the floating layer.
    auto window = platform::TPlatformWindow::FromNib(
        nib, name, nib == "control" ? platform::WindowLayer::Floating : platform::WindowLayer::Document);
    if (!window) continue;  // menus and pop-up layouts
    window->Show();
    platform::DeliverPostedEvents();
    std::vector<std::string> problems = platform::LayoutProblems(*window);
    if (framed) {
      EXPECT_TRUE(qrvs::test_stacking::SettleOnScreen(*window));
      EXPECT_TRUE(qrvs::test_stacking::ServeUntil([&] { return window->IsFramed(); }));
      platform::TWindowManagerView view = platform::WindowManagerView(*window);
      for (std::string& problem : view.problems) problems.push_back(std::move(problem));
      if (!window->Title().empty()) {
        ++titled;
        if (view.titleBar == platform::TitleBarReading::kCompared)
          ++compared;
        else
          notRead.push_back(nib + "/" + name +
                            (view.titleBar == platform::TitleBarReading::kNotFramed ? " (not framed)" : ""));
      }
    }
    for (const std::string& problem : problems) {
      // The lattice-image analysis window is a work window, not a dialog, and its resizing rule
      // holds it at 800 x 820 at least.
      if (nib + "/" + name == "Processing2/Nuvar" && problem.find("does not fit") != std::string::npos) continue;
      ADD_FAILURE() << problem;
    }
    ++checked;
  }
  EXPECT_GT(checked, 0);
  if (!framed) return;
  std::string names;
  for (const std::string& name : notRead) names += "\n  " + name;
  std::cout << "Title bars compared: " << compared << " of " << titled << " titled windows"
            << (notRead.empty() ? "" : "; not read from the screen:") << names << "\n";
  EXPECT_GT(titled, 0);
  EXPECT_GE(10 * compared, 9 * titled) << compared << " of " << titled << " title bars compared; not read:" << names;
}

}  // namespace
