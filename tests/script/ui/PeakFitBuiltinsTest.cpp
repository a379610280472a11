// The peak-fit built-ins on shown and unshown images, offscreen: the fitted values against
// scipy's curve_fit on the same pixels (tests/data/script/peaks, written by
// tools/make_peak_cases.py), the fitted list that replaces a window's peaks, the output modes and
// the refusals.
#include "app/UserMessages.h"
#include "app/ui/CTable.h"
#include "app/ui/TQuorvalisApp.h"
#include "image/TImage.h"
#include "image/ui/ImageWindowHooks.h"
#include "imagewindow/ImageLookups.h"
#include "imagewindow/TImageWindow.h"
#include "peaks/TPeakList.h"
#include "script/ScriptRun.h"
#include "script/ui/WindowBuiltins.h"
#include "tests/support/ui/ApplicationFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Builds small scripts as text, runs them through the fixture and checks the numbers they print,
// the messages raised and the peak list of the window. Scripts are joined from pieces: one opens
// the fixture image, one sets its peak list, one prints a result image pixel by pixel. What a run
// prints lands in mLog and its messages in mMessages; the checks count on both holding the last
// run alone. The pieces share variable names, so the image must be called a, its window "cases"
// and the result to print f.
const std::string kData = std::string(QRVS_TEST_DATA_DIR) + "/script/peaks/";

// One peak of the fixture: the start pixel, and curve_fit's x, y, amplitude, sigma, baseline.
struct TPeakCase {
  std::string kind;
  int sx = 0, sy = 0;
  // Stays zero where a line of the data file gives no fitted numbers.
  double fit[5] = {};
};

std::vector<TPeakCase> PeakCases() {
  std::ifstream in(kData + "cases.txt");
  std::vector<TPeakCase> cases;
  std::string line;
  while (std::getline(in, line)) {
    // The prefix is anchored at position 0. The same file also holds "maximum " and "circle "
    // lines, which other tests read for themselves.
    if (line.rfind("peak ", 0) != 0) continue;
    std::istringstream s(line);
    TPeakCase c;
    std::string word, bar;
    // Read only to step over these five columns; the comparisons use the fitted values behind the
    // second bar.
    double truth[5];
    s >> word >> c.kind >> c.sx >> c.sy >> bar >> truth[0] >> truth[1] >> truth[2] >> truth[3] >> truth[4] >> bar;
    for (double& v : c.fit) s >> v;
    cases.push_back(c);
  }
  return cases;
}

// Numbers printed one a line by a script.
std::vector<double> Numbers(const std::string& log) {
  std::vector<double> out;
  std::istringstream s(log);
  std::string line;
  while (std::getline(s, line)) {
    try {
      // A line that doesn't start with a number, such as a result's title, makes stod throw and is
      // dropped. A line that merely starts with one counts: "20\t31\t5" yields 20, so
      // tab-separated rows must be cut off before calling this.
      out.push_back(std::stod(line));
    } catch (const std::exception&) {
    }
  }
  return out;
}

