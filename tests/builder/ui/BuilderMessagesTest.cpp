// The builder's message box (dialog 5000) and atom-limit message (dialog 5001), answered through
// the platform's modal responder; the platform alert that stands in when a layout is missing; and
// the state's hooks reaching them from the symmetry expansion.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "builder/SymmetryExpansion.h"
#include "builder/TBuilderState.h"
#include "builder/ui/BuilderMessages.h"
#include "crystal/ElementData.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "tests/app/ui/AppTestSupport.h"

namespace qrvs::builder {
namespace {

struct TSeen {
  std::string layout;
  std::string item2, item3;
};

// Clicks the items in turn, one per question, noting the dialog's layout and texts.
platform::ModalResponder Click(std::vector<int> items, std::vector<TSeen>& seen) {
  auto next = std::make_shared<std::size_t>(0);
  return [items, next, &seen](const platform::TModalQuestion& question) {
    if (question.window != nullptr) {
      seen.push_back({question.layout, question.window->GetControlText(platform::ItemId(2)),
                      question.window->GetControlText(platform::ItemId(3))});
      if (*next < items.size()) question.window->ClickControl(platform::ItemId(items[(*next)++]));
    }
    return platform::TModalAnswer{};
  };
}

TEST(BuilderMessages, MessageBoxShowsTheTextUntilOk) {
  for (const std::string text : {"Unable to load the SpaceGroups", ""}) {
    std::vector<TSeen> seen;
    TQuestionRecorder questions(Click({2, 1}, seen));
    ShowMessage(text);
    // Item 2 is the text: clicking it keeps the box open; item 1 ends it.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].layout, "5000");
    EXPECT_EQ(seen[0].item2, text);
    EXPECT_TRUE(questions.AlertTexts().empty());
  }
}

// A refusal of several lines is shown whole: the box grows to the lines its text needs.
TEST(BuilderMessages, ALongMessageIsNotCut) {
  const std::string text =
      "The number of symmetry operators of the group in the file is one more than the 192 a "
      "crystal can hold: the atoms were not expanded, and the crystal keeps its basis as it "
      "was read, with no operator applied to it at all";
  bool fits = false;
  TQuestionRecorder questions([&](const platform::TModalQuestion& question) {
    if (question.window != nullptr) {
      fits = question.window->ControlTextFits(platform::ItemId(2));
      question.window->ClickControl(platform::ItemId(1));
    }
    return platform::TModalAnswer{};
  });
  ShowMessage(text);
  EXPECT_TRUE(fits);
}

TEST(BuilderMessages, TooManyAtomsShowsTheLimitFromTheExpansion) {
  TBuilderState state;
  InstallBuilderMessageHooks(state);
  state.maxAtoms = 100;
  Xtal x;
  x.a = x.b = x.c = 20;
  x.symopText = {"x,y,z", "-x,-y,-z"};
  for (int i = 0; i < 60; ++i) {
    AtomRec atom;
    atom.atomicNumber = 6;
    atom.symbol = ElementSymbol(6);
    atom.x = 0.01f * i + 0.005f, atom.y = 0.2f, atom.z = 0.3f;
    x.basis.push_back(atom);
  }
  std::vector<TSeen> seen;
  TQuestionRecorder questions(Click({1}, seen));
  EXPECT_FALSE(ApplySymops(state, x));
  EXPECT_EQ(x.atoms.size(), 100u);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].layout, "5001");
  EXPECT_EQ(seen[0].item3, "100");
}

TEST(BuilderMessages, MissingLayoutsFallBackToAnAlert) {
  const auto empty = std::filesystem::temp_directory_path() / ("qrvs-builder-ui-" + std::to_string(::getpid()));
  std::filesystem::create_directories(empty / "nib");
  const char* old = std::getenv("QRVS_RESOURCE_DIR");
  const std::string saved = old ? old : "";
  ::setenv("QRVS_RESOURCE_DIR", empty.c_str(), 1);
  {
    std::vector<TSeen> seen;
    TQuestionRecorder questions(Click({}, seen));
    ShowMessage("The crystal has no symmetry operators");
    TooManyAtoms(10000);
    EXPECT_TRUE(seen.empty());
    const auto alerts = questions.AlertTexts();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0], "The crystal has no symmetry operators");
    EXPECT_NE(alerts[1].find("10000"), std::string::npos);
  }
  if (old)
    ::setenv("QRVS_RESOURCE_DIR", saved.c_str(), 1);
  else
    ::unsetenv("QRVS_RESOURCE_DIR");
  std::filesystem::remove_all(empty);
}

}  // namespace
}  // namespace qrvs::builder
