// Modal dialogs opened among other windows a few hundred times, in an order drawn from a seeded
// generator, on a real X server under a window manager: every modal window must be mapped on the
// screen and take the click that ends it. scripts/test runs this suite under xvfb-run with a
// window manager (the ctest entry ModalWindowsUnderWindowManager); on the offscreen platform
// there is no window manager to race with and it skips.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/ui/TAskSaveDialog.h"
#include "app/ui/TDialog.h"
#include "app/ui/TNibDialog.h"
#include "app/ui/TWindow.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/SyntheticEvents.h"
#include "tests/app/ui/AppTestSupport.h"

namespace {

using platform::FourChar;

// Waits, serving events, until the window is mapped and exposed; false after the time limit,
// which is generous: on a busy machine the X server and the window manager take their time.
bool WaitUntilExposed(const platform::TPlatformWindow& window) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!window.IsExposed()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    platform::DeliverPostedEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

TEST(ModalWindowsUnderWindowManager, EveryModalWindowIsMappedAndTakesTheClickThatEndsIt) {
  if (!RunsOnAnXServer()) GTEST_SKIP() << "needs an X server with a window manager (xvfb-run)";
  std::mt19937 draw(20261214);
  std::vector<std::unique_ptr<TWindow>> open;
  int modalRuns = 0, unmapped = 0, unanswered = 0;
  // The click a person gives: on the named button, once the window is on the screen.
  platform::ControlId button{};
  int asked = 0;
  TQuestionRecorder answers([&](const platform::TModalQuestion& q) {
    platform::TModalAnswer answer;
    if (q.kind != platform::QuestionKind::Dialog || q.window == nullptr) return answer;
    if (++asked > 1) {
      // The click did not end it: the window does not answer. End it so the run goes on.
      ++unanswered;
      answer.command = FourChar("not!");
      return answer;
    }
    if (!WaitUntilExposed(*q.window)) ++unmapped;
    const platform::Rect bounds = q.window->ControlBounds(button);
    const platform::Point inside{bounds.Width() / 2, bounds.Height() / 2};
    platform::PostControlMouseDown(*q.window, button, inside);
    platform::PostControlMouseUp(*q.window, button, inside);
    return answer;
  });

  for (int step = 0; step < 600; ++step) {
    switch (draw() % 5) {
      case 0:
        if (open.size() < 6) {
          platform::TWindowSpec spec;
          spec.title = "Window " + std::to_string(step);
          const int offset = static_cast<int>(draw() % 300);
          spec.bounds = platform::MakeRect(40 + offset, 60 + offset / 2, 340 + offset, 260 + offset / 2);
          auto window = std::make_unique<TWindow>(spec);
          window->Show();
          open.push_back(std::move(window));
        }
        break;
      case 1:
        if (!open.empty()) open.erase(open.begin() + static_cast<long>(draw() % open.size()));
        break;
      case 2: {
        // The save question, its buttons Save (1), Don't Save (3) and Cancel (2), often right
        // after another window closed.
        if (!open.empty() && draw() % 2 == 0) open.erase(open.begin());
        const int item = std::array<int, 3>{1, 2, 3}[draw() % 3];
        button = platform::QrvsId(item);
        asked = 0;
        TAskSaveDialog dialog;
        const short result = dialog.DoModal();
        ++modalRuns;
        EXPECT_EQ(result, item == 1 ? 1 : item == 3 ? 2 : 0) << "step " << step;
        break;
      }
      case 3: {
        // A window shown before it runs modally, as a progress window that asks at its end.
        TNibDialog dialog("main", "AskSave", nullptr, TDialogModality::kModeless);
        platform::DeliverPostedEvents();
        button = platform::QrvsId(2);
        asked = 0;
        EXPECT_EQ(dialog.DoModal(), 0) << "step " << step;
        ++modalRuns;
        break;
      }
      default: {
        // A classic numbered dialog, ended by its OK item.
        TDialog dialog(6006);
        button = platform::ItemId(1);
        asked = 0;
        EXPECT_TRUE(dialog.DoDialog()) << "step " << step;
        ++modalRuns;
        break;
      }
    }
    platform::DeliverPostedEvents();
  }
  open.clear();
  platform::DeliverPostedEvents();
  EXPECT_GT(modalRuns, 200);
  EXPECT_EQ(unmapped, 0);
  EXPECT_EQ(unanswered, 0);
}

}  // namespace