class PeakFits : public qrvs::test_support_ui::ApplicationFixture {
protected:
  void SetUp() override {
    ApplicationFixture::SetUp();
    mCases = PeakCases();
    // The tests index mCases up to 8 without checking. A fatal failure here keeps the test body
    // from running, also when the data file can't be opened and the vector is empty.
    ASSERT_EQ(mCases.size(), 9u);
  }
  // The fixture image as variable a, shown when asked.
  static std::string Open(bool shown) {
    // WindowList finds the window by this name, so tests that build their own image set the same
    // one.
    return "image a = openimage(\"" + kData + "cases128.raw\", 128, 128, 7)\nsetname(a, \"cases\")\n" +
           (shown ? "show(a)\n" : "");
  }
  // setpeaklist of the cases given, so that the window's list runs in the given order.
  std::string ListOf(const std::vector<int>& order) const {
    std::ostringstream s;
    // One row per peak: x in column 0, y in column 1, and 1 in column 2.
    s << "image t = exprsize(3, " << order.size() << ", 0)\n";
    for (std::size_t r = 0; r < order.size(); ++r) {
      // The rows are written back to front because the window's list comes out in the reverse of
      // the image's rows. For {0, 7, 2, 8, 4}, row 0 gets case 4 and row 4 gets case 0, and the
      // list then starts with case 0.
      const TPeakCase& c = mCases[std::size_t(order[order.size() - 1 - r])];
      s << "setpixel(t, 0, " << r << ", " << c.sx << ")\nsetpixel(t, 1, " << r << ", " << c.sy << ")\nsetpixel(t, 2, " << r
        << ", 1)\n";
    }
    s << "setpeaklist(a, t)\n";
    return s.str();
  }
  // Null when no image has the name, when it has no window, or when the window holds no TPeakList.
  // Tests ask again after each run, since a successful fit replaces the contents.
  TPeakList* WindowList() const {
    TImage* image = FindImageWithWindowName("cases");
    auto* window = image != nullptr ? dynamic_cast<TImageWindow*>(image->GetWindow()) : nullptr;
    return window != nullptr ? dynamic_cast<TPeakList*>(window->GetPeakList()) : nullptr;
  }
  // Expects x, y, amplitude, sigma, baseline (columns 2 to 6 of a Gaussian row) close to curve_fit.
  static void ExpectCurveFit(const double* row, const TPeakCase& c) {
    EXPECT_NEAR(row[0], c.fit[0], 0.05);
    EXPECT_NEAR(row[1], c.fit[1], 0.05);
    // Without fabs a negative amplitude would make the tolerance negative, and the check could not
    // pass: for -50 the allowed difference is 1, not -1.
    EXPECT_NEAR(row[2], c.fit[2], 0.02 * std::fabs(c.fit[2]));
    EXPECT_NEAR(row[3], c.fit[3], 0.02 * c.fit[3]);
    EXPECT_NEAR(row[4], c.fit[4], 0.02 * c.fit[4]);
  }

  std::vector<TPeakCase> mCases;
};

// Prints every pixel of the w × h image f, row by row.
const char* const kPrintTable =
    "number i, j\nfor (j = 0; j < f.height(); j++) { for (i = 0; i < f.width(); i++) { print(getpixel(f, i, j)) } }\n";

TEST_F(PeakFits, OnePeakMatchesCurveFitOnTheSamePixels) {
  for (const TPeakCase& c : mCases) {
    if (c.kind != "peak") continue;
    SCOPED_TRACE(std::to_string(c.sx) + "," + std::to_string(c.sy));
    // 398 pixels: the whole 26-pixel spiral, the pixels curve_fit was given.
    Run(Open(false) + "image f = fitpeak(a, " + std::to_string(c.sx) + ".7, " + std::to_string(c.sy) +
        ".2, 0, 10, 26, 398)\nprint(getname(f))\nprint(f.width())\nprint(f.height())\n" + kPrintTable);
    EXPECT_EQ(mMessages, "");
    ASSERT_EQ(mLog.substr(0, mLog.find('\n')), "Fitted Gaussian");
    const std::vector<double> v = Numbers(mLog);
    // Width, height and the eight columns of one row; Numbers has dropped the name line. The
    // indices below rely on this count.
    ASSERT_EQ(v.size(), 10u);
    EXPECT_EQ(v[0], 8);
    EXPECT_EQ(v[1], 1);
    // The script passes the start as sx.7 and sy.2, so rounding instead of truncating would give
    // sx + 1 here.
    EXPECT_EQ(v[2], c.sx);  // the start truncated
    EXPECT_EQ(v[3], c.sy);
    // Two printed sizes and two start pixels come before x.
    ExpectCurveFit(&v[4], c);
    // The row's last column, headed ChiSq in the log.
    EXPECT_LT(v[9], 10.0);
  }
  // The default pixel count (100 at least) measures the same peak as well.
  const TPeakCase& c = mCases[4];
  Run(Open(false) + "image f = fitpeak(a, " + std::to_string(c.sx) + ", " + std::to_string(c.sy) + ")\n" + kPrintTable);
  const std::vector<double> v = Numbers(mLog);
  // No sizes are printed this time, so the row starts at v[0] and x is v[2].
  ASSERT_EQ(v.size(), 8u);
  ExpectCurveFit(&v[2], c);
}

