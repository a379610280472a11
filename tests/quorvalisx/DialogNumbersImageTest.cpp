// The number fields of the image dialogs and of the image calculator typed into through the X
// server under a window manager (the ctest entry ImageDialogNumbersUnderWindowManager): a text
// that is no number, or a number out of range, is refused with the field's message, the dialog
// stays with what was typed and the image is left as it was; a number typed in full is taken.

#include "tests/quorvalisx/WindowLayersFixture.h"

#include <cmath>
#include <numbers>

#include "image/NewImage.h"
#include "imagewindow/TImageCalculator.h"
#include "imagewindow/TImageCalculatorStack.h"
#include "reconstruction/TIERecord.h"

using namespace qrvs::test_layers;

namespace {

bool HaveXdotool() { return std::system("command -v xdotool >/dev/null 2>&1") == 0; }

}  // namespace

class ImageDialogNumbers : public DialogNumbers {
protected:
  void SetUp() override {
    DialogNumbers::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // A dialog asked again after its OK refused a field stayed open with what was typed.
    mFixtureResponder = platform::InstallModalResponder([this](const platform::TModalQuestion& q) {
      if (q.kind == platform::QuestionKind::Dialog && q.window != nullptr)
        if (const auto* dialog = dynamic_cast<const TNibDialog*>(TWindow::FromPlatformWindow(q.window));
            dialog != nullptr && !dialog->Done() && dialog->Result() != 0)
          ++mKept;
      return mFixtureResponder(q);
    });
  }

  // TypeIntoDialog, counting the times the dialog stays after its OK.
  bool TypeInto(const char* command, const char* layout, const Row& row, const TDialogLook& prepare = {},
                const TDialogLook& typed = {}, const std::optional<fs::path>& file = std::nullopt) {
    mKept = 0;
    return TypeIntoDialog(command, layout, row, prepare, typed, file);
  }

  // The refusal said once, with the dialog kept, and no image window opened since `before`.
  void ExpectRefused(const Row& row, const std::vector<TWindow*>& before) {
    EXPECT_EQ(mAlerts, std::vector<std::string>{row.refusal});
    EXPECT_EQ(mKept, 1) << "the dialog did not stay after its refusal";
    EXPECT_TRUE(NewImageWindows(before).empty());
  }

  // The image windows, the one given first, each with an image of the size.
  std::vector<TImageWindow*> ImagesOf(long width, long height) const {
    std::vector<TImageWindow*> found;
    for (TWindow* w : AllWindows())
      if (auto* image = dynamic_cast<TImageWindow*>(w); image != nullptr && image->Image() != nullptr)
        if (image->Image()->mData->mWidth == width && image->Image()->mData->mHeight == height) found.push_back(image);
    return found;
  }

  platform::ModalResponder mFixtureResponder;
  int mKept = 0;  // the times a dialog was asked again after OK refused what was typed
};

// Image > Rotate…: an angle that is no number in full, empty or beyond a turn is refused; 30° typed
// in full turns the 512² image into one 512 (cos 30° + sin 30°) = 699.4, so 699 pixels square.
TEST_F(ImageDialogNumbers, RotateRefusesAnglesThatAreNoNumber) {
  if (!HaveXdotool()) GTEST_SKIP() << "xdotool is needed";
  const std::vector<TImageWindow*> opened = NewImageOf512();
  ASSERT_EQ(opened.size(), 1u);
  const char* const angle = "The angle must be a number of degrees from -360 to 360";
  const Row rows[] = {
      {"a decimal comma", 3, "30,5", "\"30,5\" is not a number: type a decimal point (30.5)"},
      {"a unit after the number", 3, "30 deg", "\"30 deg\" is not a number"},
      {"an empty angle", 3, "", angle},
      {"an angle of 1e30", 3, "1e30", angle},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::vector<TWindow*> before = AllWindows();
    opened.front()->Select();
    ASSERT_TRUE(TypeInto("rota", "RotateImage", row));
    ExpectRefused(row, before);
    EXPECT_EQ(opened.front()->Image()->mData->mWidth, 512);
  }
  opened.front()->Select();
  ASSERT_TRUE(TypeInto("rota", "RotateImage", {"30 degrees", 3, "30", nullptr}));
  EXPECT_TRUE(mAlerts.empty()) << mAlerts.front();
  Settle();
  EXPECT_EQ(ImagesOf(699, 699).size(), 1u);
}

