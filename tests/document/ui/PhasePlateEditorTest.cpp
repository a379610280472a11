// The phase-plate editor: its fields without and with a plate, the couplings of radii and arm
// width, the arm count kept to the four arms a plate holds, rotation, and OK and Cancel.

#include <gtest/gtest.h>

#include "specimen/TMicroscope.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "document/ui/TPhasePlateEditDialog.h"

namespace {

using platform::FourChar;
using platform::QrvsId;

std::string Text(const TPhasePlateEditDialog& d, int id) { return d.GetDialogItemText(id).value_or("?"); }
void Type(TPhasePlateEditDialog& d, int id, const std::string& text) {
  d.SetDialogItemText(id, text);
  d.FieldTyped(id);
}

TEST(PhasePlateEditor, WithoutAPlateItOffersTheDefaultsToCreate) {
  TMicroscope microscope;
  TPhasePlateEditDialog dialog(microscope);
  EXPECT_EQ(Text(dialog, 3), "0.500");
  EXPECT_EQ(Text(dialog, 4), "0.0100");
  EXPECT_EQ(Text(dialog, 5), "0.0200");
  EXPECT_EQ(Text(dialog, 7), "3");
  EXPECT_EQ(Text(dialog, 9), "0.0100");
  EXPECT_TRUE(dialog.PlatformWindow()->IsControlEnabled(QrvsId(13)));
  EXPECT_FALSE(dialog.PlatformWindow()->IsControlEnabled(QrvsId(12)));
  EXPECT_FALSE(dialog.PlatformWindow()->IsControlEnabled(QrvsId(18)));
  for (const int row : {101, 201, 301, 401}) EXPECT_FALSE(dialog.PlatformWindow()->IsControlShown(QrvsId(row)));
  // A count beyond four in the field still makes a plate of four arms.
  dialog.SetDialogItemText(7, "9");
  dialog.DoDialogCommand(FourChar("dg13"));
  ASSERT_TRUE(dialog.WorkingPlate().has_value());
  EXPECT_EQ(dialog.WorkingPlate()->mNumArms, 4);
  EXPECT_FLOAT_EQ(dialog.WorkingPlate()->mArms[3].mAngle, 270);
  EXPECT_TRUE(dialog.Changed());
}

TEST(PhasePlateEditor, RadiiAndArmsFollowEachOther) {
  TMicroscope microscope;
  microscope.mPhasePlate = std::make_unique<TPhasePlate>(0.5f, 0.01f, 0.02f, 2, 0.01f);
  TPhasePlateEditDialog dialog(microscope);
  EXPECT_FALSE(dialog.Changed());
  // An outer radius below the inner lowers the inner radius.
  Type(dialog, 5, "0.005");
  EXPECT_FLOAT_EQ(dialog.WorkingPlate()->mInnerRadius, 0.005f);
  EXPECT_EQ(Text(dialog, 4), "0.0050");
  // An inner radius beyond the outer raises it, and arms narrower than the plate are widened.
  Type(dialog, 4, "0.03");
  EXPECT_FLOAT_EQ(dialog.WorkingPlate()->mOuterRadius, 0.03f);
  EXPECT_FLOAT_EQ(dialog.WorkingPlate()->mArms[0].mWidth, 0.06f);
  EXPECT_EQ(Text(dialog, 9), "0.060");
  // An arm wider than the plate's diameter enlarges the outer radius to half of it.
  Type(dialog, 9, "0.1");
  EXPECT_FLOAT_EQ(dialog.WorkingPlate()->mOuterRadius, 0.05f);
  EXPECT_EQ(Text(dialog, 5), "0.0500");
  // Counts of 5 and -1 change nothing; 0 hides every row.
  Type(dialog, 7, "5");
  EXPECT_EQ(dialog.WorkingPlate()->mNumArms, 2);
  Type(dialog, 7, "-1");
  EXPECT_EQ(dialog.WorkingPlate()->mNumArms, 2);
  EXPECT_TRUE(dialog.PlatformWindow()->IsControlShown(QrvsId(201)));
  Type(dialog, 7, "3");
  EXPECT_FLOAT_EQ(dialog.WorkingPlate()->mArms[1].mAngle, 120);
  Type(dialog, 10, "30");
  dialog.DoDialogCommand(FourChar("dg18"));
  EXPECT_FLOAT_EQ(dialog.WorkingPlate()->mArms[2].mAngle, 270);
  EXPECT_EQ(Text(dialog, 301), "270");
  Type(dialog, 7, "0");
  for (const int row : {101, 201, 301, 401}) EXPECT_FALSE(dialog.PlatformWindow()->IsControlShown(QrvsId(row)));
  // Nothing reaches the microscope before OK.
  EXPECT_EQ(microscope.mPhasePlate->mNumArms, 2);
  dialog.CollectDialogInput();
  EXPECT_EQ(microscope.mPhasePlate->mNumArms, 0);
  EXPECT_FLOAT_EQ(microscope.mPhasePlate->mOuterRadius, 0.05f);
}

TEST(PhasePlateEditor, RemovingThePlateTakesEffectOnlyOnOk) {
  TMicroscope microscope;
  microscope.mPhasePlate = std::make_unique<TPhasePlate>(0.5f, 0.01f, 0.02f, 2, 0.01f);
  {
    TPhasePlateEditDialog dialog(microscope);
    dialog.DoDialogCommand(FourChar("dg12"));
    EXPECT_FALSE(dialog.WorkingPlate().has_value());
  }
  EXPECT_NE(microscope.mPhasePlate, nullptr);  // never collected: cancelled
  TPhasePlateEditDialog dialog(microscope);
  dialog.DoDialogCommand(FourChar("dg12"));
  dialog.CollectDialogInput();
  EXPECT_EQ(microscope.mPhasePlate, nullptr);
}

}  // namespace