TEST_F(PeakFits, APeakAtTheBorderFailsAndLeavesTheList) {
  const TPeakCase& border = mCases[7];
  ASSERT_EQ(border.kind, "border");
  Run(Open(true) + ListOf({0, 2}) + "image f = fitpeak(a, " + std::to_string(border.sx) + ", " +
      std::to_string(border.sy) + ", 2)\nprint(getname(f))\nprint(f.width())\nprint(f.height())\nprint(sum(abs(f)))\n");
  EXPECT_EQ(mMessages, "");
  // The first line comes from fitpeak itself, the second from printing the result's name. The
  // result still has the usual 8 × 1 size but holds zeros; abs keeps values of opposite sign from
  // cancelling in the sum.
  EXPECT_EQ(mLog, "Failed to Fit Gaussian\nFailed to Fit Gaussian\n8\n1\n0\n");
  ASSERT_NE(WindowList(), nullptr);
  // Both peaks set before the call are still there: a failed fit doesn't empty or replace the
  // list.
  EXPECT_EQ(WindowList()->Count(), 2);
}

TEST_F(PeakFits, OnePeakOnAShownImageBecomesItsList) {
  const TPeakCase& c = mCases[0];
  Run(Open(true) + ListOf({1, 2, 3}) + "image f = fitpeak(a, " + std::to_string(c.sx) + ", " + std::to_string(c.sy) +
      ")\n");
  EXPECT_EQ(mMessages, "");
  // The script prints nothing, so this line is the call's own report, and it ends without a
  // newline.
  EXPECT_EQ(mLog, "Fitted 1 Peaks to Gaussians");
  const TPeakList* list = WindowList();
  ASSERT_NE(list, nullptr);
  // The three peaks set before are gone. This has to be fatal because peaks[0] is read next.
  ASSERT_EQ(list->Count(), 1);
  EXPECT_NEAR(list->peaks[0].x, c.fit[0], 0.05);
  EXPECT_NEAR(list->peaks[0].y, c.fit[1], 0.05);
}

TEST_F(PeakFits, AllPeaksKeepTheFittedOnesInListOrder) {
  // Peaks 1, border, 3, minimum, 5: the second and fourth fail.
  const std::vector<int> order = {0, 7, 2, 8, 4};
  Run(Open(true) + ListOf(order) + "image f = fitpeaks(a)\nprint(getname(f))\nprint(f.width())\nprint(f.height())\n" +
      kPrintTable);
  // Two of the five peaks fail but the message counts one; the other drops out without a message
  // of its own.
  EXPECT_EQ(mMessages, "There were 1 badly formed peaks. Were these minima instead of maxima|");
  ASSERT_EQ(mLog.substr(0, mLog.find('\n')), "Fitted Gaussians");
  const std::vector<double> v = Numbers(mLog);
  // Two sizes, then three rows of eight columns.
  ASSERT_EQ(v.size(), 2u + 24u);
  EXPECT_EQ(v[0], 8);
  EXPECT_EQ(v[1], 3);
  const TPeakList* list = WindowList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Count(), 3);
  // Indices into mCases of the peaks that survive, in list order.
  const int kept[] = {0, 2, 4};
  for (int r = 0; r < 3; ++r) {
    // Row r starts after the two sizes: row 2 covers v[18] to v[25].
    const double* row = &v[2 + 8 * std::size_t(r)];
    const TPeakCase& c = mCases[std::size_t(kept[r])];
    EXPECT_EQ(row[0], c.sx);
    EXPECT_EQ(row[1], c.sy);
    EXPECT_NEAR(row[2], c.fit[0], 0.1);
    EXPECT_NEAR(row[3], c.fit[1], 0.1);
    // The list must carry the fitted position and amplitude, not the start pixel it was given.
    EXPECT_NEAR(list->peaks[std::size_t(r)].x, row[2], 5e-3);
    EXPECT_NEAR(list->peaks[std::size_t(r)].y, row[3], 5e-3);
    EXPECT_NEAR(list->peaks[std::size_t(r)].value, row[4], 1e-3 * std::fabs(row[4]));
  }
}

