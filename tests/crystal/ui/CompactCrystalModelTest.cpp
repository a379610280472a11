// The compact crystal view as the refinement, STEM and bounds windows use it: its symmetry view
// and refinement basis, the view atoms of a cell, measuring, zoom and the marks of atoms to refine.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/TWindow.h"
#include "crystal/ElementData.h"
#include "crystal/TCrystal.h"
#include "crystal/ui/CCrystal.h"
#include "crystal/ui/CrystalWindowHooks.h"
#include "crystal/ui/TBoundsCrystal.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "specimen/RefinementState.h"
#include "specimen/TSpecimen.h"
#include "tests/crystal/CrystalTestSupport.h"

namespace {

struct TCompactFixture {
  TCrystal crystal;
  std::unique_ptr<TSpecimen> specimen;
  std::unique_ptr<TWindow> window;
  std::unique_ptr<CCrystal> view;

  TCompactFixture(int group, float a, const std::vector<TAtom>& basis) {
    // The window hooks, but the beeps still reach a test's capture, which counts them.
    TCrystalUserHooks before = InstallCrystalUserHooks({});
    const std::function<void()> capturedBeep = before.beep;
    InstallCrystalUserHooks(std::move(before));
    InstallCrystalWindowHooks();
    if (capturedBeep) {
      TCrystalUserHooks hooks = InstallCrystalUserHooks({});
      hooks.beep = capturedBeep;
      InstallCrystalUserHooks(std::move(hooks));
    }
    LoadAtomDataFile();
    SetCell(crystal, a, a, a, 90, 90, 90);
    SetBasis(crystal, basis);
    EXPECT_TRUE(crystal.SetSpacegroup(static_cast<short>(group), false));
    crystal.UpdateAtomStyles();
    specimen = std::make_unique<TSpecimen>(&crystal, TVector(0, 0, 1, 0));
    platform::TWindowSpec spec;
    spec.bounds = platform::MakeRect(40, 60, 440, 460);
    window = std::make_unique<TWindow>(spec);
    view = std::make_unique<CCrystal>(window.get(), platform::MakeRect(0, 0, 400, 400), specimen.get());
  }

  // The window point of the view atom nearest the block position.
  platform::Point PointOf(float x, float y, float z) const {
    const SAtom* best = nullptr;
    float bestDistance = 1e9f;
    for (const SAtom& s : view->ViewAtoms()) {
      const float d = std::fabs(s.x - x) + std::fabs(s.y - y) + std::fabs(s.z - z);
      if (d < bestDistance) bestDistance = d, best = &s;
    }
    EXPECT_LT(bestDistance, 1e-3f);
    const TCrystal& v = view->View();
    return {v.mViewRect.left + best->screenH, v.mViewRect.top + v.mViewHeight - best->screenV};
  }
};

std::string LastStatus(const TCapturedMessages& captured) {
  return captured.statuses.empty() ? std::string() : captured.statuses.back();
}

}  // namespace

TEST(CompactCrystalModel, SymmetryViewShowsTheIndependentAtomsAndMakesTheBasis) {
  TCapturedMessages captured;
  TCompactFixture f(225, 5.64f, {MakeAtom(11, 0, 0, 0), MakeAtom(17, 0.5f, 0.5f, 0.5f)});
  ASSERT_EQ(f.view->Atoms().size(), 8u);
  gBasis.clear();
  gSymOps.clear();
  ASSERT_TRUE(f.view->SetSymmops(225, false, TMatrix(1.0f)));
  EXPECT_EQ(f.view->Operators().size(), 192u);
  EXPECT_EQ(gSymOps.size(), 192u);
  EXPECT_EQ(f.view->IndependentAtoms().size(), 2u);
  f.view->SwitchSymmetryView(true);
  EXPECT_EQ(f.view->Atoms().size(), 2u);
  EXPECT_EQ(gBasis.size(), 2u);
  EXPECT_EQ(f.view->Atoms()[0].refineFlags, 3);
  f.view->SwitchSymmetryView(false);
  EXPECT_EQ(f.view->Atoms().size(), 8u);
  EXPECT_TRUE(gBasis.empty());
  // A single operator given by the caller leaves the globals as they were.
  const std::vector<TMatrix> identity{TMatrix(1.0f)};
  ASSERT_TRUE(f.view->SetSymmops(identity, TMatrix(1.0f)));
  EXPECT_EQ(gSymOps.size(), 192u);
  EXPECT_EQ(f.view->IndependentAtoms().size(), 8u);
  // A group out of range is refused with a message, the operators kept.
  EXPECT_FALSE(f.view->SetSymmops(0, false, TMatrix(1.0f)));
  EXPECT_FALSE(captured.messages.empty());
  EXPECT_EQ(f.view->Operators().size(), 1u);
  gSymOps.clear();
}