// Image > Scale…: sizes that are no whole number in range are refused, and a field holding no
// number (yet) leaves the linked fields as they were; 256 typed into the width shows 50.00 % and
// a height of 256 as one types, and scales the image to 256 × 256.
TEST_F(ImageDialogNumbers, ScaleRefusesSizesThatAreNoNumberAndNeverLinksOnThem) {
  if (!HaveXdotool()) GTEST_SKIP() << "xdotool is needed";
  const std::vector<TImageWindow*> opened = NewImageOf512();
  ASSERT_EQ(opened.size(), 1u);
  const char* const pixels = "The new size must be a whole number of pixels from 1 to 65536";
  const char* const percent = "The new size must lie from 1 to 65536 pixels";
  const struct {
    Row row;
    const char* heightShown;  // what the linked height field shows once the row is typed
  } rows[] = {
      // "3", then "3," … no number: the linked fields stay at what 3 gave.
      {{"a width with a decimal comma", 8, "3,615", "\"3,615\" is not a number: type a decimal point (3.615)"}, "3"},
      {{"a percentage with its sign", 10, "50 %", "\"50 %\" is not a number"}, "256"},
      {{"a width of 0", 8, "0", pixels}, "512"},
      {{"a width of half a pixel", 8, "100.5", pixels}, "100"},
      {{"a percentage of 1e9", 10, "1e9", percent}, nullptr},
      {{"a percentage of 0.01", 10, "0.01", percent}, "0"},
  };
  for (const auto& c : rows) {
    SCOPED_TRACE(c.row.what);
    const std::vector<TWindow*> before = AllWindows();
    opened.front()->Select();
    std::string height;
    ASSERT_TRUE(TypeInto("scal", "ScaleImage", c.row, {},
                         [&](TWindow& dialog) { height = dialog.GetDialogItemText(9).value_or(""); }));
    ExpectRefused(c.row, before);
    if (c.heightShown != nullptr) {
      EXPECT_EQ(height, c.heightShown);
    }
    EXPECT_EQ(opened.front()->Image()->mData->mWidth, 512);
  }
  opened.front()->Select();
  std::string shown;
  ASSERT_TRUE(TypeInto("scal", "ScaleImage", {"a width of 256", 8, "256", nullptr}, {}, [&](TWindow& dialog) {
    shown = dialog.GetDialogItemText(10).value_or("") + " " + dialog.GetDialogItemText(9).value_or("") + " " +
            dialog.GetDialogItemText(11).value_or("");
  }));
  EXPECT_TRUE(mAlerts.empty()) << mAlerts.front();
  EXPECT_EQ(shown, "50.00 256 50.00");
  Settle();
  EXPECT_EQ(ImagesOf(256, 256).size(), 1u);
}

// Process > Convolution…: a weight that is no number or beyond a million is refused. A kernel is
// divided by the sum of its weights only where that sum is above 0, so an image of ones becomes
// the sum itself: the light 3 × 3 low pass (1 2 1, 2 4 2, 1 2 1) with a centre weight of −20
// sums to −8.
TEST_F(ImageDialogNumbers, ConvolutionRefusesWeightsThatAreNoNumber) {
  if (!HaveXdotool()) GTEST_SKIP() << "xdotool is needed";
  const std::vector<TImageWindow*> opened = NewImageOf512();
  ASSERT_EQ(opened.size(), 1u);
  const char* const weight = "A weight must be a number from -1000000 to 1000000";
  const Row rows[] = {
      {"a decimal comma", 13, "4,5", "\"4,5\" is not a number: type a decimal point (4.5)"},
      {"a cut exponent", 7, "2e", "\"2e\" is not a number"},
      {"an empty weight", 13, "", weight},
      {"a weight of 1e7", 13, "1e7", weight},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::vector<TWindow*> before = AllWindows();
    opened.front()->Select();
    ASSERT_TRUE(TypeInto("conv", "Kernel", row));
    ExpectRefused(row, before);
    EXPECT_EQ(opened.front()->Image()->Pixels()[256 * 512 + 256], 1.0f);
  }
  const std::vector<TWindow*> before = AllWindows();
  opened.front()->Select();
  ASSERT_TRUE(TypeInto("conv", "Kernel", {"a centre weight of -20", 13, "-20", nullptr}));
  EXPECT_TRUE(mAlerts.empty()) << mAlerts.front();
  const std::vector<TImageWindow*> result = NewImageWindows(before);
  const TImage& convolved = result.empty() ? *opened.front()->Image() : *result.front()->Image();
  EXPECT_EQ(convolved.Pixels()[256 * 512 + 256], -8.0f);
}