TEST_F(PeakFits, OutputModesShowLogAndSaveTheRows) {
  // Mode 1: the table, whose row 2 selects peak 2 of the new list.
  CTable* before = gCurrentFrontTableWindow;
  // The mode is given as 1.9 to show that its fraction is ignored.
  Run(Open(true) + ListOf({0, 1, 2}) + "fitpeaks(a, 1.9)\n");
  EXPECT_EQ(mMessages, "");
  ASSERT_NE(gCurrentFrontTableWindow, nullptr);
  // Differs from the table in front beforehand, so this call must have opened it.
  ASSERT_NE(gCurrentFrontTableWindow, before);
  CTable& table = *gCurrentFrontTableWindow;
  EXPECT_NE(table.GetTableTitle().find("Fitted Gaussians"), std::string::npos) << table.GetTableTitle();
  EXPECT_EQ(table.ColLabel(5), "Amplitude");
  // Table rows count from 1 and the list from 0, so row 2 highlights index 1.
  table.SelectRow(2);
  ASSERT_NE(WindowList(), nullptr);
  EXPECT_EQ(WindowList()->HighlightedIndex(), 1);

  // Mode 2: the header and the rows as the log formats them.
  Run(Open(true) + ListOf({0, 1}) + "image f = fitpeaks(a, 2)\n" + kPrintTable);
  const std::string header = "IX\tIY\tX\tY\tAmp\tSigma\tBaseline\tChiSq\n";
  ASSERT_EQ(mLog.substr(0, header.size()), header);
  // Finds the ends of the first and second logged rows. Those rows start with a number too, so
  // Numbers would take one value from each; it therefore gets only the text behind them.
  const std::size_t tableAt = mLog.find('\n', header.size());
  const std::size_t rowsEnd = mLog.find('\n', tableAt + 1);
  const std::vector<double> v = Numbers(mLog.substr(rowsEnd + 1));
  ASSERT_EQ(v.size(), 16u);
  // The logged rows are rebuilt from the pixels of the returned image, so the log and the image
  // must agree to the last printed digit.
  std::string expected;
  for (int r = 0; r < 2; ++r) {
    const double* row = &v[8 * std::size_t(r)];
    char line[200];
    std::snprintf(line, sizeof line, "%ld\t%ld\t%.2f\t%.2f\t%.3f\t%.2f\t%.2f\t%.2f\n", std::lround(row[0]),
                  std::lround(row[1]), row[2], row[3], row[4], row[5], row[6], row[7]);
    expected += line;
  }
  EXPECT_EQ(mLog.substr(header.size(), rowsEnd + 1 - header.size()), expected);

  // Mode 3: the file in the script working folder, no table; the log names the file.
  const fs::path folder = fs::temp_directory_path() / ("fitpeaks-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  // Kept so that the folder can be put back after the run and later scripts don't write into the
  // temporary one.
  const fs::path previous = qrvs::script::ScriptWorkingFolder();
  qrvs::script::SetScriptWorkingFolder(folder);
  CTable* front = gCurrentFrontTableWindow;
  Run(Open(true) + ListOf({0, 1}) + "image f = fitpeaks(a, 3)\n" + kPrintTable);
  qrvs::script::SetScriptWorkingFolder(previous);
  // The earlier table may have gone by now, so null passes as well; only a new table in front
  // fails.
  EXPECT_TRUE(gCurrentFrontTableWindow == nullptr || gCurrentFrontTableWindow == front);
  const fs::path file = folder / "FittedGaussians.txt";
  EXPECT_NE(mLog.find(file.string()), std::string::npos) << mLog;
  std::ifstream in(file);
  std::string line;
  std::vector<double> saved;
  int lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    EXPECT_EQ(line[0], '\t');
    std::istringstream s(line);
    double x;
    while (s >> x) saved.push_back(x);
  }
  EXPECT_EQ(lines, 2);
  // The first log line names the file and is skipped; the pixels follow it.
  const std::vector<double> shown = Numbers(mLog.substr(mLog.find('\n') + 1));
  ASSERT_EQ(saved.size(), 16u);
  ASSERT_EQ(shown.size(), 16u);
  // Absolute near zero and relative for large values: 0 may differ by 0.0001, 200 by about 0.02.
  for (std::size_t i = 0; i < 16; ++i) EXPECT_NEAR(saved[i], shown[i], 1e-4 * (1 + std::fabs(shown[i])));
  fs::remove_all(folder);

  // Mode 3 is the Gaussian's alone: the exponential writes nothing.
  Run(Open(true) + ListOf({0, 1}) + "fitexponentials(a, 3)\n");
  EXPECT_EQ(mLog, "");
}