TEST(CompactCrystalModel, ViewAtomsOfOneCell) {
  const struct {
    float x, y, z;
    int viewAtoms;
  } cases[] = {{0, 0, 0, 8}, {0.5f, 0, 0.5f, 2}, {0.25f, 0.25f, 0.25f, 1}};
  for (const auto& c : cases) {
    TCompactFixture f(1, 4, {MakeAtom(29, c.x, c.y, c.z)});
    EXPECT_EQ(int(f.view->ViewAtoms().size()), c.viewAtoms) << c.x << " " << c.y << " " << c.z;
  }
}

TEST(CompactCrystalModel, MeasuresDistancesAndAngles) {
  TCapturedMessages captured;
  {
    TCompactFixture f(225, 5.64f, {MakeAtom(11, 0, 0, 0), MakeAtom(17, 0.5f, 0.5f, 0.5f)});
    for (int i = 0; i < 20; ++i) f.view->SizeAtoms(true);
    f.view->MeasureDistance(f.PointOf(0.5f, 0.5f, 1));  // Na on the front face
    f.view->MeasureDistance(f.PointOf(0.5f, 0, 1));     // Cl beside it
    EXPECT_NE(LastStatus(captured).find("Real: 2.82\u00c5"), std::string::npos) << LastStatus(captured);
    EXPECT_NE(LastStatus(captured).find("Proj : 2.82\u00c5"), std::string::npos) << LastStatus(captured);
    // The same atom twice.
    f.view->MeasureDistance(f.PointOf(0.5f, 0.5f, 1));
    f.view->MeasureDistance(f.PointOf(0.5f, 0.5f, 1));
    EXPECT_NE(LastStatus(captured).find("Real: 0.00\u00c5"), std::string::npos) << LastStatus(captured);
    // A miss beeps.
    const int beeps = captured.beeps;
    f.view->MeasureDistance(platform::Point{395, 395});
    EXPECT_EQ(captured.beeps, beeps + 1);
  }
  {
    TCompactFixture f(227, 5.431f, {MakeAtom(14, 0, 0, 0)});
    for (int i = 0; i < 20; ++i) f.view->SizeAtoms(true);
    f.view->Rotate(TypeRotAxis::kXAxis, 11);
    f.view->Rotate(TypeRotAxis::kYAxis, 7);
    const platform::Point end1 = f.PointOf(0, 0, 0), vertex = f.PointOf(0.25f, 0.25f, 0.25f),
                          end2 = f.PointOf(0.5f, 0.5f, 0);
    f.view->MeasureDistance(end1);
    f.view->MeasureDistance(vertex);
    EXPECT_NE(LastStatus(captured).find("Real: 2.35\u00c5"), std::string::npos) << LastStatus(captured);
    f.view->MeasureAngle(end1);
    f.view->MeasureAngle(vertex);
    // The vertex again: an arm of length 0 beeps and keeps the state.
    const int beeps = captured.beeps;
    f.view->MeasureAngle(vertex);
    EXPECT_EQ(captured.beeps, beeps + 1);
    f.view->MeasureAngle(end2);
    EXPECT_EQ(LastStatus(captured), "Measured Angle:  109.47 Deg.");
  }
}