#include "platform/ui/Port.h"

namespace {

// The panes: the disk close-up shows the outer disk black and the inner one grey around the
// pane's centre at the scale of its range (the disk pane's range is 1.5 outer radii, so the
// outer disk spans 2/3 of the pane's half width); the overview paints each arm as a strip that
// runs from the plate out to the pane's corners in its direction, counter-clockwise on screen.
TEST(PhasePlateEditor, ThePanesDrawThePlateAndItsArms) {
  TMicroscope microscope;
  microscope.mPhasePlate = std::make_unique<TPhasePlate>(0.5f, 0.01f, 0.02f, 2, 0.004f);
  TPhasePlateEditDialog dialog(microscope);
  ASSERT_NE(dialog.PlatformWindow(), nullptr);
  dialog.DrawPanes();
  platform::TPort& port = dialog.PlatformWindow()->Port();
  const platform::Rect disk = dialog.PlatformWindow()->ControlBounds(QrvsId(1));
  const platform::Point c{(disk.left + disk.right) / 2, (disk.top + disk.bottom) / 2};
  const int half = (disk.right - disk.left) / 2;
  const platform::RGBColor black{0, 0, 0}, white{65535, 65535, 65535};
  EXPECT_NE(port.GetPixel(c), black);  // the grey inner disk
  EXPECT_NE(port.GetPixel(c), white);
  EXPECT_EQ(port.GetPixel({c.h + half / 2, c.v}), black);        // between the radii (1/3 and 2/3)
  EXPECT_EQ(port.GetPixel({c.h + 5 * half / 6, c.v}), white);    // beyond the plate

  // Arm 0 runs along +x (0°), arm 1 upward on screen (90°).
  const auto arm0 = dialog.ArmPolygon(0), arm1 = dialog.ArmPolygon(1);
  ASSERT_EQ(arm0.size(), 4u);
  const platform::Rect arms = dialog.PlatformWindow()->ControlBounds(QrvsId(2));
  const platform::Point a{(arms.left + arms.right) / 2, (arms.top + arms.bottom) / 2};
  EXPECT_GT(arm0[1].h, a.h);
  EXPECT_LT(arm1[1].v, a.v);
  const int reach = (arms.right - arms.left) / 2 - 3;
  EXPECT_EQ(port.GetPixel({a.h + reach, a.v}), black);
  EXPECT_EQ(port.GetPixel({a.h, a.v - reach}), black);
  EXPECT_EQ(port.GetPixel({a.h - reach, a.v}), white);  // no arm at 180°
  EXPECT_EQ(port.GetPixel({a.h, a.v + reach}), white);  // nor at 270°

  // Without a plate the panes show only their frames.
  Type(dialog, 7, "0");
  dialog.DoDialogCommand(FourChar("dg12"));
  EXPECT_EQ(port.GetPixel(c), white);
  EXPECT_EQ(port.GetPixel({a.h + reach, a.v}), white);
}

}  // namespace