TEST_F(PeakFits, EveryModelGivesItsColumns) {
  const TPeakCase& c = mCases[4];
  const std::string at = std::to_string(c.sx) + ", " + std::to_string(c.sy);
  // The list is set again before each fit because a successful one replaces it with fitted
  // positions, and the next model would start from those.
  Run(Open(true) + ListOf({0, 4}) + "image f = fitcones(a, 0, 1e9)\nprint(f.width())\n" + ListOf({0, 4}) +
      "f = fitcosines(a, 0, 1e9)\nprint(f.width())\n" + ListOf({0, 4}) + "f = fitparabolas(a, 0, 1e9)\nprint(f.width())\n" +
      ListOf({0, 4}) + "f = fitexponentials(a, 0, 1e9)\nprint(f.width())\nprint(f.height())\n"
      "image b = openimage(\"" + kData + "cases128.raw\", 128, 128, 7)\n"
      "f = fitcone(b, " + at + ", 0, 1e9)\nprint(f.width())\nf = fitcosine(b, " + at + ", 0, 1e9)\nprint(f.width())\n"
      "image g = fitparabola(b, " + at + ", 0, 1e9)\nprint(getname(g))\nimage h = fitexponential(b, " + at + ", 0, 1e9)\nprint(getname(h))\n");
  EXPECT_EQ(mMessages, "");
  // In order: widths for cones, cosines, parabolas and exponentials on the list, the 2 rows the
  // last one kept, widths for a single cone and cosine, and then two result names.
  EXPECT_EQ(mLog, "9\n9\n8\n8\n2\n9\n9\nFitted Parabolas\nFitted Exponential\n");
}

// With d the distance from the centre, the image is 100 - 0.4d² - 60exp(-d²/9). It is 40 at the
// centre and highest where exp(-d²/9) = 0.06, at d of about 5.03 with a value near 86. The crest
// thus lies close to the 5 passed as the last argument.
TEST_F(PeakFits, RingsAreFittedAsDonuts) {
  // A ring about (32.3, 31.6): a bowl falling off outwards with a Gaussian dip at its centre.
  Run("image a = exprsize(64, 64, 100 - 0.4*((icol-32.3)**2 + (irow-31.6)**2) - 60*exp(-((icol-32.3)**2 + "
      "(irow-31.6)**2)/9))\nsetname(a, \"cases\")\n"
      "show(a)\nimage t = exprsize(3, 1, 0)\nsetpixel(t, 0, 0, 32)\nsetpixel(t, 1, 0, 32)\nsetpeaklist(a, t)\n"
      "image f = fitdonuts(a, 0, 10, 26, 5)\nprint(f.width())\nprint(f.height())\nprint(getpixel(f, 2, 0))\n"
      "print(getpixel(f, 3, 0))\nimage g = exprsize(3, 1, 0)\nsetpixel(g, 0, 0, 32)\nsetpixel(g, 1, 0, 32)\n"
      "setpeaklist(a, g)\nfitdonuts(a, 0, 10, 9)\n");
  const std::vector<double> v = Numbers(mLog);
  // All four numbers come from the first fit; the second call is refused and the script prints
  // nothing after it.
  ASSERT_EQ(v.size(), 4u) << mLog;
  EXPECT_EQ(v[0], 10);
  EXPECT_EQ(v[1], 1);
  EXPECT_NEAR(v[2], 32.3, 0.1);
  EXPECT_NEAR(v[3], 31.6, 0.1);
  // The second call passes 9 where the first passed 26. Its refusal opens the messages, which
  // shows that the first fit raised none.
  EXPECT_EQ(mMessages.substr(0, 45), "Peak Size is too small|Error: No peaks were p");
}

