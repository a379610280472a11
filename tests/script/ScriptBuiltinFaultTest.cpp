// Behaviours of the built-ins where a careless reading would crash, read past an image, lose a
// variable's value or give a plainly wrong number: each case shows the sound behaviour.
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TStopCase {
  const char* script;
  const char* message;  // the text shown when the run stops; empty: the run goes on
  const char* log;
};

void ExpectOutcomes(const TStopCase* cases, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(cases[i].script);
    const TScriptOutcome outcome = RunCaptured(cases[i].script);
    EXPECT_EQ(outcome.log, cases[i].log);
    if (cases[i].message[0] == '\0') {
      EXPECT_TRUE(outcome.messages.empty()) << outcome.messages.front();
    } else {
      ASSERT_FALSE(outcome.messages.empty());
      EXPECT_EQ(outcome.messages.front().rfind(cases[i].message, 0), 0u) << outcome.messages.front();
    }
  }
}

// A periodic pattern of 64 x 64 pixels and the same moved 5 columns right and 3 rows down.
constexpr const char* kShiftedPair =
    "image a = exprsize(64, 64, exp(3*cos(2*pi()*(icol - 20)/64) + 2*cos(2*pi()*(irow - 30)/64)) + "
    "exp(2*cos(2*pi()*(icol - 45)/64) + 3*cos(2*pi()*(irow - 10)/64)))\n"
    "image b = exprsize(64, 64, exp(3*cos(2*pi()*(icol - 25)/64) + 2*cos(2*pi()*(irow - 33)/64)) + "
    "exp(2*cos(2*pi()*(icol - 50)/64) + 3*cos(2*pi()*(irow - 13)/64)))\n";

TEST(BuiltinFaults, AlignmentMeasuresAndUndoesAShift) {
  const std::string measure = std::string(kShiftedPair) +
                              "complexnumber s = calculateimageshift(a, b)\nprint(round(real(s)*10))\nprint(round(imaginary(s)*10))\n"
                              "print(round(getpixel(b, 25, 33)))\n"
                              "s = calculateimageshift(a, b, 1, 0.65, 0, 200)\nprint(round(real(s)*10))\nprint(round(imaginary(s)*10))\n"
                              "s = align(a, b)\nprint(round(abs(getpixel(b, 20, 30) - getpixel(a, 20, 30))))\n";
  const TScriptOutcome outcome = RunCaptured(measure);
  EXPECT_TRUE(outcome.messages.empty()) << outcome.messages.front();
  // Within 0.1 pixel of (5, 3); calculateimageshift leaves b where it was, align moves it back.
  EXPECT_EQ(outcome.log, "50\n30\n148\n50\n30\nImage Shift dx = 5.000, dy = 3.000\n0\n");
}

TEST(BuiltinFaults, ResultVariablesChangeOnlyOnceTheResultIsMade) {
  static constexpr TStopCase kCases[] = {
      // A failed correlation leaves the result variable a number.
      {"image a = createimage(4, 4)\nimage b = createimage(8, 8)\nnumber r = 7\n"
       "try { cc(a, b, r) } catch { print(r) }",
       "Images need to have the same dimensions", "7\n"},
      {"image a = exprsize(4, 4, icol)\nnumber r = 7\ncc(a, a, r)\nprint(getwidth(r))", "", "4\n"},
      // The size goes into the image's own variable only after both numbers are read.
      {"image a = createimage(5, 3)\nnumber h\ngetsize(a, a, h)\nprint(a)\nprint(h)", "", "5\n3\n"},
      {"image a = exprsize(3, 3, icol + 3*irow)\nnumber x, y\nmax(a, x, x)\nprint(x)", "", "2\n"},
  };
  ExpectOutcomes(kCases, std::size(kCases));
}

TEST(BuiltinFaults, SizesAreCheckedBeforePixelsAreRead) {
  static constexpr TStopCase kCases[] = {
      {"image a = createimage(4, 4)\nimage b = createimage(2, 8)\natan2(a, b)", "The images given to atan2 differ in size", ""},
      {"image a = createimage(4, 4)\nimage b = createimage(2, 8)\ncomplex(a, b)", "The images given to complex differ in size", ""},
      {"image a = createimage(4, 4)\nimage e = createimage(2, 2)\nchisquare(a, a, e)", "Images have different width", ""},
      {"image a = createimage(4, 4)\nimage b = createimage(4, 2)\ndotproduct(a, b)", "Images have different height", ""},
      {"image s = exprsize(4, 4, 1)\nimage m = exprsize(2, 2, 0)\nwarp(s, m, 0)", "The coordinate maps of Warp must have the size of the source", ""},
      {"image a = createimage(3, 2)\nmatrixmultiply(a, a)", "The width of the second image must equal the height of the first", ""},
      {"warp(1, 2, 3)", "Unknown Image Dimensions", ""},
  };
  ExpectOutcomes(kCases, std::size(kCases));
}

