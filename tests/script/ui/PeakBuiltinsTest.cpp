// The peak built-ins on shown images and graphs, offscreen: peak lists read, replaced, added to,
// thinned out, merged, saved and read back, and the search for maxima and minima.
#include "app/TDisplayObjectList.h"
#include "app/UserMessages.h"
#include "app/ui/TQuorvalisApp.h"
#include "graph/TGraphWindow.h"
#include "image/TImage.h"
#include "image/ui/ImageWindowHooks.h"
#include "imagewindow/ImageLookups.h"
#include "imagewindow/TImageWindow.h"
#include "peaks/DiffractionSpotCriteria.h"
#include "peaks/TLattice.h"
#include "peaks/TPeakList.h"
#include "script/ScriptRun.h"
#include "script/ui/WindowBuiltins.h"
#include "tests/support/ui/ApplicationFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Runs short scripts through the fixture and compares what they print (mLog) and what they report
// (mMessages) with exact text or fragments. Table writes the script lines that build a peak table,
// kPrintRows prints a list back, and Rows joins the printed lines for comparison. The log holds
// the output of the latest Run, while shown images outlast it, so a test names its image in one
// Run and binds it again with getnamedimage in the next. What scripts cannot set up, such as a
// second peak list or a lattice, is placed on the window from C++ between two Runs.
class PeakBuiltins : public qrvs::test_support_ui::ApplicationFixture {};

// Prints the rows of the peak-list image p as "x,y,v;".
const char* const kPrintRows =
    "number i\nfor (i = 0; i < p.height(); i++) { print(getpixel(p, 0, i) + \",\" + getpixel(p, 1, i) + \",\" + "
    "getpixel(p, 2, i) + \";\") }\n";

// A table image of three columns from rows "x y v".
std::string Table(const std::string& name, const std::vector<std::array<int, 3>>& rows) {
  // For "t" and {{1, 2, 3}} this gives "image t = exprsize(3, 1, 0)" and then setpixel(t, 0, 0,
  // 1), setpixel(t, 1, 0, 2) and setpixel(t, 2, 0, 3): the column comes before the row. The
  // entries are whole numbers, so tests with fractional positions write their tables themselves.
  std::ostringstream s;
  s << "image " << name << " = exprsize(3, " << rows.size() << ", 0)\n";
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (int c = 0; c < 3; ++c) s << "setpixel(" << name << ", " << c << ", " << r << ", " << rows[r][c] << ")\n";
  return s.str();
}

// Drops the line ends, so values from separate prints run together: a printed 1 followed by the
// row "13,14,15;" reads "113,14,15;". Expected strings have to be split with the script's print
// order in mind.
std::string Rows(const std::string& log) {
  std::string out;
  for (char c : log)
    if (c != '\n') out += c;
  return out;
}

