// The Edit menu on the canvas's atoms as a person uses it: silicon opened as crystal A and cut
// along [1 1 0], a marquee dragged with the rectangle tool, Cut, Copy, Paste and Select All
// chosen from the menu, the floating atoms dragged with the marquee and committed by a press
// outside it.

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <set>
#include <tuple>
#include <vector>

#include "builder/CrystalView.h"
#include "builder/Selection.h"
#include "builder/TBuilderState.h"
#include "builder/ToolType.h"
#include "builder/ui/ClipboardCommands.h"
#include "builder/ui/SectionCommands.h"
#include "platform/ui/Menus.h"
#include "platform/ui/SyntheticEvents.h"
#include "tests/builder/ui/CanvasTestSupport.h"

namespace qrvs::builder {
namespace {

using platform::MakeRect;
using platform::Point;
using platform::Rect;

bool Choose(const char* command) { return platform::ChooseMenuCommand(platform::FourChar(command)); }

class EditAtoms : public test::TCanvasFixture {
protected:
  void SetUp() override { OpenCrystal(TCrystalId::A, "Si.at"); }
  void ShowSilicon110() {
    state().view.currentView = 2;
    ASSERT_TRUE(ViewCrystalSectionInWindow(state(), view(), {1, 1, 0}));
    ASSERT_EQ(state().view.xtalView, 2);
    platform::DeliverPostedEvents();
  }
  void Marquee(const Rect& r) {
    UseTool(kRectSelectTool);
    Drag({r.left, r.top}, {{r.right, r.bottom}});
    ASSERT_EQ(state().selection.roiRect, r);
  }
  // The shown atoms whose centre lies in the window rectangle, as (h, v, x, y).
  using TPlace = std::tuple<std::int32_t, std::int32_t, float, float>;
  std::multiset<TPlace> ShownIn(const Rect& r) {
    std::multiset<TPlace> found;
    const std::int32_t rows = state().geometry.yRes;
    for (const ScreenAtomRec& a : state().screenAtoms)
      if (a.occupancy > 0 && r.Contains({a.sx, rows - a.sy - 1})) found.emplace(a.sx, a.sy, a.rx, a.ry);
    return found;
  }
  Point WindowPointOf(const ScreenAtomRec& a) { return {a.sx, state().geometry.yRes - a.sy - 1}; }
  std::size_t ShownCount() {
    std::size_t n = 0;
    for (const ScreenAtomRec& a : state().screenAtoms) n += a.occupancy > 0 ? 1 : 0;
    return n;
  }
};

TEST_F(EditAtoms, CutThenPasteDraggedBringsTheAtomsBackMovedByTheDrag) {
  ShowSilicon110();
  const Rect box = MakeRect(60, 50, 180, 140);
  const Rect all = view().DrawingArea();
  const std::size_t records = state().screenAtoms.size();
  Choose("Bcut");  // no marquee: not offered, nothing happens
  EXPECT_EQ(ShownCount(), records);
  EXPECT_TRUE(messages.empty());
  Marquee(box);
  const auto before = ShownIn(all);
  const auto inside = ShownIn(box);
  ASSERT_GT(inside.size(), 3u);

  ASSERT_TRUE(Choose("Bcut"));
  EXPECT_FALSE(state().selection.roiSet);
  EXPECT_TRUE(ShownIn(box).empty());
  EXPECT_EQ(ShownCount(), before.size() - inside.size());

  ASSERT_TRUE(Choose("Bpst"));
  ASSERT_TRUE(state().selection.roiSet);
  EXPECT_EQ(state().selection.roiRect, box);
  // Dragged 12 px right and 5 px up, then committed by a press outside.
  Drag({100, 100}, {{106, 98}, {112, 95}});
  EXPECT_EQ(state().selection.roiRect, MakeRect(72, 45, 192, 135));
  Click({20, 300});
  EXPECT_FALSE(state().selection.roiSet);
  // What shows: the atoms outside the box where they were, those inside 12 px right and 5 px up
  // (v counts upward), and 12 and 5 pixel lengths in Angstrom.
  const float s = state().xSection.angstromPerPixel;
  auto expected = before;
  for (const TPlace& p : inside) expected.erase(expected.find(p));
  for (const auto& [h, v, x, y] : inside) expected.emplace(h + 12, v + 5, x + 12.0f * s, y - -5.0f * s);
  EXPECT_EQ(ShownIn(all), expected);
  EXPECT_EQ(state().screenAtoms.size(), records + inside.size());
}

TEST_F(EditAtoms, CopyCommittedInPlaceAddsNothingAndSelectAllTakesEveryShownAtom) {
  ShowSilicon110();
  const std::size_t records = state().screenAtoms.size();
  Marquee(MakeRect(60, 50, 180, 140));
  ASSERT_TRUE(Choose("Bcpy"));
  EXPECT_TRUE(state().selection.roiSet);
  EXPECT_TRUE(state().clipboard.atomsFloat);
  EXPECT_EQ(state().clipboard.atoms.size(), ShownIn(MakeRect(60, 50, 180, 140)).size());
  Click({20, 300});
  EXPECT_FALSE(state().selection.roiSet);
  EXPECT_EQ(state().screenAtoms.size(), records);

  ASSERT_TRUE(Choose("Bsel"));
  ASSERT_TRUE(state().selection.roiSet);
  EXPECT_EQ(state().selection.roiRect, MakeRect(0, 0, state().geometry.xRes, state().geometry.yRes));
  ASSERT_TRUE(Choose("Bcpy"));
  EXPECT_EQ(state().clipboard.atoms.size(), ShownIn(state().selection.roiRect).size());
  EXPECT_EQ(state().clipboard.atoms.size(), ShownCount());
}

TEST_F(EditAtoms, TheRotatedCrystalCutsAtomsWithOptionForGood) {
  ASSERT_EQ(state().view.xtalView, 1);
  const Rect box = MakeRect(200, 150, 330, 260);
  Marquee(box);
  const Xtal& silicon = state().CurrentXtal();
  const std::size_t balls = state().screenAtoms.size();
  // Without Option the picture forms, not offered yet: nothing happens.
  Choose("Bcut");
  EXPECT_TRUE(state().selection.roiSet);
  EXPECT_FALSE(state().clipboard.holdsContent);
  // With Option the atoms: those in the marquee go, with the unit-cell atoms they show.
  std::set<std::int32_t> named;
  for (const ScreenAtomRec& a : state().screenAtoms)
    if (box.Contains(WindowPointOf(a))) named.insert(a.atomicNumber);
  ASSERT_FALSE(named.empty());
  ASSERT_LT(named.size(), silicon.atoms.size());
  platform::PostModifierKeys(window(), test::Keys(false, true), true);
  platform::DeliverPostedEvents();
  ASSERT_TRUE(Choose("Bcut"));
  platform::PostModifierKeys(window(), test::Keys(false, true), false);
  platform::DeliverPostedEvents();
  EXPECT_FALSE(state().selection.roiSet);
  for (std::size_t m = 0; m < silicon.atoms.size(); ++m)
    EXPECT_EQ(silicon.atoms[m].occupancy > 0, named.count(static_cast<std::int32_t>(m)) == 0) << m;
  // The block built again from the crystal shows none of them.
  EnumerateBlock(state(), silicon);
  EXPECT_LT(state().screenAtoms.size(), balls);
  for (const ScreenAtomRec& a : state().screenAtoms) EXPECT_EQ(named.count(a.atomicNumber), 0u);
}

TEST_F(EditAtoms, TheViewerShowsTheCopiedPictureCentredAndHidesAgain) {
  ShowSilicon110();
  const Rect box = MakeRect(60, 50, 180, 140);
  Marquee(box);
  ASSERT_TRUE(Choose("Bcpy"));
  Click({20, 300});  // committed in place: nothing added, the picture as it was copied
  ASSERT_FALSE(state().selection.roiSet);
  ASSERT_TRUE(Choose("Bshc"));
  TClipboardWindow* viewer = app->ClipboardWindow();
  ASSERT_NE(viewer, nullptr);
  ASSERT_TRUE(viewer->PlatformWindow()->IsVisible());
  EXPECT_EQ(platform::MenuCommandText(platform::FourChar("Bshc")), "Hide Clipboard");
  const platform::TPort& shown = viewer->PlatformWindow()->Port();
  const Rect room = shown.Bounds();
  ASSERT_GT(room.Width(), box.Width());
  ASSERT_GT(room.Height(), box.Height());
  const std::int32_t left = (room.Width() - box.Width()) / 2, top = (room.Height() - box.Height()) / 2;
  int differing = 0, dark = 0;
  for (std::int32_t v = 0; v < box.Height(); ++v)
    for (std::int32_t h = 0; h < box.Width(); ++h) {
      const auto pixel = shown.GetPixel({left + h, top + v});
      differing += pixel != view().OffscreenPort().GetPixel({box.left + h, box.top + v}) ? 1 : 0;
      dark += pixel != platform::kWhite ? 1 : 0;
    }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(dark, 0);  // the atoms are in it
  EXPECT_EQ(shown.GetPixel({left - 1, top - 1}), platform::kWhite);
  ASSERT_TRUE(Choose("Bshc"));
  EXPECT_FALSE(viewer->PlatformWindow()->IsVisible());
  EXPECT_EQ(platform::MenuCommandText(platform::FourChar("Bshc")), "Show Clipboard");
}

TEST(ClipboardViewer, APictureWiderThanTheViewerShowsItsMiddle) {
  struct TCase {
    Rect picture;
    Rect source, destination;
  };
  const TCase cases[] = {
      {MakeRect(10, 20, 110, 70), MakeRect(10, 20, 110, 70), MakeRect(100, 75, 200, 125)},
      {MakeRect(0, 0, 640, 480), MakeRect(170, 140, 470, 340), MakeRect(0, 0, 300, 200)},
      {MakeRect(5, 5, 406, 55), MakeRect(55, 5, 355, 55), MakeRect(0, 75, 300, 125)},  // (401 − 300) / 2 = 50
  };
  for (const TCase& c : cases) {
    const TViewerPlacement p = ViewerPlacement(c.picture, 300, 200);
    EXPECT_EQ(p.source, c.source);
    EXPECT_EQ(p.destination, c.destination);
  }
}

}  // namespace
}  // namespace qrvs::builder
