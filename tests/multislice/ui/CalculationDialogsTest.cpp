// The dialogs of the calculation commands and of the display options: radio pairs, fields read
// on OK, the montage order tables they fill and the typing that selects fixed values.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/Progress.h"
#include "app/UserMessages.h"
#include "app/ui/TProgressDialog.h"
#include "multislice/RunInParallel.h"
#include "multislice/ui/SimulationCalculationWindows.h"
#include "platform/ui/SyntheticEvents.h"

#include "image/TDisplaySettings.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "multislice/CalculationCommands.h"
#include "multislice/IncoherentSums.h"
#include "multislice/MontageOrder.h"
#include "multislice/WeakPhaseObject.h"
#include "multislice/ui/TIncoherentDialog.h"
#include "multislice/ui/TIntensityScaleDialog.h"
#include "multislice/ui/TMagnificationDialog.h"
#include "multislice/ui/TMontageDialog.h"
#include "multislice/ui/TWPODialog.h"
#include "tests/app/ui/AppTestSupport.h"
#include "app/StopRequests.h"
#include "app/ui/EventDispatch.h"

namespace {

using platform::FourChar;

// Copies only the rows by columns part of the table in use, so one comparison with nested vectors
// checks both the dimensions and the entries.
std::vector<std::vector<int>> TableRows(const TMontageOrder& m) {
  std::vector<std::vector<int>> rows;
  for (int r = 0; r < m.rows; ++r) {
    rows.emplace_back();
    for (int c = 0; c < m.columns; ++c) rows.back().push_back(m.table[std::size_t(r)][std::size_t(c)]);
  }
  return rows;
}

TEST(MontageDialogs, OrderButtonsAreExclusiveAndFillTheTable) {
  TDisplaySettings settings;
  TMontageOrder montage;
  TMontageDialog dialog(settings, montage, 3, 4);
  EXPECT_EQ(dialog.GetControlValue(9), 1);
  // The command handler is called directly here, with no click to change the button, so the test
  // sets the button itself. The command then has to clear item 9.
  dialog.SetControlValue(10, 1);
  EXPECT_TRUE(dialog.DoDialogCommand(FourChar("dg10")));
  EXPECT_EQ(dialog.GetControlValue(9), 0);
  EXPECT_EQ(dialog.GetControlValue(11), 0);
  dialog.SetControlValue(3, 1);
  dialog.SetDialogItemText(6, "5");
  dialog.SetDialogItemText(4, "12");
  dialog.CollectDialogInput();
  EXPECT_TRUE(settings.mMontage);
  EXPECT_EQ(settings.mMontageSpacingX, 5);
  EXPECT_EQ(settings.mMontageMarginX, 12);
  EXPECT_EQ(settings.mMontageOrder, 1);
  // The numbers run down the columns: with 4 rows, an entry is 1 + row + 4 * column, counted from
  // 0. Row 1, column 2 gives 1 + 1 + 8 = 10.
  EXPECT_EQ(TableRows(montage), (std::vector<std::vector<int>>{{1, 5, 9}, {2, 6, 10}, {3, 7, 11}, {4, 8, 12}}));
}

TEST(MontageDialogs, UserOrderOpensTheSequenceDialogAtOnce) {
  struct Case {
    int radio;
    std::vector<std::vector<int>> rows;
  };
  // Foci 1 to 4 by 2, thicknesses 2 to 3 by a step typed as 0 (taken as 1), 4 foci in all.
  const Case cases[] = {{3, {{5, 7}, {9, 11}}}, {4, {{5, 9}, {7, 11}}}};
  // Foci 1 and 3 and thicknesses 2 and 3 are picked, and an entry is (thickness - 1) * 4 + focus.
  // Thickness 2 gives 5 and 7, thickness 3 gives 9 and 11. Radio 3 puts one thickness in each row,
  // radio 4 one in each column.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radio);
    // The responder must be in place before the dg11 command, which asks its question inside the
    // call. It holds c by reference, so it is taken out again before the loop moves to the next
    // case.
    auto previous = platform::InstallModalResponder([&c](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      if (q.layout != "MontageSequence") return a;
      const char* values[] = {"1", "2", "4", "2", "0", "3"};
      // Items 5 to 7 take first, step and last focus, items 8 to 10 the same for thickness.
      for (int i = 0; i < 6; ++i) q.window->SetControlText(platform::QrvsId(5 + i), values[i]);
      q.window->SetControlValue(platform::QrvsId(c.radio), 1);
      // 7 - radio is the other button of the pair: 3 gives 4 and 4 gives 3.
      q.window->SetControlValue(platform::QrvsId(7 - c.radio), 0);
      a.command = FourChar("ok  ");
      return a;
    });
    TDisplaySettings settings;
    TMontageOrder montage;
    TMontageDialog dialog(settings, montage, 3, 4);
    dialog.SetControlValue(11, 1);
    EXPECT_TRUE(dialog.DoDialogCommand(FourChar("dg11")));
    platform::InstallModalResponder(std::move(previous));
    EXPECT_EQ(dialog.GetControlValue(9), 0);
    EXPECT_EQ(settings.mThicknessStep, 1);
    EXPECT_EQ(settings.mMontageColumns, 2);
    EXPECT_EQ(settings.mMontageRows, 2);
    // Both cases give a 2 by 2 table, so only the entries tell the two directions apart.
    EXPECT_EQ(TableRows(montage), c.rows);
    // Accepting the montage dialog with the user's order leaves the table as it is.
    dialog.CollectDialogInput();
    EXPECT_EQ(settings.mMontageOrder, 2);
    EXPECT_EQ(TableRows(montage), c.rows);
  }
}

