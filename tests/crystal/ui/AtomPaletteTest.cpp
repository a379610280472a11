#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/UserMessages.h"
#include "tests/support/TestSupport.h"
#include "app/ui/TAtomWindow.h"
#include "app/ui/TImageControlWindow.h"
#include "app/ui/TNibToolWindow.h"
#include "app/ui/TQuorvalisApp.h"
#include "app/ui/ToolPalette.h"
#include "crystal/CrystalUserHooks.h"
#include "crystal/ElementData.h"
#include "crystal/TAtomList.h"
#include "crystal/TCrystal.h"
#include "crystal/ui/AtomPalette.h"
#include "crystal/ui/CrystalWindowHooks.h"
#include "platform/TickClock.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "tests/app/ui/AppTestSupport.h"

namespace {

using platform::QrvsId;

bool SamePaletteShade(platform::RGBColor a, platform::RGBColor b) {
  return a.red >> 8 == b.red >> 8 && a.green >> 8 == b.green >> 8 && a.blue >> 8 == b.blue >> 8;
}

// The kinds Cu, O, Si, Fe with the radii given.
std::unique_ptr<TAtomList> Kinds(const std::vector<float>& radii) {
  auto list = std::make_unique<TAtomList>(static_cast<long>(radii.size()));
  const int elements[4] = {29, 8, 14, 26};
  const platform::RGBColor colors[4] = {{50000, 20000, 0}, {65535, 0, 0}, {0, 30000, 60000}, {20000, 60000, 20000}};
  for (std::size_t i = 0; i < radii.size(); ++i) {
    list->atoms[i].SetElement(elements[i % 4]);
    list->atoms[i].radius = radii[i];
    list->atoms[i].color = colors[i % 4];
  }
  return list;
}

class AtomPalette : public ::testing::Test {
protected:
  void SetUp() override {
    mApplication = std::make_unique<TQuorvalisApp>();
    gTheApp = mApplication.get();
    InstallCrystalWindowHooks();
    LoadAtomDataFile();
    // The application made the palettes.
    ASSERT_NE(gAtomWindow, nullptr);
    ASSERT_NE(gToolWindow, nullptr);
    ASSERT_NE(gImageControlWindow, nullptr);
    mCaptured.emplace();  // over the application's sinks
  }
  void TearDown() override {
    mCaptured.reset();
    SetAtomInfo(nullptr);
    SetCurrentTool(kPointerTool);
    gTheApp = nullptr;
    mApplication.reset();
  }
  // A click at x in the palette at the tick given.
  void Click(int h, std::uint32_t ticks) {
    platform::TMouseEvent e;
    e.where = {h, 14};
    e.ticks = ticks;
    EXPECT_TRUE(gAtomWindow->DoMouseDownInContent(e));
  }

  TScratchHome mHome{::testing::UnitTest::GetInstance()->current_test_info()->name()};
  std::unique_ptr<TQuorvalisApp> mApplication;
  std::optional<qrvs::test_support::CapturedMessages> mCaptured;
};

}  // namespace

// Discs of half-size trunc(radius · 8 / largest): 4, 8, 2, 8; all radii 0 give 0 without a
// division by zero. Each disc is centred at (40 i + 31, 15) in its kind's colour.
TEST_F(AtomPalette, DiscsFollowTheRadii) {
  auto list = Kinds({1.0f, 2.0f, 0.5f, 2.0f});
  const int expected[4] = {4, 8, 2, 8};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(AtomDiscHalfSize(*list, i), expected[i]) << i;
  auto zeros = Kinds({0, 0, 0});
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(AtomDiscHalfSize(*zeros, i), 0);

  TCrystal crystal;
  UpdateAtomWindow(crystal, list.get());
  EXPECT_EQ(ShownKindCount(), 4);
  platform::TPort& port = gAtomWindow->PlatformWindow()->Port();
  for (int i = 0; i < 4; ++i) {
    const int h = 40 * i + 31;
    EXPECT_TRUE(SamePaletteShade(port.GetPixel({h, 15}), list->atoms[static_cast<std::size_t>(i)].color)) << i;
    // Just inside and just outside the disc's edge.
    EXPECT_TRUE(SamePaletteShade(port.GetPixel({h + expected[i] - 1, 15}),
                                 list->atoms[static_cast<std::size_t>(i)].color)) << i;
    EXPECT_FALSE(SamePaletteShade(port.GetPixel({h + expected[i] + 1, 15}),
                                  list->atoms[static_cast<std::size_t>(i)].color)) << i;
  }
  // The list goes away with its crystal: the palette forgets it.
  RemoveAtomWindowList(list.get());
  EXPECT_EQ(ShownAtomKinds(), nullptr);
  EXPECT_EQ(ShownKindCount(), 0);
}

// Two clicks within half the double-click time open the radius prompt for the column of the
// second (x = 85 is column 2); a radius that is not above 0 or not a number (a decimal comma) is
// refused by the prompt; a taken one goes into the atom and the element table.
TEST_F(AtomPalette, DoubleClickSetsTheRadius) {
  auto list = Kinds({1.0f, 2.0f, 0.5f});
  SetAtomInfo(list.get());
  std::vector<std::string> shown;
  int answers = 0;
  auto previous = platform::InstallModalResponder([&](const platform::TModalQuestion& q) {
    platform::TModalAnswer answer;
    if (q.kind != platform::QuestionKind::Dialog) return answer;
    const char* typed[] = {"-1", "0,5", "0", "1.75"};
    if (answers == 0) shown.push_back(q.window->GetControlText(QrvsId(3)));
    q.window->SetControlText(QrvsId(3), typed[answers++]);
    q.window->ClickControl(QrvsId(1000));
    return answer;
  });
  const std::uint32_t half = platform::DoubleClickTicks() / 2;
  Click(10, 1000);              // column 0
  Click(85, 1000 + half - 1);   // column 2, quick enough
  platform::InstallModalResponder(previous);
  ASSERT_EQ(answers, 4);
  EXPECT_EQ(shown, std::vector<std::string>{"0.50"});
  const std::string above = "The atom radius must be a number above 0 \u00c5";
  EXPECT_EQ(mCaptured->messages,
            (std::vector<std::string>{above, "\"0,5\" is not a number: type a decimal point (0.5)", above}));
  EXPECT_EQ(list->atoms[2].radius, 1.75f);
  EXPECT_EQ(gCovRad[13], 1.75f);  // silicon
  EXPECT_EQ(list->atoms[0].radius, 1.0f);
  // A click past the last kind does nothing but counts as the last mouse-down.
  Click(300, 5000);
  EXPECT_EQ(gAtomWindow->mLastClickTicks, 5000u);
}

// With the colour tool only a click in the disc's half of a column (more than 20 pixels from its
// left edge) recolours its element, from
// the application colour table at the index chosen in the image control window.
TEST_F(AtomPalette, ColourToolRecolours) {
  auto list = Kinds({1.0f});
  SetAtomInfo(list.get());
  SetCurrentTool(kPickerTool);
  ASSERT_EQ(GetCurrentTool(), kPickerTool);
  gImageControlWindow->pickedIndex = 150;
  const platform::RGBColor before = list->atoms[0].color;
  const platform::RGBColor picked = gTheApp->GetAppColorTable()[150];
  ASSERT_FALSE(picked == before);
  Click(15, 1000);  // the symbol's half of the column
  EXPECT_EQ(list->atoms[0].color, before);
  Click(35, 100000);
  EXPECT_EQ(list->atoms[0].color, picked);
  EXPECT_EQ(gColors[28], picked);
  EXPECT_EQ(gColorIndices[28], 150);
}