// The table's rows run 60, 40, 20, so the list runs 20, 40, 60. Peak 40 lies about 20 pixels from
// either neighbour, within the limit of 25 both ways. Only the list order decides that it goes
// with 20, and pairing from the other end would leave 20 alone.
TEST_F(PeakFits, PairsAreFormedInListOrder) {
  // Peaks at x = 20, 40 and a close double at 60 and 63, of which the list holds only 60.
  const std::string peaks =
      "image a = exprsize(96, 64, 5 + 40*exp(-((icol-20.2)**2 + (irow-32)**2)/2.25) + 40*exp(-((icol-40.1)**2 + "
      "(irow-32.3)**2)/2.25) + 40*exp(-((icol-60)**2 + (irow-32)**2)/2.25) + 40*exp(-((icol-63)**2 + "
      "(irow-32)**2)/2.25))\nsetname(a, \"cases\")\nshow(a)\n"
      "image t = exprsize(3, 3, 0)\nsetpixel(t, 0, 0, 60)\nsetpixel(t, 0, 1, 40)\nsetpixel(t, 0, 2, 20)\n"
      "setpixel(t, 1, 0, 32)\nsetpixel(t, 1, 1, 32)\nsetpixel(t, 1, 2, 32)\nsetpeaklist(a, t)\n";
  // Within 25 pixels 20 pairs with 40, and 60 is left alone and dropped.
  Run(peaks + "image f = fitdoublepeaks(a, 0, 25)\nprint(getname(f))\nprint(f.height())\nprint(getpixel(f, 0, 0))\n"
              "print(getpixel(f, 3, 0))\n");
  EXPECT_EQ(mMessages, "");
  ASSERT_EQ(mLog.substr(0, mLog.find('\n')), "Fitted Double Gaussians");
  std::vector<double> v = Numbers(mLog);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0], 1);
  EXPECT_NEAR(v[1], 20.2, 0.05);
  EXPECT_NEAR(v[2], 40.1, 0.05);
  ASSERT_NE(WindowList(), nullptr);
  ASSERT_EQ(WindowList()->Count(), 2);
  EXPECT_NEAR(WindowList()->peaks[0].x, 40.1, 0.05);  // the last pair's second peak first
  EXPECT_NEAR(WindowList()->peaks[1].x, 20.2, 0.05);

  // A single peak given a partner 3 pixels to its right resolves the double.
  Run(peaks + "image f = fitdoublepeaks(a, 0, 25, 10, 26, 100, 10, 1, 3, 0)\nprint(f.height())\nprint(getpixel(f, 0, 0))\n"
              "print(getpixel(f, 0, 1))\nprint(getpixel(f, 3, 1))\nprint(getpixel(f, 5, 1))\nprint(getpixel(f, 6, 1))\n");
  EXPECT_EQ(mMessages, "");
  v = Numbers(mLog);
  ASSERT_EQ(v.size(), 6u) << mLog;
  // One row for the pair 20 and 40, one for 60 with the partner it was given.
  EXPECT_EQ(v[0], 2);
  EXPECT_NEAR(v[1], 20.2, 0.05);
  EXPECT_NEAR(v[2], 60.0, 0.05);
  EXPECT_NEAR(v[3], 63.0, 0.05);
  EXPECT_NEAR(v[4], 40.0, 0.3);
  // The image uses exp(-d²/2.25), and 2.25 is 1.5², so sigma here belongs to exp(-d²/σ²). Under
  // the form exp(-d²/2σ²) the same peak would give about 1.06.
  EXPECT_NEAR(v[5], 1.5, 0.02);
  ASSERT_NE(WindowList(), nullptr);
  // Each pair puts both its peaks in the list, so the partner at 63, absent from the list set
  // before, is now in it.
  EXPECT_EQ(WindowList()->Count(), 4);
}

