// The bond-drawing list, the bond-strength settings and the interface options, answered through
// the platform's modal responder: clicks posted into the list, texts typed into the fields,
// pop-up menus answered with an item or dismissed.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "builder/TBuilderState.h"
#include "builder/ui/BondDialogs.h"
#include "builder/ui/InterfaceOptionsDialog.h"
#include "builder/ui/TBondListBox.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/SyntheticEvents.h"
#include "tests/app/ui/AppTestSupport.h"

namespace qrvs::builder::test {
namespace {

using Step = std::function<void(platform::TPlatformWindow&)>;

// Answers each dialog question with the next step and each pop-up menu with the next choice
// (0: dismissed); records the layouts asked.
class TConversation {
public:
  TConversation(std::vector<Step> steps, std::deque<int> popUps = {})
      : mSteps(std::move(steps)), mPopUps(std::move(popUps)), mRecorder([this](const platform::TModalQuestion& q) {
          platform::TModalAnswer answer;
          if (q.kind == platform::QuestionKind::PopUpMenu) {
            answer.button = mPopUps.empty() ? 0 : mPopUps.front();
            if (!mPopUps.empty()) mPopUps.pop_front();
            return answer;
          }
          if (q.window == nullptr) return answer;
          asked.push_back(q.layout);
          if (mNext < mSteps.size())
            mSteps[mNext++](*q.window);
          else
            q.window->ClickControl(platform::ItemId(2));
          return answer;
        }) {}
  std::vector<std::string> asked;
  std::size_t Done() const { return mNext; }

private:
  std::vector<Step> mSteps;
  std::deque<int> mPopUps;
  std::size_t mNext = 0;
  TQuestionRecorder mRecorder;
};

std::string Item(platform::TPlatformWindow& w, int item) { return w.GetControlText(platform::ItemId(item)); }
int Value(platform::TPlatformWindow& w, int item) { return w.GetControlValue(platform::ItemId(item)); }
void Click(platform::TPlatformWindow& w, int item) { w.ClickControl(platform::ItemId(item)); }

// Types into the field as a person does: focused, its text selected, the keys posted (an empty
// text deletes it).
void Type(platform::TPlatformWindow& w, int item, const std::string& text) {
  w.FocusControl(platform::ItemId(item));
  w.SelectControlText(platform::ItemId(item));
  if (text.empty()) platform::PostKey(w, 8);
  for (char c : text) platform::PostKey(w, static_cast<unsigned char>(c));
  platform::DeliverPostedEvents();
}

// ---- The bond-drawing list ----------------------------------------------------------------------

TBondData Rule(int z1, int z2, float length) {
  TBondData b;
  b.element1 = static_cast<std::int16_t>(z1), b.element2 = static_cast<std::int16_t>(z2);
  b.minLength = b.maxLength = length;
  b.draw = 1;
  return b;
}

// A click on row `row` of the list at `h` pixels from the window's left edge.
Step ClickRow(int row, int h) {
  return [row, h](platform::TPlatformWindow& w) {
    const platform::Rect list = w.ControlBounds(platform::ItemId(4));
    const platform::Point where{h, list.top + row * TList::kCellHeight + TList::kCellHeight / 2};
    platform::PostMouseDown(w, where);
    platform::PostMouseUp(w, where);
  };
}

std::vector<std::int32_t> DrawFlags(const TBondList& list) {
  std::vector<std::int32_t> flags;
  for (const TBondData& b : list.Bonds()) flags.push_back(b.draw);
  return flags;
}

struct TBondListFixture {
  TBondListFixture() : home("builder-bond-dialogs") {
    for (TBondList* list : {&state.Slot(TCrystalId::A).xtal.bondList, &state.globalBondList}) {
      list->AddBond(Rule(8, 14, 1.61f));
      list->AddBond(Rule(14, 14, 2.35f));
      list->AddBond(Rule(8, 8, 2.63f));
    }
    state.hooks.putMessage = [this](std::string_view text) { messages.emplace_back(text); };
  }
  TScratchHome home;
  TBuilderState state;
  std::vector<std::string> messages;
};

// In the single-crystal view the crystal's own rules switch, in the interface view the shared
// ones; each click in the draw column repaints at once, a click left of it only selects, and
// Cancel keeps what the clicks did.
TEST(BuilderBondList, TheDrawColumnSwitchesTheViewsRulesAndCancelKeepsThem) {
  for (const std::int32_t view : {2, 1}) {
    SCOPED_TRACE(view);
    TBondListFixture f;
    f.state.view.currentView = view;
    TBondList& own = f.state.Slot(TCrystalId::A).xtal.bondList;
    TBondList& shown = view == 2 ? own : f.state.globalBondList;
    const TBondList& other = view == 2 ? f.state.globalBondList : own;
    int repaints = 0;
    TConversation talk({ClickRow(1, 184), ClickRow(2, 100),
                        [&](platform::TPlatformWindow& w) {
                          EXPECT_EQ(DrawFlags(shown), (std::vector<std::int32_t>{1, 0, 1}));
                          EXPECT_EQ(repaints, 1);
                          ClickRow(0, 170)(w);
                        },
                        ClickRow(1, 203),
                        [](platform::TPlatformWindow& w) { Click(w, 2); }});
    GetDrawBondData(f.state, [&] { ++repaints; });
    EXPECT_EQ(DrawFlags(shown), (std::vector<std::int32_t>{0, 1, 1}));
    EXPECT_EQ(DrawFlags(other), (std::vector<std::int32_t>{1, 1, 1}));
    EXPECT_EQ(repaints, 3);
    EXPECT_EQ(talk.asked.front(), "175");
  }
}

}  // namespace
}  // namespace qrvs::builder::test
