// The number fields of the simulation's display, calculation, reflection and phase-plate dialogs
// typed into through the X server under a window manager (the ctest entry
// SimulationDialogNumbersUnderWindowManager), on the example structure opened through the menus:
// texts that are no number, or numbers out of range, are refused with the field's message, the
// dialog stays and nothing is computed or changed.

#include "image/TDisplaySettings.h"
#include "multislice/TSimulation.h"
#include "specimen/TMicroscope.h"
#include "specimen/TSpecimen.h"
#include "tests/quorvalisx/WindowLayersFixture.h"

using namespace qrvs::test_layers;

namespace {

bool SimulationDialogsHaveXdotool() { return std::system("command -v xdotool >/dev/null 2>&1") == 0; }

}  // namespace

class SimulationDialogNumbers : public DialogNumbers {
protected:
  void SetUp() override {
    DialogNumbers::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!SimulationDialogsHaveXdotool()) GTEST_SKIP() << "xdotool is needed";
    Choose("open", mHome.Folder() / "Si110.at");
    mDocument = dynamic_cast<TQuorvalisDataObject*>(mApplication->Document());
    ASSERT_NE(mDocument, nullptr);
    ASSERT_NE(mDocument->GetSimulation(), nullptr);
  }

  // The text typed with xdotool over the selected text of the dialog's field, once the dialog is
  // on the screen and active.
  static void TypeOver(TWindow& dialog, platform::TPlatformWindow& window, int field, const std::string& typed) {
    ASSERT_TRUE(SettleOnScreen(window));
    ASSERT_TRUE(qrvs::test_stacking::ServeUntil([&] { return window.IsActive(); }));
    window.FocusControl(platform::QrvsId(field));
    window.SelectControlText(platform::QrvsId(field));
    const std::string keys =
        typed.empty() ? "xdotool key --delay 30 BackSpace" : "xdotool type --delay 30 '" + typed + "'";
    ASSERT_EQ(std::system((keys + " >/dev/null 2>&1").c_str()), 0);
    ASSERT_TRUE(qrvs::test_stacking::ServeUntil([&] { return dialog.GetDialogItemText(field) == typed; }))
        << "the field holds \"" << dialog.GetDialogItemText(field).value_or("") << "\"";
  }

  // The dialog of `inner` that the button of the command's dialog of layout `outer` opens: `before`
  // prepares the inner dialog (a button pressed, say), then the row is typed and OK given; a
  // dialog that stays is cancelled, and so is the outer one. Whether the inner dialog was shown.
  bool TypeIntoInnerDialog(const char* command, const char* outer, int button, const char* inner, const Row& row,
                           const std::function<void(TWindow&)>& before = {}) {
    bool shown = false;
    mAlerts.clear();
    const auto typeInner = [&, this](const std::string& layout, platform::TPlatformWindow& window) {
      TWindow* dialog = TWindow::FromPlatformWindow(&window);
      if (layout != inner || dialog == nullptr) return;
      shown = true;
      if (before) before(*dialog);
      TypeOver(*dialog, window, row.field, row.typed);
      mDialogOk = true;
    };
    mLookAtDialog = [&, this](const std::string& layout, platform::TPlatformWindow& window) {
      if (layout != outer) return;
      ASSERT_TRUE(SettleOnScreen(window));
      mLookAtDialog = typeInner;
      window.ClickControl(platform::QrvsId(button));
      mLookAtDialog = {};
    };
    Choose(command);
    mLookAtDialog = {};
    return shown;
  }

  TQuorvalisDataObject* mDocument = nullptr;
};

