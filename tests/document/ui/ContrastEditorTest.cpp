// The contrast and brightness editor of a simulation's display settings, driven by its items and
// by clicks in its curve box.

#include <gtest/gtest.h>

#include "image/TDisplaySettings.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/SyntheticEvents.h"
#include "document/ui/TContrastEditorDialog.h"
#include "tests/app/ui/AppTestSupport.h"

namespace {

// The contrast editor: steps and inversion redraw the curve; two clicks in the curve box set it
// through them; Cancel puts back what it opened with, OK keeps the new values.
TEST(ContrastEditor, StepsClicksCancelAndOk) {
  TDisplaySettings settings;
  {
    TContrastEditorDialog editor(settings);
    ASSERT_NE(editor.PlatformWindow(), nullptr);
    editor.HitItem(16);
    EXPECT_EQ(settings.mContrast, -1.0f);
    // The inverted curve is drawn from white at the left to black at the right of the box.
    platform::TPlatformWindow& window = *editor.PlatformWindow();
    const platform::Rect box = window.ControlBounds(platform::ItemId(19));
    EXPECT_EQ(editor.CurvePoint(0).v, box.top);
    EXPECT_EQ(editor.CurvePoint(1).v, box.bottom);
    const platform::Point middle = editor.CurvePoint(0.5f);
    EXPECT_EQ(window.Port().GetPixel(middle), (platform::RGBColor{0, 0, 0}));

    const int w = box.right - box.left, h = box.bottom - box.top;
    const platform::Point black{box.left + w / 5, box.bottom}, white{box.left + 4 * w / 5, box.top};
    platform::PostMouseDown(window, black);
    platform::PostMouseUp(window, black);
    platform::PostMouseDown(window, white);
    platform::PostMouseUp(window, white);
    editor.HitItem(8);
    EXPECT_NEAR(settings.mContrast, float(h) / float(white.h - black.h) * float(w) / float(h), 1e-4f);
    EXPECT_NEAR(settings.mBrightness, 0.5f, 0.01f);

    TQuestionRecorder cancel([](const platform::TModalQuestion& q) {
      q.window->ClickControl(platform::ItemId(2));
      return platform::TModalAnswer{};
    });
    EXPECT_FALSE(editor.Run());
  }
  EXPECT_EQ(settings.mContrast, 1.0f);
  EXPECT_EQ(settings.mBrightness, 0.5f);

  TQuestionRecorder ok([](const platform::TModalQuestion& q) {
    q.window->ClickControl(platform::ItemId(6));
    q.window->ClickControl(platform::ItemId(3));
    q.window->ClickControl(platform::ItemId(1));
    return platform::TModalAnswer{};
  });
  EXPECT_TRUE(AdjustContrastAndBrightness(settings));
  EXPECT_NEAR(settings.mContrast, 1.2f, 1e-6f);
  EXPECT_NEAR(settings.mBrightness, 0.52f, 1e-6f);
}

}  // namespace
