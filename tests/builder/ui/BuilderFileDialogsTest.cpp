// The builder's file dialogs answered through the platform's modal responder: dialog 168 takes
// its values and radii set on OK only, dialog 200 turns perspective on when an amount is typed,
// dialog 147 writes the slices of the count typed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <unistd.h>

#include "builder/CBuilderPreferences.h"
#include "builder/FileCommands.h"
#include "builder/TBuilderState.h"
#include "builder/ui/BuilderFileDialogs.h"
#include "crystal/ElementData.h"
#include "platform/ui/Events.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "tests/app/ui/AppTestSupport.h"

namespace qrvs::builder {
namespace {

namespace fs = std::filesystem;

// Runs `fill` on the dialog's window, then clicks `item`.
platform::ModalResponder Answer(std::function<void(platform::TPlatformWindow&)> fill, int item,
                                std::vector<std::string>& layouts) {
  return [fill, item, &layouts](const platform::TModalQuestion& question) {
    if (question.window != nullptr) {
      layouts.push_back(question.layout);
      fill(*question.window);
      question.window->ClickControl(platform::ItemId(item));
    }
    return platform::TModalAnswer{};
  };
}

class FileDialogsTest : public ::testing::Test {
protected:
  void SetUp() override {
    mFolder = fs::temp_directory_path() / ("builder-file-dialogs-" + std::to_string(::getpid()));
    fs::create_directories(mFolder);
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) mOld = old, mHadOld = true;
    ::setenv("XDG_CONFIG_HOME", mFolder.c_str(), 1);
    state.hooks.putMessage = [this](std::string_view text) { messages.emplace_back(text); };
  }
  void TearDown() override {
    platform::SetOptionKey(platform::OptionKey::kAlt);
    if (mHadOld)
      ::setenv("XDG_CONFIG_HOME", mOld.c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(mFolder);
  }
  TBuilderState state;
  std::vector<std::string> messages, layouts;
  fs::path mFolder;
  std::string mOld;
  bool mHadOld = false;
};

TEST_F(FileDialogsTest, DefaultFileParametersOnOkOnly) {
  state.covRad.fill(1.0f);
  const std::array<float, kNumRadii> before = state.covRad;
  {
    // Cancel after choosing the van der Waals radii: nothing changes.
    TQuestionRecorder questions(Answer([](platform::TPlatformWindow& w) {
      w.ClickControl(platform::ItemId(26));
      w.SetControlText(platform::ItemId(4), "300");
      w.SetControlValue(platform::ItemId(30), 1);
    }, 2, layouts));
    EXPECT_FALSE(SetDefaultFileParameters(state));
  }
  ASSERT_EQ(layouts, std::vector<std::string>{"168"});
  EXPECT_EQ(state.covRad, before);
  EXPECT_EQ(platform::CurrentOptionKey(), platform::OptionKey::kAlt);
  EXPECT_FLOAT_EQ(state.preference.voltage, 200.0f);
  {
    TQuestionRecorder questions(Answer([](platform::TPlatformWindow& w) {
      EXPECT_EQ(w.GetControlText(platform::ItemId(4)), "200.00");
      w.ClickControl(platform::ItemId(26));
      w.SetControlText(platform::ItemId(3), "Lab microscope number 7");
      w.SetControlText(platform::ItemId(4), "300");
      EXPECT_EQ(w.GetControlValue(platform::ItemId(30)), 0);
      w.SetControlValue(platform::ItemId(30), 1);  // Super+Alt for Option
    }, 1, layouts));
    EXPECT_TRUE(SetDefaultFileParameters(state));
  }
  // The Option key is Super+Alt from now on, kept beside the preferences for the next start.
  EXPECT_EQ(platform::CurrentOptionKey(), platform::OptionKey::kSuperAlt);
  EXPECT_EQ(platform::ReadOptionKeyFile(PreferencesFile().parent_path()).key, platform::OptionKey::kSuperAlt);
  EXPECT_EQ(PreferencesFile().parent_path(), mFolder / "PrismolithX");
  EXPECT_FLOAT_EQ(state.preference.voltage, 300.0f);
  EXPECT_STREQ(state.preference.microscopeName.data(), "Lab microscope ");
  EXPECT_FLOAT_EQ(state.covRad[13], 2.19f);  // silicon's van der Waals radius
  // The preferences file holds the new values.
  CBuilderPreferences saved;
  ASSERT_TRUE(saved.LoadPreferences());
  aPreference record;
  saved.GetPreferences(record);
  EXPECT_FLOAT_EQ(record.voltage, 300.0f);
}

// Dialog 168 with a value typed that no microscope or structure file has, or an atom limit that
// is no whole number the program keeps: refused with the field's message, the dialog stays with
// the field selected, and the preferences keep their values; a limit of 1e5 atoms is 100000.
TEST_F(FileDialogsTest, DefaultFileParametersRefuseValuesOutOfRange) {
  const char* const atoms = "The maximum number of atoms must be a whole number from 100 to 16777216";
  const struct {
    int item;
    const char* typed;
    const char* refusal;
  } cases[] = {
      {4, "0", "The voltage must be greater than 0 kV and at most 10000 kV"},
      {4, "", "The voltage must be greater than 0 kV and at most 10000 kV"},
      {4, "2,5", "\"2,5\" is not a number: type a decimal point (2.5)"},
      {5, "1.2 mm", "\"1.2 mm\" is not a number"},
      // A Cs or thickness of 1e30 was saved, and the file simulated as a black image.
      {5, "1e30", "The spherical aberration must lie from -1000 to 1000 mm"},
      {6, "-5", "The focus spread must lie from 0 to 100000 \u00c5"},
      {8, "1e30", "The defocus must lie from -1000000 to 1000000 \u00c5"},
      {9, "-1", "The thickness must lie from 0 to 100000 \u00c5"},
      {9, "1e30", "The thickness must lie from 0 to 100000 \u00c5"},
      {10, "0", "The g-max must be greater than 0 and at most 100 1/\u00c5"},
      {11, "-0.1", "The objective aperture must lie from 0 to 1000 1/\u00c5"},
      {24, "1e5", nullptr},
      {24, "50000.5", atoms},
      {24, "50", atoms},
      {24, "1e9", atoms},
      {24, "5000x", "\"5000x\" is not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.item) + " '" + c.typed + "'");
    messages.clear();
    const aPreference before = state.preference;
    int asked = 0;
    TQuestionRecorder questions([&](const platform::TModalQuestion& q) {
      if (q.window == nullptr) return platform::TModalAnswer{};
      if (++asked == 1) {
        q.window->SetControlText(platform::ItemId(c.item), c.typed);
        q.window->ClickControl(platform::ItemId(1));
      } else {
        q.window->ClickControl(platform::ItemId(2));
      }
      return platform::TModalAnswer{};
    });
    const bool taken = SetDefaultFileParameters(state);
    if (c.refusal == nullptr) {
      EXPECT_TRUE(taken);
      EXPECT_TRUE(messages.empty());
      EXPECT_EQ(state.preference.maxAtoms, 100000);
      state.preference = before;
      continue;
    }
    EXPECT_FALSE(taken);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(messages, std::vector<std::string>{c.refusal});
    EXPECT_EQ(state.preference, before);
  }
}

// Dialog 200 with an amount that is no viewing distance: refused, the amount kept. 1e-30 blanked
// the view and came back as "0.00", which the dialog then refused.
TEST_F(FileDialogsTest, PerspectiveRefusesAnAmountThatIsNoDistance) {
  state.view.amountPerspective = 100;
  for (const char* typed : {"0", "-20", "", "2,5", "1e-30"}) {
    SCOPED_TRACE(typed);
    messages.clear();
    int asked = 0;
    TQuestionRecorder questions([&](const platform::TModalQuestion& q) {
      if (q.window == nullptr) return platform::TModalAnswer{};
      if (++asked == 1) q.window->SetControlText(platform::ItemId(4), typed);
      q.window->ClickControl(platform::ItemId(asked == 1 ? 1 : 2));
      return platform::TModalAnswer{};
    });
    EXPECT_FALSE(SetPerspective(state));
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], std::string(typed) == "2,5"
                               ? "\"2,5\" is not a number: type a decimal point (2.5)"
                               : "The amount of perspective must lie from 0.01 to 1000000 \u00c5");
    EXPECT_FLOAT_EQ(state.view.amountPerspective, 100.0f);
  }
}

// The dialog opens with the kind of radii the atoms are drawn with selected, and neither kind
// for radii edited one by one.
TEST_F(FileDialogsTest, TheRadiusKindInUseIsSelected) {
  struct TCase {
    int set;  // 0: one radius edited
    int covalent, vanDerWaals;
  };
  for (const TCase c : {TCase{1, 1, 0}, TCase{2, 0, 1}, TCase{0, 0, 0}}) {
    SCOPED_TRACE(c.set);
    const auto radii = RadiiSet(c.set == 0 ? 1 : c.set);
    ASSERT_TRUE(radii);
    state.covRad = *radii;
    if (c.set == 0) state.covRad[13] += 0.1f;
    int shown[2] = {-1, -1};
    TQuestionRecorder questions(Answer(
        [&](platform::TPlatformWindow& w) {
          shown[0] = w.GetControlValue(platform::ItemId(25));
          shown[1] = w.GetControlValue(platform::ItemId(26));
        },
        2, layouts));
    EXPECT_FALSE(SetDefaultFileParameters(state));
    EXPECT_EQ(shown[0], c.covalent);
    EXPECT_EQ(shown[1], c.vanDerWaals);
  }
}

TEST_F(FileDialogsTest, PerspectiveTurnsOnWhenAnAmountIsTyped) {
  state.view.perspective = false;
  state.view.amountPerspective = 100;
  TQuestionRecorder questions(Answer([](platform::TPlatformWindow& w) {
    EXPECT_EQ(w.GetControlText(platform::ItemId(4)), "100.00");
    w.SetControlText(platform::ItemId(4), "0.5");
  }, 1, layouts));
  EXPECT_TRUE(SetPerspective(state));
  EXPECT_TRUE(state.view.perspective);
  EXPECT_FLOAT_EQ(state.view.amountPerspective, 0.5f);
  EXPECT_EQ(layouts, std::vector<std::string>{"200"});
}

TEST_F(FileDialogsTest, SubSliceCountFromItemFourAskedAgainUntilItIsOne) {
  state.view.ucellDefined = true;
  state.uCell.aLength = state.uCell.bLength = 4, state.uCell.cLength = 10;
  AtomRec atom;
  atom.atomicNumber = 29;
  atom.symbol = ElementSymbol(29);
  atom.z = 0.7f;
  state.uCell.atoms = {atom};
  state.hooks.chooseSaveFile = [this](std::string_view, std::string_view) -> std::optional<fs::path> {
    return mFolder / "cell";
  };
  {
    TQuestionRecorder questions(Answer([](platform::TPlatformWindow& w) { w.SetControlText(platform::ItemId(4), "3"); },
                                       1, layouts));
    EXPECT_EQ(SubSliceCellDialog(state), TWriteResult::kSaved);
  }
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(fs::exists(mFolder / ("cell-" + std::to_string(i) + ".at")));
  // A count that is none is said, and the dialog asks again until it gets one.
  {
    const char* typed[] = {"0", "", "2,5", "2"};
    std::size_t round = 0;
    TQuestionRecorder questions([&](const platform::TModalQuestion& question) {
      if (question.window != nullptr) {
        question.window->SetControlText(platform::ItemId(4), typed[std::min<std::size_t>(round++, 3)]);
        question.window->ClickControl(platform::ItemId(1));
      }
      return platform::TModalAnswer{};
    });
    EXPECT_EQ(SubSliceCellDialog(state), TWriteResult::kSaved);
    EXPECT_EQ(round, 4u);
  }
  const std::string slices = "The number of slices must be 1 to 32767";
  EXPECT_EQ(messages,
            (std::vector<std::string>{slices, slices, "\"2,5\" is not a number: type a decimal point (2.5)"}));
  EXPECT_TRUE(fs::exists(mFolder / "cell-1.at"));
}

}  // namespace
}  // namespace qrvs::builder