// Simulation > Montage…, Magnification… and Intensity Scaling…: texts that are no number and
// values beyond what a picture keeps are refused with the field's message and the display
// settings stay; a gap, a magnification and limits typed in full are taken.
TEST_F(SimulationDialogNumbers, DisplayOptionDialogsRefuseTextsThatAreNoNumber) {
  TDisplaySettings& settings = mDocument->GetSimulation()->mDisplaySettings;
  const TDisplaySettings kept = settings;
  const char* const gaps = "The gaps and borders of the montage must be whole numbers of pixels from 0 to 4096";
  const char* const magnification = "The magnification must lie from 0.01 to 1000";
  const char* const limits = "The intensity limits must be numbers from -1e37 to 1e37";
  const struct {
    const char* command;
    const char* layout;
    Row row;
  } cases[] = {
      {"mont",
       "Montage",
       {"a gap with a decimal comma", 6, "2,5", "\"2,5\" is not a number: type a decimal point (2.5)"}},
      {"mont", "Montage", {"a gap of half a pixel", 7, "2.5", gaps}},
      {"mont", "Montage", {"a border of 5000", 4, "5000", gaps}},
      {"mont", "Montage", {"an empty border", 5, "", gaps}},
      {"magn", "FixedMag", {"a magnification with a cut exponent", 4, "1.5e", "\"1.5e\" is not a number"}},
      {"magn", "FixedMag", {"a magnification of 0", 4, "0", magnification}},
      {"magn", "FixedMag", {"a magnification of 1e30", 4, "1e30", magnification}},
      {"iscl", "IntensityScaling", {"a limit with a word after it", 5, "0.2 x", "\"0.2 x\" is not a number"}},
      {"iscl", "IntensityScaling", {"a limit of 1e38", 6, "1e38", limits}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row.what);
    ASSERT_TRUE(TypeIntoDialog(c.command, c.layout, c.row));
    EXPECT_EQ(mAlerts, std::vector<std::string>{c.row.refusal});
    EXPECT_EQ(settings.mMontageSpacingX, kept.mMontageSpacingX);
    EXPECT_EQ(settings.mMontageSpacingY, kept.mMontageSpacingY);
    EXPECT_EQ(settings.mMontageMarginX, kept.mMontageMarginX);
    EXPECT_EQ(settings.mMontageMarginY, kept.mMontageMarginY);
    EXPECT_EQ(settings.mMagnification, kept.mMagnification);
    EXPECT_EQ(settings.mBlackLimit, kept.mBlackLimit);
    EXPECT_EQ(settings.mWhiteLimit, kept.mWhiteLimit);
  }
  ASSERT_TRUE(TypeIntoDialog("mont", "Montage", {"a gap of 12 pixels", 6, "12", nullptr}));
  EXPECT_TRUE(mAlerts.empty()) << mAlerts.front();
  EXPECT_EQ(settings.mMontageSpacingX, 12);
  ASSERT_TRUE(TypeIntoDialog("magn", "FixedMag", {"a magnification of 12.5", 4, "12.5", nullptr}));
  EXPECT_TRUE(mAlerts.empty()) << mAlerts.front();
  EXPECT_EQ(settings.mMagnification, 12.5f);
  // Typing a limit chooses fixed limits.
  ASSERT_TRUE(TypeIntoDialog("iscl", "IntensityScaling", {"a lower limit of 0.125", 5, "0.125", nullptr}));
  EXPECT_TRUE(mAlerts.empty()) << mAlerts.front();
  EXPECT_EQ(settings.mAutomaticLimits, 0);
  EXPECT_EQ(settings.mBlackLimit, 0.125f);
  settings = kept;
}

// The montage's own order (Montage… > user order): foci and thicknesses beyond the series, no
// whole number or no number at all are refused in the sequence dialog, which stays; the montage
// table keeps its entries.
TEST_F(SimulationDialogNumbers, MontageSequenceRefusesIndicesBeyondTheSeries) {
  const TSimulation& simulation = *mDocument->GetSimulation();
  const std::string foci =
      "The first and last focus must be whole numbers from 1 to " + std::to_string(simulation.mNumFocus);
  const std::string thicknesses =
      "The first and last thickness must be whole numbers from 1 to " + std::to_string(simulation.mNumThickness);
  const std::string beyond = std::to_string(simulation.mNumFocus + 1);
  const Row rows[] = {
      {"a first focus with a decimal comma", 5, "1,5", "\"1,5\" is not a number: type a decimal point (1.5)"},
      {"a last focus beyond the series", 7, beyond.c_str(), foci.c_str()},
      {"a first thickness of 0", 8, "0", thicknesses.c_str()},
      {"a thickness step of half an image", 9, "0.5", "The steps must be whole numbers from -32767 to 32767"},
  };
  const auto table = simulation.mMontage.table;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(TypeIntoInnerDialog("mont", "Montage", 11, "MontageSequence", row));
    EXPECT_EQ(mAlerts, std::vector<std::string>{row.refusal});
    EXPECT_EQ(simulation.mMontage.table, table);
  }
}