TEST_F(PeakBuiltins, ListsAreReplacedAddedToAndReadInListOrder) {
  // The first haspeaklist comes before setpeaklist and prints 0, the second after it and prints 1.
  // The table's last row ends up at the head of the list, so reading back gives the rows in
  // reverse: 7,8,9 first and 1,2,3 last.
  Run("image a = exprsize(64, 32, icol)\nsetname(a, \"host\")\nshow(a)\nprint(haspeaklist(a))\n" +
      Table("t", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}) + "setpeaklist(a, t)\nprint(haspeaklist(a))\nimage p = getpeaklist(a)\n" +
      kPrintRows);
  EXPECT_EQ(mMessages, "");
  EXPECT_EQ(Rows(mLog), "01" "7,8,9;4,5,6;1,2,3;");
  // The added rows go in at the head one after the other, ahead of the three already there:
  // 10,11,12 first, then 13,14,15 in front of it.
  Run("image a := getnamedimage(\"host\")\n" + Table("t", {{10, 11, 12}, {13, 14, 15}}) +
      "addpeaklist(a, t)\nimage p = getpeaklist(a)\n" + kPrintRows);
  EXPECT_EQ(mMessages, "");
  EXPECT_EQ(Rows(mLog), "13,14,15;10,11,12;7,8,9;4,5,6;1,2,3;");
  // The member forms must give the same answers as the functions. The leading 1 of the expected
  // text is haspeaklist, followed by the row 13,14,15.
  Run("image a := getnamedimage(\"host\")\nprint(a.haspeaklist())\nimage p = a.getpeaklist()\n" + std::string(kPrintRows));
  EXPECT_EQ(mMessages, "");
  EXPECT_EQ(Rows(mLog), "113,14,15;10,11,12;7,8,9;4,5,6;1,2,3;");
  // setpeaklist leaves one list; the image without window has none.
  const TImage* host = FindImageWithWindowName("host");
  ASSERT_NE(host, nullptr);
  auto* window = dynamic_cast<TImageWindow*>(host->GetWindow());
  ASSERT_NE(window, nullptr);
  // Counts the display objects of the peak-list type; each comparison adds 0 or 1. A setpeaklist
  // that added a list without taking the old one away would give 2 or more.
  int lists = 0;
  for (int i = 0; i < window->DisplayObjects().Count(); ++i)
    lists += window->DisplayObjects().GetObject(i)->GetObjectType() == TPeakList::kPeakListType;
  EXPECT_EQ(lists, 1);
  // The image u is never shown, so it has no window to hold a list. The 0 comes from haspeaklist;
  // getpeaklist then reports, and the width is not printed.
  Run("image u = exprsize(8, 8, 1)\nprint(haspeaklist(u))\nimage p = getpeaklist(u)\nprint(p.width())");
  EXPECT_EQ(Rows(mLog), "0");
  EXPECT_NE(mMessages, "");  // the image result holds no image

  struct TCase {
    std::string script;
    const char* message;
  };
  // Each script runs with a bound to the host image, which still has its five peaks. The first
  // three cases offer setpeaklist something it must refuse: an image without content, a table of
  // two columns and a number.
  const TCase kCases[] = {
      {"image e\nsetpeaklist(a, e)", "The peakList Image e has no peaks defined"},
      {"image n = exprsize(2, 4, 0)\nsetpeaklist(a, n)", "The peakList Image n has fewer than 3 columns"},
      {"number x\nsetpeaklist(a, x)", "Second argument to SetPeakList is not an image"},
      {"getpeaklist(getfrontimage())", "First argument to GetPeakList is not an image"},
      {"image b = exprsize(4, 4, 0)\nshow(b)\ngetpeaklist(b)", "The Image b has no peaks defined"},
      {"removeclosepeaks(a + 1)", "First argument to RemoveClosePeaks is not an image"},
  };
  for (const TCase& c : kCases) {
    Run("image a := getnamedimage(\"host\")\n" + c.script);
    // The message is looked for as a part of the reported text, so whatever else is reported
    // around it does not matter.
    EXPECT_NE(mMessages.find(c.message), std::string::npos) << c.script << ": " << mMessages;
  }
  // A refused table leaves the list as it was.
  Run("image a := getnamedimage(\"host\")\nimage p = getpeaklist(a)\nprint(p.height())");
  // Five is the three peaks set at first plus the two added; a refused table that cleared or
  // replaced the list would change the count.
  EXPECT_EQ(Rows(mLog), "5");
}

// A peak is measured against the survivors, not against peaks already dropped. With distance 3,
// the peak at 2 goes because of the one at 4, and the peak at 0 stays although it lay only 2 from
// the dropped one.
TEST_F(PeakBuiltins, ClosePeaksKeepTheLatestOfEachGroupAndPeaksFarFromAllSurvivors) {
  // The list reads x = 0, 2, 4 from its head; the peak at 4 is the latest.
  struct TCase {
    const char* distance;
    const char* rows;
  };
  // The distance 1.9 removes nothing, yet the rows come back as 4, 2, 0 where the list read 0, 2,
  // 4 before: the call also turns the order round. With 5, both other peaks lie within reach of
  // the one at 4.
  static constexpr TCase kCases[] = {
      {"3", "4,5,3;0,5,1;"},   // 2 lies within 3 of 4; 0 lies 4 from every survivor
      {"2", "4,5,3;0,5,1;"},   // a distance equal to d counts as close
      {"1.9", "4,5,3;2,5,2;0,5,1;"},
      {"5", "4,5,3;"},
  };
  for (const TCase& c : kCases) {
    // Each case shows a new image with the full table, since the call changes the list in place.
    Run("image a = exprsize(16, 16, 0)\nshow(a)\n" + Table("t", {{4, 5, 3}, {2, 5, 2}, {0, 5, 1}}) +
        "setpeaklist(a, t)\nremoveclosepeaks(a, " + c.distance + ")\nimage p = getpeaklist(a)\n" + kPrintRows);
    EXPECT_EQ(mMessages, "") << c.distance;
    EXPECT_EQ(Rows(mLog), c.rows) << c.distance;
  }
  // Called without a distance on an image that has no list, the built-in must report the missing
  // list.
  Run("image a = exprsize(16, 16, 0)\nshow(a)\nremoveclosepeaks(a)");
  EXPECT_NE(mMessages.find("The image does not have a peak list"), std::string::npos) << mMessages;
}