TEST(DisplayOptionDialogs, TypingSelectsFixedValues) {
  TDisplaySettings settings;
  TIntensityScaleDialog intensity(settings);
  EXPECT_EQ(intensity.GetControlValue(4), 1);
  intensity.SetDialogItemText(5, "0.25");
  intensity.SetDialogItemText(6, "0.75");
  // The text is already set; the key event is sent for its effect on the radio pair. The limit
  // read below must still be 0.75.
  intensity.DoKeyDownInControl(6, platform::TKeyEvent{'7', "7", {}, false});
  EXPECT_EQ(intensity.GetControlValue(3), 1);
  EXPECT_EQ(intensity.GetControlValue(4), 0);
  intensity.CollectDialogInput();
  EXPECT_EQ(settings.mAutomaticLimits, 0);
  EXPECT_FLOAT_EQ(settings.mBlackLimit, 0.25f);
  EXPECT_FLOAT_EQ(settings.mWhiteLimit, 0.75f);

  TDisplaySettings magnification;
  TMagnificationDialog fixed(magnification);
  fixed.SetDialogItemText(4, "12.5");
  EXPECT_FALSE(fixed.DoDialogCommand(FourChar("dg04")));  // the normal handling goes on
  fixed.CollectDialogInput();
  EXPECT_TRUE(magnification.mFixedMagnification);
  EXPECT_FLOAT_EQ(magnification.mMagnification, 12.5f);
}

TEST(CalculationDialogs, WeakPhaseObjectStepFieldChoosesFixedSteps) {
  // The flag is static and the dialog takes its radio state from it, so it is set before the
  // dialog is built.
  TWPOCalculation::mAutoSteps = true;
  TWPODialog dialog;
  EXPECT_EQ(dialog.GetControlValue(7), 1);
  dialog.SetDialogItemText(9, "0.3");
  EXPECT_TRUE(dialog.DoDialogCommand(FourChar("dg09")));
  // The command changes the flag at once, before the fields are collected.
  EXPECT_FALSE(TWPOCalculation::mAutoSteps);
  EXPECT_EQ(dialog.GetControlValue(8), 1);
  EXPECT_EQ(dialog.GetControlValue(7), 0);
  dialog.SetDialogItemText(4, "2.5");
  dialog.CollectDialogInput();
  EXPECT_FLOAT_EQ(TWPOCalculation::mDeltaResolution, 0.3f);
  EXPECT_FLOAT_EQ(TWPOCalculation::mBeginningResolution, 2.5f);
  // These statics outlive the dialog, so later tests in the same process would otherwise see 0.3,
  // 2.5 and fixed steps. A failed EXPECT does not leave the test, so these lines still run.
  TWPOCalculation::mAutoSteps = true;
  TWPOCalculation::mDeltaResolution = 0.2f;
  TWPOCalculation::mBeginningResolution = 3.0f;
}

