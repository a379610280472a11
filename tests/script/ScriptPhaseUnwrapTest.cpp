// The unwrapping built-ins: steps of 5.9 rad exceed the default threshold 2π − 1 and each lose
// one turn, leaving steps of 5.9 − 2π.
#include "ScriptTestSupport.h"

#include <string>

namespace {

TEST(ScriptPhaseUnwrap, ProfilesAndPlanesLoseTheirJumps) {
  // Scaling by 1000 and rounding gives whole numbers whose text can be compared exactly. From (0,
  // 0) the plane reaches (3, 3) in six steps, three along each axis: 6 · (5.9 − 2π) ≈ −2.2991,
  // hence −2299.
  const TLogCase cases[] = {
      {"image a = exprsize(5, 1, icol * 5.9)\nimage r = unwrapphase(a)\nprint(round(1000 * getpixel(r, 3, 0)))", "-1150\n"},
      {"image a = exprsize(5, 1, icol * 5.9)\nimage r = unwrapphase(a, 0, 0)\nprint(round(1000 * getpixel(r, 3, 0)))", "17700\n"},
      {"image a = exprsize(4, 4, (icol + irow) * 5.9)\nimage r = unwrapphasexy(a, 0, 0)\nprint(round(1000 * getpixel(r, 3, 3)))", "-2299\n"},
      {"image a = exprsize(4, 4, (icol + irow) * 5.9)\nimage r = unwrapphaseyx(a, 3, 3)\nprint(round(1000 * getpixel(r, 0, 0)))", "37699\n"},
  };
  ExpectLogs(cases, std::size(cases));
}

TEST(ScriptPhaseUnwrap, StartOutsideIsReported) {
  const TScriptOutcome outcome = RunCaptured("image a = exprsize(4, 4, 0)\nimage r = unwrapphasexy(a, 4, 9)");
  // ASSERT leaves the test when nothing was reported, because front() of an empty vector is
  // undefined.
  ASSERT_FALSE(outcome.messages.empty());
  EXPECT_EQ(outcome.messages.front(), "X-Position is outside the image");
  const TScriptOutcome tall = RunCaptured("image a = exprsize(4, 4, 0)\nimage r = unwrapphase(a)");
  ASSERT_FALSE(tall.messages.empty());
  // Four rows are refused whatever the pixels hold; only this part of the message is fixed here.
  EXPECT_NE(tall.messages.front().find("1D image only"), std::string::npos) << tall.messages.front();
}

}  // namespace