TEST_F(PeakBuiltins, ClosePeaksOnAGraphCountOnlyX) {
  Run("image x = exprsize(16, 1, icol)\nimage y = x*x\ngraphxy(x, y, \"s\", \"m\", \"curve\")");
  ASSERT_EQ(mMessages, "");
  // The peaks at x = 4 and x = 2 are 90 apart in y but 2 apart in x, so with distance 3 the second
  // is dropped. In the plane they would both stay. The peak at x = 9 is 5 away and survives.
  Run("image g := getnamedimage(\"curve\")\n" + Table("t", {{4, 0, 3}, {2, 90, 2}, {9, 50, 1}}) +
      "setpeaklist(g, t)\nremoveclosepeaks(g, 3)\nimage p = getpeaklist(g)\n" + kPrintRows);
  EXPECT_EQ(mMessages, "");
  EXPECT_EQ(Rows(mLog), "4,0,3;9,50,1;");
}

TEST_F(PeakBuiltins, MergedListsHoldEveryPeakOnce) {
  // The first mergepeaklists runs while the image has no list at all and must pass without a
  // message. The list set afterwards reads 2,2,2 then 1,1,1 from its head.
  Run("image a = exprsize(16, 16, 0)\nsetname(a, \"two lists\")\nshow(a)\nmergepeaklists(a)\n" +
      Table("t", {{1, 1, 1}, {2, 2, 2}}) + "setpeaklist(a, t)");
  ASSERT_EQ(mMessages, "");
  auto* window = dynamic_cast<TImageWindow*>(FindImageWithWindowName("two lists")->GetWindow());
  ASSERT_NE(window, nullptr);
  // setpeaklist leaves a single list, so the second one is made here and handed to the window. It
  // reads 7 then 8 from its head; the test keeps no ownership and does not delete it.
  auto* second = new TPeakList(std::vector<TPeak>{TPeak(7, 7, 7), TPeak(8, 8, 8)});
  window->AddDisplayObject(second);
  second->SetWindow(window);
  Run(std::string("image a := getnamedimage(\"two lists\")\nmergepeaklists(a)\nimage p = getpeaklist(a)\n") + kPrintRows);
  EXPECT_EQ(mMessages, "");
  // Newest list first, each in its own order, every peak added at the head.
  EXPECT_EQ(Rows(mLog), "1,1,1;2,2,2;8,8,8;7,7,7;");
  int lists = 0;
  for (int i = 0; i < window->DisplayObjects().Count(); ++i)
    lists += window->DisplayObjects().GetObject(i)->GetObjectType() == TPeakList::kPeakListType;
  EXPECT_EQ(lists, 1);
}

TEST_F(PeakBuiltins, SavedPeaksReadBack) {
  // The process number in the folder's name keeps test processes running side by side out of each
  // other's files.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qrvs_peaks_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string base = (dir / "peaks").string();
  Run("image a = exprsize(64, 64, 0)\nshow(a)\n" + Table("t", {{10, 20, 5}, {30, 40, 6}}) + "setpeaklist(a, t)\n" +
      "savepeaks(a, \"" + base + ".txt\")\nsavepeaks(a, \"" + base + ".at\", 2)\nsavepeaks(a, \"" + base +
      ".bin\", 3)\nimage p = readpeaklist(\"" + base + ".txt\")\n" + kPrintRows);
  EXPECT_EQ(mMessages, "");
  // The file lists the peaks from the head; read back, row 0 is the file's first peak.
  EXPECT_EQ(Rows(mLog), "30,40,6;10,20,5;");
  EXPECT_TRUE(std::filesystem::exists(base + ".at"));
  // Two peaks of three values, four bytes each: 24 bytes, so the binary file has no room for a
  // header.
  EXPECT_EQ(std::filesystem::file_size(base + ".bin"), 2u * 3u * 4u);
  Run("image a = exprsize(64, 64, 0)\nshow(a)\n" + Table("t", {{10, 20, 5}}) + "setpeaklist(a, t)\nsavepeaks(a, \"" +
      base + ".bad\", 4)");
  EXPECT_NE(mMessages.find("The file type of SavePeaks must be 1"), std::string::npos) << mMessages;
  // The refused file type must be noticed before the file is created, not after an empty one is
  // left behind.
  EXPECT_FALSE(std::filesystem::exists(base + ".bad"));
  Run("readpeaklist(\"" + base + ".missing\")");
  EXPECT_NE(mMessages.find("File does not exist"), std::string::npos) << mMessages;
  // The checks above are all EXPECT, which carry on after a failure, so the folder is removed in
  // that case too.
  std::filesystem::remove_all(dir);
}

