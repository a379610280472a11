// Presses on PrismolithX's canvas posted as a person makes them: which tool fits which view (the
// alerts as a table), the magnifier's factors and its quarter-interval rule, the guide ruler's
// lines, the light widget, the background picture's move and scale, and the grow box.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "builder/CanvasDrags.h"
#include "builder/ScreenAtoms.h"
#include "builder/CanvasTool.h"
#include "builder/Layers.h"
#include "builder/ui/CanvasMouse.h"
#include "builder/ui/CanvasObjects.h"
#include "builder/ui/ViewCommands.h"
#include "platform/ui/OffscreenWorld.h"
#include "tests/builder/ui/CanvasTestSupport.h"
#include "tests/builder/ui/MenuChoice.h"
#include "tests/builder/ui/ViewWindowTestSupport.h"

namespace qrvs::builder::test {
namespace {

using platform::MakeRect;
using platform::Point;

class CanvasMouse : public TCanvasFixture {};

enum class TView { kRotatable, kSection, kInterface };

class CanvasDispatch : public CanvasMouse {
public:
  void ShowView(TView view) {
    if (view == TView::kInterface) {
      ShowSiNaClInterface();
      return;
    }
    OpenCrystal(TCrystalId::A, "Si.at");
    if (view == TView::kSection) ShowSection({1, 1, 0}, 30, 20);
  }
};

TEST_F(CanvasDispatch, ToolsThatDoNotFitTheViewSayWhy) {
  struct TCase {
    TView view;
    TCanvasTool tool;
    bool flatBalls;
    int alert;  // 0: none
  };
  const std::vector<TCase> cases = {
      {TView::kRotatable, TCanvasTool::kMoveAtom, false, 4004},
      {TView::kRotatable, TCanvasTool::kAddAtom, false, 4004},
      {TView::kRotatable, TCanvasTool::kDeleteAtom, false, 4004},
      {TView::kRotatable, TCanvasTool::kCell, false, 4000},
      {TView::kRotatable, TCanvasTool::kPlane, false, 4000},
      {TView::kRotatable, TCanvasTool::kBoundary, false, 4003},
      {TView::kRotatable, TCanvasTool::kLighting, true, 4001},
      {TView::kSection, TCanvasTool::kBoundary, false, 4003},
      {TView::kSection, TCanvasTool::kRotate, false, 4002},
      {TView::kSection, TCanvasTool::kAnimate, false, 4005},
      {TView::kSection, TCanvasTool::kLighting, true, 4001},
      {TView::kSection, TCanvasTool::kMoveAtom, false, 0},
      {TView::kSection, TCanvasTool::kCell, false, 0},
      {TView::kSection, TCanvasTool::kPlane, false, 0},
      {TView::kSection, TCanvasTool::kPicker, false, 0},
      {TView::kInterface, TCanvasTool::kAnimate, false, 4005},
      {TView::kInterface, TCanvasTool::kBoundary, false, 0},
      {TView::kInterface, TCanvasTool::kRotate, false, 0},
      {TView::kInterface, TCanvasTool::kAddAtom, false, 0},
  };
  TView shown = TView::kRotatable;
  bool first = true;
  for (const TCase& c : cases) {
    if (first || c.view != shown) {
      ShowView(c.view);
      shown = c.view;
      first = false;
    }
    state().view.threeDBalls = !c.flatBalls;
    UseTool(c.tool);
    alerts.clear();
    Click({200, 200});
    const std::vector<std::string> expected =
        c.alert == 0 ? std::vector<std::string>{} : std::vector<std::string>{CanvasAlertText(c.alert)};
    EXPECT_EQ(alerts, expected) << "view " << int(c.view) << " tool " << ToolRow(c.tool);
  }
}

TEST_F(CanvasDispatch, MagnifierFactorsOnTheModelAndTheSection) {
  struct TCase {
    bool shift, option;
    double factor;
  };
  const std::vector<TCase> cases = {{false, false, 1.1}, {true, false, 2.0}, {false, true, 1 / 1.1}, {true, true, 0.5}};
  ShowView(TView::kRotatable);
  UseTool(TCanvasTool::kMagnify);
  for (const TCase& c : cases) {
    const float m = state().view.magnification, s = state().geometry.scale;
    Click({250, 200}, Keys(c.shift, c.option));
    EXPECT_NEAR(state().view.magnification / m, c.factor, 1e-5) << c.shift << c.option;
    // Å per pixel the other way: the picture grows with the magnification.
    EXPECT_NEAR(s / state().geometry.scale, c.factor, 1e-5) << c.shift << c.option;
  }
  ShowSection({1, 1, 0}, 30, 20);
  UseTool(TCanvasTool::kArrow);
  Drag({100, 100}, {{180, 140}}, Keys(false, true));
  ASSERT_EQ(view().Objects().lines.Count(), 1);
  UseTool(TCanvasTool::kMagnify);
  for (const TCase& c : cases) {
    const float m = state().view.magnification, s = state().xSection.angstromPerPixel;
    Click({250, 200}, Keys(c.shift, c.option));
    EXPECT_NEAR(state().view.magnification / m, c.factor, 1e-5) << c.shift << c.option;
    EXPECT_NEAR(s / state().xSection.angstromPerPixel, c.factor, 1e-4) << c.shift << c.option;
    EXPECT_EQ(view().Objects().lines.Count(), 0);  // the annotations no longer fit the atoms
  }
}

TEST_F(CanvasDispatch, PressesWithinAQuarterOfTheDoubleClickIntervalCountOnce) {
  ShowView(TView::kSection);
  UseTool(TCanvasTool::kMagnify);
  const std::uint32_t quarter = platform::DoubleClickTicks() / 4;
  ASSERT_GE(quarter, 2u);
  const float m0 = state().view.magnification;
  Click({250, 200});
  platform::AdvanceTicks(quarter - 1);
  Click({250, 200}, {}, true);
  EXPECT_NEAR(state().view.magnification, m0 * 1.1f, 1e-5);
  // The ignored press counts as the last one: a third press a quarter after it acts.
  platform::AdvanceTicks(quarter);
  Click({250, 200}, {}, true);
  EXPECT_NEAR(state().view.magnification, m0 * 1.1f * 1.1f, 1e-5);
}

TEST_F(CanvasDispatch, EmptyCanvasTakesOnlyTheArrow) {
  ASSERT_EQ(state().view.currentView, TViewKind::kNothing);
  for (TCanvasTool tool :
       {TCanvasTool::kRotate, TCanvasTool::kMoveAtom, TCanvasTool::kAnimate, TCanvasTool::kMagnify}) {
    UseTool(tool);
    Click({200, 200});
  }
  EXPECT_TRUE(alerts.empty());
  EXPECT_FLOAT_EQ(state().view.magnification, 1.0f);
}

TEST_F(CanvasDispatch, RotateToolTurnsTheModel) {
  ShowView(TView::kRotatable);
  UseTool(TCanvasTool::kRotate);
  const TMatrix before = state().geometry.displayRot;
  Drag({200, 200}, {{220, 200}, {240, 200}});
  EXPECT_NE(state().geometry.displayRot.m[0][0], before.m[0][0]);
  EXPECT_TRUE(alerts.empty());
}

TEST_F(CanvasDispatch, ModelMagnificationKeepsToTheSectionsRange) {
  ShowView(TView::kRotatable);
  UseTool(TCanvasTool::kMagnify);
  state().view.magnification = 600;
  const float s = state().geometry.scale;
  Click({250, 200}, Keys(true));  // twice would be 1200
  EXPECT_FLOAT_EQ(state().view.magnification, kGreatestMagnification);
  EXPECT_NEAR(s / state().geometry.scale, kGreatestMagnification / 600.0, 1e-4);
  Click({250, 200}, Keys(true));
  EXPECT_FLOAT_EQ(state().view.magnification, kGreatestMagnification);
}

TEST_F(CanvasDispatch, ArrowSelectsTheAtomUnderItAndClearsOnEmptyCanvas) {
  ShowView(TView::kSection);
  UseTool(TCanvasTool::kArrow);
  // An atom well inside the canvas, and what the hit test finds at its centre.
  std::size_t atom = 0;
  for (; atom < state().screenAtoms.size(); ++atom) {
    const Point p = AtomPoint(atom);
    if (p.h > 100 && p.h < 400 && p.v > 100 && p.v < 300) break;
  }
  ASSERT_LT(atom, state().screenAtoms.size());
  const TAtomHit hit = HitScreenAtoms(state(), AtomPoint(atom));
  ASSERT_GE(hit.index, 0);
  Click(AtomPoint(atom));
  for (const std::int32_t i : hit.sites) EXPECT_EQ(state().screenAtoms[static_cast<std::size_t>(i)].state, 1) << i;
  // A press between the atoms clears the selection.
  Point empty{0, 0};
  for (int h = 30; h < 480 && empty.h == 0; h += 3)
    if (HitScreenAtoms(state(), {h, 30}).index < 0) empty = {h, 30};
  ASSERT_NE(empty.h, 0);
  Click(empty);
  for (const ScreenAtomRec& a : state().screenAtoms) EXPECT_NE(a.state, 1);
  // The rotatable model has no atom selection by the arrow.
  ShowView(TView::kRotatable);
  UseTool(TCanvasTool::kArrow);
  Click({256, 200});
  for (const ScreenAtomRec& a : state().screenAtoms) EXPECT_NE(a.state, 1);
}

TEST_F(CanvasDispatch, LayerBarArrowShowsTheNextLayer) {
  ShowView(TView::kSection);
  CreateLayers(state());  // as a cross-section makes them
  view().RebuildLayerMenu();
  ASSERT_GT(state().layers.layers.size(), 1u);
  UseTool(TCanvasTool::kMagnify);  // the bar answers whatever the tool
  const platform::Rect bar = view().LayerBar().Bounds();
  const auto before = WindowPixels(view());
  Click({bar.right - 8, bar.top + 7});
  EXPECT_EQ(state().layers.barValue, 2);
  EXPECT_EQ(state().layers.currentLayer, 0);
  EXPECT_FLOAT_EQ(state().view.magnification, 1.0f);
  // Only the first layer is painted now.
  EXPECT_NE(WindowPixels(view()), before);
}

// ---- Guide ruler ---------------------------------------------------------------------------------

TEST_F(CanvasDispatch, GuideRulerLineGrabbedWithinThreePixels) {
  ShowView(TView::kSection);
  UseTool(TCanvasTool::kArrow);
  state().guideRuler.visible = true;
  const platform::Rect area = view().DrawingArea();
  const std::int32_t cx = area.Width() / 2, cy = area.Height() / 2;
  // Far from the horizontal line, 3 pixels beside the vertical one: it follows the drag.
  Drag({cx + 3, cy + 60}, {{cx + 13, cy + 60}, {cx + 23, cy + 70}});
  EXPECT_EQ(state().guideRuler.h, 20);
  EXPECT_EQ(state().guideRuler.v, 0);
  // 4 pixels off the line where it is now: not grabbed.
  Drag({cx + 24, cy + 60}, {{cx + 40, cy + 60}});
  EXPECT_EQ(state().guideRuler.h, 20);
  // The horizontal line, 3 pixels above it.
  Drag({cx - 80, cy - 3}, {{cx - 80, cy - 13}});
  EXPECT_EQ(state().guideRuler.v, -10);
  EXPECT_EQ(state().guideRuler.h, 20);
  // The pointer's place in the status line, in Å too in a section.
  const TXSection& x = state().xSection;
  const Point last{cx - 80, cy - 13};
  char expected[96];
  std::snprintf(expected, sizeof expected, "x,y: %dpx,%dpx (%.2f\u00c5,%.2f\u00c5)", last.h, last.v,
                double(last.h - x.leftColumn) * x.angstromPerPixel,
                double(yRes() - last.v - x.centreRow - 1) * x.angstromPerPixel);
  EXPECT_EQ(canvas().StatusText(), expected);
  EXPECT_EQ(state().canvasMouse.cursorPos, last);
  // Hidden, it is not there to grab.
  state().guideRuler.visible = false;
  Drag({cx + 20, cy + 60}, {{cx + 40, cy + 60}});
  EXPECT_EQ(state().guideRuler.h, 20);
}

TEST_F(CanvasDispatch, GuideRulerDragLeavesTheStripsAlone) {
  ShowView(TView::kSection);
  UseTool(TCanvasTool::kArrow);
  state().guideRuler.visible = true;
  window().InvalidateAll();
  window().UpdateNow();
  // The pixels of the two ruler strips (the status strip below shows the pointer's place).
  const platform::Rect clip = CanvasDrawingClip(view());
  const auto outside = [&] {
    std::vector<platform::RGBColor> pixels;
    for (const platform::Rect& strip : {canvas().Controls().hGuide, canvas().Controls().vGuide})
      for (int v = strip.top; v < strip.bottom; ++v)
        for (int h = strip.left; h < strip.right; ++h) pixels.push_back(port().GetPixel({h, v}));
    return pixels;
  };
  const auto before = outside();
  ASSERT_FALSE(before.empty());
  const platform::Rect area = view().DrawingArea();
  const std::int32_t cx = area.Width() / 2, cy = area.Height() / 2;
  // Both lines dragged, no repaint in between: the strips they cross keep their pixels.
  Drag({cx + 2, cy + 60}, {{cx + 12, cy + 60}, {cx + 31, cy + 64}});
  Drag({cx - 80, cy - 2}, {{cx - 80, cy - 20}, {cx - 70, cy - 41}});
  ASSERT_EQ(state().guideRuler.h, 29);
  ASSERT_EQ(state().guideRuler.v, -39);
  EXPECT_EQ(outside(), before);
  // Inside the clip the lines are where the ruler now puts them.
  const platform::RGBColor onLine = port().GetPixel({cx + 29, clip.top + 40});
  window().InvalidateAll();
  window().UpdateNow();
  EXPECT_EQ(outside(), before);
  EXPECT_EQ(port().GetPixel({cx + 29, clip.top + 40}), onLine);
}

// ---- Light widget --------------------------------------------------------------------------------

class LightWidget : public CanvasDispatch {
protected:
  void SetUp() override {
    ShowView(TView::kSection);
    state().view.threeDBalls = true;
    UseTool(TCanvasTool::kLighting);
  }
  // The overlay picture's pixels of the disk about c that are white.
  int WhiteInDisk(Point c) {
    const platform::TPort& overlay = canvas().OverlayWorld()->Port();
    int white = 0;
    for (int dv = -26; dv <= 26; ++dv)
      for (int dh = -26; dh <= 26; ++dh)
        if (dh * dh + dv * dv <= 26 * 26 && overlay.GetPixel({c.h + dh, c.v + dv}) == platform::kWhite) ++white;
    return white;
  }
  static int DiskPixels() {
    int n = 0;
    for (int dv = -26; dv <= 26; ++dv)
      for (int dh = -26; dh <= 26; ++dh) n += dh * dh + dv * dv <= 26 * 26;
    return n;
  }
};

TEST_F(LightWidget, DragToTheCentreLightsFromTheFront) {
  // Light (1, 1, 3): k = √(6400/11) = 24.12; the centre lies at (200 − 24.12, 200 + 24.12).
  const Point centre{175, 224};
  Drag({200, 200}, {{190, 210}, centre});
  EXPECT_FLOAT_EQ(state().view.lightX, 0);
  EXPECT_FLOAT_EQ(state().view.lightY, 0);
  EXPECT_NEAR(state().view.lightZ, std::sqrt(11.0), 1e-4);  // the start light's length
  EXPECT_EQ(WhiteInDisk(centre), DiskPixels());             // the whole disk lit
  EXPECT_EQ(state().view.currentTool, TCanvasTool::kArrow);  // the widget gives the arrow back
}

TEST_F(LightWidget, HandleBeyondEightyPixelsLightsInThePlane) {
  const Point centre{175, 224};
  // 100 pixels to the right of the centre: from the right, grazing.
  Drag({200, 200}, {{275, 224}});
  const double k = std::sqrt(6400.0 / 11);
  EXPECT_NEAR(state().view.lightX, 100 / k, 1e-4);
  EXPECT_FLOAT_EQ(state().view.lightY, 0);
  EXPECT_FLOAT_EQ(state().view.lightZ, 0.001f);
  // About half of the disk lit, the right half.
  const int white = WhiteInDisk(centre);
  EXPECT_NEAR(white, DiskPixels() / 2, DiskPixels() / 20);
  EXPECT_EQ(canvas().OverlayWorld()->Port().GetPixel({centre.h + 20, centre.v}), platform::kWhite);
  EXPECT_NE(canvas().OverlayWorld()->Port().GetPixel({centre.h - 20, centre.v}), platform::kWhite);
}

TEST_F(LightWidget, NoWidgetWithinThirtyPixelsOfTheEdge) {
  // From (40, 40) the centre would lie at (15, 64): too near the left edge.
  Drag({40, 40}, {{60, 60}});
  EXPECT_FLOAT_EQ(state().view.lightX, 1);
  EXPECT_FLOAT_EQ(state().view.lightY, 1);
  EXPECT_FLOAT_EQ(state().view.lightZ, 3);
  EXPECT_EQ(state().view.currentTool, TCanvasTool::kLighting);
}

// ---- Background picture --------------------------------------------------------------------------

class BackgroundPicture : public CanvasMouse {
protected:
  void SetUp() override {
    UseTool(TCanvasTool::kArrow);
    TBackgroundPlacement& b = state().background;
    b.present = true;
    b.imageWidth = 100;
    b.imageHeight = 60;
    b.frame = MakeRect(0, 0, 100, 60);
    b.rect = MakeRect(100, 100, 200, 160);
  }
};

TEST_F(BackgroundPicture, MovedFromInsideScaledFromItsCorners) {
  // Straight up by 10 from the top-left handle: 10 rows more above and below, 20 × 5/3 wider.
  Drag({102, 102}, {{102, 97}, {102, 92}});
  EXPECT_EQ(state().background.rect, MakeRect(84, 90, 217, 170));
  // Up and to the right from the top-left handle does not fit its diagonal: nothing.
  Drag({86, 92}, {{96, 82}});
  EXPECT_EQ(state().background.rect, MakeRect(84, 90, 217, 170));
  // From the middle it moves.
  Drag({150, 130}, {{155, 137}});
  EXPECT_EQ(state().background.rect, MakeRect(89, 97, 222, 177));
}

TEST_F(BackgroundPicture, ShrunkPastItsMiddleKeepsEightRows) {
  // The bottom-right handle (its lowest 4 rows) dragged far up and left.
  Drag({198, 158}, {{148, 108}, {98, 58}});
  const platform::Rect r = state().background.rect;
  EXPECT_EQ(r.Height(), 8);
  EXPECT_EQ(r.top + r.bottom, 100 + 160);  // about its middle
  EXPECT_EQ(r.Width(), 13);                // near(8 × 5/3)
}

// ---- Grow box ------------------------------------------------------------------------------------

TEST_F(CanvasDispatch, GrowBoxResizesTheCanvasAndRecentresThePicture) {
  ShowView(TView::kSection);
  TBackgroundPlacement& b = state().background;
  b.present = true;
  b.imageWidth = 100;
  b.imageHeight = 60;
  b.frame = MakeRect(0, 0, 100, 60);
  b.rect = MakeRect(10, 10, 150, 94);  // moved and scaled
  // A line annotation, Option-dragged with the arrow.
  UseTool(TCanvasTool::kArrow);
  Drag({100, 100}, {{140, 120}, {180, 140}}, Keys(false, true));
  ASSERT_EQ(view().Objects().lines.Count(), 1);
  const platform::Rect before = port().Bounds();
  const float scaleBefore = state().xSection.angstromPerPixel;
  const Point grip{before.right - 8, before.bottom - 8};
  ASSERT_TRUE(canvas().Controls().grow.left <= grip.h);
  Drag(grip, {{grip.h + 20, grip.v + 10}, {grip.h + 40, grip.v + 30}});
  const platform::Rect after = port().Bounds();
  EXPECT_EQ(view().Objects().lines.Count(), 0);  // their places no longer fit
  EXPECT_EQ(after.Width(), before.Width() + 40);
  EXPECT_EQ(after.Height(), before.Height() + 30);
  EXPECT_EQ(state().geometry.xRes, after.Width());
  EXPECT_EQ(state().geometry.yRes, after.Height() - kBottomStrip);
  // The picture at its own size, centred on the new port as on loading.
  EXPECT_EQ(b.rect, MakeRect(after.right / 2 - 50, after.bottom / 2 - 30, after.right / 2 + 50, after.bottom / 2 + 30));
  const std::int32_t w = state().geometry.xRes, h = state().geometry.yRes;
  // The section projected anew: the larger canvas holds it at a finer scale.
  EXPECT_LT(state().xSection.angstromPerPixel, scaleBefore);
  EXPECT_GE(canvas().OverlayWorld()->Bounds().Width(), w);
  EXPECT_GE(canvas().OverlayWorld()->Bounds().Height(), h);
  EXPECT_EQ(canvas().Controls().grow, MakeRect(after.Width() - 15, after.Height() - 15, after.Width(), after.Height()));
}

// The window manager's frame resizes the canvas as the grow box does.
TEST_F(CanvasDispatch, AResizeByTheWindowFrameDropsTheAnnotationsToo) {
  ShowView(TView::kSection);
  TBackgroundPlacement& b = state().background;
  b.present = true;
  b.imageWidth = 100;
  b.imageHeight = 60;
  b.frame = MakeRect(0, 0, 100, 60);
  b.rect = MakeRect(10, 10, 150, 94);
  UseTool(TCanvasTool::kArrow);
  Drag({100, 100}, {{140, 120}, {180, 140}}, Keys(false, true));
  ASSERT_EQ(view().Objects().lines.Count(), 1);
  const platform::Rect before = port().Bounds();
  canvas().PlatformWindow()->SetContentSize(before.Width() + 24, before.Height() + 16);
  platform::DeliverPostedEvents();
  const platform::Rect after = port().Bounds();
  ASSERT_EQ(after.Width(), before.Width() + 24);
  EXPECT_EQ(view().Objects().lines.Count(), 0);
  EXPECT_EQ(b.rect, MakeRect(after.right / 2 - 50, after.bottom / 2 - 30, after.right / 2 + 50, after.bottom / 2 + 30));
}

// One click of the magnifier on a section opened and drawn from the menus (Si110.at, Draw
// Crystal A… down [1 1 0], 20 × 20 Å): the frame grows by 1.1 about its centre, and every atom
// keeps its place against it, scaled 1.1 about that centre, and is drawn there.
TEST_F(CanvasDispatch, AZoomStepScalesEveryAtomAboutTheFramesCentre) {
  const std::filesystem::path file = home.Folder() / "Si110.at";
  std::filesystem::copy_file(std::filesystem::path(QRVS_TEST_DATA_DIR) / ".." / ".." / "examples" / "Si110.at", file);
  answer = [&](const platform::TModalQuestion& q) {
    platform::TModalAnswer a;
    if (q.kind == platform::QuestionKind::OpenPanel) a.file = file;
    if (q.window == nullptr) return a;
    if (q.layout == "143") {
      q.window->ClickControl(platform::ItemId(4));  // a cross-section
      const char* fields[][2] = {{"5", "1"}, {"6", "1"}, {"7", "0"}, {"9", "20"}, {"10", "20"}};
      for (const auto& [item, text] : fields) q.window->SetControlText(platform::ItemId(std::stoi(item)), text);
    }
    q.window->ClickControl(platform::ItemId(1));
    return a;
  };
  ASSERT_TRUE(ChooseFromMenu(platform::FourChar("BopA")));
  ASSERT_TRUE(ChooseFromMenu(platform::FourChar("BdwA")));
  platform::DeliverPostedEvents();
  answer = nullptr;
  ASSERT_TRUE(state().view.ShowsCrystal(TXtalViewKind::kSection));
  struct TFrame {
    double left, right, bottom, top;
    bool Holds(double h, double v) const { return h >= left && h <= right && v >= bottom && v <= top; }
  };
  const auto frame = [this] {
    const TXSection& x = state().xSection;
    return TFrame{double(x.left), double(x.right), double(x.bottom), double(x.top)};
  };
  const TFrame before = frame();
  const std::vector<ScreenAtomRec> atoms = state().screenAtoms;
  ASSERT_GT(atoms.size(), 100u);
  UseTool(TCanvasTool::kMagnify);
  Click({250, 200});
  const TFrame after = frame();
  EXPECT_NEAR(after.right - after.left, 1.1 * (before.right - before.left), 1.0);
  EXPECT_NEAR(after.top - after.bottom, 1.1 * (before.top - before.bottom), 1.0);
  const double ch = (before.left + before.right) / 2, cv = (before.bottom + before.top) / 2;
  EXPECT_NEAR((after.left + after.right) / 2, ch, 0.5);
  EXPECT_NEAR((after.bottom + after.top) / 2, cv, 0.5);
  ASSERT_EQ(state().screenAtoms.size(), atoms.size());
  int insideBefore = 0, insideAfter = 0;
  for (std::size_t k = 0; k < atoms.size(); ++k) {
    const ScreenAtomRec& was = atoms[k];
    const ScreenAtomRec& now = state().screenAtoms[k];
    insideBefore += before.Holds(was.sx, was.sy);
    insideAfter += after.Holds(now.sx, now.sy);
    EXPECT_NEAR(now.sx, ch + 1.1 * (was.sx - ch), 1.0) << k;
    EXPECT_NEAR(now.sy, cv + 1.1 * (was.sy - cv), 1.0) << k;
    // Drawn where it lies: the window shows the atom's colour at its centre.
    EXPECT_NE(port().GetPixel(WindowPoint({now.sx, now.sy})), platform::kWhite) << k;
  }
  EXPECT_EQ(insideBefore, static_cast<int>(atoms.size()));
  EXPECT_EQ(insideAfter, insideBefore);
}

}  // namespace
}  // namespace qrvs::builder::test