TEST(BuiltinFaults, EmptyVariablesAndWrongKindsAreNamed) {
  static constexpr TStopCase kCases[] = {
      {"image e\nsum(e)", "Error: The Image e does not exist", ""},
      {"image e\nvariance(e)", "Error: The Image e does not exist", ""},
      {"image e\nmedian(e)", "Error: The Image e does not exist", ""},
      {"sin(complex(1, 2))", "Wrong type of arguments to sin", ""},
      {"image c = complex(createimage(2, 2), 1)\nsin(c)", "Wrong type of arguments to sin", ""},
      {"abs(complex(1, 2))", "Wrong type of arguments to Abs", ""},
      {"image a = createimage(2, 2)\ngetpixel(a, 2, 0)", "Pixel [2,0] is not within image", ""},
      {"image a = createimage(2, 2)\ngetpixel(a, 1e400, 0)", "Pixel [inf,0] is not within image", ""},
      {"image a = createimage(2, 2)\ngetpixel(a, 1, -3e12)", "Pixel [1,-3.0000e+12] is not within image", ""},
  };
  ExpectOutcomes(kCases, std::size(kCases));
}

TEST(BuiltinFaults, PixelsAreReadAndWrittenAsTheHelpSays) {
  static constexpr TLogCase kCases[] = {
      // The disc average at a corner takes only the pixels inside the image.
      {"image a = exprsize(4, 4, 1)\nprint(getpixelreal(a, 0, 0, 2))", "1\n"},
      {"image a = exprsize(4, 4, icol)\nprint(getpixelreal(a, 3, 1, 1))", "2.7500\n"},
      {"image c = complex(exprsize(2, 2, 3), 4)\nsetpixelamplitude(c, 1, 1, 10)\nprint(getpixel(c, 1, 1))", "6, 8\n"},
      {"image c = complex(exprsize(2, 2, 1), 0)\nsetpixelphase(c, 0, 1, pi()/2)\nprint(round(imaginary(getpixel(c, 0, 1))))",
       "1\n"},
      {"image a = exprsize(2, 2, -2)\nsetpixelamplitude(a, 0, 0, 5)\nprint(getpixel(a, 0, 0))", "-5\n"},
      {"image s = exprsize(4, 4, icol + 1)\nimage r = warp(s, exprsize(4, 4, 3 - icol), exprsize(4, 4, irow))\n"
       "print(getpixel(r, 0, 0))",
       "4\n"},
      {"matrixprint(exprsize(2, 2, icol + 2*irow + 0.5))", "0.500000\t1.5000\n2.5000\t3.5000\n"},
      // Position names made for a volume are made again for a later image.
      {"image3d v = exprsize3(2, 2, 2, icol)\nimage a = exprsize(3, 2, icol + irow)\nprint(getwidth(a))\nprint(getpixel(a, 2, 1))",
       "3\n3\n"},
      {"image a = createimage(2, 2)\nsetpixel(a, 1, 0, 4)\nprint(getpixel(a, 1, 0))\nsetpixel(a*2, 1, 0, 9)\nprint(getpixel(a, 1, 0))",
       "4\n4\n"},
  };
  ExpectLogs(kCases, std::size(kCases));
}

}  // namespace

namespace {

TEST(BuiltinCalibration, ScalesUnitsAndSamplingStayWithTheVariable) {
  static constexpr TLogCase kCases[] = {
      {"image a = createimage(512, 256)\nsetcalibration(a, 0.2, \"nm\")\nprint(getcalibration(a))\nprint(getunitstring(a))\n"
       "print(getcalibrationunit(a))",
       "0.200000\nnm\n0\n"},
      {"image a = createimage(4, 4)\nsetscale(a, 0.1, 0.3)\nnumber sx, sy\ngetscale(a, sx, sy)\nprint(sx + sy)", "0.400000\n"},
      {"image a = createimage(4, 4)\nsetcalibrationunit(a, 6)\nprint(getunitstring(a))\nsetcalibrationunit(a)\nprint(getunitstring(a))",
       "eV\nPixels\n"},
      {"image a = createimage(100, 50)\nsetcalibration(a, 1)\nadjustsampling(a, 0.5)\nprint(getwidth(a))\nprint(getheight(a))",
       "200\n100\n"},
      {"image a = createimage(4, 4)\nsetunitstring(a, \"a unit longer than fifteen\")\nprint(getunitstring(a))", "a unit longer t\n"},
  };
  ExpectLogs(kCases, std::size(kCases));
}

// An image with one infinite pixel: it stays infinite, and the pixels after it keep the columns'
// numbers, which differ by less than a jump (not some 1e20 from an infinite number of turns).
TEST(BuiltinFaults, UnwrappingPassesOverAnInfinitePixel) {
  for (const char* function : {"unwrapphasexy", "unwrapphaseyx"}) {
    SCOPED_TRACE(function);
    const std::string script = std::string("image n = exprsize(16, 16, icol)\nsetpixel(n, 2, 2, 1/0)\n") +
                               "image u = " + function +
                               "(n, 0, 0)\nprint(getpixel(u, 1, 2))\nprint(getpixel(u, 2, 2) > 1e38)\n"
                               "print(getpixel(u, 3, 2))\nprint(getpixel(u, 15, 2))\nprint(getpixel(u, 3, 3))\n";
    const TScriptOutcome outcome = RunCaptured(script);
    EXPECT_TRUE(outcome.messages.empty()) << outcome.messages.front();
    EXPECT_EQ(outcome.log, "1\n1\n3\n15\n3\n");
  }
}

}  // namespace