// Two Gaussian peaks on a flat background: their centres are the maxima, and the bound of
// 0.8 of the range leaves out the weaker ones.
const char* const kTwoPeaks =
    "image a = exprsize(48, 40, 2 + 30*exp(-((icol-12)*(icol-12) + (irow-9)*(irow-9))/6) + "
    "20*exp(-((icol-33)*(icol-33) + (irow-27)*(irow-27))/6) + 5*exp(-((icol-30)*(icol-30) + (irow-8)*(irow-8))/6))\n";

TEST_F(PeakBuiltins, MaximaAndMinimaAreTheCentresOfThePeaks) {
  // Without a window: the table of the peaks above the bound.
  Run(std::string(kTwoPeaks) + "image p = findmaxima(a, 10)\n" + kPrintRows);
  // On the background of 2 the three peaks reach 32, 22 and 7. The bound of 10 keeps the first two
  // and leaves out the one at (30, 8).
  EXPECT_EQ(mMessages, "");
  std::string rows = Rows(mLog);
  EXPECT_NE(rows.find("12,9,32;"), std::string::npos) << rows;
  EXPECT_NE(rows.find("33,27,22;"), std::string::npos) << rows;
  EXPECT_EQ(rows.find("30,8,"), std::string::npos) << rows;
  // The default bound is minimum + 0.8 range: only the strongest.
  Run(std::string(kTwoPeaks) + "image p = findmaxima(a)\n" + kPrintRows);
  // The values run from 2 to 32, so the default bound is 2 + 0.8 × 30 = 26, which 22 does not
  // reach.
  EXPECT_EQ(Rows(mLog), "12,9,32;");
  // On a window the list is replaced; the three peaks with a low bound.
  Run(std::string(kTwoPeaks) + "show(a)\nfindmaxima(a, 4)\nimage p = getpeaklist(a)\nprint(p.height())\n"
      "image m = -a\nshow(m)\nfindminima(m)\nimage q = getpeaklist(m)\nprint(q.height())\nprint(getpixel(q, 0, 0))");
  EXPECT_EQ(mMessages, "");
  // Three prints run together: 3 maxima above the bound of 4, 1 minimum in the negated image, and
  // 12, the column of that minimum, which is where the strongest peak was.
  EXPECT_EQ(Rows(mLog), "3112");
  // The product is an expression and not an image that could be searched, so it is refused.
  Run(std::string(kTwoPeaks) + "findmaxima(a * 2)");
  EXPECT_NE(mMessages.find("is not an Image or image3D"), std::string::npos) << mMessages;
}

// Gives null when no image has that window name, and also when the image has no window or one that
// is not a TImageWindow; callers assert before using it.
TImageWindow* ShownWindow(const std::string& name) {
  TImage* image = FindImageWithWindowName(name);
  return image != nullptr ? dynamic_cast<TImageWindow*>(image->GetWindow()) : nullptr;
}

// Puts a copy on the heap, so callers can pass a temporary. The object is added to the window
// first and then told which window it belongs to, as with the second peak list above.
void PlaceLattice(TImageWindow& window, const TLattice& lattice) {
  auto* object = new TLattice(lattice);
  window.AddDisplayObject(object);
  object->SetWindow(&window);
}

