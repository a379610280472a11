// The measuring and atom-editing tools as a person uses them in a started PrismolithX: silicon
// opened from its file and cut down [1 1 0], clicks and drags posted to the canvas and delivered
// by the event loop (drags run the real mouse tracking), dialogs answered through the modal
// responder, the canvas's own dispatch taking each press to the tool; results read from the info
// window, the messages, the screen atoms and the pixels.
// Silicon: a = 5.431 Å, bond a√3/4 = 2.352 Å, projected a/4 = 1.358 Å; (1 −1 0) planes a/√2 apart.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "builder/CrossSections.h"
#include "builder/OrientationEntry.h"
#include "builder/StructureReading.h"
#include "builder/AtomEditing.h"
#include "builder/Measuring.h"
#include "builder/TBuilderState.h"
#include "builder/CanvasTool.h"
#include "builder/ui/BuilderWindows.h"
#include "builder/ui/CanvasObjects.h"
#include "builder/ui/CanvasTools.h"
#include "builder/ui/EditTools.h"
#include "builder/ui/ScreenRedraw.h"
#include "builder/ui/SectionCommands.h"
#include "builder/ui/TBuilderCanvas.h"
#include "builder/ui/TPrismolithApp.h"
#include "builder/ui/ViewWindow.h"
#include "platform/FormatText.h"
#include "platform/TickClock.h"
#include "platform/ui/Commands.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/SyntheticEvents.h"
#include "platform/ui/SystemBeep.h"
#include "tests/builder/ui/MenuChoice.h"
#include "tests/builder/ui/CanvasTestSupport.h"

namespace qrvs::builder::test {
namespace {

constexpr double kA = 5.431;  // [Å]

class MeasureEditTools : public TCanvasFixture {
protected:
  MeasureEditTools() { OpenCrystal(TCrystalId::A, "Si.at"); }

  const std::string& Info() { return app->Info()->InfoString(); }
  void ShowSection() { TCanvasFixture::ShowSection({1, 1, 0}, 20, 20); }
  platform::Point WindowPoint(std::int32_t h, std::int32_t v) { return TCanvasFixture::WindowPoint({h, v}); }
  // The window point of the atoms shown at (x, y) [Å], if any.
  std::optional<platform::Point> At(double x, double y) {
    for (const ScreenAtomRec& a : state().screenAtoms)
      if (a.occupancy > 0 && std::fabs(a.rx - x) < 0.01 && std::fabs(a.ry - y) < 0.01) return WindowPoint(a.sx, a.sy);
    return std::nullopt;
  }
  // A silicon atom near the centre with its dumbbell partner a/4 above it and its two other
  // bonds at its own depth down-left and down-right.
  struct TFour {
    platform::Point vertex, up, left, right;
  };
  std::optional<TFour> Tetrahedron() {
    const double h = kA * std::sqrt(2.0) / 4, v = kA / 4;
    for (const ScreenAtomRec& a : state().screenAtoms) {
      if (std::hypot(a.rx - 10, a.ry) > 5) continue;
      const auto c = At(a.rx, a.ry), u = At(a.rx, a.ry + v), l = At(a.rx - h, a.ry - v), r = At(a.rx + h, a.ry - v);
      if (c && u && l && r) return TFour{*c, *u, *l, *r};
    }
    return std::nullopt;
  }
  std::vector<std::size_t> AtomsAt(platform::Point p) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < state().screenAtoms.size(); ++i) {
      const ScreenAtomRec& a = state().screenAtoms[i];
      if (a.sx == p.h && yRes() - a.sy - 1 == p.v) out.push_back(i);
    }
    return out;
  }
};

TEST_F(MeasureEditTools, DumbbellDistanceResumesAfterAToolChange) {
  ShowSection();
  const auto four = Tetrahedron();
  ASSERT_TRUE(four.has_value());
  UseTool(TCanvasTool::kDistance);
  Click(four->vertex);
  EXPECT_EQ(Info().substr(0, 9), "'Si' at:\n");
  // An angle begun meanwhile leaves the distance's first atom alone.
  UseTool(TCanvasTool::kAngle);
  Click(four->left);
  UseTool(TCanvasTool::kDistance);
  Click(four->up);
  EXPECT_EQ(Info(), "Dist. between \n'Si' and 'Si' :\nReal: 2.35\u00c5 \nProj : 1.36\u00c5");
  // A click beside every atom: a beep, and the step stays.
  const std::uint64_t beeps = platform::BeepCount();
  Click(WindowPoint(view().DrawingArea().right - 20, yRes() / 2));
  EXPECT_EQ(platform::BeepCount(), beeps + 1);
  EXPECT_EQ(state().measure.wAtom, 0);
  // The angle goes on from its first atom: left, vertex, right.
  UseTool(TCanvasTool::kAngle);
  Click(four->vertex);
  Click(four->right);
  EXPECT_EQ(Info(), "Measured Angle: \n109.47 Deg.");
  // Depth is ignored in the section: a bond against the projected dumbbell.
  Click(four->right);
  Click(four->vertex);
  Click(four->up);
  EXPECT_EQ(Info(), "Measured Angle: \n125.26 Deg.");
}

