/*
 * Checks volume arithmetic, indexing, conversion and refusals by running short scripts and
 * comparing text, never by looking at voxels from C++. Scripts that should succeed go as a table
 * through ExpectLogs, so every expected value has to be printed by the script itself. Scripts that
 * should fail go one by one through RunCaptured, and there only the start of the first message
 * counts, not the log or the status.
 */
#include "tests/script/ScriptTestSupport.h"

#include <iterator>

namespace {

// Volumes of exprsize3 hold irow + 10·icol + 100·iplane; v[row, column, plane] reads one voxel.
TEST(ScriptVolumes, ArithmeticElementsMasksAndConversions) {
  // Six comma-separated indices are two corners, row first, with the end left out: v[1, 2, 0, 3,
  // 4, 2] takes rows 1 to 2, columns 2 to 3 and planes 0 to 1, so s[1, 1, 0] is 2 + 30 = 32. Colon
  // ranges name columns first and include their end: v[2:3, 0:1, 1:1] takes columns 2 to 3, rows 0
  // to 1 and plane 1, so t[1, 1, 0] is 1 + 30 + 100 = 131.
  static constexpr TLogCase kCases[] = {
      {"image3d v\nv = exprsize3(4, 3, 2, irow + 10*icol + 100*iplane)\nprint(v[1, 2, 1])", "121\n"},
      {"image3d v = exprsize3(4, 3, 2, irow + 10*icol + 100*iplane)\nv = v*2 + 1\nprint(v[1, 2, 1])",
       "243\n"},
      {"image3d v = exprsize3(2, 2, 2, iplane + 1)\nimage3d w = 10 - v\nprint(w[0, 0, 1])\n"
       "w = 12 / v\nprint(w[1, 1, 1])\nw = -v\nprint(w[0, 1, 0])",
       "8\n6\n-1\n"},
      {"image3d v = exprsize3(4, 3, 2, irow + 10*icol + 100*iplane)\n"
       "image3d s = v[1, 2, 0, 3, 4, 2]\nprint(s[0, 0, 1])\nprint(s[1, 1, 0])\n"
       "image3d t = v[2:3, 0:1, 1:1]\nprint(t[1, 1, 0])",
       "121\n32\n131\n"},
      {"image3d v = exprsize3(3, 3, 3, iplane)\nimage3d m = v > 1\nprint(m[0, 0, 2])\nprint(m[2, 2, 1])",
       "1\n0\n"},
      {"image3d v = exprsize3(3, 2, 4, irow + 10*icol + 100*iplane)\nv[1, 2, 3] = -5\nprint(v[1, 2, 3])\n"
       "v[0, 0, 0, 1, 1, 2] = 7\nprint(v[0, 0, 1])\nprint(v[1, 0, 1])",
       "-5\n7\n101\n"},
      // Volume to stack and back; a new volume moved into an image gives its section, an image
      // variable assigned a volume becomes a volume variable.
      {"image3d v = exprsize3(4, 3, 2, irow + 10*icol + 100*iplane)\nimagestack s\ns = v\n"
       "image3d u\nu = s\nprint(u[2, 3, 1])\nimage a = exprsize3(4, 3, 2, irow + 10*icol)\n"
       "print(a[2, 3])\nimage b = exprsize(2, 2, 0)\nb = v\nprint(b[2, 3, 1])",
       "132\n32\n132\n"},
      // Copies are independent of their sources.
      {"image3d v = exprsize3(2, 2, 2, 1)\nimage3d w = v\nw = w + 1\nprint(v[0, 0, 0])\nprint(w[0, 0, 0])",
       "1\n2\n"},
      {"image3d v = exprsize3(4, 4, 4, iradius)\nprint(v[2, 2, 2])\nprint(v[2, 2, 0])\nprint(idepth)",
       "0\n2\n4\n"},
      // Microscopes and files are values: assignment and declaration copy them.
      {"microscope m\nm.setcs(2)\nmicroscope n\nn = m\nmicroscope o = m\nm.setcs(3)\nprint(n.getcs())\n"
       "print(o.getcs())\nfile f\nfile g = f\nprint(1)",
       "2\n2\n1\n"},
      // A volume condition selects voxel by voxel.
      {"image3d v = exprsize3(2, 2, 2, iplane)\nimage3d w = tert(v, 5, v*10 - 1)\nprint(w[1, 1, 1])\n"
       "print(w[0, 1, 0])\nw = v > 0 ? 3 : 4\nprint(w[0, 0, 1])\nprint(w[1, 0, 0])",
       "5\n-1\n3\n4\n"},
      // Remainders voxel by voxel, with the sign of the dividend.
      {"image3d v = exprsize3(3, 1, 2, icol + 10*iplane - 4)\nimage3d w = v % 3\nprint(w[0, 0, 0])\n"
       "print(w[0, 2, 1])\nimage3d d = exprsize3(3, 1, 2, icol + 2)\nw = 7 % d\nprint(w[0, 1, 1])\n"
       "w = v % d\nprint(w[0, 2, 1])\nprint(w[0, 0, 0])",
       "-1\n2\n1\n0\n0\n"},
  };
  // ExpectLogs sees only a pointer, so the length must go with it; taken from the table, it
  // follows added rows.
  ExpectLogs(kCases, std::size(kCases));
}

TEST(ScriptVolumes, FaultsStopWithTheirMessages) {
  struct TCase {
    const char* script;
    const char* message;
  };
  // Script lines count from 1. Indices count from 0, so row 2 of a volume with two rows is already
  // outside, and a difference in depth alone (2 against 3) makes sizes differ.
  static constexpr TCase kCases[] = {
      {"imagestack s\nimage3d v\nv = s", "Error: The ImageStack s holds no images in line 3"},
      {"image3d v = exprsize3(2, 2, 2, 1)\nprint(v[2, 0, 0])", "Error: Outside picture bounds in line 2"},
      {"image3d v = exprsize3(2, 2, 2, 1)\nimage3d w = exprsize3(3, 3, 3, 1)\nv = v + w",
       "Error: Image sub-expressions are of different sizes in line 3"},
      {"image3d v\nv = 3", "Invalid assignment. The Image v does not exist"},
      {"image3d v = exprsize3(0, 2, 2)", "Error: The 3D image size 0 x 2 x 2 is not possible in line 1"},
      {"image3d v = exprsize3(2, 2, 2, 5)\nv = v % 0.5", "Error: Remainder of a division by 0 in line 2"},
      {"image3d v = exprsize3(2, 2, 2, 5)\nimage3d w = exprsize3(2, 2, 3, 1)\nv = v % w",
       "Error: Image sub-expressions are of different sizes in line 3"},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.script);
    const TScriptOutcome outcome = RunCaptured(c.script);
    // Stops the test here, since messages[0] of an empty vector must not be read; later rows then
    // do not run.
    ASSERT_FALSE(outcome.messages.empty());
    // Searching backwards from position 0 can match only at the start, so the message may go on
    // after the expected text.
    EXPECT_EQ(outcome.messages[0].rfind(c.message, 0), 0u) << outcome.messages[0];
  }
}

}  // namespace
