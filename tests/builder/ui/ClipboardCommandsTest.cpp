// The Edit menu on the canvas as a person uses it: silicon opened as crystal A, shown as the
// rotatable model or cut along [1 1 0], a marquee dragged with the rectangle tool, Cut, Copy,
// Paste and Select All chosen from the menu (with Option held or not), what floats dragged with
// the marquee and committed by a press outside it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <set>
#include <tuple>
#include <vector>

#include "builder/AtomClipboard.h"
#include "builder/CrystalView.h"
#include "builder/Selection.h"
#include "builder/TBuilderState.h"
#include "builder/CanvasTool.h"
#include "builder/ui/CanvasSelection.h"
#include "builder/ui/ClipboardCommands.h"
#include "builder/ui/SectionCommands.h"
#include "platform/ui/Menus.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/SyntheticEvents.h"
#include "tests/builder/ui/MenuChoice.h"
#include "tests/builder/ui/CanvasTestSupport.h"
#include "tests/builder/ui/ViewWindowTestSupport.h"

namespace qrvs::builder {
namespace {

using platform::MakeRect;
using platform::Point;
using platform::Rect;

// As a person chooses: the Edit menu opened (its items brought up to date), then the item.
bool Choose(const char* command) {
  return platform::OpenMenuBarMenu("Edit") && test::ChooseFromMenu(platform::FourChar(command));
}

class EditAtoms : public test::TCanvasFixture {
protected:
  void SetUp() override { OpenCrystal(TCrystalId::A, "Si.at"); }
  void ShowSilicon110() {
    state().view.currentView = TViewKind::kCrystal;
    ASSERT_TRUE(ViewCrystalSectionInWindow(state(), view(), {1, 1, 0}));
    ASSERT_EQ(state().view.xtalView, TXtalViewKind::kSection);
    platform::DeliverPostedEvents();
  }
  void Marquee(const Rect& r) {
    UseTool(TCanvasTool::kRectSelect);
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
  // The Edit item chosen with Option held: the picture forms in a section.
  void ChooseWithOption(const char* command) {
    platform::PostModifierKeys(window(), test::Keys(false, true), true);
    platform::DeliverPostedEvents();
    ASSERT_TRUE(Choose(command));
    platform::PostModifierKeys(window(), test::Keys(false, true), false);
    platform::DeliverPostedEvents();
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

TEST_F(EditAtoms, RedrawKeepsTheAtomsCutPastedAndMoved) {
  ShowSilicon110();
  const Rect all = view().DrawingArea();
  const Rect box = MakeRect(60, 50, 180, 140);
  Marquee(box);
  ASSERT_TRUE(Choose("Bcut"));
  ASSERT_TRUE(Choose("Bpst"));
  Drag({100, 100}, {{112, 95}});
  Click({20, 300});
  // One atom outside the box picked with the arrow and moved a pixel right by the arrow key.
  std::size_t picked = state().screenAtoms.size();
  for (std::size_t i = 0; i < state().screenAtoms.size() && picked == state().screenAtoms.size(); ++i) {
    const ScreenAtomRec& a = state().screenAtoms[i];
    if (a.occupancy > 0 && !box.Contains(WindowPointOf(a)) && a.sx > 250) picked = i;
  }
  ASSERT_LT(picked, state().screenAtoms.size());
  const std::int32_t h = state().screenAtoms[picked].sx;
  UseTool(TCanvasTool::kArrow);
  Click(WindowPointOf(state().screenAtoms[picked]));
  platform::PostKey(window(), 29);
  platform::DeliverPostedEvents();
  std::int32_t moved = 0;
  for (const ScreenAtomRec& a : state().screenAtoms) moved += a.state == 1 && a.sx == h + 1 ? 1 : 0;
  ASSERT_GE(moved, 1);
  const auto edited = ShownIn(all);
  const std::size_t records = state().screenAtoms.size();

  ASSERT_TRUE(Choose("Brdw"));
  EXPECT_EQ(state().screenAtoms.size(), records);
  EXPECT_EQ(ShownIn(all), edited);
}

// A picture of the whole canvas copied in the rotated view floats under the marquee; the next
// view drops it, and the marching outline no longer paints the old picture over the new one.
TEST_F(EditAtoms, AFloatingScreenCopyGivesWayToTheNextView) {
  ASSERT_TRUE(Choose("Bsel"));
  ASSERT_TRUE(Choose("Bcpy"));
  ASSERT_EQ(state().clipboard.floating, TFloating::kScreenPicture);
  ASSERT_TRUE(Choose("Blt2"));
  EXPECT_EQ(state().clipboard.floating, TFloating::kNothing);
  EXPECT_FALSE(state().selection.roiSet);
  ShowRoi(state(), view());  // a tick of the marching outline
  EXPECT_EQ(test::WindowPixels(view()), test::WorldPixels(view()));
  // The clipboard keeps the picture for a paste.
  EXPECT_TRUE(state().clipboard.holdsContent);
}

TEST_F(EditAtoms, CopyCommittedInPlaceAddsNothingAndSelectAllTakesEveryShownAtom) {
  ShowSilicon110();
  const std::size_t records = state().screenAtoms.size();
  Marquee(MakeRect(60, 50, 180, 140));
  ASSERT_TRUE(Choose("Bcpy"));
  EXPECT_TRUE(state().selection.roiSet);
  EXPECT_EQ(state().clipboard.floating, TFloating::kAtomsPicture);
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
  ASSERT_EQ(state().view.xtalView, TXtalViewKind::kUnitCellBlock);
  const Rect box = MakeRect(200, 150, 330, 260);
  Marquee(box);
  const Xtal& silicon = state().CurrentXtal();
  const std::size_t balls = state().screenAtoms.size();
  // Without Option the picture is cut: every atom stays, the marquee too.
  ASSERT_TRUE(Choose("Bcut"));
  EXPECT_TRUE(state().selection.roiSet);
  for (const AtomRec& a : silicon.atoms) EXPECT_GT(a.occupancy, 0);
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

// ---- The picture ------------------------------------------------------------------------------

using TPixels = std::vector<platform::RGBColor>;

// The port's pixels in the rectangle, row by row.
TPixels PixelsIn(const platform::TPort& port, const Rect& r) {
  TPixels pixels;
  for (std::int32_t v = r.top; v < r.bottom; ++v)
    for (std::int32_t h = r.left; h < r.right; ++h) pixels.push_back(port.GetPixel({h, v}));
  return pixels;
}

// How many pixels of two equally long runs differ (a short failure message, unlike the runs).
long Differing(const TPixels& a, const TPixels& b) {
  if (a.size() != b.size()) return -1;
  long n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i] ? 1 : 0;
  return n;
}

Rect Moved(const Rect& r, std::int32_t dh, std::int32_t dv) {
  return MakeRect(r.left + dh, r.top + dv, r.right + dh, r.bottom + dv);
}

// Cut chosen in each view with Option up or down: the item names the form it takes, and the
// picture form empties the marquee's pixels and keeps every atom, the atom form hides the atoms
// and the marquee goes.
struct TFormCase {
  const char* what;
  bool section, option, picture;
};

class EditForm : public EditAtoms, public ::testing::WithParamInterface<TFormCase> {};

TEST_P(EditForm, CutNamesAndTakesThePictureOrTheAtoms) {
  const TFormCase& c = GetParam();
  if (c.section) ShowSilicon110();
  const Rect box = c.section ? MakeRect(60, 50, 180, 140) : MakeRect(200, 150, 330, 260);
  Marquee(box);
  const std::size_t shown = ShownCount();
  ASSERT_GT(ShownIn(box).size(), 0u);
  if (c.option) {
    platform::PostModifierKeys(window(), test::Keys(false, true), true);
    platform::DeliverPostedEvents();
  }
  ASSERT_TRUE(platform::OpenMenuBarMenu("Edit"));
  const char* kind = c.picture ? "Screen" : "Atoms";
  for (const auto& [command, verb] : {std::pair{"Bcut", "Cut "}, {"Bcpy", "Copy "}, {"Bpst", "Paste "}, {"Bclr", "Clear "}})
    EXPECT_EQ(platform::MenuCommandText(platform::FourChar(command)), std::string(verb) + kind);
  ASSERT_TRUE(Choose("Bcut"));
  if (c.option) {
    platform::PostModifierKeys(window(), test::Keys(false, true), false);
    platform::DeliverPostedEvents();
  }
  EXPECT_TRUE(state().clipboard.holdsContent);
  EXPECT_EQ(state().clipboard.pictureArea.Bounds(), box);
  if (c.picture) {
    EXPECT_TRUE(state().selection.roiSet);
    EXPECT_EQ(ShownCount(), shown);
    const TPixels after = PixelsIn(view().OffscreenPort(), box);
    EXPECT_EQ(std::count(after.begin(), after.end(), platform::kWhite), static_cast<long>(after.size()));
  } else {
    EXPECT_FALSE(state().selection.roiSet);
    EXPECT_LT(ShownCount(), shown);
  }
}

INSTANTIATE_TEST_SUITE_P(ViewAndOption, EditForm,
                         ::testing::Values(TFormCase{"rotated", false, false, true},
                                           TFormCase{"rotated, Option", false, true, false},
                                           TFormCase{"section", true, false, false},
                                           TFormCase{"section, Option", true, true, true}),
                         [](const auto& info) {
                           std::string name = info.param.what;
                           std::erase_if(name, [](char ch) { return ch == ' ' || ch == ','; });
                           return name;
                         });

TEST_F(EditAtoms, SelectAllCopyScreenDraggedStampsAMovedCopyAndKeepsTheOriginal) {
  UseTool(TCanvasTool::kRectSelect);
  const Rect all = view().DrawingArea();
  const TPixels before = PixelsIn(view().OffscreenPort(), all);
  ASSERT_TRUE(Choose("Bsel"));
  ASSERT_TRUE(Choose("Bcpy"));
  EXPECT_EQ(state().clipboard.floating, TFloating::kScreenPicture);
  EXPECT_FALSE(state().clipboard.pictureExported);
  // Dragged 40 px right and 30 px down, then committed by a press outside.
  Drag({100, 100}, {{120, 115}, {140, 130}});
  ASSERT_EQ(state().selection.roiRect, Moved(all, 40, 30));
  Click({10, 10});
  ASSERT_FALSE(state().selection.roiSet);
  EXPECT_EQ(state().clipboard.floating, TFloating::kNothing);
  const TPixels after = PixelsIn(view().OffscreenPort(), all);
  const std::int32_t w = all.Width();
  int moved = 0, kept = 0, wrong = 0;
  for (std::int32_t v = 0; v < all.Height(); ++v)
    for (std::int32_t h = 0; h < w; ++h) {
      const bool inCopy = h >= 40 && v >= 30;
      const auto& expected = inCopy ? before[static_cast<std::size_t>((v - 30) * w + h - 40)]
                                    : before[static_cast<std::size_t>(v * w + h)];
      (after[static_cast<std::size_t>(v * w + h)] == expected ? (inCopy ? moved : kept) : wrong) += 1;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(moved, (w - 40) * (all.Height() - 30));
  // The window shows what the picture holds.
  EXPECT_EQ(Differing(PixelsIn(port(), all), after), 0);
  // The picture moved is not blank: the test would pass on white alone.
  EXPECT_GT(Differing(after, TPixels(after.size(), platform::kWhite)), 0);
}

TEST_F(EditAtoms, PasteScreenCentresWithoutAMarqueeScalesIntoASmallerOneAndCutTakesItBack) {
  UseTool(TCanvasTool::kRectSelect);
  const Rect box = MakeRect(220, 160, 340, 240);  // 120 × 80
  ASSERT_TRUE(platform::OpenMenuBarMenu("Edit"));
  EXPECT_FALSE(platform::IsMenuCommandEnabled(platform::FourChar("Bpst")));
  EXPECT_FALSE(platform::IsMenuCommandEnabled(platform::FourChar("Bcut")));
  EXPECT_TRUE(platform::IsMenuCommandEnabled(platform::FourChar("Bsel")));
  Marquee(box);
  const TPixels picture = PixelsIn(view().OffscreenPort(), box);
  ASSERT_GT(Differing(picture, TPixels(picture.size(), platform::kWhite)), 0);
  ASSERT_TRUE(platform::OpenMenuBarMenu("Edit"));
  EXPECT_TRUE(platform::IsMenuCommandEnabled(platform::FourChar("Bcut")));
  EXPECT_FALSE(platform::IsMenuCommandEnabled(platform::FourChar("Bsel")));
  ASSERT_TRUE(Choose("Bcpy"));
  Click({5, 5});  // committed where it was taken: the canvas as it was
  ASSERT_TRUE(platform::OpenMenuBarMenu("Edit"));
  EXPECT_TRUE(platform::IsMenuCommandEnabled(platform::FourChar("Bpst")));
  EXPECT_TRUE(platform::IsMenuCommandEnabled(platform::FourChar("Bshc")));

  const Rect all = view().DrawingArea();
  const Rect centred = MakeRect((all.Width() - 120) / 2, (all.Height() - 80) / 2, (all.Width() - 120) / 2 + 120,
                                (all.Height() - 80) / 2 + 80);
  const TPixels under = PixelsIn(view().OffscreenPort(), centred);
  const platform::TPort& clipBuffer = canvas().ClipBufferWorld()->Port();
  const TPixels clipped = PixelsIn(clipBuffer, box);
  ASSERT_TRUE(Choose("Bpst"));
  ASSERT_TRUE(state().selection.roiSet);
  EXPECT_EQ(state().selection.roiRect, centred);
  EXPECT_EQ(state().clipboard.floating, TFloating::kScreenPicture);
  // Cut at once: the pasted picture goes, nothing else changes.
  ASSERT_TRUE(Choose("Bcut"));
  EXPECT_FALSE(state().selection.roiSet);
  EXPECT_EQ(state().clipboard.floating, TFloating::kNothing);
  EXPECT_EQ(Differing(PixelsIn(view().OffscreenPort(), centred), under), 0);
  EXPECT_EQ(Differing(PixelsIn(port(), centred), under), 0);
  EXPECT_EQ(state().clipboard.pictureArea.Bounds(), box);
  EXPECT_EQ(Differing(PixelsIn(clipBuffer, box), clipped), 0);

  // Pasted again and committed: the picture lies centred.
  ASSERT_TRUE(Choose("Bpst"));
  Click({5, 5});
  EXPECT_EQ(Differing(PixelsIn(view().OffscreenPort(), centred), picture), 0);

  // Into a marquee of half its size: every other pixel, in both directions.
  const Rect half = MakeRect(20, 30, 80, 70);
  Marquee(half);
  ASSERT_TRUE(Choose("Bpst"));
  Click({5, 5});
  const TPixels scaled = PixelsIn(view().OffscreenPort(), half);
  bool anyPhase = false;
  for (std::int32_t ph = 0; ph < 2; ++ph)
    for (std::int32_t pv = 0; pv < 2; ++pv) {
      bool all2 = true;
      for (std::int32_t v = 0; v < 40 && all2; ++v)
        for (std::int32_t h = 0; h < 60 && all2; ++h)
          all2 = scaled[static_cast<std::size_t>(v * 60 + h)] ==
                 picture[static_cast<std::size_t>((2 * v + pv) * 120 + 2 * h + ph)];
      anyPhase = anyPhase || all2;
    }
  EXPECT_TRUE(anyPhase);

  // The viewer shows the picture, centred.
  ASSERT_TRUE(Choose("Bshc"));
  const platform::TPort& shown = app->ClipboardWindow()->PlatformWindow()->Port();
  const Rect room = shown.Bounds();
  const std::int32_t left = (room.Width() - 120) / 2, top = (room.Height() - 80) / 2;
  EXPECT_EQ(Differing(PixelsIn(shown, MakeRect(left, top, left + 120, top + 80)), picture), 0);
}

// Dragged over the canvas, a floating atoms picture lets what lies below show through its white
// (OR); a screen picture covers it.
TEST_F(EditAtoms, FloatingAtomsDragWithOrAndAScreenPictureCoversWhatLiesBelow) {
  ShowSilicon110();
  const Rect box = MakeRect(60, 50, 180, 140);
  const TPixels picture = PixelsIn(view().OffscreenPort(), box);
  for (const bool screen : {false, true}) {
    SCOPED_TRACE(screen ? "screen" : "atoms");
    Marquee(box);
    if (screen) {
      platform::PostModifierKeys(window(), test::Keys(false, true), true);
      platform::DeliverPostedEvents();
    }
    ASSERT_TRUE(Choose("Bcpy"));
    if (screen) {
      platform::PostModifierKeys(window(), test::Keys(false, true), false);
      platform::DeliverPostedEvents();
    }
    ASSERT_EQ(state().clipboard.floating, screen ? TFloating::kScreenPicture : TFloating::kAtomsPicture);
    // 37 px right, 23 px down: not a lattice translation, so atoms and gaps fall on each other.
    Drag({100, 100}, {{137, 123}});
    const Rect moved = Moved(box, 37, 23);
    ASSERT_EQ(state().selection.roiRect, moved);
    const TPixels below = PixelsIn(view().OffscreenPort(), moved);
    const TPixels onWindow = PixelsIn(port(), moved);
    int showingThrough = 0, wrong = 0;
    // The outline runs along the marquee's edge: the pixels inside it.
    for (std::int32_t v = 1; v < box.Height() - 1; ++v)
      for (std::int32_t h = 1; h < box.Width() - 1; ++h) {
        const std::size_t i = static_cast<std::size_t>(v * box.Width() + h);
        const bool through = !screen && picture[i] == platform::kWhite;
        showingThrough += through && below[i] != platform::kWhite ? 1 : 0;
        wrong += onWindow[i] != (through ? below[i] : picture[i]) ? 1 : 0;
      }
    EXPECT_EQ(wrong, 0);
    if (!screen) {
      EXPECT_GT(showingThrough, 0);
    }
    // Committed, and the section drawn anew for the next round.
    Click({5, 300});
    ASSERT_FALSE(state().selection.roiSet);
    ShowSilicon110();
  }
}

// A cut of atoms while a screen picture floats takes only the picture away: no atom goes.
TEST_F(EditAtoms, CutAtomsWhileAScreenPictureFloatsRemovesOnlyThePicture) {
  ShowSilicon110();
  const Rect box = MakeRect(60, 50, 180, 140);
  Marquee(box);
  ChooseWithOption("Bcpy");
  ASSERT_EQ(state().clipboard.floating, TFloating::kScreenPicture);
  Drag({100, 100}, {{137, 123}});
  const Rect moved = Moved(box, 37, 23);
  const std::size_t shown = ShownCount();
  ASSERT_GT(Differing(PixelsIn(port(), moved), PixelsIn(view().OffscreenPort(), moved)), 0);
  ASSERT_TRUE(Choose("Bcut"));
  EXPECT_FALSE(state().selection.roiSet);
  EXPECT_EQ(state().clipboard.floating, TFloating::kNothing);
  EXPECT_EQ(ShownCount(), shown);
  EXPECT_TRUE(state().clipboard.atoms.empty());
  EXPECT_EQ(Differing(PixelsIn(port(), moved), PixelsIn(view().OffscreenPort(), moved)), 0);
}

// Each step of the marching outline repaints the marquee from the canvas's picture with what
// floats drawn over it: a screen copy dragged aside stays on the window, tick after tick, over
// the atoms that lie below it, until it is committed.
TEST_F(EditAtoms, AScreenPictureFloatsUnderEveryStepOfTheMarchingOutline) {
  ShowSilicon110();
  const Rect box = MakeRect(60, 50, 180, 140);
  const TPixels picture = PixelsIn(view().OffscreenPort(), box);
  Marquee(box);
  ChooseWithOption("Bcpy");
  ASSERT_EQ(state().clipboard.floating, TFloating::kScreenPicture);
  Drag({100, 100}, {{137, 123}});
  const Rect moved = Moved(box, 37, 23);
  ASSERT_EQ(state().selection.roiRect, moved);
  // Inside the outline, which runs along the marquee's edge.
  const auto inside = [&box](const TPixels& pixels) {
    TPixels kept;
    for (std::int32_t v = 1; v < box.Height() - 1; ++v)
      for (std::int32_t h = 1; h < box.Width() - 1; ++h)
        kept.push_back(pixels[static_cast<std::size_t>(v * box.Width() + h)]);
    return kept;
  };
  // The copy lies over other atoms: the window could not show it by showing the picture below.
  ASSERT_GT(Differing(inside(PixelsIn(view().OffscreenPort(), moved)), inside(picture)), 0);
  for (int step = 1; step <= 3; ++step) {
    SCOPED_TRACE(step);
    const std::int32_t before = state().selection.patIndex;
    platform::AdvanceTicks(1);
    platform::DeliverPostedEvents();
    ASSERT_EQ(state().selection.patIndex, (before + 1) % 8);
    EXPECT_EQ(Differing(inside(PixelsIn(port(), moved)), inside(picture)), 0);
  }
  EXPECT_EQ(state().clipboard.floating, TFloating::kScreenPicture);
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