TLattice Lattice(float ox, float oy, float ux, float uy, float vx, float vy) {
  TLattice l;
  l.origin.x = ox, l.origin.y = oy, l.u.x = ux, l.u.y = uy, l.v.x = vx, l.v.y = vy;
  return l;
}

TEST_F(PeakBuiltins, LatticesAreReadAndRefinedAgainstThePeaks) {
  Run("image a = exprsize(96, 96, 0)\nsetname(a, \"crystal\")\nshow(a)\nprint(haslattice(a))");
  EXPECT_EQ(Rows(mLog), "0");
  TImageWindow* window = ShownWindow("crystal");
  ASSERT_NE(window, nullptr);
  PlaceLattice(*window, Lattice(10, 20, 15, 0, 0, 12));
  Run("image a := getnamedimage(\"crystal\")\nprint(haslattice(a))\nimage p = getlattice(a)\n"
      "number i\nfor (i = 0; i < 3; i++) { print(getpixel(p, 0, i) + \",\" + getpixel(p, 1, i) + \";\") }");
  EXPECT_EQ(mMessages, "");
  EXPECT_EQ(Rows(mLog), "110,20;15,0;0,12;");
  // The image members see the same lattice and peaks.
  Run("image a := getnamedimage(\"crystal\")\nprint(a.haslattice())\nimage p = a.getlattice()\nprint(getpixel(p, 0, 1))\n"
      "print(a.haspeaklist())\nimage u = exprsize(4, 4, 0)\nprint(u.haslattice())");
  EXPECT_EQ(mMessages, "");
  EXPECT_EQ(Rows(mLog), "11500");

  // Peaks at the points of a true lattice; the placed one is a little off.
  std::string table = "image t = exprsize(3, 36, 0)\n";
  int row = 0;
  for (int h = 0; h < 6; ++h)
    for (int k = 0; k < 6; ++k, ++row) {
      const float x = 8 + h * 13.0f + k * -0.5f, y = 6 + h * 0.75f + k * 14.0f;
      table += "setpixel(t, 0, " + std::to_string(row) + ", " + std::to_string(x) + ")\nsetpixel(t, 1, " +
               std::to_string(row) + ", " + std::to_string(y) + ")\n";
    }
  Run("image a := getnamedimage(\"crystal\")\n" + table + "setpeaklist(a, t)");
  ASSERT_EQ(mMessages, "");
  window->DisplayObjects().RemoveObject(window->GetLattice());
  PlaceLattice(*window, Lattice(8.6f, 6.4f, 12.8f, 0.5f, -0.3f, 14.2f));
  Run("image a := getnamedimage(\"crystal\")\nprint(fitlattice(a, 0.25) < 0.001)");
  EXPECT_EQ(mMessages, "");
  EXPECT_EQ(Rows(mLog), "1");
  const TLattice& fitted = *dynamic_cast<TLattice*>(window->GetLattice());
  EXPECT_NEAR(fitted.origin.x, 8, 1e-3);
  EXPECT_NEAR(fitted.origin.y, 6, 1e-3);
  EXPECT_NEAR(fitted.u.x, 13, 1e-3);
  EXPECT_NEAR(fitted.u.y, 0.75, 1e-3);
  EXPECT_NEAR(fitted.v.x, -0.5, 1e-3);
  EXPECT_NEAR(fitted.v.y, 14, 1e-3);

  struct TCase {
    std::string script;
    const char* message;
  };
  const TCase kCases[] = {
      {"image b = exprsize(8, 8, 0)\nshow(b)\nfitlattice(b)", "The image does not have a lattice associated with it"},
      {"image b = exprsize(8, 8, 0)\nfitlattice(b)", "The Image b has no window associated with it"},
      {"image b = exprsize(8, 8, 0)\nshow(b)\ngetlattice(b)", "The Image b has no lattice defined"},
      {"haslattice(getfrontimage())", "First argument to HasLattice is not an image"},
  };
  for (const TCase& c : kCases) {
    Run(c.script);
    EXPECT_NE(mMessages.find(c.message), std::string::npos) << c.script << ": " << mMessages;
  }
}