TEST(CompactCrystalModel, ZoomInAndOutRestoresTheView) {
  TCompactFixture f(1, 4, {MakeAtom(29, 0, 0, 0)});
  const float scale = f.view->Scale(), magnification = f.view->Magnification();
  const platform::Point a = f.view->VectorToPoint(TVector(1, 0, 0, 0));
  f.view->ChangeMagnification(2);
  EXPECT_FLOAT_EQ(f.view->Scale(), 2 * scale);  // a factor above 1 draws smaller
  f.view->ChangeMagnification(0.5f);
  EXPECT_FLOAT_EQ(f.view->Scale(), scale);
  EXPECT_FLOAT_EQ(f.view->Magnification(), magnification);
  EXPECT_EQ(f.view->VectorToPoint(TVector(1, 0, 0, 0)), a);
}

TEST(CompactCrystalModel, AtomsAreMarkedForRefinementOnTheView) {
  TCapturedMessages captured;
  const auto savedActive = gActiveElementNumber;
  const auto savedCount = gNumActiveElements;
  gActiveElementNumber = {11};
  gNumActiveElements = 1;
  TCompactFixture f(225, 5.64f, {MakeAtom(11, 0, 0, 0), MakeAtom(17, 0.5f, 0.5f, 0.5f)});
  f.view->AddAtomToBeRefined(f.PointOf(0.5f, 0.5f, 1));
  EXPECT_TRUE(f.view->selectionChanged);
  f.view->AddAtomToBeRefined(f.PointOf(0.5f, 0, 1));
  ASSERT_FALSE(captured.messages.empty());
  EXPECT_EQ(captured.messages.back(), "Atom type is not an active element");
  // Every image of the chosen atom carries the mark.
  int marked = 0;
  for (const SAtom& s : f.view->ViewAtoms()) marked += s.screenRefineState == 1;
  EXPECT_EQ(marked, 2);  // (0.5, 0.5, 0) and its image on the far face
  std::vector<TRefinementStep> list;
  f.view->CreateRefinementList(list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].atoms.size(), 1u);
  // The whole area takes every active atom.
  f.view->AddAtomsToBeRefined(0, 0, 1, 1);
  f.view->CreateRefinementList(list);
  EXPECT_EQ(list.size(), 4u);
  f.view->DeselectAllAtomsToBeRefined();
  EXPECT_FALSE(f.view->selectionChanged);
  for (const SAtom& s : f.view->ViewAtoms()) EXPECT_EQ(s.screenRefineState, 0);
  gActiveElementNumber = savedActive;
  gNumActiveElements = savedCount;
}

TEST(CompactCrystalModel, BoundsBoxAtOneHalfIsTheCellWithEightHandles) {
  TCompactFixture f(1, 4, {MakeAtom(29, 0.5f, 0.5f, 0.5f)});
  TBoundsCrystal box(f.window.get(), platform::MakeRect(0, 0, 400, 400), f.specimen.get());
  box.showOrigin = false;
  box.Rotate(TypeRotAxis::kXAxis, 20);
  box.Rotate(TypeRotAxis::kYAxis, 30);
  box.ChangeMagnification(2);  // the turned cube fits into the pane
  const auto corners = box.BoxCorners();
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(corners[std::size_t(i)], box.VectorToPoint(TVector(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1), 0)))
        << i;
  platform::TPort& port = f.window->PlatformWindow()->Port();
  box.DrawCrystal();
  // Each corner carries a 7 × 7 pixel handle: its frame is drawn, its middle row reaches 3 pixels out.
  for (const platform::Point& c : corners) {
    EXPECT_EQ(port.GetPixel({c.h - 3, c.v - 3}), platform::kBlack) << c.h << "," << c.v;
    EXPECT_EQ(port.GetPixel({c.h + 2, c.v - 3}), platform::kBlack) << c.h << "," << c.v;
  }
  // A smaller box: its corners move inwards by the bounds.
  for (int r = 0; r < 3; ++r) box.bounds.m[r][1] = box.bounds.m[r][2] = 0.25f;
  EXPECT_EQ(box.BoxCorners()[0], box.VectorToPoint(TVector(0.25f, 0.25f, 0.25f, 0)));
  EXPECT_EQ(box.BoxCorners()[7], box.VectorToPoint(TVector(0.75f, 0.75f, 0.75f, 0)));
}