TEST_F(PeakFits, RefusalsNameTheCallAndLeaveTheList) {
  struct TCase {
    std::string script;
    const char* message;
  };
  const std::string shown = Open(true);
  // The cases cover wrong arguments, a missing window, a missing list, sizes that are too small
  // and fits that all fail. For double peaks, a distance of 3 finds no pair at all, while 100
  // finds one that the limit of 0.001 then rejects.
  const TCase kCases[] = {
      {"fitpeaks()", "Wrong number of arguments to FitPeaks(Image,[number createTable = false])"},
      {"number n\nfitpeaks(n)", "First argument to FitPeaks is not an image"},
      {shown + "fitcones(a + 1)", "First argument to FitCones is not an image"},
      {Open(false) + "fitpeaks(a)", "The Image a has no window and peaklist associated with it"},
      {shown + "fitcosines(a)", "The Image a has no peaklist associated with it"},
      {shown + ListOf({0, 1}) + "fitpeaks(a, 0, 10, 3)", "Peak Size is too small|Error: No peaks were properly fitted"},
      {shown + ListOf({0, 1}) + "fitpeaks(a, 0, 10, 26, 9)",
       "Number pf pixels per Peak is too small|Error: No peaks were properly fitted"},
      {shown + ListOf({7, 8}) + "fitpeaks(a)", "No peaks were properly fitted"},
      {shown + ListOf({0, 4}) + "fitdoublepeaks(a, 0, 3)", "No double peaks were found|Error: No peaks were properly fitted"},
      {shown + ListOf({0, 4}) + "fitdoublepeaks(a, 0, 100, 0.001)", "No peaks were properly fitted"},
      {shown + "fitpeak(a, 3)", "Insufficient number of arguments to FitSinglePeak/nMinimum set of arguments"},
      {"fitcone()", "Wrong number of arguments to FitCone(Image,number poxX"},
      {shown + "fitpeaks(a, 0, 10, 26, 100, 10, 1)", "parentheses expected"},
  };
  for (const TCase& c : kCases) {
    Run(c.script);
    // The message only has to occur somewhere in the text, so other messages around it don't
    // matter. The script is printed on failure to tell which case it was.
    EXPECT_NE(mMessages.find(c.message), std::string::npos) << c.script << ": " << mMessages;
  }
  // The pair limit is the fourth argument: the two far peaks pass at the default 10 only.
  Run(shown + ListOf({0, 4}) + "image f = fitdoublepeaks(a, 0, 100)\nprint(f.height())\n");
  EXPECT_EQ(mLog, "1\n");
  // The list stays after a failed fit.
  Run(shown + ListOf({7, 8}) + "fitpeaks(a)");
  ASSERT_NE(WindowList(), nullptr);
  // The loop above looks at messages only; this checks that both peaks outlast the failure.
  EXPECT_EQ(WindowList()->Count(), 2);
}

TEST_F(PeakFits, ComplexImagesAreFittedAsShown) {
  // Shown as its modulus, the image of turned pixels is the fixture again.
  const TPeakCase& c = mCases[4];
  // Every pixel is turned by one radian: the parts are about 0.540a and 0.841a, whose modulus is a
  // again for pixels that aren't negative. Fitting the real part alone would give roughly 54 % of
  // the amplitude, far outside the 2 % allowed.
  Run(Open(false) + "compleximage z = exprsize(128, 128, complex(a*cos(1), a*sin(1)))\n"
      "image f = fitpeak(z, " + std::to_string(c.sx) + ", " + std::to_string(c.sy) + ", 0, 10, 26, 398)\n" + kPrintTable);
  const std::vector<double> v = Numbers(mLog);
  ASSERT_EQ(v.size(), 8u) << mLog << mMessages;
  ExpectCurveFit(&v[2], c);
}

