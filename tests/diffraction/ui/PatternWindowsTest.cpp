// The kinematical patterns' windows on the offscreen platform: the option dialogs filled and
// confirmed by a responder, their checks, colour swatches and zone proposals; painting into a
// port.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "crystal/TCrystal.h"
#include "platform/ui/ColorPicker.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "diffraction/RecipLatticeUserHooks.h"
#include "diffraction/TRecipLattice.h"
#include "diffraction/ui/RecipLatticeWindows.h"
#include "diffraction/ui/TPatternOptionDialog.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/diffraction/DiffractionTestSupport.h"

namespace {

using platform::FourChar;
using platform::QrvsId;
using Step = std::function<void(platform::TPlatformWindow&)>;

// Answers the dialog with the steps, then the button command.
platform::ModalResponder Answer(std::vector<Step> steps, const char* command = "ok  ") {
  // The steps and the command are captured by value because the responder runs later, inside the
  // modal loop, after Answer has returned. The command is copied as a pointer, so it must outlive
  // the responder, as the string literals used here do.
  return [steps, command](const platform::TModalQuestion& q) {
    platform::TModalAnswer answer;
    // A question that is not a dialog, such as an alert raised while the dialog is up, gets the
    // default answer and none of the steps.
    if (q.kind == platform::QuestionKind::Dialog && q.window) {
      for (const Step& s : steps) s(*q.window);
      answer.command = FourChar(command);
    }
    return answer;
  };
}

// The step changes the field's text and sends no key event; a test that needs the dialog to react
// to typing calls DoKeyDownInControl itself.
Step Type(int item, std::string text) {
  return [item, text](platform::TPlatformWindow& w) { w.SetControlText(QrvsId(item), text); };
}
Step Click(int item) {
  return [item](platform::TPlatformWindow& w) { w.ClickControl(QrvsId(item)); };
}

// One atom in a cubic cell of edge 4, so that spacings and directions can be worked out by hand:
// the spacing of (h k l) is 4/√(h²+k²+l²).
std::unique_ptr<TCrystal> SimpleCube() {
  return MakeDiffractionCrystal(4, 4, 4, 90, 90, 90, {{29, 0, 0, 0}});
}

TEST(PatternDialogs, VoltageSetsTheWavelengthAndConfirmingKeepsTheOrientation) {
  TDiffractionMessages quiet;
  auto cube = SimpleCube();
  TRecipLattice lattice(cube.get(), kSADPattern);
  lattice.SetSpotPatternZoneAxis(TVector(0, 0, 1, 0));
  lattice.Rotate(5, TypeRotAxis::kXAxis);  // a rotation made with the mouse
  // The copy is compared exactly below. Orienting the zone again would lose the 5° turn, so
  // equality shows that confirming did not do it.
  const TMatrix rotated = lattice.mRotation;
  {
    TQuestionRecorder answer(Answer({Type(13, "300")}));
    EXPECT_TRUE(RunPatternOptionDialog(lattice));
  }
  // The field takes kilovolts. With the relativistic correction λ = 12.264/√(V(1 + 0.9785e-6 V)),
  // 300 000 V gives about 12.264/622.9 = 0.01969 Å.
  EXPECT_NEAR(lattice.mWavelength, 0.0196875, 1e-6);
  EXPECT_EQ(lattice.mRotation, rotated);
  {
    TQuestionRecorder answer(Answer({Type(13, "200")}));
    EXPECT_TRUE(RunPatternOptionDialog(lattice));
  }
  // The lower voltage gives the longer wave: 12.264/489.0 = 0.02508 Å. The first confirmation
  // therefore leaves nothing behind that blocks a second change.
  EXPECT_NEAR(lattice.mWavelength, 0.0250793, 1e-6);
  // Toggling the Kikuchi switch marks the zone as changed: confirming orients afresh.
  {
    TQuestionRecorder answer(Answer({Click(6)}));
    EXPECT_TRUE(RunPatternOptionDialog(lattice));
  }
  EXPECT_NE(lattice.mRotation, rotated);
  EXPECT_FALSE(lattice.mShowKikuchi);
}

TEST(PatternDialogs, TypedZoneProposesTheXDirection) {
  TDiffractionMessages quiet;
  auto cube = SimpleCube();
  TRecipLattice lattice(cube.get(), kSADPattern);
  lattice.SetSpotPatternZoneAxis(TVector(0, 0, 1, 0));
  // The dialog is built directly instead of being run modally, so that the test can look at its
  // fields between two keystrokes.
  TSADPatternOptionDialog dialog(&lattice);
  platform::TPlatformWindow* w = dialog.PlatformWindow();
  ASSERT_NE(w, nullptr);
  w->SetControlText(QrvsId(20), "1");
  w->SetControlText(QrvsId(21), "1");
  w->SetControlText(QrvsId(22), "0");
  // The handler reads the zone from the fields, so the text has to be set before the key is
  // reported; the event itself carries nothing.
  dialog.DoKeyDownInControl(22, platform::TKeyEvent{});
  EXPECT_EQ(w->GetControlText(QrvsId(25)), "0");
  EXPECT_EQ(w->GetControlText(QrvsId(26)), "0");
  // The proposed direction must lie perpendicular to the zone: for [1 1 0] and (0 0 -1) the
  // product is 1·0 + 1·0 + 0·(-1) = 0.
  EXPECT_EQ(w->GetControlText(QrvsId(27)), "-1");
  // An index half typed, or mistyped, leaves the x direction as it is.
  for (const char* typed : {"-", "1,", "1.5", ""}) {
    w->SetControlText(QrvsId(21), typed);
    dialog.DoKeyDownInControl(21, platform::TKeyEvent{});
    EXPECT_EQ(w->GetControlText(QrvsId(27)), "-1") << typed;
  }
  // Collecting reads the fields as they stand, so the index emptied by the last round has to be
  // put back first.
  w->SetControlText(QrvsId(21), "1");
  // Confirmed: the zone [110] with x along (0 0 -1).
  dialog.CollectDialogInput();
  EXPECT_EQ(lattice.mZoneAxis, TVector(1, 1, 0, 0));
  EXPECT_EQ(lattice.mXDirection, TVector(0, 0, -1, 0));
  const TVector p = lattice.DisplayVector(0, 0, -1);
  // The chosen direction must point to the right on the display, not merely lie on the horizontal
  // axis, hence the sign test beside the zero y.
  EXPECT_GT(p.x, 0);
  EXPECT_NEAR(p.y, 0, 1e-5);
}

TEST(PatternDialogs, InvalidNumbersAreRefused) {
  TDiffractionMessages messages;
  auto cube = SimpleCube();
  TRecipLattice lattice(cube.get(), kKCBEDPattern);
  struct Case {
    int item;
    const char* text;
  };
  for (const Case& c : {Case{13, "0"}, Case{16, "-1"}, Case{12, "abc"}, Case{15, "0"},
                        Case{14, "0"}, Case{16, "400"}}) {
    // A new dialog for each case starts from the lattice's own values, so a refusal can come from
    // the one field changed here and not from the text of the case before.
    TKCBEDPatternOptionDialog dialog(&lattice);
    dialog.PlatformWindow()->SetControlText(QrvsId(c.item), c.text);
    // VerifyInput returns the number of the item it refuses. Item 16 appears twice because it is
    // bounded on both sides: -1 is too small and 400 too large.
    EXPECT_EQ(dialog.VerifyInput(), c.item) << c.item << " " << c.text;
  }
  EXPECT_FALSE(messages.messages.empty());
  TKCBEDPatternOptionDialog good(&lattice);
  // Zero means that nothing was refused: the lattice's untouched values must pass the dialog's own
  // checks.
  EXPECT_EQ(good.VerifyInput(), 0);
}

TEST(PatternDialogs, SwatchColoursChangeOnlyWhenConfirmed) {
  TDiffractionMessages quiet;
  auto cube = SimpleCube();
  TRecipLattice lattice(cube.get(), kRingPattern);
  const platform::RGBColor blue{0, 0, 65535};
  // The responder refers to the local colour, so the previous one must be put back before this
  // test ends.
  auto previous = platform::InstallColorResponder(
      [&](const platform::TColorRequest&) { return std::optional(blue); });
  {
    // The picker answers blue here as well, but the dialog is cancelled: the choice has to stay in
    // the dialog until OK, and the lattice's line keeps its black.
    TQuestionRecorder answer(Answer({Click(1)}, "not!"));
    EXPECT_FALSE(RunPatternOptionDialog(lattice));
  }
  EXPECT_EQ(lattice.mLineColor, (platform::RGBColor{0, 0, 0}));
  {
    TQuestionRecorder answer(Answer({Click(1)}));
    EXPECT_TRUE(RunPatternOptionDialog(lattice));
  }
  EXPECT_EQ(lattice.mLineColor, blue);
  platform::InstallColorResponder(previous);
}

TEST(PatternDialogs, RingSwitchesEnableTheirOptions) {
  TDiffractionMessages quiet;
  auto cube = SimpleCube();
  TRecipLattice lattice(cube.get(), kRingPattern);
  TRingPatternOptionDialog dialog(&lattice);
  platform::TPlatformWindow* w = dialog.PlatformWindow();
  EXPECT_FALSE(w->IsControlEnabled(QrvsId(2)));
  EXPECT_FALSE(w->IsControlEnabled(QrvsId(13)));
  w->SetControlValue(QrvsId(6), 1);
  // The test sets the value and then sends the command that goes with the item, dg06 for item 6;
  // the command is what brings the dependent controls up to date.
  dialog.DoDialogCommand(FourChar("dg06"));
  EXPECT_TRUE(w->IsControlEnabled(QrvsId(2)));
  EXPECT_FALSE(w->IsControlEnabled(QrvsId(13)));  // arcs on both sides
  w->SetControlValue(QrvsId(2), 0);
  dialog.DoDialogCommand(FourChar("dg02"));
  // Item 13 depends on two switches: item 6 must be on and item 2 off. With arcs on one side it
  // becomes available.
  EXPECT_TRUE(w->IsControlEnabled(QrvsId(13)));
  dialog.CollectDialogInput();
  EXPECT_TRUE(lattice.mArcRings);
  EXPECT_FALSE(lattice.mRingBothSides);
}

TEST(PatternPainting, SpotsAndThePreviewReachThePort) {
  TDiffractionMessages quiet;
  const TDiffractionFixture f = LoadDiffractionFixture("silicon");
  TRecipLattice sad(f.crystal.get(), kSADPattern);
  sad.SetSpotPatternZoneAxis(TVector(1, 1, 0, 0));
  platform::TOffscreenWorld world(platform::Rect{0, 0, 400, 400}, 32);
  // The port is cleared to white first, so a black pixel found later must have been painted.
  world.Port().EraseRect(world.Port().Bounds());
  sad.mShowKikuchi = false;
  DrawRecipLattice(sad, world.Port());
  EXPECT_EQ(world.Port().GetPixel({200, 200}), (platform::RGBColor{0, 0, 0}));
  // (1 -1 1) belongs to the zone [1 1 0], since 1·1 - 1·1 + 1·0 = 0, so it has a place in the
  // pattern.
  const TReflection* spot = sad.Reflection(1, -1, 1);
  ASSERT_TRUE(spot->visible);
  EXPECT_EQ(world.Port().GetPixel({spot->x, spot->y}), (platform::RGBColor{0, 0, 0}));
  // Twelve pixels away along both axes the background is still white: the spot is a small mark,
  // not a fill over the area.
  EXPECT_EQ(world.Port().GetPixel({spot->x + 12, spot->y + 12}).red, 65535);
  // Kikuchi lines in green: the middle of a vertical one.
  sad.mShowKikuchi = true;
  world.Port().EraseRect(world.Port().Bounds());
  // Layout and painting are called separately here, so that the test knows where the lines lie
  // before it looks for them in the port.
  const TPatternGeometry g = sad.Layout(world.Port().Bounds());
  PaintPatternGeometry(world.Port(), g);
  int checked = 0;
  for (const TPatternShape& s : g.shapes) {
    if (s.kind != TPatternShape::Kind::kSegment || s.x != s.x2) continue;
    // The sample at y = 300 is 100 pixels below the centre of the 400-pixel port, well away from
    // the central spot, which would cover the line's colour.
    EXPECT_EQ(world.Port().GetPixel({s.x, 300}), (platform::RGBColor{0, 65535, 0}));
    ++checked;
  }
  // Without this count the loop would pass even if the layout held no vertical segment at all.
  EXPECT_GT(checked, 0);

  const platform::Rect rect{20, 20, 220, 220};
  TRecipLattice preview(f.crystal.get(), rect, kCBEDSpotPattern);
  preview.SetZoneAxis(TVector(1, 1, 0, 0));
  world.Port().EraseRect(world.Port().Bounds());
  DrawCBEDSpotPattern(preview, world.Port(), rect);
  // The preview is laid out in its own rectangle: x = 20 is its left edge, and its centre is (20 +
  // 220)/2 = 120 on both axes, where 000 falls.
  EXPECT_EQ(world.Port().GetPixel({20, 100}), (platform::RGBColor{0, 0, 0}));  // the frame
  EXPECT_EQ(world.Port().GetPixel({120, 120}), (platform::RGBColor{0, 0, 0}));  // 000
  EXPECT_GT(gNumCBEDBeamsInImage, 0);
}

TEST(PatternPainting, TheObjectDrawDrawsThePattern) {
  TDiffractionMessages quiet;
  auto cube = SimpleCube();
  TRecipLattice lattice(cube.get(), kSADPattern);
  platform::TOffscreenWorld world(platform::Rect{0, 0, 300, 300}, 32);
  world.Port().EraseRect(world.Port().Bounds());
  // The hooks are shared by the whole program. The test empties them and keeps the old set to
  // restore at the end, so that other tests find them unchanged.
  const TRecipLatticeUserHooks previous = InstallRecipLatticeUserHooks({});
  lattice.Draw(world.Port(), true);  // nothing connected: nothing drawn
  EXPECT_EQ(world.Port().GetPixel({150, 150}).red, 65535);
  InstallRecipLatticeWindowHooks();
  // The call goes through the base class, as from code that knows just a TObject, so it reaches
  // the pattern by virtual dispatch.
  static_cast<TObject&>(lattice).Draw(world.Port(), true);
  EXPECT_EQ(world.Port().GetPixel({150, 150}), (platform::RGBColor{0, 0, 0}));
  InstallRecipLatticeUserHooks(previous);
}

TEST(PatternDialogs, ChangingOnlyGMaxKeepsTheOrientation) {
  TDiffractionMessages quiet;
  const TDiffractionFixture f = LoadDiffractionFixture("rutile");
  TRecipLattice lattice(f.crystal.get(), kSADPattern);
  lattice.SetSpotPatternZoneAxis(TVector(1, 0, 0, 0));
  lattice.Rotate(3, TypeRotAxis::kYAxis);
  const TMatrix rotation = lattice.mRotation;
  // The size is taken before the dialog runs; a smaller limit on g admits fewer reflections, so
  // the rebuilt table must be shorter.
  const std::size_t before = lattice.TableSize();
  {
    TQuestionRecorder answer(Answer({Type(16, "1.000")}));
    EXPECT_TRUE(RunPatternOptionDialog(lattice));
  }
  EXPECT_EQ(lattice.mGMax, 1.0f);
  EXPECT_LT(lattice.TableSize(), before);
  EXPECT_TRUE(lattice.mValid);
  // The table is built anew but the 3° turn stays: a changed limit alone must not count as a
  // changed zone.
  EXPECT_EQ(lattice.mRotation, rotation);
}

}  // namespace
