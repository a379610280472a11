// The order in which the rotated-crystal view paints, pinned by a recording painter, on diamond
// silicon along [0 0 1] with its box and the (1 1 1) plane.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder/CrystalDrawing.h"
#include "tests/builder/BuilderTestSupport.h"

namespace qrvs::builder::test {
namespace {

// Paints nothing: each call is logged as a short string in one list, so a single vector comparison
// checks kind, count and order together. What the strings leave out, face heights and ball order,
// goes into the other two fields.
class TRecordingPainter : public TViewPainter {
public:
  void Erase() override { calls.push_back("erase"); }
  void Face(const UCellFace& face, bool hidden) override {
    calls.push_back(hidden ? "hidden face" : "visible face");
    faceHeights.push_back(face.centre[2]);
  }
  void Plane(const TPlaneOnScreen& plane) override {
    calls.push_back("plane " + std::to_string(plane.vertices.size()));
  }
  bool Balls(const std::vector<ScreenAtomRec>& atoms, bool threeD, const std::array<float, 3>&, bool) override {
    calls.push_back(std::string(threeD ? "3-D" : "2-D") + " balls " + std::to_string(atoms.size()));
    // Equal depths pass, and so does a list of fewer than two atoms; once false, the flag stays
    // false for the painter's later calls.
    for (std::size_t i = 1; i < atoms.size(); ++i) farToNear = farToNear && atoms[i - 1].depth <= atoms[i].depth;
    return true;
  }
  std::vector<std::string> calls;
  std::vector<float> faceHeights;
  bool farToNear = true;
};

// Returns a reference into the state, so s must outlive it, and a switch set through it is seen by
// the view.
Xtal& Silicon(TCapturedState& s) {
  Xtal& x = s.state.Slot(TCrystalId::A).xtal;
  x = Cell(5.431f, 5.431f, 5.431f, 90, 90, 90);
  const float sites[8][3] = {{0, 0, 0},          {0, 0.5f, 0.5f},       {0.5f, 0, 0.5f},       {0.5f, 0.5f, 0},
                             {0.25f, 0.25f, 0.25f}, {0.25f, 0.75f, 0.75f}, {0.75f, 0.25f, 0.75f}, {0.75f, 0.75f, 0.25f}};
  for (const auto& p : sites) x.atoms.push_back(Atom(14, p[0], p[1], p[2]));
  // EXPECT rather than ASSERT, because ASSERT's bare return does not compile in a function that
  // returns a value.
  EXPECT_TRUE(s.state.SetCellMatrices(TCrystalId::A));
  s.state.geometry.xRes = s.state.geometry.yRes = 400;
  return x;
}

TEST(BuilderCrystalDrawing, SiliconAlongTheCAxisWithBoxAndPlane) {
  TCapturedState s;
  Xtal& x = Silicon(s);
  x.showPlane = true;
  x.planeH = x.planeK = x.planeL = 1;
  TRecordingPainter painter;
  const auto label = ViewCrystalFromZone(s.state, x, {0, 0, 1}, painter);
  EXPECT_EQ(label, "[UVW]: 0 0 1");
  // 8 cell atoms: 1 corner (8 copies), 3 face centres (2 each), 4 inside: 18 balls.
  EXPECT_EQ(painter.calls, (std::vector<std::string>{"erase", "hidden face", "hidden face", "hidden face",
                                                     "hidden face", "hidden face", "plane 3", "3-D balls 18",
                                                     "visible face"}));
  EXPECT_EQ(painter.faceHeights.back(), 1.0f);  // the top
  EXPECT_TRUE(painter.farToNear);
  // The scale is in Å per pixel: the 5.431 Å edge fills half of 400 px, about 36.8 px per Å.
  EXPECT_FLOAT_EQ(1.0f / s.state.geometry.scale, 200.0f / 5.431f);
}

TEST(BuilderCrystalDrawing, SwitchesLeaveOutWhatTheyTurnOff) {
  TCapturedState s;
  Xtal& x = Silicon(s);
  s.state.view.drawOutline = false;
  s.state.view.threeDBalls = false;
  TRecordingPainter painter;
  ViewCrystalFromZone(s.state, x, {0, 0, -1}, painter);
  EXPECT_EQ(painter.calls, (std::vector<std::string>{"erase", "2-D balls 18"}));
  s.state.view.drawRealLattice = false;
  TRecordingPainter recOnly;
  // A marker value: a refit would give 5.431 / 200, about 0.027, so finding 0.5 afterwards shows
  // that the scale was left alone.
  s.state.geometry.scale = 0.5f;
  EXPECT_EQ(ViewCrystalFromZone(s.state, x, {0, 0, -1}, recOnly), "[UVW]: 0 0 -1");
  EXPECT_EQ(recOnly.calls, (std::vector<std::string>{"erase"}));
  EXPECT_EQ(s.state.geometry.scale, 0.5f);  // not refitted
}

}  // namespace
}  // namespace qrvs::builder::test