TEST(CalculationDialogs, IncoherentDialogReadsItsFourCounts) {
  TIncoherentSettings settings;
  TIncoherentRepeats repeats;
  TIncoherentDialog dialog(settings, repeats);
  // A missing text becomes an empty string, which fails the comparison instead of reading an empty
  // optional.
  EXPECT_EQ(dialog.GetDialogItemText(1).value_or(""), "7");
  const char* values[] = {"2", "3", "4", "5"};
  // Four different values, so that two fields read in the wrong order would show up.
  for (int i = 0; i < 4; ++i) dialog.SetDialogItemText(i + 1, values[i]);
  dialog.CollectDialogInput();
  EXPECT_EQ(settings.tiltSteps, 2);
  EXPECT_EQ(settings.focusSamples, 3);
  EXPECT_EQ(repeats.across, 4);
  EXPECT_EQ(repeats.down, 5);
}

// A run of items in the program's progress window: the line carries one estimate of the time left,
// and the window's Cancel button stops the run as Ctrl+period does.
TEST(CalculationProgress, OneEstimateAndCancelStopsTheRun) {
  const TProgressSinks previous = InstallProgressSinks({});
  InstallSimulationCalculationWindows();
  // The program's event polling, as the running application serves it.
  TMessageSinks sinks = InstallMessageSinks({});
  // The copy is taken before processEvents is replaced; the other handlers stay as they were
  // during the run.
  const TMessageSinks previousSinks = sinks;
  sinks.processEvents = [] {
    TPollingScope polling;
    // The mouse events posted below reach the Cancel button only when they are delivered here.
    platform::DeliverPostedEvents();
  };
  InstallMessageSinks(sinks);
  TStopScope userRun;
  TParallelRun run;
  run.items = 6;
  // One worker keeps the items in order, which the exact count of finished items relies on.
  run.maxWorkers = 1;
  run.progressText = "Configuration";
  run.showTimeLeft = true;
  std::string shown;
  long finished = 0;
  const bool completed = RunInParallel(
      run,
      [](long, int, std::stop_token) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return true;
      },
      [&](long item) {
        auto* progress = dynamic_cast<TProgressDialog*>(TWindow::FrontWindow());
        // Without the progress window the item is not counted, so the test fails on its
        // expectations rather than on a null pointer.
        if (progress == nullptr) return false;
        // Items count from 0, so at item 2 two are done and the line reads "2 of 6". The text is
        // read before the click is posted.
        if (item == 2) {
          shown = progress->PlatformWindow()->GetControlText(platform::QrvsId(1));
          platform::PostControlMouseDown(*progress->PlatformWindow(), platform::QrvsId(4), {4, 4});
          platform::PostControlMouseUp(*progress->PlatformWindow(), platform::QrvsId(4), {4, 4});
        }
        ++finished;
        return true;
      }).Done();
  const bool stopped = userRun.StopRequested();
  InstallMessageSinks(previousSinks);
  InstallProgressSinks(previous);
  EXPECT_FALSE(completed);
  EXPECT_TRUE(stopped);
  // Items 0, 1 and 2 are counted: the item that posts the click still finishes, and the stop takes
  // effect before item 3 is counted.
  EXPECT_EQ(finished, 3);
  // rfind with position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(shown.rfind("Configuration 2 of 6 Estimated time left: ", 0), 0u) << shown;
  // First and last match coincide only if "left" occurs once; the prefix check above rules out
  // that it is absent.
  EXPECT_EQ(shown.find("left"), shown.rfind("left")) << shown;
}

}  // namespace
