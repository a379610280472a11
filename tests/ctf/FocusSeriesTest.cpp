#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "CtfTestSupport.h"
#include "ctf/FocusSeries.h"
#include "image/TImage.h"

namespace {

// Only reports a failed parse and still returns the record, so the checks that follow run on
// whatever was filled in.
TFocusImageSeriesRecord Numbered(const std::string& first, const std::string& base) {
  TFocusImageSeriesRecord r;
  r.baseName = base;
  EXPECT_TRUE(ParseSeriesNumbering(first, base, r.firstNumber, r.suffix, r.numberFormat)) << first;
  return r;
}

}  // namespace

TEST(FocusSeries, NumberingOfFileNames) {
  struct Case {
    const char* first;
    const char* base;
    long number;
    const char* suffix;
    long format;
    const char* next;
  };
  // The format tells the zero padding: 0 for none, 1 for two digits (05), 2 for three (007, 012).
  // Four padded digits give format 0, so a0012 is followed by a13. A base without the underscore
  // yields names without it, as in run4.dat.
  const Case cases[] = {
      {"focus_007.tif", "focus_", 7, ".tif", 2, "focus_008.tif"},
      {"a12.tif", "a", 12, ".tif", 0, "a13.tif"},
      {"a012.tif", "a", 12, ".tif", 2, "a013.tif"},
      {"a12b.tif", "a", 12, "b.tif", 0, "a13b.tif"},
      {"a0012.tif", "a", 12, ".tif", 0, "a13.tif"},
      {"b05.mrc", "b", 5, ".mrc", 1, "b06.mrc"},
      {"run_3.dat", "run", 3, ".dat", 0, "run4.dat"},
  };
  for (const Case& c : cases) {
    const TFocusImageSeriesRecord r = Numbered(c.first, c.base);
    EXPECT_EQ(r.firstNumber, c.number) << c.first;
    EXPECT_EQ(r.suffix, c.suffix) << c.first;
    EXPECT_EQ(r.numberFormat, c.format) << c.first;
    EXPECT_EQ(SeriesFileName(r, r.firstNumber + 1), c.next) << c.first;
  }
  // Five images, increment 2: 007 … 015.
  TFocusImageSeriesRecord r = Numbered("focus_007.tif", "focus_");
  r.numberIncrement = 2;
  // The index counts from 0: 7 + 4 · 2 = 15, padded to three digits as in the first name.
  EXPECT_EQ(SeriesFileName(r, SeriesNumber(r, 4)), "focus_015.tif");
  // A suffix of any length is kept whole.
  const std::string longSuffix = "_" + std::string(40, 'x') + ".tif";
  r = Numbered("s1" + longSuffix, "s");
  EXPECT_EQ(SeriesFileName(r, 2), "s2" + longSuffix);
  long n = 0, format = 0;
  std::string suffix;
  EXPECT_FALSE(ParseSeriesNumbering("nodigits.tif", "no", n, suffix, format));
  // A number of 15 digits is refused rather than cut short.
  EXPECT_FALSE(ParseSeriesNumbering("a123456789012345.tif", "a", n, suffix, format));
}

TEST(FocusSeries, BaseNamesAndParameterFile) {
  EXPECT_EQ(SeriesBaseName("run_3.dat"), "run_");
  EXPECT_EQ(SeriesParameterFileName(SeriesBaseName("run_3.dat")), "run.mal");
  EXPECT_EQ(SeriesBaseName("focus_007.tif"), "focus_");
  EXPECT_EQ(SeriesBaseName("img12"), "img");
  // With no digits before the extension there is nothing to strip, and the name comes back whole,
  // extension included.
  EXPECT_EQ(SeriesBaseName("nodot.dat"), "nodot.dat");
}

TEST(FocusSeries, ParameterFileValuesComeThroughTheInstalledReader) {
  TFocusImageSeriesRecord r;
  const FocusSeriesParameterReader previous = GetFocusSeriesParameterReader();
  // An empty function stands for no reader at all, and reading then fails. The previous reader was
  // saved first because the next test needs the default one.
  InstallFocusSeriesParameterReader({});
  EXPECT_FALSE(ReadFocusSeriesParameters("run.mal", r));
  InstallFocusSeriesParameterReader([](const std::filesystem::path& file, TFocusSeriesParameters& p) {
    if (file.filename() != "run.mal") return false;
    p.sampling = 0.25f;
    p.voltage = 200;
    p.csMm = 1.2f;
    p.divergenceMrad = 0.3f;
    p.focusSpread = 40;
    p.imageCount = 12;
    p.startFocus = -1000;
    p.focusStep = -30;
    return true;
  });
  EXPECT_FALSE(ReadFocusSeriesParameters("other.mal", r));
  // 20 is the record's own default, so a reader that returns false has changed nothing here.
  EXPECT_EQ(r.imageCount, 20);
  ASSERT_TRUE(ReadFocusSeriesParameters("run.mal", r));
  EXPECT_EQ(r.imageCount, 12);
  EXPECT_FLOAT_EQ(r.startFocus, -1000);
  EXPECT_FLOAT_EQ(r.focusStep, -30);
  EXPECT_FLOAT_EQ(r.voltage, 200);
  InstallFocusSeriesParameterReader(previous);
}

