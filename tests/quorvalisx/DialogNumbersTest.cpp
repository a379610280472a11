// The number fields of the dialogs typed into through the X server under a window manager (the
// ctest entry DialogNumbersUnderWindowManager): texts that are no number, or numbers out of range,
// are refused with the field's message and the dialog stays.

#include "tests/quorvalisx/WindowLayersFixture.h"

using namespace qrvs::test_layers;

// File > New Image…: a width or a value whose whole text is no number, a size that is no whole
// number of pixels or out of range, and a Gaussian of no width are each refused with the field's
// message, and no image opens; a width typed in full opens an image that wide.
TEST_F(DialogNumbers, NewImageRefusesTextsThatAreNoNumberAndSizesOutOfRange) {
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is needed";
  const char* const size = "A new image needs a width and a height of at least 1 pixel";
  const Row rows[] = {
      {"a decimal comma", 3, "96,5", "\"96,5\" is not a number: type a decimal point (96.5)"},
      {"a cut exponent", 3, "1.5e", "\"1.5e\" is not a number"},
      {"a word after the number", 4, "96 x", "\"96 x\" is not a number"},
      {"an empty width", 3, "", size},
      {"half a pixel", 3, "96.5", size},
      {"a height of 0", 4, "0", size},
      {"a width of 1e30", 3, "1e30", size},
      {"a value that is not a number", 7, "nan", "\"nan\" is not a number"},
      {"a Gaussian of no width", 10, "0", "The width of the Gaussian must be above 0 pixels"},
      {"a width of 96", 3, "96", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::vector<TWindow*> before = AllWindows();
    ASSERT_TRUE(TypeIntoDialog("nwim", "CreateNewImage", row));
    const std::vector<TImageWindow*> opened = NewImageWindows(before);
    if (row.refusal != nullptr) {
      EXPECT_EQ(mAlerts, std::vector<std::string>{row.refusal});
      EXPECT_TRUE(opened.empty());
    } else {
      EXPECT_TRUE(mAlerts.empty()) << mAlerts.front();
      ASSERT_EQ(opened.size(), 1u);
      EXPECT_EQ(opened.front()->Image()->mWidth, 96);
      EXPECT_EQ(opened.front()->Image()->mHeight, 512);
    }
  }
}

// Structure > Structure Parameters… and Simulation > STEM… on a structure: texts that are no
// number, and STEM counts that are no whole number or out of range, are refused with the field's
// message and the document keeps its structure as it was.
TEST_F(DialogNumbers, SimulationDialogsRefuseTextsThatAreNoNumber) {
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is needed";
  Choose("open", mHome.Folder() / "Si110.at");
  auto* document = dynamic_cast<TQuorvalisDataObject*>(mApplication->Document());
  ASSERT_NE(document, nullptr);
  const std::string before = document->StructureFileText();
  const Row parameters[] = {
      {"a voltage with a decimal comma", 59, "2,5", "Improper Value for the Voltage"},
      {"a defocus with a word after it", 67, "4 x", "Improper Value for Beginning Defocus"},
      {"a crystal tilt of 1e30 mrad", 116, "1e30", "Improper Value for the Crystal Tilt"},
  };
  for (const Row& row : parameters) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(TypeIntoDialog("parm", "Parameters", row));
    EXPECT_EQ(mAlerts, std::vector<std::string>{row.refusal});
  }
  const Row stem[] = {
      {"a probe sampling with a decimal comma", 6, "0,2", "\"0,2\" is not a number: type a decimal point (0.2)"},
      {"a probe of no whole pixels", 8, "64.5", "The probe size must be a whole number of pixels from 32 to 2048"},
      {"a probe of 4096 pixels", 8, "4096", "The probe size must be a whole number of pixels from 32 to 2048"},
      {"an aperture angle left empty", 10, "", "The aperture angle must be above 0 mrad"},
      {"cells scanned of 1e9", 44, "1e9", "The cells scanned must number from 1 to 999"},
      {"a scan step with a cut exponent", 35, "2e", "\"2e\" is not a number"},
      {"a probe defocus of 1e30 \u00c5", 4, "1e30", "The defocus must lie from -1000000 to 1000000 \u00c5"},
  };
  for (const Row& row : stem) {
    SCOPED_TRACE(row.what);
    const std::vector<TWindow*> windows = AllWindows();
    ASSERT_TRUE(TypeIntoDialog("stem", "STEM", row));
    EXPECT_EQ(mAlerts, std::vector<std::string>{row.refusal});
    EXPECT_TRUE(NewImageWindows(windows).empty());
  }
  EXPECT_EQ(document->StructureFileText(), before);
}

