// The space-group chooser as the crystal windows and PrismolithX's crystal dialog show it: the
// preselected group, clicks on groups and the check box, and typed numbers.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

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
      // Typing a number of the system moves the selection; one outside it does not.
      {3, 75, false, {Both(Type(3, "80"), Click(1))}, true, 80, false},
      {3, 99, false, {Both(Type(3, "300"), Click(1))}, true, 99, false},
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
  // The highlight follows the typed number: 80 is item 9 of the tetragonal chooser.
  TSpaceGroupChooser chooser(3, 75, false);
  TDialogSteps script({Both(Type(3, "80"), Click(1))});
  ASSERT_TRUE(chooser.DoDialog());
  EXPECT_EQ(chooser.PlatformWindow()->GetControlValue(ItemId(9)), 1);
  EXPECT_EQ(chooser.PlatformWindow()->GetControlValue(ItemId(4)), 0);
  EXPECT_EQ(chooser.PlatformWindow()->GetControlText(ItemId(3)), "80");
}