// Unless another reader is installed, a series' parameter file is the reconstruction's MAL file:
// its lengths in nm come in Å.
TEST(FocusSeries, TheDefaultReaderTakesTheImageSeriesFile) {
  TFocusImageSeriesRecord r;
  ASSERT_TRUE(ReadFocusSeriesParameters(std::filesystem::path(QRVS_TEST_DATA_DIR) / "reconstruction/focus_lf.mal", r));
  EXPECT_FLOAT_EQ(r.sampling, 0.2f);
  EXPECT_FLOAT_EQ(r.voltage, 300);
  EXPECT_FLOAT_EQ(r.csMm, 1.2f);
  EXPECT_FLOAT_EQ(r.divergenceMrad, 0.15f);
  EXPECT_FLOAT_EQ(r.focusSpread, 35);
  EXPECT_EQ(r.imageCount, 5);
  EXPECT_FLOAT_EQ(r.startFocus, -500);
  EXPECT_FLOAT_EQ(r.focusStep, -26);
  const TFocusImageSeriesRecord before = r;
  EXPECT_FALSE(ReadFocusSeriesParameters(std::filesystem::path(QRVS_TEST_DATA_DIR) / "reconstruction/missing.mal", r));
  EXPECT_EQ(r.imageCount, before.imageCount);
}

TEST(FocusSeries, ExpectedFocusMovesOnAndFailuresKeepThePreviousFocus) {
  FocusSettingsScope scope;
  CapturedMessages messages;
  TFocusImageSeriesRecord r = Numbered("f_001.tif", "f_");
  r.imageCount = 5;
  r.startFocus = -2400;
  r.focusStep = 20;
  // The bounds lie twice the tolerance, 150 Å, either side of the expected focus: −2400 gives
  // −2550 … −2250.
  r.focusTolerance = 75;
  // Image 1 fits at −2380, 2 fails, 3 is unreadable, 4 jumps by 250 Å, 5 fits.
  const std::map<std::string, float> fits = {{"f_001.tif", -2380}, {"f_004.tif", -2130}, {"f_005.tif", -2300}};
  std::vector<std::string> asked;
  auto load = [&](const std::filesystem::path& file, const TFocusImageSeriesRecord&) -> std::unique_ptr<TImage> {
    asked.push_back(file.filename().string());
    if (file.filename() == "f_003.tif") return nullptr;
    auto image = std::make_unique<TImage>(8, 8);
    // The finder below sees only the image, so the name is what links it to its fit.
    image->SetName(file.filename().string());
    return image;
  };
  auto find = [&](std::unique_ptr<TImage> image, float& focus, float& spread) {
    const auto it = fits.find(image->mName);
    if (it == fits.end()) return FocusStatus::kFitFailed;
    focus = it->second;
    spread = 5;
    return FocusStatus::kFound;
  };
  const TFocusSeriesResult result = FindImageFocii(r, load, find);
  ASSERT_EQ(asked.size(), 5u);
  EXPECT_EQ(asked[4], "f_005.tif");
  ASSERT_EQ(result.foci.size(), 5u);
  EXPECT_FLOAT_EQ(result.minBounds[0], -2550);
  EXPECT_FLOAT_EQ(result.maxBounds[0], -2250);
  EXPECT_FLOAT_EQ(result.minBounds[1], -2510);
  EXPECT_FLOAT_EQ(result.maxBounds[1], -2210);
  // Image 2 is expected at the fitted −2380 plus the step of 20, thus −2360 ± 150. Its fit fails,
  // yet the expectation still moves on by a step, to −2340 for image 3.
  EXPECT_FLOAT_EQ(result.minBounds[2], -2490);
  EXPECT_FLOAT_EQ(result.maxBounds[2], -2190);
  // Image 4's −2130 lies 250 Å from the last accepted −2380, over the limit of 200, so −2380 is
  // kept and found stays false although the finder succeeded. Image 5 differs by only 80 Å and is
  // accepted.
  const float expected[] = {-2380, -2380, -2380, -2380, -2300};
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(result.foci[static_cast<std::size_t>(i)], expected[i]) << i;
  EXPECT_TRUE(result.found[0]);
  EXPECT_FALSE(result.found[2]);
  EXPECT_FALSE(result.found[3]);
  EXPECT_NE(messages.reported.find("f_003.tif: could not be read"), std::string::npos) << messages.reported;
  EXPECT_NE(messages.reported.find("more than 200"), std::string::npos);
}

// There is no earlier focus to keep when the first image cannot be loaded. The finder never sets a
// focus, so −600 can only be the loop's own fallback.
TEST(FocusSeries, FirstImageFailingTakesMinusSixHundred) {
  FocusSettingsScope scope;
  CapturedMessages messages;
  TFocusImageSeriesRecord r = Numbered("f_1.tif", "f_");
  r.imageCount = 1;
  const TFocusSeriesResult result = FindImageFocii(
      r, [](const std::filesystem::path&, const TFocusImageSeriesRecord&) { return std::unique_ptr<TImage>(); },
      [](std::unique_ptr<TImage>, float&, float&) { return FocusStatus::kFound; });
  ASSERT_EQ(result.foci.size(), 1u);
  EXPECT_FLOAT_EQ(result.foci[0], -600);
}