TEST_F(MeasureEditTools, FreePointsWithOptionAtOneSpotReadZero) {
  ShowSection();
  state().view.constrainToAtoms = false;
  UseTool(TCanvasTool::kDistance);
  const auto& world = view().OffscreenPort();
  Click(WindowPoint(30, 40), Keys(false, true));
  EXPECT_EQ(Info().substr(0, 14), "Position (2D):");
  Click(WindowPoint(30, 40), Keys(false, true));
  EXPECT_EQ(Info(), "\u2206x,\u2206y:\n0,0\n0.00\u00c5,0.00\u00c5\nDistance (2D):\n0.00\u00c5\n0px");
  EXPECT_EQ(view().Objects().lines.Count(), 0);
  // Two distinct free points with Option: the line is kept as an annotation.
  Click(WindowPoint(50, 40), Keys(false, true));
  Click(WindowPoint(80, 40), Keys(false, true));
  EXPECT_EQ(view().Objects().lines.Count(), 1);
  // Without Option: a line from the first point, the pixel Δv positive downward.
  Click(WindowPoint(30, 40));
  Click(WindowPoint(33, 36));
  EXPECT_TRUE(Info().starts_with("\u2206x,\u2206y:\n3,4\n")) << Info();
  EXPECT_EQ(world.GetPixel(WindowPoint(30, 40)), platform::kBlack);
}

TEST_F(MeasureEditTools, PlaneAlongZeroZeroOneAndOnOneColumn) {
  ShowSection();
  const auto four = Tetrahedron();
  ASSERT_TRUE(four.has_value());
  UseTool(TCanvasTool::kPlane);
  // The dumbbell stands along [0 0 1] on the screen: its line lies in (1 −1 0).
  Click(four->vertex);
  Click(four->up);
  EXPECT_TRUE(Info() == "Plane: \n(1,-1,0)\nd-spac.: \n3.84\u00c5" || Info() == "Plane: \n(-1,1,0)\nd-spac.: \n3.84\u00c5")
      << Info();
  // Twice on one column: no line, no plane, the tool starts again.
  Click(four->vertex);
  Click(four->vertex);
  EXPECT_EQ(messages, std::vector<std::string>{"Two points coincide"});
  EXPECT_EQ(state().measure.planePt, 0);
}

// Silicon on silicon, (0 0 1) on (0 0 1) and [1 0 0] along [1 0 0], seen down [1 0 0]: a plane
// through an atom of each grain is refused; one through two atoms of the lower grain is B's.
TEST_F(MeasureEditTools, PlaneToolInTheInterfaceView) {
  OpenCrystal(TCrystalId::B, "Si.at");
  TOrientationEntry relation;
  relation.planesAndDirections = {"0", "0", "1", "0", "0", "1", "1", "0", "0", "1", "0", "0"};
  relation.normal = {"0", "0", "1"};
  relation.zone = {"1", "0", "0"};
  ShowInterface(relation, 20, 20);
  std::optional<platform::Point> upper, lower, lower2;
  for (const ScreenAtomRec& a : state().screenAtoms) {
    if (a.ry > 2 && a.ry < 6 && !upper) upper = At(a.rx, a.ry);
    if (a.ry < -2 && a.ry > -6 && !lower) {
      lower = At(a.rx, a.ry);
      lower2 = At(a.rx + kA / 2, a.ry);
    }
  }
  ASSERT_TRUE(upper && lower && lower2);
  UseTool(TCanvasTool::kPlane);
  state().current = TCrystalId::A;
  Click(*upper);
  Click(*lower);
  EXPECT_EQ(messages, std::vector<std::string>{"Atoms belong to different Crystals"});
  EXPECT_EQ(state().current, TCrystalId::A);
  Click(*lower);
  Click(*lower2);
  EXPECT_EQ(state().current, TCrystalId::B);
  // A horizontal line: the normal is the interface normal, (0 0 1), d = a.
  EXPECT_TRUE(Info() == "Plane: \n(0,0,1)\nd-spac.: \n5.43\u00c5" || Info() == "Plane: \n(0,0,-1)\nd-spac.: \n5.43\u00c5")
      << Info();
  // The info tool without Option reads the interface coordinates.
  UseTool(TCanvasTool::kInfo);
  Click(*lower);
  EXPECT_TRUE(Info().starts_with("Element: 'Si'\nIF Coord.: \nx = ")) << Info();
}