TEST_F(PeakBuiltins, RampsAreFittedAndRemoved) {
  const std::int32_t passes = RememberedSpotCriteria().numbBiwt;
  Run("image a = exprsize(64, 48, 5 + 0.1*icol + 0.2*irow)\nnumber c\nimage r = fitramp(a, c, 0)\nprint(c)\n"
      "print(abs(getpixel(r, 10, 20) - 5) < 1e-3)\nprint(abs(getpixel(r, 63, 47) - 15.7) < 1e-3)\n"
      "print(abs(removeramp(a, 0) - 5) < 1e-3)\nprint(abs(getpixel(a, 40, 30) - 5) < 1e-3)");
  EXPECT_EQ(mMessages, "");
  EXPECT_EQ(mLog.substr(mLog.find('\n') + 1), "1\n1\n1\n1\n");
  EXPECT_NEAR(std::stof(mLog), 5.0f, 1e-4f);
  EXPECT_EQ(RememberedSpotCriteria().numbBiwt, passes);
  // The default leaves out the central disc: a bump there does not tilt the ramp.
  Run("image a = exprsize(64, 64, 5 + 0.1*icol + 0.2*irow + 50*exp(-((icol-32)*(icol-32) + (irow-32)*(irow-32))/20))\n"
      "number c\nimage r = fitramp(a, c)\nprint(abs(c - 5) < 1e-2)\nprint(abs(getpixel(r, 32, 32) - 9.6) < 1e-2)");
  EXPECT_EQ(mMessages, "");
  EXPECT_EQ(Rows(mLog), "11");
  Run("compleximage z = exprsize(4, 4, complex(1, 1))\nfitramp(z)");
  EXPECT_NE(mMessages.find("First argument to FitRamp/Ramp is not an image"), std::string::npos) << mMessages;
}

TEST_F(PeakBuiltins, CirclesAreFittedToComplexPoints) {
  // Eight points of the circle centre (10, 20), radius 5.
  std::string points = "compleximage p = exprsize(8, 2, complex(10 + 5*cos(icol*pi/4), 20 + 5*sin(icol*pi/4)))\n";
  Run(points + "number x, y, r\nnumber chi = fitcircle(p, x, y, r)\nprint(abs(x - 10) < 1e-3)\nprint(abs(y - 20) < 1e-3)\n"
      "print(abs(r - 5) < 1e-3)\nprint(chi < 1e-3)\nimage t\nfitcircles(p, t)\nprint(t.width())\nprint(t.height())\n"
      "print(abs(getpixel(t, 2, 1) - 5) < 1e-3)");
  EXPECT_EQ(mMessages, "");
  EXPECT_EQ(Rows(mLog), "1111421");
  struct TCase {
    std::string script;
    const char* message;
  };
  const TCase kCases[] = {
      {"compleximage q = exprsize(2, 1, complex(icol, 1))\nnumber x, y, r\nfitcircle(q, x, y, r)", "holds fewer than 3 points"},
      {points + "number x, y\nfitcircle(p, x, y, 3)", "Argument r0 of FitCircle must name a number variable"},
      {"image q = exprsize(8, 1, 0)\nnumber x, y, r\nfitcircle(q, x, y, r)", "The Image q is not complex"},
      {points + "number n\nfitcircles(p, n)", "Second argument n to FitCircles is not an image"},
  };
  for (const TCase& c : kCases) {
    Run(c.script);
    EXPECT_NE(mMessages.find(c.message), std::string::npos) << c.script << ": " << mMessages;
  }
}

TEST_F(PeakBuiltins, BackgroundPlanesAndResidualMakeTheImage) {
  const std::int32_t passes = RememberedSpotCriteria().numbBiwt;
  Run("image a = exprsize(64, 64, 5 + 0.1*icol + 0.2*irow + 40*exp(-((icol-32)*(icol-32) + (irow-32)*(irow-32))/8))\n"
      "image before = a\nimage b = removebackground(a)\nprint(max(abs(b + a - before)) < 1e-3)\n"
      "print(abs(getpixel(b, 0, 0) - 5) < 1e-2)\nprint(abs(getpixel(b, 63, 63) - 23.9) < 1e-2)\nprint(abs(getpixel(a, 32, 32) - 40) < 1e-2)");
  EXPECT_EQ(mMessages, "");
  EXPECT_EQ(Rows(mLog), "1111");
  EXPECT_EQ(RememberedSpotCriteria().numbBiwt, passes);
}