// Simulation > Weak Phase Object…, Frozen Phonons…, Incoherent Sum… and Integrated Diffraction
// Pattern…: texts that are no number, counts that are no whole number and values beyond what the
// calculation keeps are refused with the field's message and the dialog stays; no image opens.
TEST_F(SimulationDialogNumbers, CalculationDialogsRefuseTextsThatAreNoNumberAndCountsOutOfRange) {
  const char* const size = "The pattern needs a width of 2 to 16384 pixels and a g-max above 0";
  const struct {
    const char* command;
    const char* layout;
    Row row;
  } cases[] = {
      {"cwpo",
       "WPO",
       {"a resolution with a decimal comma", 4, "2,5", "\"2,5\" is not a number: type a decimal point (2.5)"}},
      // The default end resolution is 1 A.
      {"cwpo", "WPO", {"a beginning resolution below the end", 4, "0.5", "Error ! EndRes. > StartRes."}},
      {"cwpo", "WPO", {"cells of 1.5", 11, "1.5", "The number of cells must be a whole number from 1 to 100"}},
      {"phni",
       "Phonons",
       {"configurations of 0", 1, "0", "The number of configurations must be a whole number from 1 to 1000000"}},
      {"phni", "Phonons", {"configurations with a word after them", 1, "8 x", "\"8 x\" is not a number"}},
      {"ichi",
       "Incoherent",
       {"tilt steps of 2.5", 1, "2.5", "The number of tilt steps must be a whole number from 1 to 1000"}},
      {"ichi", "Incoherent", {"repeats of 0", 3, "0", "The image must be repeated from 1 to 100 times along a and b"}},
      {"ichi", "Incoherent", {"focus samples with a cut exponent", 2, "1e", "\"1e\" is not a number"}},
      {"indp",
       "DiffractionPattern",
       {"a thickness of 1e30", 1, "1e30", "The thickness must lie from 0 Å (the whole specimen) to 100000 Å"}},
      {"indp",
       "DiffractionPattern",
       {"a convergence with a decimal comma", 2, "1,5", "\"1,5\" is not a number: type a decimal point (1.5)"}},
      {"indp", "DiffractionPattern", {"a g-max of 0", 3, "0", size}},
      {"indp", "DiffractionPattern", {"a width of 1", 4, "1", size}},
      {"indp", "DiffractionPattern", {"a width of 512.5", 4, "512.5", size}},
      {"opdp",
       "DiffPattOptions",
       {"a camera length of 1e30", 12, "1e30", "The camera length must be greater than 0 and at most 100000."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row.what);
    const std::vector<TWindow*> windows = AllWindows();
    ASSERT_TRUE(TypeIntoDialog(c.command, c.layout, c.row));
    EXPECT_EQ(mAlerts, std::vector<std::string>{c.row.refusal});
    EXPECT_TRUE(NewImageWindows(windows).empty());
  }
}

// Structure > Structure Parameters… > the stored reflections' Add: an index that is no whole
// number (1.5 was taken as 1) or no number is refused in the index dialog, which stays, and the
// specimen keeps no reflection; (1 -1 1), which lies in the zone [1 1 0] (1 - 1 + 0 = 0), is
// stored as typed.
TEST_F(SimulationDialogNumbers, ReflectionIndicesRefuseTextsThatAreNoWholeNumber) {
  const TSpecimen& specimen = *mDocument->GetSpecimen();
  const std::size_t storedBefore = specimen.mStoredAmplitudes ? specimen.mStoredH.size() : 0;
  const char* const indices = "A reflection takes whole indices from -1000 to 1000";
  const Row rows[] = {
      {"an index of 1.5", 1, "1.5", indices},
      {"an index with a decimal comma", 2, "1,0", "\"1,0\" is not a number: type a decimal point (1.0)"},
      {"an index of 2000", 3, "2000", indices},
      {"an empty index", 1, "", indices},
  };
  // The list dialog's Add button opens the index dialog.
  const auto add = [this](const Row& row) {
    mAlerts.clear();
    bool shown = false;
    const auto typeIndex = [&, this](const std::string& layout, platform::TPlatformWindow& window) {
      TWindow* dialog = TWindow::FromPlatformWindow(&window);
      if (layout != "SetHKL" || dialog == nullptr) return;
      shown = true;
      if (row.refusal == nullptr) {
        dialog->SetDialogItemText(1, "1");
        dialog->SetDialogItemText(2, "-1");
      }
      TypeOver(*dialog, window, row.field, row.typed);
      mDialogOk = true;
    };
    const auto pressAdd = [&, this](const std::string& layout, platform::TPlatformWindow& window) {
      if (layout != "HKL") return;
      ASSERT_TRUE(SettleOnScreen(window));
      mLookAtDialog = typeIndex;
      window.ClickControl(platform::QrvsId(4));
      mLookAtDialog = {};
      // The list's OK stores what it holds; after a refusal it holds what it held.
      mDialogOk = true;
    };
    mLookAtDialog = [&, this](const std::string& layout, platform::TPlatformWindow& window) {
      if (layout != "Parameters") return;
      ASSERT_TRUE(SettleOnScreen(window));
      mLookAtDialog = pressAdd;
      window.ClickControl(platform::QrvsId(42));
      mLookAtDialog = {};
      // The structure's dialog keeps what its reflection list stored only on OK.
      mDialogOk = row.refusal == nullptr;
    };
    Choose("parm");
    mLookAtDialog = {};
    return shown;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(add(row));
    EXPECT_EQ(mAlerts, std::vector<std::string>{row.refusal});
    EXPECT_EQ(specimen.mStoredAmplitudes ? specimen.mStoredH.size() : 0, storedBefore);
  }
  ASSERT_TRUE(add({"the reflection (1 -1 1)", 3, "1", nullptr}));
  EXPECT_TRUE(mAlerts.empty()) << mAlerts.front();
  ASSERT_TRUE(specimen.mStoredAmplitudes);
  ASSERT_EQ(specimen.mStoredH.size(), storedBefore + 1);
  const std::size_t last = storedBefore;
  EXPECT_EQ(specimen.mStoredH[last], 1);
  EXPECT_EQ(specimen.mStoredK[last], -1);
  EXPECT_EQ(specimen.mStoredL[last], 1);
}

// Structure > Structure Parameters… > Phase Plate…: with a plate made, OK with a radius, a width,
// a count or an arm's direction whose text is no number (the typing passes it over) or out of
// range is refused with the field's message and the editor stays, the microscope without a
// plate; making a plate from a count that is no whole number is refused alike.
TEST_F(SimulationDialogNumbers, PhasePlateEditorRefusesOnOkWhatTheTypingPassedOver) {
  const TMicroscope& microscope = *mDocument->GetMicroscope();
  ASSERT_FALSE(microscope.mPhasePlate);
  const char* const radii = "The radii and the arm width of the plate must be above 0 1/\u00C5";
  const auto makePlate = [](TWindow& dialog) { dialog.PlatformWindow()->ClickControl(platform::QrvsId(13)); };
  const Row rows[] = {
      {"an outer radius with a decimal comma", 5, "0,03", "\"0,03\" is not a number: type a decimal point (0.03)"},
      {"an inner radius of 0", 4, "0", radii},
      {"an arm width with a cut exponent", 9, "1e", "\"1e\" is not a number"},
      {"an arm count of 5", 7, "5", "The number of arms must be a whole number from 0 to 4"},
      {"an arm's direction of 400 degrees", 101, "400", "The direction of an arm must lie from -360 to 360 degrees"},
      {"a phase shift with a word after it", 3, "0.5 pi", "\"0.5 pi\" is not a number"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(TypeIntoInnerDialog("parm", "Parameters", 215, "PhasePlate", row, makePlate));
    EXPECT_EQ(mAlerts, std::vector<std::string>{row.refusal});
    EXPECT_FALSE(microscope.mPhasePlate);
  }
  // A count that is no whole number makes no plate: OK then has nothing to refuse.
  const auto typeCountThenMake = [&makePlate](TWindow& dialog) {
    TypeOver(dialog, *dialog.PlatformWindow(), 7, "2.5");
    makePlate(dialog);
  };
  ASSERT_TRUE(TypeIntoInnerDialog("parm", "Parameters", 215, "PhasePlate", {"a count of 2.5", 3, "0.5", nullptr},
                                  typeCountThenMake));
  EXPECT_EQ(mAlerts, std::vector<std::string>{"The number of arms must be a whole number from 0 to 4"});
}