// Structure > Basis… on silicon: a coordinate with a decimal comma or written as a fraction is
// refused saying it is no number, a Debye-Waller factor below 0 and an occupancy beyond a whole
// site with the message that names the row, the column and the range; the editor stays (it is
// answered again, then cancelled) and the structure keeps its atoms.
TEST_F(DialogNumbers, BasisEditorRefusesTextsThatAreNoNumberAndValuesNoAtomHas) {
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is needed";
  Choose("open", mHome.Folder() / "Si110.at");
  auto* document = dynamic_cast<TQuorvalisDataObject*>(mApplication->Document());
  ASSERT_NE(document, nullptr);
  const std::string before = document->StructureFileText();
  // Row 1: the element (item 11), x, y, z (12 to 14), the Debye-Waller factor (15), the occupancy (16).
  const Row rows[] = {
      {"a z with a decimal comma", 14, "0,25", "\"0,25\" is not a number: type a decimal point (0.25)"},
      {"an x written as a fraction", 12, "1/4", "\"1/4\" is not a number"},
      {"a Debye-Waller factor below 0", 15, "-1",
       "Row 1, Debye-Waller factor: \"-1\" must lie between 0 and 1000000 \u00c5\u00b2"},
      {"an occupancy beyond a whole site", 16, "1.5", "Row 1, occupancy: \"1.5\" must lie between 0 and 1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    mDialogAnswers = 0;
    bool selected = false;
    ASSERT_TRUE(TypeIntoDialog("bsis", "BasisAtoms", row, {}, TypeOverTheRefusal(row.field, "7x", selected)));
    EXPECT_EQ(mAlerts, std::vector<std::string>{row.refusal});
    EXPECT_EQ(mDialogAnswers, 2);
    EXPECT_TRUE(selected) << "the refused field was not selected";
    EXPECT_EQ(document->StructureFileText(), before);
  }
}

// The find-focus preferences: a text that is no number, a voltage of no wavelength and a focus
// scale of 0 are refused with the field's message and the settings stay; 200 kV typed in full is
// taken, with its electron wavelength of 0.02508 A.
TEST_F(DialogNumbers, FindFocusPreferencesRefuseTextsThatAreNoNumberAndAVoltageOfNoWavelength) {
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is needed";
  TFocusSettings& settings = RememberedFocusSettings();
  const TFocusSettings kept = settings;
  const char* const voltage = "The voltage must be greater than 0 kV and at most 10000 kV";
  const Row rows[] = {
      {"a voltage with a decimal comma", 10, "2,5", "\"2,5\" is not a number: type a decimal point (2.5)"},
      {"a voltage of 0 kV", 10, "0", voltage},
      {"a voltage of 1e30 kV", 10, "1e30", voltage},
      {"a spherical aberration with its unit", 11, "1.2 mm", "\"1.2 mm\" is not a number"},
      {"a focus scale of 0", 42, "0", "The focus scale must be above 0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(TypeIntoDialog("fcpr", "FindFocusPref", row));
    EXPECT_EQ(mAlerts, std::vector<std::string>{row.refusal});
    EXPECT_EQ(settings.accelVoltage, kept.accelVoltage);
    EXPECT_EQ(settings.csMm, kept.csMm);
    EXPECT_EQ(settings.focusScaleX, kept.focusScaleX);
  }
  ASSERT_TRUE(TypeIntoDialog("fcpr", "FindFocusPref", {"a voltage of 200 kV", 10, "200", nullptr}));
  EXPECT_TRUE(mAlerts.empty()) << mAlerts.front();
  EXPECT_EQ(settings.accelVoltage, 200.0f);
  // The relativistic electron wavelength at 200 kV is 0.025079 A.
  EXPECT_NEAR(settings.wavelength, 0.025079f, 2e-6f);
  settings = kept;
}

// Process > Find Peaks… on a new image of 512 × 512 pixels: texts that are no number, a border
// of no whole pixels and a radius beyond half the image are refused with the field's message.
TEST_F(DialogNumbers, FindPeaksRefusesTextsThatAreNoNumberAndSizesBeyondHalfTheImage) {
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is needed";
  const std::vector<TImageWindow*> opened = NewImageOf512();
  ASSERT_EQ(opened.size(), 1u);
  const char* const border =
      "The border must be a whole number of pixels from 0 to half the width (or height) of the Image";
  const Row rows[] = {
      {"a lowest value with a cut exponent", 8, "1e", "\"1e\" is not a number"},
      {"a border with a decimal comma", 10, "2,5", "\"2,5\" is not a number: type a decimal point (2.5)"},
      {"a border of half a pixel", 10, "2.5", border},
      {"a border beyond half the image", 10, "257", border},
      {"a radius beyond half the image", 11, "300",
       "The C.M. Refinement Radius must have a value between 0 and half the width (or height) of the Image"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    opened.front()->Select();
    ASSERT_TRUE(TypeIntoDialog("fpks", "PeakFind", row));
    EXPECT_EQ(mAlerts, std::vector<std::string>{row.refusal});
  }
}

// Process > Gaussian Low Pass…, Pad… and Repeat… on a new image of 512 × 512 pixels: a radius,
// size or count whose text is no number, or no whole number in range, is refused with the
// field's message, and the image stays as it was with no new window.
TEST_F(DialogNumbers, ImageFilterAndSizeDialogsRefuseTextsThatAreNoWholeNumber) {
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is needed";
  const std::vector<TImageWindow*> opened = NewImageOf512();
  ASSERT_EQ(opened.size(), 1u);
  const struct {
    const char* command;
    const char* layout;
    Row row;
  } cases[] = {
      {"glpf",
       "GaussianMask",
       {"a radius with a decimal comma", 2, "2,5", "\"2,5\" is not a number: type a decimal point (2.5)"}},
      {"glpf", "GaussianMask", {"a radius of 0", 2, "0", "The radius must be at least 1 pixel of the transform"}},
      {"glpf",
       "GaussianMask",
       {"a radius of half a pixel", 2, "7.5", "The radius must be at least 1 pixel of the transform"}},
      {"pad ", "NewPaddedImage", {"a width with a word after it", 1, "1024 px", "\"1024 px\" is not a number"}},
      {"pad ", "NewPaddedImage", {"a width of 70000", 1, "70000", "New Dimensions must not exceed 65536 pixels"}},
      {"pad ",
       "NewPaddedImage",
       {"an empty height", 2, "", "New Dimensions must be greater than the original image dimension"}},
      {"rpti", "Repeat", {"repeats of 2.5", 1, "2.5", "The numbers of repeats must be whole numbers"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row.what);
    const std::vector<TWindow*> windows = AllWindows();
    opened.front()->Select();
    bool selected = false;
    ASSERT_TRUE(TypeIntoDialog(c.command, c.layout, c.row, {}, TypeOverTheRefusal(c.row.field, "7x", selected)));
    EXPECT_TRUE(selected) << "the refused field was not selected";
    EXPECT_EQ(mAlerts, std::vector<std::string>{c.row.refusal});
    EXPECT_TRUE(NewImageWindows(windows).empty());
    EXPECT_EQ(opened.front()->Image()->mWidth, 512);
  }
}

// Image > Bin NxN… and Oversample… on a new image of 512 × 512 pixels: a factor that is no
// number (a decimal comma, a word after it) is refused saying so, and one that is no whole
// number from 1 to 4096 ("-0", nothing, half a step) with the prompt's message; the prompt stays
// (it is answered again, then cancelled); a cancelled prompt leaves the image as it was with no
// new window.
TEST_F(DialogNumbers, BinAndOversamplePromptsStayAfterRefusingAFactor) {
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is needed";
  const std::vector<TImageWindow*> opened = NewImageOf512();
  ASSERT_EQ(opened.size(), 1u);
  for (const auto& [command, what] : {std::pair{"BinN", "binning size"}, std::pair{"oSmp", "oversampling factor"}}) {
    const std::string range = std::string("The ") + what + " must be a whole number from 1 to 4096";
    const std::pair<const char*, std::string> rows[] = {
        {"2,5", "\"2,5\" is not a number: type a decimal point (2.5)"},
        {"2 x", "\"2 x\" is not a number"},
        {"", range},
        {"-0", range},
        {"0", range},
        {"2.5", range},
        {"5000", range},
    };
    for (const auto& [typed, refusal] : rows) {
      SCOPED_TRACE(std::string(command) + " " + typed);
      const std::vector<TWindow*> windows = AllWindows();
      opened.front()->Select();
      mDialogAnswers = 0;
      bool selected = false;
      ASSERT_TRUE(TypeIntoDialog(command, "Get1Number", {what, 3, typed, refusal.c_str()}, {},
                                 TypeOverTheRefusal(3, "7x", selected)));
      EXPECT_EQ(mAlerts, std::vector<std::string>{refusal});
      EXPECT_EQ(mDialogAnswers, 2);
      EXPECT_TRUE(selected) << "the refused factor was not selected";
      EXPECT_TRUE(NewImageWindows(windows).empty());
      EXPECT_EQ(opened.front()->Image()->mWidth, 512);
    }
  }
}