// Process > Phase Correlation… and Align Images… of the image with itself: a frequency limit or
// focus difference that is no number, or a limit of 0 (no frequency would take part), is refused
// and no map opens.
TEST_F(ImageDialogNumbers, CorrelationDialogsRefuseLimitsThatAreNoNumber) {
  if (!HaveXdotool()) GTEST_SKIP() << "xdotool is needed";
  const std::vector<TImageWindow*> opened = NewImageOf512();
  ASSERT_EQ(opened.size(), 1u);
  const char* const limit = "The frequency limit must be above 0";
  const struct {
    const char* command;
    const char* layout;
    Row row;
  } cases[] = {
      {"pcrl",
       "Phasecorrelate",
       {"a limit with a decimal comma", 10, "0,5", "\"0,5\" is not a number: type a decimal point (0.5)"}},
      {"pcrl", "Phasecorrelate", {"a limit of 0", 10, "0", limit}},
      {"pcrl", "Phasecorrelate", {"an empty limit", 10, "", limit}},
      {"algn", "AlignImages", {"a limit of 1e7", 10, "1e7", limit}},
      // Typing a focus difference turns its box on, and the field is read.
      {"algn", "AlignImages", {"a focus difference with its unit", 7, "50 nm", "\"50 nm\" is not a number"}},
  };
  // A limit the person typed before the focus difference.
  const auto limitOfHalf = [](TWindow& dialog) { dialog.SetDialogItemText(10, "0.5"); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row.what);
    const std::vector<TWindow*> before = AllWindows();
    opened.front()->Select();
    ASSERT_TRUE(TypeInto(c.command, c.layout, c.row, c.row.field == 7 ? limitOfHalf : TDialogLook{}));
    ExpectRefused(c.row, before);
  }
}

// The image's properties (Edit ▸ Object/Image): a pixel size that is no number, 0 or negative is
// refused and the calibration stays; 0.5 typed in full becomes the pixel size in x and in y.
TEST_F(ImageDialogNumbers, ImagePropertiesRefuseScalesThatAreNoPixelSize) {
  if (!HaveXdotool()) GTEST_SKIP() << "xdotool is needed";
  const std::vector<TImageWindow*> opened = NewImageOf512();
  ASSERT_EQ(opened.size(), 1u);
  TImage& image = *opened.front()->Image();
  const float scale = image.mXScale;
  const char* const positive = "The scale must be above 0";
  const Row rows[] = {
      {"a decimal comma", 20, "0,5", "\"0,5\" is not a number: type a decimal point (0.5)"},
      {"a scale of 0", 20, "0", positive},
      {"a negative scale", 20, "-0.5", positive},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::vector<TWindow*> before = AllWindows();
    opened.front()->Select();
    ASSERT_TRUE(TypeInto("obin", "ImageProperties", row));
    ExpectRefused(row, before);
    EXPECT_EQ(image.mXScale, scale);
  }
  opened.front()->Select();
  ASSERT_TRUE(TypeInto("obin", "ImageProperties", {"a scale of 0.5", 20, "0.5", nullptr}));
  EXPECT_TRUE(mAlerts.empty()) << mAlerts.front();
  EXPECT_EQ(image.mXScale, 0.5f);
  EXPECT_EQ(image.mYScale, 0.5f);
}