TEST_F(MeasureEditTools, AddedAtomsRadiusAndTheCapacity) {
  ShowSection();
  state().covRad[28] = 1.35f;
  state().measure.atomicNum = 29;
  UseTool(TCanvasTool::kAddAtom);
  const std::size_t before = state().screenAtoms.size();
  Click(WindowPoint(40, 60));
  ASSERT_EQ(state().screenAtoms.size(), before + 1);
  const auto copper = std::find_if(state().screenAtoms.begin(), state().screenAtoms.end(),
                                   [](const ScreenAtomRec& a) { return a.atomicNumber == 29; });
  ASSERT_NE(copper, state().screenAtoms.end());
  const ScreenAtomRec& added = *copper;
  const float s = state().xSection.angstromPerPixel;
  EXPECT_EQ(added.radius, static_cast<std::int32_t>(1.35f * 0.5f / s));
  EXPECT_EQ(std::string(added.symbol), "Cu");
  EXPECT_EQ(added.sx, 40);
  EXPECT_EQ(added.sy, 60);
  EXPECT_NE(view().OffscreenPort().GetPixel(WindowPoint(40, 60)), platform::kWhite);
  // Full: refused with the message, nothing added.
  state().maxAtoms = static_cast<std::int32_t>(state().screenAtoms.size() / 2);
  Click(WindowPoint(80, 60));
  EXPECT_EQ(state().screenAtoms.size(), before + 1);
  EXPECT_EQ(messages, std::vector<std::string>{"too many atoms"});
}

TEST_F(MeasureEditTools, AddingWithOneLayerShownRebuildsTheLayerMenu) {
  state().view.resetLayers = true;
  ShowSection();
  state().view.resetLayers = false;
  ASSERT_GE(state().layers.layers.size(), 3u);
  const TLayer shown = state().layers.layers[1];
  state().layers.currentLayer = 1, state().layers.barValue = 3;
  // An atom on the canvas's far side, behind every layer.
  state().measure.zPos = shown.from - 2.0f;
  UseTool(TCanvasTool::kAddAtom);
  Click(WindowPoint(50, 50));
  ASSERT_GE(state().layers.currentLayer, 0);
  EXPECT_EQ(state().layers.layers[static_cast<std::size_t>(state().layers.currentLayer)].from, shown.from);
  EXPECT_EQ(state().layers.barValue, state().layers.currentLayer + 2);
  EXPECT_EQ(view().LayerMenu().ItemCount(), static_cast<int>(state().layers.layers.size()) + 1);
}

