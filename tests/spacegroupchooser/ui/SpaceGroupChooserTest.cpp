// The space-group chooser as the crystal windows and PrismolithX's crystal dialog show it: the
// preselected group, clicks on groups and the check box, and typed numbers.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/UserMessages.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "spacegroupchooser/ui/TSpaceGroupChooser.h"

namespace {

using platform::ItemId;
using Step = std::function<void(platform::TPlatformWindow&)>;

// Answers each dialog question with the next step, which fills and clicks the dialog.
class TDialogSteps {
public:
  explicit TDialogSteps(std::vector<Step> steps) : mSteps(std::move(steps)) {
    mPrevious = platform::InstallModalResponder([this](const platform::TModalQuestion& q) {
      if (q.kind == platform::QuestionKind::Dialog && mNext < mSteps.size()) mSteps[mNext++](*q.window);
      return platform::TModalAnswer();
    });
  }
  ~TDialogSteps() { platform::InstallModalResponder(mPrevious); }
  TDialogSteps(const TDialogSteps&) = delete;
  TDialogSteps& operator=(const TDialogSteps&) = delete;

private:
  std::vector<Step> mSteps;
  std::size_t mNext = 0;
  platform::ModalResponder mPrevious;
};

Step Type(int item, const char* text) {
  return [item, text](platform::TPlatformWindow& w) { w.SetControlText(ItemId(item), text); };
}
Step Click(int item) {
  return [item](platform::TPlatformWindow& w) { w.ClickControl(ItemId(item)); };
}
Step Both(Step a, Step b) {
  return [a, b](platform::TPlatformWindow& w) { a(w), b(w); };
}

}  // namespace

TEST(SpaceGroupChooser, PreselectsClicksAndTyping) {
  struct Case {
    int system;
    short number;
    bool alternate;
    std::vector<Step> steps;
    bool accepted;
    short chosen;
    bool chosenAlternate;
  };
  const Case cases[] = {
      // OK at once: the group given and the check box as given.
      {6, 225, true, {Click(1)}, true, 225, true},
      // Another system preselects its first group.
      {2, 225, false, {Click(1)}, true, 16, false},
      // Typing a number of the system moves the selection.
      {3, 75, false, {Both(Type(3, "80"), Click(1))}, true, 80, false},
      // A click on a group, the check box, then OK.
      {4, 143, false, {Click(10), Click(30), Click(1)}, true, 149, true},
      // Hexagonal has no second setting.
      {5, 170, true, {Click(1)}, true, 170, false},
      {6, 225, false, {Click(5), Click(2)}, false, 0, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.system) + " " + std::to_string(k.number));
    TDialogSteps script(k.steps);
    short number = k.number;
    bool alternate = k.alternate;
    EXPECT_EQ(ChooseSpaceGroup(k.system, &number, &alternate), k.accepted);
    EXPECT_EQ(number, k.accepted ? k.chosen : k.number);
    EXPECT_EQ(alternate, k.accepted ? k.chosenAlternate : k.alternate);
  }
  // OK with a number field that names no group of the system says why and keeps the chooser,
  // the selection where it was; the group then typed in full is taken.
  struct Refusal {
    const char* typed;
    const char* said;
  };
  const char* const tetragonal = "The space group must be a whole number from 75 to 142";
  const Refusal refusals[] = {
      {"300", tetragonal},
      {"14", tetragonal},
      {"", tetragonal},
      {"80.5", tetragonal},
      {"80,5", "\"80,5\" is not a number: type a decimal point (80.5)"},
      {"80 x", "\"80 x\" is not a number"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.typed);
    std::vector<std::string> said;
    const TMessageSinks sinks =
        InstallMessageSinks({[&](std::string_view t) { said.emplace_back(t); }, nullptr, nullptr, nullptr});
    bool stayed = false;
    const auto previous = platform::InstallModalResponder([&](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      if (q.kind == platform::QuestionKind::Dialog && said.empty()) {
        q.window->SetControlText(ItemId(3), r.typed);
        q.window->ClickControl(ItemId(1));
      } else if (q.kind == platform::QuestionKind::Dialog) {
        // Still open after the refusal, 99 still highlighted.
        stayed = q.window->GetControlValue(ItemId(99 - 75 + 4)) == 1;
        q.window->SetControlText(ItemId(3), "80");
        q.window->ClickControl(ItemId(1));
      }
      return a;
    });
    short number = 99;
    bool alternate = false;
    EXPECT_TRUE(ChooseSpaceGroup(3, &number, &alternate));
    platform::InstallModalResponder(previous);
    InstallMessageSinks(sinks);
    EXPECT_EQ(said, std::vector<std::string>{r.said});
    EXPECT_TRUE(stayed);
    EXPECT_EQ(number, 80);
  }

  // The highlight follows the typed number: 80 is item 9 of the tetragonal chooser.
  TSpaceGroupChooser chooser(3, 75, false);
  TDialogSteps script({Both(Type(3, "80"), Click(1))});
  ASSERT_TRUE(chooser.DoDialog());
  EXPECT_EQ(chooser.PlatformWindow()->GetControlValue(ItemId(9)), 1);
  EXPECT_EQ(chooser.PlatformWindow()->GetControlValue(ItemId(4)), 0);
  EXPECT_EQ(chooser.PlatformWindow()->GetControlText(ItemId(3)), "80");
}