// Process > Annular Low Pass… with its edge box on, and Image > Pad… with a value of its own: an
// edge or value that is no number in range is refused and the dialog stays with what was typed;
// a pad to 1024 × 1024 with the value 7 puts 7 in the corner and keeps the image's 1 in the middle.
TEST_F(ImageDialogNumbers, AnnularEdgeAndPadValueKeepTheirDialogWhenRefused) {
  if (!HaveXdotool()) GTEST_SKIP() << "xdotool is needed";
  const std::vector<TImageWindow*> opened = NewImageOf512();
  ASSERT_EQ(opened.size(), 1u);
  const auto boxOn = [](TWindow& dialog) { dialog.SetControlValue(3, 1); };
  const char* const kEdge = "The edge width must be a whole number from 0 to 32767 pixels";
  const struct {
    const char* command;
    const char* layout;
    Row row;
  } cases[] = {
      {"alpf", "AnnularMask", {"an edge with a decimal comma", 4, "2,5", "\"2,5\" is not a number: type a decimal point (2.5)"}},
      {"alpf", "AnnularMask", {"an edge of 40000 pixels", 4, "40000", kEdge}},
      {"alpf", "AnnularMask", {"an edge of half a pixel", 4, "2.5", kEdge}},
      {"alpf", "AnnularMask", {"an empty edge", 4, "", kEdge}},
      {"pad ", "NewPaddedImage", {"a value with a word after it", 4, "1.5 e", "\"1.5 e\" is not a number"}},
      {"pad ",
       "NewPaddedImage",
       {"a value beyond a float", 4, "1e39", "The padding value must lie within the range of a float"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row.what);
    const std::vector<TWindow*> before = AllWindows();
    opened.front()->Select();
    ASSERT_TRUE(TypeInto(c.command, c.layout, c.row, boxOn));
    ExpectRefused(c.row, before);
    EXPECT_EQ(opened.front()->Image()->mData->mWidth, 512);
  }
  opened.front()->Select();
  ASSERT_TRUE(TypeInto("pad ", "NewPaddedImage", {"a value of 7", 4, "7", nullptr}, boxOn));
  EXPECT_TRUE(mAlerts.empty()) << mAlerts.front();
  Settle();
  const std::vector<TImageWindow*> padded = ImagesOf(1024, 1024);
  ASSERT_EQ(padded.size(), 1u);
  EXPECT_EQ(padded.front()->Image()->Pixels()[0], 7.0f);
  EXPECT_EQ(padded.front()->Image()->Pixels()[512 * 1024 + 512], 1.0f);
}

// Process > Annular Low Pass… on an image whose pixel axes meet at 120°: the radius typed in
// pixels of the transform is measured on the spectrum's own axes, a* = 1/(W xs sin γ) and b* at
// γ* = 60° from it, so that |g|² of transform pixel (h, k) is a*²(h² + k² + hk). With 32 typed,
// fringes of (32, −28) at 30.2 a* are kept whole and those of (36, −28) at 32.7 a* are removed.
TEST_F(ImageDialogNumbers, AnnularLowPassOnAnObliqueImageKeepsTheFringesWithinItsRadius) {
  if (!HaveXdotool()) GTEST_SKIP() << "xdotool is needed";
  const std::vector<TImageWindow*> opened = NewImageOf512();
  ASSERT_EQ(opened.size(), 1u);
  TImage& image = *opened.front()->Image();
  const long n = 512;
  const auto fringe = [n](long x, long y, long h, long k) {
    return std::cos(2 * std::numbers::pi * double(h * x + k * y) / double(n));
  };
  float* pixels = image.mData->mData;
  for (long y = 0; y < n; ++y)
    for (long x = 0; x < n; ++x) pixels[x + y * n] = float(1 + fringe(x, y, 32, -28) + fringe(x, y, 36, -28));
  image.mData->ResetStatistics();
  image.mCalibrationUnit = CalibrationUnit::kAngstrom;
  image.mXScale = image.mYScale = 0.1f;
  image.mGamma = 120;
  const std::vector<TWindow*> before = AllWindows();
  opened.front()->Select();
  ASSERT_TRUE(TypeInto("alpf", "AnnularMask", {"a radius of 32 pixels", 2, "32", nullptr},
                       [](TWindow& dialog) { dialog.SetControlValue(3, 0); }));
  EXPECT_TRUE(mAlerts.empty()) << mAlerts.front();
  Settle();
  const std::vector<TImageWindow*> filtered = NewImageWindows(before);
  ASSERT_EQ(filtered.size(), 1u);
  const TImage& result = *filtered.front()->Image();
  ASSERT_EQ(result.mData->mWidth, n);
  ASSERT_FALSE(result.mIsComplex);
  double kept = 0, removed = 0;
  for (long y = 0; y < n; ++y)
    for (long x = 0; x < n; ++x) {
      const double v = result.mData->mData[x + y * n];
      kept += v * fringe(x, y, 32, -28), removed += v * fringe(x, y, 36, -28);
    }
  const double half = double(n * n) / 2;  // Σ cos² over the image
  EXPECT_NEAR(kept / half, 1, 1e-4);
  EXPECT_NEAR(removed / half, 0, 1e-4);
}

// The microscope settings of the aberration correction, on a complex image: a voltage or sampling
// that is no number, and a voltage of 0, are refused and the microscope keeps its settings;
// 200 kV typed in full is taken, with its relativistic electron wavelength of 0.025079 Å.
TEST_F(ImageDialogNumbers, MicroscopeSettingsRefuseVoltagesThatAreNoNumber) {
  if (!HaveXdotool()) GTEST_SKIP() << "xdotool is needed";
  const std::vector<TWindow*> start = AllWindows();
  mLookAtDialog = [this](const std::string& layout, platform::TPlatformWindow& window) {
    TWindow* dialog = TWindow::FromPlatformWindow(&window);
    if (layout != "CreateNewImage" || dialog == nullptr) return;
    dialog->SetDialogItemText(3, "64");
    dialog->SetDialogItemText(4, "64");
    dialog->SetControlValue(5, 2);  // complex pixels
    mDialogOk = true;
  };
  Choose("nwim");
  gCreateNewImageRec.complex = false;  // the next new image is a real one again
  const std::vector<TImageWindow*> opened = NewImageWindows(start);
  ASSERT_EQ(opened.size(), 1u);
  ASSERT_TRUE(opened.front()->Image()->mIsComplex);
  TMicroscope& microscope = gTIERecord.microscope;
  const float voltage = microscope.mVoltage;
  const Row rows[] = {
      {"a voltage with a decimal comma", 3, "2,5", "\"2,5\" is not a number: type a decimal point (2.5)"},
      {"a voltage of 0 kV", 3, "0", "The voltage must lie from 1 to 10000 kV"},
      {"a sampling with a decimal comma", 23, "0,5", "\"0,5\" is not a number: type a decimal point (0.5)"},
      {"a sampling of 0", 23, "0", "The sampling must be a positive number of \xC3\x85 per pixel"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::vector<TWindow*> before = AllWindows();
    opened.front()->Select();
    ASSERT_TRUE(TypeInto("abcr", "MicroscopeSettings", row));
    ExpectRefused(row, before);
    EXPECT_EQ(microscope.mVoltage, voltage);
  }
  opened.front()->Select();
  ASSERT_TRUE(TypeInto("abcr", "MicroscopeSettings", {"a voltage of 200 kV", 3, "200", nullptr}));
  EXPECT_TRUE(mAlerts.empty()) << mAlerts.front();
  EXPECT_EQ(microscope.mVoltage, 200.0f);
  EXPECT_NEAR(microscope.mWavelength, 0.025079f, 2e-6f);
}

// The image calculator takes its number keys typed through the X server: an exponent with no
// mantissa is refused, and so is an exponent digit that carries the number beyond double's range,
// so X never holds an infinite number; 1.5e3 is 1500.
TEST_F(ImageDialogNumbers, CalculatorRefusesEntriesThatAreNoFiniteNumber) {
  if (!HaveXdotool()) GTEST_SKIP() << "xdotool is needed";
  Choose("ical");
  ASSERT_NE(gImageCalculator, nullptr);
  platform::TPlatformWindow& window = *gImageCalculator->PlatformWindow();
  ASSERT_TRUE(SettleOnScreen(window));
  gImageCalculator->Select();
  // The keys from the X server go to the window the window manager made the active one.
  const std::string active = "xdotool getactivewindow getwindowname 2>/dev/null | grep -qxF '" + window.Title() + "'";
  ASSERT_TRUE(qrvs::test_stacking::ServeUntil([&] { return std::system(active.c_str()) == 0; }))
      << "\"" << window.Title() << "\" is not active";
  const struct {
    const char* keys;
    const char* entry;  // what the entry holds once they are typed
    double x;
  } rows[] = {
      {"1.5e3", "1.5e3", 1500},
      {"1e999", "1e99", 1e99},  // the third exponent digit would make 1e999
      {"e5", "5", 5},           // no exponent before a mantissa
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.keys);
    gImageCalculator->HandleCommand(platform::FourChar("caAC"));
    const std::string keys = std::string("xdotool type --delay 30 '") + row.keys + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(keys.c_str()), 0);
    ASSERT_TRUE(qrvs::test_stacking::ServeUntil([&] { return gImageCalculator->entryText == row.entry; }, 5))
        << "the entry holds \"" << gImageCalculator->entryText << "\"";
    Settle();  // a refused key may still be on its way
    EXPECT_EQ(gImageCalculator->entryText, row.entry);
    EXPECT_EQ(gImageCalculator->stack.X()->value, row.x);
  }
  gImageCalculator->Close();
}