TEST_F(PeakFits, MaximaAreThoseOfAThreeByThreeMaximumFilter) {
  std::ifstream in(kData + "cases.txt");
  std::vector<std::pair<int, int>> expected;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("maximum ", 0) != 0) continue;
    std::istringstream s(line.substr(8));
    double bound;
    int x, y;
    // The bound is read only to reach x and y; the script passes its own 40 to findmaxima.
    s >> bound >> x >> y;
    expected.emplace_back(x, y);
  }
  ASSERT_EQ(expected.size(), 8u);
  Run(Open(false) + "image p = findmaxima(a, 40)\nprint(p.width())\nnumber i\n"
      "for (i = 0; i < p.height(); i++) { print(getpixel(p, 0, i)); print(getpixel(p, 1, i)) }\n");
  EXPECT_EQ(mMessages, "");
  const std::vector<double> v = Numbers(mLog);
  // The printed width and two coordinates for each maximum: 17 numbers for 8 maxima.
  ASSERT_EQ(v.size(), 1 + 2 * expected.size()) << mLog;
  EXPECT_EQ(v[0], 3);
  std::vector<std::pair<int, int>> found;
  for (std::size_t k = 1; k + 1 < v.size(); k += 2) found.emplace_back(int(std::lround(v[k])), int(std::lround(v[k + 1])));
  // Both lists are sorted because the order in which maxima are found isn't part of the check.
  std::sort(found.begin(), found.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);
}

TEST_F(PeakFits, NoisyCirclesGiveTheAlgebraicFit) {
  // The centre is the algebraic (Kasa) fit's, which minimises the sum of (d² − r²)²; the radius,
  // the mean distance from it, differs from Kasa's root-mean-square one by far less than the noise.
  std::ifstream in(kData + "cases.txt");
  std::string line;
  int circles = 0;
  while (std::getline(in, line)) {
    if (line.rfind("circle ", 0) != 0) continue;
    std::istringstream s(line.substr(7));
    std::string name, bar;
    double x0, y0, r0;
    s >> name >> bar >> x0 >> y0 >> r0 >> bar;
    std::vector<std::pair<double, double>> points;
    std::string xy;
    while (s >> xy) points.emplace_back(std::stod(xy.substr(0, xy.find(','))), std::stod(xy.substr(xy.find(',') + 1)));
    // The stream writes six significant digits, so a coordinate of 12.3456789 would reach the
    // script as 12.3457. The tolerances below have to leave room for that.
    std::ostringstream script;
    // The points travel as a complex image one row high, with x in the real part and y in the
    // imaginary part.
    script << "compleximage p = exprsize(" << points.size() << ", 1, complex(0, 0))\n";
    for (std::size_t i = 0; i < points.size(); ++i)
      script << "setpixel(p, " << i << ", 0, complex(" << points[i].first << ", " << points[i].second << "))\n";
    script << "number x, y, r\nfitcircle(p, x, y, r)\nprint(x)\nprint(y)\nprint(r)\n";
    SCOPED_TRACE(name);
    Run(script.str());
    EXPECT_EQ(mMessages, "");
    const std::vector<double> v = Numbers(mLog);
    ASSERT_EQ(v.size(), 3u) << mLog;
    EXPECT_NEAR(v[0], x0, 1e-3);
    EXPECT_NEAR(v[1], y0, 1e-3);
    EXPECT_NEAR(v[2], r0, 0.01);
    ++circles;
  }
  // Without this count the test would pass having checked nothing if the file were missing or held
  // no circle lines.
  EXPECT_EQ(circles, 2);
}

}  // namespace