TEST_F(MeasureEditTools, DeletedAndMovedStacks) {
  ShowSection();
  const auto four = Tetrahedron();
  ASSERT_TRUE(four.has_value());
  // The vertex's column holds atoms at several depths.
  const auto column = AtomsAt(four->vertex);
  ASSERT_GE(column.size(), 2u);
  UseTool(TCanvasTool::kDeleteAtom);
  Click(four->vertex);
  for (const std::size_t i : column) EXPECT_LT(state().screenAtoms[i].occupancy, 0);
  const std::uint64_t beeps = platform::BeepCount();
  Click(four->vertex);
  EXPECT_EQ(platform::BeepCount(), beeps + 1);

  // The partner's column dragged 30 pixels right and 20 down: all on one pixel, each keeping its
  // place relative to the others.
  const auto stack = AtomsAt(four->up);
  ASSERT_GE(stack.size(), 2u);
  std::vector<ScreenAtomRec> start;
  for (const std::size_t i : stack) start.push_back(state().screenAtoms[i]);
  UseTool(TCanvasTool::kMoveAtom);
  std::vector<std::string> lines;
  const auto shown = state().hooks.status;
  state().hooks.status = [&](std::string_view text) {
    lines.emplace_back(text);
    if (shown) shown(text);
  };
  const platform::Point to{four->up.h + 30, four->up.v + 20};
  Drag(four->up, {{four->up.h + 10, four->up.v + 5}, to});
  const float s = state().xSection.angstromPerPixel;
  // The position line follows the drag: the pixel offset downward, the Å offset upward.
  const std::string last = platform::FormatText("\u2206x,\u2206y: 30px,20px (%.2f\u00c5,%.2f\u00c5)", 30 * s, -20 * s);
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.ends_with(last); }));
  for (std::size_t k = 0; k < stack.size(); ++k) {
    const ScreenAtomRec& a = state().screenAtoms[stack[k]];
    EXPECT_EQ(a.sx, to.h);
    EXPECT_EQ(yRes() - a.sy - 1, to.v);
    EXPECT_NEAR(a.rx - start[k].rx, 30 * s, 1e-4);
    EXPECT_NEAR(a.ry - start[k].ry, -20 * s, 1e-4);
    EXPECT_GT(a.occupancy, 0);
  }
  // The picture and the window agree, the atoms drawn at their new place only.
  const platform::TPort& world = view().OffscreenPort();
  EXPECT_NE(world.GetPixel(to), platform::kWhite);
  const platform::Rect area = view().DrawingArea();
  for (std::int32_t v = area.top; v < area.bottom; v += 3)
    for (std::int32_t h = area.left; h < area.right; h += 3)
      ASSERT_EQ(window().Port().GetPixel({h, v}), world.GetPixel({h, v})) << h << "," << v;
}

// The drag sprite written straight into the window's pixels gives what its copy through a clipped
// port gives: the picture over both squares, the lifted stack's pixels at the new place only.
TEST_F(MeasureEditTools, TheDragSpriteStampsAsItsCopyDoes) {
  ShowSection();
  const auto four = Tetrahedron();
  ASSERT_TRUE(four.has_value());
  const auto pick = PickAtom(state(), four->up);
  ASSERT_TRUE(pick.has_value());
  const TAtomDrag drag = BeginAtomDrag(state(), *pick, PickedStack(*pick));
  const platform::Point from = drag.startPoint, to{from.h + 25, from.v + 10};
  const platform::Rect area = view().DrawingArea();
  auto shown = [&](bool clipped) {
    ReDrawScreenAtoms(state(), view());
    if (clipped) port().ClipRect(area);
    TAtomDragSprite sprite(state(), drag);
    sprite.Show(view(), from, from);
    sprite.Show(view(), from, to);
    port().ClipWideOpen();
    std::vector<platform::RGBColor> pixels;
    for (std::int32_t v = area.top; v < area.bottom; ++v)
      for (std::int32_t h = area.left; h < area.right; ++h) pixels.push_back(port().GetPixel({h, v}));
    return pixels;
  };
  EXPECT_EQ(shown(false), shown(true));
  const platform::TPort& world = view().OffscreenPort();
  EXPECT_EQ(port().GetPixel(from), world.GetPixel(from));
  EXPECT_NE(port().GetPixel(to), world.GetPixel(to));
  EndAtomDrag(state(), drag);
}

TEST_F(MeasureEditTools, AtomDialogInTheRotatedViewRefusesOne) {
  // The rotatable model of the opened file: the info tool edits the unit-cell atom.
  UseTool(TCanvasTool::kInfo);
  const ScreenAtomRec front = *std::max_element(state().screenAtoms.begin(), state().screenAtoms.end(),
                                                [](const auto& a, const auto& b) { return a.depth < b.depth; });
  const std::int32_t index = front.atomicNumber;
  const AtomRec before = state().CurrentXtal().atoms.at(static_cast<std::size_t>(index));
  auto typeInto = [&](std::vector<std::pair<int, std::string>> fields) {
    answer = [fields](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      if (q.window == nullptr) return a;
      EXPECT_EQ(q.layout, "139");
      for (const auto& [item, text] : fields) q.window->SetControlText(platform::ItemId(item), text);
      q.window->ClickControl(platform::ItemId(1));
      return a;
    };
  };
  typeInto({{4, "1"}, {3, "Qq"}});
  Click(WindowPoint(front.sx, front.sy));
  const AtomRec& after = state().CurrentXtal().atoms.at(static_cast<std::size_t>(index));
  EXPECT_EQ(after.x, before.x);
  EXPECT_EQ(after.atomicNumber, 14);
  // 0 belongs to the cell; germanium replaces silicon.
  typeInto({{4, "0"}, {3, "Ge"}});
  Click(WindowPoint(front.sx, front.sy));
  const AtomRec& changed = state().CurrentXtal().atoms.at(static_cast<std::size_t>(index));
  EXPECT_EQ(changed.x, 0.0f);
  EXPECT_EQ(changed.atomicNumber, 32);
  EXPECT_TRUE(messages.empty());
}