// File > Open Image… of a file of raw float values that numpy wrote, 256 × 128 of them: a width
// that is no number, a height of 0 and a cell angle of 180° are refused with the field's message
// and no image opens; a width of 256 typed in full makes the height 32768 / 256 = 128 as one types,
// and the image opens with the values numpy wrote, x + 1000 y.
TEST_F(ImageDialogNumbers, RawImportRefusesSizesThatAreNoNumber) {
  if (!HaveXdotool()) GTEST_SKIP() << "xdotool is needed";
  const fs::path file = mHome.Folder() / "frame.dat";
  const std::string write =
      "/usr/bin/python3 -c \"import numpy as np; y, x = np.mgrid[0:128, 0:256]; "
      "(x + 1000 * y).astype('<f4').tofile('" +
      file.string() + "')\" 2>/dev/null";
  if (std::system(write.c_str()) != 0 || !fs::exists(file)) GTEST_SKIP() << "python3 with numpy is needed";
  const Row rows[] = {
      {"a width with a decimal comma", 5, "256,5", "\"256,5\" is not a number: type a decimal point (256.5)"},
      {"a height of 0", 6, "0", "The width and height of the image must be at least 1 pixel"},
      {"a cell angle of 180", 61, "180", "The cell angle must lie between 0 and 180 degrees"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::vector<TWindow*> before = AllWindows();
    ASSERT_TRUE(TypeInto("opim", "ImportData", row, {}, {}, file));
    // The dialog cancelled after its refusal ends the opening, which says so.
    EXPECT_EQ(mAlerts,
              (std::vector<std::string>{row.refusal, "Opening Image Canceled or Failed for some unknown reason"}));
    EXPECT_EQ(mKept, 1) << "the dialog did not stay after its refusal";
    EXPECT_TRUE(NewImageWindows(before).empty());
  }
  const std::vector<TWindow*> before = AllWindows();
  std::string height;
  ASSERT_TRUE(TypeInto(
      "opim", "ImportData", {"a width of 256", 5, "256", nullptr}, {},
      [&](TWindow& dialog) { height = dialog.GetDialogItemText(6).value_or(""); }, file));
  EXPECT_TRUE(mAlerts.empty()) << mAlerts.front();
  EXPECT_EQ(height, "128");
  const std::vector<TImageWindow*> opened = NewImageWindows(before);
  ASSERT_EQ(opened.size(), 1u);
  const TImage& image = *opened.front()->Image();
  ASSERT_EQ(image.mData->mWidth, 256);
  ASSERT_EQ(image.mData->mHeight, 128);
  EXPECT_EQ(image.Pixels()[2 * 256 + 3], 2003.0f);
}