TEST_F(PeakBuiltins, ComplexValuesArePrintedAtThePeaks) {
  Run("compleximage z = exprsize(16, 16, complex(icol*icol, 4))\nsetpixel(z, 3, 3, complex(3, 4))\nsetname(z, \"wave\")\nshow(z)\n" +
      Table("t", {{5, 8, 0}, {3, 3, 0}}) + "setpeaklist(z, t)\nprintpeakamplitudeandphase(z)\n"
      "printpeakrealandimaginary(z, 1)\nprintpeakrealandimaginary(z, 2)");
  EXPECT_EQ(mMessages, "");
  // Row 1 of the table is the head of the list; radius 1 averages 5 pixels, radius 2 13.
  EXPECT_NE(mLog.find("Num\tAmplitude\tPhase\n1\t5.000000\t0.927295\n"), std::string::npos) << mLog;
  EXPECT_NE(mLog.find("Num\tReal\tImaginary\n1\t"), std::string::npos) << mLog;
  EXPECT_NE(mLog.find("2\t25.400000\t4.000000\n"), std::string::npos) << mLog;
  EXPECT_NE(mLog.find("2\t26.076923\t4.000000\n"), std::string::npos) << mLog;
  Run("image r = exprsize(8, 8, 0)\nshow(r)\nprintpeakamplitudeandphase(r)");
  EXPECT_NE(mMessages.find("The Image r is not complex"), std::string::npos) << mMessages;
}

TEST_F(PeakBuiltins, FittedPeaksAreRenderedFromTheTable) {
  Run("image a = exprsize(20, 20, 0)\nimage t = exprsize(8, 1, 0)\nsetpixel(t, 2, 0, 10)\nsetpixel(t, 3, 0, 10)\n"
      "setpixel(t, 4, 0, 5)\nsetpixel(t, 5, 0, 2)\nsetpixel(t, 6, 0, 1)\nsetpixel(t, 7, 0, 0.5)\n"
      "image f = fittedpeaks(a, t)\nprint(getpixel(f, 10, 10))\nprint(getpixel(f, 0, 0))\nprint(abs(getpixel(f, 11, 10) - (1 + 5*exp(-0.25))) < 1e-4)\n"
      "image n = exprsize(7, 1, 0)\nfittedpeaks(a, n)");
  EXPECT_EQ(Rows(mLog), "611");
  EXPECT_NE(mMessages.find("The table n of fitted peaks has fewer than 8 columns"), std::string::npos) << mMessages;
}

TEST_F(PeakBuiltins, AveragesAboutThePeaksTakeTheirSizeFromTheLattice) {
  std::string table = "image t = exprsize(3, 20, 0)\n";
  int row = 0;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 4; ++j, ++row)
      table += "setpixel(t, 0, " + std::to_string(row) + ", " + std::to_string(14 + 20 * i) + ")\nsetpixel(t, 1, " +
               std::to_string(row) + ", " + std::to_string(14 + 30 * j) + ")\n";
  Run("image a = exprsize(128, 128, 2)\nsetname(a, \"grid\")\nshow(a)\n" + table + "setpeaklist(a, t)\n"
      "image m = findaveragemotif(a)\nprint(m.width())\nprint(m.height())\nimage n = findaverageMotif(a, 10, 6)\nprint(n.width())\nprint(n.height())");
  EXPECT_EQ(mMessages, "");
  EXPECT_EQ(Rows(mLog), "363610" "6");
  TImageWindow* window = ShownWindow("grid");
  ASSERT_NE(window, nullptr);
  PlaceLattice(*window, Lattice(14, 14, 20, 0, 0, 30));
  // |u| = 20, |v| = 30: the peak is 2 × round(10 × 0.75) = 16 wide; the motif one cell.
  Run("image a := getnamedimage(\"grid\")\nimage m = findaverageMotif(a)\nprint(m.width())\nprint(m.height())\n"
      "image p = findaveragepeak(a)\nprint(p.width())\nprint(p.height())\nprint(getpixel(p, 8, 8))\n"
      "image q = findaveragepeak(a, 12)\nprint(q.width())");
  EXPECT_EQ(mMessages, "");
  EXPECT_EQ(mLog, "20\n30\n16\n16\n2\n12\n");
  Run("image b = exprsize(8, 8, 0)\nfindaveragepeak(b)");
  EXPECT_NE(mMessages.find("The Image b has no window and peaklist associated with it"), std::string::npos) << mMessages;
}

}  // namespace