// The add-atom settings: typed values stored on OK (an emptied field keeps its value), nothing on
// Cancel; text that is no number is refused saying so, and the dialog stays until it is mended.
TEST_F(MeasureEditTools, AddAtomSettings) {
  int button = 1, rounds = 0;
  answer = [&](const platform::TModalQuestion& q) {
    platform::TModalAnswer a;
    if (q.window == nullptr) return a;
    EXPECT_EQ(q.layout, "138");
    if (rounds++ == 0) {
      EXPECT_EQ(q.window->GetControlText(platform::ItemId(3)), "0.50");
    }
    q.window->SetControlText(platform::ItemId(3), "0.8");
    q.window->SetControlText(platform::ItemId(4), "");
    q.window->SetControlText(platform::ItemId(5), rounds == 2 ? "1.25" : "deep");
    q.window->ClickControl(platform::ItemId(button));
    return a;
  };
  state().measure.zPos = 2.5f;
  button = 2;
  EXPECT_FALSE(SetAddAtomData(state()));
  EXPECT_FLOAT_EQ(state().view.dwFactor, 0.5f);
  EXPECT_FLOAT_EQ(state().measure.zPos, 2.5f);
  button = 1;
  rounds = 0;
  EXPECT_TRUE(SetAddAtomData(state()));
  EXPECT_EQ(rounds, 2);
  EXPECT_EQ(messages, std::vector<std::string>{"\"deep\" is not a number"});
  EXPECT_FLOAT_EQ(state().view.dwFactor, 0.8f);
  EXPECT_FLOAT_EQ(state().view.occFactor, 1.0f);
  EXPECT_FLOAT_EQ(state().measure.zPos, 1.25f);
}

// The add-atom settings with a Debye-Waller factor below 0 or an occupancy beyond a whole site:
// refused with the field's message, the dialog stays and the settings keep their values.
TEST_F(MeasureEditTools, AddAtomSettingsRefuseValuesNoAtomHas) {
  const struct {
    int item;
    const char* typed;
    const char* refusal;
  } cases[] = {
      {3, "-0.5", "The Debye-Waller factor must lie between 0 and 1000000 \u00c5\u00b2"},
      {4, "1.5", "The occupancy must lie between 0 and 1"},
      {4, "-1", "The occupancy must lie between 0 and 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    messages.clear();
    int rounds = 0;
    answer = [&](const platform::TModalQuestion& q) {
      if (q.window == nullptr) return platform::TModalAnswer{};
      if (rounds++ == 0) q.window->SetControlText(platform::ItemId(c.item), c.typed);
      q.window->ClickControl(platform::ItemId(rounds == 1 ? 1 : 2));
      return platform::TModalAnswer{};
    };
    EXPECT_FALSE(SetAddAtomData(state()));
    EXPECT_EQ(rounds, 2);
    EXPECT_EQ(messages, std::vector<std::string>{c.refusal});
    EXPECT_FLOAT_EQ(state().view.dwFactor, 0.5f);
    EXPECT_FLOAT_EQ(state().view.occFactor, 1.0f);
  }
}

TEST_F(MeasureEditTools, RemoveCloseAtomsAtZeroRemovesNothing) {
  ShowSection();
  answer = [](const platform::TModalQuestion& q) {
    platform::TModalAnswer a;
    if (q.window == nullptr) return a;
    q.window->SetControlText(platform::ItemId(3), "0");
    q.window->ClickControl(platform::ItemId(1));
    return a;
  };
  ASSERT_TRUE(test::ChooseFromMenu(platform::FourChar("Brca")));
  EXPECT_FLOAT_EQ(state().view.nearestApproximity, 0.0f);
  for (const ScreenAtomRec& a : state().screenAtoms) EXPECT_GT(a.occupancy, 0);
}

}  // namespace
}  // namespace qrvs::builder::test
