// The phase-map built-ins. Unwrapping: steps of 5.9 rad exceed the default threshold 2π − 1 and
// each lose one turn, leaving steps of 5.9 − 2π. Vector maps: the arrows a script's map shows.
#include "ScriptTestSupport.h"

#include "gpa/VectorMapArrows.h"

#include <string>

namespace {

TEST(ScriptPhaseUnwrap, ProfilesAndPlanesLoseTheirJumps) {
  // Pixel 3 of the profile lies three steps from the start: 3 · (5.9 − 2π) ≈ −1.1496, printed as
  // −1150. With the arguments 0, 0 the jumps stay: 3 · 5.9 = 17.7. In a plane the start pixel
  // keeps its value, so from (3, 3), at 35.4, the six steps back to (0, 0) add 0.3832 each and
  // give 37.699.
  const TLogCase cases[] = {
      {"image a = exprsize(5, 1, icol * 5.9)\nimage r = unwrapphase(a)\nprint(round(1000 * getpixel(r, 3, 0)))", "-1150\n"},
      {"image a = exprsize(5, 1, icol * 5.9)\nimage r = unwrapphase(a, 0, 0)\nprint(round(1000 * getpixel(r, 3, 0)))", "17700\n"},
      {"image a = exprsize(4, 4, (icol + irow) * 5.9)\nimage r = unwrapphasexy(a, 0, 0)\nprint(round(1000 * getpixel(r, 3, 3)))", "-2299\n"},
      {"image a = exprsize(4, 4, (icol + irow) * 5.9)\nimage r = unwrapphaseyx(a, 3, 3)\nprint(round(1000 * getpixel(r, 0, 0)))", "37699\n"},
  };
  ExpectLogs(cases, std::size(cases));
}

TEST(ScriptPhaseUnwrap, StartOutsideIsReported) {
  // Both coordinates lie outside the 4 × 4 image; x is reported first, and 4 is the first column
  // past the end.
  const TScriptOutcome outcome = RunCaptured("image a = exprsize(4, 4, 0)\nimage r = unwrapphasexy(a, 4, 9)");
  ASSERT_FALSE(outcome.messages.empty());
  EXPECT_EQ(outcome.messages.front(), "X-Position is outside the image");
  const TScriptOutcome tall = RunCaptured("image a = exprsize(4, 4, 0)\nimage r = unwrapphase(a)");
  ASSERT_FALSE(tall.messages.empty());
  EXPECT_NE(tall.messages.front().find("1D image only"), std::string::npos) << tall.messages.front();
}

TEST(ScriptVectorMap, ArrowsOnTheGridWithTheYImageTurned) {
  std::vector<TDisplacementArrow> shown;
  std::string title;
  // The lambda writes to this test's locals by reference, so it must not stay installed after they
  // are gone.
  const auto previous = gpa::InstallVectorMapDisplay(
      [&](std::unique_ptr<TImage> image, const std::vector<TDisplacementArrow>& arrows, platform::RGBColor) {
        title = image->mName;
        shown = arrows;
      });
  const TScriptOutcome outcome =
      RunCaptured("image a = exprsize(64, 64, 0.25)\nimage b = exprsize(64, 64, -0.25)\ncreatevectormap(a, b)");
  EXPECT_TRUE(outcome.messages.empty()) << outcome.messages.front();
  EXPECT_EQ(title, "VectorMap");
  ASSERT_EQ(shown.size(), 9u);  // x, y ∈ {16, 32, 48}
  EXPECT_EQ(shown[0].x1, 16);
  EXPECT_EQ(shown[0].x2 - shown[0].x1, 3);   // 10 · 0.25 = 2.5 rounds away from zero
  // The offset is rounded, not the end point: 16 − 2.5 = 13.5 would round to 14 and leave only −2.
  EXPECT_EQ(shown[0].y2 - shown[0].y1, -3);  // the script's y image is turned: −0.25 points up
  const TScriptOutcome unequal = RunCaptured("image a = exprsize(64, 64, 0)\nimage b = exprsize(32, 64, 0)\ncreatevectormap(a, b)");
  EXPECT_FALSE(unequal.messages.empty());
  // One zero among the two steps is enough for the refusal, even beside a valid 4.
  const TScriptOutcome zeroStep = RunCaptured("image a = exprsize(64, 64, 0)\ncreatevectormap(a, a, 0, 4)");
  ASSERT_FALSE(zeroStep.messages.empty());
  EXPECT_EQ(zeroStep.messages.front(), "The steps of a vector map must be at least 1 pixel");
  gpa::InstallVectorMapDisplay(previous);
}

}  // namespace
